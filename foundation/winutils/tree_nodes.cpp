// Tree node moves and the focus after deletion; see tree_nodes.h.
#include "foundation/winutils/tree_nodes.h"

#include <QItemSelectionModel>
#include <QList>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>

namespace {

bool isSelected(const QItemSelectionModel* selection, const QModelIndex& index)
{
    return selection->isSelected(index) || selection->isRowSelected(index.row(), index.parent());
}

// The first selected row in tree order (depth first), or invalid.
QModelIndex firstSelected(const QAbstractItemModel* model, const QItemSelectionModel* selection,
                          const QModelIndex& parent)
{
    // A row is tested before its children, so a selected parent is found before a selected child.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (isSelected(selection, index))
            return index;
        const QModelIndex below = firstSelected(model, selection, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// With A, B, C, D and B and C selected, the first is B in row 1; row 2 is selected, so D in row 3
// is the answer. With only D selected no row follows, and the backward scan passes D and returns
// C.
QModelIndex nodeAfterDeletion(const QAbstractItemModel* model, const QItemSelectionModel* selection)
{
    if (!model || !selection || !selection->hasSelection())
        return {};
    const QModelIndex first = firstSelected(model, selection, QModelIndex());
    // A selection can exist without covering column 0 or a whole row; then there is no first node
    // to start from.
    if (!first.isValid())
        return {};
    const int topCount = model->rowCount();
    // A first node below the top level skips the forward scan and goes straight to the last
    // unselected top-level node.
    if (!first.parent().isValid())
        for (int row = first.row() + 1; row < topCount; ++row)
            if (!isSelected(selection, model->index(row, 0)))
                return model->index(row, 0);
    for (int row = topCount - 1; row >= 0; --row)
        if (!isSelected(selection, model->index(row, 0)))
            return model->index(row, 0);
    return {};
}

// The expanded branches of a subtree.
void collectExpanded(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& expanded)
{
    // Expansion and selection belong to the view and are lost when an item is taken out, so both
    // are listed for the whole subtree beforehand.
    if (item->isExpanded())
        expanded << item;
    for (int i = 0; i < item->childCount(); ++i)
        collectExpanded(item->child(i), expanded);
}

void collectSelected(QTreeWidgetItem* item, QList<QTreeWidgetItem*>& selected)
{
    if (item->isSelected())
        selected << item;
    for (int i = 0; i < item->childCount(); ++i)
        collectSelected(item->child(i), selected);
}

} // namespace

bool MoveTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Node, bool Up)
{
    if (!Tree || !Node || Node->treeWidget() != Tree)
        return false;
    QTreeWidgetItem* parent = Node->parent();
    const int row = parent ? parent->indexOfChild(Node) : Tree->indexOfTopLevelItem(Node);
    const int count = parent ? parent->childCount() : Tree->topLevelItemCount();
    const int target = Up ? row - 1 : row + 1;
    // The first sibling moving up gives target -1 and the last moving down gives target equal to
    // count; both are refused before anything is changed.
    if (row < 0 || target < 0 || target >= count)
        return false;
    QList<QTreeWidgetItem*> expanded, selected;
    collectExpanded(Node, expanded);
    collectSelected(Node, selected);
    const bool wasCurrent = Tree->currentItem() == Node;
    // Until the function returns, listeners to the selection model hear nothing of the node's
    // short absence or of its state being put back.
    const QSignalBlocker quiet(Tree->selectionModel());
    // The node is taken out before it is inserted, so target counts the siblings without it.
    // Moving A down in A, B, C: row 0 is taken, B, C remain, and inserting at 1 gives B, A, C.
    if (parent)
        parent->insertChild(target, parent->takeChild(row));
    else
        Tree->insertTopLevelItem(target, Tree->takeTopLevelItem(row));
    // The state can be set again only now that the items are back in the tree.
    for (QTreeWidgetItem* item : expanded)
        item->setExpanded(true);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    // NoUpdate makes the node current without changing the selection just restored.
    if (wasCurrent)
        Tree->setCurrentItem(Node, 0, QItemSelectionModel::NoUpdate);
    return true;
}

bool MoveTreeNode(QTreeView* Tree, const QModelIndex& Node, bool Up)
{
    if (!Tree || !Node.isValid() || Node.model() != Tree->model())
        return false;
    // A QTreeWidget passed as a plain view is handed to the item version, which restores the state
    // of the whole subtree.
    if (auto* widget = qobject_cast<QTreeWidget*>(Tree))
        return MoveTreeNode(widget, widget->itemFromIndex(Node), Up);
    QAbstractItemModel* model = Tree->model();
    const QModelIndex parent = Node.parent();
    const int row = Node.row();
    const int target = Up ? row - 1 : row + 1;
    if (target < 0 || target >= model->rowCount(parent))
        return false;
    const bool wasExpanded = Tree->isExpanded(Node);
    // moveRow wants the row to insert before, counted while the node is still in place. Moving row
    // 0 down passes 2, which puts it between old rows 1 and 2. A model without row moves returns
    // false and falls through.
    if (model->moveRow(parent, row, parent, Up ? row - 1 : row + 2))
        return true;
    auto* standard = qobject_cast<QStandardItemModel*>(model);
    if (!standard)
        return false;
    // The invalid parent of a top-level node has no item of its own; the invisible root holds
    // those rows.
    QStandardItem* parentItem = parent.isValid() ? standard->itemFromIndex(parent) : standard->invisibleRootItem();
    parentItem->insertRow(target, parentItem->takeRow(row));
    // Node went stale when its row was taken, so a new index is looked up for the expansion read
    // earlier.
    const QModelIndex moved = standard->index(target, 0, parent);
    Tree->setExpanded(moved, wasExpanded);
    return true;
}

QTreeWidgetItem* GetNodeAfterDeletion(QTreeWidget* Tree)
{
    if (!Tree)
        return nullptr;
    const QModelIndex index = nodeAfterDeletion(Tree->model(), Tree->selectionModel());
    return index.isValid() ? Tree->itemFromIndex(index) : nullptr;
}

QModelIndex GetNodeAfterDeletion(QTreeView* Tree)
{
    if (!Tree)
        return {};
    return nodeAfterDeletion(Tree->model(), Tree->selectionModel());
}
