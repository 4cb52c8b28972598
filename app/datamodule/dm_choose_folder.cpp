// The data module's side of the folder chooser (see dm.h): Tdm::ChooseFolder
// and Tdm::ChooseFolderForNewItem make the dialog of
// app/navigator/choose_item_folder_form.h, run it and read it, and rebuild
// the section's open tree through its former path when folders were made in
// it. The dialog reads the folders through the host below, which answers
// from the module's Folders table by the chooser's visibility rule.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/folder_visibility.h"
#include "app/folders/nav_node_data.h"

#include "app/folders/folder_rows.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"

namespace {

// Lets the folder chooser work on the module's folders without knowing the module, and turns the
// dialog's outcome into a folder id. The dialog asks this host for children, renames and new
// folders, and the host applies the visibility rules and writes to the Folders table. ChooseFolder
// and ChooseFolderForNewItem create a host, run the form against it and read the answer. If
// folders changed, they then rebuild the matching section's tree, even after a cancel.
class TModuleChooserHost : public TChooseFolderHost {
public:
    explicit TModuleChooserHost(Tdm& Module) : FModule(Module) {}

    bool ChooserFoldersOpen() override { return FModule.Folders && FModule.Folders->GetActive(); }
    int ChooserTopFolderId(TFolderType TopType) override { return FModule.GetFolderIdByType(TopType); }
    bool ChooserHasChildren(int FolderId) override { return FModule.FolderHasChildren(FolderId); }

    void ChooserLoadChildren(TNavigatorTree* Tree, TNavNode* Node) override
    {
        const TNavNodeData parent = *Node->Data();
        const TFolderViewer viewer = FModule.FolderViewer();
        // Worked out once for the parent and shared by its children: it tells whether the node has
        // an allowed ancestor folder, which both visibility tests take into account.
        const bool belowAllowed = FModule.GetAllowedAncestorFolderId(Tree, Node) > 0;
        if (parent.FolderType < 0 || !ChooserChildrenVisible(parent.FolderType, viewer, belowAllowed))
            return;
        FModule.forEachChildFolderRow(parent.Id, [&](TNavNodeData& data) {
            if (!ChooserChildVisible(data.FolderType, data.Id, viewer, belowAllowed))
                return;
            // Level and these flags are reset on the row's data before the node is made from it.
            data.Level = 0;
            data.Flags02To10.fill(0);
            Tree->Model()->AddChild(Node, data);
        });
    }

    bool ChooserMayRename(const TNavNodeData& Data) override { return FModule.navMayEdit(Data.FolderType); }

    bool ChooserRename(TNavNode* Node, const QString& Name) override
    {
        TVelmDBTable& folders = *FModule.Folders;
        // Edit works on the current row, so the row must be found first; a missing id ends the
        // rename with false.
        if (!folders.Locate("id", TVariant::FromInteger(Node->Data()->Id)))
            return false;
        folders.Edit();
        folders.SetAsWideString("Name", Name);
        return folders.Post();
    }

    TNavNode* ChooserAddFolder(TNavigatorTree* Tree, TNavNode* Parent, TFolderType Type) override
    {
        // The children must be loaded before they are counted, or the number would be too low. A
        // parent with one child gives 1 + 1 = 2, hence "New Folder 2".
        Tree->Model()->LoadChildren(Parent);
        QString name;
        FModule.MakeNewFolderName(Type, Parent->Count() + 1, name);
        return FModule.AddSubFolderNode(Tree, Parent, QString(), 0, true, name, Type);
    }

    TNavNode* ChooserSelectFolder(TNavigatorTree* Tree, int FolderId) override
    {
        return FModule.LoadAndSelectNodeById(Tree, FolderId);
    }

