// FormatDateTime against Python's strftime for every code that has a twin,
// the codes without one against fixed answers, and the date readers.
// Python is run from the test (C locale, so English names and AM/PM).

#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/support/python_reference.h"

namespace {

// Runs the script and returns one entry per line it printed. The newline after the last line adds
// no empty entry, and empty output gives an empty vector, so callers compare the size before they
// index into the result.
std::vector<std::string> pythonLines(const TestTempDir& dir, const std::string& script) {
  std::vector<std::string> lines;
  std::istringstream in(RunPython(dir, script));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The parts stand in the order in which the moments file lists them and the Python script unpacks
// them, so a new or moved field must change in all three places.
struct Moment {
  int year, month, day, hour, minute, second, msec;
};

// Dates on both sides of 1900 and 2000, leap days, the hours around noon and
// midnight that the 12-hour clock treats specially, one-digit and two-digit
// parts everywhere.
const Moment kMoments[] = {
    {1850, 1, 1, 0, 0, 0, 0},      {1899, 12, 30, 12, 0, 0, 5},  {1900, 2, 28, 23, 59, 59, 999},
    {1969, 7, 20, 20, 17, 40, 42}, {1999, 12, 31, 11, 5, 9, 50}, {2000, 2, 29, 12, 30, 0, 100},
    {2004, 10, 3, 1, 2, 3, 4},     {2024, 6, 15, 13, 45, 7, 250}, {2038, 1, 19, 3, 14, 8, 600},
    {2099, 11, 9, 22, 9, 10, 11},  {9999, 12, 31, 23, 59, 59, 0},
};

// Each Delphi format with its strftime twin. "zzz" has no twin; it is
// compared with %f (microseconds) by appending three zeros.
const std::pair<const char*, const char*> kTwins[] = {
    {"d", "%-d"},
    {"dd", "%d"},
    {"ddd", "%a"},
    {"dddd", "%A"},
    {"m", "%-m"},
    {"mm", "%m"},
    {"mmm", "%b"},
    {"mmmm", "%B"},
    {"yy", "%y"},
    {"yyyy", "%Y"},
    {"h", "%-H"},
    {"hh", "%H"},
    {"n", "%-M"},
    {"nn", "%M"},
    {"s", "%-S"},
    {"ss", "%S"},
    {"zzz'000'", "%f"},
    {"h AM/PM", "%-I %p"},
    {"hh:nn:ss AMPM", "%I:%M:%S %p"},
    {"ddddd", "%-m/%-d/%Y"},
    {"dddddd", "%A, %B %-d, %Y"},
    {"t", "%-I:%M %p"},
    {"tt", "%-I:%M:%S %p"},
    {"yyyy-mm-dd hh:mm:ss", "%Y-%m-%d %H:%M:%S"},
    {"dd/mm/yy h:m", "%d/%m/%y %-H:%-M"},
    {"DDDD, D MMMM YYYY", "%A, %-d %B %Y"},
    {"\"Day\" d \"of\" mmmm", "Day %-d of %B"},
};

// The brace lists fill the date and time parts by position: year, month, day, then hour, minute,
// second, msec.
TDateTime valueOf(const Moment& m) {
  return EncodeDateTime({m.year, m.month, m.day}, {m.hour, m.minute, m.second, m.msec});
}

}  // namespace

// Moments and strftime formats go to Python through two files. It prints one line for each pair,
// 11 moments times 27 formats or 297 lines, and FormatDateTime must give the same text for the
// Delphi twin of each pair.
TEST(FormatDateTime, AgreesWithPythonStrftimeOnEveryTwinCode) {
  TestTempDir dir;
  // With an empty path the names below would become "/moments.txt" and "/formats.txt" in the root
  // folder, so the test stops here.
  ASSERT_FALSE(dir.path().empty());
  {
    // Both streams live only in this block. Leaving it closes and flushes them, which must happen
    // before Python opens the files.
    std::ofstream moments(dir.path() + "/moments.txt");
    for (const Moment& m : kMoments)
      moments << m.year << ' ' << m.month << ' ' << m.day << ' ' << m.hour << ' ' << m.minute << ' ' << m.second
              << ' ' << m.msec << '\n';
    std::ofstream formats(dir.path() + "/formats.txt");
    // The script splits this file at line ends, so a format may not contain a newline; one that
    // did would shift all later pairs.
    for (const auto& twin : kTwins) formats << twin.second << '\n';
  }
  const std::vector<std::string> lines = pythonLines(dir,
      "import datetime, sys\n"
      "d = sys.argv[1]\n"
      "formats = open(d + '/formats.txt').read().splitlines()\n"
      "for line in open(d + '/moments.txt'):\n"
      "    y, mo, da, h, mi, s, ms = map(int, line.split())\n"
      "    t = datetime.datetime(y, mo, da, h, mi, s, ms * 1000)\n"
      "    for f in formats:\n"
      "        print(t.strftime(f))\n");
  const size_t twinCount = std::size(kTwins);
  // This must be an ASSERT: the loops below index into lines, and a short answer would make them
  // read past its end.
  ASSERT_EQ(lines.size(), std::size(kMoments) * twinCount) << "python3 did not answer";
  size_t line = 0;
  const TFormatSettings english;
  // Moments outside and formats inside is the order in which the script prints. Swapping the loops
  // here alone would compare texts of different pairs.
  for (const Moment& m : kMoments) {
    for (const auto& twin : kTwins) {
      EXPECT_EQ(FormatDateTime(twin.first, valueOf(m), english), lines[line])
          << twin.first << " at " << m.year << "-" << m.month << "-" << m.day << " " << m.hour << ":" << m.minute;
      ++line;
    }
  }
}

// The afternoon value has day 5, month 3, minute 7 and second 9, so a code read as the wrong part
// shows in the text: "h:m" gives 14:7 with the minute, "hxm" gives 14x3 with the month.
TEST(FormatDateTime, CodesWithoutAStrftimeTwin) {
  const TFormatSettings english;
  const TDateTime afternoon = EncodeDateTime({2007, 3, 5}, {14, 7, 9, 45});
  // A date without a time of day is midnight, which makes "c" drop the time and the 12-hour clock
  // show 12.
  const TDateTime midnight = EncodeDate(2007, 3, 5);
  struct Case {
    const char* format;
    TDateTime value;
    const char* expected;
  } cases[] = {
      {"z", afternoon, "45"},
      {"zz", afternoon, "45"},
      {"zzz", afternoon, "045"},
      {"h am/pm", afternoon, "2 pm"},
      {"h Am/pM", afternoon, "2 pM"},
      {"h Am/pM", midnight, "12 Am"},
      {"h a/p", afternoon, "2 p"},
      {"h A/P", midnight, "12 A"},
      {"hh:nn", EncodeTime(12, 0, 0, 0), "12:00"},
      {"h:nn ampm", EncodeTime(12, 0, 0, 0), "12:00 PM"},
      {"h:nn ampm", EncodeTime(0, 30, 0, 0), "12:30 AM"},
      // The hour code looks for am/pm only up to the next hour code.
      {"h hh am/pm", afternoon, "14 02 pm"},
      // An am/pm code before the hour also sets the 12-hour clock.
      {"ampm h:nn", afternoon, "PM 2:07"},
      {"a/p h, h", afternoon, "p 2, 14"},
      // Quoted text hides the am/pm from the hour code and is copied.
      {"h 'am/pm'", afternoon, "14 am/pm"},
      {"'mm' \"hh's\"", afternoon, "mm hh's"},
      {"yyy", afternoon, "2007"},
      {"y", afternoon, "07"},
      {"c", afternoon, "3/5/2007 2:07:09 PM"},
      {"c", midnight, "3/5/2007"},
      {"", afternoon, "3/5/2007 2:07:09 PM"},
      {"ddddddd", afternoon, "Monday, March 5, 2007"},
      {"m/d/yyyy", afternoon, "3/5/2007"},
      // Minutes follow an hour even across separators, months otherwise.
      {"h:m", afternoon, "14:7"},
      {"hxm", afternoon, "14x3"},
      // Letters that are no codes are copied; an unclosed quote runs to the end.
      {"unclosed 'quote", afternoon, "u73/5/2007 2:07:09 PMlo9e5 quote"},
      {"Dd", afternoon, "55"},
      {"é d", afternoon, "é 5"},
  };
  // In the row "unclosed 'quote" the letters before the quote are still codes: u is copied, n
  // gives 7, c the whole date and time, l and o are copied, s gives 9, e is copied and d gives 5.
  // After the quote mark the rest is copied as it stands.
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value, english), c.expected) << c.format;
}

