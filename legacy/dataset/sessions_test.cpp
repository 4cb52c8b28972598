// The session list and sessions: the default session, names and their
// codes, automatic names, and the re-entrant session lock.
#include "legacy/dataset/sessions.h"

#include "legacy/dataset/database.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

TEST(LegacySessions, TheDefaultSessionIsFoundWithoutCase)
{
    TvelmSessionList& list = TvelmSessionList::Instance();
    TvelmSession* fallback = list.DefaultSession();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->SessionName(), "Default");
    EXPECT_TRUE(fallback->IsDefault());
    // Three spellings must lead to the same object: two differ in case, and the empty name stands
    // for the default session.
    EXPECT_EQ(list.FindSession("default"), fallback);
    EXPECT_EQ(list.FindSession("DEFAULT"), fallback);
    EXPECT_EQ(list.FindSession(""), fallback);
    EXPECT_EQ(list.FindSession("nothing"), nullptr);
    EXPECT_EQ(CodedMessageOf([&] { list.GetSession("nothing"); }),
              "Invalid session name 'nothing' - Native error: 01072");
}

TEST(LegacySessions, NamesAndTheirCodes)
{
    TvelmSessionList& list = TvelmSessionList::Instance();
    // The list belongs to the whole process and other tests may have left sessions in it, so
    // counts are compared with this start value.
    const int32_t before = list.SessionCount();
    {
        // Lives in an inner scope, so that its destructor has run before the count and the name
        // are checked again below.
        TvelmSession session;
        EXPECT_EQ(list.SessionCount(), before + 1);
        EXPECT_FALSE(session.IsDefault());
        // A session without a name cannot start.
        EXPECT_EQ(CodedMessageOf([&] { session.SetActive(true); }), "Session name missing - Native error: 01076");
        // The refused name differs from "Default" in case alone, which shows that duplicates are
        // found without regard to case.
        EXPECT_EQ(CodedMessageOf([&] { session.SetSessionName("dEfAuLt"); }),
                  "Duplicate session name 'dEfAuLt' - Native error: 01075");
        session.SetSessionName("Second");
        EXPECT_EQ(list.FindSession("second"), &session);
        bool started = false;
        session.OnStartup = [&](TvelmSession&) { started = true; };
        session.SetActive(true);
        EXPECT_TRUE(started);
        EXPECT_TRUE(session.Active());
        // Nothing here started the default session directly: starting a named session makes sure
        // that it is active too.
        EXPECT_TRUE(list.DefaultSession()->Active());
        EXPECT_EQ(CodedMessageOf([&] { session.SetSessionName("Other"); }),
                  "Cannot perform this operation on an active session - Native error: 01073");
        EXPECT_EQ(CodedMessageOf([&] { session.SetAutoSessionName(true); }),
                  "Cannot perform this operation on an active session - Native error: 01073");
        // Stopped by hand so that the inactive state can be checked; the destructor would also
        // stop it.
        session.SetActive(false);
        EXPECT_FALSE(session.Active());
    }
    EXPECT_EQ(list.SessionCount(), before);
    EXPECT_EQ(list.FindSession("Second"), nullptr);
}

TEST(LegacySessions, AutomaticNames)
{
    TComponent form;
    auto* session = new TvelmSession(&form);
    session->SetName("Ses");
    session->SetAutoSessionName(true);
    const std::string automatic = session->SessionName();
    // Only the prefix is checked, because the number depends on which ones are already taken in
    // this process.
    ASSERT_EQ(automatic.rfind("Ses_", 0), 0u) << automatic;
    EXPECT_EQ(CodedMessageOf([&] { session->SetSessionName("Manual"); }),
              "Ses: Cannot modify SessionName while AutoSessionName is enabled - Native error: 01074");
    // Renaming the component renames the session with the same number.
    session->SetName("Other");
    // substr(3) cuts off "Ses" and keeps the number: "Ses_1" leaves "_1", so the new name must be
    // "Other_1".
    EXPECT_EQ(session->SessionName(), "Other" + automatic.substr(3));
    // A second session on the same owner is refused while the first names
    // itself.
    EXPECT_EQ(CodedMessageOf([&] { new TvelmSession(&form); }),
              "Cannot add a session to the form or data-module while session 'Other' has AutoSessionName enabled - "
              "Native error: 01079");
    // Lets the second session onto the form. With two sessions there, neither may turn automatic
    // names on, which the last check shows for the second.
    session->SetAutoSessionName(false);
    auto* second = new TvelmSession(&form);
    second->SetName("Two");
    EXPECT_EQ(CodedMessageOf([&] { second->SetAutoSessionName(true); }),
              "Two: Cannot enable AutoSessionName property with more than one session on a form or data-module - "
              "Native error: 01078");
}

TEST(LegacySessions, TheSessionLockIsReentrantAndExcludesOtherThreads)
{
    TvelmSession& session = DefaultSession();
    // Locked twice on one thread: a lock that is not re-entrant would hang on the second call.
    session.LockSession();
    session.LockSession();
    // Atomic because one thread writes it while the other reads it.
    std::atomic<bool> entered{false};
    std::thread other([&] {
        TSessionLock lock(session);
        entered = true;
    });
    // The other thread waits as long as this one holds the lock; once both
    // locks are released it gets in.
    std::this_thread::yield();
    // Cannot fail by bad timing: the other thread sets the flag only inside the lock, which this
    // thread still holds. The yield just gives it a chance to try.
    EXPECT_FALSE(entered.load());
    session.UnlockSession();
    // One of two locks is released, so the other thread must still be kept out.
    EXPECT_FALSE(entered.load());
    session.UnlockSession();
    // Joining first makes sure that the other thread has been through the lock before the flag is
    // read for the last time.
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace
}  // namespace ruv::legacy
