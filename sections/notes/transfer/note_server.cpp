/*
 * Accepts connections, passes their bytes through a TNoteServerSession each and writes the
 * finished notes to disk, all driven by socket signals and one sweep timer. accept registers a
 * connection, readFrom feeds its session and acts on the step, and drop is the one way out,
 * whether the peer, a deadline, the protocol or SetActive ends it. While a session parses a size
 * line it calls back into admit, which books the size in FPendingBytes. release takes that booking
 * back, from store or from drop.
 */
#include "sections/notes/transfer/note_server.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

// Owned by FConnections through a pointer, so its address stays valid when the vector grows. The
// socket handlers and the session's Admit hold that address.
struct TNoteServer::TConnection {
    QTcpSocket* Socket = nullptr;
    std::shared_ptr<TSimpleClient> Client;
    std::unique_ptr<TNoteServerSession> Session;
    QHostAddress Peer;
    qint64 Deadline = 0;    // FClock's ms by which the lines or the body are in
    int64_t Announced = 0;  // the body's size while it is received
};

TNoteServer::TNoteServer(QObject* Parent) : QObject(Parent)
{
    FServer = new QTcpServer(this);
    connect(FServer, &QTcpServer::newConnection, this, &TNoteServer::accept);
    FIdleTimer = new QTimer(this);
    FIdleTimer->setInterval(250);
    connect(FIdleTimer, &QTimer::timeout, this, [this] {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const qint64 elapsed = FClock.elapsed();
        // Collected first and dropped afterwards, because drop erases from FConnections and would
        // break the loop over it.
        std::vector<TConnection*> late;
        for (const auto& c : FConnections)
            if (c->Client->LastActivity.msecsTo(now) >= Options.IdleMs || elapsed >= c->Deadline)
                late.push_back(c.get());
        for (TConnection* c : late)
            drop(c, false);
    });
    FClock.start();
}

TNoteServer::~TNoteServer()
{
    SetActive(false);
}

bool TNoteServer::SetActive(bool Active, QString* Error)
{
    // Asking for the present state changes nothing, so new port or address options take effect
    // after stopping and starting again.
    if (Active == FServer->isListening())
        return true;
    if (!Active) {
        FServer->close();
        FIdleTimer->stop();
        // drop removes the entry it is given, so the loop ends. Answers still queued are
        // discarded.
        while (!FConnections.empty())
            drop(FConnections.front().get(), false);
        return true;
    }
    if (!FServer->listen(Options.Address, Options.Port)) {
        if (Error)
            *Error = FServer->errorString();
        return false;
    }
    // A quarter of the shorter time, kept between 10 ms and 1 s: the defaults give 10000 / 4 =
    // 2500, so 1000. A late connection may thus live up to about one interval past its limit.
    FIdleTimer->setInterval(std::clamp(std::min(Options.IdleMs, Options.HeaderMs) / 4, 10, 1000));
    FIdleTimer->start();
    return true;
}

bool TNoteServer::Active() const { return FServer->isListening(); }
quint16 TNoteServer::ServerPort() const { return FServer->serverPort(); }

int TNoteServer::ConnectionCount() const
{
    QMutexLocker lock(&FLock);
    return int(FClients.size());
}

void TNoteServer::accept()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        // By default isEqual treats an IPv4 address and its IPv6-mapped form as equal, so a peer
        // cannot count as two addresses.
        const auto fromPeer = std::count_if(FConnections.begin(), FConnections.end(),
                                            [&peer](const auto& c) { return c->Peer.isEqual(peer); });
        if (int(FConnections.size()) >= Options.MaxConnections || fromPeer >= Options.MaxPerAddress) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<TConnection>();
        connection->Socket = socket;
        connection->Peer = peer;
        // Lines do not extend this time; an admitted note replaces it with the deadline of its
        // body.
        connection->Deadline = FClock.elapsed() + Options.HeaderMs;
        connection->Session = std::make_unique<TNoteServerSession>(Options.Limits);
        TConnection* admitted = connection.get();
        connection->Session->Admit = [this, admitted](int64_t Size) { return admit(admitted, Size); };
        connection->Client = std::make_shared<TSimpleClient>();
        connection->Client->Connection = socket;
        connection->Client->ConnectedAt = connection->Client->LastActivity = QDateTime::currentDateTimeUtc();
        {
            QMutexLocker lock(&FLock);
            connection->Client->ListPosition = int(FClients.size());
            FClients << connection->Client;
        }
        TConnection* raw = connection.get();
        FConnections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { drop(raw, false); });
        socket->write(TNoteServerSession::Greeting());
    }
}

