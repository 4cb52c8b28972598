// A client session of the tests that records what the connection manager
// calls on it (reports, losses, checks, messages) for the tests to look at;
// the tests drive the transport through the manager directly.
#pragma once

#include "engine/net/client_session.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TProbeSession : public TRUVClientSession {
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
    // Recorded; raises 11335 while Connecting is set, so that the tests see
    // the manager survive a check that raises.
    void CheckConnection() override;

    std::vector<TReport> Reports();
    std::vector<std::vector<uint8_t>> Messages();
    int ConnectionLostCount();
    int CheckConnectionCount();
    // Called by MessageReceived after recording the message, on the packet
    // thread that delivered it (a test may hold that thread there).
    std::function<void()> AfterMessage;
    // Forgets what was recorded.
    void ClearRecords();

private:
    std::mutex lock_;
    std::vector<TReport> reports_;
    std::vector<std::vector<uint8_t>> messages_;
    int connectionLost_ = 0;
    int checkConnection_ = 0;
};

}  // namespace ruv
