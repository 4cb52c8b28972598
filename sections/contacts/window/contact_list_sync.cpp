// The list-and-cards sync (see contact_list_sync.h).
#include "sections/contacts/window/contact_list_sync.h"

#include "platform/cardgrid/cardgrid_model.h"
#include "sections/contacts/window/contact_node_data.h"

namespace {

// Sets a flag for the life of a scope.
class TMark {
public:
    // The destructor clears the flag on an early return or an exception too. It sets false rather
    // than the earlier value, so two marks on one flag must not be nested.
    explicit TMark(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TMark() { FFlag = false; }
    TMark(const TMark&) = delete;
    TMark& operator=(const TMark&) = delete;

private:
    bool& FFlag;
};

}  // namespace

void TContactListGridSync::SyncGridFromList(TContactListSide& List, TcgGridModel& Grid)
{
    // Set before the first change to the grid, so that a call of SyncListFromGrid made during the
    // copy returns at once instead of writing a half-copied selection to the list.
    TMark mark(FToGrid);
    Grid.SelectAll(false);
    Grid.FocusedCell = nullptr;
    for (int row = 0; row < List.EntryCount(); ++row) {
        TContactNodeData* entry = List.EntryAt(row);
        if (!entry || !entry->Card || !List.IsEntrySelected(row))
            continue;
        entry->Card->Selected = true;
        if (!Grid.FocusedCell)
            Grid.FocusedCell = entry->Card;
    }
    // The loop sets the cards' Selected flags directly, so the grid's count has to be made anew.
    Grid.RecountSelection();
    if (Grid.FocusedCell)
        Grid.ScrollIntoView(Grid.FocusedCell);
    Grid.Refresh();
}

void TContactListGridSync::SyncListFromGrid(TContactListSide& List, TcgGridModel& Grid)
{
    if (FToGrid)
        return;
    TMark mark(FFromGrid);
    // Starts all false, so a row without an entry or a card ends up deselected.
    std::vector<bool> selected(size_t(List.EntryCount()), false);
    int focused = -1, firstSelected = -1;
    for (int row = 0; row < List.EntryCount(); ++row) {
        const TContactNodeData* entry = List.EntryAt(row);
        if (!entry || !entry->Card)
            continue;
        selected[size_t(row)] = entry->Card->Selected;
        if (entry->Card->Selected && firstSelected < 0)
            firstSelected = row;
        if (entry->Card->Selected && entry->Card == Grid.FocusedCell)
            focused = row;
    }
    // With cards 2 and 4 selected, a grid focus on 4 gives row 4, while a focus on the unselected
    // card 0 gives row 2.
    List.SetEntrySelection(selected, focused >= 0 ? focused : firstSelected);
}
