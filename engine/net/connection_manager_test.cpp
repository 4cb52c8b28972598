// The connection manager against the tests' echo server on loopback, with
// the suites' short timings.
#include "engine/net/connection_manager.h"

#include "base/errors/errors.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/net_test_timings.h"
#include "engine/net/testserver/probe_session.h"
#include "engine/net/testserver/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <set>
#include <sys/wait.h>

namespace ruv {
namespace {

// Points a session at a server on this machine. The ports are written after ApplyFastTimings, so
// they stand whatever the timings helper sets. The session is changed in place, and Connect may
// later write LocalPort again when the wanted port is taken.
void aimAt(TProbeSession& session, int32_t serverPort, int32_t localPort)
{
    ApplyFastTimings(session.ConnectParams);
    session.ConnectParams.RemotePort = serverPort;
    session.ConnectParams.LocalPort = localPort;
}

// Builds test data whose blocks differ from one another. Since 131 is odd, i * 131 runs through
// all 256 byte values every 256 bytes. The i >> 9 term changes the pattern every 512 bytes, so
// pieces joined in the wrong order do not pass as right. With seed 0, byte 0 is 0, byte 1 is 131
// and byte 512 is 0 ^ 1 = 1. Size 0 gives an empty vector.
std::vector<uint8_t> varied(size_t size, int seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 131 + size_t(seed) * 7) ^ (i >> 9));
    return bytes;
}

TEST(ConnectionTuning, TheTimeOutsFollowTheRoundTripAndTheSizeIn64Bits)
{
    struct TCase {
        uint32_t roundTrip;
        int64_t packets;
        int32_t sendTimeOut;
        int32_t receiveTimeOut;
    };
    // The receive time-out is twice the send time-out wherever that fits: 2 x 351000 = 702000. In
    // the last two rows doubling would pass the int32 range, so both values stop at the same
    // limit.
    const std::vector<TCase> cases = {
        {200, 100, 10000, 20000},        // 23 x 100 x 3 = 6900, raised to MinSendTimeOut
        {2000, 1000, 351000, 702000},    // 351 x 1000
        {400, 1000, 280800, 561600},     // 351 x 200 x 4
        {200, 8, 180000, 360000},        // not above TestPacketCount: the setting stays
        {4000000000u, 1000000, 2147483647, 2147483647},  // held at the largest int32
        {900, 50000000, 2147483647, 2147483647},
    };
    for (const TCase& c : cases) {
        // The last three arguments are the same for every row: 8 is the packet count a transfer
        // must exceed to be tuned, 10000 the lowest send time-out, and 180000 the setting in
        // force, which the fourth row gets back unchanged.
        const auto [send, receive] = TunedTimeOuts(c.roundTrip, c.packets, 8, 10000, 180000);
        EXPECT_EQ(send, c.sendTimeOut) << c.roundTrip << " " << c.packets;
        EXPECT_EQ(receive, c.receiveTimeOut) << c.roundTrip << " " << c.packets;
    }
}

// Gives each test four neighbouring UDP ports that were free a moment ago. The tests use base_ as
// the usual local port, base_ + 1 as a port to be occupied, base_ + 2 as the one moved on to, and
// base_ + 3 as a remote port where nobody listens. FreeBasePort only probes the ports and closes
// them again, so they are not reserved.
class ConnectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = net_test::FreeBasePort(4);
        // FreeBasePort answers 0 when its attempts run out. The fatal assertion in SetUp then
        // keeps the test body from running with port 0.
        ASSERT_NE(base_, 0);
    }
    int base_ = 0;
};

