// The SQLite anchor: connection set-up and the engine's collations.
#include "bench/anchor/sqlite_anchor.h"

#include "engine/collation/collation.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ruv::bench {

namespace {

// SQLite hands UTF-16 texts in the machine's byte order, lengths in bytes.
int CompareWide(void* caseInsensitive, int leftBytes, const void* left, int rightBytes, const void* right)
{
    // Halving the byte counts gives the char16_t counts that CompareTextW takes. The context
    // pointer is only a flag: null compares with case, any other address without.
    return CompareTextW(static_cast<const char16_t*>(left), leftBytes / 2, static_cast<const char16_t*>(right),
                        rightBytes / 2, caseInsensitive != nullptr);
}

// Done and row are normal answers of a stepped statement and pass as success. Without a connection
// the text comes from the result code alone.
void Check(int result, sqlite3* db, const char* what)
{
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result)));
}

}  // namespace

void RegisterEngineCollations(sqlite3* db)
{
    // SQLite keeps this address and hands it to each comparison, so it must outlive the
    // connection, hence static. Its value is never read.
    static int caseInsensitive = 1;
    Check(sqlite3_create_collation(db, "ZT_TEXT", SQLITE_UTF16, nullptr, &CompareWide), db, "collation");
    Check(sqlite3_create_collation(db, "ZT_NOCASE", SQLITE_UTF16, &caseInsensitive, &CompareWide), db, "collation");
}

TSQLiteAnchor::TSQLiteAnchor(const std::string& journalMode, const std::string& synchronous, bool inMemory,
                             int32_t pageSize)
{
    std::string name = ":memory:";
    if (!inMemory) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt_anchorXXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern then
        // holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a private folder for the SQLite anchor");
        folder_ = pattern;
        name = folder_ + "/anchor.sqlite";
    }
    Check(sqlite3_open(name.c_str(), &db_), db_, "open");
    RegisterEngineCollations(db_);
    // The page size has to come before the journal mode, because SQLite does not change it once a
    // database is in WAL mode. Zero or less keeps SQLite's default.
    if (pageSize > 0)
        Exec("PRAGMA page_size=" + std::to_string(pageSize));
    Exec("PRAGMA journal_mode=" + journalMode);
    Exec("PRAGMA synchronous=" + synchronous);
}

TSQLiteAnchor::~TSQLiteAnchor()
{
    // Closing comes before the folder is deleted. Statements from Prepare must be finalized by
    // then, as sqlite3_close refuses while one is open.
    sqlite3_close(db_);
    if (!folder_.empty()) {
        std::error_code ignored;
        // The error_code form reports failure without throwing, which a destructor must not do.
        std::filesystem::remove_all(folder_, ignored);
    }
}

void TSQLiteAnchor::Exec(const std::string& sql)
{
    char* message = nullptr;
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        // Copies the text before sqlite3_free releases the buffer it came from.
        const std::string text = message ? message : sqlite3_errstr(result);
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + text);
    }
}

// The caller owns the statement and must finalize it.
sqlite3_stmt* TSQLiteAnchor::Prepare(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), db_, "prepare");
    return statement;
}

}  // namespace ruv::bench
