/*
 * Builds the dialog that asks for sender, receiver, port, title and format, and keeps those
 * answers between runs. The Send and Test buttons pass through the same field check; Send then
 * records the receiver and accepts, while Test tries a plain TCP connection. The constructor
 * creates the widgets first and loads the settings last, and both done and closeEvent save them,
 * with FWritten shared between the two. Contacts, database state and link opening come in as
 * callbacks from the owner, so the form tests that each is set before calling it.
 */
#include "sections/notes/transfer/send_note_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "sections/notes/transfer/note_server.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpSocket>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("SendNoteToForm");
// Bounds the list both in AddReceiver and when the stored count is read.
constexpr int kMaxReceivers = 100;
}  // namespace

// Reports the first field that fails, in the order of the dialog: 1 sender, 2 host, 3 title, and 0
// when all pass. With everything blank only the sender is reported. ForTest changes nothing but
// the full stop at the end of the host message.
TSendNoteCheck CheckSendNoteFields(const QString& SelfHost, const QString& Host, const QString& Title, bool ForTest)
{
    if (SelfHost.trimmed().isEmpty())
        return {1, QStringLiteral("Please enter your name for indentification.")};
    if (Host.trimmed().isEmpty())
        return {2, ForTest ? QStringLiteral("Please enter the name of the network computer or the ip address. Consult "
                                            "your network administrator for further information")
                           : QStringLiteral("Please enter the name of the network computer or the ip address. Consult "
                                            "your network administrator for further information.")};
    if (Title.trimmed().isEmpty())
        return {3, QStringLiteral("Please enter a title or subject for this note.")};
    // Exact: " localhost" passes.
    if (Host == QLatin1String("127.0.0.1") || Host == QLatin1String("localhost"))
        return {2, QStringLiteral("You can't send it to yourself.")};
    return {};
}

// Blocks the calling thread during the lookup and the connection attempt. Message is filled on
// success as well as on failure, so the caller can show it either way.
bool TestNoteConnection(const QString& Host, quint16 Port, QString& Message)
{
    // Takes numeric addresses only. A name leaves it null and goes through the lookup, of which
    // just the first address is tried.
    QHostAddress address(Host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(Host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            Message = Host + QStringLiteral("\r\n\r\nThis entered computer name or address is unknown on the network.");
            return false;
        }
        address = info.addresses().constFirst();
    }
    QTcpSocket socket;
    socket.connectToHost(address, Port);
    // Waits up to ten seconds for the connection.
    if (!socket.waitForConnected(10000)) {
        Message = QStringLiteral(
            "Unable to make a connection to the specified computer. Check the name of the computer and the port number "
            "is correct. It is also possible the recipient isn't running Zentavo or their system is set to ignore "
            "network messages");
        return false;
    }
    // Nothing was written, so the socket is dropped at once instead of being closed in an orderly
    // way. Success means that something listens on the port, not that it takes notes.
    socket.abort();
    Message = QStringLiteral("The connection appears to be okay.");
    return true;
}

