// The home page's information panels (see home_panels.h).
#include "tools/home/home_panels.h"

#include "app/sections/section_codes.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/locale_dates.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace home {
namespace {

// A flagged panel runs one query for each flag, so this also bounds the number of queries such a
// panel can make.
constexpr int kMostFlags = 100;
// The age limit of the mail panels, counted back from Context.Now and tested on the received date.
constexpr int kMailDays = 90;
constexpr int kContactDateIcon = 380;
constexpr int kSecondLineIcon = 181;
// Dates are counted in days here, so a second is the 86400th part of 1.
constexpr TDateTime kOneSecond = 1.0 / 86400.0;

// Each letter selects one row, and case matters: 'a' and 'A' are different panels. Section goes to
// mayOpen, where -1 skips the permission test; Counted makes BuildDashboard check the item count
// first. The builders of appointments, tasks and ZtNotes write their own titles, so the title
// words of those rows do not reach the card. The record kind of a LastAdded or Flagged row must
// exist in kRecordTables, because both builders dereference the lookup without a test.
const std::array<THomePanelKind, 25> kPanels = {{
    {'a', THomePanelKind::Appointments, 1, false, 0, "Appointments Due ", 0},
    {'b', THomePanelKind::Tasks, 3, false, 0, "Tasks Due", 7},
    {'c', THomePanelKind::LastAdded, 2, true, 602, "Contacts", 1},
    {'d', THomePanelKind::Flagged, 2, false, 602, "Contacts", 1},
    {'e', THomePanelKind::LastAdded, 5, true, 102, "Journals", 3},
    {'f', THomePanelKind::Flagged, 5, false, 102, "Journals", 3},
    {'g', THomePanelKind::LastAdded, 6, true, 402, "VezaVuruzu", 4},
    {'h', THomePanelKind::Flagged, 6, false, 402, "Vezavuruzu", 4},
    {'i', THomePanelKind::LastAdded, 4, true, 202, "Vuzezu Documents", 5},
    {'j', THomePanelKind::Flagged, 4, false, 202, "Vuzezu Documents", 5},
    {'k', THomePanelKind::LastAdded, 7, true, 502, "Planners", 6},
    {'l', THomePanelKind::Flagged, 7, false, 502, "Planners", 6},
    {'m', THomePanelKind::LastAdded, 3, true, 302, "Tasks", 7},
    {'n', THomePanelKind::Flagged, 3, false, 302, "Tasks", 7},
    {'o', THomePanelKind::LastAdded, 9, true, 1400, "Mailer Messages", 9},
    {'p', THomePanelKind::Flagged, 9, false, 1400, "Mailer Messages", 9},
    {'q', THomePanelKind::LastAdded, 10, true, 1102, "Zire Bookmarks", 10},
    {'r', THomePanelKind::Flagged, 10, false, 1102, "Zire Bookmarks", 10},
    {'u', THomePanelKind::RecentZtNotes, -1, true, 0, "Recent ZtNote Documents", 12},
    {'v', THomePanelKind::Flagged, 13, false, 1502, "Resources", 13},
    {'w', THomePanelKind::LastAdded, 13, true, 1502, "Resources", 13},
    {'A', THomePanelKind::Flagged, 12, true, 1750, "Finance Transactions", 14},
    {'C', THomePanelKind::LastAdded, 12, true, 1750, "Finance Transactions", 14},
    {'B', THomePanelKind::Flagged, 12, false, 1740, "SpreadSheets", 15},
    {'D', THomePanelKind::LastAdded, 12, false, 1740, "SpreadSheets", 15},
}};

// How a record kind is read: its table, the columns, the creation column
// (newest first), the folder column the user's folders are tested on and
// the flag column; Folders rows also their FolderType.
struct TRecordTable {
    // The key that panels look up. For Folders rows it is also bound as the FolderType value, so
    // it must equal what the database stores there.
    int Kind;
    const char* Table;
    // Must name each column that recordLink, itemText, secondText and addRecordLines read for this
    // kind, since they fetch values by column name.
    const char* Columns;
    // Sorts the rows and normally gives the date line too; kind 1750 sorts by this column but
    // shows TransDate.
    const char* Created;
    // Put into the SQL text as it stands, like the other names here, because a column name cannot
    // be a bound parameter.
    const char* Folder;
    const char* Flag;
    bool FolderRows;
    // A 0 has a second effect in visibleFolders: top folders then become visible to users who are
    // not administrators.
    int ViewAll;  // the right that shows the records of every folder (0: none)
};

// Shared by the kinds stored in Folders, which differ only in their FolderType value and, for
// 1740, in the ViewAll right.
constexpr const char* kFolderRowColumns = "id, ParentId, Name, CreationDate, flag1";

// Mail is sorted by EmailSentDate, while its age limit in recordConditions uses EmailRecdDate. The
// task row has to include FontColor, BackColor, ResourceID, DueDate and Done, because it shares
// taskDateLine and taskSubjectLine with the tasks panel, which selects its own columns.
const std::array<TRecordTable, 11> kRecordTables = {{
    {102, "Folders", kFolderRowColumns, "CreationDate", "ParentId", "flag1", true, 0},
    {202, "Folders", kFolderRowColumns, "CreationDate", "ParentId", "flag1", true, 0},
    {302, "TaskEvents", "id, FolderId, Subject, CreatedOn, FontColor, BackColor, ResourceID, flag1, DueDate, Done",
     "CreatedOn", "FolderId", "flag1", false, 93},
    {402, "Folders", kFolderRowColumns, "CreationDate", "ParentId", "flag1", true, 0},
    {502, "Folders", kFolderRowColumns, "CreationDate", "ParentId", "flag1", true, 0},
    {602, "Contacts", "id, Folder, FileAs, CreationTime, flag1", "CreationTime", "Folder", "flag1", false, 92},
    {1102, "Bookmarks", "id, FolderId, Title, URL, CreationDate, flag1", "CreationDate", "FolderId", "flag1", false, 97},
    {1400, "EmailList",
     "id, FolderId, Subject, RawSentFrom, EmailSentDate, EmailRecdDate, HasReadMU, HasRepliedTo, MailType, FlagId",
     "EmailSentDate", "FolderId", "FlagId", false, 99},
    {1502, "Resources", "id, FolderId, Caption, CreationDate, flag1, URL, Email", "CreationDate", "FolderId", "flag1",
     false, 90},
    {1740, "Folders", kFolderRowColumns, "CreationDate", "ParentId", "flag1", true, 103},
    {1750, "FinanceTrans", "id, FolderId, TransactionRef, Description, CreationDate, flag01, TransDate",
     "CreationDate", "FolderId", "flag01", false, 103},
}};

// Returns a pointer into the constant table, valid for the whole run, or null for an unknown kind.
const TRecordTable* recordTableOf(int Kind)
{
    for (const TRecordTable& table : kRecordTables)
        if (table.Kind == Kind)
            return &table;
    return nullptr;
}

// Carries the server's message. Nothing between the query and BuildDashboard catches it, so one
// refused query ends the building of the whole dashboard.
class THomeQueryFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A query of the panels: the server's refusal is raised like the engine's.
class TPanelQuery {
public:
    // Keeps a reference to the database, which must outlive the query. The members are initialised
    // in the order they are declared.
    explicit TPanelQuery(TVelmDB& Database) : FDatabase(Database), FQuery(&Database) {}
    TVelmDBQuery& operator*() { return FQuery; }
    TVelmDBQuery* operator->() { return &FQuery; }
    bool server() const { return FDatabase.Kind() == dbkMySQL; }
    void setSql(const QString& Sql) { FQuery.GetSQL()->SetText(Sql.toStdString()); }
    void bindInteger(const char* Name, int Value) { FQuery.ParamByName(Name).SetAsInteger(Value); }
    void bindDate(const char* Name, TDateTime Value) { FQuery.ParamByName(Name).SetAsDateTime(Value); }
    void bindText(const char* Name, const QString& Value)
    {
        FQuery.ParamByName(Name).SetAsWideString(Value.toStdU16String());
    }
    // A server takes a Boolean column's value as a number.
    void bindFlag(const char* Name, bool Value)
    {
        if (server())
            FQuery.ParamByName(Name).SetAsInteger(Value ? 1 : 0);
        else
            FQuery.ParamByName(Name).SetAsBoolean(Value);
    }
    void open()
    {
        // Cleared first, so that a message left by an earlier statement is not taken for a failure
        // of this one.
        FDatabase.LastError.clear();
        FQuery.Open();
        // On a server a failure is recognised only by the text left in LastError, so this test
        // must come directly after Open and before any row is read.
        if (server() && !FDatabase.LastError.empty())
            throw THomeQueryFailed(FDatabase.LastError);
        // Puts the cursor on the first row, so a caller's loop needs only GetEof and Next.
        FQuery.First();
    }

private:
    TVelmDB& FDatabase;
    TVelmDBQuery FQuery;
};

// "SELECT TOP n ..." on the local engine, "... LIMIT n" on a server; Limit
// below 0 asks for every row.
QString selectSql(bool Server, const QString& Columns, const QString& Rest, int Limit)
{
    // With Limit 5 and Columns "id", the local text is "SELECT TOP 5 id FROM ..." and the server's
    // is "SELECT id FROM ... LIMIT 5". MySQL wants LIMIT after ORDER BY, so Rest must already hold
    // the complete WHERE and ORDER BY parts.
    if (Limit < 0)
        return QStringLiteral("SELECT ") + Columns + QLatin1Char(' ') + Rest;
    if (Server)
        return QStringLiteral("SELECT ") + Columns + QLatin1Char(' ') + Rest + QStringLiteral(" LIMIT ") +
               QString::number(Limit);
    return QStringLiteral("SELECT TOP ") + QString::number(Limit) + QLatin1Char(' ') + Columns + QLatin1Char(' ') +
           Rest;
}

QString fmt(const char* Format, TDateTime Value) { return FormatDateTimeText(QString::fromLatin1(Format), Value); }

// The fraction of a date value is its time of day. The tolerance of 1e-9 days, under a tenth of a
// millisecond, keeps rounding noise from counting as a time.
bool hasTime(TDateTime Value) { return std::fabs(Value - std::floor(Value)) > 1e-9; }

bool colourUnset(TColor Color, TColor Plain)
{
    // A stored 0 counts as "no colour chosen", so an item stored as pure black falls back to the
    // normal colour as well. Plain is the system colour that means the same for text or for
    // background.
    return Color == 0 || Color == clNone || Color == TColor(kSchedulerDefaultColor) || Color == Plain;
}
TColor textColour(int Stored, TColor Fallback)
{
    return colourUnset(TColor(Stored), clWindowText) ? Fallback : TColor(Stored);
}
// An unset background becomes clNone, whereas textColour returns the fallback its caller passes,
// which differs between date lines and titles.
TColor backColour(int Stored) { return colourUnset(TColor(Stored), clWindow) ? clNone : TColor(Stored); }

// The builders here use kind 0 for notes and filter descriptions, 1 for linked titles and 2 for
// date lines. Rule marks the line that closes a group.
THomeLine line(int Kind, const QString& Text, TColor Color, bool Rule = false)
{
    THomeLine result;
    result.Kind = Kind;
    result.Text = Text;
    result.TextColor = Color;
    result.Rule = Rule;
    return result;
}

THomeLine linkLine(const QString& Text, const QString& Link, TColor Color, bool Rule = false)
{
    THomeLine result = line(1, Text, Color, Rule);
    result.Link = Link;
    return result;
}

void setFlagPicture(THomeLine& Line, const THomeContext& Context, int FlagId)
{
    // Without a flag, without a lookup function or with a negative index from it, the line keeps
    // the picture settings it had.
    if (FlagId <= 0 || !Context.FlagImage)
        return;
    const int image = Context.FlagImage(FlagId);
    if (image >= 0) {
        Line.Pictures = TLinePictures::FlagMarkers;
        Line.Picture = image;
    }
}

void setSmallPicture(THomeLine& Line, int Index)
{
    Line.Pictures = TLinePictures::Small;
    Line.Picture = Index;
}

// The name of a loaded calendar resource, empty when the store holds none.
QString resourceName(const THomeContext& Context, const QString& ResourceID)
{
    // Callers put the name before a caption only when it is not empty, so a missing store or an
    // unknown id simply leaves the caption bare.
    if (!Context.Storage || ResourceID.isEmpty())
        return {};
    const int index = Context.Storage->Resources().IndexOf(ResourceID);
    return index < 0 ? QString() : Context.Storage->Resources().Item(index).Name;
}

bool mayOpen(const THomeContext& Context, int Section)
{
    // The tests go from open to closed: no section or an administrator passes, an unknown section
    // is refused, and permission 0 means open to everyone. Without a HasPermission function, a
    // section that needs a right stays closed.
    if (Section < 0 || Context.Administrator)
        return true;
    const TSectionInfo* info = SectionInfo(Section);
    return info && (info->Permission == 0 || (Context.HasPermission && Context.HasPermission(info->Permission)));
}

// ---- The folders a user may see.

// Null: every record. Else the folders whose records the user sees: those
// at or below an allowed folder and, where every user of the section sees
// the section's top folder, the top folders.
std::optional<QList<int>> visibleFolders(const THomeContext& Context, const TRecordTable& Table)
{
    // "No restriction" has to stay distinct from an empty list, which means that the user sees
    // nothing. addFolderCondition treats the two in opposite ways.
    if (Context.Administrator ||
        (Table.ViewAll > 0 && Context.HasPermission && Context.HasPermission(Table.ViewAll)))
        return std::nullopt;
    // The whole folder tree is read into a child-to-parent map, so the walks upward below need no
    // further queries. This happens once for each record panel of a restricted user.
    QHash<int, int> parents;
    TPanelQuery folders(*Context.Database);
    folders.setSql(QStringLiteral("SELECT id, ParentId FROM Folders"));
    folders.open();
    for (; !folders->GetEof(); folders->Next())
        parents.insert(folders->GetAsInteger("id"), folders->GetAsInteger("ParentId"));
    const QSet<int> allowed(Context.AllowedFolders.begin(), Context.AllowedFolders.end());
    QList<int> visible;
    for (auto it = parents.constBegin(); it != parents.constEnd(); ++it) {
        // A parent of 0 or less marks a top folder. Its visibility is settled here by ViewAll
        // alone, and it does not go through the walk.
        if (it.value() <= 0) {
            if (Table.ViewAll == 0)
                visible.append(it.key());
            continue;
        }
        int id = it.key();
        // Climbs from the folder towards the top until an allowed one is met. With 30 under 20
        // under 10 and only 20 allowed, 30 is reached in one step and 20 matches itself, so both
        // are visible. A missing parent yields 0 and ends the walk, and the limit of 100 steps
        // ends it if parents form a circle.
        for (int depth = 0; depth < 100 && id > 0; ++depth) {
            if (allowed.contains(id)) {
                visible.append(it.key());
                break;
            }
            id = parents.value(id, 0);
        }
    }
    // A QHash has no defined order, so sorting gives the same numbering of the bound folders each
    // time for the same data.
    std::sort(visible.begin(), visible.end());
    return visible;
}

// The condition (Condition, empty for every record) and the bound values
// that keep a record kind to the folders the user sees (Visible); false when
// the user sees no folder at all.
bool addFolderCondition(QString& Condition, const std::optional<QList<int>>& Visible, const TRecordTable& Table,
                        std::vector<std::pair<QByteArray, int>>& Values)
{
    // No restriction leaves Condition empty and adds no values, and recordConditions then leaves
    // the folder test out.
    if (!Visible)
        return true;
    // An empty list cannot be written as SQL, since "IN ()" is a syntax error in MySQL. The caller
    // gets false and skips the query.
    if (Visible->isEmpty())
        return false;
    QStringList names;
    for (int i = 0; i < Visible->size(); ++i) {
        // Each folder gets its own numbered parameter. Folders 4 and 9 on the column FolderId give
        // "FolderId IN (:VisibleFolder0, :VisibleFolder1)", with 4 and 9 in Values; the colon
        // belongs to the SQL text only, not to the name used for binding.
        const QByteArray name = "VisibleFolder" + QByteArray::number(i);
        names << QLatin1Char(':') + QString::fromLatin1(name);
        Values.emplace_back(name, Visible->at(i));
    }
    Condition = QString::fromLatin1(Table.Folder) + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) +
            QLatin1Char(')');
    return true;
}

