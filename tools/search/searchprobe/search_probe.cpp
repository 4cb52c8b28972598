// search_probe: the search window's searches over a database file, for
// checks from outside the program.
//
//   search_probe field DB TAG FIELD TEXT [--case] [--mode contains|starts|ends] [--user ID]
//       the field search's statement, "found N", the column names and the
//       first rows (tab-separated); --case compares as typed
//   search_probe body DB TAG TEXT [--user ID]
//       the body search of notes (4), journal pages (2) or mail (7)
//   search_probe sql DB STATEMENT [--user ID]
//       the SQL tab's run of the statement: its status text, and for a
//       query the column names and the first rows
//   search_probe full DB WORDS... [--sections LIST] [--extract] [--user ID]
//       the full search of the words: its status line (or "INDEX NEEDED",
//       "INDEX UNUSABLE", "NO SEARCH", the refused statement), then one
//       line per result: number, kind, id, link, title, extract, web
//       address (tab-separated). LIST: the section boxes to tick, by
//       caption (Finance,Resources,MindScape,Zire,Mailer,Planner,Journal,
//       Contacts,Tasks,Vuzezu,Calendar); the rest are unticked
//   search_probe index DB
//       builds the complete full-text index and prints "INDEXED <words>"
//
// --user: as the Resources row ID signed in (else the administrator).
// Exit code 0, 2 for bad arguments or a database that does not open.
#include "app/datamodule/dm.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "app/choosers/chooser_links.h"
#include "tools/search/full_search_results.h"
#include "tools/search/search_runs.h"
#include "tools/search/search_tables.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Limits only the rows printed by printResult; its "found" line still gives the full number.
constexpr int kShownRows = 20;

// Writes to stderr, so that stdout holds nothing but results, and returns the exit code so that
// main can end with "return usage()".
int usage()
{
    std::fputs("usage: search_probe field DB TAG FIELD TEXT [--case] [--mode contains|starts|ends] [--user ID] | "
               "body DB TAG TEXT [--user ID] | sql DB STATEMENT [--user ID] | full DB WORDS... [--sections LIST] "
               "[--extract] [--user ID] | index DB\n",
               stderr);
    return 2;
}

// The line is passed as an argument and not as the format, so a "%" in a record's text is printed
// as it stands.
void print(const QString& Line) { std::printf("%s\n", Line.toUtf8().constData()); }

// The engine and the absolute file name are set before the connection is switched on, and the
// tables are opened last. The result is that of OpenTables.
bool openDatabase(Tdm& Module, const QString& File)
{
    TVelmDB& db = *Module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(QFileInfo(File).absoluteFilePath().toStdString());
    db.SetConnected(true);
    Module.SetMainDatabase(QFileInfo(File).absoluteFilePath(), QString());
    return Module.OpenTables();
}

// Fills CurrentUser from the Resources row with this id. The tables must be open already, and when
// the row is not found the function returns false before it has changed the current user.
bool signInAs(Tdm& Module, int Id)
{
    TVelmDBTable& resources = *Module.Resources;
    if (!resources.Locate("id", TVariant::FromInteger(Id)))
        return false;
    TSignedInUser& user = Module.CurrentUser;
    // Starts from an empty user, so no right or folder of an earlier session carries over. The
    // reads below depend on Locate having left the table on the user's row.
    user = TSignedInUser();
    user.Id = Id;
    user.ResourceID = resources.GetAsWideString("ResourceID");
    user.Status = resources.GetAsInteger("Status");
    user.IsAdministrator = user.Status == 1;
    user.Permissions = users::SignInPermissionBlock(TableBlobBytes(resources, "ItemSettings"));
    users::MarkSignedIn(user.Permissions);
    user.FolderList = users::ReadFolderList(TableBlobBytes(resources, "FolderSettings"));
    Module.UserSignedIn = true;
    return true;
}

// A failed search prints its status text alone, with no count and no column line.
void printResult(const TSearchOutcome& Outcome)
{
    if (Outcome.Failed) {
        print(Outcome.Status);
        return;
    }
    print(QStringLiteral("found %1").arg(Outcome.Result.Rows.size()));
    print(Outcome.Result.Columns.join(QLatin1Char('\t')));
    for (size_t i = 0; i < Outcome.Result.Rows.size() && i < size_t(kShownRows); ++i)
        print(Outcome.Result.Rows[i].Cells.join(QLatin1Char('\t')));
}

