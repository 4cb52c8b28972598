// The navigator tree, its model and its delegate (see navigator_tree.h).
#include "app/navigator/navigator_tree.h"

#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_handlers.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Shows a tree whose levels are read only when needed, and leaves what a node says, looks like and
// allows to a handlers object. The model owns the nodes through their parents' child lists, below
// a hidden root that stands for the invalid index, and its indexes carry raw node pointers, so
// child lists may change only between the matching begin and end calls. Expanding a node leads to
// LoadChildren, which collects, sorts and announces one level. Dragging goes through acceptDrag,
// whose recorded target paintEvent marks and dropEvent hands over. This pointer is what a tree
// takes when it is given no handlers of its own.
TNavigatorHandlers* gHandlers = nullptr;

} // namespace

// Stored without ownership. A tree copies the pointer when it is made, so a later call leaves
// existing trees with the old object, which must outlive them.
void SetNavigatorHandlers(TNavigatorHandlers* Handlers) { gHandlers = Handlers; }
TNavigatorHandlers* NavigatorHandlers() { return gHandlers; }

// ---- TNavNode

int TNavNode::Row() const
{
    if (!FParent)
        return 0;
    // The position found last is checked first: it holds until siblings
    // before the node are removed or moved, and a level of many thousands
    // of nodes is otherwise searched for every index the views ask for.
    const auto& siblings = FParent->FChildren;
    // The bound is tested first because the list may have shrunk. If the sibling at row 2 goes, a
    // node cached at 5 no longer matches there; the search below finds it at 4 and remembers that.
    if (FRow < siblings.size() && siblings[FRow].get() == this)
        return int(FRow);
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) {
            FRow = i;
            return int(i);
        }
    return 0;
}

int TNavNode::Depth() const
{
    int depth = -1;  // the hidden root's children are the top level
    for (const TNavNode* node = FParent; node; node = node->FParent)
        ++depth;
    return depth;
}

std::optional<int> TNavNode::RecordId() const
{
    // Lets a caller tell a node without a record from one whose id is 0.
    if (!FHasData)
        return std::nullopt;
    return FData.Id;
}

bool TNavNode::Expanded() const { return FModel->Tree()->IsExpanded(this); }

void TNavNode::ResetAndExpand()
{
    // The order matters: the reset drops the children and the loaded mark, the init asks anew
    // whether the node can expand, and SetExpanded reads the level again. Without the reset
    // LoadChildren would return at once.
    FModel->ResetNode(this);
    FModel->InitNode(this);
    FModel->Tree()->SetExpanded(this, true);
}

// ---- TNavigatorModel

TNavigatorModel::TNavigatorModel(TNavigatorTree* Tree) : QAbstractItemModel(Tree), FTree(Tree), FRoot(this, nullptr)
{
    // Marked done from the start, so the root is not offered to the handlers and
    // LoadChildren(null) reads nothing; the top level is filled through AddChild.
    FRoot.FInitialized = FRoot.FChildrenLoaded = true;
}

TNavigatorModel::~TNavigatorModel() = default;

TNavNode* TNavigatorModel::NodeOf(const QModelIndex& Index) const
{
    // The internal pointer of another model's index would not be one of these nodes.
    if (!Index.isValid() || Index.model() != this)
        return nullptr;
    return static_cast<TNavNode*>(Index.internalPointer());
}

TNavNode* TNavigatorModel::nodeOrRoot(const QModelIndex& Index) const
{
    TNavNode* node = NodeOf(Index);
    return node ? node : const_cast<TNavNode*>(&FRoot);
}

QModelIndex TNavigatorModel::IndexOf(const TNavNode* Node) const
{
    // By Qt's convention the parent of top-level rows is the invalid index, so the hidden root
    // must not get a valid one.
    if (!Node || Node == &FRoot)
        return {};
    return createIndex(Node->Row(), 0, const_cast<TNavNode*>(Node));
}

void TNavigatorModel::Clear()
{
    // Destroys the nodes, so pointers held outside are dead afterwards. The reset makes views
    // forget their indexes, and with them the selection and the expanded rows.
    beginResetModel();
    FRoot.FChildren.clear();
    endResetModel();
}

