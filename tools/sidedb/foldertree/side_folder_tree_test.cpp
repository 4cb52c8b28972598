// The side-database folder tree: node keys and counts, moving and removing
// nodes with the focus, the folder questions and the pane's settings.
#include "tools/sidedb/foldertree/side_folder_tree.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// A top node "Top" (id 1) with children "A", "B", "C" (ids 2, 3, 4).
struct TTree {
    // Declared before top, because members are initialised in this order and top's constructor
    // needs the tree.
    QTreeWidget* tree = MakeSideFolderTree(nullptr, {}, nullptr);
    QTreeWidgetItem* top = new QTreeWidgetItem(tree);
    TTree()
    {
        top->setText(0, QStringLiteral("Top"));
        SetSideFolderKeys(top, 1, 1000);
        // Counts on with each child, so the ids follow the order of the names.
        int id = 2;
        for (const char* name : {"A", "B", "C"}) {
            auto* child = new QTreeWidgetItem(top);
            child->setText(0, QString::fromLatin1(name));
            SetSideFolderKeys(child, id++, 1001);
        }
    }
    // The tree has no parent widget to free it; deleting it frees its nodes too.
    ~TTree() { delete tree; }
    QStringList names() const
    {
        QStringList texts;
        for (int index = 0; index < top->childCount(); ++index)
            texts << top->child(index)->text(0);
        return texts;
    }
};

}  // namespace

// Reads keys back through the helpers, including the results for no node and for an unknown id.
TEST(SideFolderTree, NodesCarryTheirKeysAndCounts)
{
    TTree t;
    EXPECT_EQ(SideFolderId(t.top->child(1)), 3);
    EXPECT_EQ(SideFolderType(t.top->child(1)), 1001);
    EXPECT_EQ(SideFolderId(nullptr), -1);
    EXPECT_EQ(SideFolderType(nullptr), 0);
    EXPECT_EQ(FindSideFolderNode(*t.tree, 4), t.top->child(2));
    EXPECT_EQ(FindSideFolderNode(*t.tree, 99), nullptr);
    EXPECT_EQ(SideChildFolderIds(t.top), (std::vector<int>{2, 3, 4}));
    ShowSideFolderCount(t.top->child(0), 7);
    EXPECT_EQ(t.top->child(0)->text(1), QStringLiteral("(7)"));
    EXPECT_EQ(t.top->child(0)->foreground(1).color(), QColor(0, 0, 128));
    // The same node showed "(7)" just before, so this proves that 0 clears the old text.
    ShowSideFolderCount(t.top->child(0), 0);
    EXPECT_EQ(t.top->child(0)->text(1), QString());
    EXPECT_EQ(t.tree->columnCount(), 2);
    EXPECT_TRUE(t.tree->isHeaderHidden());
}

TEST(SideFolderTree, MovingKeepsTheNodeFocusedAndStopsAtTheEnds)
{
    // One row moves the child at index node in a fresh tree; order is what the names must be
    // afterwards, moved or not.
    struct TCase {
        int node;
        bool up;
        bool moved;
        QStringList order;
    };
    const TCase cases[] = {
        {1, true, true, {"B", "A", "C"}},
        {1, false, true, {"A", "C", "B"}},
        {0, true, false, {"A", "B", "C"}},
        {2, false, false, {"A", "B", "C"}},
    };
    for (const TCase& c : cases) {
        TTree t;
        QTreeWidgetItem* node = t.top->child(c.node);
        // Gives the node a child, so a whole branch is moved and the expansion has something to
        // show.
        new QTreeWidgetItem(node);
        node->setExpanded(true);
        EXPECT_EQ(MoveSideFolderNode(*t.tree, node, c.up), c.moved) << c.node << c.up;
        EXPECT_EQ(t.names(), c.order);
        EXPECT_TRUE(node->isExpanded());
        // A refused move leaves the focus alone, so the current item is compared only after a real
        // one.
        if (c.moved) {
            EXPECT_EQ(t.tree->currentItem(), node);
        }
    }
    // The top node has no parent item and so no siblings to move among.
    TTree t;
    EXPECT_FALSE(MoveSideFolderNode(*t.tree, t.top, true));
}

TEST(SideFolderTree, RemovingFocusesTheNextThenThePreviousThenTheParent)
{
    TTree t;
    // B goes from A, B, C, and the sibling after it, C, gets the focus.
    RemoveSideFolderNode(*t.tree, t.top->child(1));
    EXPECT_EQ(t.tree->currentItem()->text(0), QStringLiteral("C"));
    // Now C is last in A, C, with nothing after it, so the focus falls back to A.
    RemoveSideFolderNode(*t.tree, t.top->child(1));
    EXPECT_EQ(t.tree->currentItem()->text(0), QStringLiteral("A"));
    // A is the only child left, so the focus has to go up to the parent.
    RemoveSideFolderNode(*t.tree, t.top->child(0));
    EXPECT_EQ(t.tree->currentItem(), t.top);
    EXPECT_EQ(t.top->childCount(), 0);
}

