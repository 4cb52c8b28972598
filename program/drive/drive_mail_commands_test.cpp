// Keeping the mailbox in order through the program, as a user does it: four
// messages received into the Inbox, marked read, dragged onto a user folder,
// sent to Spam, deleted to Deleted Items and then for good, flagged with a
// new marker, coloured, the Spam folder emptied and a sub-folder made; after
// each step the navigator's nodes, the stored folder rows and a recount of
// the list rows agree, and the window is shot. "Check Folder For Spam"
// against a name server of the run: a silent one leaves the program
// answering and Cancel ends the scan; a block-list zone that lists one relay
// has that message's row selected.
#include "program/drive/drive_test_support.h"
#include "sections/mail/engine/block_list_zone_test_support.h"


#include <QTemporaryDir>
#include <QUdpSocket>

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

// Stores one message per (subject, relay) from a spammer's address.
QString storeRelayMessages(const QString& Folder, const QList<QPair<QString, QString>>& Messages)
{
    QString script;
    int n = 0;
    for (const auto& [subject, relay] : Messages) {
        const QString path = Folder + QStringLiteral("/relay%1.eml").arg(++n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(("Received: from mx (relay.example [" + relay + "]) by us\r\nFrom: S <s@example.net>\r\n"
                    "To: me@example.org\r\nSubject: " + subject + "\r\n\r\nBuy now\r\n")
                       .toUtf8());
        script += "mail store " + path + "\n";
    }
    return script;
}

TEST(DriveMailbox, CheckFolderForSpamAsksTheRunsNameServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));

    // A name server that never answers: 20 messages, Cancel after a second.
    QUdpSocket silent;
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    QList<QPair<QString, QString>> twenty;
    for (int n = 1; n <= 20; ++n)
        twenty.append({QStringLiteral("offer %1").arg(n), QStringLiteral("203.0.113.%1").arg(n + 100)});
    const QString stored = storeRelayMessages(dir.path(), twenty);
    ASSERT_FALSE(stored.isEmpty());
    const TDriveRun cancelled = RunDrive(home,
                                         "section 9\n" + stored + QStringLiteral("mailbox dns 127.0.0.1:%1\n")
                                                                  .arg(silent.localPort()) +
                                             "mailbox spamcheck start\nwait 1000\nstate\nmailbox spamcheck cancel\nquit\n",
                                         {file, "-nosplash"});
    ASSERT_EQ(cancelled.ExitCode, 0) << cancelled.Lines.join('\n').toStdString();
    EXPECT_EQ(cancelled.LinesStartingWith("SPAMCHECK running"), QStringList{"SPAMCHECK running=1 progress=1"});
    // The program answered while the look-ups waited.
    EXPECT_EQ(cancelled.LinesStartingWith("STATE ").size(), 1);
    const QStringList ended = cancelled.LinesStartingWith("SPAMCHECK ended ms=");
    ASSERT_EQ(ended.size(), 1) << cancelled.Lines.join('\n').toStdString();
    EXPECT_LT(ended[0].mid(19).toInt(), 5000) << ended[0].toStdString();
    EXPECT_TRUE(cancelled.LinesStartingWith("SELECTED ").isEmpty());
    EXPECT_EQ(cancelled.LinesStartingWith("DIALOG: ").filter("No spam messages were recognized in this folder.").size(),
              1)
        << cancelled.Lines.join('\n').toStdString();

    // A zone that lists one relay: that row, and only it, is selected.
    mail::TLoopbackZone zone;
    ASSERT_GT(zone.port, 0);
    QDir().mkpath(home + "/Data Files");
    {
        QFile zones(home + "/Data Files/dnsbl.txt");
        ASSERT_TRUE(zones.open(QIODevice::WriteOnly));
        zones.write("bl.test\n");
    }
    const QString file2 = dir.path() + "/second.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file2));
    const QString three = storeRelayMessages(
        dir.path(), {{"listed offer", "203.0.113.5"}, {"plain note", "203.0.113.7"}, {"outside answer", "203.0.113.11"}});
    const TDriveRun listed = RunDrive(home,
                                      "section 9\n" + three + "mailbox dns " + zone.NameServer() +
                                          "\nmailbox spamcheck start\nmailbox spamcheck wait\nquit\n",
                                      {file2, "-nosplash"});
    ASSERT_EQ(listed.ExitCode, 0) << listed.Lines.join('\n').toStdString();
    EXPECT_EQ(listed.LinesStartingWith("SELECTED "), QStringList{"SELECTED listed offer"})
        << listed.Lines.join('\n').toStdString();
    EXPECT_EQ(listed.LinesStartingWith("DIALOG: ").filter("1 message was highlighted as sent from a known spammer.").size(),
              1)
        << listed.Lines.join('\n').toStdString();
    EXPECT_EQ(zone.Queries().size(), 3) << zone.Queries().join('\n').toStdString();
}

}  // namespace
