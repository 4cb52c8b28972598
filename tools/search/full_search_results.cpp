// The full search over the open database (see full_search_results.h).
#include "tools/search/full_search_results.h"

#include "app/datamodule/dm.h"
#include "app/fulltext/item_texts.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/dataset/streams.h"
#include "app/choosers/chooser_links.h"
#include "app/choosers/chooser_rows.h"
#include "tools/search/search_runs.h"
#include "tools/search/search_tables.h"

#include <QElapsedTimer>

#include <exception>
#include <map>
#include <memory>

namespace {

// Runs a full search over the open database and turns the index's (kind, id) pairs into results
// ready to show. RunFullTextSearch checks the index, splits and looks up the words, runs the
// statement on the index connection and hands the pairs on one by one. renderPair finds a pair's
// kind in a fixed table, asks TResultVisibility whether the user may see the record, and reads its
// row from the main database. The visibility object is shared over one run so that its folder
// tests are built once. The run's state tells the caller whether there are results, a status text,
// a missing index or an engine error.
constexpr int kDeletedItemsFolderType = 1350;
constexpr int kSpamFolderType = 1360;

// How one record kind is rendered.
struct TResultKind {
    // The value the index stores as OwnerTableid, matched against TFoundPair::Kind.
    int Kind;
    // Also the index into TFullSearchOptions::Sections, by which the user switches sections off.
    int Box;             // TFullSearchBox
    int Right;           // the section's access right
    // With -1 the pair's own id is tested as a folder id, except for the two finance kinds, where
    // the right alone decides.
    int SearchTag;       // the search section whose folder rule applies (-1: the folder itself)
    const char* Table;
    const char* Title;   // column (finance transactions: two, joined)
    const char* OwnText; // null: none
    const char* Flag;    // null: none
    // -1 for mail, whose picture is worked out from the row's read, type and reply columns.
    int Image;
};

// A kind without an entry here is dropped by renderPair without a message, so a newly indexed kind
// needs a line. Several kinds share the Folders table and differ in section, right and picture.
const TResultKind kKinds[] = {
    {101, fsbJournal, 5, -1, "Folders", "Name", nullptr, "flag1", 13},
    {102, fsbJournal, 5, 2, "Folders", "Name", nullptr, "flag1", 13},
    {201, fsbScribe, 4, -1, "Folders", "Name", nullptr, "flag1", 15},
    {202, fsbScribe, 4, 4, "Folders", "Name", nullptr, "flag1", 15},
    {302, fsbTasks, 3, 6, "TaskEvents", "Subject", "Notes", "flag1", 17},
    {401, fsbMindScape, 8, -1, "Folders", "Name", nullptr, "flag1", 14},
    {402, fsbMindScape, 8, -1, "Folders", "Name", nullptr, "flag1", 14},
    {403, fsbMindScape, 8, 3, "MindMapRecs", "TitleText", "DescriptionText", nullptr, 14},
    {503, fsbPlanner, 6, 5, "PlannerRecs", "Description", nullptr, nullptr, 16},
    {602, fsbContacts, 2, 1, "Contacts", "FileAs", "Body", "flag1", 11},
    {802, fsbAppointments, 1, 0, "DayViewEvents", "Subject", "Notes", "flag1", 10},
    {1102, fsbZire, 7, 8, "Bookmarks", "Title", "Comments", "flag1", 22},
    {1400, fsbMailer, 9, 7, "EmailList", "Subject", nullptr, "FlagId", -1},
    {1502, fsbResources, 12, 9, "Resources", "Caption", "Notes", "flag1", 40},
    {1740, fsbFinance, 103, -1, "Folders", "Name", nullptr, "flag1", 43},
    {1750, fsbFinance, 103, -1, "FinanceTrans", "TransactionRef", "Notes", "flag01", 42},
};

const TResultKind* kindOf(int Kind)
{
    for (const TResultKind& kind : kKinds)
        if (kind.Kind == Kind)
            return &kind;
    return nullptr;
}

QByteArray blobOf(const TVelmDBQuery& Query, const char* Column)
{
    std::unique_ptr<TStream> stream = Query.CreateBlobStream(Column, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), '\0');
    // Cut to the bytes really read, so a short read leaves no zeros at the end.
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

// The document text of a journal page, a note or a mail message; empty for
// a body of 10 bytes or less and for anything unreadable.
QString documentText(TVelmDB& Main, int Kind, int Id, const TVelmDBQuery& Row)
{
    const char* sql = Kind == 102   ? "SELECT DocumentBody FROM DiaryProperties WHERE DiaryId = :id"
                      : Kind == 202 ? "SELECT DocumentBody FROM NoteProperties WHERE NoteId = :id"
                      : Kind == 1400 ? "SELECT Body FROM EmailBody WHERE id = :id"
                                     : nullptr;
    // The other kinds have no document; TextExtract then falls back on the record's own text.
    if (!sql)
        return {};
    try {
        TVelmDBQuery query(&Main);
        query.GetSQL()->SetText(sql);
        // A mail's body is found through the BodyId of its row, not through the mail's id.
        query.ParamByName("id").SetAsInteger(Kind == 1400 ? Row.GetAsInteger("BodyId") : Id);
        query.Open();
        query.First();
        if (query.GetEof())
            return {};
        const QByteArray body = blobOf(query, Kind == 1400 ? "Body" : "DocumentBody");
        if (body.size() <= 10)
            return {};
        // Runs of white space become one space, so the extract stays on one line and TextExtract
        // counts positions in the collapsed text.
        return (Kind == 1400 ? MailBodyText(body) : DocumentBodyText(body)).simplified();
    } catch (const std::exception&) {
        // An unreadable body costs just this extract. Let through, the exception would reach
        // RunFullTextSearch, which discards the whole result list.
        return {};
    }
}

// A column's text by its type (8-bit and wide memos alike).
QString columnText(const TVelmDBQuery& Row, const char* Column)
{
    // Column names are compared without regard to case. A column the row lacks gives an empty
    // text, which for a title ends as "Untitled".
    for (int i = 0; i < Row.GetFieldCount(); ++i)
        if (QString::fromStdString(Row.GetFieldName(i)).compare(QLatin1String(Column), Qt::CaseInsensitive) == 0)
            return Row.GetFieldText(i);
    return {};
}

}  // namespace

