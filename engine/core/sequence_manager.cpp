// Sequence values per session; see sequence_manager.h.
#include "engine/core/sequence_manager.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/session_base.h"

#include <random>

namespace ruv {

// Draws values from one table's sequences, found by object ID, and files each drawn value in the
// drawing session. Within a session NextValue has to come before GetLastValue, because the second
// reads back what the first stored under the sequence's name. The counter inside a sequence is
// shared by the sessions and advances under a lock, while the remembered values belong to the
// session.
TRUVBaseSequenceManager::TRUVBaseSequenceManager(TRUVDatabaseData* database)
    : SequenceDefs(std::make_unique<TRUVSequenceDefs>()), Database(database)
{
}

TRUVBaseSequenceManager::~TRUVBaseSequenceManager() = default;

TRUVSequenceDef* TRUVBaseSequenceManager::FindSequence(int32_t objectID) const
{
    return static_cast<TRUVSequenceDef*>(SequenceDefs->FindByID(objectID));
}

TRUVSequenceDef* TRUVBaseSequenceManager::GetSequenceDef(int32_t objectID)
{
    TRUVSequenceDef* sequence = FindSequence(objectID);
    if (sequence == nullptr)
        throw ERUVException::Fmt(30013, "Sequence #%d not found", static_cast<int>(objectID));
    return sequence;
}

int64_t TRUVBaseSequenceManager::NextValue(TRUVBaseSession* session, int32_t objectID)
{
    TRUVSequenceDef* sequence = FindSequence(objectID);
    if (sequence == nullptr)
        throw ERUVException::Fmt(30010, "Sequence #%d not found", static_cast<int>(objectID));
    int64_t value = 0;
    {
        // Just the shared counter needs the lock; the step after it writes to the caller's own
        // session.
        std::lock_guard guard(drawLock_);
        value = sequence->NextValue();
    }
    // Not reached when the draw throws, so a failed draw leaves the session's earlier last value
    // as it was.
    if (session != nullptr)
        SetSequenceLastValue(*session, sequence->Name, value);
    return value;
}

int64_t TRUVBaseSequenceManager::GetLastValue(TRUVBaseSession* session, int32_t objectID)
{
    TRUVSequenceDef* sequence = FindSequence(objectID);
    if (sequence == nullptr)
        throw ERUVException::Fmt(30011, "Sequence #%d not found", static_cast<int>(objectID));
    // A null session ends as a null pointer here and so raises 30012, like a session that has
    // drawn nothing.
    auto* remembered = session == nullptr ? nullptr
                                          : dynamic_cast<TRUVSessionNamedObjectSequenceValue*>(
                                                FindSessionNamedObject(*session, sequence->Name));
    if (remembered == nullptr)
        throw ERUVException::Fmt(30012, "No SequenceLastValue in session for sequence '%s'. Call GetNextVal first",
                                 sequence->Name.c_str());
    return remembered->LastValue;
}

void TRUVBaseSequenceManager::MakeSequenceName(const std::string& fieldName, std::string& name,
                                               const std::string& tableName) const
{
    const std::string baseName = "$S_Autoinc$" + tableName + "$" + fieldName;
    name = baseName;
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> below65535(0, 65534);
    // The number follows the base name and not the last try, so names do not grow: if
    // "$S_Autoinc$T$ID" and "$S_Autoinc$T$ID512" are taken, the next try may be
    // "$S_Autoinc$T$ID77".
    while (SequenceDefs->IndexOfName(name) >= 0)
        name = baseName + std::to_string(below65535(random));
}

}  // namespace ruv
