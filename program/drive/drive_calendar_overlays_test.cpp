// Tasks, birthdays, anniversaries and journal pages on the calendar through
// the program: rows written by ztsql before the run, the calendar opened on
// the test clock and its events listed with their kinds; a task dragged a
// day and its due date read back; reminders of a birthday today, none for
// one tomorrow, and an anniversary's later this year; the settings that
// leave tasks without a due date and anniversaries off; the overlay menu,
// the flag-marker chooser with 150 markers (read back from
// "DatabaseStates.ini" by Python's configparser), the Flag menu, and what a
// double click on each kind opens.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <tuple>

#include <gtest/gtest.h>

namespace {

const QString kOverlayTemplate = QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3");

std::string at(const char* Moment)
{
    return std::string("TODATE('") + Moment + "', 'YYYY-MM-DD HH24:NN:SS')";
}

class DriveCalendarOverlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/overlays.zt3";
        ASSERT_TRUE(QFile::copy(kOverlayTemplate, file_));
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        home_ = dir_.path() + "/home";
        QDir().mkpath(home_);
    }
    void Sql(const std::string& Statement) { DriveSql(file_, Statement); }
    // Writes the rows of the week of Monday 2 March 2026.
    void Rows()
    {
        const std::string task = "INSERT INTO TaskEvents (Subject, StartDate, DueDate, ResourceID, Done, flag1, FolderId) VALUES ";
        Sql(task + "('Whole day', " + at("2026-03-02 00:00:00") + ", " + at("2026-03-04 00:00:00") + ", '', FALSE, 5, 4)");
        Sql(task + "('No start', NULL, " + at("2026-03-04 00:00:00") + ", '', FALSE, 0, 4)");
        Sql(task + "('No due', " + at("2026-03-03 00:00:00") + ", NULL, '', FALSE, 0, 4)");
        Sql(task + "('Bobs task', " + at("2026-03-05 09:00:00") + ", " + at("2026-03-05 11:00:00") + ", 'R-Bob', FALSE, 0, 4)");
        Sql(task + "('Closed', " + at("2026-03-05 00:00:00") + ", " + at("2026-03-05 00:00:00") + ", '', TRUE, 0, 4)");
        const std::string contact = "INSERT INTO Contacts (FileAs, Birthday, Anniversary, Folder) VALUES ";
        Sql(contact + "('Fox, Ada', " + at("1990-03-02 00:00:00") + ", " + at("2012-06-20 00:00:00") + ", 1)");
        Sql(contact + "('Lee, Sam', " + at("1984-03-03 00:00:00") + ", NULL, 1)");
        Sql(contact + "('Leap, Lea', " + at("2000-02-29 00:00:00") + ", NULL, 1)");
        for (const auto& [name, day] : {std::pair{"Recent page", "2025-03-03 00:00:00"}, std::pair{"Old page", "2025-03-01 00:00:00"}}) {
            Sql(std::string("INSERT INTO Folders (Name, FolderType, CreationDate) VALUES ('") + name + "', 502, " + at(day) + ")");
            Sql(std::string("INSERT INTO DiaryProperties (DiaryId, Name, DiaryDate) SELECT id, Name, ") + at(day)
                + " FROM Folders WHERE Name = '" + name + "'");
        }
        Sql("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage) VALUES ('Urgent', 1, 1)");
    }
    TDriveRun Run(const QString& Clock, const QString& Script, const QString& Settings = {})
    {
        QFile ini(home_ + "/ZentavoSettings.ini");
        if (!ini.exists()) {
            EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(("[App]\nConfirmZentvExit=0\n" + Settings + "\n").toUtf8());
            ini.close();
        }
        // A window tall enough that each day of the month view holds its
        // overlays under the section's toolbar rows.
        const TDriveRun run = RunDrive(home_, "clock " + Clock + "\nreminders\nfile " + file_ + "\naction actOpenDatabase\n"
                                                  "windowsize 1280 900\n" + Script + "quit\n",
                                       {"-nosplash"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        return run;
    }
    // The subject and kind of each EVENT line, "<subject>|kind=<n>", sorted.
    static QStringList Events(const TDriveRun& Run)
    {
        QStringList events;
        for (const QString& line : Run.LinesStartingWith("EVENT ")) {
            const QString rest = line.section(' ', 3);
            const QString subject = rest.startsWith('"') ? rest.mid(1, rest.indexOf('"', 1) - 1) : rest.section(' ', 0, 0);
            const QString entry = subject + "|" + line.section(' ', -1);
            if (!events.contains(entry))
                events << entry;
        }
        events.sort();
        return events;
    }
    // The one value of a query of one column and one row.
    QString Scalar(const std::string& Statement)
    {
        return QString::fromStdString(DriveSql(file_, Statement)).split('\n', Qt::SkipEmptyParts).value(1);
    }
    static QString All(const TDriveRun& Run) { return Run.Lines.join("\n") + "\n" + Run.ErrorOutput; }
    QTemporaryDir dir_;
    QString file_, home_;
};

TEST_F(DriveCalendarOverlays, WhatTheMonthShowsAndATaskMovedADay)
{
    Rows();
    const TDriveRun run = Run("2026-03-02 08:00",
                              "section 1\ncalendar view month 2026-03-02\ncalendar events\n"
                              "calendar view month 2025-03-01\ncalendar events\n"
                              "calendar view month 2026-06-01\ncalendar events\n"
                              "calendar move \"Whole day\" 2026-03-03\n",
                              "BirthdayReminderTime=30-12-1899 08:30:00\nAnnivsReminderTime=30-12-1899 07:00:00");
    // A task without a start never shows, a closed one not for "Only Open
    // Tasks"; the administrator sees another user's task; 29 February
    // falls on 1 March; the page of 366 days ago is not shown.
    EXPECT_EQ(Events(run).join('\n').toStdString(),
              QStringList({"Anniversary: Fox, Ada|kind=2000", "Birthday: Fox, Ada|kind=2000",
                           "Birthday: Leap, Lea|kind=2000", "Birthday: Lee, Sam|kind=2000", "Bobs task|kind=4000",
                           "No due|kind=4000", "Recent page|kind=6000", "Whole day|kind=4000"})
                  .join('\n')
                  .toStdString())
        << All(run).toStdString();
    QString leap, whole;
    for (const QString& line : run.LinesStartingWith("EVENT "))
        if (line.contains("Leap, Lea"))
            leap = line;
        else if (line.contains("Whole day") && whole.isEmpty())
            whole = line;
    EXPECT_TRUE(leap.startsWith("EVENT 2026-03-01T00:00 2026-03-02T00:00 ")) << leap.toStdString();
    // Due on the whole day 4 March: all-day, ending at 5 March.
    EXPECT_TRUE(whole.startsWith("EVENT 2026-03-02T00:00 2026-03-05T00:00 ")) << whole.toStdString();
    // Moved by a day: DueDate 5 March, not 6 March.
    EXPECT_EQ(run.LinesStartingWith("MOVED "), QStringList{"MOVED \"Whole day\" 2026-03-03T00:00 2026-03-06T00:00"});
    EXPECT_EQ(DriveSql(file_, "SELECT StartDate, DueDate FROM TaskEvents WHERE Subject = 'Whole day'"),
              "StartDate\tDueDate\n3/3/2026\t3/5/2026\n");
}

TEST_F(DriveCalendarOverlays, RemindersOfBirthdaysAndAnniversaries)
{
    Rows();
    const TDriveRun run = Run("2026-03-02 08:29",
                              "section 1\ntick\nclock 2026-03-02 08:30\ntick\nclock 2026-03-03 08:30\ntick\n"
                              "clock 2026-06-20 07:00\ntick\n",
                              "BirthdayReminderTime=30-12-1899 08:30:00\nAnnivsReminderTime=30-12-1899 07:00:00");
    QStringList subjects;
    for (const QString& line : run.LinesStartingWith("REMINDER "))
        subjects << line.section(' ', 1, 3);
    // Today's birthday at 08:30, none for tomorrow's, the anniversary in June.
    EXPECT_EQ(subjects, (QStringList{"\"Birthday: Fox, Ada\"", "\"Anniversary: Fox, Ada\""})) << All(run).toStdString();
    const qsizetype birthday = run.Lines.indexOf(run.LinesStartingWith("REMINDER \"Birthday").value(0));
    EXPECT_GT(birthday, run.Lines.indexOf("TICK 2026-03-02T08:30"));
}

TEST_F(DriveCalendarOverlays, SettingsThatLeaveTasksWithoutADueDateAndAnniversariesOff)
{
    Rows();
    const TDriveRun run = Run("2026-03-02 08:00",
                              "section 1\ncalendar view month 2026-03-02\ncalendar events\n"
                              "calendar view month 2026-06-01\ncalendar events\n",
                              "OverlayTasksWithNoDueDate=0\nOverlayAnnivsOnCalendar=0");
    const QStringList events = Events(run);
    EXPECT_FALSE(events.contains("No due|kind=4000")) << All(run).toStdString();
    EXPECT_TRUE(events.contains("Whole day|kind=4000")) << All(run).toStdString();
    EXPECT_TRUE(events.contains("Birthday: Fox, Ada|kind=2000"));
    EXPECT_FALSE(events.contains("Anniversary: Fox, Ada|kind=2000"));
}

TEST_F(DriveCalendarOverlays, TheOverlayMenuTheChooserAndTheFlagMenu)
{
    Rows();
    // 150 more markers, every one ticked in the chooser.
    for (int n = 1; n <= 150; ++n)
        Sql("INSERT INTO FlagMarkers (Name, Position) VALUES ('Marker " + std::to_string(n) + "', " + std::to_string(n + 1) + ")");
    const std::string idRows = DriveSql(file_, "SELECT id FROM FlagMarkers WHERE Name LIKE 'Marker %' ORDER BY Position");
    const QStringList chosen = QString::fromStdString(idRows).split('\n', Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(chosen.size(), 150);
    const QString urgentId = Scalar("SELECT id FROM FlagMarkers WHERE Name = 'Urgent'");
    Sql("INSERT INTO DayViewEvents (Subject, StartDate, EndDate, Options, flag1, ResourceID) VALUES ('Dentist', "
        + at("2026-03-04 10:00:00") + ", " + at("2026-03-04 11:00:00") + ", 2, 0, '')");
    const TDriveRun run = Run("2026-03-02 08:00",
                              "section 1\ncalendar view month 2026-03-02\n"
                              "calendar overlay flags\n"
                              "calendar overlay tasks off\ncalendar events\ncalendar overlay type 1\n"
                              "calendar overlay tasks on\ncalendar overlay type 2\n"
                              "calendar flag Dentist " + urgentId + "\ncalendar flag Dentist 0\n"
                              "calendar flag \"Whole day\" 0\n"
                              "calendar open \"Whole day\"\ncalendar open \"Birthday: Fox, Ada\"\n"
                              "calendar open \"Recent page\"\ncalendar open Dentist\n"
                              "calendar overlay flags " + chosen.join(' ') + "\n");
    const QStringList overlay = run.LinesStartingWith("OVERLAY ");
    ASSERT_EQ(overlay.size(), 6) << All(run).toStdString();
    // Nothing ticked: only the end marker, the filter off.
    EXPECT_EQ(overlay[0], "OVERLAY flags=-1 filter=off");
    // Off: the visual options disabled, the type still stored.
    EXPECT_EQ(overlay[1], "OVERLAY tasks=off type=2 visual=0");
    EXPECT_EQ(overlay[2], "OVERLAY tasks=off type=1 visual=0");
    EXPECT_EQ(overlay[3], "OVERLAY tasks=on type=1 visual=1");
    EXPECT_EQ(overlay[4], "OVERLAY tasks=on type=2 visual=1");
    EXPECT_EQ(overlay[5], "OVERLAY flags=" + chosen.join(',') + ",-1 filter=on");
    for (const QString& line : run.LinesStartingWith("EVENT "))
        EXPECT_FALSE(line.endsWith("kind=4000")) << line.toStdString();
    // The flag of an appointment set and cleared; a task's left alone.
    EXPECT_EQ(run.LinesStartingWith("FLAG "),
              (QStringList{"FLAG Dentist " + urgentId, "FLAG Dentist 0", "FLAG \"Whole day\" 5"}))
        << All(run).toStdString();
    EXPECT_EQ(DriveSql(file_, "SELECT flag1 FROM DayViewEvents WHERE Subject = 'Dentist'"), "flag1\n0\n");
    EXPECT_EQ(DriveSql(file_, "SELECT flag1 FROM TaskEvents WHERE Subject = 'Whole day'"), "flag1\n5\n");
    // A double click opens each kind where it is kept.
    const QString task = Scalar("SELECT id FROM TaskEvents WHERE Subject = 'Whole day'");
    const QString contact = Scalar("SELECT id FROM Contacts WHERE FileAs = 'Fox, Ada'");
    const QString page = Scalar("SELECT id FROM Folders WHERE Name = 'Recent page'");
    EXPECT_EQ(run.LinesStartingWith("OPENED "),
              (QStringList{"OPENED \"Whole day\" TTaskEditorForm id=" + task,
                           "OPENED \"Birthday: Fox, Ada\" TContactEditorForm id=" + contact,
                           "OPENED \"Recent page\" link journal://03-03-2025@" + page, "OPENED Dentist appointment-editor"}))
        << All(run).toStdString();

    // The state file holds all 150 ids and the count, as configparser reads it.
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import configparser,sys\nc=configparser.RawConfigParser(strict=False,interpolation=None)\nc.optionxform=str\n"
         "c.read(sys.argv[1],encoding='utf-8')\n"
         "for s in c.sections():\n"
         "  if 'TaskFLCalOL.count' in c[s]:\n"
         "    n=int(c[s]['TaskFLCalOL.count']); print(n); print(' '.join(c[s]['TFCalOVL%d.id'%i] for i in range(1,n+1)))\n",
         (home_ + "/DatabaseStates.ini").toStdString()});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(QString::fromStdString(python.output), "150\n" + chosen.join(' ') + "\n");
    // And the settings file the type chosen last.
    const ProgramResult settings = RunProgram(
        {"/usr/bin/python3", "-c",
         "import configparser,sys\nc=configparser.RawConfigParser(strict=False,interpolation=None)\nc.optionxform=str\n"
         "c.read(sys.argv[1],encoding='utf-8')\nprint(c['App']['OverlayTasksOnCalendarType'], c['App']['OverlayTasksOnCalendar'])\n",
         (home_ + "/ZentavoSettings.ini").toStdString()});
    EXPECT_EQ(settings.output, "2 1\n");
}

