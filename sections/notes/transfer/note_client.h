// The sending side of a note between computers: one connection used by one
// send at a time on the GUI thread, always disconnected at the end.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QTcpSocket;

// The login's checks: the greeting must be exactly "Login:", and the answer
// to the header, upper-cased, "-OK"; anything else stops the send.
bool NoteGreetingAccepted(const QByteArray& Line);
bool NoteHeaderAnswerAccepted(const QByteArray& Line);
// The header line: sender, "|", the file name.
QByteArray NoteHeaderLine(const QString& Sender, const QString& FileName);

class TNoteClient {
public:
    TNoteClient();
    ~TNoteClient();

    int ReadTimeoutMs = 1000;
    int ConnectTimeoutMs = 10000;

    // Connects to Host:Port and logs in as Sender sending FileName. False with
    // Error: "Unable to connect to " and the host when no connection can be
    // made; the send's refusal when the peer does not greet or answer as a
    // note receiver does (the connection is closed then).
    enum class TLogin { Ok, NoConnection, Refused };
    TLogin Login(const QString& Sender, const QString& Host, quint16 Port, const QString& FileName);
    bool SendLine(const QByteArray& Line);
    bool SendBytes(const QByteArray& Bytes);
    bool Connected() const;
    void Disconnect();

private:
    QByteArray readLine();
    std::unique_ptr<QTcpSocket> FSocket;
};
