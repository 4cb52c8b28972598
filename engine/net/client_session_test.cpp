// The client session and the networked database component against the test
// server's session service, which serves real engine files of a folder.
#include "engine/net/client_session.h"

#include "engine/net/client_session_test_support.h"

#include "engine/components/component_test_support.h"
#include "engine/base/streams.h"
#include "engine/core/local_session.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/child_process_test_support.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/test_server.h"
#include "testing/support/outside_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ruv {
namespace {

using namespace ruv::testsupport;

// A file that can't be opened reads as an empty string. Binary mode keeps the bytes as they are.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// An empty text gives no lines, so a log that was never written counts as a log without requests.
// A last line without a line end is still kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

using client_test::ConnectionPassword;
using client_test::UserPassword;

class ClientSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDatabaseEngine();
        localPort_ = net_test::FreeBasePort(4);
    }
    void TearDown() override
    {
        // The server goes first, while the engine it serves its files with is still running.
        server_.reset();
        StopDatabaseEngine();
    }

    // A session service on folder_ with the given connection cipher.
    void startServer(uint8_t connectionCipher = craNone, const std::string& password = "")
    {
        TTestServerOptions options;
        options.Folder = folder_.File("");
        options.Folder.pop_back();
        options.RequestLog = folder_.File("requests.log");
        options.ConnectionCrypto.CryptoAlgorithm = connectionCipher;
        // An empty password leaves the option at its own default instead of overwriting it with an
        // empty text.
        if (!password.empty())
            options.ConnectionCrypto.Password = TSecretText(password);
        // The new server is built before the assignment ends the old one, so a test that starts a
        // second server resets server_ first.
        server_ = std::make_unique<TTestServer>(std::move(options));
    }

    // The server must be running, as its port is asked for here; after a restart a database has to
    // be given the new port.
    void aim(TRUVDatabase& database, const std::string& name)
    {
        AimAtServer(database, "127.0.0.1", server_->Port(), 0, name, localPort_, true);
    }

    // A file of the folder made by a local database component.
    void makeFile(const std::string& name, uint8_t cipher, const std::string& password)
    {
        client_test::MakeServedFile(folder_.File(name), cipher, password);
    }

    std::vector<std::string> requestLog() { return lines(readFile(folder_.File("requests.log"))); }

    ScratchFolder folder_;
    std::unique_ptr<TTestServer> server_;
    int localPort_ = 0;
};

TEST_F(ClientSessionTest, ANetworkedDatabaseAnswersAsALocalOpenOfTheSameFile)
{
    const std::string defaults = ZT_BINARY_DIR "/bin/System/Defaults.ds3";
    if (!std::filesystem::exists(defaults))
        return MissingReference("the installation template " + defaults);
    std::filesystem::copy_file(defaults, folder_.File("Defaults.ds3"));
    startServer();

    std::vector<std::string> localNames;
    double localVersion = 0;
    int32_t localPages = 0, localFree = 0;
    {
        TRUVDatabase local;
        local.SetDatabaseFileName(folder_.File("Defaults.ds3"));
        local.Open();
        local.GetTableNames(&localNames);
        localVersion = local.FormatVersion();
        localPages = local.EngineSession()->GetPageCount();
        localFree = local.EngineSession()->GetFreePageCount();
    }
    // The fixed count keeps the comparisons below from passing on two equally empty or shortened
    // lists.
    ASSERT_EQ(localNames.size(), 34u);
    // The tables the template tool finds in the file, in its own order.
    std::vector<std::string> described;
    {
        net_test::TChildProcess tool({ZT_BINARY_DIR "/devtools/make_template", "--describe", defaults});
        // The prefix "TABLE " is six characters long, so "TABLE Notes" gives "Notes"; other lines
        // of the description are passed over.
        for (const std::string& line : tool.ReadAll(20000))
            if (line.rfind("TABLE ", 0) == 0)
                described.push_back(line.substr(6));
        tool.Wait();
    }
    // A sorted copy is compared with the tool's list, whose order differs. localNames itself keeps
    // its order, since the remote list must match it name by name.
    std::vector<std::string> sortedLocal = localNames;
    std::sort(sortedLocal.begin(), sortedLocal.end());
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, sortedLocal);

    TRUVDatabase remote;
    aim(remote, "Defaults.ds3");
    remote.Open();
    ASSERT_TRUE(remote.Connected());
    std::vector<std::string> names;
    remote.GetTableNames(&names);
    EXPECT_EQ(names, localNames);
    for (const std::string& name : names)
        EXPECT_TRUE(remote.TableExists(name)) << name;
    EXPECT_FALSE(remote.TableExists("NoSuchTable"));
    EXPECT_EQ(remote.FormatVersion(), localVersion);
    EXPECT_EQ(remote.EngineSession()->GetPageCount(), localPages);
    EXPECT_EQ(remote.EngineSession()->GetFreePageCount(), localFree);
    remote.Close();
    // Both counts are read without waiting: when Close returns, the connection's threads and its
    // network must already be gone.
    EXPECT_EQ(ClientConnectionManager->ThreadCount, 0);
    EXPECT_EQ(ClientConnectionManager->NetworkCount(), 0u);
}

