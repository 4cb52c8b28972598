// TTaxRatesForm: the modal "Tax Rates" dialog in which the user keeps the
// named tax rates of the tax rates file (tax_rates.h). The data module's
// "Tax Rates" action and the editors' "Edit Tax Rates" entries open it
// through the window registry (RegisterTaxRatesDialog); it hands back only
// its result, 1 after "&Save" and 2 after "&Cancel", Esc or the close box:
// the callers read the file again when they next build their menus.
//
// The rows are read from the file when the dialog is made and shown by
// FillRatesList; a rate cell shows the rate as the file writes it with "%".
// A save that cannot write the file says so as an Error and the dialog
// stays open with its rows.
#pragma once

#include "app/sections/item_editor.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/finance/resources/tax_rates.h"

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TvelmPanel;

class TTaxRatesForm : public TWinMagnetForm, public TTaxRatesDialog {
public:
    // Reads the rates of the file at FilePath (the defaults without one).
    explicit TTaxRatesForm(const QString& FilePath, QWidget* Owner = nullptr);

    // ---- TTaxRatesDialog.
    // Shows a row per rate, focuses the first and shows the buttons the
    // signed-in user's rights allow.
    void FillRatesList() override;

    // The rows as they stand, in list order.
    std::vector<TTaxRate> Rates() const;
    // The row of the focused item, -1 when none.
    int FocusedRow() const;
    void FocusRow(int Row);

    // The commands, by their buttons.
    void AddClick();
    void RenameClick();
    void DeleteClick();
    void MoveClick(bool Up);
    void HelpClick();
    // Writes the file and closes with 1; False (the dialog open) when the
    // file could not be written.
    bool SaveClick();
    // Cancel, Esc and the close box: result 2.
    void reject() override;

    const QString FilePath;
    TvelmPanel* HdrHlpPanel;
    QLabel *HdrHlpImage, *HdrHlpTitle, *HdrHlpText;
    QTreeWidget* vstFlags;
    QPushButton *TeButton3, *TeButton4, *TeButton5, *TeButton7, *TeButton8, *TeButton6;
    QPushButton *ButtonHelp, *TeButton1, *TeButton2;

private:
    QTreeWidgetItem* addRow(const TTaxRate& Rate);
    void showRate(QTreeWidgetItem* Item, int Rate);
    void cellEdited(QTreeWidgetItem* Item, int Column);
    void recolourRows();
    void updateButtons();

    QStringList FLines;
    bool FShowing = false;
};

// Registers the dialog as the window "TTaxRatesForm" over the data module's
// tax rates file; once at start.
void RegisterTaxRatesDialog();
