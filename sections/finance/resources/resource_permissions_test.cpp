// The sign-in rules of a resource without a screen: the rights list's
// groups against the rights table, the folder groups by type, the "Assign
// Folder" sections, the enabling of the lists and buttons, the checks
// before a save and the last-administrator rule.
#include "sections/finance/resources/resource_permissions.h"
#include "sections/finance/resources/resource_records.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the permission rules as tables of cases, each run through one function and compared with
// written-out results. No database or window is opened, so the two functions that query Resources
// are not exercised here. The first test ties two tables together, the rights groups and the
// rights themselves, and the others stay with a single function. Captions, icons and messages are
// repeated in full, so a change of wording or order in the rules has to be made here as well.
TEST(ResourcePermissionRules, TheFifteenGroupsHoldEveryRightOnceInTheirOrder)
{
    const std::vector<TRightsGroup>& groups = ResourceRightsGroups();
    const char* const captions[] = {"Database", "General", "Calendar", "Contacts", "Finance",
                                    "Zire",     "Journal", "Mailer",   "Zurezuvid", "Planner",
                                    "Resources", "Reports", "Vuzezu",  "Tasks",    "Vault"};
    const int icons[] = {37, 45, 10, 11, 42, 22, 13, 26, 14, 16, 40, 39, 15, 17, 24};
    // An ASSERT, because the loop below indexes the fixed arrays by the vector's size and would
    // read past them if a group were added.
    ASSERT_EQ(groups.size(), 15u);
    for (size_t n = 0; n < groups.size(); ++n) {
        EXPECT_STREQ(groups[n].Caption, captions[n]);
        EXPECT_EQ(groups[n].Icon, icons[n]);
    }
    // Every right belongs to one group, the rights of a group run
    // together and the groups come in the list's order.
    std::set<int> codes;
    // This index only moves forward. A right placed after its group has been passed, say a
    // "General" row behind the "Calendar" rows, drives it to the end and the ASSERT_LT below stops
    // the test.
    size_t group = 0;
    for (const TResourceRight& right : ResourceRights()) {
        while (group < groups.size() && qstrcmp(groups[group].Caption, right.Section) != 0)
            ++group;
        ASSERT_LT(group, groups.size()) << right.Caption;
        // insert() reports false in second when the code is already in the set, which catches two
        // rights sharing one code.
        EXPECT_TRUE(codes.insert(right.Code).second) << right.Code;
    }
    // The codes run from 1 to 113 with the six gaps listed below, and 113 less 6 is 107. A new
    // right changes this count, and one that takes a gap must also leave that list.
    EXPECT_EQ(codes.size(), 107u);
    for (int unused : {91, 94, 95, 96, 98, 100})
        EXPECT_EQ(codes.count(unused), 0u);
}

// Covers the listed types and the misses around them: 1370 lies just past the last Mailer type,
// 1500 is the top type beside 1501, and 102 follows 101. All three must give the default group.
TEST(ResourcePermissionRules, FoldersAreGroupedByTheirType)
{
    const struct {
        int Type;
        const char* Caption;
        int Icon;
    } cases[] = {{501, "Planner", 16},   {201, "Vuzezu Notes", 15}, {101, "Journals", 13},
                 {301, "Tasks", 17},     {1201, "Vault", 24},       {1101, "Zire Bookmarks", 22},
                 {1501, "Resources", 40}, {401, "MindScape", 14},   {601, "Contacts", 11},
                 {1301, "Mailer", 26},   {1310, "Mailer", 26},      {1360, "Mailer", 26},
                 {1370, "", -1},         {1500, "", -1},            {102, "", -1}};
    for (const auto& each : cases) {
        const TFolderGroup group = ResourceFolderGroupOf(each.Type);
        // The default group holds a null QString, which Qt compares as equal to the empty text
        // built from "".
        EXPECT_EQ(group.Caption, QString::fromLatin1(each.Caption)) << each.Type;
        EXPECT_EQ(group.Icon, each.Icon) << each.Type;
    }
}

// Samples the order at the first, fourth and last section, then checks the rule that holds for the
// whole table: the folder type is the top type plus one, as with 600 and 601.
TEST(ResourcePermissionRules, AssignFolderOffersTenSections)
{
    const std::vector<TAssignFolderSection>& sections = AssignFolderSections();
    // Stops here on a wrong size, since the lines below index up to 9.
    ASSERT_EQ(sections.size(), 10u);
    EXPECT_STREQ(sections[0].Caption, "Contacts");
    EXPECT_EQ(sections[0].TopFolderType, 600);
    EXPECT_EQ(sections[3].TopFolderType, 1300);
    EXPECT_EQ(sections[3].FolderType, 1301);
    EXPECT_STREQ(sections[9].Caption, "Vault");
    for (const TAssignFolderSection& section : sections)
        EXPECT_EQ(section.FolderType, section.TopFolderType + 1) << section.Caption;
}

