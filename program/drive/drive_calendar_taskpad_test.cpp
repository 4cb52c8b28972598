// The calendar's task pad through the program: a colleague's tasks under
// the filters made in the filter dialog ("FilterSettings.ini" read back by
// Python's configparser), the overdue option, the edge cases of the pad's
// list, closing and reopening a task, its balloon, deleting it (the row
// gone in ztsql), editing and locating it, and a task dropped on Thursday
// 14:00 that books an appointment for it.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the program on scripts of drive commands against a copied database, then compares the
// printed lines with the filter file, the database and a printed PDF. The fixture gives each test
// its own directory with one resource and a set of tasks, whose due dates are written with the SQL
// expression built here; its Run method puts a fixed clock and the opening of the calendar before
// each script. Commands in one script share one program session, so later expectations depend on
// the filters and options set earlier. The last test stands outside the fixture because it needs a
// database without resources.
std::string padAt(const char* Moment) { return std::string("TODATE('") + Moment + "', 'YYYY-MM-DD HH24:NN:SS')"; }

// Both paths lie inside the temporary directory, which is removed with the fixture, so no test
// sees another's tasks or filters.
class DriveCalendarTaskPad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/taskpad.zt3";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file_));
        // A copied file takes over the permissions of its source, and the database has to be
        // writable for the inserts below and for the program.
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        home_ = dir_.path() + "/home";
        QDir().mkpath(home_);
        // Written before the program first starts, so that the setting is there when a script
        // reaches its closing quit command.
        QFile ini(home_ + "/ZentavoSettings.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[App]\nConfirmZentvExit=0\n");
        ini.close();
        DriveSql(file_, "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann Lee', 'R-ANN', TRUE)");
        // The tasks differ in what decides whether a filter lists them: due date, status, done or
        // not, and resource. All dates are relative to the clock that Run sets, so changing one
        // side means changing the other.
        const std::string task =
            "INSERT INTO TaskEvents (Subject, DueDate, ResourceID, Done, Status, Priority, PercentComplete, flag1, FolderId) VALUES ";
        // Tuesday 10 February 2026 is today.
        DriveSql(file_, task + "('Due tomorrow', " + padAt("2026-02-11 10:00:00") + ", 'R-ANN', FALSE, 'In Progress', 'Normal', 30, 0, 0)");
        DriveSql(file_, task + "('Due Thursday', " + padAt("2026-02-12 00:00:00") + ", 'R-ANN', FALSE, 'Not Started', 'Urgent', 0, 0, 0)");
        // Due outside both the current week and the current month, so under those filters it can
        // appear only through the overdue option.
        DriveSql(file_, task + "('Overdue since January', " + padAt("2026-01-20 00:00:00") + ", 'R-ANN', FALSE, 'Not Started', 'Normal', 0, 0, 0)");
        // Due after February, so it drops out of the filters on this week and this month but stays
        // in the lists without a date limit.
        DriveSql(file_, task + "('Due in March', " + padAt("2026-03-20 00:00:00") + ", 'R-ANN', FALSE, 'Deferred', 'Low', 0, 0, 0)");
        // The due date would fit each filter here; the empty status is what keeps the row out of
        // everything except All Tasks.
        DriveSql(file_, task + "('No status', " + padAt("2026-02-11 00:00:00") + ", 'R-ANN', FALSE, '', 'Normal', 0, 0, 0)");
        // Its due date has passed, but it is done, so the overdue option must not bring it back
        // once closed tasks are filtered out.
        DriveSql(file_, task + "('Closed Monday', " + padAt("2026-02-09 00:00:00") + ", 'R-ANN', TRUE, 'Completed', 'Normal', 100, 0, 0)");
        // Belongs to another resource and is expected in none of the lists, whatever the filter.
        DriveSql(file_, task + "('Someone elses', " + padAt("2026-02-11 00:00:00") + ", 'R-BOB', FALSE, 'Not Started', 'Normal', 0, 0, 0)");
    }
    // The script is placed directly before the quit command, so its last line must end with a line
    // break. The database is opened before section 1 is shown, as the task pad needs the calendar
    // window.
    TDriveRun Run(const QString& Script)
    {
        const TDriveRun run = RunDrive(home_, "clock 2026-02-10 08:00\nfile " + file_ + "\naction actOpenDatabase\nsection 1\n" +
                                                  Script + "quit\n",
                                       {"-nosplash"});
        // An EXPECT and not an ASSERT, because ASSERT can only leave a function that returns
        // nothing. The run is returned even after a bad exit code, and the output is attached to
        // the message.
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        return run;
    }
    // The subjects of the TASK lines after the Nth TASKPAD line (column 5 is
    // the fourth visible one: Mode, Flag, Status, Subject).
    static QStringList Listed(const TDriveRun& Run, int N)
    {
        QStringList subjects;
        // Starts at -1 so that the first TASKPAD line makes it 0, which is why N counts from 0.
        int seen = -1;
        for (const QString& line : Run.Lines) {
            // The two prefixes cannot be confused: "TASKPAD " has a P where "TASK " has its blank.
            if (line.startsWith(QLatin1String("TASKPAD ")))
                ++seen;
            else if (seen == N && line.startsWith(QLatin1String("TASK ")))
                subjects << line.mid(5).split(QStringLiteral(" | ")).value(3);
            else if (seen > N)
                break;
        }
        // Sorted so that the tests do not depend on the pad's order. Capitals sort before small
        // letters, which puts "Due Thursday" before "Due in March" in the expected lists.
        subjects.sort();
        return subjects;
    }
    // The program keeps its filters in the home directory it was given, so the file can be read
    // here after the run.
    std::string filters() const { return (home_ + "/FilterSettings.ini").toStdString(); }

    QTemporaryDir dir_;
    QString file_, home_;
};

