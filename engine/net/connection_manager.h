// The client side of the engine's UDP protocol. One
// TRUVClientConnectionManager (ClientConnectionManager, made when the engine
// starts and ended when it stops) keeps a SessionChannel for every connected
// network session: a command channel (one command at a time and the
// server's reply) and a message channel, each numbered on its own, with the
// packets received, the acknowledgement flags and the packets the server
// asked for again. It owns the networks (one per local port, shared by the
// sessions on it), sends transfers as packets and repairs them, and waits
// for and assembles replies and messages. Every received datagram is filed
// by a packet thread of its own (FilePacket, the same function the tests and
// the fuzz target call directly); missing packets of the server's transfers
// are asked for by resend-request threads.
//
// All channel and manager state is guarded by the manager's one lock; every
// wait is a wait on the manager's condition, which the packet threads signal
// when they change that state, with the configured sleep as the longest
// pause between two checks.
#pragma once

#include "engine/core/session_base.h"
#include "engine/net/network.h"
#include "engine/net/packets.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TRUVMemoryStream;

// A networked session: the base session's connection parameters and
// session id, the command buffer of the next request and the last reply,
// and the calls the connection manager makes on the manager's threads
// (CheckConnection with the manager's lock held). Its request and reply
// belong to the one thread using the session.
//
// A command buffer is the request code, the reply code (0 in requests),
// ten reserved zero bytes, then the parameters or results.
class TRUVNetworkSession : public TRUVBaseSession {
public:
    static constexpr int32_t CommandHeaderSize = 12;

    TRUVNetworkSession();
    ~TRUVNetworkSession() override;

    virtual void ReportError(int32_t errorCode, int32_t nativeError, const std::string& text) = 0;
    virtual void ConnectionLost() = 0;
    // Sends RequestHeader and RequestStream as one command; the request
    // stream is wiped and emptied whatever happens. False when it was not
    // sent (the failure reported as 60041 and the session marked lost).
    virtual bool SendCommand();
    virtual void SendBuffer(const uint8_t* buffer, int32_t size) = 0;
    virtual void SendMessage(const uint8_t* buffer, int32_t size) = 0;
    // A complete, decoded message of the server; the session keeps it.
    virtual void MessageReceived(std::vector<uint8_t> message) = 0;
    // Stores a reply: 11511 below the header size.
    void ReceiveMessage(const uint8_t* buffer, int32_t size) override;

    uint8_t RequestHeader[CommandHeaderSize] = {};
    std::unique_ptr<TRUVMemoryStream> RequestStream;
    uint8_t ReplyHeader[CommandHeaderSize] = {};
    std::unique_ptr<TRUVMemoryStream> ReplyStream;
    uint8_t ReplyReceived = 0;
    std::atomic<bool> Connected{false};
    // The manager's calls into the session under way on threads that hold
    // no channel of it (a dropped connection, a receive failure), counted
    // under the manager's lock: the session waits for them to end before it
    // goes (WaitForManagerCalls).
    int32_t ManagerCalls = 0;
};

// A packet or resend-request thread as its channel lists it: asked to end
// by Terminated.
struct TRUVPacketThread {
    std::atomic<bool> Terminated{false};
};

struct SessionChannel {
    TRUVNetworkSession* Session = nullptr;
    int32_t SessionID = 0;
    int32_t CommandNumber = 0;
    // Index = packet number; an empty entry is a packet not received.
    std::vector<std::vector<uint8_t>> ReplyPackets;
    std::vector<std::shared_ptr<TRUVPacketThread>> CommandListeners;
    std::vector<std::shared_ptr<TRUVPacketThread>> MessageListeners;
    std::shared_ptr<TRUVPacketThread> CommandResender;
    std::shared_ptr<TRUVPacketThread> MessageResender;
    int32_t ReplyState = 0;  // 0 nothing, 1 receiving, -1 complete
    int32_t CommandDelivered = 0;
    std::vector<int32_t> CommandResendRequests;
    int32_t OutMessageNumber = 0;
    int32_t InMessageNumber = 0;
    std::vector<std::vector<uint8_t>> MessagePackets;
    std::vector<int32_t> MessageResendRequests;
    int32_t MessageDelivered = 0;
    int32_t MessageState = 0;
    int32_t NetworkNumber = 0;
    uint8_t CommandClosed = 0;
    uint8_t MessageClosed = 0;
    int32_t UseCount = 0;
    uint32_t RoundTrip = 0;
    // False once FreeSessionChannel has freed the lists.
    bool ListsAlive = true;
    // The server's address (RemoteHost resolved at connect) and port: the
    // only sender whose packets the channel takes.
    std::string ServerAddress;
    int32_t ServerPort = 0;
    // Set when a server transfer showed itself larger than MaxTransferSize:
    // the size it showed (reply, message).
    int64_t OversizeReply = 0;
    int64_t OversizeMessage = 0;
    // The number of the flagged last packet of the transfer being received,
    // -1 until it came: with it known, the packet that fills the last gap
    // completes the transfer.
    int32_t ReplyLast = -1;
    int32_t MessageLast = -1;
    // The command number and kind (its last packet's type) of the reply
    // ReceiveReply took last: a repeat of its last packet is acknowledged,
    // not filed as a new reply of the same number.
    int32_t TakenReplyNumber = -1;
    uint8_t TakenReplyKind = 0;
};