TEST(FormatDateTime, UsesTheSettingsNamesAndSeparators) {
  TFormatSettings german;
  german.dateSeparator = '.';
  german.timeSeparator = ':';
  // The slash is a code, not a character: it prints the date separator, so this format gives
  // 05.03.2007. The hyphens in "dd-mm-yyyy" further down are no code and stay hyphens.
  german.shortDateFormat = "dd/mm/yyyy";
  german.longDateFormat = "dddd, d. mmmm yyyy";
  german.shortTimeFormat = "hh:nn";
  german.longTimeFormat = "hh:nn:ss";
  // Month names count from 0, so index 2 is March, while index 1 of the day names is Monday
  // because that list starts with Sunday.
  german.longMonthNames[2] = "März";
  german.longDayNames[1] = "Montag";
  german.shortDayNames[1] = "Mo";
  const TDateTime value = EncodeDateTime({2007, 3, 5}, {14, 7, 9, 0});
  EXPECT_EQ(FormatDateTime("ddddd t", value, german), "05.03.2007 14:07");
  EXPECT_EQ(FormatDateTime("dddddd", value, german), "Montag, 5. März 2007");
  EXPECT_EQ(FormatDateTime("ddd tt", value, german), "Mo 14:07:09");
  EXPECT_EQ(FormatDateTime("dd-mm-yyyy hh:nn:ss", value, german), "05-03-2007 14:07:09");

  // A named format that names itself is expanded one level deep only.
  TFormatSettings looping;
  looping.shortDateFormat = "d ddddd";
  EXPECT_EQ(FormatDateTime("ddddd", value, looping), "5 ");

  // The overload without settings follows the installed defaults.
  const TFormatSettings saved = DefaultFormatSettings();
  // The defaults belong to the whole program, so the saved ones are put back below. The check in
  // between is an EXPECT because a failing ASSERT would leave the test early with the German
  // settings still installed.
  SetDefaultFormatSettings(german);
  EXPECT_EQ(FormatDateTime("ddddd", value), "05.03.2007");
  SetDefaultFormatSettings(saved);
  // This holds only if the saved settings were the built-in English ones, so no earlier test in
  // the same run may leave others installed.
  EXPECT_EQ(FormatDateTime("ddddd", value), "3/5/2007");
}

