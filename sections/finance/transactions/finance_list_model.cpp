// The transaction list's model (see finance_list_model.h).
#include "sections/finance/transactions/finance_list_model.h"

#include "app/navigator/navigator_drag.h"

#include "app/navigator/item_roles.h"
#include "engine/collation/collation.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "sections/finance/frame/rating_bands.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSize>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// Holds the loaded transactions as a tree of at most two levels and answers Qt's questions about
// it. Load builds the group rows, sums, running balances and totals in one pass, Sort reorders the
// nodes in place, and both end in renumber, which refreshes the row numbers and parents that
// IndexOf, parent and OrderOf trust. Text runs from ValueText (the bare value) through CellText
// (visibility and trailing blank) to data. Lookups must be set before Load or the first shown
// cell, because a name is kept in its node once asked for.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

// The position in this table is the column number that the switches below, the group column and
// the delegate use, so an entry added in the middle would shift the meaning of the later numbers.
const std::array<TFinanceColumnInfo, kFinanceColumnCount> kColumns{{
    {"Flag Marker", true, kLeft, 20},
    {"Reference", true, kLeft, 90},
    {"Resource Name", true, kLeft, 110},
    {"Contact Name", true, kLeft, 130},
    {"Description", true, kLeft, 160},
    {"Date", true, kLeft, 90},
    {"Quantity", true, kRight, 60},
    {"Net", true, kRight, 80},
    {"Tax", true, kRight, 80},
    {"Gross", true, kRight, 80},
    {"Importance", true, kCentre, 80},
    {"Date 1", false, kLeft, 90},
    {"Date 2", false, kLeft, 90},
    {"Date 3", false, kLeft, 90},
    {"Amount Paid", false, kRight, 80},
    {"Amt Outstanding", false, kRight, 80},
    {"Amount 3", false, kRight, 80},
    {"Text 1", false, kLeft, 90},
    {"Text 2", false, kLeft, 90},
    {"Text 3", false, kLeft, 90},
    {"Type", false, kLeft, 90},
    {"Net Balance", true, kRight, 90},
    {"Tax Balance", true, kRight, 90},
    {"Gross Balance", true, kRight, 90},
    {"Unit Cost", true, kRight, 80},
    {"Deposit (CR)", true, kLeft, 90},
    {"Withdrawal (DB)", true, kLeft, 90},
    {"Balance", true, kLeft, 90},
    {"Payee", true, kLeft, 110},
}};

enum class TColumnOrder { Text, Date, Amount, Importance, None };

TColumnOrder orderOf(int Column)
{
    switch (Column) {
    case 0: case 1: case 2: case 3: case 4: case 17: case 18: case 19: case 20: case 28: return TColumnOrder::Text;
    case 5: case 11: case 12: case 13: return TColumnOrder::Date;
    case 10: return TColumnOrder::Importance;
    // Running balances depend on the load order, so these columns have no order of their own: they
    // compare equal and the stable sort leaves the rows where they are.
    case 21: case 22: case 23: case 27: return TColumnOrder::None;
    // Columns 25 and 26 land here and so sort by the signed gross, although each shows just one
    // sign.
    default: return TColumnOrder::Amount;
    }
}

// The columns whose group row shows its own sum or mean.
bool isGroupSumColumn(int Column)
{
    return (Column >= 6 && Column <= 10) || (Column >= 14 && Column <= 16) || (Column >= 25 && Column <= 27);
}

int compareValues(long double A, long double B) { return A < B ? -1 : (A > B ? 1 : 0); }

int compareTexts(const QString& A, const QString& B)
{
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(A.utf16()), int32_t(A.size()),
                             reinterpret_cast<const char16_t*>(B.utf16()), int32_t(B.size()), true);
}

double dateOf(const TFinanceListNode& Node, int Column)
{
    // Valid for columns 5 and 11 to 13 alone: column 12 reads CustomDate[1], and other numbers
    // would index outside the array.
    return Column == 5 ? Node.TransDate : Node.CustomDate[size_t(Column - 11)];
}

}  // namespace

const TFinanceColumnInfo& FinanceColumnInfo(int Column)
{
    return kColumns[size_t(std::clamp(Column, 0, kFinanceColumnCount - 1))];
}

TFinanceListModel::TFinanceListModel(QObject* Parent) : QAbstractItemModel(Parent) {}