TSendNoteToForm::TSendNoteToForm(const QString& SettingsFile, QWidget* Parent)
    : QDialog(Parent), FSettingsFile(SettingsFile)
{
    setObjectName(QStringLiteral("SendNoteToForm"));
    setWindowTitle(QStringLiteral("Send Network Note"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(380, 314);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    // Shared by the three group boxes so that their contents fit the fixed height of the window.
    auto tight = [](QLayout* Layout) {
        Layout->setContentsMargins(6, 2, 6, 4);
        Layout->setSpacing(2);
    };

    auto* sender = new QGroupBox(QStringLiteral(" Sender Details "), this);
    auto* senderLayout = new QVBoxLayout(sender);
    tight(senderLayout);
    auto* senderLabel = new QLabel(QStringLiteral("Enter your name so the receiver knows who sent the note:"));
    senderLabel->setWordWrap(true);
    senderLayout->addWidget(senderLabel);
    edSelfHost = new QLineEdit(sender);
    edSelfHost->setObjectName(QStringLiteral("edSelfHost"));
    senderLayout->addWidget(edSelfHost);
    layout->addWidget(sender);

    auto* receiver = new QGroupBox(QStringLiteral(" Details of Receiver "), this);
    auto* receiverLayout = new QVBoxLayout(receiver);
    tight(receiverLayout);
    receiverLayout->addWidget(new QLabel(QStringLiteral("Enter the recipients Network Address or IP Address:")));
    auto* hostRow = new QHBoxLayout;
    edHost = new QLineEdit(receiver);
    edHost->setObjectName(QStringLiteral("edHost"));
    btnRecent = new QToolButton(receiver);
    btnRecent->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    btnRecent->setText(QStringLiteral("Recent Receivers List"));
    btnRecent->setToolTip(QStringLiteral("Recent Receivers List"));
    btnRecent->setArrowType(Qt::DownArrow);
    btnRecent->setPopupMode(QToolButton::InstantPopup);
    RecentMenu = new QMenu(btnRecent);
    btnRecent->setMenu(RecentMenu);
    // The menu is filled anew each time it opens, so it shows the current list and the current
    // state of the database.
    connect(RecentMenu, &QMenu::aboutToShow, this, &TSendNoteToForm::FillRecentMenu);
    hostRow->addWidget(edHost);
    hostRow->addWidget(btnRecent);
    receiverLayout->addLayout(hostRow);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Send to Port Number")));
    spPort = new QSpinBox(receiver);
    spPort->setObjectName(QStringLiteral("spPort"));
    // Exactly the range of quint16, on which the casts of this value rely.
    spPort->setRange(0, 65535);
    spPort->setValue(NotePort);
    portRow->addWidget(spPort);
    auto* test = new QPushButton(QStringLiteral("&Test It"), receiver);
    test->setObjectName(QStringLiteral("velmButton4"));
    test->setToolTip(QStringLiteral("Test the connection"));
    // Push buttons in a dialog are auto-default in Qt and would take over the Enter key when
    // focused. Switching this off here, on Help and on Cancel leaves Enter to Send.
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, &TSendNoteToForm::velmButton4Click);
    portRow->addWidget(test);
    receiverLayout->addLayout(portRow);
    layout->addWidget(receiver);

    auto* note = new QGroupBox(QStringLiteral(" Details of Note "), this);
    auto* noteLayout = new QFormLayout(note);
    tight(noteLayout);
    noteLayout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    edTitle = new QLineEdit(note);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    noteLayout->addRow(QStringLiteral("Title or Subject"), edTitle);
    auto* formats = new QHBoxLayout;
    // The three radio buttons share the parent "note", which is what makes Qt treat them as one
    // exclusive set.
    rbRichText = new QRadioButton(QStringLiteral("Zentavo Rich Text"), note);
    rbRichText->setObjectName(QStringLiteral("rbRichText"));
    rbPlainText = new QRadioButton(QStringLiteral("Plain Text"), note);
    rbPlainText->setObjectName(QStringLiteral("rbPlainText"));
    rbStickiesv5 = new QRadioButton(QStringLiteral("Stickies v5+"), note);
    rbStickiesv5->setObjectName(QStringLiteral("rbStickiesv5"));
    // The choice that holds when no format was saved; readSettings may change it afterwards.
    rbRichText->setChecked(true);
    formats->addWidget(rbRichText);
    formats->addWidget(rbPlainText);
    formats->addWidget(rbStickiesv5);
    formats->setSpacing(8);
    noteLayout->addRow(new QLabel(QStringLiteral("Format:")));
    noteLayout->addRow(formats);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    velmLabel4 = new QLabel(QStringLiteral("<a href=\"#\">Zhorn Software</a>"), this);
    velmLabel4->setObjectName(QStringLiteral("velmLabel4"));
    velmLabel4->setCursor(Qt::PointingHandCursor);
    velmLabel4->hide();
    // OpenAddress is assigned by the owner after construction, so it is looked at on the click and
    // not here.
    connect(velmLabel4, &QLabel::linkActivated, this, [this] {
        if (OpenAddress && !FMakerAddress.isEmpty())
            OpenAddress(FMakerAddress);
    });
    buttons->addWidget(velmLabel4);
    buttons->addStretch();
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Sending Notes over a Network")); });
    auto* send = new QPushButton(QStringLiteral("&Send"), this);
    send->setObjectName(QStringLiteral("velmButton2"));
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, &TSendNoteToForm::velmButton2Click);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(help);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Must stay last, as it writes into the widgets made above.
    readSettings();
}

