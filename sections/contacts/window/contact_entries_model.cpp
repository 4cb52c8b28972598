// The contacts list's model (see contact_entries_model.h).
#include "sections/contacts/window/contact_entries_model.h"

#include "app/navigator/item_roles.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QBrush>
#include <QIcon>

#include <algorithm>

// Serves the contacts to Qt views from one vector of owned entries, where the position in the
// vector is the row number. Load, Append, RemoveRow and Sort change that vector only between Qt's
// matching announcements, so views and persistent indexes can follow. The view pulls further pages
// through canFetchMore and fetchMore, which call the MoreRows and ReadMoreRows hooks; a page comes
// back through Append. Sorting moves the owning pointers but not the entries, so a pointer from
// EntryAt survives a sort, but not Load or the removal of its row.
TColor ContactRowColor(const TContactNodeData& Entry, int Row, bool Alternate)
{
    if (Alternate)
        return Row % 2 == 1 ? ShiftColor(ThemePalette.Window, -8) : ThemePalette.Window;
    if (!Entry.HasCardColor() || Entry.CardColor == clWindow)
        return ThemePalette.Window;
    return Entry.CardColor;
}

TContactEntriesModel::TContactEntriesModel(QObject* Parent) : QAbstractTableModel(Parent) {}

TContactEntriesModel::~TContactEntriesModel() = default;

void TContactEntriesModel::Load(std::vector<std::unique_ptr<TContactNodeData>> Entries)
{
    beginResetModel();
    // The entries are taken in the order given: the remembered sort column and direction are
    // neither applied nor reset.
    FEntries = std::move(Entries);
    endResetModel();
}

void TContactEntriesModel::Clear() { Load({}); }

void TContactEntriesModel::Append(std::vector<std::unique_ptr<TContactNodeData>> Entries)
{
    // An empty page must stop here, because beginInsertRows needs a last row that is not before
    // the first. With 100 rows and 50 new ones the range is 100 to 149, both included.
    if (Entries.empty())
        return;
    beginInsertRows({}, Count(), Count() + int(Entries.size()) - 1);
    for (auto& entry : Entries)
        FEntries.push_back(std::move(entry));
    endInsertRows();
}

bool TContactEntriesModel::canFetchMore(const QModelIndex& Parent) const
{
    // The table is flat, so only the root can have more rows; without a MoreRows hook the list
    // counts as complete.
    return !Parent.isValid() && MoreRows && MoreRows();
}

void TContactEntriesModel::fetchMore(const QModelIndex& Parent)
{
    if (canFetchMore(Parent) && ReadMoreRows)
        ReadMoreRows();
}

void TContactEntriesModel::Sort(int Column, bool Ascending)
{
    // A column out of range is pulled to the nearest end, so -1 sorts by column 0.
    FSortColumn = std::clamp(Column, 0, kContactColumnCount - 1);
    FSortAscending = Ascending;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after layoutAboutToBeChanged, since views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    std::vector<TContactNodeData*> oldOrder;
    oldOrder.reserve(FEntries.size());
    for (const auto& entry : FEntries)
        oldOrder.push_back(entry.get());
    const int column = FSortColumn;
    // Descending order tests for order > 0 instead of reversing the result, so rows with equal
    // values keep their earlier order in both directions.
    std::stable_sort(FEntries.begin(), FEntries.end(), [this, column, Ascending](const auto& A, const auto& B) {
        const int order = CompareContactColumn(*A, *B, column, FlagName);
        return Ascending ? order < 0 : order > 0;
    });
    std::vector<int> newRowOf(FEntries.size());
    {
        // Pairs each entry's address with its new row, sorted by address so that each old row
        // finds its new one by binary search. Old order a, b, c and new order c, a, b give
        // newRowOf {1, 2, 0}.
        std::vector<std::pair<TContactNodeData*, int>> rows;
        rows.reserve(FEntries.size());
        for (size_t i = 0; i < FEntries.size(); ++i)
            rows.emplace_back(FEntries[i].get(), int(i));
        std::sort(rows.begin(), rows.end());
        // The -1 sorts before every real row number, so lower_bound lands exactly on the pair with
        // this address.
        for (size_t old = 0; old < oldOrder.size(); ++old)
            newRowOf[old] = std::lower_bound(rows.begin(), rows.end(), std::make_pair(oldOrder[old], -1))->second;
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after << createIndex(newRowOf[size_t(index.row())], index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

TContactNodeData* TContactEntriesModel::EntryAt(int Row) const
{
    // Gives null for any row out of range; EntryOf relies on this by passing -1 for an invalid
    // index.
    return Row >= 0 && Row < Count() ? FEntries[size_t(Row)].get() : nullptr;
}

int TContactEntriesModel::RowOfId(int Id) const
{
    for (int row = 0; row < Count(); ++row)
        if (FEntries[size_t(row)]->Id == Id)
            return row;
    return -1;
}

void TContactEntriesModel::RemoveRow(int Row)
{
    if (Row < 0 || Row >= Count())
        return;
    beginRemoveRows({}, Row, Row);
    // Erasing destroys the entry, so pointers to it end here; its card is not touched.
    FEntries.erase(FEntries.begin() + Row);
    endRemoveRows();
}

TColor TContactEntriesModel::RowColor(int Row) const
{
    const TContactNodeData* entry = EntryAt(Row);
    return entry ? ContactRowColor(*entry, Row, AlternateRowColors) : ThemePalette.Window;
}

void TContactEntriesModel::Repaint()
{
    // An empty model has no valid corner cells to name in the signal.
    if (Count() > 0)
        emit dataChanged(index(0, 0), index(Count() - 1, kContactColumnCount - 1));
}

int TContactEntriesModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

int TContactEntriesModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : kContactColumnCount;
}

QVariant TContactEntriesModel::data(const QModelIndex& Index, int Role) const
{
    TContactNodeData* entry = EntryOf(Index);
    if (!entry)
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // The flag column is a picture; its name shows as the hint.
        if (column == ccFlag && Role == Qt::DisplayRole)
            return QVariant();
        return ContactCellText(*entry, column, FlagName);
    case Qt::DecorationRole:
        // A marker index outside the image list, negative ones included, leaves the cell without a
        // picture.
        if (column == ccFlag && FlagImages && entry->FlagImageIndex >= 0 &&
            entry->FlagImageIndex < FlagImages->Count())
            return FlagImages->Icon(entry->FlagImageIndex);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (ContactColumnInfo(column).RightAligned ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        // The alternating shade follows the current row and not the contact, so it stays regular
        // after a sort.
        return QBrush(ToQColor(ContactRowColor(*entry, Index.row(), AlternateRowColors)));
    case kItemIdRole:
        return entry->Id;
    default:
        return {};
    }
}

QVariant TContactEntriesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= kContactColumnCount)
        return {};
    const TContactColumnInfo& info = ContactColumnInfo(Section);
    switch (Role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(info.Caption);
    case Qt::ToolTipRole:
        // Tests the first character, so Hint must point to a string, if only an empty one, and
        // never be null.
        return *info.Hint ? QVariant(QString::fromLatin1(info.Hint)) : QVariant();
    case Qt::DecorationRole:
        if (Section == ccFlag && HeaderImages && kContactFlagHeaderImage < HeaderImages->Count())
            return HeaderImages->Icon(kContactFlagHeaderImage);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (info.RightAligned ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

Qt::ItemFlags TContactEntriesModel::flags(const QModelIndex& Index) const
{
    if (!EntryOf(Index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
