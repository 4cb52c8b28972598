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
#include "engine/net/testserver/test_server.h"
#include "testing/support/outside_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace ruv {
namespace {

using namespace ruv::testsupport;
using net_test::TChildProcess;

using client_test::ConnectionPassword;
using client_test::UserPassword;

std::string hexOf(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::vector<std::string> fileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// udp_relay.py in front of a server port, logging to a file.
class TRelay {
public:
    TRelay(int serverPort, const std::string& log, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments{"/usr/bin/python3", ZT_SOURCE_DIR "/engine/net/testserver/udp_relay.py",
                                           "--server-port", std::to_string(serverPort), "--log", log};
        arguments.insert(arguments.end(), options.begin(), options.end());
        process_ = std::make_unique<TChildProcess>(arguments);
        const auto first = process_->ReadLine(10000);
        if (first && first->rfind("relay ", 0) == 0)
            port_ = std::atoi(first->c_str() + 6);
    }
    ~TRelay()
    {
        process_->Signal(SIGTERM);
        process_->Wait();
    }
    int Port() const { return port_; }

private:
    std::unique_ptr<TChildProcess> process_;
    int port_ = 0;
};

// zt_test_server --folder as a program.
class TServerProgram {
public:
    TServerProgram(const std::string& folder, int port = 0)
        : process_({ZT_BINARY_DIR "/tests/zt_test_server", "--port", std::to_string(port), "--folder", folder})
    {
        const auto first = process_.ReadLine(10000);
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
        folder_ = folderBase_.File("");
        folder_.pop_back();
    }
    void TearDown() override { StopDatabaseEngine(); }

    void makeFile(const std::string& name, uint8_t cipher, const std::string& password)
    {
        client_test::MakeServedFile(folder_ + "/" + name, cipher, password);
    }
    void aim(TRUVDatabase& database, int port, const std::string& name)
    {
        AimAtServer(database, "127.0.0.1", port, 0, name, localPort_, true);
    }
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
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "tables " + std::to_string(localNames.size()));
    printed.pop_back();
    EXPECT_EQ(printed, localNames);
}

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
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::vector<std::string> lines = fileLines(log);
        int fromClient = 0;
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(hexOf(UserPassword)), std::string::npos) << line;
            fromClient += line.find("\"c2s\"") != std::string::npos ? 1 : 0;
        }
        if (c.opens)
            EXPECT_GT(fromClient, 0);
        else
            EXPECT_EQ(fromClient, 0);
    }
    for (const std::string& line : fileLines(folder_ + "/requests.log"))
        EXPECT_EQ(line.find(UserPassword), std::string::npos) << line;
}

TEST_F(NetworkedDatabaseProcessTest, MessagesArriveWholeThroughALossyRelay)
{
    makeFile("messages.zt3", craNone, "");
    TTestServerOptions options;
    options.Folder = folder_;
    TTestServer server(std::move(options));
    TRelay relay(server.Port(), folder_ + "/relay.jsonl",
                 {"--seed", "5", "--drop", "0.1", "--duplicate", "0.3", "--reorder", "0.3"});
    ASSERT_GT(relay.Port(), 0);
    TRUVDatabase remote;
    aim(remote, relay.Port(), "messages.zt3");
    std::mutex lock;
    std::vector<std::string> texts;
    std::vector<int32_t> binaries;
    std::vector<std::vector<uint8_t>> streams;
    remote.OnReceiveTextMessage = [&](const std::string& text) {
        std::lock_guard guard(lock);
        texts.push_back(text);
    };
    remote.OnReceiveBinaryMessage = [&](const uint8_t*, int32_t size) {
        std::lock_guard guard(lock);
        binaries.push_back(size);
    };
    remote.OnReceiveStreamMessage = [&](TRUVStream& stream) {
        std::vector<uint8_t> bytes(size_t(stream.GetSize()));
        stream.Read(bytes.data(), int32_t(bytes.size()));
        std::lock_guard guard(lock);
        streams.push_back(std::move(bytes));
    };
    remote.Open();
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 + 7);
    const std::string text = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC 5";
    server.SendMessage(TextMessage(text));
    ASSERT_TRUE(net_test::WaitUntil([&] { std::lock_guard g(lock); return texts.size() == 1; }, 10000));
    server.SendMessage(BinaryMessage({}));
    ASSERT_TRUE(net_test::WaitUntil([&] { std::lock_guard g(lock); return binaries.size() == 1; }, 10000));
    server.SendMessage(StreamMessage(big));
    ASSERT_TRUE(net_test::WaitUntil([&] { std::lock_guard g(lock); return streams.size() == 1; }, 20000));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard guard(lock);
    EXPECT_EQ(texts, std::vector<std::string>{text});
    EXPECT_EQ(binaries, std::vector<int32_t>{0});
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0], big);
}

