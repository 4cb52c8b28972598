// The bank and general editors through the driver, as a user keeps the
// books: a bank transaction of a deposit, a withdrawal and a line whose
// deposit a withdrawal cleared, with its bank, type and category; a general
// transaction whose amounts follow each other, with a contact and a
// resource; a transaction linked to a contact; then both opened again by
// "Edit Transaction", changed and saved, and the recent banks offered.
// ztsql reads what was stored.
#include "program/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Three driver runs work on one database: the first creates it, the second enters three
// transactions and the third reopens and changes two of them. Nothing passes between runs except
// what is stored on disk under the temporary directory, so values seen in the third run must have
// survived saving. The order is fixed: contacts, resource, type and category are seeded before the
// script names their ids, and the third script is built from ids the second run stored.
TEST(DriveFinanceEditors, ABankAndAGeneralTransactionAreEnteredReopenedAndEdited)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The script names the database without an extension, while ztsql needs the stored file's full
    // name, so both have to keep the same base name "books".
    const QString file = dir.path() + "/books.zt3";
    const TDriveRun made =
        RunDrive(home, "file " + dir.path() + "/books\naction actCreateDatabase\nanswer 7\nquit\n", {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString() << made.ErrorOutput.toStdString();
    // Fixed ids let the scripts and the expected rows name these records directly. The resource's
    // Customvalue1 of 40 comes back as the unit cost when the linked transaction takes resource
    // 88.
    DriveSql(file, "INSERT INTO Contacts (id, FileAs) VALUES (77, 'North Bank');"
                   "INSERT INTO Contacts (id, FileAs) VALUES (78, 'A=B Bank');"
                   "INSERT INTO Contacts (id, FileAs) VALUES (79, 'Ann Archer');"
                   "INSERT INTO Resources (id, Caption, SerialNum, Customvalue1) VALUES (88, 'Widget', 'W-1', 40);"
                   "INSERT INTO FinanceTransTypes (id, Name, Position) VALUES (61, 'Fees', 1);"
                   "INSERT INTO FinanceTransCategories (id, Name, Position) VALUES (81, 'Office', 1);");

    const TDriveRun entered = RunDrive(
        home,
        "section 12\nfinance select-folder Finance/Banking\nfinance new bank\n"
        "editor set edTransactionRef BANK-R\neditor bank 77\neditor bank 78\n"
        "editor line-add\neditor line-set 1 Payee Shop\neditor line-set 1 DepositCR 100\neditor line-type 1 61\n"
        "editor line-add\neditor line-set 2 Description Rent\neditor line-set 2 WithdrawalDB 40\n"
        "editor line-category 2 81\neditor line-add\neditor line-set 3 DepositCR 5\n"
        "editor line-set 3 WithdrawalDB 7\neditor payee 3 79\neditor recent 2\neditor lines\n"
        "screenshot finance-bank-editor-drive\neditor save\n"
        "finance select-folder Finance/General\nfinance new general\n"
        "editor set edTransactionRef GEN-R\neditor set edDescription Stamps\neditor set edNetAmount 100\n"
        "editor set edTaxPerc 17.5\neditor lines\neditor set edUnitCost 100\neditor set edQuantity 2\n"
        "editor lines\neditor set edImportance 70\neditor contact 79\neditor type 61\neditor save\n"
        "finance linked contact 79\neditor set edTransactionRef LINK-R\neditor resource 88\neditor lines\n"
        "editor save\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(entered.ExitCode, 0) << entered.Lines.join('\n').toStdString() << entered.ErrorOutput.toStdString();
    // One line for each "finance new": 3 is also the FinanceType stored in the bank rows below,
    // and 0 is the general editor. The linked transaction reports under its own prefix and so is
    // not counted here.
    EXPECT_EQ(entered.LinesStartingWith("EDITOR new "), QStringList({"EDITOR new 3", "EDITOR new 0"}));
    EXPECT_EQ(entered.LinesStartingWith("EDITOR linked "), QStringList({"EDITOR linked contact 79"}));
    // The withdrawal typed on line 3 cleared its deposit.
    EXPECT_EQ(entered.LinesStartingWith("LINE "),
              QStringList({"LINE 1\tFees\t\tShop\t\t100\t", "LINE 2\t\tOffice\t\tRent\t\t40",
                           "LINE 3\t\t\tAnn Archer\t\t\t7"}));
    // The fields are quantity, unit cost, net, tax amount, gross and tax percent. A net of 100 at
    // 17.5 percent gives tax 17.5 and gross 117.5. Two units at 100 then raise the net to 200
    // while the tax amount stays 17.5, so the gross is 217.5 and the percentage falls to 17.5 /
    // 200 = 8.75. The last entry has the resource's cost of 40 but no quantity, so its net stays
    // 0.
    EXPECT_EQ(entered.LinesStartingWith("AMOUNTS "),
              QStringList({"AMOUNTS 0 0 100 17.5 117.5 17.5", "AMOUNTS 2 100 200 17.5 217.5 8.75",
                           "AMOUNTS 0 40 0 0 0 0"}));
    const QStringList saved = entered.LinesStartingWith("EDITOR saved ");
    // The saves come in script order: bank, general, linked. The indexes 0 to 2 used below rely on
    // that, so a different count ends the test here.
    ASSERT_EQ(saved.size(), 3) << entered.Lines.join('\n').toStdString();

    // The bank rows share the header; the recent bank chosen last (77,
    // the second newest) is the bank.
    EXPECT_EQ(DriveSql(file, "SELECT FinanceType, TransLineNum, GrossAmount, ItemReference, Description, ContactId, "
                             "TransType, TransCategory FROM FinanceTrans WHERE TransactionRef = 'BANK-R' "
                             "ORDER BY TransLineNum"),
              "FinanceType\tTransLineNum\tGrossAmount\tItemReference\tDescription\tContactId\tTransType\t"
              "TransCategory\n3\t1\t100\tShop\t\t77\t61\t0\n3\t2\t-40\t\tRent\t77\t0\t81\n"
              "3\t3\t-7\tAnn Archer\t\t77\t0\t0\n");
    // The join counts a row only when its own folder has type 1780, so 3 means that each bank
    // line, not just the first, was filed in such a folder.
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM FinanceTrans, Folders WHERE FinanceTrans.FolderId = "
                             "Folders.id AND Folders.FolderType = 1780 AND TransactionRef = 'BANK-R'"),
              "n\n3\n");
    const std::string lastBank = DriveSql(file, "SELECT MAX(id) AS id FROM FinanceTrans WHERE TransactionRef = 'BANK-R'");
    // The editor reports the highest id among the rows it saved. The query's answer is a header, a
    // value and a newline: "id\n12\n" has 6 characters, so skipping 3 and taking 6 - 4 = 2 leaves
    // "12".
    EXPECT_EQ("EDITOR saved " + lastBank.substr(3, lastBank.size() - 4), saved[0].toStdString());
    // The amounts are those the editor last showed. A general transaction is a single row whose
    // FinanceType and TransLineNum stay empty, unlike the numbered bank rows.
    EXPECT_EQ(DriveSql(file, "SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, Quantity, "
                             "Importance, ContactId, TransType, Description FROM FinanceTrans WHERE TransactionRef = "
                             "'GEN-R'"),
              "FinanceType\tTransLineNum\tNetAmount\tTaxAmount\tGrossAmount\tQuantity\tImportance\tContactId\t"
              "TransType\tDescription\n\t\t200\t17.5\t217.5\t2\t70\t79\t61\tStamps\n");
    const QString linked = saved[2].section(' ', 2);
    // The query has no condition, so it also shows that only the linked transaction wrote a link.
    // The general one has contact 79 in its ContactId column but adds no row here.
    EXPECT_EQ(DriveSql(file, "SELECT FromId, ToId, ToIdType FROM Links"),
              "FromId\tToId\tToIdType\n79\t" + linked.toStdString() + "\t81000\n");
    EXPECT_EQ(DriveSql(file, "SELECT ResourceId, GrossAmount FROM FinanceTrans WHERE TransactionRef = 'LINK-R'"),
              "ResourceId\tGrossAmount\n88\t0\n");

    // Opened again from the second bank row and from the general row.
    const std::string secondRow =
        DriveSql(file, "SELECT id FROM FinanceTrans WHERE TransactionRef = 'BANK-R' AND TransLineNum = 2");
    const QString bankId = QString::fromStdString(secondRow.substr(3, secondRow.size() - 4));
    const QString generalId = saved[1].section(' ', 2);
    // The bank transaction is opened twice: once to list its lines as stored, then again to be
    // changed and saved. The last bank editor is only asked for its recent banks and closed, so it
    // adds no rows.
    const TDriveRun edited = RunDrive(
        home,
        "section 12\nfinance select-folder Finance/Banking\nfinance edit " + bankId +
            "\neditor lines\nfinance edit " + bankId +
            "\neditor line-set 1 DepositCR 120\neditor line-delete 3\neditor save\n"
            "finance select-folder Finance/General\nfinance edit " + generalId +
            "\neditor lines\neditor set edDescription Stamps and ink\n"
            "screenshot finance-general-editor-drive\neditor save\n"
            "finance select-folder Finance/Banking\nfinance new bank\neditor banks\neditor close\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(edited.ExitCode, 0) << edited.Lines.join('\n').toStdString() << edited.ErrorOutput.toStdString();
    EXPECT_EQ(edited.LinesStartingWith("EDITOR edit ").size(), 3);
    EXPECT_EQ(edited.LinesStartingWith("LINE ").size(), 3) << edited.Lines.join('\n').toStdString();
    // The percentage is still 8.75 after reopening, not the 17.5 that was typed, so loading keeps
    // the amounts as they stood at the save.
    EXPECT_EQ(edited.LinesStartingWith("AMOUNTS "), QStringList({"AMOUNTS 2 100 200 17.5 217.5 8.75"}));
    EXPECT_EQ(edited.LinesStartingWith("EDITOR saved ").size(), 2) << edited.Lines.join('\n').toStdString();
    // The banks chosen through the chooser, newest first.
    EXPECT_EQ(edited.LinesStartingWith("BANK "), QStringList({"BANK 78\tA=B Bank", "BANK 77\tNorth Bank"}));
    EXPECT_EQ(edited.LinesStartingWith("EDITOR closed").size(), 1);
    EXPECT_EQ(DriveSql(file, "SELECT TransLineNum, GrossAmount FROM FinanceTrans WHERE TransactionRef = 'BANK-R' "
                             "ORDER BY TransLineNum"),
              "TransLineNum\tGrossAmount\n1\t120\n2\t-40\n");
    EXPECT_EQ(DriveSql(file, "SELECT Description, NetAmount FROM FinanceTrans WHERE id = " + generalId.toStdString()),
              "Description\tNetAmount\nStamps and ink\t200\n");
}

// Lines of one date are listed as they were typed, with the balance
// following them, and a second transaction of that day after the first.
TEST(DriveFinanceEditors, LinesOfOneDateKeepTheOrderOfEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun made =
        RunDrive(home, "file " + dir.path() + "/books\naction actCreateDatabase\nanswer 7\nquit\n", {"-nosplash"});
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString() << made.ErrorOutput.toStdString();

    // No date is set in either transaction, so nothing typed here tells the rows apart by day. The
    // list is read in the same run, after both saves.
    const TDriveRun entered = RunDrive(
        home,
        "section 12\nfinance select-folder Finance/Banking\nfinance new bank\n"
        "editor set edTransactionRef B-1\neditor line-add\neditor line-set 1 Payee Shop\n"
        "editor line-set 1 DepositCR 100\neditor line-add\neditor line-set 2 Payee Rent\n"
        "editor line-set 2 WithdrawalDB 40\neditor save\nfinance new bank\n"
        "editor set edTransactionRef B-2\neditor line-add\neditor line-set 1 Payee Wages\n"
        "editor line-set 1 DepositCR 5\neditor save\nfinance list\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(entered.ExitCode, 0) << entered.Lines.join('\n').toStdString() << entered.ErrorOutput.toStdString();
    QStringList rows = entered.LinesStartingWith("ROW ");
    ASSERT_EQ(rows.size(), 3) << entered.Lines.join('\n').toStdString();
    QStringList order;
    for (const QString& row : rows) {
        const QStringList cells = row.split('\t');
        // Compares whole trimmed cells, so the test does not depend on column positions, and a
        // short amount such as "5.00" cannot match inside "65.00".
        const auto has = [&](const QString& text) {
            return std::any_of(cells.begin(), cells.end(), [&](const QString& c) { return c.trimmed() == text; });
        };
        order << (has("Shop") ? "Shop" : has("Rent") ? "Rent" : has("Wages") ? "Wages" : "?");
        // The balance runs on across both transactions: 100, then 100 - 40 = 60, then 60 + 5 = 65.
        // Neither 60 nor 65 was typed, so they can only come from the running balance. A row with
        // none of the three amounts keeps its bare name and fails the comparison.
        order.back() += has("100.00") ? " 100.00" : has("60.00") ? " 60.00" : has("65.00") ? " 65.00" : "";
    }
    EXPECT_EQ(order, QStringList({"Shop 100.00", "Rent 60.00", "Wages 65.00"})) << rows.join('\n').toStdString();
}

}  // namespace
