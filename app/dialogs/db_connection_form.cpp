// The remote database connection dialog; see db_connection_form.h.
#include "app/dialogs/db_connection_form.h"

#include "crypto/engine/secure_buffer.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/secrets/keyring.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Shows the dialog for a remote database connection, checks what was typed and remembers it;
// opening the connection is left to the caller. Host, port, user, database name and the recent
// lists live in the settings file, while the password goes to the system keyring under a name made
// from user, host and port. The constructor ends by loading these settings, and each way of ending
// the dialog through done saves them once. A caller takes the password with TakePassword after the
// dialog has ended, because the save reads it from the box.
const QString kSection = QStringLiteral("DBConnectionForm");
const QString kOldPasswordKey = QStringLiteral("Password.text");

// A function-local static is built on first use, so a presenter can be set at any time during
// startup. While it is empty, PresentDBConnection runs the dialog itself.
TDBConnectionPresenter& connectionPresenter()
{
    static TDBConnectionPresenter current;
    return current;
}

std::string utf8(const QString& Text) { return Text.toUtf8().toStdString(); }

// The stored password of the entry, or nothing; a keyring that does not
// answer keeps nothing.
std::optional<QString> keyringPassword(const QString& Name)
{
    try {
        const std::optional<ruv::TSecureBuffer> secret = secrets::KeyringRead(utf8(Name));
        if (!secret)
            return std::nullopt;
        // The length is passed along because the secret is a block of bytes that need not end in a
        // zero.
        return QString::fromUtf8(reinterpret_cast<const char*>(secret->data()), qsizetype(secret->size()));
    } catch (const secrets::TKeyringUnavailable&) {
        return std::nullopt;
    }
}

// An empty password removes the entry, so clearing the box and closing the dialog makes the
// program forget it. Only an unavailable keyring is ignored here; other errors go on to the
// caller.
void storePassword(const QString& Name, const QString& Password, const QString& Label)
{
    try {
        if (Password.isEmpty()) {
            secrets::KeyringDelete(utf8(Name));
            return;
        }
        const QByteArray bytes = Password.toUtf8();
        ruv::TSecureBuffer secret(bytes.constData(), size_t(bytes.size()));
        secrets::KeyringStore(utf8(Name), secret, utf8(Label));
    } catch (const secrets::TKeyringUnavailable&) {
        // Without a keyring the password is not kept anywhere.
    }
}

void readList(TvelmRegistry& Registry, const QString& Name, TRecentList& List)
{
    const QString count = Name + QStringLiteral(".itemcount");
    if (!Registry.ValueExists(count))
        return;
    // The stored count is capped, and zero or a negative number reads nothing.
    const int items = std::min(Registry.ReadInteger(count), TDBConnectionForm::kRecentEntries);
    // Goes from the oldest index down to 0, so item 0 is the last one added, just as it was the
    // latest in the list when written. A count of 3 reads items 2, 1 and 0; a missing item is
    // skipped.
    for (int i = items - 1; i >= 0; --i) {
        const QString key = Name + QStringLiteral(".item.") + QString::number(i);
        if (Registry.ValueExists(key))
            List.Add(Registry.ReadString(key));
    }
}

// Items beyond the new count may remain in the file from a longer list. The count written here
// keeps readList from reaching them.
void writeList(TvelmRegistry& Registry, const QString& Name, const TRecentList& List)
{
    const int items = std::min(List.Count(), TDBConnectionForm::kRecentEntries);
    Registry.WriteInteger(Name + QStringLiteral(".itemcount"), items);
    for (int i = 0; i < items; ++i)
        Registry.WriteString(Name + QStringLiteral(".item.") + QString::number(i), List.Items().at(i));
}

QToolButton* dropDownButton(QWidget* Parent, const QString& Name, QMenu* Menu)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setArrowType(Qt::DownArrow);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(Menu);
    // The button stays out of the Tab order, and a click on it leaves the keyboard focus in the
    // box.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// User "ann", host "db1" and port "3306" give "remote-database:ann@db1:3306". The texts are used
// as typed, so another spelling of the same host is another entry. Changing this format would cut
// users off from the passwords already stored.
QString RemotePasswordKeyringName(const QString& Host, const QString& Port, const QString& User)
{
    return QStringLiteral("remote-database:") + User + QLatin1Char('@') + Host + QLatin1Char(':') + Port;
}

