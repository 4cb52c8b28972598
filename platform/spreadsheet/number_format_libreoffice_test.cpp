// The number formats beside LibreOffice Calc: a workbook written by xlwt
// holds one value in each of the 50 built-in formats and in twenty-two
// custom ones; LibreOffice converts it to CSV with the cells as shown, under
// en_US and de_DE, and `sheetprobe format` must show the same text. The few
// places where LibreOffice goes its own way are listed with the reason, and
// each must still differ in the way described, so the list stays true.
#include "testing/support/outside_reference.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Known differences, by locale.
constexpr const char* kSecondsCut =
    "LibreOffice drops the fraction of a second, the layer rounds to the nearest second";
constexpr const char* kGermanPercent = "LibreOffice's German locale puts a no-break space before the percent sign";
constexpr const char* kGermanBuiltIn =
    "LibreOffice shows this built-in format in a German form of its own; the layer keeps the file format's code";
constexpr const char* kGermanPm = "LibreOffice names the afternoon \"nachm.\", Qt's German locale \"PM\"";

// A null difference demands equal texts and a reason demands unequal ones, so giving a reason
// turns the check round for that locale alone. The JSON type carries meaning: a string in `value`
// is a text cell, and a string in `format` is a code rather than a built-in index.
struct FormatCase {
  QJsonValue value;
  QJsonValue format;  // a built-in index or a code
  const char* englishDifference = nullptr;
  const char* germanDifference = nullptr;
};

// Built-in formats come first and in index order (23 + 14 + 13 entries), so case 14 in a failure
// message is format 14 and the custom codes start at case 50.
QList<FormatCase> formatCases() {
  const double amount = 1234.5678;
  const double moment = 45325.6041666667;  // 2024-02-03 14:30
  const double time = 0.6041666667;        // 14:30
  QList<FormatCase> cases = {
      {amount, 0},  {amount, 1},  {amount, 2},  {amount, 3},  {-amount, 4},  {amount, 5},  {-amount, 6},
      {amount, 7},  {-amount, 8}, {0.1234, 9, nullptr, kGermanPercent},  {0.1234, 10, nullptr, kGermanPercent},
      {amount, 11}, {3.25, 12},   {3.1416, 13}, {moment, 14},
      {moment, 15, nullptr, kGermanBuiltIn}, {moment, 16, nullptr, kGermanBuiltIn},
      {moment, 17, nullptr, kGermanBuiltIn}, {time, 18, nullptr, kGermanPm}, {time, 19, nullptr, kGermanPm},
      {time, 20},   {time, 21},   {moment, 22}};
  for (int index = 23; index <= 36; ++index) {
    // 1234.5678 lies 0.5678 of a day, or 49057.92 seconds, past midnight: 13:37:37.92. Dropping
    // the fraction gives 37 seconds and rounding gives 38, so formats 32 to 35 carry the
    // difference in both locales.
    const bool isTime = index >= 32 && index <= 35;
    cases.append({amount, index, isTime ? kSecondsCut : nullptr, isTime ? kSecondsCut : nullptr});
  }
  const QList<FormatCase> rest = {
      {-amount, 37, nullptr, kGermanBuiltIn}, {-amount, 38, nullptr, kGermanBuiltIn},
      {amount, 39, nullptr, kGermanBuiltIn},  {-amount, 40, nullptr, kGermanBuiltIn},
      {-amount, 41}, {-amount, 42}, {0, 43}, {amount, 44}, {0.0104166667, 45}, {1.5104166667, 46},
      {0.0104224537, 47}, {12345.678, 48}, {QStringLiteral("abc"), 49},
      // Custom formats.
      {-amount, QStringLiteral("#,##0.00;[Red]-#,##0.00")},
      {0.1234, QStringLiteral("0.00%"), nullptr, kGermanPercent},
      {12345.678, QStringLiteral("0.0E+00")},
      {moment, QStringLiteral("dd/mm/yyyy hh:mm")},
      {1.5104166667, QStringLiteral("[h]:mm:ss")},
      {moment, QStringLiteral("mmm d, yyyy")},
      {QStringLiteral("text"), QStringLiteral("@")},
      {3.25, QStringLiteral("# ?/?")},
      {-5, QStringLiteral("[Blue]0.0;[Red]-0.0;[Green]\"zero\"")},
      {0, QStringLiteral("[Blue]0.0;[Red]-0.0;[Green]\"zero\"")},
      {150, QStringLiteral("[>100]\"big \"0;[<=-100]\"small \"0;0")},
      {-150, QStringLiteral("[>100]\"big \"0;[<=-100]\"small \"0;0")},
      {1234567, QStringLiteral("#,##0,\"k\"")},
      {0.5, QStringLiteral("# ?\?/??")},
      {1.75, QStringLiteral("?/16")},
      {moment, QStringLiteral("dddd, mmmm d, yyyy")},
      {moment, QStringLiteral("ddd d mmm yy h:mm AM/PM"), nullptr, kGermanPm},
      {0.6041724537, QStringLiteral("hh:mm:ss.00")},
      {QStringLiteral("abc"), QStringLiteral("\"Name: \"@")},
      {1234.5, QStringLiteral("\"€\"#,##0.00")},
      {12.345, QStringLiteral("000.000")},
      {-0.5, QStringLiteral("0.0;(0.0)")},
  };
  return cases + rest;
}

