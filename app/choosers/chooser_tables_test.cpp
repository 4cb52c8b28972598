// The chooser's fixed tables, the link builder's template filling and the
// quick find's rule.
#include "app/choosers/chooser_tables.h"
#include "app/choosers/chooser_rows.h"

#include "base/datetime/datetime.h"

#include <gtest/gtest.h>

// The last group holds the types that must fall through to slot 0: numbers next to a valid one,
// such as 103 and 1370, the record kind 1750, the section code 800, and values that are no type at
// all.
TEST(ChooserTables, EveryFolderTypeGroupHasItsSlot)
{
    const std::vector<std::pair<std::vector<int>, int>> groups = {
        {{100, 101, 102}, 1},
        {{200, 201, 202}, 2},
        {{300, 301, 302}, 3},
        {{400, 401, 402, 403}, 4},
        {{500, 501, 502, 503}, 5},
        {{600, 601, 602}, 6},
        {{1100, 1101, 1102}, 7},
        {{1500, 1501, 1502}, 8},
        {{1700, 1730, 1740}, 9},
        {{1200, 1201}, 10},
        {{1300, 1301, 1310, 1320, 1330, 1340, 1350, 1360, 1801, 1810, 1820, 1840, 1850, 1860, 1870, 1880, 1901, 1910},
         11},
        {{800, 802, 1750, 103, 1370, 0, -1, 99999}, 0},
    };
    // The type is added to the message, as one line checks every group.
    for (const auto& [types, slot] : groups)
        for (int type : types)
            EXPECT_EQ(SectionSlotOfFolderType(type), slot) << type;
}

// The codes are compared as a whole list, so moving, adding or dropping a section fails here, even
// when each lookup by code still works.
TEST(ChooserTables, ElevenSectionsInButtonOrderWithTheirHeaders)
{
    std::vector<int> codes;
    for (const TChooserSection& section : ChooserSections())
        codes.push_back(section.Code);
    EXPECT_EQ(codes, (std::vector<int>{800, 600, 100, 400, 200, 300, 500, 1100, 1300, 1500, 1700}));
    EXPECT_EQ(QString::fromLatin1(ChooserSectionOf(1700)->Caption), "Finance");
    EXPECT_EQ(ChooserHeaderText(1700), "Choose a Finance Transaction or SpreadSheet to link to.");
    // Code 0 has no section and gets the general instruction; only its beginning is compared.
    EXPECT_TRUE(ChooserHeaderText(0).startsWith("First choose the Section from the buttons below"));
    EXPECT_EQ(ChooserDefaultHeading(), "Item Linking");
}

// Each list is a sample of one node use. The None group matters most for the top folders: 400 and
// 500 offer nothing, while 402 and 502 below them fill the list.
TEST(ChooserTables, NodeUsesAndChoosableKinds)
{
    for (int type : {102, 202, 1740})
        EXPECT_EQ(ChooserNodeUseOf(type), TChooserNodeUse::Document) << type;
    for (int type : {201, 302, 401, 602, 1750})
        EXPECT_EQ(ChooserNodeUseOf(type), TChooserNodeUse::Details) << type;
    for (int type : {300, 600, 601, 1100, 1360, 1901, 502, 402})
        EXPECT_EQ(ChooserNodeUseOf(type), TChooserNodeUse::Listing) << type;
    for (int type : {100, 200, 400, 500, 1370})
        EXPECT_EQ(ChooserNodeUseOf(type), TChooserNodeUse::None) << type;
    for (int kind : {302, 403, 503, 602, 802, 1102, 1400, 1502, 1750})
        EXPECT_TRUE(IsChoosableRecordKind(kind)) << kind;
    // 600 is a folder and 202 a document chosen in the tree, so neither can be a list row.
    EXPECT_FALSE(IsChoosableRecordKind(600));
    EXPECT_FALSE(IsChoosableRecordKind(202));
}

