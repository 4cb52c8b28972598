// The rules of sales and purchase lines and of the editors' frame without a
// screen or a database: the amounts of a line for what the user types or
// chooses, the loaded form of a stored line, the totals, the content test,
// the references and the first validation steps, the menu placeholders.
#include "sections/finance/transactions/sales_lines.h"
#include "sections/finance/transactions/trans_editor_rules.h"

#include "base/datetime/datetime.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Checks the line rules and the editor rules with plain values, mostly as tables of cases run in a
// loop. The loops name their case with SCOPED_TRACE, so a failure tells which row broke. lineAt
// builds a starting line through RecomputeLine itself, so the line cases rest on that rule, which
// the first case checks with known numbers. Deleted lines, amounts too large for a double and
// texts that are no numbers are covered beside the ordinary cases.
TSalesLineData lineAt(double Rate, int Quantity, double Cost)
{
    TSalesLineData line;
    line.TaxPercent = Rate;
    line.Quantity = Quantity;
    line.UnitCost = Cost;
    RecomputeLine(line);
    return line;
}

// Unit cost 40, rate 5 and tax value 2. The serial and chooser cases start from a line at 17.5%,
// so a typed serial must give tax 7 (17.5% of 40) and the chooser tax 2, which tells the two rules
// apart.
const TLineResource kWidget{7, QStringLiteral("W-1"), QStringLiteral("Widget"), 40, 5, 2, };

