// The calendar's detail pane through the program: an appointment added
// and clicked shows its card (the HTML read back by Python's html.parser),
// notes typed on the Comments tab and saved reach its row (read by ztsql),
// and the Links tab counts its links.
#include "program/drive/drive_test_support.h"

#include "testing/support/html_reference.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveCalendarDetails, AUserReadsAnAppointmentsCardAndSavesNotesUnderIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/calendar.zt3";
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    const TDriveRun run =
        RunDrive(home,
                 "clock 2026-02-10 08:00\nfile " + file +
                     "\naction actOpenDatabase\nsection 1\n"
                     "calendar add \"Plan <b>review</b> & lunch\" 2026-02-10 09:00 09:30\n"
                     "calendar tab details\ncalendar select \"Plan <b>review</b> & lunch\"\ncalendar card\n"
                     "calendar tab comments\ncalendar comments Bring the slides\ncalendar tab links\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    EXPECT_EQ(run.LinesStartingWith("SELECTED "),
              QStringList{"SELECTED \"Plan <b>review</b> & lunch\" kind=3000 id=1 tab=&Appointment links=&Links"});
    // The card's lines stand between the SELECTED line and the next TAB line.
    const qsizetype from = run.Lines.indexOf(run.LinesStartingWith("SELECTED ").value(0));
    const qsizetype to = run.Lines.indexOf(QStringLiteral("TAB 1 &Comments"));
    ASSERT_GT(to, from + 1) << run.Lines.join("\n").toStdString();
    const ParsedHtmlPage page = ParseHtmlPage(run.Lines.mid(from + 1, to - from - 1).join("\n").toStdString());
    EXPECT_NE(page.text.find("Plan <b>review</b> & lunch"), std::string::npos) << page.text;
    EXPECT_NE(page.text.find("Not a recurring event."), std::string::npos);
    EXPECT_EQ(run.LinesStartingWith("COMMENTS "), QStringList{"COMMENTS saved kind=3000 id=1"});
    EXPECT_EQ(run.LinesStartingWith("TAB 2 "), QStringList{"TAB 2 &Links"});
    const ProgramResult notes = RunProgram({ZT_ZTSQL, "-c", "SELECT Notes FROM DayViewEvents WHERE id = 1", file.toStdString()});
    EXPECT_NE(notes.output.find("Bring the slides"), std::string::npos) << notes.output;
}

}  // namespace
