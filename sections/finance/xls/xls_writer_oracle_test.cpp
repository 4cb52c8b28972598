// Workbooks written through "xlsprobe write" and "xlsprobe roundtrip", read
// by other programs: python3-xlrd (values, formats, names), python3-olefile
// with struct (the container and the records as stored) and LibreOffice
// (values, formulas and what it computes of them).
#include "testing/support/office_conversion.h"
#include "testing/support/outside_reference.h"
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_compound_file.h"
#include "sections/finance/xls/xls_test_programs.h"
#include "sections/finance/xls/xls_workbook_writer.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace zentavo::spreadsheet;
using zentavo::finance::xls::XlsCompoundFileReader;
using zentavo::finance::xls::xlsWorkbookBytes;
using xls_test::Finished;
using xls_test::kData;
using xls_test::kProbe;
using xls_test::kPython;
using xls_test::linesStarting;
using xls_test::run;

// A closing line break would otherwise give an empty last entry. Blank lines inside the text are
// dropped as well, so an index here is not a line number.
QStringList textLines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

// Writes the book `description` describes (in the lines of xlsprobe dump) to
// a workbook in `dir`.
QString writeDescribed(const QTemporaryDir& dir, const QString& name, const QString& description) {
  const QString described = dir.filePath(name + QStringLiteral(".txt"));
  QFile file(described);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(description.toUtf8());
  // Closing flushes the buffered text to disk. The probe is another process and could otherwise
  // read a description that is cut short.
  file.close();
  const QString target = dir.filePath(name + QStringLiteral(".xls"));
  const Finished written = run(kProbe, {QStringLiteral("write"), described, target});
  // The probe must also stay silent: a book that is written but complained about fails here.
  // ASSERT needs a function that returns nothing, so a failed write is only recorded and the path
  // is returned all the same.
  EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
  EXPECT_TRUE(written.err.isEmpty()) << written.err.toStdString();
  return target;
}

