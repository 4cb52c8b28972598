// A sale made through the driver as a new user makes one, then its row
// selected in the sales ledger: the record card's details and its lines on
// "&Transactions", and "Delete Transaction" taking the header and its lines
// out of the database.
#include "program/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The first run creates the database and saves a sale of two lines; the second, a fresh start on
// the same home, finds it by its saved id, reads the card and the lines, and deletes it. The row
// counts taken through ztsql before and after the second run, 3 and then 0, show that the deletion
// reached the database and not only the list.
TEST(DriveFinanceRecords, ASaleShowsItsCardAndLinesAndIsDeletedWithThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun made = RunDrive(home,
                                    "file " + dir.path() +
                                        "/new\naction actCreateDatabase\nanswer 7\nsection 12\n"
                                        "finance select-folder Finance/Sales\nfinance new sales\n"
                                        "editor set edTransactionRef REF-1\n"
                                        "editor line-add\neditor line-set 1 Description Ink\neditor line-set 1 Qty 1\n"
                                        "editor line-set 1 UnitCost 100\n"
                                        "editor line-add\neditor line-set 2 Description Paper\neditor line-set 2 Qty 2\n"
                                        "editor line-set 2 UnitCost 25\neditor save\nquit\n",
                                    {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString() << made.ErrorOutput.toStdString();
    const QStringList saved = made.LinesStartingWith("EDITOR saved ");
    ASSERT_EQ(saved.size(), 1) << made.Lines.join('\n').toStdString();
    // Takes everything from the third word on, so "EDITOR saved 15" gives "15", the id that
    // "finance select" looks for in the list.
    const QString id = saved[0].section(' ', 2);
    // Two lines were typed but three rows are stored: the header has a row of its own, and the
    // lines share its TransactionRef.
    ASSERT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM FinanceTrans WHERE TransactionRef = 'REF-1'"), "n\n3\n");

    // The card and the lines must be read before "finance delete", since they show the selected
    // row. The list comes last so that it shows the ledger after the deletion.
    const TDriveRun shown = RunDrive(home,
                                     "section 12\nfinance select-folder Finance/Sales\nfinance select " + id +
                                         "\nfinance tab 0\nfinance card\nfinance tab 1\nfinance lines\n"
                                         "screenshot finance-lines-drive\nfinance delete\nfinance list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(shown.ExitCode, 0) << shown.Lines.join('\n').toStdString() << shown.ErrorOutput.toStdString();
    // The transcript already holds one SELECTED line before the answer to "finance select", hence
    // index 1. With value() a missing line gives an empty string and a failed check instead of an
    // index out of range.
    EXPECT_EQ(shown.LinesStartingWith("SELECTED ").value(1), QStringLiteral("SELECTED ") + id);
    EXPECT_TRUE(shown.Lines.contains(QStringLiteral("CARD Sales REF-1"))) << shown.Lines.join('\n').toStdString();
    const QStringList lines = shown.LinesStartingWith("FLINE ");
    // The header is not among the lines listed, so two are expected although the database holds
    // three rows.
    ASSERT_EQ(lines.size(), 2) << shown.Lines.join('\n').toStdString();
    QStringList descriptions;
    for (const QString& line : lines)
        descriptions << line.section(QLatin1Char('\t'), 5, 5);
    // Sorting keeps the check to which lines are shown, whatever order the list gives them.
    descriptions.sort();
    EXPECT_EQ(descriptions, (QStringList{"Ink", "Paper"}));
    // This is printed before the action is triggered, so it shows only that the command was
    // offered. The two checks below show that the rows are gone.
    EXPECT_EQ(shown.LinesStartingWith("DELETE ").value(0), QStringLiteral("DELETE enabled"));
    EXPECT_TRUE(shown.LinesStartingWith("ROW ").isEmpty()) << shown.Lines.join('\n').toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM FinanceTrans WHERE TransactionRef = 'REF-1'"), "n\n0\n");
}

// "Go To Contact" and "Go To Resource" show their sections with the record
// selected.
TEST(DriveFinanceRecords, GoToContactAndGoToResourceSelectTheRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun made = RunDrive(home,
                                    "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\nsection 2\n"
                                    "section 13\nsection 12\nquit\n",
                                    {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString() << made.ErrorOutput.toStdString();
    const auto firstId = [&file](const char* Sql) {
        return QString::fromStdString(DriveSql(file, Sql)).section(QLatin1Char('\n'), 1, 1).trimmed();
    };
    const QString contacts = firstId("SELECT MIN(id) AS id FROM Folders WHERE FolderType IN (600, 601)");
    const QString resources = firstId("SELECT MIN(id) AS id FROM Folders WHERE FolderType IN (1500, 1501)");
    const QString general = firstId("SELECT MIN(id) AS id FROM Folders WHERE FolderType = 1790");
    // These ids are pasted into the INSERT statements, where an empty one would leave a gap in the
    // SQL, so the test stops here instead.
    ASSERT_FALSE(contacts.isEmpty() || resources.isEmpty() || general.isEmpty());
    // One general transaction points at both records, so the same row serves both commands. It is
    // given no id, which is why the id is read back by its reference.
    DriveSql(file, ("INSERT INTO Contacts (id, FileAs, Folder) VALUES (77, 'Ann Archer', " + contacts + ");"
                    "INSERT INTO Resources (id, Caption, FolderId) VALUES (88, 'Widget', " + resources + ");"
                    "INSERT INTO FinanceTrans (FolderId, TransactionRef, ContactId, ResourceId, NetAmount) VALUES (" +
                    general + ", 'GO-1', 77, 88, 5);")
                       .toStdString());
    const QString id = firstId("SELECT id FROM FinanceTrans WHERE TransactionRef = 'GO-1'");
    // "Go To Contact" leaves the finance section, so the script returns to section 12 and selects
    // the row again before trying the resource. Each "state" comes right after its command, before
    // the list of the section it opened.
    const TDriveRun went = RunDrive(home,
                                    "section 12\nfinance select-folder Finance/Transactions\nfinance select " + id +
                                        "\nfinance command actLocateContact\nstate\ncontacts list\nsection 12\n"
                                        "finance select " + id + "\nfinance command actLocateResource\nstate\n"
                                        "resources list\nquit\n",
                                    {"-nosplash"});
    ASSERT_EQ(went.ExitCode, 0) << went.Lines.join('\n').toStdString() << went.ErrorOutput.toStdString();
    const QString all = went.Lines.join('\n');
    const QStringList states = went.LinesStartingWith("STATE ");
    // One state for each jump, in script order: the contact's section 2 first, then the resource's
    // section 13. Both are indexed below.
    ASSERT_EQ(states.size(), 2) << all.toStdString();
    EXPECT_TRUE(states[0].contains(QStringLiteral("section=2"))) << all.toStdString();
    EXPECT_TRUE(states[1].contains(QStringLiteral("section=13"))) << all.toStdString();
    // Reaching the section is not enough: the current record must be 77, the contact the
    // transaction names, and likewise 88 for the resource.
    EXPECT_TRUE(went.LinesStartingWith("CONTACTS ").value(0).contains(QStringLiteral("current=77"))) << all.toStdString();
    EXPECT_TRUE(went.LinesStartingWith("RESOURCES ").value(0).contains(QStringLiteral("current=88")))
        << all.toStdString();
}

}  // namespace