TEST(SideFolderTree, TheQuestionsSayWhatAndOnlyYesAgrees)
{
    QStringList shown;
    // The presenter reads this by reference, so changing it changes the answer to the questions
    // asked later.
    int answer = mrYesSlot;
    // Answers in place of the user and notes each message with the text of its second button in
    // square brackets.
    TScopedDynaMessPresenter scope{[&](TteDynaMess& Dialog) {
        shown << Dialog.MessageLabel->text() + QStringLiteral(" [") + Dialog.Button2->text() + QLatin1Char(']');
        return answer;
    }};
    EXPECT_TRUE(AskDeleteSideFolder(QStringLiteral("Old")));
    EXPECT_TRUE(AskMoveSideFolder(QStringLiteral("A"), QStringLiteral("B")));
    for (int other : {int(mrNoSlot), int(mrCancelSlot)}) {
        answer = other;
        EXPECT_FALSE(AskDeleteSideFolder(QStringLiteral("Old")));
        EXPECT_FALSE(AskMoveSideFolder(QStringLiteral("A"), QStringLiteral("B")));
    }
    TellSideFolderHasSubItems();
    // Two questions answered yes, two more for each of the two other answers, and one error
    // message make 7; the error is therefore shown[6].
    ASSERT_EQ(shown.size(), 7);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Old"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Are you sure you want to delete this Folder?")));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("[&Delete Folder]"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("Are you sure you want to move the Folder\"A\" to be a sub-Folder item of \"B\" ? [&Move]"));
    EXPECT_TRUE(shown[6].startsWith(QStringLiteral("Any Folder that contains sub-items cannot be deleted.")));
}

TEST(SideFolderTree, ThePaneWidthAndItsHidingSurviveTheSettings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    struct TCase {
        QList<int> sizes;
        // The expected width of the first pane, also used in the key name, so the two cases write
        // to "Pane180" and "Pane0" and cannot read each other's values.
        int readBack;
    };
    for (const TCase& c : {TCase{{180, 420}, 180}, TCase{{0, 600}, 0}}) {
        QSplitter written;
        written.addWidget(new QWidget);
        written.addWidget(new QWidget);
        written.resize(600, 300);
        written.setSizes(c.sizes);
        {
            // Lives only in this block, so the writing registry is gone before the file is opened
            // again for reading.
            TvelmRegistry registry(file);
            ASSERT_TRUE(registry.OpenKey(QStringLiteral("Pane%1").arg(c.readBack), true));
            WriteSideFolderPane(registry, written);
        }
        QSplitter read;
        read.addWidget(new QWidget);
        read.addWidget(new QWidget);
        read.resize(600, 300);
        // Starts away from both expected widths, so a read that did nothing would show up as about
        // 300.
        read.setSizes({300, 300});
        TvelmRegistry registry(file);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Pane%1").arg(c.readBack), false));
        // A hidden pane must store no width at all, only the flag.
        EXPECT_EQ(registry.ValueExists(QStringLiteral("Panel2.width")), c.readBack > 0);
        EXPECT_EQ(registry.ReadBool(QStringLiteral("ExSplitter1.shrunken")), c.readBack == 0);
        ReadSideFolderPane(registry, read, 600, 60);
        // The splitter's handle takes its few pixels off the panes.
        EXPECT_NEAR(read.sizes().value(0), c.readBack, read.handleWidth()) << c.readBack;
    }
    // A width below the least is raised to it; no keys leave the splitter.
    {
        TvelmRegistry registry(file);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Narrow"), true));
        registry.WriteInteger(QStringLiteral("Panel2.width"), 10);
    }
    QSplitter read;
    read.addWidget(new QWidget);
    read.addWidget(new QWidget);
    read.resize(600, 300);
    read.setSizes({300, 300});
    TvelmRegistry registry(file);
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Empty"), true));
    ReadSideFolderPane(registry, read, 600, 60);
    const int untouched = read.sizes().value(0);
    ReadSideFolderPane(registry, read, 600, 60);
    EXPECT_EQ(read.sizes().value(0), untouched);
    // The same registry turns to the key that holds 10, which is under the minimum of 60 passed
    // next, so 60 is expected.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Narrow"), false));
    ReadSideFolderPane(registry, read, 600, 60);
    EXPECT_NEAR(read.sizes().value(0), 60, read.handleWidth());
}
