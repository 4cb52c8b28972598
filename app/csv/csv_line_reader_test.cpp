// The CSV line reader over byte fixtures: the edge cases of the import's
// rules as a table, and files written by Python's csv module whose rows,
// read back by that module, are what the reader must give; and WidePosEx.
#include "app/csv/csv_line_reader.h"
#include "app/csv/wide_pos.h"

#include "testing/support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The outcome of one run of the reader. readAll fills it, and the CsvLineReader tests compare it
// with rows spelled out in the test or with those Python reads from files it wrote itself.
struct TReadResult {
    QStringList Header;
    std::vector<std::vector<QString>> Rows;
    int LongLines = 0;
    TCsvEncoding Encoding = TCsvEncoding::Utf8;
};

// Reads Bytes the way the dialog does: the encoding judged first, then the
// bytes fed in small blocks so that quotes and sequences straddle them.
TReadResult readAll(const QByteArray& Bytes, const QString& Separator = QStringLiteral(","))
{
    TReadResult result;
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // Only the judging reads from the buffer; the reader below is fed from Bytes at offset 0. A
    // leading byte order mark therefore reaches the reader too, which has to drop it.
    result.Encoding = DetectCsvEncoding(buffer);
    TCsvLineReader reader(Separator, result.Encoding,
                          [&](const std::vector<QString>& Values) { result.Rows.push_back(Values); });
    // Three bytes a block split the tokens: in h, CR LF, "a""b" the second block ends with the
    // first of the doubled quotes and the third begins with the other. The last block is shortened
    // to what is left.
    for (qsizetype at = 0; at < Bytes.size() && !reader.Stopped(); at += 3)
        reader.Feed(Bytes.constData() + at, std::min<qsizetype>(3, Bytes.size() - at));
    // Finish comes before the header is taken: in "a,b" without a line end, the only line is not
    // known to be complete until here.
    reader.Finish();
    result.Header = reader.Header();
    result.LongLines = reader.LongLineCount();
    EXPECT_EQ(reader.LineCount(), int(result.Rows.size()));
    return result;
}

using TRows = std::vector<std::vector<QString>>;

} // namespace

