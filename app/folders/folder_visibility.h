// Which folders a signed-in user sees in a navigator tree. The trees ask
// two questions when they load the children of a node: whether that node's
// children are loaded at all, and which of the child rows are shown. The
// answers depend only on the node's and the child's folder type, the user's
// permissions (numbered as the sign-in's permission block), the user's list
// of allowed folders and whether the node lies below an allowed folder (it
// or one of its ancestors is in the list); the tree works those out and
// passes them in, so the rule is tested without a tree or a database.
//
// The effect: a user holding a section's permission sees the section's top
// folder, the documents and special folders in it, and of the ordinary
// folders only those in the allowed list and everything below them; an
// administrator sees everything.
#pragma once

#include "app/folders/folder_types.h"

#include <QList>

#include <functional>

struct TFolderViewer {
    // Status 1, or the session without sign-in.
    bool Administrator = false;
    // Permission p (1 .. 113) of the signed-in user.
    std::function<bool(int)> HasPermission;
    // The ids of the user's allowed folders.
    QList<int> AllowedFolders;
};

// The section permission that opens a node or child of Type in the rule's
// first step (5 journals 100/102, 4 notes 200/202, ..., 9 mail folders);
// 0 when the type opens nothing by permission.
int NodePermissionOf(TFolderType Type);
// The permission that shows a child row of Type by itself (documents,
// special mail folders, deleted-items folders); 0 for the other types.
int ChildPermissionOf(TFolderType Type);

// Step 1: whether the children of a node of NodeType are loaded.
bool FolderChildrenVisible(TFolderType NodeType, const TFolderViewer& Viewer, bool NodeBelowAllowedFolder);
// Step 2: whether a child row (ChildType, ChildId) of a node being expanded
// is shown; NodeBelowAllowedFolder is said of that node.
bool FolderChildVisible(TFolderType ChildType, int ChildId, const TFolderViewer& Viewer,
                        bool NodeBelowAllowedFolder);

// The folder chooser's narrower variant of both steps: its nodes open by
// permission only for the section top folders and documents and the mail
// folders up to the spam folder, and its rows show by permission only for
// the documents and those mail folders (no support-message, IMAP or feed
// folders, no deleted-items folders).
bool ChooserChildrenVisible(TFolderType NodeType, const TFolderViewer& Viewer, bool NodeBelowAllowedFolder);
bool ChooserChildVisible(TFolderType ChildType, int ChildId, const TFolderViewer& Viewer,
                         bool NodeBelowAllowedFolder);
