// The networked database component against the test server as a program
// (stopped and killed), through the lossy relay, and under calls running on
// another thread.
#include "engine/net/client_session.h"

#include "engine/net/client_session_test_support.h"

#include "engine/base/streams.h"
#include "engine/components/component_test_support.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/child_process_test_support.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/relay_test_support.h"
#include "engine/net/testserver/test_server.h"
#include "testing/support/outside_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace ruv {
namespace {

using namespace ruv::testsupport;
using net_test::ClientPacketTypes;
using net_test::FileLines;
using net_test::HexOf;
using net_test::TChildProcess;
using net_test::TRelay;

using client_test::ConnectionPassword;
using client_test::UserPassword;

// zt_test_server --folder as a program.
class TServerProgram {
public:
    // Port 0 leaves the choice of port to the program, which names it in its first line of output.
    // The constructor waits for that line, so the server is already listening when a test reads
    // Port().
    TServerProgram(const std::string& folder, int port = 0)
        : process_({ZT_BINARY_DIR "/tests/zt_test_server", "--port", std::to_string(port), "--folder", folder})
    {
        const auto first = process_.ReadLine(10000);
        // The prefix "listening " is ten characters long, so the number starts at offset 10:
        // "listening 4711" gives 4711. A first line of another form, or none in time, leaves port_
        // at 0, and the tests assert against that before they connect.
        if (first && first->rfind("listening ", 0) == 0)
            port_ = std::atoi(first->c_str() + 10);
    }
    int Port() const { return port_; }
    TChildProcess& Process() { return process_; }

private:
    TChildProcess process_;
    int port_ = 0;
};

class NetworkedDatabaseProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDatabaseEngine();
        localPort_ = net_test::FreeBasePort(4);
        // The last character of File("") is dropped because the tests build paths as folder_ + "/"
        // + name and hand the bare folder to the server program.
        folder_ = folderBase_.File("");
        folder_.pop_back();
    }
    void TearDown() override { StopDatabaseEngine(); }

    void makeFile(const std::string& name, uint8_t cipher, const std::string& password)
    {
        client_test::MakeServedFile(folder_ + "/" + name, cipher, password);
    }
    // The port may be the server's or that of a relay in front of it. Every client of a test
    // starts from the same localPort_, so one connection has to be gone before the next one opens.
    void aim(TRUVDatabase& database, int port, const std::string& name)
    {
        AimAtServer(database, "127.0.0.1", port, 0, name, localPort_, true);
    }
    // The session service's options for the folder.
    TTestServerOptions servedFolder()
    {
        TTestServerOptions options;
        options.Folder = folder_;
        return options;
    }
    // The manager's threads end on their own time after a session closes or is lost, so their
    // count is polled instead of being read once.
    bool threadsEnded()
    {
        return net_test::WaitUntil([] { return ClientConnectionManager->ThreadCount == 0; }, 5000);
    }

    ScratchFolder folderBase_;
    std::string folder_;
    int localPort_ = 0;
};

TEST_F(NetworkedDatabaseProcessTest, TheProbeListsTheTablesOfTheTemplateAsALocalOpenDoes)
{
    const std::string defaults = ZT_BINARY_DIR "/bin/System/Defaults.ds3";
    if (!std::filesystem::exists(defaults))
        return MissingReference("the installation template " + defaults);
    std::filesystem::copy_file(defaults, folder_ + "/Defaults.ds3");
    // The local names are collected in a block of their own, so that the local component has let
    // go of the file before the server program starts serving it.
    std::vector<std::string> localNames;
    {
        TRUVDatabase local;
        local.SetDatabaseFileName(folder_ + "/Defaults.ds3");
        local.GetTableNames(&localNames);
    }
    TServerProgram server(folder_);
    ASSERT_GT(server.Port(), 0);
    TChildProcess probe({ZT_BINARY_DIR "/tests/zt_net_probe", "tables", "--server",
                         "127.0.0.1:" + std::to_string(server.Port()), "--database", "Defaults.ds3", "--local-port",
                         std::to_string(localPort_), "--fast"});
    std::vector<std::string> printed = probe.ReadAll(20000);
    EXPECT_EQ(probe.Wait(), 0);
    // The probe must have printed something before back() may be called on its lines. The last
    // line is the total, so three tables would end in "tables 3"; it is removed, and the remaining
    // lines must equal the local names in the same order.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "tables " + std::to_string(localNames.size()));
    printed.pop_back();
    EXPECT_EQ(printed, localNames);
}

