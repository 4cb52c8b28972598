// The year planner through the program, as a new user would use it: a
// database made from the template in the administrator session, section 7
// showing its root, a folder "Projects" and a planner "2026" made in the
// tree, a drag across 2 to 6 March opening the event dialog for "Trade
// Show", the event dragged a week on and stretched by two days, the views
// switched; the rows read back by ztsql, section "Planner" by Python's
// configparser, and a second run of the program finding everything as it was.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DrivePlanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/planner.zt3";
        ASSERT_TRUE(CopyDriveTemplate(file_));
        home_ = dir_.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home_));
    }
    TDriveRun Run(const QString& Script)
    {
        const TDriveRun run = RunDrive(home_,
                                       "clock 2026-02-10 08:00\nfile " + file_ + "\naction actOpenDatabase\n" +
                                           Script + "quit\n",
                                       {"-nosplash"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        return run;
    }
    QStringList Ztsql(const std::string& Sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file_.toStdString()});
        EXPECT_EQ(result.exitCode, 0) << Sql << result.output;
        QStringList lines = QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst();  // the column names
        return lines;
    }
    QTemporaryDir dir_;
    QString file_;
    QString home_;
};

TEST_F(DrivePlanner, ANewUserPlansATradeShowAndFindsItAgainAtTheNextStart)
{
    const TDriveRun first = Run("section 7\ntree\nplanner folder Projects\nplanner new 2026\n"
                                "planner add 2026-03-02 2026-03-06 5 \"Trade Show\"\n"
                                "planner drag \"Trade Show\" 7\nplanner stretch \"Trade Show\" end 2\n"
                                "planner add 2026-04-01 2026-04-01 1 Single\n"
                                "planner view 3\nplanner next\nplanner previous\nplanner view 7\nplanner previous\n"
                                "planner view 6\nplanner list\n");
    const QString out = first.Lines.join("\n");
    EXPECT_EQ(first.LinesStartingWith("SECTION "), QStringList{"SECTION current=7 window=TPlannerForm"}) << out.toStdString();
    // The root: the planners' top folder, shown by its type's tree text.
    ASSERT_EQ(first.LinesStartingWith("Planners ").size(), 1u) << out.toStdString();
    EXPECT_TRUE(first.LinesStartingWith("Planners ")[0].endsWith("[type 500]"));
    EXPECT_EQ(first.LinesStartingWith("EVENTDIALOG "), QStringList{"EVENTDIALOG start=2026-03-02 end=2026-03-07 type=0"})
        << out.toStdString();
    ASSERT_EQ(first.LinesStartingWith("ADDED ").size(), 2) << out.toStdString();
    EXPECT_TRUE(first.LinesStartingWith("ADDED ")[0].startsWith("ADDED id="));
    // One day cell opens no dialog.
    EXPECT_EQ(first.LinesStartingWith("ADDED ")[1], "ADDED none");
    EXPECT_EQ(first.LinesStartingWith("MOVED "), (QStringList{"MOVED 2026-03-09 2026-03-14", "MOVED 2026-03-09 2026-03-16"}));
    EXPECT_EQ(first.LinesStartingWith("ACTION ").mid(3),
              (QStringList{"ACTION 4th Qtr enabled", "ACTION Next Period View disabled",
                           "ACTION Previous Period View enabled", "ACTION January enabled",
                           "ACTION Previous Period View disabled", "ACTION Full Year enabled"}));
    const QStringList listed = first.LinesStartingWith("ITEM ");
    ASSERT_EQ(listed.size(), 1) << out.toStdString();
    EXPECT_TRUE(listed[0].startsWith("ITEM zentv ")) << listed[0].toStdString();
    EXPECT_TRUE(listed[0].endsWith(" 2026-03-09 2026-03-16 5 Trade Show")) << listed[0].toStdString();
    EXPECT_EQ(first.LinesStartingWith("VIEW "), QStringList{"VIEW 6 2026 1 12"});

    EXPECT_EQ(Ztsql("SELECT Name FROM Folders WHERE FolderType = 500"), QStringList{"Year Planners"});
    EXPECT_EQ(Ztsql("SELECT Name FROM Folders WHERE FolderType = 501"), QStringList{"Projects"});
    EXPECT_EQ(Ztsql("SELECT Name FROM Folders WHERE FolderType = 502"), QStringList{"2026"});
    EXPECT_EQ(Ztsql("SELECT P.PlannerYear, P.PlannerView, P.et01Name, P.et06Name, P.et06BackColor, P.et15Name "
                    "FROM PlannerProperties P, Folders F WHERE P.PlannerId = F.id AND F.FolderType = 502"),
              QStringList{"2026\t6\tMarketing\tTrade Show\t16768959\tUnused 5"});
    EXPECT_EQ(Ztsql("SELECT Description, StartDate, EndDate, EventTypeIndex, EventCategory, ImageIndex, Confidential "
                    "FROM PlannerRecs"),
              QStringList{"Trade Show\t3/9/2026\t3/16/2026\t5\tNone\t-1\tFalse"});

    // Section "Planner" as Python reads it.
    const ProgramResult ini = RunProgram(
        {"/usr/bin/python3", "-c",
         "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "p=c['Planner']\n"
        "print(p['PanelLegend.visible'], p['RecordTabs.index'], p['OverlayTaskColor'], p['OverlayAppColor'])\n",
         (home_ + "/ZentavoSettings.ini").toStdString()});
    EXPECT_EQ(ini.output, "1 0 16777215 65535\n") << ini.output;

    // The next start: the same planner, the same event, the view kept.
    const TDriveRun second = Run("section 7\nplanner select Projects/2026\nplanner list\n");
    EXPECT_EQ(second.LinesStartingWith("ITEM "), listed) << second.Lines.join("\n").toStdString();
    EXPECT_EQ(second.LinesStartingWith("VIEW "), QStringList{"VIEW 6 2026 1 12"});
}