// Each row sets the five inputs and the five expected flags. The two administrator statuses and
// the non-administrator user show each half of the condition failing alone, and the ptFolders rows
// separate an empty list, a filled list and a selection.
TEST(ResourcePermissionRules, ListsAndButtonsAreEnabledOnlyForARestrictedUserOfAnAdministrator)
{
    const struct {
        bool Administrator;
        int Status;
        int Tab;
        bool Selected;
        bool Empty;
        // An empty {} means all flags false, through the default member values of
        // TPermissionsEnabling.
        TPermissionsEnabling Expected;  // lists, assign, remove, all, none
    } cases[] = {
        {true, kStatusManager, ptActions, false, false, {true, true, false, true, true}},
        {true, kStatusRestricted, ptActions, false, false, {true, true, false, true, true}},
        {true, kStatusAdministrator, ptActions, false, false, {}},
        {true, kStatusNoSignIn, ptCalendars, false, false, {}},
        {false, kStatusManager, ptActions, false, false, {}},
        {true, kStatusManager, ptFolders, false, true, {true, true, false, false, false}},
        {true, kStatusManager, ptFolders, false, false, {true, true, false, true, false}},
        {true, kStatusManager, ptFolders, true, false, {true, true, true, true, true}},
        {true, kStatusManager, ptCalendars, false, true, {true, true, false, false, false}},
        {true, kStatusManager, ptCalendars, false, false, {true, true, false, true, true}},
        // A selection in the folders list allows "Remove Folder" on any tab.
        {true, kStatusRestricted, ptCalendars, true, false, {true, true, true, true, true}},
    };
    for (const auto& each : cases) {
        // Built anew for each row, so no flag carries over from the case before.
        TPermissionsState state;
        state.Administrator = each.Administrator;
        state.Status = each.Status;
        state.Tab = each.Tab;
        state.FoldersSelected = each.Selected;
        state.TabListEmpty = each.Empty;
        const TPermissionsEnabling on = PermissionsEnabling(state);
        const std::string label = std::to_string(each.Status) + "/" + std::to_string(each.Tab);
        EXPECT_EQ(on.Lists, each.Expected.Lists) << label;
        EXPECT_EQ(on.AssignFolder, each.Expected.AssignFolder) << label;
        EXPECT_EQ(on.RemoveFolder, each.Expected.RemoveFolder) << label;
        EXPECT_EQ(on.All, each.Expected.All) << label;
        EXPECT_EQ(on.None, each.Expected.None) << label;
    }
}

// The order shows in the manager row without a name, password or database sign-in: it breaks both
// rules and must get the incomplete message with the focus on the user name. The same status with
// "bob" and a typed password gets past the first check and meets the second.
TEST(ResourcePermissionRules, TheChecksBeforeSavingComeInOrderWithTheirFocus)
{
    const QString incomplete =
        QStringLiteral("This resource is a \"Sign In\" so it must have a complete username and password.");
    const QString manager = QStringLiteral(
        "This resource cannot be a \"Sign In\" Manager because you haven't got an assigned Administrator to sign in "
        "as. Either make this resource as \"Not Sign In\" or make it as \"Administrator\".");
    const QString restricted = QStringLiteral(
        "This resource cannot be a normal \"Sign In\" because you haven't got an assigned Administrator to sign in "
        "as. Either make this resource as \"Not Sign In\" or make it as \"Administrator\".");
    // An empty Message stands for a choice that passes. Typed and Stored are tried separately
    // because either one is enough as a password.
    const struct {
        int Status;
        const char* User;
        bool Typed, Stored, SignIn;
        QString Message;
        TSignInFocus Focus;
    } cases[] = {
        {kStatusNoSignIn, "", false, false, false, {}, TSignInFocus::None},
        {kStatusAdministrator, "ann", true, false, false, {}, TSignInFocus::None},
        {kStatusAdministrator, "ann", false, true, false, {}, TSignInFocus::None},
        {kStatusAdministrator, "ann", false, false, true, incomplete, TSignInFocus::Password},
        {kStatusAdministrator, "", true, false, true, incomplete, TSignInFocus::UserName},
        {kStatusManager, "", false, false, false, incomplete, TSignInFocus::UserName},
        {kStatusManager, "bob", true, false, false, manager, TSignInFocus::None},
        {kStatusRestricted, "cy", true, false, false, restricted, TSignInFocus::None},
        {kStatusManager, "bob", true, false, true, {}, TSignInFocus::None},
        {kStatusRestricted, "cy", false, true, true, {}, TSignInFocus::None},
    };
    for (const auto& each : cases) {
        TSignInChoice choice;
        choice.Status = each.Status;
        choice.UserName = QString::fromLatin1(each.User);
        choice.PasswordTyped = each.Typed;
        choice.PasswordStored = each.Stored;
        choice.DatabaseSignIn = each.SignIn;
        const TSignInCheck check = CheckSignInChoice(choice);
        // The expected Ok is not a column of its own; it follows from whether the row names a
        // message.
        EXPECT_EQ(check.Ok, each.Message.isEmpty()) << each.Status << each.User;
        EXPECT_EQ(check.Message, each.Message) << each.Status << each.User;
        EXPECT_EQ(check.Focus, each.Focus) << each.Status << each.User;
    }
}

// Refusal needs every administrator among the removed ids. Extra ids make no difference, so {4}
// against {2, 4, 9} is refused, while {4, 7} against {7, 1} is allowed because 4 remains. With no
// administrators at all nothing is refused.
TEST(ResourcePermissionRules, OnlyTakingAwayEveryAdministratorIsRefused)
{
    const struct {
        QList<int> Administrators, Removed;
        bool Refused;
    } cases[] = {
        {{4}, {4}, true},          {{4}, {2, 4, 9}, true}, {{4, 7}, {4}, false},
        {{4, 7}, {4, 7}, true},    {{4}, {2, 9}, false},   {{}, {1, 2}, false},
        {{4, 7}, {7, 1}, false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(LeavesNoAdministrator(each.Administrators, each.Removed), each.Refused)
            << each.Administrators.size() << "/" << each.Removed.size();
    EXPECT_EQ(kOnlyAdministratorMessage,
              QStringLiteral("This resource is the only DB Administrator of this database and cannot be removed or "
                             "changed. Make another resource a DB Administrator first."));
}

}  // namespace
