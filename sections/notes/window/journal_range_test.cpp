// The journals window's range and its texts, per view mode, with one and
// with several selected days, in the user's short date format.
#include "sections/notes/window/journal_range.h"

#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

namespace {

// Checks the journal range texts, the numeric range behind them and the reading of typed dates
// against fixed days in 2030 and 2031. The fixture swaps the default format settings for a dotted
// day, month and year form before a test and puts the old ones back afterwards, so a test may set
// its own format without affecting the next. Most checks run as tables of cases, with the mode or
// the text in the message to tell which row failed.
class JournalRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = DefaultFormatSettings();
        TFormatSettings settings = saved_;
        // The slash in the format stands for dateSeparator, so 30 December 2030 comes out as
        // 30.12.2030.
        settings.shortDateFormat = "dd/mm/yyyy";
        settings.dateSeparator = '.';
        SetDefaultFormatSettings(settings);
    }
    void TearDown() override { SetDefaultFormatSettings(saved_); }
    TFormatSettings saved_;
};

TEST_F(JournalRange, TextAndRangeOfEachMode)
{
    const double first = EncodeDate(2030, 12, 30);
    const double last = EncodeDate(2031, 4, 6);
    const double feb10 = EncodeDate(2031, 2, 10);
    const double mar20 = EncodeDate(2031, 3, 20);
    struct Case {
        int mode;
        std::vector<double> selected;
        QString text;
        bool valid;
        double from, to;
    };
    // Mode 0 gives the same result with or without a selection. In mode 1 the later day is put in
    // first, to show that the range still runs from the earliest to the latest day. Mode 2 starts
    // at 0 yet ends at the last day shown.
    const Case cases[] = {
        {0, {feb10}, QStringLiteral("30.12.2030 to 06.04.2031"), true, first, last},
        {0, {}, QStringLiteral("30.12.2030 to 06.04.2031"), true, first, last},
        {1, {feb10}, QStringLiteral("10.02.2031"), true, feb10, feb10},
        {1, {mar20, feb10}, QStringLiteral("10.02.2031 to 20.03.2031"), true, feb10, mar20},
        {1, {}, QString(), false, 0, 0},
        {2, {feb10}, QStringLiteral("All"), true, 0, last},
    };
    for (const Case& c : cases) {
        TJournalDateNavigator navigator;
        navigator.Mode = c.mode;
        navigator.FirstShown = first;
        navigator.LastShown = last;
        navigator.Selected = c.selected;
        EXPECT_EQ(JournalRangeText(navigator), c.text) << c.mode << " " << c.selected.size();
        // Starting at -1 shows that Range writes both ends even when it answers false: the empty
        // mode 1 case expects 0 and 0.
        double from = -1, to = -1;
        EXPECT_EQ(navigator.Range(from, to), c.valid) << c.mode;
        EXPECT_EQ(from, c.from) << c.mode;
        EXPECT_EQ(to, c.to) << c.mode;
    }
}

TEST_F(JournalRange, StatusText)
{
    TJournalDateNavigator navigator;
    navigator.Mode = 1;
    navigator.FirstShown = EncodeDate(2031, 2, 24);
    navigator.LastShown = EncodeDate(2031, 4, 6);
    navigator.Selected = {EncodeDate(2031, 3, 14)};
    EXPECT_EQ(JournalStatusText(navigator), QStringLiteral("Calendar: 24.02.2031 to 06.04.2031   Selected: 14.03.2031"));
    // With no day selected the label stays and nothing follows its blank.
    navigator.Selected.clear();
    EXPECT_EQ(JournalStatusText(navigator), QStringLiteral("Calendar: 24.02.2031 to 06.04.2031   Selected: "));
}

}  // namespace

namespace {

TEST_F(JournalRange, TheDateBoxReadsWhatItShows)
{
    TFormatSettings named = DefaultFormatSettings();
    named.shortDateFormat = "d mmm yyyy";
    SetDefaultFormatSettings(named);
    const double day = EncodeDate(2031, 3, 14);
    struct Case {
        QString text;
        double day;
    };
    // The first row feeds JournalDateText's own output back in, the padded one shows that blanks
    // around a date do not matter, and 0 means no date.
    const Case cases[] = {{JournalDateText(day), day},      {QStringLiteral("14 Mar 2031"), day},
                          {QStringLiteral("2031-03-14"), day}, {QStringLiteral(" 2031-03-14 "), day},
                          {QString(), 0},                     {QStringLiteral("next week"), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadJournalDateText(c.text), c.day) << c.text.toStdString();
    // The numeric short date format of the fixture.
    SetDefaultFormatSettings(saved_);
    // saved_ holds the settings from before SetUp, so the dotted format has to be built again
    // here.
    TFormatSettings dotted = saved_;
    dotted.shortDateFormat = "dd/mm/yyyy";
    dotted.dateSeparator = '.';
    SetDefaultFormatSettings(dotted);
    EXPECT_EQ(ReadJournalDateText(QStringLiteral("14.03.2031")), day);
    // Years the calendar does not hold read as no date (a negative year
    // once ended the program at "Go To Date").
    for (const char* text : {"14.03.-2031", "14.03.-0001", "14.03.0000", "14.03.10000"})
        EXPECT_EQ(ReadJournalDateText(QString::fromLatin1(text)), 0) << text;
    // Back to the format with month names: negative years must give 0 there too, also in the
    // year-first form.
    SetDefaultFormatSettings(named);
    for (const char* text : {"14 Mar -2031", "1 Jan -0001", "-0001-01-01"})
        EXPECT_EQ(ReadJournalDateText(QString::fromLatin1(text)), 0) << text;
}

}  // namespace
