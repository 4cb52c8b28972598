// The UDP endpoint on loopback, from free ports.
#include "engine/net/socket_layer.h"

#include "base/errors/errors.h"
#include "engine/net/net_test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <vector>

namespace ruv {
namespace {

// Collects what an endpoint's listener thread delivers. Entry i of datagrams and entry i of
// senders belong to the same datagram, as both are added under one lock.
struct TReceived {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> datagrams;
    std::vector<std::pair<std::string, int32_t>> senders;

    void Attach(TRUVapiNetwork& endpoint)
    {
        // Captures this, so the object must outlive the endpoint's listener. The bytes are copied
        // because the endpoint reuses its buffer.
        endpoint.OnReceive = [this](const uint8_t* buffer, int32_t size, int32_t port, const std::string& host) {
            std::lock_guard guard(lock);
            datagrams.emplace_back(buffer, buffer + size);
            senders.emplace_back(host, port);
        };
    }
    size_t Count()
    {
        std::lock_guard guard(lock);
        return datagrams.size();
    }
};

// The constructor first binds at the default port or above, then SetLocalPort moves the endpoint.
// It has therefore usually seen two listener starts by the time it is returned.
std::unique_ptr<TRUVapiNetwork> endpointAt(int32_t port)
{
    auto endpoint = std::make_unique<TRUVapiNetwork>();
    endpoint->SetLocalPort(port);
    return endpoint;
}

TEST(UdpEndpoint, TwoEndpointsAskedForOnePortBindItAndTheNextAndReportThem)
{
    const int base = net_test::FreeBasePort(2);
    ASSERT_NE(base, 0);
    const auto first = endpointAt(base);
    // Asks for the port that first holds: bind fails with EADDRINUSE and the search takes base +
    // 1.
    const auto second = endpointAt(base);
    EXPECT_EQ(first->LocalPort(), base);
    EXPECT_EQ(second->LocalPort(), base + 1);
    EXPECT_EQ(first->LocalHost(), "");
    EXPECT_EQ(first->RemoteHost(), "127.0.0.1");
    EXPECT_EQ(first->RemotePort(), 12007);
}

TEST(UdpEndpoint, SettingTheLocalPortRestartsOnlyForAnotherValue)
{
    const int base = net_test::FreeBasePort(3);
    ASSERT_NE(base, 0);
    const auto endpoint = endpointAt(base);
    // Taken as a baseline, since endpointAt has already started the listener at least once.
    const int32_t starts = endpoint->ListenerStarts();
    endpoint->SetLocalPort(base);
    EXPECT_EQ(endpoint->ListenerStarts(), starts);
    endpoint->SetLocalPort(base + 2);
    EXPECT_EQ(endpoint->ListenerStarts(), starts + 1);
    EXPECT_EQ(endpoint->LocalPort(), base + 2);
    EXPECT_TRUE(endpoint->Listening());
}

TEST(UdpEndpoint, StartAndStopTwiceRaiseAndDestructionNeverDoes)
{
    auto endpoint = endpointAt(net_test::FreeBasePort(1));
    EXPECT_EQ(net_test::NativeErrorOf([&] { endpoint->StartListening(); }), 40028);
    endpoint->StopListening();
    EXPECT_EQ(net_test::NativeErrorOf([&] { endpoint->StopListening(); }), 40029);
    // The endpoint is already stopped here, so the destructor finds nothing to join and must not
    // run into 40029.
    EXPECT_NO_THROW(endpoint.reset());
}

// A receiving endpoint and one that sends to it, on two free ports.
struct TLink {
    TLink()
    {
        const int base = net_test::FreeBasePort(2);
        receiver = endpointAt(base);
        sender = endpointAt(base + 1);
        received.Attach(*receiver);
        // Uses the port really bound, which can lie above base if another process took it in the
        // meantime.
        sender->SetRemotePort(receiver->LocalPort());
    }
    TReceived received;  // first: it outlives the receiver's listener
    std::unique_ptr<TRUVapiNetwork> receiver;
    std::unique_ptr<TRUVapiNetwork> sender;
};

TEST(UdpEndpoint, DatagramsUpToTheLargestArriveWholeWithTheirSender)
{
    TLink link;
    TRUVapiNetwork* const sender = link.sender.get();
    TReceived& received = link.received;
    // 65507 is the largest UDP payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP
    // header. Each datagram is filled with its size modulo 256, so 8192 gives 0, 8193 gives 1 and
    // 30000 gives 48.
    const std::vector<int32_t> sizes = {1, 8192, 8193, 30000, 65507};
    for (int32_t size : sizes) {
        const std::vector<uint8_t> datagram(static_cast<size_t>(size), static_cast<uint8_t>(size));
        sender->SendBuffer(datagram.data(), size);
    }
    ASSERT_TRUE(net_test::WaitUntil([&] { return received.Count() == sizes.size(); }, 3000));
    // Taken only after the wait, because Count locks the same mutex and it is not recursive. The
    // vectors are read directly below.
    std::lock_guard guard(received.lock);
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(received.datagrams[i], std::vector<uint8_t>(size_t(sizes[i]), uint8_t(sizes[i])));
        EXPECT_EQ(received.senders[i], std::make_pair(std::string("127.0.0.1"), sender->LocalPort()));
    }
}

TEST(UdpEndpoint, AnEmptyHostSendsToAllZerosAndAnUnresolvableNameSendsNothing)
{
    TLink link;
    TRUVapiNetwork* const sender = link.sender.get();
    TReceived& received = link.received;
    sender->SetRemoteHost("");
    const uint8_t byte = 7;
    sender->SendBuffer(&byte, 1);
    ASSERT_TRUE(net_test::WaitUntil([&] { return received.Count() == 1; }, 3000));
    sender->SetRemoteHost("no-such-host.invalid");
    EXPECT_EQ(net_test::NativeErrorOf([&] { sender->SendBuffer(&byte, 1); }), 40030);
    sender->SetRemoteHost("1host.invalid");
    EXPECT_EQ(net_test::NativeErrorOf([&] { sender->SendBuffer(&byte, 1); }), 40030);
    // Leaves time for a datagram sent by mistake to arrive before the count is checked to be still
    // 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(received.Count(), 1u);
}

TEST(UdpEndpoint, HostTextsResolveToDottedAddresses)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "0.0.0.0"},
        {"127.0.0.1", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},
        {"localhost", "127.0.0.1"},
        {"no-such-host.invalid", ""},
        {"1host.invalid", ""},  // a digit first, but a name: looked up
        {"300.1.1.1", ""},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(ResolveHostAddress(text), address) << text;
}

