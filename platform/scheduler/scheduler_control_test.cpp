// The scheduler control: going to dates in the three views, the selected
// days, a new event's values from the selection, the editor and the
// questions, keys and clicks; a picture of each view.
#include "platform/scheduler/scheduler_control.h"

#include "platform/scheduler/go_to_date_dialog.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Registers a test editor in place of a dialog, so that double clicks, keys and direct calls run
// through without anyone at the screen. The flags choose how the editor answers, and newValues_
// keeps what the control had filled in.
class SchedulerControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        control_.resize(700, 500);
        control_.SetStorage(&storage_);
        RegisterSchedulerEventEditor([this](TSchedulerEditRequest& request) {
            ++edits_;
            // An existing event gets a suffix on its caption, so a test can tell that the editor
            // ran. With deleteOnEdit_ the editor merely reports Deleted and leaves the removal to
            // the control.
            if (!request.IsNew()) {
                TSchedulerEventData values = request.Event->Data();
                values.Caption += " (edited)";
                request.Storage->ModifyEvent(request.Event, values);
                return deleteOnEdit_ ? TSchedulerEditResult::Deleted : TSchedulerEditResult::Saved;
            }
            // Taken before the caption is set, so the tests see the control's own proposal even
            // when the edit is then cancelled.
            newValues_ = request.NewEvent->Data();
            if (!saveNew_)
                return TSchedulerEditResult::Cancelled;
            request.NewEvent->NewData().Caption = "New";
            // Posting hands the event over to the storage. The pointer that comes back goes into
            // Posted, since NewEvent is empty after the move.
            request.Posted = request.Storage->PostEvent(std::move(request.NewEvent));
            return TSchedulerEditResult::Saved;
        });
    }
    // The registration outlives a single test and its function holds this fixture's address, so it
    // has to be removed before the fixture goes.
    void TearDown() override { RegisterSchedulerEventEditor({}); }

    TSchedulerStorage storage_;
    TSchedulerControl control_;
    int edits_ = 0;
    bool saveNew_ = true;
    bool deleteOnEdit_ = false;
    TSchedulerEventData newValues_;
};

TEST_F(SchedulerControl, GoesToADateInEachMode)
{
    const TDateTime wednesday = At(2026, 2, 11);
    control_.GoToDate(wednesday, TGoToDateMode::OneDay);
    EXPECT_TRUE(control_.DayViewActive());
    EXPECT_EQ(control_.SelectedDays(), (std::vector<TDateTime>{wednesday}));
    control_.GoToDate(wednesday, TGoToDateMode::WorkWeek);
    // The week of Wednesday 11 February, from Monday 9 to Friday 13.
    ASSERT_EQ(control_.SelectedDays().size(), 5u);
    EXPECT_EQ(control_.FirstSelectedDay(), At(2026, 2, 9));
    // Weeks starting on Sunday still give Monday to Friday.
    control_.SetStartOfWeek(1);
    // 15 February is a Sunday. In a week that starts on Sunday it belongs with the days after it,
    // so the work week begins on Monday 16 and not on Monday 9.
    control_.GoToDate(At(2026, 2, 15), TGoToDateMode::WorkWeek);
    EXPECT_EQ(control_.FirstSelectedDay(), At(2026, 2, 16));
    // Going to a date keeps the work week.
    control_.GoToDate(wednesday);
    EXPECT_EQ(control_.FirstSelectedDay(), At(2026, 2, 9));
    control_.GoToDate(wednesday, TGoToDateMode::Month);
    EXPECT_TRUE(control_.MonthViewActive());
    // February 2026 has 28 days and begins on a Sunday, so with Sunday weeks the month's first day
    // is also the first day the view shows.
    EXPECT_EQ(control_.SelectedDays().size(), 28u);
    EXPECT_EQ(control_.FirstSelectedDay(), At(2026, 2, 1));
    EXPECT_EQ(control_.MonthLayout().FirstDate(), At(2026, 2, 1));  // Sunday weeks
}

