// The finance window's transaction list as a plain model: one node
// (TFinanceListNode) per FinanceTrans row of the open ledger in date order,
// under group rows when the list is grouped by one of its first 21
// columns, with the running balances of every row, the window's totals and
// the totals strip. Loading takes the rows as read (in the statement's
// order) and does the rest in one pass: each row's group is found by the
// key it was made with (so rows of the same amount share one group however
// the group's shown sum grows), sums are kept in extended precision, and a
// group row carries the sums of its rows and the integer mean of their
// non-zero importances. The names of flags, resources, contacts and types
// are asked through TFinanceLookups when a cell is first shown (and, while
// grouping by a resource or contact, during the load) and kept in the node.
//
// The model answers Qt's roles for the list (texts with their trailing
// blank, the flag picture, alignment, the alert colour of negative
// amounts, bold group rows, row colours) and kItemIdRole with the row's id
// (-2 for a group row); kStaticTextRole carries a group row's
// "n transactions". Main thread only.
#pragma once

#include "sections/finance/transactions/ledger_rules.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QLocale>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

inline constexpr int kFinanceColumnCount = 29;
// Columns 0 .. 20 can be grouped by.
inline constexpr int kFinanceGroupableColumns = 21;
inline constexpr int kFinanceImportanceColumn = 10;
inline constexpr int kFinanceGroupRowId = -2;

struct TFinanceColumnInfo {
    const char* Caption;
    bool Visible;
    Qt::Alignment Alignment;
    int Width;
};
const TFinanceColumnInfo& FinanceColumnInfo(int Column);

struct TFinanceListNode {
    QString FlagName;
    int FlagImageIndex = -1;
    int FlagId = 0;
    int Id = 0;
    int FolderId = 0;
    int FinanceType = 0;
    int TransLineNum = 0;  // a line of a transaction of several lines: 1, 2, ...
    int ResourceId = 0;
    QString ResourceName;
    bool ResourceNameLoaded = false;
    int ContactId = 0;
    QString ContactName;
    bool ContactNameLoaded = false;
    QString Description;
    QString ItemReference;
    int TransType = 0;
    long double Gross = 0, Tax = 0, Net = 0;
    double TransDate = 0;
    QString TransactionRef;
    std::array<QString, 3> CustomText;
    std::array<double, 3> CustomDate{};
    std::array<long double, 3> CustomAmount{};
    long double Quantity = 0;
    int BackColor = 0;
    int Importance = 0;
    long double GrossBalance = 0, TaxBalance = 0, NetBalance = 0;
    long double UnitCost = 0;
    int ImportanceSum = 0, ImportanceCount = 0;
    // Read for the category choice; not a column.
    int TransCategory = 0;
    // The type name of column 20, looked up once.
    QString TypeName;
    bool TypeNameLoaded = false;

    // The tree: a group row holds its rows; the key it was made with.
    TFinanceListNode* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TFinanceListNode>> Children;
    QString GroupKey;
    long double GroupValue = 0;  // the amount an amount column's group was made with

    bool IsGroup() const { return Id == kFinanceGroupRowId; }
};

// Rows read in date order put in the order of entry within one date: the
// lines of one transaction (one reference, ledger kind and folder, line
// numbers from 1) by their line number, the transactions of one day in the
// order they were saved (the first id each wrote), single rows by their id.
void OrderRowsAsEntered(std::vector<std::unique_ptr<TFinanceListNode>>& Rows);

// The names the list shows for ids (empty for an id without a record).
struct TFinanceLookups {
    std::function<QString(int FlagId)> FlagName;
    std::function<int(int FlagId)> FlagImage;
    std::function<QIcon(int ImageIndex)> FlagIcon;
    std::function<QString(int ResourceId)> ResourceName;
    std::function<QString(int ContactId)> ContactName;
    std::function<QString(int TransType)> TypeName;
};

struct TFinanceTotals {
    int Count = 0;
    long double Gross = 0, Tax = 0, Net = 0;
    std::array<long double, 3> Amounts{};
    // The totals strip: Net, Tax, Gross, or Deposits, Withdrawals, Balance.
    std::array<long double, 3> Strip{};
    int StripCount = 0;
};

class TFinanceListModel : public QAbstractItemModel {
public:
    explicit TFinanceListModel(QObject* Parent = nullptr);
    ~TFinanceListModel() override;

    TFinanceLookups Lookups;
    QLocale Locale;

    // Replaces the list with Rows (in their load order), grouped by
    // GroupColumn (-1 none), the totals strip as Kind's.
    void Load(std::vector<std::unique_ptr<TFinanceListNode>> Rows, int GroupColumn, TLedgerKind Kind);
    void Clear();
    // Group rows stay ascending by their key; the rows (inside their
    // groups) follow Column and the direction. Stable: rows that compare
    // equal keep their load order.
    void Sort(int Column, bool Ascending);

    int GroupColumn() const { return FGroupColumn; }
    const TFinanceTotals& Totals() const { return FTotals; }
    // Rows loaded (group rows not counted).
    int RowsLoaded() const { return FTotals.Count; }
    int TopCount() const { return int(FTop.size()); }
    TFinanceListNode* TopAt(int Row) const;
    TFinanceListNode* NodeOf(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TFinanceListNode* Node, int Column = 0) const;
    // Every node in list order (a group row, then its rows), and the place
    // of a node in it.
    const std::vector<TFinanceListNode*>& NodesInOrder() const { return FInOrder; }
    int OrderOf(const TFinanceListNode* Node) const;

    // The group key of Row for Column (without the trailing blank).
    QString GroupKeyOf(TFinanceListNode& Row, int Column) const;
    // Whether the list shows Column for Node.
    bool ShowsCell(const TFinanceListNode& Node, int Column) const;
    // The shown text of the cell (with its trailing blank; empty for a cell
    // the row does not show).
    QString CellText(TFinanceListNode& Node, int Column) const;
    // The value of Column without the blank, whether shown or not.
    QString ValueText(TFinanceListNode& Node, int Column) const;
    // "1 transaction" / "n transactions" for a group row, else empty.
    QString StaticText(const TFinanceListNode& Node) const;
    // The amount of an amount column, and whether the column is one drawn
    // in the alert colour below 0.
    static bool IsAlertColumn(int Column);
    static long double AmountOf(const TFinanceListNode& Node, int Column);
    // -1, 0 or 1 by the list's comparison of Column.
    int Compare(TFinanceListNode& A, TFinanceListNode& B, int Column) const;

    // QAbstractItemModel.
    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    void sort(int Column, Qt::SortOrder Order) override;
    // Whole rows with data are dragged onto the navigator (the drag names
    // the ledger kind the list holds); group rows stay.
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    // The FinanceType of the rows loaded (3, 10, 20; 0 general).
    int LedgerFinanceKind() const { return FLedgerFinanceType; }

private:
    QString flagName(TFinanceListNode& Node) const;
    QString resourceName(TFinanceListNode& Node) const;
    QString contactName(TFinanceListNode& Node) const;
    QString typeName(TFinanceListNode& Node) const;
    int compareColumn(TFinanceListNode& A, TFinanceListNode& B, int Column) const;
    void renumber();

    std::vector<std::unique_ptr<TFinanceListNode>> FTop;
    std::vector<TFinanceListNode*> FInOrder;
    int FGroupColumn = -1;
    int FLedgerFinanceType = 0;
    TFinanceTotals FTotals;
};
