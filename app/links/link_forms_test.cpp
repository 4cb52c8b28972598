// The link forms and the dates inside links, checked against Python's own
// day numbers where a date is involved.
#include "app/links/link_forms.h"

#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

namespace {

// 3 February 2008 as a day number: (date(2008, 2, 3) - date(1899, 12, 30)).days.
constexpr double kThirdOfFebruary2008 = 39481;

// Puts the program-wide date settings back after each test, since some tests here switch them to
// British dates. saved_ is filled when the fixture is built, before the test body can change
// anything.
class LinkForms : public ::testing::Test {
protected:
    void TearDown() override { SetDefaultFormatSettings(saved_); }
    void UseBritishDates()
    {
        TFormatSettings british;
        british.shortDateFormat = "dd/mm/yyyy";
        SetDefaultFormatSettings(british);
    }
    TFormatSettings saved_ = DefaultFormatSettings();
};

TEST_F(LinkForms, FolderAndItemNumbers)
{
    // "x/5" and "5/y" show that an unreadable half reads as 0 without spoiling the other half.
    const struct {
        const char* rest;
        int folder, item;
    } cases[] = {{"12/345", 12, 345}, {"0/17", 0, 17}, {"17", 0, 17}, {"x/5", 0, 5}, {"5/y", 5, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        const TFolderItemLink link = ReadFolderItemLink(c.rest);
        EXPECT_EQ(link.folder, c.folder) << c.rest;
        EXPECT_EQ(link.item, c.item) << c.rest;
    }
    EXPECT_EQ(ReadPlannerLink("5/31").planner, 5);
    EXPECT_EQ(ReadPlannerLink("5/31").event, 31);
    // Without a "/" the whole text serves as both numbers, unlike a folder link, where the folder
    // would be 0.
    EXPECT_EQ(ReadPlannerLink("5").planner, 5);
    EXPECT_EQ(ReadPlannerLink("5").event, 5);
}

TEST_F(LinkForms, NoteLinksCarryAnAnchorAndSearchWords)
{
    const TNoteLink full = ReadNoteLink("plennick://id.42&q=budget#intro");
    EXPECT_EQ(full.id, 42);
    EXPECT_EQ(full.anchor, "intro");
    EXPECT_EQ(full.search, "budget");
    // Spaces and capitals do not hinder the removal of the prefix, and 0 is an id like others, not
    // the mark of a failed read.
    EXPECT_EQ(ReadNoteLink(" PLENNICK://ID.0 ").id, 0);
    // The prefix includes "id.", so nothing is removed here and the whole text is no number.
    EXPECT_EQ(ReadNoteLink("plennick://42").id, -1);
    EXPECT_EQ(ReadNoteLink("plennick://id.7#a&q=b").anchor, "a&q=b");
}

TEST_F(LinkForms, LinkDatesAreWrittenTheSameUnderEveryLocale)
{
    // 0.6 of a day is 14:24; the fraction is floored away and the day stays the third.
    EXPECT_EQ(LinkDateText(kThirdOfFebruary2008 + 0.6), "03-02-2008");
    UseBritishDates();
    EXPECT_EQ(LinkDateText(kThirdOfFebruary2008), "03-02-2008");
    EXPECT_EQ(ReadLinkDate("03-02-2008"), kThirdOfFebruary2008);
    // The older form follows the user's short date format.
    EXPECT_EQ(ReadLinkDate("03/02/2008"), kThirdOfFebruary2008);
    EXPECT_FALSE(ReadLinkDate("someday").has_value());
    // ReadLinkDate accepts this same text above by turning to the user's format; the fixed reader
    // has no such second attempt.
    EXPECT_FALSE(ReadFixedLinkDate("03/02/2008").has_value());
}

TEST_F(LinkForms, CalendarAndJournalLinks)
{
    UseBritishDates();
    // Both date forms must lead to the same day, and "^2" must be cut off, since "7^2" as a whole
    // is no number.
    for (const char* rest : {"03-02-2008@7^2", "03/02/2008@7^2"}) {
        const TCalendarLink link = ReadCalendarLink(rest, false);
        EXPECT_EQ(link.date, kThirdOfFebruary2008) << rest;
        EXPECT_EQ(link.eventId, 7) << rest;
    }
    EXPECT_EQ(ReadCalendarLink("bad@7", false).date, 0);
    EXPECT_EQ(ReadCalendarLink("bad@7", false).eventId, 0);
    // The date is readable here, but the text after the "@" is empty, so the event id keeps its
    // default.
    EXPECT_EQ(ReadCalendarLink("03-02-2008@", false).eventId, 0);
    // The fixed form alone, with today for a date it cannot read.
    EXPECT_EQ(ReadCalendarLink("03/02/2008@7", true).date, Today());
    EXPECT_EQ(ReadCalendarLink("03-02-2008@7^9", true).eventId, 7);

    const TJournalLink entry = ReadJournalLink("03-02-2008@id.9");
    EXPECT_EQ(entry.date, kThirdOfFebruary2008);
    EXPECT_EQ(entry.id, 9);
    // The id is read whether or not "id." stands in front of it.
    EXPECT_EQ(ReadJournalLink("03/02/2008@9").id, 9);
}

} // namespace