void TNoteServer::readFrom(TConnection* Connection)
{
    Connection->Client->LastActivity = QDateTime::currentDateTimeUtc();
    const TNoteProtocolStep step = Connection->Session->Feed(Connection->Socket->readAll());
    // 2 until the header is in, then 0, also while a body arrives or after closing.
    Connection->Client->State = Connection->Session->State() == TNoteServerSession::TState::Header ? 2 : 0;
    Connection->Client->Sender = Connection->Session->Sender();
    Connection->Client->FileName = Connection->Session->FileName();
    Connection->Client->LastLine = Connection->Session->LastLine();
    if (!step.Reply.isEmpty())
        Connection->Socket->write(step.Reply);
    if (step.StoreNote)
        store(Connection, step.Note);
    if (step.Close) {
        // Stays last: drop destroys Connection and the session in it.
        drop(Connection, true);
    }
}

bool TNoteServer::admit(TConnection* Connection, int64_t Size)
{
    const qint64 now = FClock.elapsed();
    // A period ends when a size is next asked for, not by a timer. The first request after it has
    // run out starts a new one at that moment.
    if (now - FPeriodStart >= Options.QuotaPeriodMs) {
        FPeriodStart = now;
        FPeriodNotes = 0;
        FPeriodBytes = 0;
        FQuotaTold = false;
    }
    // Bodies being received count against the quota as if stored.
    int receiving = 0;
    for (const auto& c : FConnections)
        receiving += c->Announced > 0;
    // The asking connection has nothing booked yet, so it is not in the count. With QuotaNotes
    // 200, 199 stored and one arriving refuse the next. Bytes may reach QuotaBytes exactly.
    if (FPeriodNotes + receiving >= Options.QuotaNotes || FPeriodBytes + FPendingBytes + Size > Options.QuotaBytes) {
        if (!FQuotaTold) {
            FQuotaTold = true;
            if (OnQuotaReached)
                OnQuotaReached();
        }
        return false;
    }
    if (FPendingBytes + Size > Options.MaxPendingBytes)
        return false;
    Connection->Announced = Size;
    FPendingBytes += Size;
    // At the defaults a 1 MiB note gets 10000 + 1048576 * 1000 / 32768 = 42000 ms. The max keeps a
    // rate of 0 from dividing by zero.
    const qint64 bodyMs = Options.NoteBaseMs + Size * 1000 / std::max<int64_t>(1, Options.FloorBytesPerSecond);
    Connection->Deadline = now + bodyMs;
    return true;
}

// Clears the booking as it returns it, so the second call, from drop after store, takes nothing
// off twice.
void TNoteServer::release(TConnection* Connection)
{
    FPendingBytes -= Connection->Announced;
    Connection->Announced = 0;
}

void TNoteServer::store(TConnection* Connection, const QByteArray& Note)
{
    // The booking goes before the stored counts rise, so the note is not counted both as arriving
    // and as stored.
    release(Connection);
    ++FPeriodNotes;
    FPeriodBytes += Note.size();
    QDir().mkpath(Folder);
    const QString target = ReceivedNotePath(Folder, Connection->Session->FileName());
    QFile file(target);
    // NewOnly: a name taken meanwhile is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(Note) != Note.size()) {
        file.remove();
        qWarning("A received note could not be stored as %s", qPrintable(target));
        return;
    }
    // Closed before the callback, so its receiver can open a complete file.
    file.close();
    if (OnNoteStored)
        OnNoteStored(Connection->Session->Sender(), target);
}

void TNoteServer::drop(TConnection* Connection, bool Graceful)
{
    const auto it = std::find_if(FConnections.begin(), FConnections.end(),
                                 [Connection](const auto& c) { return c.get() == Connection; });
    // Already dropped connections are not found, which makes a second call harmless.
    if (it == FConnections.end())
        return;
    std::unique_ptr<TConnection> owned = std::move(*it);
    FConnections.erase(it);
    release(owned.get());
    {
        QMutexLocker lock(&FLock);
        FClients.removeOne(owned->Client);  // by identity
    }
    QTcpSocket* socket = owned->Socket;
    // Cuts the handlers that hold the raw pointer. Otherwise the disconnected signal from abort or
    // from the closing below would reach a destroyed connection.
    socket->disconnect(this);
    if (!Graceful || socket->state() == QAbstractSocket::UnconnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The answers still queued go out before the connection ends.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // Gives a peer that does not finish closing two seconds. With the socket as context the timer
    // does nothing once the socket is gone.
    QTimer::singleShot(2000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}
