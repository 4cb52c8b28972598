// The side-database windows' folder tree (see side_folder_tree.h).
#include "tools/sidedb/foldertree/side_folder_tree.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"

#include <QAction>
#include <QColor>
#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>

// Builds the folder tree that the side-database windows share and changes its nodes, keeping no
// state of its own: a node's id and type sit in the item data of column 0 and are read back from
// there. The functions touch only the widgets, so a window stores a change itself, for instance by
// reading SideChildFolderIds after a move. The questions only return the answer, and the pane
// functions read and write the key that the caller has already opened.
int SideFolderId(const QTreeWidgetItem* Node) { return Node ? Node->data(0, kSideFolderIdRole).toInt() : -1; }

// A node whose keys were never set also reads as type 0, because an empty QVariant converts to 0.
int SideFolderType(const QTreeWidgetItem* Node) { return Node ? Node->data(0, kSideFolderTypeRole).toInt() : 0; }

// On a node already in a tree, each changed value raises itemChanged for column 0, so a window
// that stores names from that signal must mute its handler around this call.
void SetSideFolderKeys(QTreeWidgetItem* Node, int Id, int Type)
{
    Node->setData(0, kSideFolderIdRole, Id);
    Node->setData(0, kSideFolderTypeRole, Type);
}

void ShowSideFolderCount(QTreeWidgetItem* Node, int Count)
{
    // 7 shows as "(7)"; 0 and negative counts clear the text, so an old number does not stay
    // behind.
    Node->setText(1, Count > 0 ? QStringLiteral("(%1)").arg(Count) : QString());
    Node->setForeground(1, QColor(0, 0, 128));
}

QTreeWidget* MakeSideFolderTree(QWidget* Parent, const QList<QAction*>& Commands, QObject* DropFilter)
{
    auto* tree = new QTreeWidget(Parent);
    tree->setObjectName(QStringLiteral("vst"));
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    // Left on, the last section would stretch as well and the count column would take room from
    // the name.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The key opens an editor only on nodes that carry Qt::ItemIsEditable, which the window sets
    // per node.
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree->addActions(Commands);
    // The window's filter takes every drop: the view itself moves nothing.
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDragDropMode(QAbstractItemView::DragDrop);
    // Drag and drop events reach the viewport, not the tree widget, so the filter has to sit
    // there.
    if (DropFilter)
        tree->viewport()->installEventFilter(DropFilter);
    return tree;
}

QToolBar* MakeSideFolderBar(const QString& Title, QWidget* Parent, const QList<QAction*>& Commands)
{
    auto* bar = new QToolBar(Title, Parent);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addActions(Commands);
    return bar;
}

QTreeWidgetItem* FindSideFolderNode(const QTreeWidget& Tree, int Id)
{
    // The iterator takes a non-const tree, hence the cast; nothing is changed. A node without keys
    // reads as id 0, so a search for 0 may find one.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&Tree)); *it; ++it)
        if (SideFolderId(*it) == Id)
            return *it;
    return nullptr;
}

std::vector<int> SideChildFolderIds(const QTreeWidgetItem* Parent)
{
    std::vector<int> ids;
    if (!Parent)
        return ids;
    for (int index = 0; index < Parent->childCount(); ++index)
        ids.push_back(SideFolderId(Parent->child(index)));
    return ids;
}

bool MoveSideFolderNode(QTreeWidget& Tree, QTreeWidgetItem* Node, bool Up)
{
    QTreeWidgetItem* parent = Node ? Node->parent() : nullptr;
    if (!parent)
        return false;
    // The target place is worked out before the node is taken. With A, B, C and B going down, at
    // is 1 and to is 2; taking B leaves A, C, and inserting at 2 gives A, C, B.
    const int at = parent->indexOfChild(Node);
    const int to = Up ? at - 1 : at + 1;
    if (to < 0 || to >= parent->childCount())
        return false;
    // The view forgets the expansion of a node that is taken out, so it is remembered and set
    // again after the insertion.
    const bool expanded = Node->isExpanded();
    parent->takeChild(at);
    parent->insertChild(to, Node);
    Node->setExpanded(expanded);
    Tree.setCurrentItem(Node);
    return true;
}

void RemoveSideFolderNode(QTreeWidget& Tree, QTreeWidgetItem* Node)
{
    QTreeWidgetItem* parent = Node->parent();
    const int at = parent->indexOfChild(Node);
    // Chosen while Node is still in place, because the indexes shift once it is gone.
    QTreeWidgetItem* next = at + 1 < parent->childCount() ? parent->child(at + 1)
                            : at > 0                      ? parent->child(at - 1)
                                                          : parent;
    // The focus moves before the node is freed, so the current item never points at it. Deleting
    // the item also takes it out of its parent and frees its children.
    Tree.setCurrentItem(next);
    delete Node;
}

bool SideFolderNameEditing(const QTreeWidget& Tree)
{
    // An editor that has just closed can still be a hidden child of the viewport for a while, so
    // only a visible one counts.
    for (QLineEdit* editor : Tree.viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return true;
    return false;
}

void TellSideFolderHasSubItems()
{
    DynaMessOK(mkError, QStringLiteral("Any Folder that contains sub-items cannot be deleted. You must first delete "
                                       "the sub-items before attempting to delete this Folder."));
}

bool AskDeleteSideFolder(const QString& Name)
{
    // Only the first button agrees; "Do Not Delete" and "Cancel" both give false.
    return DynaMessThreeButtons(mkWarning,
                                Name + QStringLiteral("\r\n\r\nAre you sure you want to delete this Folder? Once "
                                                      "deleted, you will not be able to retrieve it."),
                                {}, QStringLiteral("&Delete Folder"), QStringLiteral("Do &Not Delete"),
                                QStringLiteral("&Cancel"))
           == mrYesSlot;
}

bool AskMoveSideFolder(const QString& Name, const QString& Target)
{
    // Both names go in with one arg call, so a "%2" inside Name is not taken for a placeholder.
    return DynaMessThreeButtons(
               mkConfirmation,
               QStringLiteral("Are you sure you want to move the Folder\"%1\" to be a sub-Folder item of \"%2\" ?")
                   .arg(Name, Target),
               {}, QStringLiteral("&Move"), QStringLiteral("Do &Not Move"), QStringLiteral("&Cancel"))
           == mrYesSlot;
}

void ReadSideFolderPane(TvelmRegistry& Registry, QSplitter& Splitter, int WindowWidth, int MinimumWidth)
{
    // Hiding wins over a stored width, which stays in the settings unused.
    if (Registry.ValueExists("ExSplitter1.shrunken") && Registry.ReadBool("ExSplitter1.shrunken")) {
        Splitter.setSizes({0, std::max(200, WindowWidth)});
        return;
    }
    if (!Registry.ValueExists("Panel2.width"))
        return;
    // A stored 10 with a minimum of 60 gives 60, and a 600 wide window leaves 540 for the other
    // side, which is never asked to go below 200.
    const int paneWidth = std::max(MinimumWidth, Registry.ReadInteger("Panel2.width"));
    Splitter.setSizes({paneWidth, std::max(200, WindowWidth - paneWidth)});
}

void WriteSideFolderPane(TvelmRegistry& Registry, const QSplitter& Splitter)
{
    const int paneWidth = Splitter.sizes().value(0);
    const bool shrunken = paneWidth == 0;
    // A hidden pane measures 0; skipping the write keeps the last visible width in the settings.
    if (!shrunken)
        Registry.WriteInteger("Panel2.width", paneWidth);
    Registry.WriteBool("ExSplitter1.shrunken", shrunken);
}