TEST_F(DriveCalendarTaskPad, AColleaguesWeekUnderTheFiltersMadeInTheDialog)
{
    // Eight lists are printed, and the expectations use their numbers: 0 before a resource is
    // selected, 1 after, 2 with the new filter, 3 with its values changed, 4 with this week's
    // filter, 5 with All Tasks, 6 and 7 after the two renames. The overdue option is switched on
    // before list 3 and stays on. Inserting another list command shifts the numbers after it.
    const TDriveRun run = Run("taskpad list\n"
                              "calendar select-resource R-ANN\n"
                              "taskpad list\n"
                              "taskfilter new\n"
                              "taskpad list\n"
                              "taskfilter rename Overdue and this month\n"
                              "taskfilter set DueDate 3\n"
                              "taskfilter set StatusClosed off\n"
                              "taskpad overdue on\n"
                              "taskpad list\n"
                              "taskpad filter \"All Open Tasks Due This Week\"\n"
                              "taskpad list\n"
                              "taskpad all\n"
                              "taskpad list\n"
                              "taskpad highlight on\n"
                              "taskpad filter \"Overdue and this month\"\n"
                              "taskfilter rename 123456789012345678901\n"
                              "taskpad list\n"
                              "taskfilter rename 12345678901234567890\n"
                              "taskpad list\n");
    const QStringList pads = run.LinesStartingWith("TASKPAD ");
    // Has to hold before the indexes below are used, so a wrong count ends the test here.
    ASSERT_EQ(pads.size(), 8) << run.Lines.join("\n").toStdString();
    // No current resource and none selected: nothing listed.
    EXPECT_EQ(pads[0], QStringLiteral("TASKPAD rows=0 filter=Show Tasks"));
    // A resource without a chosen filter: every default, all but the empty status.
    EXPECT_EQ(Listed(run, 1), (QStringList{"Closed Monday", "Due Thursday", "Due in March", "Due tomorrow",
                                           "Overdue since January"}));
    // The dialog's first opening wrote the default filter; "New" made number 2
    // (every date kind 0, every status), which the pad now uses.
    EXPECT_EQ(run.LinesStartingWith("TASKFILTER new"), QStringList{"TASKFILTER new number=2 name=\"New Filter\""});
    EXPECT_EQ(Listed(run, 2), Listed(run, 1));
    // The file is read after the program has quit, so these values are the final ones, not those
    // of a step in between.
    EXPECT_EQ(PythonIniValue(filters(), "R-ANN", "NumOfFilters"), "2");
    // The filter chosen last stays the resource's.
    EXPECT_EQ(PythonIniValue(filters(), "R-ANN", "SelectedFilter"), "2");
    // Sections are named by filter number and resource. Filter 2 was renamed three times, and its
    // last name is the one that is left.
    EXPECT_EQ(PythonIniValue(filters(), "Props-2-R-ANN", "Name"), "12345678901234567890");
    EXPECT_EQ(PythonIniValue(filters(), "Props-1-R-ANN", "Name"), "All Open Tasks Due This Week");
    // The kind is stored as the number the script gave, and a status that is switched off as 0.
    EXPECT_EQ(PythonIniValue(filters(), "Props-2-R-ANN", "DueDate"), "3");
    EXPECT_EQ(PythonIniValue(filters(), "Props-2-R-ANN", "StatusClosed"), "0");
    // This month's open tasks and the one overdue since January.
    EXPECT_EQ(Listed(run, 3), (QStringList{"Due Thursday", "Due tomorrow", "Overdue since January"}));
    // The name has 22 characters. The caption keeps the first 20, "Overdue and this mon", and adds
    // three dots.
    EXPECT_TRUE(pads[3].endsWith(QLatin1String("filter=Overdue and this mon..."))) << pads[3].toStdString();
    // The week's open tasks, the overdue one still brought in.
    EXPECT_EQ(Listed(run, 4), (QStringList{"Due Thursday", "Due tomorrow", "Overdue since January"}));
    // "All Tasks": the empty status too, and highlighting is not offered.
    EXPECT_EQ(Listed(run, 5), (QStringList{"Closed Monday", "Due Thursday", "Due in March", "Due tomorrow", "No status",
                                           "Overdue since January"}));
    EXPECT_EQ(run.LinesStartingWith("HIGHLIGHT "), QStringList{"HIGHLIGHT off enabled=0"});
    // A name of 21 characters shows 20 and "...", one of 20 whole.
    EXPECT_TRUE(pads[6].endsWith(QLatin1String("filter=12345678901234567890..."))) << pads[6].toStdString();
    EXPECT_TRUE(pads[7].endsWith(QLatin1String("filter=12345678901234567890"))) << pads[7].toStdString();
    // The list's texts: mode, status, subject, dates, percentage, priority, due words.
    const QStringList rows = run.LinesStartingWith("TASK ");
    // Without this flag the loop would pass with nothing checked if the row were missing from all
    // the lists.
    bool sawTomorrow = false;
    // The rows of all the lists are searched. The bars on both sides make the text match the
    // subject column; the same words with a full stop at the row's end are the due text, which
    // another task due that day can share.
    for (const QString& row : rows)
        if (row.contains(QLatin1String("| Due tomorrow |"))) {
            sawTomorrow = true;
            EXPECT_TRUE(row.startsWith(QLatin1String("TASK Open | ")));
            EXPECT_TRUE(row.contains(QLatin1String("| 30% | Normal |")));
            EXPECT_TRUE(row.endsWith(QLatin1String("| Due tomorrow.")));
        }
    EXPECT_TRUE(sawTomorrow);
}

