// The indexed tables, their markers and their pass queries (see
// index_tables.h). The query texts are the ones earlier versions ran, with
// the ids bound as parameters instead of written into the text.
#include "app/fulltext/index_tables.h"

#include "foundation/settings/ini_values.h"

namespace {

// Answers from fixed lists how the tables of the main database are indexed; names are matched
// exactly, case included. Nothing here touches a database: keys, names and SQL texts go back to
// the caller, who binds the parameters and runs the query. The eleven tables with an owner code
// are the same eleven that have a pass query, and each of them also has a section word and an
// index-time table. A new indexed table therefore needs an entry in all four places.
struct TIndexedTable {
    const char* Table;
    int OwnerCode;
};

// The code is written into every occurrence row, so changing one here cuts the rows already stored
// off from their table.
const TIndexedTable kOwnerCodes[] = {
    {"DiaryProperties", 102}, {"NoteProperties", 202}, {"TaskEvents", 302}, {"MindMapRecs", 403},
    {"PlannerRecs", 503},     {"Contacts", 602},       {"DayViewEvents", 802}, {"Bookmarks", 1102},
    {"EmailList", 1400},      {"Resources", 1502},     {"FinanceTrans", 1750},
};

struct TMarkedTable {
    const char* Table;
    const char* Word;
};

// Sixteen tables against eleven owner codes, as some have markers but no pass of their own.
// EmailList and EmailBody share one word, so a change to either goes under the same key.
const TMarkedTable kMarkers[] = {
    {"Contacts", "Contacts"},
    {"PlannerRecs", "PlannerEvents"},
    {"Folders", "Folders"},
    {"NoteProperties", "ScribeNotes"},
    {"MindMapProperties", "VezaVuruzu"},
    {"DiaryProperties", "Journals"},
    {"Resources", "Resources"},
    {"MindMapRecs", "MindScapeData"},
    {"TaskEvents", "Tasks"},
    {"Vault", "Vault"},
    {"Bookmarks", "ZireBookmarks"},
    {"SpreadSheets", "SpreadSheets"},
    {"DayViewEvents", "CalendarEvents"},
    {"EmailList", "MailerMessages"},
    {"EmailBody", "MailerMessages"},
    {"FinanceTrans", "FinanceTransactions"},
};

}  // namespace

// A result of 0 means the table is not indexed and has to be tested before it goes further:
// TFullTextWordStore::DeleteIndexEntries takes 0 as any owner, and would delete the rows of other
// tables' items with the same record id.
int FullTextOwnerCode(const QString& TableName)
{
    for (const TIndexedTable& table : kOwnerCodes)
        if (TableName == QLatin1String(table.Table))
            return table.OwnerCode;
    return 0;
}

QString FullTextSectionWord(const QString& TableName)
{
    for (const TMarkedTable& table : kMarkers)
        if (TableName == QLatin1String(table.Table))
            return QString::fromLatin1(table.Word);
    return {};
}

// The empty word is tested first, as the bare prefix would otherwise serve as one key for every
// unknown table. TaskEvents gives LastChangeTasks.
QString LastChangeKey(const QString& TableName)
{
    const QString word = FullTextSectionWord(TableName);
    return word.isEmpty() ? QString() : QStringLiteral("LastChange") + word;
}

QString LastIndexKey(const QString& TableName)
{
    const QString word = FullTextSectionWord(TableName);
    return word.isEmpty() ? QString() : QStringLiteral("LastIndex") + word;
}

// Covers the same sixteen tables as kMarkers. The answer has to name the row whose LastIndexTime
// the pass query selects, or an item's time would be written in one place and read from another.
QString IndexTimeTable(const QString& TableName)
{
    static const char* const ownRow[] = {"Contacts", "PlannerRecs", "Folders",       "Resources",     "MindMapRecs",
                                         "TaskEvents", "Vault",     "Bookmarks",     "DayViewEvents", "FinanceTrans",
                                         "DiaryProperties"};
    for (const char* table : ownRow)
        if (TableName == QLatin1String(table))
            return TableName;
    if (TableName == QLatin1String("NoteProperties") || TableName == QLatin1String("MindMapProperties") ||
        TableName == QLatin1String("SpreadSheets"))
        return QStringLiteral("Folders");
    if (TableName == QLatin1String("EmailList") || TableName == QLatin1String("EmailBody"))
        return QStringLiteral("EmailList");
    return {};
}

// A journal page goes by its folder's id, which DiaryProperties keeps in DiaryId beside its own
// row id. Names without an index-time table get "id" too, so this answer does not show that a
// table has one.
QString IndexTimeKeyColumn(const QString& TableName)
{
    return TableName == QLatin1String("DiaryProperties") ? QStringLiteral("DiaryId") : QStringLiteral("id");
}

