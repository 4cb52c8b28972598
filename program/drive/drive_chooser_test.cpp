// A note linked to a contact from the running program: a database made with
// "Create Database...", a notebook and note added in the notes window, a
// contacts folder with two contacts written by ztsql, then the window's
// "Link to..." answered in the "Choose an item" dialog; the Links row is
// read back with ztsql.
#include "program/drive/drive_test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Links a note to a contact across two runs of the program, with ztsql working on the database
// file between them. The first run creates the file and prints the new note's id; ztsql then adds
// the folders and contacts and reads back the ids that the second script and the expected lines
// are built from. Both runs share one home folder, because the second script opens no file itself.
// The helper doesn't check the exit code, so a failed statement shows only as an empty id or
// result later.
QString chooserZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(DriveChooser, ANoteIsLinkedToTheContactChosenInTheDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/links.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/links\naction actCreateDatabase\nsection 4\n"
                                     "notes add-notebook Trips\nnotes add-note Oslo\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    const QStringList added = first.LinesStartingWith("NOTES added ");
    ASSERT_EQ(added.size(), 2);
    // The notebook's line comes first and the note's second; field 2 onwards is the id, so "NOTES
    // added 7" gives "7".
    const QString note = added[1].section(' ', 2);
    chooserZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 600, 'Contacts')");
    const QString top = chooserZtsql(file, "SELECT id FROM Folders WHERE FolderType = 600").section('\n', 1, 1);
    chooserZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (" + top + ", 601, 'Friends')");
    const QString friends = chooserZtsql(file, "SELECT id FROM Folders WHERE FolderType = 601").section('\n', 1, 1);
    chooserZtsql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('Joann', " + friends + ")");
    // "Joann" is added first and ends in "ann", so a row search looser than the chooser's exact
    // match could pick the wrong contact.
    chooserZtsql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('Ann', " + friends + ")");
    const QString ann = chooserZtsql(file, "SELECT id FROM Contacts WHERE FileAs = 'Ann'").section('\n', 1, 1);

    // Each chooseitem has to precede its sectionaction, since it only prepares the answer for the
    // next dialog and is used up by it.
    const TDriveRun second = RunDrive(home,
                                      "section 4\nselect " + note + "\nchooseitem 600|Friends|Ann|chooser-drive\n"
                                      "sectionaction actLinkToDBItem\n"
                                      "select " + note + "\nchooseitem cancel\nsectionaction actLinkToDBItem\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("CHOOSEITEM "),
              (QStringList{"CHOOSEITEM ok type=602 id=" + ann + " link=contact://" + friends + "/" + ann,
                           "CHOOSEITEM cancel"}));
    // Only the first answer names a picture, and a cancel returns before one is taken.
    EXPECT_EQ(second.LinesStartingWith("SCREENSHOT ").size(), 1);
    // Everything after the header is compared, so a second row left by the cancelled dialog would
    // fail here too.
    EXPECT_EQ(chooserZtsql(file, "SELECT FromIdType, FromId, ToIdType, ToId FROM Links").section('\n', 1),
              "1000\t" + note + "\t2000\t" + ann + "\n");
}

} // namespace