// ---- Appointments.

}  // namespace

// Today must be a whole day without a time, because it is compared for equality with the event's
// start day.
QString AppointmentDateLine(const TSchedulerEventData& Event, TDateTime Today)
{
    const TDateTime startDay = DateOf(Event.Start);
    const TDateTime s = Event.Start;
    const TDateTime e = Event.Finish;
    // Only the start day is looked at: an all-day event that began yesterday and runs on through
    // today reads "All Day Yesterday".
    if (Event.AllDay()) {
        if (startDay == Today)
            return QStringLiteral("All Day Today");
        if (startDay == Today + 1)
            return QStringLiteral("All Day Tomorrow");
        if (startDay == Today - 1)
            return QStringLiteral("All Day Yesterday");
        return QStringLiteral("All Day ") + fmt("dddddd", s);
    }
    const bool sameDay = DateOf(e) == startDay;
    // The word follows the start day, but it is used only when the event also ends on that day.
    const char* word = startDay == Today       ? " Today"
                       : startDay == Today + 1 ? " Tomorrow"
                       : startDay == Today - 1 ? " Yesterday"
                                               : nullptr;
    // An event from 22:00 yesterday to 02:00 today has a word but two different days, so it shows
    // both times and the full date of its end, without "Yesterday".
    if (word)
        return sameDay ? fmt("t", s) + QStringLiteral(" to ") + fmt("t", e) + QLatin1String(word)
                       : fmt("t", s) + QStringLiteral(" to ") + fmt("t, dddddd", e);
    // With no word available, the end carries the full date. The start needs a date of its own
    // only when it lies on another day, and gets the short form.
    return sameDay ? fmt("t", s) + QStringLiteral(" to ") + fmt("t, dddddd", e)
                   : fmt("t ddddd", s) + QStringLiteral(" to ") + fmt("t, dddddd", e);
}

