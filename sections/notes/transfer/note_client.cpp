/*
 * Sends a note to another computer over TCP, beginning with a short login made of text lines.
 * Login connects, waits for the peer's greeting, sends one header line with sender and file name
 * and waits for the answer; if any of this fails, the socket is dropped. SendLine and SendBytes
 * then use that same socket and return false without a connection. Connecting, reading and writing
 * block the calling thread, each wait with a time limit.
 */
#include "sections/notes/transfer/note_client.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

bool NoteGreetingAccepted(const QByteArray& Line) { return Line == "Login:"; }
bool NoteHeaderAnswerAccepted(const QByteArray& Line) { return Line.toUpper() == "-OK"; }

QByteArray NoteHeaderLine(const QString& Sender, const QString& FileName)
{
    // The line ends where the peer's reader ends it: no line breaks inside.
    QString line = Sender + QLatin1Char('|') + FileName;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line.toUtf8() + "\r\n";
}

TNoteClient::TNoteClient() = default;
TNoteClient::~TNoteClient() { Disconnect(); }

bool TNoteClient::Connected() const
{
    return FSocket && FSocket->state() == QAbstractSocket::ConnectedState;
}

QByteArray TNoteClient::readLine()
{
    QElapsedTimer timer;
    timer.start();
    // ReadTimeoutMs covers the whole line, not each wait: with 1000 ms allowed and 700 gone, the
    // next wait gets 300. More than 4096 bytes without a line end also stop the loop.
    while (!FSocket->canReadLine()) {
        const qint64 left = ReadTimeoutMs - timer.elapsed();
        if (left <= 0 || FSocket->bytesAvailable() > 4096 || !FSocket->waitForReadyRead(int(left)))
            break;
    }
    // Without a complete line the result is empty, which neither login check accepts.
    QByteArray line = FSocket->canReadLine() ? FSocket->readLine(4097) : QByteArray();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

TNoteClient::TLogin TNoteClient::Login(const QString& Sender, const QString& Host, quint16 Port,
                                       const QString& FileName)
{
    // An open connection is kept as it is and no new header is sent, so another file needs
    // Disconnect first.
    if (Connected())
        return TLogin::Ok;
    FSocket = std::make_unique<QTcpSocket>();
    FSocket->connectToHost(Host, Port);
    if (!FSocket->waitForConnected(ConnectTimeoutMs)) {
        FSocket.reset();
        return TLogin::NoConnection;
    }
    if (!NoteGreetingAccepted(readLine())) {
        Disconnect();
        return TLogin::Refused;
    }
    // NoteHeaderLine already ends in CR LF and SendLine adds its own, so the two bytes come off
    // here.
    SendLine(NoteHeaderLine(Sender, FileName).chopped(2));
    if (!NoteHeaderAnswerAccepted(readLine())) {
        Disconnect();
        return TLogin::Refused;
    }
    return TLogin::Ok;
}

bool TNoteClient::SendLine(const QByteArray& Line) { return SendBytes(Line + "\r\n"); }

bool TNoteClient::SendBytes(const QByteArray& Bytes)
{
    if (!Connected())
        return false;
    if (FSocket->write(Bytes) != Bytes.size())
        return false;
    // Waits until the socket's buffer is empty, at most ten seconds per step. True means the bytes
    // were handed to the system, not that the peer has read them.
    while (FSocket->bytesToWrite() > 0)
        if (!FSocket->waitForBytesWritten(10000))
            return false;
    return true;
}

void TNoteClient::Disconnect()
{
    if (!FSocket)
        return;
    if (FSocket->state() == QAbstractSocket::ConnectedState) {
        FSocket->disconnectFromHost();
        // The socket may already be closed at this point, and then there is nothing to wait for.
        if (FSocket->state() != QAbstractSocket::UnconnectedState)
            FSocket->waitForDisconnected(1000);
    }
    FSocket.reset();
}
