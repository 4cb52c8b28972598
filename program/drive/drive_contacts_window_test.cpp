// The contacts window through the driver, as a new user meets it: a new
// database shows the cards and gets one contacts top folder; a folder is
// added; the list and the cards take turns; and the folder, the view, the
// sort and the card spacing are the same after the window is closed and
// opened again and after a second run, where the contacts stored meanwhile
// show as entries and cards.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QDir>
#include <regex>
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
    const QString shots = DriveScreenshotFolder();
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

TEST(DriveContactsWindow, TheRecordPaneSearchFlagsColoursAndPrinting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = MakeDriveContactFolders(dir.path(), home, {"Friends"});
    ASSERT_EQ(folders.size(), 1);
    const QString friends = folders[0];
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, CompanyName, Department, TelephoneNumbers, flag5) VALUES (" +
                       friends.toStdString() + ", 'Adams, Ann', 'Velm Works', '<b>Sales</b>', 'Mobile\t555 0101', 0), (" +
                       friends.toStdString() + ", 'Brook, Ben', 'Barwright Tools', '', '', 0), (" +
                       friends.toStdString() + ", 'Cole, Cleo', 'Lectoria Press', '', '', 0)");
    const QString pdf = dir.path() + "/details.pdf";
    const TDriveRun second = RunDrive(home,
                                      "section 2\ncontacts view list\ncontacts select 1\ncontacts preview\n"
                                      "contacts find first 2 contains Press\ncontacts find next 2 contains Tools\n"
                                      "contacts letter 3\ncontacts list\ncontacts letter 0\n"
                                      "contacts select 1 2\ncontacts new-flag Urgent\ncontacts select 2\n"
                                      "contacts flag 0\ncontacts select 1 3\ncontacts colour 0xC0FFC0\n"
                                      "contacts select 1 2 3\nprintto " + pdf + "\ncontacts print details print\n"
                                      "contacts preview\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList preview = second.LinesStartingWith("PREVIEW ");
    const QString card = preview.join('\n');
    EXPECT_TRUE(card.contains("Adams, Ann")) << card.toStdString();
    EXPECT_TRUE(card.contains("<b>Sales</b>")) << card.toStdString();
    EXPECT_TRUE(card.contains("555 0101"));
    // Nothing after Cole: the question's "&Search from Top" finds Brook.
    EXPECT_EQ(second.LinesStartingWith("FOUND "), (QStringList{"FOUND 3", "FOUND 2"}));
    // Letter "B": only Brook.
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith("ENTRY 2\t")) << entries[0].toStdString();
    const QStringList flags = second.LinesStartingWith("FLAG ");
    ASSERT_EQ(flags.size(), 1);
    EXPECT_EQ(DriveSql(file, "SELECT id, flag1, flag5 FROM Contacts ORDER BY id"),
              "id\tflag1\tflag5\n1\t" + flags[0].mid(5).toStdString() + "\t12648384\n2\t0\t0\n3\t\t12648384\n");
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM FlagMarkers WHERE Name = 'Urgent'"), "n\n1\n");
    const std::string info = RunProgram({"pdfinfo", pdf.toStdString()}).output;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\n"))) << info;
    // The pane shows the last one printed.
    EXPECT_TRUE(preview.join('\n').contains("Cole, Cleo"));
}

// A long list through the program: the window opens on its first rows, and
// once read whole (as for work on every row) lists the contacts in the
// order of the engine's ORDER BY FileAs, id, read back by ztsql.
TEST(DriveContactsWindow, ALongListShowsItsFirstRowsAndReadsTheRestWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = MakeDriveContactFolders(dir.path(), home, {"Friends"});
    ASSERT_EQ(folders.size(), 1);
    const char* names[] = {"adam", "Adam", "ADAM", "Åsa", "asa", "Zoë", "zoe", "Miller", "miller", "Müller", ""};
    std::string values;
    for (int n = 0; n < 2500; ++n) {
        std::string name = names[n % std::size(names)];
        if (n % 3 == 0)
            name += " " + std::to_string(n % 97);
        values += (n ? ", (" : "(") + folders[0].toStdString() + ", '" + name + "', 536870911)";
    }
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, flag5) VALUES " + values);
    // The first run counts the folder (its stored count was 0); the second
    // reads it a page at a time.
    const TDriveRun first = RunDrive(home, "section 2\ncontacts view list\ncontacts rows\nquit\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(first.LinesStartingWith("ROWS "), QStringList{"ROWS read=2500 whole=1"});
    const TDriveRun second =
        RunDrive(home, "section 2\ncontacts rows\ncontacts read-all\ncontacts rows\ncontacts list\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList rows = second.LinesStartingWith("ROWS ");
    ASSERT_EQ(rows.size(), 2);
    // "ROWS read=N whole=0": part of the list.
    EXPECT_TRUE(rows[0].endsWith(" whole=0")) << rows[0].toStdString();
    const int firstRead = rows[0].section(QLatin1Char(' '), 1, 1).mid(5).toInt();
    EXPECT_GT(firstRead, 0);
    EXPECT_LT(firstRead, 1500);
    EXPECT_EQ(rows[1], "ROWS read=2500 whole=1");
    QStringList listed;
    for (const QString& entry : second.LinesStartingWith("ENTRY "))
        listed << entry.section(QLatin1Char('\t'), 0, 0).mid(6);
    QStringList expected = QString::fromStdString(DriveSql(file, "SELECT id FROM Contacts ORDER BY FileAs, id"))
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(expected.isEmpty());
    expected.removeFirst();
    EXPECT_EQ(listed, expected);
}

}  // namespace