QString bookDescription() {
  // A file that cannot be opened is recorded as a failure and gives an empty description. The
  // bytes are decoded as UTF-8, which the Japanese and Russian cell texts need.
  QFile file(kData + QStringLiteral("/written_book.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

Finished python(const QString& script, const QString& file) {
  // The exit code is checked here for every script, with its name and error output in the message,
  // so callers look only at what was printed. After a failure they still get whatever output there
  // was.
  Finished done = run(kPython, {kData + QLatin1Char('/') + script, file});
  EXPECT_EQ(done.exitCode, 0) << script.toStdString() << ": " << done.err.toStdString();
  return done;
}

// Our dump as xlrd can tell it: formula cells by their cached values, no
// formula texts and no names (xlrd_dump.py prints neither).
QString xlrdView(const QString& dump) {
  QStringList kept;
  for (const QString& line : textLines(dump)) {
    // The trailing blanks in both prefixes matter: only whole record names are dropped, and every
    // other line goes on to the comparison.
    if (line.startsWith(QLatin1String("FORMULA ")) || line.startsWith(QLatin1String("NAME "))) continue;
    QString value = line;
    // "CELL 0 A3 formula number 3.5" becomes "CELL 0 A3 number 3.5". The pattern is anchored to
    // the start and the cell's address, so a text cell that merely contains the word "formula"
    // stays as it is.
    value.replace(QRegularExpression(QStringLiteral("^(CELL \\d+ [A-Z]+\\d+) formula ")), QStringLiteral("\\1 "));
    kept << value;
  }
  // The joined text has no closing line break, which is why the other side of the comparison is
  // trimmed.
  return kept.join(QLatin1Char('\n'));
}

TEST(XlsWrittenWorkbook, ReadsInXlrdAsItWasWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = writeDescribed(dir, QStringLiteral("book"), bookDescription());
  const Finished ours = run(kProbe, {QStringLiteral("dump"), file});
  ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
  const Finished theirs = python(QStringLiteral("xlrd_dump.py"), file);
  // This compares everything both programs see, but it would also hold if a cell had been lost in
  // writing, since both read the same file. The list of fixed lines below closes that gap.
  EXPECT_EQ(xlrdView(ours.out).toStdString(), theirs.out.trimmed().toStdString());
  for (const char* line : {"PAGE 0 Values visible", "PAGE 1 My Sheet visible", "PAGE 2 Hidden hidden",
                           "CELL 0 A1 text 007", "CELL 0 B1 number 0.30000000000000004",
                           "CELL 0 C1 text 日本語のテキスト", "CELL 0 D1 boolean TRUE", "CELL 0 E1 error #N/A",
                           "CELL 0 H1 text 12.5", "CELL 0 A3 number 3.5", "CELL 0 B3 text big",
                           "CELL 0 C3 boolean TRUE", "CELL 0 D3 error #DIV/0!", "CELL 0 E3 number 84",
                           "CELL 0 F3 number 0.30000000000000004", "CELL 0 G3 text abcd", "MERGE 1 B3:E4",
                           "COLUMN 0 0 160 visible", "COLUMN 0 2 64 hidden", "ROW 0 5 40 visible",
                           "ROW 0 7 17 hidden", "CELL 2 A1 text secret"}) {
    EXPECT_TRUE(textLines(theirs.out).contains(QString::fromUtf8(line))) << line;
  }
  const Finished formats = python(QStringLiteral("xlrd_written.py"), file);
  // xlrd_dump.py prints no names, so they are checked through this second script: page index, then
  // the area, in the order the names were defined.
  EXPECT_EQ(linesStarting(formats.out, QStringLiteral("NAME ")),
            (QStringList{"NAME Figures 0 A2:B2", "NAME Answer 1 A1:A1"}));
  const QStringList cells = textLines(formats.out);
  // The look of a cell without a style: no fill pattern, with the system colours 64 and 65 in its
  // place, and no border on any side.
  const QString plain = QStringLiteral("fill=0,64,65 border=0/0,0/0,0/0,0/0 format=General locked=1 shrink=0");
  // Font heights are twentieths of a point, so 200 is 10 points and 280 is 14; weights are 400 for
  // normal and 700 for bold. Each border is a line kind and a colour. The LibreOffice test below
  // looks at several of these cells and sees colour 10 as red, 12 as blue and 13 as yellow.
  for (const QString& line : {
           QStringLiteral("XF 0 A1 font=Arial,200,400,0,0,0,32767 ") + plain,
           QStringLiteral("XF 0 A5 font=Times New Roman,280,700,1,0,0,10 ") + plain,
           QStringLiteral("XF 0 B5 font=Arial,200,400,0,1,1,12 fill=1,13,65 border=0/0,0/0,0/0,0/0 format=General locked=1 shrink=0"),
           QStringLiteral("XF 0 C5 font=Arial,200,400,0,0,0,32767 fill=8,17,48 border=0/0,0/0,0/0,0/0 format=General locked=1 shrink=0"),
           QStringLiteral("XF 0 D5 font=Arial,200,400,0,0,0,32767 fill=0,64,65 border=1/10,3/64,2/0,6/12 format=General locked=1 shrink=0"),
           QStringLiteral("XF 0 E5 font=Arial,200,400,0,0,0,32767 fill=0,64,65 border=0/0,0/0,0/0,0/0 format=General locked=0 shrink=0"),
           QStringLiteral("XF 0 A6 font=Arial,200,400,0,0,0,32767 fill=0,64,65 border=0/0,0/0,0/0,0/0 format=#,##0.00 locked=1 shrink=0"),
           QStringLiteral("XF 0 B6 font=Arial,200,400,0,0,0,32767 fill=0,64,65 border=0/0,0/0,0/0,0/0 format=yyyy-mm-dd locked=1 shrink=0"),
           QStringLiteral("XF 0 D6 font=Arial Unicode MS,200,400,0,0,0,25 fill=0,64,65 border=0/0,0/0,0/0,0/0 format=General locked=1 shrink=1"),
       }) {
    EXPECT_TRUE(cells.contains(line)) << line.toStdString();
  }
}

TEST(XlsWrittenWorkbook, IsOneWorkbookStreamInItsContainer) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // One cell keeps the stream under 4,096 bytes, the size from which a compound file stores a
  // stream in ordinary sectors instead of the small-stream area.
  const QString small = writeDescribed(dir, QStringLiteral("small"), QStringLiteral("PAGE 0 S visible\nCELL 0 A1 number 1\n"));
  const QStringList container = linesStarting(python(QStringLiteral("xls_stream_records.py"), small).out,
                                              QStringLiteral("CONTAINER "));
  ASSERT_EQ(container.size(), 1);
  const QRegularExpressionMatch smallFile =
      QRegularExpression(QStringLiteral("^CONTAINER size=(\\d+) stream=(\\d+) mini=1$")).match(container[0]);
  ASSERT_TRUE(smallFile.hasMatch()) << container[0].toStdString();
  const int stream = smallFile.captured(2).toInt();
  EXPECT_LT(stream, 4096);
  // The 2,048 bytes are four sectors of 512: the header, the allocation table, the directory and
  // the small-stream table. The stream follows, rounded up to whole sectors: one of 1,300 bytes
  // takes 1,536, giving a file of 3,584.
  EXPECT_EQ(smallFile.captured(1).toInt(), 2048 + (stream + 511) / 512 * 512);
  EXPECT_EQ(QFileInfo(small).size(), smallFile.captured(1).toInt());

  QString description = QStringLiteral("PAGE 0 S visible\n");
  // Each row has one cell, so each cell needs a record of its own. Even the four-byte record
  // headers alone come to 12,000 bytes, which is well past the 4,096 limit.
  for (int row = 1; row <= 3000; ++row) description += QStringLiteral("CELL 0 A%1 number %2\n").arg(row).arg(row * 0.5);
  const QString large = writeDescribed(dir, QStringLiteral("large"), description);
  const QString records = python(QStringLiteral("xls_stream_records.py"), large).out;
  const QRegularExpressionMatch largeFile =
      QRegularExpression(QStringLiteral("^CONTAINER size=(\\d+) stream=(\\d+) mini=0$")).match(textLines(records).value(0));
  ASSERT_TRUE(largeFile.hasMatch()) << records.left(200).toStdString();
  EXPECT_GT(largeFile.captured(2).toInt(), 4096);
  const Finished xlrd = python(QStringLiteral("xlrd_dump.py"), large);
  // Row 3000 holds 3000 * 0.5 = 1500. The line break in the pattern keeps a longer number that
  // starts with 1500 from matching.
  EXPECT_TRUE(xlrd.out.contains(QStringLiteral("CELL 0 A3000 number 1500\n")));
}

// LibreOffice converts the workbook to a flat spreadsheet; a missing office
// suite skips the comparison.
TOfficeConversion officeFlatCopy(const QTemporaryDir& dir, const QString& file) {
  // The office profile lies inside the test's temporary directory and is removed together with it.
  return ConvertWithOffice(file, QStringLiteral("fods"), dir.path(), dir.filePath(QStringLiteral("profile")));
}

TEST(XlsWrittenWorkbook, StoresTextsCellsAndPagesAsTheFormatAsks) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Only short texts: no shared strings at all.
  const QString shortTexts = writeDescribed(dir, QStringLiteral("short"),
                                       QStringLiteral("PAGE 0 S visible\nCELL 0 A1 text ") + QString(250, QLatin1Char('a')) + '\n');
  const QString shortRecords = python(QStringLiteral("xls_stream_records.py"), shortTexts).out;
  // The prefix has no blank, so it would also match LABELSST. A single entry therefore shows both
  // that the 250-character text is stored in the cell's own record and that no cell refers to a
  // shared string.
  EXPECT_EQ(linesStarting(shortRecords, QStringLiteral("LABEL")), QStringList{"LABEL 0 0 250"});
  EXPECT_TRUE(linesStarting(shortRecords, QStringLiteral("SST")).isEmpty());
  EXPECT_TRUE(linesStarting(shortRecords, QStringLiteral("EXTSST")).isEmpty());
  // Two cells with the same long text share one string.
  const QString same = QString(300, QChar(0x00E9));
  const QString shared = writeDescribed(dir, QStringLiteral("shared"),
                                   QStringLiteral("PAGE 0 S visible\nCELL 0 A1 text %1\nCELL 0 B7 text %1\n").arg(same));
  const QString sharedRecords = python(QStringLiteral("xls_stream_records.py"), shared).out;
  // The total counts the cells that refer to a string, the unique count the strings themselves.
  EXPECT_EQ(linesStarting(sharedRecords, QStringLiteral("SST ")), QStringList{"SST total=2 unique=1"});
  // The fields are row, column and string index, so B7 is row 6, column 1, and both cells point to
  // string 0.
  EXPECT_EQ(linesStarting(sharedRecords, QStringLiteral("LABELSST ")), (QStringList{"LABELSST 0 0 0", "LABELSST 6 1 0"}));

  QString longText;
  // The characters run from U+3042 to U+3091 and start over. None fits in one byte, so the text
  // takes 20,000 bytes, and neighbours differ, so a character lost or doubled where the text is
  // split would show.
  for (int i = 0; i < 10000; ++i) longText += QChar(0x3042 + i % 80);
  QString description = QStringLiteral("PAGE 0 First visible\nPAGE 1 Second visible\nPAGE 2 Bare visible\nGRID 2 off\n");
  description += QStringLiteral("CELL 0 A1 text ") + QString(250, QLatin1Char('b')) + '\n';
  description += QStringLiteral("CELL 0 A2 text ") + QString(251, QLatin1Char('c')) + '\n';
  description += QStringLiteral("CELL 0 A3 text ") + longText + '\n';
  description += QStringLiteral("CELL 1 A1 text ") + QString(251, QLatin1Char('c')) + '\n';
  // 1,025 areas are one more than the 1,024 that go into one record. They start at row 3, clear of
  // the text in A1.
  for (int i = 0; i < 1025; ++i) description += QStringLiteral("MERGE 1 A%1:B%1\n").arg(i + 3);
  description += QStringLiteral("COLUMN 0 1 100 visible locked\nCOLUMN 0 2 100 visible\n");
  const QString file = writeDescribed(dir, QStringLiteral("edges"), description);
  const QString records = python(QStringLiteral("xls_stream_records.py"), file).out;
  // 250 characters stay in the cell and 251 go to the shared strings. The last entry is the second
  // page's A1: it has string index 0 again, so texts are shared across pages and not only within
  // one.
  EXPECT_EQ(linesStarting(records, QStringLiteral("LABEL")),
            (QStringList{"LABEL 0 0 250", "LABELSST 1 0 0", "LABELSST 2 0 1", "LABELSST 0 0 0"}));
  EXPECT_EQ(linesStarting(records, QStringLiteral("SST ")), QStringList{"SST total=3 unique=2"});
  // Two strings at eight to a bucket need one bucket.
  EXPECT_EQ(linesStarting(records, QStringLiteral("EXTSST ")), QStringList{"EXTSST per=8 buckets=1"});
  // The long text's fragments: each an even number of bytes, the one in the
  // SST record and those in CONTINUE records of at most 8,190 bytes.
  const QStringList fragments = linesStarting(records, QStringLiteral("FRAGMENT "));
  // One fragment is the short text, and 20,000 bytes in pieces of at most 8,190 need at least
  // three more, since two hold only 16,380.
  ASSERT_GE(fragments.size(), 4);
  int longBytes = 0;
  // Fragment 0 is the 251-character text, string 0, stored at one byte a character. It is skipped,
  // as its length is odd and it would spoil the sum.
  for (int i = 1; i < fragments.size(); ++i) {
    const int bytes = fragments[i].section(QLatin1Char(' '), 2).toInt();
    // A two-byte character may not be split between records, because each CONTINUE starts with a
    // flag byte telling the width of the characters after it.
    EXPECT_EQ(bytes % 2, 0) << fragments[i].toStdString();
    EXPECT_LE(bytes, 8190);
    longBytes += bytes;
  }
  // The pieces add up to exactly two bytes for each of the 10,000 characters, so nothing is lost,
  // repeated or counted with the flag bytes.
  EXPECT_EQ(longBytes, 20000);
  // Bit 0x0002 shows the grid lines and is missing only on the third page, which has them off. The
  // bits 0x0600 mark the selected page in view, which only the first may be.
  EXPECT_EQ(linesStarting(records, QStringLiteral("WINDOW2 ")),
            (QStringList{"WINDOW2 0x06B6", "WINDOW2 0x00B6", "WINDOW2 0x00B4"}));
  EXPECT_EQ(linesStarting(records, QStringLiteral("MERGEDCELLS ")), (QStringList{"MERGEDCELLS 1024", "MERGEDCELLS 1"}));
  const QStringList columns = linesStarting(records, QStringLiteral("COLINFO "));
  ASSERT_EQ(columns.size(), 2);
  // Counting the record name as field 0, field 4 is the column's style. A locked column gets by
  // with the default cell style 1, while an unlocked one needs another.
  EXPECT_EQ(columns[0].section(QLatin1Char(' '), 4, 4), QStringLiteral("1")) << "a column locked as the default style";
  EXPECT_NE(columns[1].section(QLatin1Char(' '), 4, 4), QStringLiteral("1")) << "an unlocked column";
  // xlrd reads the long text unchanged, and the texts past the short ones.
  const QString xlrd = python(QStringLiteral("xlrd_dump.py"), file).out;
  // The closing line break makes this a match of the whole text, so one with something added at
  // its end would fail.
  EXPECT_TRUE(xlrd.contains(QStringLiteral("CELL 0 A3 text ") + longText + '\n'));
  EXPECT_TRUE(xlrd.contains(QStringLiteral("CELL 1 A1 text ") + QString(251, QLatin1Char('c')) + '\n'));
  EXPECT_EQ(linesStarting(xlrd, QStringLiteral("MERGE 1 ")).size(), 1025);
  // And LibreOffice: the long text whole, the merges.
  const TOfficeConversion converted = officeFlatCopy(dir, file);
  // The office part comes last, so that the checks of the records and of xlrd's reading have
  // already run where the suite is not installed.
  if (converted.Missing) return MissingReference("soffice (LibreOffice) is not installed");
  ASSERT_TRUE(converted.Failure.isEmpty()) << converted.Failure.toStdString();
  const QString flat = converted.File;
  const QString office = python(QStringLiteral("fods_cells.py"), flat).out;
  EXPECT_TRUE(office.contains(QStringLiteral("CELL First A3 string ") + longText + '\n'));
  EXPECT_EQ(linesStarting(office, QStringLiteral("MERGE Second ")).size(), 1025);
}

TEST(XlsWrittenWorkbook, ALargeWorkbookWithMoreThan109TableSectorsOpensInOlefile) {
  SheetBook book;
  SheetPage* page = book.addPage(QStringLiteral("Large"));
  // 600,000 cells have to give more than 7,143,424 bytes, about 12 bytes a cell. The size is
  // asserted below, so a more compact way of storing numbers could not quietly take this test away
  // from the case it is for.
  for (int row = 0; row < 60000; ++row) {
    for (int column = 0; column < 10; ++column) {
      page->setCell(column, row, SheetCell{SheetValue::fromNumber(row * 10.0 + column + 0.5), QString(), 0});
    }
  }
  const QByteArray file = xlsWorkbookBytes(book);
  // The stream as our own reader sees it is the expected value. An error that the writer and the
  // reader share would still show, because olefile follows the sector chains by itself.
  const QByteArray stream = XlsCompoundFileReader(file).workbookStream();
  // 109 allocation-table sectors name 109 * 128 sectors, fewer than this
  // workbook has: the table's index goes on in a sector of its own.
  ASSERT_GT(stream.size(), 109LL * 128 * 512);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile target(dir.filePath(QStringLiteral("large.xls")));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write(file);
  target.close();
  // olefile prints the list of streams, the size and a digest of the content. The digest compares
  // megabytes in one short line, and the list shows that the container holds nothing but the
  // workbook stream.
  const Finished listed = run(kPython, {QStringLiteral("-c"), QStringLiteral(
      "import hashlib, sys, olefile\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "print(ole.listdir(), ole.get_size('Workbook'), hashlib.sha1(ole.openstream('Workbook').read()).hexdigest())\n"),
      target.fileName()});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  EXPECT_EQ(listed.out.trimmed().toStdString(),
            QStringLiteral("[['Workbook']] %1 %2")
                .arg(stream.size())
                .arg(QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha1).toHex()))
                .toStdString());
}