bool FullTextIndexUsable(Tdm& Module)
{
    // The order matters: each pointer is tested before it is used.
    return Module.Connected() && Module.VyrFT && Module.VyrFT->GetConnected() && Module.FTLexicon &&
           Module.FTLexicon->GetActive();
}

bool FullTextLexiconEmpty(Tdm& Module)
{
    // An unusable index counts as empty too, so a caller that must tell the two apart asks
    // FullTextIndexUsable first, as RunFullTextSearch does.
    if (!FullTextIndexUsable(Module))
        return true;
    TVelmDBQuery query(Module.VyrFT.get());
    query.GetSQL()->SetText("SELECT COUNT(*) AS N FROM FTLexicon");
    query.Open();
    query.First();
    return query.GetEof() || query.GetAsInteger("N") == 0;
}

// Folder visibility per search section, read once per search.
class TResultVisibility {
public:
    explicit TResultVisibility(Tdm& Module) : FModule(Module) {}
    // Decides in three steps: an administrator sees everything, a user without the section's right
    // sees nothing of it, and the rest depends on the record's folder.
    bool Visible(const TResultKind& Kind, int Id)
    {
        if (FModule.CurrentUser.IsAdministrator)
            return true;
        if (!FModule.HasPermission(Kind.Right))
            return false;
        if (Kind.SearchTag < 0)
            return Kind.Kind == 1740 || Kind.Kind == 1750 || FModule.GetAllowedFolderIndex(Id) >= 0;
        // The test is built when a section first turns up and then reused. The tag is enough as a
        // key although bodyRows depends on the kind, because no two entries of kKinds share a tag
        // of 0 or more; a second kind under the same tag would get the first one's test.
        auto found = FTests.find(Kind.SearchTag);
        if (found == FTests.end()) {
            const TSearchSection* section = SearchSectionOf(Kind.SearchTag);
            TSearchViewer viewer;
            // Everything needs a section that defines a view-all permission and a user who holds
            // it; otherwise the allowed folders decide.
            viewer.Everything = section && section->ViewAllPermission > 0 &&
                                FModule.HasPermission(section->ViewAllPermission);
            viewer.AllowedFolders = FModule.CurrentUser.FolderList;
            const bool bodyRows = Kind.Kind == 102 || Kind.Kind == 202;
            found = FTests.emplace(Kind.SearchTag, std::make_unique<TRecordVisibility>(*FModule.Zentv, Kind.SearchTag,
                                                                                     bodyRows, viewer))
                        .first;
        }
        return found->second->Visible(Id);
    }

private:
    Tdm& FModule;
    std::map<int, std::unique_ptr<TRecordVisibility>> FTests;
};