TNavNode* TNavigatorModel::AddChild(TNavNode* Parent, const TNavNodeData& Data)
{
    TNavNode* parent = Parent ? Parent : &FRoot;
    auto node = std::make_unique<TNavNode>(this, parent);
    node->SetData(Data);
    TNavNode* made = node.get();
    // While a handler fills this very level the node is only appended. LoadChildren later sorts
    // the level and sets the cached rows; the returned pointer survives that, because the list
    // moves its owning pointers and not the nodes.
    if (FLoading == parent) {
        // Announced with the whole level.
        parent->FChildren.push_back(std::move(node));
        return made;
    }
    // Outside a load the child goes to the end, without being compared with its siblings, and
    // views are told at once.
    const int row = parent->Count();
    made->FRow = size_t(row);
    beginInsertRows(IndexOf(parent), row, row);
    parent->FChildren.push_back(std::move(node));
    // A node given a child by program is loaded from then on: its other
    // children would otherwise be read on top of it.
    parent->FChildrenLoaded = true;
    parent->FCanExpand = true;
    endInsertRows();
    return made;
}

void TNavigatorModel::ResetNode(TNavNode* Node)
{
    if (!Node)
        return;
    // An empty level is skipped because 0 to -1 is not a valid range of rows to remove.
    if (Node->Count() > 0) {
        beginRemoveRows(IndexOf(Node), 0, Node->Count() - 1);
        Node->FChildren.clear();
        endRemoveRows();
    }
    // With all three marks cleared, the next InitNode and LoadChildren ask the handlers again. The
    // node's own record stays.
    Node->FChildrenLoaded = false;
    Node->FInitialized = false;
    Node->FCanExpand = false;
}

void TNavigatorModel::InitNode(TNavNode* Node)
{
    if (!Node || Node->FInitialized)
        return;
    // Set before the handler runs, so a question about the same node from inside it, such as
    // hasChildren, does not call it a second time.
    Node->FInitialized = true;
    if (TNavigatorHandlers* handlers = FTree->Handlers())
        handlers->vstPlannersTreeInitNode(FTree, Node);
}

void TNavigatorModel::InitNodeAs(TNavNode* Node, bool CanExpand)
{
    // Whoever comes first decides: a node already initialised keeps its answer, and one set here
    // is no longer put to the handler by InitNode.
    if (!Node || Node->FInitialized)
        return;
    Node->FInitialized = true;
    Node->FCanExpand = CanExpand;
}

void TNavigatorModel::LoadChildren(TNavNode* Node)
{
    TNavNode* node = Node ? Node : &FRoot;
    InitNode(node);
    if (node->FChildrenLoaded)
        return;
    // Set before the handler is called, so that asking for the same level while it is being read
    // returns at once.
    node->FChildrenLoaded = true;
    TNavigatorHandlers* handlers = FTree->Handlers();
    if (!handlers)
        return;
    // Children already present are put aside, so that the list holds only what the handler adds
    // and only that is sorted and announced.
    std::vector<std::unique_ptr<TNavNode>> existing = std::move(node->FChildren);
    node->FChildren.clear();
    // A handler may load another level while filling this one; the outer level is remembered so
    // that AddChild goes on collecting for it afterwards.
    TNavNode* outer = FLoading;
    FLoading = node;
    try {
        handlers->vstPlannersTreeInitChildren(FTree, node);
    } catch (...) {
        // Without this, later AddChild calls on the node would append silently and views would
        // miss the rows. Putting the old list back also discards what was read so far.
        FLoading = outer;
        node->FChildren = std::move(existing);
        throw;
    }
    FLoading = outer;
    std::vector<std::unique_ptr<TNavNode>> loaded = std::move(node->FChildren);
    node->FChildren = std::move(existing);
    if (loaded.empty()) {
        // The node promised children and has none, so its arrow is taken away and the row redrawn.
        // The root has neither arrow nor index.
        if (node->FChildren.empty() && node != &FRoot) {
            node->FCanExpand = false;
            NodeChanged(node);
        }
        return;
    }
    // Levels mostly come in their order already: then one pass sees it.
    const auto before = [&](const auto& a, const auto& b) {
        // The nodes are out of their parent's list while this runs, so a comparison cannot rely on
        // their Row().
        return handlers->vstPlannersTreeCompareNodes(FTree, a.get(), b.get()) < 0;
    };
    // A sorted level costs one handler call per neighbouring pair. The sort is stable, so nodes
    // that compare equal stay in the order the handler added them.
    if (!std::is_sorted(loaded.begin(), loaded.end(), before))
        std::stable_sort(loaded.begin(), loaded.end(), before);
    const int first = node->Count();
    // The range includes its last row: three nodes loaded into an empty parent are announced as
    // rows 0 to 2.
    beginInsertRows(IndexOf(node), first, first + int(loaded.size()) - 1);
    for (auto& child : loaded) {
        // The size before the push is the child's own position, so the first Row() call needs no
        // search.
        child->FRow = node->FChildren.size();
        node->FChildren.push_back(std::move(child));
    }
    node->FCanExpand = true;
    endInsertRows();
}