TEST(ChooserTables, PlaceholdersAreReplacedEverywhereIgnoringCase)
{
    // Three spellings of one placeholder are all replaced, including the one at the very end of
    // the text.
    EXPECT_EQ(ReplacePlaceholder("a~ID~b~id~c~Id~", "~id~", "7"), "a7b7c7");
    // A value holding the placeholder is not replaced again.
    EXPECT_EQ(ReplacePlaceholder("~id~", "~id~", "~id~"), "~id~");
}

TEST(ChooserTables, LinksFromTheirRowsAndNoneWithoutRowOrTemplate)
{
    std::vector<std::string> asked;
    // Stands in for the database: it notes which table and columns were asked for and gives the
    // same row for every id except 404, which counts as missing.
    const TLinkRowReader reader = [&](const char* Table, const char* Folder, const char* Date, int Id,
                                      TLinkRowValues& Values) {
        // Noted before the check for 404, so a lookup that fails is recorded too.
        asked.push_back(std::string(Table) + "." + Folder + "." + Date);
        if (Id == 404)
            return false;
        Values.Folder = "9";
        // Half a day is added to show that the time does not reach the link.
        Values.Date = EncodeDate(2026, 12, 20) + 0.5;
        Values.ResourceID = "ann";
        return true;
    };
    EXPECT_EQ(BuildItemLink(602, 12, reader), "contact://9/12");
    EXPECT_EQ(BuildItemLink(302, 3, reader), "task://9/3");
    EXPECT_EQ(BuildItemLink(802, 5, reader), "calendar://12/20/2026@5^ann");
    EXPECT_EQ(BuildItemLink(102, 6, reader), "journal://12/20/2026@6");
    // This kind and 1740 have no table, so they leave nothing in asked: six links are built, but
    // four lookups are expected.
    EXPECT_EQ(BuildItemLink(202, 8, reader), "plennick://id.8");
    EXPECT_EQ(BuildItemLink(1740, 2, reader), "financesheet://2");
    // An empty part between or after the dots is a column that the kind does not use;
    // DayViewEvents has no folder column, for example.
    EXPECT_EQ(asked, (std::vector<std::string>{"Contacts.Folder.", "TaskEvents.FolderId.", "DayViewEvents..StartDate",
                                               "Folders..CreationDate"}));
    // A row that is gone, and a kind without a link.
    EXPECT_EQ(BuildItemLink(602, 404, reader), "");
    // 600 has no template, so the link is empty although the reader would have returned a row for
    // id 12.
    EXPECT_EQ(BuildItemLink(600, 12, reader), "");
    EXPECT_EQ(BuildItemLink(-1, -1, reader), "");
}

