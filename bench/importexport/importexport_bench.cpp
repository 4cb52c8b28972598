// Exporting 100,000 contacts to a CSV file: the wizard's export of every
// contact (the query of all columns, each column's display text quoted, the
// file written) beside SQLite reading the same rows of a table with the
// same columns and writing every value quoted with a plain QTextStream.
// Importing a CSV file of 100,000 contact lines: the CSV import's reading
// and writing of every line as a contact (the file read in blocks, each
// line parsed, the lists, FileAs and FullName built, the record posted)
// beside SQLite inserting the same parsed values into a table of the same
// columns in one transaction. Importing a mailbox file of 10,000 messages:
// the wizard's mailbox import (each message read, parsed, stored with its
// list row and counted in its folder) beside the mbox reader reading the
// same messages and SQLite inserting their raw bytes in one transaction.
// The counter "ratio" is ours / the anchor's.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/core/index_manager.h"
#include "engine/storage/pages.h"
#include "app/csv/csv_line_reader.h"
#include "app/csv/csv_row_writer.h"
#include "platform/mime/mbox.h"
#include "tools/importexport/file_export.h"
#include "sections/mail/import/mail_file_import.h"
#include "tools/importexport/record_scope.h"
#include "tools/importexport/wizard_rules.h"

#include <QFile>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

// Both contact benchmarks use this count for filling, for the checks on each run and for their
// counters, so the two sides stay equal when it changes.
const int kRows = bench::Sized(100000, 500);

// The text columns both sides fill, by row number.
struct TFilled {
    // The name serves both INSERT statements and, behind a colon, as our parameter name, so it
    // must be a column of Contacts that can also be written as a bare identifier.
    const char* Column;
    // A plain function pointer, so the lambdas below cannot capture anything: a value depends on
    // the row number alone, and both sides get the same text.
    std::string (*Value)(int);
};
// FileAs holds quotes and a comma, so an export has to double quotes in each filled row. Company
// names repeat after 97 rows: row 100 gets "Company 3". The order here is also the order of the
// anchor's numbered placeholders.
const TFilled kFilled[] = {
    {"FileAs", [](int n) { return "Person \"" + std::to_string(n) + "\", Esq."; }},
    {"CompanyName", [](int n) { return "Company " + std::to_string(n % 97); }},
    {"PrimaryEmailAddress", [](int n) { return "p" + std::to_string(n) + "@example.org"; }},
    {"PrimaryTelephoneNumber", [](int n) { return "555 " + std::to_string(n); }},
    {"BusinessAddressCity", [](int) { return std::string("Port Velm"); }},
};

