// zt_net_scenario: the end-to-end steps of a database client, run on a
// database file or on a database of a server, each step printed the same
// way so that a run on a server can be compared, step by step, with a run
// of the same steps on a local file.
//
//   zt_net_scenario run (--file FILE | --server HOST:PORT --database NAME
//       [--server-id N] [--local-port N] [--fast] [--message TEXT])
// runs the steps; each prints "== NAME" and then its lines: signing in,
// tables made by the schema's CREATE TABLE and ALTER TABLE texts, records
// appended, edited and deleted through a table component (memo and BLOB
// values), SQL (INSERT with parameters, UPDATE, DELETE, SELECT with LEFT
// JOIN, ORDER BY and GROUP BY, live and copied, a transaction committed and
// one rolled back), and closing. With --message (a server only) it prints
// "ready for message" after signing in and waits, after the SQL, for a text
// message of the server, printed as step "message". Exit status 0 when every
// step ran, 1 after the first failing one (its message on the step's
// "error" line).
//
//   zt_net_scenario schema
// prints the schema texts the run makes its tables with, as an SQL script.
//
//   zt_net_scenario timeouts --server HOST:PORT --database NAME --case CASE
//       [--server-id N] [--local-port N]
// opens the database and a query on it with the short timings, prints
// "ready", waits for a line on standard input (the test silences the link
// meanwhile), then makes the request of the case (hold, blackhole,
// second_packet: a query run; disconnect: closing the database) and prints
// "error N TEXT" for what it raised, the database's events, whether later
// requests are refused; then "waiting" for another line: "reopen" opens
// the database again and counts T's records. At the end "threads N
// networks M" on standard error.
#include "base/codepage/codepage.h"
#include "base/errors/errors.h"
#include "base/dataset/fields.h"
#include "data/schema/schema.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/net/connection_manager.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/program_arguments.h"
#include "engine/shell/sql_shell.h"
#include "engine/sql/lexer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ruv;

// The tables of the run: three of the schema's, by their own texts.
const char* const ScenarioTables[] = {"Folders", "NoteProperties", "Links"};

bool ScenarioTable(const schema::TableDesc& table)
{
    for (const char* name : ScenarioTables)
        if (std::string(name) == table.name)
            return true;
    return false;
}

// The CREATE TABLE texts, then each upgrade step's ALTER TABLE texts for the
// columns the CREATE TABLE texts lack (steps 7 and 10 change every column
// they name), one statement a line.
std::vector<std::string> SchemaStatements()
{
    std::string text;
    for (const schema::TableDesc& table : schema::Tables())
        if (ScenarioTable(table))
            text += schema::CreateTableText(table);
    for (int step = 1; step <= schema::kLastUpgradeStep; ++step)
        text += schema::UpgradeText(step, [step](const schema::TableDesc& table, const schema::ColumnDesc& column) {
            return ScenarioTable(table) && (step == 7 || step == 10 || step == 13 || !column.inCreateText);
        });
    return SplitCommandTexts(text);
}

// FNV-1a, to show a BLOB value by a short fingerprint.
uint32_t Fingerprint(const std::vector<uint8_t>& bytes)
{
    uint32_t hash = 2166136261u;
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

std::vector<uint8_t> BlobOf(int seed, size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = uint32_t(seed) * 2654435761u + 7u;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return bytes;
}

// The open dataset's records from the first: the field names, then a line a
// record; a BLOB as its size and fingerprint, a wide memo by its text, NULL
// as "NULL", the escapes of ztsql.
void PrintRows(TRUVDataSet& dataSet, std::ostream& out)
{
    const std::vector<TField*>& fields = dataSet.Fields().Items();
    for (size_t i = 0; i < fields.size(); ++i)
        out << (i > 0 ? "\t" : "") << EscapeShellValue(fields[i]->FieldName());
    out << "\n";
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            TField& field = *fields[i];
            std::string text = "NULL";
            if (!field.IsNull()) {
                if (dataSet.IsWideMemoField(&field)) {
                    text = EscapeShellValue(utf16ToUtf8(dataSet.GetWideMemoText(&field)));
                } else if (dynamic_cast<TBlobField*>(&field) != nullptr &&
                           dynamic_cast<TMemoField*>(&field) == nullptr) {
                    const std::vector<uint8_t> bytes = field.AsBytes();
                    char shown[40];
                    std::snprintf(shown, sizeof shown, "blob %zu %08x", bytes.size(), Fingerprint(bytes));
                    text = shown;
                } else {
                    text = EscapeShellValue(utf16ToUtf8(field.AsWideString()));
                }
            }
            out << (i > 0 ? "\t" : "") << text;
        }
        out << "\n";
    }
}