namespace {

// A state outside the four known ones is hidden, whatever the filter says.
bool stateShown(const TAppointmentFilterProps& Filter, int State)
{
    switch (State) {
    case tlsFree: return Filter.StatusFree;
    case tlsTentative: return Filter.StatusTentative;
    case tlsBusy: return Filter.StatusBusy;
    case tlsOutOfOffice: return Filter.StatusOutOfOffice;
    default: return false;
    }
}

THomeCard appointmentsPanel(const THomeContext& Context)
{
    const TDatabaseStateOptions& options = *Context.Options;
    const TAppointmentFilterProps& filter = options.Home_AppointmentFilterProps;
    const THomeLineColors& colors = Context.Colors;
    const TDateTime today = DateOf(Context.Now);
    THomeCard card;
    const int kind = filter.StartDate;
    // A filter number outside 0 to 17 searches nothing, and the card then reports that no
    // appointments are due.
    if (kind >= 0 && kind <= 17) {
        const TDateRange range =
            HomeDateRange(kind, TRangeUse::Appointments, today, Context.Calendar, Context.WeekStart);
        if (options.ShowHomeAppsFilterDesc && kind != 0) {
            card.Lines.push_back(line(0, DateFilterName(kind), colors.Grey, true));
            // A first day of 1 or less stands for a range without a real start, for which "From"
            // and "To" lines would show meaningless dates.
            if (range.First > 1) {
                card.Lines.push_back(line(0, QStringLiteral("From: ") + fmt("dddddd", range.First), colors.Grey));
                card.Lines.push_back(line(0, QStringLiteral("To: ") + fmt("dddddd", range.LastDay), colors.Grey, true));
            }
        }
        std::vector<TSchedulerEvent*> events;
        if (Context.Storage)
            events = Context.Storage->EventsBetween(range.First + kOneSecond, range.End());
        // Stable, so appointments with the same start keep the order in which the storage returned
        // them.
        std::stable_sort(events.begin(), events.end(),
                         [](const TSchedulerEvent* a, const TSchedulerEvent* b) { return a->Start() < b->Start(); });
        for (const TSchedulerEvent* event : events) {
            const TSchedulerEventData& data = event->Data();
            const TSchedulerEventExtension& extra = data.Extension;
            if (extra.ItemKind != 2000 && extra.ItemKind != 3000)
                continue;
            // The finish decides, not the start: a meeting from 9 to 11 is still listed at 10 and
            // drops out after 11, unless past ones are switched on.
            if (data.Finish < Context.Now && !options.ShowAppsIncludePastDueOnHomePage)
                continue;
            // An administrator sees the appointments of all resources, other users only those of
            // their own.
            if (!Context.Administrator && data.ResourceID != Context.ResourceID)
                continue;
            // A type or category of 0 or less in the filter means that any value passes.
            if ((filter.GenericType > 0 && extra.Type != filter.GenericType) ||
                (filter.GenericCategory > 0 && extra.Category != filter.GenericCategory))
                continue;
            if (!stateShown(filter, data.State))
                continue;
            // Counted only after all the tests, because the title takes its number from here. Each
            // counted appointment adds two lines, so the number of lines is not the count.
            ++card.Items;
            // The link carries the start day, the item's id after "@" and the resource after "^".
            // Date line and title share it, so both lead to the same appointment.
            const QString link = QStringLiteral("calendarfd://") + fmt("dd-mm-yyyy", data.Start) + QLatin1Char('@') +
                                 QString::number(extra.ItemId) + QLatin1Char('^') + data.ResourceID;
            const TColor back = options.HomeUseAppBackColor ? backColour(data.LabelColor) : clNone;
            QString when = AppointmentDateLine(data, today);
            if (options.ShowAppointmentsDurationOnHomePage)
                when += QStringLiteral(" (") + DueText(false, data.Start, data.Finish) + QLatin1Char(')');
            THomeLine date = line(2, when, options.HomeUseAppTextColor ? textColour(extra.FontColor, colors.Text)
                                                                       : colors.Text);
            date.Link = link;
            date.BackColor = back;
            if (extra.ItemKind == 2000)
                setSmallPicture(date, kContactDateIcon);
            card.Lines.push_back(date);
            QString caption = data.Caption;
            if (!data.Location.isEmpty())
                caption += QStringLiteral(" (") + data.Location + QLatin1Char(')');
            const QString owner = resourceName(Context, data.ResourceID);
            // The owner goes in front after the location was appended, which gives "Owner: Caption
            // (Location)".
            if (options.ShowAppointmentsUserNameOnHomePage && !owner.isEmpty())
                caption = owner + QStringLiteral(": ") + caption;
            THomeLine title = linkLine(caption, link,
                                       options.HomeUseAppTextColor ? textColour(extra.FontColor, colors.Link)
                                                                   : colors.Link,
                                       true);
            title.BackColor = back;
            setFlagPicture(title, Context, extra.Flag);
            card.Lines.push_back(title);
        }
    }
    card.Title = card.Items == 0   ? QStringLiteral("No Appointments Due ")
                 : card.Items == 1 ? QStringLiteral("1 Appointment Due ")
                                   : QString::number(card.Items) + QStringLiteral(" Appointments Due ");
    if (card.Items == 0)
        card.Lines.push_back(line(0, QStringLiteral("There are no appointments due."), colors.DarkShadow));
    return card;
}

// ---- Tasks.

struct TTaskDateFilter {
    // Also the stem of the two parameter names: "DueDate" gives :DueDateFrom and :DueDateTo.
    const char* Column;
    const char* Word;
    // A pointer to member, so that one loop can read seven differently named settings.
    int TTaskFilterProps::*Kind;
};
// The order here is the order of the description lines on the card. The TickleDate column follows
// the setting CustomDate, the one row whose two names differ.
const std::array<TTaskDateFilter, 7> kTaskDateFilters = {{
    {"DueDate", "Due ", &TTaskFilterProps::DueDate},
    {"StartDate", "Start ", &TTaskFilterProps::StartDate},
    {"CompletedDate", "Completed ", &TTaskFilterProps::CompletedDate},
    {"ReviewDate", "Review ", &TTaskFilterProps::ReviewDate},
    {"TickleDate", "Tickle ", &TTaskFilterProps::CustomDate},
    {"LastActivityDate", "Last Activity ", &TTaskFilterProps::LastActivityDate},
    {"ReminderDate", "Reminder ", &TTaskFilterProps::ReminderDate},
}};

// A task's date line: the due date and, for one not done, its due-day words.
THomeLine taskDateLine(const TVelmDBQuery& Row, const THomeContext& Context, bool Flagged)
{
    // Serves the tasks panel and both task record panels. Flagged selects the flagged panel's
    // form: no time of day, and due-day words in small letters that do not depend on the option.
    const TDatabaseStateOptions& options = *Context.Options;
    const TDateTime due = Row.GetAsDateTime("DueDate");
    const bool done = Row.GetAsBoolean("Done");
    THomeLine date = line(2, QStringLiteral("No Due Date"),
                          options.HomeUseTasksTextColor ? textColour(Row.GetAsInteger("FontColor"), Context.Colors.Text)
                                                        : Context.Colors.Text);
    // The colour is read as a floating-point number and converted through 64 bits, because
    // converting a value above the int range straight to int is undefined in C++.
    if (options.HomeUseTasksBackColor)
        date.BackColor = backColour(int(int64_t(Row.GetAsFloat("BackColor"))));
    // A due date of 1 or less counts as none and keeps the text "No Due Date".
    if (due > 1) {
        date.Text = Flagged ? fmt("dddddd", due) : fmt(hasTime(due) ? "t, dddddd" : "dddddd", due);
        // Whole days are subtracted, not hours: at 23:00 a task due at 09:00 the next morning
        // gives 1 and reads "Due Tomorrow."
        const int days = int(DateOf(due) - DateOf(Context.Now));
        if (!done && (Flagged || options.ShowTasksTimeDueOnHomePage))
            date.Text += DueDayText(days, !Flagged);
        // Red starts on the day after the due day. A task whose hour passed earlier today has days
        // 0 and stays in its normal colour.
        if (!done && days < 0)
            date.Red = true;
    }
    return date;
}

THomeLine taskSubjectLine(const TVelmDBQuery& Row, const THomeContext& Context, const QString& Link)
{
    const TDatabaseStateOptions& options = *Context.Options;
    QString subject = Row.GetAsWideString("Subject");
    const QString owner = resourceName(Context, Row.GetAsWideString("ResourceID"));
    if (options.ShowTasksUserNameOnHomePage && !owner.isEmpty())
        subject = owner + QStringLiteral(": ") + subject;
    THomeLine result = linkLine(subject, Link,
                                options.HomeUseTasksTextColor ? textColour(Row.GetAsInteger("FontColor"),
                                                                           Context.Colors.Link)
                                                              : Context.Colors.Link,
                                true);
    setFlagPicture(result, Context, Row.GetAsInteger("flag1"));
    return result;
}

// The same form as recordLink builds for kind 302, so a task has one link whichever panel shows
// it.
QString taskLink(const TVelmDBQuery& Row)
{
    return QStringLiteral("task://%1/%2").arg(Row.GetAsInteger("FolderId")).arg(Row.GetAsInteger("id"));
}

THomeCard tasksPanel(const THomeContext& Context)
{
    const TDatabaseStateOptions& options = *Context.Options;
    const TTaskFilterProps& filter = options.Home_TaskFilterProps;
    const THomeLineColors& colors = Context.Colors;
    const TDateTime today = DateOf(Context.Now);
    THomeCard card;
    TPanelQuery query(*Context.Database);

    // The owner test is part of the SQL, so a user's query does not fetch the tasks of other
    // resources at all.
    QString owner = Context.Administrator ? QStringLiteral("ResourceID <> :NoResource")
                                          : QStringLiteral("ResourceID = :Resource");
    // This bracket stays open until the last filter has been added, so the OR for overdue tasks
    // stands beside the whole set of filters.
    QString where = QLatin1Char('(') + owner;
    std::vector<std::pair<QByteArray, TDateRange>> ranges;
    for (const TTaskDateFilter& date : kTaskDateFilters) {
        const int kind = filter.*date.Kind;
        if (kind == 0)
            continue;
        const TDateRange range = HomeDateRange(kind, TRangeUse::Tasks, today, Context.Calendar, Context.WeekStart);
        // An unlimited range adds neither a condition nor a description. It must not enter ranges
        // either, since the loop that binds values expects both parameters to be in the SQL text.
        if (!range.Limited)
            continue;
        const QByteArray column(date.Column);
        where += QStringLiteral(" AND ") + QLatin1String(date.Column) + QStringLiteral(" >= :") +
                 QLatin1String(column + "From") + QStringLiteral(" AND ") + QLatin1String(date.Column) +
                 QStringLiteral(" < :") + QLatin1String(column + "To");
        // Only ranges whose parameters were written are kept, and DateFilterName supplies the
        // words for the same filter number.
        ranges.emplace_back(column, range);
        if (options.ShowHomeTasksFilterDesc)
            card.Lines.push_back(line(0, QLatin1String(date.Word) + DateFilterName(kind), colors.Grey, true));
    }
    // Each optional condition from here on has a matching bind further down under the same test.
    // Changing one test without the other leaves a parameter unbound, or binds one that is not in
    // the text.
    if (filter.FolderId > 0)
        where += QStringLiteral(" AND FolderId = :FolderId");
    // With both boxes ticked, or neither, the query leaves Done alone and the status test on the
    // fetched rows decides.
    const bool onlyOpen = filter.StatusOpen && !filter.StatusClosed;
    const bool onlyClosed = filter.StatusClosed && !filter.StatusOpen;
    if (onlyOpen || onlyClosed)
        where += QStringLiteral(" AND Done = :Done");
    if (filter.GenericType > 0)
        where += QStringLiteral(" AND GenericType = :GenericType");
    if (filter.GenericCategory > 0)
        where += QStringLiteral(" AND GenericCategory = :GenericCategory");
    where += QLatin1Char(')');
    // Overdue tasks come in past the date, folder, type and category filters. As this is one WHERE
    // with an OR, a task that meets both sides still appears once.
    if (options.HomePageTasksIncludeOverdueItems) {
        where += QStringLiteral(" OR (");
        // The owner has to be repeated here, because the OR stands outside the first bracket;
        // without it a user would see the overdue tasks of others.
        if (!Context.Administrator)
            where += QStringLiteral("ResourceID = :Resource AND ");
        where += QStringLiteral("DueDate > :DayOne AND DueDate < :TodayStart AND Done = :NotDone)");
    }
    // The id settles the order of tasks with the same due date.
    query.setSql(QStringLiteral("SELECT id, FolderId, Subject, Status, Priority, DueDate, Done, FontColor, BackColor, "
                                "ResourceID, flag1 FROM TaskEvents WHERE ") +
                 where + QStringLiteral(" ORDER BY DueDate, id"));
    if (Context.Administrator)
        query.bindText("NoResource", QString());
    else
        query.bindText("Resource", Context.ResourceID);
    for (const auto& [column, range] : ranges) {
        // A range with nothing in it binds an empty span.
        query.bindDate((column + "From").constData(), range.Nothing ? 1 : range.First);
        query.bindDate((column + "To").constData(), range.Nothing ? 0 : range.End());
    }
    if (filter.FolderId > 0)
        query.bindInteger("FolderId", filter.FolderId);
    // When one box alone is ticked, onlyClosed is exactly the wanted value of Done: true for
    // closed tasks, false for open ones.
    if (onlyOpen || onlyClosed)
        query.bindFlag("Done", onlyClosed);
    if (filter.GenericType > 0)
        query.bindInteger("GenericType", filter.GenericType);
    if (filter.GenericCategory > 0)
        query.bindInteger("GenericCategory", filter.GenericCategory);
    if (options.HomePageTasksIncludeOverdueItems) {
        // The lower limit keeps tasks without a due date from counting as overdue, matching the
        // "due > 1" test of taskDateLine.
        query.bindDate("DayOne", 1);
        query.bindDate("TodayStart", today);
        query.bindFlag("NotDone", false);
    }
    query.open();
    for (; !query->GetEof(); query->Next()) {
        const TVelmDBQuery& row = *query;
        // Status and priority are texts and are tested row by row after the query. Overdue tasks
        // let in by the OR must pass these tests too.
        if (!TaskFilterStatusPasses(filter, row.GetAsWideString("Status")) ||
            !TaskFilterPriorityPasses(filter.Priority, row.GetAsWideString("Priority")))
            continue;
        ++card.Items;
        const QString link = taskLink(row);
        THomeLine date = taskDateLine(row, Context, false);
        date.Link = link;
        card.Lines.push_back(date);
        card.Lines.push_back(taskSubjectLine(row, Context, link));
    }
    // The last line of the last task loses its rule, as no further entry follows. With no items,
    // the last line could be a filter description, or there could be none at all, hence the test.
    if (card.Items > 0)
        card.Lines.back().Rule = false;
    card.Title = CountPrefix(card.Items) + QStringLiteral("Tasks Due");
    if (card.Items == 0)
        card.Lines.push_back(line(0, QStringLiteral("There are no tasks due."), colors.DarkShadow));
    return card;
}

// ---- Last added and flagged records.

QString recordLink(int Kind, const TVelmDBQuery& Row)
{
    const QString id = QString::number(Row.GetAsInteger("id"));
    const auto folder = [&Row](const char* Column) { return QString::number(Row.GetAsInteger(Column)); };
    // Kinds with their own table carry folder and id, those stored in Folders mostly the id alone,
    // and kind 102 the creation day in the short date format before "@" and the id. Contacts call
    // their folder column "Folder", not "FolderId".
    switch (Kind) {
    case 102:
        return QStringLiteral("journal://") + fmt("ddddd", Row.GetAsDateTime("CreationDate")) + QLatin1Char('@') + id;
    case 202: return QStringLiteral("plennick://id.") + id;
    case 302: return QStringLiteral("task://") + folder("FolderId") + QLatin1Char('/') + id;
    case 402: return QStringLiteral("mindscape://") + id;
    case 502: return QStringLiteral("planner://") + id;
    case 602: return QStringLiteral("contact://") + folder("Folder") + QLatin1Char('/') + id;
    case 1102: return QStringLiteral("urlbookmark://") + folder("FolderId") + QLatin1Char('/') + id;
    case 1400: return QStringLiteral("emailer://") + folder("FolderId") + QLatin1Char('/') + id;
    case 1502: return QStringLiteral("resource://") + folder("FolderId") + QLatin1Char('/') + id;
    case 1740: return QStringLiteral("financesheet://") + id;
    case 1750: return QStringLiteral("financetrans://") + folder("FolderId") + QLatin1Char('/') + id;
    default: return {};
    }
}

QString itemText(int Kind, const TVelmDBQuery& Row)
{
    // The default serves the kinds stored in Folders, whose caption is Name. A new kind with a
    // table of its own needs a case here.
    switch (Kind) {
    case 302: return Row.GetAsWideString("Subject");
    case 602: return Row.GetAsWideString("FileAs");
    case 1102: return Row.GetAsWideString("Title");
    case 1400: return Row.GetAsWideString("Subject");
    case 1502: return Row.GetAsWideString("Caption");
    case 1750: return Row.GetAsWideString("TransactionRef") + QLatin1Char(' ') + Row.GetAsWideString("Description");
    default: return Row.GetAsWideString("Name");
    }
}

// Not empty only for kinds with a second line. For kind 1502 the e-mail comes first and the URL
// fills in when there is none.
QString secondText(int Kind, const TVelmDBQuery& Row)
{
    switch (Kind) {
    case 1102: return Row.GetAsWideString("URL");
    case 1400: return Row.GetAsWideString("RawSentFrom");
    case 1502: {
        const QString email = Row.GetAsWideString("Email");
        return email.isEmpty() ? Row.GetAsWideString("URL") : email;
    }
    default: return {};
    }
}

// The mail picture by type and the user's read state.
int mailPicture(const TVelmDBQuery& Row, int MailGroup)
{
    // A group outside 0 to 9 is read as group 0, which also keeps the shift below within range.
    const int group = MailGroup >= 0 && MailGroup <= 9 ? MailGroup : 0;
    // One bit for each mail group: the value 9 has bits 0 and 3 set, so the mail is read for
    // groups 0 and 3 and unread for group 1.
    const bool read = (Row.GetAsLongWord("HasReadMU") & (1u << group)) != 0;
    const int type = Row.GetAsInteger("MailType");
    if (type == 1)
        return 247;
    if (type == 2)
        return read ? 60 : 81;
    // Reached only for mail types other than 1 and 2. Having been replied to wins over the read
    // state.
    if (Row.GetAsBoolean("HasRepliedTo"))
        return 250;
    return read ? 249 : 248;
}

// The lines of one record row.
void addRecordLines(THomeCard& Card, int Kind, const TVelmDBQuery& Row, const THomeContext& Context, bool Flagged)
{
    // Dereferenced without a test, so Kind must be one of kRecordTables.
    const TRecordTable& table = *recordTableOf(Kind);
    const TDatabaseStateOptions& options = *Context.Options;
    const QString link = recordLink(Kind, Row);
    // A flagged task is shown with its due date. The last-added panel takes the other branch and
    // shows when the task was created.
    if (Kind == 302 && Flagged) {
        THomeLine date = taskDateLine(Row, Context, true);
        date.Link = link;
        Card.Lines.push_back(date);
    } else {
        const TDateTime when = Row.GetAsDateTime(Kind == 1750 ? "TransDate" : table.Created);
        // A record without a usable date gets no date line. For mail this drops the read-state
        // picture too, as that sits on the date line.
        if (when > 1) {
            THomeLine date = line(2, fmt(Flagged ? "t dddddd" : "t, dddddd", when), Context.Colors.Text);
            date.Link = link;
            if (Kind == 302) {
                if (options.HomeUseTasksTextColor)
                    date.TextColor = textColour(Row.GetAsInteger("FontColor"), Context.Colors.Text);
                if (options.HomeUseTasksBackColor)
                    date.BackColor = backColour(int(int64_t(Row.GetAsFloat("BackColor"))));
            }
            if (Kind == 1400)
                setSmallPicture(date, mailPicture(Row, Context.MailGroup));
            Card.Lines.push_back(date);
        }
    }
    const QString second = secondText(Kind, Row);
    // taskSubjectLine sets the flag picture itself, which is why the general flag step below
    // leaves out kind 302.
    THomeLine item = Kind == 302 ? taskSubjectLine(Row, Context, link)
                                 : linkLine(itemText(Kind, Row), link, Context.Colors.Link, true);
    if (Kind != 302)
        setFlagPicture(item, Context, Row.GetAsInteger(table.Flag));
    // The rule belongs under a record's last line, so the title carries it only when no second
    // line follows.
    item.Rule = second.isEmpty();
    Card.Lines.push_back(item);
    if (!second.isEmpty()) {
        // The second line's text serves as its own link.
        THomeLine more = linkLine(second, second, Context.Colors.Link, true);
        if (!Flagged)
            setSmallPicture(more, kSecondLineIcon);
        Card.Lines.push_back(more);
    }
}

// The common part of a record query's WHERE: the folder type of Folders
// rows, the mail's folders and age, the user's folders.
bool recordConditions(const TRecordTable& Table, const THomeContext& Context, QString& Where,
                      std::vector<std::pair<QByteArray, int>>& Numbers, std::vector<std::pair<QByteArray, TDateTime>>& Dates)
{
    QStringList conditions;
    if (Table.FolderRows) {
        conditions << QStringLiteral("FolderType = :FolderType");
        Numbers.emplace_back("FolderType", Table.Kind);
    }
    // Mail leaves out the deleted-items and spam folders and anything received more than 90 days
    // before now. This applies to administrators as well.
    if (Table.Kind == 1400) {
        conditions << QStringLiteral("FolderId <> :DeletedItems AND FolderId <> :Spam AND EmailRecdDate >= :Since");
        Numbers.emplace_back("DeletedItems", Context.DeletedItemsFolderId);
        Numbers.emplace_back("Spam", Context.SpamFolderId);
        Dates.emplace_back("Since", Context.Now - kMailDays);
    }
    QString folders;
    if (!addFolderCondition(folders, visibleFolders(Context, Table), Table, Numbers))
        return false;
    if (!folders.isEmpty())
        conditions << folders;
    // Where is either empty or starts with "WHERE ". flaggedPanel relies on this when it decides
    // between WHERE and AND for its own condition.
    Where = conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    return true;
}

void bindAll(TPanelQuery& Query, const std::vector<std::pair<QByteArray, int>>& Numbers,
             const std::vector<std::pair<QByteArray, TDateTime>>& Dates)
{
    // Names and values stay in the two lists, so flaggedPanel can bind them again for each of its
    // queries.
    for (const auto& [name, value] : Numbers)
        Query.bindInteger(name.constData(), value);
    for (const auto& [name, value] : Dates)
        Query.bindDate(name.constData(), value);
}

QString newestFirst(const TRecordTable& Table)
{
    return QStringLiteral(" ORDER BY ") + QLatin1String(Table.Created) + QStringLiteral(" DESC");
}

THomeCard lastAddedPanel(const THomePanelKind& Kind, const THomeContext& Context)
{
    const TRecordTable& table = *recordTableOf(Kind.RecordKind);
    THomeCard card;
    QString where;
    std::vector<std::pair<QByteArray, int>> numbers;
    std::vector<std::pair<QByteArray, TDateTime>> dates;
    if (recordConditions(table, Context, where, numbers, dates)) {
        // Rows are taken until their number reaches the count, tested after
        // each row: a count of 0 still shows one.
        const int limit = std::max(1, Context.Options->NumOfLastItemsOnHomePage);
        TPanelQuery query(*Context.Database);
        query.setSql(selectSql(query.server(), QLatin1String(table.Columns),
                               QStringLiteral("FROM ") + QLatin1String(table.Table) + QLatin1Char(' ') + where +
                                   newestFirst(table),
                               limit));
        bindAll(query, numbers, dates);
        query.open();
        // The count is tested here as well as in the SQL text, so the card keeps to the limit even
        // if more rows arrive.
        for (; !query->GetEof() && card.Items < limit; query->Next()) {
            addRecordLines(card, Kind.RecordKind, *query, Context, false);
            ++card.Items;
        }
    }
    // addRecordLines adds at least a title for each record, so back() exists whenever Items is
    // above 0.
    if (card.Items > 0)
        card.Lines.back().Rule = false;
    card.Title = CountPrefix(card.Items) + QStringLiteral("Last Added ") + QLatin1String(Kind.TitleWord);
    if (card.Items == 0)
        card.Lines.push_back(line(0, QStringLiteral("There are no added records."), Context.Colors.DarkShadow));
    return card;
}

std::vector<int> homePageFlags(const THomeContext& Context)
{
    TPanelQuery query(*Context.Database);
    // Position sets the order in which the flagged panels list their groups, and the id settles
    // equal positions.
    query.setSql(selectSql(query.server(), QStringLiteral("id"),
                           QStringLiteral("FROM FlagMarkers WHERE ShowOnHomePage > 0 ORDER BY Position, id"),
                           kMostFlags));
    query.open();
    std::vector<int> flags;
    for (; !query->GetEof() && int(flags.size()) < kMostFlags; query->Next())
        flags.push_back(query->GetAsInteger("id"));
    return flags;
}

THomeCard flaggedPanel(const THomePanelKind& Kind, const THomeContext& Context)
{
    const TRecordTable& table = *recordTableOf(Kind.RecordKind);
    THomeCard card;
    QString where;
    std::vector<std::pair<QByteArray, int>> numbers;
    std::vector<std::pair<QByteArray, TDateTime>> dates;
    if (recordConditions(table, Context, where, numbers, dates)) {
        where += (where.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral(" AND ")) + QLatin1String(table.Flag) +
                 QStringLiteral(" = :Flag");
        // One query for each flag keeps the records grouped by flag, newest first within each
        // group. With no flag marked for the home page, no record query runs and the card says
        // that there are no flagged records.
        for (int flag : homePageFlags(Context)) {
            TPanelQuery query(*Context.Database);
            // A limit of -1 takes every record with the flag; the item count setting does not
            // apply here.
            query.setSql(selectSql(query.server(), QLatin1String(table.Columns),
                                   QStringLiteral("FROM ") + QLatin1String(table.Table) + QLatin1Char(' ') + where +
                                       newestFirst(table),
                                   -1));
            bindAll(query, numbers, dates);
            query.bindInteger("Flag", flag);
            query.open();
            for (; !query->GetEof(); query->Next()) {
                addRecordLines(card, Kind.RecordKind, *query, Context, true);
                ++card.Items;
            }
        }
    }
    if (card.Items > 0)
        card.Lines.back().Rule = false;
    card.Title = CountPrefix(card.Items) + QStringLiteral("Flagged ") + QLatin1String(Kind.TitleWord);
    if (card.Items == 0)
        card.Lines.push_back(line(0, QStringLiteral("There are no flagged records."), Context.Colors.DarkShadow));
    return card;
}

THomeCard recentZtNotesPanel(const THomeContext& Context)
{
    THomeCard card;
    const int count = Context.Options->NumOfLastItemsOnHomePage;
    // An empty entry is passed over without using up a place, so later files can still fill the
    // count.
    for (const QString& file : Context.RecentZtNotes) {
        if (card.Items >= count)
            break;
        if (file.isEmpty())
            continue;
        // completeBaseName drops the folder and only the last extension, so "Plan.May.rtf" is
        // shown as "Plan.May". The link takes the full path with a dot appended.
        card.Lines.push_back(linkLine(QFileInfo(file).completeBaseName(),
                                      QStringLiteral("ztnoterecd://") + file + QLatin1Char('.'), Context.Colors.Link,
                                      true));
        ++card.Items;
    }
    // Added even when no document is listed, so this panel needs no line saying that it is empty.
    // It is also the last line, and the rule of the entry before it therefore stays.
    card.Lines.push_back(linkLine(QStringLiteral("- Create A New ZtNote -"), QStringLiteral("ztsys://createztnote"),
                                  Context.Colors.Link));
    card.Title = CountPrefix(card.Items) + QStringLiteral("Recent ZtNote Documents");
    return card;
}

}  // namespace

