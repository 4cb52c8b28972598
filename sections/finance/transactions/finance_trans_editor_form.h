// TFinanceTransEditorForm: the window in which one sales or one purchase
// transaction is added or edited ("Add/Edit Transaction" until the opener
// names the kind), registered for the data module's finance add and edit
// commands under "TFinanceTransEditorForm". It is a member of the
// transaction editors' frame (trans_editor_frame.h), which gives the
// reference, folder, flag, colour and contact controls, the line grid's
// handling, the first validation steps, the common save frame, the close
// question and the placement; this window adds the dates, the despatch and
// payment details, the contact's address tabs, the thirteen grid columns of
// its lines (TSalesLinesModel) and the totals.
//
// The line rules are sales_lines.h and the loading and the all-or-nothing
// save sales_save_plan.h; the window only shows and collects. The kind is
// 0 until the opener sets 10 (sale) or 20 (purchase); a save refuses any
// other. Main thread only.
#pragma once

#include "sections/finance/transactions/sales_lines.h"
#include "sections/finance/transactions/sales_save_plan.h"
#include "sections/finance/transactions/trans_editor_frame.h"

#include <QStringList>

#include <functional>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class TTaskDateBox;
class TvelmTabset;

// The grid columns of the sales and purchase lines.
enum TSalesColumn : int {
    scNum,
    scType,
    scCategory,
    scResourceId,
    scName,
    scDescription,
    scQty,
    scUnitCost,
    scTaxPercent,
    scNet,
    scTax,
    scGross,
    scColor,
    kSalesColumnCount
};

// The lines as the grid shows them; edits in place go to OnEdited.
class TSalesLinesModel : public TTransLinesModel {
public:
    explicit TSalesLinesModel(QObject* Parent = nullptr);

    std::vector<TSalesLineData>& Lines() { return FLines; }
    const std::vector<TSalesLineData>& Lines() const { return FLines; }
    void SetLines(std::vector<TSalesLineData> Lines);
    void Append(const TSalesLineData& Line);
    QString CellText(int Row, int Column) const override;
    static QString ColumnCaption(int Column);
    static bool ColumnEditable(int Column);

protected:
    int LineCount() const override { return int(FLines.size()); }
    QString ColumnTitle(int Column) const override { return ColumnCaption(Column); }
    bool ColumnTakesEdits(int Column) const override { return ColumnEditable(Column); }
    bool ColumnHasIcon(int Column) const override;
    bool ColumnShaded(int Column) const override;
    bool ColumnRightAligned(int Column) const override;

private:
    std::vector<TSalesLineData> FLines;
};

class TFinanceTransEditorForm : public TTransEditorFrame {
public:
    explicit TFinanceTransEditorForm(QWidget* Owner = nullptr);
    ~TFinanceTransEditorForm() override;

    // 10 sale, 20 purchase; 0 until the opener sets it.
    int FinanceType = 0;

    // ---- TItemEditor: the kind before the preparation, the look after.
    void SetTransactionKind(const TTransactionLook& Look) override;
    void ApplyTransactionLook(const TTransactionLook& Look) override;

    // ---- The operations.
    void LoadTransaction() override;
    void InitNewTransaction() override;
    // The totals of the lines that are not deleted, and the outstanding
    // amount; after every change of lines, the amount paid or the status.
    void UpdateTotals();
    // What the three list files give ("Despatch Methods.txt", "Payment
    // Methods.txt", "Tax Rates.txt" of the Defaults folder).
    QStringList DespatchMethods, PaymentMethods, TaxRates;

    // ---- The commands beyond the frame's, as the user gives them.
    void ChooseDespatchMethod(const QString& Text);
    void ChoosePaymentMethod(const QString& Text);
    // 0 "Not Paid", 1 "Paid in Full", 2 "Partially Paid".
    void ChoosePaymentStatus(int Status);
    void SelectAddressTab(int Index);
    // An in-place edit of a line ending with Text (the columns Resource ID,
    // Description, Qty and Unit Cost).
    void EditLineCell(int Row, int Column, const QString& Text);
    // The resource chooser's answer for the focused line.
    bool SetChosenResource(int ResourceId);
    // The tax rate menu's rate line (as its caption) for the focused line.
    void ChooseTaxRateLine(const QString& Line);
    // A line type or category chosen from its menu for the focused line.
    void ChooseLineType(int TypeId, const QString& Name);
    void ChooseLineCategory(int CategoryId, const QString& Name);
    // The menus as they open (built afresh each time).
    void FillTaxRateMenu(QMenu& Menu);
    void FillTypeMenu(QMenu& Menu);
    void FillCategoryMenu(QMenu& Menu);

    TSalesLinesModel* LinesModel() const { return FModel; }
    // What would be saved now.
    TSalesHeader HeaderValues() const;
    TSalesTotals Totals() const;

    // ---- Controls, by their form names.
    QLabel *ImageGeneral = nullptr, *ImageSale = nullptr, *ImagePurchase = nullptr;
    QLabel* smiTransKind = nullptr;
    TTaskDateBox *edTransDate = nullptr, *edCustomDate1 = nullptr;
    QToolButton *smiDespatchMethod = nullptr, *smiPaymentMethod = nullptr, *smiPaymentStatus = nullptr;
    QDoubleSpinBox* edAmountPaid = nullptr;
    QLineEdit *edAmountOutstanding = nullptr, *edPaymentReference = nullptr;
    QLineEdit *edTotalOrderCost = nullptr, *edTotalTax = nullptr, *edOrderTotal = nullptr;
    TvelmTabset* AddressTabs = nullptr;
    QPlainTextEdit* edContactAddress = nullptr;

protected:
    int LineCount() const override;
    bool LineDeleted(int Row) const override;
    int LineStoredId(int Row) const override;
    bool LineHasContentAt(int Row) const override;
    void AppendLine() override;
    void MarkLineDeleted(int Row) override;
    void LinesDeleted() override { UpdateTotals(); }
    int CellClickMessage(const QModelIndex& Cell, bool OnIcon) const override;
    void HandleGridMessage(int Message, const QModelIndex& Cell) override;
    TSaveResult WriteRows() override;
    void RowsSaved(const TSaveResult& Result) override;
    void ContactChosen(int ContactId) override;
    void showEvent(QShowEvent* Event) override;

private:
    void buildSalesHeader();
    void buildTotals();
    void readLists();
    void fillMethodMenu(QMenu& Menu, const QStringList& Methods, QToolButton* Button,
                        const std::function<void(const QString&)>& Choose);
    void showAddress();
    void setMenuCaption(QToolButton* Button, const QString& Stored, const QString& Placeholder);
    void openResourceChooser();

    TSalesLinesModel* FModel = nullptr;
    int FLastTypeId = 0;
};

// Registers the editor under "TFinanceTransEditorForm"; the finance
// window's registration does it at start.
void RegisterFinanceTransEditor();
// The open sales and purchase editors, oldest first.
QList<TFinanceTransEditorForm*> OpenFinanceTransEditors();
