// Node moves and the focus after deletion, as tables on a QTreeWidget built
// from a short outline ("A(a1,a2),B,C"), and once on a QTreeView over a
// QStandardItemModel.
#include "foundation/winutils/tree_nodes.h"

#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Builds the tree of an outline: names separated by ",", children in "()".
void build(QTreeWidget& tree, const QString& outline)
{
    // The tests reuse one tree for several outlines; clearing deletes the old items, so pointers
    // from an earlier outline must not be kept.
    tree.clear();
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* last = nullptr;
    QString name;
    // Adds the collected name under the current parent, or at the top level when there is none. An
    // empty name is skipped: in "A(a1),B" the ")" has already added a1, so the "," after it adds
    // nothing.
    const auto flush = [&] {
        if (name.isEmpty())
            return;
        last = parent ? new QTreeWidgetItem(parent, {name}) : new QTreeWidgetItem(&tree, {name});
        name.clear();
    };
    for (const QChar c : outline) {
        if (c == '(') {
            flush();
            // The item just added becomes the parent of the names that follow, so a "(" must come
            // after a name.
            parent = last;
        } else if (c == ')') {
            flush();
            last = parent;
            // Goes up one level; at the top level this gives null, which makes the next name a
            // top-level item.
            parent = parent->parent();
        } else if (c == ',') {
            flush();
        } else {
            name += c;
        }
    }
    flush();
}

// Writes a subtree in the notation that build reads, so a result can be compared with an expected
// outline as text.
QString outlineOf(QTreeWidgetItem* item)
{
    QString text = item->text(0);
    if (item->childCount() == 0)
        return text;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << outlineOf(item->child(i));
    return text + "(" + children.join(",") + ")";
}

QString outlineOf(QTreeWidget& tree)
{
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << outlineOf(tree.topLevelItem(i));
    return top.join(",");
}

