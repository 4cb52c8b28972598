// The list-and-cards sync (see list_card_sync.h).
#include "sections/finance/frame/list_card_sync.h"

#include "platform/cardgrid/cardgrid_model.h"

namespace {

// Copies a selection between list rows and grid cards, one direction at a time. Each direction
// returns at once while the other is running; the guard raises its flag and lowers it however the
// method is left, even by an exception. Rows pair with cards through CardOfRow, and a row may have
// none.
class TGuard {
public:
    explicit TGuard(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TGuard() { FFlag = false; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

private:
    bool& FFlag;
};

}  // namespace

void TListCardSync::SyncCardSelection(TItemListSide& List, TcgGridModel& Grid)
{
    if (FSyncingList)
        return;
    TGuard guard(FSyncingCards);
    Grid.SelectAll(false);
    Grid.FocusedCell = nullptr;
    for (int row = 0; row < List.RowCount(); ++row) {
        TcgCellObject* card = List.CardOfRow(row);
        if (!card || !List.IsRowSelected(row))
            continue;
        card->Selected = true;
        // Rows run in list order, so the topmost selected row that has a card gives the focus.
        if (!Grid.FocusedCell)
            Grid.FocusedCell = card;
    }
    Grid.RecountSelection();
    if (Grid.FocusedCell)
        Grid.ScrollIntoView(Grid.FocusedCell);
    Grid.Refresh();
}

void TListCardSync::SyncListSelection(TItemListSide& List, TcgGridModel& Grid)
{
    if (FSyncingCards)
        return;
    TGuard guard(FSyncingList);
    // All flags start false, so a row without a card ends up deselected in the list.
    std::vector<bool> selected(size_t(List.RowCount()), false);
    int focusedCard = -1, firstSelected = -1, firstCard = -1;
    for (int row = 0; row < List.RowCount(); ++row) {
        const TcgCellObject* card = List.CardOfRow(row);
        if (!card)
            continue;
        selected[size_t(row)] = card->Selected;
        if (firstCard < 0)
            firstCard = row;
        // Example: row 0 has no card, row 1 a plain one, row 2 a selected one. With no focused
        // card, firstCard is 1 and firstSelected 2, so row 2 gets the focus.
        if (card->Selected && firstSelected < 0)
            firstSelected = row;
        if (card == Grid.FocusedCell)
            focusedCard = row;
    }
    // The grid's focused card leads; else the first selected, else the first row with a card.
    List.SetRowSelection(selected, focusedCard >= 0 ? focusedCard : firstSelected >= 0 ? firstSelected : firstCard);
}
