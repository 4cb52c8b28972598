/*
 * Reads EmailList records into TMailNodeData rows, orders them, and derives from them the cell
 * texts, state images and totals the mail list shows. LoadMailRows builds a statement for the
 * chosen folders and LoadMailRow one for a single id; both pass the current record through rowOf,
 * which also prepares the sort keys. Sorting works on row numbers first, and PlaceMailRowsInOrder
 * then moves the rows themselves. Folder names are looked up on first use, by drawing or by
 * sorting, and kept in the row. rowOf fills FlagId but not FlagName, which the flag column's text
 * and sort both read, so the name has to be set after loading.
 */
#include "sections/mail/window/mail_rows.h"

#include "app/datamodule/dm.h"
#include "data/front/query_columns.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/collation/collation.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/web_texts.h"
#include "sections/mail/engine/mail_store.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace mail {

namespace {

struct TColumnInfo {
    const char* Caption;
    int Width;
};
// Indexed by TMailColumn, so the entries must stand in the enum's order. A column added to the
// enum without an entry here would leave the last one with a null caption and width 0.
constexpr TColumnInfo kColumns[kMailColumnCount] = {
    {"Flag Marker", 20}, {"Priority", 20}, {"Has Attachments", 20}, {"Subject", 150},
    {"From Sender", 150}, {"Date Sent", 100}, {"Date Received", 100}, {"Age", 100},
    {"To Recipient", 150}, {"Size", 60},   {"Folder", 100},
};

// Raw comes from rowOf in lower case, so display 1 shows a lower-cased address. Other values than
// 1 and 2 show the name parsed out of Stored, or Raw when that name is blank.
QString addressText(const QString& Stored, const QString& Raw, int Display)
{
    switch (Display) {
    case 1:
        return Raw;
    case 2:
        return Stored;
    default: {
        QString name, address;
        ParseMailAddress(Stored, name, address);
        return name.trimmed().isEmpty() ? Raw : name;
    }
    }
}

QString dateText(TDateTime Value, const TMailTextContext& Context)
{
    // Day numbers up to 1 count as "no date" and give an empty cell; the age column applies the
    // same limit.
    if (Value <= 1)
        return {};
    // The whole part of a TDateTime is the day: 45000.25 and 45000.90 both floor to 45000 and
    // count as the same day, so only the time is shown.
    if (Context.OnlyTimeIfToday && std::floor(Value) == std::floor(Context.Now))
        return TimeToDisplayText(Value);
    return DateTimeToDisplayText(Value);
}

QString folderName(const TMailNodeData& Row, const TMailTextContext& Context)
{
    // The name is looked up once and kept, even an empty one when the context has no FolderName.
    // Code that changes a row's FolderId must also clear FolderNameCached, or the old name stays.
    if (!Row.FolderNameCached) {
        const_cast<TMailNodeData&>(Row).FolderName = Context.FolderName ? Context.FolderName(Row.FolderId) : QString();
        const_cast<TMailNodeData&>(Row).FolderNameCached = true;
    }
    return Row.FolderName;
}

int compareText(const QString& A, const QString& B) { return CompareMailText(A, B); }

// Built on < alone, so it serves dates and bools (false before true) too, and large integers can't
// overflow as they could in a subtraction.
template <typename T>
int compareValues(T A, T B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

int CompareMailText(const QString& A, const QString& B)
{
    // QString holds UTF-16, so the cast passes its characters on without conversion; the lengths
    // count 16-bit units, not bytes.
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
}

QString MailColumnCaption(int Column)
{
    return Column >= 0 && Column < kMailColumnCount ? QString::fromLatin1(kColumns[Column].Caption) : QString();
}

// An unknown column gets a usable width of 100, though its caption is empty.
int MailColumnWidth(int Column) { return Column >= 0 && Column < kMailColumnCount ? kColumns[Column].Width : 100; }

QString MailSortSubject(const QString& Subject)
{
    // "Re: Lunch" has its colon at 2 and sorts as "Lunch"; "Note: Lunch" has it at 4 and stays
    // whole. Only one prefix is removed, so "Re: Fwd: Lunch" sorts as "Fwd: Lunch".
    const int colon = Subject.indexOf(QLatin1Char(':'));
    // Positions count from 1: a ":" among the first four characters.
    if (colon >= 0 && colon < 4)
        return Subject.mid(colon + 1).trimmed();
    return Subject.trimmed();
}

// ReadMarks holds read bits by group, so the same row can be read for one group and unread for
// another. The row's HasRead field plays no part here.
bool MailRowRead(const TMailNodeData& Row, int Group) { return (Row.ReadMarks & ReadMask(Group)) != 0; }

int MailSubjectImage(const TMailNodeData& Row, int Group)
{
    const bool read = MailRowRead(Row, Group);
    switch (Row.MailType) {
    case 1:
        return 247;
    case 2:
        return read ? 60 : 81;
    case 3:
        return read ? 535 : 536;
    default:
        // A reply outranks the read state, but only for mail types other than 1, 2 and 3, which
        // return before this check.
        if (Row.HasRepliedTo)
            return 250;
        return read ? 249 : 248;
    }
}

QString MailColumnText(const TMailNodeData& Row, int Column, const TMailTextContext& Context)
{
    QString text;
    switch (Column) {
    case mcFlag:
        text = Row.FlagName;
        break;
    case mcPriority: {
        static const char* const names[] = {"Lowest", "Low", "", "High", "Highest"};
        // The check guards the array index. Priority 2, the default, has an empty name, so an
        // ordinary message shows nothing, just as an out-of-range value does.
        if (Row.Priority >= 0 && Row.Priority <= 4)
            text = QString::fromLatin1(names[Row.Priority]);
        break;
    }
    case mcAttachments:
        if (Row.HasAttachments)
            text = Context.Printing ? QStringLiteral("Att.") : QStringLiteral("Contains Attachments");
        break;
    case mcSubject:
        text = Row.Subject;
        break;
    case mcFrom:
        text = addressText(Row.SentFrom, Row.RawFrom, Context.AddressDisplay);
        // The mark is part of the printed text only and never reaches the sort, which compares
        // RawFrom.
        if (Context.Printing && Context.MarkKnownContacts && Row.IsKnownContact)
            text.prepend(QStringLiteral("* "));
        break;
    case mcSent:
        text = dateText(Row.SentDate, Context);
        break;
    case mcReceived:
        text = dateText(Row.RecdDate, Context);
        break;
    case mcAge:
        if (Row.SentDate > 1)
            text = DurationText(Context.Now, Row.SentDate).trimmed();
        break;
    case mcTo:
        text = addressText(Row.SentTo, Row.RawTo, Context.AddressDisplay);
        break;
    case mcSize:
        text = FormatByteSize(Row.Size);
        break;
    case mcFolder:
        text = folderName(Row, Context);
        break;
    default:
        break;
    }
    // The emptiness test keeps a blank cell truly empty instead of a lone space. Code that
    // compares cell texts has to allow for the added blank, as the quick search does.
    return text.isEmpty() ? text : text + QLatin1Char(' ');
}

void SortMailRowOrder(const std::vector<TMailNodeData>& Rows, std::vector<size_t>& Order, int Column, bool Ascending,
                      const TMailTextContext& Context)
{
    // The keys are not always the shown texts: senders and recipients sort by raw address whatever
    // the display setting, and subjects without their prefix. Age shares the sent date, so
    // ascending puts the oldest message, with the greatest age, first.
    auto compare = [Column, &Context](const TMailNodeData& A, const TMailNodeData& B) {
        switch (Column) {
        case mcFlag:
            return compareText(A.FlagName, B.FlagName);
        case mcPriority:
            return compareValues(A.Priority, B.Priority);
        case mcAttachments:
            return compareValues(A.HasAttachments, B.HasAttachments);
        case mcSubject:
            return compareText(A.SortSubject, B.SortSubject);
        case mcFrom:
            return compareText(A.RawFrom, B.RawFrom);
        case mcSent:
        case mcAge:
            return compareValues(A.SentDate, B.SentDate);
        case mcReceived:
            return compareValues(A.RecdDate, B.RecdDate);
        case mcTo:
            return compareText(A.RawTo, B.RawTo);
        case mcSize:
            return compareValues(A.Size, B.Size);
        case mcFolder:
            // A sort compares a row many times, but the name kept in the row limits this to one
            // lookup per row.
            return compareText(folderName(A, Context), folderName(B, Context));
        default:
            // An unknown column makes all rows equal, which leaves Order as it was.
            return 0;
        }
    };
    auto before = [&](size_t A, size_t B) {
        const int c = compare(Rows[A], Rows[B]);
        // Descending asks for c > 0 rather than negating the ascending test. Equal rows must give
        // false in both directions, as the standard sorts require, and so they keep their order in
        // a descending sort too instead of being reversed.
        return Ascending ? c < 0 : c > 0;
    };
    // Rows mostly come in the order asked already (the load's sent-date
    // order, a group's rows in it): a stable sort would leave them so.
    if (!std::is_sorted(Order.begin(), Order.end(), before))
        std::stable_sort(Order.begin(), Order.end(), before);
}

// Order must name every row exactly once: with a repeated number a cycle might never get back to
// its start and the inner loop would not end. With rows a, b, c and Order 2, 0, 1, a is held, c
// moves to 0, b to 2, and a lands at 1, giving c, a, b. Order is a copy because the loop
// overwrites it.
void PlaceMailRowsInOrder(std::vector<TMailNodeData>& Rows, std::vector<size_t> Order)
{
    // Cycle by cycle, each row moved once: row Order[i] goes to place i.
    for (size_t start = 0; start < Order.size(); ++start) {
        // Either the row is already in place or an earlier cycle settled it; finished places are
        // marked by Order[place] = place.
        if (Order[start] == start)
            continue;
        // The first row of the cycle is taken out because its place is overwritten next; it fills
        // the gap left at the end.
        TMailNodeData held = std::move(Rows[start]);
        size_t place = start;
        while (Order[place] != start) {
            const size_t from = Order[place];
            Rows[place] = std::move(Rows[from]);
            Order[place] = place;
            place = from;
        }
        Rows[place] = std::move(held);
        Order[place] = place;
    }
}

void SortMailRows(std::vector<TMailNodeData>& Rows, int Column, bool Ascending, const TMailTextContext& Context)
{
    std::vector<size_t> order(Rows.size());
    // Starting from 0, 1, 2 and so on makes equal keys keep their present order in Rows.
    std::iota(order.begin(), order.end(), size_t(0));
    SortMailRowOrder(Rows, order, Column, Ascending, Context);
    PlaceMailRowsInOrder(Rows, std::move(order));
}

void TMailCounters::Add(const TMailNodeData& Row, int Group)
{
    // Counting a header would inflate Items and Unread, since the totals are meant for messages
    // alone.
    if (Row.Id == -2)
        return;  // a group header row of a grouped list
    ++Items;
    if (!Row.HasRepliedTo)
        ++NotReplied;
    if (MailRowRead(Row, Group))
        ++Read;
    else
        ++Unread;
    // The sum is 64-bit, so a large folder can exceed the int range of a single row's Size.
    TotalSize += Row.Size;
}

namespace {

// The columns rowOf reads: a listing selects these, not every column of
// EmailList, so the engine's sorted copy carries only them.
constexpr const char* kListedColumns =
    "EmailList.id, EmailList.FlagId, EmailList.FolderId, EmailList.EntryID, EmailList.SentFrom, "
    "EmailList.SentTo, EmailList.RawSentFrom, EmailList.RawSentTo, EmailList.Subject, EmailList.EmailSentDate, "
    "EmailList.EmailRecdDate, EmailList.EmailSize, EmailList.Priority, EmailList.IsKnownContact, "
    "EmailList.HasAttachments, EmailList.HasRepliedTo, EmailList.HasRead, EmailList.HasReadMU, EmailList.BodyId, "
    "EmailList.SpamIndex, EmailList.MailType";

// The listed columns of a query's rows, found once.
struct TMailRowColumns {
    // The names here must match kListedColumns without the table prefix. A new field needs an
    // entry in both, and a line in rowOf.
    explicit TMailRowColumns(const TVelmDBQuery& Query)
        : Id(Query, "id"), FlagId(Query, "FlagId"), FolderId(Query, "FolderId"), EntryID(Query, "EntryID"),
          SentFrom(Query, "SentFrom"), SentTo(Query, "SentTo"), RawSentFrom(Query, "RawSentFrom"),
          RawSentTo(Query, "RawSentTo"), Subject(Query, "Subject"), SentDate(Query, "EmailSentDate"),
          RecdDate(Query, "EmailRecdDate"), Size(Query, "EmailSize"), Priority(Query, "Priority"),
          IsKnownContact(Query, "IsKnownContact"), HasAttachments(Query, "HasAttachments"),
          HasRepliedTo(Query, "HasRepliedTo"), HasRead(Query, "HasRead"), ReadMarks(Query, "HasReadMU"),
          BodyId(Query, "BodyId"), SpamIndex(Query, "SpamIndex"), MailType(Query, "MailType")
    {
    }
    TQueryColumn Id, FlagId, FolderId, EntryID, SentFrom, SentTo, RawSentFrom, RawSentTo, Subject, SentDate,
        RecdDate, Size, Priority, IsKnownContact, HasAttachments, HasRepliedTo, HasRead, ReadMarks, BodyId,
        SpamIndex, MailType;
};

// Reads whatever record the query stands on, so the query must be open and not at its end.
TMailNodeData rowOf(const TMailRowColumns& Columns)
{
    TMailNodeData row;
    row.Id = Columns.Id.AsInteger();
    row.FlagId = Columns.FlagId.AsInteger();
    row.FolderId = Columns.FolderId.AsInteger();
    row.EntryID = Columns.EntryID.AsWideString();
    row.SentFrom = Columns.SentFrom.AsWideString();
    row.SentTo = Columns.SentTo.AsWideString();
    row.RawFrom = Columns.RawSentFrom.AsWideString().toLower();
    row.RawTo = Columns.RawSentTo.AsWideString().toLower();
    row.Subject = Columns.Subject.AsWideString();
    // Worked out once at load, so the subject sort doesn't have to cut prefixes in every
    // comparison. Code that changes Subject must renew this key as well.
    row.SortSubject = MailSortSubject(row.Subject);
    row.SentDate = Columns.SentDate.AsDateTime();
    row.RecdDate = Columns.RecdDate.AsDateTime();
    row.Size = Columns.Size.AsInteger();
    row.Priority = Columns.Priority.AsInteger();
    row.IsKnownContact = Columns.IsKnownContact.AsBoolean();
    row.HasAttachments = Columns.HasAttachments.AsBoolean();
    row.HasRepliedTo = Columns.HasRepliedTo.AsBoolean();
    row.HasRead = Columns.HasRead.AsBoolean();
    row.ReadMarks = Columns.ReadMarks.AsLongWord();
    row.BodyId = Columns.BodyId.AsInteger();
    // Colour carries the spam index, not a colour value.
    row.Colour = Columns.SpamIndex.AsInteger();
    row.MailType = Columns.MailType.AsInteger();
    return row;
}

}  // namespace

std::vector<TMailNodeData> LoadMailRows(Tdm& Module, const TMailListQuery& Query)
{
    std::vector<TMailNodeData> rows;
    // Without a connection the result is an empty list, which the caller can't tell from an empty
    // folder.
    if (!Module.Zentv || !Module.Connected())
        return rows;
    TVelmDBQuery query(Module.Zentv.get());
    std::string sql = std::string("SELECT ") + kListedColumns + " FROM EmailList ";
    // Only parameter names enter the SQL text; the integer values wait here until the text is set.
    std::vector<std::pair<std::string, int>> params;
    // The top folder ignores FolderIds and reads the whole table, less what the conditions leave
    // out.
    if (Query.FolderType == kMailTopFolder) {
        std::vector<std::string> conditions;
        // An id of 0 or less means there is no such folder to exclude, so the condition is dropped
        // even when the flag is set.
        if (Query.IgnoreDeleted && Query.DeletedId > 0) {
            conditions.push_back("(EmailList.FolderId<>:Deleted) ");
            params.emplace_back("Deleted", Query.DeletedId);
        }
        if (Query.IgnoreSpam && Query.SpamId > 0) {
            conditions.push_back("(EmailList.FolderId<>:Spam) ");
            params.emplace_back("Spam", Query.SpamId);
        }
        if (Query.DateFiltered) {
            conditions.push_back("(EmailList.EmailSentDate>=:DateFrom) ");
            conditions.push_back("(EmailList.EmailSentDate<=:DateTo) ");
        }
        // The pieces end in a blank, so they join directly: the first takes WHERE, later ones AND,
        // and with no conditions the statement has no WHERE at all.
        for (size_t i = 0; i < conditions.size(); ++i)
            sql += (i == 0 ? "WHERE " : "AND ") + conditions[i];
    } else {
        // Without this return the IN list below would be "()", which is not valid SQL.
        if (Query.FolderIds.empty())
            return rows;
        if (Query.FolderIds.size() == 1) {
            sql += "WHERE (EmailList.FolderId=:F0) ";
            params.emplace_back("F0", Query.FolderIds.front());
        } else {
            sql += "WHERE (EmailList.FolderId IN (";
            // At most 1000 folders, as the list has always taken.
            const size_t count = std::min<size_t>(Query.FolderIds.size(), 1000);
            // Two folders give "IN (:F0,:F1)", and the same names go into params with their ids,
            // so text and bindings stay in step.
            for (size_t i = 0; i < count; ++i) {
                const std::string name = "F" + std::to_string(i);
                sql += (i ? ",:" : ":") + name;
                params.emplace_back(name, Query.FolderIds[i]);
            }
            sql += ")) ";
        }
        if (Query.DateFiltered)
            sql += "AND (EmailList.EmailSentDate>=:DateFrom) AND (EmailList.EmailSentDate<=:DateTo) ";
    }
    // A server sorts; the local engine's rows are read in place and put in
    // its order of the sent date here (NULL first, equal dates by id), so
    // that neither a sorted copy of every row nor a read of the rows in the
    // order of the sent-date index (each record fetched on its own) is made.
    // Read in place, the rows are not first copied into a result table (a
    // copy of every listed column of every row, as large again as the
    // list), and the walk takes the table's lock once.
    const bool sortHere = Module.Zentv->Kind() == dbkLocal;
    // The reading mode is chosen before Open, and the same flag decides below whether the
    // statement carries an ORDER BY, so the rows are sorted in exactly one place.
    query.SetReadInPlace(sortHere);
    sql += sortHere ? ";" : " ORDER BY EmailSentDate;";
    query.GetSQL()->SetText(sql);
    for (const auto& [name, value] : params)
        query.ParamByName(name).SetAsInteger(value);
    // Dates are bound apart because params holds integers only. Both branches above add :DateFrom
    // and :DateTo under this same flag, so the names exist whenever they are bound.
    if (Query.DateFiltered) {
        query.ParamByName("DateFrom").SetAsDateTime(Query.DateFrom);
        query.ParamByName("DateTo").SetAsDateTime(Query.DateTo);
    }
    query.Open();
    // The sort's keys apart from the rows: NULL first, then the date, the id.
    struct TSentKey {
        bool Dated;
        TDateTime Sent;
        int Id;
        size_t Row;
    };
    std::vector<TSentKey> keys;
    {
        // In place, the table's lock is taken once for the whole walk.
        std::optional<TVelmDBReadBatch> batch;
        // Stays empty for a server. The batch is destroyed at the end of this inner block, before
        // the sort, so it covers no more than the walk.
        if (sortHere)
            batch.emplace(query);
        const TMailRowColumns columns(query);
        if (sortHere) {
            // A negative count is raised to 0 first; cast straight to size_t it would ask for an
            // enormous reservation.
            const size_t count = size_t(std::max<int64_t>(query.GetRecordCount(), 0));
            rows.reserve(count);
            keys.reserve(count);
        }
        for (query.First(); !query.GetEof(); query.Next()) {
            rows.push_back(rowOf(columns));
            if (sortHere) {
                const TMailNodeData& row = rows.back();
                // The null test needs the column itself, because the row keeps only a date value.
                // The row is noted by number, not address, so the key stays valid if the vector
                // grows.
                keys.push_back({!columns.SentDate.IsNull(), row.SentDate, row.Id, rows.size() - 1});
            }
        }
    }
    if (sortHere) {
        // When just one key has a date, returning b.Dated puts the undated one first; two undated
        // keys go straight to the id. For example, id 9 at 45000.5, id 4 without a date and id 2
        // at 45000.5 come out as 4, 2, 9.
        std::sort(keys.begin(), keys.end(), [](const TSentKey& a, const TSentKey& b) {
            if (a.Dated != b.Dated)
                return b.Dated;
            if (a.Dated && a.Sent != b.Sent)
                return a.Sent < b.Sent;
            return a.Id < b.Id;
        });
        std::vector<size_t> order(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            order[i] = keys[i].Row;
        // Sorting the small keys and then moving each row into place spares the many moves of
        // whole rows, with all their strings, that a direct sort would make.
        PlaceMailRowsInOrder(rows, std::move(order));
    }
    return rows;
}

// On false, Row is left untouched. On success it is replaced whole, so FlagName, the kept folder
// name, GroupIndex and the cached Texts return to their defaults and the caller must restore what
// it needs.
bool LoadMailRow(Tdm& Module, int MessageId, TMailNodeData& Row)
{
    if (!Module.Zentv || !Module.Connected() || MessageId <= 0)
        return false;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM EmailList WHERE id=:Id;");
    query.ParamByName("Id").SetAsInteger(MessageId);
    query.Open();
    query.First();
    if (query.GetEof())
        return false;
    // The temporary column set lives until this statement ends, long enough for rowOf to read
    // through it.
    Row = rowOf(TMailRowColumns(query));
    return true;
}

}  // namespace mail
