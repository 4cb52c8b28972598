// Links followed in the real program: an item link from a document, the
// same link handed over by a second start of the program ("-go"), and the
// history's back and forward between two followed links.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both tests start the program with a script of driver commands and judge it by the lines it
// prints, picked out by prefix and compared in order. The first needs two runs: one makes a task
// folder and reveals the ids, the next builds its links from those ids. The second does everything
// in one run, printing the state after each link so that a database closed too early would show.
// Counts are asserted before lines are indexed, so a missing line ends the test with the program's
// output instead of reading past the list.
TEST(DriveLinks, AnItemLinkShowsItsFolderFromADocumentAndFromASecondStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString office = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(office));

    // The tasks top folder gets a sub-folder.
    const TDriveRun first =
        RunDrive(home, "file " + office + "\naction actOpenDatabase\nsection 3\nnewfolder Errands\ntree\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join("\n").toStdString();
    const QStringList folders = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 1);
    // "FOLDER " is seven characters long, so "FOLDER 41" leaves "41".
    const QString errands = folders[0].mid(7);
    QString tasksTop;
    // The id of the tasks top folder is read from the printed tree: a line "Tasks [id 12] [type
    // 300]" would give "12". The loop does not stop at a match, so the last matching line counts.
    for (const QString& line : first.Lines)
        if (const auto match = QRegularExpression("^Tasks.*\\[id (\\d+)\\] \\[type 300\\]$").match(line); match.hasMatch())
            tasksTop = match.captured(1);
    ASSERT_FALSE(tasksTop.isEmpty()) << first.Lines.join("\n").toStdString();

    const QString task = "task://" + errands + "/7";
    // No database is named here, and the ids hold only for the one used in the first run, which is
    // why both runs share the same home. Selecting the top folder before the restart moves the
    // tasks section off Errands; without it the last check could pass on a folder that was still
    // selected.
    const TDriveRun second = RunDrive(home,
                                      "section 0\nlink " + task + "\nlink section://2\nback\nforward\nback\n"
                                      "section 3\nselect " + tasksTop + "\nsection 0\nrestart -go " + task + "\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString() << second.Lines.join("\n").toStdString();
    // The link asks for item 7, but the script puts no task into the new folder, so item=0 is
    // expected.
    const QString inErrands = "LINK section=3 folder=" + errands + " item=0";
    const QStringList links = second.LinesStartingWith("LINK ");
    // One line for each of the two links, for back, forward and back, and for the restart.
    ASSERT_EQ(links.size(), 6) << second.Lines.join("\n").toStdString();
    EXPECT_EQ(links[0], inErrands);
    EXPECT_TRUE(links[1].startsWith("LINK section=2 ")) << links[1].toStdString();
    EXPECT_EQ(links[2], inErrands);
    EXPECT_EQ(links[3], links[1]);
    EXPECT_EQ(links[4], inErrands);
    EXPECT_EQ(second.LinesStartingWith("SELECTED "), QStringList{"SELECTED " + tasksTop});
    EXPECT_EQ(second.LinesStartingWith("RESTART "), QStringList{"RESTART 0"});
    EXPECT_EQ(links[5], inErrands);
}

} // namespace

namespace {

// Every way a link opens a database file asks one question that names the
// file to open and the open one to be closed, whatever "AskBeforeLaunchingFile"
// says; a file that only carries the name of a database is refused before
// anything closes.
TEST(DriveLinks, EveryDatabaseLinkAsksOneNamedQuestionAndAFakeIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString office = dir.path() + "/office.zt3";
    const QString other = dir.path() + "/other.zt3";
    const QString fake = dir.path() + "/fake.zt3";
    ASSERT_TRUE(CopyDriveTemplate(office));
    ASSERT_TRUE(CopyDriveTemplate(other));
    {
        // The inner block closes the file, so its text is written out before the program runs.
        QFile text(fake);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Just a text file with a database name.\n");
    }
    ASSERT_TRUE(MakeQuietDriveHome(home, office));
    {
        QFile settings(home + "/ZentavoSettings.ini");
        // Append keeps the settings already in the file.
        ASSERT_TRUE(settings.open(QIODevice::Append));
        settings.write("AskBeforeLaunchingFile=0\n");
    }
    // Answer 2 must leave the office file open and answer 6 must let the other one open. The links
    // to the fake file have no answer prepared, since no question is expected for them.
    const QString script = "state\n"
                           "answer 2\nlink " + other + "\nstate\n"
                           "answer 2\nlink file://" + other + "\nstate\n"
                           "answer 2\nlink ztsys://opendb=" + other + "\nstate\n"
                           "answer 2\nrestart " + other + "\nstate\n"
                           "link " + fake + "\nstate\n"
                           "link file://" + fake + "\nstate\n"
                           "link ztsys://opendb=" + fake + "\nstate\n"
                           "answer 6\nlink " + other + "\nstate\nquit\n";
    const TDriveRun run = RunDrive(home, script, {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    const QString output = run.Lines.join("\n");
    const QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    // Four declined questions, three refusals and one accepted question.
    ASSERT_EQ(dialogs.size(), 8) << output.toStdString();
    for (int i = 0; i < 4; ++i) {
        // The doubled backslash matches a literal backslash and n: a line break inside a dialog's
        // text is printed escaped, keeping each dialog on one line.
        EXPECT_TRUE(dialogs[i].contains("A link asks Zentavo to open the database:\\n\\n" + other)) << dialogs[i].toStdString();
        EXPECT_TRUE(dialogs[i].contains("The open database will be closed first:\\n\\n" + office)) << dialogs[i].toStdString();
    }
    for (int i = 4; i < 7; ++i)
        EXPECT_TRUE(dialogs[i].contains("this file is not a Zentavo database") && dialogs[i].contains(fake))
            << dialogs[i].toStdString();
    EXPECT_TRUE(dialogs[7].contains("A link asks Zentavo to open the database")) << dialogs[7].toStdString();
    const QStringList states = run.LinesStartingWith("STATE ");
    ASSERT_EQ(states.size(), 9) << output.toStdString();
    // State 0 is from before any link, 1 to 4 follow the declined questions and 5 to 7 the
    // refusals; only state 8 comes after the accepted one.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(states[i].contains("database=" + office) && states[i].contains("open=1")) << states[i].toStdString();
    EXPECT_TRUE(states[8].contains("database=" + other) && states[8].contains("open=1")) << states[8].toStdString();
}

}  // namespace