void TNavigatorModel::RemoveNode(TNavNode* Node)
{
    if (!Node || Node == &FRoot)
        return;
    TNavNode* parent = Node->FParent;
    const int row = Node->Row();
    beginRemoveRows(IndexOf(parent), row, row);
    // Frees the node and everything below it; Node must not be used after this line.
    parent->FChildren.erase(parent->FChildren.begin() + row);
    endRemoveRows();
}

void TNavigatorModel::NodeChanged(TNavNode* Node)
{
    // A null node or the root has no valid index, and then nothing is signalled.
    const QModelIndex index = IndexOf(Node);
    if (index.isValid())
        emit dataChanged(index, index);
}

QModelIndex TNavigatorModel::index(int row, int column, const QModelIndex& parent) const
{
    const TNavNode* node = nodeOrRoot(parent);
    if (column != 0 || row < 0 || row >= node->Count())
        return {};
    return createIndex(row, 0, node->ChildAt(row));
}

QModelIndex TNavigatorModel::parent(const QModelIndex& child) const
{
    const TNavNode* node = NodeOf(child);
    // Top-level nodes report no parent, which keeps the hidden root out of the views' sight.
    if (!node || !node->FParent || node->FParent == &FRoot)
        return {};
    return IndexOf(node->FParent);
}

int TNavigatorModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return nodeOrRoot(parent)->Count();
}

int TNavigatorModel::columnCount(const QModelIndex&) const { return 1; }

bool TNavigatorModel::hasChildren(const QModelIndex& parent) const
{
    TNavNode* node = nodeOrRoot(parent);
    if (node == &FRoot)
        return node->Count() > 0;
    // The view's question about the arrow is what initialises a node. The cast is needed because
    // Qt declares this method const.
    const_cast<TNavigatorModel*>(this)->InitNode(node);
    // An unread node shows an arrow on the handler's word alone; once its level is read only real
    // children count, so a folder emptied later loses the arrow.
    return node->Count() > 0 || (node->FCanExpand && !node->FChildrenLoaded);
}

bool TNavigatorModel::canFetchMore(const QModelIndex& parent) const
{
    TNavNode* node = nodeOrRoot(parent);
    if (node == &FRoot)
        return false;
    const_cast<TNavigatorModel*>(this)->InitNode(node);
    return node->FCanExpand && !node->FChildrenLoaded;
}

void TNavigatorModel::fetchMore(const QModelIndex& parent)
{
    if (TNavNode* node = NodeOf(parent))
        LoadChildren(node);
}

QVariant TNavigatorModel::data(const QModelIndex& index, int role) const
{
    TNavNode* node = NodeOf(index);
    if (!node)
        return {};
    TNavigatorHandlers* handlers = FTree->Handlers();
    const TNavNodeData* record = node->Data();
    switch (role) {
    case kItemIdRole:
        return record ? QVariant(record->Id) : QVariant();
    case kFolderTypeRole:
        return record ? QVariant(record->FolderType) : QVariant();
    case Qt::EditRole:
        // The editor starts from the stored name, not from the caption the handler composes for
        // display.
        return record ? QVariant(record->Name) : QVariant();
    case Qt::DisplayRole:
    case kStaticTextRole: {
        QString text;
        // Without handlers the caption falls back to the stored name and the static text stays
        // empty.
        if (handlers)
            handlers->vstPlannersTreeGetText(FTree, node, role == kStaticTextRole, text);
        else if (record && role == Qt::DisplayRole)
            text = record->Name;
        return text;
    }
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case kStaticTextColorRole: {
        // One handler call adjusts font and colour together, so both are prepared with defaults
        // and the role picks which one is returned.
        QFont font = FTree->font();
        const bool isStatic = role == kStaticTextColorRole;
        QColor color = isStatic ? QColor(Qt::darkBlue) : FTree->palette().color(QPalette::Text);
        const bool selected = FTree->selectionModel() && FTree->selectionModel()->isSelected(index);
        if (handlers)
            handlers->vstPlannersTreePaintText(FTree, node, isStatic, selected, font, color);
        if (role == Qt::FontRole)
            return font;
        return color;
    }
    case Qt::DecorationRole:
    case kStateImageRole: {
        TVelmPngImageList* list = role == kStateImageRole ? FTree->StateImages() : FTree->Images();
        if (!handlers || !list)
            return {};
        const int image = handlers->vstPlannersTreeGetImageIndex(
            FTree, node, role == kStateImageRole ? TNavImageKind::State : TNavImageKind::Normal);
        // Covers the handler's -1 for no picture as well as an index past the end of the list.
        if (image < 0 || image >= list->Count())
            return {};
        return list->Icon(image);
    }
    case Qt::SizeHintRole: {
        if (!handlers)
            return {};
        // The height depends on the font the handler picks for this node, so that is fetched
        // first. The width is -1 because the delegate reads only the height.
        const QFont font = data(index, Qt::FontRole).value<QFont>();
        return QSize(-1, handlers->vstPlannersTreeMeasureItem(FTree, node, font));
    }
    default:
        return {};
    }
}