TEST_F(SchedulerControl, ANewEventTakesTheSelectedSpan)
{
    control_.GoToDate(At(2026, 2, 10), TGoToDateMode::OneDay);
    control_.SetSelectedResourceID("R-Bob");
    // A case gives a selection, the kind of event asked for and the values expected. Two whole
    // days selected for a timed event give 08:00 to 08:30 on the first of them; for an all-day
    // event they give the full span, ending at the midnight after the last day, and the state is
    // free instead of busy.
    struct Case {
        const char* name;
        TDateTime selStart, selFinish;
        bool selAllDay, allDay;
        TDateTime start, finish;
        int state;
    } cases[] = {
        {"timed span", At(2026, 2, 10, 10), At(2026, 2, 10, 11), false, false, At(2026, 2, 10, 10), At(2026, 2, 10, 11), tlsBusy},
        {"whole days, timed", At(2026, 2, 10), At(2026, 2, 12), true, false, At(2026, 2, 10, 8), At(2026, 2, 10, 8, 30), tlsBusy},
        {"whole days, all-day", At(2026, 2, 10), At(2026, 2, 12), true, true, At(2026, 2, 10), At(2026, 2, 12), tlsFree},
    };
    for (const Case& c : cases) {
        control_.SetSelection(c.selStart, c.selFinish, c.selAllDay);
        // The editor runs inside this call, so newValues_ already belongs to this case on the next
        // line. It also saves, which leaves an event behind per case, but the checks look at the
        // proposed values alone.
        control_.CreateEventViaDialog(c.allDay);
        EXPECT_NEAR(newValues_.Start, c.start, 1e-9) << c.name;
        EXPECT_NEAR(newValues_.Finish, c.finish, 1e-9) << c.name;
        EXPECT_EQ(newValues_.AllDay(), c.allDay) << c.name;
        EXPECT_EQ(newValues_.State, c.state) << c.name;
        EXPECT_EQ(newValues_.ResourceID, "R-Bob") << c.name;
        EXPECT_TRUE(newValues_.Reminder()) << c.name;
        EXPECT_EQ(newValues_.ReminderMinutesBeforeStart, 15) << c.name;
        // The reminder's date is reckoned back from the start: 10:00 gives 09:45, and an all-day
        // event on the 10th gives 23:45 on the 9th.
        EXPECT_NEAR(newValues_.ReminderDate, c.start - 15 / kMinutesPerDay, 1e-9) << c.name;
        EXPECT_EQ(newValues_.Extension.ItemId, -1) << c.name;
    }
}

TEST_F(SchedulerControl, TheBeforeEditingAnswerGatesTheEditor)
{
    control_.GoToDate(At(2026, 2, 10), TGoToDateMode::OneDay);
    bool allow = false;
    int afterEditing = 0;
    control_.OnBeforeEditing = [&](TSchedulerEvent&, bool) { return allow; };
    control_.OnAfterEditing = [&](TSchedulerEvent*) { ++afterEditing; };
    // After a refusal the editor is not even opened, which edits_ shows, and nothing reaches the
    // storage.
    EXPECT_FALSE(control_.CreateEventViaDialog(false));
    EXPECT_EQ(edits_, 0);
    EXPECT_EQ(storage_.EventCount(), 0);
    allow = true;
    EXPECT_TRUE(control_.CreateEventViaDialog(false));
    EXPECT_EQ(storage_.EventCount(), 1);
    EXPECT_EQ(afterEditing, 1);
    // The event just saved becomes the selection.
    EXPECT_EQ(control_.SelectedEvents().size(), 1u);
    // Now the owner allows the edit but the editor cancels. The call returns false and the count
    // stays at the one event saved before.
    saveNew_ = false;
    EXPECT_FALSE(control_.CreateEventViaDialog(false));
    EXPECT_EQ(storage_.EventCount(), 1);
}

