// Loading and saving one task (see task_store.h).
#include "sections/tasks/editor/task_store.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/item_row_write.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/text_utils.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Locates TaskId; a server that fails to answer throws with its text, so a
// lost connection is never taken for a deleted row.
bool locate(Tdm& Module, int TaskId)
{
    // LastError keeps the text of an earlier failure, so it is emptied first. Otherwise a plain
    // "not found" below would be reported as that old failure.
    Module.Zentv->LastError.clear();
    if (Module.TaskEvents->Locate("id", TVariant::FromInteger(TaskId)))
        return true;
    if (!Module.Zentv->LastError.empty())
        throw std::runtime_error(Module.Zentv->LastError);
    return false;
}

// Checks both that the table object exists and that it is open. Callers test this before locate,
// which dereferences TaskEvents without a check of its own.
bool usable(Tdm& Module) { return Module.TaskEvents && Module.TaskEvents->GetActive(); }

// Reads a long text as a wide memo and falls back to the plain string read when that throws. An
// exception from the fallback itself reaches the caller.
QString memo(const TVelmDBTable& Table, const std::string& Name)
{
    try {
        return Table.GetWideMemo(Name);
    } catch (const std::exception&) {
        return Table.GetAsWideString(Name);
    }
}

// Maps a value of 1 or less to 0, which stands for no date. 45000.5 passes unchanged, while 0.75,
// a time without a day, becomes 0. It is used on reading and on writing, so such values neither
// reach the record nor go back to the table.
TDateTime storedDate(TDateTime Value) { return Value > 1 ? Value : 0; }

// Gives the user a general sentence when the failure came without a text, so Error is never left
// empty after a failed save.
QString failureText(const std::string& Text)
{
    return Text.empty() ? u"The task could not be written to the database."_s : QString::fromStdString(Text);
}

// Pairs a column name with the record member that holds it. readRow and writeRow loop over the
// same table, so a column added here is both loaded and saved.
struct TTextColumn {
    const char* Name;
    QString TaskRecord::*Member;
};
const TTextColumn kFreeTexts[] = {
    {"WorkTime", &TaskRecord::WorkTime},       {"TimeSpent", &TaskRecord::TimeSpent},
    {"MileageRequired", &TaskRecord::MileageRequired}, {"MileageOccurred", &TaskRecord::MileageOccurred},
    {"Billing", &TaskRecord::Billing},         {"Companies", &TaskRecord::Companies},
    {"Individuals", &TaskRecord::Individuals},
};

// The same pairing for dates. These columns pass through storedDate in both directions.
// ReminderDate is not among them because it is split into a day and a time.
struct TDateColumn {
    const char* Name;
    TDateTime TaskRecord::*Member;
};
const TDateColumn kDates[] = {
    {"StartDate", &TaskRecord::StartDate},   {"DueDate", &TaskRecord::DueDate},
    {"CompletedDate", &TaskRecord::CompletedDate}, {"LastActivityDate", &TaskRecord::LastActivityDate},
    {"ReviewDate", &TaskRecord::ReviewDate}, {"TickleDate", &TaskRecord::TickleDate},
};

