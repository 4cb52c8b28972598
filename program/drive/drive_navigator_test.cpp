// The navigator commands on the real program with a database: folders added
// through the section frame's "Add New Folder", the tree as the driver lists
// it, the selection, and the expanded folders back after a restart, read
// from "DatabaseStates.ini" by Python's configparser.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every value of Key in any section of File, as configparser reads them.
QString stateValues(const QString& File, const QString& Key)
{
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(';'.join(c.get(s, sys.argv[2]) for s in c.sections() if c.has_option(s, sys.argv[2])), end='')\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, File, Key});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput());
}

// The lines of the tree command: those that carry an id.
QStringList treeLines(const TDriveRun& Run)
{
    QStringList lines;
    for (const QString& line : Run.Lines)
        if (line.contains(QStringLiteral(" [id ")))
            lines << line;
    return lines;
}

TEST(DriveNavigator, FoldersAddedInTheFrameAreListedSelectedAndExpandedAgainAfterARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString office = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(office));

    const TDriveRun first = RunDrive(home, "file " + office +
                                               "\naction actOpenDatabase\nsection 2\nnewfolder Alpha\nnewfolder Beta\n"
                                               "tree\nscreenshot section-frame-tree\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join("\n").toStdString();
    const QStringList folders = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 2) << first.Lines.join("\n").toStdString();
    const QString alpha = folders[0].mid(7), beta = folders[1].mid(7);
    const QStringList tree = treeLines(first);
    ASSERT_EQ(tree.size(), 3) << tree.join("\n").toStdString();
    const QRegularExpression top(QStringLiteral("^Contacts \\(All 0\\) \\[id (\\d+)\\] \\[type 600\\]$"));
    const QRegularExpressionMatch topMatch = top.match(tree[0]);
    ASSERT_TRUE(topMatch.hasMatch()) << tree[0].toStdString();
    const QString topId = topMatch.captured(1);
    EXPECT_EQ(tree[1], "  Alpha [id " + alpha + "] [type 601]");
    EXPECT_EQ(tree[2], "    Beta [id " + beta + "] [type 601]");
    EXPECT_TRUE(QFile::exists(DriveScreenshotFolder() + QStringLiteral("/section-frame-tree.png")));

    // Started again on the same database: the same folders are open.
    const TDriveRun second =
        RunDrive(home, "section 2\ntree\nselect " + beta + "\nselect 987654\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString();
    EXPECT_EQ(treeLines(second), tree);
    EXPECT_EQ(second.LinesStartingWith("SELECTED "), (QStringList{"SELECTED " + beta, "SELECTED none"}));
    const QString expanded = stateValues(home + "/DatabaseStates.ini", "ContactsTreeExpandedNodes");
    EXPECT_TRUE(expanded.startsWith(topId + "," + alpha + ",")) << expanded.toStdString();

    // A section without a tree says so.
    const TDriveRun home0 = RunDrive(home, "section 0\ntree\n", {"-nosplash"});
    EXPECT_EQ(home0.ExitCode, 2);
    EXPECT_EQ(home0.LinesStartingWith("ERROR: "), QStringList{"ERROR: tree: section 0 shows no folder tree"});
}

} // namespace
