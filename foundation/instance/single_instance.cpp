// TSingleInstance on flock(2) and QLocalServer/QLocalSocket (see the header).
#include "foundation/instance/single_instance.h"

#include "foundation/folders/folders.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

namespace {

// Keeps one running instance per name and passes the arguments of later starts to it. Claim takes
// a file lock, which alone decides who is first, and then listens on a local socket beside the
// lock file. A later start calls SendArguments, which connects, sends one encoded message and
// waits for a one-byte answer. On the listening side accept collects the bytes, decodes them and
// passes the list to the handler, or queues it until SetArgumentsHandler supplies one. Accepting
// and delivering need a running Qt event loop.
constexpr char acknowledgement = 0x06;
constexpr int connectionTimeoutMs = 5000;

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void appendUInt32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller must have checked that four bytes follow at. The cast to unsigned char keeps bytes
// from 0x80 up from spreading their sign into the higher bits.
quint32 readUInt32(const QByteArray& in, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<quint32>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// Reads errno, so call it before anything else that may change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// The layout is the four-byte mark, the count, then for each argument its length in bytes and its
// UTF-8 text. The list {"ab"} takes 4 + 4 + 4 + 2 = 14 bytes, an empty list 8.
QByteArray EncodeInstanceArguments(const QStringList& arguments)
{
    QByteArray out("ZTA1");
    appendUInt32(out, static_cast<quint32>(arguments.size()));
    for (const QString& a : arguments) {
        const QByteArray bytes = a.toUtf8();
        appendUInt32(out, static_cast<quint32>(bytes.size()));
        out.append(bytes);
    }
    return out;
}

// Starts from the first byte on each call and keeps nothing between calls, so the caller passes
// all it has gathered so far. The arguments are written only on Complete.
TDecodeResult DecodeInstanceArguments(const QByteArray& buffer, QStringList& arguments)
{
    // The 8 bytes are the mark and the count.
    if (buffer.size() > MaxInstanceMessageBytes + 8)
        return TDecodeResult::Invalid;
    // Compares as much of the mark as has arrived: "ZT" goes on to NeedMore, while a wrong first
    // byte is refused at once.
    const int markLength = std::min<int>(4, buffer.size());
    if (buffer.left(markLength) != QByteArray("ZTA1").left(markLength))
        return TDecodeResult::Invalid;
    if (buffer.size() < 8)
        return TDecodeResult::NeedMore;
    const quint32 count = readUInt32(buffer, 4);
    if (count > static_cast<quint32>(MaxInstanceArguments))
        return TDecodeResult::Invalid;
    QStringList result;
    // 64 bits wide, so adding a 32-bit length taken from the message cannot wrap.
    qint64 at = 8;
    for (quint32 i = 0; i < count; ++i) {
        if (buffer.size() < at + 4)
            return TDecodeResult::NeedMore;
        const quint32 length = readUInt32(buffer, static_cast<int>(at));
        at += 4;
        // Judged by the announced length, before waiting for bytes that would be refused anyway.
        if (length > static_cast<quint32>(MaxInstanceMessageBytes) || at + length > MaxInstanceMessageBytes + 8)
            return TDecodeResult::Invalid;
        if (buffer.size() < at + length)
            return TDecodeResult::NeedMore;
        const QByteArray bytes = buffer.mid(static_cast<int>(at), static_cast<int>(length));
        const QString text = QString::fromUtf8(bytes);
        // Broken UTF-8 decodes to replacement characters, which encode to other bytes than those
        // received.
        if (text.toUtf8() != bytes)
            return TDecodeResult::Invalid;
        result.append(text);
        at += length;
    }
    // Bytes left over after the last argument make the message invalid.
    if (buffer.size() != at)
        return TDecodeResult::Invalid;
    arguments = result;
    return TDecodeResult::Complete;
}

// Asks the kernel for the user of the process at the other end. A failed query counts as another
// user.
bool LocalPeerIsSameUser(qintptr socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

struct TSingleInstance::Impl {
    QString name;
    QString lockPath, socketPath;
    // -1 while the lock is not held; Claim and Release go by this.
    int lockFd = -1;
    std::unique_ptr<QLocalServer> server;
    std::function<void(const QStringList&)> handler;
    // Lists that came before a handler was set, oldest first.
    std::deque<QStringList> pending;

    void accept();
    void deliver(const QStringList& arguments)
    {
        if (handler)
            handler(arguments);
        else
            pending.push_back(arguments);
    }
};

// One signal can stand for several waiting connections, so the loop runs until none is left.
// Another user's connection is dropped before anything is read from it.
void TSingleInstance::Impl::accept()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        if (!LocalPeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A message can arrive in pieces. The buffer is shared with the readyRead handler and
        // lives as long as that connection does.
        auto buffer = std::make_shared<QByteArray>();
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        // Aborting leads to disconnected, which deletes the socket and with it the timer, its
        // child.
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, timer] {
            buffer->append(socket->readAll());
            QStringList arguments;
            switch (DecodeInstanceArguments(*buffer, arguments)) {
            // The timer runs on, so the limit covers the whole message and not each piece.
            case TDecodeResult::NeedMore: return;
            case TDecodeResult::Invalid:
                timer->stop();
                socket->abort();
                return;
            case TDecodeResult::Complete:
                timer->stop();
                // Emptied so that a later readyRead does not decode the same list again.
                buffer->clear();
                socket->write(&acknowledgement, 1);
                socket->flush();
                socket->disconnectFromServer();
                // Acted on after the answer, so a handler that asks the user
                // something does not keep the later start waiting.
                QTimer::singleShot(0, server.get(), [this, arguments] { deliver(arguments); });
                return;
            }
        });
        timer->start(connectionTimeoutMs);
    }
}

