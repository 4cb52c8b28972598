// The item chooser's list rows and address logic (see chooser_rows.h).
#include "app/choosers/chooser_rows.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/date_texts.h"
#include "platform/mime/mime_message.h"
#include "app/choosers/chooser_tables.h"

#include <cmath>
#include <initializer_list>

namespace {

// Describes where the rows of some node types come from. Table and column names are pasted into
// the SQL text as they stand, so they must stay constants of this file; only the folder id is
// bound as a parameter.
struct TListQuery {
    std::initializer_list<int> NodeTypes;
    const char* Table;
    // Must name id and every column that fillRow reads for Kind.
    const char* Columns;
    const char* FolderColumn;
    bool AlwaysByFolder;  // even the node at the top lists its own rows only
    int Kind;
};

// A node type stands in one entry only, since queryOf takes the first match. A new entry also
// needs a case in fillRow, or its rows carry just Kind and Id. Type 800 has no entry, so
// ReadChooserRows returns nothing for it.
const TListQuery kQueries[] = {
    {{1300, 1301, 1310, 1320, 1330, 1340, 1350, 1360, 1901}, "EmailList",
     "id, Subject, RawSentFrom, RawSentTo, EmailSentDate, HasReadMU, HasRepliedTo, MailType", "FolderId", false, 1400},
    {{1700, 1730}, "FinanceTrans", "id, TransDate, TransactionRef, Description", "FolderId", false, 1750},
    {{1500, 1501}, "Resources", "id, Caption", "FolderId", false, 1502},
    {{1100, 1101}, "Bookmarks", "id, Title, URL, SubmitDate", "FolderId", false, 1102},
    {{600, 601}, "Contacts", "id, FileAs, ComputerNetworkName, PrimaryEmailAddress", "Folder", false, 602},
    {{502}, "PlannerRecs", "id, Description", "PlannerId", true, 503},
    {{300, 301}, "TaskEvents", "id, Subject, DueDate, Status", "FolderId", false, 302},
    {{402}, "MindMapRecs", "id, TitleText", "MindMapId", true, 403},
};

// Null means that nodes of this type have no rows to read.
const TListQuery* queryOf(int NodeType)
{
    for (const TListQuery& query : kQueries)
        for (int type : query.NodeTypes)
            if (type == NodeType)
                return &query;
    return nullptr;
}

void fillRow(const TListQuery& Source, const TVelmDBQuery& Query, const TChooserListOptions& Options,
             TChooserRow& Row)
{
    switch (Source.Kind) {
    case 1400: {
        Row.Name = Query.GetAsWideString("Subject");
        // The arrow is written only when a sender is known; without one Details stays empty, even
        // if RawSentTo holds text.
        const QString from = Query.GetAsWideString("RawSentFrom");
        if (!from.isEmpty())
            Row.Details = from + QStringLiteral(" => ") + Query.GetAsWideString("RawSentTo");
        Row.Date = Query.GetAsDateTime("EmailSentDate");
        Row.ImageIndex = MailRowImage(Query.GetAsInteger("HasReadMU"), Options.EmailGroupNumber,
                                      Query.GetAsInteger("MailType"), Query.GetAsBoolean("HasRepliedTo"));
        break;
    }
    case 1750:
        Row.Name = Query.GetAsWideString("TransactionRef");
        Row.Details = Query.GetAsWideString("Description");
        Row.Date = Query.GetAsDateTime("TransDate");
        break;
    case 1502: Row.Name = Query.GetAsWideString("Caption"); break;
    case 1102:
        Row.Name = Query.GetAsWideString("Title");
        Row.Details = Query.GetAsWideString("URL");
        Row.Date = Query.GetAsDateTime("SubmitDate");
        break;
    case 602:
        Row.Name = Query.GetAsWideString("FileAs");
        // Address mode wins when both modes are set. With neither, a contact's Details stays
        // empty.
        if (Options.AddressMode)
            Row.Details = Query.GetAsWideString("PrimaryEmailAddress");
        else if (Options.NetworkNameMode)
            Row.Details = Query.GetAsWideString("ComputerNetworkName");
        // The check mark is worked out from Row.Details, so the address must have been stored
        // there first.
        if (Options.AddressMode) {
            Row.Checkable = true;
            Row.Checked = AddressIsRecipient(Row.Details, Options.Recipients);
        }
        break;
    case 503: Row.Name = Query.GetAsWideString("Description"); break;
    case 302:
        Row.Name = Query.GetAsWideString("Subject");
        Row.Details = Query.GetAsWideString("Status");
        Row.Date = Query.GetAsDateTime("DueDate");
        break;
    case 403: Row.Name = Query.GetAsWideString("TitleText"); break;
    default: break;
    }
}

} // namespace

