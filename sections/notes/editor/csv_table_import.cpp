// Reading comma-separated files into a preview and a table; see
// csv_table_import.h.
#include "sections/notes/editor/csv_table_import.h"

#include "base/codepage/codepage.h"
#include "foundation/settings/fast_ini_file.h"
#include "platform/richtext/document/document_text.h"

#include <QFile>
#include <QRect>

#include <algorithm>

// Turns a comma-separated file into records, a limited preview and a finished table, and keeps the
// dialog's place in the settings. Bytes pass through DecodeCsvBytes and then ParseCsvText, which
// walks the text once with a small state machine. ReadCsvPreview cuts the records down for
// display, while MakeCsvTable takes whatever records it is given and shortens no field. The
// functions share no state, so each can be called alone.
std::vector<QStringList> ParseCsvText(const QString& Text)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    enum { StartRecord, StartField, InField, InQuotes, QuoteInQuotes } state = StartRecord;
    auto endField = [&] {
        record << field;
        field.clear();
    };
    auto endRecord = [&] {
        records.push_back(record);
        record.clear();
    };
    const qsizetype length = Text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = Text[i];
        const bool lineEnd = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        // CR LF is one line end.
        auto skipLf = [&] {
            // Steps over the LF of a CR LF pair so that it does not count as a second, empty line.
            if (c == QLatin1Char('\r') && i + 1 < length && Text[i + 1] == QLatin1Char('\n'))
                ++i;
        };
        // Tested first because commas and line ends inside quotes are plain text. Only a quote
        // matters here, and the next character decides whether it closed the field or was the
        // first of a doubled pair: "say ""hi""" gives say "hi".
        if (state == InQuotes) {
            if (c == QLatin1Char('"'))
                state = QuoteInQuotes;
            else
                field += c;
        } else if (state == StartRecord && lineEnd) {
            skipLf();
            endRecord();  // an empty line: a record without fields
        } else if (c == QLatin1Char('"') && (state == StartRecord || state == StartField)) {
            state = InQuotes;
        } else if (c == QLatin1Char('"') && state == QuoteInQuotes) {
            field += c;  // a doubled quote
            state = InQuotes;
        } else if (c == QLatin1Char(',')) {
            endField();
            state = StartField;
        } else if (lineEnd) {
            skipLf();
            endField();
            endRecord();
            state = StartRecord;
        } else {
            // Plain text, a quote inside it or text after a closing quote.
            field += c;
            state = InField;
        }
    }
    // The last line may lack a line end, and a quote may still be open; what was gathered is kept
    // as the final record. After "a,b" and a line end the state is StartRecord, so no extra record
    // appears, while "a," at the end gives two fields, the second empty.
    if (state != StartRecord) {
        endField();
        endRecord();
    }
    return records;
}