bool TNavigatorModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TNavNode* node = NodeOf(index);
    TNavigatorHandlers* handlers = FTree->Handlers();
    if (!node || role != Qt::EditRole || !handlers)
        return false;
    // What becomes of the text is up to the handler; the redraw then shows whatever name it left.
    // The node is used again below, so the handler must not remove it.
    handlers->vstPlannersTreeNewText(FTree, node, value.toString());
    NodeChanged(node);
    return true;
}

Qt::ItemFlags TNavigatorModel::flags(const QModelIndex& index) const
{
    // The empty area stays open to drops at this level; acceptDrag puts the actual question to the
    // handler, with a null target.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (TNavigatorHandlers* handlers = FTree->Handlers()) {
        TNavNode* node = NodeOf(index);
        bool allowed = false;
        handlers->vstPlannersTreeEditing(FTree, node, allowed);
        if (allowed)
            flags |= Qt::ItemIsEditable;
        // Reset so that a yes to editing is not taken for a yes to dragging when the handler
        // leaves the value alone.
        allowed = false;
        handlers->vstPlannersTreeDragAllowed(FTree, node, allowed);
        if (allowed)
            flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

void TNavigatorModel::MoveNode(TNavNode* Node, TNavNode* NewParent, int Row)
{
    if (!Node || Node == &FRoot)
        return;
    TNavNode* from = Node->FParent;
    TNavNode* to = NewParent ? NewParent : &FRoot;
    // Climbs from the new parent to the root; meeting Node on the way means the target lies inside
    // it, and the move would cut that branch off the tree.
    for (const TNavNode* up = to; up; up = up->FParent)
        if (up == Node)
            return;  // never into itself
    const int row = Node->Row();
    const int destination = std::clamp(Row, 0, to->Count());
    // Row counts positions before the node is taken out, so its own row and the one after it both
    // mean no change. Qt's beginMoveRows refuses these two as well.
    if (from == to && (destination == row || destination == row + 1))
        return;
    // A move, unlike a removal and an insertion, lets views keep their indexes, so the node stays
    // selected and expanded. The indexes must be taken before the lists change.
    beginMoveRows(IndexOf(from), row, row, IndexOf(to), destination);
    std::unique_ptr<TNavNode> moving = std::move(from->FChildren[size_t(row)]);
    from->FChildren.erase(from->FChildren.begin() + row);
    // Taking the node out shifts what follows it. With A B C D, moving row 1 to 3 leaves A C D,
    // and inserting at 2 gives A C B D.
    const int insertAt = from == to && destination > row ? destination - 1 : destination;
    moving->FParent = to;
    moving->FRow = size_t(insertAt);
    to->FChildren.insert(to->FChildren.begin() + insertAt, std::move(moving));
    if (to != &FRoot) {
        to->FCanExpand = true;
        // From here on LoadChildren returns at once for this parent, so a caller that wants its
        // stored children there as well must load them before the move.
        to->FChildrenLoaded = true;
    }
    endMoveRows();
    if (from != &FRoot && from->FChildren.empty()) {
        from->FCanExpand = false;
        NodeChanged(from);
    }
}

bool TNavigatorModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                               const QModelIndex& destinationParent, int destinationChild)
{
    TNavNode* parent = nodeOrRoot(sourceParent);
    // Takes one row within one parent and repeats the no-change test of MoveNode, so that true is
    // returned only for a move that takes place.
    if (sourceParent != destinationParent || count != 1 || sourceRow < 0 || sourceRow >= parent->Count() ||
        destinationChild < 0 || destinationChild > parent->Count() || destinationChild == sourceRow ||
        destinationChild == sourceRow + 1)
        return false;
    MoveNode(parent->ChildAt(sourceRow), parent == &FRoot ? nullptr : parent, destinationChild);
    return true;
}

