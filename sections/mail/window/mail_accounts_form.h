// TMailAccountsForm ("Mail Accounts"): the accounts of the open database in
// groups by kind, each switched in or out of receiving and sending with a
// click, added, edited and deleted; TMailAccDetailsForm ("Add/Edit Mailer
// Account"): one account entered. Every change is written when it is made.
// Main thread only.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "sections/mail/engine/mail_accounts.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class Tdm;

namespace mail {

// The stored security codes of the boxes: POP3 1 with SSL, else 0; SMTP 5
// with TLS, else 1 with SSL, else 0.
int Pop3SecurityOf(bool Ssl);
int SmtpSecurityOf(bool Ssl, bool Tls);

// What "Add New Account..." proposes: a feed for an "http://" or
// "https://" address on the clipboard (its root the name), else
// "New Account " and the number of top-level rows plus one.
struct TAccountPreset {
    bool Feed = false;
    QString Name, RecvHost;
};
TAccountPreset AccountPresetOf(const QString& ClipboardText, int TopLevelRows);

}  // namespace mail

class TMailAccDetailsForm : public TWinMagnetForm {
public:
    explicit TMailAccDetailsForm(QWidget* Owner = nullptr);
    ~TMailAccDetailsForm() override;

    // Fills the controls from an account (editing).
    void Preset(const mail::TMailAccItemData& Account);
    // The preset of a new account.
    void Preset(const mail::TAccountPreset& Preset);
    // Takes the controls' values back into Account (type, name, address,
    // hosts, ports, users, passwords, KeepOnServer, Active, ActiveSend and
    // the security codes; an edited account keeps its codes while the
    // security boxes were not touched).
    void TakeValues(mail::TMailAccItemData& Account) const;
    // The layout rules by type and by filled hosts.
    void UpdateLayout();
    // "&Save": trims, refuses an empty name (proposing a host), accepts.
    void velmButton1Click();
    void velmButton2Click();
    bool IsFeed() const;

    QLineEdit *edName, *edMailAddress, *edRecvHost, *edPOP3Port, *edPOP3UserName, *edPOP3Password, *edSendHost,
        *edSMTPPort, *edSMTPUserName, *edSMTPPassword;
    QRadioButton *rbTypePOP3, *rbTypeFeed, *rbTypeIMAP;
    QCheckBox *cbPOP3UsesSSL, *cbLeaveMessagesOnServer, *cbCanReceive, *cbSMTPUsesSSL, *cbSMTPUsesTLS, *cbCanSend;
    QPushButton *velmButton1, *velmButton2, *btnCancel, *btnHelp;
    QGroupBox *gbReceive, *gbSend;
    QLabel *labMailAddress, *labRecvHost, *labPOP3Port;

protected:
    void done(int Result) override;

private:
    int FPop3Security = 0, FSmtpSecurity = 0;
    bool FPop3Ssl = false, FSmtpSsl = false, FSmtpTls = false;
    bool FEditing = false;
};

class TMailAccountsForm : public TWinMagnetForm {
public:
    explicit TMailAccountsForm(QWidget* Owner = nullptr);
    ~TMailAccountsForm() override;

    void FillList();
    void actAddExecute();
    void actEditExecute();
    void actDeleteExecute();
    // A click on column 0 or 1 of an account row.
    void ToggleInclude(QTreeWidgetItem* Item, int Column);
    void UpdateButtons();
    // The account of a row (null for a group row).
    mail::TMailAccItemData* AccountOf(QTreeWidgetItem* Item) const;

    QTreeWidget* vstAccounts;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnHelp, *btnClose;
    QCheckBox* cbCanReceiveVLM;

    // The details dialog's answer in tests: called with the dialog before
    // it would be shown; its result replaces the modal showing.
    static void SetDetailsPresenter(std::function<int(TMailAccDetailsForm&)> Presenter);
    // Shows the details dialog modally (or hands it to the presenter).
    static int ShowDetails(TMailAccDetailsForm& Dialog);

    void done(int Result) override;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QTreeWidgetItem* addRow(QTreeWidgetItem* Parent, mail::TMailAccItemData* Account);
    void paintRow(QTreeWidgetItem* Item);
    void sortList();
    mail::TMailAccounts FAccounts;
    int FSortColumn = 2;
    bool FSortAscending = true;
};

// "Manage Mail/RSS Accounts...": the accounts window shown modally (when
// the accounts table is open).
void ShowMailAccountsWindow();
// After an account write: says so when some password found no keyring
// (it is then kept for this run only, or left as the older plain form).
void TellKeyringMissing(bool Missing);
// Registers the window as the tool window "TMailAccountsForm", which the
// data module's "actManageMailAccounts" runs from every menu.
void RegisterMailAccountsWindow();
