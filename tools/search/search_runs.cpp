// The search window's searches as plain code (see search_runs.h).
#include "tools/search/search_runs.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/xml/rich_xml.h"
#include "tools/search/search_tables.h"
#include "tools/search/sql_text_rule.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Each section's records with their folder: the folder the visibility
// rule starts from (for documents and the items kept in them, the folder
// the document stands in).
const char* recordFolderQuery(int Tag, bool BodyRows)
{
    // The constructor of TRecordVisibility reads the columns by position: the record's id, then
    // its folder. For section 2 the ids must be those of the search's own rows, which are Folders
    // ids in a body search and DiaryProperties ids in a field search.
    switch (Tag) {
    case 1: return "SELECT id, Folder FROM Contacts";
    case 2:
        return BodyRows ? "SELECT id, ParentId FROM Folders WHERE FolderType = 102"
                        : "SELECT DiaryProperties.id, Folders.ParentId FROM DiaryProperties JOIN Folders ON "
                          "Folders.id = DiaryProperties.DiaryId";
    case 3:
        return "SELECT MindMapRecs.id, Folders.ParentId FROM MindMapRecs JOIN Folders ON Folders.id = "
               "MindMapRecs.MindMapId";
    case 4: return "SELECT id, ParentId FROM Folders WHERE FolderType = 202";
    case 5:
        return "SELECT PlannerRecs.id, Folders.ParentId FROM PlannerRecs JOIN Folders ON Folders.id = "
               "PlannerRecs.PlannerId";
    case 6: return "SELECT id, FolderId FROM TaskEvents";
    case 7: return "SELECT id, FolderId FROM EmailList";
    case 8: return "SELECT id, FolderId FROM Bookmarks";
    case 9: return "SELECT id, FolderId FROM Resources";
    default: return nullptr;
    }
}

// Two decimals: 1234 milliseconds become "1.23".
QString seconds(qint64 Milliseconds) { return QString::number(double(Milliseconds) / 1000.0, 'f', 2); }

// The engine raises; a server leaves its text on the handle.
QString serverError(TVelmDB& Database)
{
    // LastError has to be cleared before the statement runs, as the callers do, or an older
    // failure would be taken for this one.
    return Database.Kind() == dbkMySQL ? QString::fromStdString(Database.LastError) : QString();
}

QByteArray blobBytes(const TVelmDBQuery& Query, const std::string& Column)
{
    // A missing or empty stream gives an empty array. The array is cut to the count actually read,
    // so a short read leaves no zero bytes at its end.
    std::unique_ptr<TStream> stream = Query.CreateBlobStream(Column, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), '\0');
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

// Sql must select the body as its last column, because RunBodySearch takes the last field as the
// body and shows all the others. DateColumn and SizeColumn must be names from that result.
struct TBodySource {
    const char* Sql;
    const char* DateColumn;
    const char* SizeColumn;  // null: none
};

TBodySource bodySource(int Tag)
{
    switch (Tag) {
    case 2:
        return {"SELECT Folders.Name, Folders.Author, Folders.CreationDate, Folders.Notes, Folders.id, "
                "DiaryProperties.DocumentBody FROM Folders JOIN DiaryProperties ON Folders.id = "
                "DiaryProperties.DiaryId WHERE Folders.FolderType = 102",
                "CreationDate", nullptr};
    case 7:
        return {"SELECT EmailList.SentFrom, EmailList.SentTo, EmailList.Subject, EmailList.CC, EmailList.BCC, "
                "EmailList.EmailSentDate, EmailList.EmailSize, EmailList.id, EmailBody.Body FROM EmailList JOIN "
                "EmailBody ON EmailList.BodyId = EmailBody.id",
                "EmailSentDate", "EmailSize"};
    // Also taken for every tag other than 2 and 7, not just for section 4.
    default:
        return {"SELECT Folders.Name, Folders.Author, Folders.CreationDate, Folders.Notes, Folders.id, "
                "NoteProperties.DocumentBody FROM Folders JOIN NoteProperties ON Folders.id = "
                "NoteProperties.NoteId WHERE Folders.FolderType = 202",
                "CreationDate", nullptr};
    }
}

} // namespace

