/*
 * Checks sessions against a freshly started engine: naming rules, activation order, the acquiring
 * and releasing of databases, and the global lock. The fixtures start the engine before each test
 * and stop it afterwards, so each test begins with only the inactive default session. Sessions and
 * databases made on the stack must leave scope before the engine stops, because stopping deletes
 * every session still registered. The database tests add a temporary folder that outlives the
 * engine, so files are closed before they are removed.
 */
#include "engine/components/session.h"

#include "base/errors/errors.h"
#include "engine/components/database.h"
#include "engine/core/expression_services.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace ruv {
namespace {

class Sessions : public ::testing::Test {
protected:
    void SetUp() override { StartDatabaseEngine(); }
    void TearDown() override { StopDatabaseEngine(); }
};

// Plain TEST is used instead of the fixture, so the engine is not running here and the constructor
// has no list to join.
TEST(SessionsBeforeStart, NeedTheStartedEngine)
{
    ASSERT_EQ(SessionList, nullptr);
    try {
        TRUVSession session;
        FAIL() << "a session was made before the engine started";
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 20007);
    }
}

TEST_F(Sessions, StartMakesTheDefaultSession)
{
    ASSERT_NE(DefaultSession, nullptr);
    EXPECT_EQ(DefaultSession->SessionName(), "Default");
    EXPECT_TRUE(DefaultSession->IsDefaultSession());
    EXPECT_FALSE(DesignMode);
    // Starting only creates the session; it becomes active at its first use, for example through
    // EnterSession.
    EXPECT_FALSE(DefaultSession->Active());
    StartDatabaseEngine();  // a second start changes nothing
    EXPECT_EQ(SessionList->Sessions().size(), 1u);
}

TEST_F(Sessions, StartRegistersTheExpressionServicesOfTheEngineCore)
{
    EXPECT_TRUE(HasExpressionServices());
}

