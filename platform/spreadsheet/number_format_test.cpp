/*
 * Checks in-process, without an outside program, that format codes turn cell values into the
 * expected texts, colours and fill positions, and that the format table hands out indexes as it
 * should. Plain numbers run through one parameterized table, where a row is a test of its own; the
 * separate tests cover what a row cannot express, such as text cells, section colours and values
 * that have no text. Rendering takes its locale by name, so the results do not hang on the
 * machine's settings. The tests share no state and may run in any order.
 */
#include "platform/spreadsheet/number_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace zentavo::spreadsheet {
namespace {

// The value is a double, so rows can hold numbers only; texts, booleans and errors have their own
// test below. `code` and `shown` are read as UTF-8, which the euro sign in the last row needs.
struct FormatCase {
  double value;
  const char* code;
  const char* locale;
  const char* shown;
};

class NumberFormatCases : public testing::TestWithParam<FormatCase> {};

// Compares the text alone: a row with [Red] proves that the section was chosen, not that its
// colour was reported.
TEST_P(NumberFormatCases, RendersAsTheGridShows) {
  const FormatCase& c = GetParam();
  const QString shown =
      renderValue(SheetValue::fromNumber(c.value), QString::fromUtf8(c.code), QLocale(QString::fromLatin1(c.locale))).text;
  EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.value << " in " << c.code << " (" << c.locale << ")";
}

// Some rows worked through: "#,##0," divides by a thousand, so 1234567 becomes 1234.567 and shows
// 1,235. "##0.0E+0" keeps the exponent a multiple of three, so 12345 is 12.3E+3. "[mm]" counts all
// minutes, and half a day has 720. A whole 5 in "# ?/?" leaves the fraction's three columns blank
// after the space, hence four trailing spaces. -0.2 in "0" rounds to zero and loses its sign, and
// "[<0]0;0" shows -20 as 20 because the section's own text supplies no minus.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFormatCases,
    testing::Values(
        FormatCase{1234.5, "General", "en_US", "1234.5"},
        FormatCase{1234.5, "General", "de_DE", "1234,5"},
        FormatCase{0.1 + 0.2, "General", "en_US", "0.3"},
        FormatCase{1.0 / 3, "General", "en_US", "0.33333333333"},
        FormatCase{123456789012.0, "General", "en_US", "1.23457E+11"},
        FormatCase{1e12, "General", "en_US", "1E+12"},
        FormatCase{-42, "General", "en_US", "-42"},
        FormatCase{1234, "0", "en_US", "1234"},
        FormatCase{-5, "0", "en_US", "-5"},
        FormatCase{-0.2, "0", "en_US", "0"},
        FormatCase{1234.5678, "0.00", "en_US", "1234.57"},
        FormatCase{0.5, "0.0", "de_DE", "0,5"},
        FormatCase{0.5, ".00", "en_US", ".50"},
        FormatCase{5.5, ".00", "en_US", "5.50"},
        FormatCase{0, "#,##0", "en_US", "0"},
        FormatCase{1234.5, "#,##0.00", "en_US", "1,234.50"},
        FormatCase{1234.5, "#,##0.00", "de_DE", "1.234,50"},
        FormatCase{1234567.0, "#,##0", "en_US", "1,234,567"},
        FormatCase{1234567.0, "#,##0,", "en_US", "1,235"},
        FormatCase{1.5, "#.##", "en_US", "1.5"},
        FormatCase{1.5, "0.0?", "en_US", "1.5 "},
        FormatCase{-1234.5, "#,##0.00;[Red]-#,##0.00", "en_US", "-1,234.50"},
        FormatCase{1234.5, "#,##0.00;[Red]-#,##0.00", "en_US", "1,234.50"},
        FormatCase{-5, "0.00;(0.00);\"zero\"", "en_US", "(5.00)"},
        FormatCase{0, "0.00;(0.00);\"zero\"", "en_US", "zero"},
        FormatCase{0.125, "0.00%", "en_US", "12.50%"},
        FormatCase{0.125, "0.00%", "de_DE", "12,50%"},
        FormatCase{0.5, "0%", "en_US", "50%"},
        FormatCase{12345, "0.0E+00", "en_US", "1.2E+04"},
        FormatCase{0.00012, "0.00E+00", "en_US", "1.20E-04"},
        FormatCase{12345, "##0.0E+0", "en_US", "12.3E+3"},
        FormatCase{5.25, "# ?/?", "en_US", "5 1/4"},
        FormatCase{1.75, "# ?/?", "en_US", "1 3/4"},
        FormatCase{5, "# ?/?", "en_US", "5    "},
        FormatCase{0.3125, "# ?/16", "en_US", " 5/16"},
        FormatCase{45325.5, "dd/mm/yyyy hh:mm", "en_US", "03/02/2024 12:00"},
        FormatCase{45325, "mmm d, yyyy", "en_US", "Feb 3, 2024"},
        FormatCase{45325, "d. mmmm yyyy", "de_DE", "3. Februar 2024"},
        FormatCase{45325, "dddd", "en_US", "Saturday"},
        FormatCase{45325, "dddd", "de_DE", "Samstag"},
        FormatCase{45325, "mmmmm", "en_US", "F"},
        FormatCase{45325, "m/d/yy", "en_US", "2/3/24"},
        FormatCase{1.5, "[h]:mm:ss", "en_US", "36:00:00"},
        FormatCase{0.5, "[mm]", "en_US", "720"},
        FormatCase{0.5, "h:mm AM/PM", "en_US", "12:00 PM"},
        FormatCase{0.25, "h:mm AM/PM", "en_US", "6:00 AM"},
        FormatCase{0.75, "h a/p", "en_US", "6 p"},
        FormatCase{14.0 / 24 + 5.0 / 1440, "hh:mm", "en_US", "14:05"},
        FormatCase{1.5 / 86400, "mm:ss.0", "en_US", "00:01.5"},
        FormatCase{1.5 / 86400, "mm:ss.0", "de_DE", "00:01,5"},
        FormatCase{1.5 / 86400, "mm:ss.000000000000000000000000000000000000000000", "en_US",
                   "00:01.500000000000000000000000000000000000000000"},
        FormatCase{2958465.5, "yyyy ss.00000000000000000000000000000000000000000000", "en_US",
                   "9999 00.00000000000000000000000000000000000000000000"},
        FormatCase{150, "[>100]\"big\";\"small\"", "en_US", "big"},
        FormatCase{50, "[>100]\"big\";\"small\"", "en_US", "small"},
        FormatCase{-20, "[<0]0;0", "en_US", "20"},
        FormatCase{5, "\"Total: \"0", "en_US", "Total: 5"},
        FormatCase{5, "0\\x", "en_US", "5x"},
        FormatCase{5, "0_)", "en_US", "5 "},
        FormatCase{1234, "\"$\"#,##0_);(\"$\"#,##0)", "en_US", "$1,234 "},
        FormatCase{-1234, "\"$\"#,##0_);(\"$\"#,##0)", "en_US", "($1,234)"},
        FormatCase{5, "[$€-407] #,##0", "de_DE", "€ 5"}));

