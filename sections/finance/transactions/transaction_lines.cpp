// The lines list of the finance record card (see transaction_lines.h).
#include "sections/finance/transactions/transaction_lines.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/utils/date_texts.h"
#include "sections/finance/transactions/ledger_rules.h"

#include <array>
#include <cmath>

namespace {

// Right sets the alignment of the cells and of the caption above them alike.
struct TLineColumn {
    const char* Caption;
    bool Right;
};

// The position in this array is the column number, and CellText numbers its cases the same way. A
// column added or moved here needs the same change there and in kTransLineColumnCount.
const std::array<TLineColumn, kTransLineColumnCount> kLineColumns{{
    {"Type", false},
    {"Category", false},
    {"Resource ID", false},
    {"Name", false},
    {"Description", false},
    {"Qty", true},
    {"Unit Cost", true},
    {"Tax%", true},
    {"Net Price", true},
    {"Tax", true},
    {"Gross Price", true},
    {"Payee", false},
    {"Deposit (CR)", false},
    {"Withdrawal (DB)", false},
    {"Date", false},
}};

}  // namespace

TTransactionStatement TransactionLinesStatement(const QString& Reference, int FinanceType)
{
    TTransactionStatement statement;
    // The reference goes in as a bound parameter; the conditions added below are fixed text.
    statement.Sql = "SELECT * FROM FinanceTrans WHERE (TransactionRef = :Ref)";
    statement.TextParams.emplace_back("Ref", Reference);
    // A header type is translated to the type of its lines, so the header itself stays out of the
    // list: 10 selects rows of type 1. A type without a case, such as 3, adds no condition and
    // selects every row with the reference.
    switch (FinanceType) {
    // Rows whose type was never filled count as type 0, and a plain comparison with 0 would miss
    // NULL.
    case 0: statement.Sql += " AND (FinanceType = 0 OR FinanceType IS NULL)"; break;
    case 10: statement.Sql += " AND (FinanceType = 1)"; break;
    case 20: statement.Sql += " AND (FinanceType = 2)"; break;
    default: break;
    }
    return statement;
}

std::vector<TTransLineNode> LoadTransactionLines(TVelmDB& Db, const QString& Reference, int FinanceType,
                                                 const TTransLineLookups& Lookups)
{
    std::vector<TTransLineNode> lines;
    TVelmDBQuery query(&Db);
    PrepareTransactionQuery(query, TransactionLinesStatement(Reference, FinanceType));
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        TTransLineNode line;
        line.Id = query.GetAsInteger("id");
        line.TransType = query.GetAsInteger("TransType");
        // The name is looked up only for an id above 0 and when the caller supplied the function;
        // otherwise it stays as the node was created. The category below works the same way.
        if (line.TransType > 0 && Lookups.TypeName)
            line.TypeName = Lookups.TypeName(line.TransType);
        line.TransCategory = query.GetAsInteger("TransCategory");
        if (line.TransCategory > 0 && Lookups.CategoryName)
            line.CategoryName = Lookups.CategoryName(line.TransCategory);
        line.ResourceId = query.GetAsInteger("ResourceId");
        if (line.ResourceId >= 1 && Lookups.Resource) {
            double cost = 0;
            // The cost goes through a local variable, so UnitCost changes only when the lookup
            // reports success.
            if (Lookups.Resource(line.ResourceId, line.ResourceName, line.ResourceSerial, cost))
                line.UnitCost = cost;
        }
        line.Description = query.GetAsWideString("Description");
        line.ItemReference = query.GetAsWideString("ItemReference");
        // Cut toward zero, so 2.9 is held as 2 and 0.9 as 0. The unit cost below uses this whole
        // number: net 100 with quantity 3 gives 33.33, while quantity 0 skips the division and
        // leaves the resource's price.
        line.Quantity = int(std::trunc(query.GetAsFloat("Quantity")));
        line.Net = query.GetAsFloat("NetAmount");
        line.Tax = query.GetAsFloat("TaxAmount");
        line.Gross = query.GetAsFloat("GrossAmount");
        line.TransDate = query.GetAsDateTime("TransDate");
        line.TaxPercent = TaxPercentOf(line.Net, line.Tax);
        // A line without a quantity keeps its resource's price.
        if (line.Quantity != 0)
            line.UnitCost = RoundTo2(line.Net / line.Quantity);
        // The node is moved into the list, so line must not be read after this.
        lines.push_back(std::move(line));
    }
    query.Close();
    return lines;
}

