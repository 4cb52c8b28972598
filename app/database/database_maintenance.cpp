// The rules behind the maintenance commands (see database_maintenance.h).
#include "app/database/database_maintenance.h"

#include "engine/components/database.h"
#include "engine/components/table.h"
#include "base/codepage/codepage.h"

#include <QElapsedTimer>
#include <QStringList>

#include <array>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// Copies a database in one of two ways, and holds the small rules for ciphers, passwords and
// orphaned mail bodies. The table copy runs each table through ForEachTable, which handles
// cancelling and gathers the error text, so one failing table does not end the run. The page copy
// moves everything in one call and returns false when the caller has to use the table copy
// instead. Both report to the same TConversionProgress.
QString copyLogText(const std::string& bytes) { return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size())); }

// The text ends in a space because the engine's message, if there is one, is put straight after
// it.
QString skippedTable(const QString& table) { return QStringLiteral("Table '%1' was skipped ").arg(table); }

}  // namespace

QString CopyDatabaseTables(ruv::TRUVDatabase& Source, ruv::TRUVDatabase& Destination, TConversionProgress& Progress,
                           const TCopyTableProgress& TableProgress,
                           const std::function<void(const QString& Table)>& BeforeTable)
{
    std::vector<std::string> names;
    Source.GetTableNames(&names);
    return ForEachTable(names, Progress, [&](const std::string& name, QString& errors) {
        const QString tableName = copyLogText(name);
        // The source is read beside the data module's own table objects,
        // which stay open on it, so it cannot be taken exclusively.
        ruv::TRUVTable source;
        ruv::TRUVTable destination;
        try {
            Progress.Step(QStringLiteral("Adding ") + tableName);
            // Called inside the try, so an exception from it is reported like a failure of the
            // engine and the next table still gets its turn.
            if (BeforeTable)
                BeforeTable(tableName);
            source.SetSessionName(Source.SessionName());
            source.SetDatabaseName(Source.DatabaseName());
            source.SetInMemory(false);
            source.SetReadOnly(false);
            source.SetTableName(name);
            source.Open();
            destination.SetSessionName(Destination.SessionName());
            destination.SetDatabaseName(Destination.DatabaseName());
            destination.SetInMemory(false);
            destination.SetReadOnly(false);
            destination.SetExclusive(true);
            destination.MemoryTableAllocBy = 1000;
            destination.SetTableName(name);
            // The handler keeps references to TableProgress and destination. Both outlast it,
            // since the handler belongs to destination, which ends with this table's turn.
            if (TableProgress)
                destination.OnProgress = [&TableProgress, &destination](TComponent&, int32_t percent,
                                                                        ruv::TRUVTableOperation, bool& abort) {
                    TableProgress(destination, abort, double(percent));
                };
            std::string log;
            // Stays false when the source did not become active; log is then empty and the report
            // holds only the table's name.
            bool copied = false;
            if (source.Active()) {
                Progress.Step(QStringLiteral("Copying ") + tableName);
                copied = destination.ImportTable(source, log);
            }
            if (!copied)
                errors += skippedTable(tableName) + copyLogText(log).trimmed() + QLatin1Char('\n');
        } catch (const std::exception& e) {
            // A table that fails must never look copied: the report names it.
            errors += skippedTable(tableName) + copyLogText(e.what()).trimmed() + QLatin1Char('\n');
        }
        // Closing has its own try because an exception leaving this function would end
        // ForEachTable's loop and lose the errors gathered so far. By now the table's result is
        // settled, so a failed close changes nothing in the report.
        try {
            source.Close();
        } catch (const std::exception&) {
        }
    });
}

bool CopyDatabasePages(ruv::TRUVDatabase& Source, const ruv::TRUVDatabase& Destination, const std::string& FileName,
                       TConversionProgress& Progress, QString& Errors)
{
    try {
        if (!Source.CanCopyPagesFor(Destination))
            return false;
    } catch (const std::exception&) {
        // Nothing has been reported or written at this point, so the caller can start the table
        // copy as if this one had not been tried.
        return false;
    }
    // The pages of every table move in one piece of work: the overall bar
    // goes from empty to full as with the tables counted, without a read of
    // the table list.
    const int total = 1;
    Progress.TablesDone(0, total);
    // A cancel returns true, not false: false would send the caller on to the table copy, which
    // the user has just declined.
    if (Progress.CancelRequested()) {
        Errors += QStringLiteral("\nConversion aborted.");
        return true;
    }
    Progress.Step(QStringLiteral("Copying"));
    // The window is asked a few times a second: each question lets its
    // messages run, which costs more than a run of pages does.
    QElapsedTimer asked;
    asked.start();
    bool cancelled = false;
    bool copied = false;
    try {
        copied = Source.CopyPagesTo(FileName, [&](double percent) {
            // Returning true lets the copy go on. At 40 percent, 20 ms after the last question,
            // the window is left alone; at 60 ms it is asked. A report of 100 percent passes
            // whatever the time, so the end is shown.
            if (percent < 100 && asked.elapsed() < 50)
                return true;
            // Restarts the clock, so the 50 ms count from this question and not from the start of
            // the copy.
            asked.start();
            Progress.TablePercent(int(percent));
            cancelled = Progress.CancelRequested();
            return !cancelled;
        });
    } catch (const std::exception&) {
        return false;
    }
    // Tested before copied: a copy stopped by the user must count as handled, whatever CopyPagesTo
    // returned for it.
    if (cancelled) {
        Errors += QStringLiteral("\nConversion aborted.");
        return true;
    }
    if (!copied)
        return false;
    Progress.TablePercent(100);
    Progress.TablesDone(total, total);
    return true;
}

// The menu numbers have a gap at 5, so they are looked up in pairs and not used as an index; 5, -1
// and 13 all run through the list to craNone.
ruv::TRUVCryptoAlgorithm CipherOfMenuNumber(int Number)
{
    static constexpr std::array<std::pair<int, ruv::TRUVCryptoAlgorithm>, 12> ciphers{{
        {0, ruv::craRijndael_128},
        {1, ruv::craRijndael_256},
        {2, ruv::craBlowfish},
        {3, ruv::craTwofish_128},
        {4, ruv::craTwofish_256},
        {6, ruv::craSquare},
        {7, ruv::craDES_Single_8},
        {8, ruv::craDES_Double_8},
        {9, ruv::craDES_Double_16},
        {10, ruv::craDES_Triple_8},
        {11, ruv::craDES_Triple_16},
        {12, ruv::craDES_Triple_24},
    }};
    for (const auto& [number, cipher] : ciphers)
        if (number == Number)
            return cipher;
    return ruv::craNone;
}

QString CharactersWithoutAnsiByte(const QString& Password)
{
    QString missing;
    // Walks whole code points, so a character stored as a surrogate pair is tested and reported as
    // one and not as two halves.
    for (const char32_t character : Password.toUcs4()) {
        const QString one = QString::fromUcs4(&character, 1);
        // The conversion answers '?' for a character it has no byte for, so a real question mark
        // in the password has to be let through by name. With "a?пп" only "п" is added, and its
        // second occurrence is stopped by the contains test.
        if (character != U'?' && unicodeToAnsiChar(character) == '?' && !missing.contains(one))
            missing += one;
    }
    return missing;
}

// The IS NOT NULL matters: in SQL, NOT IN against a list holding a NULL is never true, so a single
// message without a body would keep every orphan in place.
const char* const kDeleteOrphanedBodiesSQL =
    "DELETE FROM EmailBody WHERE id NOT IN (SELECT BodyId FROM EmailList WHERE BodyId IS NOT NULL)";