TSendNoteToForm::~TSendNoteToForm() = default;

// A blank address hides the link, so the label shows only when there is something to open.
void TSendNoteToForm::SetMakerAddress(const QString& Address)
{
    FMakerAddress = Address.trimmed();
    velmLabel4->setVisible(!FMakerAddress.isEmpty());
}

void TSendNoteToForm::AddReceiver(const QString& Host)
{
    // Removing before adding moves a known host to the top instead of listing it twice: a, b, c
    // with b added gives b, a, c. The comparison is exact, so "PC1" and "pc1" are two entries.
    MRUReceivers.removeAll(Host);
    MRUReceivers.prepend(Host);
    while (MRUReceivers.size() > kMaxReceivers)
        MRUReceivers.removeLast();
}

void TSendNoteToForm::FillRecentMenu()
{
    // Also deletes the actions of the previous opening, which the menu owns, together with their
    // connections.
    RecentMenu->clear();
    for (const QString& host : MRUReceivers) {
        QAction* item = RecentMenu->addAction(host);
        // The host is captured by value, because the loop's reference does not outlive this method
        // and the list may change.
        connect(item, &QAction::triggered, this, [this, host] { edHost->setText(host); });
    }
    if (!MRUReceivers.isEmpty())
        RecentMenu->addSeparator();
    QAction* choose = RecentMenu->addAction(QStringLiteral("Choose from Contacts..."));
    choose->setObjectName(QStringLiteral("SpTBXItem3"));
    // Both callbacks are tested for being set before DatabaseOpen is called; calling an empty
    // std::function throws.
    choose->setEnabled(ChooseContactHost && DatabaseOpen && DatabaseOpen());
    connect(choose, &QAction::triggered, this, [this] {
        // Checked again on the click, since the database may have been closed after the menu was
        // filled.
        if (!ChooseContactHost || !DatabaseOpen || !DatabaseOpen())
            return;
        const QString host = ChooseContactHost();
        // An empty answer, as after a cancelled choice, keeps the typed host.
        if (!host.isEmpty())
            edHost->setText(host);
    });
    QAction* clear = RecentMenu->addAction(QStringLiteral("Clear History List"));
    clear->setObjectName(QStringLiteral("SpTBXItem2"));
    clear->setEnabled(!MRUReceivers.isEmpty());
    // Empties the list in memory; the stored entries go when writeSettings next runs.
    connect(clear, &QAction::triggered, this, [this] { MRUReceivers.clear(); });
}

bool TSendNoteToForm::checkFields(bool ForTest)
{
    const TSendNoteCheck check = CheckSendNoteFields(edSelfHost->text(), edHost->text(), edTitle->text(), ForTest);
    if (check.Field == 0)
        return true;
    DynaMessOK(mkError, check.Message);
    // The order must match the numbers of CheckSendNoteFields: Field 2 picks fields[1], the host.
    QLineEdit* fields[] = {edSelfHost, edHost, edTitle};
    fields[check.Field - 1]->setFocus();
    return false;
}

void TSendNoteToForm::velmButton2Click()
{
    if (!checkFields(false))
        return;
    // Has to come before accept, which leads to done and so to writeSettings; added later, the
    // receiver would be missing from the saved list.
    AddReceiver(edHost->text());
    accept();
}

void TSendNoteToForm::velmButton4Click()
{
    if (!checkFields(true))
        return;
    QString message;
    // The test blocks, so the wait cursor is set around it and taken off before the result is
    // shown.
    setCursor(Qt::WaitCursor);
    const bool ok = TestNoteConnection(edHost->text().trimmed(), quint16(spPort->value()), message);
    unsetCursor();
    DynaMessOK(ok ? mkInformation : mkError, message);
}

