// TPasswdChangeForm: the modal dialog in which a password is set, changed
// or removed: the existing password once and the new one twice, all three
// shown as "*". It only collects and checks the texts (the two new ones must
// be equal, then the caller's check of the existing one must pass); the
// caller stores the new password. The vault hides the options group and
// widens the password group; the database-password command shows the auto
// login box and the encryption chooser.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;

class TPasswdChangeForm : public TWinMagnetForm {
public:
    explicit TPasswdChangeForm(QWidget* Owner = nullptr);
    ~TPasswdChangeForm() override;

    // The caller's check of the existing password (True: it is right).
    std::function<bool(const QString& Existing)> CheckExistingPassword;
    // The vault's settings: the options group hidden, the password group
    // 505 pixels wide.
    void HideOptions();
    // The encryption chooser: its items in menu order with their numbers
    // (0 .. 12 without 5); choosing copies caption and number onto smEnc.
    static int EncryptionItemCount();
    static QString EncryptionItemCaption(int Item);
    static int EncryptionItemNumber(int Item);
    void ChooseEncryption(int Item);
    int EncryptionNumber() const { return FEncryptionNumber; }

    // "&OK": the two checks in their order; True (and the dialog accepted)
    // when both pass.
    bool OKClick();

    QLabel* Label7 = nullptr;
    QGroupBox *velmGroupBox1 = nullptr, *velmGroupBox2 = nullptr;
    QCheckBox* cbAutoLogin = nullptr;
    QLabel* encLabel = nullptr;
    QToolBar* tbEnc = nullptr;
    QToolButton* smEnc = nullptr;
    QLineEdit *TeEdit1 = nullptr, *TeEdit2 = nullptr, *TeEdit3 = nullptr;
    QPushButton *btnHelp = nullptr, *btnOK = nullptr, *btnCancel = nullptr;

private:
    int FEncryptionNumber = 0;
};

// Shows the dialog modally through the current presenter (the modal exec
// unless one is installed: the driver fills the boxes and presses OK);
// returns its result.
using TPasswdChangePresenter = std::function<int(TPasswdChangeForm&)>;
TPasswdChangePresenter SetPasswdChangePresenter(TPasswdChangePresenter Presenter);
int PresentPasswdChange(TPasswdChangeForm& Form);
