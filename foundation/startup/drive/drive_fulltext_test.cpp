// The full-text index built as a user builds it: a database whose note,
// contact and mails were written with ztsql, the Tools menu's "Build
// Complete Full Text Index (slow)" confirmed, the index window pictured
// mid-pass, and the index's counts by owner afterwards.
#include "foundation/startup/drive/drive_test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A copy of the template gets one note, one contact and two mails, one of them in a Deleted
// folder, and a single run of the program then starts the index build twice. The first build is
// cancelled at its confirmation and the second accepted, with the index printed before, between
// and after. The checks split the output into these three prints: the first two must hold no
// words, the last must count words for just the note, contact and mail owners.
TEST(DriveFullText, TheBuildCommandIndexesNotesContactsAndMailButNotTheTrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    // The order of the statements matters, because MAX(id) picks the row inserted just before.
    // Deleted thus lands under Mail and the first mail in Deleted. By then MAX(id) means Deleted,
    // so Inbox finds its parent by folder type instead.
    const QString rows = QStringLiteral(
        "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 202, 'Fjord trip');"
        "INSERT INTO NoteProperties (NoteId, DocumentBody) VALUES ((SELECT MAX(id) FROM Folders), "
        "'Ferry across the Sognefjord at dawn');"
        "INSERT INTO Contacts (FullName, CompanyName) VALUES ('Ingrid Halvorsen', 'Bergen Shipping');"
        "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 1300, 'Mail');"
        "INSERT INTO Folders (ParentId, FolderType, Name) VALUES ((SELECT MAX(id) FROM Folders), 1350, 'Deleted');"
        "INSERT INTO EmailBody (Body) VALUES ('Subject: Lottery\nFrom: spam@example.com\n\nYou won a prize.\n');"
        "INSERT INTO EmailList (FolderId, BodyId, Subject) VALUES ((SELECT MAX(id) FROM Folders), "
        "(SELECT MAX(id) FROM EmailBody), 'Lottery');"
        "INSERT INTO Folders (ParentId, FolderType, Name) VALUES ((SELECT MIN(id) FROM Folders WHERE FolderType = 1300), "
        "1310, 'Inbox');"
        "INSERT INTO EmailBody (Body) VALUES ('Subject: Harbour schedule\nFrom: Ola <ola@example.no>\n\n"
        "The harbour opens at seven.\n');"
        "INSERT INTO EmailList (FolderId, BodyId, Subject) VALUES ((SELECT MAX(id) FROM Folders), "
        "(SELECT MAX(id) FROM EmailBody), 'Harbour schedule');");
    QProcess ztsql;
    ztsql.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), rows, file});
    ASSERT_TRUE(ztsql.waitForFinished(60000));
    ASSERT_EQ(ztsql.exitCode(), 0) << ztsql.readAllStandardError().toStdString();

    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home, file));
    // Each answer stands before the action whose dialog it meets, since the dialog appears while
    // that action runs. The picture is ordered ahead too, and just one SCREENSHOT line is expected
    // from the two builds.
    const TDriveRun run = RunDrive(home, QStringLiteral("index\n"
                                                        "indexshot index-window\n"
                                                        "answer 2\n"
                                                        "action actBuildIndexTasks\n"
                                                        "index\n"
                                                        "answer 6\n"
                                                        "action actBuildIndexTasks\n"
                                                        "index\n"
                                                        "quit\n"));
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList counts = run.LinesStartingWith("INDEX ") + run.LinesStartingWith("OWNER ");
    // The INDEX lines come first in counts, so counts[2] is the third print. Comparing it with
    // itself only fixes the number of prints at three; the next check requires words in it.
    EXPECT_EQ(run.LinesStartingWith("INDEX "), (QStringList{"INDEX words=0", "INDEX words=0", counts[2]}));
    EXPECT_NE(counts[2], "INDEX words=0");
    // Cancelled the first time: nothing; the second: notes, contacts, mail.
    const QStringList owners = run.LinesStartingWith("OWNER ");
    // Three prints of 11 owner lines each make 33, so the first 22 lines belong to the two prints
    // before the accepted build.
    ASSERT_EQ(owners.size(), 33);
    EXPECT_EQ(owners.mid(0, 22).filter(QRegularExpression(" [1-9][0-9]*$")), QStringList());
    const QStringList built = owners.mid(22);
    EXPECT_EQ(built.filter(QRegularExpression(" [1-9][0-9]*$")),
              (QStringList{"OWNER 202 7", "OWNER 602 4", "OWNER 1400 8"}));
    EXPECT_EQ(run.LinesStartingWith("DIALOG: ").size(), 2);
    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1);
    EXPECT_TRUE(shots[0].endsWith("/screenshots/index-window.png"));
    EXPECT_TRUE(QFile::exists(shots[0].mid(11)));
}

}  // namespace
