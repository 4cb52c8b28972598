// The per-database state file: section names, every key written and read
// back, the flag-marker filter, the expanded-node texts of the trees and the
// file as Python's configparser reads it.
#include "app/settings/database_state.h"
#include "app/settings/settings_test_support.h"

#include "foundation/settings/velm_registry.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Only builds the path and leaves the file uncreated, so a test that expects nothing to be written
// can check that the file does not exist.
QString StateFile(const TestTempDir& dir)
{
    return QString::fromStdString(dir.file("DatabaseStates.ini"));
}

// Each row puts the same three inputs through both section functions. The results part only when
// the file name is empty but the database name is not: the state section then drops the user id
// and the trees' section keeps it.
TEST(DatabaseStateSection, FollowsTheFileNameTheUserOrTheDatabaseName)
{
    struct Case {
        const char* fileName;
        const char* databaseName;
        int userId;
        const char* state;
        const char* trees;
    };
    // A file name wins over the database name, so "Zentv" never shows up in a result. Only the
    // last extension is cut: "my.family.zt3" with user 12 gives "my.family12". Two files with the
    // same base name in different folders share one section.
    const Case cases[] = {
        {"/home/ann/Office.zt3", "Zentv", 3, "Office3", "Office3"},
        {"/media/stick/other/Office.zt3", "Zentv", 3, "Office3", "Office3"},  // same name elsewhere
        {"/home/ann/Office.zt3", "Zentv", 0, "Office0", "Office0"},           // signed out
        {"", "Office", 0, "Office", "Office0"},                               // a MySQL database
        {"", "Office", 7, "Office", "Office7"},
        {"/data/my.family.zt3", "", 12, "my.family12", "my.family12"},
        {"", "", 3, "", ""},  // nothing to name the section after
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileName) + " | " + c.databaseName);
        EXPECT_EQ(DatabaseStateSection(c.fileName, c.databaseName, c.userId), QString(c.state));
        EXPECT_EQ(TreeStateSection(c.fileName, c.databaseName, c.userId), QString(c.trees));
    }
}

