// A message's related links through the program, as a user makes them:
// three messages received into the Inbox, the first linked to two contacts
// with "Link to..." (the "Choose an item" dialog), the tab counting them,
// a file dropped on the list as a third link, "Import from Outlook..."
// refused without a change, the tab strip's pop-up and positions; then a
// link to a message followed from the contacts section, and one to a
// message that is gone. The rows are read back by ztsql.
#include "program/drive/drive_test_support.h"


#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString mailLinksSql(const QString& File, const std::string& Sql)
{
    return QString::fromStdString(DriveSql(File, Sql));
}

// The value of the first row's first column of a query.
QString firstValue(const QString& File, const std::string& Sql)
{
    return mailLinksSql(File, Sql).section(QLatin1Char('\n'), 1, 1).trimmed();
}

TEST(DriveMailLinks, AMessageIsLinkedToContactsAndAFileAndALinkToItShowsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    mailLinksSql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 600, 'Contacts')");
    const QString top = firstValue(file, "SELECT id FROM Folders WHERE FolderType = 600");
    mailLinksSql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (" + top.toStdString() +
                           ", 601, 'Friends')");
    const QString friends = firstValue(file, "SELECT id FROM Folders WHERE FolderType = 601");
    for (const char* name : {"Ann", "Bob"})
        mailLinksSql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('" + std::string(name) + "', " +
                               friends.toStdString() + ")");

    QString script = QStringLiteral("section 9\nmailbox automark 0\n");
    const char* subjects[] = {"Alpha", "Beta", "Gamma"};
    for (int n = 0; n < 3; ++n) {
        const QString eml = dir.path() + QStringLiteral("/m%1.eml").arg(n);
        ASSERT_TRUE(AddSampleMail(script, eml, "Ann <ann@example.org>", subjects[n], SampleMailDate(n + 1),
                                  QByteArray("Text ") + subjects[n]));
    }
    const QString dropped = dir.path() + QStringLiteral("/minutes of the meeting.txt");
    QFile(dropped).open(QIODevice::WriteOnly);
    script += QStringLiteral(
                  "mailbox show Inbox\n"
                  "mail select Alpha\n"
                  "mailtabs\n"
                  "chooseitem 600|Friends|Ann\n"
                  "sectionaction actCreateLinkTo\n"
                  "chooseitem 600|Friends|Bob\n"
                  "sectionaction actCreateLinkTo\n"
                  "mail select Beta\n"
                  "mailtabs\n"
                  "mail select Alpha\n"
                  "mailtabs select 1\n"
                  "links\n"
                  "screenshot mail-related-links\n"
                  "links drop ") +
              dropped +
              QStringLiteral("\n"
                             "mailtabs\n"
                             "sectionaction actImportFromOutlook\n"
                             "mailtabs toggle 2\n"
                             "mailtabs position 1\n"
                             "mailtabs position 0\n"
                             "mailtabs toggle 2\n"
                             "quit\n");
    const TDriveRun run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QStringList stored = run.LinesStartingWith("STORED ");
    ASSERT_EQ(stored.size(), 3);
    const QString alpha = stored[0].mid(7), beta = stored[1].mid(7);
    const QString inbox = firstValue(file, "SELECT id FROM Folders WHERE FolderType = 1310");
    const QString ann = firstValue(file, "SELECT id FROM Contacts WHERE FileAs = 'Ann'");
    const QString bob = firstValue(file, "SELECT id FROM Contacts WHERE FileAs = 'Bob'");

    const QStringList tabs = run.LinesStartingWith("MAILTABS ");
    ASSERT_EQ(tabs.size(), 8) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(tabs[0].startsWith("MAILTABS tab=0 first=0 page=PanelTab1 position=0 ")) << tabs[0].toStdString();
    EXPECT_TRUE(tabs[0].endsWith(" tabs=&Message|All &Related Links|Bro&wser")) << tabs[0].toStdString();
    EXPECT_TRUE(tabs[1].endsWith("tabs=&Message|All &Related Links|Bro&wser")) << tabs[1].toStdString();
    // The chosen tab is in sight even where the strip is narrow.
    EXPECT_TRUE(tabs[2].startsWith("MAILTABS tab=1 first=1 page=PanelTab2 ")) << tabs[2].toStdString();
    EXPECT_TRUE(tabs[2].endsWith("tabs=&Message|All &Related Links (2)|Bro&wser")) << tabs[2].toStdString();
    EXPECT_TRUE(tabs[3].endsWith("tabs=&Message|All &Related Links (3)|Bro&wser")) << tabs[3].toStdString();
    // "Bro&wser" hidden and shown again through the pop-up; the strip below
    // the pages and back, 24 pixels high with a 19 pixel strip.
    EXPECT_TRUE(tabs[4].endsWith("tabs=&Message|All &Related Links (3)|[Bro&wser]")) << tabs[4].toStdString();
    EXPECT_TRUE(tabs[5].contains(" position=1 ")) << tabs[5].toStdString();
    for (const QString& shown : tabs) {
        EXPECT_TRUE(shown.section("panel=", 1).section(' ', 0, 0).endsWith("x24")) << shown.toStdString();
        EXPECT_TRUE(shown.section("strip=", 1).section(' ', 0, 0).endsWith("x19")) << shown.toStdString();
    }
    EXPECT_TRUE(tabs[7].endsWith("tabs=&Message|All &Related Links (3)|Bro&wser")) << tabs[7].toStdString();

    EXPECT_EQ(run.LinesStartingWith("CHOOSEITEM "),
              (QStringList{"CHOOSEITEM ok type=602 id=" + ann + " link=contact://" + friends + "/" + ann,
                           "CHOOSEITEM ok type=602 id=" + bob + " link=contact://" + friends + "/" + bob}));
    // The list of the screenshot: the two contacts.
    const QStringList rows = run.Lines.filter(QRegularExpression("^(HEADER|  ROW|LINKS)"));
    ASSERT_GE(rows.size(), 4) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("HEADER Contacts (2) ")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("  ROW Ann | ")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("  ROW Bob | ")) << rows[2].toStdString();
    EXPECT_EQ(rows[3], "LINKS 1 headers");
    // After the drop the file is listed too.
    EXPECT_TRUE(run.Lines.contains("  ROW " + dropped + " |  |  <file://" + dropped + ">"))
        << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.Lines.filter("DIALOG: ").filter("Outlook"),
              QStringList({"DIALOG: Velm Zentavo  - Information|Importing from Outlook is not available on this "
                           "system."}));

    EXPECT_EQ(mailLinksSql(file, "SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id"),
              "FromIdType\tFromId\tToIdType\tToId\n51000\t" + alpha + "\t2000\t" + ann + "\n51000\t" + alpha +
                  "\t2000\t" + bob + "\n51000\t" + alpha + "\t60000\t1\n");
    EXPECT_EQ(mailLinksSql(file, "SELECT id, LinkedFileName FROM FileLinkProperties"),
              "id\tLinkedFileName\n1\t" + dropped + "\n");
    EXPECT_EQ(firstValue(file, "SELECT COUNT(*) FROM EmailList"), "3");

    // The screenshot shows the window on the links page.
    const QStringList shot = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shot.size(), 1);
    const QImage picture(shot[0].mid(11));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 600);
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    EXPECT_EQ(shot[0], "SCREENSHOT " + DriveScreenshotFolder() + "/mail-related-links.png");

    // A link to a message from the contacts section shows the mail window on
    // its folder with the message focused and shown; one to a message that
    // is gone shows the folder alone.
    const TDriveRun follow = RunDrive(dir.path() + "/home",
                                      "section 2\nlink emailer://" + inbox + "/" + beta + "\nmailtabs\n"
                                      "section 2\nlink emailer://" + inbox + "/9999\nmailtabs\nquit\n",
                                      {file, "-nosplash"});
    ASSERT_EQ(follow.ExitCode, 0) << follow.ErrorOutput.toStdString() << follow.Lines.join('\n').toStdString();
    const QStringList led = follow.LinesStartingWith("LINK ");
    ASSERT_EQ(led.size(), 2);
    EXPECT_EQ(led[0], "LINK section=9 folder=" + inbox + " item=" + beta);
    EXPECT_EQ(led[1], "LINK section=9 folder=" + inbox + " item=0");
    const QStringList current = follow.LinesStartingWith("MAILCURRENT ");
    ASSERT_EQ(current.size(), 2);
    EXPECT_EQ(current[0], "MAILCURRENT folder=" + inbox + " message=" + beta + " focused=" + beta + " preview=Beta");
    EXPECT_TRUE(current[1].startsWith("MAILCURRENT folder=" + inbox + " ")) << current[1].toStdString();
    EXPECT_TRUE(current[1].endsWith(" focused=0 preview=")) << current[1].toStdString();
}

} // namespace
