// An iCalendar file written by python3-icalendar imported into the calendar
// on a MariaDB server: each event a DayViewEvents row of the resource, the
// weekly series a pattern row with its left-out occurrence under it, the
// non-Latin subject kept; read back by the mariadb client.
#include "sections/calendar/data/calendar_mysql_test_support.h"
#include "sections/calendar/ical/ical_appointment_import.h"
#include "sections/calendar/ical/ical_test_files.h"

#include "platform/scheduler/scheduler_storage.h"

#include <QApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

TEST(ICalImportMySQL, AnICalendarFileBecomesRowsOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_EQ(Server().Sql(FreshSchemaScript()).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    ASSERT_FALSE(WriteICalendarShapes(on.dir.path()).isEmpty());
    QFile file(on.dir.path() + "/meetings.ics");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TICalReadResult read = ReadICalendar(file.readAll());
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    const TICalImportSummary summary = ImportICalEvents(on.data.Storage(), read.Events, QStringLiteral("R-9"));
    EXPECT_EQ(summary.Imported, 5);
    EXPECT_FALSE(summary.Failed) << on.messages.join("\n").toStdString();
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM DayViewEvents WHERE ResourceID = 'R-9'"), "6");
    const std::string pattern = Server().Value("SELECT id FROM DayViewEvents WHERE Subject = 'Team sync' AND EventType = 1");
    ASSERT_FALSE(pattern.empty());
    EXPECT_EQ(Server().Value("SELECT ParentID FROM DayViewEvents WHERE EventType = 3"), pattern);
    EXPECT_EQ(Server().Value("SELECT LENGTH(RecurrenceInfo) FROM DayViewEvents WHERE id = " + pattern), "40");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM DayViewEvents WHERE Subject = '\xD0\x97\xD0\xB2\xD0\xBE\xD0\xBD\xD0\xBE\xD0\xBA "
                             "\xE6\x9D\xB1\xE4\xBA\xAC'"),
              "1");
    // Loaded again from the server, the series gives its occurrences.
    on.data.LoadAppointmentsIntoScheduler();
    int shown = 0;
    for (TSchedulerEvent* event : on.data.Storage().EventsBetween(EncodeDate(2026, 5, 1), EncodeDate(2026, 6, 1)))
        shown += event->Caption() == QStringLiteral("Team sync") ? 1 : 0;
    EXPECT_EQ(shown, 7);  // eight, 11 May left out
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}
