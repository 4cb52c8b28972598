// The ledger list's statement (see transaction_statement.h).
#include "sections/finance/transactions/transaction_statement.h"

#include "data/front/velm_db_query.h"
#include "sections/finance/frame/item_list_statement.h"

#include <cmath>

namespace {

// "(FolderId = :F0)" or "FolderId IN (:F0, :F1, ...)".
std::string folderCondition(const TTransactionFilter& Filter, TTransactionStatement& Statement)
{
    // An empty list becomes folder 0, so the statement keeps a folder test and does not read the
    // rows of all folders.
    std::vector<int> ids = Filter.FolderIds;
    if (ids.empty())
        ids.push_back(0);
    // Cutting from the end keeps the opened folder, which comes first in the list.
    if (ids.size() > kMaxTransactionFolders)
        ids.resize(kMaxTransactionFolders);
    if (ids.size() == 1) {
        Statement.IntegerParams.emplace_back("F0", ids.front());
        return "(FolderId = :F0)";
    }
    std::string list;
    // The same name goes into the text and the parameter list, so the two cannot drift apart:
    // folders 7 and 9 give "FolderId IN (:F0, :F1)" with F0 = 7 and F1 = 9.
    for (std::size_t n = 0; n < ids.size(); ++n) {
        const std::string name = "F" + std::to_string(n);
        list += (n ? ", :" : ":") + name;
        Statement.IntegerParams.emplace_back(name, ids[n]);
    }
    return "(FolderId IN (" + list + "))";
}

// An empty result means no test on the reference, which is what index 0 and an index outside the
// bar give; the caller then leaves the part out.
std::string jumpCondition(int JumpIndex, TTransactionStatement& Statement)
{
    if (JumpIndex == 1) {
        std::string tests;
        for (int digit = 0; digit <= 9; ++digit) {
            const std::string name = "J" + std::to_string(digit);
            tests += (digit ? " OR TransactionRef LIKE :" : "TransactionRef LIKE :") + name;
            Statement.TextParams.emplace_back(name, QString::number(digit) + QLatin1Char('%'));
        }
        return "(" + tests + ")";
    }
    if (JumpIndex >= 2 && JumpIndex < kJumpBarTabCount) {
        // J0 is also the name of the first digit test above, but one call takes one branch, so the
        // name is added once.
        Statement.TextParams.emplace_back("J0", JumpBarCaption(JumpIndex) + QLatin1Char('%'));
        return "(TransactionRef LIKE :J0)";
    }
    return {};
}

std::string kindCondition(TLedgerKind Kind, TTransactionStatement& Statement)
{
    const int type = LedgerFinanceType(Kind);
    Statement.IntegerParams.emplace_back("Kind", type);
    // In SQL a NULL is not equal to 0, so rows without a type would drop out of the general ledger
    // without the second test.
    if (type == 0)
        return "(FinanceType = :Kind OR FinanceType IS NULL)";
    return "(FinanceType = :Kind)";
}

// Each part adds its parameters to Statement while it returns its text. The folder part is never
// empty, so the result is never empty either and callers may append " AND ..." to it.
std::string conditions(const TTransactionFilter& Filter, TTransactionStatement& Statement, bool WithKind)
{
    std::vector<std::string> parts{folderCondition(Filter, Statement)};
    if (std::string jump = jumpCondition(Filter.JumpIndex, Statement); !jump.empty())
        parts.push_back(std::move(jump));
    if (Filter.DateFilterOn) {
        // A bound of 1 or less leaves that end of the range open. Rounding down takes in rows from
        // the start of the first day, whatever time From carries.
        if (Filter.From > 1) {
            Statement.DateParams.emplace_back("edDateFrom", std::floor(Filter.From));
            parts.push_back("(TransDate >= :edDateFrom)");
        }
        // With To at 45000.6 the bound is 45000 plus 86399999/86400000, which is 23:59:59.999 of
        // that day, so rows saved with a time of day still count.
        if (Filter.To > 1) {
            // The last millisecond of the "to" day.
            Statement.DateParams.emplace_back("edDateTo", std::floor(Filter.To) + 86399999.0 / 86400000.0);
            parts.push_back("(TransDate <= :edDateTo)");
        }
    }
    if (WithKind)
        parts.push_back(kindCondition(Filter.Kind, Statement));
    std::string where;
    for (const std::string& part : parts)
        where += (where.empty() ? "" : " AND ") + part;
    return where;
}

}  // namespace

TTransactionStatement BuildTransactionStatement(const TTransactionFilter& Filter)
{
    TTransactionStatement statement;
    const std::string where = conditions(Filter, statement, true);
    // Rows of one date come in the order they were saved (the id grows with
    // every row written); the engine alone returns such ties newest first.
    // The window then puts a transaction's lines in line order
    // (OrderRowsAsEntered), so the running balance follows them as typed.
    statement.Sql = "SELECT * FROM FinanceTrans WHERE " + where + " ORDER BY TransDate, id";
    return statement;
}

TTransactionStatement BuildCategoryLinesStatement(const TTransactionFilter& Filter, int Category)
{
    TTransactionStatement statement;
    TTransactionFilter lines = Filter;
    // The lines carry no date of their own that the filter should test.
    lines.DateFilterOn = false;
    lines.JumpIndex = 0;
    // The kind test is left out because Filter.Kind selects the header rows, while the rows
    // searched here are lines with a type of their own, tested below as LineType.
    const std::string where = conditions(lines, statement, false);
    const int lineType = Filter.Kind == TLedgerKind::Purchases ? ftPurchaseLine : ftSalesLine;
    statement.IntegerParams.emplace_back("LineType", lineType);
    statement.IntegerParams.emplace_back("Category", Category);
    // A transaction with several lines of the category yields its reference once per line, since
    // nothing here removes duplicates.
    statement.Sql = "SELECT TransactionRef FROM FinanceTrans WHERE " + where +
                    " AND (FinanceType = :LineType) AND (TransCategory = :Category)";
    return statement;
}

void PrepareTransactionQuery(TVelmDBQuery& Query, const TTransactionStatement& Statement)
{
    // The text must be set before the values, because ParamByName looks up names that come from
    // it. Binding by name lets the three lists be walked one after another, whatever the order of
    // the markers in the SQL.
    Query.Close();
    Query.GetSQL()->SetText(Statement.Sql);
    for (const auto& [name, value] : Statement.IntegerParams)
        Query.ParamByName(name).SetAsInteger(value);
    for (const auto& [name, value] : Statement.TextParams)
        Query.ParamByName(name).SetAsWideString(value.toStdU16String());
    for (const auto& [name, value] : Statement.DateParams)
        Query.ParamByName(name).SetAsDateTime(value);
}
