// The icon library through the program: "Manage Icon Library" on a fresh
// program folder makes the library with its two folders; two icons made by
// PIL are added, the window closed, and a second run finds them with their
// captions and sizes, deletes one after its question and saves the other
// back to a file that PIL reads.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT in this helper ends only the helper, not the test that called it, and compiles
// only because the return type is void.
void MakeIcon(const QString& Path, int Size, const QString& Colour)
{
    QProcess python;
    // Passing the one size in "sizes" keeps PIL from writing its usual set of smaller frames as
    // well, so each file holds a single picture. Path, size and colour go in as arguments and need
    // no quoting inside the Python text.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nfrom PIL import Image\n"
                                 "s=int(sys.argv[2]);Image.new('RGBA',(s,s),sys.argv[3]).save(sys.argv[1],sizes=[(s,s)])\n"),
                  Path, QString::number(Size), Colour});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0);
}

}  // namespace

TEST(DriveIconLibrary, IconsAddedInOneRunAreThereInTheNext)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString sun = dir.path() + QStringLiteral("/sun.ico"), moon = dir.path() + QStringLiteral("/moon.ico");
    MakeIcon(sun, 32, QStringLiteral("orange"));
    MakeIcon(moon, 16, QStringLiteral("gray"));

    // The folder is chosen before "add" because files go to the current folder. "add" splits its
    // argument at spaces, so neither path may contain one.
    const TDriveRun first = RunDrive(home,
                                     QStringLiteral("action actLaunchIconLibrary\niconlib folders\n"
                                                    "iconlib folder \"New Folder\"\niconlib add %1 %2\n"
                                                    "iconlib list\niconlib close\nquit\n")
                                         .arg(sun, moon),
                                     {QStringLiteral("-nosplash")});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(first.LinesStartingWith("ACTION "), QStringList{"ACTION actLaunchIconLibrary enabled"});
    // Depth counts the node itself, so the root is 1 and its child 2. The line that "iconlib
    // folder" prints has the name where the depth would be, so neither prefix matches it.
    EXPECT_EQ(first.LinesStartingWith("FOLDER 1 "), QStringList{"FOLDER 1 Icon Library id=1"});
    EXPECT_EQ(first.LinesStartingWith("FOLDER 2 "), QStringList{"FOLDER 2 New Folder id=2"});
    const QString sunSize = QString::number(QFile(sun).size()), moonSize = QString::number(QFile(moon).size());
    // The icons come back as moon, sun although they were added as sun, moon; the second run's row
    // numbers rest on this order.
    EXPECT_EQ(first.LinesStartingWith("ICON "),
              (QStringList{"ICON moon size=" + moonSize + " type=ICO", "ICON sun size=" + sunSize + " type=ICO"}));
    EXPECT_EQ(first.LinesStartingWith("STATUS "), QStringList{"STATUS Total icons: 2"});
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Data Files/IconRepository.gir")));

    const QString saved = dir.path() + QStringLiteral("/saved.ico");
    // No action opens the window here: the first iconlib command does it. Row 0 is moon for the
    // delete and, once moon is gone, sun for the save. "answer" and "file" stand before the
    // commands whose dialogs they serve, because the dialog comes up while the command is still
    // running.
    const TDriveRun second = RunDrive(home,
                                      QStringLiteral("iconlib list\niconlib select 0\nanswer 6\niconlib command delete\n"
                                                     "iconlib list\niconlib select 0\nfile %1\niconlib command save\n"
                                                     "iconlib shot iconlib_drive\nquit\n")
                                          .arg(saved),
                                      {QStringLiteral("-nosplash")});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    // Reopened on the folder it was closed on.
    EXPECT_EQ(second.LinesStartingWith("STATUS "), (QStringList{"STATUS Total icons: 2", "STATUS Total icons: 1"}));
    // Only the delete question counts as a dialog; the save's file choice is reported on a "FILE:
    // " line.
    const QStringList dialogs = second.LinesStartingWith("DIALOG: ");
    ASSERT_EQ(dialogs.size(), 1) << dialogs.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].endsWith("Confirmation|Are you sure you want to delete the selected icon from the library?"))
        << dialogs[0].toStdString();
    EXPECT_EQ(second.LinesStartingWith("FILE: "),
              QStringList{"FILE: Velm Zentavo  - Save selected icon as a file|" + saved});
    QFile original(sun), copy(saved);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    // Equal bytes show that the library gives back the file as it was added, not a picture encoded
    // anew. The 32 by 32 size read below also tells sun from the 16 by 16 moon.
    EXPECT_EQ(copy.readAll(), original.readAll());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).size)"),
                  saved});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "(32, 32)");
}
