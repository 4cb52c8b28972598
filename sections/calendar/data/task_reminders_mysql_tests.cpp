// The task alarm list on both engines: the same TaskEvents rows written on a
// local file and on the MariaDB test server give the same alarms (the span
// with its two bounds, the order, a plain user's own tasks only) and the
// same hand-over at the tick.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/users/permissions.h"
#include "data/front/velm_db_table.h"
#include "sections/calendar/data/calendar_mysql_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

namespace {

class TRecordingSink : public TTaskReminderSink {
public:
    void AddReminder(int, int, const QString&, TDateTime, const QString&, const QString& Subject) override
    {
        Added << Subject;
    }
    void ShowReminders() override { ++Shown; }
    QStringList Added;
    int Shown = 0;
};

QStringList alarmScenario(Tdm& Module)
{
    TCalendarData& data = InstallCalendarData(Module);
    TRecordingSink sink;
    data.TaskReminderWindow = [&sink] { return &sink; };
    const TDateTime now = EncodeDateTime({2026, 3, 2}, {9, 30, 0, 0});
    const TDateTime today = std::floor(now);
    auto add = [&Module](const QString& Subject, TDateTime Reminder, TDateTime Due, const QString& Owner) {
        TVelmDBTable& tasks = *Module.TaskEvents;
        tasks.Append();
        tasks.SetAsWideString("Subject", Subject);
        tasks.SetAsWideString("ResourceID", Owner);
        tasks.SetAsBoolean("Reminder", true);
        tasks.SetAsDateTime("ReminderDate", Reminder);
        tasks.SetAsDateTime("DueDate", Due);
        EXPECT_TRUE(tasks.Post()) << Subject.toStdString();
    };
    add("Too old", today - 61 + 0.5, today, "R-Ann");
    add("Old", today - 59 + 0.5, today + 3, "R-Ann");
    add("Midnight", today - 60, 0, "R-Ann");
    add("Bob's", now - 0.1, today, "R-Bob");
    add("Own", now - 0.05, 0, "R-Ann");
    add("Later", now + 0.5, 0, "R-Ann");
    add("Too late", now + 1.01, 0, "R-Ann");
    QStringList transcript;
    auto list = [&] {
        QStringList line;
        for (const TCalalarms& alarm : data.TaskAlarms.Items())
            line << QStringLiteral("%1@%2").arg(alarm.Subject).arg(std::llround((alarm.Due - today) * 1440));
        transcript << line.join(QLatin1Char(','));
    };
    data.LoadTaskReminders();
    list();
    Module.CurrentUser.IsAdministrator = false;
    Module.CurrentUser.ResourceID = "R-Ann";
    data.LoadTaskReminders();
    list();
    Module.ReminderTimerTimer();
    transcript << sink.Added.join(QLatin1Char(',')) << QString::number(sink.Shown);
    users::RefusePermission(Module.CurrentUser.Permissions, 3);
    sink.Added.clear();
    data.LoadTaskReminders();
    Module.ReminderTimerTimer();
    list();
    transcript << sink.Added.join(QLatin1Char(','));
    return transcript;
}

TEST(TaskRemindersMySQL, TheAlarmListIsTheSameOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    TCalendarTestEngine engine;
    UseProgramResources(ZentavoArtwork());
    SetTestClock(EncodeDateTime({2026, 3, 2}, {9, 30, 0, 0}));
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(alarmScenario, local, server));
    ClearTestClock();
    const QStringList expected = {
        // administrator: every user's, in reminder order; Due in minutes from midnight
        "Midnight@-86400,Old@4320,Bob's@0,Own@498,Later@1290",
        // the plain user R-Ann: her own only
        "Midnight@-86400,Old@4320,Own@498,Later@1290",
        // the tick hands over what is due, from the last to the first
        "Own,Old,Midnight", "1",
        // without the tasks right the list stays and nothing more comes
        "Midnight@-86400,Old@4320,Own@498,Later@1290", "",
    };
    EXPECT_EQ(local.join(" | ").toStdString(), expected.join(" | ").toStdString());
    EXPECT_EQ(server.join(" | ").toStdString(), expected.join(" | ").toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}
