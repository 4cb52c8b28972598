// The settings with which a networked session reaches a database server:
// where the server is, how messages are packed (compression and the
// connection's own encryption) and the timing of the packet protocol. The
// database component fills it from its connection editor; the client session
// and its connection manager read it and write back what the server agreed.
#pragma once

#include "crypto/engine/crypto_front.h"

#include <cstdint>
#include <string>

namespace ruv {

// Move-only because it carries the connection's key and password.
struct TRUVConnectParams {
    TRUVConnectParams() = default;
    TRUVConnectParams(TRUVConnectParams&&) noexcept = default;
    TRUVConnectParams& operator=(TRUVConnectParams&&) noexcept = default;

    bool ConnectionParamsTunning = false;
    uint8_t CompressionAlgorithm = 0;
    uint8_t CompressionMode = 1;
    TRUVCryptoInfo CryptoInfo;
    std::string RemoteHost = "127.0.0.1";
    int32_t RemotePort = 12007;
    int32_t LocalPort = 12008;
    int32_t ServerID = 0;
    int32_t PacketSize = 8192;
    int32_t MaxThreadCount = 100;
    int32_t TestPacketCount = 8;
    // Durations in milliseconds.
    int32_t ConnectRetryCount = 20;
    int32_t ConnectDelay = 500;
    int32_t StartReceiveTimeOut = 60000;
    int32_t ReceiveTimeOut = 600000;
    int32_t ReceiveSleep = 1;
    int32_t MinSendTimeOut = 10000;
    int32_t SendTimeOut = 180000;
    int32_t WaitForSendSleep = 0;
    int32_t ResendDelay = 300;
    int32_t RequestDelay = 300;
    int32_t DisconnectRetryCount = 12;
    int32_t DisconnectDelay = 300;
    int32_t WaitForTimeOut = 120000;
    int32_t ThreadsTerminateDelay = 30000;
};

}  // namespace ruv
