// The folder tree of the side-database windows (the icon library and the
// quotes and phrases): a two-column tree widget, the folder's name and its
// "(n)" item count in navy, each node keyed by the folder's id and type.
// The windows keep their rows in their own stores; what they share is
// here: making the tree and its folder toolbar, finding and moving nodes,
// removing a node with the focus going on to its neighbour, the questions
// of deleting and moving a folder, and the width of the tree's pane in the
// settings.
#pragma once

#include <QList>
#include <QtCore/qnamespace.h>
#include <QString>

#include <vector>

class QAction;
class QObject;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TvelmRegistry;

// The roles of a node's folder id and folder type (column 0).
constexpr int kSideFolderIdRole = Qt::UserRole + 1;
constexpr int kSideFolderTypeRole = Qt::UserRole + 2;

// The folder id of Node; -1 for no node.
int SideFolderId(const QTreeWidgetItem* Node);
// The folder type of Node; 0 for no node.
int SideFolderType(const QTreeWidgetItem* Node);
void SetSideFolderKeys(QTreeWidgetItem* Node, int Id, int Type);
// Shows Count as "(n)" in navy in the second column; nothing for 0.
void ShowSideFolderCount(QTreeWidgetItem* Node, int Count);

// A tree for Parent: two columns (the name stretched, the count fitted), no
// header, names edited by the edit key only, Commands as its context menu.
// Drags start in it and drops are offered to it; DropFilter (the window)
// watches its viewport and decides every drop itself.
QTreeWidget* MakeSideFolderTree(QWidget* Parent, const QList<QAction*>& Commands, QObject* DropFilter);
// The folder toolbar above the tree: Commands as text buttons.
QToolBar* MakeSideFolderBar(const QString& Title, QWidget* Parent, const QList<QAction*>& Commands);

// The node of folder Id anywhere in Tree (loaded nodes only); null when
// none.
QTreeWidgetItem* FindSideFolderNode(const QTreeWidget& Tree, int Id);
// The folder ids of Parent's children in their order.
std::vector<int> SideChildFolderIds(const QTreeWidgetItem* Parent);
// Moves Node one place up or down among its siblings, keeping it expanded
// as it was and focused. False (nothing changed) for a top node or at the
// end of its siblings.
bool MoveSideFolderNode(QTreeWidget& Tree, QTreeWidgetItem* Node, bool Up);
// Removes and frees Node; the focus goes to the sibling after it, else the
// one before it, else its parent. REQUIRES: Node has a parent.
void RemoveSideFolderNode(QTreeWidget& Tree, QTreeWidgetItem* Node);
// Whether a folder name is being edited in place in Tree.
bool SideFolderNameEditing(const QTreeWidget& Tree);

// "Any Folder that contains sub-items cannot be deleted...", as an error.
void TellSideFolderHasSubItems();
// Asks whether the folder Name is to be deleted ("&Delete Folder"); True
// for yes.
bool AskDeleteSideFolder(const QString& Name);
// Asks whether the folder Name is to become a sub-folder of Target
// ("&Move"); True for yes.
bool AskMoveSideFolder(const QString& Name, const QString& Target);

// The tree's pane (the splitter's first widget) from Registry's open key:
// "Panel2.width" (at least MinimumWidth) or "ExSplitter1.shrunken" (hidden).
// Missing keys leave the splitter as it is.
void ReadSideFolderPane(TvelmRegistry& Registry, QSplitter& Splitter, int WindowWidth, int MinimumWidth);
// Writes "Panel2.width" (unless the pane is hidden) and "ExSplitter1.shrunken".
void WriteSideFolderPane(TvelmRegistry& Registry, const QSplitter& Splitter);
