// The scheduler control's other views and groups: the week, time grid and
// year views over a store, the day view grouped by the page of visible
// resources with the navigator bar turning it, a click in a group selecting
// its resource, and the views painted without a screen.
#include "platform/scheduler/scheduler_control.h"

#include "platform/scheduler/scheduler_test_support.h"

#include <QImage>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SchedulerViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four resources are one more than the day view shows at once, so the navigator has
        // something to turn.
        for (const char* id : {"ann", "bob", "cid", "dot"})
            storage_.Resources().Add(QStringLiteral("Name ") + QLatin1String(id), QLatin1String(id), true, 0);
        // A fixed size, since the picture's width is checked against it.
        control_.resize(900, 600);
        control_.SetStorage(&storage_);
        control_.show();
    }
    // The event is made first and gets its resource through a changed copy of its data, handed
    // back to the storage. An empty resource ties it to nobody.
    TSchedulerEvent* add(const char* caption, TDateTime start, TDateTime finish, const char* resource)
    {
        TSchedulerEvent* event = AddEvent(storage_, QLatin1String(caption), start, finish);
        TSchedulerEventData values = event->Data();
        values.ResourceID = QLatin1String(resource);
        storage_.ModifyEvent(event, values);
        return event;
    }
    QImage picture() { return control_.grab().toImage(); }

    // Declared before the control, so it is destroyed after it and the control's storage outlives
    // the control.
    TSchedulerStorage storage_;
    TSchedulerControl control_;
};

TEST_F(SchedulerViews, TheDayViewGroupsThreeOfFourResourcesAndTheNavigatorPages)
{
    control_.ShowDays(At(2026, 2, 10), 1);
    EXPECT_EQ(control_.ActiveGrouping(), TSchedulerGrouping::Resource);
    ASSERT_EQ(control_.DayLayout().ColumnCount(), 3);
    EXPECT_TRUE(control_.ResourceNavigatorShown());
    // Next moves on by one resource, not by a page: ann, bob, cid becomes bob, cid, dot. That is
    // the end of the list, so the button is then disabled.
    control_.ResourceNavigatorButton(TResourceNavigatorButton::Next)->click();
    EXPECT_EQ(control_.DayLayout().ColumnResourceID(0), "bob");
    EXPECT_EQ(control_.DayLayout().ColumnResourceID(2), "dot");
    EXPECT_FALSE(control_.ResourceNavigatorButton(TResourceNavigatorButton::Next)->isEnabled());
    // Never: the bar stays away even with more resources than fit.
    control_.SetResourceNavigatorVisibility(TResourceNavigatorVisibility::Never);
    EXPECT_FALSE(control_.ResourceNavigatorShown());
    // A hidden resource leaves the groups.
    storage_.Resources().Item(3).Visible = false;
    control_.ResourceNavigatorClick(TResourceNavigatorButton::First);
    // The flag was written straight into the resource, so the layout is asked for outright.
    control_.Relayout();
    EXPECT_EQ(control_.VisibleResources().size(), 3u);
    control_.SetGrouping(TSchedulerViewMode::Day, TSchedulerGrouping::None);
    // One day without groups is a single column.
    EXPECT_EQ(control_.DayLayout().ColumnCount(), 1);
}

TEST_F(SchedulerViews, AClickInAGroupSelectsItsResource)
{
    int told = 0;
    control_.OnResourceSelected = [&] { ++told; };
    control_.ShowDays(At(2026, 2, 10), 2);
    control_.SetGrouping(TSchedulerViewMode::Day, TSchedulerGrouping::Date);
    const TDayViewLayout& layout = control_.DayLayout();
    // Two days of three resources each. Grouped by date, column 4 is in the second day at place 4
    // - 3 = 1, which is bob.
    ASSERT_EQ(layout.ColumnCount(), 6);
    const QPoint point = layout.HeaderRect(4).center();
    QTest::mouseClick(control_.viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(control_.SelectedResourceID(), layout.ColumnResourceID(4));
    EXPECT_EQ(control_.SelectedResourceID(), "bob");
    EXPECT_EQ(told, 1);
    QTest::mouseClick(control_.viewport(), Qt::LeftButton, {}, point);
    // A second click on the resource already selected does not tell the owner again.
    EXPECT_EQ(told, 1);
}

TEST_F(SchedulerViews, EachViewShowsItsDaysAndPaints)
{
    add("Standup", At(2026, 2, 10, 9), At(2026, 2, 10, 9, 30), "ann");
    // Belonging to no resource, this event appears once in each shown group: three pieces where
    // the view is grouped, one in the year view.
    add("Everyone", At(2026, 2, 11, 12), At(2026, 2, 11, 13), "");
    // What each view must give: the number of selected days and the pieces of the event that
    // belongs to nobody. February 2026 accounts for the month's 28 days.
    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<bool()> active;
        size_t days;
        int everyonePieces;
    } cases[] = {
        {"week", [&] { control_.ShowWeek(At(2026, 2, 11)); }, [&] { return control_.WeekViewActive(); }, 7, 3},
        {"timegrid", [&] { control_.ShowTimeGrid(At(2026, 2, 9)); }, [&] { return control_.TimeGridActive(); }, 1, 3},
        {"year", [&] { control_.ShowYear(At(2026, 2, 11)); }, [&] { return control_.YearViewActive(); }, 1, 1},
        {"month", [&] { control_.GoToDate(At(2026, 2, 11), TGoToDateMode::Month); }, [&] { return control_.MonthViewActive(); }, 28, 3},
    };
    // All cases share one control, so each also tests switching over from the view before it.
    // Every show names its own date and does not depend on where the last case ended.
    for (const Case& c : cases) {
        c.show();
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.active());
        EXPECT_EQ(control_.SelectedDays().size(), c.days);
        int everyone = 0;
        // The comparison adds 1 for each matching piece.
        for (const TLaidOutEvent& piece : control_.LaidOutEvents())
            everyone += piece.Event->Caption() == QLatin1String("Everyone");
        EXPECT_EQ(everyone, c.everyonePieces);
        const QImage image = picture();
        EXPECT_EQ(image.width(), 900);
        // Something was drawn besides the background.
        EXPECT_NE(image.pixel(5, 5), image.pixel(450, 300));
        // Going to another date keeps the view.
        control_.GoToDate(At(2026, 3, 18));
        EXPECT_TRUE(c.active());
    }
}

}  // namespace
