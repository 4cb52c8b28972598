// The sales and purchase editor through the driver, as a user enters a
// sale: two lines at "Standard=17.50%" paid in full are one header and two
// lines in the database; "Edit Transaction" shows them again with their
// totals; the same as a purchase gives the purchase kinds; a customer and
// a resource come from their choosers.
#include "program/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fills one driver script for either kind of document. The second placeholder occurs twice, so
// Kind both picks the editor and ends the reference ("REF-sales", "REF-purchase") that the SQL
// below filters on. The text ends with a newline, so scripts can be joined end to end.
QString saleScript(const char* Folder, const char* Kind)
{
    // Each line-add must come before the commands that name its row, because line-set and
    // line-rate fail on a row the grid doesn't have yet. In "line-rate 2 1" the row is 2 and the
    // rate is the first in the tax menu.
    return QStringLiteral("finance select-folder Finance/%1\nfinance new %2\n"
                          "editor set edTransactionRef REF-%2\n"
                          "editor line-add\neditor line-set 1 Description Ink\neditor line-set 1 Qty 1\n"
                          "editor line-set 1 UnitCost 100\neditor line-rate 1 1\n"
                          "editor line-add\neditor line-set 2 Description Paper\neditor line-set 2 Qty 2\n"
                          "editor line-set 2 UnitCost 25\neditor line-rate 2 1\n"
                          "editor status 1\neditor lines\neditor save\n")
        .arg(QString::fromLatin1(Folder), QString::fromLatin1(Kind));
}