// One server with an enciphered connection serves both cases, while the client once uses the
// matching cipher and once none. Both clients hold the user's database password, so the plain one
// has to be refused before a single packet leaves.
TEST_F(NetworkedDatabaseProcessTest, TheDatabasePasswordNeverShowsOnTheWire)
{
    makeFile("secret.zt3", craRijndael_128, UserPassword);
    TTestServerOptions options;
    options.Folder = folder_;
    options.RequestLog = folder_ + "/requests.log";
    options.ConnectionCrypto.CryptoAlgorithm = craRijndael_128;
    options.ConnectionCrypto.Password = TSecretText(ConnectionPassword);
    TTestServer server(std::move(options));
    struct TCase {
        const char* name;
        uint8_t connectionCipher;
        bool opens;
    };
    for (const TCase& c : {TCase{"enciphered connection", craRijndael_128, true},
                           TCase{"plain connection", craNone, false}}) {
        SCOPED_TRACE(c.name);
        // The cipher's number is part of the log's name, which keeps the packets of the two cases
        // in separate files.
        const std::string log = folder_ + "/relay-" + std::to_string(int(c.connectionCipher)) + ".jsonl";
        {
            TRelay relay(server.Port(), log);
            ASSERT_GT(relay.Port(), 0);
            TRUVDatabase remote;
            aim(remote, relay.Port(), "secret.zt3");
            remote.CryptoParams.SetCryptoAlgorithm(craRijndael_128);
            remote.CryptoParams.SetPassword(UserPassword);
            remote.ConnectionParams.CryptoParams.SetCryptoAlgorithm(TRUVCryptoAlgorithm(c.connectionCipher));
            remote.ConnectionParams.CryptoParams.SetPassword(ConnectionPassword);
            std::string message;
            const int32_t error = NativeErrorOf([&] { remote.Open(); }, &message);
            EXPECT_EQ(message.find(UserPassword), std::string::npos);
            if (c.opens) {
                EXPECT_EQ(error, 0) << message;
                EXPECT_TRUE(remote.CheckPassword());
                remote.Close();
            } else {
                EXPECT_EQ(error, SecretNeedsEncipheredConnection) << message;
            }
            // The relay gets a moment to record the last packets, and the end of the block then
            // stops it before its log is read.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::vector<std::string> lines = FileLines(log);
        int fromClient = 0;
        // The password is sought in its hex form, as the relay writes packets in hex. Lines marked
        // "c2s" are counted as well: without packets from the client the search would pass on an
        // empty log, and the refused case must show none at all.
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(HexOf(UserPassword)), std::string::npos) << line;
            fromClient += line.find("\"c2s\"") != std::string::npos ? 1 : 0;
        }
        if (c.opens)
            EXPECT_GT(fromClient, 0);
        else
            EXPECT_EQ(fromClient, 0);
    }
    // The server's own log covers both rounds, since the server outlives the loop, and is searched
    // for the password as plain text.
    for (const std::string& line : FileLines(folder_ + "/requests.log"))
        EXPECT_EQ(line.find(UserPassword), std::string::npos) << line;
}

TEST_F(NetworkedDatabaseProcessTest, MessagesArriveWholeThroughALossyRelay)
{
    makeFile("messages.zt3", craNone, "");
    TTestServer server(servedFolder());
    // The fixed seed makes the relay's choices repeatable. With packets dropped, doubled and
    // reordered, a message must still be put together whole and handed over once; the limit of
    // 20000 below leaves time for packets to be sent again.
    TRelay relay(server.Port(), folder_ + "/relay.jsonl",
                 {"--seed", "5", "--drop", "0.1", "--duplicate", "0.3", "--reorder", "0.3"});
    ASSERT_GT(relay.Port(), 0);
    TRUVDatabase remote;
    aim(remote, relay.Port(), "messages.zt3");
    remote.Open();
    client_test::ExpectServerMessagesOnce(remote, server, 20000);
    remote.Close();
}

