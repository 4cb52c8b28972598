// The SQL shell's runner and result printer.
#include "engine/shell/sql_shell.h"

#include "engine/components/database.h"
#include "engine/components/dataset.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/cursor.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/sql/lexer.h"
#include "base/codepage/codepage.h"
#include "base/dataset/dataset.h"
#include "base/dataset/fields.h"

#include <cctype>
#include <cstdint>
#include <charconv>
#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

namespace ruv {

namespace {

// The first word of a command, upper-cased ("(" for a parenthesis).
std::string FirstWord(const std::string& command)
{
    size_t i = 0;
    while (i < command.size()) {
        // Comments before the first word.
        if (command.compare(i, 2, "--") == 0) {
            // A comment with no line feed after it reaches to the end of the command, so the word
            // comes out empty.
            const size_t end = command.find('\n', i);
            i = end == std::string::npos ? command.size() : end + 1;
            continue;
        }
        if (command.compare(i, 2, "/*") == 0) {
            const size_t end = command.find("*/", i + 2);
            i = end == std::string::npos ? command.size() : end + 2;
            continue;
        }
        // The cast keeps a byte of 128 or more, such as one of a UTF-8 character, from becoming a
        // negative argument, for which isspace is undefined.
        if (!std::isspace(static_cast<unsigned char>(command[i])))
            break;
        ++i;
    }
    if (i < command.size() && command[i] == '(')
        return "(";
    // Only letters are taken, so "SELECT*" still gives "SELECT". A command that starts with
    // anything else gives an empty word, and RunStatements then executes it without printing rows.
    std::string word;
    while (i < command.size() && std::isalpha(static_cast<unsigned char>(command[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(command[i++])));
    return word;
}

// Where the statements run: a database file, or a database of a server.
struct TShellTarget {
    std::string Database;  // the file, or the database's name on the server
    // Chooses the branch in OpenDatabase. Host, Port, ServerID, LocalPort and Fast are read only
    // when it is set.
    bool Networked = false;
    std::string Host;
    int32_t Port = 0;
    int32_t ServerID = 0;
    int32_t LocalPort = 12008;
    bool Fast = false;
};

// Opens the target's database as "ztsql": a file is created when missing, a
// database of a server is opened as the server has it. False after writing
// the failure to err.
bool OpenDatabase(TRUVDatabase& database, const TShellTarget& target, std::ostream& err)
{
    // The table of DumpTable and the queries of RunStatements find this component by the same
    // name, so the three places must agree.
    database.SetDatabaseName("ztsql");
    try {
        if (target.Networked) {
            AimAtServer(database, target.Host, target.Port, target.ServerID, target.Database, target.LocalPort,
                        target.Fast);
        } else {
            database.SetDatabaseFileName(target.Database);
            // Only the file branch creates a database. The server branch leaves that to the
            // server.
            if (!database.DatabaseExists())
                database.CreateDatabase();
        }
        // Creating and opening share one try block, so a failure of either ends as one message and
        // false.
        database.Open();
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return false;
    }
    return true;
}

// Prints the table's script; returns the exit status.
int DumpTable(const TShellTarget& target, const std::string& tableName, std::ostream& out, std::ostream& err)
{
    // Declared before the table and the cursor, so it is destroyed after both of them.
    TRUVDatabase database;
    if (!OpenDatabase(database, target, err))
        return 1;
    try {
        TRUVTable table;
        table.SetDatabaseName("ztsql");
        table.SetTableName(tableName);
        table.SetUsageFlag(3, true);  // binds the database for the cursor's life
        // Clears the flag on an exception too. The cursor is declared after this guard and so is
        // destroyed before the flag is cleared.
        struct Unbind {
            TRUVTable& table;
            ~Unbind() { table.SetUsageFlag(3, false); }
        } unbind{table};
        std::unique_ptr<TRUVCursor> cursor(table.OpenTableCursor());
        cursor->InitFieldDefs();
        // The script is finished before its first byte is written, so a failure while it is made
        // leaves out empty.
        out << cursor->GetTableSQL(TableSQLWithDropTable | TableSQLWithCreateTable | TableSQLWithIndexes |
                                       TableSQLWithData | TableSQLQuoted,
                                   nullptr);
        cursor->Close();
    } catch (const std::exception& e) {
        // What was printed goes out before the message, which keeps the two in order when both
        // streams end at one terminal.
        out.flush();
        err << e.what() << "\n";
        return 1;
    }
    out.flush();
    return 0;
}

// Runs the statements; returns the exit status.
int RunStatements(const TShellTarget& target, const std::string& text, const std::string& nullText,
                  std::ostream& out, std::ostream& err)
{
    // One database component serves all the statements, which lets a transaction span them. It is
    // opened before the text is split, so a text without statements still creates a missing file
    // and gives status 0.
    TRUVDatabase database;
    if (!OpenDatabase(database, target, err))
        return 1;
    for (const std::string& command : SplitCommandTexts(text)) {
        // Each statement gets a query of its own, so no result set or SQL text is carried into the
        // next one.
        TRUVQuery query;
        query.SetDatabaseName("ztsql");
        try {
            query.SetSQL(command);
            const std::string word = FirstWord(command);
            // Only these two beginnings open a result set. Any other command goes through ExecSQL
            // and prints at most a count.
            if (word == "SELECT" || word == "(") {
                query.Open();
                PrintResultSet(query, nullText, out);
                query.Close();
            } else {
                query.ExecSQL();
                if (word == "INSERT" || word == "UPDATE" || word == "DELETE")
                    out << "changes: " << query.RowsAffected() << "\n";
            }
        } catch (const std::exception& e) {
            // Returning here skips the remaining commands. Nothing is undone at this point, so the
            // effects of the earlier statements are left as they are.
            out.flush();
            err << e.what() << "\n";
            return 1;
        }
    }
    out.flush();
    return 0;
}

}  // namespace

// Works byte by byte, which suits UTF-8 because the bytes of its longer characters are all 128 or
// more and match no case. Escaping the backslash too keeps a real tab, printed as \t, apart from a
// backslash followed by t, printed as \\t.
std::string EscapeShellValue(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t': escaped += "\\t"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\\': escaped += "\\\\"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The dataset must be open already. The walk moves its position and leaves it at the end, and the
// dataset is not closed here.
void PrintResultSet(TDataSet& dataSet, const std::string& nullText, std::ostream& out)
{
    // Held by reference, so the field list has to stay unchanged during the walk. Names are
    // escaped like values, which gives the header line as many tabs as each row.
    const std::vector<TField*>& fields = dataSet.Fields().Items();
    for (size_t i = 0; i < fields.size(); ++i)
        out << (i > 0 ? "\t" : "") << EscapeShellValue(fields[i]->FieldName());
    out << "\n";
    // Null for a dataset of another class. Its fields are then all read through AsWideString.
    auto* engineSet = dynamic_cast<TRUVDataSet*>(&dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            TField& field = *fields[i];
            // The null text is written without escaping. With the empty default a NULL and an
            // empty string print alike.
            std::string text = nullText;
            if (!field.IsNull()) {
                const bool wideMemo = engineSet != nullptr && engineSet->IsWideMemoField(&field);
                text = EscapeShellValue(
                    utf16ToUtf8(wideMemo ? engineSet->GetWideMemoText(&field) : field.AsWideString()));
            }
            out << (i > 0 ? "\t" : "") << text;
        }
        out << "\n";
    }
}

// Printed to out for --help and to err after a wrong argument. The defaults it names have to
// follow those in TShellTarget.
std::string ShellUsage()
{
    return "Usage: ztsql [-c SQL] [-nullvalue TEXT] FILE\n"
           "       ztsql --server HOST:PORT [--server-id N] [--local-port N] [--fast]\n"
           "             [-c SQL] [-nullvalue TEXT] DATABASE\n"
           "       ztsql -dump TABLE FILE\n"
           "       ztsql --help\n"
           "\n"
           "Opens the database file FILE, creating an empty unencrypted database when it\n"
           "does not exist, and runs the SQL statements of -c, else of standard input\n"
           "(UTF-8 text), one after another, split where the engine splits commands (at\n"
           "\";\" outside quotes and comments). All statements run on one database\n"
           "connection, so a transaction (START TRANSACTION ... COMMIT) spans statements.\n"
           "\n"
           "With --server the statements run on the database DATABASE of the database\n"
           "server at HOST:PORT instead (server id --server-id, 0 by default), over one\n"
           "connection from the UDP port --local-port (12008 by default); the server\n"
           "opens DATABASE as it has it. --fast uses the short network timings of the\n"
           "test suites. Output, messages and exit statuses are those of a file.\n"
           "\n"
           "A result set prints as lines of tab-separated values, the column names first;\n"
           "NULL prints as the -nullvalue text (empty by default), and a tab, line feed,\n"
           "carriage return or backslash inside a value as \\t, \\n, \\r, \\\\.\n"
           "INSERT, UPDATE and DELETE print \"changes: N\".\n"
           "\n"
           "The first failing statement writes the engine's message (with its native\n"
           "error number) to standard error and ends ztsql with exit status 1; the\n"
           "statements before it stay done. Exit status 0: every statement ran;\n"
           "2: wrong arguments.\n"
           "\n"
           "-dump TABLE prints the SQL script that makes the table TABLE again: DROP\n"
           "TABLE, CREATE TABLE, CREATE INDEX and one INSERT per record, every name in\n"
           "backquotes. Run through ztsql into another database file, it gives a table\n"
           "with the same definitions and rows. It reads database files only: a table\n"
           "on a server gives no script, so -dump and --server cannot be used together.\n";
}

namespace {

// A whole decimal number in [low, high]; false for anything else.
bool ParseNumber(const std::string& text, int32_t low, int32_t high, int32_t& value)
{
    // from_chars accepts no leading space and no plus sign, and reports a number too large for 32
    // bits as an error. For "70x" it stops at the x, short of the end, and the text is refused.
    // The value is written only on success, so a default survives a failure.
    int32_t parsed = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, parsed);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// HOST:PORT with a host and a port of 1 to 65535.
bool ParseServerAddress(const std::string& text, std::string& host, int32_t& port)
{
    // The last colon divides the text, so a host may contain colons itself: "::1:7000" gives "::1"
    // and 7000. The host is already written when the port turns out wrong, and the caller stops in
    // that case.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = text.substr(0, colon);
    return ParseNumber(text.substr(colon + 1), 1, 65535, port);
}

}  // namespace

// Arguments are read first, then checked against each other, and only then is the input read and
// the engine started. Wrong arguments therefore cost no file and no connection.
int RunSqlShell(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    TShellTarget target;
    std::string command, nullText, dumpTable;
    // Kept apart from the text of the command, so an empty -c counts as given and the input is not
    // read.
    bool haveCommand = false, dump = false, serverOption = false;
    auto wrong = [&](const std::string& what) {
        err << "ztsql: " << what << "\n" << ShellUsage();
        return 2;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Ends the run at once, whatever follows. After an option that takes a value the same word
        // is that value, as in "-c --help".
        if (argument == "--help" || argument == "-help" || argument == "-h") {
            out << ShellUsage();
            return 0;
        }
        // A second -dump, or one without a value, fails this test and ends in the last branch as
        // an unexpected argument.
        if (argument == "-dump" && hasValue && !dump) {
            dump = true;
            dumpTable = arguments[++i];
        } else if ((argument == "-c" || argument == "-nullvalue") && hasValue) {
            (argument == "-c" ? command : nullText) = arguments[++i];
            haveCommand = haveCommand || argument == "-c";
        } else if (argument == "--server" && !target.Networked) {
            // The index moves only when a value is there, since the left side of the condition is
            // tested first.
            if (!hasValue || !ParseServerAddress(arguments[++i], target.Host, target.Port))
                return wrong("--server needs HOST:PORT with a port of 1 to 65535");
            target.Networked = true;
        } else if (argument == "--server-id" || argument == "--local-port") {
            const bool id = argument == "--server-id";
            if (!hasValue || !ParseNumber(arguments[++i], 0, id ? INT32_MAX : 65535,
                                          id ? target.ServerID : target.LocalPort))
                return wrong(argument + (id ? " needs a number of 0 or more" : " needs a port of 0 to 65535"));
            // Only noted here, because --server may still follow. The check comes after the loop.
            serverOption = true;
        } else if (argument == "--fast") {
            target.Fast = true;
            serverOption = true;
        } else if (!argument.empty() && argument[0] != '-' && target.Database.empty()) {
            // The first argument without a leading dash is the database. A second one finds the
            // name filled and is refused.
            target.Database = argument;
        } else {
            return wrong("unexpected argument '" + argument + "'");
        }
    }
    if (target.Database.empty())
        return wrong(target.Networked ? "no database of the server given" : "no database file given");
    if (serverOption && !target.Networked)
        return wrong("--server-id, --local-port and --fast need --server");
    if (dump && target.Networked)
        return wrong("-dump reads a database file; a table on a server gives no script");
    if (dump && haveCommand)
        return wrong("-dump and -c cannot be used together");
    // Reads to the end of the input before the first statement runs, so at a terminal nothing
    // happens until the input is closed.
    if (!dump && !haveCommand)
        command.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Both functions catch standard exceptions and destroy their database before they return, so
    // the engine stops with no component of theirs left.
    StartDatabaseEngine();
    const int status = dump ? DumpTable(target, dumpTable, out, err)
                            : RunStatements(target, command, nullText, out, err);
    StopDatabaseEngine();
    return status;
}

}  // namespace ruv