// Fills Record from the row the table object stands on, so the caller must have located it first.
// Members not assigned here keep what the caller's Record held before.
void readRow(const TVelmDBTable& Table, TaskRecord& Record, const TTaskThemeColors& Theme)
{
    Record.Id = Table.GetAsInteger("id");
    Record.FolderId = Table.GetAsInteger("FolderId");
    Record.ResourceID = Table.GetAsWideString("ResourceID");
    Record.Flag = Table.GetAsInteger("flag1");
    Record.ParentId = Table.GetAsInteger("ParentID");
    for (const TDateColumn& column : kDates)
        Record.*column.Member = storedDate(Table.GetAsDateTime(column.Name));
    Record.AlarmFileName = Table.GetAsWideString("AlarmFileName");
    // The reminder is set when it has a moment; the Reminder column itself
    // is not read.
    const TDateTime reminder = Table.GetAsDateTime("ReminderDate");
    // The moment is split into whole days and a fraction of a day: 45000.75 gives day 45000 and
    // time 0.75, which is 18:00. Without a moment both parts are 0.
    Record.Reminder = reminder > 0;
    Record.ReminderDay = Record.Reminder ? std::floor(reminder) : 0;
    Record.ReminderTime = Record.Reminder ? reminder - std::floor(reminder) : 0;
    Record.ReminderDayLocked = false;
    Record.Attachments = AttachmentsFromText(memo(Table, "Attachments"));
    Record.Subject = Table.GetAsWideString("Subject");
    Record.Contact = Table.GetAsWideString("Contact");
    Record.Private = Table.GetAsBoolean("Private");
    // The column is a float: 62.9 is cut to 62, and values outside the range end at 0 or 100.
    Record.PercentComplete = std::clamp(int(Table.GetAsFloat("PercentComplete")), 0, 100);
    Record.Status = Table.GetAsWideString("Status");
    if (Record.Status.isEmpty())
        Record.Status = u"Not Started"_s;
    Record.Priority = Table.GetAsWideString("Priority");
    if (Record.Priority.isEmpty())
        Record.Priority = u"Normal"_s;
    // Colours are converted against the theme in both directions, the background against Window
    // and the font against Text. writeRow uses the matching Stored functions with the same two
    // theme colours, and the pairs must stay matched.
    Record.BackColor = TaskShownBackColor(int32_t(std::llround(Table.GetAsFloat("BackColor"))), Theme.Window);
    Record.FontColor = TaskShownFontColor(Table.GetAsInteger("FontColor"), Theme.Text);
    Record.FontStyle = Table.GetAsWideString("FontStyle");
    Record.Notes = memo(Table, "Notes");
    Record.Done = Table.GetAsBoolean("Done");
    for (const TTextColumn& column : kFreeTexts)
        Record.*column.Member = Table.GetAsWideString(column.Name);
    Record.GenericType = Table.GetAsInteger("GenericType");
    Record.GenericCategory = Table.GetAsInteger("GenericCategory");
}

// Sets the columns of the current row only. It neither starts the edit nor posts, so the table
// object must already be in an edit or append when this runs.
void writeRow(TVelmDBTable& Table, const TaskRecord& Record, bool IsNew, TDateTime Now, const TTaskThemeColors& Theme)
{
    // The identity and creation time are given once, to a new row. A later save does not touch
    // them, so the EventID stays the same through edits.
    if (IsNew) {
        Table.SetAsWideString("EventID", NewGuidString());
        Table.SetAsDateTime("CreatedOn", Now);
    }
    Table.SetAsInteger("FolderId", Record.FolderId);
    Table.SetAsWideString("ResourceID", Record.ResourceID);
    Table.SetAsInteger("flag1", Record.Flag);
    Table.SetAsInteger("ParentID", Record.ParentId);
    for (const TDateColumn& column : kDates)
        Table.SetAsDateTime(column.Name, storedDate(Record.*column.Member));
    Table.SetAsWideString("AlarmFileName", Record.AlarmFileName);
    Table.SetWideMemo("Attachments", AttachmentsToText(Record.Attachments));
    Table.SetAsBoolean("Reminder", Record.Reminder);
    // Writing 0 when the reminder is off is what turns it off for the next load, because readRow
    // judges by this date and not by the Reminder column above.
    Table.SetAsDateTime("ReminderDate", Record.Reminder ? Record.ReminderMoment() : 0);
    Table.SetAsWideString("Subject", Record.Subject);
    Table.SetAsWideString("Contact", Record.Contact);
    Table.SetAsBoolean("Private", Record.Private);
    Table.SetAsFloat("PercentComplete", Record.PercentComplete);
    Table.SetAsWideString("Status", Record.Status);
    Table.SetAsFloat("BackColor", TaskStoredBackColor(Record.BackColor, Theme.Window));
    Table.SetAsInteger("FontColor", TaskStoredFontColor(Record.FontColor, Theme.Text));
    Table.SetAsWideString("FontStyle", Record.FontStyle);
    Table.SetAsInteger("FontSize", Record.FontSize);
    Table.SetAsWideString("Priority", Record.Priority);
    Table.SetWideMemo("Notes", Record.Notes);
    Table.SetAsBoolean("Done", Record.Done);
    Table.SetAsInteger("EventKind", 1);
    Table.SetAsWideString("OwnedBy", QString());
    for (const TTextColumn& column : kFreeTexts)
        Table.SetAsWideString(column.Name, Record.*column.Member);
    Table.SetAsInteger("GenericType", Record.GenericType);
    Table.SetAsInteger("GenericCategory", Record.GenericCategory);
    // A new row gets the same Now here as in CreatedOn, so both stamps agree exactly.
    Table.SetAsDateTime("LastModificationTime", Now);
    Table.SetAsDateTime("LastIndexTime", 0);
}

} // namespace

