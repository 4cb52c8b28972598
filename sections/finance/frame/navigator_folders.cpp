// The navigator folder commands the section windows share (see
// navigator_folders.h).
#include "sections/finance/frame/navigator_folders.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/tree_nodes.h"

#include <QApplication>

#include <algorithm>
#include <exception>

namespace {

// The tests run from left to right, so a missing data module or folder table ends the check before
// it is dereferenced. Showing the top folder, adding and deleting all ask this before they touch
// the tree or the rows.
bool foldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

// The in-place editor of a node is open in View.
void showError(const std::exception& Error) { DynaMessOK(mkError, QString::fromLocal8Bit(Error.what())); }

// The rows' path from the top, for ordering nodes as the tree shows them.
std::vector<int> treePath(const TNavNode* Node)
{
    // The vector holds the row numbers from the top level down, and vectors compare element by
    // element with a shorter prefix first. The third child of the first top node gives {0, 2},
    // which sorts after its parent {0} and before the second top node {1}.
    std::vector<int> path;
    for (const TNavNode* node = Node; node; node = node->Parent())
        path.insert(path.begin(), node->Row());
    return path;
}

}  // namespace

TNavNode* ShowTopFolder(TNavigatorTree& Tree, const TTopFolderNode& Top)
{
    if (!foldersOpen())
        return nullptr;
    int id = dm->GetFolderIdByType(Top.FolderType);
    if (id == 0 && Top.CreateMissing)
        id = dm->AddFolder(0, TFolderType(Top.FolderType), QString(), 0, 0,
                           dm->GetFolderTypeImageIndex(TFolderType(Top.FolderType)), Top.Caption);
    // This covers both a folder that was not found and one that could not be added. A negative id
    // lands here without an attempt to create the folder, since only 0 counts as missing.
    if (id <= 0)
        return nullptr;
    // The fields get their values from Top and the tree's font first, so that LoadFolderNodeData
    // runs last and what it reads from the row can replace them.
    TNavNodeData data;
    data.Id = id;
    data.Name = Top.Caption;
    data.FolderType = Top.FolderType;
    data.ImageIndex = Top.ImageIndex;
    data.FontName = Tree.font().family();
    data.FontSize = Tree.font().pointSize();
    dm->LoadFolderNodeData(id, data);
    Tree.BeginUpdate();
    // The early returns all lie before this point, so a failed lookup leaves the tree as it was.
    Tree.Model()->Clear();
    TNavNode* top = Tree.Model()->AddChild(nullptr, data);
    if (Top.ExpandableAtOnce)
        top->SetCanExpand(true);
    Tree.EndUpdate();
    Tree.SetExpanded(top, true);
    return top;
}

void SelectLastOrTopFolder(TNavigatorTree& Tree, int LastFolderId, int TopFolderType)
{
    if (!dm)
        return;
    int folder = LastFolderId;
    // An id of 0 or below skips the search and goes straight to the top folder.
    if (folder <= 0 || !dm->FindNodeById(&Tree, folder))
        folder = dm->GetFolderIdByType(TopFolderType);
    dm->SelectNodeById(&Tree, folder);
}

void AddNavigatorFolder(TNavigatorTree& Tree, int FolderType, bool Sub)
{
    if (!foldersOpen())
        return;
    TNavNode* node = Tree.FocusedNode();
    if (!node)
        return;
    QString name;
    if (Sub) {
        // The children must be loaded before Count is used for the name. With three sub-folders
        // the number handed on is 4, while an unloaded node could give too low a count.
        Tree.Model()->LoadChildren(node);
        dm->MakeNewFolderName(TFolderType(FolderType), node->Count() + 1, name);
        dm->AddSubFolderNode(&Tree, node, QString(), 0, true, name, TFolderType(FolderType));
    } else {
        TNavNode* parent = node->Parent();
        // A node at the top level has no parent, so its siblings are counted through the model's
        // root.
        const int siblings = parent ? parent->Count() : Tree.Model()->RootCount();
        dm->MakeNewFolderName(TFolderType(FolderType), siblings + 1, name);
        dm->AddFolderNode(&Tree, parent, QString(), 0, true, name, TFolderType(FolderType));
    }
}

