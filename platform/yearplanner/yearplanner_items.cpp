// The year planner's item source (see yearplanner_items.h).
#include "platform/yearplanner/yearplanner_items.h"

// Keeps the planner's items and turns changes to them into notifications. Adding, removing,
// clearing and saving all end in changed(), which calls OnChanged at once or, inside a bracket,
// only sets FPending so that the outermost EndUpdate makes a single call.
void TYearPlannerItemSource::BeginUpdate()
{
    ++FUpdates;
}

void TYearPlannerItemSource::EndUpdate()
{
    if (FUpdates == 0)
        return;
    // A bracket in which nothing changed ends silently, since FPending was never set.
    if (--FUpdates == 0 && FPending)
        changed();
}

TYearPlannerItem* TYearPlannerItemSource::Add(const TYearPlannerItem& Item)
{
    FItems.push_back(std::make_unique<TYearPlannerItem>(Item));
    TYearPlannerItem* added = FItems.back().get();
    changed();
    return added;
}

int TYearPlannerItemSource::IndexOf(const TYearPlannerItem* Item) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item)
            return int(i);
    return -1;
}

void TYearPlannerItemSource::Remove(TYearPlannerItem* Item)
{
    if (IndexOf(Item) < 0)
        return;
    if (OnItemDelete)
        OnItemDelete(*Item);
    // The report may have removed it already.
    const int index = IndexOf(Item);
    if (index < 0)
        return;
    // Runs before the erase, while the pointer is still valid, so that a listener can let go of
    // it.
    if (OnRemoving)
        OnRemoving(Item);
    FItems.erase(FItems.begin() + index);
    changed();
}

void TYearPlannerItemSource::Clear()
{
    // Null stands for all items at once.
    if (OnRemoving)
        OnRemoving(nullptr);
    FItems.clear();
    changed();
}

void TYearPlannerItemSource::Changed()
{
    changed();
}

void TYearPlannerItemSource::ReportSave(TYearPlannerItem& Item, TYearPlannerSave Kind)
{
    if (OnItemSave)
        OnItemSave(Item, Kind);
    changed();
}

void TYearPlannerItemSource::changed()
{
    if (FUpdates > 0) {
        FPending = true;
        return;
    }
    FPending = false;
    if (OnChanged)
        OnChanged();
}
