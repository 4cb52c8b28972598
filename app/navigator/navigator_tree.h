// TNavigatorTree: the folder tree on the left of a section window, a
// QTreeView over TNavigatorModel whose nodes each carry one TNavNodeData
// (app/folders/nav_node_data.h). Nodes are made on demand: a node's expand
// arrow comes from the handlers' InitNode, and its children are read only
// when it is first expanded (the model's fetchMore), one level at a time.
// Everything a node shows (texts, fonts, colours, pictures, background and
// dividers) comes from the shared handlers (navigator_handlers.h), which the
// data module implements; the delegate only lays the parts out.
//
// The tree carries its section code and a Tag: 1400 makes a mail-message
// tree, which lists each mail folder's messages below it. It also is a
// TStateTree, so the per-database state saves and restores its expanded
// nodes.
//
// What the user does to a node beyond selecting it goes to the handlers as
// well: F2 or a click on a selected node's caption opens the in-place
// editor when the handlers allow it (its text goes back to them), the
// focused node is dragged when they allow it, drags of this tree and of the
// sections' lists (navigator_drag.h) are offered to them above, on or below
// the node under the mouse, and released keys and mouse moves and releases
// over the viewport are passed on with the part of the row they hit.
#pragma once

#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_drag.h"
#include "app/settings/database_state.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class TNavigatorHandlers;
class TNavigatorModel;
class TNavigatorTree;
class TVelmPngImageList;

// A node of the tree. Its record is optional: the trees only make nodes
// with one, but the walks and handlers allow for a node without.
class TNavNode : public TStateTreeNode {
public:
    TNavNode(TNavigatorModel* Model, TNavNode* Parent) : FModel(Model), FParent(Parent) {}

    TNavNode* Parent() const { return FParent; }
    int Count() const { return int(FChildren.size()); }
    TNavNode* ChildAt(int Index) const { return FChildren[size_t(Index)].get(); }
    // Position among its parent's children (top level: among the roots).
    int Row() const;
    // Depth below the top level (a top-level node 0).
    int Depth() const;

    bool HasData() const { return FHasData; }
    TNavNodeData* Data() { return FHasData ? &FData : nullptr; }
    const TNavNodeData* Data() const { return FHasData ? &FData : nullptr; }
    void SetData(const TNavNodeData& Data)
    {
        FData = Data;
        FHasData = true;
    }

    // The expand arrow (set by the handlers' InitNode).
    bool CanExpand() const { return FCanExpand; }
    void SetCanExpand(bool Value) { FCanExpand = Value; }
    bool Initialized() const { return FInitialized; }
    // The children were read.
    bool ChildrenLoaded() const { return FChildrenLoaded; }

    // TStateTreeNode.
    std::optional<int> RecordId() const override;
    bool Expanded() const override;
    int ChildCount() const override { return Count(); }
    TStateTreeNode* Child(int index) const override { return ChildAt(index); }
    void ResetAndExpand() override;

private:
    friend class TNavigatorModel;
    TNavigatorModel* FModel;
    TNavNode* FParent;
    std::vector<std::unique_ptr<TNavNode>> FChildren;
    TNavNodeData FData;
    bool FHasData = false;
    bool FCanExpand = false;
    bool FInitialized = false;
    bool FChildrenLoaded = false;
    // Where Row() found the node last (checked before it searches).
    mutable size_t FRow = 0;
};

// The model behind the tree: one column, one TNavNode per row. Its data()
// answers through the tree's handlers: the caption (DisplayRole), the static
// text and its colour, the font and colour of the caption, the picture
// (DecorationRole), the flag marker (kStateImageRole), the row height
// (SizeHintRole), the folder id (kItemIdRole) and the folder type.
class TNavigatorModel : public QAbstractItemModel {
public:
    explicit TNavigatorModel(TNavigatorTree* Tree);
    ~TNavigatorModel() override;

    TNavigatorTree* Tree() const { return FTree; }

    // The top-level nodes.
    int RootCount() const { return FRoot.Count(); }
    TNavNode* RootAt(int Index) const { return FRoot.ChildAt(Index); }
    // The first top-level node, or null.
    TNavNode* FirstRoot() const { return RootCount() > 0 ? RootAt(0) : nullptr; }

    TNavNode* NodeOf(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TNavNode* Node) const;

    // Removes every node.
    void Clear();
    // Appends a child with Data under Parent (null: at top level); the new
    // node is not initialised yet. Children added while the handlers load a
    // level are sorted together when the level is complete.
    TNavNode* AddChild(TNavNode* Parent, const TNavNodeData& Data);
    // Drops Node's children and marks it neither initialised nor loaded
    // (the next look at it asks the handlers again).
    void ResetNode(TNavNode* Node);
    // Asks the handlers for the expand arrow once (again after a reset).
    void InitNode(TNavNode* Node);
    // Gives a node not initialised yet its expand arrow without asking the
    // handlers (for handlers that settle a whole level at once).
    void InitNodeAs(TNavNode* Node, bool CanExpand);
    // Reads Node's children once, sorted by the handlers' compare.
    void LoadChildren(TNavNode* Node);
    // Removes Node and its children.
    void RemoveNode(TNavNode* Node);
    // Tells the views that Node's look changed.
    void NodeChanged(TNavNode* Node);