const THomePanelKind* HomePanelKindOf(QChar Letter)
{
    // The comparison is case-sensitive and the first match wins, so letters in kPanels must be
    // unique.
    for (const THomePanelKind& kind : kPanels)
        if (Letter == QLatin1Char(kind.Letter))
            return &kind;
    return nullptr;
}

QString CountPrefix(int Count)
{
    // A negative count reads as "No " too, so 0 gives "No Last Added Contacts" and 3 gives "3 Last
    // Added Contacts".
    if (Count <= 0)
        return QStringLiteral("No ");
    return QString::number(Count) + QLatin1Char(' ');
}

// The texts begin with a space because they are appended to a date. Capitals changes only the
// words for today, tomorrow and yesterday.
QString DueDayText(int Days, bool Capitals)
{
    if (Days == 0)
        return Capitals ? QStringLiteral(" Due Today.") : QStringLiteral(" Due today.");
    if (Days == 1)
        return Capitals ? QStringLiteral(" Due Tomorrow.") : QStringLiteral(" Due tomorrow.");
    if (Days == -1)
        return Capitals ? QStringLiteral(" Due Yesterday.") : QStringLiteral(" Due yesterday.");
    if (Days >= 2)
        return QStringLiteral(" Due in %1 days.").arg(Days);
    // Only -2 and below get here, so the plural fits: -3 gives " Overdue by 3 days."
    return QStringLiteral(" Overdue by %1 days.").arg(-Days);
}