// Another user's task: the administrator sees it, a manager (who sees every
// resource) and a plain user see only their own. The three users are made
// in the resource editor, as a user makes them; their tasks by ztsql.
TEST(DriveCalendarTaskOwners, AnotherUsersTaskShowsToTheAdministratorOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home", file = dir.path() + "/team.zt3";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    QString script = CreateDatabaseScript(dir.path() + "/team") + "section 13\n";
    for (const auto& [name, access, user] : {std::tuple{"Ann Admin", "admin", "ann"}, std::tuple{"Bob Manager", "manager", "bob"},
                                             std::tuple{"Cy User", "user", "cy"}}) {
        script += QStringLiteral("resource new\neditor set edName %1\neditor page 7\neditor access %2\n"
                                 "editor set edUsername %3\neditor set edPassword %3 pass\n")
                      .arg(name, access, user);
        if (QLatin1String(access) != QLatin1String("admin"))
            script += "editor right 1 on\neditor right 3 on\n";
        script += "editor save\n";
    }
    const TDriveRun made = RunDrive(home, script + "quit\n", {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join("\n").toStdString() << made.ErrorOutput.toStdString();
    ASSERT_EQ(made.LinesStartingWith("EDITOR saved ").size(), 3) << made.Lines.join("\n").toStdString();
    for (const char* user : {"ann", "bob", "cy"})
        DriveSql(file, std::string("INSERT INTO TaskEvents (Subject, StartDate, DueDate, Done, ResourceID) SELECT 'Task of ") + user
                           + "', " + at("2026-03-03 00:00:00") + ", " + at("2026-03-03 00:00:00")
                           + ", FALSE, ResourceID FROM Resources WHERE Username = '" + user + "'");
    const auto shown = [&](const char* User) {
        const TDriveRun run = RunDrive(home,
                                       QStringLiteral("clock 2026-03-02 08:00\nsignin %1 %1 pass\nsection 1\n"
                                                      "calendar view week 2026-03-02\ncalendar events\nquit\n")
                                           .arg(QLatin1String(User)),
                                       {"-nosplash"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
        EXPECT_EQ(run.LinesStartingWith("SIGNIN "), QStringList{"SIGNIN ok"}) << run.Lines.join("\n").toStdString();
        QStringList tasks;
        for (const QString& line : run.LinesStartingWith("EVENT "))
            if (line.endsWith("kind=4000") && !tasks.contains(line.section('"', 1, 1)))
                tasks << line.section('"', 1, 1);
        tasks.sort();
        return tasks;
    };
    EXPECT_EQ(shown("ann"), (QStringList{"Task of ann", "Task of bob", "Task of cy"}));
    EXPECT_EQ(shown("bob"), QStringList{"Task of bob"});
    EXPECT_EQ(shown("cy"), QStringList{"Task of cy"});
}

}  // namespace
