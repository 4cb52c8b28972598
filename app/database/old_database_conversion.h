// Converting a database of the oldest version (read through the older
// engine) into a new file of the current format: the 18 tables that
// version held are imported, widened to the current text types, given their
// old indexes and repaired; the tables the old version lacked are created;
// the old file is opened read-only and never changes. The window that shows
// the work is the caller's, behind TConversionProgress.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ruv {
class TRUVDatabase;
namespace legacy {
class TvelmDatabase;
}
}

// What the conversion shows and asks while it runs.
class TConversionProgress {
public:
    virtual ~TConversionProgress() = default;
    // The current step ("Adding Contacts", ...).
    virtual void Step(const QString& Text) = 0;
    // The current table's percentage.
    virtual void TablePercent(int Percent) = 0;
    // The tables done of Total.
    virtual void TablesDone(int Done, int Total) = 0;
    // Lets pending window messages run; True when the user asked to stop.
    virtual bool CancelRequested() = 0;
};

// Runs EachTable over Names in order, counting them on Progress, and stops
// before the next table with "Conversion aborted." when the user asks to.
// EachTable adds its own errors; the text of all of them is returned.
QString ForEachTable(const std::vector<std::string>& Names, TConversionProgress& Progress,
                     const std::function<void(const std::string& Name, QString& Errors)>& EachTable);

// The tables a version-1 database held that are converted, in no order.
const QStringList& ConvertedTableNames();

// Converts every table of Old (connected, read-only) into New (created and
// connected, empty). Returns the error text ("" when everything worked).
// "Conversion aborted." ends it when the user asks to stop.
QString ConvertTables(ruv::legacy::TvelmDatabase& Old, ruv::TRUVDatabase& New, TConversionProgress& Progress);

// The SQL text that creates the tables a version-1 database lacked (dbBoss,
// Bookmarks, Vault, TaskEvents, EMailRules, EmailAccounts, EmailList,
// EmailBody) with their indexes, as that version's successor made them.
std::string FinalisingCreateText();

// The finalising step on New: FinalisingCreateText, then every
// DayViewEvents row copied into TaskEvents and each kept only where it
// belongs (EventKind 0 appointments, 1 tasks). "" when it worked, else
// "Unable to finalize conversion." and a line break.
QString FinaliseConversion(ruv::TRUVDatabase& New);

// Brings the converted file at FileName (closed; enciphered under Password
// when that is not empty) to the current structure as its first open would:
// the missing tables created and every upgrade step run. The conversion is
// complete only for a file that opens. "" when it worked, else "Unable to
// prepare the new database's tables: " with the engine's text and a line
// break.
QString PrepareConvertedTables(const std::string& FileName, std::string_view Password);
