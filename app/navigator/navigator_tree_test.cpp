// The navigator tree's model and view over a small folder table of fake
// handlers: one level read per first expansion, siblings sorted by order,
// the roles the delegate draws from, the walks with and without loading, the
// expanded-node state, and the locate walks over a plain item list.
#include "app/navigator/locate.h"
#include "app/navigator/navigator_handlers.h"
#include "app/navigator/navigator_tree.h"
#include "app/navigator/section_trees.h"

#include <QFont>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>

namespace {

// Folders as (id, parent, order, name); a node's children are the rows whose
// parent is its id.
struct TRow {
    int Id, Parent, Order;
    const char* Name;
};

class TFakeHandlers : public TNavigatorHandlers {
public:
    std::vector<TRow> Rows;
    std::map<int, int> Loads;  // id -> times its children were read
    std::vector<int> Changes;  // ids the change handler saw (-1: none)
    std::vector<int> Collapses;

    void vstPlannersTreeInitNode(TNavigatorTree*, TNavNode* Node) override
    {
        for (const TRow& row : Rows)
            if (row.Parent == Node->Data()->Id)
                Node->SetCanExpand(true);
    }
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override
    {
        ++Loads[Node->Data()->Id];
        for (const TRow& row : Rows)
            if (row.Parent == Node->Data()->Id) {
                TNavNodeData data;
                data.Id = row.Id;
                data.Order = row.Order;
                data.Name = QString::fromLatin1(row.Name);
                Tree->Model()->AddChild(Node, data);
            }
    }
    void vstPlannersTreeGetText(TNavigatorTree*, TNavNode* Node, bool Static, QString& Text) override
    {
        Text = Static ? QStringLiteral("(%1)").arg(Node->Data()->Id) : Node->Data()->Name;
    }
    void vstPlannersTreePaintText(TNavigatorTree*, TNavNode* Node, bool Static, bool, QFont& Font,
                                  QColor& Color) override
    {
        if (!Static && Node->Data()->Id == 2) {
            Font.setBold(true);
            Color = Qt::red;
        }
    }
    int vstPlannersTreeMeasureItem(TNavigatorTree*, TNavNode*, const QFont&) override { return 22; }
    int vstPlannersTreeGetImageIndex(TNavigatorTree*, TNavNode*, TNavImageKind) override { return -1; }
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree*, TNavNode*, QPainter&, const QRect&) override {}
    int vstPlannersTreeCompareNodes(TNavigatorTree*, const TNavNode* A, const TNavNode* B) override
    {
        return A->Data()->Order - B->Data()->Order;
    }
    void vstPlannersTreeCollapsed(TNavigatorTree*, TNavNode* Node) override { Collapses.push_back(Node->Data()->Id); }
    void vstPlannersTreeChange(TNavigatorTree*, TNavNode* Node) override
    {
        Changes.push_back(Node && Node->HasData() ? Node->Data()->Id : -1);
    }
};

class NavigatorTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1 top; 2, 3 below it (3 ordered first); 4 below 2; 5 below 4.
        handlers.Rows = {{2, 1, 2, "Two"}, {3, 1, 1, "Three"}, {4, 2, 1, "Four"}, {5, 4, 1, "Five"}};
        TNavNodeData top;
        top.Id = 1;
        top.Name = QStringLiteral("Top");
        root = tree.Model()->AddChild(nullptr, top);
    }
    QStringList names(TNavNode* Node)
    {
        QStringList list;
        for (int i = 0; i < Node->Count(); ++i)
            list << Node->ChildAt(i)->Data()->Name;
        return list;
    }
    TFakeHandlers handlers;
    TNavigatorTree tree{2, nullptr, &handlers};
    TNavNode* root = nullptr;
};

TEST_F(NavigatorTree, ReadsALevelOnlyWhenFirstExpandedAndSortsItByOrder)
{
    EXPECT_TRUE(tree.Model()->hasChildren(tree.IndexOf(root)));  // the arrow, nothing read yet
    EXPECT_EQ(root->Count(), 0);
    EXPECT_TRUE(handlers.Loads.empty());
    tree.expand(tree.IndexOf(root));
    EXPECT_EQ(names(root), (QStringList{"Three", "Two"}));
    tree.collapse(tree.IndexOf(root));
    tree.expand(tree.IndexOf(root));
    EXPECT_EQ(handlers.Loads[1], 1);
    EXPECT_EQ(handlers.Loads.count(2), 0u);  // below, never opened
    TNavNode* three = root->ChildAt(0);
    EXPECT_FALSE(tree.Model()->hasChildren(tree.IndexOf(three)));  // no rows below 3
}