// Searches all levels and takes the first match, so names in an outline should be unique.
QTreeWidgetItem* find(QTreeWidget& tree, const QString& name)
{
    const auto items = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// Only the resulting order is compared here. In the third case A has row 0 and target 1, so it
// lands after B with a1, x, y and a2 still below it.
TEST(MoveTreeNode, MovesAmongSiblingsWithChildren)
{
    const struct {
        const char* outline;
        const char* node;
        bool up;
        const char* expected;
    } cases[] = {
        {"A(a1,a2),B,C", "a1", true, "A(a1,a2),B,C"},           // first child, up: nothing
        {"A(a1,a2),B,C", "a2", false, "A(a1,a2),B,C"},          // last child, down: nothing
        {"A(a1(x,y),a2),B,C", "A", false, "B,A(a1(x,y),a2),C"}, // next sibling exists: one place down
        {"A(a1(x,y),a2),B,C", "a1", false, "A(a2,a1(x,y)),B,C"},
        {"A,B(b1),C", "C", true, "A,C,B(b1)"},
        {"A(a1),B", "a1", false, "A(a1),B"},                    // never leaves its level
    };
    QTreeWidget tree;
    for (const auto& c : cases) {
        build(tree, c.outline);
        QTreeWidgetItem* node = find(tree, c.node);
        ASSERT_NE(node, nullptr) << c.node;
        MoveTreeNode(&tree, node, c.up);
        EXPECT_EQ(outlineOf(tree).toStdString(), c.expected) << c.outline << " " << c.node;
    }
}

TEST(MoveTreeNode, KeepsExpansionSelectionAndCurrentAndIgnoresNulls)
{
    QTreeWidget tree;
    build(tree, "A(a1(x),a2),B");
    // Extended selection allows x to be selected together with A; single selection would keep only
    // one of them.
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QTreeWidgetItem* a = find(tree, "A");
    a->setExpanded(true);
    find(tree, "a1")->setExpanded(true);
    // Making A current also selects it in this mode and can clear other selections, so x is
    // selected afterwards.
    tree.setCurrentItem(a);
    find(tree, "x")->setSelected(true);
    // The state checks that follow use both the moved node and nodes below it, because the whole
    // subtree leaves the tree for a moment.
    EXPECT_TRUE(MoveTreeNode(&tree, a, false));
    EXPECT_EQ(outlineOf(tree), "B,A(a1(x),a2)");
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(find(tree, "a1")->isExpanded());
    EXPECT_TRUE(find(tree, "x")->isSelected());
    EXPECT_EQ(tree.currentItem(), a);

    EXPECT_FALSE(MoveTreeNode(static_cast<QTreeWidget*>(nullptr), a, true));
    EXPECT_FALSE(MoveTreeNode(&tree, nullptr, true));
    QTreeWidget other;
    build(other, "P,Q");
    EXPECT_FALSE(MoveTreeNode(&other, a, true));  // a node of another tree
    // Both trees are compared after the refused calls, to show that neither was changed.
    EXPECT_EQ(outlineOf(tree), "B,A(a1(x),a2)");
    EXPECT_EQ(outlineOf(other), "P,Q");
}

// For "C D" the forward scan from C finds only the selected D, and the backward scan passes D and
// C to reach B. For "c1" the parent is valid, so the scan starts at the end and returns D.
TEST(GetNodeAfterDeletion, FindsTheNearestUnselectedTopLevelNode)
{
    const struct {
        const char* outline;
        const char* selected;  // blank-separated names
        const char* expected;  // "" for none
    } cases[] = {
        {"A,B,C,D", "D", "C"},          // last top-level node: the nearest before it
        {"A,B,C,D", "C D", "B"},
        {"A,B,C,D", "B", "C"},          // a following unselected sibling first
        {"A,B,C,D", "B C", "D"},
        {"A,B,C(c1),D", "c1", "D"},     // below the top level: the last top-level node
        {"A,B", "A B", ""},             // everything selected
        {"A,B", "", ""},                // no selection
    };
    QTreeWidget tree;
    // In this mode each setSelected adds to the selection, which the cases with two names need.
    tree.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const auto& c : cases) {
        build(tree, c.outline);
        tree.expandAll();
        // Skipping empty parts turns "" into no names at all, which gives the case without a
        // selection.
        for (const QString& name : QString(c.selected).split(' ', Qt::SkipEmptyParts))
            find(tree, name)->setSelected(true);
        QTreeWidgetItem* result = GetNodeAfterDeletion(&tree);
        // A null result is turned into an empty string, to match the "" that stands for none in
        // the table.
        EXPECT_EQ(result ? result->text(0).toStdString() : std::string(), c.expected)
            << c.outline << " / " << c.selected;
    }
    // Both overloads take a pointer, so the cast is needed to say which one is meant.
    EXPECT_EQ(GetNodeAfterDeletion(static_cast<QTreeWidget*>(nullptr)), nullptr);
}

TEST(TreeViewOverAModel, MovesAndFindsTheSameWay)
{
    // The model is declared before the view, so it is destroyed after it.
    QStandardItemModel model;
    for (const char* name : {"A", "B", "C"})
        model.appendRow(new QStandardItem(name));
    model.item(0)->appendRow(new QStandardItem("a1"));
    QTreeView view;
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    EXPECT_FALSE(MoveTreeNode(&view, model.index(0, 0), true));
    // QStandardItemModel does not carry out moveRow, so this takes the path that removes the row
    // and inserts it again. The child a1 checked below shows that the subtree went along.
    EXPECT_TRUE(MoveTreeNode(&view, model.index(0, 0), false));
    EXPECT_EQ(model.item(0)->text(), "B");
    EXPECT_EQ(model.item(1)->text(), "A");
    EXPECT_EQ(model.item(1)->child(0)->text(), "a1");

    // The order is now B, A, C. Selecting C in row 2 leaves nothing after it, so the backward scan
    // returns row 1, which is A.
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(GetNodeAfterDeletion(&view), model.index(1, 0));
    EXPECT_FALSE(GetNodeAfterDeletion(static_cast<QTreeView*>(nullptr)).isValid());
}

} // namespace