void TTransLinesListModel::SetLines(std::vector<TTransLineNode> Lines)
{
    // The swap has to stay between the two reset calls, which tell attached views to drop their
    // indexes and read the rows again.
    beginResetModel();
    FLines = std::move(Lines);
    endResetModel();
}

QString TTransLinesListModel::Caption(int Column)
{
    // A column outside the table gives empty text instead of reading past the array.
    return Column >= 0 && Column < kTransLineColumnCount ? QString::fromLatin1(kLineColumns[size_t(Column)].Caption)
                                                         : QString();
}

QString TTransLinesListModel::CellText(const TTransLineNode& Line, int Column) const
{
    // The case numbers follow the order of kLineColumns. Amounts are formatted with the model's
    // Locale, and an unknown column gives empty text.
    switch (Column) {
    case 0: return Line.TypeName;
    case 1: return Line.CategoryName;
    case 2: return Line.ResourceSerial;
    case 3: return Line.ResourceName;
    case 4: return Line.Description;
    case 5: return GeneralNumberText(Line.Quantity, Locale);
    case 6: return MoneyText(Line.UnitCost, Locale);
    case 7: return GeneralNumberText(Line.TaxPercent, Locale) + QLatin1Char('%');
    case 8: return MoneyText(Line.Net, Locale);
    case 9: return MoneyText(Line.Tax, Locale);
    case 10: return MoneyText(Line.Gross, Locale);
    case 11: return Line.ItemReference;
    // This column and the next show the same gross amount, each only when its own test accepts it;
    // otherwise the cell stays blank.
    case 12: return IsDeposit(Line.Gross) ? MoneyText(Line.Gross, Locale) : QString();
    case 13: return IsWithdrawal(Line.Gross) ? MoneyText(Line.Gross, Locale) : QString();
    // A date of 1 or below counts as not set, so a stored 0 shows a blank cell instead of a day at
    // the start of the calendar.
    case 14: return Line.TransDate > 1 ? DateTimeToDisplayText(Line.TransDate) : QString();
    default: return {};
    }
}

// The list is flat: only the invisible root has rows, and a valid parent, being a line, has none.
int TTransLinesListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(FLines.size()); }

int TTransLinesListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : kTransLineColumnCount;
}

QVariant TTransLinesListModel::data(const QModelIndex& Index, int Role) const
{
    // Guards against an index kept from a longer list. The column is not tested here although it
    // indexes kLineColumns below, so indexes must come from this model.
    if (!Index.isValid() || Index.row() >= int(FLines.size()))
        return {};
    const TTransLineNode& line = FLines[size_t(Index.row())];
    switch (Role) {
    case Qt::DisplayRole: return CellText(line, Index.column());
    case Qt::TextAlignmentRole:
        return kLineColumns[size_t(Index.column())].Right ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                          : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    // The record's id is given for every column, so any cell of a row leads back to its
    // transaction.
    case Qt::UserRole: return line.Id;
    default: return {};
    }
}

QVariant TTransLinesListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Only the horizontal header has texts, and the range test protects the array access below.
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= kTransLineColumnCount)
        return {};
    if (Role == Qt::DisplayRole)
        return Caption(Section);
    // Uses the same flag as the cells, so a caption lines up with the values under it.
    if (Role == Qt::TextAlignmentRole)
        return kLineColumns[size_t(Section)].Right ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                   : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
