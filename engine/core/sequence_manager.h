// TRUVBaseSequenceManager: the sequences of one table (one per
// autoincrement field). It hands out their values per session: each value
// drawn is remembered in the drawing session under the sequence's name, so
// "last value" answers for that session alone. Drawing is serialised so that
// two sessions filling records of one table never get the same value.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ruv {

class TRUVBaseSession;
class TRUVDatabaseData;
class TRUVSequenceDef;
class TRUVSequenceDefs;

class TRUVBaseSequenceManager {
public:
    explicit TRUVBaseSequenceManager(TRUVDatabaseData* database);
    virtual ~TRUVBaseSequenceManager();
    TRUVBaseSequenceManager(const TRUVBaseSequenceManager&) = delete;
    TRUVBaseSequenceManager& operator=(const TRUVBaseSequenceManager&) = delete;

    // 30013 "Sequence #%d not found".
    virtual TRUVSequenceDef* GetSequenceDef(int32_t objectID);
    // The sequence's next value, remembered in the session (when given);
    // 30010 for an unknown ID, the sequence's own overflow error otherwise.
    virtual int64_t NextValue(TRUVBaseSession* session, int32_t objectID);
    // The session's last value of the sequence: 30011 for an unknown ID,
    // 30012 when the session drew none yet.
    virtual int64_t GetLastValue(TRUVBaseSession* session, int32_t objectID);

    // "$S_Autoinc$<table>$<field>"; while the list already holds the name
    // (case ignored), the base name followed by a random number below 65535.
    void MakeSequenceName(const std::string& fieldName, std::string& name, const std::string& tableName) const;

    std::unique_ptr<TRUVSequenceDefs> SequenceDefs;
    TRUVDatabaseData* Database;

private:
    TRUVSequenceDef* FindSequence(int32_t objectID) const;
    std::recursive_mutex drawLock_;
};

}  // namespace ruv