// Both rounds use a new session and manager but the same server and local port. The second round
// gets base_ only if the first Disconnect really released the socket; a port still held would make
// LocalPort move on.
TEST_F(ConnectionManagerTest, EveryReplyComesBackWholeAndTheDisconnectLeavesNothing)
{
    TTestServer server({});
    for (int32_t packetSize : {8192, 1400}) {
        TProbeSession session;
        TRUVClientConnectionManager manager;
        aimAt(session, server.Port(), base_);
        session.ConnectParams.PacketSize = packetSize;
        manager.Connect(session, false);
        EXPECT_EQ(session.ConnectParams.LocalPort, base_);
        EXPECT_EQ(manager.NetworkCount(), 1u);
        // The server outlives both rounds and its count keeps growing, so the check takes the
        // difference: 6 commands in each round, 12 in total by the end.
        const int64_t before = server.CommandsRun();
        // The sizes sit around the edge of a packet. With the 33-byte header a packet of 8192 has
        // room for 8159 bytes, so 8159 fills one and 8160 spills into a second. In the round of
        // 1400 the room is 1367 bytes, and the larger sizes need many more packets. Size 0 checks
        // that an empty command still draws a reply.
        const std::vector<size_t> sizes = {0, 1, 8159, 8160, 20000, 300000};
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::vector<uint8_t> command = varied(sizes[i], int(i));
            manager.SendData(session, command.data(), ptCommand, int32_t(command.size()));
            EXPECT_EQ(manager.ReceiveReply(session), command) << packetSize << " " << sizes[i];
        }
        EXPECT_EQ(server.CommandsRun() - before, int64_t(sizes.size()));
        manager.Disconnect(session);
        EXPECT_EQ(manager.ThreadCount, 0);
        EXPECT_EQ(manager.NetworkCount(), 0u);
        EXPECT_EQ(manager.ChannelOf(session), nullptr);
        EXPECT_TRUE(session.Reports().empty());
    }
}

// Runs four sessions one after another through a single manager: two with the right password, one
// with a wrong password and one with an unusable algorithm. Each ends with its channel gone before
// the next starts, which is why NetworkCount can be expected to be 0 after each failure.
TEST_F(ConnectionManagerTest, CompressionAndTheConnectionCipherCarryTheEcho)
{
    TTestServerOptions options;
    options.ConnectionCrypto.CryptoAlgorithm = craRijndael_128;
    options.ConnectionCrypto.Password = TSecretText("shared");
    options.Compression = 1;
    TTestServer server(std::move(options));
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    session.ConnectParams.CryptoInfo.CryptoAlgorithm = craRijndael_128;
    session.ConnectParams.CryptoInfo.Password = TSecretText("shared");
    // The client starts from 0, so the 1 found after Connect can only have come from the
    // handshake.
    session.ConnectParams.CompressionAlgorithm = 0;
    manager.Connect(session, false);
    EXPECT_EQ(session.ConnectParams.CompressionAlgorithm, 1);  // the server's choice, adopted
    const std::vector<uint8_t> command = varied(50000, 3);
    manager.SendData(session, command.data(), ptCommand, int32_t(command.size()));
    EXPECT_EQ(manager.ReceiveReply(session), command);
    manager.Disconnect(session);

    // At a small packet size the connect request with its check block takes
    // several packets.
    TProbeSession small;
    aimAt(small, server.Port(), base_);
    small.ConnectParams.PacketSize = 200;
    small.ConnectParams.CryptoInfo.CryptoAlgorithm = craRijndael_128;
    small.ConnectParams.CryptoInfo.Password = TSecretText("shared");
    manager.Connect(small, false);
    EXPECT_EQ(small.ConnectParams.PacketSize, 200);
    manager.SendData(small, command.data(), ptCommand, int32_t(command.size()));
    EXPECT_EQ(manager.ReceiveReply(small), command);
    manager.Disconnect(small);

    // A check block the server cannot verify draws a disconnect, not a reply.
    TProbeSession stranger;
    aimAt(stranger, server.Port(), base_);
    stranger.ConnectParams.CryptoInfo.CryptoAlgorithm = craRijndael_128;
    stranger.ConnectParams.CryptoInfo.Password = TSecretText("guessed");
    // NativeErrorOf turns a Connect that raises nothing into 0, so a wrongly accepted password
    // fails this comparison as well.
    EXPECT_EQ(net_test::NativeErrorOf([&] { manager.Connect(stranger, false); }), 40039);
    EXPECT_EQ(manager.ChannelOf(stranger), nullptr);
    EXPECT_EQ(manager.NetworkCount(), 0u);

    // Settings the cipher cannot use: its error, and nothing left behind.
    TProbeSession unusable;
    aimAt(unusable, server.Port(), base_);
    unusable.ConnectParams.CryptoInfo.CryptoAlgorithm = 200;
    // Only the presence of an error is required here; its number is left open.
    EXPECT_NE(net_test::NativeErrorOf([&] { manager.Connect(unusable, false); }), 0);
    EXPECT_EQ(manager.ChannelOf(unusable), nullptr);
    EXPECT_EQ(manager.NetworkCount(), 0u);
}