struct NetworkEntry {
    int32_t Number = 0;
    std::shared_ptr<TRUVNetwork> Network;
};

class TRUVBaseConnectionManager {
public:
    TRUVBaseConnectionManager() = default;
    virtual ~TRUVBaseConnectionManager() = default;
    TRUVBaseConnectionManager(const TRUVBaseConnectionManager&) = delete;
    TRUVBaseConnectionManager& operator=(const TRUVBaseConnectionManager&) = delete;

    // Called by a network on its listener thread with a datagram of at
    // least a header addressed to it.
    virtual void ReceivePacket(std::vector<uint8_t> packet, int32_t port, const std::string& host,
                               TRUVNetwork* network) = 0;
    virtual void ConnectionDropped(TRUVNetwork* network, const std::string& host, int32_t port) = 0;
    // A receive failure of a network's endpoint (40031's text).
    virtual void ReceiveFailed(TRUVNetwork* network, const std::string& text) = 0;

    std::recursive_mutex Lock;
    // Signalled under Lock whenever a channel's or the manager's state
    // changes.
    std::condition_variable_any Changed;
    int32_t NextSessionID = 2147483647;
    std::atomic<bool> Destroying{false};
    std::vector<std::shared_ptr<SessionChannel>> Sessions;
    std::atomic<int32_t> ThreadCount{0};
};

class TRUVClientConnectionManager : public TRUVBaseConnectionManager {
public:
    TRUVClientConnectionManager();
    // DisconnectAll, then waits for the packet threads to end. Never raises.
    ~TRUVClientConnectionManager() override;

    // Attaches the session: its channel, a network for its local port (the
    // bound port written back), the handshake and, with tune, the tuning.
    // Raises 40023, 40039 and the send errors.
    void Connect(TRUVNetworkSession& session, bool tune);
    // Sends the disconnect (40024 when never acknowledged) and removes the
    // channel whatever happened.
    void Disconnect(TRUVNetworkSession& session);
    // One transfer of the given kind (1, 3, 5, 6, 10, 0). Raises 40020,
    // 40021, 40040, 40077, 40080, 40081.
    void SendData(TRUVNetworkSession& session, const uint8_t* buffer, int32_t kind, int32_t size);
    void SendMessage(TRUVNetworkSession& session, const uint8_t* buffer, int32_t size);
    // The decoded reply of the current command (empty when it did not
    // decode). Raises 40021, 40025, 40041, 40091.
    std::vector<uint8_t> ReceiveReply(TRUVNetworkSession& session);

    void ReceivePacket(std::vector<uint8_t> packet, int32_t port, const std::string& host,
                       TRUVNetwork* network) override;
    void ConnectionDropped(TRUVNetwork* network, const std::string& host, int32_t port) override;
    void ReceiveFailed(TRUVNetwork* network, const std::string& text) override;

    // Files one received packet as its packet thread does (checksum,
    // signature, channel, admission, handling). job is the thread's handle
    // (its Terminated flag); the tests and the fuzz target call it directly.
    void FilePacket(std::vector<uint8_t> packet, int32_t port, const std::string& host,
                    const std::shared_ptr<TRUVNetwork>& network, const std::shared_ptr<TRUVPacketThread>& job);
    // Whether a datagram from host:port may be a packet of one of network's
    // channels (its server's address and port).
    bool FromChannelServer(const TRUVNetwork* network, const uint8_t* packet, int32_t port,
                           const std::string& host);

    void DisconnectAll();
    // Waits until none of the manager's calls into session runs; a session
    // whose channel is gone calls it before it is freed.
    void WaitForManagerCalls(TRUVNetworkSession& session);
    void IncThreadCount();
    void DecThreadCount();

    // Lookups, for the tests.
    std::shared_ptr<SessionChannel> ChannelOf(const TRUVNetworkSession& session);
    std::shared_ptr<TRUVNetwork> NetworkOf(int32_t number);
    size_t NetworkCount();
    const std::string& GetProgramName() const { return ProgramName; }

