// The "Password Generator" window: the letter case and the kinds of
// characters to use, the minimum and maximum length, the generated password
// and its buttons. The window makes a new password when it opens, on
// "&Generate", on every click of an option and after every change of a
// length; the generation and the length rules are password_generator.h's.
//
// The data module's "Password Generator" command (F8) makes the window
// through the tool-window registry under "TPassGenForm", once, and shows it
// again on later calls. Its options and placement live in the section
// "PassGen" of the settings file, read when it is made and written when it
// closes; the password itself is never stored, and a copied password is
// marked as a secret on the clipboard and taken off it after 30 seconds.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/desktop/passgen/password_generator.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TvelmPanel;

class TPassGenForm : public TWinMagnetForm {
public:
    // SettingsFile is the file of the "PassGen" section; Draw the random
    // source (the operating system's generator unless a test gives one).
    explicit TPassGenForm(const QString& SettingsFile, TRandomDraw Draw = SystemRandomDraw,
                          QWidget* Owner = nullptr);
    // A window still open when it goes (the program ends) keeps its
    // settings as a closed one does.
    ~TPassGenForm() override;

    TvelmPanel* PanelHeader;
    QLabel* HeaderTitle;
    QLabel* HeaderText;
    QGroupBox* OptionsGroup;
    QRadioButton* RzRadioButton1;  // "Only UPPERCASE characters"
    QRadioButton* RzRadioButton2;  // "Only lowercase characters"
    QRadioButton* RzRadioButton3;  // "Mix of Upper and Lower case"
    QCheckBox* RzCheckBox1;        // "Alphabetical ( A to Z )"
    QCheckBox* RzCheckBox2;        // "Numbers ( 0 to 9 )"
    QCheckBox* RzCheckBox4;        // "Symbols ( &@$ )"
    QCheckBox* RzCheckBox3;        // "Spaces"
    QSpinBox* RzMultiEdit1;        // minimum length
    QSpinBox* RzMultiEdit2;        // maximum length
    QGroupBox* PasswordGroup;
    QLineEdit* RzMultiEdit3;       // the generated password
    QPushButton* HelpButton;
    QPushButton* MMButton3;        // "&Generate"
    QPushButton* CopyButton;
    QPushButton* CloseButton;

    // The options as the controls show them.
    TPassGenOptions Options() const;
    // Generates a new password into RzMultiEdit3.
    void MMButton3Click();
    // Puts the shown password on the clipboard as a secret (nothing when
    // it is empty).
    void CopyToClipboard();
    void LoadSettings();
    void SaveSettings();

protected:
    // Every way of closing (the buttons, the title bar, Escape) ends here.
    void done(int Result) override;

private:
    void minimumChanged(int Value);
    void maximumChanged(int Value);
    void showLengths();

    QString settingsFile_;
    TRandomDraw draw_;
    TPassGenLengths lengths_;
    bool correcting_ = false;
};

// Registers "TPassGenForm" with the tool-window registry, on the program's
// settings file.
void RegisterPassGenWindow();
