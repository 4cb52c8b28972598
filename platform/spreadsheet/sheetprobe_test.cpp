// Runs the sheetprobe driver as a user would.
#include <QProcess>

#include <gtest/gtest.h>

namespace {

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
