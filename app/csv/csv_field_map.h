// The CSV import's target fields and its column map: which column of the
// file feeds which field, remembered per target table in the mapping file
// "System/csv.fieldmap" (an INI file through TFastIniFile) in the data
// folder (the program folder when it is writable), so the next import of
// the same table finds its columns mapped already.
//
// The file holds, for a table T, the section "T_Config" with NumOfColumns
// (the column count when the map was saved) and one section "T_Column_n"
// (n from 1) with FieldName for every mapped column. Sections of columns
// without a field are left as they are.
#pragma once

#include <QString>

#include <functional>
#include <vector>

// One target field offered to the columns.
struct TDBFieldsMap {
    QString Caption;    // shown in the field menu and as the column's header
    QString FieldName;  // the target table's column
    int FieldKind = 0;  // 0 text, 1 date, 2 number, 4 memo, 5 yes/no, 6 money; only for the caller
};

inline constexpr int kMaxCsvFields = 100;

// One column of the file in the dialog's grid.
struct TCsvColumn {
    QString Header;      // the column's text in the file's first line
    int FieldIndex = 0;  // 0 none, else 1 .. the number of fields
    QString Caption;     // "Unused (<header>)" until a field is chosen
    int Width = 0;       // measured while previewing
};

// Where the mapping file lives (DataFolder()/System/csv.fieldmap).
QString CsvFieldMapFile();

// The caption of a column that feeds no field.
QString UnusedColumnCaption(const QString& Header);

// Applies the saved map of Table to Columns: column n takes the last entry
// of Fields whose field name equals the saved one exactly (and that Offered
// accepts, by 1-based index). Columns the file does not name stay as they
// are; a missing file changes nothing.
void LoadFieldMap(const QString& File, const QString& Table, const std::vector<TDBFieldsMap>& Fields,
                  const std::function<bool(int FieldIndex)>& Offered, std::vector<TCsvColumn>& Columns);

// Writes the map of Table (the file and its folder made when missing).
// Throws EFileStreamError when the file cannot be written.
void SaveFieldMap(const QString& File, const QString& Table, const std::vector<TDBFieldsMap>& Fields,
                  const std::vector<TCsvColumn>& Columns);
