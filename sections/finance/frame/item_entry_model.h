// The record model an item-section window lists its entries through: the
// entries in list order (owned here; the cards they point to are the
// grid's), found by row or by item id, sorted by a column, and each row's
// cells drawn again after a change. A window derives it for its entry type
// and gives the column count, the order of two entries in a column, and
// what its cells show (data()).
#pragma once

#include <QAbstractTableModel>

#include <algorithm>
#include <memory>
#include <vector>

template <class TEntry>
class TItemEntryModel : public QAbstractTableModel {
public:
    explicit TItemEntryModel(int ColumnCount, QObject* Parent = nullptr)
        : QAbstractTableModel(Parent), FColumnCount(ColumnCount) {}

    void Load(std::vector<std::unique_ptr<TEntry>> Entries)
    {
        beginResetModel();
        FEntries = std::move(Entries);
        endResetModel();
    }
    void Clear() { Load({}); }
    int Count() const { return int(FEntries.size()); }
    TEntry* EntryAt(int Row) const { return Row >= 0 && Row < Count() ? FEntries[size_t(Row)].get() : nullptr; }
    // The row of the entry with Id; -1 when it is not listed.
    int RowOfId(int Id) const
    {
        const auto found =
            std::find_if(FEntries.begin(), FEntries.end(), [Id](const auto& Entry) { return Entry->Id == Id; });
        return found == FEntries.end() ? -1 : int(found - FEntries.begin());
    }
    // A stable sort by Column (equal entries keep their order); a list in
    // that order already (the statement's, by name) is left as it is.
    void Sort(int Column, bool Ascending)
    {
        const auto before = [&](const auto& A, const auto& B) {
            const int order = CompareEntries(*A, *B, Column);
            return Ascending ? order < 0 : order > 0;
        };
        if (std::is_sorted(FEntries.begin(), FEntries.end(), before))
            return;
        emit layoutAboutToBeChanged();
        std::stable_sort(FEntries.begin(), FEntries.end(), before);
        emit layoutChanged();
    }
    void RowChanged(int Row)
    {
        if (Row >= 0 && Row < Count())
            emit dataChanged(index(Row, 0), index(Row, FColumnCount - 1));
    }

    int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : Count(); }
    int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : FColumnCount; }
    void sort(int Column, Qt::SortOrder Order) override { Sort(Column, Order == Qt::AscendingOrder); }

protected:
    // Negative, 0 or positive as A sorts before, with or after B in Column.
    virtual int CompareEntries(TEntry& A, TEntry& B, int Column) const = 0;

private:
    std::vector<std::unique_ptr<TEntry>> FEntries;
    int FColumnCount;
};
