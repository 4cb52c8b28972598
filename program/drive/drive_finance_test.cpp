// The finance window through the driver, as a new user meets it: section
// 12 opens on a new database with its fixed folders and "Transactions"
// open; a sub-folder of "Sales" is a sales folder; bank lines made by SQL
// are listed with their running balance and the totals strip; the list is
// grouped; a second start finds the same ledger and grouping.
#include "program/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveFinance, ANewUsersLedgersBalancesAndGroupingLastAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\n"
                                     "answer 7\nsection 12\nfinance list\n"
                                     "finance select-folder Finance/Sales\nfinance add-sub-folder Shop\n"
                                     "finance select-folder Finance/Banking\nfinance list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT FolderType, Name FROM Folders WHERE FolderType >= 1700 AND FolderType < 1800 "
                             "ORDER BY id"),
              "FolderType\tName\n1700\tFinance\n1790\tTransactions\n1760\tSales\n1770\tPurchases\n1780\tBanking\n"
              "1790\tGeneral\n1765\tShop\n");
    const QStringList headers = first.LinesStartingWith("FINANCE ");
    ASSERT_EQ(headers.size(), 2) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(headers[0].endsWith(" type=1790 group=-1")) << headers[0].toStdString();
    EXPECT_TRUE(headers[1].endsWith(" type=1780 group=-1")) << headers[1].toStdString();
    const QStringList folders = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].endsWith(" type=1765")) << folders[0].toStdString();

    const std::string banking = DriveSql(file, "SELECT id FROM Folders WHERE FolderType = 1780").substr(3);
    const std::string bankingId = banking.substr(0, banking.size() - 1);
    const auto line = [&](const char* Ref, const char* Day, const char* Amount) {
        return "INSERT INTO FinanceTrans (FolderId, FinanceType, TransactionRef, TransDate, GrossAmount, "
               "Description) VALUES (" +
               bankingId + ", 3, '" + Ref + "', TODATE('" + Day + " 00:00:00', 'YYYY-MM-DD HH24:NN:SS'), " + Amount +
               ", 'Line " + Ref + "');";
    };
    DriveSql(file, line("K2", "2026-03-04", "-40") + line("K1", "2026-03-01", "100"));
    const TDriveRun second =
        RunDrive(home, "section 12\nfinance list\nfinance group 3\nfinance list\nscreenshot finance-drive\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList rows = second.LinesStartingWith("ROW ");
    ASSERT_EQ(rows.size(), 4) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(rows[0].contains("\tK1 \t")) << rows[0].toStdString();
    // The driver runs in the C locale: money without a symbol.
    EXPECT_TRUE(rows[0].endsWith("\t100.00 \t\t100.00 \t ")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith("\t\t-40.00 \t60.00 \t ")) << rows[1].toStdString();
    const QStringList totals = second.LinesStartingWith("TOTALS");
    ASSERT_EQ(totals.size(), 2);
    EXPECT_TRUE(totals[0].endsWith("\tItems 2\tDeposits 100.00\tWithdrawals -40.00\tBalance 60.00"))
        << totals[0].toStdString();
    // Grouped by "Contact Name": the bank lines have none, so one group with
    // an empty key shows the sum, the deposits and a balance of 0.
    const QStringList groups = second.LinesStartingWith("GROUP ");
    ASSERT_EQ(groups.size(), 2) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(groups[0], QStringLiteral("GROUP 3"));
    EXPECT_TRUE(groups[1].startsWith("GROUP  2\t")) << groups[1].toStdString();
    EXPECT_TRUE(groups[1].contains("\t60.00 \t0% \t")) << groups[1].toStdString();
    EXPECT_TRUE(groups[1].endsWith("\t60.00 \t\t0.00 \t")) << groups[1].toStdString();

    const TDriveRun third = RunDrive(home, "section 12\nfinance list\nquit\n", {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    const QStringList again = third.LinesStartingWith("FINANCE ");
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0], QString::fromStdString("FINANCE folder=" + bankingId + " type=1780 group=3"));
    EXPECT_EQ(third.LinesStartingWith("ROW ").size(), 2);
}

}  // namespace
