/*
 * Lets the user list, add, edit, delete and switch on or off mail accounts and data feeds, through
 * a list window and a details dialog. The list window owns the accounts in FAccounts, and its tree
 * rows carry bare pointers into them, so rows have to go before the accounts are replaced. An add
 * or edit fills the dialog with Preset, shows it through ShowDetails, reads it back with
 * TakeValues and then writes the account to the database. Changes to accounts are refused while a
 * mail check or a send is running. Both windows keep their place on screen in the settings file,
 * and the window is reached through a modal call or a registered factory.
 */
#include "sections/mail/window/mail_accounts_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/launch/help_launcher.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/web_request.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/web_texts.h"
#include "foundation/folders/folders.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_check_run.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace mail;

namespace mail {

// Yields code 1 for SSL and 0 for a plain connection; the details dialog ticks its POP3 box for
// code 1 alone, so the two must stay in step.
int Pop3SecurityOf(bool Ssl) { return Ssl ? 1 : 0; }

// TLS wins when both boxes are ticked: SSL and TLS give 5, SSL alone gives 1, neither gives 0.
int SmtpSecurityOf(bool Ssl, bool Tls) { return Tls ? 5 : (Ssl ? 1 : 0); }

// Works out the starting values of a new account. A clipboard text that begins with a web scheme,
// in either case and after trimming, is taken for a feed's address; anything else gives a numbered
// mail account.
TAccountPreset AccountPresetOf(const QString& ClipboardText, int TopLevelRows)
{
    TAccountPreset preset;
    const QString text = ClipboardText.trimmed();
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        preset.Feed = true;
        preset.RecvHost = text;
        // The scheme as written and the host: "http://" or "https://".
        const QUrl url(text);
        preset.Name = url.host().isEmpty() ? UrlRoot(text) : url.scheme().toLower() + QStringLiteral("://") + url.host();
        return preset;
    }
    // The number counts top-level rows of the tree, not accounts: with two group headings and
    // nothing beside them the name is "New Account 3", however many accounts the groups hold.
    preset.Name = QStringLiteral("New Account %1").arg(TopLevelRows + 1);
    return preset;
}

}  // namespace mail

namespace {

// Holds the account's address on a row's first column. A group heading leaves this role unset and
// keeps its type under the next one, Qt::UserRole + 2.
constexpr int kAccountRole = Qt::UserRole + 1;
const QString kHelpTopic = QStringLiteral("Managing Mailer Accounts");

// Hands out a reference to one function shared by the whole process, so that a caller can replace
// it; it starts empty, which ShowDetails takes as "run the dialog itself". As a local static it is
// built on first use, whatever the order in which other statics are set up.
std::function<int(TMailAccDetailsForm&)>& detailsPresenter()
{
    static std::function<int(TMailAccDetailsForm&)> presenter;
    return presenter;
}

// An index outside the list, or a missing data module or image list, gives an empty icon, so rows
// can still be painted without images.
QIcon smallIcon(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// The same bounds as smallIcon, applied to the folder images.
QIcon folderIcon(int Index)
{
    if (!dm || !dm->ImageListFolders || Index < 0 || Index >= dm->ImageListFolders->Count())
        return {};
    return dm->ImageListFolders->Icon(Index);
}

// True while messages are being fetched or sent. Without a data module or its mail part nothing
// can be running, so the answer is then false.
bool checkRunning()
{
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    return slice && (slice->MailCheckRunning() || slice->MailSendRunning.load());
}

// Puts a window back where savePlacement left it. A value that is absent leaves that side of the
// present geometry alone, and an exception from the settings is swallowed so that the window still
// opens. Size is false for the details dialog, which restores its position only.
void loadPlacement(QWidget& Window, const QString& Section, bool Size)
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(Section, false))
            return;
        // A maximized window takes nothing else from the section: the stored position and size are
        // not read at all on this path.
        if (Size && registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
            Window.setWindowState(Qt::WindowMaximized);
            return;
        }
        // Stored numbers are clamped before use: a Top of -40 becomes 0 and a Width of 120 becomes
        // 200, so a bad entry cannot push the window off the top or left edge or shrink it to
        // nothing.
        QRect r = Window.geometry();
        if (registry.ValueExists(QStringLiteral("Top")))
            r.moveTop(std::max(0, registry.ReadInteger(QStringLiteral("Top"))));
        if (registry.ValueExists(QStringLiteral("Left")))
            r.moveLeft(std::max(0, registry.ReadInteger(QStringLiteral("Left"))));
        if (Size && registry.ValueExists(QStringLiteral("Width")))
            r.setWidth(std::max(200, registry.ReadInteger(QStringLiteral("Width"))));
        if (Size && registry.ValueExists(QStringLiteral("Height")))
            r.setHeight(std::max(150, registry.ReadInteger(QStringLiteral("Height"))));
        Window.move(r.topLeft());
        if (Size)
            Window.resize(r.size());
    } catch (const std::exception&) {
    }
}

