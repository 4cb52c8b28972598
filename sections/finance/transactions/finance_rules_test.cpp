// The ledger rules, the folder command rules, the list statement and the
// list model without a screen or a database: the ledger kinds, the type of
// a new sub-folder, the derived values, the statement's conditions as bound
// values, and the grouping, balances, totals and order of the model.
#include "sections/finance/transactions/finance_folder_commands.h"
#include "sections/finance/transactions/finance_list_model.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/transaction_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks one table through the ledger functions, so a folder type's kind, finance type, caption,
// sub-folder type and user flag are checked against each other in one place.
TEST(LedgerRules, EveryFolderTypeHasItsKindCaptionAndSubFolderType)
{
    // A ledger's fixed folder and its user folders share the kind and the sub-folder type: 1760
    // and 1765 are both Sales and both give 1765. Types without a ledger, 1700 and 1740, give the
    // general sub-folder type 1730.
    const struct {
        int Type;
        TLedgerKind Kind;
        int Listed;
        const char* Caption;
        int SubFolder;
        bool User;
    } cases[] = {
        {1700, TLedgerKind::None, 0, nullptr, 1730, false},
        {1790, TLedgerKind::General, 0, "General Transactions", 1730, false},
        {1730, TLedgerKind::General, 0, "General Transactions", 1730, true},
        {1760, TLedgerKind::Sales, 10, "Sales", 1765, false},
        {1765, TLedgerKind::Sales, 10, "Sales", 1765, true},
        {1770, TLedgerKind::Purchases, 20, "Purchases", 1775, false},
        {1775, TLedgerKind::Purchases, 20, "Purchases", 1775, true},
        {1780, TLedgerKind::Banking, 3, "Banking", 1785, false},
        {1785, TLedgerKind::Banking, 3, "Banking", 1785, true},
        {1740, TLedgerKind::None, 0, nullptr, 1730, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(LedgerKindOfFolderType(c.Type), c.Kind);
        // General is listed under 0, the same number the kind None gives, so the finance type
        // alone cannot tell the two apart.
        EXPECT_EQ(LedgerFinanceType(c.Kind), c.Listed);
        const TLedgerKindInfo* info = LedgerKindInfo(c.Kind);
        // A kind without an info record gives a null pointer, and a null Caption in the table
        // becomes an empty string too, so both sides compare equal.
        EXPECT_EQ(info ? QString::fromLatin1(info->ListCaption) : QString(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(NewFinanceSubFolderType(c.Type), c.SubFolder);
        EXPECT_EQ(IsUserFinanceFolderType(c.Type), c.User);
        EXPECT_TRUE(IsFinanceFolderType(c.Type));
    }
    EXPECT_FALSE(IsFinanceFolderType(1501));
    // The third label names the third value of the totals strip, which the banking test of the
    // model below expects to be deposits plus withdrawals.
    EXPECT_STREQ(LedgerKindInfo(TLedgerKind::Banking)->TotalLabels[2], "Balance");
    EXPECT_STREQ(LedgerKindInfo(TLedgerKind::Sales)->AddCommand, "Add New Sales Transaction");
}

TEST(LedgerRules, DerivedValues)
{
    // The net amount comes first and the tax second: 19 on 100 is 19 percent.
    EXPECT_DOUBLE_EQ(TaxPercentOf(100, 19), 19);
    // 1 / 3 * 100 is 33.333..., cut back to two decimals.
    EXPECT_DOUBLE_EQ(TaxPercentOf(3, 1), 33.33);
    // Halfway to the even hundredth.
    EXPECT_DOUBLE_EQ(TaxPercentOf(800, 3), 0.38);
    // 1 / 800 is 0.125 percent and 3 / 800 is 0.375, both exactly halfway. They go to 0.12 and
    // 0.38, so ordinary rounding up, which would give 0.13 here, fails this test.
    EXPECT_DOUBLE_EQ(TaxPercentOf(800, 1), 0.12);
    // A net amount of zero or below has no meaningful percentage; the result is 0 instead of a
    // division by zero or a negative rate.
    EXPECT_DOUBLE_EQ(TaxPercentOf(0, 5), 0);
    EXPECT_DOUBLE_EQ(TaxPercentOf(-10, 1), 0);
    EXPECT_EQ(double(UnitCostOf(10, 4)), 2.5);
    // A quantity of 0 gives a unit cost of 0 rather than a division by zero.
    EXPECT_EQ(double(UnitCostOf(10, 0)), 0);
    EXPECT_TRUE(IsDeposit(0.01));
    // Zero belongs to neither side, so a bank row without an amount shows in neither the deposit
    // nor the withdrawal column.
    EXPECT_FALSE(IsDeposit(0));
    EXPECT_FALSE(IsWithdrawal(0));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(MoneyText(60, us), QStringLiteral("$60.00"));
    // The locale's own negative form.
    EXPECT_EQ(MoneyText(-40, us), QStringLiteral("($40.00)"));
    // German text groups thousands with a dot, uses a decimal comma and puts a no-break space
    // before the euro sign, so a plain space in the expected text would not match.
    EXPECT_EQ(MoneyText(1234.5, de), QString::fromUtf8("1.234,50\u00a0€"));
    EXPECT_EQ(MoneyText(-40, de), QString::fromUtf8("-40,00\u00a0€"));
    // A general number has no thousands separator and no padded decimals: 1234,5 and not 1.234,50.
    EXPECT_EQ(GeneralNumberText(1234.5, de), QStringLiteral("1234,5"));
    EXPECT_EQ(GeneralNumberText(3, us), QStringLiteral("3"));
}

// Starts from a state in which everything is permitted and changes one thing at a time. The
// changes pile up, so the order of the checks matters.
TEST(FinanceFolderCommands, FixedFoldersMoveButAreNeverRenamedDeletedOrFlagged)
{
    TFinanceFolderState state;
    state.FoldersAvailable = state.Focused = true;
    // A folder between two siblings can move both ways; at either end one of the move commands
    // would be missing.
    state.FirstSibling = false;
    state.LastSibling = false;
    state.MayAdd = state.MayEdit = state.MayDeleteLedger = state.MayDeleteSpreadSheet = true;
    // The root and the four fixed ledger folders take sub-folders and can be moved, but keep their
    // name and cannot be deleted or flagged, even with each right granted.
    for (int type : {1700, 1760, 1770, 1780, 1790}) {
        state.FolderType = type;
        const TFinanceFolderCommands c = FinanceFolderCommands(state);
        EXPECT_TRUE(c.AddSubFolder && c.MoveUp && c.MoveDown && c.Properties) << type;
        EXPECT_FALSE(c.Rename || c.Delete || c.Flag) << type;
    }
    for (int type : {1730, 1765, 1775, 1785}) {
        state.FolderType = type;
        const TFinanceFolderCommands c = FinanceFolderCommands(state);
        EXPECT_TRUE(c.Rename && c.Delete && c.Flag) << type;
    }
    // A spreadsheet folder can be deleted like a user folder but carries no flag.
    state.FolderType = 1740;
    EXPECT_TRUE(FinanceFolderCommands(state).Delete);
    EXPECT_FALSE(FinanceFolderCommands(state).Flag);
    // Each right guards its commands.
    state.MayDeleteSpreadSheet = false;
    EXPECT_FALSE(FinanceFolderCommands(state).Delete);
    state.FolderType = 1765;
    // The spreadsheet right is still withdrawn here, which shows that deleting a ledger folder
    // depends on a right of its own.
    EXPECT_TRUE(FinanceFolderCommands(state).Delete);
    state.MayDeleteLedger = false;
    EXPECT_FALSE(FinanceFolderCommands(state).Delete);
    state.MayEdit = false;
    // One edit right covers renaming, moving and flagging alike.
    EXPECT_FALSE(FinanceFolderCommands(state).Rename || FinanceFolderCommands(state).MoveUp ||
                 FinanceFolderCommands(state).Flag);
    state.MayAdd = false;
    EXPECT_FALSE(FinanceFolderCommands(state).AddSubFolder);
    // A folder with loaded children is not deleted.
    state.MayDeleteLedger = true;
    // The ledger delete right was given back just before, so the loaded children are what blocks
    // the deletion.
    state.LoadedChildren = true;
    EXPECT_FALSE(FinanceFolderCommands(state).Delete);
    EXPECT_EQ(FinanceDeleteButton(1740), QStringLiteral("&Delete SpreadSheet"));
    EXPECT_EQ(LedgerFolderDeleteQuestion(QStringLiteral("Cash"), 2),
              QStringLiteral("Cash (Contains 2 records)\r\n\r\nAre you sure you want to delete this folder and all 2 "
                             "records residing in this folder? Once deleted, you will not be able to retrieve the data."));
}

// Checks the SQL text and the bound values separately: folder ids, reference patterns, dates and
// kind appear in the text as parameter names, with their values in the lists.
TEST(TransactionStatement, EveryValueIsBound)
{
    TTransactionFilter filter;
    filter.FolderIds = {7, 9};
    // Jump index 1 stands for ten patterns joined by OR, while index 3 further down gives the
    // single pattern "B%".
    filter.JumpIndex = 1;
    filter.DateFilterOn = true;
    // Both dates carry a time of day on purpose, to show that the statement widens them to whole
    // days.
    filter.From = 45000.75;
    filter.To = 45010.25;
    filter.Kind = TLedgerKind::General;
    const TTransactionStatement s = BuildTransactionStatement(filter);
    // General also accepts rows whose FinanceType is NULL; the banking statement below has no such
    // condition. Ordering by date and then id gives rows of one day a fixed order.
    EXPECT_EQ(s.Sql, "SELECT * FROM FinanceTrans WHERE (FolderId IN (:F0, :F1)) AND (TransactionRef LIKE :J0 OR "
                     "TransactionRef LIKE :J1 OR TransactionRef LIKE :J2 OR TransactionRef LIKE :J3 OR TransactionRef "
                     "LIKE :J4 OR TransactionRef LIKE :J5 OR TransactionRef LIKE :J6 OR TransactionRef LIKE :J7 OR "
                     "TransactionRef LIKE :J8 OR TransactionRef LIKE :J9) AND (TransDate >= :edDateFrom) AND "
                     "(TransDate <= :edDateTo) AND (FinanceType = :Kind OR FinanceType IS NULL) ORDER BY TransDate, id");
    ASSERT_EQ(s.DateParams.size(), 2u);
    EXPECT_EQ(s.DateParams[0].second, 45000.0);
    // The upper limit is the last moment of day 45010. The tolerance is one and a half
    // milliseconds, as 1 / 86400000 is a millisecond in days, and the next check keeps it below
    // 45011.
    EXPECT_NEAR(s.DateParams[1].second, 45011.0, 1.0 / 86400000 * 1.5);
    EXPECT_LT(s.DateParams[1].second, 45011.0);
    EXPECT_EQ(s.TextParams.size(), 10u);
    filter.FolderIds = {3};
    filter.JumpIndex = 3;  // "B"
    filter.DateFilterOn = false;
    filter.Kind = TLedgerKind::Banking;
    const TTransactionStatement b = BuildTransactionStatement(filter);
    // One folder is compared with "=" instead of an IN list, and with the date filter off both
    // date conditions disappear.
    EXPECT_EQ(b.Sql, "SELECT * FROM FinanceTrans WHERE (FolderId = :F0) AND (TransactionRef LIKE :J0) AND "
                     "(FinanceType = :Kind) ORDER BY TransDate, id");
    EXPECT_EQ(b.TextParams.front().second, QStringLiteral("B%"));
    EXPECT_EQ(b.IntegerParams.back(), (std::pair<std::string, int>{"Kind", 3}));
    // At most 1,000 folders.
    filter.FolderIds.assign(1500, 4);
    // Of 1500 folder ids 1000 are bound, and the kind adds one more integer: 1001.
    EXPECT_EQ(BuildTransactionStatement(filter).IntegerParams.size(), 1001u);
}

// A row of the model's tests.
std::unique_ptr<TFinanceListNode> row(int Id, double Date, double Gross, const QString& Contact = {}, int Importance = 0)
{
    auto node = std::make_unique<TFinanceListNode>();
    node->Id = Id;
    node->TransDate = Date;
    node->Gross = Gross;
    node->Net = Gross;
    node->Importance = Importance;
    // The contact id is taken from the row, so two rows named "Zeta" have different ids. Tests
    // that expect them in one group therefore show that grouping goes by name.
    node->ContactId = Contact.isEmpty() ? 0 : Id;
    node->ContactName = Contact;
    // Marks the name as already present, since these tests have no database to read it from.
    node->ContactNameLoaded = true;
    return node;
}

class FinanceModel : public ::testing::Test {
protected:
    // Pins the locale, so the expected money texts do not depend on the machine's settings.
    void SetUp() override { model_.Locale = QLocale(QLocale::English, QLocale::UnitedStates); }
    // Takes pointers because the elements of an initializer list are const and a unique_ptr could
    // not be moved out of it. The caller's rows are empty afterwards. A Group of -1 loads them
    // without grouping.
    void load(std::initializer_list<std::unique_ptr<TFinanceListNode>*> Rows, int Group, TLedgerKind Kind)
    {
        std::vector<std::unique_ptr<TFinanceListNode>> rows;
        for (auto* each : Rows)
            rows.push_back(std::move(*each));
        model_.Load(std::move(rows), Group, Kind);
    }
    // Describes each top row as key=children:cell. "$10.00=3:$30.00 " is the group made for 10.00
    // with three rows, whose cell shows their sum; the space at the end belongs to the cell text.
    QStringList topKeys(int Column)
    {
        QStringList keys;
        for (int n = 0; n < model_.TopCount(); ++n)
            keys << model_.TopAt(n)->GroupKey + QLatin1Char('=') +
                        QString::number(model_.TopAt(n)->Children.size()) + QLatin1Char(':') +
                        model_.CellText(*model_.TopAt(n), Column);
        return keys;
    }
    TFinanceListModel model_;
};

TEST_F(FinanceModel, BankingBalancesAndStripFollowTheLoadOrder)
{
    // Amounts 100, -40 and 0 give running balances of 100, 60 and 60, so the zero row repeats the
    // balance before it.
    auto a = row(1, 45000, 100), b = row(2, 45001, -40), c = row(3, 45002, 0);
    load({&a, &b, &c}, -1, TLedgerKind::Banking);
    ASSERT_EQ(model_.TopCount(), 3);
    EXPECT_EQ(model_.CellText(*model_.TopAt(0), 27), QStringLiteral("$100.00 "));
    EXPECT_EQ(model_.CellText(*model_.TopAt(1), 27), QStringLiteral("$60.00 "));
    EXPECT_EQ(model_.CellText(*model_.TopAt(2), 27), QStringLiteral("$60.00 "));
    // Column 25 holds deposits and column 26 withdrawals, so a row fills one of them according to
    // its sign.
    EXPECT_EQ(model_.CellText(*model_.TopAt(0), 25), QStringLiteral("$100.00 "));
    EXPECT_EQ(model_.CellText(*model_.TopAt(0), 26), QString());
    EXPECT_EQ(model_.CellText(*model_.TopAt(1), 26), QStringLiteral("($40.00) "));
    // A gross of 0 is neither a deposit nor a withdrawal.
    EXPECT_EQ(model_.CellText(*model_.TopAt(2), 25) + model_.CellText(*model_.TopAt(2), 26), QString());
    const TFinanceTotals& t = model_.Totals();
    // The strip holds deposits, withdrawals and their balance: 100, -40 and 60. The withdrawals
    // keep their minus sign.
    EXPECT_EQ(double(t.Strip[0]), 100);
    EXPECT_EQ(double(t.Strip[1]), -40);
    EXPECT_EQ(double(t.Strip[2]), 60);
    EXPECT_EQ(t.Count, 3);
    // The alert colour asks for a negative value.
    EXPECT_TRUE(model_.data(model_.index(1, 9), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model_.data(model_.index(0, 9), Qt::ForegroundRole).isValid());
}

TEST_F(FinanceModel, GroupsAreFoundByTheKeyTheyWereMadeWith)
{
    // Grouping by Net: the second 10.00 joins the first group although the
    // group then shows 10.00 + 20.00 ... never a second "10.00" group.
    auto a = row(1, 1, 10), b = row(2, 2, 20), c = row(3, 3, 10), d = row(4, 4, 10);
    // After the third row the first group's sum is already 20.00. A search by the shown sum would
    // miss that group for the fourth 10.00; a search by the key "$10.00" finds it, giving three
    // rows and 30.00.
    load({&a, &b, &c, &d}, 7, TLedgerKind::General);
    model_.Sort(5, true);
    EXPECT_EQ(topKeys(7), (QStringList{"$10.00=3:$30.00 ", "$20.00=1:$20.00 "}));
    EXPECT_EQ(model_.StaticText(*model_.TopAt(0)), QStringLiteral("3 transactions"));
    EXPECT_EQ(model_.StaticText(*model_.TopAt(1)), QStringLiteral("1 transaction"));
    // A group row shows only its column and the sums; a row never its group's column.
    EXPECT_EQ(model_.CellText(*model_.TopAt(0), 1), QString());
    EXPECT_EQ(model_.CellText(*model_.TopAt(0)->Children[0], 7), QString());
    EXPECT_EQ(model_.CellText(*model_.TopAt(0)->Children[0], 9), QStringLiteral("$10.00 "));
}

TEST_F(FinanceModel, ContactGroupsImportanceMeanAndAscendingGroups)
{
    // Three Zeta rows are mixed with one Alpha row and one without a contact, so the groups have
    // to be collected from rows that are not next to each other.
    auto a = row(1, 1, 5, "Zeta", 10), b = row(2, 2, 5, QString(), 0), c = row(3, 3, 5, "Zeta", 25),
         d = row(4, 4, 5, "Alpha", 0), e = row(5, 5, 5, "Zeta", 0);
    load({&a, &b, &c, &d, &e}, 3, TLedgerKind::General);
    // Descending by date: the groups stay ascending, their rows turn.
    model_.Sort(5, false);
    // The row without a contact forms a group with an empty key, which sorts ahead of the names.
    EXPECT_EQ(topKeys(3), (QStringList{"=1: ", "Alpha=1:Alpha ", "Zeta=3:Zeta "}));
    const TFinanceListNode& zeta = *model_.TopAt(2);
    EXPECT_EQ(zeta.Importance, 17);  // (10 + 25) div 2: the zero is not counted
    // Within Zeta the dates 1, 3 and 5 are turned round, so row 5 comes first and row 1 last.
    EXPECT_EQ(zeta.Children[0]->Id, 5);
    EXPECT_EQ(zeta.Children[2]->Id, 1);
    EXPECT_EQ(model_.CellText(const_cast<TFinanceListNode&>(zeta), 10), QStringLiteral("17% "));
    // Running balances follow the load order, not the list's.
    EXPECT_EQ(double(zeta.Children[0]->GrossBalance), 25);
    // A child is addressed through its group: row 0 below top row 2, the Zeta group, is row 5, and
    // parent leads back to top row 2.
    const QModelIndex child = model_.index(0, 4, model_.index(2, 0));
    EXPECT_EQ(model_.NodeOf(child)->Id, 5);
    EXPECT_EQ(model_.parent(child).row(), 2);
    EXPECT_EQ(model_.data(child, Qt::UserRole + 64).toInt(), 5);
}

// Checks that rows of one day are kept together by transaction and that lines follow their line
// number within it, with the id deciding where there is no line number.
TEST(FinanceRowOrder, RowsOfOneDateComeInTheOrderOfEntry)
{
    // Each row: id, date, reference, line number (0 a single row); the rows
    // come as the statement reads them (date, then id).
    struct TRow {
        int Id;
        double Date;
        const char* Ref;
        int Line;
    };
    const struct {
        const char* Name;
        std::vector<TRow> Rows;
        std::vector<int> Expected;
    } cases[] = {
        {"lines as saved", {{1, 45000, "B-1", 1}, {2, 45000, "B-1", 2}}, {1, 2}},
        // A line put first later (edited): its line number, not its id.
        {"a line moved up by an edit", {{1, 45000, "B-1", 2}, {2, 45000, "B-1", 3}, {5, 45000, "B-1", 1}}, {5, 1, 2}},
        // Two transactions of one day: the one saved first, whole, first.
        {"two transactions of a day",
         {{1, 45000, "B-1", 1}, {2, 45000, "B-2", 1}, {3, 45000, "B-1", 2}, {4, 45000, "B-2", 2}},
         {1, 3, 2, 4}},
        {"single rows by id", {{3, 45000, "", 0}, {1, 45000, "", 0}, {2, 45001, "", 0}}, {1, 3, 2}},
        {"dates first", {{1, 45001, "B-1", 1}, {2, 45000, "B-1", 2}}, {2, 1}},
        // One reference in another folder is another transaction.
        {"a reference in two folders", {{1, 45000, "B-1", 2}, {2, 45000, "B-1", 1}, {3, 45000, "B-1", 1}}, {2, 1, 3}},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<TFinanceListNode>> rows;
        for (const TRow& r : c.Rows) {
            auto node = std::make_unique<TFinanceListNode>();
            node->Id = r.Id;
            node->TransDate = r.Date;
            node->TransactionRef = QString::fromLatin1(r.Ref);
            node->TransLineNum = r.Line;
            // The finance type is the same throughout, so it cannot be what separates two
            // transactions in these cases.
            node->FinanceType = 3;
            node->FolderId = std::string(c.Name) == "a reference in two folders" && r.Id == 3 ? 8 : 7;
            rows.push_back(std::move(node));
        }
        // Reorders the vector in place. Some cases pass their rows out of id or date order, so the
        // expected result cannot come from simply leaving the input alone.
        OrderRowsAsEntered(rows);
        std::vector<int> ids;
        for (const auto& row : rows)
            ids.push_back(row->Id);
        EXPECT_EQ(ids, c.Expected) << c.Name;
    }
}

}  // namespace
