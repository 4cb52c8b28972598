// The navigator tree, its model and its delegate (see navigator_tree.h).
#include "app/navigator/navigator_tree.h"

#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_handlers.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace {

TNavigatorHandlers* gHandlers = nullptr;

} // namespace

void SetNavigatorHandlers(TNavigatorHandlers* Handlers) { gHandlers = Handlers; }
TNavigatorHandlers* NavigatorHandlers() { return gHandlers; }

// ---- TNavNode

int TNavNode::Row() const
{
    if (!FParent)
        return 0;
    const auto& siblings = FParent->FChildren;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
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
    if (!FHasData)
        return std::nullopt;
    return FData.Id;
}

bool TNavNode::Expanded() const { return FModel->Tree()->IsExpanded(this); }

void TNavNode::ResetAndExpand()
{
    FModel->ResetNode(this);
    FModel->InitNode(this);
    FModel->Tree()->SetExpanded(this, true);
}

// ---- TNavigatorModel

TNavigatorModel::TNavigatorModel(TNavigatorTree* Tree) : QAbstractItemModel(Tree), FTree(Tree), FRoot(this, nullptr)
{
    FRoot.FInitialized = FRoot.FChildrenLoaded = true;
}

TNavigatorModel::~TNavigatorModel() = default;

TNavNode* TNavigatorModel::NodeOf(const QModelIndex& Index) const
{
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
    if (!Node || Node == &FRoot)
        return {};
    return createIndex(Node->Row(), 0, const_cast<TNavNode*>(Node));
}

void TNavigatorModel::Clear()
{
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
    if (FLoading == parent) {
        // Announced with the whole level.
        parent->FChildren.push_back(std::move(node));
        return made;
    }
    const int row = parent->Count();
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
    if (Node->Count() > 0) {
        beginRemoveRows(IndexOf(Node), 0, Node->Count() - 1);
        Node->FChildren.clear();
        endRemoveRows();
    }
    Node->FChildrenLoaded = false;
    Node->FInitialized = false;
    Node->FCanExpand = false;
}

void TNavigatorModel::InitNode(TNavNode* Node)
{
    if (!Node || Node->FInitialized)
        return;
    Node->FInitialized = true;
    if (TNavigatorHandlers* handlers = FTree->Handlers())
        handlers->vstPlannersTreeInitNode(FTree, Node);
}

void TNavigatorModel::LoadChildren(TNavNode* Node)
{
    TNavNode* node = Node ? Node : &FRoot;
    InitNode(node);
    if (node->FChildrenLoaded)
        return;
    node->FChildrenLoaded = true;
    TNavigatorHandlers* handlers = FTree->Handlers();
    if (!handlers)
        return;
    std::vector<std::unique_ptr<TNavNode>> existing = std::move(node->FChildren);
    node->FChildren.clear();
    TNavNode* outer = FLoading;
    FLoading = node;
    try {
        handlers->vstPlannersTreeInitChildren(FTree, node);
    } catch (...) {
        FLoading = outer;
        node->FChildren = std::move(existing);
        throw;
    }
    FLoading = outer;
    std::vector<std::unique_ptr<TNavNode>> loaded = std::move(node->FChildren);
    node->FChildren = std::move(existing);
    if (loaded.empty()) {
        if (node->FChildren.empty() && node != &FRoot) {
            node->FCanExpand = false;
            NodeChanged(node);
        }
        return;
    }
    std::stable_sort(loaded.begin(), loaded.end(), [&](const auto& a, const auto& b) {
        return handlers->vstPlannersTreeCompareNodes(FTree, a.get(), b.get()) < 0;
    });
    const int first = node->Count();
    beginInsertRows(IndexOf(node), first, first + int(loaded.size()) - 1);
    for (auto& child : loaded)
        node->FChildren.push_back(std::move(child));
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
    parent->FChildren.erase(parent->FChildren.begin() + row);
    endRemoveRows();
}

void TNavigatorModel::NodeChanged(TNavNode* Node)
{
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
    const_cast<TNavigatorModel*>(this)->InitNode(node);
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
    case Qt::DisplayRole:
    case kStaticTextRole: {
        QString text;
        if (handlers)
            handlers->vstPlannersTreeGetText(FTree, node, role == kStaticTextRole, text);
        else if (record && role == Qt::DisplayRole)
            text = record->Name;
        return text;
    }
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case kStaticTextColorRole: {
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
        if (image < 0 || image >= list->Count())
            return {};
        return list->Icon(image);
    }
    case Qt::SizeHintRole: {
        if (!handlers)
            return {};
        const QFont font = data(index, Qt::FontRole).value<QFont>();
        return QSize(-1, handlers->vstPlannersTreeMeasureItem(FTree, node, font));
    }
    default:
        return {};
    }
}

