// The full-text index built as a user builds it: a database whose note,
// contact and mails were written with ztsql, the Tools menu's "Build
// Complete Full Text Index (slow)" confirmed, the index window pictured
// mid-pass, and the index's counts by owner afterwards; and a note indexed
// and found in the run that created its database.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveFullText, TheBuildCommandIndexesNotesContactsAndMailButNotTheTrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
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
    EXPECT_EQ(run.LinesStartingWith("INDEX "), (QStringList{"INDEX words=0", "INDEX words=0", counts[2]}));
    EXPECT_NE(counts[2], "INDEX words=0");
    // Cancelled the first time: nothing; the second: notes, contacts, mail.
    const QStringList owners = run.LinesStartingWith("OWNER ");
    ASSERT_EQ(owners.size(), 33);
    EXPECT_EQ(owners.mid(0, 22).filter(QRegularExpression(" [1-9][0-9]*$")), QStringList());
    const QStringList built = owners.mid(22);
    EXPECT_EQ(built.filter(QRegularExpression(" [1-9][0-9]*$")),
              (QStringList{"OWNER 202 7", "OWNER 602 4", "OWNER 1400 8"}));
    EXPECT_EQ(run.LinesStartingWith("DIALOG: ").size(), 2);
    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1);
    EXPECT_EQ(shots[0], "SCREENSHOT " + DriveScreenshotFolder() + "/index-window.png");
    EXPECT_TRUE(QFile::exists(shots[0].mid(11)));
}

// In the run that creates the database: a note written there is indexed
// and found by the full search at once. (A script that queues an answer no
// question takes, as "answer 7" after "Create Database" was, hands it to the
// index question instead, which it declines: the index then stays empty.)
TEST(DriveFullText, ANoteWrittenInTheRunThatCreatedTheDatabaseIsIndexedAndFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString fill = "file " + dir.path() + "/trip\naction actCreateDatabase\nsection 4\n"
                         "notes add-notebook Travel\nnotes add-note Fjord trip\nnotes edit\n"
                         "type Ferry across the Sognefjord at dawn.\nnotes save\n";
    const QString build = "action actBuildIndexTasks\nindex\naction actLaunchQuerySearcher\n"
                          "search full Sognefjord\nsearch result 1\nsearch close\nquit\n";
    const TDriveRun run = RunDrive(home, fill + "answer 6\n" + build, {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_TRUE(run.Lines.contains("OWNER 202 7")) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("SEARCH full ").value(0).section(' ', 0, 2), "SEARCH full results=1");
    EXPECT_TRUE(run.LinesStartingWith("SEARCH result 1").value(0).endsWith("\tFjord trip\t"))
        << run.Lines.join('\n').toStdString();

    // The stale answer goes to the index question, which it declines.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    ASSERT_TRUE(MakeQuietDriveHome(other.path() + "/home"));
    const TDriveRun stale = RunDrive(other.path() + "/home",
                                     QString(fill).replace(dir.path(), other.path()) + "answer 7\nanswer 6\naction actBuildIndexTasks\nindex\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(stale.ExitCode, 0) << stale.Lines.join('\n').toStdString();
    EXPECT_EQ(stale.LinesStartingWith("INDEX "), QStringList{"INDEX words=0"});
}

}  // namespace