TEST_F(SchedulerControl, ClicksSelectAndDoubleClicksEditOrMake)
{
    control_.GoToDate(At(2026, 2, 10), TGoToDateMode::OneDay);
    TSchedulerEvent* event = AddEvent(storage_, "Dentist", At(2026, 2, 10, 1), At(2026, 2, 10, 2));
    // Lays the new event out at once, so that the list read next contains it.
    control_.Relayout();
    const TLaidOutEvent& piece = control_.LaidOutEvents().front();
    // A copy of the point, because piece refers into the control's own list, which a later layout
    // may replace.
    const QPoint onEvent = piece.Rect.center();
    QTest::mouseClick(control_.viewport(), Qt::LeftButton, {}, onEvent);
    ASSERT_EQ(control_.SelectedEvents().size(), 1u);
    EXPECT_EQ(control_.SelectedEvents().front(), event);
    QTest::mouseDClick(control_.viewport(), Qt::LeftButton, {}, onEvent);
    EXPECT_EQ(event->Caption(), "Dentist (edited)");
    // Empty cells: a click selects the cell, a double click makes an event there.
    const QPoint cell = control_.DayLayout().CellRect(0, 6).center();
    QTest::mouseClick(control_.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_TRUE(control_.SelectedEvents().empty());
    EXPECT_NEAR(control_.SelectionStart(), At(2026, 2, 10, 3), 1e-9);
    QTest::mouseDClick(control_.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(storage_.EventCount(), 2);
    EXPECT_NEAR(newValues_.Start, At(2026, 2, 10, 3), 1e-9);
}

// A press, a move with the button held and a release, as a mouse drags.
void dragWithMouse(QWidget* Viewport, const QPoint& From, const QPoint& To)
{
    QTest::mousePress(Viewport, Qt::LeftButton, {}, From);
    // The held left button is passed separately from the button that changed, which is none for a
    // move. This single move has to be long enough to start the drag, so From and To must lie well
    // apart.
    QMouseEvent move(QEvent::MouseMove, QPointF(To), Viewport->mapToGlobal(QPointF(To)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Viewport, &move);
    QTest::mouseRelease(Viewport, Qt::LeftButton, {}, To);
}

TEST_F(SchedulerControl, DraggingMovesAndItsEdgesResizeAfterTheOwnersQuestion)
{
    control_.GoToDate(At(2026, 2, 10), TGoToDateMode::OneDay);
    TSchedulerEvent* event = AddEvent(storage_, "Dentist", At(2026, 2, 10, 1), At(2026, 2, 10, 2));
    int askedDrag = 0, askedSize = 0, sized = 0;
    bool allow = false;
    // The comma counts the question first and then gives allow as the answer, so refusals are
    // counted too.
    control_.OnBeforeDragEvent = [&](TSchedulerEvent&) { return ++askedDrag, allow; };
    control_.OnBeforeSizingEvent = [&](TSchedulerEvent&) { return ++askedSize, allow; };
    control_.OnAfterSizingEvent = [&](TSchedulerEvent*) { ++sized; };
    control_.Relayout();
    // Reads the layout anew at each call, because the event's rectangle changes once it has been
    // moved.
    const auto body = [this] { return control_.LaidOutEvents().front().Rect.center(); };
    const QPoint fourOClock = control_.DayLayout().CellRect(0, 8).center();
    // Refused: nothing moves, and the question comes once per drag.
    dragWithMouse(control_.viewport(), body(), fourOClock);
    EXPECT_EQ(askedDrag, 1);
    EXPECT_NEAR(event->Start(), At(2026, 2, 10, 1), 1e-9);
    allow = true;
    // The drop cell, row 8, is 04:00; the hour's length is kept, so the event ends at 05:00.
    dragWithMouse(control_.viewport(), body(), fourOClock);
    EXPECT_NEAR(event->Start(), At(2026, 2, 10, 4), 1e-9);
    EXPECT_NEAR(event->Finish(), At(2026, 2, 10, 5), 1e-9);
    // The bottom edge dropped on 05:30 ends the event at 06:00.
    control_.Relayout();
    const QRect rect = control_.LaidOutEvents().front().Rect;
    // One pixel above the bottom edge the press resizes instead of moving, so it is the sizing
    // question that is asked.
    dragWithMouse(control_.viewport(), QPoint(rect.center().x(), rect.bottom() - 1),
                  control_.DayLayout().CellRect(0, 11).center());
    EXPECT_EQ(askedSize, 1);
    EXPECT_EQ(sized, 1);
    EXPECT_NEAR(event->Start(), At(2026, 2, 10, 4), 1e-9);
    EXPECT_NEAR(event->Finish(), At(2026, 2, 10, 6), 1e-9);
    // A click is no drag: no question.
    QTest::mouseClick(control_.viewport(), Qt::LeftButton, {}, body());
    // Still the two questions of the refused and the allowed drag.
    EXPECT_EQ(askedDrag, 2);
    // The call the driver uses asks the same question.
    allow = false;
    EXPECT_FALSE(control_.DragEventTo(event, At(2026, 2, 11, 9)));
    allow = true;
    // The event lasts two hours since its edge was pulled, from 04:00 to 06:00, so a start at
    // 09:00 ends it at 11:00.
    EXPECT_TRUE(control_.DragEventTo(event, At(2026, 2, 11, 9)));
    EXPECT_NEAR(event->Finish(), At(2026, 2, 11, 11), 1e-9);
    // Sizing is allowed by the owner at this point; the refusal comes from a finish that lies
    // before the start.
    EXPECT_FALSE(control_.SizeEventTo(event, At(2026, 2, 11, 9), At(2026, 2, 11, 8)));
}

TEST_F(SchedulerControl, KeysStopAtTheFirstAndLastDaysOfTheCalendar)
{
    // Past 31 December 9999 the day view once went on to days no view can
    // show, and the month view then ended the program.
    control_.GoToDate(At(9999, 12, 31), TGoToDateMode::OneDay);
    // The last half hour of the calendar. Its end is the midnight after the last day, and that is
    // still accepted as the end of a selection.
    control_.SetSelection(At(9999, 12, 31, 23, 30), At(9999, 12, 31, 23, 30) + 30.0 / 1440, false);
    // Right would go to the next day and Down to the next slot. Neither exists, so selection and
    // view have to stay as they are.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down}) {
        QTest::keyClick(&control_, key);
        EXPECT_NEAR(control_.SelectionStart(), At(9999, 12, 31, 23, 30), 1e-9) << key;
        EXPECT_EQ(control_.FirstSelectedDay(), At(9999, 12, 31)) << key;
    }
    QTest::keyClick(&control_, Qt::Key_Left);
    EXPECT_EQ(control_.FirstSelectedDay(), At(9999, 12, 30));
    // The selection is now on 30 December 9999, so this lays out the calendar's last month.
    EXPECT_NO_THROW(control_.GoToDate(control_.SelectionStart(), TGoToDateMode::Month));
    // The same at the other end: before midnight of 1 January of year 1 there is no earlier slot
    // or day.
    control_.GoToDate(At(1, 1, 1), TGoToDateMode::OneDay);
    control_.SetSelection(At(1, 1, 1), At(1, 1, 1) + 30.0 / 1440, false);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up}) {
        QTest::keyClick(&control_, key);
        EXPECT_NEAR(control_.SelectionStart(), At(1, 1, 1), 1e-9) << key;
    }
    EXPECT_NO_THROW(control_.GoToDate(control_.SelectionStart(), TGoToDateMode::Month));
    EXPECT_FALSE(control_.grab().isNull());
    // An event is neither dragged nor stretched past the last day.
    TSchedulerEvent* last = AddEvent(storage_, "Last", At(9999, 12, 31, 20), At(9999, 12, 31, 22));
    // The event lasts two hours, so from 23:00 it would end at 01:00 on a day that does not exist.
    // From 21:00, tried below, it ends at 23:00 and fits.
    EXPECT_FALSE(control_.DragEventTo(last, At(9999, 12, 31, 23)));
    EXPECT_FALSE(control_.SizeEventTo(last, At(9999, 12, 31, 20), At(9999, 12, 31, 20) + 1));
    EXPECT_NEAR(last->Finish(), At(9999, 12, 31, 22), 1e-9);
    EXPECT_TRUE(control_.DragEventTo(last, At(9999, 12, 31, 21)));
    EXPECT_NEAR(last->Finish(), At(9999, 12, 31, 23), 1e-9);
}

