// The appointment editor through the program, the road of a user: an
// appointment added for a resource, then opened again and again to file it
// under a type and a category, flag it, colour and style its subject, note
// the contact, choose the alarm sound and attach the agenda; its row read by
// ztsql; in a second run the attachment removed and the appointment
// deleted.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives the test a private database file that is worked on from two sides: Run starts the program
// on it with a script, and Ztsql reads or fills it from outside. The calls alternate, and each Run
// has ended with "quit" before Ztsql looks at the file. Only the database carries anything from
// one run to the next, because every run gets a new home folder.
class DriveAppointmentEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/appointments.zt3";
        // The test writes to the database, so it works on a copy and leaves the built Defaults.ds3
        // as it is.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file_));
        // QFile::copy takes over the permissions of its source, so a read-only source would give a
        // copy that neither the program nor ztsql could write.
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    TDriveRun Run(const QString& Script)
    {
        // The counter is raised first, so the folders are home1, home2 and so on. Settings left by
        // one run can't influence the next.
        const QString home = dir_.path() + QStringLiteral("/home%1").arg(++runs_);
        QDir().mkpath(home);
        // The clock is set before the database opens: at 08:00 an appointment at 10:00 with a 15
        // minute reminder is due at 09:45, still ahead. Script must end with a line break, or
        // "quit" would be glued to its last command.
        const TDriveRun run = RunDrive(home, "clock 2026-02-10 08:00\nfile " + file_ + "\naction actOpenDatabase\n" +
                                                 Script + "quit\n",
                                       {"-nosplash"});
        // A failed run is recorded but still returned, so the caller's comparisons also show which
        // lines are missing.
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        return run;
    }
    std::string Ztsql(const std::string& Sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file_.toStdString()});
        EXPECT_EQ(result.exitCode, 0) << Sql << result.output;
        return result.output;
    }
    QString WriteFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = dir_.path() + QLatin1Char('/') + Name;
        QFile file(path);
        // ASSERT_TRUE can't be used here, since it returns without a value and this method returns
        // the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }
    QTemporaryDir dir_;
    QString file_;
    int runs_ = 0;
};

TEST_F(DriveAppointmentEditor, AnAppointmentFiledFlaggedColouredWithSoundAndAgendaThenDeleted)
{
    // These rows must exist before the program starts, because the script refers to the type,
    // category, flag and resource by name.
    Ztsql("INSERT INTO AppTypes (Name, Color, Position) VALUES ('Client meeting', 255, 1);"
          "INSERT INTO AppCategories (Name, Color, Position) VALUES ('Sales', 65280, 1);"
          "INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES ('Urgent', 1, FALSE, 0);"
          "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Ann', 'R-Ann', TRUE, 4);");
    // The length is given because the bytes contain zeros: 4 for RIFF, 4 zeros and 4 for WAVE make
    // 12. Without it the array would end after RIFF.
    const QString sound = WriteFile("Gong.wav", QByteArray("RIFF\0\0\0\0WAVE", 12));
    const QString agenda = WriteFile("agenda.pdf", "%PDF-1.4\n%%EOF\n");
    const QString edit = QStringLiteral("calendar edit \"Client visit\" ");
    TDriveRun run = Run("section 1\n"
                        "calendar add \"Client visit\" 2026-02-10 10:00 11:00 remind 15 resource R-Ann\n" +
                        edit + "type \"Client meeting\"\n" + edit + "category Sales\n" + edit + "flag Urgent\n" +
                        edit + "color FFF0A0\n" + edit + "fontcolor 000080\n" + edit + "style IUB\n" + edit +
                        "contact \"John Carter\"\n" + edit + "sound " + sound + "\n" + edit + "attach " + agenda +
                        "\n" + "calendar view day 2026-02-10\nscreenshot drive-appointment-edited\n");
    EXPECT_EQ(run.LinesStartingWith("ADDED "), QStringList{"ADDED \"Client visit\" id=1"});
    // The nine edits answer with one line each, in script order. The answer is the editor's state
    // and not an echo: style IUB comes back as BUI, the sound path as its bare name Gong, and
    // attach as the number of attachments.
    EXPECT_EQ(run.LinesStartingWith("EDITED "),
              (QStringList{"EDITED \"Client visit\" type=\"Client meeting\"", "EDITED \"Client visit\" category=Sales",
                           "EDITED \"Client visit\" flag=Urgent", "EDITED \"Client visit\" color=FFF0A0",
                           "EDITED \"Client visit\" fontcolor=000080", "EDITED \"Client visit\" style=BUI",
                           "EDITED \"Client visit\" contact=\"John Carter\"", "EDITED \"Client visit\" sound=Gong",
                           "EDITED \"Client visit\" attach=1"}))
        << run.Lines.join("\n").toStdString();
    // Colours are typed as RRGGBB but stored as a number with red in the lowest byte: FFF0A0
    // becomes 0xA0F0FF and 000080 becomes 0x800000.
    EXPECT_EQ(Ztsql("SELECT Subject, ResourceID, BackColor, FontColor, FontStyle, Contact FROM DayViewEvents"),
              "Subject\tResourceID\tBackColor\tFontColor\tFontStyle\tContact\n"
              "Client visit\tR-Ann\t" + std::to_string(0xA0F0FF) + "\t" + std::to_string(0x800000) + "\tBUI\tJohn Carter\n");
    // The join avoids fixed ids: it yields 1 only if all three references of the appointment point
    // to the rows with these names, and 0 if one of them is wrong.
    EXPECT_EQ(Ztsql("SELECT COUNT(*) AS n FROM DayViewEvents d, AppTypes t, AppCategories c, FlagMarkers f "
                    "WHERE d.GenericType = t.id AND d.GenericCategory = c.id AND d.flag1 = f.id "
                    "AND t.Name = 'Client meeting' AND c.Name = 'Sales' AND f.Name = 'Urgent'"),
              "n\n1\n");
    // The attachment path is followed by a tab and a carriage return with line feed. Ztsql prints
    // these as backslash escapes, hence the doubled backslashes; the last \n is the real end of
    // the row.
    EXPECT_EQ(Ztsql("SELECT AlarmFileName, Attachments FROM DayViewEvents"),
              "AlarmFileName\tAttachments\n" + sound.toStdString() + "\t" + agenda.toStdString() + "\\t\\r\\n\n");

    // A new process edits what the first one saved. The attachment is named by file name without
    // its folder, and both edits must come before the delete, which removes their target.
    run = Run("section 1\ncalendar edit \"Client visit\" detach agenda.pdf\n"
              "calendar edit \"Client visit\" sound none\ncalendar delete \"Client visit\"\n");
    EXPECT_EQ(run.LinesStartingWith("EDITED "),
              (QStringList{"EDITED \"Client visit\" detach=0", "EDITED \"Client visit\" sound=\"Choose Sound\""}))
        << run.Lines.join("\n").toStdString();
    EXPECT_EQ(run.LinesStartingWith("DELETED "), QStringList{"DELETED \"Client visit\""});
    EXPECT_EQ(Ztsql("SELECT COUNT(*) AS n FROM DayViewEvents"), "n\n0\n");
}

}  // namespace
