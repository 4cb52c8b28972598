// Links followed in the real program: an item link from a document, the
// same link handed over by a second start of the program ("-go"), and the
// history's back and forward between two followed links.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    const QString errands = folders[0].mid(7);
    QString tasksTop;
    for (const QString& line : first.Lines)
        if (const auto match = QRegularExpression("^Tasks.*\\[id (\\d+)\\] \\[type 300\\]$").match(line); match.hasMatch())
            tasksTop = match.captured(1);
    ASSERT_FALSE(tasksTop.isEmpty()) << first.Lines.join("\n").toStdString();

    const QString task = "task://" + errands + "/7";
    const TDriveRun second = RunDrive(home,
                                      "section 0\nlink " + task + "\nlink section://2\nback\nforward\nback\n"
                                      "section 3\nselect " + tasksTop + "\nsection 0\nrestart -go " + task + "\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString() << second.Lines.join("\n").toStdString();
    const QString inErrands = "LINK section=3 folder=" + errands + " item=0";
    const QStringList links = second.LinesStartingWith("LINK ");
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
