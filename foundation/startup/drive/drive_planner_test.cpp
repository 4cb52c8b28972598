// The year planner through the program, as a new user would use it: a
// database made from the template in the administrator session, section 7
// showing its root, a folder "Projects" and a planner "2026" made in the
// tree, a drag across 2 to 6 March opening the event dialog for "Trade
// Show", the event dragged a week on and stretched by two days, the views
// switched; the rows read back by ztsql, section "Planner" by Python's
// configparser, and a second run of the program finding everything as it was.
#include "foundation/startup/drive/drive_test_support.h"

#include "foundation/testsupport/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPlannerTemplate = QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3");

class DrivePlanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/planner.zt3";
        ASSERT_TRUE(QFile::copy(kPlannerTemplate, file_));
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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

}  // namespace
