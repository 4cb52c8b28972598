// Runs the sheetprobe driver as a user would.
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Starts the built sheetprobe binary and returns its trimmed standard output. After 30 seconds
// without an exit it returns a marker text that equals no expected output, so the case fails with
// a readable reason. The exit code and standard error are not looked at here.
QString probe(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(ZT_BINARY_DIR "/tests/sheetprobe"), arguments);
  if (!process.waitForFinished(30000)) return QStringLiteral("(did not finish)");
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct ProbeCase {
  QStringList arguments;
  QString printed;
};

TEST(SheetProbe, PrintsTheTypedCellAndTheRenderedText) {
  const QList<ProbeCase> cases = {
      {{"entry", "12.5"}, "NUMBER 12.5 FORMAT 0"},
      {{"entry", "007", "en_US"}, "NUMBER 7 FORMAT 0"},
      {{"entry", "'007"}, "TEXT 007"},
      {{"entry", "TRUE"}, "BOOLEAN TRUE"},
      {{"entry", "2024-02-03"}, "NUMBER 45325 FORMAT 14"},
      {{"entry", "03.02.2024", "de_DE"}, "NUMBER 45325 FORMAT 14"},
      {{"entry", "=A1+1"}, "FORMULA =A1+1"},
      {{"entry", "10%"}, "NUMBER 0.1 FORMAT 9"},
      {{"format", "1234.5", "#,##0.00"}, "1,234.50"},
      {{"format", "1234.5", "4", "de_DE"}, "1.234,50"},
      {{"format", "45325", "mmm d, yyyy"}, "Feb 3, 2024"},
  };
  for (const ProbeCase& c : cases) EXPECT_EQ(probe(c.arguments), c.printed) << c.arguments.join(' ').toStdString();
}

}  // namespace

namespace {

// Works like probe, but puts "eval" before the arguments and feeds the assignments through
// standard input.
QString evaluated(const QStringList& arguments, const QByteArray& input) {
  QProcess process;
  process.start(QStringLiteral(ZT_BINARY_DIR "/tests/sheetprobe"), QStringList{"eval"} + arguments);
  process.write(input);
  // Ends the child's input. A child that reads to the end of its input would otherwise wait until
  // the timeout.
  process.closeWriteChannel();
  if (!process.waitForFinished(30000)) return QStringLiteral("(did not finish)");
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

TEST(SheetProbe, EvaluatesAssignmentsAndPrintsEveryCell) {
  // The first "=" parts the cell from its content, so "B1==A1*2" types the formula "=A1*2". 'Last
  // Year'!A1 is 24 / 3 = 8 and is printed after the Page1 cells although it is assigned earlier.
  // The cells G1 and G2 refer to each other and give #REF!, and the emptied H1 prints no line.
  EXPECT_EQ(evaluated({}, "A1=12\nB1==A1*2\n'Last Year'!A1==Page1!B1/3\n\nC1==A1&\"x\"\nD1==1/0\n"
                          "E1==A1>3\nF1==0.1+0.2\nG1==G2\nG2==G1\nH1=\n"),
            "CELL Page1!A1 number 12\n"
            "CELL Page1!B1 number 24\n"
            "CELL Page1!C1 text 12x\n"
            "CELL Page1!D1 error #DIV/0!\n"
            "CELL Page1!E1 boolean TRUE\n"
            "CELL Page1!F1 number 0.30000000000000004\n"
            "CELL Page1!G1 error #REF!\n"
            "CELL Page1!G2 error #REF!\n"
            "CELL Last Year!A1 number 8");
  // Under de_DE the comma is the decimal point and ";" separates arguments, while the printed
  // numbers keep the point.
  EXPECT_EQ(evaluated({"de_DE"}, "A1=1,5\nB1==ROUND(A1;0)\n"), "CELL Page1!A1 number 1.5\nCELL Page1!B1 number 2");
  // A line that is no assignment is refused with nothing printed.
  QProcess process;
  process.start(QStringLiteral(ZT_BINARY_DIR "/tests/sheetprobe"), {"eval"});
  process.write("A1=1\nnot a cell\n");
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(process.readAllStandardError().contains("line 2"));
}

}  // namespace