TEST(ChooserTables, QuickFindOperators)
{
    struct Case {
        const char* Text;
        const char* Term;
        int Operator;
        bool Matches;
    };
    // "K FOL" is found at 3, across the blank and in another case. "FOLDER" is found at 5, and 5 +
    // 6 is the text's length of 11. The "abab" pair shows that only the first occurrence counts
    // for qfEndsWith.
    const Case cases[] = {
        {"Work Folder", "work", qfStartsWith, true},  {"Work Folder", "folder", qfStartsWith, false},
        {"Work Folder", "K FOL", qfContains, true},   {"Work Folder", "x", qfContains, false},
        {"Work Folder", "FOLDER", qfEndsWith, true},  {"abab", "ab", qfEndsWith, false},
        {"abab", "bab", qfEndsWith, true},            {"abc", "", qfContains, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickFindMatches(c.Text, c.Term, c.Operator), c.Matches) << c.Text << " / " << c.Term;
    EXPECT_EQ(QuickFindOperators(), (QStringList{"Starts with", "Contains", "Ends with"}));
    EXPECT_EQ(QuickFindFields(1700), (QStringList{"Folder Name", "Reference", "Description"}));
    EXPECT_EQ(QuickFindDefaultField(200), 0);
    EXPECT_EQ(QuickFindDefaultField(600), 1);
    // Code 0 has no fields, so there is no entry to preselect.
    EXPECT_EQ(QuickFindDefaultField(0), -1);
    EXPECT_TRUE(QuickFindFieldSearchesNothing(1100, 2));
    EXPECT_TRUE(QuickFindFieldSearchesNothing(800, 0));
    EXPECT_FALSE(QuickFindFieldSearchesNothing(600, 0));
}

// The calls go through the pictures in the order in which MailRowImage decides: type 1, type 2
// read and unread, a reply, then plain mail by read state.
TEST(ChooserRows, MailPicturesAndFirstLines)
{
    EXPECT_EQ(MailRowImage(0, 0, 1, false), 247);
    EXPECT_EQ(MailRowImage(1, 0, 2, false), 60);
    EXPECT_EQ(MailRowImage(0, 0, 2, false), 81);
    // The mail is unread, yet the reply picture is expected, because the reply is tested before
    // the read state.
    EXPECT_EQ(MailRowImage(0, 0, 0, true), 250);
    EXPECT_EQ(MailRowImage(2, 1, 0, false), 249);  // group 1 reads bit 2
    // Bit 1 belongs to group 0. Group 1 tests mask 2, finds it clear and takes the mail as unread.
    EXPECT_EQ(MailRowImage(1, 1, 0, false), 248);
    // The cut falls before the return, so no stray character is left at the end of the line.
    EXPECT_EQ(FirstLineOf("one\r\ntwo"), "one");
    EXPECT_EQ(FirstLineOf("one\ntwo"), "one");
    EXPECT_EQ(FirstLineOf("one"), "one");
}

TEST(ChooserRows, AppointmentDetailsOnOneDayOverTwoDaysAndAllDay)
{
    const TDateTime day = EncodeDate(2026, 12, 21);
    // The finish on the next day must not show: an all-day text names the start's date alone.
    EXPECT_TRUE(AppointmentDetails(day, day + 1, true).startsWith("All Day on Monday"));
    // Hours are fractions of a day: 9/24 is 09:00 and 10.5/24 is 10:30, which makes the length of
    // 1 hr 30 mins.
    const QString oneDay = AppointmentDetails(day + 9.0 / 24, day + 10.5 / 24, false);
    EXPECT_EQ(oneDay.count(" to "), 1) << oneDay.toStdString();
    EXPECT_TRUE(oneDay.endsWith("(1 hr 30 mins)")) << oneDay.toStdString();
    // Exactly 24 hours later the whole part differs by one, so the start now carries its weekday
    // and short date, and the length is given in days.
    const QString twoDays = AppointmentDetails(day + 9.0 / 24, day + 1 + 9.0 / 24, false);
    EXPECT_TRUE(twoDays.contains("Mon 12/21/2026 to ")) << twoDays.toStdString();
    EXPECT_TRUE(twoDays.contains("Tuesday")) << twoDays.toStdString();
    EXPECT_TRUE(twoDays.endsWith("(1 day)")) << twoDays.toStdString();
}

TEST(ChooserRows, RecipientsAreMatchedWholeAndUnlistedOnesKept)
{
    const QString text = "ann@example.org, Joann <joann@example.org>, bob@elsewhere.org";
    const QStringList parsed = RecipientAddresses(text);
    // Joann's entry is reduced to the bare address, and the order of the text is kept.
    EXPECT_EQ(parsed, (QStringList{"ann@example.org", "joann@example.org", "bob@elsewhere.org"}));
    EXPECT_TRUE(AddressIsRecipient("JOANN@example.org", parsed));
    // One letter short of Ann's address: a beginning that fits is not a match.
    EXPECT_FALSE(AddressIsRecipient("ann@example.or", parsed));
    EXPECT_FALSE(AddressIsRecipient("", parsed));
    // Only Joann is listed; Ann and Bob were typed: both stay, Joann follows
    // as checked.
    EXPECT_EQ(MergeRecipients(text, {"joann@example.org"}, {"joann@example.org"}),
              "ann@example.org, bob@elsewhere.org, joann@example.org");
    // Unchecking a listed recipient drops it.
    EXPECT_EQ(MergeRecipients(text, {"joann@example.org", "ann@example.org"}, {}), "bob@elsewhere.org");
}