TEST(CsvLineReader, TheImportsEdgeCases)
{
    const QString crlf = QStringLiteral("\r\n");
    QByteArray wide = "f0";
    for (int i = 1; i < 205; ++i)
        wide += ",f" + QByteArray::number(i);
    wide += "\r\n1,2\r\n";
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QStringList Header;
        TRows Rows;
        int LongLines;
    };
    // Short lines are filled up with empty fields to the header's width, so an empty line under
    // a,b is a row of two empty fields. LongLines counts lines, not fields: 1,2,3 has one field
    // too many and 6,7,8,9 has two, which makes 2 and not 3.
    const Case cases[] = {
        {"three columns", "a,b,c\r\n1,2,3\r\n", {"a", "b", "c"}, {{"1", "2", "3"}}, 0},
        {"quoted separator", "h\r\n\"x,y\"\r\n", {"h"}, {{"x,y"}}, 0},
        {"doubled quote inside", "h\r\n\"a\"\"b\"\r\n", {"h"}, {{"a\"b"}}, 0},
        {"doubled quote at the end", "h\r\n\"a\"\"\"\r\n", {"h"}, {{"a\""}}, 0},
        {"quoted line break", "h,i\r\n\"l1\r\nl2\",z\r\n", {"h", "i"}, {{"l1" + crlf + "l2", "z"}}, 0},
        {"fewer fields", "a,b,c\r\n1\r\n", {"a", "b", "c"}, {{"1", "", ""}}, 0},
        {"empty line", "a,b\r\n\r\n1,2\r\n", {"a", "b"}, {{"", ""}, {"1", "2"}}, 0},
        {"last line without line feed", "a,b\r\n1,2", {"a", "b"}, {{"1", "2"}}, 0},
        {"line feeds alone", "a,b\n1,2\n3,4\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}, 0},
        {"quote in the middle opens quoting", "a\r\nx\"y,z\"w\r\n", {"a"}, {{"xy,zw"}}, 0},
        {"extra fields ignored and counted", "a,b\r\n1,2,3\r\n4,5\r\n6,7,8,9\r\n", {"a", "b"},
         {{"1", "2"}, {"4", "5"}, {"6", "7"}}, 2},
        {"header only", "a,b", {"a", "b"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TReadResult result = readAll(c.Bytes);
        EXPECT_EQ(result.Header, c.Header);
        EXPECT_EQ(result.Rows, c.Rows);
        EXPECT_EQ(result.LongLines, c.LongLines);
    }
    const TReadResult many = readAll(wide);
    EXPECT_EQ(many.Header.size(), kMaxCsvColumns);
    EXPECT_EQ(many.Header.last(), "f199");
    EXPECT_TRUE(many.Rows.empty());
}

TEST(CsvLineReader, TabsAndSeparatorsThatNeverMatch)
{
    EXPECT_EQ(readAll("a\tb\r\n1,5\t2\r\n", QStringLiteral("\t")).Rows, (TRows{{"1,5", "2"}}));
    // A separator of two characters never matches: each line is one field.
    EXPECT_EQ(readAll("a;;b\r\n1;;2\r\n", QStringLiteral(";;")).Rows, (TRows{{"1;;2"}}));
}

TEST(CsvLineReader, UnicodeFromUtf8WithAndWithoutMarkAndFromWindows1252)
{
    const QString name = QString::fromUtf8("Grüße");
    const QString town = QString::fromUtf8("Zürich €");
    const QByteArray utf8 = QStringLiteral("Name,Town\r\n%1,\"%2\"\r\n").arg(name, town).toUtf8();
    // The same text in Windows-1252, where FC is ü, DF is ß and 80 is €. The literal is broken
    // after DF because the e that follows would be read as one more hex digit.
    const QByteArray ansi = "Name,Town\r\nGr\xFC\xDF" "e,\"Z\xFCrich \x80\"\r\n";
    const TRows expected = {{name, town}};
    const TReadResult plain = readAll(utf8);
    // The mark must change the judged encoding but not the data: left in, it would stick to the
    // first header name.
    const TReadResult marked = readAll("\xEF\xBB\xBF" + utf8);
    const TReadResult windows = readAll(ansi);
    EXPECT_EQ(plain.Encoding, TCsvEncoding::Utf8);
    EXPECT_EQ(marked.Encoding, TCsvEncoding::Utf8WithBom);
    EXPECT_EQ(windows.Encoding, TCsvEncoding::Windows1252);
    for (const TReadResult* result : {&plain, &marked, &windows}) {
        EXPECT_EQ(result->Header, QStringList({"Name", "Town"}));
        EXPECT_EQ(result->Rows, expected);
    }
}

TEST(CsvLineReader, FilesWrittenByPythonReadAsPythonReadsThem)
{
    TestTempDir scratch;
    const std::string script = scratch.file("write.py");
    // The script opens its files with newline="" so that Python translates no line end, neither
    // the CR LF after a row nor the breaks inside fields. json.dumps escapes what is not ASCII, so
    // its output does not depend on the console's encoding.
    WriteTestFile(script, R"PY(
import csv, json, sys
folder = sys.argv[1]
rows = [
    ["Last", "First", "Note", "Town"],
    ["Smith", "Ann", 'She said "hi", then left', "Zürich"],
    ["O\"Brien", "", "line one\r\nline two", ""],
    ["", "", "", ""],
    ["comma, inside", "tab\there", '""', "end\""],
    ["€uro", "ß", "a\nb", "x"],
]
cases = {"minimal": csv.QUOTE_MINIMAL, "all": csv.QUOTE_ALL, "nonnumeric": csv.QUOTE_NONNUMERIC}
out = {}
for name, quoting in cases.items():
    path = folder + "/" + name + ".csv"
    with open(path, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, quoting=quoting).writerows(rows)
    with open(path, newline="", encoding="utf-8") as f:
        out[name] = list(csv.reader(f))
path = folder + "/tabs.tsv"
with open(path, "w", newline="", encoding="cp1252") as f:
    csv.writer(f, delimiter="\t").writerows(rows[:2] + rows[4:5])
with open(path, newline="", encoding="cp1252") as f:
    out["tabs"] = list(csv.reader(f, delimiter="\t"))
print(json.dumps(out))
)PY");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QString::fromStdString(script), QString::fromStdString(scratch.path())});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject expected = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    ASSERT_EQ(expected.size(), 4);
    for (const QString& name : expected.keys()) {
        SCOPED_TRACE(name.toStdString());
        const bool tabs = name == QLatin1String("tabs");
        QFile file(QString::fromStdString(scratch.path()) + u'/' + name + (tabs ? QStringLiteral(".tsv") : QStringLiteral(".csv")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const TReadResult result = readAll(file.readAll(), tabs ? QStringLiteral("\t") : QStringLiteral(","));
        const QJsonArray rows = expected[name].toArray();
        // Python's list includes the header line and the reader's rows do not, hence one less here
        // and r - 1 below. It is an ASSERT because the loop indexes Rows by Python's count.
        ASSERT_EQ(int(result.Rows.size()), rows.size() - 1);
        QStringList header;
        for (const QJsonValue& value : rows[0].toArray())
            header << value.toString();
        EXPECT_EQ(result.Header, header);
        for (int r = 1; r < rows.size(); ++r) {
            std::vector<QString> row;
            for (const QJsonValue& value : rows[r].toArray())
                row.push_back(value.toString());
            EXPECT_EQ(result.Rows[size_t(r - 1)], row) << "row " << r;
        }
    }
}

TEST(WidePosEx, FindsFromAnOffset)
{
    struct Case {
        const char* SubStr;
        const char* S;
        int Offset;
        int Expected;
    };
    // Positions count from 1, and 0 means not found. In abcb the search for b gives 4 from offset
    // 3 and 2 from offset 1; an offset below 1 or past the end, an empty SubStr or another case
    // finds nothing.
    const Case cases[] = {
        {"b", "abcb", 3, 4}, {"b", "abcb", 1, 2},  {"", "abc", 1, 0},   {"c", "abc", 4, 0},
        {"c", "abc", 3, 3},  {"a", "abc", 0, 0},   {"a", "abc", -2, 0}, {"B", "abcb", 1, 0},
        {"bc", "abc", 3, 0},  // would run past the end
        {"abcd", "abc", 1, 0}, {"a", "", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidePosEx(QString::fromLatin1(c.SubStr), QString::fromLatin1(c.S), c.Offset), c.Expected)
            << c.SubStr << " in " << c.S << " from " << c.Offset;
    // Counted in characters, not UTF-8 bytes: üß stands at 3 and again at 10, and a search from 4
    // passes over the first.
    EXPECT_EQ(WidePosEx(QString::fromUtf8("üß"), QString::fromUtf8("Grüße, Grüße"), 4), 10);
}
