// The year planner's items and the item source that holds them. The program
// fills the source (add, remove, clear, inside an update bracket for many at
// once) and the control draws what it holds. The source reports two things
// only: an item the user moved, stretched or made in the control (the save
// report, which the control raises) and an item the program removes (the
// delete report, raised before the item goes). Adding, clearing and the
// program's own changes of an item report nothing.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// A type value of 0 .. 15 takes that event type's colours; any other value is
// the item's own fill colour (0x00BBGGRR), 536870911 drawing white.
constexpr int kPlannerNoColour = 536870911;

struct TYearPlannerItem {
    QString Link;
    QString Caption;
    TDateTime Start = 0;
    TDateTime End = 0;
    int Type = 0;
    int Tag = -1;  // -1 for an item the control made
};

enum class TYearPlannerSave { Moved, Resized, Created };

class TYearPlannerItemSource {
public:
    TYearPlannerItemSource() = default;
    TYearPlannerItemSource(const TYearPlannerItemSource&) = delete;
    TYearPlannerItemSource& operator=(const TYearPlannerItemSource&) = delete;

    // Changes inside a bracket tell the control once, at the outermost end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdates > 0; }

    // The new item, owned by the source; it stays at its address until it
    // is removed or the source is cleared.
    TYearPlannerItem* Add(const TYearPlannerItem& Item);
    // Raises the delete report, then removes the item. Nothing for an item
    // the source does not hold.
    void Remove(TYearPlannerItem* Item);
    // Every item removed without a report.
    void Clear();
    // The program changed an item's fields: the control redraws.
    void Changed();

    int Count() const { return int(FItems.size()); }
    TYearPlannerItem* Item(int Index) const { return FItems[size_t(Index)].get(); }
    int IndexOf(const TYearPlannerItem* Item) const;

    // The control's side: the user moved, stretched or made Item.
    void ReportSave(TYearPlannerItem& Item, TYearPlannerSave Kind);

    std::function<void(TYearPlannerItem& Item, TYearPlannerSave Kind)> OnItemSave;
    std::function<void(TYearPlannerItem& Item)> OnItemDelete;
    // For the control: the items changed (not called inside a bracket).
    std::function<void()> OnChanged;
    // For the control: Item is about to go (its selection drops it).
    std::function<void(TYearPlannerItem* Item)> OnRemoving;

private:
    void changed();
    std::vector<std::unique_ptr<TYearPlannerItem>> FItems;
    int FUpdates = 0;
    bool FPending = false;
};