TEST_F(DriveCalendarTaskPad, ClosingDeletingEditingLocatingAndBookingTimeFromThePad)
{
    // The tasks go into a folder of the tasks section, where locating finds them.
    const TDriveRun folder = RunDrive(home_, "file " + file_ + "\naction actOpenDatabase\nsection 3\nnewfolder Errands\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(folder.ExitCode, 0) << folder.Lines.join("\n").toStdString();
    const QStringList made = folder.LinesStartingWith("FOLDER ");
    ASSERT_EQ(made.size(), 1) << folder.Lines.join("\n").toStdString();
    // Cuts off the seven characters of "FOLDER " and keeps the folder's id.
    const std::string errands = made[0].mid(7).toStdString();
    // There is no WHERE, so every task moves to the folder, including the other resource's.
    DriveSql(file_, "UPDATE TaskEvents SET FolderId = " + errands);
    // All Tasks is chosen first so that a change of status cannot take a row off the list between
    // two commands. The answer stands before the delete command because the question comes up
    // while that command runs. The drop follows the list, so the list shows the pad right after
    // the deletion.
    const TDriveRun run = Run("calendar select-resource R-ANN\n"
                              "taskpad all\n"
                              "taskpad mark closed \"Due tomorrow\"\n"
                              "taskpad mark open \"Due tomorrow\"\n"
                              "taskpad balloon \"Due tomorrow\"\n"
                              "answer 6\n"
                              "taskpad delete \"Due in March\"\n"
                              "taskpad list\n"
                              "taskpad drop \"Due Thursday\" 2026-02-12 14:00\n"
                              "taskpad edit \"Due Thursday\"\n"
                              "taskpad edit \"Due Thursday\"\n"
                              "taskpad locate \"Due Thursday\"\n");
    // Reopening changes the mode alone: the status and the percentage stay as closing left them.
    EXPECT_EQ(run.LinesStartingWith("MARKED "),
              (QStringList{"MARKED \"Due tomorrow\" Closed Completed 100%", "MARKED \"Due tomorrow\" Open Completed 100%"}));
    EXPECT_EQ(run.LinesStartingWith("BALLOON "), QStringList{"BALLOON Due tomorrow"});
    // The two leading blanks come from the balloon command, the tabs from the balloon's own text.
    // The balloon is shown after the reopening, which is why it says Completed.
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("  Task Status:\tCompleted 100%"))) << run.Lines.join("\n").toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("  Priority:\t\tNormal")));
    EXPECT_TRUE(run.Lines.join("\n").contains(QStringLiteral("Are you sure you want to delete the selected tasks?")));
    EXPECT_EQ(run.LinesStartingWith("DELETED "), QStringList{"DELETED \"Due in March\""});
    EXPECT_FALSE(run.Lines.join("\n").contains(QStringLiteral("| Due in March |")));
    // Asks the database file itself, since the pad's list shows only what the program holds in
    // memory.
    const ProgramResult gone = RunProgram({ZT_ZTSQL, "-c", "SELECT COUNT(*) FROM TaskEvents WHERE Subject = 'Due in March'",
                                           file_.toStdString()});
    EXPECT_NE(gone.output.find('0'), std::string::npos) << gone.output;
    // The task is due at midnight, so the 14:00 comes from the drop point. That point lies three
    // pixels below the 14:00 line and still gives the start of the slot; the finish is half an
    // hour later.
    EXPECT_EQ(run.LinesStartingWith("EDITOR "),
              QStringList{"EDITOR \"Due Thursday\" 2026-02-12T14:00 2026-02-12T14:30"});
    EXPECT_EQ(run.LinesStartingWith("DROPPED "), QStringList{"DROPPED \"Due Thursday\""});
    // Shows that saving the editor reached the database, which the printed lines alone do not
    // prove.
    const ProgramResult booked = RunProgram({ZT_ZTSQL, "-c", "SELECT Subject FROM DayViewEvents", file_.toStdString()});
    EXPECT_NE(booked.output.find("Due Thursday"), std::string::npos) << booked.output;
    const QStringList edits = run.LinesStartingWith("EDITED ");
    ASSERT_EQ(edits.size(), 2);
    // Both commands name the same task, and the count stays at 1, so the second one did not open
    // another editor.
    EXPECT_EQ(edits[0], QStringLiteral("EDITED \"Due Thursday\" editors=1"));
    EXPECT_EQ(edits[1], QStringLiteral("EDITED \"Due Thursday\" editors=1"));
    const QStringList located = run.LinesStartingWith("LOCATED ");
    ASSERT_EQ(located.size(), 1);
    // The id is given out by the database, so it is asked for here and not written into the test.
    const std::string thursday =
        RunProgram({ZT_ZTSQL, "-c", "SELECT id FROM TaskEvents WHERE Subject = 'Due Thursday'", file_.toStdString()}).output;
    // The query's output has the column heading in its first line and the id in the second, hence
    // value(1). Section 3 is the one where the folder was made.
    EXPECT_EQ(located[0].toStdString(), "LOCATED \"Due Thursday\" section=3 item=" + QString::fromStdString(thursday).split('\n').value(1).trimmed().toStdString());
}

