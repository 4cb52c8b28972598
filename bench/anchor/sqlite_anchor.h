// SQLite as the yardstick of the engine's benchmarks: a database in a private
// temporary folder (or in memory) with the journal mode and synchronous
// setting a benchmark names, and two text collations that call the engine's
// collation service, so that SQLite orders and compares text as the engine
// does: ZT_TEXT (case-sensitive) and ZT_NOCASE (case ignored, secondary
// strength). Benchmarks only; SQLite is never the product's storage.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace ruv::bench {

class TSQLiteAnchor {
public:
    // journalMode: DELETE, TRUNCATE, PERSIST, MEMORY, WAL or OFF;
    // synchronous: OFF, NORMAL, FULL or EXTRA. pageSize 0 keeps SQLite's.
    // Throws std::runtime_error when SQLite refuses.
    TSQLiteAnchor(const std::string& journalMode, const std::string& synchronous, bool inMemory = false,
                  int32_t pageSize = 4096);
    ~TSQLiteAnchor();
    TSQLiteAnchor(const TSQLiteAnchor&) = delete;
    TSQLiteAnchor& operator=(const TSQLiteAnchor&) = delete;

    sqlite3* Handle() const { return db_; }
    // Runs statements without results; throws std::runtime_error on failure.
    void Exec(const std::string& sql);
    // A prepared statement owned by the caller (sqlite3_finalize).
    sqlite3_stmt* Prepare(const std::string& sql);
    // A private folder for the benchmark's own files ("" in memory).
    const std::string& Folder() const { return folder_; }

private:
    sqlite3* db_ = nullptr;
    std::string folder_;
};

// The engine's collations on an SQLite connection (done by the constructor).
void RegisterEngineCollations(sqlite3* db);

}  // namespace ruv::bench
