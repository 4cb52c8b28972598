// The tree editing commands on the real program: a folder renamed in place
// (blanks only change nothing), a new flag marker made from the "Flag
// Markers" menu of a click on its flag marker, that flag cleared again, and
// the rows read back with ztsql after the program ended.
#include "program/drive/drive_test_support.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string editedZtsql(const QString& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << Sql;
    return result.output;
}

TEST(DriveNavigatorEdit, RenamesAFolderAndFlagsItThroughItsFlagMarker)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString office = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(office));

    const TDriveRun run = RunDrive(home,
                                   "file " + office +
                                       "\naction actOpenDatabase\nsection 3\nnewfolder Alpha\n"
                                       "rename    \nrename   Project files  \nnewflag Urgent\nflag 0\n"
                                       "newflag Later\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    const QStringList folders = run.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 1);
    const QString id = folders[0].mid(7);
    EXPECT_EQ(run.LinesStartingWith("RENAMED "),
              (QStringList{"RENAMED " + id + " Alpha", "RENAMED " + id + " Project files"}));
    const QStringList made = run.LinesStartingWith("NEWFLAG ");
    ASSERT_EQ(made.size(), 2) << run.Lines.join("\n").toStdString();
    const QString urgent = made[0].section(' ', 2);
    const QString later = made[1].section(' ', 2);
    EXPECT_EQ(made[0].section(' ', 1, 1), id);
    EXPECT_NE(urgent, "0");
    EXPECT_NE(later, urgent);
    EXPECT_EQ(run.LinesStartingWith("FLAGGED "), QStringList{"FLAGGED " + id + " 0"});

    const std::string folder = id.toStdString();
    EXPECT_EQ(editedZtsql(office, "SELECT Name, flag1 FROM Folders WHERE id = " + folder),
              "Name\tflag1\nProject files\t" + later.toStdString() + "\n");
    EXPECT_EQ(editedZtsql(office, "SELECT Name, ImageIndex, ShowOnHomePage FROM FlagMarkers WHERE id IN (" +
                                urgent.toStdString() + ", " + later.toStdString() + ") ORDER BY id"),
              "Name\tImageIndex\tShowOnHomePage\nUrgent\t1\t0\nLater\t1\t0\n");
}

// Letters of any script reach the in-place editor as typed: a new folder's
// caption and a rename, mixing plain ASCII with accented, Greek, CJK and a
// letter outside the basic plane, read back from the stored row.
TEST(DriveNavigatorEdit, NamesOfAnyScriptAreTypedIntoTheCaptionEditor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString office = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(office));
    const QString made = QString::fromUtf8("Caf\u00e9 Z\u00fcrich \u65e5\u672c\u8a9e 2027");
    const QString renamed = QString::fromUtf8("\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 & \U0001F30D \u00c5ngstr\u00f6m");
    const TDriveRun run = RunDrive(home,
                                   "file " + office + "\naction actOpenDatabase\nsection 3\nnewfolder " + made +
                                       "\ntree\nrename " + renamed + "\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
    const QStringList folders = run.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 1) << run.Lines.join("\n").toStdString();
    const QString id = folders[0].mid(7);
    EXPECT_EQ(run.Lines.filter(" " + made + " [id " + id + "]").size(), 1) << run.Lines.join("\n").toStdString();
    EXPECT_EQ(run.LinesStartingWith("RENAMED "), QStringList{"RENAMED " + id + " " + renamed});
    EXPECT_EQ(QString::fromStdString(editedZtsql(office, "SELECT Name FROM Folders WHERE id = " + id.toStdString())),
              "Name\n" + renamed + "\n");
}

} // namespace
