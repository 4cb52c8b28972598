// One running instance per user, and the hand-over of a later start's
// arguments to it. The first start holds an exclusive lock on a file in the
// user's private runtime folder (the system drops the lock when the process
// dies) and listens on a local socket beside it that only this user can open;
// a later start finds the lock taken, sends its arguments over the socket and
// waits until the first instance has taken them. Connections from other users
// are refused on both sides. Arguments that arrive this way come from outside
// the process and are to be treated as untrusted links.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum class TInstanceClaim {
    First,        // this process is the instance; it now listens for later starts
    AnotherRuns,  // another instance holds the lock
    Failed,       // the lock or the socket could not be set up (see the error text)
};

class TSingleInstance {
public:
    // name: the instance name shared by all starts ("Zentavov3").
    explicit TSingleInstance(const QString& name);
    ~TSingleInstance();  // releases the lock and stops listening
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Takes the lock. On First the socket is listening when this returns.
    TInstanceClaim Claim(QString& error);

    // Sends arguments to the running instance and waits up to timeoutMs for it
    // to take them (it acts on them right after answering). True when it
    // acknowledged. Blocks; needs no event loop.
    bool SendArguments(const QStringList& arguments, int timeoutMs, QString& error);

    // The first instance's receiver of later starts' arguments. Lists that
    // arrive before a handler is set are kept and handed over, in order, when it
    // is set. Runs on the event loop of the thread that called Claim.
    void SetArgumentsHandler(std::function<void(const QStringList&)> handler);

    // Stops listening, removes the socket and drops the lock.
    void Release();

    // The socket of the instance; empty until Claim or SendArguments has
    // found the runtime folder.
    QString SocketPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The hand-over message: "ZTA1", a little-endian 32-bit count, then per
// argument a little-endian 32-bit byte length and the UTF-8 bytes.
QByteArray EncodeInstanceArguments(const QStringList& arguments);

enum class TDecodeResult { Complete, NeedMore, Invalid };

// Decodes a message from the start of buffer. Invalid for a wrong mark, more
// than MaxInstanceArguments arguments, a message longer than
// MaxInstanceMessageBytes or text that is not UTF-8.
TDecodeResult DecodeInstanceArguments(const QByteArray& buffer, QStringList& arguments);

constexpr int MaxInstanceArguments = 1024;
constexpr int MaxInstanceMessageBytes = 256 * 1024;

// True when the peer of a connected local socket runs as this process's user.
bool LocalPeerIsSameUser(qintptr socketDescriptor);