// Tests neither permissions nor the item count, which BuildDashboard does beforehand. A direct
// caller must also supply the options and, for panels that query, the database.
THomeCard BuildHomePanel(const THomePanelKind& Kind, const THomeContext& Context)
{
    THomeCard card;
    switch (Kind.Build) {
    case THomePanelKind::Appointments: card = appointmentsPanel(Context); break;
    case THomePanelKind::Tasks: card = tasksPanel(Context); break;
    case THomePanelKind::LastAdded: card = lastAddedPanel(Kind, Context); break;
    case THomePanelKind::Flagged: card = flaggedPanel(Kind, Context); break;
    case THomePanelKind::RecentZtNotes: card = recentZtNotesPanel(Context); break;
    }
    // Set after the switch, because the builders return a fresh card that would overwrite letter
    // and image.
    card.Letter = QLatin1Char(Kind.Letter);
    card.SectionImage = Kind.Image;
    return card;
}

std::vector<THomeCard> BuildDashboard(const THomeContext& Context)
{
    std::vector<THomeCard> cards;
    // The builders dereference both pointers, so without either there are no cards.
    if (!Context.Database || !Context.Options)
        return cards;
    const int count = Context.Options->NumOfLastItemsOnHomePage;
    // The stored string gives both the choice and the order of the cards. A letter that appears
    // twice is built twice, with its queries.
    for (const QChar letter : Context.Options->PanelBlocks) {
        const THomePanelKind* kind = HomePanelKindOf(letter);
        // Unknown letters and sections the user may not open leave no trace, not even an empty
        // card.
        if (!kind || !mayOpen(Context, kind->Section))
            continue;
        // A count of 0 or 101 removes the panels marked Counted altogether, while the others are
        // still built.
        if (kind->Counted && (count < 1 || count > 100))
            continue;
        cards.push_back(BuildHomePanel(*kind, Context));
    }
    return cards;
}

}  // namespace home
