// Gestures on calendar events through the program, rows read back by ztsql:
// an appointment dragged to Thursday (its length kept) and into another
// resource's column, stretched by half an hour, copied and pasted to next
// week as a new row, found by its subject and its notes (never by the
// notes' markup; Cyrillic without regard to case), its notes read in the
// balloon; then who may do what: a user who may edit but not delete
// appointments, and one who may edit only tasks. The clipboard's JSON is
// read by Python.
#include "program/drive/drive_test_support.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string moment(const char* Moment)
{
    return std::string("TODATE('") + Moment + "', 'YYYY-MM-DD HH24:NN:SS')";
}

// A database with the users Name/login pairs made in the resource editor
// (rights given per user), as a user makes them.
class DriveCalendarGestures : public ::testing::Test {
protected:
    struct TUser {
        const char* Name;
        const char* Access;
        const char* Login;
        std::vector<int> Rights;
    };
    void MakeUsers(const std::vector<TUser>& Users)
    {
        ASSERT_TRUE(dir_.isValid());
        home_ = dir_.path() + "/home";
        file_ = dir_.path() + "/team.zt3";
        ASSERT_TRUE(MakeQuietDriveHome(home_));
        QString script = CreateDatabaseScript(dir_.path() + "/team") + "section 13\n";
        for (const TUser& user : Users) {
            script += QStringLiteral("resource new\neditor set edName \"%1\"\neditor page 7\neditor access %2\n"
                                     "editor set edUsername %3\neditor set edPassword %3 pass\n")
                          .arg(QLatin1String(user.Name), QLatin1String(user.Access), QLatin1String(user.Login));
            for (int right : user.Rights)
                script += QStringLiteral("editor right %1 on\n").arg(right);
            script += "editor save\n";
        }
        const TDriveRun made = RunDrive(home_, script + "quit\n", {"-nosplash"});
        ASSERT_EQ(made.ExitCode, 0) << made.Lines.join("\n").toStdString() << made.ErrorOutput.toStdString();
        ASSERT_EQ(made.LinesStartingWith("EDITOR saved ").size(), static_cast<qsizetype>(Users.size()))
            << made.Lines.join("\n").toStdString();
    }
    std::string Sql(const std::string& Statement) { return DriveSql(file_, Statement); }
    // The values of a one-row query, tab-separated.
    QString Row(const std::string& Statement)
    {
        return QString::fromStdString(Sql(Statement)).split('\n', Qt::SkipEmptyParts).value(1);
    }
    QString ResourceOf(const char* Login) { return Row(std::string("SELECT ResourceID FROM Resources WHERE Username = '") + Login + "'"); }
    void Appointment(const std::string& Subject, const char* Start, const char* Finish, const QString& Resource,
                     const std::string& Notes = {})
    {
        std::string notes = Notes;
        for (size_t at = notes.find('\''); at != std::string::npos; at = notes.find('\'', at + 2))
            notes.insert(at, 1, '\'');
        Sql("INSERT INTO DayViewEvents (Subject, StartDate, EndDate, Options, State, ResourceID, EventID, Notes) VALUES ('" + Subject
            + "', " + moment(Start) + ", " + moment(Finish) + ", 2, 2, '" + Resource.toStdString() + "', 'E-" + Subject.substr(0, 4)
            + "', '" + notes + "')");
    }
    TDriveRun Run(const char* Login, const QString& Script)
    {
        const TDriveRun run = RunDrive(home_,
                                       QStringLiteral("clock 2026-12-21 08:00\nsignin %1 %1 pass\nsection 1\nwindowsize 1280 900\n").arg(QLatin1String(Login))
                                           + Script + "quit\n",
                                       {"-nosplash"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        EXPECT_EQ(run.LinesStartingWith("SIGNIN "), QStringList{"SIGNIN ok"}) << run.Lines.join("\n").toStdString();
        return run;
    }
    static std::string All(const TDriveRun& Run) { return (Run.Lines.join("\n") + "\n" + Run.ErrorOutput).toStdString(); }
    QTemporaryDir dir_;
    QString home_, file_;
};

TEST_F(DriveCalendarGestures, DragStretchCopyPasteFindAndReadTheNotes)
{
    MakeUsers({{"Ann Admin", "admin", "ann", {}}, {"Bob Booth", "user", "bob", {1}}});
    // Both are calendars the view groups by.
    Sql("UPDATE Resources SET Visible = TRUE");
    const QString ann = ResourceOf("ann"), bob = ResourceOf("bob");
    ASSERT_FALSE(ann.isEmpty());
    ASSERT_FALSE(bob.isEmpty());
    RichDocument document;
    appendPlainText(document.items, QStringLiteral("Bring the quarterly figures"));
    const std::string styled = saveRichXml(document).toStdString();
    ASSERT_NE(styled.find("style"), std::string::npos);
    Appointment("Review budget", "2026-12-21 10:00:00", "2026-12-21 11:00:00", ann);
    Appointment("Lunch", "2026-12-22 12:00:00", "2026-12-22 13:00:00", ann);
    Appointment("\xD0\xA1\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x89\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5 plan", "2026-12-23 09:00:00",
                "2026-12-23 10:00:00", ann);  // "Совещание plan"
    Appointment("Figures", "2026-12-28 09:00:00", "2026-12-28 10:00:00", ann, styled);
    Appointment("Long notes", "2026-12-29 09:00:00", "2026-12-29 10:00:00", ann, std::string(1000, 'x'));

    const TDriveRun run = Run("ann", QStringLiteral(
        "calendar drag \"Review budget\" 2026-12-24 09:00\n"
        "calendar resize \"Review budget\" end 10:30\n"
        "calendar drag Lunch 2026-12-22 12:00 resource %1\n"
        "calendar copy \"Review budget\"\n"
        "calendar clipboard\n"
        "calendar paste 2026-12-31 14:00\n"
        "calendar find first subject ends \"A Review budget\"\n"
        "calendar find first subject starts review\n"
        "calendar find next subject starts review\n"
        "calendar find next subject starts review\n"
        "calendar find first comments contains QUARTERLY\n"
        "calendar find first comments contains style\n"
        "calendar hover \"Long notes\"\n"
        "calendar select Lunch\ncalendar key Ctrl+C\ncalendar clipboard\n").arg(bob)
        // "совЕЩ": the subject's first letters in other cases.
        + QString::fromUtf8("calendar find first subject starts \xD1\x81\xD0\xBE\xD0\xB2\xD0\x95\xD0\xA9\n")
        // The scheduler's pop-up menu on an event, and its copy command.
        + QStringLiteral("calendar popup Figures \"Copy Appointment\"\ncalendar clipboard\n"));
    const std::string all = All(run);

    // The drag kept the hour's length; the resize moved the end alone.
    EXPECT_EQ(run.LinesStartingWith("DRAGGED "),
              (QStringList{"DRAGGED \"Review budget\" 2026-12-24T09:00 2026-12-24T10:00 resource=" + ann,
                           "DRAGGED Lunch 2026-12-22T12:00 2026-12-22T13:00 resource=" + bob}))
        << all;
    EXPECT_EQ(run.LinesStartingWith("RESIZED "), QStringList{"RESIZED \"Review budget\" 2026-12-24T09:00 2026-12-24T10:30"}) << all;
    EXPECT_EQ(Row("SELECT StartDate, EndDate, ResourceID FROM DayViewEvents WHERE EventID = 'E-Revi'"),
              "12/24/2026 9:00:00 AM\t12/24/2026 10:30:00 AM\t" + ann);
    EXPECT_EQ(Row("SELECT StartDate, EndDate, ResourceID FROM DayViewEvents WHERE Subject = 'Lunch'"),
              "12/22/2026 12:00:00 PM\t12/22/2026 1:00:00 PM\t" + bob);

    // The pasted copy is a row of its own with an EventID of its own.
    ASSERT_EQ(run.LinesStartingWith("PASTED ").size(), 1) << all;
    EXPECT_TRUE(run.LinesStartingWith("PASTED ")[0].startsWith("PASTED \"Review budget\" 2026-12-31T14:00 2026-12-31T15:30 "))
        << all;
    const QStringList copies = QString::fromStdString(
                                   Sql("SELECT EventID, StartDate, EndDate FROM DayViewEvents WHERE Subject = 'Review budget' ORDER BY StartDate"))
                                   .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copies.size(), 3) << Sql("SELECT * FROM DayViewEvents");
    EXPECT_EQ(copies[1].section('\t', 0, 0), "E-Revi");
    EXPECT_EQ(copies[2].section('\t', 0, 0).size(), 36);
    EXPECT_EQ(copies[2].section('\t', 1), "12/31/2026 2:00:00 PM\t12/31/2026 3:30:00 PM");

    // The clipboard's JSON, as Python reads it.
    const QStringList clipboard = run.LinesStartingWith("CLIPBOARD ");
    ASSERT_EQ(clipboard.size(), 3) << all;
    // Ctrl+C in the scheduler copies the selected appointment too, and so
    // does the pop-up menu's entry on the event right-clicked.
    EXPECT_TRUE(clipboard[1].contains("\"Caption\":\"Lunch\"")) << all;
    EXPECT_TRUE(clipboard[2].contains("\"Caption\":\"Figures\"")) << all;
    const QStringList popup = run.LinesStartingWith("POPUP ");
    ASSERT_EQ(popup.size(), 1) << all;
    EXPECT_TRUE(popup[0].startsWith("POPUP Add a New Appointment | Add an All Day Appointment | Edit Selected Appointment | "
                                    "Delete Selected Appointment | Set Recurrence | - | Cut Appointment | Copy Appointment"))
        << popup[0].toStdString();
    EXPECT_TRUE(popup[0].endsWith("Full Refresh | - | Cancel")) << popup[0].toStdString();
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import json,sys\n"
                                            "e=json.loads(sys.stdin.read())['Events'][0]\n"
                                            "print(e['Caption'], e['Start'], e['Finish'], e['ResourceID'], e['EventID'], e['ItemKind'], sep='|')"});
    ASSERT_TRUE(python.waitForStarted());
    python.write(clipboard[0].mid(10).toUtf8());
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              "Review budget|2026-12-24T09:00:00|2026-12-24T10:30:00|" + ann + "|E-Revi|3000");

    // Find: a text longer than the subject never ends it; Find Next after
    // the last match reports none though earlier ones exist; the notes'
    // text is searched, not their markup; Cyrillic without regard to case.
    QStringList found;
    for (const QString& line : run.Lines)
        if (line.startsWith("FOUND ") || line == "NOT FOUND")
            found << line;
    EXPECT_EQ(found, (QStringList{"NOT FOUND", "FOUND \"Review budget\" 2026-12-24T09:00", "FOUND \"Review budget\" 2026-12-31T14:00",
                                  "NOT FOUND", "FOUND Figures 2026-12-28T09:00", "NOT FOUND",
                                  QString::fromUtf8("FOUND \"\xD0\xA1\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x89\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5 plan\" "
                                                    "2026-12-23T09:00")}))
        << all;
    EXPECT_EQ(run.Lines.count("DIALOG: Velm Zentavo  - Information|No matching result was found."), 3) << all;

    // The balloon: the title, the start, then 400 of the 1,000 characters and ".....".
    EXPECT_EQ(run.LinesStartingWith("BALLOON "), QStringList{"BALLOON Long notes"}) << all;
    const QStringList text = run.LinesStartingWith("BALLOONTEXT ");
    ASSERT_EQ(text.size(), 1) << all;
    EXPECT_TRUE(text[0].endsWith("\\n\\n" + QString(400, 'x') + ".....")) << text[0].toStdString();
    EXPECT_TRUE(text[0].contains("2026")) << text[0].toStdString();
}

