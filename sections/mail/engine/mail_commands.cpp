/*
 * Carries out bulk work on stored messages: marking, moving, deleting, emptying a folder,
 * colouring, flagging and removing attachments. The commands read a message's current row before
 * changing it and collect the effect on the folder counters as they go. Those counters are written
 * just before the commit, so rows and counts succeed or roll back together. Stripping differs: it
 * commits message by message and carries on after a failure. A failed write surfaces as an
 * exception, which unwinds the open transaction.
 */
#include "sections/mail/engine/mail_commands.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/module_transaction.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "platform/mime/mime_builder.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_store.h"

#include <algorithm>
#include <stdexcept>

namespace mail {

namespace {

uint32_t commandMask(int Group) { return ReadMask(Group); }

// Runs a statement that writes; a server's failure (which never raises)
// becomes an exception too, so the caller's transaction rolls back.
void runWrite(TVelmDB& Database, TVelmDBQuery& Query)
{
    // Cleared first because the check below reads it after the run: text left by an earlier
    // statement would otherwise fail this one.
    Database.LastError.clear();
    Query.ExecSQL();
    if (Database.Kind() == dbkMySQL && !Database.LastError.empty())
        throw std::runtime_error("The mail folder work was not written: " + Database.LastError);
}

// One id-bound write statement, run once.
int writeWithId(TVelmDB& Database, const std::string& Sql, int Id)
{
    // The statement must name its one parameter :Id, whatever kind of id that is; the callers pass
    // message, body and folder ids through it.
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText(Sql);
    query.ParamByName("Id").SetAsInteger(Id);
    runWrite(Database, query);
    return query.GetRowsAffected();
}

// A command's transaction: rolled back unless committed.
class TCommandTransaction : public TModuleTransaction {
public:
    explicit TCommandTransaction(Tdm& Module) : TModuleTransaction(Module, "The mail folder work was rolled back.") {}
};

// The stored row of a message as the commands need it.
struct TStoredRow {
    // Stays false when the id has no row; the other fields then hold only their defaults and must
    // not be taken for stored values.
    bool Found = false;
    int FolderId = 0;
    int BodyId = 0;
    uint32_t ReadMarks = 0;
    bool Replied = false;
};

TStoredRow storedRow(Tdm& Module, int Id)
{
    // Read inside the command's loop rather than once up front, so an id listed twice shows the
    // second time what the first pass wrote.
    TStoredRow row;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT FolderId, BodyId, HasReadMU, HasRepliedTo FROM EmailList WHERE id = :Id");
    query.ParamByName("Id").SetAsInteger(Id);
    query.Open();
    if (query.GetEof())
        return row;
    row.Found = true;
    row.FolderId = query.GetAsInteger("FolderId");
    row.BodyId = query.GetAsInteger("BodyId");
    // Read unsigned because the marks are a bit set, one mask per group, not a number.
    row.ReadMarks = query.GetAsLongWord("HasReadMU");
    row.Replied = query.GetAsBoolean("HasRepliedTo");
    return row;
}

void begin(const TWorkHooks& Hooks, int Count)
{
    if (Hooks.Begin)
        Hooks.Begin(Count);
}

void step(const TWorkHooks& Hooks, int Done, int Count)
{
    if (Hooks.Step)
        Hooks.Step(Done, Count);
}

bool commandReady(Tdm& Module)
{
    // Where this is false the commands that ask it return an empty result instead of throwing, so
    // a caller sees "nothing changed".
    return Module.Connected() && Module.Zentv;
}

bool isTextType(const QByteArray& ContentType)
{
    // Lower-cased first, so "Text/HTML" counts as text. An empty type does not.
    return ContentType.toLower().startsWith("text/");
}

}  // namespace

// ---- Marks

TMarkResult MarkMessages(Tdm& Module, std::vector<TMessageMarks>& Messages, TMarkKind Kind, int Group,
                         const TWorkHooks& Hooks)
{
    TMarkResult result;
    if (!commandReady(Module))
        return result;
    // Marks of different groups share one value, and only this group's bits may change. With mask
    // 2, marks 1 become 3 when read and go back to 1 when unread; bit 1, another group's, survives
    // both.
    const uint32_t mask = commandMask(Group);
    // Messages is changed in place during the loop, so this copy is what the caller gets back if
    // anything throws.
    const std::vector<TMessageMarks> before = Messages;
    TVelmDB& database = *Module.Zentv;
    const int count = int(Messages.size());
    begin(Hooks, count);
    try {
        TCommandTransaction transaction(Module);
        for (size_t i = 0; i < Messages.size(); ++i) {
            TMessageMarks& message = Messages[i];
            if (message.Id > 0) {
                const TStoredRow row = storedRow(Module, message.Id);
                // The stored row wins over the caller's copy, which may be out of date. A message
                // without a row is still changed in memory and listed in Changed, but nothing is
                // written or counted for it.
                const uint32_t marks = row.Found ? row.ReadMarks : message.ReadMarks;
                const bool replied = row.Found ? row.Replied : message.Replied;
                const bool read = (marks & mask) != 0;
                bool changed = false;
                switch (Kind) {
                case TMarkKind::Read:
                case TMarkKind::Unread: {
                    const bool toRead = Kind == TMarkKind::Read;
                    // Already in the wanted state: the caller's copy is refreshed, but no write,
                    // count or Changed entry follows. This also keeps a repeated id from being
                    // counted twice.
                    if (read == toRead) {
                        message.ReadMarks = marks;
                        break;
                    }
                    message.ReadMarks = toRead ? marks | mask : marks & ~mask;
                    changed = true;
                    if (!row.Found)
                        break;
                    TVelmDBQuery update(&database);
                    update.GetSQL()->SetText("UPDATE EmailList SET HasReadMU = :Marks WHERE id = :Id");
                    // The cast keeps the 32 bits as they are; with the top bit set the bound
                    // number is negative.
                    update.ParamByName("Marks").SetAsInteger(int32_t(message.ReadMarks));
                    update.ParamByName("Id").SetAsInteger(message.Id);
                    runWrite(database, update);
                    message.FolderId = row.FolderId;
                    // Counted under the folder from the row, not the one the caller held, since
                    // that is the folder whose counter must follow.
                    result.Counts.AddRead(row.FolderId, Group, toRead ? 1 : -1);
                    ++(toRead ? result.Read : result.Unread);
                    break;
                }
                case TMarkKind::Replied:
                case TMarkKind::NotReplied: {
                    const bool toReplied = Kind == TMarkKind::Replied;
                    // The marks are refreshed here too, though only the replied state is being
                    // set.
                    message.ReadMarks = marks;
                    if (replied == toReplied) {
                        message.Replied = replied;
                        break;
                    }
                    message.Replied = toReplied;
                    changed = true;
                    if (!row.Found)
                        break;
                    TVelmDBQuery update(&database);
                    // A Boolean parameter reaches a server as text it refuses;
                    // the two literals mean the same on both engines.
                    update.GetSQL()->SetText(toReplied ? "UPDATE EmailList SET HasRepliedTo = TRUE WHERE id = :Id"
                                                       : "UPDATE EmailList SET HasRepliedTo = FALSE WHERE id = :Id");
                    update.ParamByName("Id").SetAsInteger(message.Id);
                    runWrite(database, update);
                    ++(toReplied ? result.Replied : result.NotReplied);
                    break;
                }
                }
                // The breaks above leave only the switch, so a change made in memory alone arrives
                // here as well. Changed holds positions in Messages, not ids.
                if (changed)
                    result.Changed.push_back(i);
            }
            // Called for skipped ids too, so the progress always ends at count.
            step(Hooks, int(i) + 1, count);
        }
        // Must come before the commit: a failure here then takes the marks back as well.
        WriteCountChanges(Module, result.Counts);
        transaction.Commit();
    } catch (...) {
        // The transaction was destroyed on leaving the try block, so the database work is undone
        // before the caller's list is restored.
        Messages = before;
        throw;
    }
    return result;
}

// ---- Moving and removing

TMoveResult MoveMessages(Tdm& Module, const std::vector<int>& Ids, int TargetFolderId, const TWorkHooks& Hooks,
                         bool WriteCounts)
{
    TMoveResult result;
    // Folder 0 is accepted as a target; only negative ids are refused.
    if (!commandReady(Module) || TargetFolderId < 0)
        return result;
    TVelmDB& database = *Module.Zentv;
    const int count = int(Ids.size());
    begin(Hooks, count);
    TCommandTransaction transaction(Module);
    // One statement serves the whole loop, so both parameters are bound anew before each run.
    TVelmDBQuery update(&database);
    update.GetSQL()->SetText("UPDATE EmailList SET FolderId = :Target WHERE id = :Id");
    for (int n = 0; n < count; ++n) {
        const int id = Ids[size_t(n)];
        if (id > 0) {
            const TStoredRow row = storedRow(Module, id);
            // Skips messages already in the target. For ids 7, 7, 0 with message 7 in folder 5 and
            // target 9, the first 7 moves, the second is found in 9 and passed over, and 0 is
            // never looked up: Moved holds a single 7.
            if (row.Found && row.FolderId != TargetFolderId) {
                update.ParamByName("Target").SetAsInteger(TargetFolderId);
                update.ParamByName("Id").SetAsInteger(id);
                runWrite(database, update);
                // The row was read before the update, so it still names the old folder. One
                // message leaves there and one arrives in the target, with the same read marks on
                // both sides.
                result.Counts.AddMessage(row.FolderId, row.ReadMarks, -1);
                result.Counts.AddMessage(TargetFolderId, row.ReadMarks, +1);
                result.Moved.push_back(id);
            }
        }
        step(Hooks, n + 1, count);
    }
    // With WriteCounts false the folder counters stay untouched, and result.Counts is where the
    // caller finds the changes still to be written.
    if (WriteCounts)
        WriteCountChanges(Module, result.Counts);
    transaction.Commit();
    return result;
}

TMoveResult DeleteMessages(Tdm& Module, const std::vector<int>& Ids, const TWorkHooks& Hooks)
{
    TMoveResult result;
    if (!commandReady(Module))
        return result;
    TVelmDB& database = *Module.Zentv;
    const int count = int(Ids.size());
    begin(Hooks, count);
    TCommandTransaction transaction(Module);
    for (int n = 0; n < count; ++n) {
        const int id = Ids[size_t(n)];
        if (id > 0) {
            // Has to be read before the deletes: the body id, folder and read marks are needed
            // below and go with the row.
            const TStoredRow row = storedRow(Module, id);
            if (row.Found) {
                writeWithId(database, "DELETE FROM EmailList WHERE id = :Id", id);
                writeWithId(database, "DELETE FROM EmailBody WHERE id = :Id", row.BodyId);
                result.Counts.AddMessage(row.FolderId, row.ReadMarks, -1);
                // Moved lists the deleted ids here. A repeated id finds no row the second time and
                // is neither listed nor counted again.
                result.Moved.push_back(id);
            }
        }
        step(Hooks, n + 1, count);
    }
    WriteCountChanges(Module, result.Counts);
    transaction.Commit();
    return result;
}

int DeleteFolderMessageBodies(Tdm& Module, int FolderId, const TWorkHooks& Hooks)
{
    // Checks no connection and opens no transaction: the caller must have done both. It must also
    // run before the folder's EmailList rows are deleted, because the body ids come from them.
    TVelmDB& database = *Module.Zentv;
    std::vector<int> bodies;
    {
        // The inner scope ends this query before the deletes begin.
        TVelmDBQuery rows(&database);
        rows.GetSQL()->SetText("SELECT BodyId FROM EmailList WHERE FolderId = :FolderId");
        rows.ParamByName("FolderId").SetAsInteger(FolderId);
        rows.Open();
        for (; !rows.GetEof(); rows.Next())
            bodies.push_back(rows.GetAsInteger("BodyId"));
    }
    const int count = int(bodies.size());
    begin(Hooks, count);
    // A statement per body costs more than the deletes themselves: the
    // bodies go a hundred ids at a time, each a bound value (found through
    // the primary index on either kind of database), and the progress
    // follows each batch.
    constexpr int kBatch = 100;
    // 250 bodies go as 100, 100 and 50, with progress at 100, 200 and 250. An empty folder runs no
    // delete at all.
    for (int first = 0; first < count; first += kBatch) {
        const int size = std::min(kBatch, count - first);
        // Three ids give "(:B0, :B1, :B2)". The numbering restarts in each batch, so names follow
        // the place in the batch while the values come from first + n.
        std::string sql = "DELETE FROM EmailBody WHERE id IN (";
        for (int n = 0; n < size; ++n)
            sql += (n ? ", :B" : ":B") + std::to_string(n);
        TVelmDBQuery remove(&database);
        remove.GetSQL()->SetText(sql + ")");
        for (int n = 0; n < size; ++n)
            remove.ParamByName("B" + std::to_string(n)).SetAsInteger(bodies[size_t(first + n)]);
        runWrite(database, remove);
        step(Hooks, first + size, count);
    }
    return count;
}

int EmptyMailFolder(Tdm& Module, int FolderId, const TWorkHooks& Hooks)
{
    // Folder 0 is refused here, unlike as a move target.
    if (!commandReady(Module) || FolderId <= 0)
        return 0;
    TVelmDB& database = *Module.Zentv;
    TCommandTransaction transaction(Module);
    const int count = DeleteFolderMessageBodies(Module, FolderId, Hooks);
    writeWithId(database, "DELETE FROM EmailList WHERE FolderId = :Id", FolderId);
    // No row of the folder is left, so the item count and each group's counter are set to 0
    // outright instead of being worked out from the removed messages.
    std::string zero = "UPDATE Folders SET NumOfItems = 0";
    for (int group = 0; group < kMailGroupCount; ++group)
        zero += ", " + ReadCounterColumn(group).toStdString() + " = 0";
    writeWithId(database, zero + " WHERE id = :Id", FolderId);
    transaction.Commit();
    return count;
}

bool IsEmptiableMailFolder(int FolderType)
{
    // EmptyMailFolder does not check the folder type itself, so a caller has to ask this first.
    return FolderType == kMailDeleted || FolderType == kMailSpam;
}

// ---- Colours and flags

namespace {

std::vector<int> setMessagesColumn(Tdm& Module, const std::vector<int>& Ids, const char* Column, int Value)
{
    std::vector<int> written;
    if (!commandReady(Module))
        return written;
    TVelmDB& database = *Module.Zentv;
    TCommandTransaction transaction(Module);
    TVelmDBQuery update(&database);
    // A column name cannot be bound as a parameter, so Column becomes part of the statement and
    // must be a fixed name from the code, as both callers pass.
    update.GetSQL()->SetText(std::string("UPDATE EmailList SET ") + Column + " = :Value WHERE id = :Id");
    for (int id : Ids) {
        // Ids without a row are left out of the result; a message that already had the value is
        // written again and listed.
        if (id <= 0 || !storedRow(Module, id).Found)
            continue;
        update.ParamByName("Value").SetAsInteger(Value);
        update.ParamByName("Id").SetAsInteger(id);
        runWrite(database, update);
        written.push_back(id);
    }
    transaction.Commit();
    return written;
}

}  // namespace

std::vector<int> SetMessagesColour(Tdm& Module, const std::vector<int>& Ids, int Colour)
{
    // The colour is kept in the SpamIndex column.
    return setMessagesColumn(Module, Ids, "SpamIndex", Colour);
}

std::vector<int> SetMessagesFlag(Tdm& Module, const std::vector<int>& Ids, int FlagId)
{
    return setMessagesColumn(Module, Ids, "FlagId", FlagId);
}

// ---- Stripping attachments

QString TStripReport::Text() const
{
    return QStringLiteral("%1 attachment(s) totaling %2 have been removed from %3 message(s) saving %4")
        .arg(Parts)
        .arg(FormatByteSize(SizeExamined))
        .arg(Messages)
        .arg(FormatByteSize(SizeExamined - SizeKept));
}

int StripMessageBytes(const QByteArray& Bytes, QByteArray& Stripped)
{
    Stripped.clear();
    const MimeMessage message = MimeMessage::parse(Bytes, MimeMode::Decoded);
    // A message whose first part is no container has nothing to take parts out of. It returns 0
    // with Stripped empty, even if that part is not text.
    if (message.parts().front().kind != MimePartKind::Container)
        return 0;
    MimeBuilder builder = MimeBuilder::fromMessage(message);
    int removed = 0;
    // Goes from the last part to the first, so a removal cannot shift the parts still to be
    // visited. With container, text, PDF and PNG, it removes 3, then 2, and keeps 1 and 0.
    for (int index = int(builder.parts().size()) - 1; index >= 0; --index) {
        const MimeBuildPart& part = builder.parts()[index];
        // Only the content type decides, so a text file sent as an attachment stays. The reference
        // to the part must not be used after removePart.
        if (part.kind == MimePartKind::Container || isTextType(part.contentType))
            continue;
        builder.removePart(index);
        ++removed;
    }
    if (removed > 0)
        Stripped = builder.write();
    return removed;
}

TStripReport StripAttachments(Tdm& Module, const std::vector<int>& Ids, const TWorkHooks& Hooks)
{
    TStripReport report;
    if (!commandReady(Module) || !Module.EmailBody || !Module.EmailBody->GetActive())
        return report;
    TVelmDB& database = *Module.Zentv;
    const int count = int(Ids.size());
    begin(Hooks, count);
    for (int n = 0; n < count; ++n) {
        const int id = Ids[size_t(n)];
        // Reported at the start of the turn, because the many continues below would skip a call at
        // its end.
        step(Hooks, n + 1, count);
        if (id <= 0)
            continue;
        try {
            const TStoredRow row = storedRow(Module, id);
            if (!row.Found)
                continue;
            const QByteArray bytes = StoredMessageBytes(Module, id);
            if (bytes.isEmpty())
                continue;
            QByteArray stripped;
            const int parts = StripMessageBytes(bytes, stripped);
            if (parts == 0)
                continue;
            // Opened only once there is something to strip, and for this message alone: earlier
            // ones stay stripped if this one fails. Each continue below leaves without a commit
            // and so rolls back.
            TCommandTransaction transaction(Module);
            TVelmDBTable& body = *Module.EmailBody;
            if (!body.Locate("id", TVariant::FromInteger(row.BodyId)))
                continue;
            body.Edit();
            {
                std::unique_ptr<TStream> stream = body.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
                stream->Write(stripped.constData(), stripped.size());
                // The stream must be handed over while it still exists and before Post, which
                // writes the edited row.
                body.StoreBlobStream("Body", stream.get());
            }
            // The new size is stored twice, here and as EmailSize in the list row, and the two
            // must agree.
            body.SetAsInteger("SizeOfEmail", int(stripped.size()));
            // Post can also fail by returning false; Cancel then drops the pending edit before the
            // next message.
            if (!body.Post()) {
                body.Cancel();
                continue;
            }
            TVelmDBQuery update(&database);
            update.GetSQL()->SetText("UPDATE EmailList SET HasAttachments = FALSE, EmailSize = :Size WHERE id = :Id");
            update.ParamByName("Size").SetAsInteger(int(stripped.size()));
            update.ParamByName("Id").SetAsInteger(id);
            runWrite(database, update);
            transaction.Commit();
            // Added only after the commit, so the totals cover just the messages really stripped.
            // One going from 5000 to 1200 bytes adds 5000 examined and 1200 kept, a saving of
            // 3800.
            report.Parts += parts;
            ++report.Messages;
            report.SizeExamined += bytes.size();
            report.SizeKept += stripped.size();
            report.Stripped.push_back({id, int(stripped.size())});
        } catch (const std::exception&) {
            // A message that cannot be read or written stays as it was.
            try {
                // The failure may have struck between Edit and Post, so the shared table must drop
                // its edit before the next message uses it. An exception from Cancel is swallowed
                // so that the loop goes on.
                Module.EmailBody->Cancel();
            } catch (...) {
            }
        }
    }
    return report;
}

}  // namespace mail