// Reads the record and folder tables once into maps, so that Visible can be asked for each row
// without a query. The answers reflect the tables as they were at that moment.
TRecordVisibility::TRecordVisibility(TVelmDB& Database, int Tag, bool BodyRows, const TSearchViewer& Viewer)
{
    const TSearchSection* section = SearchSectionOf(Tag);
    const char* sql = recordFolderQuery(Tag, BodyRows);
    // No restriction applies to a viewer who may see everything, nor to a tag without a section or
    // folder query. The maps then stay empty and are not consulted.
    FAll = Viewer.Everything || !section || !sql;
    if (FAll)
        return;
    FTopVisible = section->ViewAllPermission == 0;
    FAllowed = Viewer.AllowedFolders;
    TVelmDBQuery records(&Database);
    records.GetSQL()->SetText(sql);
    records.Open();
    // A folder value that is no number, such as an empty text, becomes -1, and folderVisible
    // refuses it.
    for (records.First(); !records.GetEof(); records.Next())
        FRecordFolder.insert(WholeNumberKey(records.GetFieldText(0)), WholeNumberKey(records.GetFieldText(1)));
    TVelmDBQuery folders(&Database);
    folders.GetSQL()->SetText("SELECT id, ParentId, FolderType FROM Folders");
    folders.Open();
    for (folders.First(); !folders.GetEof(); folders.Next())
        FFolders.insert(WholeNumberKey(folders.GetFieldText(0)),
                        {WholeNumberKey(folders.GetFieldText(1)), WholeNumberKey(folders.GetFieldText(2))});
}

std::function<bool(int32_t)> TRecordVisibility::Test() const
{
    // An empty function means "no filter" to ReadSearchResult and RunBodySearch, which spares them
    // a call for each row. The other result holds this object's address, so the object must
    // outlive it.
    if (FAll)
        return {};
    return [this](int32_t Id) { return Visible(Id); };
}

bool TRecordVisibility::Visible(int32_t Id) const
{
    if (FAll)
        return true;
    // A record that was not read by the constructor is refused, not shown.
    const auto record = FRecordFolder.constFind(Id);
    return record != FRecordFolder.constEnd() && folderVisible(record.value());
}

// Climbs from the record's folder to the top until an allowed folder is met. With 30 in 20, 20 in
// top folder 5 and only 20 allowed, a record in 30 is visible: 30 is not allowed, its parent 20
// is. A record directly in a top folder is decided by FTopVisible alone, before the allowed
// folders are looked at.
bool TRecordVisibility::folderVisible(int FolderId) const
{
    if (FolderId <= 0)
        return false;
    const auto start = FFolders.constFind(FolderId);
    if (start == FFolders.constEnd())
        return false;
    // A top folder: its items show only where every user of the section
    // sees them.
    if (start.value().first <= 0)
        return FTopVisible;
    int id = FolderId;
    // The limit of 100 steps ends the climb even if folders name each other as parents; a parent
    // of 0 or less ends it at the top.
    for (int depth = 0; depth < 100 && id > 0; ++depth) {
        if (FAllowed.contains(id))
            return true;
        const auto folder = FFolders.constFind(id);
        if (folder == FFolders.constEnd())
            return false;
        id = folder.value().first;
    }
    return false;
}

TSearchOutcome RunFieldSearch(TVelmDB& Database, const TFieldSearchStatement& Statement, const TKeepGoing& KeepGoing,
                              const std::function<bool(int32_t)>& Visible)
{
    // Without CheckedSql the statement's own result is final. Otherwise CheckedSql runs in its
    // place and its last column goes to MatchesLiterally, which decides on each row while
    // ReadSearchResult keeps that column out of the grid.
    if (Statement.CheckedSql.isEmpty())
        return RunGridQuery(Database, Statement.Sql, &Statement.Pattern, KeepGoing, Visible);
    return RunGridQuery(Database, Statement.CheckedSql, &Statement.Pattern, KeepGoing, Visible,
                        [&Statement](const QString& Value) { return MatchesLiterally(Statement, Value); });
}