// Builds the test that decides which record ids the signed-in user may see. The TRecordVisibility
// behind it is handed to the caller through Keep, which must live as long as the test is used;
// Keep is left alone when the section's right is missing.
std::function<bool(int32_t)> visibility(Tdm& Module, int Tag, bool BodyRows, std::unique_ptr<TRecordVisibility>& Keep)
{
    const TSearchSection* section = SearchSectionOf(Tag);
    // Without the right to the section itself, folder rights no longer matter and every record is
    // hidden.
    if (section && !Module.CurrentUser.IsAdministrator && !Module.HasPermission(section->Permission))
        return [](int32_t) { return false; };
    TSearchViewer viewer;
    // A ViewAllPermission of 0 means the section has no such right, so it must not be passed to
    // HasPermission. The user then sees records by folder, unless signed in as an administrator.
    viewer.Everything = Module.CurrentUser.IsAdministrator ||
                        (section && section->ViewAllPermission > 0 && Module.HasPermission(section->ViewAllPermission));
    viewer.AllowedFolders = Module.CurrentUser.FolderList;
    Keep = std::make_unique<TRecordVisibility>(*Module.Zentv, Tag, BodyRows, viewer);
    return Keep->Test();
}

// The position of a caption is the index of its box in Options.Sections, so the order must match
// that of the full search's sections.
const char* const kBoxCaptions[kFullSearchSectionCount] = {"Finance", "Resources", "MindScape", "Zire",
                                                           "Mailer",  "Planner",   "Journal",   "Contacts",
                                                           "Tasks",   "Vuzezu",    "Calendar"};

// Clears all boxes, then ticks the named ones, ignoring case and surrounding blanks: "finance,
// TASKS" ticks boxes 0 and 8. It stops with false at the first unknown name, when earlier names
// may already be ticked.
bool sectionsFrom(const QString& List, TFullSearchOptions& Options)
{
    Options.Sections.fill(false);
    for (const QString& name : List.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool known = false;
        for (int i = 0; i < kFullSearchSectionCount; ++i)
            if (name.trimmed().compare(QLatin1String(kBoxCaptions[i]), Qt::CaseInsensitive) == 0) {
                Options.Sections[size_t(i)] = true;
                known = true;
            }
        if (!known)
            return false;
    }
    return true;
}