TEST_F(NetworkedDatabaseProcessTest, TheServerStoppedOrKilledClosesTheDatabaseWithEachEventOnce)
{
    makeFile("lost.zt3", craNone, "");
    // The first round starts with 0 and takes whatever port the server gets. The second round and
    // the server started last reuse that port, so a client aimed at the old address finds a server
    // there again.
    int port = 0;
    // SIGTERM: the server's disconnect reaches the session. SIGKILL, then a
    // commit: it raises, and the loss follows it.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        TServerProgram server(folder_, port);
        ASSERT_GT(server.Port(), 0);
        port = server.Port();
        TRUVDatabase remote;
        aim(remote, port, "lost.zt3");
        client_test::TLossEvents events;
        events.Attach(remote);
        remote.Open();
        remote.StartTransaction();
        server.Process().Signal(signal);
        // The process is gone before the test goes on, so after SIGKILL no reply to the commit can
        // still arrive.
        server.Process().Wait();
        if (signal == SIGKILL) {
            EXPECT_NE(NativeErrorOf([&] { remote.Commit(true); }), 0);
        }
        // ExpectOnce is told which pair of events to look for: the shutdown pair after SIGTERM,
        // the connection-lost pair after SIGKILL. The threads must then have ended before the next
        // round takes the same local port.
        events.ExpectOnce(signal == SIGTERM);
        EXPECT_FALSE(remote.Connected());
        EXPECT_TRUE(threadsEnded());
    }
    // The server back on its port: the database opens again.
    TServerProgram again(folder_, port);
    ASSERT_EQ(again.Port(), port);
    TRUVDatabase remote;
    aim(remote, port, "lost.zt3");
    remote.Open();
    EXPECT_TRUE(remote.Connected());
    remote.Close();
    EXPECT_TRUE(threadsEnded());
}

TEST_F(NetworkedDatabaseProcessTest, ADisconnectDuringACallOfAnotherThreadWaitsForThatCall)
{
    makeFile("busy.zt3", craNone, "");
    TTestServer server(servedFolder());
    TRUVDatabase remote;
    aim(remote, server.Port(), "busy.zt3");
    // The server's disconnect may reach the session first (a shutdown) or
    // end the waiting receive first (a loss); either way once.
    client_test::TLossEvents events;
    events.Attach(remote);
    std::atomic<bool> callReturned{false}, onCallerOrAfter{false};
    std::thread::id callerThread;
    std::mutex idLock;
    // The handler is taken by value because the wrapper is assigned to the very member it came
    // from; the copy keeps the counting handler callable. The wrapper notes the thread first and
    // then counts, so a count that has been seen implies a finished thread check.
    auto checkThread = [&](TRUVDatabase::TNotifyEvent counted) {
        return [&, counted](TRUVDatabase& database) {
            {
                std::lock_guard guard(idLock);
                // At the end of the call that met the loss, or after it returned.
                onCallerOrAfter = std::this_thread::get_id() == callerThread || callReturned.load();
            }
            counted(database);
        };
    };
    remote.BeforeServerShutdown = checkThread(remote.BeforeServerShutdown);
    remote.BeforeConnectionLost = checkThread(remote.BeforeConnectionLost);
    remote.Open();
    remote.StartTransaction();
    server.SetHold(true);  // the commit waits for its reply
    std::atomic<int32_t> error{0};
    // The thread records its own id under the lock before it commits, so a handler running on
    // another thread can't read it half written. callReturned is set last, once the error is
    // stored.
    std::thread caller([&] {
        {
            std::lock_guard guard(idLock);
            callerThread = std::this_thread::get_id();
        }
        error = NativeErrorOf([&] { remote.Commit(true); });
        callReturned = true;
    });
    // The pause lets the commit reach its wait for the held reply, so that the disconnect arrives
    // in the middle of the call.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server.DisconnectAll();
    caller.join();
    EXPECT_NE(error.load(), 0);
    // Two events make up one ending, a Before and an After of the same kind. Which kind came is
    // read from AfterShutdown, because either order of arrival is allowed.
    ASSERT_TRUE(net_test::WaitUntil([&] { return events.All() == 2; }, 5000));
    events.ExpectOnce(events.AfterShutdown.load() == 1);
    // The flag starts false, so this also fails when neither Before handler ran.
    EXPECT_TRUE(onCallerOrAfter.load());
    EXPECT_FALSE(remote.Connected());
    EXPECT_TRUE(threadsEnded());
}