// One branch per table builds the text. Most append itemCondition, which opens its own WHERE; the
// journal, note and mail branches already have a WHERE and add the item with AND. For Contacts
// with SingleItem the text ends in "WHERE Contacts.id = :ItemId". BodyByRow changes only those
// same three branches.
std::optional<TIndexQuery> FullTextIndexQuery(const QString& TableName, bool SingleItem, bool BodyByRow)
{
    // The body column as the pass selects it, or its row's id.
    const auto body = [BodyByRow](const char* Table, const char* Column) {
        // For EmailBody this gives EmailBody.id AS "BodyRowId", or else EmailBody.Body. The prefix
        // is needed because the joined tables have id columns as well.
        return BodyByRow ? QStringLiteral("%1.id AS \"BodyRowId\"").arg(QLatin1String(Table))
                         : QStringLiteral("%1.%2").arg(QLatin1String(Table), QLatin1String(Column));
    };
    // The two names are filled only when the body was left out, so a filled BodyTable tells the
    // reader that the result has a BodyRowId column.
    const auto bodyRow = [BodyByRow](TIndexQuery Query, const char* Table, const char* Column) {
        if (BodyByRow) {
            Query.BodyTable = QLatin1String(Table);
            Query.BodyColumn = QLatin1String(Column);
        }
        return Query;
    };
    const QString itemCondition = SingleItem ? QStringLiteral(" WHERE %1.id = :ItemId ").arg(TableName) : QString();
    const QString standard = QStringLiteral("LastModificationTime");
    const QString indexTime = QStringLiteral("LastIndexTime");
    // Folders.* brings a ModifiedDate and a LastIndexTime of its own, so the page's times are
    // renamed LMT and LIT to keep them apart. :ItemId is compared with the folder's id, while
    // BodyRowId gives DiaryProperties.id: two different numbers for one page.
    if (TableName == QLatin1String("DiaryProperties"))
        return bodyRow(TIndexQuery{QStringLiteral("SELECT Folders.*, DiaryProperties.ModifiedDate as \"LMT\", "
                                                  "DiaryProperties.LastIndexTime as \"LIT\", ") +
                                       body("DiaryProperties", "DocumentBody") +
                                       QStringLiteral("  FROM Folders, DiaryProperties "
                                                      " WHERE (Folders.id=DiaryProperties.DiaryId) and  (FolderType=102) ") +
                                       (SingleItem ? QStringLiteral(" AND Folders.id = :ItemId ") : QString()),
                                   QStringLiteral("LMT"), QStringLiteral("LIT")},
                       "DiaryProperties", "DocumentBody");
    // Both times come out of Folders.*, as NoteProperties adds only the body or its row id.
    // :ItemId stands twice in the single-item text, once for each side of the join, and means the
    // same id.
    if (TableName == QLatin1String("NoteProperties"))
        return bodyRow(TIndexQuery{QStringLiteral("SELECT Folders.*, ") + body("NoteProperties", "DocumentBody") +
                                       QStringLiteral("  FROM Folders, NoteProperties "
                                                      " WHERE (Folders.id=NoteProperties.NoteId) and  (FolderType=202) ") +
                                       (SingleItem ? QStringLiteral(" AND Folders.id = :ItemId AND NoteProperties.NoteId = :ItemId ")
                                                   : QString()),
                                   QStringLiteral("ModifiedDate"), indexTime},
                       "NoteProperties", "DocumentBody");
    // LEFT JOIN keeps a task whose type, flag, category or folder has no matching row; an inner
    // join would leave it out of the index. The other branches with joined names rely on the same.
    if (TableName == QLatin1String("TaskEvents"))
        return TIndexQuery{QStringLiteral("SELECT TaskEvents.* , TaskTypes.Name, Folders.Name, FlagMarkers.Name, "
                                          "TaskCategories.Name  FROM TaskEvents "
                                          " LEFT JOIN TaskTypes  ON (TaskEvents.GenericType=TaskTypes.id) "
                                          " LEFT JOIN FlagMarkers  ON (TaskEvents.flag1=FlagMarkers.id) "
                                          " LEFT JOIN TaskCategories  ON (TaskEvents.GenericCategory=TaskCategories.id) "
                                          " LEFT JOIN Folders  ON (TaskEvents.FolderId=Folders.id) ") +
                               itemCondition,
                           standard, indexTime};
    if (TableName == QLatin1String("MindMapRecs"))
        return TIndexQuery{QStringLiteral("SELECT MindMapRecs.*  FROM MindMapRecs ") + itemCondition, standard,
                           indexTime};
    if (TableName == QLatin1String("PlannerRecs"))
        return TIndexQuery{QStringLiteral("SELECT PlannerRecs.* , Folders.Name  FROM PlannerRecs "
                                          " LEFT JOIN Folders  ON (PlannerRecs.PlannerId=Folders.id) ") +
                               itemCondition,
                           standard, indexTime};
    if (TableName == QLatin1String("Contacts"))
        return TIndexQuery{QStringLiteral("SELECT Contacts.* , Folders.Name, FlagMarkers.Name  FROM Contacts "
                                          " LEFT JOIN Folders  ON (Contacts.Folder=Folders.id) "
                                          " LEFT JOIN FlagMarkers  ON (Contacts.flag1=FlagMarkers.id) ") +
                               itemCondition,
                           standard, indexTime};
    if (TableName == QLatin1String("DayViewEvents"))
        return TIndexQuery{
            QStringLiteral("SELECT DayViewEvents.* , AppTypes.Name, FlagMarkers.Name, AppCategories.Name "
                           " FROM DayViewEvents "
                           " LEFT JOIN AppTypes  ON (DayViewEvents.GenericType=AppTypes.id) "
                           " LEFT JOIN FlagMarkers  ON (DayViewEvents.flag1=FlagMarkers.id) "
                           " LEFT JOIN AppCategories  ON (DayViewEvents.GenericCategory=AppCategories.id) ") +
                itemCondition,
            standard, indexTime};
    if (TableName == QLatin1String("Bookmarks"))
        return TIndexQuery{QStringLiteral("SELECT Bookmarks.* , Folders.Name, FlagMarkers.Name  FROM Bookmarks "
                                          " LEFT JOIN FlagMarkers  ON (Bookmarks.flag1=FlagMarkers.id) "
                                          " LEFT JOIN Folders  ON (Bookmarks.FolderId=Folders.id) ") +
                               itemCondition,
                           standard, indexTime};
    // A mail without an EmailBody row still gives its other columns. The folder conditions stay in
    // the text for a single item too, so :DeletedItemsId and :SpamId need values in both cases.
    if (TableName == QLatin1String("EmailList"))
        return bodyRow(TIndexQuery{QStringLiteral("SELECT EmailList.* , Folders.Name, FlagMarkers.Name, ") +
                                       body("EmailBody", "Body") +
                                       QStringLiteral(" "
                                          " FROM EmailList "
                                          " LEFT JOIN FlagMarkers  ON (EmailList.FlagId=FlagMarkers.id) "
                                          " LEFT JOIN Folders  ON (EmailList.FolderId=Folders.id) "
                                          " LEFT JOIN EmailBody ON (EmailList.BodyId=EmailBody.id) "
                                          "WHERE (EmailList.FolderId<>:DeletedItemsId) AND (EmailList.FolderId<>:SpamId) ") +
                                       (SingleItem ? QStringLiteral(" AND EmailList.id = :ItemId ") : QString()),
                                   standard, indexTime},
                       "EmailBody", "Body");
    if (TableName == QLatin1String("Resources"))
        return TIndexQuery{
            QStringLiteral("SELECT Resources.* , ResourceTypes.Name, Folders.Name, FlagMarkers.Name, "
                           "ResourceCategories.Name  FROM Resources "
                           " LEFT JOIN FlagMarkers  ON (Resources.flag1=FlagMarkers.id) "
                           " LEFT JOIN Folders  ON (Resources.FolderId=Folders.id) "
                           " LEFT JOIN ResourceTypes  ON (Resources.GenericType=ResourceTypes.id) "
                           " LEFT JOIN ResourceCategories  ON (Resources.GenericCategory=ResourceCategories.id) ") +
                itemCondition,
            standard, indexTime};
    if (TableName == QLatin1String("FinanceTrans"))
        return TIndexQuery{QStringLiteral("SELECT FinanceTrans.*, Folders.Name, FlagMarkers.Name  FROM FinanceTrans "
                                          " LEFT JOIN FlagMarkers  ON (FinanceTrans.flag01=FlagMarkers.id) "
                                          " LEFT JOIN Folders  ON (FinanceTrans.FolderId=Folders.id) ") +
                               itemCondition,
                           standard, indexTime};
    // Folders, Vault and EmailBody end here, as do unknown names.
    return std::nullopt;
}

QString MarkerText(double When) { return FormatFixedDateTime(When); }

double MarkerTime(const QString& Text)
{
    // The marker form has a blank between date and time, so a date alone reads as 0. The trimmed
    // test is needed as well, because a text of nothing but blanks does contain one.
    if (Text.trimmed().isEmpty() || !Text.contains(QLatin1Char(' ')))
        return 0;
    return StrToFixedDateTimeDef(Text, 0);
}
