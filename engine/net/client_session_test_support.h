// What the client session suites share: the passwords they use and the
// database files they serve.
#pragma once

#include "engine/base/streams.h"
#include "engine/components/database.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace client_test {

inline constexpr const char* UserPassword = "Quill-7-marsh";
inline constexpr const char* ConnectionPassword = "tidal-basin-42";

// A new database file, made by a local database component.
inline void MakeServedFile(const std::string& path, uint8_t cipher, const std::string& password)
{
    ruv::TRUVDatabase local;
    local.SetDatabaseFileName(path);
    local.CryptoParams.SetCryptoAlgorithm(ruv::TRUVCryptoAlgorithm(cipher));
    if (!password.empty())
        local.CryptoParams.SetPassword(password);
    local.CreateDatabase();
}

// The four loss events of a database, counted.
struct TLossEvents {
    std::atomic<int> BeforeShutdown{0}, AfterShutdown{0}, BeforeLost{0}, AfterLost{0};
    std::atomic<bool> ClosedInAfter{true};

    void Attach(ruv::TRUVDatabase& database)
    {
        database.BeforeServerShutdown = [this](ruv::TRUVDatabase&) { ++BeforeShutdown; };
        database.BeforeConnectionLost = [this](ruv::TRUVDatabase&) { ++BeforeLost; };
        auto after = [this](std::atomic<int>& count) {
            return [this, &count](ruv::TRUVDatabase& d) {
                ClosedInAfter = ClosedInAfter && !d.Connected();
                ++count;
            };
        };
        database.AfterServerShutdown = after(AfterShutdown);
        database.AfterConnectionLost = after(AfterLost);
    }
    int All() const { return BeforeShutdown + AfterShutdown + BeforeLost + AfterLost; }
    // Waits for the After event of the kind, then: that kind's two events
    // once each, the other kind's none, the database closed in the After.
    void ExpectOnce(bool serverShutdown)
    {
        const std::atomic<int>& after = serverShutdown ? AfterShutdown : AfterLost;
        EXPECT_TRUE(net_test::WaitUntil([&] { return after.load() >= 1; }, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // none twice
        EXPECT_EQ((serverShutdown ? BeforeShutdown : BeforeLost).load(), 1);
        EXPECT_EQ(after.load(), 1);
        EXPECT_EQ(All(), 2);
        EXPECT_TRUE(ClosedInAfter.load());
    }
};

// The server sends an open database a text message with non-ASCII bytes, a
// 0-byte binary message and a 200,000-byte stream message: each reaches its
// handler once, with the bytes sent, within milliseconds.
inline void ExpectServerMessagesOnce(ruv::TRUVDatabase& database, ruv::TTestServer& server, int milliseconds)
{
    std::mutex lock;
    std::vector<std::string> texts;
    std::vector<int32_t> binaries;
    std::vector<std::vector<uint8_t>> streams;
    database.OnReceiveTextMessage = [&](const std::string& text) {
        std::lock_guard guard(lock);
        texts.push_back(text);
    };
    database.OnReceiveBinaryMessage = [&](const uint8_t*, int32_t size) {
        std::lock_guard guard(lock);
        binaries.push_back(size);
    };
    database.OnReceiveStreamMessage = [&](ruv::TRUVStream& stream) {
        std::vector<uint8_t> bytes(size_t(stream.GetSize()));
        stream.Read(bytes.data(), int32_t(bytes.size()));
        std::lock_guard guard(lock);
        streams.push_back(std::move(bytes));
    };
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 + 7);
    const std::string text = "gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC";
    server.SendMessage(ruv::TextMessage(text));
    server.SendMessage(ruv::BinaryMessage({}));
    server.SendMessage(ruv::StreamMessage(big));
    EXPECT_TRUE(net_test::WaitUntil(
        [&] {
            std::lock_guard guard(lock);
            return texts.size() + binaries.size() + streams.size() >= 3;
        },
        milliseconds));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // no repeats
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(texts, std::vector<std::string>{text});
        EXPECT_EQ(binaries, std::vector<int32_t>{0});
        EXPECT_EQ(streams.size(), 1u);
        if (streams.size() == 1) {
            EXPECT_EQ(streams[0], big);
        }
    }
    // The handlers refer to this frame's lists.
    database.OnReceiveTextMessage = nullptr;
    database.OnReceiveBinaryMessage = nullptr;
    database.OnReceiveStreamMessage = nullptr;
}

}  // namespace client_test
