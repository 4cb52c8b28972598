// The contacts window through the driver, as a new user meets it: a new
// database shows the cards and gets one contacts top folder; a folder is
// added; the list and the cards take turns; and the folder, the view, the
// sort and the card spacing are the same after the window is closed and
// opened again and after a second run, where the contacts stored meanwhile
// show as entries and cards.
#include "foundation/startup/drive/drive_test_support.h"

#include "foundation/testsupport/python_reference.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveContactsWindow, ANewUsersFolderViewSortAndSpacingLastAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\n"
                                     "section 2\ntree\ncontacts list\n"
                                     "contacts add-folder Friends\n"
                                     "contacts view list\ncontacts view cards\ncontacts view list\n"
                                     "contacts option spacing-h 24\ncontacts option card-size 230\n"
                                     "contacts sort 2 desc\ncontacts list\n"
                                     "close-section\nsection 2\ncontacts list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(first.LinesStartingWith("SECTION "),
              (QStringList{"SECTION current=2 window=TContactsForm", "SECTION current=2 window=TContactsForm"}));
    const QStringList folders = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 1);
    const QString friends = folders[0].mid(7);
    const QStringList summaries = first.LinesStartingWith("CONTACTS ");
    ASSERT_EQ(summaries.size(), 3) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(summaries[0].contains(" view=cards sort=1 asc current=-1 spacing=10,10 ")) << summaries[0].toStdString();
    const QString kept = "CONTACTS folder=" + friends + " view=list sort=2 desc current=-1 spacing=24,10 "
                         "margins=10,10,10,10 card=230";
    EXPECT_EQ(summaries[1], kept);
    EXPECT_EQ(summaries[2], kept);
    EXPECT_EQ(first.LinesStartingWith("ACTION "),
              (QStringList{"ACTION actCreateDatabase enabled", "ACTION Add New Folder enabled",
                           "ACTION List View enabled", "ACTION Card View enabled", "ACTION List View enabled"}));
    // One contacts top folder, the new folder below it.
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 600"), "n\n1\n");
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 601"), "Name\nFriends\n");

    // Two contacts stored in the folder meanwhile.
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, CompanyName, PrimaryTelephoneNumber, flag5) VALUES (" +
                    friends.toStdString() + ", 'Ann Lee', 'Velm Works', '555 0101', 536870911), (" +
                    friends.toStdString() + ", 'Bo Ek', 'Barwright Tools', '555 0102', 536870911)");
    const QString shots = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    const TDriveRun second = RunDrive(home, "section 2\ncontacts list\ncontacts select 2\ncontacts list\n"
                                            "contacts view cards\nscreenshot contacts-drive-cards\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList again = second.LinesStartingWith("CONTACTS ");
    ASSERT_EQ(again.size(), 2);
    // The list takes the focus and with it a current entry.
    EXPECT_EQ(QString(again[0]).replace(QStringLiteral("current=1 "), QStringLiteral("current=-1 ")).toStdString(),
              kept.toStdString());
    EXPECT_EQ(second.LinesStartingWith("CURRENT "), QStringList{"CURRENT 2"});
    // Sorted by company, descending: Velm Works before Barwright Tools.
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].startsWith("ENTRY 1\t\tAnn Lee\tVelm Works\t555 0101")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].startsWith("ENTRY 2\t\tBo Ek\tBarwright Tools\t555 0102")) << entries[1].toStdString();
    const QStringList cards = second.LinesStartingWith("CARD ");
    ASSERT_EQ(cards.size(), 4);
    EXPECT_TRUE(cards[3].endsWith(" selected")) << cards[3].toStdString();
    EXPECT_FALSE(cards[2].endsWith(" selected"));
    EXPECT_TRUE(cards[3].contains(" 230 ")) << cards[3].toStdString();
    EXPECT_TRUE(again[1].contains(" current=2 ")) << again[1].toStdString();
    EXPECT_GT(QImage(shots + "/contacts-drive-cards.png").width(), 300);
}

}  // namespace
