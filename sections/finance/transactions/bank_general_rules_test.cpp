// The plain rules of the bank and general editors: a bank line's amounts
// and content, what a stored bank row loads as, the recent banks walked
// from the newest entry (a name holding "=", deleted contacts, the five
// shown), "BankNames.txt" written as UTF-8 and read back by Python, and the
// general editor's amount rules as one table of cases.
#include "sections/finance/transactions/bank_lines.h"
#include "sections/finance/transactions/general_amounts.h"
#include "sections/finance/transactions/recent_banks.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(BankLines, AnAmountTypedClearsTheOtherAndGivesTheGrossSign)
{
    const QLocale c = QLocale::c();
    TBankLineData line;
    // Typing on one side always clears the other, so a line never holds both amounts. The gross is
    // positive for a deposit and negative for a withdrawal: 40.5 withdrawn gives -40.5.
    SetBankDepositText(line, QStringLiteral("100"), c);
    EXPECT_EQ(line.Deposit, 100);
    EXPECT_EQ(BankLineGross(line), 100);
    SetBankWithdrawalText(line, QStringLiteral("40.5"), c);
    EXPECT_EQ(line.Deposit, 0);
    EXPECT_EQ(line.Withdrawal, 40.5);
    EXPECT_EQ(BankLineGross(line), -40.5);
    // Text that is no number counts as 0 but still clears the other side, so the 40.5 withdrawn
    // before is gone too.
    SetBankDepositText(line, QStringLiteral("not a number"), c);
    EXPECT_EQ(line.Deposit, 0);
    EXPECT_EQ(line.Withdrawal, 0);
    EXPECT_EQ(BankLineGross(line), 0);
}

TEST(BankLines, ContentIsATextOrAnAmountAndADeletedLineHasNone)
{
    // Each field is tried alone, since any one of them is enough. The last row fills several and
    // marks the line deleted, which outweighs them all.
    const struct {
        const char* payee;
        const char* description;
        double deposit, withdrawal;
        bool deleted, content;
    } cases[] = {
        {"", "", 0, 0, false, false}, {"Shop", "", 0, 0, false, true}, {"", "Rent", 0, 0, false, true},
        {"", "", 5, 0, false, true},  {"", "", 0, 5, false, true},     {"Shop", "Rent", 5, 0, true, false},
    };
    for (const auto& c : cases) {
        TBankLineData line;
        line.Payee = QString::fromLatin1(c.payee);
        line.Description = QString::fromLatin1(c.description);
        line.Deposit = c.deposit;
        line.Withdrawal = c.withdrawal;
        line.Deleted = c.deleted;
        EXPECT_EQ(BankLineHasContent(line), c.content) << c.payee << "/" << c.description << "/" << c.deposit;
    }
}

TEST(BankLines, AStoredRowLoadsItsSignAsTheColumn)
{
    const TBankLineData deposit = BankLineOfStoredRow(7, QStringLiteral("Payee"), QStringLiteral("In"), 100, 1, 2);
    EXPECT_EQ(deposit.Deposit, 100);
    EXPECT_EQ(deposit.Withdrawal, 0);
    EXPECT_EQ(deposit.Id, 7);
    EXPECT_EQ(deposit.Payee, QStringLiteral("Payee"));
    // The sign of the stored gross picks the column and the column holds the size: -40 loads as a
    // withdrawal of 40.
    const TBankLineData withdrawal = BankLineOfStoredRow(8, {}, {}, -40, 0, 0);
    EXPECT_EQ(withdrawal.Deposit, 0);
    EXPECT_EQ(withdrawal.Withdrawal, 40);
    const TBankLineData none = BankLineOfStoredRow(9, {}, {}, 0, 0, 0);
    EXPECT_EQ(none.Deposit, 0);
    EXPECT_EQ(none.Withdrawal, 0);
}

