// The SQL shell's runner and result printer.
#include "engine/shell/sql_shell.h"

#include "engine/components/database.h"
#include "engine/components/dataset.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/cursor.h"
#include "engine/sql/lexer.h"
#include "base/codepage/codepage.h"
#include "base/dataset/dataset.h"
#include "base/dataset/fields.h"

#include <cctype>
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
            const size_t end = command.find('\n', i);
            i = end == std::string::npos ? command.size() : end + 1;
            continue;
        }
        if (command.compare(i, 2, "/*") == 0) {
            const size_t end = command.find("*/", i + 2);
            i = end == std::string::npos ? command.size() : end + 2;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(command[i])))
            break;
        ++i;
    }
    if (i < command.size() && command[i] == '(')
        return "(";
    std::string word;
    while (i < command.size() && std::isalpha(static_cast<unsigned char>(command[i])))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(command[i++])));
    return word;
}

// Opens (creating when missing) the database file as "ztsql"; false after
// writing the failure to err.
bool OpenDatabase(TRUVDatabase& database, const std::string& file, std::ostream& err)
{
    database.SetDatabaseName("ztsql");
    database.SetDatabaseFileName(file);
    try {
        if (!database.DatabaseExists())
            database.CreateDatabase();
        database.Open();
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return false;
    }
    return true;
}

// Prints the table's script; returns the exit status.
int DumpTable(const std::string& file, const std::string& tableName, std::ostream& out, std::ostream& err)
{
    TRUVDatabase database;
    if (!OpenDatabase(database, file, err))
        return 1;
    try {
        TRUVTable table;
        table.SetDatabaseName("ztsql");
        table.SetTableName(tableName);
        table.SetUsageFlag(3, true);  // binds the database for the cursor's life
        struct Unbind {
            TRUVTable& table;
            ~Unbind() { table.SetUsageFlag(3, false); }
        } unbind{table};
        std::unique_ptr<TRUVCursor> cursor(table.OpenTableCursor());
        cursor->InitFieldDefs();
        out << cursor->GetTableSQL(TableSQLWithDropTable | TableSQLWithCreateTable | TableSQLWithIndexes |
                                       TableSQLWithData | TableSQLQuoted,
                                   nullptr);
        cursor->Close();
    } catch (const std::exception& e) {
        out.flush();
        err << e.what() << "\n";
        return 1;
    }
    out.flush();
    return 0;
}

// Runs the statements; returns the exit status.
int RunStatements(const std::string& file, const std::string& text, const std::string& nullText, std::ostream& out,
                  std::ostream& err)
{
    TRUVDatabase database;
    if (!OpenDatabase(database, file, err))
        return 1;
    for (const std::string& command : SplitCommandTexts(text)) {
        TRUVQuery query;
        query.SetDatabaseName("ztsql");
        try {
            query.SetSQL(command);
            const std::string word = FirstWord(command);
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
            out.flush();
            err << e.what() << "\n";
            return 1;
        }
    }
    out.flush();
    return 0;
}

}  // namespace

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

void PrintResultSet(TDataSet& dataSet, const std::string& nullText, std::ostream& out)
{
    const std::vector<TField*>& fields = dataSet.Fields().Items();
    for (size_t i = 0; i < fields.size(); ++i)
        out << (i > 0 ? "\t" : "") << EscapeShellValue(fields[i]->FieldName());
    out << "\n";
    auto* engineSet = dynamic_cast<TRUVDataSet*>(&dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            TField& field = *fields[i];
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

std::string ShellUsage()
{
    return "Usage: ztsql [-c SQL] [-nullvalue TEXT] FILE\n"
           "       ztsql -dump TABLE FILE\n"
           "       ztsql --help\n"
           "\n"
           "Opens the database file FILE, creating an empty unencrypted database when it\n"
           "does not exist, and runs the SQL statements of -c, else of standard input\n"
           "(UTF-8 text), one after another, split where the engine splits commands (at\n"
           "\";\" outside quotes and comments). All statements run on one database\n"
           "connection, so a transaction (START TRANSACTION ... COMMIT) spans statements.\n"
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
           "with the same definitions and rows.\n";
}

int RunSqlShell(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    std::string file, command, nullText, dumpTable;
    bool haveCommand = false, dump = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-help" || argument == "-h") {
            out << ShellUsage();
            return 0;
        }
        if (argument == "-dump" && i + 1 < arguments.size() && !dump) {
            dump = true;
            dumpTable = arguments[++i];
        } else if ((argument == "-c" || argument == "-nullvalue") && i + 1 < arguments.size()) {
            (argument == "-c" ? command : nullText) = arguments[++i];
            haveCommand = haveCommand || argument == "-c";
        } else if (!argument.empty() && argument[0] != '-' && file.empty()) {
            file = argument;
        } else {
            err << "ztsql: unexpected argument '" << argument << "'\n" << ShellUsage();
            return 2;
        }
    }
    if (file.empty()) {
        err << "ztsql: no database file given\n" << ShellUsage();
        return 2;
    }
    if (dump && haveCommand) {
        err << "ztsql: -dump and -c cannot be used together\n" << ShellUsage();
        return 2;
    }
    if (dump) {
        StartDatabaseEngine();
        const int status = DumpTable(file, dumpTable, out, err);
        StopDatabaseEngine();
        return status;
    }
    if (!haveCommand)
        command.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    StartDatabaseEngine();
    const int status = RunStatements(file, command, nullText, out, err);
    StopDatabaseEngine();
    return status;
}

}  // namespace ruv