TFinanceListModel::~TFinanceListModel() = default;

// ---- Names, looked up once per node

QString TFinanceListModel::flagName(TFinanceListNode& Node) const
{
    // There is no loaded mark for flags: a name that came with the row is kept, and an id whose
    // lookup gives an empty text is asked again at the next call.
    if (Node.FlagName.isEmpty() && Node.FlagId > 0 && Lookups.FlagName)
        Node.FlagName = Lookups.FlagName(Node.FlagId);
    return Node.FlagName;
}

QString TFinanceListModel::resourceName(TFinanceListNode& Node) const
{
    // The mark, not the text, tells whether the name was asked for, so a resource without a name
    // is looked up once. It is set even when the id is below 1 or there is no lookup function,
    // which fixes the name as empty from then on.
    if (!Node.ResourceNameLoaded) {
        Node.ResourceName = Node.ResourceId >= 1 && Lookups.ResourceName ? Lookups.ResourceName(Node.ResourceId)
                                                                        : QString();
        Node.ResourceNameLoaded = true;
    }
    return Node.ResourceName;
}

QString TFinanceListModel::contactName(TFinanceListNode& Node) const
{
    if (!Node.ContactNameLoaded) {
        Node.ContactName = Node.ContactId >= 1 && Lookups.ContactName ? Lookups.ContactName(Node.ContactId)
                                                                     : QString();
        Node.ContactNameLoaded = true;
    }
    return Node.ContactName;
}

QString TFinanceListModel::typeName(TFinanceListNode& Node) const
{
    if (!Node.TypeNameLoaded) {
        Node.TypeName = Node.TransType > 0 && Lookups.TypeName ? Lookups.TypeName(Node.TransType) : QString();
        Node.TypeNameLoaded = true;
    }
    return Node.TypeName;
}

// ---- Texts

long double TFinanceListModel::AmountOf(const TFinanceListNode& Node, int Column)
{
    switch (Column) {
    case 6: return Node.Quantity;
    case 7: return Node.Net;
    case 8: return Node.Tax;
    case 9: case 25: case 26: return Node.Gross;
    case 10: return Node.Importance;
    case 14: case 15: case 16: return Node.CustomAmount[size_t(Column - 14)];
    case 21: return Node.NetBalance;
    case 22: return Node.TaxBalance;
    case 23: case 27: return Node.GrossBalance;
    case 24: return Node.UnitCost;
    default: return 0;
    }
}

bool TFinanceListModel::IsAlertColumn(int Column)
{
    switch (Column) {
    case 7: case 8: case 9: case 14: case 15: case 16: case 21: case 22: case 23: case 27: return true;
    default: return false;
    }
}

QString TFinanceListModel::ValueText(TFinanceListNode& Node, int Column) const
{
    switch (Column) {
    case 0: return flagName(Node);
    case 1: return Node.TransactionRef;
    case 2: return resourceName(Node);
    case 3: return contactName(Node);
    case 4: return Node.Description;
    case 5: case 11: case 12: case 13: return DateTimeToDisplayText(dateOf(Node, Column));
    case 6: return GeneralNumberText(Node.Quantity, Locale);
    case 10: return Node.Importance >= 0 ? QString::number(Node.Importance) + QLatin1Char('%') : QString();
    case 17: case 18: case 19: return Node.CustomText[size_t(Column - 17)];
    case 20: return typeName(Node);
    // On a group row the sign is that of the sum: rows of 100 and -30 show 70 as a deposit and no
    // withdrawal. A gross of 0 shows in neither column.
    case 25: return Node.Gross > 0 ? MoneyText(Node.Gross, Locale) : QString();
    case 26: return Node.Gross < 0 ? MoneyText(Node.Gross, Locale) : QString();
    case 28: return Node.ItemReference;
    default: return MoneyText(AmountOf(Node, Column), Locale);
    }
}

bool TFinanceListModel::ShowsCell(const TFinanceListNode& Node, int Column) const
{
    // A group row shows its own column and the summed ones; the rows under it leave the group
    // column blank, as its value already stands above them.
    if (Node.IsGroup())
        return Column == FGroupColumn || isGroupSumColumn(Column);
    return FGroupColumn < 0 || Column != FGroupColumn;
}

