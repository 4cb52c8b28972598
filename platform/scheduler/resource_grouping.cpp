// The groups of a view and the resource navigator (see resource_grouping.h).
#include "platform/scheduler/resource_grouping.h"

#include <algorithm>

// Supplies the small decisions behind a view grouped by resource: which grouping applies, which
// group takes an event, and which page of resources is on show. The model's state is a count, a
// page size and a first index, and its setters clamp the first index again after a change, so the
// page never starts beyond the last full one. Click goes through those setters and compares the
// state before and after, while Enabled tests the same limits without changing anything.
TSchedulerGrouping GroupingFromInt(int Value)
{
    return Value >= 0 && Value <= 3 ? static_cast<TSchedulerGrouping>(Value) : TSchedulerGrouping::Default;
}

TSchedulerGrouping EffectiveGrouping(TSchedulerGrouping Kind, TSchedulerGrouping Fallback)
{
    return Kind == TSchedulerGrouping::Default ? Fallback : Kind;
}

bool EventInGroup(const QString& EventResourceID, const QString& GroupResourceID)
{
    // Either side being empty is a match, so an event without a resource turns up in each group,
    // and an ungrouped view takes them all.
    return GroupResourceID.isEmpty() || EventResourceID.isEmpty() || EventResourceID == GroupResourceID;
}

QString ResourceNavigatorHint(TResourceNavigatorButton Button)
{
    switch (Button) {
    case TResourceNavigatorButton::First:
        return QStringLiteral("First Resource");
    case TResourceNavigatorButton::PreviousPage:
        return QStringLiteral("Previous Page of Resources");
    case TResourceNavigatorButton::Previous:
        return QStringLiteral("Previous");
    case TResourceNavigatorButton::Next:
        return QStringLiteral("Next Resource");
    case TResourceNavigatorButton::NextPage:
        return QStringLiteral("Next Page of Resources");
    case TResourceNavigatorButton::Last:
        return QStringLiteral("Last Resource");
    case TResourceNavigatorButton::ShowFewer:
        return QStringLiteral("Show Fewer Resources");
    case TResourceNavigatorButton::ShowMore:
        return QStringLiteral("Show More Resources");
    }
    return {};
}

int TResourceNavigatorModel::maxFirst() const
{
    // The last start that still fills a page: 10 resources at 3 per page give 7, showing 7 to 9.
    // With 2 resources the difference is negative, and the floor of 0 also keeps the upper bound
    // of the clamps from falling below their lower one.
    return std::max(0, FCount - FPerPage);
}

void TResourceNavigatorModel::SetCount(int Count)
{
    FCount = std::max(0, Count);
    // A shrinking count can leave the page past the end: at first 7 with 3 per page, going from 10
    // resources to 5 pulls it back to 2.
    FFirst = std::clamp(FFirst, 0, maxFirst());
}

void TResourceNavigatorModel::SetPerPage(int PerPage)
{
    FPerPage = std::max(1, PerPage);
    // A larger page lowers the last valid start, so growing from 3 to 4 at first 7 of 10 moves the
    // page to 6.
    FFirst = std::clamp(FFirst, 0, maxFirst());
}

void TResourceNavigatorModel::SetFirst(int First)
{
    FFirst = std::clamp(First, 0, maxFirst());
}

int TResourceNavigatorModel::Shown() const
{
    return std::min(FPerPage, FCount);
}

bool TResourceNavigatorModel::Enabled(TResourceNavigatorButton Button) const
{
    switch (Button) {
    case TResourceNavigatorButton::First:
    case TResourceNavigatorButton::PreviousPage:
    case TResourceNavigatorButton::Previous:
        return FFirst > 0;
    case TResourceNavigatorButton::Next:
    case TResourceNavigatorButton::NextPage:
    case TResourceNavigatorButton::Last:
        return FFirst < maxFirst();
    case TResourceNavigatorButton::ShowFewer:
        return FPerPage > 1;
    case TResourceNavigatorButton::ShowMore:
        return FPerPage < FCount;
    }
    return false;
}

bool TResourceNavigatorModel::Click(TResourceNavigatorButton Button)
{
    // Kept for the comparison at the end, since the setters may clamp a click down to no change.
    const int first = FFirst, perPage = FPerPage;
    switch (Button) {
    case TResourceNavigatorButton::First:
        SetFirst(0);
        break;
    case TResourceNavigatorButton::PreviousPage:
        SetFirst(FFirst - FPerPage);
        break;
    case TResourceNavigatorButton::Previous:
        SetFirst(FFirst - 1);
        break;
    case TResourceNavigatorButton::Next:
        SetFirst(FFirst + 1);
        break;
    case TResourceNavigatorButton::NextPage:
        // Overshooting is fine because SetFirst clamps: from 5 of 10 with 3 per page, 8 becomes 7,
        // so the last page is full and overlaps the one before.
        SetFirst(FFirst + FPerPage);
        break;
    case TResourceNavigatorButton::Last:
        SetFirst(maxFirst());
        break;
    case TResourceNavigatorButton::ShowFewer:
        SetPerPage(FPerPage - 1);
        break;
    case TResourceNavigatorButton::ShowMore:
        // SetPerPage has a lower limit only, so the upper one is kept here.
        if (FPerPage < FCount)
            SetPerPage(FPerPage + 1);
        break;
    }
    return first != FFirst || perPage != FPerPage;
}

bool TResourceNavigatorModel::Visible() const
{
    switch (Visibility) {
    case TResourceNavigatorVisibility::Never:
        return false;
    case TResourceNavigatorVisibility::Always:
        return true;
    case TResourceNavigatorVisibility::Auto:
        return FCount > FPerPage;
    }
    return false;
}