// Networks are shared by local port: the first Connect on base_ creates one and the second joins
// it. The network lives until the last of its sessions disconnects, which the counts at the end
// follow step by step.
TEST_F(ConnectionManagerTest, SessionsOnOnePortShareANetworkAndAMovedPortGetsItsOwn)
{
    TTestServer server({});
    TProbeSession first, second, moved;
    TRUVClientConnectionManager manager;
    aimAt(first, server.Port(), base_);
    aimAt(second, server.Port(), base_);
    aimAt(moved, server.Port(), base_ + 1);
    manager.Connect(first, false);
    manager.Connect(second, false);
    EXPECT_EQ(manager.NetworkCount(), 1u);
    EXPECT_EQ(manager.ChannelOf(first)->NetworkNumber, manager.ChannelOf(second)->NetworkNumber);
    EXPECT_EQ(manager.ChannelOf(first)->NetworkNumber, -2147483646);
    // Another program holds base + 1: the third session's port moves on.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(base_ + 1));
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    manager.Connect(moved, false);
    // The port actually bound is written back into the session's parameters, so a caller reads it
    // there after Connect.
    EXPECT_EQ(moved.ConnectParams.LocalPort, base_ + 2);
    EXPECT_EQ(manager.NetworkCount(), 2u);
    close(holder);
    // Provisional ids count down from the largest int32.
    EXPECT_EQ(first.SessionID, 2147483647);
    EXPECT_EQ(second.SessionID, 2147483646);
    for (TProbeSession* session : {&first, &second, &moved}) {
        // The seed is the session's own id, so the three commands differ and a reply handed to the
        // wrong session does not match.
        const std::vector<uint8_t> command = varied(3000, session->SessionID);
        manager.SendData(*session, command.data(), ptCommand, 3000);
        EXPECT_EQ(manager.ReceiveReply(*session), command);
    }
    manager.Disconnect(first);
    // The second session still uses the shared network, so the first one's leaving must not lower
    // the count.
    EXPECT_EQ(manager.NetworkCount(), 2u);
    manager.Disconnect(second);
    manager.Disconnect(moved);
    EXPECT_EQ(manager.NetworkCount(), 0u);
    EXPECT_EQ(manager.ThreadCount, 0);
}

// Drives the exchange from the server's side. The client never asks for these packets; they are
// answered on the manager's own threads, so the test polls for each effect before it starts the
// next step.
TEST_F(ConnectionManagerTest, TheServersProbesTestDataMessagesAndDisconnectAreAnswered)
{
    TTestServer server({});
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    manager.Connect(session, false);
    server.SendKeepAlive();
    ASSERT_TRUE(net_test::WaitUntil([&] { return server.KeepAliveEchoes() == 1; }, 10000));
    server.SendMessage({0, 'h', 'i'});
    ASSERT_TRUE(net_test::WaitUntil([&] { return session.Messages().size() == 1; }, 10000));
    EXPECT_EQ(session.Messages()[0], (std::vector<uint8_t>{0, 'h', 'i'}));
    server.SendServerTest(20000);
    ASSERT_TRUE(net_test::WaitUntil([&] { return server.ServerTestEchoes() == 1; }, 10000));
    // The echo's own wait for its acknowledgement ends too (only the
    // network is left counted).
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager.ThreadCount == 1; }, 10000));
    const std::vector<uint8_t> message = varied(9000, 1);
    manager.SendMessage(session, message.data(), int32_t(message.size()));
    // The count is read without a wait, so this also requires that SendMessage does not return
    // before the server has the whole message.
    EXPECT_EQ(server.MessagesReceived(), 1);
    server.DisconnectAll();
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager.ChannelOf(session) == nullptr; }, 10000));
    EXPECT_EQ(session.CheckConnectionCount(), 1);
    // Indexing the first report is fine although the list should be empty: the streamed text is
    // evaluated only when the expectation fails, and then there is a report.
    EXPECT_TRUE(session.Reports().empty()) << session.Reports()[0].Text;
}