// Builds the widgets, centres the form on the primary screen and then loads the stored settings
// over these defaults. Without an Owner the active window becomes the parent.
TDBConnectionForm::TDBConnectionForm(QWidget* Owner)
    : TWinMagnetForm(Owner ? Owner : QApplication::activeWindow(), Qt::Dialog | Qt::WindowSystemMenuHint |
                                                                       Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DBConnectionForm"));
    setWindowTitle(QStringLiteral("Connect to Remote Zentavo Database"));
    auto* layout = new QVBoxLayout(this);

    HeaderLabel = new QLabel(QStringLiteral("Enter the required details in the input boxes below, then click on "
                                            "\"Connect\" to connect to the remote SQL database."),
                             this);
    HeaderLabel->setObjectName(QStringLiteral("HeaderLabel"));
    HeaderLabel->setWordWrap(true);
    layout->addWidget(HeaderLabel);

    auto* details = new QGroupBox(QStringLiteral(" Connection Details "), this);
    details->setObjectName(QStringLiteral("velmGroupBox1"));
    auto* grid = new QGridLayout(details);
    const auto edit = [&](const char* Name, const QString& Initial) {
        auto* box = new QLineEdit(Initial, details);
        box->setObjectName(QString::fromLatin1(Name));
        return box;
    };
    edHost = edit("edHost", QStringLiteral("127.0.0.1"));
    edPort = edit("edPort", QStringLiteral("3306"));
    edUsername = edit("edUsername", QStringLiteral("root"));
    edPassword = edit("edPassword", {});
    edPassword->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, which replaces the style's own masking sign.
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    edDatabaseName = edit("edDatabaseName", {});
    FHostsMenu = new QMenu(this);
    FHostsMenu->setObjectName(QStringLiteral("MRUHosts"));
    FDatabaseNamesMenu = new QMenu(this);
    FDatabaseNamesMenu->setObjectName(QStringLiteral("MRUDatabaseNames"));
    btnHosts = dropDownButton(details, QStringLiteral("btnHosts"), FHostsMenu);
    btnDatabaseNames = dropDownButton(details, QStringLiteral("btnDatabaseNames"), FDatabaseNamesMenu);
    // Each menu is filled just before it opens, so it shows the recent list as it is at that
    // moment.
    connect(FHostsMenu, &QMenu::aboutToShow, this,
            [this] { fillMenu(FHostsMenu, FHosts, &TDBConnectionForm::MRUHostsClick); });
    connect(FDatabaseNamesMenu, &QMenu::aboutToShow, this,
            [this] { fillMenu(FDatabaseNamesMenu, FDatabaseNames, &TDBConnectionForm::MRUDatabaseNamesClick); });
    const struct {
        const char* caption;
        QLineEdit* edit;
        QToolButton* button;
    } rows[] = {{"Host Address", edHost, btnHosts},
                {"Port Number", edPort, nullptr},
                {"Username", edUsername, nullptr},
                {"Password", edPassword, nullptr},
                {"Database Name", edDatabaseName, btnDatabaseNames}};
    int row = 0;
    for (const auto& r : rows) {
        auto* label = new QLabel(QString::fromLatin1(r.caption), details);
        // The buddy links the label to its box, which assistive tools use to name the box.
        label->setBuddy(r.edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.edit, row, 1);
        if (r.button)
            grid->addWidget(r.button, row, 2);
        ++row;
    }
    grid->setColumnMinimumWidth(1, 220);
    layout->addWidget(details);

    auto* options = new QGroupBox(QStringLiteral(" Options "), this);
    options->setObjectName(QStringLiteral("velmGroupBox2"));
    auto* optionsLayout = new QVBoxLayout(options);
    velmCheckBox1 = new QCheckBox(QStringLiteral("Use Compression"), options);
    velmCheckBox1->setObjectName(QStringLiteral("velmCheckBox1"));
    velmCheckBox1->setChecked(true);
    optionsLayout->addWidget(velmCheckBox1);
    auto* note = new QLabel(QStringLiteral("This will compress the data over the connection."), options);
    optionsLayout->addWidget(note);
    layout->addWidget(options);

    auto* buttons = new QHBoxLayout;
    ButtonHelp = new QPushButton(QStringLiteral("&Help"), this);
    ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    TeButton2 = new QPushButton(QStringLiteral("Co&nnect"), this);
    TeButton2->setObjectName(QStringLiteral("TeButton2"));
    TeButton2->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    buttons->addWidget(ButtonHelp);
    buttons->addStretch();
    buttons->addWidget(TeButton2);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic({}); });
    connect(TeButton2, &QPushButton::clicked, this, [this] { ConnectClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    adjustSize();
    // Comes after adjustSize, as the centre depends on the final size. LoadSettings may then move
    // the form to its stored place.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Must stay last: it writes into the boxes and lists made above and moves the form.
    LoadSettings();
}

namespace {

// Empties the box and overwrites the buffer its text was in: once the box
// lets go of it, Text holds the only reference.
QString takeText(QLineEdit& Box)
{
    QString text = Box.text();
    Box.clear();
    return text;
}

void wipe(QString& Text)
{
    if (Text.isEmpty())
        return;
    // With a single reference this copies nothing, so the fill hits the original characters. If
    // another string still shared the buffer, only a fresh copy would be overwritten, which is why
    // the box is emptied first.
    Text.detach();
    std::fill(Text.data(), Text.data() + Text.size(), QChar(u'\0'));
    Text.clear();
}

} // namespace

// The box still exists here, since Qt deletes child widgets in the base class destructor, after
// this body.
TDBConnectionForm::~TDBConnectionForm()
{
    QString left = takeText(*edPassword);
    wipe(left);
}

// Moves the password out of the box and overwrites both working copies, the UTF-16 text and the
// UTF-8 bytes. The box is empty afterwards, so a second call hands over an empty password, and a
// save after it would delete the keyring entry.
void TDBConnectionForm::TakePassword(ruv::TSecretText& Password)
{
    QString text = takeText(*edPassword);
    QByteArray bytes = text.toUtf8();
    wipe(text);
    Password.Assign(std::string_view(bytes.constData(), size_t(bytes.size())));
    // Comes after Assign, which reads from these bytes.
    ruv::SecureZero(bytes.data(), size_t(bytes.size()));
}

void TDBConnectionForm::fillMenu(QMenu* Menu, const TRecentList& List,
                                 void (TDBConnectionForm::*Click)(const QString&))
{
    Menu->clear();
    for (const QString& entry : List.Items()) {
        QAction* item = Menu->addAction(entry);
        // The entry is captured by value, as the list may change after the menu is filled.
        connect(item, &QAction::triggered, this, [this, Click, entry] { (this->*Click)(entry); });
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}

// Replaces the values from the settings file with the caller's. The password loaded for the
// earlier connection is wiped, and the one stored for the new host, port and user takes its place,
// or nothing if there is none.
void TDBConnectionForm::Prefill(const QString& Host, int Port, const QString& User, const QString& Database)
{
    edHost->setText(Host);
    edPort->setText(QString::number(Port));
    edUsername->setText(User);
    edDatabaseName->setText(Database);
    QString left = takeText(*edPassword);
    wipe(left);
    edPassword->setText(
        keyringPassword(RemotePasswordKeyringName(edHost->text(), edPort->text(), edUsername->text())).value_or(QString()));
}

bool TDBConnectionForm::HoldsPassword() const { return !edPassword->text().isEmpty(); }

void TDBConnectionForm::MRUHostsClick(const QString& Entry) { edHost->setText(Entry); }

void TDBConnectionForm::MRUDatabaseNamesClick(const QString& Entry) { edDatabaseName->setText(Entry); }

// Requires a host and a database name, in that order; port, user and password are not checked. A
// refusal puts the focus on the empty box and leaves the dialog open.
bool TDBConnectionForm::ConnectClick()
{
    if (edHost->text().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Please enter the Host address where the database is located."));
        edHost->setFocus();
        return false;
    }
    if (edDatabaseName->text().isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Please enter the name of the database you want to connect to."));
        edDatabaseName->setFocus();
        return false;
    }
    // Both lists are updated before accept, because accept runs done, which writes them to the
    // settings. Added later, these entries would miss the only save.
    FHosts.Add(edHost->text());
    FDatabaseNames.Add(edDatabaseName->text());
    accept();
    return true;
}

// Needs the host, port and user boxes filled in already, as the keyring name is made from them.
void TDBConnectionForm::readPassword(TvelmRegistry& Registry)
{
    const QString name = RemotePasswordKeyringName(edHost->text(), edPort->text(), edUsername->text());
    std::optional<QString> password = keyringPassword(name);
    if (Registry.ValueExists(kOldPasswordKey)) {
        // An earlier version kept the password in the clear: it moves into
        // the keyring (unless one is there already) and leaves the file now.
        const QString old = Registry.ReadString(kOldPasswordKey);
        // The plain value goes even when the keyring already has a password, which then takes
        // precedence over it.
        Registry.DeleteValue(kOldPasswordKey);
        if (!password && !old.isEmpty()) {
            storePassword(name, old, passwordLabel());
            // Read back and not taken from the old value, so the box shows only what the keyring
            // really holds.
            password = keyringPassword(name);
        }
    }
    edPassword->setText(password.value_or(QString()));
}

// Without a stored section the defaults of the constructor stay, and the keyring is not asked. A
// single missing value likewise leaves its own default in place.
void TDBConnectionForm::LoadSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.KeyExists(kSection) || !registry.OpenKey(kSection, false))
        return;
    if (!(registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized")))) {
        // Starts from the centred place, so a missing Top or Left keeps that coordinate.
        QPoint place = pos();
        if (registry.ValueExists(QStringLiteral("Top")))
            place.setY(registry.ReadInteger(QStringLiteral("Top")));
        if (registry.ValueExists(QStringLiteral("Left")))
            place.setX(registry.ReadInteger(QStringLiteral("Left")));
        move(place);
    }
    readList(registry, QStringLiteral("Hosts"), FHosts);
    readList(registry, QStringLiteral("DatabaseNames"), FDatabaseNames);
    const struct {
        const char* key;
        QLineEdit* edit;
    } texts[] = {{"Hosts.text", edHost},
                 {"DatabaseNames.text", edDatabaseName},
                 {"Port.text", edPort},
                 {"Username.text", edUsername}};
    for (const auto& t : texts)
        if (registry.ValueExists(QString::fromLatin1(t.key)))
            t.edit->setText(registry.ReadString(QString::fromLatin1(t.key)));
    // After the loop above, which supplies the host, port and user that name the keyring entry.
    readPassword(registry);
    if (registry.ValueExists(QStringLiteral("UseCompression")))
        velmCheckBox1->setChecked(registry.ReadBool(QStringLiteral("UseCompression")));
    registry.CloseKey();
    try {
        // Written back on loading too, so that an old plain password leaves the file even if the
        // dialog is never finished.
        registry.UpdateFile();
    } catch (const std::exception&) {
        // The old key stays until the file can be written.
    }
}

// Runs for "Cancel" as well as "Connect", since both end in done. Only "Connect" adds to the
// recent lists beforehand.
void TDBConnectionForm::SaveSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kSection, true))
        return;
    // A maximized form's coordinates are not its normal place, so the stored ones are left alone.
    if (!isMaximized()) {
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.WriteBool(QStringLiteral("Maximized"), false);
    }
    writeList(registry, QStringLiteral("Hosts"), FHosts);
    writeList(registry, QStringLiteral("DatabaseNames"), FDatabaseNames);
    registry.WriteString(QStringLiteral("Hosts.text"), edHost->text());
    registry.WriteString(QStringLiteral("DatabaseNames.text"), edDatabaseName->text());
    registry.WriteString(QStringLiteral("Port.text"), edPort->text());
    registry.WriteString(QStringLiteral("Username.text"), edUsername->text());
    registry.DeleteValue(kOldPasswordKey);
    const QString name = RemotePasswordKeyringName(edHost->text(), edPort->text(), edUsername->text());
    // Stored under the connection as typed now. If the host, port or user was changed, the entry
    // of the former connection stays in the keyring.
    storePassword(name, edPassword->text(), passwordLabel());
    registry.WriteBool(QStringLiteral("UseCompression"), velmCheckBox1->isChecked());
    registry.CloseKey();
    try {
        // The keyring was updated before this, so a file that cannot be written costs the other
        // settings but not the password.
        registry.UpdateFile();
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QStringLiteral("The connection settings could not be saved:\n") +
                                QString::fromLocal8Bit(e.what()));
    }
}