// Each change replaces the whole line with a starting one and then applies at most one setter, so
// the cases do not depend on each other. The expected columns include the inputs that must
// survive: an overflowing unit cost becomes 0 while quantity -2 stays.
TEST(SalesLines, EachChangeOfALineGivesItsAmounts)
{
    // A fixed locale, so that "12.5" reads the same whatever the machine's default is; the German
    // case passes its own.
    const QLocale c = QLocale::c();
    const struct {
        const char* name;
        std::function<void(TSalesLineData&)> change;
        int quantity;
        double unitCost, rate, net, tax, gross;
        const char* resourceName;
    } cases[] = {
        {"net 100 at 17.5%", [](TSalesLineData& L) { L = lineAt(17.5, 1, 100); }, 1, 100, 17.5, 100, 17.5, 117.5, ""},
        {"quantity typed", [&](TSalesLineData& L) { L = lineAt(17.5, 1, 50); SetLineQuantityText(L, "3", c); },
         3, 50, 17.5, 150, 26.25, 176.25, ""},
        {"quantity not a number", [&](TSalesLineData& L) { L = lineAt(17.5, 2, 50); SetLineQuantityText(L, "x", c); },
         0, 50, 17.5, 0, 0, 0, ""},
        {"unit cost typed", [&](TSalesLineData& L) { L = lineAt(5, 2, 0); SetLineUnitCostText(L, "12.5", c); },
         2, 12.5, 5, 25, 1.25, 26.25, ""},
        {"unit cost in the German form",
         [](TSalesLineData& L) { L = lineAt(0, 1, 0); SetLineUnitCostText(L, "1,5", QLocale(QLocale::German)); },
         1, 1.5, 0, 1.5, 0, 1.5, ""},
        // A known serial typed: quantity 1, its net and the tax of Tax%.
        {"known serial typed", [](TSalesLineData& L) { L = lineAt(17.5, 4, 3); SetLineSerialText(L, "W-1", &kWidget); },
         1, 40, 17.5, 40, 7, 47, "Widget"},
        {"unknown serial typed", [](TSalesLineData& L) { L = lineAt(17.5, 4, 3); SetLineSerialText(L, "nope", nullptr); },
         0, 0, 17.5, 0, 0, 0, "**Unknown Resource**"},
        // The chooser: the resource's own rate and tax value.
        {"resource chosen", [](TSalesLineData& L) { L = lineAt(17.5, 4, 3); SetLineResource(L, kWidget); },
         1, 40, 5, 40, 2, 42, "Widget"},
        {"rate chosen", [](TSalesLineData& L) { L = lineAt(0, 2, 50); SetLineTaxRate(L, 17.5); },
         2, 50, 17.5, 100, 17.5, 117.5, ""},
        // Amounts too large to count are never made: infinity or NaN would be
        // stored, summed into the totals and refused by a MySQL server.
        {"unit cost overflowing the net",
         [&](TSalesLineData& L) { L = lineAt(0, -2, 0); SetLineUnitCostText(L, "1e308", c); }, -2, 0, 0, 0, 0, 0, ""},
        {"quantity overflowing the net",
         [&](TSalesLineData& L) { L = lineAt(0, 1, 1e308); SetLineQuantityText(L, "3", c); }, 0, 1e308, 0, 0, 0, 0, ""},
        {"unit cost overflowing the gross",
         [&](TSalesLineData& L) { L = lineAt(50, 1, 0); SetLineUnitCostText(L, "1.5e308", c); }, 1, 0, 50, 0, 0, 0, ""},
        {"rate overflowing the gross", [](TSalesLineData& L) { L = lineAt(0, 1, 1.5e308); SetLineTaxRate(L, 50); },
         1, 1.5e308, 0, 1.5e308, 0, 1.5e308, ""},
        // Halfway cases of the tax go to the even hundredth.
        {"tax rounded half to even", [](TSalesLineData& L) { L = lineAt(12.5, 1, 0.5); }, 1, 0.5, 12.5, 0.5, 0.06,
         0.56, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TSalesLineData line;
        each.change(line);
        EXPECT_EQ(line.Quantity, each.quantity);
        // Doubles are compared within four units in the last place, since values such as 0.56 have
        // no exact binary form.
        EXPECT_DOUBLE_EQ(line.UnitCost, each.unitCost);
        EXPECT_DOUBLE_EQ(line.TaxPercent, each.rate);
        EXPECT_DOUBLE_EQ(line.Net, each.net);
        EXPECT_DOUBLE_EQ(line.Tax, each.tax);
        EXPECT_DOUBLE_EQ(line.Gross, each.gross);
        EXPECT_EQ(line.ResourceName, QString::fromLatin1(each.resourceName));
    }
}

// Only the line without "=" is refused. "abc" after the "=" reads as rate 0 and still succeeds, so
// true does not mean that a number was found.
TEST(SalesLines, TheTaxMenuLinesGiveTheirRates)
{
    const struct {
        const char* line;
        bool read;
        double rate;
    } cases[] = {
        {"Standard=17.50%", true, 17.5}, {"Precise=12.345%", true, 12.345}, {"Zero=0.00%", true, 0},
        {"Odd=abc%", true, 0},           {"No rate here", false, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.line);
        // Starts at a value no case expects, so a call that returns true without setting the rate
        // is caught.
        double rate = -1;
        EXPECT_EQ(TaxRateOfMenuLine(QString::fromLatin1(each.line), rate), each.read);
        if (each.read) {
            EXPECT_DOUBLE_EQ(rate, each.rate);
        }
    }
}

// The rate needs a gross above 0 and a net other than 0: net 0 with tax 5 gives rate 0 instead of
// a division by zero, and tax -1 on net -10 gives 10. With quantity 0 there is nothing to divide
// by either, so the unit cost is the resource's 8.
TEST(SalesLines, AStoredLineLoadsWithAWholeQuantityAndItsDerivedValues)
{
    const struct {
        const char* name;
        TStoredLine row;
        double resourceCost;
        int quantity;
        double unitCost, rate;
    } cases[] = {
        {"quantity 2.7", {1, 0, "a", 2.7, 100, 17.5, 117.5}, 0, 2, 50, 17.5},
        {"gross above 0 and net 0", {2, 0, "b", 1, 0, 5, 5}, 0, 1, 0, 0},
        {"quantity 0 takes the resource's cost", {3, 9, "c", 0, 20, 0, 20}, 8, 0, 8, 0},
        {"negative net", {4, 0, "d", 1, -10, -1, 11}, 0, 1, -10, 10},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const TSalesLineData line = LineOfStoredRow(each.row, each.resourceCost);
        EXPECT_EQ(line.Id, each.row.Id);
        EXPECT_EQ(line.Quantity, each.quantity);
        EXPECT_DOUBLE_EQ(line.UnitCost, each.unitCost);
        EXPECT_DOUBLE_EQ(line.TaxPercent, each.rate);
        // Stored amounts must come through as they are, even where they do not add up, as in the
        // last case with -10, -1 and 11.
        EXPECT_DOUBLE_EQ(line.Net, each.row.Net);
        EXPECT_DOUBLE_EQ(line.Gross, each.row.Gross);
    }
}

TEST(SalesLines, TheTotalsLeaveDeletedLinesOutAndAreNotRounded)
{
    // The taxes are 17.5, 8.75 and 0. The third line's thousandth must survive in the sums: the
    // gross is 176.251, and 50 paid leaves 126.251.
    std::vector<TSalesLineData> lines{lineAt(17.5, 1, 100), lineAt(17.5, 1, 50), lineAt(0, 1, 0.001)};
    TSalesTotals totals = SalesTotals(lines, 50);
    EXPECT_DOUBLE_EQ(totals.Net, 150.001);
    EXPECT_DOUBLE_EQ(totals.Tax, 26.25);
    EXPECT_DOUBLE_EQ(totals.Gross, 176.251);
    EXPECT_DOUBLE_EQ(totals.Outstanding, 126.251);
    // Only the first line is left: 117.5 less 50 paid is 67.5.
    lines[1].Deleted = true;
    lines[2].Deleted = true;
    totals = SalesTotals(lines, 50);
    EXPECT_DOUBLE_EQ(totals.Gross, 117.5);
    EXPECT_DOUBLE_EQ(totals.Outstanding, 67.5);
    for (TSalesLineData& line : lines)
        line.Deleted = true;
    totals = SalesTotals(lines, 0);
    EXPECT_EQ(totals.Net, 0);
    EXPECT_EQ(totals.Gross, 0);
}

TEST(SalesLines, ALineHasContentByItsGrossDescriptionOrResource)
{
    TSalesLineData empty;
    EXPECT_FALSE(LineHasContent(empty));
    const struct {
        const char* name;
        std::function<void(TSalesLineData&)> set;
    } cases[] = {
        {"gross", [](TSalesLineData& L) { L.Gross = -1; }},
        {"description", [](TSalesLineData& L) { L.Description = "x"; }},
        {"resource id", [](TSalesLineData& L) { L.ResourceId = 3; }},
        {"resource name", [](TSalesLineData& L) { L.ResourceName = "**Unknown Resource**"; }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TSalesLineData line;
        // One sign of content at a time is enough; gross -1 shows that the test is for not 0
        // rather than for above 0. Deleting the line then overrides each of them.
        each.set(line);
        EXPECT_TRUE(LineHasContent(line));
        line.Deleted = true;
        EXPECT_FALSE(LineHasContent(line));
    }
}

TEST(TransEditorRules, ReferencesAreTheTimeWithASuffixWhileTaken)
{
    // The digits are year, month, day, hour, minute and second, two each. A date alone stands for
    // midnight, hence the six zeros in the next check.
    EXPECT_EQ(ReferenceOfTime(EncodeDate(2026, 3, 15) + EncodeTime(14, 5, 9, 0)), QStringLiteral("260315140509"));
    EXPECT_EQ(ReferenceOfTime(EncodeDate(2009, 12, 1)), QStringLiteral("091201000000"));
    std::set<QString> taken;
    // Holds the set by reference, so it sees the references added further down.
    const auto isTaken = [&taken](const QString& Ref) { return taken.count(Ref) > 0; };
    EXPECT_EQ(FreeReference("R", isTaken), QStringLiteral("R"));
    // The plain reference counts as the first, so suffixes begin at 2; with "R" and "R-2" taken,
    // "R-3" is next.
    taken = {"R", "R-2"};
    EXPECT_EQ(FreeReference("R", isTaken), QStringLiteral("R-3"));
}

// With 0 lines and 0 details the missing lines are reported first. Without a grid the same two
// zeros pass, as " A " shows. A reference of nothing but white space counts as missing, even when
// lines and details are there.
TEST(TransEditorRules, TheFirstValidationStepsComeInOrder)
{
    const struct {
        const char* reference;
        bool grid;
        int lines, details;
        TTransCheck result;
    } cases[] = {
        {" \t\r\n ", true, 3, 3, TTransCheck::NoReference},
        {"", false, 0, 0, TTransCheck::NoReference},
        {" A ", false, 0, 0, TTransCheck::Ok},
        {"A", true, 0, 0, TTransCheck::NoLines},
        {"A", true, 2, 0, TTransCheck::NoDetails},
        {"A", true, 2, 1, TTransCheck::Ok},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.reference);
        EXPECT_EQ(CheckTransaction({QString::fromLatin1(each.reference), each.grid, each.lines, each.details}),
                  each.result);
    }
    EXPECT_EQ(TransCheckMessage(TTransCheck::NoReference), QStringLiteral("You must enter a Transaction Reference."));
    EXPECT_TRUE(TransCheckMessage(TTransCheck::Ok).isEmpty());
}

// The placeholder works both ways: it is stored as an empty text and shown again for an empty one.
// A stored text equal to the placeholder also shows as the placeholder, and a real caption passes
// unchanged.
TEST(TransEditorRules, PlaceholdersAreNeverStoredAndLoadAsNone)
{
    EXPECT_EQ(StoredMenuCaption("Choose Type", "Choose Type"), QString());
    EXPECT_EQ(StoredMenuCaption("Courier", "Choose Type"), QStringLiteral("Courier"));
    EXPECT_EQ(ShownMenuCaption("", "Choose Type"), QStringLiteral("Choose Type"));
    EXPECT_EQ(ShownMenuCaption("Choose Type", "Choose Type"), QStringLiteral("Choose Type"));
    EXPECT_EQ(ShownMenuCaption("Courier", "Choose Type"), QStringLiteral("Courier"));
}

}  // namespace
