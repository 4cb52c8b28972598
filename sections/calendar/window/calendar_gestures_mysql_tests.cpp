// Dragging, resizing and pasting appointments on a MariaDB server (the data
// front's fixture): the scheduler control over the calendar slice's store,
// its gestures written by the slice, the rows read by the mariadb client.
#include "app/datamodule/dm.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/data/calendar_mysql_test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

TDateTime at(int Day, int Hour, int Minute = 0) { return EncodeDateTime({2026, 12, Day}, {Hour, Minute, 0, 0}); }

TEST(CalendarGesturesMySQL, ADragAResizeAndAPasteReachTheServer)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_EQ(Server().Sql(FreshSchemaScript()).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    TSchedulerStorage& storage = on.data.Storage();
    TSchedulerControl control;
    control.resize(700, 600);
    control.SetStorage(&storage);

    auto fresh = storage.CreateEvent();
    TSchedulerEventData& values = fresh->NewData();
    values.Caption = "Review budget";
    values.Start = at(21, 10);
    values.Finish = at(21, 11);
    values.State = tlsBusy;
    values.SetEnabled(true);
    values.ResourceID = "R-Ann";
    values.Extension.ItemKind = 3000;
    TSchedulerEvent* event = storage.PostEvent(std::move(fresh));
    ASSERT_TRUE(storage.Holds(event)) << on.messages.join('\n').toStdString();
    const int id = event->ItemId();
    ASSERT_GT(id, 0);
    const std::string where = " FROM DayViewEvents WHERE id = " + std::to_string(id);

    // Thursday, an hour long still, into Bob's calendar; then half an hour more.
    ASSERT_TRUE(control.DragEventTo(event, at(24, 9), "R-Bob"));
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', StartDate, EndDate, ResourceID)" + where),
              "2026-12-24 09:00:00|2026-12-24 10:00:00|R-Bob");
    event = storage.FindEvent(id);
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(control.SizeEventTo(event, at(24, 9), at(24, 10, 30)));
    EXPECT_EQ(Server().Value("SELECT EndDate" + where), "2026-12-24 10:30:00");

    // Copied and pasted next week: a row of its own with an EventID of its own.
    const std::string eventId = Server().Value("SELECT EventID" + where);
    ASSERT_EQ(eventId.size(), 36u);
    ASSERT_TRUE(control.CopyEvents({storage.FindEvent(id)}));
    control.SetSelection(at(31, 14), at(31, 14, 30), false);
    control.SetSelectedResourceID("R-Ann");
    const std::vector<TSchedulerEvent*> pasted = control.PasteEvents();
    ASSERT_EQ(pasted.size(), 1u) << on.messages.join('\n').toStdString();
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM DayViewEvents"), "2");
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', Subject, StartDate, EndDate, ResourceID, EventID <> '" + eventId +
                             "', LENGTH(EventID)) FROM DayViewEvents WHERE id <> " + std::to_string(id)),
              "Review budget|2026-12-31 14:00:00|2026-12-31 15:30:00|R-Ann|1|36");
}

}  // namespace
