/*
 * Checks how readEntry turns typed text into a value, a formula and a requested number format. One
 * parameterised test runs over a table whose rows give the text, the locale, the cell's format and
 * the expected outcome. Several texts appear under both en_US and de_DE, because the same
 * characters can be a number in one and plain text in the other. A separate test renders an
 * entered currency amount again to show that the custom format added for it reproduces the typed
 * text.
 */
#include "platform/spreadsheet/text_entry.h"

#include "platform/spreadsheet/number_format.h"

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

// A row's kind decides which fields count. Boolean rows carry the truth value in number as 0 or 1,
// and a formula row is marked by the kind Empty together with a text.
struct EntryCase {
  const char* typed;
  const char* locale;
  SheetValue::Kind kind;
  double number;       // for numbers
  const char* text;    // for texts and formulas
  int format;          // the format asked for, -1 for none
  // The default lets rows leave the cell format out; only the kTextFormat rows set it.
  int cellFormat = kGeneralFormat;
};

class TextEntryCases : public testing::TestWithParam<EntryCase> {};

using K = SheetValue::Kind;

TEST_P(TextEntryCases, TypesTheCell) {
  const EntryCase& c = GetParam();
  // Each case gets a fresh table, so the euro row can expect exactly kFirstCustomFormat whatever
  // ran before it.
  NumberFormatTable formats;
  const EnteredCell entered = readEntry(QString::fromUtf8(c.typed), c.cellFormat,
                                        QLocale(QString::fromLatin1(c.locale)), &formats);
  SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
  // The row for empty input also has the kind Empty but a null text, so it goes on to the checks
  // below. Formula rows return early and leave the number format unchecked.
  if (c.kind == K::Empty && c.text != nullptr) {
    EXPECT_EQ(entered.formula, QString::fromUtf8(c.text));
    EXPECT_TRUE(entered.value.isEmpty());
    return;
  }
  EXPECT_TRUE(entered.formula.isEmpty());
  // Stops the case on a wrong kind, so the checks below do not compare a member that the value
  // does not use. For errors only the kind is compared.
  ASSERT_EQ(entered.value.kind, c.kind);
  if (c.kind == SheetValue::Kind::Number) {
    // Tolerates tiny rounding differences, which matter for sums such as a day fraction plus 30 /
    // 86400.
    EXPECT_DOUBLE_EQ(entered.value.number, c.number);
  } else if (c.kind == SheetValue::Kind::Text) {
    EXPECT_EQ(entered.value.text, QString::fromUtf8(c.text));
  } else if (c.kind == SheetValue::Kind::Boolean) {
    EXPECT_EQ(entered.value.truth, c.number != 0);
  }
  EXPECT_EQ(entered.numberFormat, c.format);
}

const double kFebThird2024 = 45325;
// 14:05 is minute 845 of the 1440 in a day, about 0.5868.
const double kFiveAfterTwo = (14 * 60 + 5) / 1440.0;