TEST_F(SchedulerControl, KeysMoveTheSelectionEditAndDeleteThroughTheQuestion)
{
    control_.GoToDate(At(2026, 2, 10), TGoToDateMode::OneDay);
    control_.SetSelection(At(2026, 2, 10, 10), At(2026, 2, 10, 10, 30), false);
    // Down goes one half-hour slot further, and Right goes a day further at the same time of day.
    QTest::keyClick(&control_, Qt::Key_Down);
    EXPECT_NEAR(control_.SelectionStart(), At(2026, 2, 10, 10, 30), 1e-9);
    QTest::keyClick(&control_, Qt::Key_Right);
    EXPECT_NEAR(control_.SelectionStart(), At(2026, 2, 11, 10, 30), 1e-9);
    EXPECT_EQ(control_.FirstSelectedDay(), At(2026, 2, 11));  // the view follows
    TSchedulerEvent* event = AddEvent(storage_, "A", At(2026, 2, 11, 9), At(2026, 2, 11, 10));
    control_.SelectEvent(event);
    QTest::keyClick(&control_, Qt::Key_Return);
    EXPECT_EQ(event->Caption(), "A (edited)");
    bool allow = false;
    control_.OnBeforeDeleting = [&](TSchedulerEvent&) { return allow; };
    // The refused Delete leaves the event selected, so the second key press finds it again without
    // a new SelectEvent.
    QTest::keyClick(&control_, Qt::Key_Delete);
    EXPECT_EQ(storage_.EventCount(), 1);
    allow = true;
    QTest::keyClick(&control_, Qt::Key_Delete);
    EXPECT_EQ(storage_.EventCount(), 0);
    EXPECT_TRUE(control_.SelectedEvents().empty());
}

