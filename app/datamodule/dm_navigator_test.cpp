// The navigator slice of the data module on a database built through the
// data front: which folders a tree shows to whom, journal date ranges, mail
// counts, texts and pictures, the dividers as painted, what selecting a node
// of each type does with recording section windows, and the locate family,
// node paths and rich-text anchors.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_navigator_test_support.h"
#include "app/folders/nav_node_data.h"

#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>

#include "platform/richtext/view/rich_view.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>


namespace {

// Six folders in three levels below the top are shown to four kinds of user. The names are
// compared as a set, so sibling order is left to the test of the lazily filled tree.
TEST_F(TdmNavigator, ShowsEachUserTheFoldersTheyMaySee)
{
    const int top = Top(300);
    const int a = Add(top, 301, "A");
    const int a1 = Add(a, 301, "A1");
    Add(a1, 301, "A1a");
    const int b = Add(top, 301, "B");
    Add(b, 301, "B1");
    const QString topName = QStringLiteral("Tasks");  // the root shows the type's caption

    // Right 3 alone shows just the top folder, and so does a listed folder without the right. The
    // two together open A with what lies below it, though A1 and A1a are not listed themselves.
    struct {
        const char* Case;
        bool Administrator;
        std::vector<int> Permissions;
        QList<int> Folders;
        std::set<QString> Shown;
    } cases[] = {
        {"administrator", true, {}, {}, {topName, "A", "A1", "A1a", "B", "B1"}},
        {"tasks, no folders", false, {3}, {}, {topName}},
        {"tasks, folder A", false, {3}, {a}, {topName, "A", "A1", "A1a"}},
        {"no tasks right, folder A", false, {}, {a}, {topName}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The user is signed in before the tree is made and filled, as the choice of folders
        // depends on the user at that time.
        SignInAs(c.Administrator, c.Permissions, c.Folders);
        TNavigatorTree tree(3, nullptr, module.get());
        module->InitFolderTreeRoot(&tree, 300);
        EXPECT_EQ(Shown(tree), c.Shown);
    }
}

// The range comes from the date navigator of the section's window. Entries (type 102) are picked
// by their creation date, whereas the folder (type 101) shows whatever the range is, except where
// a selection is asked for and no day is selected.
TEST_F(TdmNavigator, AJournalsTreeListsTheEntriesOfItsDateRange)
{
    const int top = Top(100);
    // Dates are day numbers with the time as a fraction: last + 0.75 is 18:00 on the last day and
    // still belongs to it, last + 1.25 is 06:00 on the next day and does not.
    const double last = 46000;  // the range's last day
    Add(top, 102, "OnTheLastDay", last + 0.75);
    Add(top, 102, "TheDayAfter", last + 1.25);
    Add(top, 102, "Before", last - 30);
    const int folder = Add(top, 101, "Folder");
    Add(folder, 102, "Inside", last - 1);

    TTreeRecordingWindow& journals = Window(5);
    journals.HasDateNavigator = true;
    // The shown range runs from 45994 to 46000. Before lies at 45970 and appears in mode 2 alone,
    // which has no lower end. Inside lies at 45999, so it drops out when just day 46000 is
    // selected. TheDayAfter is in no expected set.
    struct {
        const char* Case;
        int Mode;
        std::vector<double> Selected;
        std::set<QString> Below;  // what shows besides the top folder
    } cases[] = {
        {"shown dates", 0, {}, {"OnTheLastDay", "Folder", "Inside"}},
        {"selection, none selected", 1, {}, {}},
        {"selection of the last day", 1, {last}, {"OnTheLastDay", "Folder"}},
        {"up to the last date shown", 2, {}, {"OnTheLastDay", "Before", "Folder", "Inside"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // In order: the mode, the first and last date shown, and the selected days. It has to be
        // set before the tree is filled again.
        journals.DateNavigator = {c.Mode, last - 6, last, c.Selected};
        TNavigatorTree& tree = *journals.NavigatorTree();
        module->InitFolderTreeRoot(&tree, 100);
        std::set<QString> shown = Shown(tree);
        // The top folder shows whatever the dates are, so its name is taken out and the expected
        // sets list just what lies below it.
        shown.erase(tree.Model()->RootAt(0)->Data()->Name);
        EXPECT_EQ(shown, c.Below);
    }
    // Another tree has the range of day 0 only.
    TNavigatorTree other(4, nullptr, module.get());
    module->InitFolderTreeRoot(&other, 100);
    // OnTheLastDay is far from day 0 and so is missing here, while the folder, which is not held
    // to the dates, is still listed.
    EXPECT_EQ(Shown(other).count("OnTheLastDay"), 0u);
    EXPECT_EQ(Shown(other).count("Folder"), 1u);
    EXPECT_EQ(Static(other, other.Model()->RootAt(0)), "(Shown: this week)");
}

// Unread is the item count less the read counter: 5 - 5 leaves none, so the text is a plain (5)
// and not bold; 5 - 3 leaves 2, which adds the unread part and turns the caption bold.
TEST_F(TdmNavigator, AMailFolderCountsItsUnreadMessagesForTheUsersMailGroup)
{
    const int top = Top(1300);
    // The database may already have an inbox; a folder is added only when the lookup gives no
    // positive id.
    int inbox = module->GetFolderIdByType(1310);
    if (inbox <= 0)
        inbox = Add(top, 1310, "Inbox");
    SetColumn(inbox, "NumOfItems", 5);
    TNavigatorTree tree(9, nullptr, module.get());
    for (const auto& [read, text, bold] : {std::tuple{5, "(5)", false}, std::tuple{3, "(5, 2 unread)", true}}) {
        SetColumn(inbox, "numofread_user1", read);
        // The counters are copied into a node when its level is read, so the tree is filled again
        // after each change of the row, and the node is looked up anew.
        module->InitFolderTreeRoot(&tree, 1300);
        TNavNode* node = module->FindNodeById(&tree, inbox);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Static(tree, node), text);
        EXPECT_EQ(tree.IndexOf(node).data(Qt::FontRole).value<QFont>().bold(), bold);
    }
    // Mail group 1 reads its own counter (0 read: all five unread).
    module->CurrentUser.EmailGroup = 1;
    // numofread_user1 still holds 3 at this point. The text nevertheless says 5 unread, because 5
    // - 0 is worked out from another group's column.
    module->InitFolderTreeRoot(&tree, 1300);
    EXPECT_EQ(Static(tree, module->FindNodeById(&tree, inbox)), "(5, 5 unread)");
}

// The tree reads each level only when it is first expanded. Expanded
// everywhere through the view, it must hold what a tree filled at once from
// a walk over the whole Folders table holds: the same nodes under the same
// parents, in "order" order (rows of one order by id), with the same names
// and item counts, and each node's expand arrow exactly where it has
// children.
TEST_F(TdmNavigator, ALazilyFilledTreeEqualsOneFilledAtOnce)
{
    const int top = Top(300);
    // The fixed seed gives the same folders on each run, so a failure can be repeated.
    std::mt19937 random(246);
    std::vector<int> folders{top};
    for (int i = 0; i < 300; ++i) {
        // Parents drawn from the folders made so far give deep and wide
        // levels; few distinct orders make many ties.
        const int parent = folders[random() % folders.size()];
        const int id = Add(parent, 301, QStringLiteral("Folder %1").arg(i));
        // 300 folders share the orders 0 to 5, so the rule for ties is put to the test at many
        // levels.
        SetColumn(id, "order", int(random() % 6));
        if (random() % 3 == 0)
            SetColumn(id, "NumOfItems", int(random() % 50) + 1);
        // From here on the new folder can be drawn as a parent as well. The list starts with the
        // top folder, so the very first one goes below it.
        folders.push_back(id);
    }
    // A wide level (its expand arrows are read together): some of its
    // folders get children, made between the level's own rows so that the
    // ids interleave.
    const int wide = Add(top, 301, QStringLiteral("Wide"));
    // 99 is above the other orders of the top level (0 to 5), so this folder comes last there.
    SetColumn(wide, "order", 99);
    // Counts the folders below the top one: 300 random ones and the wide one so far. The loop adds
    // 60 more, and 19 below them (at i = 3, 6, up to 57), which makes 380 nodes to compare at the
    // end.
    int made = 301;
    std::vector<int> level;
    for (int i = 0; i < 60; ++i) {
        level.push_back(Add(wide, 301, QStringLiteral("Wide %1").arg(i)));
        SetColumn(level.back(), "order", int(random() % 10));
        ++made;
        if (i % 3 == 0 && i > 0) {
            // The parent is drawn from the folders of the level made so far, so that some get
            // several children and others none.
            Add(level[size_t(random() % level.size())], 301, QStringLiteral("Below %1").arg(i));
            ++made;
        }
    }

    // The tree filled at once: every row of the table, by parent.
    struct TRow {
        int Id, Order, Items;
        QString Name;
    };
    std::map<int, std::vector<TRow>> byParent;
    TVelmDBQuery all(module->Zentv.get());
    all.GetSQL()->SetText("SELECT * FROM Folders");
    all.Open();
    for (all.First(); !all.GetEof(); all.Next())
        byParent[all.GetAsInteger("ParentId")].push_back({all.GetAsInteger("id"), all.GetAsInteger("order"),
                                                          all.GetAsInteger("NumOfItems"), all.GetAsWideString("Name")});
    all.Close();
    // The query has no ORDER BY, so the order is made here: by order, then by id. Two rows of
    // order 2 with ids 40 and 17 come out as 17, 40.
    for (auto& [parent, rows] : byParent)
        std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
            return a.Order != b.Order ? a.Order < b.Order : a.Id < b.Id;
        });

    TNavigatorTree tree(3, nullptr, module.get());
    module->InitFolderTreeRoot(&tree, 300);
    TNavNode* root = tree.Model()->FirstRoot();
    ASSERT_NE(root, nullptr);
    // Only the top level is read at first: its children know whether they
    // can be expanded, but hold no children yet.
    ASSERT_EQ(root->Count(), int(byParent[top].size()));
    // Counts the folders that can still be read. Without the check after the loop, a level in
    // which no folder had children would pass without showing anything.
    int waiting = 0;
    for (int i = 0; i < root->Count(); ++i) {
        TNavNode* child = root->ChildAt(i);
        EXPECT_FALSE(child->ChildrenLoaded());
        const QModelIndex index = tree.IndexOf(child);
        // byParent is asked with count, which adds nothing. The subscript used in the check
        // further down creates an empty entry for a childless folder, after which count would say
        // 1, so these comparisons have to come before it.
        EXPECT_EQ(tree.Model()->canFetchMore(index), byParent.count(child->Data()->Id) > 0);
        waiting += tree.Model()->canFetchMore(index) ? 1 : 0;
    }
    EXPECT_GT(waiting, 0);
    // The wide level, opened alone: each of its folders shows the arrow
    // exactly when it has folders below, before any of them is read.
    TNavNode* wideNode = nullptr;
    for (int i = 0; i < root->Count(); ++i)
        if (root->ChildAt(i)->Data()->Id == wide)
            wideNode = root->ChildAt(i);
    ASSERT_NE(wideNode, nullptr);
    // Expanding reads this one level. The checks that follow must see its folders with their own
    // children still unread.
    tree.SetExpanded(wideNode, true);
    ASSERT_EQ(wideNode->Count(), int(level.size()));
    int arrows = 0;
    for (int i = 0; i < wideNode->Count(); ++i) {
        TNavNode* child = wideNode->ChildAt(i);
        SCOPED_TRACE(child->Data()->Id);
        EXPECT_FALSE(child->ChildrenLoaded());
        const bool expected = byParent.count(child->Data()->Id) > 0;
        // The arrow is asked for in two ways, through the model as the view does and from the node
        // itself, and both must agree with the table.
        EXPECT_EQ(tree.Model()->hasChildren(tree.IndexOf(child)), expected);
        EXPECT_EQ(child->CanExpand(), expected);
        arrows += expected ? 1 : 0;
    }
    // The level must hold folders with and without an arrow; otherwise a constant answer could
    // pass the loop above.
    EXPECT_GT(arrows, 0);
    EXPECT_LT(arrows, wideNode->Count());

    // The invalid index stands for the invisible root, so the whole tree is expanded and the
    // levels not read yet are fetched on the way.
    tree.expandRecursively(QModelIndex());
    int compared = 0;
    // Compares a node's children with the rows of its id, then goes down into each. A failed
    // ASSERT leaves just the current call of the lambda, so that branch is cut short while the
    // others go on. The reference to the rows stays valid while deeper calls add entries, because
    // std::map does not move its elements.
    std::function<void(TNavNode*, int)> check = [&](TNavNode* node, int id) {
        const std::vector<TRow>& rows = byParent[id];
        SCOPED_TRACE(id);
        ASSERT_EQ(node->Count(), int(rows.size()));
        EXPECT_EQ(tree.Model()->hasChildren(tree.IndexOf(node)), !rows.empty());
        EXPECT_FALSE(tree.Model()->canFetchMore(tree.IndexOf(node)));
        for (size_t i = 0; i < rows.size(); ++i) {
            TNavNode* child = node->ChildAt(int(i));
            const TNavNodeData* data = child->Data();
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->Id, rows[i].Id);
            EXPECT_EQ(data->Name, rows[i].Name);
            EXPECT_EQ(data->Order, rows[i].Order);
            EXPECT_EQ(data->NumOfItems, rows[i].Items);
            // A tasks folder shows its count in brackets, and an empty text when the count is 0.
            EXPECT_EQ(Static(tree, child), rows[i].Items > 0 ? QStringLiteral("(%1)").arg(rows[i].Items) : QString());
            ++compared;
            check(child, rows[i].Id);
        }
    };
    check(root, top);
    // Shows that no branch was skipped: each compared node was counted, and the sum must equal the
    // number of folders made.
    EXPECT_EQ(compared, made);
}