namespace {

// Fills Result and answers true, or answers false for a pair that is not to be shown. Result is
// written after the last refusal, so a false answer leaves it untouched.
bool renderPair(Tdm& Module, TResultVisibility& Visibility, const TFoundPair& Pair, int Number,
                const QStringList& Words, const TFullSearchOptions& Options, TFullSearchResult& Result)
{
    const TResultKind* kind = kindOf(Pair.Kind);
    // These tests come before the row is read, so a pair the user has switched off or may not see
    // costs no query for its row.
    if (!kind || !Options.Sections[size_t(kind->Box)] || !Visibility.Visible(*kind, Pair.Id))
        return false;
    TVelmDBQuery row(Module.Zentv.get());
    // The table name comes from kKinds and the id is bound.
    row.GetSQL()->SetText(std::string("SELECT * FROM ") + kind->Table + " WHERE id = :id");
    row.ParamByName("id").SetAsInteger(Pair.Id);
    row.Open();
    row.First();
    // The index can name a record that the main database does not hold; such a pair is passed
    // over.
    if (row.GetEof())
        return false;
    if (Pair.Kind == 1400) {
        const int folder = row.GetAsInteger("FolderId");
        // Mail in the deleted-items and spam folders is left out for administrators too.
        for (const int type : {kDeletedItemsFolderType, kSpamFolderType}) {
            const int special = Module.SpecialFolderId(type);
            // Without the test for a positive id, mail with FolderId 0 would be dropped when there
            // is no such special folder and its id comes back as 0.
            if (special > 0 && folder == special)
                return false;
        }
    }
    Result = {};
    Result.Number = Number;
    Result.Kind = Pair.Kind;
    Result.Id = Pair.Id;
    Result.Link = ItemLinkOf(Module, Pair.Kind, Pair.Id);
    if (Pair.Kind == 202)
        Result.Link += NoteQuerySuffix(Words);
    Result.Title = columnText(row, kind->Title);
    if (Pair.Kind == 1750)
        Result.Title += QLatin1Char(' ') + columnText(row, "Description");
    // Trimmed for the test because a finance transaction with both columns empty still has the
    // joining space.
    if (Result.Title.trimmed().isEmpty())
        Result.Title = QStringLiteral("Untitled");
    if (Pair.Kind == 1400) {
        Result.MailImage = true;
        Result.Image = MailRowImage(row.GetAsInteger("HasReadMU"), Module.CurrentUser.EmailGroup,
                                    row.GetAsInteger("MailType"), row.GetAsBoolean("HasRepliedTo"));
    } else {
        Result.Image = kind->Image;
    }
    // A table without the column leaves FlagId at its default.
    if (kind->Flag && row.FieldExists(kind->Flag))
        Result.FlagId = row.GetAsInteger(kind->Flag);
    if (Pair.Kind == 1102)
        Result.Url = columnText(row, "URL");
    // Mail, notes and journal pages need a further query for their body, so this is done on
    // request.
    if (Options.ShowTextExtract) {
        const QString own = kind->OwnText ? columnText(row, kind->OwnText) : QString();
        // value(0) gives an empty word for an empty list, where first() would not be allowed.
        Result.Extract = TextExtract(documentText(*Module.Zentv, Pair.Kind, Pair.Id, row), own, Words.value(0));
    }
    return true;
}

}  // namespace

