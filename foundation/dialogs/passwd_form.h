// TPasswdForm, the password prompt ("Enter Password", stays on top, centred on
// the screen), and AskPassword, which runs it. Like the common message
// dialog, the set-up window goes to the current presenter (normally a modal
// exec) so tests and the scripted driver answer it.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TvelmPanel;
namespace ruv {
class TSecureBuffer;
}

class TPasswdForm : public TWinMagnetForm {
public:
    // Owner: the window active when it is created, as the other prompts.
    explicit TPasswdForm(QWidget* Owner = nullptr);
    ~TPasswdForm() override;  // wipes what the edit still holds

    TvelmPanel* Panel1;
    QLabel* LabelHeader;   // "Please enter the required password to access this file."
    QLabel* Label1;        // "Enter the password:"
    QLabel* Label3;        // the file name, bold
    QLineEdit* TeEdit1;    // the password, shown as "*"
    QPushButton* TeButton1;  // "&OK", modal result 1, default
    QPushButton* TeButton2;  // "&Cancel", modal result 2
    QPushButton* TeButton3;  // "&Help"

    // Moves the typed text into Password as Windows-1252 bytes (a character
    // without one becomes '?') and empties the edit.
    void TakePassword(ruv::TSecureBuffer& Password);
};

// Shows a set-up password window and returns its modal result (1 OK).
using TPasswdPresenter = std::function<int(TPasswdForm&)>;
// Installs a presenter; an empty one restores the modal exec. Returns the old one.
TPasswdPresenter SetPasswdPresenter(TPasswdPresenter presenter);
int PresentPasswdForm(TPasswdForm& form);

// What "&Help" does (the program installs the help viewer's default topic);
// nothing while none is installed.
void SetPasswdHelpHandler(std::function<void()> handler);

// The password window with Caption and FileName; on OK Password := the typed
// text in Windows-1252 and True; otherwise False and Password unchanged.
bool AskPassword(ruv::TSecureBuffer& Password, const QString& Caption, const QString& FileName);
