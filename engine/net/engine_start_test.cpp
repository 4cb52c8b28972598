// The engine's start makes the one connection manager and its stop ends
// every thread of the client/server mode, sessions still connected.
#include "engine/components/session.h"
#include "engine/net/connection_manager.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/net_test_timings.h"
#include "engine/net/testserver/probe_session.h"
#include "engine/net/testserver/test_server.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>

namespace ruv {
namespace {

TEST(EngineStart, TheStopEndsEveryThreadOfTheModeWithSessionsConnected)
{
    const int base = net_test::FreeBasePort(2);
    TTestServer server({});
    TProbeSession first, second;
    for (TProbeSession* session : {&first, &second}) {
        ApplyFastTimings(session->ConnectParams);
        session->ConnectParams.RemotePort = server.Port();
        session->ConnectParams.LocalPort = base;
    }
    second.ConnectParams.LocalPort = base + 1;
    StartDatabaseEngine();
    ASSERT_NE(ClientConnectionManager, nullptr);
    const int threadsBefore = NetworkThreadCount();
    ClientConnectionManager->Connect(first, false);
    ClientConnectionManager->Connect(second, false);
    const std::vector<uint8_t> command(5000, 9);
    ClientConnectionManager->SendData(first, command.data(), ptCommand, int32_t(command.size()));
    EXPECT_EQ(ClientConnectionManager->ReceiveReply(first), command);
    EXPECT_EQ(NetworkThreadCount(), threadsBefore + 2);  // one listener a network
    EXPECT_EQ(server.SessionCount(), 2u);

    // Connected and idle: the listeners sleep in the kernel.
    ASSERT_TRUE(net_test::WaitUntil([] { return ClientConnectionManager->ThreadCount == 2; }, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int sample = 0; sample < 5; ++sample) {
        EXPECT_EQ(net_test::ListenerStates(), (std::vector<char>{'S', 'S'})) << sample;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    StopDatabaseEngine();
    EXPECT_EQ(ClientConnectionManager, nullptr);
    EXPECT_EQ(NetworkThreadCount(), threadsBefore);
    // Each session's end went to the server.
    EXPECT_TRUE(net_test::WaitUntil([&] { return server.SessionCount() == 0; }, 3000));
}

}  // namespace
}  // namespace ruv