std::vector<TChooserRow> ReadChooserRows(TVelmDB& Database, int NodeType, int NodeId,
                                         const TChooserListOptions& Options)
{
    std::vector<TChooserRow> rows;
    const TListQuery* source = queryOf(NodeType);
    if (!source)
        return rows;
    // Type 300 reads the whole table, while 301 reads only the rows whose FolderId is NodeId.
    const bool everyFolder = IsListingTopFolder(NodeType) && !source->AlwaysByFolder;
    // Leaves before any SQL runs, so a user without the right gets an empty list and not the top
    // folder's own rows.
    if (everyFolder && !Options.ViewAll)
        return rows;
    TVelmDBQuery query(&Database);
    std::string sql = std::string("SELECT ") + source->Columns + " FROM " + source->Table;
    if (!everyFolder)
        sql += std::string(" WHERE ") + source->FolderColumn + " = :NodeId";
    query.GetSQL()->SetText(sql);
    // Tested by the same condition as the WHERE clause, because the parameter exists only when
    // that clause was added.
    if (!everyFolder)
        query.ParamByName("NodeId").SetAsInteger(NodeId);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        // Contacts without the text that the mode shows are left out. With both modes set, a
        // contact needs both a network name and an address.
        if (source->Kind == 602) {
            if (Options.NetworkNameMode && query.GetAsWideString("ComputerNetworkName").isEmpty())
                continue;
            if (Options.AddressMode && query.GetAsWideString("PrimaryEmailAddress").isEmpty())
                continue;
        }
        TChooserRow row;
        row.Kind = source->Kind;
        row.Id = query.GetAsInteger("id");
        fillRow(*source, query, Options, row);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The mail type decides first, then the reply, then the read state. Group 0 tests mask 1 and group
// 1 tests mask 2, so a HasReadMU of 1 counts as read for group 0 and as unread for group 1.
int MailRowImage(int HasReadMU, int EmailGroupNumber, int MailType, bool RepliedTo)
{
    const bool read = (HasReadMU & (EmailGroupNumber + 1)) != 0;
    if (MailType == 1)
        return 247;
    // Type 2 knows read and unread only; a reply does not change its picture.
    if (MailType == 2)
        return read ? 60 : 81;
    if (RepliedTo)
        return 250;
    return read ? 249 : 248;
}

// Cuts at whichever break comes first. In "one\r\ntwo" the return is at 3 and the feed at 4, so 3
// wins; in "one\ntwo" there is no return and the feed's 3 is taken. When both are -1 the whole
// text is returned.
QString FirstLineOf(const QString& Text)
{
    const qsizetype end = Text.indexOf(QLatin1Char('\r'));
    const qsizetype feed = Text.indexOf(QLatin1Char('\n'));
    qsizetype cut = end;
    if (cut < 0 || (feed >= 0 && feed < cut))
        cut = feed;
    return cut < 0 ? Text : Text.left(cut);
}

QString AppointmentDetails(TDateTime Start, TDateTime Finish, bool AllDay)
{
    auto text = [](const char* Format, TDateTime Value) { return QString::fromStdString(FormatDateTime(Format, Value)); };
    // Finish plays no part in an all-day text.
    if (AllDay)
        return QStringLiteral("All Day on ") + text("dddddd", Start);
    // The whole part of a TDateTime is the day. 09:00 and 10:30 of one date share it, so the start
    // shows just its time; a finish at midnight already belongs to the next day and brings the
    // longer form.
    const bool oneDay = std::floor(Start) == std::floor(Finish);
    const QString from = oneDay ? text("t", Start) : text("t ddd ddddd", Start);
    return from + QStringLiteral(" to ") + text("t, dddddd", Finish) + QStringLiteral(" (") +
           DueText(false, Start, Finish) + QStringLiteral(")");
}

QStringList RecipientAddresses(const QString& Text)
{
    return ParseAddressList(Text.toUtf8()).addresses();
}

bool AddressIsRecipient(const QString& Address, const QStringList& Recipients)
{
    if (Address.trimmed().isEmpty())
        return false;
    for (const QString& recipient : Recipients)
        if (recipient.compare(Address.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Takes out every listed contact and then appends the checked ones, so a listed contact that is
// not checked disappears. An entry that was not listed keeps its full text, while a checked one
// moves to the end as its bare address.
QString MergeRecipients(const QString& Original, const QStringList& Listed, const QStringList& Checked)
{
    QStringList entries;
    for (const MimeAddress& entry : ParseAddressList(Original.toUtf8()).items)
        if (!AddressIsRecipient(entry.address, Listed))
            entries << entry.text();
    // Blank addresses are skipped so that the joined text has no empty entry between commas.
    for (const QString& address : Checked)
        if (!address.trimmed().isEmpty())
            entries << address.trimmed();
    return entries.join(QStringLiteral(", "));
}