// Tasks and appointments made in their sections appear on the planner; a
// task dragged three days later keeps its times; the category filter, the
// colours dialog, the folder's blocks, the card and printing to a PDF file
// as a user reaches them.
TEST_F(DrivePlanner, TheYearsTasksAndAppointmentsShowOnThePlannerAndItPrints)
{
    const QString pdf = dir_.path() + "/planner.pdf";
    Ztsql("INSERT INTO PlannerCategories (Position, Name) VALUES (1, 'Travel')");
    // Tasks without a start or a due date, due on the year's last day and on
    // the next year's first ("12/30/1899" is the day count 0).
    for (const char* row : {"'Start zero', '12/30/1899', '3/5/2026'", "'Due zero', '3/1/2026', '12/30/1899'",
                            "'Year end', '12/28/2026', '12/31/2026 3:00:00 PM'",
                            "'Next year', '12/30/2026', '1/1/2027'"})
        Ztsql(std::string("INSERT INTO TaskEvents (Subject, StartDate, DueDate, FolderId, EventKind) VALUES (") + row +
              ", 1, 1)");
    const TDriveRun run = Run(
        "section 3\ntask new\ntask set Subject Report\ntask set StartDate 2026-03-02T09:30\n"
        "task set DueDate 2026-03-04T15:00\ntask save\n"
        "section 1\ncalendar add Holiday 2026-04-06 00:00 00:00 allday\ncalendar add Dentist 2026-04-10 10:00 11:00\n"
        "calendar add Weekly 2026-12-07 09:00 10:00\nrecurrence set Weekly weekly Mon\n"
        "section 7\nplanner folder Projects\nplanner new 2026\n"
        "planner add 2026-05-04 2026-05-08 7 Flight Travel\nplanner add 2026-06-01 2026-06-03 0 Launch\n"
        "planner overlay tasks on\nplanner overlay appointments on\nplanner list\n"
        "screenshot planner-overlays-drive\n"
        "planner drag Report 3\nplanner drag Holiday 2\n"
        "planner overlay alldayonly on\nplanner list\nplanner overlay alldayonly off\n"
        "planner filter Travel\nplanner list\nplanner filter all\n"
        "planner colours type 0 255\nplanner colours gridcolour 0 65280\n"
        "planner select Projects\nplanner blocks\nplanner select Projects/2026\n"
        "planner print " + pdf + "\n"
        "planner pick Report\nplanner goto item\nsection 7\nplanner span 2026-05-11 2026-05-13\nplanner goto date\n"
        "calendar view\n");
    const QString out = run.Lines.join("\n");
    const QStringList items = run.LinesStartingWith("ITEM ");
    const auto shown = [&items](const QString& Part) {
        return int(std::count_if(items.begin(), items.end(), [&Part](const QString& Line) { return Line.contains(Part); }));
    };
    // First list: two events, the task, the all-day holiday, the dentist and
    // four Mondays of December; then without the timed ones; then only the
    // Travel event of the planner's own.
    EXPECT_EQ(items.size(), 10 + 5 + 9) << out.toStdString();
    EXPECT_EQ(shown(" 2026-12-28 2027-01-01 16777215 Year end"), 3) << out.toStdString();
    EXPECT_EQ(shown(" Next year"), 0);
    EXPECT_EQ(shown(" Start zero"), 0);
    EXPECT_EQ(shown(" Due zero"), 0);
    EXPECT_EQ(shown(" 2026-03-02 2026-03-05 "), 1) << out.toStdString();
    EXPECT_EQ(shown(" 2026-03-05 2026-03-08 536870911 Report"), 2) << out.toStdString();
    EXPECT_EQ(shown(" Weekly"), 4 + 4) << out.toStdString();
    EXPECT_EQ(shown("ITEM calendar://07-12-2026@"), 2) << out.toStdString();
    EXPECT_EQ(shown(" Dentist"), 1 + 1) << out.toStdString();
    EXPECT_EQ(shown("ITEM task://"), 6) << out.toStdString();
    EXPECT_EQ(shown("ITEM calendar://"), 6 + 1 + 6) << out.toStdString();
    EXPECT_EQ(shown(" Flight"), 3) << out.toStdString();
    EXPECT_EQ(shown(" Launch"), 2) << out.toStdString();
    EXPECT_EQ(run.LinesStartingWith("OVERLAY "), (QStringList{"OVERLAY tasks on", "OVERLAY appointments on",
                                                              "OVERLAY alldayonly on", "OVERLAY alldayonly off"}));
    EXPECT_EQ(run.LinesStartingWith("FILTER "), (QStringList{"FILTER Travel", "FILTER All Items"}));
    EXPECT_EQ(run.LinesStartingWith("FILTERMENU ").value(0),
              QStringLiteral("FILTERMENU All Items|Travel|None|Planner Event Categories|Cancel"));
    EXPECT_EQ(run.LinesStartingWith("COLOURS "), (QStringList{"COLOURS ok", "COLOURS ok"}));
    ASSERT_EQ(run.LinesStartingWith("BLOCK ").size(), 1) << out.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("BLOCK ")[0].endsWith(" 2026"));
    EXPECT_EQ(run.LinesStartingWith("PREVIEW "), QStringList{"PREVIEW Page 1 of 1|Zoom: 100% "}) << out.toStdString();
    EXPECT_TRUE(QFile::exists(pdf)) << out.toStdString();
    // "Go To Item" opens the task in the tasks section; "Go To Date In
    // Calendar" shows the calendar on the span's first day.
    const QStringList picked = run.LinesStartingWith("PICKED ");
    ASSERT_EQ(picked.size(), 1) << out.toStdString();
    EXPECT_TRUE(picked[0].startsWith("PICKED task://")) << picked[0].toStdString();
    EXPECT_TRUE(picked[0].endsWith(" current=-1")) << picked[0].toStdString();
    const QString taskId = Ztsql("SELECT id FROM TaskEvents WHERE Subject = 'Report'").value(0);
    EXPECT_EQ(run.LinesStartingWith("GOTO "), (QStringList{"GOTO section=3 task=" + taskId, "GOTO section=1 task=" + taskId}));
    EXPECT_EQ(run.LinesStartingWith("CALENDAR ").value(0).section(' ', 2, 2), QStringLiteral("first=2026-05-11"))
        << out.toStdString();

    // The task moved three days with its times; the appointment did not move.
    EXPECT_EQ(Ztsql("SELECT Subject, StartDate, DueDate FROM TaskEvents WHERE Subject = 'Report'"),
              QStringList{"Report\t3/5/2026 9:30:00 AM\t3/7/2026 3:00:00 PM"});
    EXPECT_EQ(Ztsql("SELECT Subject, StartDate FROM DayViewEvents WHERE Subject = 'Holiday'"),
              QStringList{"Holiday\t4/6/2026"});
    EXPECT_EQ(Ztsql("SELECT P.et01BackColor, P.EvenMonthColor FROM PlannerProperties P"), QStringList{"255\t65280"});
    const ProgramResult page = RunProgram({"pdftoppm", "-r", "40", "-singlefile", "-png", pdf.toStdString(),
                                           (dir_.path() + "/page").toStdString()});
    EXPECT_EQ(page.exitCode, 0);
    const QImage picture(dir_.path() + "/page.png");
    ASSERT_FALSE(picture.isNull());
    int green = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            green += picture.pixelColor(x, y) == QColor(0, 255, 0);
    EXPECT_GT(green, 500) << "the even months in their new colour";
}

}  // namespace
