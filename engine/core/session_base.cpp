// Session base: the refusals of the operations a session kind may lack, the
// wiping of its secrets, its named values, and the engine-running marker.
#include "engine/core/session_base.h"

#include "base/errors/errors.h"

#include <mutex>

namespace ruv {

namespace {

// Gives sessions their common behaviour: crypto settings are wiped on destruction, optional
// operations are refused with an error or ignored, and named values are kept in the session's own
// list. SetSequenceLastValue builds on FindSessionNamedObject to update or append a value. The
// engine-running marker is one process-wide object behind a lock, so Instance works just between
// Initialize and Finalize.
void WipeCryptoInfo(TRUVCryptoInfo& info)
{
    info.Password.Clear();
    info.Key.Reset(info.Key.size());
    info.KeySize = 0;
    SecureZero(info.InitVector.data(), info.InitVector.size());
    info.CryptoAlgorithm = 0;
    info.CryptoMode = 0;
    info.UseInitVector = 0;
}

}  // namespace

TRUVBaseSession::TRUVBaseSession() = default;

TRUVBaseSession::~TRUVBaseSession()
{
    // A session carries two sets of crypto settings, its own and the one in the connect
    // parameters, and both have to be wiped.
    WipeCryptoInfo(CryptoInfo);
    WipeCryptoInfo(ConnectParams.CryptoInfo);
}

void TRUVBaseSession::CreateDatabase()
{
    throw ERUVException(10888, "Error - operation is not supported");
}

void TRUVBaseSession::UnsupportedOperation3()
{
    throw ERUVException(10889, "Error - operation is not supported");
}

void TRUVBaseSession::UnsupportedOperation4(const std::string&)
{
    throw ERUVException(10890, "Error - operation is not supported");
}

void TRUVBaseSession::ReceiveMessage(const uint8_t*, int32_t) {}

void TRUVBaseSession::CheckConnection() {}

void TRUVBaseSession::ReleaseTableLocks() {}

TRUVSessionNamedObject* FindSessionNamedObject(TRUVBaseSession& session, const std::string& name)
{
    // The list keeps ownership; the returned pointer lives as long as the entry does.
    for (const std::unique_ptr<TRUVSessionNamedObject>& object : session.NamedObjects)
        if (object->Name == name)
            return object.get();
    return nullptr;
}

void SetSequenceLastValue(TRUVBaseSession& session, const std::string& sequenceName, int64_t value)
{
    TRUVSessionNamedObject* found = FindSessionNamedObject(session, sequenceName);
    // The cast of a null pointer gives null, so a sequence's first value goes on to the append.
    // Later ones overwrite it: storing 5 and then 7 leaves one entry holding 7.
    if (auto* sequenceValue = dynamic_cast<TRUVSessionNamedObjectSequenceValue*>(found)) {
        sequenceValue->LastValue = value;
        return;
    }
    session.NamedObjects.push_back(std::make_unique<TRUVSessionNamedObjectSequenceValue>(sequenceName, value));
}

namespace {

std::recursive_mutex componentManagerLock;
std::unique_ptr<TRUVSessionComponentManager> componentManager;

}  // namespace

void TRUVSessionComponentManager::Initialize()
{
    std::lock_guard guard(componentManagerLock);
    // A repeated call keeps the existing object, so references from Instance stay valid.
    if (!componentManager)
        componentManager = std::make_unique<TRUVSessionComponentManager>();
}

void TRUVSessionComponentManager::Finalize()
{
    std::lock_guard guard(componentManagerLock);
    // References obtained from Instance dangle after this.
    componentManager.reset();
}

TRUVSessionComponentManager& TRUVSessionComponentManager::Instance()
{
    std::lock_guard guard(componentManagerLock);
    if (!componentManager)
        throw ERUVException(20007, "Database Engine is not initialized");
    return *componentManager;
}

}  // namespace ruv