// ---- TNavigatorDelegate

TNavigatorDelegate::TNavigatorDelegate(TNavigatorTree* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}

// Painting, hit testing and the editor's position all use this layout, so they cannot drift apart.
// With the row starting at 0 and both pictures 16 wide, the marker is at 2, the picture at 20 and
// the caption at 40; without the marker the picture moves to 2 and the caption to 22. A part that
// is absent stays an empty rectangle, which contains no point.
TNavRowParts TNavigatorDelegate::RowParts(const QRect& Rect, const QModelIndex& Index) const
{
    TNavRowParts parts;
    const TNavNode* node = FTree->NodeAt(Index);
    int x = Rect.left() + 2;
    const int middle = Rect.center().y();
    if (!Index.data(kStateImageRole).value<QIcon>().isNull()) {
        parts.StateImage = QRect(x, middle - 8, 16, 16);
        x += 18;
    }
    if (!Index.data(Qt::DecorationRole).value<QIcon>().isNull()) {
        const TNavNodeData* record = node ? node->Data() : nullptr;
        // A missing or zero size counts as 16, and a larger one is cut to 44.
        const int width = record && record->ImageWidth > 0 ? std::min(record->ImageWidth, 44) : 16;
        const int height = record && record->ImageHeight > 0 ? std::min(record->ImageHeight, 44) : 16;
        parts.Image = QRect(x, middle - height / 2, width, height);
        x += width + 4;
    }
    const QFontMetrics metrics(Index.data(Qt::FontRole).value<QFont>());
    parts.Caption = QRect(x, Rect.top(), metrics.horizontalAdvance(Index.data(Qt::DisplayRole).toString()) + 4,
                          Rect.height());
    return parts;
}

void TNavigatorDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    TNavNode* node = FTree->NodeAt(Index);
    if (!node)
        return;
    Painter->save();
    // Runs before anything else is drawn, or the background would cover it. What the handler
    // changes on the painter is undone by the restore at the end.
    if (TNavigatorHandlers* handlers = FTree->Handlers())
        handlers->vstPlannersTreeBeforeCellPaint(FTree, node, *Painter, Option.rect);

    const bool selected = Option.state & QStyle::State_Selected;
    const QFont font = Index.data(Qt::FontRole).value<QFont>();
    const QString caption = Index.data(Qt::DisplayRole).toString();
    const QString staticText = Index.data(kStaticTextRole).toString();
    const TNavRowParts parts = RowParts(Option.rect, Index);

    if (!parts.StateImage.isEmpty())
        Index.data(kStateImageRole).value<QIcon>().paint(Painter, parts.StateImage);
    if (!parts.Image.isEmpty())
        Index.data(Qt::DecorationRole).value<QIcon>().paint(Painter, parts.Image);
    const QRect captionRect = parts.Caption;
    // Only the caption is highlighted, not the whole row, and the highlight's text colour replaces
    // the one the handler chose.
    if (selected) {
        Painter->fillRect(captionRect, Option.palette.color(QPalette::Highlight));
        Painter->setPen(Option.palette.color(QPalette::HighlightedText));
    } else {
        Painter->setPen(Index.data(Qt::ForegroundRole).value<QColor>());
    }
    Painter->setFont(font);
    Painter->drawText(captionRect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
    if (!staticText.isEmpty()) {
        // The caption's font may have been changed by the handler; the static text goes back to
        // the tree's own.
        Painter->setFont(FTree->font());
        Painter->setPen(Index.data(kStaticTextColorRole).value<QColor>());
        const QRect rest(captionRect.right() + 4, Option.rect.top(), Option.rect.right() - captionRect.right() - 4,
                         Option.rect.height());
        Painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, staticText);
    }
    if (Option.state & QStyle::State_HasFocus) {
        Painter->setPen(QPen(Option.palette.color(QPalette::Text), 1, Qt::DotLine));
        Painter->setBrush(Qt::NoBrush);
        // One pixel less to the right and below, because drawRect draws its outline just past the
        // rectangle's size.
        Painter->drawRect(captionRect.adjusted(0, 0, -1, -1));
    }
    Painter->restore();
}