TEST_F(SchedulerControl, TheEditorsDeleteRemovesTheEvent)
{
    TSchedulerEvent* event = AddEvent(storage_, "A", At(2026, 2, 11, 9), At(2026, 2, 11, 10));
    deleteOnEdit_ = true;
    // The editor changes the caption and answers Deleted without touching the storage's list, so
    // the count of zero shows that the control did the removal. That counts as a completed edit,
    // hence true.
    EXPECT_TRUE(control_.EditEventViaDialog(event));
    EXPECT_EQ(storage_.EventCount(), 0);
}

TEST_F(SchedulerControl, TheGoToDateDialogIsPresetAndAnswers)
{
    // The dialog is never shown: its getters have to give back first the constructor's values and
    // then the ones set. The date is set after the mode and is expected back unchanged, not moved
    // to the start of the month.
    TGoToDateDialog dialog(At(2026, 2, 10), TGoToDateMode::WorkWeek);
    EXPECT_EQ(dialog.Date(), At(2026, 2, 10));
    EXPECT_EQ(dialog.Mode(), TGoToDateMode::WorkWeek);
    dialog.SetMode(TGoToDateMode::Month);
    dialog.SetDate(At(2027, 1, 3));
    EXPECT_EQ(dialog.Mode(), TGoToDateMode::Month);
    EXPECT_EQ(dialog.Date(), At(2027, 1, 3));
}

}  // namespace