bool RenderFoundPair(Tdm& Module, const TFoundPair& Pair, int Number, const QStringList& Words,
                     const TFullSearchOptions& Options, TFullSearchResult& Result)
{
    // A new visibility object for every call means the folder tests are built anew each time;
    // RunFullTextSearch keeps one for all its pairs.
    TResultVisibility visibility(Module);
    return renderPair(Module, visibility, Pair, Number, Words, Options, Result);
}

TFullSearchRun RunFullTextSearch(Tdm& Module, const QString& BoxText, const TFullSearchOptions& Options)
{
    TFullSearchRun run;
    if (!FullTextIndexUsable(Module))
        return run;
    // Asked before the words are looked at, so even an empty box leads to the index-needed page
    // while the lexicon is empty.
    if (FullTextLexiconEmpty(Module)) {
        run.State = TFullSearchState::IndexNeeded;
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    run.Words = SplitSearchWords(BoxText);
    // Stands for the early return below; each later way out sets its own state.
    run.State = TFullSearchState::NoSearch;
    if (run.Words.isEmpty() || run.Words.size() >= kMostSearchWords)
        return run;
    const TWordLookup lookup = LookUpSearchWords(*Module.VyrFT, run.Words);
    // Tested before AllFound, which is false here as well: with no word found there is nothing to
    // suggest.
    if (lookup.FoundCount() == 0) {
        run.State = TFullSearchState::Status;
        run.Status = NoWordsFoundStatus(BoxText);
        return run;
    }
    if (!lookup.AllFound()) {
        run.State = TFullSearchState::Status;
        // Shows the words joined by single spaces, unlike the status above, which repeats the box
        // text as typed.
        run.Status = NoItemsFoundStatus(run.Words.join(QLatin1Char(' ')), lookup.Suggestion);
        return run;
    }
    // Built outside the try block so that the handler can show it with the error. Errors of the
    // lookup above are not caught here and reach the caller.
    const QString statement = FullSearchStatement(lookup.Words);
    QList<TFoundPair> pairs;
    try {
        TVelmDBQuery query(Module.VyrFT.get());
        query.GetSQL()->SetText(statement.toStdString());
        query.Open();
        // Taken when the statement has opened, so the time covers splitting, look-up and opening,
        // but not reading the rows or rendering.
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        pairs = CollectFoundPairs(query);
        TResultVisibility visibility(Module);
        for (const TFoundPair& pair : pairs) {
            // The cap counts rendered results, not pairs. A hidden pair takes up neither a place
            // nor a number: if the second of three is refused, the third becomes number 2.
            if (run.Results.size() >= kMostShownResults)
                break;
            TFullSearchResult result;
            if (renderPair(Module, visibility, pair, int(run.Results.size()) + 1, run.Words, Options, result))
                run.Results << result;
        }
        run.State = TFullSearchState::Results;
        run.Status = FoundResultsStatus(int(run.Results.size()), elapsed);
    } catch (const std::exception& Error) {
        run.State = TFullSearchState::Refused;
        run.ViewText = statement + QStringLiteral("\n\n") + QString::fromLocal8Bit(Error.what());
        // The error may come after some pairs were rendered; a refused run must not carry half a
        // list.
        run.Results.clear();
    }
    return run;
}

QStringList IndexNeededParagraphs()
{
    // The form test looks for the opening words of both paragraphs, so a change of wording has to
    // be made there as well.
    return {QStringLiteral("Zentavo uses an indexed search, like major search engines on the web. This enables Zentavo "
                           "to offer you a global relevant full search of your database content."),
            QStringLiteral("In order for Full Search to function, this database needs to be indexed. Indexing your "
                           "Zentavo database is simple. Just go to the \"Tools\" menu / select \"Admin\" then click on "
                           "the \"Build Complete Full Text Index\" command. Full indexing can take a very long time "
                           "and will depend on your Zentavo database size. The bigger the database, the longer time "
                           "it will take.")};
}