// Tuning needs both the session's setting and the true passed to Connect, unlike the false used in
// the other tests. The exact values after Connect are known only because the lower bound decides
// them.
TEST_F(ConnectionManagerTest, TuningMeasuresTheRoundTripAndSetsTheTimeOuts)
{
    TTestServer server({});
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    session.ConnectParams.ConnectionParamsTunning = true;
    manager.Connect(session, true);
    // Loopback is fast: 4 x RoundTrip stays below MinSendTimeOut; the
    // round-trip report itself is a tuned transfer (ReceiveTimeOut twice).
    EXPECT_EQ(session.ConnectParams.SendTimeOut, 10000);
    EXPECT_EQ(session.ConnectParams.ReceiveTimeOut, 20000);
    // A transfer of many packets: the size formula, then 2 x SendTimeOut.
    const std::vector<uint8_t> command = varied(200000, 5);
    manager.SendData(session, command.data(), ptCommand, int32_t(command.size()));
    EXPECT_EQ(manager.ReceiveReply(session), command);
    // The send time-out now depends on the measured round trip, so only its relation to the
    // receive time-out can be checked.
    EXPECT_EQ(session.ConnectParams.ReceiveTimeOut, 2 * session.ConnectParams.SendTimeOut);
    EXPECT_EQ(server.CommandsRun(), 1);  // the test data is no command
    manager.Disconnect(session);
}

// Shrinks the thread bound of a live connection until an arriving packet has nowhere to run. The
// keep-alive then waits out the 100 ms, is reported to the session and goes unanswered, which the
// echo count of 0 confirms.
TEST_F(ConnectionManagerTest, APacketFindingNoThreadSlotIsReportedAndDropped)
{
    TTestServer server({});
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    manager.Connect(session, false);
    // Connecting again changes only the bounds: the network's own count
    // fills the one slot, and a packet waits 100 ms for another.
    session.ConnectParams.MaxThreadCount = 1;
    session.ConnectParams.ReceiveTimeOut = 100;
    manager.Connect(session, false);
    server.SendKeepAlive();
    ASSERT_TRUE(net_test::WaitUntil([&] { return !session.Reports().empty(); }, 3000));
    const auto report = session.Reports()[0];
    EXPECT_EQ(report.ErrorCode, 80);
    EXPECT_EQ(report.NativeError, 40516);
    EXPECT_EQ(report.Text,
              "Cannot create listener thread -- too many threads. Maximum threads count must be > 8. MaxThreadCount=1");
    EXPECT_EQ(server.KeepAliveEchoes(), 0);
    // The bounds are widened by another Connect before the Disconnect, so that packets arriving
    // during the closing can get a thread again.
    session.ConnectParams.MaxThreadCount = 100;
    session.ConnectParams.ReceiveTimeOut = 6000;
    manager.Connect(session, false);
    manager.Disconnect(session);
}

// Holds a message handler inside the session's callback while the session disconnects. The first
// Disconnect gives up after ThreadsTerminateDelay and raises; because the channel stays, the
// caller can call Disconnect again once the handler has ended.
TEST_F(ConnectionManagerTest, AThreadThatDoesNotEndIsNamedAndTheChannelStays)
{
    TTestServer server({});
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    session.ConnectParams.ThreadsTerminateDelay = 200;
    std::mutex gate;
    // The lock is taken before the callback can run, so the handler is certain to stop at the
    // gate. It sets inHandler first, since after the lock attempt it could no longer signal.
    std::unique_lock held(gate);
    std::atomic<bool> inHandler{false};
    session.AfterMessage = [&] {
        inHandler = true;
        std::lock_guard wait(gate);
    };
    manager.Connect(session, false);
    server.SendMessage({0, 'x'});
    // Without this wait Disconnect could run before the message arrives and find no thread to
    // complain about.
    ASSERT_TRUE(net_test::WaitUntil([&] { return inHandler.load(); }, 10000));
    // Stays empty if Disconnect raises nothing, so the comparison of the text below also catches a
    // missing exception.
    std::string text;
    try {
        manager.Disconnect(session);
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 40036);
        text = error.what();
    }
    EXPECT_EQ(text, "Cannot free object \"client session # 1\" due to some threads have not been finished yet: 1 "
                    "message listening threads. - Native error: 40036");
    EXPECT_NE(manager.ChannelOf(session), nullptr);
    held.unlock();
    manager.Disconnect(session);
    EXPECT_EQ(manager.ChannelOf(session), nullptr);
    EXPECT_EQ(manager.NetworkCount(), 0u);
}