QWidget* TNavigatorDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                                          const QModelIndex& Index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    // Remembered for NodeEditor, which hands it out only while the view is editing.
    FEditor = editor;
    return editor;
}

void TNavigatorDelegate::updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                                              const QModelIndex& Index) const
{
    const TNavRowParts parts = RowParts(Option.rect, Index);
    // At least 120 pixels wide: with the caption at 40 and the row ending at 130 only 90 would be
    // left, so the editor reaches past the row.
    Editor->setGeometry(QRect(parts.Caption.left(), Option.rect.top(),
                              std::max(Option.rect.right() - parts.Caption.left(), 120), Option.rect.height()));
}

QSize TNavigatorDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const QFont font = Index.data(Qt::FontRole).value<QFont>();
    const QFontMetrics metrics(font);
    const QFontMetrics plain(FTree->font());
    // The 42 pixels for margin, marker and picture are reserved whether or not they are shown. A
    // caption of 50 and a static text of 30 give 42 + 50 + 8 + 30 = 130.
    int width = 4 + 18 + 20 + metrics.horizontalAdvance(Index.data(Qt::DisplayRole).toString()) + 8 +
                plain.horizontalAdvance(Index.data(kStaticTextRole).toString());
    const QVariant height = Index.data(Qt::SizeHintRole);
    return QSize(width, height.isValid() ? height.toSize().height() : QStyledItemDelegate::sizeHint(Option, Index).height());
}

// ---- TNavigatorTree

TNavigatorTree::TNavigatorTree(int SectionCode, QWidget* Parent, TNavigatorHandlers* Handlers)
    : QTreeView(Parent), FSectionCode(SectionCode), FHandlers(Handlers ? Handlers : NavigatorHandlers())
{
    FModel = new TNavigatorModel(this);
    // Creates the selection model that the connection below listens to; setting another model
    // later would leave that connection on the old one.
    setModel(FModel);
    FDelegate = new TNavigatorDelegate(this);
    setItemDelegate(FDelegate);
    setHeaderHidden(true);
    // Heights are measured per node, so the view must not take the first row's height for all.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Without tracking, moves would arrive only while a button is held, and the handler could not
    // react to mere hovering.
    setMouseTracking(true);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(true);
    // Follows the current index rather than the selection; when there is no current node the
    // handler gets null.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (FHandlers)
            FHandlers->vstPlannersTreeChange(this, NodeAt(current));
    });
    // A view not laid out yet only notes an expansion; the level is read
    // here so the children are there at once.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (TNavNode* node = NodeAt(index))
            FModel->LoadChildren(node);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (FHandlers)
            if (TNavNode* node = NodeAt(index))
                FHandlers->vstPlannersTreeCollapsed(this, node);
    });
}

TNavigatorTree::~TNavigatorTree() = default;

void TNavigatorTree::SetImageLists(TVelmPngImageList* Images, TVelmPngImageList* StateImages)
{
    FImages = Images;
    FStateImages = StateImages;
    viewport()->update();
}

TNavNode* TNavigatorTree::FocusedNode() const { return NodeAt(currentIndex()); }

std::vector<TNavNode*> TNavigatorTree::SelectedNodes() const
{
    std::vector<TNavNode*> nodes;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TNavNode* node = NodeAt(index))
            nodes.push_back(node);
    return nodes;
}

bool TNavigatorTree::IsExpanded(const TNavNode* Node) const
{
    const QModelIndex index = IndexOf(Node);
    return index.isValid() && isExpanded(index);
}

void TNavigatorTree::SetExpanded(TNavNode* Node, bool Expanded)
{
    const QModelIndex index = IndexOf(Node);
    if (!index.isValid())
        return;
    if (Expanded) {
        // Not left to the expanded signal, which does not come when the view already holds the
        // node as expanded, as it may after ResetAndExpand.
        FModel->LoadChildren(Node);
        expand(index);
    } else {
        collapse(index);
    }
}