// Seventeen significant digits bring a double back exactly. The default six would turn
// 45325.6041666667 into 45325.6, which is 14:24 instead of 14:30.
QString valueArgument(const QJsonValue& value) {
  return value.isString() ? value.toString() : QString::number(value.toDouble(), 'g', 17);
}

QString formatArgument(const QJsonValue& format) {
  return format.isString() ? format.toString() : QString::number(format.toInt());
}

// The arguments go to the program without a shell, so quotes, brackets and semicolons in a format
// code arrive unchanged. A probe that cannot start, or runs past 30 seconds, yields a placeholder
// text in place of its output.
QString probeFormat(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(ZT_BINARY_DIR "/tests/sheetprobe"), arguments);
  if (!process.waitForFinished(30000)) return QStringLiteral("(did not finish)");
  QString text = QString::fromUtf8(process.readAllStandardOutput());
  // Only the line end goes; trimming would also remove the padding spaces that belong to the
  // rendered text.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

struct LocaleRun {
  const char* office;  // LibreOffice's name of the locale
  const char* qt;      // QLocale's
  // Picks which of a case's two differences applies, and names the test instance.
  bool english;
};

class NumberFormatsBesideLibreOffice : public testing::TestWithParam<LocaleRun> {};

TEST_P(NumberFormatsBesideLibreOffice, ShowTheSameTexts) {
  const LocaleRun run = GetParam();
  const QList<FormatCase> cases = formatCases();
  ASSERT_EQ(cases.size(), 72) << "50 built-in formats and 22 custom ones";
  // The answers are matched to the cases by position alone, so the pairs must go out in the order
  // of `cases`.
  QJsonArray input;
  for (const FormatCase& c : cases) input.append(QJsonArray{c.value, c.format});

  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_TEST_DATA_DIR "/format_compare.py"), QString::fromLatin1(run.office)});
  ASSERT_TRUE(python.waitForStarted());
  python.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
  // Ends the script's input; a reader waiting for the end of the data would otherwise block until
  // the timeout below.
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(300000)) << "LibreOffice did not finish";
  const QString errors = QString::fromUtf8(python.readAllStandardError());
  // Exit code 3 is set apart before the check for 0, which would turn a missing reference into a
  // failure.
  if (python.exitCode() == 3) return MissingReference(errors.toStdString());
  ASSERT_EQ(python.exitCode(), 0) << errors.toStdString();
  // Output that is not a JSON array becomes an empty array here, which the size check then
  // catches.
  const QJsonArray shown = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  ASSERT_EQ(shown.size(), cases.size());

  QStringList table;
  for (qsizetype i = 0; i < cases.size(); ++i) {
    const FormatCase& c = cases[i];
    const QString office = shown[i].toString();
    const QString ours = probeFormat({QStringLiteral("format"), valueArgument(c.value), formatArgument(c.format),
                                QString::fromLatin1(run.qt)});
    const char* difference = run.english ? c.englishDifference : c.germanDifference;
    // One call fills all five places in a single pass, so a percent sign inside a code or a text
    // is not taken for a place marker.
    table.append(QStringLiteral("%1 | %2 | %3 | %4%5")
                     .arg(valueArgument(c.value), formatArgument(c.format), office, ours,
                          difference ? QStringLiteral(" | differs: ") + QString::fromLatin1(difference) : QString()));
    // Both branches use EXPECT, so one mismatch does not stop the loop and the table below still
    // lists every case.
    if (difference) {
      EXPECT_NE(ours, office) << "case " << i << " (" << formatArgument(c.format).toStdString()
                              << ") now agrees; drop it from the known differences";
    } else {
      EXPECT_EQ(ours, office) << "case " << i << ": " << valueArgument(c.value).toStdString() << " in "
                              << formatArgument(c.format).toStdString();
    }
  }
  std::printf("value | format | LibreOffice | sheetprobe\n%s\n", qPrintable(table.join(QLatin1Char('\n'))));
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberFormatsBesideLibreOffice,
                         testing::Values(LocaleRun{"en-US", "en_US", true}, LocaleRun{"de-DE", "de_DE", false}),
                         [](const testing::TestParamInfo<LocaleRun>& info) {
                           // Test names allow no hyphen, so the name "en-US" could not serve as
                           // the suffix.
                           return info.param.english ? std::string("English") : std::string("German");
                         });

}  // namespace