TEST(XlsWrittenWorkbook, LibreOfficeReadsTheSameAndComputesTheCachedResults) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A result cached wrong on purpose: LibreOffice's value shows that it
  // computed the formulas rather than showing what the file caches.
  const QString file = writeDescribed(dir, QStringLiteral("book"),
                                 bookDescription() + QStringLiteral("CELL 0 K3 formula number 999\nFORMULA 0 K3 =A2*4\n"));
  // The fixed lines and the cached results are both checked against this one conversion, since
  // starting the office suite is the slow part.
  const TOfficeConversion converted = officeFlatCopy(dir, file);
  if (converted.Missing) return MissingReference("soffice (LibreOffice) is not installed");
  ASSERT_TRUE(converted.Failure.isEmpty()) << converted.Failure.toStdString();
  const QString flat = converted.File;
  const QString office = python(QStringLiteral("fods_cells.py"), flat).out;
  const QStringList seen = textLines(office);
  // Pages go by name here, not by number. K3 shows 1.5 * 4 = 6 and not the 999 stored in the file.
  for (const char* line : {"TABLE Values visible", "TABLE My Sheet visible", "TABLE Hidden hidden",
                           "CELL Values A1 string 007", "CELL Values C1 string 日本語のテキスト",
                           "CELL Values F1 string Привет мир", "CELL Values H1 string 12.5", "CELL Values G1 float -123456789012",
                           "CELL My Sheet B3 string merged", "MERGE My Sheet B3:E4", "CELL Hidden A1 string secret",
                           "CELL Values K3 float 6"}) {
    EXPECT_TRUE(seen.contains(QString::fromUtf8(line))) << line;
  }
  // The styles: fonts, colours, fills, borders, protection, wrapping, shrinking.
  const QString plain = QStringLiteral(" fill=transparent border=none shrink=false protect=protected wrap=no-wrap");
  // Mostly the cells whose stored styles the xlrd test checks, now as LibreOffice understands
  // them: the four sides of D5, for instance, come out as thin red, dashed black, thicker black
  // and double blue lines.
  for (const QString& line : {
           QStringLiteral("LOOK Values A1 font=Arial,10pt,normal,normal,- underline=none strike=none") + plain,
           QStringLiteral("LOOK Values A5 font=Times New Roman,14pt,bold,italic,#ff0000 underline=none strike=none") + plain,
           QStringLiteral("LOOK Values B5 font=Arial,10pt,normal,normal,#0000ff underline=solid strike=solid fill=#ffff00 "
                          "border=none shrink=false protect=protected wrap=no-wrap"),
           QStringLiteral("LOOK Values D5 font=Arial,10pt,normal,normal,- underline=none strike=none fill=transparent "
                          "border=0.74pt solid #ff0000|0.74pt fine-dashed #000000|1.76pt solid #000000|2.49pt double-thin "
                          "#0000ff shrink=false protect=protected wrap=no-wrap"),
           QStringLiteral("LOOK Values E5 font=Arial,10pt,normal,normal,- underline=none strike=none fill=transparent "
                          "border=none shrink=false protect=none wrap=wrap"),
           QStringLiteral("LOOK Values D6 font=Arial Unicode MS,10pt,normal,normal,#993366 underline=none strike=none "
                          "fill=transparent border=none shrink=true protect=protected wrap=no-wrap"),
       }) {
    EXPECT_TRUE(seen.contains(line)) << line.toStdString();
  }
  // For the patterned fill only the presence of some colour is asked, because LibreOffice shows a
  // pattern as one blended shade. The pattern and its two colours are checked exactly in the xlrd
  // test.
  EXPECT_TRUE(office.contains(QStringLiteral("LOOK Values C5 font=Arial,10pt,normal,normal,- underline=none strike=none fill=#")));
  const QStringList formulas = linesStarting(office, QStringLiteral("FORMULA Values "));
  // LibreOffice writes formulas in OpenFormula notation, with references in brackets and
  // semicolons between arguments. Whole lines are compared, so an operator, bracket or argument
  // lost in compiling shows.
  const QStringList wanted = {"FORMULA Values A3 of:=SUM([.A2:.B2])",
                              "FORMULA Values B3 of:=IF([.A2]>1;\"big\";\"small\")",
                              "FORMULA Values C3 of:=[.A2]<[.B2]",
                              "FORMULA Values D3 of:=[.A2]/0",
                              "FORMULA Values E3 of:=[$'My Sheet'.A1]*2",
                              "FORMULA Values F3 of:=0.1+0.2",
                              "FORMULA Values G3 of:=\"abc\"&\"d\"",
                              "FORMULA Values H3 of:=SUM(Figures)",
                              "FORMULA Values I3 of:=INT(MIN([.A2:.B2];5))",
                              "FORMULA Values J3 of:=-([.B2]-[.A2])"};
  for (const QString& formula : wanted) EXPECT_TRUE(formulas.contains(formula)) << formula.toStdString();
  // What LibreOffice computed is what the file caches.
  const QString ours = run(kProbe, {QStringLiteral("dump"), file}).out;
  int compared = 0;
  for (const QString& line : linesStarting(ours, QStringLiteral("CELL 0 "))) {
    const QRegularExpressionMatch cached =
        QRegularExpression(QStringLiteral("^CELL 0 ([A-Z]+\\d+) formula (number|text|boolean|error) (.*)$")).match(line);
    // Cells without a formula do not match the pattern. K3 is left out because its cached 999 is
    // wrong by design.
    if (!cached.hasMatch() || cached.captured(1) == QLatin1String("K3")) continue;
    ++compared;
    const QString where = cached.captured(1);
    // The blank after the address keeps A3 from matching A30 as well, so exactly one line must
    // remain.
    const QStringList computed = linesStarting(office, QStringLiteral("CELL Values %1 ").arg(where));
    ASSERT_EQ(computed.size(), 1) << where.toStdString();
    // The value is everything from field 4 on, so a text with blanks stays whole. This counting
    // works because the page name "Values" is a single word; "My Sheet" would shift each field by
    // one.
    const QString value = computed[0].section(QLatin1Char(' '), 4);
    const QString kind = cached.captured(2);
    if (kind == QLatin1String("number") || kind == QLatin1String("boolean")) {
      // LibreOffice's value for a boolean is compared as a number, 1 for TRUE and 0 for FALSE.
      const double want = kind == QLatin1String("boolean") ? (cached.captured(3) == QLatin1String("TRUE") ? 1 : 0)
                                                           : cached.captured(3).toDouble();
      // Both values went through decimal text and were computed by different programs, so the last
      // digits may differ.
      EXPECT_NEAR(value.toDouble(), want, 1e-12) << where.toStdString();
    } else if (kind == QLatin1String("text")) {
      EXPECT_EQ(value, cached.captured(3)) << where.toStdString();
    } else {
      // An error arrives as a cell of kind "string". Only the kind is compared, not the wording of
      // the error.
      EXPECT_EQ(computed[0].section(QLatin1Char(' '), 3, 3), QStringLiteral("string")) << where.toStdString();
    }
  }
  // The ten formulas A3 to J3. Without this count the loop would also pass if its pattern matched
  // nothing.
  EXPECT_EQ(compared, 10);
}

