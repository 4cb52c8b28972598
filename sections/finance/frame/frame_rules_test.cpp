// The frame's plain rules: the folder commands' enabling with the section's
// rights and the delete texts, the item list statement with its bound
// parameters, and the list layout keys.
#include "sections/finance/frame/folder_commands.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/finance/frame/item_section_settings.h"
#include "sections/finance/frame/list_layout.h"

#include "foundation/settings/velm_registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the frame's plain rules with GoogleTest: folder command flags, delete texts, the built
// list statement with its parameters, and section settings written to and read from a file. The
// first three work on values alone, while the settings test goes through a registry file in a
// temporary directory. Each test builds its own input, so they can run in any order. The expected
// SQL and message texts are compared literally, so a changed space or word in the code must be
// changed here too.
TEST(FolderCommands, EnablingFollowsFolderAndRights)
{
    TFolderCommandState all;
    // The base state enables all seven commands, which is why FirstSibling and HasChildren stay
    // false. Each later case changes only what it is about, so a wrong flag points to one rule.
    all.FoldersAvailable = all.Focused = all.Ordinary = all.HasLaterSibling = true;
    all.MayAdd = all.MayEdit = all.MayDelete = true;
    struct Case {
        const char* name;
        std::function<void(TFolderCommandState&)> change;
        TFolderCommandsEnabled expected;
    };
    // The expected values are positional, in the order the fields are declared: AddFolder,
    // AddSubFolder, Rename, Properties, MoveUp, MoveDown, Delete. Reordering the struct would
    // silently shift their meaning. An empty {} means all false, through the fields' default
    // initialisers.
    const Case cases[] = {
        {"everything allowed", [](TFolderCommandState&) {}, {true, true, true, true, true, true, true}},
        {"no Folders table", [](TFolderCommandState& s) { s.FoldersAvailable = false; }, {}},
        {"the top folder", [](TFolderCommandState& s) { s.Ordinary = false; }, {true, true, false, true, true, true, false}},
        {"with sub-folders", [](TFolderCommandState& s) { s.HasChildren = true; }, {true, true, true, true, true, true, false}},
        {"first and last", [](TFolderCommandState& s) { s.FirstSibling = true; s.HasLaterSibling = false; },
         {true, true, true, true, false, false, true}},
        {"no add right", [](TFolderCommandState& s) { s.MayAdd = false; }, {false, false, true, true, true, true, true}},
        {"no edit right", [](TFolderCommandState& s) { s.MayEdit = false; }, {true, true, false, true, false, false, true}},
        {"no delete right", [](TFolderCommandState& s) { s.MayDelete = false; }, {true, true, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ carries on after a failure, so the trace is what tells which case a message
        // belongs to.
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's change from leaking into the next.
        TFolderCommandState state = all;
        c.change(state);
        const TFolderCommandsEnabled e = FolderCommandsEnabled(state);
        const TFolderCommandsEnabled& x = c.expected;
        EXPECT_EQ(e.AddFolder, x.AddFolder);
        EXPECT_EQ(e.AddSubFolder, x.AddSubFolder);
        EXPECT_EQ(e.Rename, x.Rename);
        EXPECT_EQ(e.Properties, x.Properties);
        EXPECT_EQ(e.MoveUp, x.MoveUp);
        EXPECT_EQ(e.MoveDown, x.MoveDown);
        EXPECT_EQ(e.Delete, x.Delete);
    }
}

TEST(FolderCommands, DeleteTexts)
{
    EXPECT_EQ(FolderDeleteQuestion(TFolderDeleteWording::Folder, "N", 1),
              QStringLiteral("N (Contains 1 record)\r\n\r\nAre you sure you want to delete this folder? There is 1 record "
                             "residing in this folder. Once deleted, you will not be able to retrieve the data."));
    EXPECT_EQ(FolderDeleteQuestion(TFolderDeleteWording::Folder, "N", 3),
              QStringLiteral("N (Contains 3 records)\r\n\r\nAre you sure you want to delete this folder? There are 3 "
                             "records residing in this folder. Once deleted, you will not be able to retrieve the data."));
    // A count of 0 is decided before the wording is looked at, so SubItems gets the plain question
    // with no record count.
    EXPECT_EQ(FolderDeleteQuestion(TFolderDeleteWording::SubItems, "N", 0),
              QStringLiteral("N\r\n\r\nAre you sure you want to delete this folder? Once deleted, you will not be able "
                             "to retrieve it."));
    EXPECT_EQ(FolderDeleteRefusal(TFolderDeleteWording::Folder),
              QStringLiteral("Any Folder that contains sub-folders cannot be deleted. You must first delete the "
                             "sub-folders before attempting to delete this Folder."));
    EXPECT_EQ(FolderDeleteButton(), QStringLiteral("&Delete Folder"));
}

TEST(ItemListStatement, ParametersNeverInTheText)
{
    const TItemListShape shape{"Vault", "FolderId", "Name"};
    // The top folder with jump index 0 gives neither a folder nor a name condition, so no WHERE
    // appears.
    TItemListStatement s = BuildItemListStatement(shape, true, {}, 0);
    EXPECT_EQ(s.Sql, "SELECT * FROM Vault ORDER BY Name;");
    // Index 3 is the second letter tab: 'A' + (3 - 2) is B, bound as "B%". A single folder uses
    // "=" instead of IN.
    s = BuildItemListStatement(shape, false, {7}, 3);
    EXPECT_EQ(s.Sql, "SELECT * FROM Vault WHERE (FolderId=:Folder0) AND (Name LIKE :Letter0) ORDER BY Name;");
    ASSERT_EQ(s.PatternParams.size(), 1u);
    EXPECT_EQ(s.PatternParams[0].second, QStringLiteral("B%"));
    // Repeated ids are not merged: 7, 7, 9 gives three parameters. Index 1 is the digits tab, with
    // ten patterns from "0%" to "9%".
    s = BuildItemListStatement(shape, false, {7, 7, 9}, 1);
    EXPECT_EQ(s.Sql.find("\""), std::string::npos);
    EXPECT_NE(s.Sql.find("FolderId IN (:Folder0,:Folder1,:Folder2)"), std::string::npos);
    EXPECT_EQ(s.PatternParams.size(), 10u);
    EXPECT_EQ(s.PatternParams[9].second, QStringLiteral("9%"));
    s = BuildItemListStatement(shape, true, {}, 1);
    // rfind with position 0 can match only at the start, so this is a prefix test: without a
    // folder condition the name condition must open with WHERE itself.
    EXPECT_EQ(s.Sql.rfind("SELECT * FROM Vault WHERE (Name LIKE :Letter0 OR ", 0), 0u);
    // More ids than the limit, to show that the list is cut to kMaxItemListFolders and not
    // refused.
    std::vector<int> many(1500, 3);
    EXPECT_EQ(BuildItemListStatement(shape, false, many, 0).FolderParams.size(), kMaxItemListFolders);
    EXPECT_EQ(JumpBarCaption(0), QStringLiteral("ALL"));
    // 'A' + (27 - 2) is Z, the last tab; 28 lies past the end and gives an empty caption.
    EXPECT_EQ(JumpBarCaption(27), QStringLiteral("Z"));
    EXPECT_TRUE(JumpBarCaption(28).isEmpty());
}

TEST(ItemSectionSettings, PresentKeysOnlyAndRoundTrip)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/ZentavoSettings.ini");
    TItemSectionSettingsNames names;
    names.Section = QStringLiteral("Passwords");
    names.ListPrefix = QStringLiteral("vstPasswordsList");
    names.LinksPrefix = QStringLiteral("vstPasswordLinks");
    names.NavSplitter = QStringLiteral("SplitterPasswords");
    names.NavPanel = QStringLiteral("PanelPasswordsNav");
    names.DetSplitter = QStringLiteral("SplitterPasswordsDet");
    names.DetPanel = QStringLiteral("PanelPasswordsDet");
    names.GridPrefix = QStringLiteral("PasswordGrid.");
    names.WritesPlacement = true;
    {
        // Just three keys are written by hand, so the load below meets a section where most
        // settings are absent. The scope ends this registry before another one opens the same
        // file.
        TvelmRegistry registry(file);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Passwords"), true));
        registry.WriteInteger(QStringLiteral("PasswordGrid.CellSpacingH"), 33);
        registry.WriteInteger(QStringLiteral("vstPasswordsList.ListViewColWid.2"), 99);
        registry.WriteInteger(QStringLiteral("PanelPasswordsNav.width"), 222);
        registry.UpdateFile();
    }
    TItemSectionSettings settings;
    // The columns are sized before loading, and the list needs at least three because Columns[2]
    // is read afterwards.
    settings.List.Columns.resize(7);
    settings.Links.Columns.resize(3);
    // Values set before Load show both outcomes: 150 is replaced by the stored 222, while 140
    // stays because its key is absent.
    settings.NavWidth = 150;
    settings.DetHeight = 140;
    {
        TvelmRegistry registry(file);
        ASSERT_TRUE(settings.Load(registry, names));
    }
    EXPECT_EQ(settings.SpacingH, 33);
    EXPECT_EQ(settings.SpacingV, 10);
    EXPECT_EQ(settings.NavWidth, 222);
    EXPECT_EQ(settings.DetHeight, 140);
    EXPECT_EQ(settings.List.Columns[2].Width, 99);
    // A collapsed panel keeps the size it restores to.
    settings.NavShrunken = true;
    // 5 plays the width of the collapsed panel. Save must not put it over the stored 222, or the
    // panel would reopen 5 wide; the check on NavWidth below proves that.
    settings.NavWidth = 5;
    // HasBorder is set here and again on the object that loads, and the window width is expected
    // to come back with it set on both sides.
    settings.HasBorder = true;
    settings.Width = 800;
    settings.Height = 600;
    {
        TvelmRegistry registry(file);
        settings.Save(registry, names);
        registry.UpdateFile();
    }
    // This object is never given 222, 800 or 99 here, so the checks below look for what the file
    // holds.
    TItemSectionSettings back;
    back.List.Columns.resize(7);
    back.HasBorder = true;
    {
        TvelmRegistry registry(file);
        ASSERT_TRUE(back.Load(registry, names));
    }
    EXPECT_TRUE(back.NavShrunken);
    EXPECT_EQ(back.NavWidth, 222);
    EXPECT_EQ(back.Width, 800);
    EXPECT_EQ(back.List.Columns[2].Width, 99);
}

}  // namespace
