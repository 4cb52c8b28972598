// The note server: listens for notes from other computers, runs each
// connection's protocol (note_protocol.h) on Qt's asynchronous sockets and
// stores each received note in its folder, made when missing. Several notes
// may arrive at once; each stored note is handed on with its own sender and
// path.
#pragma once

#include "sections/notes/transfer/note_protocol.h"

#include <QDateTime>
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

    QTcpServer* FServer = nullptr;
    QTimer* FIdleTimer = nullptr;
    mutable QMutex FLock;  // guards FClients
    QList<std::shared_ptr<TSimpleClient>> FClients;
    std::vector<std::unique_ptr<TConnection>> FConnections;
};
