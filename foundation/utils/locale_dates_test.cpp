// The locale's formats rewritten in FormatDateTime codes must print what Qt
// prints for the same locale (Qt's own formatter is the reference).

#include "foundation/utils/locale_dates.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "foundation/utils/test_support.h"

namespace {

// Carries the calendar date and clock time over field by field, down to the milliseconds. No time
// zone conversion takes place, so both formatters start from the same wall-clock values.
TDateTime toDateTime(const QDateTime& moment) {
  const QDate d = moment.date();
  const QTime t = moment.time();
  return EncodeDateTime({d.year(), d.month(), d.day()}, {t.hour(), t.minute(), t.second(), t.msec()});
}

}  // namespace

// Both formatters print the same moments for each locale. The locale's name goes into the failure
// message, since the loops alone would not show which locale differed.
TEST(LocaleDates, ShortAndLongFormatsMatchQt) {
  const QLocale locales[] = {
      QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
      QLocale(QLocale::German, QLocale::Germany),       QLocale(QLocale::French, QLocale::France),
      QLocale(QLocale::Japanese, QLocale::Japan),       QLocale(QLocale::Russian, QLocale::Russia),
      QLocale(QLocale::Dutch, QLocale::Netherlands),    QLocale(QLocale::Spanish, QLocale::Mexico),
      QLocale(QLocale::Finnish, QLocale::Finland),      QLocale(QLocale::Korean, QLocale::SouthKorea),
  };
  // The moments cover one-digit and two-digit days and months, a leap day, and the hours a 12-hour
  // clock easily gets wrong: 0:30 is 12:30 AM and 12:00 is 12:00 PM.
  const QDateTime moments[] = {
      QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9)),
      QDateTime(QDate(1999, 12, 31), QTime(0, 30, 0)),
      QDateTime(QDate(2024, 2, 29), QTime(12, 0, 59)),
      QDateTime(QDate(2031, 10, 11), QTime(9, 5, 1)),
  };
  for (const QLocale& locale : locales) {
    const TFormatSettings settings = FormatSettingsFromLocale(locale);
    for (const QDateTime& moment : moments) {
      const TDateTime value = toDateTime(moment);
      // Passes the settings explicitly, so this test leaves the default settings alone and has
      // nothing to restore.
      const auto ours = [&](const char* format) {
        return QString::fromStdString(FormatDateTime(format, value, settings));
      };
      const QString name = locale.name();
      // "ddddd", "dddddd" and "t" print the settings' short date, long date and short time, so
      // these checks exercise the converted patterns. "mmmm" and "ddd" further down exercise the
      // name tables.
      EXPECT_EQ(ours("ddddd"), locale.toString(moment.date(), QLocale::ShortFormat)) << name.toStdString();
      EXPECT_EQ(ours("dddddd"), locale.toString(moment.date(), QLocale::LongFormat)) << name.toStdString();
      EXPECT_EQ(ours("t"), locale.toString(moment.time(), QLocale::ShortFormat)) << name.toStdString();
      EXPECT_EQ(ours("mmmm"), locale.monthName(moment.date().month())) << name.toStdString();
      // 5 March 2007 is a Monday, day 1 in Qt, and its name must come from index 1 of
      // shortDayNames, because index 0 holds Sunday.
      EXPECT_EQ(ours("ddd"), locale.dayName(moment.date().dayOfWeek(), QLocale::ShortFormat)) << name.toStdString();
    }
  }
}

// Checks the converted patterns themselves: a "." left as literal text would print the same date
// as the "/" code, so comparing printed output alone could not tell them apart.
TEST(LocaleDates, GermanSettingsInDetail) {
  const TFormatSettings german = FormatSettingsFromLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(german.dateSeparator, '.');
  EXPECT_EQ(german.timeSeparator, ':');
  EXPECT_EQ(german.decimalSeparator, ',');
  // Month names are indexed from 0, so 2 is March. The names are UTF-8, and C3 A4 is the "ä".
  EXPECT_EQ(german.longMonthNames[2], "M\xC3\xA4rz");
  EXPECT_EQ(german.longDayNames[0], "Sonntag");
  EXPECT_EQ(german.shortDateFormat, "dd/mm/yy");
  EXPECT_EQ(german.shortTimeFormat, "hh:nn");
  // Finnish writes times with "." as well; they stay time separators.
  const TFormatSettings finnish = FormatSettingsFromLocale(QLocale(QLocale::Finnish, QLocale::Finland));
  EXPECT_EQ(finnish.timeSeparator, '.');
  EXPECT_EQ(finnish.shortTimeFormat, "h:nn");
  // The reader follows the locale's day-month-year order.
  const auto date = TryStrToDate("5.3.2007", german);
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(*date, EncodeDate(2007, 3, 5));
}

// Replaces the default settings, which other tests may read, so they are saved first and put back
// last. The checks are EXPECTs: a failing ASSERT would return before the restore.
TEST(LocaleDates, InstalledSettingsServeTheQStringForm) {
  const TFormatSettings saved = DefaultFormatSettings();
  SetDefaultFormatSettings(FormatSettingsFromLocale(QLocale(QLocale::French, QLocale::France)));
  EXPECT_EQ(FormatDateTimeText(QStringLiteral("dddd d mmmm yyyy"), EncodeDate(2024, 2, 29)),
            QString::fromUtf8("jeudi 29 février 2024"));
  SetDefaultFormatSettings(saved);
  InstallLocaleFormatSettings();
  // Compared with a fresh reading of the system locale, so the test does not depend on the
  // machine's language.
  EXPECT_EQ(DefaultFormatSettings().longMonthNames[0], FormatSettingsFromLocale(QLocale::system()).longMonthNames[0]);
  SetDefaultFormatSettings(saved);
}

TEST(LocaleDates, TheDayOfTheWeekIsNamedOnce) {
  const struct {
    const char* format;
    bool namesDay;
  } formats[] = {
      {"dddd, mmmm d, yyyy", true}, {"d mmmm yyyy", false}, {"ddd d mmm", true},      {"dd/mm/yyyy", false},
      {"'dddd' d mmmm", false},     {"\"ddd\" d", false},   {"d. mmmm yyyy, DDDD", true}, {"ddddd", false},
  };
  // Quoted letters do not count and upper-case ones do. A run of five is the short date code, not
  // a day name.
  for (const auto& f : formats)
    EXPECT_EQ(DateFormatNamesDay(QString::fromLatin1(f.format)), f.namesDay) << f.format;

  const TFormatSettings saved = DefaultFormatSettings();
  const TDateTime saturday = EncodeDate(2026, 12, 19);
  // Qt's English and German long dates name the day: it is not written again.
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::English, QLocale::UnitedKingdom),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    SetDefaultFormatSettings(FormatSettingsFromLocale(locale));
    const QString text = FormatDateTimeText(DateWithDayFormat(true), saturday);
    EXPECT_EQ(text, locale.toString(QDate(2026, 12, 19), QLocale::LongFormat));
    EXPECT_EQ(text.count(locale.dayName(6, QLocale::LongFormat)), 1) << text.toStdString();
  }
  // A long date without the day takes the short name before it; the short date
  // (no day in it) always does.
  TFormatSettings plain;
  // The single "d" is a day number, so DateWithDayFormat(true) returns "ddd dddddd".
  plain.longDateFormat = "d mmmm yyyy";
  SetDefaultFormatSettings(plain);
  EXPECT_EQ(FormatDateTimeText(DateWithDayFormat(true), saturday), "Sat 19 December 2026");
  EXPECT_EQ(FormatDateTimeText(DateWithDayFormat(false), saturday), "Sat 12/19/2026");
  SetDefaultFormatSettings(saved);
}
