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

// The kernel state letter of every thread of this process but the caller.
std::vector<char> otherThreadStates()
{
    std::vector<char> states;
    const std::string self = std::to_string(gettid());
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.' || self == entry->d_name)
            continue;
        std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size())
            states.push_back(text[close + 2]);
    }
    closedir(tasks);
    return states;
}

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
        const std::vector<char> states = otherThreadStates();
        EXPECT_EQ(std::count(states.begin(), states.end(), 'R'), 0) << sample;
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
