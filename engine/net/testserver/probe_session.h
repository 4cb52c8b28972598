// A network session of the tests: what the connection manager calls on a
// session, recorded for the tests to look at. It stands in for the client
// session until that is built; every database operation of the base session
// raises, since the probe only moves bytes.
#pragma once

#include "engine/net/connection_manager.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TProbeSession : public TRUVNetworkSession {
public:
    TProbeSession() = default;

    struct TReport {
        int32_t ErrorCode;
        int32_t NativeError;
        std::string Text;
    };

    void ReportError(int32_t errorCode, int32_t nativeError, const std::string& text) override;
    void ConnectionLost() override;
    void MessageReceived(std::vector<uint8_t> message) override;
    // Raises 11335 while Connecting is set, as a connecting client session
    // does.
    void CheckConnection() override;

    std::vector<TReport> Reports();
    std::vector<std::vector<uint8_t>> Messages();
    int ConnectionLostCount();
    int CheckConnectionCount();
    // Called by MessageReceived after recording the message, on the packet
    // thread that delivered it (a test may hold that thread there).
    std::function<void()> OnMessage;
    // Forgets what was recorded.
    void ClearRecords();
    bool Connecting = false;

    bool GetConnected() override;
    void SetConnected(bool connected) override;
    void FlushBuffers() override;
    double GetFormatVersion() override;
    int32_t GetPageCount() override;
    int32_t GetFreePageCount() override;
    bool IsEncrypted() override;
    bool HasPassword() override;
    bool CheckPassword() override;
    bool DatabaseFileExists() override;
    void GetTableNames(std::vector<std::string>& names) override;
    bool TableExists(const std::string& name) override;
    void AppendDatabaseToFile(const std::string& hostFileName, int32_t argument) override;
    void RemoveEmbeddedDatabase() override;
    bool FileContainsDatabase() override;
    bool InTransaction() override;
    void StartTransaction() override;
    void Commit(bool flush) override;
    void Rollback() override;

private:
    std::mutex lock_;
    std::vector<TReport> reports_;
    std::vector<std::vector<uint8_t>> messages_;
    int connectionLost_ = 0;
    int checkConnection_ = 0;
};

}  // namespace ruv