TEST(UdpEndpoint, APortUnreachableAnswerIsReportedAsAResetAndSendingStops)
{
    const int base = net_test::FreeBasePort(2);
    const auto endpoint = endpointAt(base);
    // Atomic because the handler writes them on the disconnect thread while the test thread reads
    // them.
    std::atomic<int> reason{-1};
    std::atomic<int> notices{0};
    endpoint->OnDisconnect = [&](const std::string& host, int32_t port, uint8_t why) {
        EXPECT_EQ(host, "127.0.0.1");
        EXPECT_EQ(port, base + 1);
        // Stored before notices goes up, so once the wait sees one notice the reason is in place.
        reason = why;
        ++notices;
    };
    endpoint->SetRemotePort(base + 1);  // nothing listens there
    const uint8_t byte = 1;
    endpoint->SendBuffer(&byte, 1);
    ASSERT_TRUE(net_test::WaitUntil([&] { return notices == 1; }, 3000));
    // The refusal wakes the listener's poll with POLLERR, and that path reports 0; a refusal met
    // in recvfrom would report 1.
    EXPECT_EQ(reason, 0);
    // The flag is set before the notice thread starts, so it must hold by the time the notice has
    // been seen.
    EXPECT_TRUE(endpoint->Disconnected());
    // While disconnected, SendBuffer returns without sending and without raising.
    EXPECT_NO_THROW(endpoint->SendBuffer(&byte, 1));
}

TEST(UdpEndpoint, AnIdleListenerSleepsInTheKernel)
{
    const auto endpoint = endpointAt(net_test::FreeBasePort(1));
    // Gives the new listener time to reach its poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int sample = 0; sample < 5; ++sample) {
        // Expects exactly one entry, so a listener left over from another test would fail this as
        // surely as one that is awake. S is the kernel's letter for an interruptible sleep.
        EXPECT_EQ(net_test::ListenerStates(), std::vector<char>{'S'}) << sample;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace
}  // namespace ruv
