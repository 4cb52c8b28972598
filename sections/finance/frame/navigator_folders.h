// The folder commands of a section window's navigator tree, done the same
// way in every window that keeps its items in folders (contacts, tasks and
// the item-section windows): showing the section's top folder, adding a
// folder beside or below the focused one, moving it among its siblings,
// deleting it with its items, the folder ids a list is read from and the
// stored item count a full load corrects. The window decides whether a
// command may run (rights, the focused folder's type); these functions do
// the tree and the rows through the data module, and tell the user through
// the common message dialog when a step fails.
#pragma once

#include "sections/finance/frame/folder_commands.h"

#include <QString>

#include <cstddef>
#include <vector>

class TNavigatorTree;
class TNavNode;
struct TNavNodeData;

// The top folder of a section's tree.
struct TTopFolderNode {
    int FolderType = 0;
    QString Caption;   // the node's name until the row's own is read
    int ImageIndex = 0;
    // A database without the top folder gets one (named Caption); else the
    // tree stays empty.
    bool CreateMissing = false;
    // The node shows an expand arrow before its children are asked for.
    bool ExpandableAtOnce = false;
};

// Clears Tree and shows the section's top folder expanded; the node, or
// null when there is no top folder (or no data module).
TNavNode* ShowTopFolder(TNavigatorTree& Tree, const TTopFolderNode& Top);

// Selects the folder LastFolderId (the one shown when the window last
// closed) when the tree holds it, reading the levels on the way, else the
// top folder of TopFolderType.
void SelectLastOrTopFolder(TNavigatorTree& Tree, int LastFolderId, int TopFolderType);

// A new folder of FolderType, named the next "New Folder" of its level,
// below the focused node (Sub) or beside it, its name open for editing.
// Nothing without a focused node.
void AddNavigatorFolder(TNavigatorTree& Tree, int FolderType, bool Sub);

// Moves the focused node one place up or down among its siblings and
// renumbers them; False when it did not move.
bool MoveNavigatorFolder(TNavigatorTree& Tree, bool Up);

// How a folder delete reads and what it removes.
struct TFolderDeleteRequest {
    QString ItemTable;  // the items deleted with the folder ("Contacts")
    TFolderDeleteWording Wording = TFolderDeleteWording::SubItems;
    // Refused with this text while the folder node is open in an editor;
    // empty: no such refusal.
    QString OpenInEditorRefusal;
};

// Deletes the focused folder node with its items after the user agrees
// (the question is skipped while the "confirm delete" option is off): a
// folder with sub-folders is refused, a failure says so and leaves folder
// and items as they were. Afterwards the node above is focused. True when
// the folder was deleted. REQUIRES: the window allows deleting that node.
bool DeleteNavigatorFolder(TNavigatorTree& Tree, const TFolderDeleteRequest& Request);

// The folders a list of FolderId's items is read from: FolderId, then, when
// several nodes are selected, each selected folder in the order the tree
// shows them, at most Max ids in all.
std::vector<int> ListedFolderIds(const TNavigatorTree& Tree, int FolderId, std::size_t Max);

// After a load of the whole folder FolderId that gave Loaded items, its
// node and stored count are set to Loaded when they differ.
void CorrectFolderItemCount(TNavigatorTree& Tree, int FolderId, int Loaded);
