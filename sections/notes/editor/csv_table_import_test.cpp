// Reading comma-separated files for "Import CSV as Table...": the records
// against Python's csv module on the same files (quoted commas, line breaks
// inside fields, CR LF, a byte-order mark, Windows-1252 bytes, empty files),
// the preview's limits, the table's look and cells, and the dialog's keys
// in the settings file.
#include "sections/notes/editor/csv_table_import.h"

#include "foundation/settings/fast_ini_file.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRect>

#include <gtest/gtest.h>

namespace {

// What Python's csv module reads from File (UTF-8 with an optional
// byte-order mark, or Encoding).
std::vector<QStringList> pythonRecords(const std::string& File, const char* Encoding = "utf-8-sig")
{
    // newline='' hands the line ends to csv.reader untouched, so a CR LF inside a quoted field
    // comes back as CR LF. json.dumps escapes non-ASCII characters by default, which keeps the
    // program's output plain ASCII whatever encoding its output stream uses.
    const std::string script = std::string("import csv, json, sys\n"
                                           "with open(sys.argv[1], newline='', encoding='") +
                               Encoding +
                               "') as f:\n"
                               "    print(json.dumps(list(csv.reader(f))))\n";
    const ProgramResult python = RunProgram({"/usr/bin/python3", "-c", script, File});
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value and so need a
    // void function.
    EXPECT_EQ(python.exitCode, 0);
    std::vector<QStringList> records;
    for (const QJsonValue& row : QJsonDocument::fromJson(QByteArray::fromStdString(python.output)).array()) {
        QStringList fields;
        for (const QJsonValue& field : row.toArray())
            fields << field.toString();
        records.push_back(fields);
    }
    return records;
}

// Decodes and parses the whole file without the preview's limits, so a mismatch with pythonRecords
// can come from DecodeCsvBytes as well as from ParseCsvText.
std::vector<QStringList> ourRecords(const std::string& File)
{
    QFile file(QString::fromStdString(File));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return ParseCsvText(DecodeCsvBytes(file.readAll()));
}

std::string sixtyFields()
{
    // Gives "1,2,...,60" and a CR LF: ten fields more than the 50 the preview keeps, while
    // ParseCsvText must return all 60.
    std::string line;
    for (int n = 1; n <= 60; ++n)
        line += (n > 1 ? "," : "") + std::to_string(n);
    return line + "\r\n";
}

TEST(CsvReading, AgreesWithPythonsCsvModule)
{
    // Each pair is a name for the failure message and the file's exact bytes. In the doubled
    // quotes row, four quote characters are a field holding one quote, and two are an empty field.
    // Python's reader gives a blank line as a record without fields, so ParseCsvText must give an
    // empty list there and not a list with one empty text. A hex escape takes in every hex digit
    // after it, so a new row needs a split literal when a digit or a letter from a to f follows
    // one.
    const std::pair<const char*, std::string> files[] = {
        {"plain", "name,town\nAnn,Oslo\nBob,Bergen\n"},
        {"quoted commas", "name,address\r\n\"Smith, John\",\"1 High St, Leeds\"\r\n"},
        {"line breaks inside", "id,note\r\n1,\"first line\r\nsecond line\"\r\n2,\"a\nb\"\r\n"},
        {"doubled quotes", "\"He said \"\"hi\"\"\",x\r\n\"\"\"\",\"\"\r\n"},
        {"bom", "\xEF\xBB\xBFna\xC3\xAFve,caf\xC3\xA9\r\n\xCE\xB1,\xD0\xB6\r\n"},
        {"trailing comma and blank line", "a,b,\r\n\r\nc\r\n"},
        {"no final line end", "a,b\r\nc,d"},
        {"quote inside a plain field", "ab\"c,d\r\n"},
        {"text after a closing quote", "\"ab\"c,d\r\n"},
        {"old mac line ends", "a,b\rc,d\r"},
        {"sixty fields", sixtyFields()},
        {"empty", ""},
    };
    TestTempDir dir;
    int n = 0;
    for (const auto& [name, bytes] : files) {
        const std::string file = dir.file("file" + std::to_string(n++) + ".csv");
        WriteTestFile(file, bytes);
        EXPECT_EQ(ourRecords(file), pythonRecords(file)) << name;
    }
    // Bytes that are not UTF-8 read as Windows-1252.
    const std::string ansi = dir.file("ansi.csv");
    // 0xE9 would begin a longer UTF-8 sequence, but a comma follows, so the bytes are not valid
    // UTF-8. 0x80 is the euro sign in Windows-1252 and a control character in Latin-1, so the
    // comparison tells those two apart as well.
    WriteTestFile(ansi, "caf\xE9,\x80uro\r\n");
    EXPECT_EQ(ourRecords(ansi), pythonRecords(ansi, "cp1252"));
    EXPECT_EQ(ourRecords(ansi).at(0).at(0), QStringLiteral("caf\u00E9"));
}

TEST(CsvReading, ThePreviewKeepsItsLimitsAndSaysSo)
{
    TestTempDir dir;
    const std::string file = dir.file("wide.csv");
    const std::string longField(300, 'z');
    // One line for each case: a short first line, 60 fields for the column limit, a 300-character
    // field for the length limit beside a quoted comma, and a last line of a single field.
    WriteTestFile(file, "a,b\r\n" + sixtyFields() + longField + ",\"x, y\"\r\nlast\r\n");
    const TCsvPreview preview = ReadCsvPreview(QString::fromStdString(file));
    ASSERT_TRUE(preview.Read);
    // Fatal, since the checks below index Rows up to 3 and would read past the end of a shorter
    // list.
    ASSERT_EQ(preview.Rows.size(), 4u);
    // The most fields of any line (not the last line's one), at most 50.
    EXPECT_EQ(preview.Columns, kCsvMostColumns);
    EXPECT_EQ(preview.LinesOverColumnLimit, 1);
    EXPECT_EQ(preview.Rows[1].size(), kCsvMostColumns);
    // The cut keeps the first fields: 1 to 50 stay, 51 to 60 go.
    EXPECT_EQ(preview.Rows[1].last(), "50");
    EXPECT_EQ(preview.Rows[2][0].size(), kCsvPreviewFieldLength);
    EXPECT_EQ(preview.Rows[2][1], "x, y");
    EXPECT_EQ(preview.Rows[3], QStringList{"last"});

    const std::string narrow = dir.file("narrow.csv");
    // Lines of three, one and no fields; the blank line is still a row, hence three rows below.
    WriteTestFile(narrow, "a,b,c\r\nd\r\n\r\n");
    const TCsvPreview few = ReadCsvPreview(QString::fromStdString(narrow));
    EXPECT_EQ(few.Columns, 3);  // a blank last line takes no column away
    EXPECT_EQ(few.Rows.size(), 3u);

    const std::string empty = dir.file("empty.csv");
    WriteTestFile(empty, "");
    EXPECT_EQ(ReadCsvPreview(QString::fromStdString(empty)).Columns, 0);
    // Read is what reports a file that cannot be opened.
    EXPECT_FALSE(ReadCsvPreview(QString::fromStdString(dir.file("missing.csv"))).Read);
}

TEST(CsvTable, TakesTheLookAndEveryFieldsWholeText)
{
    TCsvTableLook look;
    look.BorderWidth = 3;
    look.CellPadding = 5;
    look.CellHSpacing = 7;
    look.BorderVSpacing = 2;
    look.TableColor = RGBColor(1, 2, 3);
    const QString longField(300, QLatin1Char('q'));
    const std::vector<QStringList> records = {{"a", "b", "c"}, {"d"}, {longField, "two\r\nlines", ""}};
    // The widths cover the first two columns only; the 100 checked for the third is what a column
    // without a given width gets.
    const std::unique_ptr<RichTable> table = MakeCsvTable(records, 3, look, {120, 80});
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->cols(), 3);
    EXPECT_EQ(table->borderStyle, TableBorderStyle::Color);
    EXPECT_EQ(table->cellBorderStyle, TableBorderStyle::Color);
    EXPECT_EQ(table->borderWidth, 3);
    EXPECT_EQ(table->cellBorderWidth, 1);
    EXPECT_EQ(table->cellPadding, 5);
    EXPECT_EQ(table->cellHSpacing, 7);
    EXPECT_EQ(table->cellVSpacing, 0);
    EXPECT_EQ(table->borderVSpacing, 2);
    EXPECT_EQ(table->borderColor, SystemColorReference(COLOR_3DDKSHADOW));
    EXPECT_EQ(table->cellBorderColor, clBtnShadow);
    EXPECT_EQ(table->color, RGBColor(1, 2, 3));
    EXPECT_EQ(table->bestWidth, -100);
    EXPECT_EQ(table->cell(0, 0).bestWidth, 120);
    EXPECT_EQ(table->cell(0, 1).bestWidth, 80);
    EXPECT_EQ(table->cell(0, 2).bestWidth, 100);
    // Record 1 has a single field, so this cell has no text of its own and must still take the
    // table's colour.
    EXPECT_EQ(table->cell(1, 2).color, RGBColor(1, 2, 3));
    EXPECT_EQ(plainText(table->cell(0, 1).items), "b");
    EXPECT_EQ(plainText(table->cell(1, 1).items), "");  // a shorter line leaves cells empty
    EXPECT_EQ(plainText(table->cell(2, 0).items), longField);
    EXPECT_EQ(table->cell(2, 1).items.count(), 2);       // a line break starts a paragraph
    EXPECT_EQ(plainText(table->cell(2, 1).items), "two\r\nlines");
    // An empty field still leaves one item in its cell.
    EXPECT_EQ(table->cell(2, 2).items.count(), 1);
}

