// A client session whose transport is the fuzz target's own: nothing is
// sent, and every reply it waits for is the bytes the target gives it.
#pragma once

#include "engine/net/client_session.h"

#include <cstdint>
#include <vector>

namespace fuzz_support {

class TRepliedSession : public ruv::TRUVClientSession {
public:
    std::vector<uint8_t> Reply;

    void SendBuffer(const uint8_t*, int32_t) override {}
    void SendMessage(const uint8_t*, int32_t) override {}
    void MarkConnected()
    {
        Connected = true;
        NoConnection = false;
    }

protected:
    void ConnectTransport(bool) override {}
    void DisconnectTransport() override {}
    std::vector<uint8_t> ReceiveTransportReply() override { return Reply; }
};

}  // namespace fuzz_support
