// The result grid's rows and model (see search_rows.h).
#include "tools/search/search_rows.h"

#include "data/front/velm_db_query.h"
#include "base/dataset/field_type.h"

#include <QBrush>

#include <algorithm>
#include <numeric>

namespace {

// The column types whose cells carry a sort key.
bool keyedType(uint8_t Type)
{
    // The type only decides whether a key is tried: a cell of these types whose text is not a
    // whole number still ends up with -1 and sorts by its text.
    switch (TFieldType(Type)) {
    case ftInteger:
    case ftAutoInc:
    case ftFloat:
    case ftBoolean:
    case ftDate:
    case ftDateTime: return true;
    default: return false;
    }
}

// Channels stop at 0, so a dark window colour cannot give an invalid colour. White darkened by 8
// becomes 247, 247, 247.
QColor darker(const QColor& Color, int By)
{
    return QColor(std::max(0, Color.red() - By), std::max(0, Color.green() - By), std::max(0, Color.blue() - By));
}

} // namespace

// A text of 127 characters is kept whole; one of 128 is dropped entirely, not cut.
QString ResultCellText(const QString& Value) { return Value.size() < kMaxCellLength ? Value : QString(); }

// " 42 " gives 42, while "", "3.5" and numbers beyond 32 bits give -1. Negative numbers come back
// as they are, and CompareResultRows treats them as no key.
int32_t WholeNumberKey(const QString& Text)
{
    bool ok = false;
    const int32_t value = Text.trimmed().toInt(&ok);
    return ok ? value : -1;
}

void ReadSearchResult(TVelmDBQuery& Query, TSearchResult& Result, const TKeepGoing& KeepGoing,
                      const std::function<bool(int32_t Id)>& Visible,
                      const std::function<bool(const QString& Value)>& LastColumn)
{
    Result.Columns.clear();
    Result.Rows.clear();
    Result.Stopped = false;
    // With LastColumn and 5 fields, checked is 4 and the grid gets fields 0 to 3. With 250 fields
    // checked is 249 though only 200 are shown, so the test still reads the true last field.
    const int checked = LastColumn ? Query.GetFieldCount() - 1 : -1;
    const int columns = std::min(LastColumn ? checked : Query.GetFieldCount(), kMaxResultColumns);
    int idColumn = -1;
    std::vector<bool> keyed(size_t(columns), false);
    for (int i = 0; i < columns; ++i) {
        Result.Columns << QString::fromStdString(Query.GetFieldName(i));
        // The first match wins, and an "id" beyond the column limit is not seen, which leaves
        // row.Id at -1.
        if (idColumn < 0 && Result.Columns.last() == QLatin1String("id"))
            idColumn = i;
        keyed[size_t(i)] = keyedType(Query.GetFieldType(i));
    }
    for (Query.First(); !Query.GetEof(); Query.Next()) {
        TSearchResultRow row;
        row.Filled = 1;
        row.SortKeys.assign(size_t(columns), -1);
        row.Cells.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            const QString text = Query.GetFieldText(i);
            row.Cells << ResultCellText(text);
            if (i == idColumn)
                row.Id = WholeNumberKey(text);
            if (keyed[size_t(i)])
                row.SortKeys[size_t(i)] = WholeNumberKey(text);
        }
        // Visible is asked first, with -1 when there is no id, and LastColumn only for rows it
        // accepts.
        if ((!Visible || Visible(row.Id)) && (checked < 0 || LastColumn(Query.GetFieldText(checked))))
            Result.Rows.push_back(std::move(row));
        // Asked after the row is stored and for dropped rows too, so stopping loses nothing
        // already read.
        if (KeepGoing && !KeepGoing()) {
            Result.Stopped = true;
            break;
        }
    }
}