// The colour comes from the section that the value selects, not from the code as a whole: -1 takes
// the second section and its red, while 1 takes the first, which names none and so reports -1.
TEST(NumberFormat, NamesTheSectionColour) {
  const QLocale locale(QStringLiteral("en_US"));
  EXPECT_EQ(renderValue(SheetValue::fromNumber(-1), QStringLiteral("0;[Red]0"), locale).colour, 2);
  EXPECT_EQ(renderValue(SheetValue::fromNumber(1), QStringLiteral("0;[Red]0"), locale).colour, -1);
  // The number in the brackets counts from 1 and the palette index from 0, so Color10 is index 9.
  EXPECT_EQ(renderValue(SheetValue::fromNumber(1), QStringLiteral("[Color10]0"), locale).colour, 9);
  EXPECT_EQ(renderValue(SheetValue::fromNumber(1), QStringLiteral("[Blue]0"), locale).colour, 4);
}

// The asterisk makes the space after it the fill character. It stands once in the text, at
// position 1 between "$" and "5", and the position tells where to repeat it.
TEST(NumberFormat, MarksTheFillCharacter) {
  const RenderedValue shown =
      renderValue(SheetValue::fromNumber(5), QStringLiteral("\"$\"* 0"), QLocale(QStringLiteral("en_US")));
  EXPECT_EQ(shown.text, QStringLiteral("$ 5"));
  EXPECT_EQ(shown.fillPosition, 1);
}

