// The PIM workload: a table shaped like the program's notes (ID, FolderID,
// Title, Created, Modified, Body), filled, looked up, listed by folder and
// updated one autocommit change at a time. The same work runs on the engine
// (through the in-process session and cursor only) and on SQLite, so that
// the two print the same figures. Benchmarks and workload drivers only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ruv::bench {

constexpr int32_t PimFolderCount = 200;
constexpr int32_t PimBodySize = 400;
constexpr int32_t PimStride = 7919;

struct TPimOptions {
    int32_t Count = 100000;
    std::string FileName = "pim.zt3";
    bool Exclusive = false;
    bool Encrypted = false;  // AES-256 with a random password made for the run
    // Changed pages the engine's transaction keeps in memory before the
    // rest leave it (-1: the program's limit, equal to its page cache).
    int32_t SessionPages = -1;
};

// The bytes of the engine's page cache in these runs (the program's 4,096
// pages of the database's 4,096 bytes): the SQLite side's cache_size is
// set to the same, so that both sides run with the same memory.
int64_t PimPageCacheBytes();

// The title of record i of n: "Note %08d" of (i × 7919) mod n.
std::string PimTitle(int64_t i, int32_t n);
// The 400-byte body of record i.
std::string PimBody(int64_t i);
// The ID the i-th lookup asks for: 1 + (i × 7919) mod n.
int32_t PimLookupID(int64_t i, int32_t n);

// One side of the comparison. Every step raises std::runtime_error (or the
// engine's exception) when it cannot do its work.
class TPimWorkload {
public:
    virtual ~TPimWorkload() = default;
    // "engine <format version>" or "sqlite <version>".
    virtual std::string Banner() = 0;
    // A new database (the file removed first) with the empty table.
    virtual void Create() = 0;
    // Records 0..n-1 in one transaction.
    virtual void InsertAll() = 0;
    // Looks every record up by ID, reading the body whole; the bytes read.
    virtual int64_t LookupAll() = 0;
    // Lists each folder in title order; the rows listed.
    virtual int64_t ListFolders() = 0;
    // Adds 1 to Modified of IDs 1..n/100, one autocommit update each (with
    // the session's flush after each when flushEach); the updates that
    // found their record.
    virtual int64_t UpdateModified(bool flushEach) = 0;
    // Closes the database (the file stays).
    virtual void Close() = 0;
};

std::unique_ptr<TPimWorkload> MakeEnginePimWorkload(const TPimOptions& options);
#ifdef ZT_WITH_SQLITE_ANCHOR
// SQLite with its default journal and synchronous settings, in a private
// temporary folder; the title index in the anchor's case-insensitive
// collation.
std::unique_ptr<TPimWorkload> MakeSQLitePimWorkload(const TPimOptions& options);
#endif

// The four timed steps and the five lines of figures.
struct TPimFigures {
    std::string Banner;
    double InsertSeconds = 0, LookupSeconds = 0, ListSeconds = 0, UpdateSeconds = 0;
    int64_t BodyBytes = 0, RowsListed = 0, Updates = 0, UpdatesFound = 0;
};

// Runs the whole workload on one side: creates, fills, looks up, lists,
// updates (flushing each), closes. An empty error when every count is what
// it must be.
TPimFigures RunPimWorkload(TPimWorkload& workload, int32_t count, std::string& error);
// The five lines.
std::string FormatPimFigures(const TPimFigures& figures, int32_t count);

}  // namespace ruv::bench
