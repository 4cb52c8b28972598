// For the tests that check workbook files against other programs: running a
// program (python3, soffice, xlsprobe) and picking lines out of what it
// printed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace xls_test {

struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs `program` to its end (at most five minutes); its standard output
// goes to `outputFile` when one is given.
inline Finished run(const QString& program, const QStringList& arguments, const QString& outputFile = QString()) {
  QProcess process;
  if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
  process.start(program, arguments);
  Finished result;
  if (!process.waitForFinished(300000)) {
    process.kill();
    process.waitForFinished();
    result.err = QStringLiteral("(did not finish)");
    return result;
  }
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

inline const QString kPython = QStringLiteral("/usr/bin/python3");
inline const QString kData = QStringLiteral(ZT_TEST_DATA_DIR);
inline const QString kProbe = QStringLiteral(ZT_BINARY_DIR "/tests/xlsprobe");

inline QStringList linesStarting(const QString& dump, const QString& start) {
  QStringList lines;
  for (const QString& line : dump.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.startsWith(start)) lines << line;
  }
  return lines;
}

}  // namespace xls_test