// A fourth section is the one for texts. Without a text section the text passes through unchanged,
// even under a numeric code such as "0.00".
TEST(NumberFormat, TextsUseTheTextSection) {
  const QLocale locale(QStringLiteral("en_US"));
  EXPECT_EQ(renderValue(SheetValue::fromText(QStringLiteral("abc")), QStringLiteral("@"), locale).text,
            QStringLiteral("abc"));
  EXPECT_EQ(renderValue(SheetValue::fromText(QStringLiteral("abc")),
                        QStringLiteral("0;-0;0;\"t:\"@"), locale).text,
            QStringLiteral("t:abc"));
  EXPECT_EQ(renderValue(SheetValue::fromText(QStringLiteral("abc")), QStringLiteral("0.00"), locale).text,
            QStringLiteral("abc"));
  // A number under "@" shows as it would in General, so 12.5 keeps its decimal.
  EXPECT_EQ(renderValue(SheetValue::fromNumber(12.5), QStringLiteral("@"), locale).text,
            QStringLiteral("12.5"));
  // Booleans and errors show their own names and ignore the numeric code.
  EXPECT_EQ(renderValue(SheetValue::fromBoolean(true), QStringLiteral("0"), locale).text,
            QStringLiteral("TRUE"));
  EXPECT_EQ(renderValue(SheetValue::fromError(SheetError::DivZero), QStringLiteral("0"), locale).text,
            QStringLiteral("#DIV/0!"));
}

// The steps build on one table, so their order matters: the indexes expected from later calls
// depend on the codes added before.
TEST(NumberFormatTable, HoldsTheBuiltInFormatsAndAddsCustomOnes) {
  NumberFormatTable table;
  EXPECT_EQ(table.code(0), QStringLiteral("General"));
  EXPECT_EQ(table.code(14), QStringLiteral("m/d/yyyy"));
  EXPECT_EQ(table.code(49), QStringLiteral("@"));
  // Index 25 has no layout of its own, yet it holds the stored code "General"; that is why the
  // loop below finds no empty code from 0 to 49.
  EXPECT_EQ(table.code(25), QStringLiteral("General"));
  EXPECT_EQ(table.code(30), QStringLiteral("m/d/yyyy"));
  EXPECT_EQ(table.code(33), QStringLiteral("h:mm:ss"));
  // The built-in short dates follow the locale; a custom code stays itself.
  EXPECT_EQ(table.shownCode(14, QLocale(QStringLiteral("de_DE"))), QStringLiteral("dd.mm.yyyy"));
  // Only the date part follows the locale in format 22; the time is kept after it.
  EXPECT_EQ(table.shownCode(22, QLocale(QStringLiteral("en_US"))), QStringLiteral("m/d/yyyy h:mm"));
  EXPECT_EQ(table.shownCode(12, QLocale(QStringLiteral("de_DE"))), QStringLiteral("# ?/?"));
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(NumberFormatTable::builtInCode(i).isEmpty()) << i;
  EXPECT_TRUE(NumberFormatTable::builtInCode(50).isEmpty());
  const int custom = table.add(QStringLiteral("0.000"));
  EXPECT_EQ(custom, kFirstCustomFormat);
  // Adding a known code returns its index instead of a second entry. The search covers the
  // built-in codes too, so "0.00" gives 2, and the next new code gets 165.
  EXPECT_EQ(table.add(QStringLiteral("0.000")), custom);
  EXPECT_EQ(table.add(QStringLiteral("0.00")), 2);
  EXPECT_EQ(table.add(QStringLiteral("0.0000")), custom + 1);
  // Setting index 200 directly leaves a gap after 165. An index inside the gap, such as 199, must
  // read as "General" and not as an empty code.
  table.set(200, QStringLiteral("0.0"));
  EXPECT_EQ(table.code(200), QStringLiteral("0.0"));
  EXPECT_EQ(table.code(199), QStringLiteral("General"));
  EXPECT_TRUE(isDateFormat(table.code(22)));
  EXPECT_FALSE(isDateFormat(table.code(4)));
}

