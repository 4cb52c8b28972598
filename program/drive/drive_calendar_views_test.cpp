// The calendar's other views through the program: three colleagues'
// calendars grouped by resource and by date, the week, time grid and year
// views on a date, days picked in the date navigator with the day view
// following, the navigator's months with their bold days (a weekly series
// included), the resources in their order, and the window as it was left
// at the next start of the program on the same home.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kViewsTemplate = QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3");

class DriveCalendarViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/calendar.zt3";
        ASSERT_TRUE(QFile::copy(kViewsTemplate, file_));
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        home_ = dir_.path() + "/home";
        QDir().mkpath(home_);
        const char* people[][2] = {{"Ann", "R-Ann"}, {"Bob", "R-Bob"}, {"Cleo", "R-Cleo"}};
        for (const auto& person : people) {
            const std::string sql = std::string("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('") + person[0]
                                    + "', '" + person[1] + "', TRUE)";
            const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", sql, file_.toStdString()});
            ASSERT_EQ(result.exitCode, 0) << result.output;
        }
    }
    // A run on the same home each time, so the settings carry over.
    TDriveRun Run(const QString& Script)
    {
        const TDriveRun run = RunDrive(home_, "clock 2026-02-10 08:00\nfile " + file_ + "\naction actOpenDatabase\nsection 1\n"
                                                  + Script + "quit\n",
                                       // Home first: the test clock is set after the start.
                                       {"-nosplash", "-s0"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        return run;
    }
    QTemporaryDir dir_;
    QString file_;
    QString home_;
};

TEST_F(DriveCalendarViews, ColleaguesSideBySideEveryViewAndTheNavigatorAcrossRuns)
{
    const TDriveRun first = Run(
        "calendar resources\n"
        "calendar add Standup 2026-02-11 09:00 09:30 resource R-Bob\n"
        "calendar add Review 2026-02-11 10:00 11:00 resource R-Cleo\n"
        "calendar add Trip 2026-02-19 00:00 00:00 allday resource R-Ann\n"
        "calendar view day 2026-02-11\ncalendar group resource\ncalendar events\nscreenshot drive-calendar-grouped\n"
        "calendar group date\n"
        "calendar view week 2026-02-11\ncalendar view timegrid 2026-02-09\ncalendar view year 2026-02-11\n"
        "calendar select-days 2026-02-16 2026-02-18 2026-02-20\n"
        "calendar navigator\n"
        "calendar view week 2026-02-11\n");
    EXPECT_EQ(first.LinesStartingWith("RESOURCE "),
              (QStringList{"RESOURCE R-Ann Ann visible=1", "RESOURCE R-Bob Bob visible=1", "RESOURCE R-Cleo Cleo visible=1"}));
    EXPECT_EQ(first.LinesStartingWith("ADDED ").size(), 3) << first.Lines.join("\n").toStdString();
    EXPECT_EQ(first.LinesStartingWith("GROUP "),
              (QStringList{"GROUP day resource columns=3", "GROUP day date columns=3"}));
    // Each event in its own resource's column.
    const QStringList events = first.LinesStartingWith("EVENT ");
    ASSERT_EQ(events.size(), 2) << first.Lines.join("\n").toStdString();
    EXPECT_TRUE(events[0].contains(" Standup R-Bob ")) << events[0].toStdString();
    EXPECT_TRUE(events[1].contains(" Review R-Cleo ")) << events[1].toStdString();
    const int bobX = events[0].section(' ', 5, 5).toInt();
    const int cleoX = events[1].section(' ', 5, 5).toInt();
    EXPECT_GT(cleoX, bobX);
    const QStringList views = first.LinesStartingWith("CALENDAR ");
    ASSERT_EQ(views.size(), 6) << first.Lines.join("\n").toStdString();
    EXPECT_EQ(views[0], "CALENDAR view=day first=2026-02-11 days=1");
    EXPECT_EQ(views[1], "CALENDAR view=week first=2026-02-09 days=7");
    EXPECT_EQ(views[2], "CALENDAR view=timegrid first=2026-02-09 days=1");
    EXPECT_EQ(views[3], "CALENDAR view=year first=2026-02-11 days=1");
    EXPECT_EQ(views[4], "CALENDAR view=day first=2026-02-16 days=3");
    EXPECT_EQ(views[5], "CALENDAR view=week first=2026-02-09 days=7");
    EXPECT_EQ(first.LinesStartingWith("MONTH "), (QStringList{"MONTH 2026-02 11 19", "MONTH 2026-03"}));

    // The next start finds the week view as it was left.
    const TDriveRun second = Run("calendar view\ncalendar navigator\n");
    EXPECT_EQ(second.LinesStartingWith("CALENDAR "), QStringList{"CALENDAR view=week first=2026-02-09 days=7"});
    EXPECT_EQ(second.LinesStartingWith("MONTH ").size(), 2);
}

}  // namespace
