// How a view splits its days among the store's resources, and the resource
// navigator that pages through them. A view grouped by resource shows one
// group of day columns per resource; grouped by date, one group of resource
// columns per day; ungrouped, the days alone. The groups shown are a page of
// the visible resources: "ResourcesPerPage" of them from the first one the
// resource navigator scrolled to. An event without a resource belongs to
// every group; one of another resource to none.
//
// TResourceNavigatorModel holds the page and answers the eight buttons; the
// scheduler control shows it as a bar and the views read its page. Plain
// values only, tested without a screen.
#pragma once

#include <QString>

#include <vector>

// The grouping stored as "Day.GroupingKind" and its neighbours.
enum class TSchedulerGrouping { Default = 0, None = 1, Date = 2, Resource = 3 };
// A stored value (0 .. 3); anything else is Default.
TSchedulerGrouping GroupingFromInt(int Value);
// Default counts as Resource for the day and month views, Date for the week
// view (the views' fixed settings); the caller passes that fallback.
TSchedulerGrouping EffectiveGrouping(TSchedulerGrouping Kind, TSchedulerGrouping Fallback);

// One resource as a view's group shows it.
struct TGroupResource {
    QString ResourceID;
    QString Name;
    int Color = 0;
    int ImageIndex = -1;
};

// An event of EventResourceID belongs to the group of GroupResourceID: the
// same resource, or an event without one. An empty GroupResourceID (no
// grouping) takes every event.
bool EventInGroup(const QString& EventResourceID, const QString& GroupResourceID);

// When the navigator bar shows ("never", "always", "automatic": when the
// visible resources do not fit one page).
enum class TResourceNavigatorVisibility { Never, Always, Auto };

enum class TResourceNavigatorButton {
    First,
    PreviousPage,
    Previous,
    Next,
    NextPage,
    Last,
    ShowFewer,
    ShowMore,
};
inline constexpr int kResourceNavigatorButtonCount = 8;
// The button's hint ("First Resource", ... "Show More Resources").
QString ResourceNavigatorHint(TResourceNavigatorButton Button);

class TResourceNavigatorModel {
public:
    // The number of visible resources; the page is kept inside it.
    void SetCount(int Count);
    int Count() const { return FCount; }
    // Resources side by side (at least 1).
    void SetPerPage(int PerPage);
    int PerPage() const { return FPerPage; }
    // The first resource of the page, 0 .. Count-PerPage (0 when all fit).
    void SetFirst(int First);
    int First() const { return FFirst; }
    // How many the page shows: PerPage, fewer when the count is smaller.
    int Shown() const;

    // A button's click; True when the page changed.
    bool Click(TResourceNavigatorButton Button);
    // Whether the button can do anything now.
    bool Enabled(TResourceNavigatorButton Button) const;

    TResourceNavigatorVisibility Visibility = TResourceNavigatorVisibility::Auto;
    // Whether the bar shows under that mode.
    bool Visible() const;

private:
    int maxFirst() const;
    int FCount = 0;
    int FPerPage = 3;
    int FFirst = 0;
};