TSearchOutcome RunGridQuery(TVelmDB& Database, const QString& Sql, const QString* Pattern, const TKeepGoing& KeepGoing,
                            const std::function<bool(int32_t)>& Visible,
                            const std::function<bool(const QString&)>& LastColumn)
{
    TSearchOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        TVelmDBQuery query(&Database);
        query.GetSQL()->SetText(Sql.toStdString());
        // The search text is bound as a parameter and never becomes part of the SQL. Callers that
        // pass a Pattern need a statement with the parameter SearchText; the SQL tab passes null.
        if (Pattern)
            query.ParamByName("SearchText").SetAsWideString(Pattern->toStdU16String());
        // Cleared directly before Open, so that what serverError finds afterwards belongs to this
        // statement.
        Database.LastError.clear();
        query.Open();
        outcome.Error = serverError(Database);
        if (outcome.Error.isEmpty())
            ReadSearchResult(query, outcome.Result, KeepGoing, Visible, LastColumn);
    } catch (const std::exception& error) {
        outcome.Error = QString::fromUtf8(error.what());
        // Failure is judged by Error not being empty, so an exception without a text needs one
        // here or it would count as success.
        if (outcome.Error.isEmpty())
            outcome.Error = QStringLiteral("the statement failed");
    }
    if (!outcome.Error.isEmpty()) {
        outcome.Failed = true;
        // Rows read before an exception are thrown away, so a failed outcome carries no partial
        // grid.
        outcome.Result = {};
        outcome.Status = QStringLiteral("Error in SQL: ") + outcome.Error;
        return outcome;
    }
    // Counts the rows left after both filters, not the rows the statement returned.
    const int found = int(outcome.Result.Rows.size());
    outcome.FillsGrid = true;
    outcome.Status = outcome.Result.Stopped ? StoppedStatus(found)
                                            : QStringLiteral("Found: %1 matching records in %2 seconds")
                                                  .arg(found)
                                                  .arg(seconds(clock.elapsed()));
    return outcome;
}

// Runs text that gives no rows to show. Errors are gathered as in RunGridQuery, by exception or
// from LastError, but FillsGrid is not set, and the status tells only that the statement ended and
// how long it took.
TSearchOutcome RunStatement(TVelmDB& Database, const QString& Sql)
{
    TSearchOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        TVelmDBQuery query(&Database);
        query.GetSQL()->SetText(Sql.toStdString());
        Database.LastError.clear();
        query.ExecSQL();
        outcome.Error = serverError(Database);
    } catch (const std::exception& error) {
        outcome.Error = QString::fromUtf8(error.what());
        if (outcome.Error.isEmpty())
            outcome.Error = QStringLiteral("the statement failed");
    }
    if (!outcome.Error.isEmpty()) {
        outcome.Failed = true;
        outcome.Status = QStringLiteral("Error executing SQL: ") + outcome.Error;
    } else {
        outcome.Status = QStringLiteral("Query has finished. (%1 seconds)").arg(seconds(clock.elapsed()));
    }
    return outcome;
}