    // The module itself serves as the paint handlers, so no separate object has to be kept alive.
    TNavigatorHandlers* ChooserPaintHandlers() override { return &FModule; }
    TVelmPngImageList* ChooserFolderImages() override { return FModule.ImageListFolders; }
    TVelmPngImageList* ChooserFlagImages() override { return FModule.ImageListFlagMarkers; }

private:
    Tdm& FModule;
};

// The section whose open tree a chooser of TopType rebuilds: for moving
// items and for new documents.
int movingSectionOf(TFolderType TopType)
{
    switch (TopType) {
    case 300: return 3;
    case 600: return 2;
    case 1100: return 10;
    case 1200: return 11;
    case 1500: return 13;
    case 1700: return 12;
    default: return -1;
    }
}

// The counterpart for new documents. Type 1700 leads to section 12 in both mappings; types not
// listed give -1.
int newItemSectionOf(TFolderType TopType)
{
    switch (TopType) {
    case 200: return 4;
    case 400: return 6;
    case 1700: return 12;
    default: return -1;
    }
}

} // namespace

// The caller owns the host, but it holds a reference to this module and must not outlive it.
std::unique_ptr<TChooseFolderHost> Tdm::MakeChooseFolderHost()
{
    return std::make_unique<TModuleChooserHost>(*this);
}

// The order matters: the focused node's path is read before InitFolderTreeRoot resets the tree,
// then restored, and only then does Select choose a node. Whatever ends up focused is expanded.
void Tdm::rebuildThroughPath(TNavigatorTree* Tree, TFolderType TopType, const std::function<void()>& Select)
{
    QString path;
    GetNodePath(Tree, Tree->FocusedNode(), path);
    InitFolderTreeRoot(Tree, TopType);
    RestoreNodePath(Tree, path);
    Select();
    if (TNavNode* focused = Tree->FocusedNode())
        Tree->SetExpanded(focused, true);
}

int Tdm::ChooseFolder(TFolderType TopType, int CurrentFolderId, TFolderType NewFolderType)
{
    // Without an open Folders table no dialog appears, and the caller gets the same -1 as for a
    // cancel.
    if (!Folders || !Folders->GetActive())
        return -1;
    TModuleChooserHost host(*this);
    int result = -1;
    bool changed = false;
    {
        TChooseItemFolderForm form(host, TopType, NewFolderType, CurrentFolderId);
        // RunChooseFolderDialog, when set, replaces the modal exec() and must return a dialog
        // result code.
        const int answer = RunChooseFolderDialog ? RunChooseFolderDialog(form) : form.exec();
        result = answer == QDialog::Accepted ? form.ChosenId() : -1;
        // Read whatever the answer was, since folders made in the dialog stay in the table after a
        // cancel. The form is gone before the tree is rebuilt.
        changed = form.FoldersChanged();
    }
    if (TNavigatorTree* tree = changed ? SectionTree(movingSectionOf(TopType)) : nullptr) {
        rebuildThroughPath(tree, TopType, [&] { SelectNodeById(tree, result); });
        // After a cancel result is -1, so there may be no node to focus; the first root is then
        // opened instead.
        if (!tree->FocusedNode())
            if (TNavNode* first = tree->Model()->FirstRoot())
                tree->SetExpanded(first, true);
    }
    return result;
}

// Name goes in as the suggested item name and is overwritten only on OK; after a cancel it keeps
// the caller's text.
int Tdm::ChooseFolderForNewItem(TFolderType TopType, QString& Name, TFolderType NewFolderType)
{
    if (!Folders || !Folders->GetActive())
        return -1;
    TModuleChooserHost host(*this);
    int result = -1;
    bool changed = false;
    {
        TChooseItemFolderForm form(host, TopType, NewFolderType, -1);
        // Types other than 400 and 1700 get the note caption.
        const QString caption = TopType == 400    ? QStringLiteral("Name of New Zurezuvid")
                                : TopType == 1700 ? QStringLiteral("Name of New Spreadsheet")
                                                  : QStringLiteral("Name of New Note");
        form.AskItemName(caption, Name);
        const int answer = RunChooseFolderDialog ? RunChooseFolderDialog(form) : form.exec();
        if (answer == QDialog::Accepted) {
            Name = form.ItemName();
            result = form.ChosenId();
        }
        changed = form.FoldersChanged();
    }
    // Nothing further is selected here, so the focus stays where restoring the path left it.
    if (TNavigatorTree* tree = changed ? SectionTree(newItemSectionOf(TopType)) : nullptr)
        rebuildThroughPath(tree, TopType, [] {});
    return result;
}
