/*
 * Joins the data module to network notes in both directions. A note that the server stores is
 * recorded in Received and handed on to the module, while an outgoing one goes from the send
 * dialog through a TSendNoteRequest to SendDocument, which encodes the view's document and passes
 * it to the note client or the sticky sender. The server's own state is what drives the actions
 * and the saved receive option. InstallNoteTransfer builds the slice, sets the port and only then
 * activates the server, if the option asks for it.
 */
#include "sections/notes/transfer/note_transfer.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/richtext/view/rich_view.h"
#include "sections/notes/transfer/send_note_form.h"
#include "sections/notes/transfer/sticky_message.h"
#include "app/choosers/item_chooser.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <stdexcept>

namespace {
// Both the constructor and NoteTransferOf use this name, so the lookup works only while the two
// agree.
const QString kSliceName = QStringLiteral("NoteTransfer");

// Qt stacks override cursors, so each one set needs one restore. Doing that in the destructor
// keeps the pair matched even when an exception leaves the block, as one from SendSticky does.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

TdmNoteTransfer::TdmNoteTransfer(Tdm& Module) : QObject(&Module), FModule(Module)
{
    setObjectName(kSliceName);
    Server.Folder = Module.ZtNotesReceivedFolder();
    // The pair is added to Received before the module is told, so whatever NoteReceived sets off
    // already finds it there.
    Server.OnNoteStored = [this](const QString& Sender, const QString& Path) {
        Received << Sender + QLatin1Char(' ') + Path;
        // Each note goes on with its own sender and path.
        FModule.NoteReceived(Path, Sender);
    };
    Server.OnQuotaReached = [this] {
        FModule.ShowAlert(25,
                          QStringLiteral("<b>ZtNotes are arriving faster than they may be received.</b><BR><BR>"
                                         "Further notes are refused for the rest of this hour; the notes already "
                                         "received are kept."),
                          false);
    };
    // The actions are children of the slice and are deleted with it. An empty hint is skipped,
    // which leaves Qt to derive the tooltip from the caption.
    auto make = [this](const char* Name, const char* Caption, const char* Hint) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        if (*Hint)
            action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    actNoteServerOn = make("actNoteServerOn", "Allow ZtNotes to be Received", "Click to Allow ZtNotes to be Received");
    actNoteServerOff = make("actNoteServerOff", "Block All ZtNotes", "Click to Block All ZtNotes");
    actNoteServerState = make("actNoteServerState", "Note Receive State", "");
    actNoteServerState->setCheckable(true);
    connect(actNoteServerOn, &QAction::triggered, this, [this] { SetServerActive(true); });
    connect(actNoteServerOff, &QAction::triggered, this, [this] { SetServerActive(false); });
    // Qt flips the mark of a checkable action before it emits triggered. A click here is not a
    // switch, so the refresh puts the mark back to the server's real state; setChecked does not
    // emit triggered, so this cannot loop.
    connect(actNoteServerState, &QAction::triggered, this, [this] { UpdateServerActions(); });
    // The notes window's send command: the editor with the focus, else the
    // active window's first.
    actSendNoteToNetwork = make("actSendNoteToNetwork", "Send Note over Network...", "");
    connect(actSendNoteToNetwork, &QAction::triggered, this, [this] {
        RichView* view = nullptr;
        // The focus can sit on a child inside the editor, so the search climbs the parents until
        // one of them is a RichView.
        for (QWidget* w = QApplication::focusWidget(); w && !view; w = w->parentWidget())
            view = dynamic_cast<RichView*>(w);
        QWidget* window = QApplication::activeWindow();
        if (!view && window)
            view = window->findChild<RichView*>();
        if (!view) {
            DynaMessOK(mkInformation, QStringLiteral("Click into the note to send first."));
            return;
        }
        SendNetworkNote(view, view->window()->windowTitle());
    });
    for (QAction* action : {actNoteServerOn, actNoteServerOff, actNoteServerState, actSendNoteToNetwork})
        Module.RegisterSliceAction(action);
    // The callback sits in the module's list and could be run after the slice is gone; the
    // QPointer then reads null and the call does nothing.
    Module.ActionUpdates.push_back([guarded = QPointer<TdmNoteTransfer>(this)] {
        if (guarded)
            guarded->UpdateServerActions();
    });
    UpdateServerActions();
}

// The slice goes with the data module's children, after its members: it
// touches none of them here.
TdmNoteTransfer::~TdmNoteTransfer() = default;

void TdmNoteTransfer::ApplyNoteServerPort(quint16 Port, const QHostAddress& Address)
{
    // Only stores the values. Nothing here restarts a running server, so call this before
    // SetServerActive.
    Server.Options.Port = Port;
    Server.Options.Address = Address;
}

bool TdmNoteTransfer::SetServerActive(bool Active, bool Quiet)
{
    QString error;
    const bool ok = Server.SetActive(Active, &error);
    // Read back from the server, not copied from Active: if a start fails and the server stays
    // down, the option turns False and the actions below show it as blocked.
    FModule.Options.CanRecvLANNotes = Server.Active();
    UpdateServerActions();
    if (!ok && !Quiet)
        DynaMessOK(mkError, QStringLiteral("Notes cannot be received on port %1: %2")
                                .arg(Server.Options.Port)
                                .arg(error));
    return ok;
}

void TdmNoteTransfer::UpdateServerActions()
{
    // On and Off take opposite values from the one flag, so just one of the two commands is
    // visible and enabled at a time.
    const bool active = Server.Active();
    actNoteServerOn->setEnabled(!active);
    actNoteServerOn->setVisible(!active);
    actNoteServerOff->setEnabled(active);
    actNoteServerOff->setVisible(active);
    actNoteServerState->setChecked(active);
    actNoteServerState->setText(active ? QStringLiteral("Network ZtNotes can be received")
                                       : QStringLiteral("Network ZtNotes are blocked"));
}

bool TdmNoteTransfer::NoteClientLogin(const QString& Sender, const QString& Host, quint16 Port,
                                      const QString& FileName)
{
    TNoteClient::TLogin result;
    {
        // The inner block ends before any message is shown, so the user meets the dialog with the
        // normal cursor.
        TWaitCursor wait;
        Client.ReadTimeoutMs = 1000;
        Client.ConnectTimeoutMs = 10000;
        result = Client.Login(Sender, Host, Port, FileName);
    }
    // Each of the two failures shows its own message here, so a caller must not add another for
    // them. On True the connection is left for the caller to use and to close.
    if (result == TNoteClient::TLogin::NoConnection) {
        DynaMessOK(mkError, QStringLiteral("Unable to connect to ") + Host);
        return false;
    }
    if (result == TNoteClient::TLogin::Refused) {
        DynaMessOK(mkError, QString::fromLatin1(NoteSendFailedText()));
        return false;
    }
    return true;
}

bool TdmNoteTransfer::SendNetworkNote(RichView* View, const QString& Name)
{
    if (!View)
        return false;
    TSendNoteToForm form(MainSettingsFile(), QApplication::activeWindow());
    // Drops the folder and the last suffix only: "Notes/Trip.v2.ztn" gives "Trip.v2".
    form.edTitle->setText(QFileInfo(Name).completeBaseName());
    form.DatabaseOpen = [this] { return FModule.DatabaseOpen; };
    form.ChooseContactHost = [this]() -> QString {
        if (!FModule.Contacts)
            return {};
        // Locate moves the contacts table to the chosen record, and the field read afterwards
        // comes from that record. An empty result tells the form to keep the host it has.
        const int id = ChooseOneContact(FModule, QStringLiteral("Choose a Recipient"));
        if (id < 0 || !FModule.Contacts->Locate("id", TVariant::FromInteger(id)))
            return {};
        return FModule.Contacts->GetAsWideString("ComputerNetworkName");
    };
    // The sticky program's maker: an address of the settings, none at first.
    form.OpenAddress = [this](const QString& Address) { FModule.OpenLink(Address, false, TLinkSource::Program); };
    const int result = ExecSendDialog ? ExecSendDialog(form) : form.exec();
    // Cleared before the check for a cancelled dialog, so an earlier success is not taken for this
    // one's result.
    LastSendSent = false;
    if (result != QDialog::Accepted)
        return false;
    TSendNoteRequest request;
    request.SelfHost = form.edSelfHost->text();
    request.Host = form.edHost->text();
    // The spin box is limited to 0 to 65535, so the cast loses nothing.
    request.Port = quint16(form.spPort->value());
    request.Title = form.edTitle->text();
    request.Format = form.rbStickiesv5->isChecked()  ? TSendNoteRequest::TFormat::Sticky
                     : form.rbPlainText->isChecked() ? TSendNoteRequest::TFormat::Plain
                                                     : TSendNoteRequest::TFormat::Rich;
    LastSendSent = SendDocument(View, request);
    return LastSendSent;
}

bool TdmNoteTransfer::SendDocument(RichView* View, const TSendNoteRequest& Request)
{
    // "Greeting.txt" and "Greeting" both become "Greeting.ztn".
    const QString fileName = QFileInfo(Request.Title).completeBaseName() + QStringLiteral(".ztn");
    // The window's place and other owner lines stay at home.
    View->document().fields.properties.clear();
    // All three formats are encoded from the document as it stands after the properties were
    // cleared.
    const RichDocument& document = View->document();
    if (Request.Format == TSendNoteRequest::TFormat::Sticky) {
        TStickyParams params;
        params.Text = QString::fromLatin1(saveRichRtf(document));
        params.Rtf = true;
        params.Width = View->width();
        params.BackColor = ToQColor(View->color());  // system colours through the palette
        // The cursor object lives inside the try block, so it is destroyed before the handler
        // opens its message.
        try {
            TWaitCursor wait;
            // This way uses StickyPort; the port, sender name and title of the request play no
            // part in it.
            SendSticky(params, Request.Host.trimmed(), StickyPort);
        } catch (const std::runtime_error& e) {
            // Both failures arrive as runtime_error, so the text alone tells them apart. A
            // reworded exception would fall through to the general message.
            const bool tooLarge = QString::fromUtf8(e.what()) == QLatin1String(StickyTooLargeText());
            DynaMessOK(mkError, tooLarge ? QString::fromLatin1(StickyTooLargeText())
                                         : QString::fromLatin1(StickySendFailedText()));
            return false;
        }
        return true;
    }
    // Encoded before the login, since the header line has to state the size in bytes, not in
    // characters.
    const QByteArray content = Request.Format == TSendNoteRequest::TFormat::Rich ? saveRichNative(document)
                                                                                 : plainText(document).toUtf8();
    bool ok = NoteClientLogin(Request.SelfHost, Request.Host.trimmed(), Request.Port, fileName);
    if (ok) {
        TWaitCursor wait;
        // "Hello there" is announced as "ZtNote/11" and followed by its 11 bytes. If the line
        // cannot be sent, the body is not tried.
        ok = NoteClientSendLine("ZtNote/" + QByteArray::number(content.size())) && Client.SendBytes(content);
    }
    // Must be read before the disconnect. It keeps a host that could not be reached, already
    // reported by NoteClientLogin, from bringing up a second message.
    const bool wasConnected = NoteClientConnected();
    NoteClientDisconnect();
    if (!ok && wasConnected)
        DynaMessOK(mkError, QString::fromLatin1(NoteSendFailedText()));
    return ok;
}

void TdmNoteTransfer::SendContentToMobileDevice(RichView*, const QString&)
{
    DynaMessOK(mkInformation, QStringLiteral("Sending to a mobile device is not available on this system."));
}

TdmNoteTransfer* InstallNoteTransfer(Tdm& Module)
{
    // A second call returns the existing slice and leaves its outlets, port and server state
    // alone.
    if (TdmNoteTransfer* made = NoteTransferOf(Module))
        return made;
    auto* slice = new TdmNoteTransfer(Module);
    const QPointer<TdmNoteTransfer> guarded(slice);
    Module.SendNetworkNoteOutlet = [guarded](RichView* View, const QString& Name) {
        return guarded && guarded->SendNetworkNote(View, Name);
    };
    Module.SendContentToMobileDeviceOutlet = [guarded](RichView* View, const QString& Name) {
        if (guarded)
            guarded->SendContentToMobileDevice(View, Name);
    };
    // Comes before the activation, which listens with the options set here. That start is quiet,
    // so a port in use brings up no message at start-up.
    slice->ApplyNoteServerPort();
    if (Module.Options.CanRecvLANNotes)
        slice->SetServerActive(true, true);
    return slice;
}

// The class declares no Q_OBJECT, so findChild cannot tell its type from any other QObject. The
// name does the work and must stay unique among the module's children.
TdmNoteTransfer* NoteTransferOf(Tdm& Module) { return Module.findChild<TdmNoteTransfer*>(kSliceName); }