// Some types show a fixed caption in place of the stored name: the folder stored as Bin shows
// Deleted and the top one Tasks, while an ordinary folder shows its own name.
TEST_F(TdmNavigator, ShowsTreeTextsNamesAndDefaultPictures)
{
    const int top = Top(300);
    const int plain = Add(top, 301, "Plain");
    const int deleted = Add(top, 5300, "Bin");
    const int custom = Add(top, 301, "Icon");
    SetColumn(custom, "ImageIndex", 61);  // with an empty icon stream
    TNavigatorTree tree(3, nullptr, module.get());
    tree.SetImageLists(module->ImageListFolders, module->ImageListFlagMarkers);
    module->InitFolderTreeRoot(&tree, 300);
    EXPECT_EQ(tree.IndexOf(Node(tree, plain)).data().toString(), "Plain");
    EXPECT_EQ(tree.IndexOf(Node(tree, deleted)).data().toString(), "Deleted");
    EXPECT_EQ(tree.IndexOf(Node(tree, top)).data().toString(), "Tasks");
    // The stored index 61 is not used as it stands: with no icon in the row, the folder falls back
    // to picture 9, which is the opposite of the folder with its own icon in the screenshot test.
    EXPECT_EQ(module->vstPlannersTreeGetImageIndex(&tree, Node(tree, custom), TNavImageKind::Normal), 9);
    EXPECT_EQ(module->vstPlannersTreeGetImageIndex(&tree, Node(tree, deleted), TNavImageKind::Normal), 31);
    // The handler reads the option at each call, so the same tree gives both answers without being
    // filled again: marker 0 when the option is on, -1 for no picture when it is off.
    module->Options.ShowEmptyFlagMarkerInTree = true;
    EXPECT_EQ(module->vstPlannersTreeGetImageIndex(&tree, Node(tree, plain), TNavImageKind::State), 0);
    module->Options.ShowEmptyFlagMarkerInTree = false;
    EXPECT_EQ(module->vstPlannersTreeGetImageIndex(&tree, Node(tree, plain), TNavImageKind::State), -1);
}