// Writes the values loadPlacement reads. A failure is dropped silently, since losing a window's
// place must not stop it from closing.
void savePlacement(QWidget& Window, const QString& Section, bool Size)
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(Section, true))
            return;
        if (Size)
            registry.WriteBool(QStringLiteral("Maximized"), Window.isMaximized());
        // The geometry of a maximized or minimized window is not its normal one, so the position
        // and size stored earlier are left as they are. The Maximized flag is written before this
        // return, otherwise it could never be stored as true.
        if (Window.isMaximized() || Window.isMinimized())
            return;
        registry.WriteInteger(QStringLiteral("Top"), Window.y());
        registry.WriteInteger(QStringLiteral("Left"), Window.x());
        if (Size) {
            registry.WriteInteger(QStringLiteral("Width"), Window.width());
            registry.WriteInteger(QStringLiteral("Height"), Window.height());
        }
    } catch (const std::exception&) {
    }
}

// Reads a port with blanks around it allowed: " 995 " gives 995, while an empty field or "abc"
// gives 0. Nothing is reported to the user.
int portOf(const QLineEdit* Edit)
{
    bool ok = false;
    const int port = Edit->text().trimmed().toInt(&ok);
    return ok ? port : 0;
}

// The object name lets the field be found by name among its parent's children. Masked only changes
// how the text is displayed; text() still returns what was typed.
QLineEdit* lineEdit(QWidget* Parent, const char* Name, bool Masked = false)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    if (Masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Checked is applied before the caller can connect to the box, so the starting state raises no
// signal that anyone hears.
QCheckBox* checkBox(QWidget* Parent, const char* Name, const char* Caption, bool Checked = false)
{
    auto* box = new QCheckBox(QString::fromLatin1(Caption), Parent);
    box->setObjectName(QString::fromLatin1(Name));
    box->setChecked(Checked);
    return box;
}

}  // namespace

// Does nothing when Missing is false, so callers pass on the flag from a save without testing it
// first.
void TellKeyringMissing(bool Missing)
{
    if (Missing)
        DynaMessOK(mkWarning, QStringLiteral("No keyring is available, so the password cannot be stored."));
}

// ---- The details dialog