TEST(FormatDateTime, ValuesBeforeDayZero) {
  const TFormatSettings english;
  // The whole part -1 is the day before 30 December 1899, and the fraction .25 counts forward from
  // that day's midnight, giving 06:00 and not 18:00.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25, english), "1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime("hh:nn", 0.5, english), "12:00");
}

// The three settings differ in order, separator or both. "3/5" read month first and "5-3" read day
// first must both give 5 March.
TEST(StrToDate, ReadsInTheOrderOfTheShortDateFormat) {
  TFormatSettings english;
  TFormatSettings fixed;  // the settings files' own form
  fixed.dateSeparator = '-';
  fixed.shortDateFormat = "dd-mm-yyyy";
  TFormatSettings iso;
  iso.dateSeparator = '-';
  iso.shortDateFormat = "yyyy-mm-dd";
  // Dates of two numbers take the current year, so their expected values are built from today's
  // date and not from a fixed year.
  const int year = DecodeDate(Today()).year;
  struct Case {
    const TFormatSettings* settings;
    const char* text;
    TDateTime expected;
  } cases[] = {
      {&english, "3/5/2007", EncodeDate(2007, 3, 5)},
      {&english, " 12 / 31 / 1999 ", EncodeDate(1999, 12, 31)},
      {&english, "2/29/2000", EncodeDate(2000, 2, 29)},
      {&english, "3/5", EncodeDate(year, 3, 5)},
      {&english, "3/5/2007/", EncodeDate(2007, 3, 5)},
      {&fixed, "05-03-2007", EncodeDate(2007, 3, 5)},
      {&fixed, "5-3", EncodeDate(year, 3, 5)},
      {&iso, "2007-03-05", EncodeDate(2007, 3, 5)},
  };
  for (const Case& c : cases) {
    const auto value = TryStrToDate(c.text, *c.settings);
    // The next line dereferences the optional, so an unreadable text has to end the test here.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.expected) << c.text;
  }
  // The texts fail for different reasons: "3" is a single number, February has no day 30, month 13
  // is not swapped with the day, "x" is left over, the hyphen is not this setting's separator, and
  // 12345 is no year in range. A single trailing separator, as in "3/5/2007/" above, is accepted.
  for (const char* bad : {"", "3", "2/30/2007", "13/1/2007", "3/5/2007 x", "a/b/c", "3-5-2007", "3/5/12345"})
    EXPECT_FALSE(TryStrToDate(bad, english).has_value()) << bad;
  EXPECT_THROW(StrToDate("31/31/2007", english), EConvertError);
  // EXPECT_THROW looks only at the type, so the message is compared in a catch block.
  try {
    StrToDate("nonsense", english);
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'nonsense' is not a valid date");
  }
}