QString TFinanceListModel::CellText(TFinanceListNode& Node, int Column) const
{
    if (!ShowsCell(Node, Column))
        return {};
    const QString value = ValueText(Node, Column);
    // The cells shown only for some values (a deposit, a withdrawal, an
    // importance) stay empty otherwise.
    if (value.isEmpty() && (Column == 10 || Column == 25 || Column == 26))
        return {};
    return value + QLatin1Char(' ');
}

QString TFinanceListModel::GroupKeyOf(TFinanceListNode& Row, int Column) const
{
    // ValueText is empty below 0, so the number is used directly and a row of -1 gets the key -1%.
    // For the other columns the key is the shown text, so amounts that are formatted alike fall
    // into one group.
    if (Column == kFinanceImportanceColumn)
        return QString::number(Row.Importance) + QLatin1Char('%');
    return ValueText(Row, Column);
}

QString TFinanceListModel::StaticText(const TFinanceListNode& Node) const
{
    if (!Node.IsGroup())
        return {};
    const std::size_t n = Node.Children.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" transaction") : QStringLiteral(" transactions"));
}

// ---- Loading

void TFinanceListModel::Clear()
{
    // FInOrder holds bare pointers into the nodes FTop owns, so the two are emptied together
    // inside the reset. The group column stays as it was.
    beginResetModel();
    FTop.clear();
    FInOrder.clear();
    FTotals = {};
    endResetModel();
}

void TFinanceListModel::Load(std::vector<std::unique_ptr<TFinanceListNode>> Rows, int GroupColumn, TLedgerKind Kind)
{
    beginResetModel();
    FTop.clear();
    FTotals = {};
    FGroupColumn = GroupColumn >= 0 && GroupColumn < kFinanceGroupableColumns ? GroupColumn : -1;
    const bool banking = Kind == TLedgerKind::Banking;
    FLedgerFinanceType = LedgerFinanceType(Kind);
    // Groups are found by the key they were made with.
    QHash<QString, TFinanceListNode*> groups;
    FTop.reserve(FGroupColumn < 0 ? Rows.size() : 0);
    for (std::unique_ptr<TFinanceListNode>& row : Rows) {
        TFinanceListNode* group = nullptr;
        if (FGroupColumn >= 0) {
            if (FGroupColumn == 2 && !row->ResourceNameLoaded && row->ResourceId >= 1) {
                row->ResourceName = Lookups.ResourceName ? Lookups.ResourceName(row->ResourceId) : QString();
                row->ResourceNameLoaded = true;
            }
            if (FGroupColumn == 3 && !row->ContactNameLoaded && row->ContactId >= 1) {
                row->ContactName = Lookups.ContactName ? Lookups.ContactName(row->ContactId) : QString();
                row->ContactNameLoaded = true;
            }
            const QString key = GroupKeyOf(*row, FGroupColumn);
            group = groups.value(key);
            if (!group) {
                auto made = std::make_unique<TFinanceListNode>();
                made->Id = kFinanceGroupRowId;
                // The group takes the first row's fields, so ValueText and compareColumn can treat
                // it like a row when they handle the group column.
                made->FolderId = row->FolderId;
                made->Description = row->Description;
                made->TransactionRef = row->TransactionRef;
                made->CustomText = row->CustomText;
                made->ItemReference = row->ItemReference;
                made->FinanceType = row->FinanceType;
                made->TransType = row->TransType;
                made->TransDate = row->TransDate;
                made->CustomDate = row->CustomDate;
                made->FlagId = row->FlagId;
                made->FlagImageIndex = row->FlagImageIndex;
                if (FGroupColumn == 2)
                    made->ResourceName = row->ResourceName;
                if (FGroupColumn == 3)
                    made->ContactName = row->ContactName;
                // The group row has no resource or contact id; unmarked, the first lookup would
                // replace the copied name with an empty one.
                made->ResourceNameLoaded = made->ContactNameLoaded = true;
                made->GroupKey = key;
                // Sorting uses this fixed amount: three rows of 50 make a group whose net grows to
                // 150 but which keeps its place as 50.
                made->GroupValue = AmountOf(*row, FGroupColumn);
                // The node's address survives the move into FTop and later growth of that vector,
                // so group and the hash may keep it.
                group = made.get();
                groups.insert(key, group);
                FTop.push_back(std::move(made));
            }
        }
        TFinanceTotals& t = FTotals;
        ++t.Count;
        t.Gross += row->Gross;
        t.Tax += row->Tax;
        t.Net += row->Net;
        for (std::size_t n = 0; n < 3; ++n)
            t.Amounts[n] += row->CustomAmount[n];
        ++t.StripCount;
        // Banking splits the gross by sign: 100, -30 and 50 give deposits 150, withdrawals -30 and
        // balance 120. The other kinds show the plain totals.
        if (banking) {
            (row->Gross > 0 ? t.Strip[0] : t.Strip[1]) += row->Gross;
            t.Strip[2] = t.Strip[0] + t.Strip[1];
        } else {
            t.Strip = {t.Net, t.Tax, t.Gross};
        }
        // Taken after the row was added, so the balance includes the row itself: 100, -30 and 50
        // give 100, 70 and 120. It follows the load order across groups and is not recalculated by
        // Sort.
        row->GrossBalance = t.Gross;
        row->TaxBalance = t.Tax;
        row->NetBalance = t.Net;
        row->UnitCost = UnitCostOf(row->Net, row->Quantity);
        if (group) {
            group->Gross += row->Gross;
            group->Tax += row->Tax;
            group->Net += row->Net;
            for (std::size_t n = 0; n < 3; ++n)
                group->CustomAmount[n] += row->CustomAmount[n];
            group->Quantity += row->Quantity;
            group->ImportanceSum += row->Importance;
            if (row->Importance > 0)
                ++group->ImportanceCount;
            // Rows of 0 do not lower the mean: 50, 0 and 25 give 75 / 2, cut to 37. Without
            // counted rows it stays 0 and no division takes place.
            group->Importance = group->ImportanceCount > 0 ? group->ImportanceSum / group->ImportanceCount : 0;
            row->Parent = group;
            // The move leaves row empty, so everything read from it has to come before this line.
            group->Children.push_back(std::move(row));
        } else {
            FTop.push_back(std::move(row));
        }
    }
    renumber();
    endResetModel();
}