struct TTarget {
    std::string File;
    std::string Host = "127.0.0.1";
    int32_t Port = 0;
    int32_t ServerID = 0;
    int32_t LocalPort = 12008;
    std::string Database;
    bool Fast = false;
    std::string Message;
    std::string Case;
    bool Networked() const { return File.empty(); }
};

void Aim(TRUVDatabase& database, const TTarget& target)
{
    database.SetDatabaseName("scenario");
    if (target.Networked()) {
        AimAtServer(database, target.Host, target.Port, target.ServerID, target.Database, target.LocalPort,
                    target.Fast);
    } else {
        database.SetDatabaseFileName(target.File);
        if (!database.DatabaseExists())
            database.CreateDatabase();
    }
}

// One statement through a query of its own, its parameters set by bind: the
// rows of a SELECT, else "changes: N" with the rows affected (0 for the
// statements that change none).
void RunStatement(const std::string& text, std::ostream& out, const std::function<void(TRUVQuery&)>& bind = {})
{
    TRUVQuery query;
    query.SetDatabaseName("scenario");
    query.SetSQL(text);
    if (bind)
        bind(query);
    if (text.rfind("SELECT", 0) == 0) {
        query.Open();
        PrintRows(query, out);
        query.Close();
    } else {
        query.ExecSQL();
        out << "changes: " << query.RowsAffected() << "\n";
    }
}

TDateTime When(int day, int minute) { return 44197.0 + day + minute / 1440.0; }  // from 1 Jan 2021

void TableStep(std::ostream& out)
{
    TRUVTable table;
    table.SetDatabaseName("scenario");
    table.SetTableName("NoteProperties");
    table.Open();
    for (int k = 1; k <= 24; ++k) {
        table.Append();
        table.FieldByName("FolderId")->SetAsInteger(1 + k % 4);
        table.FieldByName("NoteId")->SetAsInteger(100 + k);
        table.FieldByName("Name")->SetAsWideString(utf8ToUtf16("note " + std::to_string(k) + " \xC3\xA9t\xC3\xA9 'q'"));
        table.FieldByName("CreationDate")->SetAsDateTime(When(k, 7 * k));
        if (k % 4 != 0)
            table.SetWideMemoText(table.FieldByName("Notes"),
                                  utf8ToUtf16("memo " + std::to_string(k) + "\nline \xE2\x82\xAC\ttab"));
        if (k % 3 != 0)
            table.FieldByName("DocumentBody")->SetAsBytes(BlobOf(k, k == 5 ? 30000 : size_t(40 * k)));
        table.Post();
    }
    int edited = 0, deleted = 0;
    for (table.First(); !table.Eof();) {
        const int noteId = table.FieldByName("NoteId")->AsInteger();
        if (noteId % 5 == 0) {
            table.Delete();
            ++deleted;
            continue;
        }
        if (noteId % 3 == 0) {
            table.Edit();
            table.FieldByName("Author")->SetAsWideString(utf8ToUtf16("editor \xC3\xBC"));
            table.SetWideMemoText(table.FieldByName("Notes"), utf8ToUtf16("edited memo " + std::to_string(noteId)));
            table.FieldByName("DocumentBody")->SetAsBytes(BlobOf(-noteId, 2000));
            table.Post();
            ++edited;
        }
        table.Next();
    }
    out << "appended 24 edited " << edited << " deleted " << deleted << "\n";
    for (const char* field : {"NoteId", "FolderId", "Name", "Author", "CreationDate", "Notes", "DocumentBody"})
        out << field << (std::string(field) == "DocumentBody" ? "\n" : "\t");
    for (table.First(); !table.Eof(); table.Next()) {
        for (const char* name : {"NoteId", "FolderId", "Name", "Author", "CreationDate"}) {
            TField* field = table.FieldByName(name);
            out << (field->IsNull() ? std::string("NULL") : EscapeShellValue(utf16ToUtf8(field->AsWideString())))
                << "\t";
        }
        TField* notes = table.FieldByName("Notes");
        out << (notes->IsNull() ? std::string("NULL") : EscapeShellValue(utf16ToUtf8(table.GetWideMemoText(notes))))
            << "\t";
        TField* body = table.FieldByName("DocumentBody");
        if (body->IsNull()) {
            out << "NULL\n";
        } else {
            const std::vector<uint8_t> bytes = body->AsBytes();
            out << "blob " << bytes.size() << " " << Fingerprint(bytes) << "\n";
        }
    }
    table.Close();
}