// Three driver runs share one home and one database, and their order matters: the second edits the
// id the first one saved, and the third uses rows inserted by SQL between runs. The later scripts
// name no file, so they depend on what the first run left in the home.
TEST(DriveFinanceEditor, ASaleAndAPurchaseOfTwoLinesAreSavedAndShownAgain)
{
    // Holds both the home and the database and deletes them when destroyed, so it has to outlive
    // every run and query.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The script passes the path without an extension; the database that is created carries
    // ".zt3".
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\nsection 12\n" +
                                         saleScript("Sales", "sales") + saleScript("Purchases", "purchase") + "quit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    // 10 and 20 are also the FinanceType values of the header rows queried below; their lines are
    // stored as 1 and 2.
    EXPECT_EQ(first.LinesStartingWith("EDITOR new "), QStringList({"EDITOR new 10", "EDITOR new 20"}));
    const QStringList lines = first.LinesStartingWith("LINE ");
    // Fatal, because the list is indexed next. The sale's two lines come first, then the
    // purchase's two.
    ASSERT_EQ(lines.size(), 4) << first.Lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("LINE 1\t\t\t\t\tInk\t1\t100\t17.5\t100\t17.5\t117.5"));
    // Net is 2 x 25 = 50, tax is 17.5% of that, 8.75, and gross is 58.75. The four blank cells are
    // type, category, serial and name.
    EXPECT_EQ(lines[1], QStringLiteral("LINE 2\t\t\t\t\tPaper\t2\t25\t17.5\t50\t8.75\t58.75"));
    // The sums of both lines: 100 + 50 net and 17.5 + 8.75 tax. Status 1 makes the paid amount
    // equal the gross, leaving 0 outstanding.
    EXPECT_EQ(first.LinesStartingWith("TOTALS ").value(0), QStringLiteral("TOTALS 150 26.25 176.25 176.25 0"));
    const QStringList saved = first.LinesStartingWith("EDITOR saved ");
    ASSERT_EQ(saved.size(), 2) << first.Lines.join('\n').toStdString();
    // The header is line number 0, so it sorts first. CustomAmount1 and CustomAmount2 match the
    // document's paid and outstanding totals and are repeated on each line row, not split between
    // them.
    EXPECT_EQ(DriveSql(file, "SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, CustomAmount1, "
                             "CustomAmount2, Description FROM FinanceTrans WHERE TransactionRef = 'REF-sales' ORDER "
                             "BY TransLineNum"),
              "FinanceType\tTransLineNum\tNetAmount\tTaxAmount\tGrossAmount\tCustomAmount1\tCustomAmount2\tDescription\n"
              "10\t0\t150\t26.25\t176.25\t176.25\t0\t\n1\t1\t100\t17.5\t117.5\t176.25\t0\tInk\n"
              "1\t2\t50\t8.75\t58.75\t176.25\t0\tPaper\n");
    EXPECT_EQ(DriveSql(file, "SELECT FinanceType, TransLineNum FROM FinanceTrans WHERE TransactionRef = 'REF-purchase' "
                             "ORDER BY TransLineNum"),
              "FinanceType\tTransLineNum\n20\t0\n2\t1\n2\t2\n");
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(DISTINCT FolderId) AS Folders FROM FinanceTrans WHERE TransactionRef = 'REF-sales'"),
              "Folders\n1\n");

    const QString id = saved[0].section(' ', 2);
    // The sale is opened twice but listed and closed once, hence two "EDITOR edit" lines, two LINE
    // rows and one "EDITOR closed" below.
    const TDriveRun second = RunDrive(home,
                                      "section 12\nfinance select-folder Finance/Sales\nfinance edit " + id +
                                          "\neditor lines\nfinance edit " + id +
                                          "\nscreenshot finance-sale-editor-drive\neditor close\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("EDITOR edit ").size(), 2);
    EXPECT_EQ(second.LinesStartingWith("LINE ").size(), 2) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("TOTALS ").value(0), QStringLiteral("TOTALS 150 26.25 176.25 176.25 0"));
    EXPECT_EQ(second.LinesStartingWith("EDITOR closed").size(), 1);

    // A customer and a resource chosen through their choosers, a line
    // deleted: the line after it keeps its number.
    DriveSql(file, "INSERT INTO Contacts (id, FileAs) VALUES (77, 'Ann Archer');"
                   "INSERT INTO Resources (id, Caption, SerialNum, Customvalue1, Customvalue2, Customvalue3) VALUES "
                   "(88, 'Widget', 'W-1', 40, 5, 2);");
    const TDriveRun third = RunDrive(home,
                                     "section 12\nfinance select-folder Finance/Sales\nfinance new sales\n"
                                     "editor set edTransactionRef REF-chosen\neditor contact 77\n"
                                     "editor line-add\neditor line-set 1 Description Gone\neditor line-add\n"
                                     "editor line-resource 2 88\neditor line-delete 1\neditor lines\n"
                                     "editor line-rate 2 1\neditor lines\neditor save\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    const QStringList chosen = third.LinesStartingWith("LINE ");
    // Both rows are the same remaining line, printed before and after its rate is changed; the
    // listing skips the deleted one.
    ASSERT_EQ(chosen.size(), 2) << third.Lines.join('\n').toStdString();
    // The resource's 40, 5 and 2 show up as unit cost, tax percent and tax: 5% of 40 is 2, so
    // gross is 42.
    EXPECT_EQ(chosen[0], QStringLiteral("LINE 2\t\t\tW-1\tWidget\t\t1\t40\t5\t40\t2\t42"));
    // "Standard=17.50%" on the line's Tax%.
    EXPECT_EQ(chosen[1], QStringLiteral("LINE 2\t\t\tW-1\tWidget\t\t1\t40\t17.5\t40\t7\t47"));
    // The line shown as 2 in the grid is stored with TransLineNum 1, so grid numbers and saved
    // numbers can differ after a deletion.
    EXPECT_EQ(third.LinesStartingWith("EDITOR saved ").size(), 1) << third.Lines.join('\n').toStdString();
    // The header leaves ResourceId unwritten; the deleted line never was.
    EXPECT_EQ(DriveSql(file, "SELECT FinanceType, TransLineNum, ContactId, ResourceId, GrossAmount FROM FinanceTrans "
                             "WHERE TransactionRef = 'REF-chosen' ORDER BY TransLineNum"),
              "FinanceType\tTransLineNum\tContactId\tResourceId\tGrossAmount\n10\t0\t77\t\t47\n1\t1\t77\t88\t47\n");
}

}  // namespace