    // QAbstractItemModel.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The edit role takes the typed name to the handlers' NewText.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves Node (with its children) to be child Row of NewParent (null: top
    // level); Row counts among NewParent's children before the move.
    void MoveNode(TNavNode* Node, TNavNode* NewParent, int Row);
    // Moves one row among its siblings (MoveNode; the move up and down
    // commands); False for several rows, a move to another parent or one
    // that changes nothing.
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

private:
    TNavNode* nodeOrRoot(const QModelIndex& Index) const;

    TNavigatorTree* FTree;
    TNavNode FRoot;
    // The node whose children the handlers are adding (rows are announced
    // once the level is complete); null outside a load.
    TNavNode* FLoading = nullptr;
};

// Where the parts of a row lie (viewport pixels); an empty rectangle for a
// part the row does not show.
struct TNavRowParts {
    QRect StateImage;  // the flag marker
    QRect Image;       // the picture
    QRect Caption;
};

// The part of a row a point hits.
enum class TNavHitPart { None, StateImage, Image, Caption, Other };

// Lays out a node's row: the handlers' background and dividers, the
// selection, the flag marker, the picture, the caption and the static text.
// Its editor is a line edit over the caption.
class TNavigatorDelegate : public QStyledItemDelegate {
public:
    explicit TNavigatorDelegate(TNavigatorTree* Tree);
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override;
    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                              const QModelIndex& Index) const override;
    // The parts of the row of Index drawn in Rect.
    TNavRowParts RowParts(const QRect& Rect, const QModelIndex& Index) const;
    // The editor made last (null once it is gone).
    QWidget* Editor() const { return FEditor; }

private:
    TNavigatorTree* FTree;
    mutable QPointer<QWidget> FEditor;
};

class TNavigatorTree : public QTreeView, public TStateTree {
public:
    // SectionCode: the section window's code (0 .. 13); Handlers: null takes
    // the registered ones (NavigatorHandlers()).
    explicit TNavigatorTree(int SectionCode, QWidget* Parent = nullptr, TNavigatorHandlers* Handlers = nullptr);
    ~TNavigatorTree() override;

    int SectionCode() const { return FSectionCode; }
    // 1400: a mail-message tree.
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    TNavigatorModel* Model() const { return FModel; }
    TNavigatorHandlers* Handlers() const { return FHandlers; }
    void SetHandlers(TNavigatorHandlers* Handlers) { FHandlers = Handlers; }

    // The picture lists the pictures come from (the data module's
    // ImageListFolders and ImageListFlagMarkers); null: no pictures.
    TVelmPngImageList* Images() const { return FImages; }
    TVelmPngImageList* StateImages() const { return FStateImages; }
    void SetImageLists(TVelmPngImageList* Images, TVelmPngImageList* StateImages);

    // The node of an index and back, the focused and the selected nodes.
    TNavNode* NodeAt(const QModelIndex& Index) const { return FModel->NodeOf(Index); }
    QModelIndex IndexOf(const TNavNode* Node) const { return FModel->IndexOf(Node); }
    TNavNode* FocusedNode() const;
    std::vector<TNavNode*> SelectedNodes() const;

    bool IsExpanded(const TNavNode* Node) const;
    // Expands (reading the children when needed) or collapses Node.
    void SetExpanded(TNavNode* Node, bool Expanded);
    // Clears the selection, scrolls Node into view centred, focuses and
    // selects it (the change handler runs once). Null: only clears.
    void FocusAndSelect(TNavNode* Node);
    // Repaints are held from the first BeginUpdate to the matching EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // The node at Point (viewport pixels) and the part of its row hit there;
    // None and null below the last row.
    TNavHitPart HitTest(const QPoint& Point, TNavNode** Node = nullptr) const;
    // The node a drop at Point would land on and where: above it (the top
    // quarter of its row), below it (the bottom quarter) or on it; null
    // below the last row.
    TNavNode* DropTargetAt(const QPoint& Point, TNavDropMode& Mode) const;
    // Opens the in-place editor on Node, as F2 does; False when the handlers
    // refuse it.
    bool EditNode(TNavNode* Node);
    // The in-place editor while one is open, else null.
    QWidget* NodeEditor() const;
    using QTreeView::edit;

    // TStateTree.
    int RootCount() const override { return FModel->RootCount(); }
    TStateTreeNode* Root(int index) const override { return FModel->RootAt(index); }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The handlers' answer for a drag at Point; fills the drop indicator.
    bool acceptDrag(const QMimeData* Data, const QPoint& Point);
    int FSectionCode;
    int FTag = 0;
    TNavigatorHandlers* FHandlers;
    TNavigatorModel* FModel;
    TVelmPngImageList* FImages = nullptr;
    TVelmPngImageList* FStateImages = nullptr;
    TNavigatorDelegate* FDelegate;
    int FUpdateCount = 0;
    // The drop indicator while a drag is accepted over a node.
    TNavNode* FDropTarget = nullptr;
    TNavDropMode FDropMode = TNavDropMode::On;
};

// Every node of the tree that exists, in order (first child before next
// sibling), visited with Visit until it answers true; that node, or null.
// With Load, each node's children are read before they are visited (folders
// never opened are read from the database).
TNavNode* WalkNavigatorNodes(TNavigatorTree& Tree, bool Load, const std::function<bool(TNavNode*)>& Visit);
