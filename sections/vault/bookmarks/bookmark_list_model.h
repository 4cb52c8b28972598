// The bookmarks window's record model: the entries in list order under the
// eleven columns, each row answering its Bookmarks id under kItemIdRole.
// What a cell looks like comes from here too: the row's background (the
// bookmark's colour, else the window colour darkened by 8 on odd rows), the
// text colour (red for a broken bookmark, else the rating band while the
// rating colours are on, else the link colour in the URL column, which is
// underlined), the flag's picture in column 0, the rating right-aligned.
// The model owns the entries; the cards they point to are the grid's.
#pragma once

#include "sections/vault/bookmarks/bookmark_entries.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

class TVelmPngImageList;
struct TAppOptions;

class TBookmarkListModel : public QAbstractTableModel {
public:
    explicit TBookmarkListModel(QObject* Parent = nullptr);
    ~TBookmarkListModel() override;

    TBookmarkFlagNameLookup FlagName;
    TVelmPngImageList* FlagImages = nullptr;
    const TAppOptions* Options = nullptr;  // the rating colours and their switch
    std::function<TDateTime()> Today;

    void Load(std::vector<std::unique_ptr<TBookmarkNodeData>> Entries);
    void Clear();
    // One more entry at the end.
    void Append(std::unique_ptr<TBookmarkNodeData> Entry);
    int Count() const { return int(FEntries.size()); }
    TBookmarkNodeData* EntryAt(int Row) const;
    int RowOfId(int Id) const;
    void Sort(int Column, bool Ascending);
    // The row's cells are drawn again.
    void RowChanged(int Row);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    void sort(int Column, Qt::SortOrder Order) override;

private:
    std::vector<std::unique_ptr<TBookmarkNodeData>> FEntries;
};