// The cases vary the database's secret and the connection's key separately. Each one runs against
// a fresh server and log, so that what was raised, what reached the server and what shows in texts
// and logs can be checked for that case alone.
TEST_F(ClientSessionTest, SigningInSendsTheDatabasePasswordOnlyOverAConnectionKeyedByTheUser)
{
    makeFile("plain.zt3", craNone, "");
    makeFile("secret.zt3", craRijndael_128, UserPassword);
    // What a local open of each file answers.
    std::map<std::string, std::pair<bool, bool>> localAnswers;
    for (const char* file : {"plain.zt3", "secret.zt3"}) {
        TRUVDatabase local;
        local.SetDatabaseFileName(folder_.File(file));
        local.CryptoParams.SetCryptoAlgorithm(std::string(file) == "secret.zt3" ? craRijndael_128 : craNone);
        local.CryptoParams.SetPassword(UserPassword);
        localAnswers[file] = {local.IsEncrypted(), local.IsPasswordProtected()};
    }
    EXPECT_TRUE(localAnswers["secret.zt3"].first);
    EXPECT_FALSE(localAnswers["plain.zt3"].first);

    struct TCase {
        const char* name;
        const char* file;
        uint8_t databaseCipher;
        std::string databasePassword;
        uint8_t connectionCipher;  // the server's and the client's
        std::string ConnectionPassword;
        std::string clientConnectionPassword;
        // -1 stands for any error carrying the server's refusal, whose number is left open; other
        // values must match exactly.
        int32_t error;             // 0: opens
        bool sent;                 // whether any request reached the server
    };
    const std::string engineDefault(EngineDefaultPassword().view());
    // The default key is refused just as a plain connection is, because it is no secret of the
    // user's. With a wrong connection key the transport itself fails to connect, so request 1 is
    // never sent and the error is 11335 rather than 60045.
    const TCase cases[] = {
        {"plain file, plain connection", "plain.zt3", craNone, "", craNone, "", "", 0, true},
        {"user password over the user's connection key", "secret.zt3", craRijndael_128, UserPassword,
         craRijndael_128, ConnectionPassword, ConnectionPassword, 0, true},
        {"wrong password", "secret.zt3", craRijndael_128, "wrong-one", craRijndael_128, ConnectionPassword,
         ConnectionPassword, -1, true},
        {"user password over a plain connection", "secret.zt3", craRijndael_128, UserPassword, craNone, "", "",
         SecretNeedsEncipheredConnection, false},
        {"user password over the default connection key", "secret.zt3", craRijndael_128, UserPassword,
         craRijndael_128, engineDefault, engineDefault, SecretNeedsEncipheredConnection, false},
        {"wrong connection key", "secret.zt3", craRijndael_128, UserPassword, craRijndael_128, ConnectionPassword,
         "guessed-key", 11335, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The old log is removed before the server starts, so that an empty log really means that
        // no request of this case arrived.
        std::filesystem::remove(folder_.File("requests.log"));
        startServer(c.connectionCipher, c.ConnectionPassword);
        std::vector<std::string> reports;
        {
            TRUVDatabase remote;
            aim(remote, c.file);
            remote.OnError = [&](TRUVDatabase&, int32_t, int32_t, const std::string& text) {
                reports.push_back(text);
            };
            remote.CryptoParams.SetCryptoAlgorithm(TRUVCryptoAlgorithm(c.databaseCipher));
            // An empty entry leaves the component's password as it is, which differs from setting
            // an empty one.
            if (!c.databasePassword.empty())
                remote.CryptoParams.SetPassword(c.databasePassword);
            TRUVCryptoParamsEditor& link = remote.ConnectionParams.CryptoParams;
            link.SetCryptoAlgorithm(TRUVCryptoAlgorithm(c.connectionCipher));
            if (!c.clientConnectionPassword.empty())
                link.SetPassword(c.clientConnectionPassword);
            std::string message;
            const int32_t error = NativeErrorOf([&] { remote.Open(); }, &message);
            // The raised text joins the reported ones, so the search for passwords further down
            // covers both ways an error reaches the caller.
            reports.push_back(message);
            if (c.error == 0) {
                EXPECT_EQ(error, 0) << message;
                EXPECT_TRUE(remote.Connected());
                EXPECT_EQ(remote.IsEncrypted(), localAnswers[c.file].first);
                EXPECT_EQ(remote.IsPasswordProtected(), localAnswers[c.file].second);
                EXPECT_TRUE(remote.CheckPassword());
                remote.Close();
                // Closed: each question over a connection of its own.
                EXPECT_EQ(remote.IsEncrypted(), localAnswers[c.file].first);
                EXPECT_EQ(remote.IsPasswordProtected(), localAnswers[c.file].second);
                EXPECT_TRUE(remote.CheckPassword());
                EXPECT_TRUE(remote.DatabaseExists());
                EXPECT_FALSE(remote.Connected());
            } else if (c.error == -1) {
                EXPECT_NE(error, 0);
                EXPECT_NE(message.find("remote command failed"), std::string::npos) << message;
                EXPECT_FALSE(remote.Connected());
                // The database is closed by now, so this question goes over a temporary connection
                // and meets the same refusal, answered with False instead of an error.
                EXPECT_FALSE(remote.CheckPassword());
            } else {
                EXPECT_EQ(error, c.error) << message;
                EXPECT_FALSE(remote.Connected());
                if (c.error == 11335) {
                    EXPECT_NE(message.find("RemotePort = " + std::to_string(server_->Port())), std::string::npos);
                }
            }
        }
        // The packet thread that took a refusal ends its network just after.
        EXPECT_TRUE(net_test::WaitUntil([&] { return ClientConnectionManager->ThreadCount == 0; }, 3000));
        EXPECT_EQ(ClientConnectionManager->NetworkCount(), 0u);
        const std::vector<std::string> log = requestLog();
        // A request in the log and the case's sent flag must agree both ways: an open that should
        // work has to reach the server, and a local refusal must leave no trace there.
        EXPECT_EQ(!log.empty(), c.sent);
        for (const std::string& line : log) {
            EXPECT_EQ(line.find(UserPassword), std::string::npos) << line;
            EXPECT_EQ(line.find("wrong-one"), std::string::npos) << line;
        }
        for (const std::string& text : reports) {
            EXPECT_EQ(text.find(UserPassword), std::string::npos) << text;
            EXPECT_EQ(text.find(ConnectionPassword), std::string::npos) << text;
        }
        // The first request of a session is the sign-in. For a file without a cipher it carries no
        // password and a zero key, even though the component has a default password.
        if (c.sent && c.databaseCipher == craNone) {
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log[0].find("request 1 name=plain.zt3 cipher=0 password-length=0 key=zero key-size=0"),
                      std::string::npos)
                << log[0];
        }
        // The log gives a password's length in place of its text. For "wrong-one" that is 9, which
        // shows that the password did travel in this case and was turned down by the server.
        if (c.sent && c.databaseCipher != craNone) {
            ASSERT_FALSE(log.empty());
            EXPECT_NE(log[0].find("password-length=" + std::to_string(c.databasePassword.size())), std::string::npos)
                << log[0];
        }
        // The server ends before the next round removes the log and starts another one.
        server_.reset();
    }
}

