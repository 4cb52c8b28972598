// The bookmarks window's record model (see bookmark_list_model.h).
#include "sections/vault/bookmarks/bookmark_list_model.h"

#include "app/navigator/item_roles.h"
#include "app/settings/app_options.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/vault/bookmarks/bookmark_records.h"

#include <QColor>
#include <QFont>
#include <QIcon>

#include <algorithm>

// Keeps the bookmark entries in display order and answers a Qt view's questions about them. The
// list changes only through Load, Append and Sort, which tell the views before and after. Cells
// are read through EntryAt, so an invalid index gets an empty answer. Code that changes an entry
// through the pointer from EntryAt must call RowChanged, or the views keep the old look.
// FlagImages, Options and Today may be unset; the cells then go without picture, rating colours or
// current date.
TBookmarkListModel::TBookmarkListModel(QObject* Parent) : QAbstractTableModel(Parent) {}

TBookmarkListModel::~TBookmarkListModel() = default;

void TBookmarkListModel::Load(std::vector<std::unique_ptr<TBookmarkNodeData>> Entries)
{
    beginResetModel();
    // The former entries are destroyed here, so pointers got from EntryAt before are no longer
    // valid.
    FEntries = std::move(Entries);
    endResetModel();
}

void TBookmarkListModel::Clear() { Load({}); }

void TBookmarkListModel::Append(std::unique_ptr<TBookmarkNodeData> Entry)
{
    // Told before the entry is added, with first and last row the same: a list of 3 entries
    // announces row 3.
    beginInsertRows(QModelIndex(), Count(), Count());
    FEntries.push_back(std::move(Entry));
    endInsertRows();
}

TBookmarkNodeData* TBookmarkListModel::EntryAt(int Row) const
{
    return Row >= 0 && Row < Count() ? FEntries[size_t(Row)].get() : nullptr;
}

// Searches from the top, so the cost grows with the list; -1 when no entry has the Id.
int TBookmarkListModel::RowOfId(int Id) const
{
    for (int row = 0; row < Count(); ++row)
        if (FEntries[size_t(row)]->Id == Id)
            return row;
    return -1;
}

void TBookmarkListModel::Sort(int Column, bool Ascending)
{
    const auto before = [&](const auto& A, const auto& B) {
        const int order = CompareBookmarkColumn(*A, *B, Column, FlagName);
        // Descending turns the comparison round, not the finished list. Equal entries give False
        // both ways, as the sort functions require, and so keep their order in either direction.
        return Ascending ? order < 0 : order > 0;
    };
    // The statement already orders by title: a list in order is left as it is.
    if (std::is_sorted(FEntries.begin(), FEntries.end(), before))
        return;
    emit layoutAboutToBeChanged();
    // Stable, so a list sorted by title and then by rating stays in title order within each
    // rating.
    std::stable_sort(FEntries.begin(), FEntries.end(), before);
    emit layoutChanged();
}

void TBookmarkListModel::RowChanged(int Row)
{
    // A row outside the list is ignored, so the -1 of RowOfId can be passed on unchecked.
    if (Row >= 0 && Row < Count())
        emit dataChanged(index(Row, 0), index(Row, kBookmarkColumnCount - 1));
}

// A table has no rows below a cell, so a valid parent has none.
int TBookmarkListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : Count(); }

int TBookmarkListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : kBookmarkColumnCount;
}

QVariant TBookmarkListModel::data(const QModelIndex& Index, int Role) const
{
    TBookmarkNodeData* entry = EntryAt(Index.row());
    if (!entry)
        return {};
    const int column = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
        // The flag column shows the flag's picture; its name is the search text.
        return column == 0 ? QVariant() : BookmarkCellText(*entry, column, Today ? Today() : TDateTime(0), FlagName);
    case Qt::ToolTipRole:
        return column == 0 ? QVariant(BookmarkCellText(*entry, 0, 0, FlagName)) : QVariant();
    case Qt::DecorationRole:
        // An index outside the picture list shows no picture.
        if (column == 0 && FlagImages && entry->FlagImageIndex >= 0 && entry->FlagImageIndex < FlagImages->Count())
            return FlagImages->Icon(entry->FlagImageIndex);
        return {};
    case Qt::BackgroundRole:
        if (IsItemColor(entry->Flag5))
            return ToQColor(TColor(uint32_t(entry->Flag5)));
        // Striped by position, not by entry, so the stripes still alternate after a sort.
        return ToQColor(Index.row() % 2 ? ShiftColor(ThemePalette.Window, -8) : ThemePalette.Window);
    case Qt::ForegroundRole:
        if (IsBrokenBookmark(entry->Status))
            return QColor(Qt::red);
        if (Options && Options->UseListRatingTextColor)
            return ToQColor(RatingBandColor(*Options, entry->Flag2));
        if (column == kBookmarkUrlColumn)
            return ToQColor(ThemePalette.Hyperlink);
        return {};
    case Qt::FontRole:
        if (column == kBookmarkUrlColumn) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return column == kBookmarkRatingColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case kItemIdRole: return entry->Id;
    default: return {};
    }
}

QVariant TBookmarkListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // The bounds are tested first because Section goes straight into BookmarkColumnInfo below.
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= kBookmarkColumnCount)
        return {};
    if (Role == Qt::DisplayRole)
        return QString::fromLatin1(BookmarkColumnInfo(Section).Caption);
    if (Role == Qt::ToolTipRole)
        return QString::fromLatin1(BookmarkColumnInfo(Section).Hint);
    return {};
}

void TBookmarkListModel::sort(int Column, Qt::SortOrder Order) { Sort(Column, Order == Qt::AscendingOrder); }
