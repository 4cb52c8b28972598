// The list-and-cards sync without a screen: a list of entries with their
// selection beside a grid model of their cards.
#include "sections/contacts/window/contact_list_sync.h"

#include "platform/cardgrid/cardgrid_model.h"
#include "sections/contacts/window/contact_node_data.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FakeList : public TContactListSide {
public:
    std::vector<std::unique_ptr<TContactNodeData>> Entries;
    std::vector<bool> Selected;
    int Focused = -1;
    int Calls = 0;
    int EntryCount() const override { return int(Entries.size()); }
    TContactNodeData* EntryAt(int Row) const override { return Entries[size_t(Row)].get(); }
    bool IsEntrySelected(int Row) const override { return Selected[size_t(Row)]; }
    void SetEntrySelection(const std::vector<bool>& Value, int FocusedRow) override
    {
        Selected = Value;
        Focused = FocusedRow;
        ++Calls;
    }
};

class ContactListSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.ClientWidth = 600;
        grid.ClientHeight = 400;
        for (int i = 0; i < 6; ++i) {
            auto entry = std::make_unique<TContactNodeData>();
            entry->Id = 10 + i;
            entry->Card = grid.AddCell(-1, -1);
            list.Entries.push_back(std::move(entry));
        }
        // The cards lie in another order than the list's.
        std::reverse(grid.Cells.begin(), grid.Cells.end());
        list.Selected.assign(6, false);
        grid.ArrangeCells(true);
    }
    TcgGridModel grid;
    FakeList list;
    TContactListGridSync sync;
};

TEST_F(ContactListSync, SelectedEntriesSelectTheirCardsWithTheFirstFocused)
{
    grid.Cells.front()->Selected = true;  // left over from before
    list.Selected = {false, true, false, true, true, false};
    sync.SyncGridFromList(list, grid);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(list.Entries[size_t(row)]->Card->Selected, list.Selected[size_t(row)]) << row;
    EXPECT_EQ(grid.FocusedCell, list.Entries[1]->Card);
    EXPECT_EQ(grid.SelectedCount, 3);
    EXPECT_FALSE(sync.SyncingToGrid());

    list.Selected.assign(6, false);
    sync.SyncGridFromList(list, grid);
    EXPECT_EQ(grid.FocusedCell, nullptr);
    EXPECT_EQ(grid.SelectedCount, 0);
}

TEST_F(ContactListSync, CardsGiveTheirSelectionToTheListWithTheFocusedCardsEntry)
{
    list.Entries[2]->Card->Selected = true;
    list.Entries[4]->Card->Selected = true;
    grid.FocusedCell = list.Entries[4]->Card;
    sync.SyncListFromGrid(list, grid);
    EXPECT_EQ(list.Selected, (std::vector<bool>{false, false, true, false, true, false}));
    EXPECT_EQ(list.Focused, 4);
    EXPECT_FALSE(sync.SyncingFromGrid());

    // A focused card that is not selected gives the focus to the first selected entry.
    grid.FocusedCell = list.Entries[0]->Card;
    sync.SyncListFromGrid(list, grid);
    EXPECT_EQ(list.Focused, 2);
}

TEST_F(ContactListSync, EachDirectionIsMarkedWhileItRuns)
{
    // The list's change notifications run inside the copy from the grid:
    // they see the mark, and a copy back to the list inside the copy to the
    // grid does nothing.
    class Reentrant : public FakeList {
    public:
        TContactListGridSync* Sync = nullptr;
        TcgGridModel* Grid = nullptr;
        bool SawMark = false;
        bool IsEntrySelected(int Row) const override
        {
            const_cast<Reentrant*>(this)->Sync->SyncListFromGrid(*const_cast<Reentrant*>(this), *Grid);
            return FakeList::IsEntrySelected(Row);
        }
        void SetEntrySelection(const std::vector<bool>& Value, int FocusedRow) override
        {
            SawMark = Sync->SyncingFromGrid();
            FakeList::SetEntrySelection(Value, FocusedRow);
        }
    } reentrant;
    reentrant.Sync = &sync;
    reentrant.Grid = &grid;
    reentrant.Entries = std::move(list.Entries);
    reentrant.Selected = {true, false, false, false, false, false};
    sync.SyncGridFromList(reentrant, grid);
    EXPECT_EQ(reentrant.Calls, 0);
    sync.SyncListFromGrid(reentrant, grid);
    EXPECT_TRUE(reentrant.SawMark);
    EXPECT_EQ(reentrant.Focused, 0);
}

}  // namespace