// The workbooks other programs wrote (and one of ours), kept as fuzzing
// seeds, written again.
TEST(XlsRoundTrip, WorkbooksOfOtherProgramsDumpTheSameAfterARoundTrip) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir fixtures(QStringLiteral(ZT_SOURCE_DIR "/fuzz/corpus/xls_container"));
  const QStringList names = fixtures.entryList({QStringLiteral("*.xls")}, QDir::Files);
  // An empty or misplaced directory must not pass as success.
  ASSERT_GE(names.size(), 2);
  for (const QString& name : names) {
    // Column widths and row heights are held in pixels, so their conversion to the file's units
    // and back is tried at two resolutions.
    for (const QString& dpi : {QStringLiteral("96"), QStringLiteral("120")}) {
      const QString source = fixtures.filePath(name);
      // The resolution is part of the name, so the second run does not write over the first one's
      // file.
      const QString target = dir.filePath(dpi + name);
      const Finished written =
          run(kProbe, {QStringLiteral("roundtrip"), source, target, QStringLiteral("--dpi"), dpi});
      ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
      // Both dumps use the resolution of the round trip; with another one the pixel sizes would
      // differ even for a correct file.
      const Finished before = run(kProbe, {QStringLiteral("dump"), source, QStringLiteral("--dpi"), dpi});
      const Finished after = run(kProbe, {QStringLiteral("dump"), target, QStringLiteral("--dpi"), dpi});
      ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
      EXPECT_EQ(after.out.toStdString(), before.out.toStdString()) << name.toStdString() << " at " << dpi.toStdString();
      // If the source had formulas, the written file must have some too, and not just their
      // values.
      EXPECT_TRUE(after.out.contains(QStringLiteral("FORMULA ")) || !before.out.contains(QStringLiteral("FORMULA ")));
      // Only asks that xlrd opens the file: the helper checks the exit code, and the output is not
      // used.
      python(QStringLiteral("xlrd_dump.py"), target);
    }
  }
}

}  // namespace
