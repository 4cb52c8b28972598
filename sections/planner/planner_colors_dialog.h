// TfrmPlannerColors ("Customize Planner"): the modal dialog in which the
// user sets the eight grid colours and the fifteen event types of the
// planner shown, working on the year planner control itself. The caller
// gives the control, fills the dialog from it (LoadFromPlanner) and runs
// it; "Apply", "OK" and, while "Auto apply changes" is ticked, every grid
// colour choice write the dialog's values into the control, and the caller
// stores them after OK only (Cancel undoes nothing applied on screen).
//
// The fifteen name edits are the dialog's store of the types: a type's
// name is the edit's text, its back and text colours the edit's (shown as
// its background and text, so each edit previews its type). The defaults
// buttons read and write the user's planner defaults (the data module's
// options, saved with its settings in section "App") and offer the
// application's. A loading flag keeps the pickers' change handlers quiet
// while the dialog sets them itself.
#pragma once

#include "foundation/controls/palette.h"
#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TColorChoiceButton;
class TYearPlanner;
struct TAppOptions;

// The user's (or the application's) planner defaults as the dialog uses
// them: the grid colours in picker order (even month, odd month,
// background, month border, weekend, weekend font, month headings, day
// headings) and the fifteen types.
struct TPlannerColorDefaults {
    std::array<TColor, 8> Grid{};
    struct TType {
        QString Name;
        TColor BackColor = 0;
        TColor FontColor = 0;
    };
    std::array<TType, 15> Types{};
};
TPlannerColorDefaults PlannerColorDefaultsOf(const TAppOptions& Options);
void StorePlannerGridDefaults(TAppOptions& Options, const std::array<TColor, 8>& Grid);
void StorePlannerTypeDefaults(TAppOptions& Options, const std::array<TPlannerColorDefaults::TType, 15>& Types);
// What "Reset to application defaults" sets.
TPlannerColorDefaults ApplicationPlannerColorDefaults();

class TfrmPlannerColors : public TWinMagnetForm {
public:
    explicit TfrmPlannerColors(QWidget* Owner = nullptr);

    // The control the dialog works on; not owned. Null: fill and apply do nothing.
    TYearPlanner* Planner = nullptr;
    void LoadFromPlanner();
    void ApplyToPlanner();
    // Modal; True after OK. While a presenter is set (tests, the driver) the
    // dialog is shown and handed to it instead, and its answer counts.
    bool Run();
    using TPresenter = std::function<void(TfrmPlannerColors& Dialog)>;
    static void SetPresenter(TPresenter Presenter);

    // ---- The controls, by their form names. Pickers 1 .. 15 the types'
    // back colours, 16 .. 30 their text colours, 31 .. 38 the grid colours.
    QTabWidget* PageControl1 = nullptr;
    std::array<TColorChoiceButton*, 39> ColorPickerButtons{};
    std::array<QLineEdit*, 16> Edits{};  // Edit1 .. Edit15
    QCheckBox* TeCheckBox1 = nullptr;    // "Auto apply changes"
    QPushButton *velmButton4 = nullptr, *TeButton4 = nullptr, *velmButton1 = nullptr;  // the colours tab's
    QPushButton *velmButton5 = nullptr, *velmButton2 = nullptr, *velmButton3 = nullptr;  // the types tab's
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnApply = nullptr;

    // The colour a picker shows; an edit's type values.
    TColor PickerColor(int Number) const;
    TColor EditBackColor(int Number) const;
    TColor EditFontColor(int Number) const;

    // ---- What the user does.
    void ChoosePickerColor(int Number, TColor Colour);  // a palette choice
    void PickerClick(int Number);                       // the colour dialog
    void OKClick();
    void ApplyClick();
    void CancelClick();
    void ResetGridToApplicationDefaults();
    void ResetGridToMyDefaults();
    void SaveGridAsMyDefaults();
    void ResetTypesToApplicationDefaults();
    void ResetTypesToMyDefaults();
    void SaveTypesAsMyDefaults();

private:
    void buildColorsTab(QWidget* Page);
    void buildTypesTab(QWidget* Page);
    TColorChoiceButton* makePicker(QWidget* Parent, int Number, const QString& Hint);
    void pickerChanged(int Number);
    void setEditType(int Number, const QString& Name, TColor Back, TColor Font);
    void setGrid(const std::array<TColor, 8>& Grid);
    void setTypes(const std::array<TPlannerColorDefaults::TType, 15>& Types);
    bool confirm(const QString& Question, const QString& Button);
    bool FLoading = false;
    bool FAccepted = false;
};