// Copies the column list of our Contacts table into the anchor, fills both tables with the same
// rows, then has each side write its own CSV file. The filling and the preparing of statements
// come before SideBySide, so the two lambdas hold only the export work.
void BM_ExportContactsToCsv(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    module->StartAdministratorSession();
    // The anchor's table has every column of ours, as text.
    std::vector<std::string> columns;
    {
        // Only the field names are wanted, so the filter on id -1 keeps contact rows out of the
        // result. The enclosing block destroys the query before the inserts begin.
        TVelmDBQuery shape(module->Zentv.get());
        shape.GetSQL()->SetText("SELECT * FROM Contacts WHERE id = -1");
        shape.Open();
        for (int i = 0; i < shape.GetFieldCount(); ++i)
            columns.push_back(shape.GetFieldName(i));
    }
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    std::string create = "CREATE TABLE Contacts (";
    // Columns id and Folder would give "(id INTEGER PRIMARY KEY, Folder TEXT". An INTEGER PRIMARY
    // KEY is SQLite's row id, which it assigns itself, so the inserts below can leave id out.
    for (size_t i = 0; i < columns.size(); ++i)
        create += (i ? ", " : "") + columns[i] + (columns[i] == "id" ? " INTEGER PRIMARY KEY" : " TEXT");
    anchor.Exec(create + ")");
    std::string ours = "INSERT INTO Contacts (Folder";
    std::string theirs = "INSERT INTO Contacts (Folder";
    std::string oursValues = ") VALUES (1";
    std::string theirsValues = ") VALUES (1";
    // SQLite numbers its parameters from 1. The five filled columns give "VALUES (1, ?1, ?2, ?3,
    // ?4, ?5)", where the leading 1 is the fixed Folder value; our statement has named parameters
    // in the same places.
    int index = 1;
    for (const TFilled& filled : kFilled) {
        ours += std::string(", ") + filled.Column;
        theirs += std::string(", ") + filled.Column;
        oursValues += std::string(", :") + filled.Column;
        theirsValues += ", ?" + std::to_string(index++);
    }
    TVelmDBQuery insert(module->Zentv.get());
    insert.GetSQL()->SetText(ours + oursValues + ")");
    sqlite3_stmt* anchorInsert = anchor.Prepare(theirs + theirsValues + ")");
    bench::FillBothSides(*module, anchor, kRows, [&](int n) {
        // Restarts for each row, since the anchor's values are bound by position while ours are
        // found by name. Both loops over kFilled must keep the same order for ?1 to stay FileAs.
        int at = 1;
        for (const TFilled& filled : kFilled) {
            const std::string value = filled.Value(n);
            insert.ParamByName(filled.Column).SetAsWideString(QString::fromStdString(value).toStdU16String());
            bench::BindText(anchorInsert, at++, value);
        }
        insert.ExecSQL();
        bench::StepAndReset(anchorInsert);
    });
    // SQLite cannot fully close a connection that still has unfinalized statements, so this must
    // happen before the anchor goes out of scope.
    sqlite3_finalize(anchorInsert);

    const TExportKind& contacts = *ExportKindOfStep(62);
    const TRecordScope scope(*module->Zentv, contacts, ExportViewerOf(*module));
    const QString ourFile = QString::fromStdString(bench.folder.File("ours.csv"));
    const QString theirFile = QString::fromStdString(bench.folder.File("theirs.csv"));
    // Prepared once and used by each run of the yardstick, which resets it at its end. The
    // statement must therefore live until SideBySide has returned.
    sqlite3_stmt* select = anchor.Prepare("SELECT * FROM Contacts");
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        QFile file(ourFile);
                        // Truncating makes a later iteration write a fresh file instead of leaving
                        // old bytes behind. The file closes when the lambda ends, so writing out
                        // its buffer belongs to the run; the yardstick does the same.
                        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                        if (ExportTableToCsv(*module->Zentv, contacts, {}, scope, file) != kRows)
                            state.SkipWithError("the export did not write every contact");
                    },
                .yardstick =
                    [&] {
                        QFile file(theirFile);
                        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                        QTextStream out(&file);
                        const int count = sqlite3_column_count(select);
                        // Takes the text by value because replace changes it in place. A value a"b
                        // becomes "a""b", and an empty or null string becomes a pair of quotes.
                        const auto quoted = [](QString Text) {
                            return QLatin1Char('"') + Text.replace(QLatin1String("\""), QLatin1String("\"\"")) +
                                   QLatin1Char('"');
                        };
                        for (int i = 0; i < count; ++i)
                            out << (i ? "," : "") << quoted(QString::fromUtf8(sqlite3_column_name(select, i)));
                        out << "\r\n";
                        int rows = 0;
                        while (sqlite3_step(select) == SQLITE_ROW) {
                            for (int i = 0; i < count; ++i) {
                                // SQLite returns a null pointer for a NULL value, which is what
                                // the columns outside the INSERT hold, hence the test before
                                // fromUtf8. The pointer is valid only until the statement moves
                                // on, so the text is converted at once.
                                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, i));
                                out << (i ? "," : "") << quoted(text ? QString::fromUtf8(text) : QString());
                            }
                            out << "\r\n";
                            ++rows;
                        }
                        // Rewinds the statement so that the next iteration reads from the first
                        // row again.
                        sqlite3_reset(select);
                        // The text stream has a buffer of its own; this hands the rest to the
                        // file, which writes it out on closing.
                        out.flush();
                        if (rows != kRows)
                            state.SkipWithError("SQLite did not read every contact");
                    }});
    sqlite3_finalize(select);
    state.counters["contacts"] = kRows;
    state.counters["columns"] = double(columns.size());
}
// With manual time the library reports what is given to SetIterationTime instead of its own clock;
// that is left to SideBySide, which receives the state. The fixed count keeps the library from
// choosing how often to repeat the run.
BENCHMARK(BM_ExportContactsToCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The CSV file's columns and the Contacts fields they feed.
const std::pair<const char*, const char*> kImported[] = {
    {"Last", "LastName"},   {"First", "FirstName"},          {"Company", "CompanyName"},
    {"Mail", "EmailAddresses"}, {"Phone", "TelephoneNumbers"}, {"Town", "BusinessAddressCity"},
};

// Writes one CSV file, parses it once for the anchor, then imports it anew in each iteration.
// Nothing here clears the tables between iterations, so the second import adds its contacts to
// those of the first, on both sides alike.
void BM_ImportContactsFromCsv(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    module->StartAdministratorSession();
    const QString csv = QString::fromStdString(bench.folder.File("contacts.csv"));
    {
        // The block closes the file, and so writes out its buffer, before the readers below open
        // it.
        QFile file(csv);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray text;
        // The text is empty only before the first header, so the commas fall between names:
        // "Last,First,Company,Mail,Phone,Town".
        for (const auto& [header, field] : kImported)
            text += QByteArray(text.isEmpty() ? "" : ",") + header;
        text += "\r\n";
        for (int n = 0; n < kRows; ++n) {
            text += "Last" + QByteArray::number(n) + ",First " + QByteArray::number(n % 313) + ",\"Company, " +
                    QByteArray::number(n % 97) + "\",p" + QByteArray::number(n) + "@example.org,555 " +
                    QByteArray::number(n) + ",Port Velm\r\n";
            // Written out in pieces of a little over 1 MiB (1 << 20 = 1,048,576 bytes), so the
            // whole file need not be held in memory.
            if (text.size() > (1 << 20)) {
                file.write(text);
                text.clear();
            }
        }
        // Writes what is left since the last piece. With 500 rows the limit above is not reached,
        // and this one call writes the whole file.
        file.write(text);
    }
    // The anchor gets the values as the reader parsed them.
    std::vector<std::vector<QString>> parsed;
    {
        QFile file(csv);
        file.open(QIODevice::ReadOnly);
        // Parsing here, ahead of the runs, keeps it out of the yardstick, while our side parses
        // the file again in each run. The callback copies the values, so they outlast the reader.
        TCsvLineReader reader(QStringLiteral(","), TCsvEncoding::Utf8,
                              [&parsed](const std::vector<QString>& Values) { parsed.push_back(Values); });
        const QByteArray bytes = file.readAll();
        reader.Feed(bytes.constData(), bytes.size());
        reader.Finish();
    }
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    // Besides the imported fields the table has columns that the anchor's INSERT does not name;
    // those stay NULL, and SQLite assigns id.
    std::string create = "CREATE TABLE Contacts (id INTEGER PRIMARY KEY, Folder INTEGER, EntryID TEXT, FileAs TEXT, "
                         "FullName TEXT, CreationTime REAL, PrimaryTelephoneNumber TEXT, PrimaryEmailAddress TEXT";
    for (const auto& [header, field] : kImported)
        create += std::string(", ") + field + " TEXT";
    anchor.Exec(create + ")");
    std::string insertText = "INSERT INTO Contacts (Folder";
    std::string values = ") VALUES (1";
    // Placeholder ?1 belongs to the first entry of kImported, ?2 to the second and so on, which is
    // the order of the values in a CSV line.
    int bound = 1;
    for (const auto& [header, field] : kImported) {
        insertText += std::string(", ") + field;
        values += ", ?" + std::to_string(bound++);
    }
    sqlite3_stmt* insert = anchor.Prepare(insertText + values + ")");
    const int folder = module->AddFolder(0, 600, QString(), 0, 0, 0, QStringLiteral("Contacts"));
    // Each target pairs a position in the line with its header and field. The positions are right
    // because the file's header was written from the same array in the same order.
    std::vector<TCsvTarget> targets;
    for (int i = 0; i < int(std::size(kImported)); ++i)
        targets.push_back({i, QString::fromLatin1(kImported[i].first), QString::fromLatin1(kImported[i].second)});
    // These totals grow with the process, so they are noted after the setup and subtracted at the
    // end; what the setup added does not count.
    const uint64_t spilledBefore = TRUVPageManager::PagesSpilledInProcess();
    const uint64_t reloadedBefore = TRUVPageManager::PagesReloadedInProcess();
    const uint64_t heldBefore = TRUVBaseIndexManager::KeysHeldInProcess();
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        QFile file(csv);
                        file.open(QIODevice::ReadOnly);
                        const TCsvEncoding encoding = DetectCsvEncoding(file);
                        // Detection works on the same open file and may move its position. Reading
                        // has to begin at the start again, or the first lines would be missed.
                        file.seek(0);
                        // Declared before the reader, whose callback keeps a reference to it, so
                        // it is destroyed after the reader. A new writer for each run also lets
                        // Count be compared with kRows.
                        TCsvRowWriter writer(*module, *module->Contacts, folder, QString(), targets);
                        TCsvLineReader reader(QStringLiteral(","), encoding,
                                              [&writer](const std::vector<QString>& Values) { writer.WriteLine(Values); });
                        while (!file.atEnd()) {
                            // The lines here are well under 100 bytes, so a block holds hundreds
                            // of them and usually ends in the middle of one. The reader must carry
                            // the unfinished part over to the next Feed.
                            const QByteArray block = file.read(32025);
                            reader.Feed(block.constData(), block.size());
                        }
                        // The reader finishes first: a line it still holds can only reach the
                        // writer while the writer is open. Count is read after both.
                        reader.Finish();
                        writer.Finish();
                        if (writer.Count() != kRows)
                            state.SkipWithError("the import did not add every contact");
                    },
                .yardstick =
                    [&] {
                        // Without an open transaction SQLite would commit each insert on its own,
                        // and the commits would dominate the time.
                        anchor.Exec("BEGIN");
                        for (const std::vector<QString>& row : parsed) {
                            // Value i goes to placeholder i + 1: the company, at index 2, is bound
                            // to ?3, the CompanyName column.
                            for (int i = 0; i < int(row.size()); ++i)
                                bench::BindText(insert, i + 1, row[size_t(i)].toStdString());
                            bench::StepAndReset(insert);
                        }
                        anchor.Exec("COMMIT");
                    }});
    sqlite3_finalize(insert);
    state.counters["lines"] = kRows;
    // Pages a transaction let out of memory and read back, and index keys
    // held back for a sorted insert, per import.
    const double runs = double(std::max<int64_t>(state.iterations(), 1));
    // The totals are subtracted as integers before the conversion, then divided by the iterations:
    // 300 pages spilled over two imports show as 150.
    state.counters["spilled"] = double(TRUVPageManager::PagesSpilledInProcess() - spilledBefore) / runs;
    state.counters["reloaded"] = double(TRUVPageManager::PagesReloadedInProcess() - reloadedBefore) / runs;
    state.counters["held"] = double(TRUVBaseIndexManager::KeysHeldInProcess() - heldBefore) / runs;
}
BENCHMARK(BM_ImportContactsFromCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

const int kMessages = bench::Sized(10000, 50);

// Writes the mailbox file once and imports it in each iteration into the same folder. As nothing
// here empties that folder, the count check also demands that messages already stored by the first
// run are stored again.
void BM_ImportMailboxFile(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    module->StartAdministratorSession();
    const QString mailbox = QString::fromStdString(bench.folder.File("messages.mbx"));
    {
        QFile file(mailbox);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        MboxWriter writer(file);
        for (int n = 0; n < kMessages; ++n) {
            // Senders repeat after 211 messages, so message 250 comes from sender39, while subject
            // and Message-ID differ for each message. The empty line at the end separates the
            // headers from the body.
            QByteArray message = "From: sender" + QByteArray::number(n % 211) + "@example.org\r\nTo: me@example.org\r\n"
                                 "Subject: Message number " + QByteArray::number(n) + "\r\nDate: Thu, 10 Dec 2026 12:00:00 "
                                 "+0000\r\nMessage-ID: <" + QByteArray::number(n) + "@example.org>\r\n\r\n";
            for (int line = 0; line < 20; ++line)
                message += "Line " + QByteArray::number(line) + " of a message body of ordinary length.\r\n";
            // The times handed to the writer rise by one from message to message.
            writer.write(message, 1797000000 + n, "sender@example.org");
        }
    }
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE EmailBody (id INTEGER PRIMARY KEY, Body BLOB)");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO EmailBody (Body) VALUES (?1)");
    const int top = module->AddFolder(0, 1300, QString(), 0, 0, 0, QStringLiteral("Mail"));
    const int folder = module->AddFolder(top, 1301, QString(), 1, 0, 0, QStringLiteral("Imported"));
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        QFile file(mailbox);
                        file.open(QIODevice::ReadOnly);
                        if (ImportMailboxMessages(*module, folder, file).Stored != kMessages)
                            state.SkipWithError("the import did not store every message");
                    },
                .yardstick =
                    [&] {
                        QFile file(mailbox);
                        file.open(QIODevice::ReadOnly);
                        MboxReader reader(file);
                        // One message object is refilled by each call of next, which returns false
                        // when the mailbox is exhausted.
                        MboxMessage message;
                        int count = 0;
                        anchor.Exec("BEGIN");
                        while (reader.next(message)) {
                            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the
                            // next read may overwrite the message. That copy is part of the
                            // yardstick's time.
                            sqlite3_bind_blob(insert, 1, message.bytes.constData(), int(message.bytes.size()),
                                              SQLITE_TRANSIENT);
                            bench::StepAndReset(insert);
                            ++count;
                        }
                        anchor.Exec("COMMIT");
                        if (count != kMessages)
                            state.SkipWithError("the mbox reader did not read every message");
                    }});
    sqlite3_finalize(insert);
    state.counters["messages"] = kMessages;
}
BENCHMARK(BM_ImportMailboxFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv
