// Tests of the SQL date formatter: item cutting, writing, reading back and
// the calendar routines, checked against std::chrono's civil calendar.
#include "engine/storage/date_formatter.h"
#include "base/errors/errors.h"
#include "base/datetime/datetime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

namespace ruv {
namespace {

// Checks the date formatter against a fixed table of moments and against literal dates. Table
// entries are encoded with the engine's own routines, written through a format, then either read
// back and split into fields or compared with text built from std::chrono. The chrono helpers keep
// the expected day numbers independent of the engine's calendar. The remaining tests use literal
// inputs to fix how formats are cut, how input is matched to them, the 12-hour clock, length
// limits and rounding at midnight.
struct Moment {
    int year, month, day, hour, minute, second, msec;
};

TDateTimeValue Make(const Moment& m)
{
    return EncodeDateTime(DateParts{m.year, m.month, m.day}, TimeParts{m.hour, m.minute, m.second, m.msec});
}

// Independent calendar facts from std::chrono.
int ChronoDayOfYear(const Moment& m)
{
    using namespace std::chrono;
    // Both dates become day counts, so the difference is zero-based and 1 is added: 29 February
    // 2000 lies 59 days after 1 January and gives 60.
    const sys_days date = year_month_day{year{m.year}, month{unsigned(m.month)}, day{unsigned(m.day)}};
    const sys_days first = year_month_day{year{m.year}, January, day{1}};
    return int((date - first).count()) + 1;
}

int ChronoMondayFirst(const Moment& m)
{
    using namespace std::chrono;
    // ISO numbering runs from Monday = 1 to Sunday = 7, the range that the DW token and
    // WeekDayMondayFirst are compared with.
    const weekday w{sys_days{year_month_day{year{m.year}, month{unsigned(m.month)}, day{unsigned(m.day)}}}};
    return int(w.iso_encoding());
}

const Moment Moments[] = {
    {2000, 2, 29, 12, 0, 0, 0},      // leap day at noon
    {2024, 2, 29, 0, 0, 0, 0},       // leap day at midnight
    {1900, 1, 1, 0, 0, 0, 0},        // midnight, 1900 is no leap year
    {1899, 12, 31, 23, 59, 59, 999}, // day 1
    {1850, 7, 15, 12, 30, 45, 123},  // before day 0: negative day count
    {1601, 3, 1, 0, 30, 5, 7},
    {1, 1, 1, 11, 59, 0, 0},
    {2007, 3, 5, 9, 5, 3, 40},
    {1999, 12, 31, 23, 0, 0, 0},
    {9999, 12, 31, 12, 59, 59, 999},
};

// Compares decoded fields rather than the two doubles, so a failure names the field that differs,
// and the context string carries the format and text.
void ExpectSameMoment(TDateTimeValue read, const Moment& m, const std::string& context)
{
    DateParts date;
    TimeParts time;
    DecodeDateTime(read, date, time);
    EXPECT_EQ(date.year, m.year) << context;
    EXPECT_EQ(date.month, m.month) << context;
    EXPECT_EQ(date.day, m.day) << context;
    EXPECT_EQ(time.hour, m.hour) << context;
    EXPECT_EQ(time.minute, m.minute) << context;
    EXPECT_EQ(time.second, m.second) << context;
    EXPECT_EQ(time.msec, m.msec) << context;
}

TEST(DateFormaterTest, EveryTokenWritesAndReadsBack)
{
    // Together these formats use all 28 tokens; each can be read back whole.
    const char* formats[] = {
        "YYYY-MM-DD HH24:NN:SS.ZZZ",
        "year/m/d h24:n:s.z",
        "DAY, DD MONTH YYYY HH12:NN:SS.ZZZ AMPM",
        "DY DD MON YEAR HH:NN:SS.ZZZ ampm",
        "D.RM.YYYY H12:N:S.Z AMPM",
        "DD/MM/YYYY H:NN:SS.ZZZ AMPM",
        "YYYY \"day\" DDD \"weekday\" DW DD MM HH24 NN SS ZZZ",
    };
    for (const char* format : formats) {
        const TDateFormater formatter(format);
        for (const Moment& m : Moments) {
            const std::string text = formatter.DateTimeToStr(Make(m));
            // GetMaxLength is an upper bound, so a shorter text such as one with "May" passes; a
            // longer one would overrun what callers may reserve.
            EXPECT_LE(int32_t(text.size()), formatter.GetMaxLength()) << format << " " << text;
            ExpectSameMoment(formatter.StrToDateTime(text), m, std::string(format) + " <- " + text);
        }
    }
    // YY and Q carry less than the whole date: years 1930-2029 read back.
    const TDateFormater shortYear("DD-MM-YY HH24:NN:SS.ZZZ");
    for (const Moment& m : Moments) {
        // Two digits lose the century: 1850 would be written as 50 and read as 1950, so moments
        // outside the window are skipped.
        if (m.year < 1930 || m.year > 2029)
            continue;
        ExpectSameMoment(shortYear.StrToDateTime(shortYear.DateTimeToStr(Make(m))), m, "YY");
    }
}

TEST(DateFormaterTest, WrittenTextsMatchTheCalendar)
{
    // The bars are literals that keep neighbouring fields apart, so a digit too many in one cannot
    // be mistaken for part of the next.
    const TDateFormater formatter("Q|DDD|DW|RM|YY|YYYY|MONTH|MON|DAY|DY|HH12|H12|HH24|H24|AMPM");
    const char* roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    // The empty first entry lets the weekday number 1 to 7 index the names directly; the Roman
    // numerals have no such entry and need month - 1.
    const char* longDays[] = {"", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (const Moment& m : Moments) {
        char expected[256];
        const int weekday = ChronoMondayFirst(m);
        // For 2007-03-05 09:05 this builds "1|64|1|III|07|2007|March|Mar|Monday|Mon|09|9|09|9|AM".
        // Short names are the first three letters of the long ones, and hour % 12 makes noon and
        // midnight 0, not 12.
        std::snprintf(expected, sizeof expected, "%d|%d|%d|%s|%02d|%04d|%s|%.3s|%s|%.3s|%02d|%d|%02d|%d|%s",
                      (m.month - 1) / 3 + 1, ChronoDayOfYear(m), weekday, roman[m.month - 1], m.year % 100,
                      m.year, DateMonthNames[size_t(m.month)], DateMonthNames[size_t(m.month)],
                      longDays[weekday], longDays[weekday], m.hour % 12, m.hour % 12, m.hour, m.hour,
                      m.hour >= 12 ? "PM" : "AM");
        EXPECT_EQ(formatter.DateTimeToStr(Make(m)), expected);
        EXPECT_EQ(WeekDayMondayFirst(Make(m)), weekday);
        // Turns Monday-first into Sunday-first: Sunday 7 becomes 1, Monday 1 becomes 2, Saturday 6
        // becomes 7.
        EXPECT_EQ(WeekDaySundayFirst(Make(m)), weekday % 7 + 1);
        EXPECT_EQ(DayOfYear(Make(m)), ChronoDayOfYear(m));
        EXPECT_EQ(YearOfDate(Make(m)), m.year);
        EXPECT_EQ(MonthOfDate(Make(m)), m.month);
        EXPECT_EQ(HourOfTime(Make(m)), m.hour);
    }
}

TEST(DateFormaterTest, FormatIsCutLongestFirstWithQuotedLiterals)
{
    const TDateFormater dotted("DD.MM.YYYY");
    ASSERT_EQ(dotted.Items().size(), 5u);
    EXPECT_EQ(dotted.Items()[1].Token, dftLiteral);
    EXPECT_EQ(dotted.Items()[1].Text, ".");
    EXPECT_EQ(dotted.Items()[4].Token, dftYYYY);

    // With no separators, only trying longer tokens first gives this cut: otherwise "month" would
    // fall into "mon" plus "th", and "hh24" into "hh" plus "24". Text keeps the spelling of the
    // format, here lower case.
    const TDateFormater longest("monthmonhh24hhddd");
    ASSERT_EQ(longest.Items().size(), 5u);
    EXPECT_EQ(longest.Items()[0].Token, dftMONTH);
    EXPECT_EQ(longest.Items()[0].Text, "month");
    EXPECT_EQ(longest.Items()[1].Token, dftMON);
    EXPECT_EQ(longest.Items()[2].Token, dftHH24);
    EXPECT_EQ(longest.Items()[3].Token, dftHH);
    EXPECT_EQ(longest.Items()[4].Token, dftDDD);

    // Either quote mark opens a literal, and the other kind is plain text inside it, which is how
    // "x" and it's survive.
    const TDateFormater quoted("YYYY 'Monday \"x\"' DW \"it's\"''");
    const TDateTimeValue day = EncodeDate(2007, 1, 1);
    EXPECT_EQ(quoted.DateTimeToStr(day), "2007 Monday \"x\" 1 it's");
    EXPECT_EQ(quoted.Items().back().Text, "");  // an empty run is an empty literal
    // Without quotes the word Monday contains the tokens MON and DAY, so it is replaced by names
    // from the date.
    const TDateFormater unquoted("YYYY Monday DW");
    EXPECT_NE(unquoted.DateTimeToStr(day), "2007 Monday 1");
    const TDateFormater unclosed("YYYY 'rest DD");
    // An unclosed quote runs to the end of the format, so this DD stays text.
    EXPECT_EQ(unclosed.DateTimeToStr(day), "2007 rest DD");
}

TEST(DateFormaterTest, ReadingIsPositional)
{
    const TDateFormater dotted("DD.MM.YYYY");
    EXPECT_EQ(dotted.DateTimeToStr(EncodeDate(2007, 3, 5)), "05.03.2007");
    EXPECT_EQ(dotted.StrToDateTime("5.3.2007"), EncodeDate(2007, 3, 5));
    // Either outcome is accepted, an exception or some other date; only a silent reading as 5
    // March is ruled out.
    bool readAsThatDate = false;
    try {
        readAsThatDate = dotted.StrToDateTime("2007-03-05") == EncodeDate(2007, 3, 5);
    } catch (const EConvertError&) {
    }
    EXPECT_FALSE(readAsThatDate);
    EXPECT_THROW(dotted.StrToDateTime("ab.03.2007"), EConvertError);
    EXPECT_THROW(dotted.StrToDateTime("31.02.2007"), EConvertError);
    EXPECT_THROW(TDateFormater("HH24:NN").StrToDateTime("24:00"), EConvertError);

    const TDateFormater shortYear("YY");
    EXPECT_EQ(YearOfDate(TDateFormater("DD MM YY").StrToDateTime("01 01 07")), 2007);
    for (auto [text, year] : {std::pair{"07", 2007}, {"45", 1945}, {"29", 2029}, {"30", 1930}})
        EXPECT_EQ(YearOfDate(TDateFormater("DD MM YY").StrToDateTime(std::string("01 01 ") + text)), year);

    // A quarter and a year do not name a day, so the result is the zero date instead of an error.
    EXPECT_EQ(TDateFormater("Q YYYY").StrToDateTime("1 2007"), 0.0);
    const TDateFormater roman("DD RM YYYY");
    EXPECT_EQ(roman.StrToDateTime("01 IV 2007"), EncodeDate(2007, 4, 1));
    EXPECT_EQ(roman.StrToDateTime("01 IX 2007"), EncodeDate(2007, 9, 1));
    EXPECT_EQ(roman.StrToDateTime("01 VIII 2007"), EncodeDate(2007, 8, 1));
    EXPECT_THROW(roman.StrToDateTime("01 IIII 2007"), EConvertError);

    const TDateFormater timeOnly("HH24:NN");
    // Without date tokens the date part is 0 and only the day fraction remains: 6 / 24 = 0.25.
    EXPECT_DOUBLE_EQ(timeOnly.StrToDateTime("06:00"), 0.25);
}

TEST(DateFormaterTest, TwelveHourClockReadsNoonAndMidnight)
{
    const TDateFormater formatter("HH12:NN AMPM");
    EXPECT_EQ(formatter.DateTimeToStr(EncodeTime(12, 30, 0, 0)), "00:30 PM");
    EXPECT_EQ(formatter.DateTimeToStr(EncodeTime(0, 30, 0, 0)), "00:30 AM");
    struct Case {
        const char* text;
        int hour;
    };
    // Hours 00 and 12 mean the same on reading: both give 12 with PM and 0 with AM. Other PM hours
    // gain 12, and the marker's case is ignored.
    const Case cases[] = {{"00:30 PM", 12}, {"12:30 PM", 12}, {"12:30 AM", 0}, {"00:30 AM", 0},
                          {"11:30 pm", 23}, {"01:30 am", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(HourOfTime(formatter.StrToDateTime(c.text)), c.hour) << c.text;
    // The marker comes before the hour here, so it has to be remembered until the hour is known: 3
    // + 12 = 15.
    EXPECT_EQ(HourOfTime(TDateFormater("AMPM HH12").StrToDateTime("PM 03")), 15);
    try {
        formatter.StrToDateTime("01:30 XM");
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_STREQ(e.what(), "AM/PM word expected, but 'XM' found - Native error: 30129");
    }
}

TEST(DateFormaterTest, NamesAreReadByTheirOwnLength)
{
    const TDateFormater formatter("DD MONTH YYYY, DAY");
    // May has three letters and September nine; the literal after the name is only found if
    // exactly the name's own length is consumed.
    EXPECT_EQ(formatter.StrToDateTime("05 May 2007, Saturday"), EncodeDate(2007, 5, 5));
    EXPECT_EQ(formatter.StrToDateTime("05 september 2007, Wednesday"), EncodeDate(2007, 9, 5));
    const TDateFormater shortNames("DY DD MON YYYY");
    EXPECT_EQ(shortNames.StrToDateTime("Sat 05 May 2007"), EncodeDate(2007, 5, 5));
}

TEST(DateFormaterTest, MaxLengthAndConstants)
{
    // RM counts 4 for its longest numeral, VIII: 2 + 1 + 4 + 1 + 4 = 12.
    EXPECT_EQ(TDateFormater("DD-RM-YYYY").GetMaxLength(), 12);
    // The terms follow the format in order and sum to 27. DAY reserves 12, more than the 9 letters
    // of Wednesday, so the result is a bound and not the longest possible text.
    EXPECT_EQ(TDateFormater("MONTH DAY Q 'ab'").GetMaxLength(), 9 + 1 + 12 + 1 + 1 + 1 + 2);
    EXPECT_EQ(MaxDateTokenLength, 5);
    EXPECT_STREQ(DateDayNames[1], "Sunday");
    EXPECT_STREQ(DateMonthNames[12], "December");
    const TDateTimeValue newYear = EncodeDate(2007, 1, 1);
    EXPECT_EQ(WeekDayMondayFirst(newYear), 1);
    EXPECT_EQ(WeekDaySundayFirst(newYear), 2);
    // The added half day must be dropped, leaving midnight of 1 January.
    EXPECT_EQ(FirstDayOfYear(EncodeDate(2007, 8, 9) + 0.5), newYear);
    // A time that rounds up to midnight belongs to the next day for every
    // calendar routine, as it does for the DD token.
    const TDateTimeValue lastInstantOf2007 = EncodeDate(2007, 12, 31) + 86399999.6 / 86400000.0;
    // 86399999.6 ms rounds to 86400000, a full day, so the date moves to Tuesday, 1 January 2008:
    // day 1 of the year, weekday 2 Monday-first and 3 Sunday-first.
    EXPECT_EQ(TDateFormater("DD.MM.YYYY DDD DW").DateTimeToStr(lastInstantOf2007), "01.01.2008 1 2");
    EXPECT_EQ(DayOfYear(lastInstantOf2007), 1);
    EXPECT_EQ(WeekDayMondayFirst(lastInstantOf2007), 2);
    EXPECT_EQ(WeekDaySundayFirst(lastInstantOf2007), 3);
    // Beyond year 9999 no month or day name exists; nothing is read out of bounds.
    EXPECT_EQ(TDateFormater("MONTH|MON|RM|DAY|DY").DateTimeToStr(1e9), "||||");
}

}  // namespace
}  // namespace ruv