TEST(StrToDate, TwoDigitYearsFollowTheCenturyWindow) {
  TFormatSettings settings;
  const int year = DecodeDate(Today()).year;
  // The first year of the hundred-year window. With 2025 as the current year and a window of 50 it
  // is 1975.
  const int base = year - settings.twoDigitYearCenturyWindow;
  for (int twoDigits : {0, 7, 29, 30, 49, 50, 51, 99}) {
    // Puts the two digits into the century of the base and moves on by 100 years if that falls
    // before the window. With base 1975, 99 stays 1999, while 7 gives 1907 and so becomes 2007.
    int expected = base / 100 * 100 + twoDigits;
    if (expected < base) expected += 100;
    const auto value = TryStrToDate("1/2/" + std::to_string(twoDigits), settings);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(DecodeDate(*value).year, expected) << twoDigits;
    EXPECT_GE(expected, base);
    EXPECT_LT(expected, base + 100);
  }
  // Zero is a case of its own and not a window that starts this year: in 2025 the rule above would
  // turn 07 into 2107, but the current century gives 2007.
  settings.twoDigitYearCenturyWindow = 0;
  EXPECT_EQ(DecodeDate(*TryStrToDate("1/2/07", settings)).year, year / 100 * 100 + 7);
  // Three digits are a year as written.
  EXPECT_EQ(DecodeDate(*TryStrToDate("1/2/007", settings)).year, 7);
}

TEST(StrToTime, HoursMinutesSecondsAndAmPm) {
  TFormatSettings english;
  // On the 12-hour clock PM adds 12 except at 12 itself: 2:07 PM is 14:07, 12:30 PM stays 12:30,
  // and 12:30 AM becomes 0:30.
  struct Case {
    const char* text;
    int hour, minute, second, msec;
  } cases[] = {
      {"14", 14, 0, 0, 0},          {"14:07", 14, 7, 0, 0},        {"14:07:09", 14, 7, 9, 0},
      {"14:07:09.250", 14, 7, 9, 250}, {"2:07 PM", 14, 7, 0, 0},   {"2:07pm", 14, 7, 0, 0},
      {"12:30 AM", 0, 30, 0, 0},     {"12:30 PM", 12, 30, 0, 0},   {"PM 2:07", 14, 7, 0, 0},
      {" 0:00:00 ", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto value = TryStrToTime(c.text, english);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*value, EncodeTime(c.hour, c.minute, c.second, c.msec)) << c.text;
  }
  // With AM or PM the hour must lie between 1 and 12, so "13:00 PM" and "0:30 AM" fail. Unlike in
  // a date, a trailing separator is an error, because a number must follow it.
  for (const char* bad : {"", "24:00", "13:00 PM", "0:30 AM", "12:60", "12:", "12:30:", "noon"})
    EXPECT_FALSE(TryStrToTime(bad, english).has_value()) << bad;
}

TEST(StrToDateTime, DateWithOptionalTimeOrTimeAlone) {
  TFormatSettings fixed;
  fixed.dateSeparator = '-';
  fixed.shortDateFormat = "dd-mm-yyyy";
  // The settings files' fixed text reads back to what was written.
  const TDateTime written = EncodeDateTime({2007, 3, 5}, {14, 7, 9, 0});
  const std::string text = FormatDateTime("dd-mm-yyyy hh:nn:ss", written, fixed);
  EXPECT_EQ(text, "05-03-2007 14:07:09");
  EXPECT_DOUBLE_EQ(StrToDateTime(text, fixed), written);
  EXPECT_DOUBLE_EQ(StrToDateTime("05-03-2007", fixed), EncodeDate(2007, 3, 5));
  // Text that is no date is read as a time, which leaves the day at 0 and gives only the fraction.
  EXPECT_DOUBLE_EQ(StrToDateTime("14:07", fixed), EncodeTime(14, 7, 0, 0));
  // The day is -1 and the six hours are taken away from it, so the result is -1.25 and not -0.75.
  EXPECT_DOUBLE_EQ(StrToDateTime("29-12-1899 06:00", fixed), -1.25);
  // A readable date does not rescue a bad time: hour 25 makes the whole text unreadable.
  EXPECT_FALSE(TryStrToDateTime("05-03-2007 25:00", fixed).has_value());
  EXPECT_THROW(StrToDateTime("05-03-2007 x", fixed), EConvertError);
}

TEST(StrToDateTime, RandomTextNeverReadsAsAnImpossibleValue) {
  const TFormatSettings english;
  // Digits, separators and the letters of AM and PM make readable texts likely enough; the hyphen
  // and x add characters that do not fit the English settings.
  const std::string alphabet = "0123456789/: .APMapm-x";
  // The fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(1217);
  int read = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 20, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const auto value = TryStrToDateTime(text, english);
    if (!value) continue;
    ++read;
    // Whatever was read formats and reads back to itself.
    const std::string again = FormatDateTime("m/d/yyyy h:nn:ss", *value, english);
    const auto reread = TryStrToDateTime(again, english);
    ASSERT_TRUE(reread.has_value()) << text << " -> " << again;
    // The format above writes no milliseconds, so up to 999 of them are lost on the way. The
    // tolerance is 1000 milliseconds as a fraction of a day, or one second.
    ASSERT_NEAR(*reread, *value, 1.0 / kMSecsPerDay * 1000) << text;
  }
  // Without this the test would pass even if no text had been readable and the checks in the loop
  // had never run.
  EXPECT_GT(read, 0);
}