// Options with every value other than its default.
TDatabaseStateOptions ChangedOptions()
{
    TDatabaseStateOptions o;
    // Numbering the integers makes each value unique, so two keys swapped between save and load
    // break the comparison. The first loop hands out 100 to 125, the task filter gets 126 to 136
    // and the appointment filter 137 to 141.
    int next = 100;
    for (int* field : {&o.CurrentNoteID, &o.CurrentTaskID, &o.CurrentContactID, &o.CurrentMailID,
                       &o.CurrentBookmarkID, &o.CurrentResID, &o.CurrentFinanceTransID, &o.CurrentSpreadSheetID,
                       &o.CurrentMindscapeId, &o.CurrentMindscapeCellDBId, &o.CurrentPlannerID,
                       &o.CurrentPlannerEventDBId, &o.LastNoteFolderId, &o.LastTaskFolderId,
                       &o.LastContactFolderId, &o.LastMailFolderId, &o.LastBookmarkFolderId,
                       &o.LastResourceFolderId, &o.LastPasswordFolderId, &o.LastMindscapeFolderId,
                       &o.LastPlannerFolderId, &o.LastFinanceFolderId, &o.HomePanelsDataColumns,
                       &o.CustomHomePageImageAlign, &o.CustomHomePageImage2Align, &o.NumOfLastItemsOnHomePage})
        *field = next++;
    // Flipping gives a value other than the default whichever way the default stands, so a flag
    // that is not saved or not loaded falls back to its default and fails the equality check.
    for (bool* field : {&o.HideHomePanelsIfZeroItems, &o.ShowPhraseOnHomePage, &o.ShowHomePageImage,
                        &o.ShowHomePageImage2, &o.ShowAppsIncludePastDueOnHomePage,
                        &o.ShowAppointmentsDurationOnHomePage, &o.ShowAppointmentsUserNameOnHomePage,
                        &o.ShowHomeAppsFilterDesc, &o.HomeUseAppTextColor, &o.HomeUseAppBackColor,
                        &o.HomePageTasksIncludeOverdueItems, &o.ShowTasksIncludeNoDueDateOnHomePage,
                        &o.ShowTasksUserNameOnHomePage, &o.ShowTasksTimeDueOnHomePage, &o.ShowHomeTasksFilterDesc,
                        &o.HomeUseTasksTextColor, &o.HomeUseTasksBackColor})
        *field = !*field;
    // Has to follow the integer loop: loading overwrites every panel count with
    // NumOfLastItemsOnHomePage, here 125, so any other value in the array could not survive a
    // round trip.
    o.HomePanelItemCounts.fill(o.NumOfLastItemsOnHomePage);
    o.PanelBlocks = QStringLiteral("dcba");
    // Quotes, an apostrophe, a blank and, in the second path, a semicolon are characters an ini
    // reader may treat specially. They have to come back unchanged.
    o.CustomHomePageImage = QStringLiteral("/pictures/\"logo\" it's.png");
    o.CustomHomePageImage2 = QStringLiteral("/pictures/back;ground.jpg");
    o.CurrentResourceID = QStringLiteral("RES-7");
    // Name is left empty on purpose of the comparison: the defaulted equality includes it, and the
    // home page's filter stores no name that loading could bring back.
    TTaskFilterProps& t = o.Home_TaskFilterProps;
    for (int* field : {&t.DueDate, &t.StartDate, &t.CompletedDate, &t.ReviewDate, &t.CustomDate,
                       &t.LastActivityDate, &t.ReminderDate, &t.FolderId, &t.GenericType, &t.GenericCategory,
                       &t.Priority})
        *field = next++;
    for (bool* field : {&t.StatusOpen, &t.StatusClosed, &t.StatusCompleted, &t.StatusInProgress,
                        &t.StatusWaitingSomeone, &t.StatusWaitingSomething, &t.StatusDeferred, &t.StatusNotStarted,
                        &t.IncludeSubfolders})
        *field = !*field;
    TAppointmentFilterProps& a = o.Home_AppointmentFilterProps;
    for (int* field : {&a.StartDate, &a.EndDate, &a.ReminderDate, &a.GenericType, &a.GenericCategory})
        *field = next++;
    for (bool* field : {&a.StatusOpen, &a.StatusClosed, &a.StatusFree, &a.StatusTentative, &a.StatusBusy,
                        &a.StatusOutOfOffice})
        *field = !*field;
    // Must be on, or the colour set next would not be written and the round trip would end with
    // the default colour.
    o.SaveThemeColorPerDatabase = true;
    // As a signed 32-bit number this is -16777211 (-16777216 + 5), so the round trip also covers
    // the conversion from unsigned to signed and back.
    o.MainThemeColor = 0xFF000005;  // a system colour, stored as a negative number
    // The ids are deliberately unsorted, which shows that their order is kept. The active flag has
    // to agree with the list, because loading derives it from whether any id was found.
    o.TaskFlagCalendarOverlay = {4, 9, 2, -1};
    o.TaskFlagCalendarOverlayActive = true;
    return o;
}

TEST(DatabaseState, EveryKeyRoundTripsIntoFreshOptions)
{
    TestTempDir dir;
    const TDatabaseStateOptions saved = ChangedOptions();
    // Guards the test itself: if the saved options equalled the defaults, a load that did nothing
    // would pass the comparison below.
    ASSERT_NE(saved, TDatabaseStateOptions());
    SaveDatabaseState(StateFile(dir), "Office3", saved);

    TDatabaseStateOptions loaded;
    // The file does not carry this switch, so the caller sets it before loading. Left off, both
    // the switch and the skipped colour would differ from the saved options.
    loaded.SaveThemeColorPerDatabase = true;
    LoadDatabaseState(StateFile(dir), "Office3", loaded);
    EXPECT_EQ(loaded, saved);
    // Only that section was touched: another user's reads as before.
    TDatabaseStateOptions other;
    LoadDatabaseState(StateFile(dir), "Office4", other);
    EXPECT_EQ(other, TDatabaseStateOptions());
}