Qt::ItemFlags TNavigatorModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- TNavigatorDelegate

TNavigatorDelegate::TNavigatorDelegate(TNavigatorTree* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}

void TNavigatorDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    TNavNode* node = FTree->NodeAt(Index);
    if (!node)
        return;
    Painter->save();
    if (TNavigatorHandlers* handlers = FTree->Handlers())
        handlers->vstPlannersTreeBeforeCellPaint(FTree, node, *Painter, Option.rect);

    const bool selected = Option.state & QStyle::State_Selected;
    const QFont font = Index.data(Qt::FontRole).value<QFont>();
    const QFontMetrics metrics(font);
    const QString caption = Index.data(Qt::DisplayRole).toString();
    const QString staticText = Index.data(kStaticTextRole).toString();
    int x = Option.rect.left() + 2;
    const int middle = Option.rect.center().y();

    const QIcon flag = Index.data(kStateImageRole).value<QIcon>();
    if (!flag.isNull()) {
        flag.paint(Painter, QRect(x, middle - 8, 16, 16));
        x += 18;
    }
    const QIcon picture = Index.data(Qt::DecorationRole).value<QIcon>();
    if (!picture.isNull()) {
        const TNavNodeData* record = node->Data();
        const int width = record && record->ImageWidth > 0 ? std::min(record->ImageWidth, 44) : 16;
        const int height = record && record->ImageHeight > 0 ? std::min(record->ImageHeight, 44) : 16;
        picture.paint(Painter, QRect(x, middle - height / 2, width, height));
        x += width + 4;
    }
    const QRect captionRect(x, Option.rect.top(), metrics.horizontalAdvance(caption) + 4, Option.rect.height());
    if (selected) {
        Painter->fillRect(captionRect, Option.palette.color(QPalette::Highlight));
        Painter->setPen(Option.palette.color(QPalette::HighlightedText));
    } else {
        Painter->setPen(Index.data(Qt::ForegroundRole).value<QColor>());
    }
    Painter->setFont(font);
    Painter->drawText(captionRect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
    if (!staticText.isEmpty()) {
        Painter->setFont(FTree->font());
        Painter->setPen(Index.data(kStaticTextColorRole).value<QColor>());
        const QRect rest(captionRect.right() + 4, Option.rect.top(), Option.rect.right() - captionRect.right() - 4,
                         Option.rect.height());
        Painter->drawText(rest, Qt::AlignVCenter | Qt::AlignLeft, staticText);
    }
    if (Option.state & QStyle::State_HasFocus) {
        Painter->setPen(QPen(Option.palette.color(QPalette::Text), 1, Qt::DotLine));
        Painter->setBrush(Qt::NoBrush);
        Painter->drawRect(captionRect.adjusted(0, 0, -1, -1));
    }
    Painter->restore();
}

QSize TNavigatorDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const QFont font = Index.data(Qt::FontRole).value<QFont>();
    const QFontMetrics metrics(font);
    const QFontMetrics plain(FTree->font());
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
    setModel(FModel);
    setItemDelegate(new TNavigatorDelegate(this));
    setHeaderHidden(true);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    header()->setStretchLastSection(true);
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
        FModel->LoadChildren(Node);
        expand(index);
    } else {
        collapse(index);
    }
}

void TNavigatorTree::FocusAndSelect(TNavNode* Node)
{
    selectionModel()->clearSelection();
    const QModelIndex index = IndexOf(Node);
    if (!index.isValid())
        return;
    for (const TNavNode* up = Node->Parent(); up && up->Parent(); up = up->Parent())
        expand(IndexOf(up));
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TNavigatorTree::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TNavigatorTree::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        setUpdatesEnabled(true);
}

TNavNode* WalkNavigatorNodes(TNavigatorTree& Tree, bool Load, const std::function<bool(TNavNode*)>& Visit)
{
    TNavigatorModel& model = *Tree.Model();
    // Depth first, by position, so a level loaded on the way is visited too.
    std::function<TNavNode*(TNavNode*)> walk = [&](TNavNode* node) -> TNavNode* {
        if (Visit(node))
            return node;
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
