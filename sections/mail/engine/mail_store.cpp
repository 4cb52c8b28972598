/*
 * Writes, rewrites and reads back stored mail, each message split between an EmailBody row for its
 * raw bytes and an EmailList row for its header columns, joined by BodyId. The store functions
 * check the tables, open a transaction, leave the row writing to WriteMessage and commit; a throw
 * on the way leads to CancelEdits and a rollback. Finish does the full-text work, and only after a
 * commit. The writers move the cursor and edit state of the data module's shared tables, so
 * nothing else may touch those tables between an Append or Edit and its Post. The reads use
 * queries of their own and leave those cursors alone.
 */
#include "sections/mail/engine/mail_store.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/text_utils.h"
#include "platform/mime/mime_message.h"

#include <atomic>
#include <stdexcept>

namespace mail {

namespace {

// Counts down by one with each WriteMessage while above 0; 0 switches the test failure off.
std::atomic<int> gFailListRowAfter{0};

// Keeps the shift in ReadMask and the column number in ReadCounterColumn within the ten groups: 12
// or -1 becomes 0.
int GroupOf(int MailGroup)
{
    return MailGroup >= 0 && MailGroup <= 9 ? MailGroup : 0;
}

// With nobody signed in, read marks and read counts go to group 0.
int UserGroup(const Tdm& Module)
{
    return Module.UserSignedIn ? Module.CurrentUser.EmailGroup : 0;
}

// The five priorities of the MIME layer as the stored numbers (4 highest).
int StoredPriority(MimePriority Priority)
{
    // Turns the scale round: enum value 0 is stored as 4, and 4 as 0.
    return 4 - int(Priority);
}

// Checks the pointer as well as the open state, since the callers pass table objects that may not
// exist.
bool Usable(const TVelmDBTable* Table)
{
    return Table && Table->GetActive();
}

// Throws as AddToFolderCounter does, so call it inside a try that rolls back.
void AddToReadCounter(Tdm& Module, int FolderId, int MailGroup, int Delta)
{
    AddToFolderCounter(Module, FolderId, ReadCounterColumn(MailGroup).toStdString(), Delta);
}

// The list row's columns that follow the message's header, written alike by
// a store and by a draft saved over its old self.
void WriteHeaderColumns(TVelmDBTable& List, const MimeMessage& Message, int Size, int MailType, TDateTime Now)
{
    const MimeAddress from = Message.from();
    const MimeAddressList to = Message.to();
    List.SetAsBoolean("HasBody", true);
    // The list row holds texts cut to CutText's default of 100; the full sender and recipient
    // texts go into the body row's memo fields.
    List.SetAsWideString("SentFrom", CutText(from.text()));
    List.SetAsWideString("SentTo", CutText(to.text()));
    List.SetAsWideString("RawSentFrom", CutText(from.address));
    // Only the first recipient's bare address is kept, and front() must not be called on an empty
    // list, as a draft without recipients would give.
    List.SetAsWideString("RawSentTo", to.items.isEmpty() ? QString() : CutText(to.items.front().address));
    List.SetAsWideString("Subject", CutText(Message.subject()));
    List.SetAsWideString("ReplyRef", CutText(Message.replyTo().addresses().join(QStringLiteral(", "))));
    List.SetAsWideString("CC", CutText(Message.cc().addresses().join(QStringLiteral(", "))));
    List.SetAsWideString("BCC", CutText(Message.bcc().addresses().join(QStringLiteral(", "))));
    List.SetAsInteger("EmailSize", Size);
    List.SetAsInteger("MailType", MailType);
    List.SetAsInteger("Priority", StoredPriority(Message.priority()));
    List.SetAsDateTime("LastModificationTime", Now);
    // Zeroed on a rewrite too, so the index time of a draft's old text does not stay with its new
    // text.
    List.SetAsDateTime("LastIndexTime", 0);
}

// Steps 2-5 of a store, inside the caller's transaction. Throws on failure.
TStored WriteMessage(Tdm& Module, int FolderId, int FlagId, bool SetFlag, int Colour, const MimeMessage& Message,
                     int MailType, bool StoredRead)
{
    const TDateTime now = Now();
    // The same time text goes into both rows, but the reads here join on BodyId and do not depend
    // on it being unique.
    const QString msgId = QString::fromStdString(FormatDateTime("yyyy_mm_dd_hh_nn_ss_zzz", now));
    const QByteArray bytes = Message.rawBytes();
    const MimeAddress from = Message.from();
    const MimeAddressList to = Message.to();
    const QString sentTo = to.text();

    TVelmDBTable& body = *Module.EmailBody;
    // The body row goes first because the list row needs its id.
    body.Append();
    {
        // The bytes must reach the Body field while the appended row is still being edited, so
        // before Post.
        std::unique_ptr<TStream> stream = body.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        body.StoreBlobStream("Body", stream.get());
    }
    body.SetAsWideString("MsgId", msgId);
    body.SetAsDateTime("CreationDate", now);
    body.SetWideMemo("SentFrom", from.text());
    body.SetWideMemo("SentTo", sentTo);
    body.SetAsInteger("SizeOfEmail", int(bytes.size()));
    if (!body.Post())
        throw std::runtime_error("The message body was not written.");
    TStored stored;
    // The automatic id can be read only once Post has written the row.
    stored.BodyId = int(body.GetLastAutoIncValue("id"));

    // Throws between the two rows, when the body is posted and the list row is not, so a test can
    // see the rollback take the body back. With the hook at 2, the first store lowers it to 1 and
    // passes; the second finds 1, sets 0 and throws.
    if (const int after = gFailListRowAfter.load(); after > 0 && gFailListRowAfter.fetch_sub(1) == 1)
        throw std::runtime_error("A test asked this store to fail.");

    TVelmDBTable& list = *Module.EmailList;
    list.Append();
    list.SetAsInteger("FolderId", FolderId);
    list.SetAsWideString("EntryID", NewGuidString());
    list.SetAsWideString("MsgId", msgId);
    list.SetAsDateTime("CreationDate", now);
    list.SetAsInteger("BodyId", stored.BodyId);
    list.SetAsBoolean("HasRead", StoredRead);
    // Only the signed-in user's group gets its bit, so the message stays unread for the other
    // groups: group 2 stores 4.
    if (StoredRead)
        list.SetAsLongWord("HasReadMU", ReadMask(UserGroup(Module)));
    else
        list.SetAsLongWord("HasReadMU", 0);
    list.SetAsBoolean("HasRepliedTo", false);
    // The bytes are lowered first so that the header matches in whatever letter case the sender
    // wrote it.
    list.SetAsBoolean("HasAttachments", bytes.toLower().contains("isposition: attachment"));
    WriteHeaderColumns(list, Message, int(bytes.size()), MailType, now);
    list.SetAsInteger("Status", 0);
    list.SetAsDateTime("EmailSentDate", Message.date());
    list.SetAsDateTime("EmailRecdDate", now);
    list.SetAsBoolean("IsKnownContact", false);
    // A flag id counts only together with SetFlag; otherwise, or when it is negative, 0 is stored.
    list.SetAsInteger("FlagId", SetFlag && FlagId >= 0 ? FlagId : 0);
    list.SetAsInteger("SpamIndex", Colour > 0 ? Colour : 0);
    if (!list.Post())
        throw std::runtime_error("The message's list row was not written.");
    stored.ListId = int(list.GetLastAutoIncValue("id"));
    return stored;
}

// Takes both tables out of an append or edit left open by a throw. It runs inside catch blocks
// just before the rollback, so it swallows its own exceptions: one escaping here would skip the
// rollback.
void CancelEdits(Tdm& Module)
{
    try {
        Module.EmailBody->Cancel();
        Module.EmailList->Cancel();
    } catch (...) {
    }
}

// The folder a store writes into: a folder removed since its account or
// rule named it would hide the message, so the Inbox takes it instead.
int StoreTarget(Tdm& Module, int FolderId)
{
    // No folder was named, so there is nothing to look up; the stores then skip the folder counts
    // as well.
    if (FolderId <= 0)
        return FolderId;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM Folders WHERE id = :Id");
    query.ParamByName("Id").SetAsInteger(FolderId);
    query.Open();
    if (!query.GetEof())
        return FolderId;
    // Without an Inbox the given id is kept, so the message is stored all the same.
    const int inbox = SpecialMailFolderId(Module, kMailInbox);
    return inbox > 0 ? inbox : FolderId;
}

// Call it after the commit only: a store that was rolled back must leave no change mark and no
// index entry. In build mode 1 just this message's row is indexed, at once.
void Finish(Tdm& Module, const TStored& Stored, bool MarkChange = true)
{
    if (MarkChange)
        Module.MarkFullTextChange(QStringLiteral("EmailList"), Now());
    if (Module.Options.IndexBuildMode == 1)
        Module.UpdateFullTextIndex(QStringLiteral("EmailList"), Stored.ListId, false);
}

}  // namespace

// One bit per group: group 0 gives 1, group 3 gives 8.
uint32_t ReadMask(int MailGroup)
{
    return 1u << GroupOf(MailGroup);
}

QString ReadCounterColumn(int MailGroup)
{
    // Groups count from 0 and the columns from 1, so group 3 is counted in numofread_user4.
    return QStringLiteral("numofread_user%1").arg(GroupOf(MailGroup) + 1);
}

// Whole-number division rounds down: 1536 gives "1 kb" and 1048575 gives "1023 kb". From
// 1073741824 up the unit stays GB.
QString FormatByteSize(qint64 N)
{
    if (N < 0)
        return {};
    if (N < 1024)
        return QString::number(N) + QStringLiteral(" b");
    if (N < 1048576)
        return QString::number(N / 1024) + QStringLiteral(" kb");
    if (N < 1073741824)
        return QString::number(N / 1048576) + QStringLiteral(" MB");
    return QString::number(N / 1073741824) + QStringLiteral(" GB");
}

// Max counts UTF-16 units and must be at least 1, since the unit before the cut is looked at.
QString CutText(const QString& Text, int Max)
{
    if (Text.size() <= Max)
        return Text;
    int end = Max;
    // A high surrogate in the last kept place has its other half beyond the cut, so it is dropped
    // too: the result is then 99 units for a Max of 100.
    if (Text.at(end - 1).isHighSurrogate())
        --end;
    return Text.left(end);
}

// Asks the data module's remembered id first and searches by type only when that is not above 0.
// Just a found id is remembered, so a folder created later is still found by the next call.
int SpecialMailFolderId(Tdm& Module, int FolderType)
{
    int id = Module.SpecialFolderId(FolderType);
    if (id <= 0) {
        id = Module.GetFolderIdByType(FolderType);
        if (id > 0)
            Module.SetSpecialFolderId(FolderType, id);
    }
    return id > 0 ? id : 0;
}

// A failed step inside the try, whether it throws or returns False, ends in the one catch block,
// so rows, unique id and count are undone together. The message is always stored unread. The
// unique-id table has to be open only when there is a Uid to record.
bool StoreReceivedMessage(Tdm& Module, TStored& Result, int FolderId, int FlagId, bool SetFlag, int Colour,
                          const MimeMessage& Message, int MailType, const std::string& Uid)
{
    Result = {};
    if (!Module.Connected() || !Usable(Module.EmailList.get()) || !Usable(Module.EmailBody.get()) ||
        (!Uid.empty() && !Usable(Module.pop3UIDL.get())))
        return false;
    // Done before anything is written, so that the row and the item count below both go to the
    // folder really used.
    FolderId = StoreTarget(Module, FolderId);
    Module.StartTransaction();
    TStored stored;
    try {
        stored = WriteMessage(Module, FolderId, FlagId, SetFlag, Colour, Message, MailType, false);
        if (!Uid.empty() && !AddPop3Uid(Module, Uid))
            throw std::runtime_error("The unique id was not recorded.");
        // The receive step's count goes with its message, in this
        // transaction, though other count writes wait while mail comes in.
        if (FolderId > 0)
            Module.AddToFolderItemCountNow(FolderId, 1);
    } catch (...) {
        CancelEdits(Module);
        Module.RollbackTransaction();
        return false;
    }
    if (!Module.CommitTransaction())
        return false;
    // Filled only after the commit, so a caller seeing False finds both ids 0, not ids of rows
    // that were rolled back.
    Result = stored;
    Finish(Module, stored);
    return true;
}

// Unlike the other two stores it takes FolderId as given, with no turn to the Inbox, so the
// importer must pass a folder that exists.
bool StoreImportedMessage(Tdm& Module, int FolderId, int MailType, int FlagId, bool SetFlag, int Colour,
                          const MimeMessage& Message, bool MarkChange)
{
    if (!Module.Connected() || !Usable(Module.EmailList.get()) || !Usable(Module.EmailBody.get()))
        return false;
    Module.StartTransaction();
    TStored stored;
    try {
        stored = WriteMessage(Module, FolderId, FlagId, SetFlag, Colour, Message, MailType, false);
    } catch (...) {
        CancelEdits(Module);
        Module.RollbackTransaction();
        return false;
    }
    if (!Module.CommitTransaction())
        return false;
    Finish(Module, stored, MarkChange);
    return true;
}

bool StoreNewMessage(Tdm& Module, TStored& Result, int FolderId, int MailType, int FlagId, bool SetFlag,
                     int Colour, const MimeMessage& Message)
{
    Result = {};
    if (!Module.Connected() || !Usable(Module.EmailList.get()) || !Usable(Module.EmailBody.get()))
        return false;
    FolderId = StoreTarget(Module, FolderId);
    const int outbox = SpecialMailFolderId(Module, kMailOutbox);
    // The test for above 0 matters: with no Outbox the id is 0, and a message stored with folder 0
    // would otherwise pass as an Outbox message.
    const bool storedRead = outbox > 0 && FolderId == outbox;
    Module.StartTransaction();
    TStored stored;
    try {
        stored = WriteMessage(Module, FolderId, FlagId, SetFlag, Colour, Message, MailType, storedRead);
        if (FolderId > 0) {
            Module.AddToFolderItemCount(FolderId, 1);
            // Uses the same group as the HasReadMU bit set in WriteMessage, so the folder's
            // counter and the row's mark agree.
            if (storedRead)
                AddToReadCounter(Module, FolderId, UserGroup(Module), 1);
        }
    } catch (...) {
        CancelEdits(Module);
        Module.RollbackTransaction();
        return false;
    }
    if (!Module.CommitTransaction())
        return false;
    Result = stored;
    Finish(Module, stored);
    return true;
}

bool UpdateStoredMessage(Tdm& Module, int MessageId, int MailType, const MimeMessage& Message)
{
    if (!Module.Connected() || !Usable(Module.EmailList.get()) || !Usable(Module.EmailBody.get()))
        return false;
    TVelmDBTable& list = *Module.EmailList;
    TVelmDBTable& body = *Module.EmailBody;
    // Both rows are found before the transaction opens, so a missing one needs no rollback.
    if (MessageId <= 0 || !list.Locate("id", TVariant::FromInteger(MessageId)))
        return false;
    const int bodyId = list.GetAsInteger("BodyId");
    if (!body.Locate("id", TVariant::FromInteger(bodyId)))
        return false;
    const TDateTime now = Now();
    const QByteArray bytes = Message.rawBytes();
    Module.StartTransaction();
    try {
        body.Edit();
        {
            std::unique_ptr<TStream> stream = body.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
            stream->Write(bytes.constData(), bytes.size());
            body.StoreBlobStream("Body", stream.get());
        }
        body.SetWideMemo("SentFrom", Message.from().text());
        body.SetWideMemo("SentTo", Message.to().text());
        body.SetAsInteger("SizeOfEmail", int(bytes.size()));
        if (!body.Post())
            throw std::runtime_error("The message body was not written.");
        // Edit works on the row the table stands on, so the list row is located afresh after the
        // body's write instead of trusting the cursor.
        if (!list.Locate("id", TVariant::FromInteger(MessageId)))
            throw std::runtime_error("The message's list row is gone.");
        list.Edit();
        WriteHeaderColumns(list, Message, int(bytes.size()), MailType, now);
        if (!list.Post())
            throw std::runtime_error("The message's list row was not written.");
    } catch (...) {
        CancelEdits(Module);
        Module.RollbackTransaction();
        return false;
    }
    if (!Module.CommitTransaction())
        return false;
    TStored stored;
    stored.ListId = MessageId;
    stored.BodyId = bodyId;
    // The rewritten text needs the same change mark and indexing as a new message, under its old
    // ids.
    Finish(Module, stored);
    return true;
}

// Leaves the shared Folders table standing on this folder. Delta may be negative, and the sum is
// not held at 0.
void AddToFolderCounter(Tdm& Module, int FolderId, const std::string& Column, int Delta)
{
    TVelmDBTable& folders = *Module.Folders;
    if (FolderId <= 0 || !folders.Locate("id", TVariant::FromInteger(FolderId)))
        return;
    folders.Edit();
    folders.SetAsInteger(Column, folders.GetAsInteger(Column) + Delta);
    if (!folders.Post())
        throw std::runtime_error("A folder counter was not written.");
}

// Empty bytes come back both for a missing message and for one whose Body is empty;
// ReadStoredMessage tells the two apart.
QByteArray StoredMessageBytes(Tdm& Module, int MessageId)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT b.Body FROM EmailBody b, EmailList l WHERE b.id = l.BodyId AND l.id = :Id");
    query.ParamByName("Id").SetAsInteger(MessageId);
    query.Open();
    if (query.GetEof())
        return {};
    std::unique_ptr<TStream> stream = query.CreateBlobStream("Body", TBlobStreamMode::bmRead);
    QByteArray bytes(int(stream->Size()), '\0');
    stream->Read(bytes.data(), bytes.size());
    return bytes;
}