INSTANTIATE_TEST_SUITE_P(
    Table, TextEntryCases,
    testing::Values(
        EntryCase{"12.5", "en_US", K::Number, 12.5, nullptr, -1},
        EntryCase{"12.5", "de_DE", K::Text, 0, "12.5", -1},
        EntryCase{"12,5", "en_US", K::Text, 0, "12,5", -1},
        EntryCase{"12,5", "de_DE", K::Number, 12.5, nullptr, -1},
        EntryCase{"-3", "en_US", K::Number, -3, nullptr, -1},
        EntryCase{"1,234", "en_US", K::Number, 1234, nullptr, 3},
        EntryCase{"1,234", "de_DE", K::Number, 1.234, nullptr, -1},
        EntryCase{"1.234,5", "de_DE", K::Number, 1234.5, nullptr, 4},
        EntryCase{"1,23,4", "en_US", K::Text, 0, "1,23,4", -1},
        EntryCase{"1.5E3", "en_US", K::Number, 1500, nullptr, 11},
        EntryCase{"10%", "en_US", K::Number, 0.1, nullptr, 9},
        EntryCase{"12,5%", "de_DE", K::Number, 0.125, nullptr, 10},
        EntryCase{"$5.00", "en_US", K::Number, 5, nullptr, 7},
        EntryCase{"$5", "en_US", K::Number, 5, nullptr, 5},
        EntryCase{"-$5.25", "en_US", K::Number, -5.25, nullptr, 7},
        EntryCase{"5,00 €", "de_DE", K::Number, 5, nullptr, kFirstCustomFormat},
        EntryCase{"2024-02-03", "en_US", K::Number, kFebThird2024, nullptr, 14},
        EntryCase{"2024-02-03", "de_DE", K::Number, kFebThird2024, nullptr, 14},
        EntryCase{"2/3/24", "en_US", K::Number, kFebThird2024, nullptr, 14},
        EntryCase{"2/3/2024", "en_US", K::Number, kFebThird2024, nullptr, 14},
        EntryCase{"03.02.24", "de_DE", K::Number, kFebThird2024, nullptr, 14},
        EntryCase{"3.2.2024", "de_DE", K::Number, kFebThird2024, nullptr, 14},
        EntryCase{"2/30/2024", "en_US", K::Text, 0, "2/30/2024", -1},
        EntryCase{"14:05", "en_US", K::Number, kFiveAfterTwo, nullptr, 20},
        EntryCase{"14:05", "de_DE", K::Number, kFiveAfterTwo, nullptr, 20},
        EntryCase{"2:05 PM", "en_US", K::Number, kFiveAfterTwo, nullptr, 18},
        EntryCase{"14:05:30", "en_US", K::Number, kFiveAfterTwo + 30 / 86400.0, nullptr, 21},
        EntryCase{"25:00", "en_US", K::Text, 0, "25:00", -1},
        EntryCase{"2024-02-03 14:05", "en_US", K::Number, kFebThird2024 + kFiveAfterTwo, nullptr, 22},
        EntryCase{"'007", "en_US", K::Text, 0, "007", -1},
        EntryCase{"007", "en_US", K::Number, 7, nullptr, -1},
        EntryCase{"007", "en_US", K::Text, 0, "007", -1, kTextFormat},
        EntryCase{"=A1+1", "en_US", K::Text, 0, "=A1+1", -1, kTextFormat},
        EntryCase{"TRUE", "en_US", K::Boolean, 1, nullptr, -1},
        EntryCase{"false", "de_DE", K::Boolean, 0, nullptr, -1},
        EntryCase{"#DIV/0!", "en_US", K::Error, 0, nullptr, -1},
        EntryCase{"=A1+1", "en_US", K::Empty, 0, "=A1+1", -1},
        EntryCase{"=A1+1", "de_DE", K::Empty, 0, "=A1+1", -1},
        EntryCase{"Привет 日本", "en_US", K::Text, 0, "Привет 日本", -1},
        EntryCase{"=", "en_US", K::Text, 0, "=", -1},
        EntryCase{"", "en_US", K::Empty, 0, nullptr, -1}));

// The entry is read as 1234.5 with a custom format holding the quoted symbol. Rendering it in the
// same locale must bring back the grouping, the decimal comma and the blank before the symbol.
TEST(TextEntry, ForeignCurrencyAddsAFormatThatShowsIt) {
  NumberFormatTable formats;
  const QLocale german(QStringLiteral("de_DE"));
  const EnteredCell entered = readEntry(QStringLiteral("1.234,50 €"), kGeneralFormat, german, &formats);
  ASSERT_EQ(entered.value.kind, SheetValue::Kind::Number);
  EXPECT_EQ(formats.render(entered.value, entered.numberFormat, german).text,
            QStringLiteral("1.234,50 €"));
}

}  // namespace
}  // namespace zentavo::spreadsheet