QString DecodeCsvBytes(const QByteArray& Bytes)
{
    // The size is passed along in both directions, so a zero byte in the file does not end the
    // text early.
    const std::u16string text = decodeUtf8OrAnsi(std::string_view(Bytes.constData(), size_t(Bytes.size())));
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

TCsvPreview ReadCsvPreview(const QString& FileName)
{
    TCsvPreview preview;
    preview.FileName = FileName;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return preview;
    // Set as soon as the file opens, so an empty file has Read true with 0 columns, unlike one
    // that could not be opened.
    preview.Read = true;
    for (QStringList& record : ParseCsvText(DecodeCsvBytes(file.readAll()))) {
        // A line of 60 fields is counted once and cut to its first 50, so Columns never goes above
        // the limit.
        if (record.size() > kCsvMostColumns) {
            ++preview.LinesOverColumnLimit;
            record = record.mid(0, kCsvMostColumns);
        }
        for (QString& field : record)
            field.truncate(kCsvPreviewFieldLength);
        // Has to come before the move below, which leaves record without dependable contents.
        preview.Columns = std::max(preview.Columns, int(record.size()));
        preview.Rows.push_back(std::move(record));
    }
    return preview;
}

void TCsvTableLook::Clamp()
{
    // The list holds pointers, so the clamp changes the members themselves: -5 becomes 0 and 1500
    // becomes 1000.
    for (int* value : {&BorderWidth, &CellBorderWidth, &CellPadding, &BorderVSpacing, &BorderHSpacing, &CellVSpacing,
                       &CellHSpacing})
        *value = std::clamp(*value, 0, 1000);
}

// Builds the table in memory and hands it to the caller, touching no editor. Fields past Columns
// are left out without notice, so the caller picks the width of the table.
std::unique_ptr<RichTable> MakeCsvTable(const std::vector<QStringList>& Records, int Columns,
                                        const TCsvTableLook& Look, const std::vector<int>& ColumnWidths,
                                        const std::function<void(int Row)>& Progress)
{
    auto table = std::make_unique<RichTable>(int(Records.size()), Columns);
    table->borderStyle = TableBorderStyle::Color;
    table->cellBorderStyle = TableBorderStyle::Color;
    table->borderColor = Look.BorderColor;
    table->cellBorderColor = Look.CellBorderColor;
    table->color = Look.TableColor;
    table->borderWidth = Look.BorderWidth;
    table->cellBorderWidth = Look.CellBorderWidth;
    table->cellPadding = Look.CellPadding;
    table->cellVSpacing = Look.CellVSpacing;
    table->cellHSpacing = Look.CellHSpacing;
    table->borderVSpacing = Look.BorderVSpacing;
    table->borderHSpacing = Look.BorderHSpacing;
    table->bestWidth = -100;
    for (int row = 0; row < int(Records.size()); ++row) {
        const QStringList& fields = Records[size_t(row)];
        for (int column = 0; column < Columns; ++column) {
            RichCell& cell = table->cell(row, column);
            cell.color = Look.TableColor;
            // Colour and width are set before the short-line test, so cells without a field get
            // them too.
            cell.bestWidth = column < int(ColumnWidths.size()) ? ColumnWidths[size_t(column)] : 100;
            if (column >= fields.size())
                continue;  // a shorter line leaves its last cells empty
            // Emptied first so that the field's text replaces the cell's content and is not added
            // after it.
            cell.items.clear();
            appendPlainText(cell.items, fields[column], 0, 0);
            // A cell that received text always ends up with at least one item, even if appending
            // an empty field added none.
            if (cell.items.isEmpty())
                cell.items.addParagraph(QString(), 0, 0);
        }
        // Counts finished rows from 1: with 600 rows it is called with 250 and 500, and not at the
        // end.
        if (Progress && (row + 1) % 250 == 0)
            Progress(row + 1);
    }
    return table;
}

// Geometry is both the default and the result: a key that is missing keeps the value passed in, so
// a file holding only the width changes only the width.
void ReadCsvImportPlacement(TFastIniFile& Settings, QRect& Geometry)
{
    const QString section = QString::fromLatin1(kCsvImportSection);
    auto read = [&](const char* Key, int Current) {
        return Settings.ReadInteger(section, QString::fromLatin1(Key), Current);
    };
    const int top = read("MainWindow.Top", Geometry.top());
    const int left = read("MainWindow.Left", Geometry.left());
    const int width = read("MainWindow.Width", Geometry.width());
    const int height = read("MainWindow.Height", Geometry.height());
    Geometry = QRect(left, top, width, height);
}

void WriteCsvImportPlacement(TFastIniFile& Settings, const QRect& Geometry, bool Maximized)
{
    const QString section = QString::fromLatin1(kCsvImportSection);
    if (Maximized) {
        Settings.WriteBool(section, QStringLiteral("MainWindow.Maximized"), true);
        // Returns before the four numbers, so the size of the maximized window does not replace
        // the place stored earlier.
        return;
    }
    Settings.WriteInteger(section, QStringLiteral("MainWindow.Top"), Geometry.top());
    Settings.WriteInteger(section, QStringLiteral("MainWindow.Left"), Geometry.left());
    Settings.WriteInteger(section, QStringLiteral("MainWindow.Width"), Geometry.width());
    Settings.WriteInteger(section, QStringLiteral("MainWindow.Height"), Geometry.height());
}
