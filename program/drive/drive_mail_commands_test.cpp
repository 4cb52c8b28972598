// Keeping the mailbox in order through the program, as a user does it: four
// messages received into the Inbox, marked read, dragged onto a user folder,
// sent to Spam, deleted to Deleted Items and then for good, flagged with a
// new marker, coloured, the Spam folder emptied and a sub-folder made; after
// each step the navigator's nodes, the stored folder rows and a recount of
// the list rows agree, and the window is shot.
#include "program/drive/drive_test_support.h"


#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The counts after NODECOUNTS, ROWCOUNTS and RECOUNT for each folder of one
// "mailbox counts": the three agree.
void expectCountsAgree(const QStringList& Lines)
{
    QMap<QString, QStringList> byFolder;
    for (const QString& line : Lines)
        for (const char* kind : {"NODECOUNTS ", "ROWCOUNTS ", "RECOUNT "})
            if (line.startsWith(QLatin1String(kind))) {
                const QStringList words = line.split(QLatin1Char(' '));
                byFolder[words.mid(1, words.size() - 12).join(QLatin1Char(' '))] << words.mid(words.size() - 11).join(
                    QLatin1Char(' '));
            }
    ASSERT_FALSE(byFolder.isEmpty());
    for (auto at = byFolder.begin(); at != byFolder.end(); ++at) {
        ASSERT_EQ(at.value().size() % 3, 0) << at.key().toStdString();
        for (qsizetype i = 0; i < at.value().size(); i += 3) {
            EXPECT_EQ(at.value()[i], at.value()[i + 1]) << at.key().toStdString() << " node and row";
            EXPECT_EQ(at.value()[i + 1], at.value()[i + 2]) << at.key().toStdString() << " row and recount";
        }
    }
}

TEST(DriveMailbox, MarkingMovingDeletingFlaggingAndFoldersKeepTheCountsRight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    QString script = QStringLiteral("section 9\nmailbox automark 0\n");
    const char* subjects[] = {"Alpha", "Beta", "Gamma", "Delta"};
    for (int n = 0; n < 4; ++n) {
        const QString eml = dir.path() + QStringLiteral("/m%1.eml").arg(n);
        ASSERT_TRUE(AddSampleMail(script, eml, "Ann <ann@example.org>", subjects[n], SampleMailDate(n + 1),
                                  QByteArray("Text ") + subjects[n]));
    }
    script += QStringLiteral(
        "mailbox show Inbox\n"
        "mailbox mark read Alpha|Beta\n"
        "mailbox counts\n"
        "mail select Alpha\n"
        "mailbox next\n"
        "mailbox next\n"
        "mailbox next\n"
        "mailbox drag General Alpha|Gamma\n"
        "mailbox counts\n"
        "mailbox spam Beta\n"
        "mailbox delete Delta\n"
        "mailbox show Deleted\n"
        "mailbox delete Delta\n"
        "mailbox counts\n"
        "mailbox show General\n"
        "mailbox newflag Urgent Alpha\n"
        "mailbox colour 0080FF80 Gamma\n"
        "mailbox rows\n"
        "mail select Alpha\n"
        "screenshot mail-mailbox\n"
        "mailbox empty spam\n"
        "mailbox counts\n"
        "mailbox show Inbox\n"
        "mailbox folder delete\n"
        "mailbox show General\n"
        "mailbox folder addsub\n"
        "mail folders\n"
        "quit\n");
    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    const TDriveRun run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"}, environment);
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("STORED ").size(), 4) << all.toStdString();
    // The walk to the next unread message stops at the last one.
    EXPECT_EQ(run.LinesStartingWith("CURRENT "),
              (QStringList{"CURRENT Gamma", "CURRENT Delta", "CURRENT Delta"})) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("DROPPED "), QStringList{"DROPPED 2"});
    EXPECT_EQ(run.LinesStartingWith("DONE "), (QStringList{"DONE spam", "DONE delete", "DONE delete"}));
    expectCountsAgree(run.Lines);
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("ROW Alpha | Urgent | 000000"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("ROW Gamma |  | 80ff80"))) << all.toStdString();
    // The Inbox offers no Delete; General gets a sub-folder.
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FOLDER rename=0 delete=0 up=1 down=1"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FOCUSED New Folder 1"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FOLDER General (2, 1 unread)"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FOLDER Inbox "))) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
    // The questions of Move to Spam and the two deletes, and of emptying.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: ").size(), 4) << all.toStdString();
}

}  // namespace