// Must follow each change to the order of FTop or of a group's children. It rebuilds the flat list
// and writes the positions into the nodes, from which indexes are made.
void TFinanceListModel::renumber()
{
    FInOrder.clear();
    for (std::size_t n = 0; n < FTop.size(); ++n) {
        FInOrder.push_back(FTop[n].get());
        for (const auto& child : FTop[n]->Children)
            FInOrder.push_back(child.get());
        FTop[n]->Row = int(n);
        FTop[n]->Parent = nullptr;
        for (std::size_t c = 0; c < FTop[n]->Children.size(); ++c) {
            FTop[n]->Children[c]->Row = int(c);
            FTop[n]->Children[c]->Parent = FTop[n].get();
        }
    }
}

// ---- Sorting

int TFinanceListModel::Compare(TFinanceListNode& A, TFinanceListNode& B, int Column) const
{
    if (A.IsGroup() || B.IsGroup()) {
        // Group rows by the group column: an amount's groups by the amount
        // they were made with, the others by their own fields.
        const int column = FGroupColumn;
        if (column < 0)
            return 0;
        if ((column >= 6 && column <= 10) || (column >= 14 && column <= 16))
            return compareValues(A.GroupValue, B.GroupValue);
        // Column is ignored for group rows; texts and dates work here because the group carries
        // its first row's fields.
        return compareColumn(A, B, column);
    }
    return compareColumn(A, B, Column);
}

int TFinanceListModel::compareColumn(TFinanceListNode& A, TFinanceListNode& B, int Column) const
{
    switch (orderOf(Column)) {
    case TColumnOrder::Text: return compareTexts(ValueText(A, Column), ValueText(B, Column));
    case TColumnOrder::Date: return compareValues(dateOf(A, Column), dateOf(B, Column));
    case TColumnOrder::Amount: return compareValues(AmountOf(A, Column), AmountOf(B, Column));
    case TColumnOrder::Importance: return compareValues(A.Importance, B.Importance);
    case TColumnOrder::None: return 0;
    }
    return 0;
}

