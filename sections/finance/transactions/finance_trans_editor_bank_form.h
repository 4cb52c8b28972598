// TFinanceTransEditorBankForm: the window in which one bank transaction is
// added or edited ("Add/Edit Bank Transactions"), registered for the data
// module's "Add New Bank Transactions" and "Edit Transaction" commands under
// "TFinanceTransEditorBankForm". It is a member of the transaction editors'
// frame (trans_editor_frame.h), which gives the reference, folder, flag,
// colour and contact controls, the grid's handling, the first validation
// steps, the common save frame, the close question and the placement; this
// window adds the transaction date, the bank (a contact, with the recent
// banks of "BankNames.txt" in its drop-down) and the nine grid columns of
// the deposit and withdrawal lines (TBankLinesModel).
//
// The line rules are bank_lines.h, the recent banks recent_banks.h and the
// loading and the all-or-nothing save bank_save_plan.h; the window only
// shows and collects. Main thread only.
#pragma once

#include "sections/finance/transactions/bank_lines.h"
#include "sections/finance/transactions/bank_save_plan.h"
#include "sections/finance/transactions/recent_banks.h"
#include "sections/finance/transactions/trans_editor_frame.h"

#include <QStringList>

#include <vector>

class QGroupBox;
class QToolBar;
class TTaskDateBox;

// The grid columns of the bank lines.
enum TBankColumn : int {
    bcNum,
    bcType,
    bcCategory,
    bcResourceId,    // hidden
    bcResourceName,  // hidden
    bcPayee,
    bcDescription,
    bcDeposit,
    bcWithdrawal,
    kBankColumnCount
};

// The bank lines as the grid shows them; edits in place go to OnEdited.
class TBankLinesModel : public TTransLinesModel {
public:
    explicit TBankLinesModel(QObject* Parent = nullptr);

    std::vector<TBankLineData>& Lines() { return FLines; }
    const std::vector<TBankLineData>& Lines() const { return FLines; }
    void SetLines(std::vector<TBankLineData> Lines);
    void Append(const TBankLineData& Line);
    QString CellText(int Row, int Column) const override;
    static QString ColumnCaption(int Column);
    static bool ColumnEditable(int Column);

protected:
    int LineCount() const override { return int(FLines.size()); }
    QString ColumnTitle(int Column) const override { return ColumnCaption(Column); }
    bool ColumnTakesEdits(int Column) const override { return ColumnEditable(Column); }
    bool ColumnHasIcon(int Column) const override;
    bool ColumnShaded(int Column) const override { return Column == bcNum; }
    bool ColumnRightAligned(int Column) const override;

private:
    std::vector<TBankLineData> FLines;
};

class TFinanceTransEditorBankForm : public TTransEditorFrame {
public:
    explicit TFinanceTransEditorBankForm(QWidget* Owner = nullptr);
    ~TFinanceTransEditorBankForm() override;

    // ---- TItemEditor: any row of the shown transaction.
    bool HoldsRecord(int Id) const override;

    // ---- The operations.
    void LoadTransaction() override;
    void InitNewTransaction() override;

    // ---- The commands beyond the frame's, as the user gives them.
    // An in-place edit of a line ending with Text (Payee, Description,
    // Deposit, Withdrawal).
    void EditLineCell(int Row, int Column, const QString& Text);
    // A recent bank's item chosen: the bank of ContactId.
    void ChooseRecentBank(int ContactId);
    // The payee chooser's answer for the focused line (its row must exist).
    bool SetChosenPayee(int ContactId);
    // A line type or category chosen from its menu for the focused line.
    void ChooseLineType(int TypeId, const QString& Name);
    void ChooseLineCategory(int CategoryId, const QString& Name);
    // The menus as they open (built afresh each time).
    void FillBankMenu(QMenu& Menu);
    void FillTypeMenu(QMenu& Menu);
    void FillCategoryMenu(QMenu& Menu);

    // The entries of "BankNames.txt" as read at creation and added to
    // since, and the banks the drop-down offers now.
    QStringList RecentBankEntries;
    std::vector<TRecentBank> RecentBanks() const;

    TBankLinesModel* LinesModel() const { return FModel; }
    // What would be saved now.
    TBankHeader HeaderValues() const;

    // ---- Controls, by their form names.
    TTaskDateBox* edTransDate = nullptr;
    QToolButton* SpTBXSubmenuItem1 = nullptr;  // the bank drop-down
    QMenu* BankMenu = nullptr;
    QGroupBox *gbTransactionInfo = nullptr, *gbCustomText = nullptr;
    QToolBar *tbTypeCategory = nullptr, *tbResource = nullptr;

protected:
    int LineCount() const override;
    bool LineDeleted(int Row) const override;
    int LineStoredId(int Row) const override;
    bool LineHasContentAt(int Row) const override;
    void AppendLine() override;
    void MarkLineDeleted(int Row) override;
    int CellClickMessage(const QModelIndex& Cell, bool OnIcon) const override;
    void HandleGridMessage(int Message, const QModelIndex& Cell) override;
    TSaveResult WriteRows() override;
    void RowsSaved(const TSaveResult& Result) override;
    void ContactChosen(int ContactId) override;
    void ContactCaptionShown(const QString& Caption) override;
    void showEvent(QShowEvent* Event) override;

private:
    void buildBankHeader();
    void applyHeaderColour();
    void openPayeeChooser();

    TBankLinesModel* FModel = nullptr;
    int FLastTypeId = 0;
    int FLastCategoryId = 0;
};

// Registers the editor under "TFinanceTransEditorBankForm"; the finance
// window's registration does it at start.
void RegisterFinanceBankEditor();
// The open bank editors, oldest first.
QList<TFinanceTransEditorBankForm*> OpenFinanceBankEditors();