bool ReadStoredMessage(Tdm& Module, int Id, TStoredMessage& Message)
{
    // Cleared first, so a False answer never leaves the values of an earlier message behind.
    Message = {};
    if (Id < 0 || !Module.Connected())
        return false;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(
        "SELECT l.FolderId, l.MailType, l.SentFrom, l.SentTo, b.Body FROM EmailList l, EmailBody b "
        "WHERE b.id = l.BodyId AND l.id = :Id");
    query.ParamByName("Id").SetAsInteger(Id);
    query.Open();
    if (query.GetEof())
        return false;
    Message.Id = Id;
    Message.FolderId = query.GetAsInteger("FolderId");
    Message.MailType = query.GetAsInteger("MailType");
    Message.SentFrom = query.GetAsWideString("SentFrom");
    Message.SentTo = query.GetAsWideString("SentTo");
    std::unique_ptr<TStream> stream = query.CreateBlobStream("Body", TBlobStreamMode::bmRead);
    // The buffer gets its full size first, because Read fills memory that is already there.
    Message.Bytes.resize(qsizetype(stream->Size()));
    stream->Read(Message.Bytes.data(), Message.Bytes.size());
    return true;
}

std::vector<std::pair<QString, QString>> AddressCompletions(Tdm& Module, const QString& Text)
{
    std::vector<std::pair<QString, QString>> rows;
    const QString sought = Text.trimmed();
    if (sought.isEmpty() || !Module.Connected())
        return rows;
    // The engine's LIKE knows no escape character, so "%" and "_" typed
    // here would match anything: the query finds the candidates and each is
    // then held to the text itself.
    // Letter case is ignored whatever the columns' collation.
    TVelmDBQuery query(Module.Zentv.get());
    // The plain comparisons and the UPPER ones stand side by side, so a match by either makes a
    // row a candidate.
    query.GetSQL()->SetText(
        "SELECT FileAs, PrimaryEmailAddress FROM Contacts WHERE PrimaryEmailAddress LIKE :Address "
        "OR FileAs LIKE :Name OR UPPER(PrimaryEmailAddress) LIKE :UpperAddress OR UPPER(FileAs) LIKE :UpperName "
        "ORDER BY FileAs");
    const QString pattern = QLatin1Char('%') + sought + QLatin1Char('%');
    query.ParamByName("Address").SetAsWideString(pattern.toStdU16String());
    query.ParamByName("Name").SetAsWideString(pattern.toStdU16String());
    query.ParamByName("UpperAddress").SetAsWideString(pattern.toUpper().toStdU16String());
    query.ParamByName("UpperName").SetAsWideString(pattern.toUpper().toStdU16String());
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        const QString name = query.GetAsWideString("FileAs");
        const QString address = query.GetAsWideString("PrimaryEmailAddress");
        if (address.trimmed().isEmpty())
            continue;
        // Drops what a wildcard let in: "a_b" typed here also brings "axb" from the query, but
        // "axb" does not contain "a_b".
        if (address.contains(sought, Qt::CaseInsensitive) || name.contains(sought, Qt::CaseInsensitive))
            rows.emplace_back(name, address);
    }
    return rows;
}