void TFinanceListModel::Sort(int Column, bool Ascending)
{
    if (Column < 0 || Column >= kFinanceColumnCount)
        return;
    // Qt requires this signal before the persistent indexes are read, since views and proxies may
    // create theirs in reply to it.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<TFinanceListNode*, int>> held;
    held.reserve(size_t(before.size()));
    // NodeOf finds a node by its row number, so the nodes are fetched before the sort changes the
    // numbers. The sort moves the owning pointers, not the nodes, and the held addresses stay
    // good.
    for (const QModelIndex& index : before)
        held.emplace_back(NodeOf(index), index.column());
    const auto rowsBefore = [&](const std::unique_ptr<TFinanceListNode>& A, const std::unique_ptr<TFinanceListNode>& B) {
        const int order = Compare(*A, *B, Column);
        // Descending turns the test round instead of negating it: equal rows must compare false
        // both ways, or std::stable_sort loses its strict ordering and equal rows their order.
        return Ascending ? order < 0 : order > 0;
    };
    if (FGroupColumn >= 0) {
        // Group rows stand ascending by their key whatever the direction.
        std::stable_sort(FTop.begin(), FTop.end(), [&](const auto& A, const auto& B) {
            return Compare(*A, *B, FGroupColumn) < 0;
        });
        for (auto& group : FTop)
            std::stable_sort(group->Children.begin(), group->Children.end(), rowsBefore);
    } else {
        std::stable_sort(FTop.begin(), FTop.end(), rowsBefore);
    }
    // IndexOf reads Row and Parent from the node, so the new numbers have to be written before the
    // indexes are rebuilt.
    renumber();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, column] : held)
        after.push_back(node ? IndexOf(node, column) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TFinanceListModel::sort(int Column, Qt::SortOrder Order) { Sort(Column, Order == Qt::AscendingOrder); }

// ---- The tree

TFinanceListNode* TFinanceListModel::TopAt(int Row) const
{
    return Row >= 0 && Row < int(FTop.size()) ? FTop[size_t(Row)].get() : nullptr;
}

TFinanceListNode* TFinanceListModel::NodeOf(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.model() != this)
        return nullptr;
    // The internal pointer names the parent group, not the node: row 2 with a null pointer is
    // FTop[2], row 2 with a group's pointer is that group's Children[2].
    auto* parent = static_cast<TFinanceListNode*>(Index.internalPointer());
    if (!parent)
        return TopAt(Index.row());
    return Index.row() >= 0 && Index.row() < int(parent->Children.size()) ? parent->Children[size_t(Index.row())].get()
                                                                           : nullptr;
}

QModelIndex TFinanceListModel::IndexOf(const TFinanceListNode* Node, int Column) const
{
    if (!Node)
        return {};
    return createIndex(Node->Row, Column, Node->Parent);
}

int TFinanceListModel::OrderOf(const TFinanceListNode* Node) const
{
    if (!Node)
        return -1;
    const TFinanceListNode* top = Node->Parent ? Node->Parent : Node;
    // The rows before the node's group: each earlier group and its rows.
    int place = 0;
    for (int row = 0; row < top->Row; ++row)
        place += 1 + int(FTop[size_t(row)]->Children.size());
    // With groups of 3 and 2 rows, the second group stands at place 4 and its row 1 at 4 + 1 + 1 =
    // 6, the same position as in FInOrder.
    return Node->Parent ? place + 1 + Node->Row : place;
}

QModelIndex TFinanceListModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column < 0 || Column >= kFinanceColumnCount)
        return {};
    if (!Parent.isValid())
        return Row >= 0 && Row < int(FTop.size()) ? createIndex(Row, Column, nullptr) : QModelIndex();
    TFinanceListNode* group = NodeOf(Parent);
    if (!group || Row < 0 || Row >= int(group->Children.size()))
        return {};
    return createIndex(Row, Column, group);
}

QModelIndex TFinanceListModel::parent(const QModelIndex& Child) const
{
    if (!Child.isValid())
        return {};
    auto* parent = static_cast<TFinanceListNode*>(Child.internalPointer());
    // The group's own index is in column 0, where rowCount hangs the children; a group has no
    // parent itself.
    return parent ? createIndex(parent->Row, 0, nullptr) : QModelIndex();
}

int TFinanceListModel::rowCount(const QModelIndex& Parent) const
{
    if (!Parent.isValid())
        return int(FTop.size());
    if (Parent.column() != 0)
        return 0;
    TFinanceListNode* node = NodeOf(Parent);
    return node && node->IsGroup() ? int(node->Children.size()) : 0;
}

int TFinanceListModel::columnCount(const QModelIndex&) const { return kFinanceColumnCount; }