void TNavigatorTree::FocusAndSelect(TNavNode* Node)
{
    // Comes before the validity check, so a null node clears the selection. The current index
    // stays, and FocusedNode still returns the old node then.
    selectionModel()->clearSelection();
    const QModelIndex index = IndexOf(Node);
    if (!index.isValid())
        return;
    // Stops below the hidden root, the one node without a parent, since it has no row to expand.
    for (const TNavNode* up = Node->Parent(); up && up->Parent(); up = up->Parent())
        expand(IndexOf(up));
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    // Reaches the change handler through currentChanged, which does not fire when the node was
    // current already.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TNavigatorTree::BeginUpdate()
{
    // Calls may nest: only the outermost pair switches painting, and a surplus EndUpdate is
    // ignored rather than taking the count below zero.
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TNavigatorTree::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        setUpdatesEnabled(true);
}

TNavHitPart TNavigatorTree::HitTest(const QPoint& Point, TNavNode** Node) const
{
    const QModelIndex index = indexAt(Point);
    TNavNode* node = NodeAt(index);
    if (Node)
        *Node = node;
    if (!node)
        return TNavHitPart::None;
    // The parts are computed from the row's rectangle on screen, so Point must be in viewport
    // pixels.
    const TNavRowParts parts = FDelegate->RowParts(visualRect(index), index);
    if (parts.StateImage.contains(Point))
        return TNavHitPart::StateImage;
    if (parts.Image.contains(Point))
        return TNavHitPart::Image;
    if (parts.Caption.contains(Point))
        return TNavHitPart::Caption;
    return TNavHitPart::Other;
}

TNavNode* TNavigatorTree::DropTargetAt(const QPoint& Point, TNavDropMode& Mode) const
{
    const QModelIndex index = indexAt(Point);
    TNavNode* node = NodeAt(index);
    Mode = TNavDropMode::On;
    if (!node)
        return nullptr;
    const QRect rect = visualRect(index);
    // A quarter of the row at each end, but at least 2 pixels. In a row 20 high starting at 0, y 0
    // to 4 is Above, 5 to 14 is On and 15 to 19 is Below.
    const int margin = std::max(2, rect.height() / 4);
    if (Point.y() < rect.top() + margin)
        Mode = TNavDropMode::Above;
    else if (Point.y() > rect.bottom() - margin)
        Mode = TNavDropMode::Below;
    return node;
}

bool TNavigatorTree::EditNode(TNavNode* Node)
{
    const QModelIndex index = IndexOf(Node);
    // Asking the flags puts the question to the editing handler, so an edit started by program
    // obeys the same rule as one started by the user.
    if (!index.isValid() || !(FModel->flags(index) & Qt::ItemIsEditable))
        return false;
    scrollTo(index);
    // The trigger must be among those set in the constructor, or the view would not open the
    // editor.
    return QTreeView::edit(index, QAbstractItemView::EditKeyPressed, nullptr);
}

QWidget* TNavigatorTree::NodeEditor() const
{
    return state() == QAbstractItemView::EditingState ? FDelegate->Editor() : nullptr;
}

bool TNavigatorTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the flag marker or the picture is theirs, not the caption's.
    if (trigger == QAbstractItemView::SelectedClicked && event && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (HitTest(mouse->position().toPoint()) != TNavHitPart::Caption)
            return false;
    }
    return QTreeView::edit(index, trigger, event);
}

void TNavigatorTree::startDrag(Qt::DropActions)
{
    // The drag always moves the focused node.
    TNavNode* node = FocusedNode();
    bool allowed = false;
    if (node && FHandlers)
        FHandlers->vstPlannersTreeDragAllowed(this, node, allowed);
    if (!allowed)
        return;
    TNavDragItems items;
    items.Source = TNavDragSource::Tree;
    items.TreeId = NavTreeId(this);
    // A node without a record still drags, with an empty id list.
    if (const TNavNodeData* data = node->Data())
        items.Ids = {data->Id};
    // The base method is not called, because after a move it removes the dragged row from the
    // model itself; here the drop handler carries out the move.
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeNavDragData(items));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

bool TNavigatorTree::acceptDrag(const QMimeData* Data, const QPoint& Point)
{
    // Cleared first, so a refused position leaves no mark behind.
    FDropTarget = nullptr;
    const std::optional<TNavDragItems> items = ReadNavDragData(Data);
    if (!items || !FHandlers)
        return false;
    TNavDropMode mode = TNavDropMode::On;
    TNavNode* target = DropTargetAt(Point, mode);
    bool accept = false;
    FHandlers->vstPlannersTreeDragOver(this, *items, mode, target, accept);
    if (accept) {
        FDropTarget = target;
        FDropMode = mode;
    }
    return accept;
}