// The paint handler is called directly on a small image, and single pixels tell what it drew. The
// nodes are built by hand, so no folder rows are involved.
TEST_F(TdmNavigator, PaintsBackgroundsAndDividersByType)
{
    TNavigatorTree tree(3, nullptr, module.get());
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
    // The pixels are taken at y = 0, 10 and 19 of a row 20 high. Bars 2 high cover 0 to 1 and 18
    // to 19, so the middle pixel shows the background alone. White is the image's own fill and
    // means that nothing was painted there.
    struct {
        int Type;
        QColor Top, Middle, Bottom;
    } cases[] = {
        {3, blue, white, blue},  // both bars, no background
        {30, blue, red, blue},   // filled, then both bars
        {1, blue, white, white},
        {20, red, red, blue},
        {7, white, white, white},  // not a divider type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TNavNodeData data;
        data.DividerType = c.Type;
        data.BackColor = int32_t(RGBColor(255, 0, 0));
        data.DividerColor = int32_t(RGBColor(0, 0, 255));
        data.DividerHeight = 2;
        tree.Model()->Clear();
        TNavNode* node = tree.Model()->AddChild(nullptr, data);
        QImage row(40, 20, QImage::Format_RGB32);
        row.fill(white);
        QPainter painter(&row);
        module->vstPlannersTreeBeforeCellPaint(&tree, node, painter, row.rect());
        // The painter is finished before the pixels are read, so that its drawing is in the image.
        painter.end();
        EXPECT_EQ(QColor(row.pixel(20, 0)), c.Top);
        EXPECT_EQ(QColor(row.pixel(20, 10)), c.Middle);
        EXPECT_EQ(QColor(row.pixel(20, 19)), c.Bottom);
    }
    // 200: the face colour's lighter shade on the left, the window colour on
    // the right, a shadow line on top; the row's own colours are ignored.
    TNavNodeData data;
    data.DividerType = 200;
    data.BackColor = int32_t(RGBColor(255, 0, 0));
    data.DividerColor = int32_t(RGBColor(0, 0, 255));
    data.DividerHeight = 4;
    tree.Model()->Clear();
    TNavNode* node = tree.Model()->AddChild(nullptr, data);
    QImage row(100, 20, QImage::Format_RGB32);
    // Black instead of white, so that a part left unpainted cannot pass for the light colours
    // expected here.
    row.fill(Qt::black);
    QPainter painter(&row);
    module->vstPlannersTreeBeforeCellPaint(&tree, node, painter, row.rect());
    painter.end();
    const QColor face = ToQColor(clBtnFace);
    const QColor left(row.pixel(0, 10));
    // The shade is 16 above the face colour, held at 255: 236 gives 252, 245 gives 255. The small
    // tolerances leave room for rounding in the blend at the first and last column.
    EXPECT_NEAR(left.red(), std::min(face.red() + 16, 255), 2);
    EXPECT_NEAR(QColor(row.pixel(99, 10)).red(), ToQColor(clWindow).red(), 3);
    EXPECT_EQ(QColor(row.pixel(50, 0)), ToQColor(clBtnShadow));
    // y = 3 is the last line within a divider height of 4; it would be blue if the row's own
    // divider colour were used.
    EXPECT_NE(QColor(row.pixel(50, 3)), QColor(0, 0, 255));
}