// Positions the shared table object as a side effect, and the functions below read their columns
// from the row it leaves current. Exceptions from locate end here as False, so a caller cannot
// tell a failed lookup from a missing row.
bool TaskRowExists(Tdm& Module, int TaskId)
{
    if (TaskId < 0 || !usable(Module))
        return false;
    try {
        return locate(Module, TaskId);
    } catch (const std::exception&) {
        return false;
    }
}

QString TaskSubjectOf(Tdm& Module, int TaskId)
{
    // The order of the conditions matters: Subject is read only after the lookup has succeeded,
    // because otherwise the table object may stand on another task's row.
    return TaskId > 0 && TaskRowExists(Module, TaskId) ? Module.TaskEvents->GetAsWideString("Subject") : QString();
}

bool LoadTaskRecord(Tdm& Module, int TaskId, TaskRecord& Record, const TTaskThemeColors& Theme)
{
    // On False the Record is left untouched, since nothing is read before the row is found.
    if (!TaskRowExists(Module, TaskId))
        return false;
    readRow(*Module.TaskEvents, Record, Theme);
    return true;
}

// Climbs from Candidate through the ParentID values until it meets TaskId or runs out of parents.
// With 5 under 3 and 3 under 1, asking for TaskId 1 and Candidate 5 reads parent 3, then parent 1,
// and answers True. The table object is left on the last row visited.
bool IsTaskDescendant(Tdm& Module, int TaskId, int Candidate)
{
    if (TaskId <= 0 || Candidate <= 0)
        return false;
    std::set<int> seen;
    // The insert fails for an id visited before, which ends the walk on a stored loop such as 7
    // under 8 under 7. A parent of 0 or less marks a top-level task and ends it too.
    for (int id = Candidate; id > 0 && seen.insert(id).second;) {
        if (!TaskRowExists(Module, id))
            return false;
        const int parent = Module.TaskEvents->GetAsInteger("ParentID");
        if (parent == TaskId)
            return true;
        id = parent;
    }
    return false;
}

TTaskSaveResult SaveTaskRecord(Tdm& Module, TaskRecord& Record, const TItemLinkRequest& Link,
                               const TTaskThemeColors& Theme, QString& Error)
{
    // Tested before the texts are cut, so a save without a connection leaves Record as the user
    // typed it.
    if (!Module.Connected() || !usable(Module))
        return TTaskSaveResult::NotConnected;
    // This changes the caller's Record, so after the save the editor holds the same shortened
    // texts as the row.
    Record.CutToColumns();
    TItemRowWrite row;
    row.Table = Module.TaskEvents.get();
    row.TableName = u"TaskEvents"_s;
    row.Id = Record.Id;
    // The lambda holds references to Record and Theme. They stay valid because WriteItemRow is
    // called inside this function, so row must not be kept beyond it.
    row.Write = [&Record, &Theme](TVelmDBTable& Tasks, bool IsNew, TDateTime Now) {
        writeRow(Tasks, Record, IsNew, Now, Theme);
    };
    row.LinkKind = Link.LinkKind;
    row.FromIdType = Link.FromIdType;
    row.FromId = Link.FromId;
    row.ToIdType = Link.NewKind;
    std::string failure;
    switch (WriteItemRow(Module, row, failure)) {
    case TItemRowWriteResult::RowGone: return TTaskSaveResult::RowGone;
    case TItemRowWriteResult::Failed: Error = failureText(failure); return TTaskSaveResult::Failed;
    case TItemRowWriteResult::Saved: break;
    }
    // A new row's id goes back into Record, so the next save of the same record edits that row
    // instead of appending a second one. The two failure results return earlier and leave the id
    // unchanged.
    Record.Id = row.Id;
    return TTaskSaveResult::Saved;
}
