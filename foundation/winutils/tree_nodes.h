// Moving nodes of the program's trees up and down among their siblings, and
// the node to focus after the selected nodes are deleted. The trees are Qt
// item views over a model: QTreeWidget directly, any other QTreeView through
// its model (QStandardItemModel, or a model that can move rows).
#pragma once

class QModelIndex;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// Moves Node before its previous sibling (Up) or after its next sibling (not
// Up), only when that sibling exists; its children move with it, and its
// expanded branches, selection and current state are kept. Null arguments
// leave the tree unchanged. True when the node moved.
bool MoveTreeNode(QTreeWidget* Tree, QTreeWidgetItem* Node, bool Up);
bool MoveTreeNode(QTreeView* Tree, const QModelIndex& Node, bool Up);

// The node to focus after the selected nodes are deleted, or null/invalid:
// none for a null tree or no selection; otherwise the first unselected
// top-level sibling after the first selected node (when that node lies on
// the top level); failing that, the last unselected top-level node.
QTreeWidgetItem* GetNodeAfterDeletion(QTreeWidget* Tree);
QModelIndex GetNodeAfterDeletion(QTreeView* Tree);
