// TPageSetupForm ("Print Page Setup"): the fixed-size modal dialog in which
// the user sets the page margins (millimetres or inches) and the header and
// footer every print uses, with a live sample of each. The print preview
// opens it from "margins": LoadFrom fills it from the page settings, and on
// OK SaveTo writes them back; Cancel leaves them as they were.
#pragma once

#include "app/datamodule/print_page_settings.h"
#include "foundation/dialogs/font_dialog.h"
#include "foundation/forms/win_magnet_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

class TPageSetupForm : public TWinMagnetForm {
public:
    explicit TPageSetupForm(QWidget* Owner = nullptr);

    // Margins in whole millimetres into the four edits; each group's flag,
    // template, alignment and font into its controls and sample; the
    // samples' background SampleBackground. The unit becomes millimetres.
    void LoadFrom(const TPrintPageSettings& Settings, TColor SampleBackground);
    // The dialog's values into Settings: margins (inches converted with
    // InchesToMillimetres; a text that does not read as a number keeps the
    // margin Settings had), each group's flag, template, alignment, and the
    // font of its sample.
    void SaveTo(TPrintPageSettings& Settings) const;

    // The change handler: unit labels, margins clamped to 0..600, each
    // group's controls enabled by its check box, samples aligned and showing
    // their expanded template.
    void Changed();
    // The unit switch: the change handler, then every margin converted.
    void SwitchToInches();
    void SwitchToMillimetres();
    // Inserts placeholder Item (0 "[PageNumber]", 1 "[PageCount]", 2
    // "[CurrentDate]", 3 "[CurrentTime]", 4 "[NoteTitle]") at the caret of
    // the header's or footer's template.
    void InsertPlaceholder(bool Header, int Item);
    // The font dialog preset with that sample's font; on OK the sample
    // takes the choice. True after OK.
    bool ChooseFont(bool Header);

    // " Margins "
    QLineEdit* RzMultiEdit1;  // "Left margin"
    QLineEdit* RzMultiEdit2;  // "Right margin"
    QLineEdit* RzMultiEdit3;  // "Top margin"
    QLineEdit* RzMultiEdit4;  // "Bottom margin"
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label8;
    QLabel* Label10;
    QRadioButton* rbMillimeters;
    QRadioButton* rbInches;
    // " Header "
    QCheckBox* RzCheckBox1;
    QLineEdit* RzMultiEdit5;
    QRadioButton* RzRadioButton3;  // "Left aligned"
    QRadioButton* RzRadioButton4;  // "Centered"
    QRadioButton* RzRadioButton5;  // "Right aligned"
    QToolButton* MMButton6;        // font
    QToolButton* MMButton2;        // "Insert"
    QLabel* RzPanel5;              // sample
    // " Footer "
    QCheckBox* RzCheckBox2;
    QLineEdit* RzMultiEdit6;
    QRadioButton* RzRadioButton6;
    QRadioButton* RzRadioButton7;
    QRadioButton* RzRadioButton8;
    QToolButton* MMButton3;
    QToolButton* MMButton1;
    QLabel* RzPanel2;
    // " Options " (kept; printing does not use the choice)
    QRadioButton* RzRadioButton1;  // "Print background image/color"
    QRadioButton* RzRadioButton2;  // "Do not print the background"
    QPushButton* MMButton8;  // "&OK"
    QPushButton* MMButton9;  // "&Cancel"
    QPushButton* MMButton4;  // "Help"
    TFontDialog fd;

    // The samples' fonts and colours.
    QFont HeaderFont() const { return RzPanel5Font(true); }
    QFont FooterFont() const { return RzPanel5Font(false); }
    TColor HeaderColor() const { return headerColor_; }
    TColor FooterColor() const { return footerColor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Group;
    QFont RzPanel5Font(bool Header) const;
    void setSampleFont(bool Header, const QFont& Font, TColor Color);
    QLineEdit* margin(int Index) const;

    TColor headerColor_ = RGBColor(0, 0, 0);
    TColor footerColor_ = RGBColor(0, 0, 0);
    bool changing_ = false;
};
