// The data module's note transfer: the note server with its three commands,
// the note client and the send command of every rich-text window. Installed
// once at start-up; the slice is a child of the data module, found by
// NoteTransferOf.
#pragma once

#include "sections/notes/transfer/note_client.h"
#include "sections/notes/transfer/note_server.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class RichView;
class Tdm;
class TSendNoteToForm;

// What the send dialog gave.
struct TSendNoteRequest {
    enum class TFormat { Rich, Plain, Sticky };
    QString SelfHost;
    QString Host;
    quint16 Port = NotePort;
    QString Title;
    TFormat Format = TFormat::Rich;
};

class TdmNoteTransfer : public QObject {
public:
    explicit TdmNoteTransfer(Tdm& Module);
    ~TdmNoteTransfer() override;

    TNoteServer Server;
    TNoteClient Client;
    // The sticky program's port (only tests change it).
    quint16 StickyPort = 52673;

    QAction* actNoteServerOn = nullptr;
    QAction* actNoteServerOff = nullptr;
    QAction* actNoteServerState = nullptr;
    QAction* actSendNoteToNetwork = nullptr;

    // The server's port and address (the note port on every address unless
    // set), before it is first activated.
    void ApplyNoteServerPort(quint16 Port = NotePort, const QHostAddress& Address = QHostAddress::Any);
    // Switches the server; "CanRecvLANNotes" follows its state. False (said
    // in a message unless Quiet) when the port cannot be had.
    bool SetServerActive(bool Active, bool Quiet = false);
    void UpdateServerActions();

    // The notes received this run: "sender path".
    QStringList Received;

    // The send command: the dialog (title from Name), then the document of
    // View in the chosen format to the chosen receiver.
    bool SendNetworkNote(RichView* View, const QString& Name);
    // The last send's result (True when it went out).
    bool LastSendSent = false;
    // Runs the dialog modally (tests and the scripted driver fill it).
    std::function<int(TSendNoteToForm& Form)> ExecSendDialog;
    // The send after the dialog; False when the user was shown an error.
    bool SendDocument(RichView* View, const TSendNoteRequest& Request);

    // The client's steps; every failure is said in a message.
    bool NoteClientLogin(const QString& Sender, const QString& Host, quint16 Port, const QString& FileName);
    bool NoteClientSendLine(const QByteArray& Line) { return Client.SendLine(Line); }
    bool NoteClientConnected() const { return Client.Connected(); }
    void NoteClientDisconnect() { Client.Disconnect(); }

    // "Send To Mobile Device...": not available here; says so.
    void SendContentToMobileDevice(RichView* View, const QString& Name);

private:
    Tdm& FModule;
};

TdmNoteTransfer* InstallNoteTransfer(Tdm& Module);
TdmNoteTransfer* NoteTransferOf(Tdm& Module);

inline const char* NoteSendFailedText()
{
    return "Unable to send the message to the specified computer. Check the name of the computer and the port number "
           "is correct. It is also possible the recipient isn't running Zentavo or their system is set to ignore "
           "network messages";
}
inline const char* StickySendFailedText()
{
    return "Unable to send the message to the specified computer. Check the name of the computer and the port number "
           "is correct. It is also possible the recipient isn't running Stickies v5+ or their system is set to ignore "
           "network messages";
}