void SqlStep(std::ostream& out)
{
    const std::string insertFolder =
        "INSERT INTO Folders (Name, ParentId, FolderType, Expanded, Notes, CreationDate, customfoldericon) "
        "VALUES (:name, :parent, :kind, :open, :notes, :made, :icon)";
    for (int k = 1; k <= 4; ++k)
        RunStatement(insertFolder, out, [k](TRUVQuery& query) {
            query.ParamByName("name").SetAsWideString(
                utf8ToUtf16("folder " + std::to_string(k) + " O'Brien's \"box\" caf\xC3\xA9 \xE2\x82\xAC"));
            query.ParamByName("parent").SetAsInteger(k == 1 ? -1 : 1);
            query.ParamByName("kind").SetAsInteger(k % 2);
            query.ParamByName("open").SetAsBoolean(k % 2 == 0);
            if (k == 3)
                query.ParamByName("notes").Clear();
            else
                query.ParamByName("notes").SetAsMemo("notes of " + std::to_string(k));
            query.ParamByName("made").SetAsDateTime(When(40 + k, 90 * k));
            query.ParamByName("icon").SetAsBlob(BlobOf(1000 + k, size_t(64 * k)));
        });
    for (int k = 1; k <= 6; ++k)
        RunStatement("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) VALUES (:from, :to, 1, 2)", out,
                     [k](TRUVQuery& query) {
                         query.ParamByName("from").SetAsInteger(k);
                         query.ParamByName("to").SetAsInteger(k % 3);
                     });
    RunStatement("UPDATE NoteProperties SET FolderId = 2, LastX = NoteId * 2 WHERE NoteId < 110", out);
    RunStatement("DELETE FROM Links WHERE ToId = 0", out);
    RunStatement("START TRANSACTION", out);
    RunStatement("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) VALUES (50, 60, 3, 3)", out);
    RunStatement("UPDATE Folders SET NumOfItems = 7 WHERE FolderType = 1", out);
    RunStatement("COMMIT", out);
    RunStatement("START TRANSACTION", out);
    RunStatement("DELETE FROM NoteProperties", out);
    RunStatement("UPDATE Folders SET Name = 'gone'", out);
    RunStatement("ROLLBACK", out);
    RunStatement("SELECT COUNT(*) AS Notes FROM NoteProperties", out);
    RunStatement("SELECT n.NoteId, n.Name, f.Name AS FolderName, f.NumOfItems FROM NoteProperties n LEFT JOIN "
                 "Folders f ON n.FolderId = f.id ORDER BY n.NoteId DESC",
                 out);
    RunStatement("SELECT FolderId, COUNT(*) AS Notes, MAX(NoteId) AS LastNote, SUM(LastX) AS Xs FROM NoteProperties "
                 "GROUP BY FolderId ORDER BY FolderId",
                 out);
    RunStatement("SELECT id, Name, Expanded, Notes, CreationDate, customfoldericon FROM Folders WHERE Name = :name",
                 out, [](TRUVQuery& query) {
                     query.ParamByName("name").SetAsWideString(
                         utf8ToUtf16("folder 2 O'Brien's \"box\" caf\xC3\xA9 \xE2\x82\xAC"));
                 });
    // Live: the rows of one table, edited through the query.
    {
        TRUVQuery query;
        query.SetDatabaseName("scenario");
        query.SetSQL("SELECT FromId, ToId, FromIdType FROM Links WHERE FromId < 10");
        query.RequestLive = true;
        query.Open();
        out << "live " << (query.CanModify() ? "yes" : "no") << "\n";
        int edited = 0;
        for (query.First(); !query.Eof(); query.Next()) {
            query.Edit();
            query.FieldByName("FromIdType")->SetAsInteger(10 + query.FieldByName("FromId")->AsInteger());
            query.Post();
            ++edited;
        }
        out << "edited " << edited << "\n";
        query.Close();
    }
    // Copied: a join, read-only.
    {
        TRUVQuery query;
        query.SetDatabaseName("scenario");
        query.SetSQL("SELECT l.FromId, l.FromIdType, f.Name FROM Links l LEFT JOIN Folders f ON l.FromId = f.id "
                     "ORDER BY l.FromId");
        query.RequestLive = true;
        query.Open();
        out << "live " << (query.CanModify() ? "yes" : "no") << "\n";
        PrintRows(query, out);
        query.Close();
    }
}