TEST_F(NavigatorTree, AnswersTheDelegatesRolesThroughTheHandlers)
{
    tree.SetExpanded(root, true);
    const QModelIndex two = tree.IndexOf(root->ChildAt(1));
    EXPECT_EQ(two.data(Qt::DisplayRole).toString(), "Two");
    EXPECT_EQ(two.data(kStaticTextRole).toString(), "(2)");
    EXPECT_EQ(two.data(kItemIdRole).toInt(), 2);
    EXPECT_TRUE(two.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(two.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(two.data(Qt::SizeHintRole).toSize().height(), 22);
    EXPECT_FALSE(tree.IndexOf(root->ChildAt(0)).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(NavigatorTree, WalksTheMadeNodesOrLoadsOnTheWay)
{
    auto isFive = [](TNavNode* node) { return node->Data()->Id == 5; };
    EXPECT_EQ(WalkNavigatorNodes(tree, false, isFive), nullptr);
    EXPECT_TRUE(handlers.Loads.empty());
    TNavNode* five = WalkNavigatorNodes(tree, true, isFive);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->Depth(), 3);
    EXPECT_EQ(five->Parent()->Data()->Id, 4);
    // Visited first child before next sibling: 3 was read before 2.
    EXPECT_EQ(handlers.Loads[3], 1);
}

TEST_F(NavigatorTree, SelectingRunsTheChangeHandlerOnceAndCollapsingReportsTheNode)
{
    WalkNavigatorNodes(tree, true, [](TNavNode*) { return false; });
    TNavNode* four = WalkNavigatorNodes(tree, false, [](TNavNode* n) { return n->Data()->Id == 4; });
    tree.FocusAndSelect(four);
    EXPECT_EQ(handlers.Changes, std::vector<int>{4});
    EXPECT_EQ(tree.FocusedNode(), four);
    ASSERT_EQ(tree.SelectedNodes().size(), 1u);
    EXPECT_TRUE(tree.IsExpanded(four->Parent()));  // its branch opened to show it
    tree.SetExpanded(root, false);
    EXPECT_EQ(handlers.Collapses, std::vector<int>{1});
}

TEST_F(NavigatorTree, ItsExpandedNodesSurviveAResetOfTheTree)
{
    tree.SetExpanded(root, true);
    TNavNode* two = root->ChildAt(1);
    tree.SetExpanded(two, true);
    EXPECT_EQ(ExpandedNodesText(tree), "1,2,");
    const std::vector<int> ids = ParseExpandedNodesText(ExpandedNodesText(tree));
    tree.Model()->Clear();
    TNavNodeData top;
    top.Id = 1;
    tree.Model()->AddChild(nullptr, top);
    ExpandNodes(tree, ids);
    EXPECT_EQ(ExpandedNodesText(tree), "1,2,");
}

TEST_F(NavigatorTree, ANodeAddedByProgramKeepsTheLevelFromBeingReadAgain)
{
    tree.SetExpanded(root, true);
    TNavNodeData six;
    six.Id = 6;
    six.Name = QStringLiteral("Six");
    tree.Model()->AddChild(root, six);
    tree.collapse(tree.IndexOf(root));
    tree.expand(tree.IndexOf(root));
    EXPECT_EQ(names(root), (QStringList{"Three", "Two", "Six"}));
    EXPECT_EQ(handlers.Loads[1], 1);
}

// The locate walks over a plain two-level list whose rows give their ids
// under the item-id role.
class LocateWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int id : {10, 20, 30}) {
            auto* item = new QStandardItem(QString::number(id));
            item->setData(id, kItemIdRole);
            model.appendRow(item);
        }
        auto* child = new QStandardItem(QStringLiteral("31"));
        child->setData(31, kItemIdRole);
        model.item(2)->appendRow(child);
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QStandardItemModel model;
    QTreeView view;
};

TEST_F(LocateWalks, FindAndSelectARowOrLeaveTheSelectionAlone)
{
    const QModelIndex found = FindItemById(model, 31, true);
    ASSERT_TRUE(found.isValid());
    EXPECT_EQ(found.parent().row(), 2);
    FocusAndSelectIndex(view, found);
    EXPECT_EQ(view.currentIndex(), found);
    EXPECT_FALSE(FindItemById(model, 99, true).isValid());
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
}

TEST_F(LocateWalks, SelectSeveralByIdFocusingTheFirstFound)
{
    EXPECT_TRUE(SelectItemsById(view, {99, 30, 10, 30}));
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(view.currentIndex().data(kItemIdRole).toInt(), 30);
    EXPECT_FALSE(SelectItemsById(view, {}));
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
}

TEST(SectionTrees, NameEachFolderSectionsTypesAndKey)
{
    EXPECT_EQ(SectionTreeInfo(0), nullptr);
    EXPECT_EQ(SectionTreeInfo(1), nullptr);
    EXPECT_EQ(SectionTreeInfo(8), nullptr);
    ASSERT_NE(SectionTreeInfo(2), nullptr);
    EXPECT_EQ(SectionTreeInfo(2)->TopFolderType, 600);
    EXPECT_STREQ(SectionTreeInfo(9)->ExpandedNodesKey, "MailsTreeExpandedNodes");
    EXPECT_STREQ(SectionTreeInfo(5)->ExpandedNodesKey, SectionTreeInfo(4)->ExpandedNodesKey);
}

} // namespace
