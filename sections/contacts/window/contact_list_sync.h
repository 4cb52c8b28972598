// Keeping the contacts list and the business cards in step, without a
// screen. The list side is what TContactListSide gives (its entries in list
// order, their selection, the focused entry); the card side is the grid
// model. A copy in one direction is marked while it runs, so the change
// notifications it causes on the other side do not copy back.
#pragma once

#include <vector>

class TcgGridModel;
struct TContactNodeData;

class TContactListSide {
public:
    virtual ~TContactListSide() = default;
    virtual int EntryCount() const = 0;
    // The entry at list position Row (0 .. EntryCount - 1).
    virtual TContactNodeData* EntryAt(int Row) const = 0;
    virtual bool IsEntrySelected(int Row) const = 0;
    // Replaces the selection (one flag per row) and focuses FocusedRow (-1:
    // none), then scrolls the focused row into view, centred.
    virtual void SetEntrySelection(const std::vector<bool>& Selected, int FocusedRow) = 0;
};

class TContactListGridSync {
public:
    // Deselects every card and clears the grid's focus; selects the card of
    // each selected entry in list order, the first becoming FocusedCell;
    // scrolls that card into view (when there is one) and repaints.
    void SyncGridFromList(TContactListSide& List, TcgGridModel& Grid);
    // The selection of every entry with a card becomes its card's; the
    // focused entry is the one of the grid's focused card when that card is
    // selected, else the first selected entry (none when nothing is
    // selected), scrolled into view.
    void SyncListFromGrid(TContactListSide& List, TcgGridModel& Grid);

    bool SyncingFromGrid() const { return FFromGrid; }
    bool SyncingToGrid() const { return FToGrid; }

private:
    bool FFromGrid = false;
    bool FToGrid = false;
};
