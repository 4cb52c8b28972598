// Workbooks written by other programs (python3-xlwt, LibreOffice), read
// through xlsprobe and compared with what python3-xlrd reads from the same
// files.
#include "sections/finance/xls/xls_test_programs.h"
#include "testing/support/office_conversion.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using xls_test::Finished;
using xls_test::kData;
using xls_test::kPython;
using xls_test::linesStarting;
using xls_test::run;

// Runs the probe's dump command on `file`; `extra` goes after the file name, as in `--dpi 120`.
Finished probe(const QString& file, const QStringList& extra = {}) {
  return run(xls_test::kProbe, QStringList{QStringLiteral("dump"), file} + extra);
}

// The dump without formula texts and with formula cells shown by their
// cached values only: what xlrd can tell.
QStringList valuesOnly(const QString& dump) {
  QStringList lines;
  // Dropping empty parts removes the one after the last newline, so the joined lines can be
  // compared with xlrd's trimmed output.
  for (const QString& line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.startsWith(QLatin1String("FORMULA "))) continue;
    QString kept = line;
    // The pattern is anchored to the cell address, so only the marker right after it goes. "CELL 0
    // A4 formula" loses its last word, while a text cell that contains "formula " keeps its
    // content.
    kept.replace(QRegularExpression(QStringLiteral("^(CELL \\d+ [A-Z]+\\d+) formula ")), QStringLiteral("\\1 "));
    lines << kept;
  }
  return lines;
}

// Both exit codes are checked before the outputs, so a program that failed shows its error text
// and not a long difference. The assertions leave only this helper; the calling test goes on.
void expectAgreesWithXlrd(const QString& file, const Finished& ours) {
  ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
  const Finished theirs = run(kPython, {kData + QStringLiteral("/xlrd_dump.py"), file});
  ASSERT_EQ(theirs.exitCode, 0) << theirs.err.toStdString();
  EXPECT_EQ(valuesOnly(ours.out).join(QLatin1Char('\n')).toStdString(),
            theirs.out.trimmed().toStdString());
}

TEST(XlsWrittenByXlwt, ReadsAsXlrdReadsItWithTheFormulasAsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("written.xls"));
  const Finished written = run(kPython, {kData + QStringLiteral("/xlwt_workbook.py"), file});
  ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
  const Finished ours = probe(file);
  expectAgreesWithXlrd(file, ours);
  EXPECT_TRUE(ours.out.contains(QStringLiteral("CELL 0 A2 text Привет мир")));
  EXPECT_TRUE(ours.out.contains(QStringLiteral("CELL 0 B2 text 日本語のテキスト")));
  // The space at the end of each expected style closes the last number: "57 " cannot match a
  // longer one such as 571.
  EXPECT_TRUE(ours.out.contains(QStringLiteral("STYLE 0 A9 font=Times New Roman,14,bi--,2 fill=0,57,57 ")));
  EXPECT_TRUE(ours.out.contains(QStringLiteral("STYLE 0 B9 font=Arial,10,--us,4 fill=0,57,5 ")));
  EXPECT_TRUE(ours.out.contains(QStringLiteral("STYLE 0 C9 font=Arial,10,----,57 fill=9,9,40 ")));
  const QStringList formulas = {
      QStringLiteral("FORMULA 0 A4 =SUM(A1:B1)"),
      QStringLiteral("FORMULA 0 B4 =IF(A1>1,\"big\")"),
      QStringLiteral("FORMULA 0 C4 =IF(A1>1,\"big\",\"small\")"),
      QStringLiteral("FORMULA 0 D4 =CHOOSE(2,A1,B1,C1)"),
      QStringLiteral("FORMULA 0 E4 ='My Sheet'!A1*2"),
      QStringLiteral("FORMULA 0 F4 =\"abc\"&\"d\""),
      QStringLiteral("FORMULA 0 G4 =#N/A"),
      QStringLiteral("FORMULA 0 H4 =-A1%+(B1^2)"),
      QStringLiteral("FORMULA 0 I4 =$A$1+A$1+$A1"),
      QStringLiteral("FORMULA 0 J4 =(A1)"),
  };
  // valuesOnly drops the formula lines from the comparison with xlrd, so they are checked here.
  // The whole list is compared, so a missing, added or reordered formula fails as well.
  EXPECT_EQ(linesStarting(ours.out, QStringLiteral("FORMULA ")), formulas);
  // A dump that matches but comes with anything on the error output still fails.
  EXPECT_TRUE(ours.err.isEmpty()) << ours.err.toStdString();
}

