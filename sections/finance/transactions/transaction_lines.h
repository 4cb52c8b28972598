// The lines list of the finance record card ("&Transactions"): the rows of
// the selected transaction's reference, chosen by the kind of the selected
// row (a general row lists the general rows of its reference, itself
// included; a sales header its sales lines; a purchase header its purchase
// lines; a bank line every row of its reference), each with its type and
// category names, its resource, the quantity as a whole number and the
// unit cost and tax percent derived from its amounts. The statement binds
// the reference, so no text of a row reaches SQL. TTransLinesListModel shows
// them in fifteen columns (11 .. 14 hidden until the user shows them) in
// the order read; it has no sorting of its own. Main thread only.
#pragma once

#include "sections/finance/transactions/transaction_statement.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class TVelmDB;

struct TTransLineNode {
    int Id = 0;
    int TransType = 0;
    QString TypeName;
    int TransCategory = 0;
    QString CategoryName;
    int ResourceId = 0;
    QString ResourceSerial;
    QString ResourceName;
    QString Description;
    QString ItemReference;
    int Quantity = 0;
    double UnitCost = 0, TaxPercent = 0, Net = 0, Tax = 0, Gross = 0;
    double TransDate = 0;
};

inline constexpr int kTransLineColumnCount = 15;
// The columns shown until the user chooses otherwise (0 .. 10).
inline constexpr int kTransLineShownColumns = 11;

// What the lines refer to (empty for an id not above 0 or without a row).
struct TTransLineLookups {
    std::function<QString(int TypeId)> TypeName;
    std::function<QString(int CategoryId)> CategoryName;
    // The resource's Caption, SerialNum and Customvalue1; False without one.
    std::function<bool(int ResourceId, QString& Caption, QString& Serial, double& UnitCost)> Resource;
};

// The statement of the lines of Reference for the selected row's kind
// (0 general: FinanceType 0 or empty; 10: 1; 20: 2; any other: every row),
// the reference bound.
TTransactionStatement TransactionLinesStatement(const QString& Reference, int FinanceType);

// Reads the lines of Reference for FinanceType; the engine's errors reach
// the caller.
std::vector<TTransLineNode> LoadTransactionLines(TVelmDB& Db, const QString& Reference, int FinanceType,
                                                 const TTransLineLookups& Lookups);

class TTransLinesListModel : public QAbstractTableModel {
public:
    explicit TTransLinesListModel(QObject* Parent = nullptr) : QAbstractTableModel(Parent) {}

    QLocale Locale;
    void SetLines(std::vector<TTransLineNode> Lines);
    void Clear() { SetLines({}); }
    const std::vector<TTransLineNode>& Lines() const { return FLines; }
    // The text of a cell as the list shows it (no trailing blank).
    QString CellText(const TTransLineNode& Line, int Column) const;
    static QString Caption(int Column);

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    std::vector<TTransLineNode> FLines;
};