void TNavigatorTree::dragEnterEvent(QDragEnterEvent* event)
{
    // A widget that ignores the enter event gets no move events for that drag, so foreign data is
    // turned away once and for all here.
    if (!ReadNavDragData(event->mimeData())) {
        event->ignore();
        return;
    }
    // Whether a position takes it is asked as the drag moves.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TNavigatorTree::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint point = event->position().toPoint();
    const bool accept = acceptDrag(event->mimeData(), point);
    // Repainted on refusal too, to wipe the mark of the position accepted before.
    viewport()->update();
    if (accept) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TNavigatorTree::dragLeaveEvent(QDragLeaveEvent* event)
{
    FDropTarget = nullptr;
    viewport()->update();
    event->accept();
}

void TNavigatorTree::dropEvent(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    const std::optional<TNavDragItems> items = ReadNavDragData(event->mimeData());
    // Asked again for the exact drop point, which may differ from the last move event's. It
    // answers false without handlers, which is what makes the unguarded call at the end valid.
    const bool accept = acceptDrag(event->mimeData(), point);
    TNavNode* target = FDropTarget;
    const TNavDropMode mode = FDropMode;
    // Cleared before the handler runs: the drop may remove or reload nodes, and a later paint
    // would follow a dead pointer.
    FDropTarget = nullptr;
    viewport()->update();
    if (!accept || !items) {
        event->ignore();
        return;
    }
    // Every drop moves, whatever effect the user chose.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    FHandlers->vstPlannersTreeDragDrop(this, *items, mode, target);
}

void TNavigatorTree::keyReleaseEvent(QKeyEvent* event)
{
    // A copy, because the handler gets it by reference and may set it to 0, which keeps the key
    // from the base class.
    int key = event->key();
    if (FHandlers)
        FHandlers->vstPlannersTreeKeyUp(this, key, event->modifiers());
    if (key == 0) {
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

void TNavigatorTree::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    if (FHandlers) {
        const QPoint point = event->position().toPoint();
        FHandlers->vstPlannersTreeMouseMove(this, event->buttons(), point.x(), point.y());
    }
}

void TNavigatorTree::mouseReleaseEvent(QMouseEvent* event)
{
    // The view deals with the click first, so the handler sees the selection as the view left it.
    QTreeView::mouseReleaseEvent(event);
    if (FHandlers) {
        const QPoint point = event->position().toPoint();
        FHandlers->vstPlannersTreeMouseUp(this, event->button(), event->modifiers(), point.x(), point.y());
    }
}

void TNavigatorTree::paintEvent(QPaintEvent* event)
{
    // The base class opens its own painter on the viewport, and two may not be active at once, so
    // the mark is drawn afterwards and lies on top of the rows.
    QTreeView::paintEvent(event);
    const QModelIndex index = IndexOf(FDropTarget);
    if (!index.isValid())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    const QRect rect = visualRect(index);
    switch (FDropMode) {
    case TNavDropMode::Above: painter.drawLine(rect.topLeft(), rect.topRight()); break;
    case TNavDropMode::Below: painter.drawLine(rect.bottomLeft(), rect.bottomRight()); break;
    case TNavDropMode::On: painter.drawRect(rect.adjusted(0, 0, -1, -1)); break;
    }
}

TNavNode* WalkNavigatorNodes(TNavigatorTree& Tree, bool Load, const std::function<bool(TNavNode*)>& Visit)
{
    TNavigatorModel& model = *Tree.Model();
    // Depth first, by position, so a level loaded on the way is visited too.
    std::function<TNavNode*(TNavNode*)> walk = [&](TNavNode* node) -> TNavNode* {
        // Visited before its children are read, so a match costs no load of its own level. Visit
        // must not remove the node, which is used again below.
        if (Visit(node))
            return node;
        // With Load set, a walk that finds nothing reads the whole tree through the handlers;
        // without it only the levels already read are searched.
        if (Load)
            model.LoadChildren(node);
        for (int i = 0; i < node->Count(); ++i)
            if (TNavNode* found = walk(node->ChildAt(i)))
                return found;
        return nullptr;
    };
    for (int i = 0; i < model.RootCount(); ++i)
        if (TNavNode* found = walk(model.RootAt(i)))
            return found;
    return nullptr;
}
