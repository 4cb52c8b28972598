// The plain rules behind the maintenance commands of the open local
// database: copying every table into a new database file (the backup), the
// algorithms the password dialog's cipher menu offers, the characters a
// database password may hold, and the statement that removes stored mail
// bodies no message refers to. The commands themselves, their windows and
// messages are the data module's (app/datamodule/dm_maintenance.cpp); the
// window a copy reports to stands behind TConversionProgress, as the
// conversion's does.
#pragma once

#include "app/database/old_database_conversion.h"
#include "crypto/engine/crypto_front.h"

#include <QString>

#include <functional>
#include <string>

namespace ruv {
class TRUVDatabase;
class TRUVTable;
}

// Copies every table of Source (connected; it stays open and unchanged)
// into Destination (created and connected, empty), in the order of the
// engine's table-name list: each table is recreated with its source's
// structure and indexes and gets all its rows. Before each table the window
// may ask to stop: "\nConversion aborted." then ends the error text and the
// copy. A table that cannot be copied is named in the error text ("Table
// 'X' was skipped ", with the engine's message when it raised one) and the
// next table follows. BeforeTable (tests) is called with each table's name
// before it is copied; what it throws is that table's failure. TableProgress
// gets the destination table's progress events (percent 0..100; setting
// Abort stops that table). Returns the error text, "" when every table was
// copied.
using TCopyTableProgress = std::function<void(ruv::TRUVTable& Table, bool& Abort, double Percent)>;
QString CopyDatabaseTables(ruv::TRUVDatabase& Source, ruv::TRUVDatabase& Destination, TConversionProgress& Progress,
                           const TCopyTableProgress& TableProgress = {},
                           const std::function<void(const QString& Table)>& BeforeTable = {});

// The same copy made at once from Source's pages as they are stored, when a
// database created with Destination's settings (Destination itself is not
// used otherwise) would store them alike: FileName gets the committed
// state of every table, indexes and counters included (not yet synced:
// CommitPartialFile does). The window shows "Copying", the share of pages copied on
// its first bar (a few times a second, and once the last page is copied)
// and every table done at the end; its cancel stops the copy with
// "\nConversion aborted." in Errors. False (Errors untouched) when the
// copy cannot or could not be made this way: FileName then holds nothing
// usable and the table-by-table copy is the way.
bool CopyDatabasePages(ruv::TRUVDatabase& Source, const ruv::TRUVDatabase& Destination, const std::string& FileName,
                       TConversionProgress& Progress, QString& Errors);

// The cipher menu's number (the chooser's tag: 0..4 and 6..12) as the
// engine's algorithm; craNone for any other number.
ruv::TRUVCryptoAlgorithm CipherOfMenuNumber(int Number);

// The database password is handed to the engine as Windows-1252 bytes: the
// characters of Password that have no such byte, each once, in the order
// they first appear ("" when every character has one).
QString CharactersWithoutAnsiByte(const QString& Password);

// Deletes every EmailBody row whose id no EmailList row holds in BodyId,
// whatever the body's size; a message without a body (BodyId empty) keeps
// no body alive and stops nothing from going.
extern const char* const kDeleteOrphanedBodiesSQL;
