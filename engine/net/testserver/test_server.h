// A database server of the tests' own for the client/server transport: it
// speaks the protocol on 127.0.0.1 (a port given, or a free one), with a
// server id and connection settings of its own, for many client sessions
// and networks at once. It answers connect requests (checking the
// connection check block), files the client's packets in any order and any
// number of times (connect requests of one packet or more too), acknowledges
// complete transfers, asks for missing
// packets, runs each command once and sends its reply as a transfer, which
// it repeats and repairs until acknowledged. Its service is the echo: a
// command's reply is the command's own bytes; with a folder it is the
// session service instead (test_server_session.cpp): the session requests
// answered from the engine files of that folder, the cursor requests on the
// engine's cursors (test_server_cursors.cpp) and SQL through the engine's
// own SQL processor (test_server_sql.cpp). The SQL service needs the
// component layer started (StartDatabaseEngine). On request it sends
// keep-alive probes, server test data, messages and disconnects; at its end
// a disconnect to every session.
#pragma once

#include "crypto/engine/crypto_front.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ruv {

struct TTestServerOptions {
    int32_t Port = 0;  // 0: a free port
    int32_t ServerID = 0;
    TRUVCryptoInfo ConnectionCrypto;
    int32_t Compression = -1;  // -1: the compression asked
    int32_t LargestPacketSize = 65507;
    int32_t ResendDelay = 20;  // ms between repeats of an unacknowledged last packet
    // The session service: the engine files of this folder (empty: the
    // echo). Create: a name not there becomes an empty unencrypted file.
    std::string Folder;
    bool Create = false;
    // One line per session request, every password and key shown only by
    // its length (empty: no log).
    std::string RequestLog;
    // Shown every reply of the session service (a fuzz target's seeds are
    // such replies), on the server's thread.
    std::function<void(const std::vector<uint8_t>& reply)> ReplyTap;
};

class TTestServer {
public:
    // Binds and starts serving. Throws std::runtime_error when it cannot bind.
    explicit TTestServer(TTestServerOptions options);
    // Sends a disconnect to every session and stops.
    ~TTestServer();
    TTestServer(const TTestServer&) = delete;
    TTestServer& operator=(const TTestServer&) = delete;

    int32_t Port() const { return port_; }
    // Acknowledge commands but send no replies.
    void SetHold(bool hold);
    // Answer nothing at all.
    void SetMute(bool mute);
    void SendKeepAlive();
    void SendServerTest(int32_t size);
    void SendMessage(const std::vector<uint8_t>& message);
    void DisconnectAll();

    // Commands (kind 10) run, over all sessions.
    int64_t CommandsRun() const { return commandsRun_; }
    int64_t KeepAliveEchoes() const { return keepAliveEchoes_; }
    int64_t MessagesReceived() const { return messagesReceived_; }
    int64_t ServerTestEchoes() const { return serverTestEchoes_; }
    size_t SessionCount();

    struct TSession;

private:
    void serve();
    void handle(const uint8_t* data, int32_t size, const std::string& host, int32_t port);
    void tick();
    void sendTo(TSession& session, std::vector<uint8_t> packet);
    void sendControl(TSession& session, uint8_t type, int32_t messageNumber, int32_t packetNumber);
    void sendTransfer(TSession& session, uint8_t type, int32_t messageNumber, const std::vector<uint8_t>& payload,
                      bool message);
    void sendDisconnect(TSession& session);
    void sendConnectReply(TSession& session);
    // The next queued message, once the one before it was acknowledged.
    void sendQueuedMessage(TSession& session);
    // The session service's reply to one command buffer.
    std::vector<uint8_t> serveCommand(TSession& session, const std::vector<uint8_t>& command);
    void logRequest(const TSession& session, int code, const std::string& parameters);
    // The cursor service (test_server_cursors.cpp): requests 16-41 and 43
    // on the engine's own cursors of the signed-in session.
    std::vector<uint8_t> serveCursorCommand(TSession& session, const std::vector<uint8_t>& command);
    // The SQL service (test_server_sql.cpp): request 42 through the engine's
    // own SQL processor in the signed-in session.
    std::vector<uint8_t> serveSQLCommand(TSession& session, const std::vector<uint8_t>& command);

    TTestServerOptions options_;
    int socket_ = -1;
    int stopSignal_ = -1;
    int32_t port_ = 0;
    std::mutex lock_;
    std::vector<std::unique_ptr<TSession>> sessions_;
    int32_t nextSessionID_ = 1;
    bool hold_ = false;
    bool mute_ = false;
    std::atomic<int64_t> commandsRun_{0};
    std::atomic<int64_t> keepAliveEchoes_{0};
    std::atomic<int64_t> messagesReceived_{0};
    std::atomic<int64_t> serverTestEchoes_{0};
    std::thread thread_;
    std::unique_ptr<std::ofstream> requestLog_;
    // Connect requests of more than one packet, while they come in.
    struct TPendingConnects;
    std::unique_ptr<TPendingConnects> pendingConnects_;
};

// The bytes of the server messages the database component reads: a kind
// byte, then for text an int32 length and the characters, for binary an
// int32 size and the bytes, for a stream an int64 size and the bytes.
std::vector<uint8_t> TextMessage(const std::string& text);
std::vector<uint8_t> BinaryMessage(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> StreamMessage(const std::vector<uint8_t>& bytes);

}  // namespace ruv