TEST_F(ClientSessionTest, TransactionsReachTheServerAndItsRefusalIsRaised)
{
    makeFile("work.zt3", craNone, "");
    startServer();
    TRUVDatabase remote;
    aim(remote, "work.zt3");
    remote.Open();
    EXPECT_FALSE(remote.InTransaction());
    remote.StartTransaction();
    EXPECT_TRUE(remote.InTransaction());
    std::string message;
    const int32_t error = NativeErrorOf([&] { remote.StartTransaction(); }, &message);
    // 60000 is the number used when a failed reply brings no error text. Any other number shows
    // that the server's own error came through with the reply.
    EXPECT_NE(error, 0);
    EXPECT_NE(error, 60000);
    EXPECT_NE(message.find("Error - remote command failed. ReplyNo = 4, error message:\r\n"), std::string::npos)
        << message;
    remote.Commit(true);
    EXPECT_FALSE(remote.InTransaction());
    remote.StartTransaction();
    remote.Commit(false);
    remote.StartTransaction();
    remote.Rollback();
    EXPECT_FALSE(remote.InTransaction());
    remote.Close();
    // A read-only open stays read-only, whatever the server answers.
    remote.ReadOnly = true;
    remote.Open();
    EXPECT_TRUE(remote.ReadOnly);
    EXPECT_TRUE(remote.EngineSession()->ReadOnly);
    remote.Close();
    std::vector<std::string> codes;
    for (const std::string& line : requestLog()) {
        // " request " is nine characters long, so the rest of the line starts with the request
        // code: a line ending in " request 12" yields "12".
        const size_t at = line.find(" request ");
        codes.push_back(line.substr(at + 9));
    }
    // The list follows the calls above one by one. The refused second start still appears as a 13,
    // true travels as 255 and false as 0, and closing adds no request of its own. The last entry
    // is the read-only open.
    const std::vector<std::string> expected{"1 name=work.zt3 cipher=0 password-length=0 key=zero key-size=0",
                                            "12", "13", "12", "13", "14 flush=255", "12", "13", "14 flush=0", "13",
                                            "15", "12", "1 name=work.zt3 cipher=0 password-length=0 key=zero key-size=0"};
    EXPECT_EQ(codes, expected);
}

