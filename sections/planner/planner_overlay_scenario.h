// The overlays' edge cases as one path the planner's tests walk on the
// local engine and on a MariaDB server alike: tasks without a start or a
// due date, due on the last day of the year and on the first of the next,
// without a resource and of another user; an all-day appointment, a timed
// one of another user and a weekly series, as an administrator and then as
// a user; "Only Show All Day Appointments"; a task dragged three days on
// and an appointment dragged, with the rows read back. Each step adds lines
// to the transcript, which must be the same on both engines.
#pragma once

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/scheduler/scheduler_storage.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/planner/planner_form.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <string>

namespace planner_overlay_scenario {

// A planner window as the data module makes one, shown; the caller frees it.
inline TPlannerForm* OpenPlannerWindow(Tdm& Module)
{
    auto* window = new TPlannerForm;
    // The caller deletes the window itself; if closing it freed it too, that delete would hit a
    // dead object.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The entry does not follow the window's life: callers set it back to nullptr before they
    // delete the window.
    Module.SectionWindows[7] = window;
    window->resize(1200, 760);
    window->show();
    // Lets the pending show and resize events run, so the steps that follow meet a window already
    // laid out.
    QApplication::processEvents();
    return window;
}

inline void SelectPlannerNode(Tdm& Module, TPlannerForm& Window, int Id)
{
    Module.LoadAndSelectNodeById(Window.vstPlannersTree, Id);
    // Work queued by the selection is done before the caller goes on to use the window.
    QApplication::processEvents();
}

// Seconds and milliseconds are left out, so an overlay's end of 23:59:59.999 reads "23:59".
inline QString dayTime(TDateTime Value)
{
    const DateParts d = DecodeDate(Value);
    const TimeParts t = DecodeTime(Value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, t.hour, t.minute);
}

// Posts one task row and returns its new id. Start and Due are written as given, 0 included, which
// is how the scenario makes tasks without a date. With Colour left at 0 the overlay item comes out
// white, 16777215.
inline int addTask(Tdm& Module, const QString& Subject, TDateTime Start, TDateTime Due, const QString& Resource,
                   int Colour = 0)
{
    TVelmDBTable& tasks = *Module.TaskEvents;
    tasks.Append();
    tasks.SetAsInteger("FolderId", 77);
    tasks.SetAsWideString("Subject", Subject);
    tasks.SetAsWideString("Status", QStringLiteral("Not Started"));
    tasks.SetAsWideString("Priority", QStringLiteral("Normal"));
    tasks.SetAsDateTime("StartDate", Start);
    tasks.SetAsDateTime("DueDate", Due);
    tasks.SetAsWideString("ResourceID", Resource);
    tasks.SetAsInteger("BackColor", Colour);
    tasks.SetAsInteger("EventKind", 1);
    tasks.Post();
    return int(tasks.GetLastAutoIncValue("id"));
}

// Fills a new event and hands it over to the storage with std::move; from then on the caller works
// through the returned pointer, as the weekly series below does.
inline TSchedulerEvent* addAppointment(TSchedulerStorage& Storage, const QString& Caption, TDateTime Start,
                                       TDateTime Finish, bool AllDay, const QString& Resource, int Colour = 0)
{
    auto made = Storage.CreateEvent();
    TSchedulerEventData& data = made->NewData();
    data.Caption = Caption;
    data.Start = Start;
    data.Finish = Finish;
    data.SetAllDay(AllDay);
    data.SetEnabled(true);
    data.ResourceID = Resource;
    data.LabelColor = Colour;
    // The appointment overlay takes only events of this kind; with another value none of them
    // would show.
    data.Extension.ItemKind = 3000;
    return Storage.PostEvent(std::move(made));
}

// The items the planner shows beyond its own events, sorted.
inline QStringList overlayItems(TPlannerForm& Window)
{
    QStringList lines;
    for (int i = 0; i < Window.SPPlannerSource1.Count(); ++i) {
        const TYearPlannerItem* item = Window.SPPlannerSource1.Item(i);
        // This link marks the planner's own events, which are not overlays.
        if (item->Link == QLatin1String("zentv"))
            continue;
        // The ids differ between engines: the link's kind and the caption say enough.
        const QString kind = item->Link.startsWith(QLatin1String("task://")) ? QStringLiteral("task") : QStringLiteral("app");
        // For an overlay item Type holds a colour value, not one of the planner's event types.
        lines << QStringLiteral("%1 %2 %3 %4 %5").arg(kind, item->Caption, dayTime(item->Start), dayTime(item->End)).arg(item->Type);
    }
    // Sorting the finished lines puts appointments before tasks, then orders by caption and, for
    // equal captions, by date, whatever order the engine returned the rows in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Gives the first item with this caption, or nullptr. Run tests the result before it moves the
// item, so a missing one shows as a 0 in the transcript and not as a crash.
inline TYearPlannerItem* itemCaptioned(TPlannerForm& Window, const QString& Caption)
{
    for (int i = 0; i < Window.SPPlannerSource1.Count(); ++i)
        if (Window.SPPlannerSource1.Item(i)->Caption == Caption)
            return Window.SPPlannerSource1.Item(i);
    return nullptr;
}

// Fills the store and the task table first, then opens the window and reads the overlays three
// times: as administrator, as user u1, and with all-day appointments only. The two drags come last
// because they change what the lists would show.
inline QStringList Run(Tdm& Module)
{
    QStringList transcript;
    // Message texts go into the transcript as well. Expected has no such line, so a message that
    // comes up unexpectedly fails the comparison.
    TScopedDynaMessPresenter answers([&transcript](TteDynaMess& Dialog) {
        transcript << QStringLiteral("message ") + Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    if (!Module.SignedIn())
        Module.StartAdministratorSession();
    TCalendarData* calendar = CalendarData();
    // Calendar data that belongs to another module is not reused: the appointments must land in
    // the store of the module under test.
    if (!calendar || Module.Calendar() != calendar)
        calendar = &InstallCalendarData(Module);
    TSchedulerStorage& storage = calendar->Storage();

    // Due 0 lies before 1 January 2026, so the task query itself leaves this row out.
    addTask(Module, QStringLiteral("Due zero"), EncodeDate(2026, 3, 1), 0, QString());
    // The due date is within the year, so the query returns this row; the check for start <= 1
    // then drops it.
    addTask(Module, QStringLiteral("Start zero"), 0, EncodeDate(2026, 3, 5), QString());
    // Due at 15:00 on the last day, which is still within the upper bound of 23:59:59.999. The
    // next task, due at midnight on 1 January 2027, is just past it.
    addTask(Module, QStringLiteral("Year end"), EncodeDateTime({2026, 12, 28}, {9, 0, 0, 0}),
            EncodeDateTime({2026, 12, 31}, {15, 0, 0, 0}), QStringLiteral("u1"));
    addTask(Module, QStringLiteral("Next year"), EncodeDate(2026, 12, 30), EncodeDate(2027, 1, 1), QStringLiteral("u1"));
    // A task without a resource is shown to the administrator alone, unlike an appointment without
    // one.
    addTask(Module, QStringLiteral("No resource"), EncodeDate(2026, 5, 4), EncodeDate(2026, 5, 5), QString());
    // The odd times, 9:30 and 15:00, let the drag below prove that times of day survive a move.
    const int mine = addTask(Module, QStringLiteral("Mine"), EncodeDateTime({2026, 3, 2}, {9, 30, 0, 0}),
                             EncodeDateTime({2026, 3, 4}, {15, 0, 0, 0}), QStringLiteral("u1"), 255);
    addTask(Module, QStringLiteral("Others"), EncodeDate(2026, 6, 1), EncodeDate(2026, 6, 2), QStringLiteral("u2"));

    // Without a resource this belongs to everybody, so it stays in all three lists. As an all-day
    // event it keeps its stored finish, midnight on 9 April.
    addAppointment(storage, QStringLiteral("Holiday"), EncodeDate(2026, 4, 6), EncodeDate(2026, 4, 9), true,
                   QString(), 65280);
    // One hour on 10 April is widened to the whole day, and its item runs from 10 April 00:00 to
    // 11 April 00:00. The resource u2 hides it from u1.
    addAppointment(storage, QStringLiteral("Dentist"), EncodeDateTime({2026, 4, 10}, {10, 0, 0, 0}),
                   EncodeDateTime({2026, 4, 10}, {11, 0, 0, 0}), false, QStringLiteral("u2"));
    addAppointment(storage, QStringLiteral("Later"), EncodeDate(2027, 2, 1), EncodeDate(2027, 2, 2), true, QString());
    // 7 December 2026 is a Monday. The weekly series therefore falls on 7, 14, 21 and 28 December
    // within the year, which gives four items from one stored event.
    TSchedulerEvent* weekly = addAppointment(storage, QStringLiteral("Weekly"), EncodeDateTime({2026, 12, 7}, {9, 0, 0, 0}),
                                             EncodeDateTime({2026, 12, 7}, {10, 0, 0, 0}), false, QStringLiteral("u1"));
    // The series is built on a copy of the event's data and stored in one go through ModifyEvent.
    TSchedulerEventData series = weekly->Data();
    series.Recurrence = TRecurrenceInfo::Default(series.Start);
    series.Recurrence.Kind = rkWeekly;
    series.Recurrence.OccurDays = 2;  // Mondays
    series.EventType = etPattern;
    storage.ModifyEvent(weekly, series);
    // Counted before any drag, so it can be set beside the later check. The four appointments make
    // 4 rows, the series being a single one.
    const int holidayRows = [&Module] {
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM DayViewEvents");
        query.Open();
        query.First();
        return query.GetAsInteger("n");
    }();

    TPlannerForm* window = OpenPlannerWindow(Module);
    const auto select = [&](int Id) { SelectPlannerNode(Module, *window, Id); };
    select(Module.GetFolderIdByType(500));
    TNavNode* node = window->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("2026"));
    select(node->Data()->Id);
    window->actOverlayTasks->trigger();
    window->actOverlayAppointments->trigger();
    transcript << QStringLiteral("administrator");
    transcript << overlayItems(*window);

    // The same planner seen by a plain user: Dentist and Others belong to u2 and No resource to
    // nobody, so these three must vanish.
    Module.CurrentUser.IsAdministrator = false;
    Module.CurrentUser.ResourceID = QStringLiteral("u1");
    // The focused node is activated again so that the overlays are rebuilt for the changed user.
    Module.ActivateNavigatorNode(window->vstPlannersTree, window->vstPlannersTree->FocusedNode());
    transcript << QStringLiteral("user u1");
    transcript << overlayItems(*window);

    // Drops the timed Weekly items. The tasks stay, as this choice applies to appointments only.
    window->actOverlayAppAllDayOnly->trigger();
    transcript << QStringLiteral("all day only");
    transcript << overlayItems(*window);
    // A second trigger switches the choice off again before the drags.
    window->actOverlayAppAllDayOnly->trigger();

    TYearPlannerItem* task = itemCaptioned(*window, QStringLiteral("Mine"));
    // Three days on, the item covers 5 to 7 March, and the row must read 5 March 09:30 and 7 March
    // 15:00.
    transcript << QStringLiteral("task moved %1").arg(task && window->PlannerGrid->MoveItem(task, 3));
    Module.TaskEvents->Locate("id", TVariant::FromInteger(mine));
    transcript << QStringLiteral("task row %1 %2").arg(dayTime(Module.TaskEvents->GetAsDateTime("StartDate")),
                                                       dayTime(Module.TaskEvents->GetAsDateTime("DueDate")));
    TYearPlannerItem* holiday = itemCaptioned(*window, QStringLiteral("Holiday"));
    // The move itself succeeds on the planner, hence the 1, yet the appointment's stored data must
    // not follow it.
    transcript << QStringLiteral("appointment moved %1").arg(holiday && window->PlannerGrid->MoveItem(holiday, 2));
    const TSchedulerEvent* stored = nullptr;
    // Looks in the store, not at the planner's items, for the start the appointment has after the
    // drag; "gone" is printed if no event has the caption.
    for (int i = 0; i < storage.EventCount(); ++i)
        if (storage.Event(i)->Caption() == QLatin1String("Holiday"))
            stored = storage.Event(i);
    // Asks the database too: exactly one row must still start on 6 April, the day before any move.
    TVelmDBQuery rows(Module.Zentv.get());
    rows.GetSQL()->SetText("SELECT COUNT(*) AS n FROM DayViewEvents WHERE StartDate = :s");
    rows.ParamByName("s").SetAsDateTime(EncodeDate(2026, 4, 6));
    rows.Open();
    rows.First();
    transcript << QStringLiteral("appointment kept %1 %2 rows %3")
                      .arg(stored ? dayTime(stored->Start()) : QStringLiteral("gone"))
                      .arg(rows.GetAsInteger("n"))
                      .arg(holidayRows);
    Module.SectionWindows[7] = nullptr;
    delete window;
    // Later work with this module gets its administrator flag back.
    Module.CurrentUser.IsAdministrator = true;
    return transcript;
}

// What both engines must give.
inline QStringList Expected()
{
    // Within each list the lines stand in sorted order, as overlayItems returns them. A colour of
    // 16777215 comes from an item stored with 0, while 255 and 65280 are the items' own.
    return {
        QStringLiteral("administrator"),
        QStringLiteral("app Dentist 2026-04-10 00:00 2026-04-11 00:00 16777215"),
        QStringLiteral("app Holiday 2026-04-06 00:00 2026-04-09 00:00 65280"),
        QStringLiteral("app Weekly 2026-12-07 00:00 2026-12-08 00:00 16777215"),
        QStringLiteral("app Weekly 2026-12-14 00:00 2026-12-15 00:00 16777215"),
        QStringLiteral("app Weekly 2026-12-21 00:00 2026-12-22 00:00 16777215"),
        QStringLiteral("app Weekly 2026-12-28 00:00 2026-12-29 00:00 16777215"),
        QStringLiteral("task Mine 2026-03-02 00:00 2026-03-04 23:59 255"),
        QStringLiteral("task No resource 2026-05-04 00:00 2026-05-05 23:59 16777215"),
        QStringLiteral("task Others 2026-06-01 00:00 2026-06-02 23:59 16777215"),
        QStringLiteral("task Year end 2026-12-28 00:00 2026-12-31 23:59 16777215"),
        QStringLiteral("user u1"),
        QStringLiteral("app Holiday 2026-04-06 00:00 2026-04-09 00:00 65280"),
        QStringLiteral("app Weekly 2026-12-07 00:00 2026-12-08 00:00 16777215"),
        QStringLiteral("app Weekly 2026-12-14 00:00 2026-12-15 00:00 16777215"),
        QStringLiteral("app Weekly 2026-12-21 00:00 2026-12-22 00:00 16777215"),
        QStringLiteral("app Weekly 2026-12-28 00:00 2026-12-29 00:00 16777215"),
        QStringLiteral("task Mine 2026-03-02 00:00 2026-03-04 23:59 255"),
        QStringLiteral("task Year end 2026-12-28 00:00 2026-12-31 23:59 16777215"),
        QStringLiteral("all day only"),
        QStringLiteral("app Holiday 2026-04-06 00:00 2026-04-09 00:00 65280"),
        QStringLiteral("task Mine 2026-03-02 00:00 2026-03-04 23:59 255"),
        QStringLiteral("task Year end 2026-12-28 00:00 2026-12-31 23:59 16777215"),
        QStringLiteral("task moved 1"),
        QStringLiteral("task row 2026-03-05 09:30 2026-03-07 15:00"),
        QStringLiteral("appointment moved 1"),
        QStringLiteral("appointment kept 2026-04-06 00:00 1 rows 4"),
    };
}

}  // namespace planner_overlay_scenario