namespace {

// Runs a read-only query on a server inside a read-only transaction, so that
// not even a function it calls can change a table. Inside a transaction the
// program already holds, START TRANSACTION would commit that one: the
// query then runs within it.
TSearchOutcome runReadOnlyOnServer(TVelmDB& Database, const QString& Sql, const TKeepGoing& KeepGoing)
{
    const bool own = !Database.InTransaction();
    if (own) {
        const TSearchOutcome begun = RunStatement(Database, QStringLiteral("START TRANSACTION READ ONLY"));
        // Without the transaction the query would run unprotected, so it is not run at all and the
        // server's error is returned in the form of a failed query.
        if (begun.Failed) {
            TSearchOutcome refused;
            refused.Failed = true;
            refused.Error = begun.Error;
            refused.Status = QStringLiteral("Error in SQL: ") + begun.Error;
            return refused;
        }
    }
    TSearchOutcome outcome = RunGridQuery(Database, Sql, nullptr, KeepGoing, {});
    // Reached after a failed query too, since RunGridQuery returns such errors in its outcome. The
    // outcome already holds its own copy of the rows and the error, so clearing LastError for the
    // ROLLBACK loses nothing.
    if (own)
        RunStatement(Database, QStringLiteral("ROLLBACK"));
    return outcome;
}

}  // namespace

TSearchOutcome RunSqlTabText(TVelmDB& Database, const QString& Sql, bool MayChangeData, const TKeepGoing& KeepGoing)
{
    const bool server = Database.Kind() == dbkMySQL;
    // The dialect must match the back end that will run the text, because comments and literals
    // can end at different places in each and so change where a command begins.
    const TSqlTextVerdict verdict = CheckSqlText(Sql, server ? TSqlDialect::MariaDB : TSqlDialect::LocalEngine);
    if (verdict.Kind == TSqlTextKind::Unreadable) {
        // The engine's own lexer refuses it before anything runs.
        TSearchOutcome outcome;
        outcome.Failed = true;
        outcome.Error = verdict.Error;
        outcome.Status = QStringLiteral("Error in SQL: ") + verdict.Error;
        return outcome;
    }
    if (!MayChangeData) {
        if (verdict.Kind != TSqlTextKind::ReadOnlyQuery) {
            TSearchOutcome outcome;
            outcome.Failed = true;
            outcome.Error = AdministratorOnlyMessage();
            outcome.Status = QStringLiteral("Error executing SQL: ") + outcome.Error;
            return outcome;
        }
        // The statement exactly as the tokenizer read it, without its ";".
        const QString query = verdict.Commands.front();
        // Only the one command that was checked is run, not the typed text. On a server the
        // read-only transaction is added; the local engine runs the query directly.
        return server ? runReadOnlyOnServer(Database, query, KeepGoing)
                      : RunGridQuery(Database, query, nullptr, KeepGoing, {});
    }
    // The last command decides, while the whole text is run either way: "delete ...; select ..."
    // fills the grid, "select ...; delete ..." ends with the "Query has finished" status.
    if (verdict.LastIsQuery)
        return RunGridQuery(Database, Sql, nullptr, KeepGoing, {});
    return RunStatement(Database, Sql);
}

bool BodyContains(const QByteArray& Body, bool MailBody, const QString& Text)
{
    // An empty search text matches no body, where a LIKE '%%' in a field search would match every
    // text.
    if (Body.isEmpty() || Text.isEmpty())
        return false;
    RichDocument document;
    if (MailBody) {
        // Reached for bodies other than mail. The generic loader is tried both when the bytes do
        // not look like XML and when reading them as XML fails.
        appendPlainText(document.items, decodeLoadedText(Body, TextLoadMode::Detect));
    } else if (!looksLikeXml(Body) || !loadRichXml(Body, document)) {
        // A body the loaders cannot read is searched as empty.
        if (!loadRichGeneric(Body, document, TextLoadMode::Detect))
            return false;
    }
    SearchOptions options;
    // Body searches ignore case, so "BERLIN" finds "Off to Berlin".
    options.matchCase = false;
    return findText(document, Text, options).has_value();
}

