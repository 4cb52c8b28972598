// The export of records to files: a table's rows as a CSV file, and mail
// messages as one file of raw messages, plainly one after another or in
// the mbox form. The wizard's export page says which records go (a folder,
// all the user may see, or the ids of the section list's selected or shown
// rows) and where; these functions read them through the data front and
// write a device, so the tests and the benchmark run them without a
// window.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;
class TRecordScope;
class TVelmDB;
struct TExportKind;

struct TExportRange {
    enum class TMode { Folder, All, Ids };
    TMode Mode = TMode::All;
    // Folder: the folder id; for appointments the resource's ResourceID.
    int FolderId = 0;
    QString ResourceID;
    // Ids: the records' ids (the list's selected or shown rows, in list order).
    std::vector<int> Ids;
};

// Called with the position and the maximum as the export goes on.
using TExportProgress = std::function<void(int Position, int Maximum)>;

// One CSV value: enclosed in double quotes, each inner quote doubled.
QByteArray CsvQuoted(const QString& Value);
// The same appended to Out.
void AppendCsvQuoted(QByteArray& Out, const QString& Value);

// The columns a CSV export of Table leaves out: a user's password hash,
// permission block and folder list never leave the database.
bool IsWithheldColumn(const char* Table, const QString& Column);

// Writes the kind's records of Range that Scope lets through (Scope only
// counts for the All mode) to Out: a header of the column names, then one
// line per row of every column's display text; values quoted, "," between
// them, CR LF after each line, UTF-8 without a byte-order mark. Rows come in
// the order the database returns them. The number of rows written. The
// engine's errors reach the caller; a refused write throws
// std::runtime_error with the device's reason.
int ExportTableToCsv(TVelmDB& Database, const TExportKind& Kind, const TExportRange& Range,
                     const TRecordScope& Scope, QIODevice& Out, const TExportProgress& Progress = {});

// The number of records the All mode would write.
int CountScopedRecords(TVelmDB& Database, const TExportKind& Kind, const TRecordScope& Scope);

// The ids of the mail messages of Range in the order they go into the file:
// the given ids (those above 0) for Ids, else the folder's or every visible
// message in id order.
std::vector<int> MessageIdsOfRange(TVelmDB& Database, const TExportKind& Kind, const TExportRange& Range,
                                   const TRecordScope& Scope);

enum class TMailFileFormat { Eml = 1, Mbox = 2 };
// Writes each message's stored raw text as it is: for Eml one after another,
// each followed by CR LF; for Mbox each behind a "From - <date>" line of its
// received date, its "From " lines quoted (mboxrd). Ids without a message
// are passed over. The number of messages written. A refused write throws
// std::runtime_error with the device's reason.
int ExportMessages(TVelmDB& Database, const std::vector<int>& Ids, TMailFileFormat Format, QIODevice& Out,
                   const TExportProgress& Progress = {});