TEST(DatabaseState, ThemeColourOnlyWhileKeptPerDatabase)
{
    TestTempDir dir;
    TDatabaseStateOptions saved;
    saved.MainThemeColor = 0x00112233;
    SaveDatabaseState(StateFile(dir), "Office3", saved);  // option off: not written
    {
        // The block ends this registry object before the loads below open the same file through
        // objects of their own.
        TvelmRegistry registry(StateFile(dir));
        ASSERT_TRUE(registry.OpenKey("Office3", false));
        EXPECT_FALSE(registry.ValueExists("MainThemeColor"));
        // Plants a colour by hand so that the load with the switch off has a key to ignore. The
        // value differs from both the default and the colour in the saved options, so its source
        // is unmistakable in the last check.
        registry.WriteInteger("MainThemeColor", 0x00445566);
    }
    TDatabaseStateOptions off;
    LoadDatabaseState(StateFile(dir), "Office3", off);
    EXPECT_EQ(off.MainThemeColor, TDatabaseStateOptions().MainThemeColor);
    TDatabaseStateOptions on;
    on.SaveThemeColorPerDatabase = true;
    LoadDatabaseState(StateFile(dir), "Office3", on);
    EXPECT_EQ(on.MainThemeColor, 0x00445566u);
}

TEST(DatabaseState, MissingKeysKeepTheOptionsButResetTheFilterAndThePanelCounts)
{
    TestTempDir dir;
    WriteFile(StateFile(dir), "[Office3]\r\nCurrentNoteID=42\r\n");
    TDatabaseStateOptions options;
    options.CurrentTaskID = 77;
    // The 9 here and the 3 in the panel counts differ so that the copy is visible: the file has no
    // NumOfLastItemsOnHomePage key, yet each panel count must go from 3 to 9, the value already in
    // the options.
    options.NumOfLastItemsOnHomePage = 9;
    options.HomePanelItemCounts.fill(3);
    options.TaskFlagCalendarOverlay = {5, -1};
    options.TaskFlagCalendarOverlayActive = true;
    LoadDatabaseState(StateFile(dir), "Office3", options);
    EXPECT_EQ(options.CurrentNoteID, 42);
    EXPECT_EQ(options.CurrentTaskID, 77);
    for (const int count : options.HomePanelItemCounts)
        EXPECT_EQ(count, 9);
    EXPECT_EQ(options.TaskFlagCalendarOverlay, std::vector<int>{-1});
    EXPECT_FALSE(options.TaskFlagCalendarOverlayActive);

    // A missing section reads like an empty one.
    options.TaskFlagCalendarOverlay = {5, -1};
    options.TaskFlagCalendarOverlayActive = true;
    // The note id read earlier stays at 42, since a section that is not there has no keys to
    // apply, but the filter is still rebuilt and so becomes inactive.
    LoadDatabaseState(StateFile(dir), "Elsewhere0", options);
    EXPECT_EQ(options.CurrentNoteID, 42);
    EXPECT_FALSE(options.TaskFlagCalendarOverlayActive);
}