QString TDBConnectionForm::passwordLabel() const
{
    return QStringLiteral("Zentavo remote database %1@%2:%3").arg(edUsername->text(), edHost->text(), edPort->text());
}

void TDBConnectionForm::FormClose()
{
    if (FSaved)
        return;
    // Set before saving: the error message in SaveSettings runs an event loop, and closing the
    // form from there must not start a second save.
    FSaved = true;
    SaveSettings();
}

// accept, reject and the window's close button all pass through here, so the settings are saved
// while the boxes still hold their text.
void TDBConnectionForm::done(int Result)
{
    FormClose();
    TWinMagnetForm::done(Result);
}

// Returns the presenter that was set before, so a caller can put it back afterwards. An empty one
// restores the normal dialog.
TDBConnectionPresenter SetDBConnectionPresenter(TDBConnectionPresenter Presenter)
{
    TDBConnectionPresenter previous = std::move(connectionPresenter());
    connectionPresenter() = std::move(Presenter);
    return previous;
}

int PresentDBConnection(TDBConnectionForm& Form)
{
    // A presenter may return without going through done. The FormClose below covers that case and
    // does nothing if the settings were saved already.
    const int result = connectionPresenter() ? connectionPresenter()(Form) : Form.exec();
    // However the dialog ended, what was typed is kept.
    Form.FormClose();
    return result;
}
