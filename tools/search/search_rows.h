// The rows of the search window's result grid: what a field search, a body
// search or a query of the SQL tab found, read from the data front into
// plain rows, and the table model the grid shows them through (its "Num"
// column, its sorting by keys or by text, its shading). Plain code apart
// from the model, so the searches and search_probe fill it without a window.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TVelmDBQuery;

inline constexpr int kMaxResultColumns = 200;
// Cells of this many characters or more stay empty.
inline constexpr int kMaxCellLength = 128;

struct TSearchResultRow {
    int32_t Id = -1;      // the record's id; -1 when the result has no "id" column
    uint8_t Filled = 0;   // 1 for every row a search adds ("Go to Record" needs it)
    std::vector<int32_t> SortKeys;  // per result column; -1: sort by the text
    QStringList Cells;
};

struct TSearchResult {
    QStringList Columns;
    std::vector<TSearchResultRow> Rows;
    bool Stopped = false;  // the search was stopped before the end
};

// Asked after each row read; False stops the reading (the rows so far stay).
using TKeepGoing = std::function<bool()>;

// The cell text of a value: the value when shorter than 128 characters.
QString ResultCellText(const QString& Value);
// A cell's text as a whole number, -1 when it is none.
int32_t WholeNumberKey(const QString& Text);

// Reads the open query's rows into Result (its columns replaced): the first
// 200 columns, Id from a column named exactly "id", sort keys of the
// numeric, Boolean and date columns (by the data front's type, on both back
// ends) (their text as a whole
// number). Visible, when set, drops rows whose Id it refuses. LastColumn,
// when set, takes the result's last column out of the grid and drops the
// rows whose value there it refuses.
void ReadSearchResult(TVelmDBQuery& Query, TSearchResult& Result, const TKeepGoing& KeepGoing = {},
                      const std::function<bool(int32_t Id)>& Visible = {},
                      const std::function<bool(const QString& Value)>& LastColumn = {});

// The order of two rows by result column Column (0-based): by their keys
// as numbers when the first row's key is not negative, else by their cells
// as text without regard to case. Negative, 0 or positive.
int CompareResultRows(const TSearchResultRow& A, const TSearchResultRow& B, int Column);

// The grid's model: column 0 "Num" (the shown position plus 1), then the
// result's columns. Sorting keeps the rows and reorders the view of them.
class TSearchResultModel : public QAbstractTableModel {
public:
    explicit TSearchResultModel(QObject* Parent = nullptr);

    // Replaces the rows and columns; the sort is removed.
    void SetResult(TSearchResult Result);
    const TSearchResult& Result() const { return FResult; }
    void Clear();
    // The row shown at Position.
    const TSearchResultRow* RowAt(int Position) const;

    // Sorts by grid column Column (1 = the first result column); 0 or less
    // removes the sort (the rows in the order found).
    void SortByColumn(int Column, Qt::SortOrder Order);
    // The grid column sorted by, 0 when none.
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }
    // A click on a header: on "Num" the sort goes, on another column it
    // sorts ascending, and a second click on the same column reverses.
    void HeaderClicked(int Column);

    // The palette's window colour the shading darkens.
    void SetWindowColor(const QColor& Color) { FWindowColor = Color; }
    // The shade of a cell: darkened by 8 per channel in the sort column,
    // else by 4 on rows of odd position, else the window colour.
    QColor CellColor(int Position, int Column) const;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    TSearchResult FResult;
    std::vector<int> FOrder;  // shown position -> row
    int FSortColumn = 0;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    QColor FWindowColor = Qt::white;
};