    std::vector<NetworkEntry> Networks;
    int32_t NetworkCounter = -2147483647;
    std::string ProgramName;
    int32_t DisconnectingCount = 0;
    int32_t MaxThreadCount = 100;
    int32_t ThreadWaitTimeOut = 600000;

    // Set by the tests and the fuzz target: every packet the client would
    // send goes here (after its checksum is stamped) instead of the network,
    // and no resend-request thread is started when StartThreads is false.
    std::function<void(const uint8_t* packet, int32_t size, const std::string& host, int32_t port)> SendTap;
    bool StartThreads = true;

private:
    friend struct TRUVPacketFiling;

    std::shared_ptr<SessionChannel> findChannel(const TRUVNetworkSession& session);
    std::shared_ptr<SessionChannel> findChannelFromNewest(const TRUVNetworkSession& session);
    std::shared_ptr<TRUVNetwork> networkOf(int32_t number);
    void handshake(const std::shared_ptr<SessionChannel>& channel);
    void tuneConnection(const std::shared_ptr<SessionChannel>& channel);
    void sendPackets(const std::shared_ptr<SessionChannel>& channel, int32_t kind, const uint8_t* data,
                     int64_t size);
    void waitDelivery(const std::shared_ptr<SessionChannel>& channel, bool message,
                      const std::vector<std::vector<uint8_t>>& sent);
    void checkChannelOpen(SessionChannel& channel, bool message);
    std::vector<uint8_t> assembleMessage(const std::shared_ptr<SessionChannel>& channel);
    void sendDisconnect(const std::shared_ptr<SessionChannel>& channel, bool wait);
    void stopCommandThreads(SessionChannel& channel);
    void stopMessageThreads(SessionChannel& channel);
    void stopChannelThreads(SessionChannel& channel, bool message);
    void stopSessionThreads(SessionChannel& channel);
    void freeSessionChannel(const std::shared_ptr<SessionChannel>& channel);
    void removeSession(const TRUVNetworkSession& session);
    void freeNetworksOf(int32_t number);
    std::vector<uint8_t> takePackets(std::vector<std::vector<uint8_t>>& packets);
    std::vector<uint8_t> decodeBuffer(const SessionChannel& channel, const std::vector<uint8_t>& encoded);

    // Sends one packet under the lock to the channel's server (or the given
    // host and port) through network.
    void sendRaw(TRUVNetwork& network, uint8_t* packet, int32_t size, const std::string& host, int32_t port);
    void sendChannelControl(SessionChannel& channel, uint8_t type, int32_t messageNumber);
    void sendCompletion(SessionChannel& channel, bool message, int32_t number);
    void sendKeepAliveEcho(SessionChannel& channel);
    void sendControlPacket(const PacketHeader& header, bool message, int32_t packetNumber, int32_t port,
                           const std::string& host, TRUVNetwork& network);
    void startResender(const std::shared_ptr<SessionChannel>& channel, bool message, PacketHeader header,
                       const std::shared_ptr<TRUVNetwork>& network, const std::string& host, int32_t port);
    void runResender(const std::shared_ptr<SessionChannel>& channel, bool message, PacketHeader header,
                     const std::shared_ptr<TRUVNetwork>& network, std::string host, int32_t port,
                     const std::shared_ptr<TRUVPacketThread>& job);
    void reportThreadError(const std::shared_ptr<SessionChannel>& channel, int32_t code, const char* phase,
                           const std::string& message);
};

// The one manager of the process, between StartClientConnectionManager and
// StopClientConnectionManager (the engine's start and stop call them).
extern TRUVClientConnectionManager* ClientConnectionManager;
void StartClientConnectionManager();
// DisconnectAll, the manager freed, then the layer's threads stopped.
void StopClientConnectionManager();

// The running program's file name without its folder, "UNKNOWN" when the
// kernel names none.
std::string RunningProgramName();

// Steady milliseconds, for every time-out of the protocol, and the clock's
// point of such a reading (for the waits).
int64_t NetClockMilliseconds();
std::chrono::steady_clock::time_point NetClockPoint(int64_t milliseconds);

// The tuning of the time-outs to a transfer of n packets (64-bit, held at
// the largest int32): returns (SendTimeOut, ReceiveTimeOut).
std::pair<int32_t, int32_t> TunedTimeOuts(uint32_t roundTrip, int64_t n, int32_t testPacketCount,
                                          int32_t minSendTimeOut, int32_t sendTimeOut);

}  // namespace ruv