TEST_F(DriveCalendarGestures, RightsDecideWhoMovesStretchesDeletesCutsAndPastes)
{
    // Ed: edit appointments, neither add nor delete them. Tara: edit tasks alone.
    MakeUsers({{"Ann Admin", "admin", "ann", {}}, {"Ed Editor", "user", "ed", {1, 3, 32}}, {"Tara Tasks", "user", "tara", {1, 3, 29}}});
    const QString ed = ResourceOf("ed"), tara = ResourceOf("tara");
    Appointment("Eds meeting", "2026-12-22 10:00:00", "2026-12-22 11:00:00", ed);
    Appointment("Taras meeting", "2026-12-22 10:00:00", "2026-12-22 11:00:00", tara);
    Sql("INSERT INTO TaskEvents (Subject, StartDate, DueDate, ResourceID, Done, FolderId) VALUES ('Taras task', "
        + moment("2026-12-22 13:00:00") + ", " + moment("2026-12-22 14:00:00") + ", '" + tara.toStdString() + "', FALSE, 4)");

    const TDriveRun edRun = Run("ed", "calendar drag \"Eds meeting\" 2026-12-23 09:00\n"
                                      "calendar resize \"Eds meeting\" end 10:30\n"
                                      "calendar select \"Eds meeting\"\n"
                                      "sectionaction DeleteSelectedAppointment\n"
                                      "calendar key Delete\n"
                                      "calendar copy \"Eds meeting\"\n"
                                      "calendar paste 2026-12-30 09:00\n");
    EXPECT_EQ(edRun.LinesStartingWith("DRAGGED ").size(), 1) << All(edRun);
    EXPECT_EQ(edRun.LinesStartingWith("RESIZED "), QStringList{"RESIZED \"Eds meeting\" 2026-12-23T09:00 2026-12-23T10:30"})
        << All(edRun);
    EXPECT_EQ(edRun.LinesStartingWith("SECTIONACTION "), QStringList{"SECTIONACTION DeleteSelectedAppointment disabled"});
    EXPECT_EQ(edRun.LinesStartingWith("COPIED "), QStringList{"COPIED \"Eds meeting\" clipboard=1"});
    EXPECT_EQ(edRun.LinesStartingWith("NOT PASTED").size(), 1) << All(edRun);
    EXPECT_TRUE(edRun.LinesStartingWith("DIALOG: ").isEmpty()) << All(edRun);
    // Still there (the Delete key did nothing), moved and stretched, no copy.
    EXPECT_EQ(Row("SELECT COUNT(*) AS n FROM DayViewEvents WHERE ResourceID = '" + ed.toStdString() + "'"), "1");
    EXPECT_EQ(Row("SELECT StartDate, EndDate FROM DayViewEvents WHERE Subject = 'Eds meeting'"),
              "12/23/2026 9:00:00 AM\t12/23/2026 10:30:00 AM");

    const TDriveRun taraRun = Run("tara", "calendar overlay tasks on\n"
                                          "calendar drag \"Taras task\" 2026-12-23 13:00\n"
                                          "calendar resize \"Taras task\" end 15:00\n"
                                          "calendar drag \"Taras meeting\" 2026-12-23 10:00\n"
                                          "calendar copy \"Taras meeting\"\n"
                                          "calendar cut \"Taras meeting\"\n"
                                          "calendar select \"Taras meeting\"\ncalendar key Ctrl+X\n"
                                          "calendar paste 2026-12-30 09:00\n");
    EXPECT_EQ(taraRun.LinesStartingWith("DRAGGED ").size(), 1) << All(taraRun);
    EXPECT_TRUE(taraRun.LinesStartingWith("DRAGGED ").value(0).startsWith("DRAGGED \"Taras task\" 2026-12-23T13:00")) << All(taraRun);
    EXPECT_EQ(taraRun.LinesStartingWith("NOT RESIZED "), QStringList{"NOT RESIZED \"Taras task\""}) << All(taraRun);
    EXPECT_EQ(taraRun.LinesStartingWith("NOT DRAGGED "), QStringList{"NOT DRAGGED \"Taras meeting\""}) << All(taraRun);
    EXPECT_EQ(taraRun.LinesStartingWith("COPIED "), QStringList{"COPIED \"Taras meeting\" clipboard=1"});
    EXPECT_EQ(taraRun.LinesStartingWith("CUT "), QStringList{"CUT \"Taras meeting\" kept clipboard=1"});
    EXPECT_EQ(taraRun.LinesStartingWith("NOT PASTED").size(), 1) << All(taraRun);
    EXPECT_EQ(Row("SELECT StartDate, DueDate FROM TaskEvents WHERE Subject = 'Taras task'"),
              "12/23/2026 1:00:00 PM\t12/23/2026 2:00:00 PM");
    EXPECT_EQ(Row("SELECT COUNT(*) AS n, MIN(StartDate) AS s FROM DayViewEvents WHERE ResourceID = '" + tara.toStdString() + "'"),
              "1\t12/22/2026 10:00:00 AM");
}

}  // namespace
