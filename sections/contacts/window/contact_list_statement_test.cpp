// The contacts list's statement: its text for the top folder, one folder and
// several, the letter conditions, and the values that travel as parameters.
#include "sections/contacts/window/contact_list_statement.h"

#include <gtest/gtest.h>

namespace {

// Runs one table of cases through the builder. Each row gives the inputs, then the exact text,
// folder parameters and patterns expected, so a change in spacing, brackets or parameter names
// fails here too.
TEST(ContactListStatement, BuildsEachCaseWithBoundValues)
{
    struct {
        const char* Name;
        bool Top;
        std::vector<int> Ids;
        // Tab 2 is "A", so a letter's tab is its place in the alphabet plus one: "S" is the 19th
        // letter and has tab 20.
        int Letter;
        const char* Sql;
        std::vector<std::pair<std::string, int>> Folders;
        std::vector<QString> Patterns;
    } cases[] = {
        {"top folder, no letter", true, {}, 0, "SELECT * FROM Contacts ORDER BY FileAs;", {}, {}},
        {"top folder, letter S", true, {}, 20, "SELECT * FROM Contacts WHERE (FileAs LIKE :Letter0) ORDER BY FileAs;",
         {}, {"S%"}},
        {"one folder", false, {7}, 0, "SELECT * FROM Contacts WHERE (Folder=:Folder0) ORDER BY FileAs;", {{"Folder0", 7}},
         {}},
        {"three folders with a duplicate", false, {7, 7, 9}, 0,
         "SELECT * FROM Contacts WHERE (Folder IN (:Folder0,:Folder1,:Folder2)) ORDER BY FileAs;",
         {{"Folder0", 7}, {"Folder1", 7}, {"Folder2", 9}}, {}},
        {"one folder, letter 123", false, {7}, 1,
         "SELECT * FROM Contacts WHERE (Folder=:Folder0) AND (FileAs LIKE :Letter0 OR FileAs LIKE :Letter1 OR "
         "FileAs LIKE :Letter2 OR FileAs LIKE :Letter3 OR FileAs LIKE :Letter4 OR FileAs LIKE :Letter5 OR "
         "FileAs LIKE :Letter6 OR FileAs LIKE :Letter7 OR FileAs LIKE :Letter8 OR FileAs LIKE :Letter9) "
         "ORDER BY FileAs;",
         {{"Folder0", 7}},
         {"0%", "1%", "2%", "3%", "4%", "5%", "6%", "7%", "8%", "9%"}},
        {"no folder at all names none", false, {}, 0, "SELECT * FROM Contacts WHERE (Folder=:Folder0) ORDER BY FileAs;",
         {{"Folder0", 0}}, {}},
        {"a tab outside the range", true, {}, 28, "SELECT * FROM Contacts ORDER BY FileAs;", {}, {}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since the checks below share their lines between
        // all the rows.
        SCOPED_TRACE(c.Name);
        const TContactListStatement statement = BuildContactListStatement(c.Top, c.Ids, c.Letter);
        EXPECT_EQ(statement.Sql, c.Sql);
        EXPECT_EQ(statement.FolderParams, c.Folders);
        // Just the values are gathered, in order; the parameter names are already fixed by the
        // placeholders in the expected text.
        std::vector<QString> patterns;
        for (const auto& [name, pattern] : statement.PatternParams)
            patterns.push_back(pattern);
        EXPECT_EQ(patterns, c.Patterns);
        // Nothing the program or the user chose is part of the text.
        EXPECT_EQ(statement.Sql.find('"'), std::string::npos);
    }
}

TEST(ContactListStatement, ReadsOnlyTheColumnsTheListShowsThatTheTableHas)
{
    // An empty function as Exists means that no column is asked about, so this is the full list
    // without the picture.
    const std::string all = ContactListColumns({}, false);
    // A search backwards from position 0 can match only at the very start, which makes this a test
    // of the prefix.
    EXPECT_EQ(all.rfind("id, FileAs, flag1, Folder, EntryID, ", 0), 0u) << all;
    EXPECT_NE(all.find(", Spouse, flag5"), std::string::npos) << all;
    // The plural forms matter: PrimaryTelephoneNumber and PrimaryEmailAddress are in the list, but
    // neither contains the plural name searched for here.
    for (const char* left : {"Body", "ContactImage", "TelephoneNumbers", "EmailAddresses", "ExtraFields"})
        EXPECT_EQ(all.find(left), std::string::npos) << left;
    EXPECT_EQ(ContactListColumns({}, true), all + ", ContactImage");
    // A column the table lacks is not asked for; with none at all, every
    // column is.
    const std::string older =
        ContactListColumns([](const std::string& Name) { return Name != "Spouse" && Name != "ContactImage"; }, true);
    // The expected text is cut out of the full list: from FullName up to the comma before Spouse,
    // then flag5 joined on. ContactImage is missing although pictures were asked for, because
    // Exists is asked about it as well.
    EXPECT_EQ(older, "id, FileAs, flag1, Folder, EntryID, " + all.substr(all.find("FullName"), all.find(", Spouse") -
                                                                            all.find("FullName")) + ", flag5");
    // A select list with no columns would not be valid SQL, so an empty result becomes the star.
    EXPECT_EQ(ContactListColumns([](const std::string&) { return false; }, true), "*");
    EXPECT_EQ(BuildContactListStatement(true, {}, 0, "id, FileAs").Sql, "SELECT id, FileAs FROM Contacts ORDER BY FileAs;");
}

TEST(ContactListStatement, UsesAtMostAThousandFolders)
{
    // The ids run from 1 to 1500, so a last parameter of 1000 shows that the first thousand are
    // kept in their order and the rest dropped.
    std::vector<int> ids(1500);
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = int(i) + 1;
    const TContactListStatement statement = BuildContactListStatement(false, ids, 0);
    // This check has to stop the test when it fails, because calling back() on an empty vector is
    // undefined.
    ASSERT_EQ(statement.FolderParams.size(), kMaxContactListFolders);
    EXPECT_EQ(statement.FolderParams.back().second, 1000);
}

TEST(ContactListStatement, NamesTheLetterTabs)
{
    // The tabs checked are those where the kind of caption changes, and 28 is the first index past
    // the end.
    EXPECT_EQ(ContactLetterCaption(0), "ALL");
    EXPECT_EQ(ContactLetterCaption(1), "123");
    EXPECT_EQ(ContactLetterCaption(2), "A");
    EXPECT_EQ(ContactLetterCaption(27), "Z");
    EXPECT_EQ(ContactLetterCaption(28), "");
}

}  // namespace