TSingleInstance::TSingleInstance(const QString& name) : d(std::make_unique<Impl>())
{
    d->name = name;
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

// Error stays empty for AnotherRuns, which is an ordinary answer and no failure. A repeated call
// while the lock is held returns First and changes nothing.
TInstanceClaim TSingleInstance::Claim(QString& error)
{
    if (d->lockFd >= 0)
        return TInstanceClaim::First;
    const QString folder = PrivateRuntimeFolder(error);
    if (folder.isEmpty())
        return TInstanceClaim::Failed;
    d->lockPath = folder + QLatin1Char('/') + d->name + QStringLiteral(".lock");
    d->socketPath = folder + QLatin1Char('/') + d->name + QStringLiteral(".socket");
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock after this instance ends. O_NOFOLLOW refuses a symbolic link as the lock file.
    const int fd = ::open(QFile::encodeName(d->lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = QStringLiteral("Cannot open the lock file %1: %2").arg(d->lockPath, systemError());
        return TInstanceClaim::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The errno of flock is used up before close, which may overwrite it.
        const bool taken = errno == EWOULDBLOCK;
        error = taken ? QString() : QStringLiteral("Cannot lock %1: %2").arg(d->lockPath, systemError());
        ::close(fd);
        return taken ? TInstanceClaim::AnotherRuns : TInstanceClaim::Failed;
    }
    d->lockFd = fd;
    // Holding the lock, any socket left by a dead instance is ours to remove.
    QLocalServer::removeServer(d->socketPath);
    d->server = std::make_unique<QLocalServer>();
    // Takes effect only when set before listen.
    d->server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!d->server->listen(d->socketPath)) {
        // The text is built before Release, which deletes the server it comes from.
        error = QStringLiteral("Cannot listen on %1: %2").arg(d->socketPath, d->server->errorString());
        Release();
        return TInstanceClaim::Failed;
    }
    QObject::connect(d->server.get(), &QLocalServer::newConnection, d->server.get(), [this] { d->accept(); });
    return TInstanceClaim::First;
}

bool TSingleInstance::SendArguments(const QStringList& arguments, int timeoutMs, QString& error)
{
    // Claim has normally set the path already; this covers a call without it.
    if (d->socketPath.isEmpty()) {
        const QString folder = PrivateRuntimeFolder(error);
        if (folder.isEmpty())
            return false;
        d->socketPath = folder + QLatin1Char('/') + d->name + QStringLiteral(".socket");
    }
    // One time limit for connecting, writing and waiting together.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running instance may hold the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(d->socketPath);
        // Waits at least 1 ms, since the remaining time is 0 once the limit has passed. A missing
        // socket fails at once, hence the 50 ms pause before the next try.
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        if (deadline.hasExpired()) {
            error = QStringLiteral("The running instance does not answer: %1").arg(socket.errorString());
            return false;
        }
        QThread::msleep(50);
    }
    // Checked before writing, so the arguments do not go to another user's process.
    if (!LocalPeerIsSameUser(socket.socketDescriptor())) {
        error = QStringLiteral("The instance socket belongs to another user.");
        return false;
    }
    socket.write(EncodeInstanceArguments(arguments));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            error = QStringLiteral("The running instance did not take the arguments.");
            return false;
        }
    }
    char reply = 0;
    socket.read(&reply, 1);
    // True only for the agreed byte, which the receiver sends after decoding the whole list and
    // before its handler runs.
    return reply == acknowledgement;
}

// Hands over the queued lists in the order they came. Each is copied and removed before the call,
// and the handler is tested each time, so a handler may replace or clear itself while it runs.
void TSingleInstance::SetArgumentsHandler(std::function<void(const QStringList&)> handler)
{
    d->handler = std::move(handler);
    while (d->handler && !d->pending.empty()) {
        const QStringList arguments = d->pending.front();
        d->pending.pop_front();
        d->handler(arguments);
    }
}

// The server closes before the lock is let go; the other way round, a new instance could already
// be listening at the path when close removes the socket file. Deleting the server also drops
// lists still waiting for their zero timer. A second call does nothing.
void TSingleInstance::Release()
{
    if (d->server) {
        d->server->close();
        d->server.reset();
    }
    if (d->lockFd >= 0) {
        ::close(d->lockFd);
        d->lockFd = -1;
    }
}

// Empty until Claim or SendArguments has worked out the path; Release leaves it set.
QString TSingleInstance::SocketPath() const
{
    return d->socketPath;
}
