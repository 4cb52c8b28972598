// Writing the lines of a CSV file as new records of one of the tables the
// import knows (Contacts, TaskEvents, DayViewEvents, Bookmarks, Vault,
// Resources, FinanceTrans): each mapped column converted by the type of the
// target column as the data front reports it, the table's defaults first,
// and for contacts the telephone, mail and URL lists, FileAs and FullName
// built from the row.
//
// Secret columns (the vault's, the bookmarks' and the resources' passwords)
// are written only through the protector registered for them: the stored
// form the section itself writes. A secret column without a protector is not
// offered to the user and never written.
#pragma once

#include <QString>

#include "base/datetime/datetime.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TVelmDBTable;
class Tdm;

// One line of a contact list column (TelephoneNumbers, EmailAddresses, URLs,
// ExtraFields): Label, a tab, Value and CR LF appended to List, and Value
// made the primary one when Primary is still empty (Primary may be null).
// Each run of tabs and line breaks in Label and Value becomes one space,
// so that an entry stays one line. An empty Value adds nothing.
void AppendListEntry(QString& List, QString* Primary, const QString& Label, const QString& Value);

// The stored form of a secret value.
using TCsvSecretProtector = std::function<QString(Tdm& Module, const QString& Plain)>;
// Registers (an empty Protector removes) the protector of Table's Column.
void RegisterCsvSecretProtector(const QString& Table, const QString& Column, TCsvSecretProtector Protector);
// Whether Column of Table keeps a secret.
bool IsCsvSecretColumn(const QString& Table, const QString& Column);
// Whether the import may offer Column of Table: no secret, or one with a
// protector.
bool CsvColumnOffered(const QString& Table, const QString& Column);

// The characters the text column Name of Table holds, -1 when no limit is
// known (memo columns, or a server's table).
int TextColumnCapacity(const TVelmDBTable& Table, const std::string& Name);

// Writes Text into the text or memo column Name, cut to what the column
// holds, so a long value is shortened, never refused.
void SetTextColumn(TVelmDBTable& Table, const std::string& Name, const QString& Text);

// A date column's text read in the user's short date and time form, with
// "." or ":" between the time's parts, or in the ISO form
// "yyyy-mm-dd[ hh:nn[:ss]]" ("T" before the time too); nothing when it is
// none of them.
std::optional<TDateTime> ReadCsvDateTime(const QString& Text);

// The tables the import writes into.
bool IsCsvImportTable(const QString& Table);

// A mapped column: its position in the line, its header text and the field
// it feeds.
struct TCsvTarget {
    int Column = 0;
    QString Header;
    QString FieldName;
};

class TCsvRowWriter {
public:
    // REQUIRES: Table is open on Module's main database.
    TCsvRowWriter(Tdm& Module, TVelmDBTable& Table, int FolderId, const QString& ResourceId,
                  std::vector<TCsvTarget> Targets);
    TCsvRowWriter(const TCsvRowWriter&) = delete;
    TCsvRowWriter& operator=(const TCsvRowWriter&) = delete;
    ~TCsvRowWriter();

    // Appends and posts the record of one line (nothing for a table the
    // import does not know). Every line goes into one transaction, which
    // Finish commits: a journal flush a batch would cost more than the
    // records themselves. Throws what the data front throws, or
    // std::runtime_error with the server's text; the record is then
    // dropped and those posted before stay.
    void WriteLine(const std::vector<QString>& Values);
    // Commits what is written, adds the records to the folder's count and
    // marks the table's full-text change. Called once, also after a failure.
    void Finish();
    int Count() const { return FCount; }
    // The data rows (1 the first after the header) with a date that could
    // not be read: that date was left as the table's default, no date.
    const std::vector<int>& UnreadDateRows() const { return FUnreadDateRows; }

private:
    struct TColumnPlan;
    struct TTextColumn;
    struct TContactColumns;
    void writeText(const TTextColumn& Column, const QString& Text);
    void writeValue(const TColumnPlan& Plan, const QString& Value, bool Contacts);
    void writeContact(const std::vector<QString>& Values);
    void writeRecord(const std::vector<QString>& Values);
    void post();
    void commitBatch();

    Tdm& FModule;
    TVelmDBTable& FTable;
    QString FTableName;
    int FFolderId;
    QString FResourceId;
    std::vector<TColumnPlan> FPlans;
    // The contact columns every line writes, found once (null for other
    // tables).
    std::unique_ptr<TContactColumns> FContact;
    bool FKnownTable = false;
    int FCount = 0;
    int FRow = 0;
    std::vector<int> FUnreadDateRows;
    bool FInTransaction = false;
    bool FFinished = false;
};