// The session is used without a database component around it. The first half has no server to talk
// to, so the answers must come from the session itself or from a failed connect that is turned
// into False.
TEST_F(ClientSessionTest, WithoutAConnectionTheSessionAnswersItsDefaults)
{
    TRUVClientSession session;
    session.ConnectParams.RemotePort = net_test::FreeBasePort(1);
    session.ConnectParams.LocalPort = localPort_;
    session.ConnectParams.ConnectRetryCount = 2;
    session.ConnectParams.ConnectDelay = 30;
    EXPECT_EQ(session.GetFormatVersion(), 4.1);
    EXPECT_EQ(session.GetPageCount(), 0);
    EXPECT_EQ(session.GetFreePageCount(), 0);
    EXPECT_FALSE(session.FileContainsDatabase());
    EXPECT_EQ(NativeErrorOf([&] { session.AppendDatabaseToFile("host", 0); }), 11288);
    EXPECT_EQ(NativeErrorOf([&] { session.RemoveEmbeddedDatabase(); }), 11298);
    session.SetConnected(false);  // its current value: nothing
    EXPECT_FALSE(session.DatabaseFileExists());
    EXPECT_EQ(ClientConnectionManager->NetworkCount(), 0u);

    makeFile("there.zt3", craNone, "");
    startServer();
    session.ConnectParams.RemotePort = server_->Port();
    session.DatabaseName = "there.zt3";
    EXPECT_TRUE(session.DatabaseFileExists());
    // The name leads out of the served folder, and the answer is a plain False, although opening
    // such a name raises an error. The two log entries below show that the question was sent and
    // answered by the server.
    session.DatabaseName = "../there.zt3";
    EXPECT_FALSE(session.DatabaseFileExists());
    EXPECT_EQ(ClientConnectionManager->NetworkCount(), 0u);
    const std::vector<std::string> log = requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("request 3 name=there.zt3"), std::string::npos);
}

TEST_F(ClientSessionTest, APathOutOfTheFolderIsRefused)
{
    makeFile("inside.zt3", craNone, "");
    startServer();
    // The list covers a step up, a subfolder, the bare parent and an empty name; all of them end
    // in 60046 and leave the database closed.
    for (const char* name : {"../inside.zt3", "sub/inside.zt3", "..", ""}) {
        TRUVDatabase remote;
        aim(remote, name);
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { remote.Open(); }, &message), 60046) << name << ": " << message;
        EXPECT_FALSE(remote.Connected());
    }
}

TEST_F(ClientSessionTest, ServerMessagesReachTheirHandlersOnceEach)
{
    makeFile("messages.zt3", craNone, "");
    startServer();
    TRUVDatabase remote;
    aim(remote, "messages.zt3");
    remote.Open();
    client_test::ExpectServerMessagesOnce(remote, *server_, 5000);
    remote.Close();
}