TEST_F(DriveCalendarTaskPad, TheListOfTasksPrintsThePadsRowsIntoAPdfFile)
{
    const QString pdf = dir_.path() + "/tasks.pdf";
    // The list command comes before printing because its rows are what the PDF is compared with.
    const TDriveRun run = Run("calendar select-resource R-ANN\ntaskpad all\ntaskpad list\ncalendar printer pdf\n"
                              "calendar print tasks " + pdf + "\n");
    EXPECT_TRUE(run.Lines.contains("PRINTED tasks written=1")) << run.Lines.join("\n").toStdString();
    const QStringList listed = Listed(run, 0);
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GE(listed.size(), 5) << run.Lines.join("\n").toStdString();
    const std::string info = RunProgram({"pdfinfo", pdf.toStdString()}).output;
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    // In the text's reading order a cell's wrapped lines follow each other.
    const QString text =
        QString::fromStdString(RunProgram({"pdftotext", "-raw", pdf.toStdString(), "-"}).output).simplified();
    for (const QString& subject : listed)
        EXPECT_TRUE(text.contains(subject)) << subject.toStdString() << "\n" << text.toStdString();
    // The printout has to follow the pad's resource, not take in every task of the database.
    EXPECT_FALSE(text.contains("Someone elses"));
    // The printed total must equal the number of rows the pad listed.
    EXPECT_TRUE(text.contains(QStringLiteral("Total number of items: %1").arg(listed.size()))) << text.toStdString();
}