TEST(CsvTable, ReportsProgressEvery250Rows)
{
    // 1000 is an exact multiple of 250, so the last row's report falls on the regular step. The
    // expected list also shows that nothing is reported before row 250.
    std::vector<QStringList> records(1000, QStringList{"x", "y"});
    QList<int> reported;
    MakeCsvTable(records, 2, TCsvTableLook(), {}, [&reported](int Row) { reported << Row; });
    EXPECT_EQ(reported, (QList<int>{250, 500, 750, 1000}));
}

TEST(CsvTable, NumberBoxesStayWithinZeroToAThousand)
{
    TCsvTableLook look;
    // One value below the range, one above it and one inside: -4 becomes 0, 5000 becomes 1000 and
    // 12 stays.
    look.BorderWidth = -4;
    look.CellHSpacing = 5000;
    look.CellPadding = 12;
    look.Clamp();
    EXPECT_EQ(look.BorderWidth, 0);
    EXPECT_EQ(look.CellHSpacing, 1000);
    EXPECT_EQ(look.CellPadding, 12);
}

TEST(CsvImportPlacement, WritesThePlaceOrTheMaximizedFlag)
{
    TestTempDir dir;
    const std::string file = dir.file("ZentavoSettings.ini");
    {
        TFastIniFile settings(QString::fromStdString(file));
        WriteCsvImportPlacement(settings, QRect(30, 40, 500, 360), false);
        // Must come before the Python checks, which read the file itself and not this object.
        settings.UpdateFile();
    }
    EXPECT_EQ(PythonIniValue(file, "CSVTableImport", "MainWindow.Left"), "30");
    EXPECT_EQ(PythonIniValue(file, "CSVTableImport", "MainWindow.Top"), "40");
    EXPECT_EQ(PythonIniValue(file, "CSVTableImport", "MainWindow.Width"), "500");
    EXPECT_EQ(PythonIniValue(file, "CSVTableImport", "MainWindow.Height"), "360");
    {
        TFastIniFile settings(QString::fromStdString(file));
        // Differs from the written place in every number, so a read that left one of them alone
        // would show. The settings object is a new one, so the values come from the file.
        QRect place(1, 2, 3, 4);
        ReadCsvImportPlacement(settings, place);
        EXPECT_EQ(place, QRect(30, 40, 500, 360));
        WriteCsvImportPlacement(settings, QRect(0, 0, 900, 900), true);
        settings.UpdateFile();
    }
    // The maximized write was given 900 by 900, yet the 500 from before is still there: it leaves
    // the earlier place alone, so the window's normal size is not lost.
    EXPECT_EQ(PythonIniValue(file, "CSVTableImport", "MainWindow.Width"), "500");
    EXPECT_NE(PythonIniValue(file, "CSVTableImport", "MainWindow.Maximized"), "<none>");
    // Missing keys leave the place as it is.
    TFastIniFile fresh(QString::fromStdString(dir.file("other.ini")));
    QRect place(5, 6, 7, 8);
    ReadCsvImportPlacement(fresh, place);
    EXPECT_EQ(place, QRect(5, 6, 7, 8));
}

}  // namespace