TSearchOutcome RunBodySearch(TVelmDB& Database, int Tag, const QString& Text, const TKeepGoing& KeepGoing,
                             const std::function<bool(int32_t)>& Visible,
                             const std::function<void(const QString&)>& Log)
{
    TSearchOutcome outcome;
    const TBodySource source = bodySource(Tag);
    const bool mail = Tag == 7;
    try {
        TVelmDBQuery query(&Database);
        query.GetSQL()->SetText(source.Sql);
        Database.LastError.clear();
        query.Open();
        outcome.Error = serverError(Database);
        if (outcome.Error.isEmpty()) {
            // The last field is the body and is left out of the grid: the notes query has 6
            // fields, so fields 0 to 4 are shown and field 5 is searched.
            const int columns = query.GetFieldCount() - 1;
            const std::string bodyColumn = query.GetFieldName(columns);
            for (int i = 0; i < columns; ++i)
                outcome.Result.Columns << QString::fromStdString(query.GetFieldName(i));
            const int dateColumn = int(outcome.Result.Columns.indexOf(QLatin1String(source.DateColumn)));
            const int sizeColumn =
                source.SizeColumn ? int(outcome.Result.Columns.indexOf(QLatin1String(source.SizeColumn))) : -1;
            const int idColumn = int(outcome.Result.Columns.indexOf(QLatin1String("id")));
            for (query.First(); !query.GetEof(); query.Next()) {
                const int32_t id = idColumn >= 0 ? WholeNumberKey(query.GetFieldText(idColumn)) : -1;
                bool found = false;
                // Visibility is tested before the body is loaded, so no time goes into bodies the
                // viewer may not see.
                if (!Visible || Visible(id)) {
                    // The inner try keeps one unreadable body from ending the whole search; errors
                    // of the query itself reach the outer catch.
                    try {
                        found = BodyContains(blobBytes(query, bodyColumn), mail, Text);
                    } catch (const std::exception& error) {
                        // A failing search is no match.
                        if (Log)
                            Log(QStringLiteral("The body of record %1 could not be searched: %2")
                                    .arg(id)
                                    .arg(QString::fromUtf8(error.what())));
                    }
                }
                if (found) {
                    TSearchResultRow row;
                    row.Id = id;
                    row.Filled = 1;
                    // All columns start out sorting by text; only the date and the size get a
                    // number below.
                    row.SortKeys.assign(size_t(columns), -1);
                    for (int i = 0; i < columns; ++i)
                        row.Cells << ResultCellText(query.GetFieldText(i));
                    // The key is the whole day: a value of 45000.75 gives 45000, so rows of the
                    // same day compare as equal whatever their time.
                    if (dateColumn >= 0)
                        row.SortKeys[size_t(dateColumn)] =
                            int32_t(std::floor(query.GetAsDateTime(source.DateColumn)));
                    if (sizeColumn >= 0)
                        row.SortKeys[size_t(sizeColumn)] = query.GetAsInteger(source.SizeColumn);
                    outcome.Result.Rows.push_back(std::move(row));
                }
                // Asked after every record, matching or not, so a long run without matches can be
                // stopped as well.
                if (KeepGoing && !KeepGoing()) {
                    outcome.Result.Stopped = true;
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        outcome.Error = QString::fromUtf8(error.what());
    }
    if (!outcome.Error.isEmpty()) {
        outcome.Failed = true;
        outcome.Result = {};
        outcome.Status = QStringLiteral("Error in SQL: ") + outcome.Error;
        return outcome;
    }
    // Column 0 is the name, or the sender for mail. Its keys are all -1, so the order is by text
    // without regard to case, and equal rows stay in the order read. The rows of a stopped search
    // are sorted too.
    std::stable_sort(outcome.Result.Rows.begin(), outcome.Result.Rows.end(),
                     [](const TSearchResultRow& a, const TSearchResultRow& b) {
                         return CompareResultRows(a, b, 0) < 0;
                     });
    const int found = int(outcome.Result.Rows.size());
    outcome.FillsGrid = true;
    outcome.Status = outcome.Result.Stopped ? StoppedStatus(found)
                                            : QStringLiteral("Found: %1 matching records").arg(found);
    return outcome;
}

QString StoppedStatus(int Found)
{
    return QStringLiteral("The search was stopped: %1 matching records so far").arg(Found);
}
