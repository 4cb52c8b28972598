// "Import CSV as Table..." without its window: reading a comma-separated
// file, the preview's limits, the look of the new table and the table
// itself, and the dialog's place in the settings file.
//
// Files are read as RFC 4180 describes them: a field in double quotes may
// hold commas, line breaks and doubled quotes; records end with CR LF, LF
// or CR. The text is UTF-8 (a leading byte-order mark dropped) unless the
// bytes are not valid UTF-8, then Windows-1252 (base/codepage).
// TCSVImportForm (csv_import_form.h) shows the preview and calls
// MakeCsvTable on OK. Main thread only.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TFastIniFile;
class QRect;

// The preview shows at most this many fields of a line, each cut to this
// many characters; the table takes at most kCsvMostColumns columns too, but
// every field's whole text.
inline constexpr int kCsvMostColumns = 50;
inline constexpr int kCsvPreviewFieldLength = 255;

// The records of Text, one list of fields each. An empty line is a record
// without fields; a line ending in a comma has an empty last field.
std::vector<QStringList> ParseCsvText(const QString& Text);
// The bytes of a file as text by the reading rule above.
QString DecodeCsvBytes(const QByteArray& Bytes);

// What the preview holds of one file.
struct TCsvPreview {
    QString FileName;
    std::vector<QStringList> Rows;  // each at most kCsvMostColumns fields of at most 255 characters
    int Columns = 0;                // the most fields of any line, at most kCsvMostColumns
    int LinesOverColumnLimit = 0;   // lines whose fields past the limit stay out
    // False when the file could not be read (the preview is then empty).
    bool Read = false;
};
TCsvPreview ReadCsvPreview(const QString& FileName);

// The new table's look, with the dialog's defaults.
struct TCsvTableLook {
    int BorderWidth = 1, CellBorderWidth = 1, CellPadding = 2;
    int BorderVSpacing = 0, BorderHSpacing = 0, CellVSpacing = 0, CellHSpacing = 0;
    TColor BorderColor = SystemColorReference(COLOR_3DDKSHADOW), CellBorderColor = clBtnShadow, TableColor = clWindow;

    // Every number box's value kept within 0 .. 1000.
    void Clamp();
};

// A table of Records.size() rows and Columns columns in Look: coloured
// borders, the whole width of the page, each cell in the table colour with
// the preferred width ColumnWidths[column] (pixels; 100 where missing) and
// its field's text as paragraphs of text and paragraph style 0 (a line break
// inside a field starts a paragraph). Progress(Row) runs after every 250th
// row. REQUIRES: Columns > 0.
std::unique_ptr<RichTable> MakeCsvTable(const std::vector<QStringList>& Records, int Columns,
                                        const TCsvTableLook& Look, const std::vector<int>& ColumnWidths,
                                        const std::function<void(int Row)>& Progress = {});

// The dialog's place in section "CSVTableImport".
inline constexpr const char* kCsvImportSection = "CSVTableImport";
// Reads each key that is present into Geometry.
void ReadCsvImportPlacement(TFastIniFile& Settings, QRect& Geometry);
// A maximized window writes only "MainWindow.Maximized"; another its place.
void WriteCsvImportPlacement(TFastIniFile& Settings, const QRect& Geometry, bool Maximized);