void printFullSearch(Tdm& Module, const QString& Words, const TFullSearchOptions& Options)
{
    const TFullSearchRun run = RunFullTextSearch(Module, Words, Options);
    // The first four states end the output after one line. Status and Results both go on to the
    // status line and whatever results there are.
    switch (run.State) {
    case TFullSearchState::IndexUnusable: print(QStringLiteral("INDEX UNUSABLE")); return;
    case TFullSearchState::IndexNeeded: print(QStringLiteral("INDEX NEEDED")); return;
    case TFullSearchState::NoSearch: print(QStringLiteral("NO SEARCH")); return;
    case TFullSearchState::Refused: print(run.ViewText); return;
    case TFullSearchState::Status:
    case TFullSearchState::Results: break;
    }
    print(run.Status);
    // Each result must stay one line of seven tab-separated fields, so tabs and line feeds inside
    // a title or an extract become blanks. The text is taken by value, so the result itself is not
    // altered.
    const auto flat = [](QString Text) { return Text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    // The four texts go into a single arg call, which fills their places in one pass. In separate
    // calls, a "%7" inside a title would be taken for a place still to be filled.
    for (const TFullSearchResult& result : run.Results)
        print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                  .arg(result.Number)
                  .arg(result.Kind)
                  .arg(result.Id)
                  .arg(result.Link, flat(result.Title), flat(result.Extract), result.Url));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable while QApplication is constructed, so it has to be set first. A
    // platform already chosen by the caller is kept; otherwise the probe runs without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    QStringList args = application.arguments().mid(1);
    const QString command = args.value(0);
    // The number of leading arguments each command needs, counting the command word: "field DB TAG
    // FIELD TEXT" makes 5. Options are read from that index on, and -1 marks an unknown or missing
    // command.
    const int fixed = command == QLatin1String("field") ? 5 : command == QLatin1String("body") ? 4
                      : command == QLatin1String("sql")  ? 3
                      : command == QLatin1String("full") ? 3
                      : command == QLatin1String("index") ? 2
                                                         : -1;
    if (fixed < 0 || args.size() < fixed)
        return usage();
    bool caseSensitive = false;
    TMatchMode mode = TMatchMode::Contains;
    // 0 stands for the administrator's session; a positive number is looked up in Resources by
    // signInAs.
    int user = 0;
    TFullSearchOptions fullOptions;
    QStringList fullWords;
    // An option with a value takes the next argument through ++i. When that value is missing, the
    // bounds check fails and the option ends in the usage text. For "full", words and options may
    // be mixed in any order.
    for (int i = fixed; i < args.size(); ++i) {
        if (command == QLatin1String("full") && !args[i].startsWith(QLatin1String("--"))) {
            fullWords << args[i];
        } else if (command == QLatin1String("full") && args[i] == QLatin1String("--extract")) {
            fullOptions.ShowTextExtract = true;
        } else if (command == QLatin1String("full") && args[i] == QLatin1String("--sections") && i + 1 < args.size()) {
            if (!sectionsFrom(args[++i], fullOptions))
                return usage();
        } else if (args[i] == QLatin1String("--case")) {
            caseSensitive = true;
        } else if (args[i] == QLatin1String("--mode") && i + 1 < args.size()) {
            const QString value = args[++i];
            // Contains is already the default, so the last comparison only serves to reject
            // unknown words.
            if (value == QLatin1String("starts"))
                mode = TMatchMode::StartsWith;
            else if (value == QLatin1String("ends"))
                mode = TMatchMode::EndsWith;
            else if (value != QLatin1String("contains"))
                return usage();
        } else if (args[i] == QLatin1String("--user") && i + 1 < args.size()) {
            user = args[++i].toInt();
        } else {
            return usage();
        }
    }
    // The arguments are fully checked by now, so the early returns above need no clean-up. From
    // here on, errors are kept in result instead of returned, so that the engine is stopped on the
    // way out.
    ruv::StartDatabaseEngine();
    int result = 0;
    try {
        // Lives inside the try block, so it is destroyed before StopDatabaseEngine runs, even
        // after an exception.
        Tdm module;
        if (!openDatabase(module, args[1])) {
            std::fputs("search_probe: the database does not open\n", stderr);
            result = 2;
        } else if (user > 0 && !signInAs(module, user)) {
            std::fputs("search_probe: no such user\n", stderr);
            result = 2;
        } else {
            if (user == 0)
                module.StartAdministratorSession();
            // Declared outside the branches' calls so that the object behind the visibility test
            // outlives the search that uses it.
            std::unique_ptr<TRecordVisibility> keep;
            if (command == QLatin1String("full")) {
                // The first word was counted among the fixed arguments, so the option loop did not
                // collect it; it goes back in front to keep the typed order.
                fullWords.prepend(args[2]);
                printFullSearch(module, fullWords.join(QLatin1Char(' ')), fullOptions);
            } else if (command == QLatin1String("index")) {
                // All eleven tables are indexed before the words are counted, so the number
                // printed covers the complete index.
                for (const char* table : {"DiaryProperties", "NoteProperties", "TaskEvents", "MindMapRecs",
                                          "PlannerRecs", "Contacts", "DayViewEvents", "Bookmarks", "EmailList",
                                          "Resources", "FinanceTrans"})
                    module.UpdateFullTextIndex(QString::fromLatin1(table), -1, true);
                // The word list is read through the index's own connection, VyrFT, not through the
                // main database. Whether the index is usable is checked before the query is
                // opened.
                TVelmDBQuery words(module.VyrFT.get());
                if (!FullTextIndexUsable(module)) {
                    print(QStringLiteral("INDEX UNUSABLE"));
                } else {
                    words.GetSQL()->SetText("SELECT COUNT(*) AS N FROM FTLexicon");
                    words.Open();
                    words.First();
                    print(QStringLiteral("INDEXED %1").arg(words.GetAsInteger("N")));
                }
            } else if (command == QLatin1String("field")) {
                const int tag = args[2].toInt();
                const TFieldSearchStatement statement =
                    FieldSearchStatement(tag, args[3], args[4], mode, caseSensitive);
                if (!statement.Valid) {
                    result = usage();
                } else {
                    // This is the readable form with the text as a literal, in the local engine's
                    // quoting. RunFieldSearch gets the statement object itself, with its pattern
                    // still separate.
                    print(StatementWithLiteral(statement, false));
                    const bool body = IsBodySearchField(tag, args[3]);
                    const auto visible = visibility(module, tag, body, keep);
                    // A content entry that runs as a body search gets the typed text as it is, not
                    // the LIKE pattern.
                    printResult(body ? RunBodySearch(*module.Zentv, tag, args[4], {}, visible)
                                     : RunFieldSearch(*module.Zentv, statement, {}, visible));
                }
            } else if (command == QLatin1String("body")) {
                const int tag = args[2].toInt();
                printResult(RunBodySearch(*module.Zentv, tag, args[3], {}, visibility(module, tag, true, keep)));
            } else {
                const TSearchOutcome outcome =
                    RunSqlTabText(*module.Zentv, args[2], module.CurrentUser.IsAdministrator, {});
                print(outcome.Status);
                // A statement that fills no grid leaves only its status line.
                if (outcome.FillsGrid)
                    printResult(outcome);
            }
        }
        // The database is closed while the module still exists and the engine is still running.
        if (module.Connected())
            module.CloseDatabase();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "search_probe: %s\n", error.what());
        result = 2;
    }
    ruv::StopDatabaseEngine();
    return result;
}