// Each step acts on the sessions and names what it expects.
TEST_F(Sessions, NamingRules)
{
    // Two owners are needed because automatic naming is refused when another session shares the
    // owner, and both sessions are to use it.
    TComponent form1, form2;
    form1.SetName("Form");
    auto* first = new TRUVSession(&form1);
    first->SetName("S");
    auto* second = new TRUVSession(&form2);
    second->SetName("S");
    second->SetSessionName("Second");

    struct Case {
        const char* what;
        std::function<void()> action;
        std::string expectedError;  // empty: no error
    };
    // The cases share the sessions and build on each other, so their order matters: "S_2" comes
    // out only because first already holds number 0.
    const Case cases[] = {
        {"empty name gives the default session",
         [] { EXPECT_EQ(SessionList->FindSessionByName(""), DefaultSession); }, ""},
        {"a name ignoring case", [&] { EXPECT_EQ(SessionList->FindSessionByName("sECOND"), second); }, ""},
        {"unknown name", [] { SessionList->SessionByName("Nobody"); }, "Native error: 20002"},
        {"duplicate ignoring case", [&] { first->SetSessionName("DEFAULT"); }, "Duplicate session name 'DEFAULT'"},
        {"own name again", [&] { second->SetSessionName("second"); }, ""},
        {"first auto name", [&] { first->SetAutoSessionName(true); EXPECT_EQ(first->SessionName(), "S_1"); }, ""},
        {"second auto name", [&] { second->SetAutoSessionName(true); EXPECT_EQ(second->SessionName(), "S_2"); }, ""},
        {"no manual name with auto naming", [&] { first->SetSessionName("X"); },
         "Cannot modify SessionName while AutoSessionName is enabled"},
        {"no second session beside an auto-named one", [&] { new TRUVSession(&form1); },
         "Cannot add a session to the form or data-module while session 'S' has AutoSessionName enabled"},
        {"a freed number is reused",
         [&] {
             // Deleting first frees number 0 while second still holds number 1. The new session
             // takes the lowest free number, 0, and so becomes "T_1". The deletion also clears
             // form1 for another automatically named session.
             delete first;
             auto* third = new TRUVSession(&form1);
             third->SetName("T");
             third->SetAutoSessionName(true);
             EXPECT_EQ(third->SessionName(), "T_1");
         },
         ""},
        {"renaming the component renames the session",
         [&] { second->SetName("R"); EXPECT_EQ(second->SessionName(), "R_2"); }, ""},
        {"an active session keeps its name",
         [&] {
             // Automatic naming has to go off first, or SetSessionName would fail with its message
             // about AutoSessionName before reaching the check for an active session.
             second->SetAutoSessionName(false);
             second->SetActive(true);
             second->SetSessionName("Other");
         },
         "Cannot perform this operation on an active session"},
        {"activation without a name",
         [&] {
             auto* unnamed = new TRUVSession(nullptr);
             // The unique_ptr frees the session while the expected exception unwinds, so it does
             // not stay in the list.
             std::unique_ptr<TRUVSession> owner(unnamed);
             unnamed->SetActive(true);
         },
         "Session name missing"},
    };
    for (const Case& c : cases) {
        std::string error;
        try {
            c.action();
        } catch (const std::exception& e) {
            // The message is kept rather than checked at once, so one loop serves both kinds of
            // case. If an expected error does not come, the text stays empty and the search below
            // fails the test.
            error = e.what();
        }
        if (c.expectedError.empty())
            EXPECT_EQ(error, "") << c.what;
        else
            EXPECT_NE(error.find(c.expectedError), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(Sessions, ActivatingAnotherSessionActivatesTheDefaultFirst)
{
    TRUVSession other;
    other.SetSessionName("Other");
    int startups = 0;
    // The handler hangs on other alone, so activating the default session on the way does not add
    // to the count.
    other.OnStartup = [&](TRUVSession&) { ++startups; };
    other.SetActive(true);
    EXPECT_TRUE(DefaultSession->Active());
    EXPECT_EQ(startups, 1);
}

class SessionDatabases : public Sessions {
protected:
    void SetUp() override
    {
        Sessions::SetUp();
        // mkdtemp writes the chosen letters over the X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/zt-session-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        // The engine stops first, so its sessions have closed their databases before the files
        // under them are deleted.
        Sessions::TearDown();
        std::filesystem::remove_all(folder_);
    }
    std::string createFile(const std::string& name)
    {
        // The maker is gone when the function returns, so the test opens the file through its own
        // database. The path is returned as a separate string.
        TRUVDatabase maker;
        maker.SetDatabaseFileName(folder_ + "/" + name);
        maker.CreateDatabase();
        return maker.DatabaseFileName();
    }
    std::string folder_;
};

TEST_F(SessionDatabases, AcquireGivesNoneForAMissingFile)
{
    TRUVDatabase named;
    named.SetDatabaseName("Missing");
    named.SetDatabaseFileName(folder_ + "/missing.zt3");
    // DatabaseExists is false for this path, so Open is not tried and the answer is nullptr
    // without an exception.
    EXPECT_EQ(DefaultSession->AcquireDatabase("Missing", nullptr), nullptr);
    EXPECT_FALSE(named.Connected());
    // A name nobody has makes a session database for "MEMORY"-like names
    // only when it can open; an unknown disk name gives none and leaves
    // nothing behind.
    const size_t before = DefaultSession->Databases().size();
    EXPECT_NE(DefaultSession->AcquireDatabase("MEMORY", nullptr), nullptr);
    // The acquired database stays attached to the session that made it, which gives exactly one
    // more entry.
    EXPECT_EQ(DefaultSession->Databases().size(), before + 1);
}

TEST_F(SessionDatabases, KeepConnectionsDecidesWhatTheLastReleaseDoes)
{
    const std::string file = createFile("keep.zt3");
    for (bool keep : {true, false}) {
        TRUVSession session;
        session.SetSessionName(keep ? "Keep" : "Drop");
        session.SetKeepConnections(keep);
        TRUVDatabase* made = session.AcquireDatabase("MEMORY", nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->Temporary());
        EXPECT_EQ(made->UseCount, 1);
        // This second acquire raises the use count to 2, which is why two releases follow.
        EXPECT_EQ(session.AcquireDatabase("memory", nullptr), made);  // found again, ignoring case
        session.ReleaseDatabaseUse(made);
        session.ReleaseDatabaseUse(made);
        if (keep) {
            ASSERT_EQ(session.Databases().size(), 1u);
            // At no use the kept database remains open and listed. In the other branch it has been
            // deleted, so made must not be touched and only the list is looked at.
            EXPECT_TRUE(made->Connected());
        } else {
            EXPECT_TRUE(session.Databases().empty());
        }

        // A database the program made is closed, never freed.
        TRUVDatabase own(&session);
        own.SetDatabaseName("Own");
        own.SetDatabaseFileName(file);
        // The session's setting reaches only databases it makes itself, so this one gets the value
        // directly.
        own.SetKeepConnection(keep);
        ASSERT_EQ(session.AcquireDatabase("Own", nullptr), &own);
        session.ReleaseDatabaseUse(&own);
        EXPECT_EQ(own.Connected(), keep);
    }
}

TEST_F(SessionDatabases, DeactivationFreesMadeDatabasesAndClosesOthers)
{
    const std::string file = createFile("deactivate.zt3");
    TRUVSession session;
    session.SetSessionName("Work");
    TRUVDatabase own(&session);
    own.SetDatabaseName("Own");
    own.SetDatabaseFileName(file);
    own.Open();
    // The session makes this database itself, so the list now holds one of each kind: own, and one
    // that deactivation will free.
    ASSERT_NE(session.AcquireDatabase("TEMP", nullptr), nullptr);
    ASSERT_EQ(session.Databases().size(), 2u);
    session.SetActive(false);
    ASSERT_EQ(session.Databases().size(), 1u);
    // The survivor stays attached although closed, so the session can still find it by name later.
    EXPECT_EQ(session.Databases()[0], &own);
    EXPECT_FALSE(own.Connected());
}

TEST_F(Sessions, TheSessionLockNestsOnOneThreadAndHoldsOthers)
{
    DefaultSession->EnterSession();
    DefaultSession->EnterSession();  // nests without blocking
    EXPECT_TRUE(DefaultSession->Active());

    // The flag is atomic because this thread reads it while the other may be writing it.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        DefaultSession->EnterSession();
        entered = true;
        DefaultSession->LeaveSession();
    });
    // One of two entries is given back, so the count falls from 2 to 1 and the lock is still held.
    DefaultSession->LeaveSession();
    // The pause gives the other thread time to reach the lock. If it starts late, the check below
    // still passes, so slow machines cause no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "the second thread entered while the lock was held";
    // The last leave must come before the join, because the other thread cannot finish until the
    // lock is free.
    DefaultSession->LeaveSession();
    other.join();
    EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace ruv
