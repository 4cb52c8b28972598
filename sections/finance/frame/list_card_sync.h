// Keeping an item-section window's list and its card grid in step, without
// a screen. The list side gives its rows in list order, each row's card (or
// none), the rows' selection and a way to replace it; the card side is the
// grid model. A copy in one direction is marked while it runs, so the
// change notifications it causes on the other side do not copy back.
#pragma once

#include <vector>

class TcgCellObject;
class TcgGridModel;

class TItemListSide {
public:
    virtual ~TItemListSide() = default;
    virtual int RowCount() const = 0;
    virtual TcgCellObject* CardOfRow(int Row) const = 0;
    virtual bool IsRowSelected(int Row) const = 0;
    // Replaces the selection (one flag per row) and focuses FocusedRow (-1
    // none), scrolled into view, centred.
    virtual void SetRowSelection(const std::vector<bool>& Selected, int FocusedRow) = 0;
};

class TListCardSync {
public:
    // Cards: all deselected, the grid's focus cleared; each selected row's
    // card selected, the first becoming the focused card, scrolled into
    // view; the grid repainted.
    void SyncCardSelection(TItemListSide& List, TcgGridModel& Grid);
    // List: each row with a card takes its card's selection; the focus goes
    // to the row of the grid's focused card, else the first selected row,
    // else the first row that has a card.
    void SyncListSelection(TItemListSide& List, TcgGridModel& Grid);
    // True while the cards' selection is being copied to the list.
    bool SyncingList() const { return FSyncingList; }

private:
    bool FSyncingList = false;
    bool FSyncingCards = false;
};
