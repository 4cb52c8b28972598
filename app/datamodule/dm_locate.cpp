// The data module's walks that find, select and centre a navigator node or
// a list row by id, record and restore a node's path, and scroll a note to
// a named anchor (see dm.h). The walks themselves are app/navigator's.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"

#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richtext/view/rich_view.h"

#include <QAbstractItemView>

#include <algorithm>
#include <functional>

namespace {

// Holds the tree's repaints while it lives, also when a walk throws.
class TTreeUpdate {
public:
    explicit TTreeUpdate(TNavigatorTree& Tree) : FTree(Tree) { FTree.BeginUpdate(); }
    ~TTreeUpdate() { FTree.EndUpdate(); }
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    TNavigatorTree& FTree;
};

TNavNode* findNode(TNavigatorTree& Tree, int Id, bool Load)
{
    if (Id == -1)
        return nullptr;
    return WalkNavigatorNodes(Tree, Load, [Id](TNavNode* node) { return node->HasData() && node->Data()->Id == Id; });
}

QModelIndex locateItem(QAbstractItemView* List, int ItemId)
{
    if (!List || !List->model())
        return {};
    TBusyCursor busy;
    // A list read a page at a time reads on until the item is there.
    const QModelIndex found = FindItemByIdReadingOn(*List->model(), ItemId);
    if (found.isValid())
        FocusAndSelectIndex(*List, found);
    return found;
}

// Inside one update of the tree: clears the selection, then focuses and
// selects the first node of Id (walking with or without loading); centred
// once the view lays its rows out again.
TNavNode* selectNode(TNavigatorTree& Tree, int Id, bool Load)
{
    TBusyCursor busy;
    TNavNode* node = nullptr;
    {
        TTreeUpdate update(Tree);
        Tree.selectionModel()->clearSelection();
        node = findNode(Tree, Id, Load);
        if (node)
            Tree.FocusAndSelect(node);
    }
    if (node)
        Tree.scrollTo(Tree.IndexOf(node), QAbstractItemView::PositionAtCenter);
    return node;
}

} // namespace

int Tdm::GetNodeId(TNavigatorTree*, TNavNode* Node)
{
    return Node && Node->HasData() ? Node->Data()->Id : -1;
}

TNavNode* Tdm::FindLoadedNodeById(TNavigatorTree* Tree, int Id)
{
    return Tree ? findNode(*Tree, Id, false) : nullptr;
}

TNavNode* Tdm::FindNodeById(TNavigatorTree* Tree, int Id)
{
    if (!Tree)
        return nullptr;
    TBusyCursor busy;
    TTreeUpdate update(*Tree);
    return findNode(*Tree, Id, true);
}

void Tdm::SelectNodeById(TNavigatorTree* Tree, int Id)
{
    if (!Tree)
        return;
    TBusyCursor busy;
    Tree->selectionModel()->clearSelection();
    if (TNavNode* node = findNode(*Tree, Id, false))
        Tree->FocusAndSelect(node);
}

TNavNode* Tdm::SelectLoadedNodeById(TNavigatorTree* Tree, int Id)
{
    return Tree ? selectNode(*Tree, Id, false) : nullptr;
}

TNavNode* Tdm::LoadAndSelectNodeById(TNavigatorTree* Tree, int Id)
{
    return Tree ? selectNode(*Tree, Id, true) : nullptr;
}

QModelIndex Tdm::LocateTaskNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }
QModelIndex Tdm::LocateContactNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }
QModelIndex Tdm::LocateBookmarkNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }
QModelIndex Tdm::LocateResourceNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }
QModelIndex Tdm::LocateVaultNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }
QModelIndex Tdm::LocateMailNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }
QModelIndex Tdm::LocateFinanceTransNode(QAbstractItemView* List, int ItemId) { return locateItem(List, ItemId); }

bool Tdm::SelectContactNodes(const std::vector<int>& Ids, QAbstractItemView* List)
{
    if (!List)
        return !Ids.empty();
    TBusyCursor busy;
    return SelectItemsById(*List, Ids);
}

void Tdm::GetNodePath(TNavigatorTree*, TNavNode* Node, QString& Path)
{
    Path.clear();
    if (!Node)
        return;
    for (const TNavNode* node = Node; node && node->Parent(); node = node->Parent())
        if (const TNavNodeData* data = node->Data()) {
            const QString piece = QStringLiteral("|%1|").arg(data->Id);
            if (!Path.contains(piece))
                Path.prepend(piece);
        }
    if (!Path.contains(QStringLiteral("|0|")))
        Path.prepend(QStringLiteral("|0|"));
}

void Tdm::RestoreNodePath(TNavigatorTree* Tree, const QString& Path)
{
    if (!Tree)
        return;
    QStringList pieces = Path.split(QLatin1Char('|'));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    for (int i = 0; i < pieces.size(); ++i) {
        bool ok = false;
        const int id = pieces[i].trimmed().toInt(&ok);
        if (!ok || id < 0)
            continue;
        const bool last = i == pieces.size() - 1;
        // Every node made so far with that id, the deepest first: resetting
        // a node drops the nodes below it, which are then done already.
        std::vector<TNavNode*> nodes;
        WalkNavigatorNodes(*Tree, false, [&](TNavNode* node) {
            if (node->HasData() && node->Data()->Id == id)
                nodes.push_back(node);
            return false;
        });
        std::stable_sort(nodes.begin(), nodes.end(),
                         [](const TNavNode* a, const TNavNode* b) { return a->Depth() > b->Depth(); });
        for (TNavNode* node : nodes) {
            Tree->collapse(Tree->IndexOf(node));
            Tree->Model()->ResetNode(node);
            Tree->Model()->InitNode(node);
            if (!last)
                Tree->SetExpanded(node, true);
        }
    }
}

bool Tdm::JumpToRichTextAnchor(RichView* Editor, const QString& Anchor)
{
    // The view visits its items in order, a table cell by cell, row by row,
    // before the item after it, and puts the first checkpoint of the name
    // (compared exactly) at the top.
    return Editor && Editor->scrollToCheckpoint(Anchor);
}
