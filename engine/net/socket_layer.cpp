// The UDP endpoint on a POSIX socket.
#include "engine/net/socket_layer.h"

#include "base/errors/errors.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <set>
#include <vector>

namespace ruv {

namespace {

// Asked for with SO_RCVBUF in openSocket: 4 << 20 is 4,194,304 bytes. The kernel may grant less,
// and the result of the call is not looked at.
constexpr int SocketBufferBytes = 4 << 20;

// NetworkThreadList: the stop signals of the running listeners and the count
// of the layer's threads alive.
struct TNetworkThreadList {
    // Guards both the set and the count. It is also the mutex that ShutdownNetworkThreads waits
    // on, so a change of either cannot slip past the waiter.
    std::mutex lock;
    std::condition_variable changed;
    // Holds listeners only. Notice threads register with -1, which adds to the count but leaves
    // nothing here to signal.
    std::set<int> stopSignals;
    int alive = 0;
};

TNetworkThreadList& threadList()
{
    // Built on first use, and the language makes that first use safe from several threads at once.
    static TNetworkThreadList list;
    return list;
}

// Called by the creating thread before the new one exists, so the count already includes a thread
// that has not run yet, and threadEnded can never come first.
void threadStarted(int stopSignal)
{
    TNetworkThreadList& list = threadList();
    std::lock_guard guard(list.lock);
    ++list.alive;
    if (stopSignal >= 0)
        list.stopSignals.insert(stopSignal);
}

void threadEnded(int stopSignal)
{
    TNetworkThreadList& list = threadList();
    std::lock_guard guard(list.lock);
    --list.alive;
    // The descriptor leaves the set before StopListening closes it, so a shutdown never writes to
    // a number the system has since given to something else.
    if (stopSignal >= 0)
        list.stopSignals.erase(stopSignal);
    list.changed.notify_all();
}

void signalStop(int stopSignal)
{
    // An eventfd accepts only an 8-byte integer. Nobody reads it back, so the descriptor stays
    // readable and the stop cannot be missed, even when it is raised before the listener reaches
    // poll.
    const uint64_t one = 1;
    while (write(stopSignal, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool isDottedAddress(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string addressText(const in_addr& address)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.s_addr);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

void reportLeft(const char* what, const std::exception& error)
{
    std::fprintf(stderr, "UDP endpoint: %s: %s\n", what, error.what());
}

// Takes one queued ICMP error off the socket; true when it was a
// port-unreachable (ECONNREFUSED).
bool takeQueuedError(int socketHandle)
{
    bool refused = false;
    // Reads until the error queue is empty. An entry left behind would keep POLLERR set, and the
    // listener's next poll would return at once.
    for (;;) {
        char control[512];
        // Receives the start of the datagram that caused the error. It is not looked at, so it
        // does not matter if it is cut short.
        uint8_t data[64];
        iovec part{data, sizeof data};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (recvmsg(socketHandle, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_RECVERR) {
                const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(item));
                if (error->ee_errno == ECONNREFUSED)
                    refused = true;
            }
        }
    }
    // Reading SO_ERROR also clears it, so the same refusal does not come back from a later call on
    // the socket. Starting from 0 makes a failed getsockopt count as no error.
    int pending = 0;
    socklen_t length = sizeof pending;
    getsockopt(socketHandle, SOL_SOCKET, SO_ERROR, &pending, &length);
    return refused || pending == ECONNREFUSED;
}

}  // namespace

int GetSocketError() { return errno; }

std::string ResolveHostAddress(const std::string& text)
{
    if (text.empty())
        return "0.0.0.0";
    if (isDottedAddress(text))
        return text;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return "";
    // The AF_INET hint limits the results to IPv4, which makes this cast valid. The text is built
    // before freeaddrinfo releases the list it is read from.
    const std::string address = addressText(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    freeaddrinfo(found);
    return address;
}

TRUVapiNetwork::TRUVapiNetwork() { StartListening(); }

TRUVapiNetwork::~TRUVapiNetwork()
{
    if (Listening()) {
        // StopListening can raise 40033 when the close fails, and an exception leaving a
        // destructor would end the process.
        try {
            StopListening();
        } catch (const std::exception& error) {
            reportLeft("stopping the listener", error);
        }
    }
    disconnected_ = true;
}

std::string TRUVapiNetwork::RemoteHost() const
{
    std::lock_guard guard(remoteLock_);
    return remoteHost_;
}

void TRUVapiNetwork::SetRemoteHost(const std::string& host)
{
    std::lock_guard guard(remoteLock_);
    remoteHost_ = host;
}

void TRUVapiNetwork::SetLocalPort(int32_t port)
{
    // Compares with the port really bound, not the one last asked for. An endpoint asked for 12008
    // that got 12010 restarts when asked for 12008 again.
    if (port == localPort_)
        return;
    if (Listening())
        StopListening();
    // Stored before the start because openSocket begins its search at localPort_.
    localPort_ = port;
    StartListening();
}

void TRUVapiNetwork::StartListening()
{
    if (Listening())
        throw ERUVException::Fmt(40028, "Network listener is already started. Socket error %d", GetSocketError());
    // Opened before the thread starts, so a failed bind reaches the caller as 40032 and no
    // listener is left behind.
    openSocket();
    stopSignal_ = eventfd(0, EFD_CLOEXEC);
    if (stopSignal_ < 0) {
        // Kept before closeSocket, whose own system call may overwrite errno.
        const int error = GetSocketError();
        closeSocket();
        throw ERUVException::Fmt(40032, "Cannot open socket. Function \"%s\" returned socket error %d", "eventfd",
                                 error);
    }
    // Cleared before the thread exists. Clearing it later could wipe out a disconnect that the new
    // listener had already met.
    disconnected_ = false;
    ++listenerStarts_;
    threadStarted(stopSignal_);
    try {
        listener_ = std::thread([this] { listen(); });
    } catch (...) {
        // No thread ran to do this, so the registration is undone here. Otherwise the count would
        // stay one too high and every shutdown would wait its full time.
        threadEnded(stopSignal_);
        close(stopSignal_);
        stopSignal_ = -1;
        closeSocket();
        throw;
    }
}

void TRUVapiNetwork::StopListening()
{
    if (!Listening())
        throw ERUVException::Fmt(40029, "Network listener is not started. Socket error %d", GetSocketError());
    // The order matters: the listener polls both descriptors until join returns, so neither may be
    // closed earlier. A listener that ended by itself after a disconnect or failure is still
    // joinable and needs this call too, before a new start.
    signalStop(stopSignal_);
    listener_.join();
    close(stopSignal_);
    stopSignal_ = -1;
    closeSocket();
}

void TRUVapiNetwork::openSocket()
{
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket_ < 0)
        throw ERUVException::Fmt(40032, "Cannot open socket. Function \"%s\" returned socket error %d", "socket",
                                 GetSocketError());
    const int on = 1;
    // Without IP_RECVERR Linux does not report a port-unreachable answer on an unconnected UDP
    // socket, and the listener would never learn of a refusal.
    setsockopt(socket_, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    // A server sends a reply's packets in one burst: room for a few
    // megabytes of them (as far as the system allows) keeps the kernel from
    // dropping what the listener has not read yet.
    const int bufferBytes = SocketBufferBytes;
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, ResolveHostAddress(localHost_).c_str(), &local.sin_addr);
    int lastError = 0;
    // Only a port in use moves the search on. With 12008 and 12009 taken, the third bind succeeds
    // at 12010.
    for (int32_t port = localPort_; port <= 65535; ++port) {
        local.sin_port = htons(uint16_t(port));
        if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) {
            // The port is read back from the socket because binding to port 0 lets the kernel
            // choose one.
            sockaddr_in bound{};
            socklen_t length = sizeof bound;
            getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length);
            localPort_ = ntohs(bound.sin_port);
            return;
        }
        lastError = GetSocketError();
        if (lastError != EADDRINUSE) {
            close(socket_);
            socket_ = -1;
            throw ERUVException::Fmt(40032, "Cannot open socket. Function \"%s\" returned socket error %d", "bind",
                                     lastError);
        }
    }
    close(socket_);
    socket_ = -1;
    throw ERUVException::Fmt(40032, "Cannot open socket. Function \"%s\" returned socket error %d",
                             "bind: cannot bound", lastError);
}

void TRUVapiNetwork::closeSocket()
{
    if (socket_ < 0)
        return;
    // The member is reset first, so a close that fails and raises is not tried a second time on
    // the same number.
    const int handle = socket_;
    socket_ = -1;
    if (close(handle) != 0)
        throw ERUVException::Fmt(40033, "Cannot close socket. Socket error %d", GetSocketError());
}

void TRUVapiNetwork::SendBuffer(const void* buffer, int32_t size)
{
    // Works on a copy, so the lock is not held during a name lookup that may block for long.
    const std::string host = RemoteHost();
    const std::string address = ResolveHostAddress(host);
    if (disconnected_)
        return;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(remotePort_));
    if (address.empty() || inet_pton(AF_INET, address.c_str(), &remote.sin_addr) != 1)
        throw ERUVException::Fmt(40030, "Unable to send packet to network. Socket error %d", EHOSTUNREACH);
    for (;;) {
        if (sendto(socket_, buffer, size_t(size), 0, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) >= 0)
            return;
        const int error = GetSocketError();
        // A refusal queued for an earlier datagram can surface here; it is
        // the listener's to report, and this datagram goes out on the retry.
        if (error == EINTR || error == ECONNREFUSED)
            continue;
        throw ERUVException::Fmt(40030, "Unable to send packet to network. Socket error %d", error);
    }
}

