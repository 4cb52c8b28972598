// TFinanceTransEditorGeneralForm: the window in which one general
// transaction is added or edited ("Add/Edit General Transaction"),
// registered for the data module's "Add New Transaction", "Add Linked
// Transaction" and "Edit Transaction" commands under
// "TFinanceTransEditorGeneralForm". It is a member of the transaction
// editors' frame (trans_editor_frame.h), which gives the reference, folder,
// flag, colour and contact controls, the first validation step, the common
// save frame (with the link a linked transaction adds), the close question
// and the placement; this window has no line grid and adds the type, the
// transaction's texts, dates and amounts, the custom dates, texts and
// amounts, and the resource with its commands.
//
// The amount rules are general_amounts.h and the loading and saving
// general_save_plan.h; the window only shows and collects. Main thread only.
#pragma once

#include "sections/finance/transactions/general_amounts.h"
#include "sections/finance/transactions/general_save_plan.h"
#include "sections/finance/transactions/trans_editor_frame.h"

#include <array>

class QGroupBox;
class QSpinBox;
class TTaskDateBox;
class TvelmTabset;

class TFinanceTransEditorGeneralForm : public TTransEditorFrame {
public:
    explicit TFinanceTransEditorGeneralForm(QWidget* Owner = nullptr);
    ~TFinanceTransEditorGeneralForm() override;

    // ---- The operations.
    void LoadTransaction() override;
    void InitNewTransaction() override;

    // ---- The commands beyond the frame's, as the user gives them.
    // The user typed Text into an amount box (edQuantity, edUnitCost,
    // edNetAmount, edTaxAmount, edGrossAmount, edTaxPerc): its rule runs.
    void AmountTyped(TAmountField Field, const QString& Text);
    // A type chosen from the type menu (0: none).
    void ChooseType(int TypeId);
    void FillTypeMenu(QMenu& Menu);
    void EditTypes();
    void GenerateOtherReference();
    void ChooseResourceClick();
    // The resource chooser's answer (its row must exist).
    bool SetChosenResource(int ResourceId);
    void EditResource();
    void LocateResource();
    void ClearResource();

    int TypeId() const { return FTypeId; }
    int ResourceId() const { return FResourceId; }
    const TGeneralAmounts& Amounts() const { return FAmounts; }
    // What would be saved now.
    TGeneralRecord RecordValues() const;

    // ---- Controls, by their form names.
    TvelmTabset* TabRow = nullptr;
    QWidget* PanelDetails = nullptr;
    QToolButton *cbType = nullptr, *btnEditTypes = nullptr;
    QMenu* TypeMenu = nullptr;
    QLineEdit *edDescription = nullptr, *edItemReference = nullptr;
    QToolButton* btnGenerateOtherRef = nullptr;
    TTaskDateBox* edTransDate = nullptr;
    QLineEdit *edQuantity = nullptr, *edUnitCost = nullptr;
    QLineEdit *edNetAmount = nullptr, *edTaxAmount = nullptr, *edGrossAmount = nullptr, *edTaxPerc = nullptr;
    QSpinBox* edImportance = nullptr;
    std::array<TTaskDateBox*, 3> edCustomDates{};
    std::array<QLineEdit*, 3> edCustomTexts{};
    std::array<QLineEdit*, 3> edCustomAmounts{};
    QToolButton* cbResource = nullptr;
    QMenu* ResourceMenu = nullptr;
    QAction *actEditResource = nullptr, *actLocateResource = nullptr, *actClearResource = nullptr;

protected:
    TSaveResult WriteRows() override;
    void RowsSaved(const TSaveResult& Result) override;
    void showEvent(QShowEvent* Event) override;

private:
    void buildDetails();
    QGroupBox* buildInformation(QWidget* Parent);
    QWidget* buildCustom(QWidget* Parent);
    QGroupBox* buildContactAndResource(QWidget* Parent);
    void colourTabs();
    // The amounts shown, all but the box the user is typing in.
    void showAmounts(const QLineEdit* Typing = nullptr);
    void showType(int Id);
    void showResource(int Id);
    bool resourceRowExists(int Id) const;
    void updateResourceActions();

    TGeneralAmounts FAmounts;
    int FTypeId = 0;
    int FResourceId = 0;
};

// Registers the editor under "TFinanceTransEditorGeneralForm"; the finance
// window's registration does it at start.
void RegisterFinanceGeneralEditor();
// The open general editors, oldest first.
QList<TFinanceTransEditorGeneralForm*> OpenFinanceGeneralEditors();