TEST_F(NetworkedDatabaseProcessTest, ASendNeverAcknowledgedEndsInTheClientsOwnDisconnect)
{
    makeFile("silent.zt3", craNone, "");
    TTestServer server(servedFolder());
    const std::string log = folder_ + "/relay.jsonl";
    {
        TRelay relay(server.Port(), log);
        TRUVDatabase remote;
        aim(remote, relay.Port(), "silent.zt3");
        client_test::TLossEvents events;
        events.Attach(remote);
        remote.Open();
        server.SetMute(true);  // as a black hole before the acknowledgement
        EXPECT_EQ(NativeErrorOf([&] { remote.Rollback(); }), 40077);
        EXPECT_EQ(NativeErrorOf([&] { remote.Commit(true); }), 40080);
        // The pause gives a wrongly raised loss event time to arrive before the count is required
        // to be zero.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(events.All(), 0);
        remote.Close();
        EXPECT_TRUE(threadsEnded());
    }
    // The client's disconnect packets (type 201) after the unanswered command.
    int disconnects = 0;
    bool afterCommand = false;
    // c9 is 201 in hex. A disconnect counts only after a command packet has been seen, and the
    // flag stays set from then on, so a stray disconnect ahead of the first command adds nothing.
    for (const std::string& type : ClientPacketTypes(log)) {
        afterCommand = afterCommand || type == "0a" || type == "4a";
        disconnects += afterCommand && type == "c9" ? 1 : 0;
    }
    EXPECT_GT(disconnects, 0);
}

TEST_F(NetworkedDatabaseProcessTest, TheProbeShowsEachServerMessage)
{
    TChildProcess server({ZT_BINARY_DIR "/tests/zt_test_server", "--port", "0", "--folder", folder_, "--create"});
    const auto first = server.ReadLine(10000);
    ASSERT_TRUE(first && first->rfind("listening ", 0) == 0);
    TChildProcess probe({ZT_BINARY_DIR "/tests/zt_net_probe", "messages", "--server", "127.0.0.1:" + first->substr(10),
                         "--database", "made.zt3", "--local-port", std::to_string(localPort_), "--fast", "--count",
                         "3"});
    // The messages wait for the probe's "ready", since one sent before it is connected would find
    // no client to go to.
    ASSERT_EQ(probe.ReadLine(10000).value_or(""), "ready");
    // The doubled backslashes send the escapes as text for the server to turn into bytes. g and r
    // take one byte each, the two escaped letters two each, which makes the "size 6" expected
    // below.
    server.WriteLine("message text gr\\xC3\\xBC\\xC3\\x9F");
    server.WriteLine("message binary 0");
    server.WriteLine("message stream 200000");
    const std::vector<std::string> printed = probe.ReadAll(20000);
    EXPECT_EQ(probe.Wait(), 0);
    EXPECT_EQ(printed, (std::vector<std::string>{"kind 0 size 6", "kind 1 size 0", "kind 2 size 200000"}));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/made.zt3"));
    server.WriteLine("quit");
    server.Wait();
}

TEST_F(NetworkedDatabaseProcessTest, AClosedDatabaseAsksWhetherItsFileExistsOverAConnectionOfItsOwn)
{
    makeFile("there.zt3", craNone, "");
    TTestServer server(servedFolder());
    const std::string log = folder_ + "/relay.jsonl";
    {
        TRelay relay(server.Port(), log);
        TRUVDatabase remote;
        aim(remote, relay.Port(), "there.zt3");
        EXPECT_TRUE(remote.DatabaseExists());
        remote.ConnectionParams.DatabaseName = "missing.zt3";
        EXPECT_FALSE(remote.DatabaseExists());
        EXPECT_FALSE(remote.Connected());
        EXPECT_TRUE(threadsEnded());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Per question: a connect request, the command, a disconnect.
    std::vector<std::string> types;
    for (const std::string& type : ClientPacketTypes(log))
        if (type == "41" || type == "4a" || type == "c9")
            types.push_back(type);
    std::vector<std::string> once;
    // Packets sent again would make the list depend on timing, so neighbours of the same type are
    // merged: 41 41 4a c9 c9 becomes 41 4a c9. Two questions must leave that sequence twice,
    // whether the answer was yes or no.
    for (const std::string& type : types)
        if (once.empty() || once.back() != type)
            once.push_back(type);
    EXPECT_EQ(once, (std::vector<std::string>{"41", "4a", "c9", "41", "4a", "c9"}));

    // No server there: False, nothing raised.
    TRUVDatabase nowhere;
    aim(nowhere, net_test::FreeBasePort(1), "there.zt3");
    // Two connect attempts keep the wait for an absent server short.
    nowhere.ConnectionParams.NetworkSettings.ConnectRetryCount = 2;
    EXPECT_FALSE(nowhere.DatabaseExists());
    EXPECT_TRUE(threadsEnded());
}

}  // namespace
}  // namespace ruv