// A new database has no calendar resource: the pad lists the tasks the
// signed-in user adds in the tasks section, as the week view's overlay shows them.
TEST(DriveCalendarTaskPadNewDatabase, ATaskAddedInTheTasksSectionShowsInThePad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/new.zt3";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    QFile ini(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[App]\nConfirmZentvExit=0\n");
    ini.close();
    // Checks the starting condition. The line breaks around the 0 make sure that the count is
    // exactly 0 and not a number such as 10.
    ASSERT_NE(DriveSql(file, "SELECT COUNT(*) FROM Resources").find("\n0\n"), std::string::npos)
        << "a new database has no calendar resource";
    // The task is saved in section 3 before the calendar is shown in section 1. The pad is listed
    // twice, first as it opens and then under All Tasks.
    const TDriveRun run = RunDrive(home,
                                   "clock 2026-02-10 08:00\nfile " + file + "\naction actOpenDatabase\nsection 3\n"
                                   "task new\ntask set Subject Stamps\ntask set DueDate 2026-02-11T10:00\ntask save\n"
                                   "section 1\ntaskpad list\ntaskpad all\ntaskpad list\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    // Gathers the subjects of both listings in one list. A line without the column separator is
    // passed over, so only rows with several columns count.
    QStringList listed;
    for (const QString& line : run.Lines)
        if (line.startsWith(QLatin1String("TASK ")) && line.contains(QLatin1String(" | ")))
            listed << line.mid(5).split(QStringLiteral(" | ")).value(3);
    // One entry from each listing: the task shows under the pad's initial state and under All
    // Tasks alike.
    EXPECT_EQ(listed, QStringList({"Stamps", "Stamps"})) << run.Lines.join("\n").toStdString();
}

}  // namespace
