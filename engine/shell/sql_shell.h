// The SQL shell behind ztsql: it opens a database file (creating an empty,
// unencrypted one when the file does not exist), or with --server a
// database of a server through a networked database component, and runs
// SQL statements on it one after another, each through a query component on
// that one database component, so a transaction spans statements.
//
// Output follows the sqlite3 shell's list mode with headers on and a tab
// separator: a result set prints its column names, then one line per row;
// NULL prints as the null text; a tab, line feed, carriage return or
// backslash inside a value prints as \t, \n, \r, \\. INSERT, UPDATE and
// DELETE print "changes: N". The first failing statement writes the
// engine's message unchanged to the error stream and ends the run with
// status 1; the statements before it stay done.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class TDataSet;

namespace ruv {

// A value's text with tab, line feed, carriage return and backslash escaped.
std::string EscapeShellValue(const std::string& text);

// The open dataset's records from the first, as described above: the field
// names, then one line per record (values as UTF-8).
void PrintResultSet(TDataSet& dataSet, const std::string& nullText, std::ostream& out);

// What "ztsql --help" prints.
std::string ShellUsage();

// Runs the shell for the command-line arguments (without the program
// name): [-c SQL] [-nullvalue TEXT] FILE, the same with --server HOST:PORT
// [--server-id N] [--local-port N] [--fast] and a database of the server in
// place of FILE, -dump TABLE FILE (the table's SQL script, names quoted; a
// file only), or --help. Statements come from
// -c, else from in (UTF-8). Returns the exit status: 0 when every statement
// ran, 1 after a failing one or a database that cannot be opened, 2 for
// wrong arguments.
int RunSqlShell(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace ruv