// Prints a step's lines or its error; false after an error.
bool Step(const std::string& name, const std::function<void(std::ostream&)>& body)
{
    std::ostringstream out;
    bool ran = true;
    try {
        body(out);
    } catch (const std::exception& error) {
        out << "error " << error.what() << "\n";
        ran = false;
    }
    std::cout << "== " << name << "\n" << out.str();
    std::cout.flush();
    return ran;
}

int RunScenario(const TTarget& target)
{
    TRUVDatabase database;
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> messages;
    database.OnReceiveTextMessage = [&](const std::string& text) {
        std::lock_guard guard(lock);
        messages.push_back(text);
        arrived.notify_all();
    };
    bool ran = Step("sign in", [&](std::ostream& out) {
        Aim(database, target);
        database.Open();
        std::vector<std::string> names;
        database.GetTableNames(&names);
        out << "connected " << (database.Connected() ? "yes" : "no") << " tables " << names.size() << "\n";
    });
    if (ran && !target.Message.empty()) {
        std::cout << "ready for message\n";
        std::cout.flush();
    }
    ran = ran && Step("create tables", [&](std::ostream& out) {
        const std::vector<std::string> statements = SchemaStatements();
        for (const std::string& statement : statements) {
            TRUVQuery query;
            query.SetDatabaseName("scenario");
            query.SetSQL(statement);
            query.ExecSQL();
        }
        std::vector<std::string> names;
        database.GetTableNames(&names);
        std::sort(names.begin(), names.end());
        out << "statements " << statements.size() << "\n";
        for (const std::string& name : names)
            out << name << "\n";
    });
    ran = ran && Step("table", TableStep);
    ran = ran && Step("sql", SqlStep);
    if (ran && !target.Message.empty())
        ran = Step("message", [&](std::ostream& out) {
            std::unique_lock guard(lock);
            if (!arrived.wait_for(guard, std::chrono::seconds(30), [&] { return !messages.empty(); }))
                throw std::runtime_error("no server message came");
            out << "text " << messages.front() << "\n";
        });
    ran = Step("close", [&](std::ostream& out) {
              database.Close();
              out << "connected " << (database.Connected() ? "yes" : "no") << "\n";
          }) && ran;
    return ran ? 0 : 1;
}