// A single node is put into the section's tree and selected, and the test looks at three results:
// the section's current folder, its current document, and what the recording window was told and
// when.
TEST_F(TdmNavigator, SelectingANodeKeepsTheSectionsFolderAndCallsItsWindowAroundIt)
{
    // NameKept is false for types whose selection leaves the current folder's name empty. Document
    // is 77 where the node is itself a document, and -1 where selecting a folder leaves the
    // section without one.
    struct {
        int Type;
        int Section;
        bool NameKept;
        int Document;  // the current document the selection leaves (-2: not one)
    } cases[] = {
        {100, 5, false, -1}, {101, 5, true, -1},  {102, 5, true, 77},   {5930, 5, true, -1},
        {200, 4, false, -1}, {202, 4, true, 77},  {300, 3, false, -2},  {301, 3, true, -2},
        {402, 6, true, 77},  {401, 6, true, -1},  {502, 7, true, 77},   {500, 7, false, -1},
        {600, 2, false, -2}, {5600, 2, true, -2}, {1100, 10, false, -2}, {1201, 11, true, -2},
        {1300, 9, true, -2}, {1310, 9, true, -2}, {1501, 13, true, -2}, {1700, 12, false, -1},
        {1740, 12, true, 77}, {1790, 12, true, -1},
    };
    // Reads the current document of a section from wherever it is kept: the journal's in the
    // module itself, the other four in DatabaseState. Sections without documents give -2, the same
    // value the table uses.
    auto document = [&](int Section) {
        const TDatabaseStateOptions& s = module->DatabaseState;
        switch (Section) {
        case 5: return module->CurrentJournalID;
        case 4: return s.CurrentNoteID;
        case 6: return s.CurrentMindscapeId;
        case 7: return s.CurrentPlannerID;
        case 12: return s.CurrentSpreadSheetID;
        default: return -2;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        TTreeRecordingWindow& window = Window(c.Section);
        window.Calls.clear();
        // The slot is filled with other values first, so that what is found afterwards was written
        // by the selection and the window's record can tell the old folder from the new one.
        module->CurrentFolders[size_t(c.Section)] = {1, 1, QStringLiteral("before")};
        TNavNodeData data;
        data.Id = 77;
        data.FolderType = c.Type;
        data.Name = QStringLiteral("Picked");
        TNavigatorTree& tree = *window.NavigatorTree();
        tree.Model()->Clear();
        tree.FocusAndSelect(tree.Model()->AddChild(nullptr, data));
        const Tdm::TCurrentFolder& folder = module->CurrentFolders[size_t(c.Section)];
        EXPECT_EQ(folder.Type, c.Type);
        EXPECT_EQ(folder.Id, 77);
        EXPECT_EQ(folder.Name, c.NameKept ? "Picked" : "");
        EXPECT_EQ(document(c.Section), c.Document);
        // The window is called twice. At the first call the section still holds folder 1, at the
        // second it holds 77, so the new folder is stored between the two. Swapping these steps
        // would change the held values.
        EXPECT_EQ(window.Calls, (QStringList{"changing 77 held 1", "changed 77 held 77"}));
    }
    // The ledger and mail special folders are remembered when unknown.
    module->SetSpecialFolderId(1790, 0);
    TNavNodeData ledger;
    ledger.Id = 91;
    ledger.FolderType = 1790;
    TNavigatorTree& finance = *Window(12).NavigatorTree();
    finance.FocusAndSelect(finance.Model()->AddChild(nullptr, ledger));
    EXPECT_EQ(module->SpecialFolderId(1790), 91);

    // A type outside the table changes nothing.
    for (int type : {800, 902, 1400, 1810, 5800, 302}) {
        SCOPED_TRACE(type);
        // A copy, not a reference, so that the state before the selection can be compared slot by
        // slot.
        const auto before = module->CurrentFolders;
        TNavNodeData data;
        data.Id = 55;
        data.FolderType = type;
        TNavigatorTree& tree = *Window(2).NavigatorTree();
        Window(2).Calls.clear();
        tree.FocusAndSelect(tree.Model()->AddChild(nullptr, data));
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(module->CurrentFolders[i].Id, before[i].Id);
        EXPECT_TRUE(Window(2).Calls.isEmpty());
    }
}

TEST_F(TdmNavigator, AddsFolderNodesNumberedAmongTheirSiblings)
{
    // The first folder takes order 1, so the node added beside it must get 2, both in the tree and
    // in the table.
    const int top = Top(600);
    Add(top, 601, "First");
    TTreeRecordingWindow& contacts = Window(2);
    TNavigatorTree& tree = *contacts.NavigatorTree();
    module->InitFolderTreeRoot(&tree, 600);
    // No parent node is given and no name: the folder goes below the top folder and is called New
    // Folder.
    TNavNode* made = module->AddFolderNode(&tree, nullptr, QString(), 0, false, QString(), 601);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Data()->Name, "New Folder");
    EXPECT_EQ(made->Parent()->Data()->Id, top);
    EXPECT_EQ(made->Data()->Order, 2);
    // The new node takes the focus, and through the window's selection handling it becomes the
    // current folder of section 2.
    EXPECT_EQ(tree.FocusedNode(), made);
    EXPECT_EQ(module->CurrentFolders[2].Id, made->Data()->Id);
    TVelmDBTable& folders = *module->Folders;
    // The table is moved to the new row before its columns are read. Finding it shows that the
    // folder was stored when the node was made.
    ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(made->Data()->Id)));
    EXPECT_EQ(folders.GetAsInteger("order"), 2);
    EXPECT_EQ(folders.GetAsInteger("ParentId"), top);
    // Below the new node, and read back the same after a restart of the tree.
    TNavNode* sub = module->AddSubFolderNode(&tree, made, QString(), 0, false, QStringLiteral("Sub"), 601);
    ASSERT_NE(sub, nullptr);
    // Unlike AddFolderNode, which falls back to the top folder, this call needs a parent and gives
    // null without one.
    EXPECT_EQ(module->AddSubFolderNode(&tree, nullptr, QString(), 0, false, QString(), 601), nullptr);
    // The id is kept because the tree is about to be filled again; the node pointers from before
    // are not used after that.
    const int subId = sub->Data()->Id;
    module->InitFolderTreeRoot(&tree, 600);
    TNavNode* again = module->FindNodeById(&tree, subId);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Data()->Name, "Sub");
    // Orders are counted per parent, so the first folder below the new node has order 1 even
    // though its parent has 2.
    EXPECT_EQ(again->Data()->Order, 1);
}

