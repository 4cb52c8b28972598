// Value texts of the settings files: integers, floats, fixed date-times,
// binary, colours and fonts.

#include "foundation/settings/ini_values.h"

#include "base/datetime/datetime.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>

#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/outside_reference.h"

namespace {

// Checks the settings texts in pairs of writer and reader: integers, floats, fixed date-times,
// binary, colours and fonts. Most tests run a table of literal texts and expected results, then
// send values through the writer and back through the reader. Variables are preset to a marker, or
// a default no row expects is passed in, so a rejected text can be told from a parsed one. The
// locale test also changes settings of the whole process, namely the C locale and Qt's default
// locale, and ends by setting both to "C".
TEST(IniValuesTest, IntegerTextsInDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    bool parses;
    int32_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-17", true, -17},
      {"+5", true, 5},
      {"  12", true, 12},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {"2147483648", false, 0},
      {"$FF", true, 255},
      {"$ff", true, 255},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, std::numeric_limits<int32_t>::min()},
      {"$100000000", false, 0},
      {"", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
      {"12 ", false, 0},
      {"abc", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 777, so finding it afterwards shows that a failed parse left the variable
    // alone.
    int32_t value = 777;
    EXPECT_EQ(ParseIniInteger(QString::fromLatin1(c.text), value), c.parses) << c.text;
    EXPECT_EQ(value, c.parses ? c.value : 777) << c.text;
  }
  EXPECT_EQ(HexIntegerText(255), "$000000FF");
  EXPECT_EQ(HexIntegerText(-1), "$FFFFFFFF");
  // Covers both sides of the sign bit: -1 is written as "$FFFFFFFF" and must come back as the same
  // bit pattern, not as an overflow.
  for (int32_t value : {0, 1, -1, 0x7FFFFFFF, std::numeric_limits<int32_t>::min(), 0x12ABCDEF}) {
    int32_t back = 0;
    ASSERT_TRUE(ParseIniInteger(HexIntegerText(value), back));
    EXPECT_EQ(back, value);
  }
}

TEST(IniValuesTest, FloatTextsAreShortestGeneralFormWithPoint) {
  struct Case {
    double value;
    const char* text;
  };
  // The limit of 15 digits decides several rows. 0.1 + 0.2 is slightly above 0.3 as a double and
  // rounds to "0.3"; 999999999999999 still fits, while 1e15 needs a 16th digit and switches to an
  // exponent. On the small side the switch falls between 0.0001 and 0.00001. Exponents carry no
  // plus sign and no padding zeros.
  const Case cases[] = {
      {0.0, "0"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {1234.25, "1234.25"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {-1.25e100, "-1.25E100"},
      {0.1 + 0.2, "0.3"},
      {3.14159265358979, "3.14159265358979"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToIniText(c.value), QString::fromLatin1(c.text)) << c.text;
  EXPECT_EQ(FloatToIniText(std::numeric_limits<double>::infinity()), "INF");
}

TEST(IniValuesTest, TextsIgnoreALocaleWithDecimalComma) {
  // Files written under a German locale must still hold "." and ":". The
  // locale is compiled into a private folder, so the machine needs none.
  TestTempDir folder;
  // If localedef does not succeed the test ends here, before the environment or a locale has been
  // changed.
  if (RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", folder.file("de_DE.UTF-8")}).exitCode != 0)
    return MissingReference("localedef cannot build de_DE (Debian locales)");
  ScopedEnvironment environment;
  // The C library looks for compiled locales in LOCPATH, so this must be set before setlocale
  // runs.
  environment.Set("LOCPATH", folder.path());
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  // Proves that the decimal comma is really in force; under a point locale the checks below would
  // pass without showing anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // Qt keeps a default locale of its own, apart from the C library's, so both are switched to
  // catch formatting through either.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  EXPECT_EQ(FloatToIniText(1234.5), "1234.5");
  EXPECT_EQ(FloatToIniText(1.5e-7), "1.5E-7");
  EXPECT_EQ(FormatFixedDateTime(45000.5), "15-03-2023 12:00:00");
  double value = 0;
  EXPECT_TRUE(ParseIniFloat("1.25", value));
  EXPECT_EQ(value, 1.25);

  // Both locales belong to the process; left German, they would carry over into tests that run
  // later.
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_ALL, "C");
}

TEST(IniValuesTest, FloatReadingAcceptsPointAndComma) {
  struct Case {
    const char* text;
    bool parses;
    double value;
  };
  // Blanks may surround a number but not split it, so " 2.5 " parses and "1 000" does not. A
  // second separator, an exponent without digits and a lone sign are refused too.
  const Case cases[] = {
      {"1.5", true, 1.5},   {"1,5", true, 1.5},     {"+2", true, 2},     {"-0,25", true, -0.25}, {" 2.5 ", true, 2.5},
      {"1E20", true, 1e20}, {"1.5E-7", true, 1.5e-7}, {"1e+3", true, 1000},  {".5", true, 0.5},
      {"7", true, 7},       {"", false, 0},           {"abc", false, 0},     {"1.5x", false, 0},
      {"1E", false, 0},     {"1.2.3", false, 0},      {"1 000", false, 0},   {"-", false, 0},
  };
  for (const Case& c : cases) {
    double value = 99;
    EXPECT_EQ(ParseIniFloat(QString::fromLatin1(c.text), value), c.parses) << c.text;
    EXPECT_DOUBLE_EQ(value, c.parses ? c.value : 99) << c.text;
  }
  // Fifteen digits cannot hold every double, so equality would be too strict. 1/3 is written as
  // 0.333333333333333, a relative error of about 1e-15, which the 1e-14 tolerance lets through.
  for (double value : {0.5, -1234.25, 1e20, 1.5e-7, 1.0 / 3.0, 6.02214076e23}) {
    double back = 0;
    ASSERT_TRUE(ParseIniFloat(FloatToIniText(value), back));
    EXPECT_NEAR(back, value, std::fabs(value) * 1e-14);
  }
}

TEST(IniValuesTest, FixedDateTimeTexts) {
  // Day numbers checked against Python: (date - date(1899, 12, 30)).days.
  struct Case {
    double value;
    const char* text;
  };
  // Day 0 is 30-12-1899. Before it the whole part counts days backwards but the fraction still
  // counts forwards: -1.25 is one day back, 29-12-1899, plus a quarter day, 06:00.
  const Case cases[] = {
      {0.0, "30-12-1899 00:00:00"},
      {1.0, "31-12-1899 00:00:00"},
      {2.0, "01-01-1900 00:00:00"},
      {36526.0, "01-01-2000 00:00:00"},
      {45000.5, "15-03-2023 12:00:00"},
      {45351.0 + (23 * 3600 + 59 * 60 + 59) / 86400.0, "29-02-2024 23:59:59"},
      {-1.25, "29-12-1899 06:00:00"},
      {2958465.0, "31-12-9999 00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixedDateTime(c.value), QString::fromLatin1(c.text)) << c.text;
    // The text holds whole seconds and most times of day have no exact binary fraction, hence the
    // tolerance of half a second.
    EXPECT_NEAR(StrToFixedDateTimeDef(QString::fromLatin1(c.text), -99), c.value, 0.5 / 86400) << c.text;
  }
  EXPECT_EQ(FormatFixedDateTime(-693593.0), "01-01-0001 00:00:00");
  EXPECT_EQ(FormatFixedDateTime(1e300), "30-12-1899 00:00:00");
  EXPECT_EQ(FormatFixedDateTime(std::nan("")), "30-12-1899 00:00:00");
  // Rounding to the millisecond comes before cutting the seconds: 59.9996 s becomes 60.000 and
  // moves on to the next minute, while 59.9994 s becomes 59.999 and is cut to 59.
  EXPECT_EQ(FormatFixedDateTime(45000.0 + 59.9996 / 86400), "15-03-2023 00:01:00");
  EXPECT_EQ(FormatFixedDateTime(45000.0 + 59.9994 / 86400), "15-03-2023 00:00:59");
  // A time that rounds up to midnight belongs to the next day.
  EXPECT_EQ(FormatFixedDateTime(45000.0 + (86400000 - 0.4) / 86400000.0), "16-03-2023 00:00:00");
  // The first day has its times too; a time that rounds past the last day has
  // no text, so day 0 is written rather than a date nothing can read back.
  EXPECT_EQ(FormatFixedDateTime(-693593.5), "01-01-0001 12:00:00");
  EXPECT_EQ(FormatFixedDateTime(2958465.0 + (86400000 - 0.4) / 86400000.0), "30-12-1899 00:00:00");
}

TEST(IniValuesTest, FixedDatesPlaceTwoDigitYearsInTheCenturyAroundThisYear) {
  // Within the 50 years before this year and the 49 after it, as every date
  // reader of the program places them.
  const int thisYear = DecodeDate(Today()).year;
  // Both ends of the window are tried. Its 100 years give each two-digit year one meaning: if this
  // year were 2030, "80" would be 1980 and "79" would be 2079.
  for (int year : {thisYear - 50, thisYear - 10, thisYear, thisYear + 30, thisYear + 49}) {
    const QString text = QStringLiteral("01-07-%1").arg(year % 100, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(StrToFixedDateDef(text, -1), EncodeDate(year, 7, 1)) << text.toStdString();
  }
}

TEST(IniValuesTest, FixedDateTimeReadingRules) {
  const double date = 45000.0;  // 15-03-2023
  struct Case {
    const char* text;
    double expected;  // -99 is the default
  };
  // A bad date gives the default, but a bad time only falls back to midnight of that date. In the
  // last row the first 10 characters are "1-3-2023 1", which is no date.
  const Case cases[] = {
      {"15-03-2023 12:30:15", date + (12 * 3600 + 30 * 60 + 15) / 86400.0},
      // Files written under locales whose time separator is ".".
      {"15-03-2023 12.30.15", date + (12 * 3600 + 30 * 60 + 15) / 86400.0},
      {"15-03-2023 12:30", date + (12 * 3600 + 30 * 60) / 86400.0},
      {"15-03-2023 junk", date},
      {"15-03-2023 25:00:00", date},
      {"15-03-2023", -99},
      {"15/03/2023 12:00:00", -99},
      {"31-02-2023 12:00:00", -99},
      {"15-13-2023 12:00:00", -99},
      {"", -99},
      {"1-3-2023 12:00:00", -99},  // the date is the first 10 characters
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(StrToFixedDateTimeDef(QString::fromLatin1(c.text), -99), c.expected, 1e-9) << c.text;
  }
  // Read alone, a date may have one-digit days and months and a trailing blank, unlike in the
  // combined text, where its width is fixed.
  EXPECT_EQ(StrToFixedDateDef("5-3-2023", -1), date - 10);
  EXPECT_EQ(StrToFixedDateDef("15-03-2023 ", -1), date);
  EXPECT_EQ(StrToFixedDateDef("2023-03-15", -1), -1);
  EXPECT_EQ(StrToFixedTimeDef("06:00:00", -1), 0.25);
  EXPECT_EQ(StrToFixedTimeDef("6:0", -1), 0.25);
  EXPECT_EQ(StrToFixedTimeDef("06-00-00", -1), -1);
}

TEST(IniValuesTest, BinaryAsHexadecimalText) {
  // The length is given because the data starts with a zero byte, where a plain C string would
  // end.
  const QByteArray bytes("\x00\x01\x7F\x80\xAB\xFF", 6);
  EXPECT_EQ(BinaryToHexText(bytes), "00017F80ABFF");
  QByteArray back;
  ASSERT_TRUE(HexTextToBinary("00017f80abFF", back));
  EXPECT_EQ(back, bytes);
  QByteArray untouched("keep");
  EXPECT_FALSE(HexTextToBinary("ABC", untouched));
  EXPECT_FALSE(HexTextToBinary("ZZ", untouched));
  EXPECT_EQ(untouched, "keep");
  // An empty text is valid, being zero digit pairs, and must replace the bytes left in back by the
  // earlier call.
  ASSERT_TRUE(HexTextToBinary("", back));
  EXPECT_TRUE(back.isEmpty());
}

TEST(IniValuesTest, ColourNamesAndNumbers) {
  EXPECT_EQ(ColorToString(0xFF00000F), "clBtnFace");
  EXPECT_EQ(ColorToString(kColorWindowText), "clWindowText");
  // Red is the low byte, so 0x0000FF is red and not blue.
  EXPECT_EQ(ColorToString(0x0000FF), "clRed");
  EXPECT_EQ(ColorToString(kColorNone), "clNone");
  EXPECT_EQ(ColorToString(0xE0D0C8), "$00E0D0C8");
  uint32_t color = 0;
  ASSERT_TRUE(StringToColor("clbtnface", color));
  EXPECT_EQ(color, 0xFF00000Fu);
  ASSERT_TRUE(StringToColor("$00E0D0C8", color));
  EXPECT_EQ(color, 0xE0D0C8u);
  ASSERT_TRUE(StringToColor("255", color));
  EXPECT_EQ(color, 255u);
  EXPECT_FALSE(StringToColor("clNoSuchColour", color));
  EXPECT_EQ(color, 255u);
}

TEST(IniValuesTest, FontTextsRoundTrip) {
  // Every field differs from the default font, so one lost in writing or reading would show up as
  // its default in the comparison.
  TFontDescription font;
  font.Name = "Segoe UI";
  font.Size = 9;
  font.Style = fsBold | fsUnderline;
  font.Color = 0xFF00000F;
  font.Pitch = 2;
  font.Charset = 0;
  EXPECT_EQ(FontToString(font), "Segoe UI,9,[fsBold,fsUnderline],clBtnFace,2,0");
  EXPECT_EQ(StringToFont(FontToString(font), TFontDescription()), font);

  TFontDescription all = font;
  all.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
  // This colour has no name, which sends the round trip through the hexadecimal form.
  all.Color = 0x123456;
  EXPECT_EQ(FontToString(all), "Segoe UI,9,[fsBold,fsItalic,fsUnderline,fsStrikeOut],$00123456,2,0");
  EXPECT_EQ(StringToFont(FontToString(all), TFontDescription()), all);

  // The empty style set reads back as empty, also onto a bold font.
  TFontDescription plain = font;
  plain.Style = 0;
  EXPECT_EQ(FontToString(plain), "Segoe UI,9,[],clBtnFace,2,0");
  EXPECT_EQ(StringToFont(FontToString(plain), font), plain);
}

TEST(IniValuesTest, FontTextsApplyFieldByField) {
  const TFontDescription base;  // MS Shell Dlg 2, 8, [], clWindowText, 0, 1
  struct Case {
    const char* text;
    TFontDescription expected;
  };
  // Applies a change to a copy of base, so each row names just the fields its text should alter.
  auto with = [&](auto change) {
    TFontDescription font = base;
    change(font);
    return font;
  };
  // A bad field is skipped and later ones still count: "x" as size keeps 8, and the unknown
  // fsShadow drops out of its set. Pitch 9 and charset "x" keep the old values. A field before the
  // last needs its closing separator, so "clRed" at the end of a text is not applied, nor is a
  // style set without "]". "x]" only loses the style, and reading goes on behind it.
  const Case cases[] = {
      {"Arial", base},  // no separator: nothing applied
      {" Arial ,", with([](auto& f) { f.Name = "Arial"; })},
      {"Arial,x,[fsBold],clRed,1,0",
       with([](auto& f) { f.Name = "Arial", f.Style = fsBold, f.Color = 0xFF, f.Pitch = 1, f.Charset = 0; })},
      {"Arial,10,[fsBold,fsShadow,fsItalic],clNoSuch,9,x",
       with([](auto& f) { f.Name = "Arial", f.Size = 10, f.Style = fsBold | fsItalic; })},
      {"Arial,10,[fsBold", with([](auto& f) { f.Name = "Arial", f.Size = 10; })},
      {"Arial,10,[fsItalic],clRed",
       with([](auto& f) { f.Name = "Arial", f.Size = 10, f.Style = fsItalic; })},
      {"Arial,10,x],clRed,1,0",
       with([](auto& f) { f.Name = "Arial", f.Size = 10, f.Color = 0xFF, f.Pitch = 1, f.Charset = 0; })},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToFont(QString::fromLatin1(c.text), base), c.expected) << c.text;
  // "[]", the empty set FontToString writes, clears the style, so every font
  // text reads back as written whatever font it is applied to.
  TFontDescription bold = base;
  bold.Style = fsBold | fsUnderline;
  EXPECT_EQ(StringToFont(FontToString(base), bold), base);
}

}  // namespace
