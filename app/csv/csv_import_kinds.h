// The kinds of records the import/export wizard and the section windows
// import from CSV files, with the target fields each offers in the CSV
// dialog (name, caption, kind), and RunCsvImport: the whole hand-off to the
// dialog for one file. A section's "import from file" command calls
// RunCsvImport with its kind, the chosen file and its current folder.
#pragma once

#include <QString>

#include <vector>

class QWidget;
class TVelmDBTable;
class Tdm;

enum class TCsvImportKind { Appointments, Tasks, Contacts, Resources, Bookmarks, FinanceTransactions };

struct TCsvImportField {
    const char* FieldName;
    const char* Caption;  // empty: the field name
    int Kind;             // 0 text, 1 date, 2 number, 4 memo, 5 yes/no, 6 money
};

// The fields offered for Kind, in menu order.
const std::vector<TCsvImportField>& CsvImportFields(TCsvImportKind Kind);
// The data module's table of Kind (null while no database is open).
TVelmDBTable* CsvImportTable(Tdm& Module, TCsvImportKind Kind);

struct TCsvImportRequest {
    TCsvImportKind Kind = TCsvImportKind::Contacts;
    QString FileName;
    int FolderId = -1;        // appointments: 0
    QString ResourceId;       // appointments only
    bool TabSeparated = false;
    // The fields offered in menu order, for a window whose command offers
    // fewer than the kind's own; empty: CsvImportFields(Kind).
    std::vector<TCsvImportField> Fields;
};

// Shows the CSV dialog for Request modally over Owner: its fields,
// its table, the file, folder and resource. 1 when records were imported
// (the caller refreshes its list), else 2.
int RunCsvImport(Tdm& Module, const TCsvImportRequest& Request, QWidget* Owner = nullptr);
