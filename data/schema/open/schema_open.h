// Making a freshly connected main database ready for the program: the table
// objects are bound to its back end, the tables a local file lacks are
// created from their CREATE TABLE texts, and older structures are brought up
// to date by the twelve upgrade steps; with the database's key/value table
// dbBoss and its two accessors.
//
// Every step adds to each table exactly the columns it still lacks, probed
// table by table and column by column, so a database ends with every column
// of the schema whatever its history, and a second open runs nothing. Step 7
// (the column types) is keyed on "dbStructureVersion" instead; step 10 runs
// its type changes when DayViewEvents lacks SpareInteger.
//
// On the local engine the engine's errors reach the caller and stop the work
// at once. On a MySQL server nothing is created, the structures are read from
// the server, and an upgrade text the server refuses leaves its table as it
// was (the server's text stays on TVelmDB::LastError).
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class TVelmDB;
class TVelmDBTable;

namespace schema {

// Called once per progress step, with the step's text or an empty text.
using TOpenProgress = std::function<void(const QString& text)>;

// What PrepareTables did.
struct TPrepareReport {
    std::vector<std::string> createdTables;  // in creation order
    std::vector<int> stepsRun;               // upgrade steps, in order
    std::vector<std::string> indexesMade;    // indexes made at open, in order
};

// Steps 4-6 of opening: binds each object of tables (CreateLocalTable on a
// local database, ReadServerStructure on a server), creates the missing
// tables of a local database (stepping the progress once per schema table on
// either back end), then runs the upgrade steps that are needed and, on a
// local database, makes the indexes of IndexesMadeAtOpen its tables lack. Tables the
// caller has no object for are probed through objects of its own. Every
// object in tables is left closed, unless leaveOpen: then the objects a
// question opened (and no later change closed) stay open, for a caller
// that opens them all next. REQUIRES: db is connected.
TPrepareReport PrepareTables(TVelmDB& db, const std::vector<TVelmDBTable*>& tables, const TOpenProgress& progress,
                             bool leaveOpen = false);

// The value of key in dbBoss: with mode 1 the last row of the key wins; with
// another mode, or when db is not connected, value stays empty. A missing
// key reads empty.
void ReadDBValue(TVelmDB& db, int mode, const QString& key, QString& value);
// Writes value under key: UPDATE, then INSERT when no row was affected.
// False when db is not connected. The key travels as a parameter.
bool WriteDBValue(TVelmDB& db, const QString& key, const QString& value);

}  // namespace schema