// Loads the stored values over the defaults from the constructor. If the section cannot be opened,
// those defaults stay.
void TSendNoteToForm::readSettings()
{
    TvelmRegistry registry(FSettingsFile);
    if (!registry.OpenKey(kSection, false))
        return;
    auto has = [&](const char* name) { return registry.ValueExists(QString::fromLatin1(name)); };
    // Moves only when both coordinates are stored; otherwise the placement is left to Qt.
    if (has("Top") && has("Left"))
        move(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")));
    // Qt ignores unchecking the checked button of an exclusive set, so a stored False changes
    // nothing by itself. It is the checking of one of the other two below that turns this one off.
    if (has("rbRichText.checked"))
        rbRichText->setChecked(registry.ReadBool(QStringLiteral("rbRichText.checked")));
    if (has("rbPlainText.checked") && registry.ReadBool(QStringLiteral("rbPlainText.checked")))
        rbPlainText->setChecked(true);
    if (has("rbStickiesv5.checked") && registry.ReadBool(QStringLiteral("rbStickiesv5.checked")))
        rbStickiesv5->setChecked(true);
    // QSpinBox clamps the value, so a stored number outside 0 to 65535 ends at the nearer limit.
    if (has("spPort"))
        spPort->setValue(registry.ReadInteger(QStringLiteral("spPort")));
    edHost->setText(registry.ReadString(QStringLiteral("edHost")));
    SetMakerAddress(registry.ReadString(QStringLiteral("StickiesMakerAddress")));
    edSelfHost->setText(registry.ReadString(QStringLiteral("edSelfHost")));
    // A negative count becomes 0 and a huge one is cut, which keeps a damaged settings file from
    // causing a long loop.
    const int count = std::clamp(registry.ReadInteger(QStringLiteral("MRUReceivers.Count")), 0, kMaxReceivers);
    // From the last to the first, each on top: the list keeps its order.
    for (int i = count - 1; i >= 0; --i) {
        // With three entries the order of reading is 2, 1, 0, and the list ends up as 0, 1, 2.
        // Blank entries are left out.
        const QString host = registry.ReadString(QStringLiteral("MRUReceivers%1").arg(i));
        if (!host.trimmed().isEmpty())
            AddReceiver(host);
    }
    registry.CloseKey();
}

void TSendNoteToForm::writeSettings()
{
    TvelmRegistry registry(FSettingsFile);
    if (!registry.OpenKey(kSection, true))
        return;
    registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
    // A maximized or minimized window does not have its normal place, so the last stored position
    // is kept.
    if (!isMaximized() && !isMinimized()) {
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
    }
    registry.WriteBool(QStringLiteral("rbRichText.checked"), rbRichText->isChecked());
    registry.WriteBool(QStringLiteral("rbPlainText.checked"), rbPlainText->isChecked());
    registry.WriteBool(QStringLiteral("rbStickiesv5.checked"), rbStickiesv5->isChecked());
    registry.WriteInteger(QStringLiteral("spPort"), spPort->value());
    registry.WriteString(QStringLiteral("edHost"), edHost->text());
    registry.WriteString(QStringLiteral("edSelfHost"), edSelfHost->text());
    // The old count is read before it is overwritten and all its entries are deleted. Going from
    // five receivers to two would otherwise leave numbers 2 to 4 behind in the file.
    const int old = registry.ReadInteger(QStringLiteral("MRUReceivers.Count"));
    for (int i = 0; i < old; ++i)
        registry.DeleteValue(QStringLiteral("MRUReceivers%1").arg(i));
    // Counts only the hosts written, so skipping a blank one leaves no gap in the numbering, and
    // the stored count matches the entries readSettings will look for.
    int n = 0;
    for (const QString& host : MRUReceivers)
        if (!host.trimmed().isEmpty())
            registry.WriteString(QStringLiteral("MRUReceivers%1").arg(n++), host);
    registry.WriteInteger(QStringLiteral("MRUReceivers.Count"), n);
    registry.CloseKey();
    registry.UpdateFile();
}

// QDialog's own handler rejects a visible dialog and so comes back through done. FWritten is set
// before that call, so the second pass writes nothing.
void TSendNoteToForm::closeEvent(QCloseEvent* Event)
{
    // Closing is never refused; the settings are written once.
    if (!FWritten)
        writeSettings();
    FWritten = true;
    QDialog::closeEvent(Event);
}

// accept and reject both end here in Qt. Saving comes before the base call, while the window is
// still open and its position can be read.
void TSendNoteToForm::done(int Result)
{
    // Every way out writes the settings once.
    if (!FWritten)
        writeSettings();
    FWritten = true;
    QDialog::done(Result);
}