TEST_F(ClientSessionTest, AServerShutdownClosesTheDatabaseOnceWithItsEvents)
{
    makeFile("shutdown.zt3", craNone, "");
    startServer();
    TRUVDatabase remote;
    aim(remote, "shutdown.zt3");
    client_test::TLossEvents events;
    events.Attach(remote);
    remote.Open();
    // No call is under way here, so the disconnect reaches the session through the manager's
    // threads alone, and the database must close itself without the test asking for anything.
    server_->DisconnectAll();
    events.ExpectOnce(true);
    EXPECT_FALSE(remote.Connected());
    // The reopening uses the same local port, so the threads of the lost connection have to be
    // gone first.
    EXPECT_TRUE(net_test::WaitUntil([&] { return ClientConnectionManager->ThreadCount == 0; }, 3000));
    remote.Open();  // the server is still there
    EXPECT_TRUE(remote.Connected());
}

TEST_F(ClientSessionTest, AReplyThatNeverComesRaisesAndTheLossFollowsTheCall)
{
    makeFile("lost.zt3", craNone, "");
    startServer();
    TRUVDatabase remote;
    aim(remote, "lost.zt3");
    client_test::TLossEvents events;
    events.Attach(remote);
    remote.Open();
    server_->SetHold(true);  // acknowledged, never answered
    const std::string text = net_test::ErrorTextOf([&] { remote.Commit(true); });
    // The time-out's own number, given once at the end.
    const std::string suffix = " - Native error: 40025";
    // find gives the first occurrence, and that must be where the suffix begins. A number given
    // twice, or followed by more text, would put the first one further left and fail.
    EXPECT_EQ(text.find(" - Native error: "), text.size() - suffix.size()) << text;
    events.ExpectOnce(false);
    EXPECT_FALSE(remote.Connected());
    EXPECT_TRUE(net_test::WaitUntil([&] { return ClientConnectionManager->ThreadCount == 0; }, 5000));
    server_.reset();
    startServer();
    // The new server may have got another port, so the database is aimed at it again before it
    // opens.
    remote.ConnectionParams.RemotePort = server_->Port();
    remote.Open();
    EXPECT_TRUE(remote.Connected());
    remote.Close();
    // The two events are those of the first loss. An ordinary Close after the reopening must add
    // none.
    EXPECT_EQ(events.All(), 2);
}

// Here the client gives up by itself, in contrast to a reply that never comes. The first call
// raises 40077, later ones 40080, and no loss events follow because the session ended the
// connection on its own.
TEST_F(ClientSessionTest, ASendNeverAcknowledgedDisconnectsTheSessionWithoutTheLossEvents)
{
    makeFile("unsent.zt3", craNone, "");
    startServer();
    TRUVDatabase remote;
    aim(remote, "unsent.zt3");
    client_test::TLossEvents events;
    events.Attach(remote);
    remote.Open();
    server_->SetMute(true);  // nothing acknowledged
    EXPECT_EQ(NativeErrorOf([&] { remote.Commit(true); }), 40077);
    EXPECT_EQ(NativeErrorOf([&] { remote.StartTransaction(); }), 40080);
    EXPECT_EQ(NativeErrorOf([&] { remote.InTransaction(); }), 40080);
    std::vector<std::string> names;
    EXPECT_EQ(NativeErrorOf([&] { remote.GetTableNames(&names); }), 40080);
    EXPECT_EQ(events.All(), 0);
    // The channel is already gone before Close is called, so Close has only the component's own
    // state left to clear.
    EXPECT_EQ(ClientConnectionManager->ChannelOf(*static_cast<TRUVClientSession*>(remote.EngineSession())), nullptr);
    remote.Close();
    server_->SetMute(false);
    remote.Open();
    EXPECT_FALSE(remote.InTransaction());
    remote.Close();
    EXPECT_EQ(ClientConnectionManager->ThreadCount, 0);
}

// A transport of the test's own: every request is answered with the reply
// the case scripts.
class TScriptedSession : public TRUVClientSession {
public:
    // The same reply is handed out for as long as a test leaves it in place; receiving does not
    // use it up.
    std::vector<uint8_t> Reply;
    int Sent = 0;
    int Disconnects = 0;
    int32_t SendError = 0;  // raised by every send when set

protected:
    void ConnectTransport(bool) override {}
    void DisconnectTransport() override { ++Disconnects; }
    std::vector<uint8_t> ReceiveTransportReply() override { return Reply; }

public:
    void SendBuffer(const uint8_t*, int32_t) override
    {
        // The count goes up before the error is raised, so a failed send is counted too, and an
        // unchanged count proves that no send was tried.
        ++Sent;
        if (SendError != 0)
            throw ERUVException(SendError, "the scripted send failed");
    }
    // The flags are set directly, since no sign-in takes place. Both are needed: NoConnection
    // starts out true, and with it a request would fail with 40080 before it reached the scripted
    // send.
    void MarkConnected()
    {
        Connected = true;
        NoConnection = false;
    }
};