// A tree of fixed rows for the path walks: 5 on top, 17 below it, 42 below
// 17, 50 below 42.
class TNodePathHandlers : public TNavigatorHandlers {
public:
    // How often the children of each id were asked for. An id missing here shows that its level
    // was never read.
    std::map<int, int> Loads;
    void vstPlannersTreeInitNode(TNavigatorTree*, TNavNode* Node) override
    {
        // Answers from the fixed rows whether there is something below, so that 50, the end of the
        // chain, cannot be expanded.
        Node->SetCanExpand(child(Node->Data()->Id) != 0);
    }
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override
    {
        // Counted before the look for a child, so that a request for an empty level is recorded
        // too.
        ++Loads[Node->Data()->Id];
        if (const int id = child(Node->Data()->Id)) {
            TNavNodeData data;
            data.Id = id;
            Tree->Model()->AddChild(Node, data);
        }
    }
    // The remaining handlers give neutral answers, as the path walks need just the ids: a fixed
    // height, no picture (-1), and nodes that compare as equal (0).
    void vstPlannersTreeGetText(TNavigatorTree*, TNavNode*, bool, QString&) override {}
    void vstPlannersTreePaintText(TNavigatorTree*, TNavNode*, bool, bool, QFont&, QColor&) override {}
    int vstPlannersTreeMeasureItem(TNavigatorTree*, TNavNode*, const QFont&) override { return 16; }
    int vstPlannersTreeGetImageIndex(TNavigatorTree*, TNavNode*, TNavImageKind) override { return -1; }
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree*, TNavNode*, QPainter&, const QRect&) override {}
    int vstPlannersTreeCompareNodes(TNavigatorTree*, const TNavNode*, const TNavNode*) override { return 0; }
    void vstPlannersTreeCollapsed(TNavigatorTree*, TNavNode*) override {}
    void vstPlannersTreeChange(TNavigatorTree*, TNavNode*) override {}