bool MoveNavigatorFolder(TNavigatorTree& Tree, bool Up)
{
    TNavNode* node = Tree.FocusedNode();
    if (!node || !dm || !MoveTreeNode(&Tree, Tree.IndexOf(node), Up))
        return false;
    Tree.scrollTo(Tree.IndexOf(node), QAbstractItemView::PositionAtCenter);
    // This comes after the move because the numbers have to follow the new order. A move that
    // fails has already returned, so nothing is renumbered for it.
    dm->RenumberSiblings(&Tree, node);
    return true;
}

bool DeleteNavigatorFolder(TNavigatorTree& Tree, const TFolderDeleteRequest& Request)
{
    if (!foldersOpen() || EditingInPlace(&Tree))
        return false;
    TNavNode* node = Tree.FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    if (!data)
        return false;
    Tree.SetExpanded(node, true);
    // Both the tree and the data module are asked, and a child known to either one is enough to
    // refuse.
    if (node->Count() > 0 || dm->FolderHasChildren(data->Id)) {
        DynaMessOK(mkInformation, FolderDeleteRefusal(Request.Wording));
        return false;
    }
    if (data->OpenInEditor && !Request.OpenInEditorRefusal.isEmpty()) {
        DynaMessOK(mkInformation, Request.OpenInEditorRefusal);
        return false;
    }
    // The index above is taken while the node is still in the tree. That row precedes the node, so
    // the removal does not shift it. The id is copied as well, because data belongs to the node.
    const QModelIndex above = Tree.indexAbove(Tree.IndexOf(node));
    const int folderId = data->Id;
    int count = 0;
    try {
        // The count is needed for the question's text, and a failure here ends the command before
        // anything is deleted.
        count = dm->CountFolderItems(Request.ItemTable, folderId);
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                FolderDeleteQuestion(Request.Wording, data->Name, count), QString(),
                                FolderDeleteButton(), QStringLiteral("&Cancel")) != mrYesSlot)
        return false;
    TBusyCursor busy;
    // The folder and its items go in one transaction, or neither does.
    try {
        if (!dm->DeleteFolderAndItems(folderId, Request.ItemTable)) {
            DynaMessOK(mkError, QStringLiteral("The folder could not be deleted."));
            return false;
        }
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    // The node goes only after the delete has succeeded, so after a refusal or an error the tree
    // still shows the folder.
    Tree.Model()->RemoveNode(node);
    if (TNavNode* target = Tree.NodeAt(above))
        Tree.FocusAndSelect(target);
    return true;
}

std::vector<int> ListedFolderIds(const TNavigatorTree& Tree, int FolderId, std::size_t Max)
{
    std::vector<TNavNode*> selected = Tree.SelectedNodes();
    std::vector<int> ids{FolderId};
    // A single selected node adds nothing to the list. FolderId takes the first place and counts
    // towards Max: with FolderId 7, nodes 9, 12 and 15 selected and Max 3, the result is 7, 9, 12.
    if (selected.size() >= 2) {
        std::sort(selected.begin(), selected.end(),
                  [](const TNavNode* A, const TNavNode* B) { return treePath(A) < treePath(B); });
        for (TNavNode* each : selected)
            if (const TNavNodeData* data = each->Data(); data && ids.size() < Max)
                ids.push_back(data->Id);
    }
    return ids;
}

void CorrectFolderItemCount(TNavigatorTree& Tree, int FolderId, int Loaded)
{
    if (!dm)
        return;
    TNavNode* folder = dm->FindLoadedNodeById(&Tree, FolderId);
    TNavNodeData* record = folder ? folder->Data() : nullptr;
    // Nothing is repainted or stored when the count already agrees. When the folder's node is not
    // loaded, the stored count is left alone too.
    if (record && record->NumOfItems != Loaded) {
        record->NumOfItems = Loaded;
        Tree.Model()->NodeChanged(folder);
        Tree.viewport()->update();
        dm->SetFolderItemCount(FolderId, Loaded);
    }
}
