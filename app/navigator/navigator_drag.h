// What may be dragged onto a navigator tree and what it may be dropped on:
// the drag's description (which tree or section list it comes from, the
// ledger kind of a finance list, the ids of the selected rows) and how it
// travels inside a QMimeData, and the plain rules the data module's drag
// handlers follow (acceptance while dragging, which folder types take which
// items at the drop, the edit right each move needs, the Delete command of
// each tree). A section window starts its list's drag with StartItemListDrag;
// the tree starts its own. Nothing here reads the database.
#pragma once

#include "app/folders/folder_types.h"

#include <QtGlobal>

#include <optional>
#include <vector>

class QAbstractItemView;
class QMimeData;
class TNavigatorTree;

// Where a drop lands relative to the node under the mouse.
enum class TNavDropMode { Above, On, Below };

// The source of a drag. Tree is a navigator tree (this one or another);
// the others are a section's list (or its card grid, see CardGrid).
enum class TNavDragSource {
    None = 0,
    Tree,
    MailList,
    TasksList,
    ContactsList,
    VaultList,
    ResourcesList,
    BookmarksList,
    PlannerYearGrid,  // the year grid's selected events
    FinanceList,
};

struct TNavDragItems {
    TNavDragSource Source = TNavDragSource::None;
    bool CardGrid = false;  // the section's card grid rather than its list
    int LedgerKind = -1;    // a finance list's ledger kind (10, 20, 3 or 0)
    std::vector<int> Ids;   // the selected rows' item ids (kItemIdRole)
    quintptr TreeId = 0;    // the dragging tree, for Source Tree
};

// The format the description travels in.
extern const char* const kNavDragMimeType;
// Packs Items (with this process's id) for a drag; the caller owns the data.
QMimeData* MakeNavDragData(const TNavDragItems& Items);
// The description of a drag, or nothing when Data carries none or comes from
// another process (its ids would name rows of another database).
std::optional<TNavDragItems> ReadNavDragData(const QMimeData* Data);
// The tree's identity in a drag description.
quintptr NavTreeId(const TNavigatorTree* Tree);

// The item ids (kItemIdRole) of View's selected rows, in row order; rows
// without an id are left out.
std::vector<int> SelectedItemIds(const QAbstractItemView& View);
// Starts the drag of View's selected rows from a section list (a move); the
// navigator trees take it. Nothing when no selected row has an id.
void StartItemListDrag(QAbstractItemView& View, TNavDragSource Source, int LedgerKind = -1, bool CardGrid = false);

// Whether a finance list of ledger kind Kind may drop onto Target: 10 with
// 1760 or 1765, 20 with 1770 or 1775, 3 with 1780 or 1785, 0 with 1790 or
// 1730.
bool LedgerFitsFolder(int Kind, TFolderType Target);

// Everything the drag-over rule looks at.
struct TNavDropQuery {
    TNavDragItems Items;
    bool FromThisTree = false;         // Source Tree and the tree is the target's
    bool HasTarget = false;            // a node is under the mouse
    bool TargetIsFocused = false;      // it is the focused node
    bool TargetInsideFocused = false;  // the focused node is one of its ancestors
    bool TargetTopLevel = false;       // the target has no parent node
    TFolderType TargetType = 0;
    TNavDropMode Mode = TNavDropMode::On;
    // The user holds the edit right the move needs (EditPermissionOf...).
    bool MayEdit = true;
};
// The acceptance while dragging: no target, the focused node itself, no
// right, and nodes of another tree are refused; nodes of this tree are
// accepted above, on or below any node outside the dragged one, except
// above or below a top-level node (the section's top folder has no
// siblings); rows of a section list only onto a node, the finance list only
// onto a folder of its ledger and the year grid only with a selected event.
bool AcceptNavigatorDrop(const TNavDropQuery& Query);

// Whether items of Source dropped onto a node of TargetType, with the
// tree's focused node of FocusedType, are moved (the drop table).
bool ItemDropTargetFits(TNavDragSource Source, TFolderType TargetType, TFolderType FocusedType);
// The item table whose rows Source moves through MoveItemToFolder
// (TaskEvents, Contacts, Vault, Resources, Bookmarks, FinanceTrans); null
// for mail messages, planner events and the tree.
const char* ItemTableOfDragSource(TNavDragSource Source);
// The section code whose window lists Source's rows (-1 for the tree).
int SectionOfDragSource(TNavDragSource Source);

// The edit permission of the section a folder type belongs to: journals 44,
// notes 41, tasks 29, mind maps 50, planner 47, contacts 35, bookmarks 38,
// vault 56, resources 26, finance 105; 0 (no check) for mail and the rest.
int EditPermissionOfFolderType(TFolderType Type);
// The same for the rows a drag source moves (0 for mail and the tree).
int EditPermissionOfDragSource(TNavDragSource Source);

// The section window command the Delete key runs in the tree of Section:
// "actDelete" in the mind maps, notes and journals trees, "actNavDelete" in
// the mail, tasks, contacts, vault and planner trees; null elsewhere (the
// bookmarks, resources and finance trees run nothing).
const char* DeleteCommandOfSection(int Section);