private:
    // The chain itself: 5, 17, 42, 50. 0 says that nothing lies below.
    static int child(int Id) { return Id == 5 ? 17 : Id == 17 ? 42 : Id == 42 ? 50 : 0; }
};

TEST_F(TdmNavigator, RecordsAndRestoresANodesPath)
{
    TNodePathHandlers handlers;
    TNavigatorTree tree(2, nullptr, &handlers);
    TNavNodeData top;
    top.Id = 5;
    tree.Model()->AddChild(nullptr, top);
    // Just the top node was added by hand; the walk has the deeper levels read as it goes and
    // stops at the node for which the callback returns true.
    TNavNode* node42 = WalkNavigatorNodes(tree, true, [](TNavNode* n) { return n->Data()->Id == 42; });
    ASSERT_NE(node42, nullptr);
    QString path;
    module->GetNodePath(&tree, node42, path);
    // The path begins with a 0 for the level above the top, then names the ids from the top down
    // to the node itself, each between its own bars.
    EXPECT_EQ(path, "|0||5||17||42|");
    // The same string is passed again: its old contents are replaced, not added to, and a null
    // node leaves it empty.
    module->GetNodePath(&tree, tree.Model()->RootAt(0), path);
    EXPECT_EQ(path, "|0||5|");
    module->GetNodePath(&tree, nullptr, path);
    EXPECT_EQ(path, "");

    tree.Model()->Clear();
    // The first half of the test read these levels as well. The counts are cleared so that they
    // tell what the restoring alone has read.
    handlers.Loads.clear();
    tree.Model()->AddChild(nullptr, top);
    module->RestoreNodePath(&tree, "|0||5||17||42|");
    TNavNode* five = tree.Model()->RootAt(0);
    EXPECT_TRUE(tree.IsExpanded(five));
    // This lookup sees just nodes already in the tree, so finding 17 and then 42 shows that
    // restoring the path read their levels.
    TNavNode* seventeen = module->FindLoadedNodeById(&tree, 17);
    ASSERT_NE(seventeen, nullptr);
    EXPECT_TRUE(tree.IsExpanded(seventeen));
    TNavNode* fortyTwo = module->FindLoadedNodeById(&tree, 42);
    ASSERT_NE(fortyTwo, nullptr);
    // The last id of a path is brought into the tree but not opened. Expanding it would read its
    // level, and the count for 42 would no longer be absent.
    EXPECT_FALSE(tree.IsExpanded(fortyTwo));
    EXPECT_EQ(handlers.Loads.count(42), 0u);
    EXPECT_EQ(module->FindLoadedNodeById(&tree, -1), nullptr);
    EXPECT_EQ(module->GetNodeId(&tree, fortyTwo), 42);
}

TEST_F(TdmNavigator, LocatesListRowsByTheirItemId)
{
    QStandardItemModel model;
    for (int id : {11, 12, 13, 14}) {
        auto* item = new QStandardItem(QString::number(id));
        // The lookups go by this role and not by the caption. The model owns the items once they
        // are appended.
        item->setData(id, kItemIdRole);
        model.appendRow(item);
    }
    QTreeView list;
    list.setModel(&model);
    // Selecting several rows at once needs a mode that allows it; the three rows below depend on
    // this.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QModelIndex found = module->LocateContactNode(&list, 13);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(list.currentIndex(), found);
    // An id that is not in the list gives an invalid index and leaves the current row and the
    // selection as they were.
    EXPECT_FALSE(module->LocateTaskNode(&list, 99).isValid());
    EXPECT_EQ(list.currentIndex(), found);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);

    EXPECT_TRUE(module->SelectContactNodes({14, 11, 12}, &list));
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 3);
    // The first id asked for becomes the current row, here 14, although 11 and 12 stand above it
    // in the list.
    EXPECT_EQ(list.currentIndex().data(kItemIdRole).toInt(), 14);
    // No ids means no success, but the old selection is still cleared.
    EXPECT_FALSE(module->SelectContactNodes({}, &list));
    EXPECT_TRUE(list.selectionModel()->selectedRows().isEmpty());
}