// Keys 9 and 10 order as numbers, where the texts "9" and "10" would order the other way round.
int CompareResultRows(const TSearchResultRow& A, const TSearchResultRow& B, int Column)
{
    const size_t column = size_t(Column);
    const int32_t keyA = column < A.SortKeys.size() ? A.SortKeys[column] : -1;
    if (keyA >= 0) {
        const int32_t keyB = column < B.SortKeys.size() ? B.SortKeys[column] : -1;
        return keyA < keyB ? -1 : (keyA > keyB ? 1 : 0);
    }
    return A.Cells.value(Column).compare(B.Cells.value(Column), Qt::CaseInsensitive);
}

TSearchResultModel::TSearchResultModel(QObject* Parent) : QAbstractTableModel(Parent) {}

// FOrder must hold each row index exactly once, so it is rebuilt with the rows, inside the reset
// that tells attached views to read everything again.
void TSearchResultModel::SetResult(TSearchResult Result)
{
    beginResetModel();
    FResult = std::move(Result);
    FOrder.resize(FResult.Rows.size());
    std::iota(FOrder.begin(), FOrder.end(), 0);
    FSortColumn = 0;
    FSortOrder = Qt::AscendingOrder;
    endResetModel();
}

void TSearchResultModel::Clear() { SetResult({}); }

// The pointer leads into FResult: sorting leaves it valid because only FOrder moves, but SetResult
// and Clear do not.
const TSearchResultRow* TSearchResultModel::RowAt(int Position) const
{
    if (Position < 0 || size_t(Position) >= FOrder.size())
        return nullptr;
    return &FResult.Rows[size_t(FOrder[size_t(Position)])];
}

void TSearchResultModel::SortByColumn(int Column, Qt::SortOrder Order)
{
    beginResetModel();
    // Each sort starts from the order found, so with the stable sort equal rows keep that order in
    // both directions, whatever was sorted before.
    std::iota(FOrder.begin(), FOrder.end(), 0);
    if (Column >= 1 && Column <= FResult.Columns.size()) {
        FSortColumn = Column;
        FSortOrder = Order;
        const int column = Column - 1;
        std::stable_sort(FOrder.begin(), FOrder.end(), [&](int a, int b) {
            const int order = CompareResultRows(FResult.Rows[size_t(a)], FResult.Rows[size_t(b)], column);
            return Order == Qt::AscendingOrder ? order < 0 : order > 0;
        });
    } else {
        FSortColumn = 0;
        FSortOrder = Qt::AscendingOrder;
    }
    endResetModel();
}

// Repeated clicks on column 3 give ascending, descending, then ascending again.
void TSearchResultModel::HeaderClicked(int Column)
{
    if (Column <= 0) {
        SortByColumn(0, Qt::AscendingOrder);
        return;
    }
    const bool again = Column == FSortColumn;
    SortByColumn(Column, again && FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The sort column's shade wins over the row stripes: on white it is 247, odd positions elsewhere
// are 251 and the rest 255.
QColor TSearchResultModel::CellColor(int Position, int Column) const
{
    if (FSortColumn > 0 && Column == FSortColumn)
        return darker(FWindowColor, 8);
    if (Position % 2 == 1)
        return darker(FWindowColor, 4);
    return FWindowColor;
}

int TSearchResultModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FOrder.size());
}

int TSearchResultModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FResult.Columns.size()) + 1;
}

QVariant TSearchResultModel::data(const QModelIndex& Index, int Role) const
{
    const TSearchResultRow* row = RowAt(Index.row());
    if (!row)
        return {};
    // The number comes from the shown position, so it still counts 1, 2, 3 after a sort.
    if (Role == Qt::DisplayRole)
        return Index.column() == 0 ? QString::number(Index.row() + 1) : row->Cells.value(Index.column() - 1);
    if (Role == Qt::BackgroundRole)
        return QBrush(CellColor(Index.row(), Index.column()));
    return {};
}

QVariant TSearchResultModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || (Role != Qt::DisplayRole && Role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Section == 0)
        return QStringLiteral("Num");
    return FResult.Columns.value(Section - 1);
}