TEST(XlsWrittenByXlwt, ScalesAWideColumnWithTheScreen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("written.xls"));
  ASSERT_EQ(run(kPython, {kData + QStringLiteral("/xlwt_workbook.py"), file}).exitCode, 0);
  // The space after the second 0 keeps the prefix from matching a column whose number merely
  // starts with 0.
  const QStringList at96 = linesStarting(probe(file, {QStringLiteral("--dpi"), QStringLiteral("96")}).out,
                                         QStringLiteral("COLUMN 0 0 "));
  const QStringList at120 = linesStarting(probe(file, {QStringLiteral("--dpi"), QStringLiteral("120")}).out,
                                          QStringLiteral("COLUMN 0 0 "));
  ASSERT_EQ(at96.size(), 1);
  ASSERT_EQ(at120.size(), 1);
  // Fields count from 0, so field 3 is the first one after "COLUMN 0 0". toInt() gives 0 for
  // anything that is not a number, which the check against 64 then rejects.
  const int narrow = at96[0].section(QLatin1Char(' '), 3, 3).toInt();
  const int wide = at120[0].section(QLatin1Char(' '), 3, 3).toInt();
  EXPECT_GT(narrow, 64);
  // 120 / 96 is 1.25, so a width of 100 should become 125; the tolerance of 1 leaves room for
  // rounding to whole numbers.
  EXPECT_NEAR(wide, narrow * 1.25, 1.0);
}

// LibreOffice converts flat spreadsheets the test writes: a failing writer
// script or soffice is a failure, a missing soffice a missing reference.
TOfficeConversion convertWithOffice(const QTemporaryDir& dir, const QString& kind) {
  const QString source = dir.filePath(kind + QStringLiteral(".fods"));
  const Finished written = run(kPython, {kData + QStringLiteral("/flat_ods.py"), kind}, source);
  // A failed script is reported through Failure, the field the tests assert on, so it cannot pass
  // for a missing LibreOffice.
  if (written.exitCode != 0) {
    TOfficeConversion failed;
    failed.Failure = QStringLiteral("flat_ods.py failed: ") + written.err;
    return failed;
  }
  // The office profile lies in the test's temporary directory, apart from the user's own and from
  // those of the other tests.
  return ConvertWithOffice(source, QStringLiteral("xls"), dir.path(), dir.filePath(QStringLiteral("profile")));
}

TEST(XlsWrittenByLibreOffice, ASmallWorkbookReadsThroughTheSmallStreamArea) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TOfficeConversion office = convertWithOffice(dir, QStringLiteral("small"));
  // This has to come before the agreement check: without soffice there is no converted file to
  // probe.
  if (office.Missing) return MissingReference("soffice (LibreOffice) is not installed");
  ASSERT_TRUE(office.Failure.isEmpty()) << office.Failure.toStdString();
  const QString file = office.File;
  const Finished ours = probe(file);
  expectAgreesWithXlrd(file, ours);
  // The cells are expected row by row, A1 and B1 before A2 and B2, and no others may appear.
  EXPECT_EQ(linesStarting(ours.out, QStringLiteral("CELL ")),
            (QStringList{"CELL 0 A1 number 1.25", "CELL 0 B1 text Ёлка", "CELL 0 A2 text 東京", "CELL 0 B2 number -3"}));
}

TEST(XlsWrittenByLibreOffice, ALargeWorkbookAgreesWithItsSource) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TOfficeConversion office = convertWithOffice(dir, QStringLiteral("large"));
  if (office.Missing) return MissingReference("soffice (LibreOffice) is not installed");
  ASSERT_TRUE(office.Failure.isEmpty()) << office.Failure.toStdString();
  const QString file = office.File;
  const Finished ours = probe(file);
  expectAgreesWithXlrd(file, ours);
  // The hidden page is listed like the visible ones and keeps its number, 2.
  EXPECT_EQ(linesStarting(ours.out, QStringLiteral("PAGE ")),
            (QStringList{"PAGE 0 Texts visible", "PAGE 1 Figures visible", "PAGE 2 Secret hidden"}));
  EXPECT_EQ(linesStarting(ours.out, QStringLiteral("MERGE ")), QStringList{"MERGE 0 E2:F3"});
  // At 10,000 characters the text is longer than the 8,224 bytes one record can hold, so it has to
  // be put together from several. The newline makes sure that nothing follows the last x.
  EXPECT_TRUE(ours.out.contains(QStringLiteral("CELL 0 E1 text ") + QString(10000, QLatin1Char('x')) + '\n'));
  // The first "text" is the cell's type; its value starts at the second.
  EXPECT_TRUE(ours.out.contains(QStringLiteral("CELL 0 D500 text text 1999 ünïcødé\n")));
  const QStringList formulas = linesStarting(ours.out, QStringLiteral("FORMULA 1 "));
  // An assertion, because the lines below index up to 20. Formulas come row by row: B1 and C1
  // first, then B2 to B20, which makes 21 and puts B20 last.
  ASSERT_EQ(formulas.size(), 21);
  EXPECT_EQ(formulas[0], QStringLiteral("FORMULA 1 B1 =Texts!A1&A1"));
  EXPECT_EQ(formulas[1], QStringLiteral("FORMULA 1 C1 =SUM(A1:A20)+Secret!A1"));
  EXPECT_EQ(formulas[20], QStringLiteral("FORMULA 1 B20 =Texts!A1&A20"));
}

}  // namespace
