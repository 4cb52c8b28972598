// The settings window's pages without a screen: the page tree for who is at
// the program, the captions, the hot-key action captions and the copying of
// options into values and back (start section, choices without a button,
// options kept per user dropped while signed out).
#include "app/dialogs/settings_pages.h"

#include "app/settings/app_settings.h"

#include <QStringList>

#include <set>

#include <gtest/gtest.h>

namespace {

// The tree as "caption[child,child]" entries, captions as the tree shows them.
QStringList treeText(const std::vector<TSettingsTreeNode>& nodes)
{
    // Captions are trimmed here but the order is left as SettingsPageTree gave it, so the expected
    // strings check the sorting as well as the listing.
    QStringList text;
    for (const TSettingsTreeNode& node : nodes) {
        QString entry = SettingsTreeText(node.Caption);
        // Children go through the same function, so any depth nests in brackets, and a node
        // without children gets no brackets at all: "Mailer[Mail Message]" beside plain "Browser".
        if (!node.Children.empty())
            entry += QStringLiteral("[") + treeText(node.Children).join(QLatin1Char(',')) + QStringLiteral("]");
        text << entry;
    }
    return text;
}

TSettingsAccess user(bool signedIn, std::set<int> refused = {})
{
    // The set is copied into the lambda because the returned access outlives this call. Numbers
    // outside 1 to 113 are refused as well, so a page that asked for a permission out of range
    // would drop out of the tree and fail the comparison.
    return {signedIn, [refused](int p) { return p >= 1 && p <= 113 && !refused.count(p); }};
}

TEST(SettingsPageTree, ListsThePagesWhoIsSignedInMaySee)
{
    // Top-level entries are joined by "|" and children by ",". The cases below cut their refused
    // pages out of this string; a replace that finds no match changes nothing, so the separators
    // in the search texts must follow this spelling exactly.
    const QString everyPage = QStringLiteral(
        "General[Alert Message,Confirmations,HotKeys,Navigator Tree,Reminder Alarm,Search Indexing]|Browser|Calendar|"
        "Contacts|Journals|Mailer[Mail Message]|Planners|Tasks|Vault|Vuzezu and Note Editors[Note Hyperlinks]|Zire|"
        "Zurezuvid");
    // The signed-out case still answers yes to permissions 1 to 113, so its short tree comes from
    // SignedIn alone. Refusing 9 removes the Mailer node together with its child.
    const struct {
        const char* name;
        TSettingsAccess access;
        QString tree;
    } cases[] = {
        {"nobody signed in", user(false), QStringLiteral("General[HotKeys]|Browser|Note Editors[Note Hyperlinks]")},
        {"an administrator", user(true), everyPage},
        {"no Build Search Index", user(true, {113}),
         QString(everyPage).replace(QStringLiteral(",Search Indexing"), QString())},
        {"no Access Mailer", user(true, {9}), QString(everyPage).replace(QStringLiteral("|Mailer[Mail Message]"), QString())},
        {"no Access Calendar nor Vault", user(true, {1, 11}),
         QString(everyPage).replace(QStringLiteral("|Calendar"), QString()).replace(QStringLiteral("|Vault"), QString())},
        {"no Access Journal", user(true, {5}), QString(everyPage).replace(QStringLiteral("|Journals"), QString())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(treeText(SettingsPageTree(c.access)).join(QLatin1Char('|')), c.tree);
    }
}

TEST(SettingsPageTree, NodesKeepTheirPagesPicturesAndUntrimmedCaptions)
{
    const std::vector<TSettingsTreeNode> tree = SettingsPageTree(user(true));
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree[0].Page, 0);
    EXPECT_EQ(tree[0].Caption, QStringLiteral(" General"));
    EXPECT_EQ(tree[0].Image, 0);
    EXPECT_EQ(SettingsGroupCaption(tree[0].Caption), QStringLiteral(" General Settings "));
    std::set<int> pages;
    // A lambda cannot call itself by its own auto variable, so the walk is held in a std::function
    // and captured by reference.
    const std::function<void(const std::vector<TSettingsTreeNode>&)> walk = [&](const auto& nodes) {
        for (const TSettingsTreeNode& node : nodes) {
            // The insert reports false for a number already met, which catches a page listed twice
            // at whatever depth.
            EXPECT_TRUE(pages.insert(node.Page).second) << node.Page;
            EXPECT_FALSE(SettingsPageCaption(node.Page).isEmpty()) << node.Page;
            walk(node.Children);
        }
    };
    walk(tree);
    // Page numbers run from 0 to 21; without 8 and 17, 20 remain, and an administrator sees them
    // all.
    EXPECT_EQ(pages.size(), 20u);
    EXPECT_FALSE(pages.count(8));
    EXPECT_FALSE(pages.count(17));
    EXPECT_EQ(SettingsTreeText(QStringLiteral("\t Note Editors \x01")), QStringLiteral("Note Editors"));
    EXPECT_EQ(SettingsTreeCaption(3, false), QStringLiteral("Note Editors"));
    EXPECT_EQ(SettingsTreeCaption(3, true), QStringLiteral("Vuzezu and Note Editors"));
}

TEST(SettingsHotKeyActions, TheMenuOffersTheCodesInOrderAndNamesTheChoice)
{
    QList<int> codes;
    for (const THotKeyAction& action : HotKeyActions())
        codes << action.Code;
    // The four zeros are the separators, and their places are part of the expected order.
    EXPECT_EQ(codes, (QList<int>{1, 2, 4, 5, 6, 7, 0, 10, 0, 28, 20, 21, 22, 23, 30, 24, 25, 27, 29, 26, 42, 43, 0, 3,
                                 41, 40, 0, 50}));
    EXPECT_EQ(HotKeyActionCaption(1), QStringLiteral("Add Bookmark"));
    EXPECT_EQ(HotKeyActionCaption(3), QStringLiteral("Show ZtNotes Menu"));
    EXPECT_EQ(HotKeyActionCaption(43), QStringLiteral("Go to Finance"));
    // Code 0 does occur in the table, but as a separator, so the lookup has to give the fallback
    // text for it just as for 8, which is not in the table.
    EXPECT_EQ(HotKeyActionCaption(0), QStringLiteral("Choose an action"));
    EXPECT_EQ(HotKeyActionCaption(8), QStringLiteral("Choose an action"));
}

class SettingsValues : public ::testing::Test {
protected:
    void SetUp() override { SetDefaultOptions(options); }
    // The bindings are built anew for each load and store, so what Load gave reaches Store only
    // through the loaded values passed along.
    TSettingsValues load() { return LoadSettingsValues(SettingsBindings(), source); }
    void store(const TSettingsValues& loaded, const TSettingsValues& edited, bool signedIn)
    {
        StoreSettingsValues(SettingsBindings(), loaded, edited, signedIn, source);
    }
    TAppOptions options;
    TAlertLook alert;
    // The source holds references to the two members above, so it is declared after them, and a
    // test's direct changes to options or alert are seen by the next load.
    TSettingsSource source{options, alert};
};

TEST_F(SettingsValues, TheStartSectionButtons)
{
    // Stored 57 shows "None" yet stays 57 when left alone, while choosing "None" from 15, which
    // has no button, writes 99.
    const struct {
        int stored;
        const char* checked;  // null: no button
        const char* chosen;   // null: left as it is
        int after;
    } cases[] = {
        {0, "rbSectionLast", nullptr, 0},          {20, "rbSectionNone", nullptr, 20},
        {57, "rbSectionNone", nullptr, 57},        {99, "rbSectionNone", nullptr, 99},
        {9, nullptr, nullptr, 9},                  {13, nullptr, nullptr, 13},
        {19, nullptr, nullptr, 19},                {3, "rbSectionContacts", "rbSectionPlanner", 8},
        {25, "rbSectionNone", "rbSectionMails", 10}, {15, nullptr, "rbSectionNone", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        options.StartInSection = c.stored;
        const TSettingsValues loaded = load();
        QStringList checked;
        // Every checked button is collected, so two checked at once would fail as surely as the
        // wrong one.
        for (const TSettingsChoice& choice : StartSectionChoices())
            if (loaded.value(choice.Control).toBool())
                checked << choice.Control;
        EXPECT_EQ(checked, c.checked ? QStringList{QString::fromLatin1(c.checked)} : QStringList{});
        TSettingsValues edited = loaded;
        if (c.chosen) {
            // The whole group is rewritten to leave exactly one button checked, as radio buttons
            // behave on a form.
            for (const TSettingsChoice& choice : StartSectionChoices())
                edited.insert(choice.Control, choice.Control == QLatin1String(c.chosen));
        }
        // Storing while signed out shows that the start section is taken without a user.
        store(loaded, edited, false);
        EXPECT_EQ(options.StartInSection, c.after);
    }
}

TEST_F(SettingsValues, OptionsKeptPerUserAreTakenOnlyWhileSignedIn)
{
    for (bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        // Both passes share one fixture, and the signed-out pass already changes the options
        // marked A. The alert values lie outside TAppOptions, so they need their own reset.
        SetDefaultOptions(options);
        alert = TAlertLook{};
        const TSettingsValues loaded = load();
        TSettingsValues edited = loaded;
        edited.insert(QStringLiteral("cbSaveThemeColorPerDatabase"), true);  // S
        edited.insert(QStringLiteral("rbIndexingManual"), false);          // S
        edited.insert(QStringLiteral("rbIndexingAuto"), true);
        edited.insert(QStringLiteral("spAlertWindowDisplayTime"), 12);  // S, the alert window
        edited.insert(QStringLiteral("cbShowExitConfirm"), false);      // A
        edited.insert(QStringLiteral("rbPopupAlwaysAsk"), false);       // A (the browser page)
        edited.insert(QStringLiteral("rbPopupInNewTab"), true);
        store(loaded, edited, signedIn);
        EXPECT_EQ(options.SaveThemeColorPerDatabase, signedIn);
        EXPECT_EQ(options.IndexBuildMode, signedIn ? 1 : 0);
        // The field shows seconds: 12 is stored as 12 x 1000 milliseconds, and signed out the
        // default 30000 stays.
        EXPECT_EQ(alert.DisplayTime, signedIn ? 12000 : 30000);
        EXPECT_FALSE(options.ConfirmZentvExit);
        EXPECT_EQ(options.Browser_PopupNewPageMode, 2);
    }
}

TEST_F(SettingsValues, StoredValuesWithoutAButtonOrShownRoundedSurvive)
{
    options.HyperlinkClickMode = 2;  // no button stands for 2
    alert.WindowPosition = 4;
    // Integer division drops the half second, so writing the shown 7 back would give 7000.
    alert.DisplayTime = 7500;  // shown as 7 seconds
    // The arrays count from 0 and the control names from 1, so index 2 belongs to "HotKey3" and
    // "smHKAction3".
    options.UseHotkey[2] = false;
    options.HotkeyText[2] = QStringLiteral("Ctrl+Alt+K");
    options.HotkeyAction[2] = 22;
    const TSettingsValues loaded = load();
    EXPECT_FALSE(loaded.value(QStringLiteral("rbClickMethod1")).toBool());
    EXPECT_FALSE(loaded.value(QStringLiteral("rbClickMethod2")).toBool());
    EXPECT_FALSE(loaded.value(QStringLiteral("rbClickMethod3")).toBool());
    EXPECT_EQ(loaded.value(QStringLiteral("spAlertWindowDisplayTime")).toInt(), 7);
    EXPECT_EQ(loaded.value(QStringLiteral("HotKey3")).toString(), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(loaded.value(QStringLiteral("smHKAction3")).toInt(), 22);
    // Signed in, no binding is passed over for its marking, so the values survive because edited
    // equals loaded.
    store(loaded, loaded, true);
    EXPECT_EQ(options.HyperlinkClickMode, 2);
    EXPECT_EQ(alert.WindowPosition, 4);
    EXPECT_EQ(alert.DisplayTime, 7500);
    EXPECT_FALSE(options.UseHotkey[2]);
    EXPECT_EQ(options.HotkeyText[2], QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(options.HotkeyAction[2], 22);
}

TEST_F(SettingsValues, ABindingWhoseControlsAreMissingLeavesItsOption)
{
    options.DefURLFontColor = 0x123456;
    const TSettingsValues loaded = load();
    TSettingsValues edited = loaded;
    // A missing entry in a QVariantMap reads as 0 through toInt, so without the skip the colour
    // would turn to 0 instead of keeping 0x123456.
    edited.remove(QStringLiteral("cpURLsTextColor"));
    store(loaded, edited, true);
    EXPECT_EQ(options.DefURLFontColor, 0x123456);
}

}  // namespace
