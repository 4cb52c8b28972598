// The first and last days dates are made for, reached as a user reaches
// them: the journals window sent to 31 December 9999, the calendar's month,
// week and day views stepped past December 9999 and before January of year
// 1 with "Next/Previous Period/Day" and the arrow keys (the month view
// shown afterwards), and an iCalendar file whose event lies
// on 30 February. Each of these once ended the program; now the views stay
// where they are and the file is refused with its reason, nothing imported.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both tests compare whole lists of output lines by prefix, so an extra, missing or reordered line
// fails them just as a wrong value does.
QStringList edgeLines(const TDriveRun& Run, const QString& Prefix)
{
    return Run.LinesStartingWith(Prefix);
}

// One script does all the stepping in a single run, so each step starts from the state the one
// before left. A "calendar view" with arguments sets the view and prints a CALENDAR line; without
// arguments it only prints one. A blocked step therefore shows as two equal lines, and the one
// step back from 9999-12-31 must give 9999-12-30, which shows that the limit holds in one
// direction only.
TEST(DriveCalendarEdges, TheLastAndFirstMonthsShowAndStepNoFurther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The week of 9999-12-27 is the awkward case: it still reports days=7 although only five days
    // of the year, 27 to 31, are left.
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/edges") +
                                       "section 5\njournals goto 9999-12-31\njournals goto today\n"
                                       "section 1\n"
                                       "calendar view month 9999-12-01\nsectionaction actNextDay\ncalendar view\n"
                                       "calendar view week 9999-12-27\nsectionaction actNextDay\ncalendar view\n"
                                       "calendar view day 9999-12-31\nsectionaction actNextDay\ncalendar view\n"
                                       "sectionaction actPreviousDay\ncalendar view\n"
                                       "calendar view month 0001-01-01\nsectionaction actPreviousDay\ncalendar view\n"
                                       "calendar view day 0001-01-01\nsectionaction actPreviousDay\ncalendar view\n"
                                       "calendar view day 9999-12-31\ncalendar key Right\ncalendar key Right\n"
                                       "calendar view\nsectionaction ShowMonthCalendar\ncalendar view\n"
                                       "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList dates = edgeLines(run, "JOURNALS date ");
    // Stops here on a wrong count, since dates[0] below would be out of range on an empty list.
    ASSERT_EQ(dates.size(), 2) << run.Lines.join('\n').toStdString();
    // 1 December 9999 is a Wednesday, so the first day shown is the Monday two days earlier, in
    // November. Only the start of the line is compared; whatever follows the first date is left
    // open.
    EXPECT_TRUE(dates[0].startsWith("JOURNALS date 9999-12-31 first=9999-11-29")) << dates[0].toStdString();
    // Each view shown, then where a step leaves it.
    EXPECT_EQ(edgeLines(run, "CALENDAR "),
              QStringList({"CALENDAR view=month first=9999-12-01 days=31", "CALENDAR view=month first=9999-12-01 days=31",
                           "CALENDAR view=week first=9999-12-27 days=7", "CALENDAR view=week first=9999-12-27 days=7",
                           "CALENDAR view=day first=9999-12-31 days=1", "CALENDAR view=day first=9999-12-31 days=1",
                           "CALENDAR view=day first=9999-12-30 days=1",
                           "CALENDAR view=month first=0001-01-01 days=31", "CALENDAR view=month first=0001-01-01 days=31",
                           "CALENDAR view=day first=0001-01-01 days=1", "CALENDAR view=day first=0001-01-01 days=1",
                           "CALENDAR view=day first=9999-12-31 days=1", "CALENDAR view=day first=9999-12-31 days=1",
                           "CALENDAR view=month first=9999-12-01 days=31"}))
        << run.Lines.join('\n').toStdString();
}

TEST(DriveCalendarEdges, AnICalendarEventOnADayTheMonthDoesNotHaveIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/edge.ics";
    {
        // The inner block destroys the QFile, which flushes and closes it, before the program is
        // started to read it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The valid event stands before the bad one, so an import that stored events as it read
        // them would leave "Fine" behind. February 2027 has 28 days.
        out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                  "BEGIN:VEVENT\r\nUID:1\r\nDTSTART:20270105T100000\r\nDTEND:20270105T110000\r\nSUMMARY:Fine\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:2\r\nDTSTART:20270230T100000\r\nSUMMARY:Thirtieth\r\nEND:VEVENT\r\n"
                  "END:VCALENDAR\r\n");
    }
    // The week shown, from Monday 4 January 2027, holds the 5th, the day of the valid event. Had
    // it been imported, "calendar events" would have it in view.
    const TDriveRun run = RunDrive(home,
                                   "clock 2027-01-04 09:00\n" + CreateDatabaseScript(dir.path() + "/edges") +
                                       "section 1\ncalendar import " + file +
                                       " ics\ncalendar view week 2027-01-04\ncalendar events\nquit\n",
                                   {"-nosplash"});
    // A refused file is an ordinary outcome told in a dialog, so the run must still end with 0.
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList dialogs = edgeLines(run, "DIALOG: ");
    ASSERT_EQ(dialogs.size(), 1) << run.Lines.join('\n').toStdString();
    // The message names the file without its directory, so the temporary path does not matter
    // here.
    EXPECT_TRUE(dialogs[0].contains("Nothing was imported from \"edge.ics\"")) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[0].contains("a day its month does not have")) << dialogs[0].toStdString();
    EXPECT_EQ(edgeLines(run, "IMPORTED "), QStringList{"IMPORTED 0"});
    EXPECT_TRUE(edgeLines(run, "EVENT ").isEmpty()) << run.Lines.join('\n').toStdString();
}

}  // namespace