// The request of a time-out case on an open database with a query open;
// what it raised, the events, the later requests.
int RunTimeoutCase(const TTarget& target)
{
    TRUVDatabase database;
    std::mutex lock;
    std::vector<std::string> events;
    auto note = [&](const std::string& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
    };
    database.BeforeConnectionLost = [&](TRUVDatabase&) { note("before connection lost"); };
    database.AfterConnectionLost = [&](TRUVDatabase& d) {
        note(std::string("after connection lost, ") + (d.Connected() ? "open" : "closed"));
    };
    database.BeforeServerShutdown = [&](TRUVDatabase&) { note("before server shutdown"); };
    database.AfterServerShutdown = [&](TRUVDatabase&) { note("after server shutdown"); };
    database.OnError = [&](TRUVDatabase&, int32_t, int32_t nativeError, const std::string&) {
        note("error event " + std::to_string(nativeError));
    };
    auto errorOf = [](const std::function<void()>& request) -> std::string {
        try {
            request();
        } catch (const ERUVException& error) {
            return "error " + std::to_string(error.NativeError()) + " " + error.what();
        } catch (const std::exception& error) {
            return std::string("error ") + error.what();
        }
        return "done";
    };
    int status = 0;
    {
        TRUVQuery open;
        // Prepared beforehand, so that the silenced request is the query's
        // own (a dataset binding its database asks the server first whether
        // the file is there, and takes a failure for "no").
        TRUVQuery request;
        const std::string opened = errorOf([&] {
            Aim(database, target);
            database.Open();
            open.SetDatabaseName("scenario");
            open.SetSQL("SELECT ID, N FROM T WHERE ID < 5");
            open.RequestLive = true;
            open.Open();
            request.SetDatabaseName("scenario");
            request.SetSQL("SELECT * FROM T");
            request.Prepare();
        });
        std::printf("%s\n", opened == "done" ? "ready" : opened.c_str());
        std::fflush(stdout);
        if (opened == "done") {
            std::string line;
            std::getline(std::cin, line);
            const auto started = std::chrono::steady_clock::now();
            std::string raised;
            if (target.Case == "disconnect") {
                raised = errorOf([&] { database.Close(); });
            } else {
                raised = errorOf([&] {
                    request.Open();
                    int rows = 0;
                    for (request.First(); !request.Eof(); request.Next())
                        ++rows;
                    std::printf("rows %d\n", rows);
                });
            }
            const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - started)
                                       .count();
            std::printf("%s\n", raised.c_str());
            std::printf("took %lld\n", took);
            // The loss handling runs on a thread of its own: a loss begun is
            // waited for until its last event.
            auto settled = [&] {
                std::lock_guard guard(lock);
                const auto has = [&](const char* prefix) {
                    return std::any_of(events.begin(), events.end(),
                                       [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
                };
                return !database.Connected() && (!has("before connection lost") || has("after connection lost")) &&
                       (!has("before server shutdown") || has("after server shutdown"));
            };
            for (int wait = 0; wait < 100 && !settled(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            {
                std::lock_guard guard(lock);
                for (const std::string& event : events)
                    std::printf("event %s\n", event.c_str());
            }
            std::printf("database %s, open query %s\n", database.Connected() ? "open" : "closed",
                        open.Active() ? "active" : "closed");
            // While they stay open, every later request of the lost link is
            // refused (a closed database opens again for the next dataset).
            std::printf("later fetch: %s\n", !open.Active() ? "closed" : errorOf([&] {
                            open.Last();
                            open.First();
                        }).c_str());
            std::vector<std::string> names;
            std::printf("later tables: %s\n",
                        !database.Connected() ? "closed" : errorOf([&] { database.GetTableNames(&names); }).c_str());
            std::printf("later query: %s\n", !database.Connected() ? "closed" : errorOf([&] {
                            TRUVQuery query;
                            query.SetDatabaseName("scenario");
                            query.SetSQL("SELECT COUNT(*) FROM T");
                            query.Open();
                        }).c_str());
            // Opened again (once the test gave the link back), it works.
            std::printf("waiting\n");
            std::fflush(stdout);
            std::getline(std::cin, line);
            if (line == "reopen")
                std::printf("reopened: %s\n", errorOf([&] {
                                database.Close();
                                database.Open();
                                TRUVQuery query;
                                query.SetDatabaseName("scenario");
                                query.SetSQL("SELECT COUNT(*) AS N FROM T");
                                query.Open();
                                std::printf("count %d\n", query.Fields().Items()[0]->AsInteger());
                                query.Close();
                            }).c_str());
        } else {
            status = 1;
        }
        request.Close();
        open.Close();
        errorOf([&] { database.Close(); });
    }
    std::fflush(stdout);
    return status;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: zt_net_scenario run (--file FILE | --server HOST:PORT --database NAME) [options]\n"
                 "       zt_net_scenario timeouts --server HOST:PORT --database NAME --case CASE [options]\n"
                 "       zt_net_scenario schema\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    if (mode == "schema") {
        for (const std::string& statement : SchemaStatements())
            std::printf("%s;\n", statement.c_str());
        return 0;
    }
    if (mode != "run" && mode != "timeouts")
        return Usage();
    TTarget target;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--server" && hasValue) {
            if (!ruv::SplitServerAddress(argv[++i], target.Host, target.Port))
                return Usage();
        } else if (argument == "--file" && hasValue) {
            target.File = argv[++i];
        } else if (argument == "--database" && hasValue) {
            target.Database = argv[++i];
        } else if (argument == "--server-id" && hasValue) {
            target.ServerID = std::atoi(argv[++i]);
        } else if (argument == "--local-port" && hasValue) {
            target.LocalPort = std::atoi(argv[++i]);
        } else if (argument == "--message" && hasValue) {
            target.Message = argv[++i];
        } else if (argument == "--case" && hasValue) {
            target.Case = argv[++i];
        } else if (argument == "--fast") {
            target.Fast = true;
        } else {
            std::fprintf(stderr, "zt_net_scenario: unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (target.Networked() == target.Database.empty() || (mode == "timeouts" && !target.Networked()))
        return Usage();
    if (mode == "timeouts")
        target.Fast = true;
    ruv::StartDatabaseEngine();
    int status = mode == "run" ? RunScenario(target) : RunTimeoutCase(target);
    if (target.Networked()) {
        // Every thread of the mode ends once the last session is gone.
        ruv::TRUVClientConnectionManager& manager = *ruv::ClientConnectionManager;
        for (int wait = 0; wait < 100 && (manager.ThreadCount != 0 || manager.NetworkCount() != 0); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int threads = int(manager.ThreadCount);
        const size_t networks = manager.NetworkCount();
        std::fprintf(stderr, "threads %d networks %zu\n", threads, networks);
        if (threads != 0 || networks != 0)
            status = 1;
    }
    ruv::StopDatabaseEngine();
    return status;
}