TEST(ConnectionIdentity, NetworkIdsAreDrawnFrom1024UpAndTheProgramIsNamedWithoutItsFolder)
{
    std::set<int32_t> drawn;
    for (int i = 0; i < 2000; ++i) {
        const int32_t id = DrawNetworkID();
        EXPECT_GE(id, 1024);
        EXPECT_LE(id, 2147483646);
        drawn.insert(id);
    }
    // At least 1991 of the 2000 draws must differ, which leaves room for up to nine repeats. Over
    // a range of about two thousand million values even one repeat is rare, so a random failure is
    // next to impossible.
    EXPECT_GT(drawn.size(), 1990u);
    // The expected name is that of the test executable itself, so renaming the test program means
    // changing these two lines.
    EXPECT_EQ(RunningProgramName(), "engine_net_tests");
    EXPECT_EQ(TRUVClientConnectionManager().GetProgramName(), "engine_net_tests");
}

TEST_F(ConnectionManagerTest, ConnectingWhereNothingListensEndsWithoutAChannelOrNetwork)
{
    TProbeSession session;
    TRUVClientConnectionManager manager;
    // SetUp found base_ + 3 free and nothing in this test binds it, so the connect request meets a
    // closed port.
    aimAt(session, base_ + 3, base_);
    const int32_t error = net_test::NativeErrorOf([&] { manager.Connect(session, false); });
    // The port-unreachable answer ends the handshake early (40039); without
    // it the requests run out (40023).
    EXPECT_TRUE(error == 40039 || error == 40023) << error;
    EXPECT_EQ(manager.ChannelOf(session), nullptr);
    // The network and its threads may end a little after Connect has raised its error, so the
    // counts are polled rather than read once.
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager.NetworkCount() == 0 && manager.ThreadCount == 0; }, 3000));
}

// zt_test_server as a child process, its first line read.
struct TServerProcess {
    // Stays -1 when no child was started. A test that ends and reaps the child itself must set it
    // back to -1; otherwise the destructor would signal a process number the kernel may have given
    // to another process.
    pid_t Pid = -1;
    // Remains 0 if the child could not start or its first line was not the expected one. Tests
    // must check it before they connect.
    int Port = 0;
    // The write end of the child's standard input, kept open for the object's lifetime because
    // closing it would give the child an end of file.
    int Input = -1;

    // Starts the server with its input and output on pipes, then blocks until the first line is
    // complete or the output ends. On return the server has announced its port, so a test can
    // connect without polling.
    TServerProcess()
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            const std::string program = std::string(ZT_BINARY_DIR) + "/tests/zt_test_server";
            execl(program.c_str(), program.c_str(), "--port", "0", "--echo", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test program. The parent then reads an end of
            // file and Port stays 0.
            _exit(127);
        }
        close(toChild[0]);
        // The parent must drop its copy of the write end. While it held one, a child that died
        // early would never produce an end of file, and the read loop below would hang.
        close(fromChild[1]);
        Input = toChild[1];
        std::string line;
        char c;
        while (read(fromChild[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fromChild[0]);
        // The number starts after the 10 characters of the prefix: "listening 41234" gives 41234.
        if (line.rfind("listening ", 0) == 0)
            Port = std::atoi(line.c_str() + 10);
    }
    // Kills the child if it is still owned here and reaps it, so a test that stops at a failed
    // assertion leaves neither a running server nor a zombie.
    ~TServerProcess()
    {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Input >= 0)
            close(Input);
    }
};

TEST_F(ConnectionManagerTest, AKilledServersPortUnreachableTellsTheSessionAtOnce)
{
    TServerProcess server;
    ASSERT_GT(server.Port, 0);
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port, base_);
    // A minute is far beyond the five seconds allowed below, so an early end can only come from
    // the port-unreachable answer, not from the send time-out.
    session.ConnectParams.SendTimeOut = 60000;
    manager.Connect(session, false);
    // The shared pointer keeps the network object alive after the manager drops it, so its id,
    // port and endpoint can still be examined at the end.
    const std::shared_ptr<TRUVNetwork> network = manager.NetworkOf(manager.ChannelOf(session)->NetworkNumber);
    const int32_t networkID = network->NetworkID();
    kill(server.Pid, SIGKILL);
    waitpid(server.Pid, nullptr, 0);
    server.Pid = -1;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t> command = varied(100, 0);
    const int32_t error =
        net_test::NativeErrorOf([&] { manager.SendData(session, command.data(), ptCommand, int32_t(command.size())); });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error, 40080);  // the channel closed under the waiting command
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    ASSERT_TRUE(net_test::WaitUntil([&] { return session.ConnectionLostCount() == 1; }, 3000));
    // The network was recreated with its id and port before the channel
    // went; the channel was its last, so it is gone now too.
    EXPECT_EQ(network->NetworkID(), networkID);
    EXPECT_EQ(network->LocalPort(), base_);
    EXPECT_FALSE(network->Endpoint()->Disconnected());
    EXPECT_TRUE(network->Endpoint()->Listening());
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager.NetworkCount() == 0; }, 3000));
}