// Day 0 is 1899-12-30, so 1 January 1900 is day 2, 1 February day 33 and 1 March day 61; noon adds
// the half. Day 45325 is the date that the rows above render as 3 February 2024.
TEST(NumberFormat, SerialDaysCountFromTheEndOf1899) {
  EXPECT_DOUBLE_EQ(serialFromDateTime(2024, 2, 3, 0, 0, 0), 45325);
  EXPECT_DOUBLE_EQ(serialFromDateTime(1900, 3, 1, 12, 0, 0), 61.5);
}

}  // namespace
}  // namespace zentavo::spreadsheet

namespace zentavo::spreadsheet {
namespace {

TEST(NumberFormat, ValuesWithoutATextShowAsErrorsOrFill) {
  const QLocale locale(QStringLiteral("en_US"));
  for (const double strange : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
    // One code of each kind (General, decimal, date, elapsed time), because a value that is not
    // finite must be caught whichever way the code would lead.
    for (const char* code : {"General", "0.00", "yyyy-mm-dd", "[h]:mm"}) {
      EXPECT_EQ(renderValue(SheetValue::fromNumber(strange), QString::fromLatin1(code), locale).text,
                QStringLiteral("#NUM!"))
          << code;
    }
  }
  // A finite number can still lie beyond any date. It shows as "#" with the fill at position 0, so
  // the sign repeats over the whole cell width.
  const RenderedValue far = renderValue(SheetValue::fromNumber(1e300), QStringLiteral("yyyy-mm-dd"), locale);
  EXPECT_EQ(far.text, QStringLiteral("#"));
  EXPECT_EQ(far.fillPosition, 0);
  // Long denominators find the nearest fraction without trying them all.
  EXPECT_EQ(renderValue(SheetValue::fromNumber(3.14159265358979), QStringLiteral("# ?????" "/?????"), locale).text,
            QStringLiteral("3 14093/99532"));
  EXPECT_EQ(renderValue(SheetValue::fromNumber(0.75), QStringLiteral("# ????????" "/????????"), locale).text,
            QStringLiteral("        3/4       "));
  // The mantissa of a subnormal number, and an exponent format whose
  // integer placeholders reach past a double.
  const double subnormal = 10 * std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(renderValue(SheetValue::fromNumber(subnormal), QStringLiteral("0.00E+00"), locale).text,
            QStringLiteral("4.94E-323"));
  const RenderedValue wide =
      renderValue(SheetValue::fromNumber(1e-5), QString(400, u'0') + QStringLiteral("E+0"), locale);
  // A mantissa with 400 integer digits cannot be held in a double, so the result is the same
  // repeated sign as for a date out of range.
  EXPECT_EQ(wide.text, QStringLiteral("#"));
  EXPECT_EQ(wide.fillPosition, 0);
  // Days before the count's start are dates before 1900.
  EXPECT_EQ(renderValue(SheetValue::fromNumber(-1), QStringLiteral("yyyy-mm-dd"), locale).text,
            QStringLiteral("1899-12-29"));
}

}  // namespace
}  // namespace zentavo::spreadsheet