// Runs in whatever transaction the caller has open, which is how StoreReceivedMessage ties the id
// to its message. False when no row was inserted, which that store treats as a failure.
bool AddPop3Uid(Tdm& Module, const std::string& Uid)
{
    if (Uid.empty() || !Module.Connected())
        return false;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("INSERT INTO pop3UIDL (MsgId) VALUES (:MsgId); ");
    query.ParamByName("MsgId").SetAsString(Uid);
    query.ExecSQL();
    return query.GetRowsAffected() > 0;
}

// False also means the question could not be asked (empty id, no connection, table not open), so
// it does not prove that the message is new.
bool IsPop3UidKnown(Tdm& Module, const std::string& Uid)
{
    if (Uid.empty() || !Module.Connected() || !Usable(Module.pop3UIDL.get()))
        return false;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM pop3UIDL WHERE MsgId = :MsgId");
    query.ParamByName("MsgId").SetAsString(Uid);
    query.Open();
    return !query.GetEof();
}

// Runs one query for each id that is not empty. Empty ids are left out, and an id listed twice
// comes back twice if unknown.
std::vector<std::string> UnknownPop3Uids(Tdm& Module, const std::vector<std::string>& Uids)
{
    std::vector<std::string> unknown;
    for (const std::string& uid : Uids)
        if (!uid.empty() && !IsPop3UidKnown(Module, uid))
            unknown.push_back(uid);
    return unknown;
}

// A Count of 1 fails the very next store. Once it has fired, the hook is back at 0 and later
// stores pass.
void FailListRowAfter(int Count)
{
    gFailListRowAfter.store(Count);
}

}  // namespace mail