TEST(RecentBanks, TheIdIsAfterTheLastEqualsSign)
{
    // The id is the run of digits right after the last "=", so a name may hold "=" itself and "4%"
    // still gives 4. No digit there, as in "x1" or "-3", gives 0, meaning no id. Of the eleven
    // digits in the last case only the first ten are taken, which keeps the value within a 32-bit
    // int.
    const struct {
        const char* entry;
        int id;
    } cases[] = {{"North Bank=12", 12},  {"A=B Bank=7", 7}, {"100%=Bank=4%", 4}, {"No id", 0},
                 {"Bank=", 0},           {"Bank=x1", 0},    {"Bank=-3", 0},      {"Bank=0", 0},
                 {"Bank=12345678901", 1234567890}};
    for (const auto& c : cases)
        EXPECT_EQ(RecentBankId(QString::fromLatin1(c.entry)), c.id) << c.entry;
}

TEST(RecentBanks, TheNewestFiveUsableEntriesAreOfferedWithTheirNamesNow)
{
    const std::map<int, QString> contacts = {{1, "One"}, {2, "Two"}, {3, "Three"}, {4, "Four"},
                                             {5, "Five"}, {6, "Six"}, {8, "A=B Bank"}};
    // Stands in for the contact lookup: the contact's name as it is now, or nothing when the
    // contact no longer exists.
    const auto fileAs = [&contacts](int Id) -> std::optional<QString> {
        const auto it = contacts.find(Id);
        return it == contacts.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    // 7 is a deleted contact; the blank and the entry without an id are
    // skipped; the name in the file is an old one.
    const QStringList entries = {"One=1", "Two=2", "Old name=3", "Four=4", "Five=5", "Six=6",
                                 "Gone=7", "", "Broken", "A=B Bank=8"};
    // Walking back from the end gives 8, skips "Broken", the blank and 7, then takes 6, 5, 4 and
    // 3. That makes five, so the two oldest entries are not offered. Entry 3 appears as "Three",
    // its name now, not as the old one in the file.
    const std::vector<TRecentBank> banks = RecentBanksOf(entries, fileAs);
    QStringList shown;
    for (const TRecentBank& bank : banks)
        shown << QStringLiteral("%1 %2").arg(bank.ContactId).arg(bank.FileAs);
    EXPECT_EQ(shown, QStringList({"8 A=B Bank", "6 Six", "5 Five", "4 Four", "3 Three"}));
}

TEST(RecentBanks, TheSameBankThreeTimesIsThreeLinesOfUtf8)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = RecentBanksFilePath(dir.path() + "/Defaults");
    // Nothing has been written yet; a file that does not exist reads as an empty list and not as
    // an error.
    QStringList entries = ReadRecentBanks(path);
    EXPECT_TRUE(entries.isEmpty());
    QString error;
    // The same list goes through all three calls. Adding does not look for the bank among the
    // earlier entries, so each call leaves one more line.
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(AddRecentBank(path, entries, QStringLiteral("Banco Nação"), 12, error)) << error.toStdString();
    EXPECT_EQ(ReadRecentBanks(path), QStringList(3, QStringLiteral("Banco Nação=12")));
    const std::vector<TRecentBank> banks =
        RecentBanksOf(ReadRecentBanks(path), [](int) { return std::optional<QString>(QStringLiteral("Banco Nação")); });
    // Repeated entries are not merged when they are offered either.
    EXPECT_EQ(banks.size(), 3u);
    // An independent reader decodes the file as UTF-8.
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys; print(repr(open(sys.argv[1], encoding='utf-8', errors='strict').read().splitlines()))",
         path.toStdString()});
    // Checked first, because the strict decoding makes Python fail on any byte that is not UTF-8,
    // and its output then explains why.
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "['Banco Nação=12', 'Banco Nação=12', 'Banco Nação=12']\n");
}

