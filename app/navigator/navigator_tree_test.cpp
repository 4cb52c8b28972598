// The navigator tree's model and view over a small folder table of fake
// handlers: one level read per first expansion, siblings sorted by order,
// the roles the delegate draws from, the walks with and without loading, the
// expanded-node state, and the locate walks over a plain item list.
#include "app/navigator/locate.h"
#include "app/navigator/navigator_handlers.h"
#include "app/navigator/navigator_tree.h"
#include "app/navigator/section_trees.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <memory>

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

    // Every node but the top one may be renamed; the drags seen are
    // recorded as "source mode target" and each is accepted.
    std::vector<std::pair<int, QString>> NewTexts;
    QStringList Drags, Drops;
    std::vector<int> Keys;
    void vstPlannersTreeEditing(TNavigatorTree*, TNavNode* Node, bool& Allowed) override
    {
        Allowed = Node && Node->Data()->Id != 1;
    }
    void vstPlannersTreeNewText(TNavigatorTree*, TNavNode* Node, const QString& NewText) override
    {
        NewTexts.emplace_back(Node->Data()->Id, NewText);
    }
    static QString Described(const TNavDragItems& Source, TNavDropMode Mode, TNavNode* Target)
    {
        const char* modes[] = {"above", "on", "below"};
        return QStringLiteral("%1 %2 %3")
            .arg(int(Source.Source))
            .arg(QLatin1String(modes[int(Mode)]))
            .arg(Target ? Target->Data()->Id : -1);
    }
    void vstPlannersTreeDragOver(TNavigatorTree*, const TNavDragItems& Source, TNavDropMode Mode, TNavNode* Target,
                                 bool& Accept) override
    {
        Drags << Described(Source, Mode, Target);
        Accept = Target != nullptr;
    }
    void vstPlannersTreeDragDrop(TNavigatorTree*, const TNavDragItems& Source, TNavDropMode Mode,
                                 TNavNode* Target) override
    {
        Drops << Described(Source, Mode, Target);
    }
    void vstPlannersTreeKeyUp(TNavigatorTree*, int& Key, Qt::KeyboardModifiers) override
    {
        Keys.push_back(Key);
        if (Key == Qt::Key_Delete)
            Key = 0;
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

namespace {

TEST_F(NavigatorTree, RenamesInPlaceThroughTheHandlers)
{
    tree.resize(300, 200);
    tree.show();
    tree.SetExpanded(root, true);
    TNavNode* two = root->ChildAt(1);
    EXPECT_FALSE(tree.EditNode(root));  // the handlers refuse the top node
    EXPECT_EQ(tree.NodeEditor(), nullptr);
    ASSERT_TRUE(tree.EditNode(two));
    auto* editor = qobject_cast<QLineEdit*>(tree.NodeEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Two");  // the name, not the tree text
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Deux"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits by a queued call
    ASSERT_EQ(handlers.NewTexts.size(), 1u);
    EXPECT_EQ(handlers.NewTexts[0], std::make_pair(2, QStringLiteral("Deux")));
    EXPECT_EQ(tree.NodeEditor(), nullptr);
}

TEST_F(NavigatorTree, OffersDragsAboveOnAndBelowTheNodeUnderTheMouse)
{
    tree.resize(300, 300);
    tree.show();
    tree.SetExpanded(root, true);
    const QRect row = tree.visualRect(tree.IndexOf(root->ChildAt(1)));  // "Two", id 2
    TNavDragItems items;
    items.Source = TNavDragSource::TasksList;
    items.Ids = {8};
    std::unique_ptr<QMimeData> data(MakeNavDragData(items));
    auto move = [&](QPoint point) {
        QDragMoveEvent event(point, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
        return event.isAccepted();
    };
    QDragEnterEvent enter(row.center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(move(QPoint(row.center().x(), row.top() + 1)));
    EXPECT_TRUE(move(row.center()));
    EXPECT_TRUE(move(QPoint(row.center().x(), row.bottom() - 1)));
    EXPECT_FALSE(move(QPoint(10, 290)));  // below the last row
    const QString tasks = QString::number(int(TNavDragSource::TasksList));
    EXPECT_EQ(handlers.Drags,
              (QStringList{tasks + " above 2", tasks + " on 2", tasks + " below 2", tasks + " on -1"}));

    // Ctrl asks for a copy; the drop still moves.
    QDropEvent drop(row.center(), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_EQ(handlers.Drops, QStringList{tasks + " on 2"});
    EXPECT_EQ(drop.dropAction(), Qt::MoveAction);  // every drop moves

    // Plain text is no drag of the program's.
    QMimeData text;
    text.setText(QStringLiteral("2"));
    QDragEnterEvent other(row.center(), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(NavigatorTree, HandsReleasedKeysToTheHandlers)
{
    tree.SetExpanded(root, true);
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&tree, &del);
    QKeyEvent a(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&tree, &a);
    EXPECT_EQ(handlers.Keys, (std::vector<int>{Qt::Key_Delete, Qt::Key_A}));
    EXPECT_TRUE(del.isAccepted());
}

TEST_F(NavigatorTree, MovesANodeWithItsChildrenAmongItsNewSiblings)
{
    tree.SetExpanded(root, true);
    TNavNode* two = root->ChildAt(1);
    tree.SetExpanded(two, true);
    TNavNode* four = two->ChildAt(0);
    tree.Model()->MoveNode(four, root, 0);
    EXPECT_EQ(names(root), (QStringList{"Four", "Three", "Two"}));
    EXPECT_EQ(four->Parent(), root);
    EXPECT_FALSE(tree.Model()->hasChildren(tree.IndexOf(two)));
    EXPECT_EQ(tree.IndexOf(four).parent(), tree.IndexOf(root));
    tree.Model()->MoveNode(four, root, 3);  // to the end, counted before the move
    EXPECT_EQ(names(root), (QStringList{"Three", "Two", "Four"}));
    tree.Model()->MoveNode(root, four, 0);  // never into itself
    EXPECT_EQ(root->Depth(), 0);
}

} // namespace
