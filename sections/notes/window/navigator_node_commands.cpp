// The shared navigator commands (see navigator_node_commands.h).
#include "sections/notes/window/navigator_node_commands.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/tree_nodes.h"

// Puts the steps shared by windows with a folder tree around the data module and the tree model:
// preparing the root, then adding, renaming and moving nodes. The functions keep no state of their
// own and work on the global data module and the tree passed in. Those that need the data module
// give up quietly without it, while a failed add or a refused rename is told in a dialog.
void SetUpNavigatorRoot(TBaseSubForm& Window, TNavigatorTree& Tree, int Section, const QString& Name, int FolderType,
                        int Image)
{
    if (!dm)
        return;
    dm->SetUpSectionTree(Section, &Window);
    TNavNode* root = Tree.Model()->FirstRoot();
    if (!root || !root->HasData())
        return;
    TNavNodeData data = *root->Data();
    data.Name = Name;
    data.FolderType = FolderType;
    data.ImageIndex = Image;
    data.FontName = Tree.font().family();
    data.FontSize = Tree.font().pointSize();
    // Runs after the defaults above, so that what the Folders row supplies can replace them;
    // SetData then stores the finished copy in the node.
    dm->LoadFolderNodeData(data.Id, data);
    root->SetData(data);
    Tree.Model()->NodeChanged(root);
    Tree.SetExpanded(root, true);
}

QStringList ChildNodeNames(const TNavNode* Parent)
{
    QStringList names;
    // A null Parent ends the loop before its first turn, giving an empty list.
    for (int i = 0; Parent && i < Parent->Count(); ++i)
        if (const TNavNodeData* data = Parent->ChildAt(i)->Data())
            names << data->Name;
    return names;
}

TNavNode* AddNumberedFolderNode(TNavigatorTree& Tree, TNavNode* Receiver, bool Beside, int FolderType,
                                const QString& Name)
{
    if (!dm)
        return nullptr;
    TNavNode* counted = Receiver && Receiver->HasData() ? Receiver : Tree.Model()->FirstRoot();
    if (!counted)
        return nullptr;
    // The count numbers the default name: the level is read first.
    Tree.Model()->LoadChildren(counted);
    QString name = Name;
    const bool editName = Name.isEmpty();
    if (editName)
        dm->MakeFreeFolderName(FolderType, ChildNodeNames(counted), name);
    try {
        // Beside passes Receiver on unchanged, even when null; the other branch uses the node
        // whose children were counted.
        if (Beside)
            return dm->AddFolderNode(&Tree, Receiver, QString(), 0, editName, name, FolderType);
        return dm->AddSubFolderNode(&Tree, counted, QString(), 0, editName, name, FolderType);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return nullptr;
    }
}

void RenameNavigatorNode(TNavigatorTree& Tree, TNavNode* Node, const QString& Kind)
{
    if (Node && !Tree.EditNode(Node))
        DynaMessOK(mkInformation, QStringLiteral("You may not rename this %1.").arg(Kind.toLower()));
}

bool MoveNavigatorNode(TNavigatorTree& Tree, TNavNode* Node, bool Up)
{
    // The move itself happens inside this condition, so the scrolling and renumbering below run
    // only after it worked.
    if (!dm || !Node || !MoveTreeNode(&Tree, Tree.IndexOf(Node), Up))
        return false;
    Tree.scrollTo(Tree.IndexOf(Node), QAbstractItemView::PositionAtCenter);
    dm->RenumberSiblings(&Tree, Node);
    return true;
}