TMailAccDetailsForm::TMailAccDetailsForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Dialog)
{
    // Builds the widgets first, connects them next and runs UpdateLayout last. That order matters
    // because UpdateLayout touches nearly every field and would meet unset pointers if a signal
    // reached it earlier.
    setObjectName(QStringLiteral("TMailAccDetailsForm"));
    setWindowTitle(QStringLiteral("Add/Edit Mailer Account"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    edName = lineEdit(this, "edName");
    edMailAddress = lineEdit(this, "edMailAddress");
    labMailAddress = new QLabel(QStringLiteral("Default Mail Address"), this);
    top->addRow(QStringLiteral("Account Name"), edName);
    top->addRow(labMailAddress, edMailAddress);
    auto* types = new QHBoxLayout;
    rbTypePOP3 = new QRadioButton(QStringLiteral("POP3 (Email)"), this);
    rbTypePOP3->setObjectName(QStringLiteral("rbTypePOP3"));
    rbTypeFeed = new QRadioButton(QStringLiteral("Data Feed (RSS, RDF, Atom, iTunes)"), this);
    rbTypeFeed->setObjectName(QStringLiteral("rbTypeFeed"));
    rbTypeIMAP = new QRadioButton(QStringLiteral("IMAP (Mail)"), this);
    rbTypeIMAP->setObjectName(QStringLiteral("rbTypeIMAP"));
    // The IMAP button is never offered to the user. It still exists so that Preset can check it
    // for an account of that type and TakeValues can give the same type back.
    rbTypeIMAP->hide();
    rbTypeIMAP->setEnabled(false);
    rbTypePOP3->setChecked(true);
    types->addWidget(rbTypePOP3);
    types->addWidget(rbTypeFeed);
    types->addWidget(rbTypeIMAP);
    types->addStretch();
    layout->addLayout(top);
    layout->addLayout(types);

    auto* groups = new QHBoxLayout;
    gbReceive = new QGroupBox(QStringLiteral(" Receiving Messages "), this);
    gbReceive->setObjectName(QStringLiteral("gbReceive"));
    auto* receive = new QFormLayout(gbReceive);
    edRecvHost = lineEdit(gbReceive, "edRecvHost");
    labRecvHost = new QLabel(QStringLiteral("Server Host Name or Address"), gbReceive);
    edPOP3Port = lineEdit(gbReceive, "edPOP3Port");
    // The usual port is only a starting text; Preset replaces it with the stored number when an
    // existing account is edited.
    edPOP3Port->setText(QStringLiteral("110"));
    labPOP3Port = new QLabel(QStringLiteral("Port (Usually 110)"), gbReceive);
    edPOP3UserName = lineEdit(gbReceive, "edPOP3UserName");
    edPOP3Password = lineEdit(gbReceive, "edPOP3Password", true);
    cbPOP3UsesSSL = checkBox(gbReceive, "cbPOP3UsesSSL", "Uses SSL (Secure Socket Layers)");
    cbLeaveMessagesOnServer = checkBox(gbReceive, "cbLeaveMessagesOnServer", "Leave messages on server", true);
    cbCanReceive = checkBox(gbReceive, "cbCanReceive", "Include this when checking messages", true);
    velmButton2 = new QPushButton(QStringLiteral("Check URL..."), gbReceive);
    velmButton2->setObjectName(QStringLiteral("velmButton2"));
    receive->addRow(labRecvHost, edRecvHost);
    receive->addRow(labPOP3Port, edPOP3Port);
    receive->addRow(QStringLiteral("User Name"), edPOP3UserName);
    receive->addRow(QStringLiteral("Password"), edPOP3Password);
    receive->addRow(new QLabel(QStringLiteral("Leave blank if not required"), gbReceive));
    receive->addRow(cbPOP3UsesSSL);
    receive->addRow(cbLeaveMessagesOnServer);
    receive->addRow(cbCanReceive);
    receive->addRow(velmButton2);
    gbSend = new QGroupBox(QStringLiteral(" Sending Messages (SMTP) "), this);
    gbSend->setObjectName(QStringLiteral("gbSend"));
    auto* send = new QFormLayout(gbSend);
    edSendHost = lineEdit(gbSend, "edSendHost");
    edSMTPPort = lineEdit(gbSend, "edSMTPPort");
    edSMTPPort->setText(QStringLiteral("25"));
    edSMTPUserName = lineEdit(gbSend, "edSMTPUserName");
    edSMTPPassword = lineEdit(gbSend, "edSMTPPassword", true);
    cbSMTPUsesSSL = checkBox(gbSend, "cbSMTPUsesSSL", "Uses SSL (Secure Socket Layers)");
    cbSMTPUsesTLS = checkBox(gbSend, "cbSMTPUsesTLS", "Uses TLS (Transport Layer Security)");
    cbCanSend = checkBox(gbSend, "cbCanSend", "Include this when sending messages", true);
    send->addRow(QStringLiteral("Server Host Name or Address"), edSendHost);
    send->addRow(QStringLiteral("Port (Usually 25)"), edSMTPPort);
    send->addRow(QStringLiteral("User Name"), edSMTPUserName);
    send->addRow(QStringLiteral("Password"), edSMTPPassword);
    send->addRow(new QLabel(QStringLiteral("Leave blank if not required"), gbSend));
    send->addRow(cbSMTPUsesSSL);
    send->addRow(cbSMTPUsesTLS);
    send->addRow(cbCanSend);
    groups->addWidget(gbReceive, 1);
    groups->addWidget(gbSend, 1);
    layout->addLayout(groups);

    auto* buttons = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    velmButton1 = new QPushButton(QStringLiteral("&Save"), this);
    velmButton1->setObjectName(QStringLiteral("velmButton1"));
    velmButton1->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(velmButton1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Save goes through velmButton1Click and not straight to accept, because the dialog may close
    // with a result only once the account has a name.
    connect(velmButton1, &QPushButton::clicked, this, [this] { velmButton1Click(); });
    connect(velmButton2, &QPushButton::clicked, this, [this] { velmButton2Click(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    // textChanged also fires for setText, so filling the form runs UpdateLayout many times. That
    // is harmless as long as UpdateLayout works from the current state alone and changes none of
    // these texts.
    for (QLineEdit* edit : {edName, edMailAddress, edRecvHost, edPOP3Port, edPOP3UserName, edPOP3Password,
                            edSendHost, edSMTPPort, edSMTPUserName, edSMTPPassword})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateLayout(); });
    // The element type is spelled out because check boxes and radio buttons share only a base
    // class, which the compiler would not deduce. The IMAP button needs no entry: checking it
    // unchecks another button of the group, which is connected.
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             cbPOP3UsesSSL, cbLeaveMessagesOnServer, cbCanReceive, cbSMTPUsesSSL, cbSMTPUsesTLS, cbCanSend,
             rbTypePOP3, rbTypeFeed})
        connect(box, &QAbstractButton::toggled, this, [this] { UpdateLayout(); });
    loadPlacement(*this, QStringLiteral("MailAccDetails"), false);
    UpdateLayout();
}

// The child widgets are still alive here, as QWidget deletes its children only after this body has
// run, so the fields can be reached.
TMailAccDetailsForm::~TMailAccDetailsForm()
{
    // What was typed into the password fields goes with the dialog.
    edPOP3Password->clear();
    edSMTPPassword->clear();
}

bool TMailAccDetailsForm::IsFeed() const { return rbTypeFeed->isChecked(); }

// Fills the dialog from a stored account and records the security codes and box states that
// TakeValues later compares with. The call has to come before the dialog is shown.
void TMailAccDetailsForm::Preset(const TMailAccItemData& Account)
{
    FEditing = true;
    edName->setText(Account.Name);
    edMailAddress->setText(Account.FromAddress);
    edSendHost->setText(Account.SMTPHost);
    edSMTPPort->setText(QString::number(Account.SMTPport));
    edSMTPUserName->setText(Account.SMTPusername);
    edSMTPPassword->setText(QString::fromStdString(std::string(Account.SMTPpassword.view())));
    edRecvHost->setText(Account.POP3Host);
    edPOP3Port->setText(QString::number(Account.POP3port));
    edPOP3UserName->setText(Account.POP3username);
    edPOP3Password->setText(QString::fromStdString(std::string(Account.POP3password.view())));
    cbLeaveMessagesOnServer->setChecked(Account.KeepOnServer);
    // A box is ticked only for the code it can express. An account with SMTP code 3, say, shows
    // both SMTP boxes empty, which looks like a plain connection; the real code is kept in
    // FSmtpSecurity.
    cbPOP3UsesSSL->setChecked(Account.POP3SSLType == 1);
    cbSMTPUsesSSL->setChecked(Account.SMTPSSLType == 1);
    cbSMTPUsesTLS->setChecked(Account.SMTPSSLType == 5);
    cbCanReceive->setChecked(Account.Active);
    cbCanSend->setChecked(Account.ActiveSend);
    // 2 is a feed and 1 is IMAP; every other order is shown as POP3.
    if (Account.AccountOrder == 2)
        rbTypeFeed->setChecked(true);
    else if (Account.AccountOrder == 1)
        rbTypeIMAP->setChecked(true);
    else
        rbTypePOP3->setChecked(true);
    // The baseline for TakeValues: the codes as stored, and the boxes as they stand after being
    // set from those codes. Taking it before the boxes are set would make an untouched form look
    // edited.
    FPop3Security = Account.POP3SSLType;
    FSmtpSecurity = Account.SMTPSSLType;
    FPop3Ssl = cbPOP3UsesSSL->isChecked();
    FSmtpSsl = cbSMTPUsesSSL->isChecked();
    FSmtpTls = cbSMTPUsesTLS->isChecked();
    UpdateLayout();
}

// Starts a new account. With FEditing off there is no older security code to preserve, so
// TakeValues derives both codes from the boxes.
void TMailAccDetailsForm::Preset(const TAccountPreset& Preset)
{
    FEditing = false;
    edName->setText(Preset.Name);
    // A feed needs only its address and type. For a mail account the type is left at the
    // constructor's POP3 choice.
    if (Preset.Feed) {
        edRecvHost->setText(Preset.RecvHost);
        rbTypeFeed->setChecked(true);
    } else {
        edSMTPPort->setText(QStringLiteral("25"));
        edPOP3Port->setText(QStringLiteral("110"));
        cbLeaveMessagesOnServer->setChecked(true);
    }
    UpdateLayout();
}

// Copies the form into Account and leaves alone what the form does not show, such as id, FolderId
// and the authentication types; those are the caller's to set. Hidden and disabled fields are read
// too, so a feed is stored with whatever the sending fields contain.
void TMailAccDetailsForm::TakeValues(TMailAccItemData& Account) const
{
    Account.AccountOrder = rbTypeFeed->isChecked() ? 2 : (rbTypeIMAP->isChecked() ? 1 : 0);
    Account.Name = edName->text();
    Account.FromAddress = edMailAddress->text();
    Account.SMTPHost = edSendHost->text();
    Account.SMTPport = portOf(edSMTPPort);
    Account.SMTPusername = edSMTPUserName->text();
    // The text is turned into UTF-8 bytes, the reverse of the fromStdString in Preset, so a
    // password with accented letters survives an edit unchanged.
    Account.SMTPpassword.Assign(edSMTPPassword->text().toStdString());
    Account.SMTPlogin = true;
    Account.POP3Host = edRecvHost->text();
    Account.POP3port = portOf(edPOP3Port);
    Account.POP3username = edPOP3UserName->text();
    Account.POP3password.Assign(edPOP3Password->text().toStdString());
    Account.POP3login = true;
    Account.KeepOnServer = cbLeaveMessagesOnServer->isChecked();
    Account.Active = cbCanReceive->isChecked();
    Account.ActiveSend = cbCanSend->isChecked();
    // The boxes know only three of the six codes: an older code stays as
    // long as the user left the boxes as they were, so an edit never
    // lowers a connection's security behind the user's back.
    const bool pop3Touched = !FEditing || cbPOP3UsesSSL->isChecked() != FPop3Ssl;
    // Compares end states, not clicks: ticking a box and clearing it again counts as untouched.
    // With a stored code 3, both boxes left empty keep 3, ticking SSL gives 1 and ticking TLS
    // gives 5. Either SMTP box is enough to replace the code, since both feed one value.
    const bool smtpTouched =
        !FEditing || cbSMTPUsesSSL->isChecked() != FSmtpSsl || cbSMTPUsesTLS->isChecked() != FSmtpTls;
    Account.POP3SSLType = pop3Touched ? Pop3SecurityOf(cbPOP3UsesSSL->isChecked()) : FPop3Security;
    Account.SMTPSSLType =
        smtpTouched ? SmtpSecurityOf(cbSMTPUsesSSL->isChecked(), cbSMTPUsesTLS->isChecked()) : FSmtpSecurity;
}

// Shows, enables and labels the fields for the chosen type and the hosts typed so far. It keeps no
// state of its own and alters no user input, so it may run any number of times in any order.
void TMailAccDetailsForm::UpdateLayout()
{
    const bool feed = rbTypeFeed->isChecked();
    const bool imap = rbTypeIMAP->isChecked();
    // Hiding the group keeps its contents: switching to a feed and back to POP3 finds the sending
    // fields as they were.
    gbSend->setVisible(!feed);
    velmButton2->setVisible(feed);
    edPOP3Port->setVisible(!feed);
    labPOP3Port->setVisible(!feed);
    edPOP3Port->setEnabled(!feed);
    labMailAddress->setText(feed ? QStringLiteral("Reference") : QStringLiteral("Default Mail Address"));
    labRecvHost->setText(feed ? QStringLiteral("Data Feed URL")
                              : (imap ? QStringLiteral("IMAP Server Host Address")
                                      : QStringLiteral("POP3 Server Host Address")));
    // A host of blanks counts as empty, in line with the trimming done on Save.
    const bool recv = !edRecvHost->text().trimmed().isEmpty();
    const bool sendHost = !edSendHost->text().trimmed().isEmpty();
    edSendHost->setEnabled(!feed);
    // The other sending fields open only once a sending host is typed. The casts give the list one
    // element type, which the loop needs because the widgets are of different classes.
    for (QWidget* widget : {static_cast<QWidget*>(edSMTPPort), static_cast<QWidget*>(edSMTPUserName),
                            static_cast<QWidget*>(edSMTPPassword), static_cast<QWidget*>(cbSMTPUsesSSL),
                            static_cast<QWidget*>(cbSMTPUsesTLS), static_cast<QWidget*>(cbCanSend)})
        widget->setEnabled(!feed && sendHost);
    cbPOP3UsesSSL->setEnabled(!feed && recv);
    cbLeaveMessagesOnServer->setEnabled(!feed && recv);
    // Unlike the two boxes above, this one stays available for a feed, because feeds are also
    // included in or left out of a check.
    cbCanReceive->setEnabled(recv);
}

// Trims the hosts and the name and closes the dialog only when a name is left. Otherwise it
// suggests one and stays open, so that a second press of Save accepts the suggestion.
void TMailAccDetailsForm::velmButton1Click()
{
    for (QLineEdit* edit : {edRecvHost, edSendHost, edName})
        edit->setText(edit->text().trimmed());
    if (!edName->text().isEmpty()) {
        accept();
        return;
    }
    // The receiving host is preferred, then the sending one. With both empty the name stays empty,
    // and the next Save stops here again.
    edName->setText(!edRecvHost->text().isEmpty() ? edRecvHost->text() : edSendHost->text());
    DynaMessOK(mkError, QStringLiteral("You must enter a descriptive name for this account."));
    edName->setFocus();
}

// Fetches the typed address once to see whether it answers.
void TMailAccDetailsForm::velmButton2Click()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Only status 200 passes. The body lands in the local buffer and is dropped without being
    // looked at, which is why the message promises no valid feed.
    const int status = HttpGetToStream(buffer, edRecvHost->text().trimmed(), QString(), true);
    if (status == 200)
        DynaMessOK(mkInformation, QStringLiteral("This URL appears to be okay.\r\n\r\nThis does not guarantee the "
                                                 "feed is 100% correct."));
    else
        DynaMessOK(mkError, QStringLiteral("This URL is unavailable and not correct for a valid feed."));
}

// QDialog's accept and reject both end here, so the position is kept for Save and Cancel alike. It
// is read before the base class hides the dialog.
void TMailAccDetailsForm::done(int Result)
{
    savePlacement(*this, QStringLiteral("MailAccDetails"), false);
    TWinMagnetForm::done(Result);
}

// ---- The accounts window

void TMailAccountsForm::SetDetailsPresenter(std::function<int(TMailAccDetailsForm&)> Presenter)
{
    // The presenter stays in force for every later dialog until it is replaced; an empty function
    // brings back the normal modal run.
    detailsPresenter() = std::move(Presenter);
}

TMailAccountsForm::TMailAccountsForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("TMailAccountsForm"));
    setWindowTitle(QStringLiteral("Mail Accounts"));
    // The size for a first opening; loadPlacement further down overrides it when a size was
    // stored.
    resize(560, 400);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    vstAccounts = new QTreeWidget(this);
    vstAccounts->setObjectName(QStringLiteral("vstAccounts"));
    vstAccounts->setColumnCount(4);
    // Code elsewhere relies on the column numbers: 0 and 1 are the include switches handled by
    // ToggleInclude, 2 and 3 are the text columns that can be sorted.
    vstAccounts->setHeaderLabels({QString(), QString(), QStringLiteral("Name"), QStringLiteral("Address")});
    QTreeWidgetItem* header = vstAccounts->headerItem();
    header->setIcon(0, smallIcon(445));
    header->setIcon(1, smallIcon(451));
    header->setToolTip(0, QStringLiteral("Include account when checking for messages"));
    header->setToolTip(1, QStringLiteral("Include account when sending messages"));
    header->setToolTip(2, QStringLiteral("Account Name"));
    header->setToolTip(3, QStringLiteral("Default Mail Address"));
    vstAccounts->header()->resizeSection(0, 28);
    vstAccounts->header()->resizeSection(1, 28);
    vstAccounts->header()->resizeSection(2, 180);
    vstAccounts->header()->setSectionsClickable(true);
    vstAccounts->setRootIsDecorated(true);
    QPalette palette = vstAccounts->palette();
    palette.setColor(QPalette::Base, ToQColor(clWindow));
    vstAccounts->setPalette(palette);
    left->addWidget(vstAccounts, 1);
    cbCanReceiveVLM = new QCheckBox(
        QStringLiteral("Always include Velm VLM (Vantline Messaging) when checking for new messages"), this);
    cbCanReceiveVLM->setObjectName(QStringLiteral("cbCanReceiveVLM"));
    left->addWidget(cbCanReceiveVLM);
    auto* explanation = new QLabel(
        QStringLiteral("Uncheck this if you don't want Zentavo to check for Velm VLM support messages. Checking this "
                       "option means each time you check your Mail, Zentavo will check for any new VLM messages and "
                       "place them in the VLM folder for you."),
        this);
    explanation->setWordWrap(true);
    left->addWidget(explanation);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    // Appends each button to the right-hand column, so the order of the calls below is the order
    // on screen, with the stretch pushing Help and Close to the bottom.
    auto button = [this, right](const char* Name, const char* Caption) {
        auto* b = new QPushButton(QString::fromLatin1(Caption), this);
        b->setObjectName(QString::fromLatin1(Name));
        right->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", "&Add New Account...");
    btnEdit = button("btnEdit", "&Edit Account...");
    btnDelete = button("btnDelete", "&Delete Account");
    right->addStretch();
    btnHelp = button("btnHelp", "&Help");
    btnClose = button("btnClose", "&Close");
    layout->addLayout(right);

    connect(btnAdd, &QPushButton::clicked, this, [this] { actAddExecute(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { actEditExecute(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { actDeleteExecute(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    connect(vstAccounts, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* Item, int Column) { ToggleInclude(Item, Column); });
    // The include columns already respond to single clicks, so a double click edits only from the
    // text columns, and only on a row that has an account.
    connect(vstAccounts, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item, int Column) {
        if (Column >= 2 && AccountOf(Item))
            actEditExecute();
    });
    connect(vstAccounts, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    connect(vstAccounts->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        if (Column < 2)
            return;
        // A click on the current sort column reverses it, and a click on another starts ascending.
        // From column 2 ascending, clicking 2 gives descending, and then clicking 3 gives 3
        // ascending.
        FSortAscending = Column == FSortColumn ? !FSortAscending : true;
        FSortColumn = Column;
        sortList();
    });
    cbCanReceiveVLM->setChecked(dm && dm->Options.CanReceiveVLM);
    // Takes effect in the options at once, without waiting for Close. The clicked signal comes
    // from the user and not from setChecked, so showing the option never writes it.
    connect(cbCanReceiveVLM, &QCheckBox::clicked, this, [](bool Checked) {
        if (dm)
            dm->Options.CanReceiveVLM = Checked;
    });
    loadPlacement(*this, QStringLiteral("MailAccounts"), true);
    FillList();
}

TMailAccountsForm::~TMailAccountsForm() = default;

// Returns null for no row and for a group heading, whose missing role converts to 0; callers use
// that to tell headings from accounts. The pointer belongs to FAccounts and is good only until the
// list is filled again.
TMailAccItemData* TMailAccountsForm::AccountOf(QTreeWidgetItem* Item) const
{
    if (!Item)
        return nullptr;
    return reinterpret_cast<TMailAccItemData*>(Item->data(0, kAccountRole).value<quintptr>());
}

// Draws a row from the present state of its account, so it is called again after a change. A row
// without an account is a heading and gets only a background.
void TMailAccountsForm::paintRow(QTreeWidgetItem* Item)
{
    TMailAccItemData* account = AccountOf(Item);
    if (!account) {
        const QColor face = ToQColor(clBtnFace);
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        // Lightens each colour part by 16 and stops at 255, the largest QColor accepts: 212
        // becomes 228, while 245 becomes 255.
        gradient.setColorAt(0, QColor(std::min(255, face.red() + 16), std::min(255, face.green() + 16),
                                      std::min(255, face.blue() + 16)));
        gradient.setColorAt(1, ToQColor(clWindow));
        for (int c = 0; c < 4; ++c)
            Item->setBackground(c, QBrush(gradient));
        return;
    }
    Item->setIcon(0, smallIcon(account->Active ? 496 : 229));
    // Only accounts of order 0 can show the sending mark; for the others the off icon appears
    // whatever ActiveSend holds.
    Item->setIcon(1, smallIcon(account->AccountOrder == 0 && account->ActiveSend ? 496 : 229));
    Item->setText(2, account->Name);
    Item->setIcon(2, folderIcon(account->AccountOrder == 2 ? 52 : account->AccountOrder == 1 ? 45 : 26));
    // A feed has no mail address worth listing, so its URL, kept in POP3Host, takes the column.
    Item->setText(3, account->AccountOrder == 2 ? account->POP3Host : account->FromAddress);
}

// Without a Parent the row goes to the top level. The pointer has to be stored before paintRow,
// which would otherwise paint the row as a heading.
QTreeWidgetItem* TMailAccountsForm::addRow(QTreeWidgetItem* Parent, TMailAccItemData* Account)
{
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(vstAccounts);
    item->setData(0, kAccountRole, QVariant::fromValue(quintptr(Account)));
    paintRow(item);
    return item;
}

// Reloads the accounts and rebuilds the tree. Any account pointer a caller took earlier must not
// be used after this.
void TMailAccountsForm::FillList()
{
    // The rows go first, because their pointers would dangle once FAccounts is cleared or reloaded
    // below.
    vstAccounts->clear();
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    if (!slice || !dm->Connected() || !dm->EmailAccounts || !dm->EmailAccounts->GetActive()) {
        FAccounts.clear();
        return;
    }
    try {
        LoadMailAccounts(*dm, slice->Passwords, FAccounts, nullptr);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    QTreeWidgetItem *pop3 = nullptr, *hotmail = nullptr, *feeds = nullptr;
    // Makes a heading when the first account of its type turns up and returns the same one
    // afterwards. Row is a reference to the caller's variable, which is what remembers it, so
    // types without accounts get no heading.
    auto group = [this](QTreeWidgetItem*& Row, const char* Caption, int Type) {
        if (!Row) {
            Row = new QTreeWidgetItem(vstAccounts);
            Row->setText(2, QString::fromLatin1(Caption));
            Row->setData(0, Qt::UserRole + 2, Type);
            Row->setIcon(2, folderIcon(Type == 2 ? 52 : 26));
            QFont font = Row->font(2);
            font.setBold(true);
            Row->setFont(2, font);
            paintRow(Row);
        }
        return Row;
    };
    for (const std::unique_ptr<TMailAccItemData>& account : FAccounts) {
        QTreeWidgetItem* parent = nullptr;
        // An order with no case here, such as 1, leaves parent null and its account stands at the
        // top level among the headings.
        switch (account->AccountOrder) {
        case 0:
            parent = group(pop3, "POP3 E-mail Accounts", 0);
            break;
        case 3:
            parent = group(hotmail, "Hotmail E-mail Accounts", 3);
            break;
        case 2:
            parent = group(feeds, "XML Data Feeds", 2);
            break;
        default:
            break;
        }
        addRow(parent, account.get());
    }
    vstAccounts->expandAll();
    sortList();
    UpdateButtons();
}

// Sorts every level of the tree, so headings are ordered among themselves and accounts within
// their group. Until one of the two text columns is chosen, the rows keep the order in which they
// were loaded.
void TMailAccountsForm::sortList()
{
    if (FSortColumn != 2 && FSortColumn != 3)
        return;
    const Qt::SortOrder order = FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    vstAccounts->sortItems(FSortColumn, order);
}

// Reflects the moment of the call only. A check can start later while the window is open, so each
// action tests checkRunning again for itself.
void TMailAccountsForm::UpdateButtons()
{
    const bool running = checkRunning();
    const bool row = AccountOf(vstAccounts->currentItem()) != nullptr;
    btnAdd->setEnabled(!running);
    btnEdit->setEnabled(!running && row);
    btnDelete->setEnabled(!running && row);
}

// A presenter receives the dialog already filled in and answers with a QDialog result; only
// Accepted makes the callers go on.
int TMailAccountsForm::ShowDetails(TMailAccDetailsForm& Dialog)
{
    if (detailsPresenter())
        return detailsPresenter()(Dialog);
    return Dialog.exec();
}

// Flips one include switch of the clicked row and stores the account at once. Clicks on headings
// or text columns do nothing.
void TMailAccountsForm::ToggleInclude(QTreeWidgetItem* Item, int Column)
{
    TMailAccItemData* account = AccountOf(Item);
    if (!account || (Column != 0 && Column != 1) || checkRunning() || !dm)
        return;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return;
    // A reference to the chosen flag, so that the flip, and its undoing when the update throws,
    // act on the same field. The repaint below then shows the value that was kept, in either case.
    bool& flag = Column == 0 ? account->Active : account->ActiveSend;
    flag = !flag;
    bool missing = false;
    try {
        UpdateMailAccount(*dm, slice->Passwords, *account, missing);
    } catch (const std::exception& e) {
        flag = !flag;
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
    paintRow(Item);
    TellKeyringMissing(missing);
}

// Creates an account from the dialog, stores it and adds its row. Nothing enters FAccounts or the
// tree unless the insert returned a usable id.
void TMailAccountsForm::actAddExecute()
{
    if (checkRunning() || !dm)
        return;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return;
    TMailAccDetailsForm dialog(this);
    const QString clipboard = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
    dialog.Preset(AccountPresetOf(clipboard, vstAccounts->topLevelItemCount()));
    if (ShowDetails(dialog) != QDialog::Accepted)
        return;
    auto account = std::make_unique<TMailAccItemData>();
    // Marks the account as not yet stored; the id from the insert replaces it below.
    account->id = -1;
    dialog.TakeValues(*account);
    int folder = 0;
    bool missing = false;
    int id = -1;
    try {
        id = InsertMailAccount(*dm, slice->Passwords, *account, folder, dm->DatabaseState.LastMailFolderId, missing);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    TellKeyringMissing(missing);
    // An insert can fail without an exception; then no row is shown for an account that has no id.
    if (id <= 0)
        return;
    account->id = id;
    account->FolderId = folder;
    // The account enters FAccounts before its row is made, as the row points at it. Later growth
    // of the vector moves only the unique_ptrs, not the accounts, so the pointers in other rows
    // stay good.
    FAccounts.push_back(std::move(account));
    // The new row stands at the top level, outside its group, until the next FillList. It
    // therefore counts for the next suggested name: two headings and this row give "New Account
    // 4".
    QTreeWidgetItem* row = addRow(nullptr, FAccounts.back().get());
    vstAccounts->clearSelection();
    vstAccounts->scrollToItem(row);
    vstAccounts->setCurrentItem(row);
    UpdateButtons();
}

// Edits the account of the current row in place; a cancelled dialog leaves the account untouched,
// as values are taken only after Accepted.
void TMailAccountsForm::actEditExecute()
{
    QTreeWidgetItem* item = vstAccounts->currentItem();
    TMailAccItemData* account = AccountOf(item);
    if (!account || checkRunning() || !dm)
        return;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return;
    TMailAccDetailsForm dialog(this);
    dialog.Preset(*account);
    if (ShowDetails(dialog) != QDialog::Accepted)
        return;
    dialog.TakeValues(*account);
    // The dialog has no fields for the authentication types, so every accepted edit sets them to 0
    // before the account is stored.
    account->POP3AuthenticationType = 0;
    account->SMTPAuthenticationType = 0;
    bool missing = false;
    try {
        UpdateMailAccount(*dm, slice->Passwords, *account, missing);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    TellKeyringMissing(missing);
    // Only the row's look is refreshed; it keeps its place in the tree until the list is sorted or
    // filled again.
    paintRow(item);
}

// Deletes the current row's account after a question. Here the account table must be open as well,
// in addition to the tests the other actions make.
void TMailAccountsForm::actDeleteExecute()
{
    TMailAccItemData* account = AccountOf(vstAccounts->currentItem());
    if (!account || checkRunning() || !dm || !dm->EmailAccounts || !dm->EmailAccounts->GetActive())
        return;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return;
    // Only the button in the yes slot goes on; any other answer leaves the account alone.
    if (DynaMessCustom2(mkConfirmation,
                        QStringLiteral("Are you sure you want to delete the selected Mail account? This will not "
                                       "remove any messages, sent or received, using this account"),
                        QString(), QStringLiteral("&Delete Account"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    try {
        DeleteMailAccount(*dm, slice->Passwords, account->id);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
    // Runs after a failure too, so the list shows what the database holds. It replaces the
    // accounts, so account must not be touched from here on.
    FillList();
}

void TMailAccountsForm::closeEvent(QCloseEvent* Event)
{
    // Saved before the base class handles the event, while the window still has its size and
    // state.
    savePlacement(*this, QStringLiteral("MailAccounts"), true);
    TWinMagnetForm::closeEvent(Event);
}

void TMailAccountsForm::done(int Result)
{
    // "Close" ends the dialog without a close event; the place is kept
    // either way.
    savePlacement(*this, QStringLiteral("MailAccounts"), true);
    TWinMagnetForm::done(Result);
}

// Blocks until the window is closed. It does nothing when the account table is not open.
void ShowMailAccountsWindow()
{
    if (!dm || !dm->EmailAccounts || !dm->EmailAccounts->GetActive())
        return;
    TMailAccountsForm window(QApplication::activeWindow());
    window.exec();
}

void RegisterMailAccountsWindow()
{
    // The tests run each time the factory is called, not at registration, so registering before a
    // database is open is fine. A null result means that the window cannot be shown now.
    RegisterToolWindow(QStringLiteral("TMailAccountsForm"), []() -> QWidget* {
        if (!dm || !dm->EmailAccounts || !dm->EmailAccounts->GetActive() || !MailOf(*dm))
            return nullptr;
        return new TMailAccountsForm(QApplication::activeWindow());
    });
}
