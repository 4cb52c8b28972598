// TRUVClientSession: the engine session of a database on a server. Every
// database-level question of the session interface becomes a command sent
// through the connection manager, and its reply is read back; the manager's
// threads pass the server's messages, its disconnects and the transport's
// failures on to the handlers the database component sets.
//
// Signing in sends the database's encryption settings. They leave the
// machine only as far as they must: the settings of a database without a
// cipher go without password or key, and settings holding a secret of the
// user's own (a password other than the engine's default one, or a raw key)
// go only over a connection enciphered with a secret of the user's own;
// otherwise the request is refused (60045) before anything is sent. The
// buffers that held them are wiped once sent.
//
// A lost link is recorded at once (NoConnection); every later request of
// the session then fails with the error that lost it, or 40080 once the
// session is known lost, until it connects again. The handlers are told on
// the manager's threads; acting on a loss is the handler's business and
// must not wait for the session's own call.
#pragma once

#include "base/errors/errors.h"
#include "engine/net/connection_manager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

// Request codes of the session commands.
enum : uint8_t {
    rqConnect = 1,
    rqDatabaseFileExists = 3,
    rqGetTableNames = 4,
    rqTableExists = 5,
    rqGetFormatVersion = 6,
    rqGetPageCount = 7,
    rqGetFreePageCount = 8,
    rqIsEncrypted = 9,
    rqHasPassword = 10,
    rqCheckPassword = 11,
    rqInTransaction = 12,
    rqStartTransaction = 13,
    rqCommit = 14,
    rqRollback = 15,
};
// Reply codes: 3 done; 1 true for the yes/no requests.
constexpr uint8_t ReplyDone = 3;
constexpr uint8_t ReplyYes = 1;

// The refusal texts of the session's and the cursor's requests.
inline constexpr const char* NotSupportedText = "Error - operation is not supported";
inline constexpr const char* SendTerminatedText = "Cannot sent command to server - connection terminated";
inline constexpr const char* ReceiveTerminatedText = "Cannot receive command from server - connection terminated";

// The refusal of settings holding a secret over a connection not enciphered
// with a secret of the user's own.
constexpr int32_t SecretNeedsEncipheredConnection = 60045;

// Whether settings hold a secret of the user's own: a cipher keyed by a
// password other than defaultPassword, or by a raw key (no password, a key
// size above 0).
bool HoldsOwnSecret(const TRUVCryptoInfo& info, std::string_view defaultPassword);

class TRUVClientSession : public TRUVNetworkSession {
public:
    TRUVClientSession();
    // Disconnects, reporting (not raising) a failure.
    ~TRUVClientSession() override;

    // --- handlers (set by the database component) ---
    // A server message; the handler owns the bytes.
    std::function<void(std::vector<uint8_t> message)> OnMessage;
    // The link is gone: shutdown when the server ended the session.
    std::function<void(bool serverShutdown)> OnServerDisconnect;
    std::function<void(int32_t errorCode, int32_t nativeError, const std::string& text)> OnError;

    // The engine's default password, which hides nothing (set by the
    // database component; settings keyed by it carry no secret).
    TSecretText DefaultPassword;

    std::atomic<bool> Connecting{false};
    std::atomic<bool> NoConnection{true};

    // --- session interface ---
    bool GetConnected() override { return Connected; }
    // Connect: the transport, then request 1 with the name and the crypto
    // settings; reads back the options and the read-only flag (the flag can
    // only add read-only). A failure after the transport connect keeps the
    // channel for a later connect. Setting the current value does nothing.
    void SetConnected(bool connected) override;
    void FlushBuffers() override {}
    // 4.1 / 0 / 0 when not connected, without traffic.
    double GetFormatVersion() override;
    int32_t GetPageCount() override;
    int32_t GetFreePageCount() override;
    // Through a temporary connection when not connected.
    bool IsEncrypted() override;
    bool HasPassword() override;
    bool CheckPassword() override;
    // False on any failure.
    bool DatabaseFileExists() override;
    void GetTableNames(std::vector<std::string>& names) override;
    bool TableExists(const std::string& name) override;
    // 11288 / 11298; False.
    void AppendDatabaseToFile(const std::string& hostFileName, int32_t argument) override;
    void RemoveEmbeddedDatabase() override;
    bool FileContainsDatabase() override { return false; }
    bool InTransaction() override;
    void StartTransaction() override;
    void Commit(bool flush) override;
    void Rollback() override;
    // The server ended the session: 11335 recorded for the connect under
    // way, else the loss (shutdown) told.
    void CheckConnection() override;

    // --- network session ---
    void ReportError(int32_t errorCode, int32_t nativeError, const std::string& text) override;
    void ConnectionLost() override;
    bool SendCommand() override;
    void SendBuffer(const uint8_t* buffer, int32_t size) override;
    void SendMessage(const uint8_t* buffer, int32_t size) override;
    void MessageReceived(std::vector<uint8_t> message) override;

    // Waits for the reply of the command sent and stores it; False when
    // none came (reported as 60042, the session marked lost).
    bool ReceiveReply();
    // Raises the server's failure unless the reply code is expected.
    void CheckReply(uint8_t expected);
    // Sends the command and stores its reply; raises the error that made
    // either fail.
    void ExchangeOrRaise();

    // The request code and the parameters of the next command.
    void BeginRequest(uint8_t code);
    // Parameter writers and result readers, each checked with its native
    // error number.
    void WriteString(const std::string& text, int32_t lengthError, int32_t bytesError);
    void WriteBoolean(bool value, int32_t errorCode);
    void WriteCryptoSettings(const TRUVCryptoInfo& info, int32_t errorCode);
    int32_t ReadInt32(int32_t errorCode);
    std::string ReadString(int32_t lengthError, int32_t bytesError);

protected:
    // The transport (the process's connection manager); the fuzz target
    // puts one of its own here.
    virtual void ConnectTransport(bool tune);
    virtual void DisconnectTransport();
    virtual std::vector<uint8_t> ReceiveTransportReply();

private:
    // Send and receive; False when either failed.
    bool exchange();
    // A request of a session known lost fails with 40080.
    void recordSessionLost();
    // Raises the error that made the last exchange fail.
    [[noreturn]] void raiseExchangeFailure();
    // Refuses settings holding a secret over a connection without one.
    void checkSecretMayTravel(const TRUVCryptoInfo& info);
    void emptyStreams();
    bool askYesNo(uint8_t code, int32_t lengthError, int32_t bytesError, const TRUVCryptoInfo* crypto,
                  int32_t cryptoError, int32_t sendError, int32_t receiveError);
    void runOperation(uint8_t code, bool flush, bool withFlush);
    template <typename Value>
    Value queryValue(uint8_t code, Value fallback, int32_t errorCode);
    // 11335 with the session's host, ports and server id.
    ERUVException connectRefusal() const;

    std::mutex failureLock_;
    int32_t failureNative_ = 0;
    std::string failureText_;
    // Set by the server's disconnect while a connect is under way.
    std::atomic<bool> refusedWhileConnecting_{false};
    // The server ended the session: the manager removes its channel, which
    // the session then waits for instead of disconnecting.
    std::atomic<bool> serverEnded_{false};
    // Ends what is left of the transport: waits for a channel the server
    // ended to be freed by the manager, disconnects any other.
    void releaseTransport();
};

}  // namespace ruv
