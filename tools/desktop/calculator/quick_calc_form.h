// The "Expression Calculator" window: an expression edit, its Calculate,
// Clear and Insert buttons, the result field with Put and Copy. The
// calculation and the commands' rules are TQuickCalc's (quick_calc.h); the
// window shows its result and marks an error text in the warning colour.
//
// The data module's "Expression Calculator" command (F7) makes the window
// through the tool-window registry under "TQuickCalcForm", once, and shows
// it again on later calls. It stays on top of other windows, keeps one
// height and is at least 450 pixels wide. Its place and width live in the
// section "QuickCalcForm" of the settings file, read when it is made and
// written when it closes.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/desktop/calculator/quick_calc.h"

#include <QString>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class TvelmPanel;

class TQuickCalcForm : public TWinMagnetForm {
public:
    explicit TQuickCalcForm(const QString& SettingsFile, QWidget* Owner = nullptr);
    // A window still open when it goes (the program ends) keeps its
    // settings as a closed one does.
    ~TQuickCalcForm() override;

    TvelmPanel* PanelHeader;
    QLabel* HeaderTitle;
    QLabel* HeaderText;
    QGroupBox* CalculateGroup;
    QLineEdit* edSource;
    QCheckBox* cbImmediate;
    QPushButton* btnCalculate;
    QPushButton* btnClear;
    QPushButton* btnInsert;
    QMenu* InsertMenu;
    QAction* actInsertPi;
    QAction* actLastResult;
    QAction* actCancel;
    QGroupBox* ResultGroup;
    QLineEdit* edResult;
    QPushButton* btnPut;
    QPushButton* btnCopy;
    QPushButton* btnHelp;
    QPushButton* btnClose;

    // The expression into the result field (TQuickCalc::Calculate).
    void Calculate();
    // "&Put" and "Last Result": the result replaces the expression unless
    // the result field holds an error.
    void PutResult();
    // A function entry or "pi" chosen from the Insert menu.
    void InsertItem(const QString& Entry);
    // "&Copy": the result field's text on the clipboard.
    void CopyResult();
    // Whether the result field holds an error text (or nothing yet).
    bool ErrorMark() const { return calc_.ErrorMark(); }
    void LoadSettings();
    void SaveSettings();

protected:
    // Every way of closing (the buttons, the title bar, Escape) ends here.
    void done(int Result) override;

private:
    void showResult();

    QString settingsFile_;
    TQuickCalc calc_;
};

// Registers "TQuickCalcForm" with the tool-window registry, on the
// program's settings file.
void RegisterQuickCalcWindow();
