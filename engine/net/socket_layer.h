// The UDP endpoint of the engine's client/server mode: TRUVapiNetwork owns
// one IPv4 datagram socket bound to a local port (the first free one at or
// above the one asked for), runs a listener thread that hands every
// datagram with its sender to OnReceive, reports a port-unreachable answer
// to a datagram it sent (the kernel's ECONNREFUSED with IP_RECVERR) through
// OnDisconnect on a thread of its own, and sends datagrams to one remote
// host and port. It knows nothing of packets: the network (network.h) that
// owns it stamps and filters them.
//
// The listener blocks in poll on the socket and on a stop signal of its own,
// so an idle endpoint takes no processor time and a stop is seen at once.
// The threads of this layer are kept in NetworkThreadList; shutting the
// layer down asks each to stop and joins it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ruv {

constexpr int32_t DefaultLocalPort = 12008;
constexpr int32_t DefaultRemotePort = 12007;
// The largest UDP datagram over IPv4: every packet size a session may agree
// is received whole.
constexpr int32_t EndpointReceiveBufferSize = 65507;
// The listener threads' name, as the kernel shows it.
constexpr const char* ListenerThreadName = "udp listener";

// What a disconnect notice carries: 0 the reset was met while waiting, 1
// while reading.
using TRUVReceiveHandler = std::function<void(const uint8_t* buffer, int32_t size, int32_t port,
                                              const std::string& host)>;
using TRUVDisconnectHandler = std::function<void(const std::string& host, int32_t port, uint8_t reason)>;
// A receive failure other than the reset (40031's text); the listener has
// ended and the owner recreates the endpoint.
using TRUVReceiveFailureHandler = std::function<void(const std::string& text)>;

class TRUVapiNetwork {
public:
    // Binds at DefaultLocalPort or the next free port above and listens.
    // Raises 40032 when no socket can be opened or bound.
    TRUVapiNetwork();
    // Stops the listener if it runs; never raises (a failure is reported on
    // standard error).
    ~TRUVapiNetwork();
    TRUVapiNetwork(const TRUVapiNetwork&) = delete;
    TRUVapiNetwork& operator=(const TRUVapiNetwork&) = delete;

    // Set before traffic is expected; called on the listener thread.
    TRUVReceiveHandler OnReceive;
    // Called on a disconnect thread after a port-unreachable answer.
    TRUVDisconnectHandler OnDisconnect;
    // Called on a thread of its own when a receive fails otherwise.
    TRUVReceiveFailureHandler OnReceiveFailure;

    const std::string& LocalHost() const { return localHost_; }
    int32_t LocalPort() const { return localPort_; }
    // Another value than the current one: stops listening if it listens,
    // stores the port and listens again (at it or the next free port).
    void SetLocalPort(int32_t port);
    std::string RemoteHost() const;
    void SetRemoteHost(const std::string& host);
    int32_t RemotePort() const { return remotePort_; }
    void SetRemotePort(int32_t port) { remotePort_ = port; }
    bool Disconnected() const { return disconnected_; }
    bool Listening() const { return listener_.joinable(); }
    // How many listener starts this endpoint has seen (tests tell a restart
    // by it).
    int32_t ListenerStarts() const { return listenerStarts_; }

    // Raises 40028 while listening; else opens a new socket (40032) and
    // starts the listener.
    void StartListening();
    // Raises 40029 when not listening; else stops and joins the listener and
    // closes the socket (40033).
    void StopListening();
    // One datagram of size bytes to RemoteHost:RemotePort. Nothing while
    // Disconnected. Raises 40030 when the host does not resolve (nothing is
    // sent) or the send fails.
    void SendBuffer(const void* buffer, int32_t size);

private:
    void openSocket();
    void closeSocket();
    void listen();
    void startDisconnectThread(uint8_t reason);
    void startFailureThread(const std::string& text);

    std::string localHost_;
    std::atomic<int32_t> localPort_{DefaultLocalPort};
    mutable std::mutex remoteLock_;
    std::string remoteHost_ = "127.0.0.1";
    std::atomic<int32_t> remotePort_{DefaultRemotePort};
    int socket_ = -1;
    int stopSignal_ = -1;  // eventfd that wakes the listener
    std::thread listener_;
    std::atomic<bool> disconnected_{false};
    int32_t listenerStarts_ = 0;
};

// The dotted IPv4 address of a host text: "0.0.0.0" for an empty text, the
// text itself when it is a dotted address, else the first IPv4 address the
// name resolves to (getaddrinfo, safe from many threads), else "".
std::string ResolveHostAddress(const std::string& text);
// The calling thread's last socket error (errno).
int GetSocketError();

// The layer's threads: each registered thread can be asked to stop and be
// waited for. ShutdownNetworkThreads asks every thread still registered to
// stop, wakes it and waits up to the time given for them all; one that does
// not end in time is reported on standard error and left running, never
// killed. Returns how many were left.
int ShutdownNetworkThreads(int32_t waitMilliseconds);
// Threads of the layer alive now (listeners and disconnect threads).
int NetworkThreadCount();

}  // namespace ruv