TEST_F(TdmNavigator, JumpsToAnAnchorInsideATableCell)
{
    RichView editor;
    editor.resize(300, 120);
    RichItems& items = editor.document().items;
    // 40 lines are more than a view 120 pixels high can show, so the anchor starts out of sight
    // and the jump has to scroll.
    for (int i = 0; i < 40; ++i)
        items.addParagraph(QStringLiteral("Line %1").arg(i), 0);
    RichItem table = RichItem::makeTable(2, 2);
    // The reference reaches into the table, so the cell is filled before the table is moved into
    // the document and not through this name afterwards.
    RichItems& cell = table.table->cell(1, 1).items;
    cell.clear();
    cell.addParagraph(QStringLiteral("before"), 0);
    // addParagraph gives the index of the new paragraph, which then receives the anchor's name.
    cell[cell.addParagraph(QStringLiteral("here"), 0)].checkpoint = QStringLiteral("deep");
    items.append(std::move(table));
    // Text below the table leaves room to scroll the anchor to the top edge. Without it the scroll
    // range could end sooner, and the position would not equal the anchor's.
    for (int i = 0; i < 40; ++i)
        items.addParagraph(QStringLiteral("after %1").arg(i), 0);
    editor.show();
    EXPECT_EQ(editor.scrollY(), 0);
    EXPECT_TRUE(module->JumpToRichTextAnchor(&editor, "deep"));
    EXPECT_GT(editor.scrollY(), 0);
    // checkpointY gives an optional value, so the scroll position is wrapped to compare the two.
    // An anchor that is not found would be empty and fail the comparison.
    EXPECT_EQ(std::optional<int>(editor.scrollY()), editor.checkpointY("deep"));
    // Names compare exactly.
    EXPECT_FALSE(module->JumpToRichTextAnchor(&editor, "Deep"));
    EXPECT_FALSE(module->JumpToRichTextAnchor(nullptr, "deep"));
}

} // namespace

namespace {

// Writes an icon file of one plain colour into memory, in the form the customfoldericon column is
// given below.
QByteArray navigatorIconBytes(QRgb Colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return bytes;
}

TEST_F(TdmNavigator, PhotographsATreeOfSampleFolders)
{
    module->Options.ShowEmptyFlagMarkerInTree = true;
    const int top = Top(1300);
    int inbox = module->GetFolderIdByType(1310);
    if (inbox <= 0)
        inbox = Add(top, 1310, "Inbox");
    SetColumn(inbox, "NumOfItems", 12);
    SetColumn(inbox, "numofread_user1", 9);
    // One row for each look: bars, fills, blends in two directions, the section divider, and a
    // plain folder to compare them with.
    struct {
        const char* Name;
        int Divider;
        int Back;
        bool CustomFont;
        int FontColor;
        int Items;
    } samples[] = {
        {"Bars above and below", 3, 0, false, 0, 0},
        {"Filled with bars", 30, int(RGBColor(255, 236, 179)), false, 0, 4},
        {"Top-down blend", 11, int(RGBColor(179, 229, 252)), true, int(RGBColor(183, 28, 28)), 0},
        {"Left-right blend", 12, int(RGBColor(200, 230, 201)), true, int(RGBColor(13, 71, 161)), 27},
        {"Section divider", 200, 0, false, 0, 0},
        {"Plain folder", 0, 0, false, 0, 3},
    };
    int lastId = 0, filledId = 0;
    for (int i = 0; i < int(std::size(samples)); ++i) {
        const auto& s = samples[i];
        const int id = Add(top, 1301, QString::fromLatin1(s.Name));
        // The samples get the orders 10 to 15 and so appear as listed above; the folder with its
        // own icon follows with 30.
        SetColumn(id, "order", 10 + i);
        // The look is stored in general columns of the row: the divider type goes into flag2 and
        // the background colour into flag5.
        SetColumn(id, "flag2", s.Divider);
        SetColumn(id, "flag3", int(RGBColor(92, 107, 192)));
        SetColumn(id, "flag4", 2);
        SetColumn(id, "flag5", s.Back);
        SetColumn(id, "NumOfItems", s.Items);
        if (s.CustomFont) {
            SetColumn(id, "fldrUseCustomColor", 1);
            SetColumn(id, "fldrusecustomfont", 1);
            SetColumn(id, "fldrfontcolor", s.FontColor);
            SetColumn(id, "fldrfontsize", 11);
            SetColumn(id, "fldrfontitalic", 1);
            SetColumn(id, "fldrfontbold", 1);
        }
        // After the loop lastId is the plain folder with 3 items, whose text is checked below;
        // filledId is the row whose background is looked up in the picture.
        lastId = id;
        if (s.Divider == 30)
            filledId = id;
    }
    // A folder with its own icon.
    const int iconic = Add(top, 1301, "Own icon");
    SetColumn(iconic, "order", 30);
    SetColumn(iconic, "ImageIndex", 61);
    {
        TVelmDBTable& folders = *module->Folders;
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(iconic)));
        folders.Edit();
        const QByteArray bytes = navigatorIconBytes(qRgb(233, 30, 99));
        // The bytes go into a separate stream first, which is then stored in the column. This has
        // to happen between Edit and Post, while the located row can be changed.
        std::unique_ptr<TStream> stream = folders.CreateBlobStream("customfoldericon", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        folders.StoreBlobStream("customfoldericon", stream.get());
        folders.Post();
    }

