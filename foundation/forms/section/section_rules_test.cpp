// The section header's texts and the item-link rule, without a window.
#include "foundation/forms/section/section_rules.h"

#include "foundation/forms/section/section_test_support.h"
#include "foundation/utils/locale_dates.h"

#include <gtest/gtest.h>

namespace {

// Checks the section header's date text, picture flag, caption and icon, and the item-link rule,
// by comparing tables of inputs with expected answers. The two header tests set the fields of one
// TTestSectionHost before each call, so a field a row does not set keeps its earlier value. The
// link test needs no host and runs through the combinations of its four inputs.
constexpr TDateTime kToday = 46008;  // 17 December 2025

TEST(SectionRules, HeaderDateTextByUser)
{
    // Taken from the formatter instead of being written out, so the rows below hold no fixed
    // wording of the date.
    const QString date = FormatDateTimeText(QStringLiteral("dddddd"), kToday);
    const struct {
        bool signedIn;
        const char* resource;
        int image;
        QString text;
        bool picture;
    } cases[] = {
        {false, "", 3, QStringLiteral("Today: ") + date, false},
        {true, "Administrator", 3, QStringLiteral("Today: ") + date, false},
        {true, "jane", 3, QStringLiteral("Jane Doe   Today: ") + date, true},
        {true, "jane", -1, QStringLiteral("Jane Doe   Today: ") + date, false},
        {true, "administrator", 0, QStringLiteral("Jane Doe   Today: ") + date, true},  // exact case only
    };
    TTestSectionHost host;
    host.userCaption = QStringLiteral("Jane Doe");
    for (const auto& c : cases) {
        host.signedIn = c.signedIn;
        host.resourceId = QString::fromLatin1(c.resource);
        host.userImage = c.image;
        EXPECT_EQ(SectionHeaderDateText(host, kToday), c.text) << c.resource;
        EXPECT_EQ(SectionHeaderShowsUserPicture(host), c.picture) << c.resource << " " << c.image;
    }
}

TEST(SectionRules, HeaderTitleBySectionAndMode)
{
    TTestSectionHost host;
    host.databaseFile = QStringLiteral("/home/jane/Data Files/My Data.zt3");
    // Section 1 has a folder caption that must not show: its row expects plain "CALENDAR". Section
    // 8 has an empty one, so its row expects "REPORTS" without the " - ".
    host.folders = {{1, QStringLiteral("ignored")}, {2, QStringLiteral("Friends")}, {8, QString()},
                    {12, QStringLiteral("Bank")}};
    // The icon is not simply the section number: section 3 expects 7 and section 12 expects 14. In
    // mode 1 the current section is passed over, so sections 2 and 12 both give home's caption and
    // icon 2.
    const struct {
        int mode;
        int section;
        const char* caption;
        int icon;
    } cases[] = {
        {0, 0, "HOME - My Data", 2}, {0, 1, "CALENDAR", 0},     {0, 2, "CONTACTS - Friends", 1},
        {0, 3, "TASKS", 7},          {0, 4, "SCRIBE", 5},       {0, 5, "JOURNAL", 3},
        {0, 6, "MINDSCAPE", 4},      {0, 7, "PLANNER", 6},      {0, 8, "REPORTS", 8},
        {0, 9, "MAILER", 9},         {0, 10, "ZIRE", 10},       {0, 11, "VAULT", 11},
        {0, 12, "FINANCE - Bank", 14}, {0, 13, "RESOURCES", 13}, {1, 2, "HOME - My Data", 2},
        {1, 12, "HOME - My Data", 2},
    };
    for (const auto& c : cases) {
        host.formsMode = c.mode;
        host.section = c.section;
        const TSectionHeaderTitle title = SectionHeaderTitle(host);
        EXPECT_EQ(title.Caption, QString::fromLatin1(c.caption)) << c.mode << " " << c.section;
        EXPECT_EQ(title.Icon, c.icon) << c.section;
    }
    // The host still has section 12 from the last row, and mode 1 turns that into home. Without a
    // file name the separator goes too.
    host.databaseFile.clear();
    host.formsMode = 1;
    EXPECT_EQ(SectionHeaderTitle(host).Caption, QStringLiteral("HOME"));
}

TEST(SectionRules, ItemLinksOnlyForLinkedSectionsWithAnItem)
{
    // Indexed by section number: 1 to 7, 9, 10 and 13 take item links.
    const bool linked[14] = {false, true, true, true, true, true, true, true, false, true, true, false, false, true};
    for (int section = 0; section <= 13; ++section)
        for (bool connected : {false, true})
            for (bool signedIn : {false, true})
                for (int itemId : {0, 1, 57}) {
                    // An item id of 0 means no item, so of the 168 combinations only 20 expect
                    // true: ten linked sections with the ids 1 and 57, connected and signed in.
                    const bool expected = connected && signedIn && itemId > 0 && linked[section];
                    EXPECT_EQ(ItemLinkCommandsEnabled(connected, signedIn, section, itemId), expected)
                        << section << connected << signedIn << itemId;
                }
}

} // namespace