QVariant TFinanceListModel::data(const QModelIndex& Index, int Role) const
{
    TFinanceListNode* node = NodeOf(Index);
    if (!node)
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole: {
        // The value as it stands: the list's export writes this, and text
        // imported again must come back unchanged. The delegate adds the
        // blank after the text on screen.
        QString text = CellText(*node, column);
        // One blank is cut, the one CellText added, so a value that ends in a blank itself keeps
        // it.
        if (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    case kItemIdRole: return node->Id;
    case kStaticTextRole: return column == FGroupColumn ? QVariant(StaticText(*node)) : QVariant();
    case kStaticTextColorRole: return QColor(0, 0, 128);
    case Qt::DecorationRole:
        // Grouped by flag, the picture moves from the rows to the group row; otherwise group rows
        // have none.
        if (column == 0 && (node->IsGroup() ? FGroupColumn == 0 : FGroupColumn != 0) && node->FlagImageIndex >= 0 &&
            Lookups.FlagIcon)
            return Lookups.FlagIcon(node->FlagImageIndex);
        return {};
    case Qt::TextAlignmentRole: return QVariant::fromValue(FinanceColumnInfo(column).Alignment);
    case Qt::ForegroundRole:
        if (IsAlertColumn(column) && ShowsCell(*node, column) && AmountOf(*node, column) < 0)
            return ToQColor(ThemePalette.Warning);
        return {};
    case Qt::FontRole:
        if (node->IsGroup()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (!node->IsGroup() && node->BackColor != 0 && IsItemColor(node->BackColor))
            return ToQColor(TColor(node->BackColor));
        return {};
    case Qt::SizeHintRole: return QSize(-1, node->IsGroup() ? 26 : 20);
    default: return {};
    }
}

QVariant TFinanceListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= kFinanceColumnCount)
        return {};
    if (Role == Qt::DisplayRole)
        return Section == 0 ? QString() : QString::fromLatin1(FinanceColumnInfo(Section).Caption);
    if (Role == Qt::ToolTipRole)
        return QString::fromLatin1(FinanceColumnInfo(Section).Caption);
    return {};
}

Qt::ItemFlags TFinanceListModel::flags(const QModelIndex& Index) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(Index);
    if (const TFinanceListNode* node = NodeOf(Index); node && !node->IsGroup())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TFinanceListModel::mimeTypes() const { return {QString::fromLatin1(kNavDragMimeType)}; }

QMimeData* TFinanceListModel::mimeData(const QModelIndexList& Indexes) const
{
    TNavDragItems items;
    items.Source = TNavDragSource::FinanceList;
    items.LedgerKind = FLedgerFinanceType;
    for (const QModelIndex& index : Indexes) {
        const TFinanceListNode* node = NodeOf(index);
        // A dragged row arrives with one index for each selected column, so its id is added once;
        // the ids keep the order of the indexes.
        if (node && !node->IsGroup() && std::find(items.Ids.begin(), items.Ids.end(), node->Id) == items.Ids.end())
            items.Ids.push_back(node->Id);
    }
    // Qt starts no drag for null data, which is the result when just group rows are selected.
    // Otherwise the caller takes ownership.
    return items.Ids.empty() ? nullptr : MakeNavDragData(items);
}

void OrderRowsAsEntered(std::vector<std::unique_ptr<TFinanceListNode>>& Rows)
{
    using TKey = std::tuple<int, int, QString>;
    const auto keyOf = [](const TFinanceListNode& Row) { return TKey{Row.FolderId, Row.FinanceType, Row.TransactionRef}; };
    std::map<TKey, int> firstId;
    for (const auto& row : Rows) {
        if (row->TransLineNum <= 0)
            continue;
        auto [at, added] = firstId.try_emplace(keyOf(*row), row->Id);
        if (!added)
            at->second = std::min(at->second, row->Id);
    }
    const auto order = [&](const TFinanceListNode& Row) {
        // The lookup finds its key because the loop above entered each row with a line number
        // above 0; the two tests must stay alike.
        const int first = Row.TransLineNum > 0 ? firstId.at(keyOf(Row)) : Row.Id;
        return std::tuple<double, int, int, int>{Row.TransDate, first, std::max(Row.TransLineNum, 0), Row.Id};
    };
    std::stable_sort(Rows.begin(), Rows.end(), [&](const auto& A, const auto& B) { return order(*A) < order(*B); });
}