TEST(GeneralAmounts, EachRuleSetsTheOthersFromTheFieldTyped)
{
    using F = TAmountField;
    // One field typed by the user. A case plays its steps in order on the same amounts, since each
    // rule builds on what the earlier ones left.
    struct Step {
        F field;
        double value;
    };
    // A net of 100 at 17.5 percent gives tax 17.5 and gross 117.5. A gross of 110 with tax 10
    // leaves net 100, and over a quantity of 4 a unit cost of 25. A net of zero or below has a
    // rate of 0 instead of a division. In the last case 15 percent of 33.33 is 4.9995, stored as
    // 5.00, while the rate stays 15 as typed.
    const struct {
        const char* name;
        std::vector<Step> steps;
        int quantity;
        double unitCost, net, tax, gross, percent;
    } cases[] = {
        {"net and rate", {{F::Net, 100}, {F::Percent, 17.5}}, 0, 0, 100, 17.5, 117.5, 17.5},
        // The rate is the tax's share of the net: 17.5 of 200.
        {"then quantity and unit cost",
         {{F::Net, 100}, {F::Percent, 17.5}, {F::UnitCost, 100}, {F::Quantity, 2}},
         2, 100, 200, 17.5, 217.5, 8.75},
        {"gross with tax", {{F::Tax, 10}, {F::Quantity, 4}, {F::Gross, 110}}, 4, 25, 100, 10, 110, 10},
        {"gross without quantity", {{F::Tax, 10}, {F::Gross, 110}}, 0, 0, 100, 10, 110, 10},
        {"net without quantity", {{F::Quantity, 0}, {F::Net, 50}}, 0, 0, 50, 0, 50, 0},
        {"net of zero", {{F::Tax, 5}, {F::Net, 0}}, 0, 0, 0, 5, 5, 0},
        {"net below zero", {{F::Tax, 5}, {F::Net, -20}}, 0, 0, -20, 5, -15, 0},
        {"rate to two decimals", {{F::Net, 300}, {F::Tax, 10}}, 0, 0, 300, 10, 310, 3.33},
        {"rate rounds the tax", {{F::Net, 33.33}, {F::Percent, 15}}, 0, 0, 33.33, 5.0, 38.33, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGeneralAmounts amounts;
        for (const Step& step : c.steps) {
            // Only the typed field is set by hand. The other amounts must come from the rule
            // applied after it, so a step checks the rule and not the test's own arithmetic.
            switch (step.field) {
            case F::Quantity: amounts.Quantity = int(step.value); break;
            case F::UnitCost: amounts.UnitCost = step.value; break;
            case F::Net: amounts.Net = step.value; break;
            case F::Tax: amounts.Tax = step.value; break;
            case F::Gross: amounts.Gross = step.value; break;
            case F::Percent: amounts.Percent = step.value; break;
            }
            ApplyAmountRule(amounts, step.field);
        }
        EXPECT_EQ(amounts.Quantity, c.quantity);
        // The amounts come out of divisions and rounding, so they are compared with the few units
        // of tolerance that EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(amounts.UnitCost, c.unitCost);
        EXPECT_DOUBLE_EQ(amounts.Net, c.net);
        EXPECT_DOUBLE_EQ(amounts.Tax, c.tax);
        EXPECT_DOUBLE_EQ(amounts.Gross, c.gross);
        EXPECT_DOUBLE_EQ(amounts.Percent, c.percent);
    }
}

TEST(GeneralAmounts, AResourcePriceIsTheUnitCostAndAStoredRowDerivesTheRest)
{
    TGeneralAmounts amounts;
    amounts.Quantity = 3;
    amounts.Tax = 6;
    // The price becomes the unit cost and the rest follows: 3 * 40 = 120 net, plus the tax of 6
    // makes 126, and 6 of 120 is 5 percent. The tax already there is kept.
    ApplyResourceUnitCost(amounts, 40);
    EXPECT_EQ(amounts.UnitCost, 40);
    EXPECT_EQ(amounts.Net, 120);
    EXPECT_EQ(amounts.Gross, 126);
    EXPECT_EQ(amounts.Percent, 5);
    // A rate typed as 17.5 on 200 reads back as 8.75 after a reload.
    const TGeneralAmounts stored = AmountsOfStoredRow(200, 17.5, 217.5, 2);
    // The rate is derived from the stored amounts, 17.5 / 200, and the unit cost likewise, 200 /
    // 2.
    EXPECT_EQ(stored.Percent, 8.75);
    EXPECT_EQ(stored.UnitCost, 100);
    // With net and quantity both 0 there is nothing to divide by, so the rate and the unit cost
    // are 0.
    EXPECT_EQ(AmountsOfStoredRow(0, 5, 5, 0).Percent, 0);
    EXPECT_EQ(AmountsOfStoredRow(0, 5, 5, 0).UnitCost, 0);
}

}  // namespace
