// The note server: listens for notes from other computers, runs each
// connection's protocol (note_protocol.h) on Qt's asynchronous sockets and
// stores each received note in its folder, made when missing. Several notes
// may arrive at once; each stored note is handed on with its own sender and
// path. A connection has a deadline for its header and size lines and one for
// its note's body (growing with the announced size), one peer address holds
// a few of the slots at most, the announced sizes of all connections are
// bounded together, and a quota bounds the notes stored per period.
#pragma once

#include "sections/notes/transfer/note_protocol.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

constexpr quint16 NotePort = 51673;

// One open connection.
struct TSimpleClient {
    QString Sender;
    int ListPosition = 0;
    int State = 2;  // 2 waiting for the header line, 0 header received
    QPointer<QTcpSocket> Connection;
    QString FileName;
    QString LastLine;
    QDateTime ConnectedAt;
    QDateTime LastActivity;
};

struct TNoteServerOptions {
    quint16 Port = NotePort;
    QHostAddress Address = QHostAddress::Any;  // every local address
    TNoteReceiveLimits Limits;
    int IdleMs = 30000;        // a connection quiet this long is closed
    int MaxConnections = 16;   // further connections are closed at once
    int MaxPerAddress = 4;     // of them from one peer address
    // From connecting to the size line of its note (or QUIT), whatever
    // trickles in meanwhile.
    int HeaderMs = 10000;
    // A note's body, once announced, arrives within NoteBaseMs and its size
    // at FloorBytesPerSecond.
    int NoteBaseMs = 10000;
    int64_t FloorBytesPerSecond = 32 * 1024;
    // The announced sizes of every body being received at once; a size
    // beyond it is refused before its body.
    int64_t MaxPendingBytes = 128ll * 1024 * 1024;
    // Notes stored per period, and their bytes; past either, notes are
    // refused before their body.
    int QuotaNotes = 200;
    int64_t QuotaBytes = 256ll * 1024 * 1024;
    int QuotaPeriodMs = 60 * 60 * 1000;
};

class TNoteServer : public QObject {
public:
    explicit TNoteServer(QObject* Parent = nullptr);
    ~TNoteServer() override;

    TNoteServerOptions Options;
    // The folder received notes are stored in (made when missing).
    QString Folder;
    // A note was stored: its sender as claimed and its full path.
    std::function<void(const QString& Sender, const QString& Path)> OnNoteStored;
    // The quota of the period was reached: called once a period, at the
    // first note refused.
    std::function<void()> OnQuotaReached;

    // Starts listening with Options; False (Error says why) when the port
    // cannot be had.
    bool SetActive(bool Active, QString* Error = nullptr);
    bool Active() const;
    quint16 ServerPort() const;
    int ConnectionCount() const;

private:
    struct TConnection;
    void accept();
    void readFrom(TConnection* Connection);
    // Leaves the list; Graceful lets queued answers go out first.
    void drop(TConnection* Connection, bool Graceful);
    void store(TConnection* Connection, const QByteArray& Note);
    // The note of Size may be received on Connection now.
    bool admit(TConnection* Connection, int64_t Size);
    void release(TConnection* Connection);

    QTcpServer* FServer = nullptr;
    QTimer* FIdleTimer = nullptr;
    mutable QMutex FLock;  // guards FClients
    QList<std::shared_ptr<TSimpleClient>> FClients;
    std::vector<std::unique_ptr<TConnection>> FConnections;
    QElapsedTimer FClock;
    int64_t FPendingBytes = 0;      // announced by the connections receiving a body
    qint64 FPeriodStart = 0;        // FClock's ms at the start of the quota period
    int FPeriodNotes = 0;
    int64_t FPeriodBytes = 0;
    bool FQuotaTold = false;
};