void TRUVapiNetwork::listen()
{
    pthread_setname_np(pthread_self(), ListenerThreadName);
    const int stopSignal = stopSignal_;
    std::vector<uint8_t> buffer(EndpointReceiveBufferSize);
    try {
        for (;;) {
            // A timeout of -1 sleeps until a datagram, a socket error or the stop signal comes.
            pollfd waits[2] = {{socket_, POLLIN, 0}, {stopSignal, POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                throw ERUVException::Fmt(40031,
                                         "Unable to receive packet from network. Function \"%s\" returned socket "
                                         "error %d",
                                         "poll", GetSocketError());
            }
            // Checked before the socket, so a stop wins over waiting datagrams, which are then
            // dropped with the socket.
            if (waits[1].revents != 0)
                break;
            if ((waits[0].revents & POLLERR) != 0) {
                // Without an OnDisconnect handler the refusal is only taken off the queue and
                // listening goes on.
                if (takeQueuedError(socket_) && OnDisconnect) {
                    startDisconnectThread(0);
                    break;
                }
                continue;
            }
            sockaddr_in sender{};
            socklen_t senderLength = sizeof sender;
            // Poll may report a datagram that the kernel then discards, for instance over a bad
            // checksum. A blocking read would sleep there and miss the stop signal; this one gets
            // EAGAIN and returns to poll.
            const ssize_t received = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (received < 0) {
                const int error = GetSocketError();
                if (error == EINTR || error == EAGAIN)
                    continue;
                if (error == ECONNREFUSED) {
                    // The result is not needed, as recvfrom has already named the refusal. The
                    // call empties the queue.
                    takeQueuedError(socket_);
                    if (OnDisconnect) {
                        startDisconnectThread(1);
                        break;
                    }
                    continue;
                }
                throw ERUVException::Fmt(40031,
                                         "Unable to receive packet from network. Function \"%s\" returned socket "
                                         "error %d",
                                         "recvfrom", error);
            }
            // The buffer is reused for the next datagram, so a handler must copy what it keeps. It
            // runs on this thread and holds up the next receive; a std::exception it throws ends
            // the listener through the catch below.
            if (OnReceive)
                OnReceive(buffer.data(), int32_t(received), ntohs(sender.sin_port), addressText(sender.sin_addr));
        }
    } catch (const std::exception& error) {
        if (OnReceiveFailure)
            startFailureThread(error.what());
        else
            reportLeft("listener", error);
    }
    // Comes after any notice thread has been registered, so the count does not touch zero between
    // the two and a shutdown waits for the notice as well.
    threadEnded(stopSignal);
}

void TRUVapiNetwork::startDisconnectThread(uint8_t reason)
{
    threadStarted(-1);
    // The handler may free this endpoint, and the endpoint may be freed
    // before the thread starts: it runs on copies taken here, on the
    // listener thread, which the endpoint's end waits for.
    disconnected_ = true;
    const std::string host = RemoteHost();
    const int32_t port = remotePort_;
    // Detached because the handler may destroy the endpoint, whose destructor joins the listener.
    // On the listener thread itself that would be a thread joining itself.
    std::thread([reason, handler = OnDisconnect, host, port] {
        try {
            handler(host, port, reason);
        } catch (const std::exception& error) {
            reportLeft("disconnect notice", error);
        }
        threadEnded(-1);
    }).detach();
}

void TRUVapiNetwork::startFailureThread(const std::string& text)
{
    threadStarted(-1);
    // Captures copies of the text and handler and not the endpoint, which its owner may destroy
    // meanwhile.
    std::thread([text, handler = OnReceiveFailure] {
        try {
            handler(text);
        } catch (const std::exception& error) {
            reportLeft("receive failure notice", error);
        }
        threadEnded(-1);
    }).detach();
}

int NetworkThreadCount()
{
    TNetworkThreadList& list = threadList();
    std::lock_guard guard(list.lock);
    return list.alive;
}

int ShutdownNetworkThreads(int32_t waitMilliseconds)
{
    TNetworkThreadList& list = threadList();
    std::unique_lock guard(list.lock);
    // The lock is held while signalling, so no listener can leave the set and have its descriptor
    // closed during the loop.
    for (int stopSignal : list.stopSignals)
        signalStop(stopSignal);
    // The wait releases the lock, which threadEnded needs in order to count down. Notice threads
    // have no signal and are only waited for.
    list.changed.wait_for(guard, std::chrono::milliseconds(waitMilliseconds), [&] { return list.alive == 0; });
    if (list.alive > 0)
        std::fprintf(stderr, "UDP endpoint: %d threads did not end in %d ms; left running\n", list.alive,
                     waitMilliseconds);
    return list.alive;
}

}  // namespace ruv