// Calls the failure notice directly instead of provoking a real socket error. The reports are read
// right after the call, so EndpointFailed must have told the session before it returns.
TEST_F(ConnectionManagerTest, AReceiveFailureIsReportedAndTheEndpointReplaced)
{
    TTestServer server({});
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    manager.Connect(session, false);
    const std::shared_ptr<TRUVNetwork> network = manager.NetworkOf(manager.ChannelOf(session)->NetworkNumber);
    const int32_t networkID = network->NetworkID();
    const std::string text =
        "Unable to receive packet from network. Function \"recvfrom\" returned socket error 12 - Native error: 40031";
    network->EndpointFailed(text);
    ASSERT_EQ(session.Reports().size(), 1u);
    EXPECT_EQ(session.Reports()[0].ErrorCode, 70);
    EXPECT_EQ(session.Reports()[0].NativeError, 40031);
    EXPECT_EQ(session.Reports()[0].Text, text);
    EXPECT_EQ(network->NetworkID(), networkID);
    EXPECT_EQ(network->LocalPort(), base_);
    EXPECT_EQ(network->RemotePort(), server.Port());
    // The new endpoint hears the server: the session goes on.
    const std::vector<uint8_t> command = varied(30000, 8);
    manager.SendData(session, command.data(), ptCommand, int32_t(command.size()));
    EXPECT_EQ(manager.ReceiveReply(session), command);
    manager.Disconnect(session);
}

// A port-unreachable answer or a receive failure is told on a thread of its
// own; by then the manager may have let the network go with its last
// channel. Such a late notice does nothing: no endpoint comes back to life.
TEST_F(ConnectionManagerTest, ANoticeArrivingAfterTheNetworkWentDoesNothing)
{
    TTestServer server({});
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port(), base_);
    manager.Connect(session, false);
    std::shared_ptr<TRUVNetwork> network = manager.NetworkOf(manager.ChannelOf(session)->NetworkNumber);
    // Both handlers are copied while the endpoint exists, to be called later the way a delayed
    // notice thread would.
    const TRUVDisconnectHandler disconnected = network->Endpoint()->OnDisconnect;
    const auto failed = network->Endpoint()->OnReceiveFailure;
    manager.Disconnect(session);
    // The test's own pointer has to go too. If it stayed, the network would still be alive and the
    // late notices would not meet the case tested here.
    network.reset();
    ASSERT_TRUE(net_test::WaitUntil([] { return NetworkThreadCount() == 0; }, 5000));
    disconnected("127.0.0.1", server.Port(), 0);
    failed("Unable to receive packet from network. Function \"recvfrom\" returned socket error 12");
    EXPECT_EQ(NetworkThreadCount(), 0);
    EXPECT_EQ(manager.ThreadCount, 0);
    EXPECT_TRUE(session.Reports().empty());
}

// The counterpart of the killed server: SIGTERM lets the process close down in its own way. The
// client sends nothing after connecting, so the channel can go only because the server's ending
// reached it.
TEST_F(ConnectionManagerTest, ATerminatedServerDisconnectsItsSessions)
{
    TServerProcess server;
    ASSERT_GT(server.Port, 0);
    TProbeSession session;
    TRUVClientConnectionManager manager;
    aimAt(session, server.Port, base_);
    manager.Connect(session, false);
    kill(server.Pid, SIGTERM);
    waitpid(server.Pid, nullptr, 0);
    server.Pid = -1;
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager.ChannelOf(session) == nullptr; }, 3000));
    EXPECT_EQ(session.CheckConnectionCount(), 1);
}

}  // namespace
}  // namespace ruv
