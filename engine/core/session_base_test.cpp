// Tests of the session base: refusals of the base operations, named sequence
// values per session and the engine-running marker.
#include "engine/core/session_base.h"

#include "base/errors/errors.h"
#include "engine/core/bare_session.h"
#include "engine/core/core_fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ruv {
namespace {

using fakes::ExpectEngineError;

// Exercises the base session's default behaviour through a minimal concrete session. The tests
// cover the numbered refusals and the do-nothing hooks, then the named sequence values of two
// independent sessions, then the life of the process-wide marker. The first two work on local
// sessions; the last changes global state and puts it back.
TEST(SessionBase, StartsWithoutSessionIDAndRefusesUnsupportedOperations)
{
    BareSession session;
    EXPECT_EQ(session.SessionID, -1);
    ExpectEngineError([&] { session.CreateDatabase(); }, 10888,
                      "Error - operation is not supported - Native error: 10888");
    ExpectEngineError([&] { session.UnsupportedOperation3(); }, 10889,
                      "Error - operation is not supported - Native error: 10889");
    ExpectEngineError([&] { session.UnsupportedOperation4("x"); }, 10890,
                      "Error - operation is not supported - Native error: 10890");
    // The three hooks of the other session kinds do nothing here.
    const uint8_t reply[12] = {};
    session.ReceiveMessage(reply, 12);
    session.CheckConnection();
    session.ReleaseTableLocks();
}

// Two sessions store under the same sequence name, so a value leaking from one to the other would
// show as 100 in the first or 7 in the second.
TEST(SessionBase, SequenceLastValuesArePerSessionAndExactName)
{
    BareSession first;
    BareSession second;
    SetSequenceLastValue(first, "$S_Autoinc$T$ID", 5);
    SetSequenceLastValue(first, "$S_Autoinc$T$ID", 7);
    SetSequenceLastValue(second, "$S_Autoinc$T$ID", 100);

    // Storing 5 and then 7 must replace the entry and not add a second one.
    ASSERT_EQ(first.NamedObjects.size(), 1u);
    auto* value = dynamic_cast<TRUVSessionNamedObjectSequenceValue*>(FindSessionNamedObject(first, "$S_Autoinc$T$ID"));
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->LastValue, 7);
    auto* other = dynamic_cast<TRUVSessionNamedObjectSequenceValue*>(FindSessionNamedObject(second, "$S_Autoinc$T$ID"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->LastValue, 100);
    // Names of session objects compare case-sensitively.
    EXPECT_EQ(FindSessionNamedObject(first, "$s_autoinc$t$id"), nullptr);
}

// Needs a process in which the marker does not exist yet, and leaves it that way for tests that
// run later.
TEST(SessionBase, ComponentManagerExistsOnlyBetweenInitializeAndFinalize)
{
    ExpectEngineError([] { TRUVSessionComponentManager::Instance(); }, 20007,
                      "Database Engine is not initialized - Native error: 20007");
    TRUVSessionComponentManager::Initialize();
    TRUVSessionComponentManager& manager = TRUVSessionComponentManager::Instance();
    TRUVSessionComponentManager::Initialize();
    // The same address shows that the second Initialize kept the first object.
    EXPECT_EQ(&manager, &TRUVSessionComponentManager::Instance());
    TRUVSessionComponentManager::Finalize();
    EXPECT_THROW(TRUVSessionComponentManager::Instance(), ERUVException);
}

}  // namespace
}  // namespace ruv