    TNavigatorTree tree(9, nullptr, module.get());
    tree.SetImageLists(module->ImageListFolders, module->ImageListFlagMarkers);
    tree.resize(340, 330);
    module->InitFolderTreeRoot(&tree, 1300);
    tree.show();
    // Lets the window lay out and paint itself before its texts and picture are taken.
    QApplication::processEvents();

    TNavNode* inboxNode = Node(tree, inbox);
    ASSERT_NE(inboxNode, nullptr);
    // 12 messages less 9 read leaves 3 unread.
    EXPECT_EQ(Static(tree, inboxNode), "(12, 3 unread)");
    EXPECT_TRUE(tree.IndexOf(inboxNode).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(Static(tree, Node(tree, lastId)), "(3, 3 unread)");  // a mail folder, none read
    TNavNode* iconNode = Node(tree, iconic);
    ASSERT_NE(iconNode, nullptr);
    EXPECT_GT(iconNode->Data()->ImageIndex, 60);  // its own picture, appended to the list

    const QImage shot = tree.grab().toImage();
    // The directory is created first, since saving an image does not create missing directories.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/navigator-tree.png")));
    // The filled row shows its background beside its caption.
    const QRect filled = tree.visualRect(tree.IndexOf(Node(tree, filledId)));
    ASSERT_TRUE(filled.isValid());
    // visualRect counts in logical pixels while the grabbed image has device pixels: at a ratio of
    // 2, x = 300 lies at 600 in the image.
    const qreal ratio = shot.devicePixelRatio();
    // The point lies 4 pixels in from the right edge and at half height, clear of the caption and
    // of the bars above and below, so the sample's own background colour is expected there
    // unmixed.
    EXPECT_EQ(QColor(shot.pixel(int((filled.right() - 4) * ratio), int(filled.center().y() * ratio))),
              QColor(255, 236, 179));
}

} // namespace

namespace {

// Goes through a section as a user would: show it, add folders through its action, save the state,
// close the window and open it again. The database is the one of the test's own file.
TEST_F(TdmNavigator, TheSectionFrameShowsItsTreeAddsFoldersAndKeepsItsExpandedNodes)
{
    module->CurrentUser.Permissions.fill(1);
    module->SetMainDatabase(QString::fromStdString(file), QStringLiteral("office"));
    // The top folder may not exist yet. Its id is read again after the section is shown, which
    // makes the folder if need be, and one that was there already must be kept.
    const int before = module->GetFolderIdByType(600);
    module->ShowSection(2);
    TNavigatorTree* tree = module->SectionTree(2);
    ASSERT_NE(tree, nullptr);
    const int top = module->GetFolderIdByType(600);
    EXPECT_GT(top, 0);
    if (before > 0) {
        EXPECT_EQ(top, before);
    }
    ASSERT_EQ(tree->Model()->RootCount(), 1);
    EXPECT_EQ(tree->Model()->RootAt(0)->Data()->Id, top);
    EXPECT_TRUE(tree->IsExpanded(tree->Model()->RootAt(0)));

    // "Add New Folder" with nothing selected: below the top folder.
    tree->selectionModel()->clear();
    auto* frame = module->SectionWindow(2);
    // The action is found by its object name within the frame, and by triggering it the test takes
    // the same way as the menu.
    QAction* add = frame->findChild<QAction*>(QStringLiteral("actNavAddFolder"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Add New Folder");
    add->trigger();
    TNavNode* made = tree->FocusedNode();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent()->Data()->Id, top);
    EXPECT_EQ(made->Data()->FolderType, 601);
    // This way of adding numbers the name, unlike AddFolderNode, which gives a plain New Folder
    // when no name is passed.
    EXPECT_EQ(made->Data()->Name, "New Folder 1");
    // The id outlives the window, the node pointer does not; the folder is looked up by it in the
    // new tree.
    const int madeId = made->Data()->Id;
    // Then below the selected one, named as asked.
    TNavNode* inner = module->NavAddNewFolder(2, QStringLiteral("Inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Parent()->Data()->Id, madeId);
    EXPECT_EQ(module->CurrentFolders[2].Id, inner->Data()->Id);

    // Saved under the section's key, and expanded again in a new window.
    module->SaveDatabaseState(QString::fromStdString(file));
    ASSERT_TRUE(module->CloseSectionWindows(true));
    EXPECT_EQ(module->SectionTree(2), nullptr);
    module->ShowSection(2);
    // The earlier pointer belonged to the closed window, so the tree is asked for again.
    tree = module->SectionTree(2);
    ASSERT_NE(tree, nullptr);
    // Only nodes already in the tree are searched, so the lookup itself does no reading: the
    // folder must be there because showing the section filled and expanded the tree.
    TNavNode* again = module->FindLoadedNodeById(tree, madeId);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(tree->IsExpanded(again));
    // The saved form lists the ids of expanded nodes with a comma after each, the parent before
    // its child, so the top folder and the new one come first.
    EXPECT_TRUE(ExpandedNodesText(*tree).startsWith(QStringLiteral("%1,%2,").arg(top).arg(madeId)))
        << ExpandedNodesText(*tree).toStdString();
}

} // namespace