// Which keys a section holds is decided as the settings file decides it:
// names in any case and with blanks around them count, a line without "="
// or a commented one does not, and of a repeated section the later one
// holds.
TEST(DatabaseState, KeysAreFoundAsTheSettingsFileFindsThem)
{
    struct Case {
        const char* text;
        int noteId;   // CurrentNoteID read, 0 when left as it was
        int dueDate;  // Home_TaskFilterProps.DueDate read, 0 when left
    };
    // In the fourth row "[office3]" matches "[Office3]" despite its case and replaces it instead
    // of being merged with it: CurrentNoteID=1 from the earlier section is lost, hence 0, and
    // DueDate is 3.
    const Case cases[] = {
        {"[Office3]\r\ncurrentnoteid=5\r\nHOME_TASKFILTERPROPS.DUEDATE=6\r\n", 5, 6},
        {"[Office3]\r\n  CurrentNoteID  = 7\r\n\tHome_TaskFilterProps.DueDate=8\r\n", 7, 8},
        {"[Office3]\r\nCurrentNoteID\r\n;Home_TaskFilterProps.DueDate=8\r\n", 0, 0},
        {"[Office3]\r\nCurrentNoteID=1\r\n[Other]\r\nHome_TaskFilterProps.DueDate=2\r\n"
         "[office3]\r\nHome_TaskFilterProps.DueDate=3\r\n",
         0, 3},
        {"[Other]\r\nCurrentNoteID=1\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        TestTempDir dir;
        WriteFile(StateFile(dir), c.text);
        TDatabaseStateOptions options;
        // -9 is neither a default of these two options (-1 and 5) nor a value in any of the texts,
        // so finding it after the load proves that the option was left alone.
        options.CurrentNoteID = -9;
        options.Home_TaskFilterProps.DueDate = -9;
        LoadDatabaseState(StateFile(dir), "Office3", options);
        EXPECT_EQ(options.CurrentNoteID, c.noteId ? c.noteId : -9) << c.text;
        EXPECT_EQ(options.Home_TaskFilterProps.DueDate, c.dueDate ? c.dueDate : -9) << c.text;
        // The registry's own answer agrees with what was read.
        TvelmRegistry registry(StateFile(dir));
        ASSERT_TRUE(registry.OpenKey("Office3", false));
        EXPECT_EQ(registry.ValueExists("CurrentNoteID"), c.noteId != 0) << c.text;
        EXPECT_EQ(registry.ValueExists("Home_TaskFilterProps.DueDate"), c.dueDate != 0) << c.text;
    }
}

// Saving the state read back unchanged leaves the file's bytes alone; a
// changed value is written and read back.
TEST(DatabaseState, OnlyAChangedStateRewritesTheFile)
{
    TestTempDir dir;
    SaveDatabaseState(StateFile(dir), "Office3", ChangedOptions());
    // A last line ending in a bare line feed shows whether the file was
    // written again: a rewrite ends every line with CR LF.
    QFile file(StateFile(dir));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("; kept\n");
    file.close();
    // Opens the file afresh on each call, so it sees what is on disk at that moment. The check
    // inside is an EXPECT because gtest's ASSERT macros only work in functions that return void,
    // and this lambda returns the bytes.
    const auto bytes = [&] {
        QFile in(StateFile(dir));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    };
    const QByteArray before = bytes();
    TDatabaseStateOptions loaded;
    loaded.SaveThemeColorPerDatabase = true;
    LoadDatabaseState(StateFile(dir), "Office3", loaded);
    SaveDatabaseState(StateFile(dir), "Office3", loaded);
    EXPECT_EQ(bytes(), before);

    // ChangedOptions gave this id 103, so a single differing value is what triggers the rewrite.
    loaded.CurrentMailID = 123456;
    SaveDatabaseState(StateFile(dir), "Office3", loaded);
    EXPECT_TRUE(bytes().contains("CurrentMailID=123456"));
    // The rewrite turned the bare line feed into CR LF but kept the comment line in its place at
    // the end.
    EXPECT_TRUE(bytes().endsWith("; kept\r\n"));
    TDatabaseStateOptions again;
    again.SaveThemeColorPerDatabase = true;
    LoadDatabaseState(StateFile(dir), "Office3", again);
    EXPECT_EQ(again, loaded);
}

TEST(DatabaseState, FlagMarkerFilterSkipsGapsAndNegativeEntries)
{
    struct Case {
        const char* body;
        std::vector<int> ids;
    };
    // An entry that is absent or negative is skipped without ending the list, while text that is
    // no number reads as 0 and stays: -4, 6, x gives {6, 0, -1}. In the last row the entry numbers
    // decide the order, so entry 1 (3) precedes entry 2 (8) although it comes later in the file,
    // and "TFCalOVL01" with its leading zero is not taken for entry 1.
    const Case cases[] = {
        {"TaskFLCalOL.count=3\r\nTFCalOVL1.id=8\r\nTFCalOVL3.id=11\r\n", {8, 11, -1}},  // entry 2 missing
        {"TaskFLCalOL.count=3\r\nTFCalOVL1.id=-4\r\nTFCalOVL2.id=6\r\nTFCalOVL3.id=x\r\n", {6, 0, -1}},
        {"TaskFLCalOL.count=1\r\nTFCalOVL1.id=8\r\nTFCalOVL2.id=9\r\n", {8, -1}},  // beyond the count
        {"TaskFLCalOL.count=-5\r\nTFCalOVL1.id=8\r\n", {-1}},
        {"TaskFLCalOL.count=abc\r\nTFCalOVL1.id=8\r\n", {-1}},
        // Any case, file order apart from the numbers; a huge count costs nothing.
        {"TaskFLCalOL.count=2147483647\r\nTFCalOVL2.id=8\r\ntfcalovl1.ID=3\r\nTFCalOVL01.id=9\r\n", {3, 8, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TestTempDir dir;
        WriteFile(StateFile(dir), QByteArray("[Office3]\r\n") + c.body);
        TDatabaseStateOptions options;
        LoadDatabaseState(StateFile(dir), "Office3", options);
        EXPECT_EQ(options.TaskFlagCalendarOverlay, c.ids);
        // The list always holds the closing -1, so a size above 1 means that at least one id was
        // read.
        EXPECT_EQ(options.TaskFlagCalendarOverlayActive, c.ids.size() > 1);
    }
}

TEST(DatabaseState, SavingStopsAtTheFirstNegativeIdAndKeepsLongLists)
{
    TestTempDir dir;
    TDatabaseStateOptions saved;
    // The default list is just {-1}, and inserting at end() - 1 puts each id before that closing
    // entry. The result is 3, 6 and so on up to 450, then -1: 151 entries.
    for (int id = 1; id <= 150; ++id)
        saved.TaskFlagCalendarOverlay.insert(saved.TaskFlagCalendarOverlay.end() - 1, id * 3);
    saved.TaskFlagCalendarOverlayActive = true;
    SaveDatabaseState(StateFile(dir), "Office3", saved);
    TDatabaseStateOptions loaded;
    LoadDatabaseState(StateFile(dir), "Office3", loaded);
    EXPECT_EQ(loaded.TaskFlagCalendarOverlay.size(), 151u);
    EXPECT_EQ(loaded.TaskFlagCalendarOverlay, saved.TaskFlagCalendarOverlay);
    EXPECT_TRUE(loaded.TaskFlagCalendarOverlayActive);

    // A shorter list: the count follows the ids before the first -1; the
    // older keys stay in the file but are not read.
    saved.TaskFlagCalendarOverlay = {7, -1, 8, -1};
    SaveDatabaseState(StateFile(dir), "Office3", saved);
    TvelmRegistry registry(StateFile(dir));
    ASSERT_TRUE(registry.OpenKey("Office3", false));
    EXPECT_EQ(registry.ReadInteger("TaskFLCalOL.count"), 1);
    // Still the 6 (2 * 3) from the long list. An 8 here would mean that saving ran past the first
    // -1.
    EXPECT_EQ(registry.ReadInteger("TFCalOVL2.id"), 6);
    LoadDatabaseState(StateFile(dir), "Office3", loaded);
    EXPECT_EQ(loaded.TaskFlagCalendarOverlay, (std::vector<int>{7, -1}));
}

TEST(DatabaseState, NoSectionNameOrNoFolderReadsAndWritesNothing)
{
    TestTempDir dir;
    const TDatabaseStateOptions changed = ChangedOptions();
    SaveDatabaseState(StateFile(dir), "", changed);
    EXPECT_FALSE(QFile::exists(StateFile(dir)));
    // Nothing creates the "gone" folder, and saving must not create it either.
    const QString missing = QString::fromStdString(dir.file("gone/DatabaseStates.ini"));
    SaveDatabaseState(missing, "Office3", changed);
    EXPECT_FALSE(QFile::exists(missing));

    // This filter would replace {4, 9, 2, -1} if either load below took effect, so the final
    // comparison notices even a partial load.
    WriteFile(StateFile(dir), "[Office3]\r\nTaskFLCalOL.count=1\r\nTFCalOVL1.id=8\r\n");
    TDatabaseStateOptions options = changed;
    LoadDatabaseState(StateFile(dir), "", options);
    LoadDatabaseState(missing, "Office3", options);
    EXPECT_EQ(options, changed);  // not even the filter was rebuilt
}

// A navigator tree of folders for the tests: each node's children are built
// from a fixed layout, again whenever the node is reset.
struct TLayout {
    // Without a value the node plays one that has no data.
    std::optional<int> id;
    std::vector<TLayout> children;
};

// Keeps the contract of ResetAndExpand: the children are really destroyed and built again, so code
// that holds on to a child pointer across a reset, or expands a child before its parent, does not
// get the expected result.
class TFakeNode : public TStateTreeNode {
public:
    // The layout is copied, so the node can rebuild itself at any time. The counter is shared by
    // all nodes of a tree and is not owned, so it must outlive them.
    TFakeNode(const TLayout& layout, int* resets) : layout_(layout), resets_(resets) { Build(); }
    std::optional<int> RecordId() const override { return layout_.id; }
    bool Expanded() const override { return expanded_; }
    int ChildCount() const override { return static_cast<int>(children_.size()); }
    TStateTreeNode* Child(int index) const override { return children_[index].get(); }
    void ResetAndExpand() override
    {
        // The new children start collapsed. Branches therefore have to be expanded from the top
        // down: resetting 12 after 40 would lose the expansion of 40.
        Build();
        expanded_ = true;
        ++*resets_;
    }
    // Depth first, the node itself before its children and collapsed branches included. The first
    // match wins, or null when the id is nowhere below.
    TFakeNode* Find(int id)
    {
        if (layout_.id == id)
            return this;
        for (auto& child : children_)
            if (TFakeNode* found = child->Find(id))
                return found;
        return nullptr;
    }
    // Sets the flag without rebuilding or counting a reset, so tests can expand nodes in any order
    // and keep what lies below them.
    void SetExpanded(bool value) { expanded_ = value; }
    // Unlike ExpandedNodesText it also goes down into collapsed nodes, so it reports expansions
    // that are not visible. An expanded node without data shows up as -99.
    void CollectExpanded(std::vector<int>& ids) const
    {
        if (expanded_)
            ids.push_back(layout_.id.value_or(-99));
        for (const auto& child : children_)
            child->CollectExpanded(ids);
    }

private:
    // Recursive through the constructor: each child builds its own children until a layout has
    // none. The node's own expanded flag is not touched.
    void Build()
    {
        children_.clear();
        for (const TLayout& child : layout_.children)
            children_.push_back(std::make_unique<TFakeNode>(child, resets_));
    }
    TLayout layout_;
    int* resets_;
    bool expanded_ = false;
    std::vector<std::unique_ptr<TFakeNode>> children_;
};

class TFakeTree : public TStateTree {
public:
    // Each node gets the address of this object's counter, so the tree must stay where it was
    // constructed.
    explicit TFakeTree(const std::vector<TLayout>& roots)
    {
        for (const TLayout& root : roots)
            roots_.push_back(std::make_unique<TFakeNode>(root, &resets));
    }
    int RootCount() const override { return static_cast<int>(roots_.size()); }
    TStateTreeNode* Root(int index) const override { return roots_[index].get(); }
    TFakeNode* Find(int id)
    {
        for (auto& root : roots_)
            if (TFakeNode* found = root->Find(id))
                return found;
        return nullptr;
    }
    // Each id must exist in the tree, as the result of Find is used unchecked. For 12 only the
    // first top node is expanded, not the one under 50.
    void Expand(std::initializer_list<int> ids)
    {
        for (const int id : ids)
            Find(id)->SetExpanded(true);
    }
    std::vector<int> ExpandedIds() const
    {
        std::vector<int> ids;
        for (const auto& root : roots_)
            root->CollectExpanded(ids);
        return ids;
    }
    // Counts ResetAndExpand calls over the whole tree; 0 after a load shows that no node was
    // rebuilt.
    int resets = 0;

private:
    std::vector<std::unique_ptr<TFakeNode>> roots_;
};

// Three top nodes: 12 > 40 > 41 and 12 > 13; 0 > 50 > 12 (a second node with
// id 12); a node without data holding 60.
std::vector<TLayout> Folders()
{
    return {{12, {{40, {{41, {}}}}, {13, {}}}}, {0, {{50, {{12, {}}}}}}, {std::nullopt, {{60, {}}}}};
}

TEST(TreeExpandedNodes, SavesTheVisibleExpandedNodesInDisplayOrder)
{
    struct Case {
        std::vector<int> expanded;
        const char* text;
    };
    // In the last row 12 appears once because Find expanded only the top node; the 12 under 50 is
    // visible but collapsed. 13 is written although it has no children.
    const Case cases[] = {
        {{}, ""},
        {{12, 40, 41}, "12,40,41,"},
        {{40, 41}, ""},                    // under the collapsed 12: not visible
        {{12, 41}, "12,"},                 // 41 sits under the collapsed 40
        {{0, 50, 13, 12}, "12,13,0,50,"},  // display order, not the order of expanding
    };
    for (const Case& c : cases) {
        TFakeTree tree(Folders());
        for (const int id : c.expanded)
            tree.Find(id)->SetExpanded(true);
        EXPECT_EQ(ExpandedNodesText(tree), QString(c.text));
    }
    // A node without data is walked but not written.
    TFakeTree tree(Folders());
    // Find cannot reach a node without an id, so it is fetched by position, and the cast is needed
    // because the interface has no way to set the flag directly.
    static_cast<TFakeNode*>(tree.Root(2))->SetExpanded(true);
    tree.Find(60)->SetExpanded(true);
    EXPECT_EQ(ExpandedNodesText(tree), QString("60,"));
}

TEST(TreeExpandedNodes, LoadsTheIdsOfTheTextIntoTheWholeTree)
{
    struct Case {
        const char* text;
        std::vector<int> ids;
        std::vector<int> expanded;  // in the fake tree's order
    };
    // The first text splits into 12, a blank that is skipped, "abc" as -1, " 40 " trimmed to 40,
    // and a last blank. The second 12 is expanded while its parents 0 and 50 stay collapsed.
    // Negative ids such as -1 and -3 match no node, not even the one without data.
    const Case cases[] = {
        {"12,,abc, 40 ,", {12, -1, 40}, {12, 40, 12}},  // both nodes with id 12, inside collapsed branches
        {"41,", {41}, {41}},
        {"0,99,", {0, 99}, {0}},
        {"-3, ,", {-3}, {}},
        {"", {}, {}},
        {"60", {60}, {60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseExpandedNodesText(c.text), c.ids);
        TFakeTree tree(Folders());
        ExpandNodes(tree, ParseExpandedNodesText(c.text));
        EXPECT_EQ(tree.ExpandedIds(), c.expanded);
    }
}

TEST(TreeExpandedNodes, RoundTripThroughTheFileAndConfigparserReadsIt)
{
    TestTempDir dir;
    TFakeTree saved(Folders());
    saved.Expand({12, 40, 41});
    SaveTreeExpandedNodes(StateFile(dir), "Office3", "ContactsTreeExpandedNodes", &saved);
    // A tree with nothing expanded still writes its key, with empty text, whereas the null tree
    // below must not write a key at all. The Python output tells the two apart: '' against False.
    TFakeTree empty(Folders());
    SaveTreeExpandedNodes(StateFile(dir), "Office3", "TasksTreeExpandedNodes", &empty);
    SaveTreeExpandedNodes(StateFile(dir), "Office3", "MailsTreeExpandedNodes", nullptr);

    TFakeTree loaded(Folders());
    LoadTreeExpandedNodes(StateFile(dir), "Office3", "ContactsTreeExpandedNodes", &loaded);
    // The text names 12 once, but loading matches by id, so the 12 under 50 is expanded too and
    // closes the list.
    EXPECT_EQ(loaded.ExpandedIds(), (std::vector<int>{12, 40, 41, 12}));
    LoadTreeExpandedNodes(StateFile(dir), "Office3", "ContactsTreeExpandedNodes", nullptr);
    TFakeTree untouched(Folders());
    // Neither a section that is not there nor, in the next call, a key with empty text may touch
    // the tree, which is why one tree serves both.
    LoadTreeExpandedNodes(StateFile(dir), "Office4", "ContactsTreeExpandedNodes", &untouched);
    LoadTreeExpandedNodes(StateFile(dir), "Office3", "TasksTreeExpandedNodes", &untouched);
    EXPECT_TRUE(untouched.ExpandedIds().empty());
    EXPECT_EQ(untouched.resets, 0);

    // The state of a MySQL database beside it, and Python's reading of both.
    TDatabaseStateOptions options;
    options.TaskFlagCalendarOverlay = {8, 11, -1};
    // With no file name the state goes to "Office" and the trees to "Office0", so the file ends up
    // with three sections.
    SaveDatabaseState(StateFile(dir), DatabaseStateSection("", "Office", 0), options);
    TFakeTree expanded(Folders());
    expanded.Expand({12, 40, 41});
    SaveTreeExpandedNodes(StateFile(dir), TreeStateSection("", "Office", 0), "ScribeTreeExpandedNodes", &expanded);
    // configparser lower-cases keys by default; setting optionxform to str keeps them as written,
    // so the lookups also check their spelling. repr puts quotes around the texts, which makes the
    // empty one visible.
    const std::string output = RunPython(dir, R"(
import configparser, sys
parser = configparser.RawConfigParser()
parser.optionxform = str
parser.read(sys.argv[1] + "/DatabaseStates.ini", encoding="utf-8")
print(sorted(parser.sections()))
print(repr(parser["Office3"]["ContactsTreeExpandedNodes"]), repr(parser["Office3"]["TasksTreeExpandedNodes"]))
print("MailsTreeExpandedNodes" in parser["Office3"])
print(repr(parser["Office0"]["ScribeTreeExpandedNodes"]))
office = parser["Office"]
print(office["TaskFLCalOL.count"], office["TFCalOVL1.id"], office["TFCalOVL2.id"], office["CurrentNoteID"],
      office["LastFinanceFolderId"], office["PanelBlocks"], office["ShowPhraseOnHomePage"],
      office["Home_TaskFilterProps.DueDate"], office["Home_AppointmentFilterProps.StatusFree"], len(office))
)");
    // The 81 keys are 78 fixed ones plus the filter's count and its two ids. The theme colour is
    // not among them because its switch is off, and the per-panel counts have no keys of their
    // own. A new option in the state file raises this number.
    EXPECT_EQ(output,
              "['Office', 'Office0', 'Office3']\n"
              "'12,40,41,' ''\n"
              "False\n"
              "'12,40,41,'\n"
              "2 8 11 -1 -1 ab 1 5 1 81\n");
}

}  // namespace