TEST(ClientSessionReplies, ScriptedRepliesAreReadAsThePartsSay)
{
    // A reply starts with 12 bytes, the request code first and the reply code second; the rest
    // stays zero. Data of a reply follows after them.
    auto header = [](uint8_t code, uint8_t reply) {
        std::vector<uint8_t> bytes(12);
        bytes[0] = code;
        bytes[1] = reply;
        return bytes;
    };
    {
        TScriptedSession session;
        session.MarkConnected();
        session.Reply = header(13, 4);
        session.Reply.resize(20);  // 8 bytes of data: no error text
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { session.StartTransaction(); }, &message), 60000);
        EXPECT_NE(message.find("ReplyNo = 4, error message:\r\nUnknown error"), std::string::npos) << message;
    }
    {
        TScriptedSession session;
        session.MarkConnected();
        // Three bytes can't hold the 12-byte header, so the reply is turned down by its size
        // before its codes count, even though the second byte is the code for done.
        session.Reply = {3, 3, 0};
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { session.StartTransaction(); }, &message), 11511);
        EXPECT_NE(message.find("buffer size = 3, command header size = 12"), std::string::npos) << message;
        // The session is lost now: every later request raises 40080.
        EXPECT_EQ(NativeErrorOf([&] { session.Commit(true); }), 40080);
    }
    {
        TScriptedSession session;
        session.MarkConnected();
        session.Reply = header(4, 3);
        // The four bytes after the header are read as the number of names. The list starts with an
        // old entry to show that it is emptied even when no name follows.
        session.Reply.resize(16);  // count 0
        std::vector<std::string> names{"stale"};
        session.GetTableNames(names);
        EXPECT_TRUE(names.empty());
    }
}

TEST(ClientSessionReplies, ConnectingAConnectedSessionSendsNothing)
{
    TScriptedSession session;
    session.MarkConnected();
    session.SetConnected(true);
    EXPECT_EQ(session.Sent, 0);
    EXPECT_TRUE(session.GetConnected());
}

TEST(ClientSessionReplies, TheTwoWaysOutOfAFailedSend)
{
    struct TCase {
        int32_t sendError;
        int disconnects;  // the session's own disconnect
        int lossesHeard;
    };
    // 40080 means that the link is already lost: the handler hears of it and the session does not
    // disconnect. 40077 is a send given up while the link stood: the session disconnects by itself
    // and the handler hears nothing.
    for (const TCase& c : {TCase{40080, 0, 1}, TCase{40077, 1, 0}}) {
        SCOPED_TRACE(c.sendError);
        TScriptedSession session;
        session.MarkConnected();
        int losses = 0;
        std::vector<int32_t> reported;
        session.OnServerDisconnect = [&](bool serverShutdown) {
            EXPECT_FALSE(serverShutdown);
            ++losses;
        };
        session.OnError = [&](int32_t code, int32_t native, const std::string&) {
            // Code and native error are stored side by side, so the exact comparison below also
            // proves that the failure was reported once and not again when it was raised.
            reported.push_back(code);
            reported.push_back(native);
        };
        session.SendError = c.sendError;
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { session.Commit(true); }, &message), c.sendError);
        // 14 is the commit's request code; the reply code is still 0 because nothing came back.
        EXPECT_NE(message.find("Error sending command (request = 14, reply = 0)"), std::string::npos) << message;
        EXPECT_EQ(reported, (std::vector<int32_t>{60041, c.sendError}));
        EXPECT_FALSE(session.GetConnected());
        EXPECT_EQ(session.Disconnects, c.disconnects);
        EXPECT_EQ(losses, c.lossesHeard);
        // Every later request fails without sending.
        session.SendError = 0;
        // With the scripted error cleared, a send would now succeed. The requests must therefore
        // fail on the session's own record of the loss, without a further send and without telling
        // the handler again.
        const int sent = session.Sent;
        EXPECT_EQ(NativeErrorOf([&] { session.StartTransaction(); }), 40080);
        EXPECT_EQ(NativeErrorOf([&] { session.TableExists("Notes"); }), 40080);
        EXPECT_EQ(session.Sent, sent);
        EXPECT_EQ(losses, c.lossesHeard);
    }
}

}  // namespace
}  // namespace ruv