TEST_F(NetworkedDatabaseProcessTest, TheServerStoppedOrKilledClosesTheDatabaseWithEachEventOnce)
{
    makeFile("lost.zt3", craNone, "");
    int port = 0;
    {
        // SIGTERM: the server's disconnect reaches the session.
        TServerProgram server(folder_);
        port = server.Port();
        TRUVDatabase remote;
        aim(remote, port, "lost.zt3");
        std::atomic<int> before{0}, after{0}, lost{0};
        remote.BeforeServerShutdown = [&](TRUVDatabase&) { ++before; };
        remote.AfterServerShutdown = [&](TRUVDatabase&) { ++after; };
        remote.BeforeConnectionLost = [&](TRUVDatabase&) { ++lost; };
        remote.Open();
        server.Process().Signal(SIGTERM);
        ASSERT_TRUE(net_test::WaitUntil([&] { return after.load() == 1; }, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(before.load(), 1);
        EXPECT_EQ(after.load(), 1);
        EXPECT_EQ(lost.load(), 0);
        EXPECT_FALSE(remote.Connected());
        EXPECT_TRUE(threadsEnded());
    }
    {
        // SIGKILL, then a commit: it raises, and the loss follows it.
        TServerProgram server(folder_, port);
        ASSERT_EQ(server.Port(), port);
        TRUVDatabase remote;
        aim(remote, port, "lost.zt3");
        std::atomic<int> before{0}, after{0};
        remote.BeforeConnectionLost = [&](TRUVDatabase&) { ++before; };
        remote.AfterConnectionLost = [&](TRUVDatabase&) { ++after; };
        remote.Open();
        remote.StartTransaction();
        server.Process().Signal(SIGKILL);
        server.Process().Wait();
        EXPECT_NE(NativeErrorOf([&] { remote.Commit(true); }), 0);
        ASSERT_TRUE(net_test::WaitUntil([&] { return after.load() == 1; }, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(before.load(), 1);
        EXPECT_EQ(after.load(), 1);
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
    TTestServerOptions options;
    options.Folder = folder_;
    TTestServer server(std::move(options));
    TRUVDatabase remote;
    aim(remote, server.Port(), "busy.zt3");
    std::atomic<int> before{0}, after{0};
    std::atomic<bool> callReturned{false}, onCallerOrAfter{false};
    std::thread::id callerThread;
    std::mutex idLock;
    remote.BeforeServerShutdown = [&](TRUVDatabase&) {
        std::lock_guard guard(idLock);
        // At the end of the call that met the loss, or after it returned.
        onCallerOrAfter = std::this_thread::get_id() == callerThread || callReturned.load();
        ++before;
    };
    remote.AfterServerShutdown = [&](TRUVDatabase&) { ++after; };
    remote.Open();
    remote.StartTransaction();
    server.SetHold(true);  // the commit waits for its reply
    std::atomic<int32_t> error{0};
    std::thread caller([&] {
        {
            std::lock_guard guard(idLock);
            callerThread = std::this_thread::get_id();
        }
        error = NativeErrorOf([&] { remote.Commit(true); });
        callReturned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    server.DisconnectAll();
    caller.join();
    EXPECT_TRUE(onCallerOrAfter.load());
    EXPECT_NE(error.load(), 0);
    ASSERT_TRUE(net_test::WaitUntil([&] { return after.load() == 1; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(before.load(), 1);
    EXPECT_EQ(after.load(), 1);
    EXPECT_FALSE(remote.Connected());
    EXPECT_TRUE(threadsEnded());
}

TEST_F(NetworkedDatabaseProcessTest, ASendNeverAcknowledgedEndsInTheClientsOwnDisconnect)
{
    makeFile("silent.zt3", craNone, "");
    TTestServerOptions options;
    options.Folder = folder_;
    TTestServer server(std::move(options));
    const std::string log = folder_ + "/relay.jsonl";
    {
        TRelay relay(server.Port(), log);
        TRUVDatabase remote;
        aim(remote, relay.Port(), "silent.zt3");
        std::atomic<int> events{0};
        remote.BeforeConnectionLost = [&](TRUVDatabase&) { ++events; };
        remote.BeforeServerShutdown = [&](TRUVDatabase&) { ++events; };
        remote.Open();
        server.SetMute(true);  // as a black hole before the acknowledgement
        EXPECT_EQ(NativeErrorOf([&] { remote.Rollback(); }), 40077);
        EXPECT_EQ(NativeErrorOf([&] { remote.Commit(true); }), 40080);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(events.load(), 0);
        remote.Close();
        EXPECT_TRUE(threadsEnded());
    }
    // The client's disconnect packets (type 201) after the unanswered command.
    int disconnects = 0;
    bool afterCommand = false;
    for (const std::string& line : fileLines(log)) {
        if (line.find("\"c2s\"") == std::string::npos)
            continue;
        const size_t at = line.find("\"hex\": \"");
        if (at == std::string::npos)
            continue;
        const std::string type = line.substr(at + 8 + 64, 2);
        afterCommand = afterCommand || type == "0a" || type == "4a";
        disconnects += afterCommand && type == "c9" ? 1 : 0;
    }
    EXPECT_GT(disconnects, 0);
}

}  // namespace
}  // namespace ruv
