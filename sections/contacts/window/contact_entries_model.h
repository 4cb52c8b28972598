// The contacts list's model: the window's entries in list order as rows of
// 43 columns (contact_columns.h), sorted in memory by a column and
// direction, each row answering its contact id under kItemIdRole, its flag
// marker's picture in column 0 and its background colour (alternating
// shades, or the contact's card colour). The model owns the entries; the
// grid owns the cards they point to. Main thread only.
#pragma once

#include "foundation/controls/palette.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_node_data.h"

#include <QAbstractTableModel>

#include <functional>
#include <memory>
#include <vector>

class TVelmPngImageList;

class TContactEntriesModel : public QAbstractTableModel {
public:
    explicit TContactEntriesModel(QObject* Parent = nullptr);
    ~TContactEntriesModel() override;

    // Replaces every entry (a reset).
    void Load(std::vector<std::unique_ptr<TContactNodeData>> Entries);
    void Clear();
    // Adds entries after the last row (rows inserted).
    void Append(std::vector<std::unique_ptr<TContactNodeData>> Entries);
    // Sorts the entries by Column (stable), ascending or not; the rows move
    // with their selection (a layout change).
    void Sort(int Column, bool Ascending);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }

    int Count() const { return int(FEntries.size()); }
    TContactNodeData* EntryAt(int Row) const;
    TContactNodeData* EntryOf(const QModelIndex& Index) const { return EntryAt(Index.isValid() ? Index.row() : -1); }
    // The row of contact Id, or -1.
    int RowOfId(int Id) const;
    // Takes the row out (and its entry).
    void RemoveRow(int Row);

    // The colour that row Row is filled with (see RowColor below).
    TColor RowColor(int Row) const;
    bool AlternateRowColors = true;

    // A list read a page at a time: whether rows remain to be read, and
    // reading the next page (which Appends it). Unset: every row is loaded.
    std::function<bool()> MoreRows;
    std::function<void()> ReadMoreRows;

    // The flag lookups of the data module (none in bare tests).
    TContactFlagNameLookup FlagName;
    TVelmPngImageList* FlagImages = nullptr;     // ImageListFlagMarkers
    TVelmPngImageList* HeaderImages = nullptr;   // ImageListSmall

    // Repaints every cell (the row colours, the flag names).
    void Repaint();

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    bool canFetchMore(const QModelIndex& Parent) const override;
    void fetchMore(const QModelIndex& Parent) override;

private:
    std::vector<std::unique_ptr<TContactNodeData>> FEntries;
    int FSortColumn = 1;
    bool FSortAscending = true;
};

// The row-colour rule: with alternating colours odd rows get the window
// colour darkened by 8 and even rows the window colour; otherwise the card
// colour, where 0, clNone and clWindow give the window colour.
TColor ContactRowColor(const TContactNodeData& Entry, int Row, bool Alternate);
