// The PIM workload on SQLite through the anchor: default journal and
// synchronous settings, a page cache of the engine's bytes, the same table and indexes, the title index in the
// anchor's case-insensitive collation.
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_pim/pim_workload.h"

#include <stdexcept>

namespace ruv::bench {

namespace {

constexpr double BaseJulianDay = 2460310.5;  // the engine side's base day

// Owns one prepared statement and finalizes it on leaving scope, also when an exception passes.
// Copying is deleted because two owners would finalize the same handle twice. It must be gone
// before the anchor that prepared it.
class TStatement {
public:
    TStatement(TSQLiteAnchor& anchor, const std::string& sql) : statement_(anchor.Prepare(sql)) {}
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    sqlite3_stmt* operator*() const { return statement_; }
    // Steps until done; the rows seen.
    int64_t Run(sqlite3* db)
    {
        int64_t rows = 0;
        for (;;) {
            const int result = sqlite3_step(statement_);
            if (result == SQLITE_ROW) {
                ++rows;
                continue;
            }
            if (result != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            break;
        }
        // Makes the statement ready for new bindings and another run; SQLite refuses to bind to a
        // statement that has been stepped and not reset.
        sqlite3_reset(statement_);
        return rows;
    }

private:
    sqlite3_stmt* statement_;
};

class TSQLitePimWorkload : public TPimWorkload {
public:
    explicit TSQLitePimWorkload(const TPimOptions& options) : options_(options) {}

    std::string Banner() override { return std::string("sqlite ") + sqlite3_libversion(); }

    void Create() override
    {
        // Destroys the previous anchor before the next is built; the assignment alone would
        // construct the new one while the old still existed.
        anchor_.reset();
        anchor_ = std::make_unique<TSQLiteAnchor>("DELETE", "FULL");
        // The engine's page-cache bytes (a negative cache_size counts KiB).
        anchor_->Exec("PRAGMA cache_size=-" + std::to_string(PimPageCacheBytes() / 1024));
        anchor_->Exec(
            "CREATE TABLE Notes (ID INTEGER PRIMARY KEY AUTOINCREMENT, FolderID INTEGER, "
            "Title TEXT COLLATE ZT_NOCASE, Created REAL, Modified REAL, Body TEXT);"
            "CREATE INDEX IX_Notes_Folder ON Notes (FolderID);"
            "CREATE INDEX IX_Notes_Title ON Notes (Title COLLATE ZT_NOCASE);");
    }

    // Leaves ID out of the INSERT, so the fresh table numbers the rows from 1 and record i gets ID
    // i + 1. The lookups and updates rely on that numbering. The inner block finalizes the
    // statement before COMMIT.
    void InsertAll() override
    {
        sqlite3* db = anchor_->Handle();
        anchor_->Exec("BEGIN");
        {
            TStatement insert(*anchor_,
                              "INSERT INTO Notes (FolderID, Title, Created, Modified, Body) VALUES (?, ?, ?, ?, ?)");
            for (int32_t i = 0; i < options_.Count; ++i) {
                const std::string title = PimTitle(i, options_.Count);
                // Widens char by char, which is correct only because the titles are plain ASCII.
                const std::u16string wide(title.begin(), title.end());
                const std::string body = PimBody(i);
                // Records are a minute apart, with a new day every 1000. The first division is an
                // integer one: i = 2500 gives 2 days plus 500 / 1440, or 08:20 on that day.
                const double created = BaseJulianDay + i / 1000 + (i % 1000) / 1440.0;
                sqlite3_bind_int(*insert, 1, i % PimFolderCount);
                // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT has SQLite
                // copy the text, as the strings end with each pass while the binding stays.
                sqlite3_bind_text16(*insert, 2, wide.data(), int(wide.size() * 2), SQLITE_TRANSIENT);
                sqlite3_bind_double(*insert, 3, created);
                sqlite3_bind_double(*insert, 4, created);
                sqlite3_bind_text(*insert, 5, body.data(), int(body.size()), SQLITE_TRANSIENT);
                insert.Run(db);
            }
        }
        anchor_->Exec("COMMIT");
    }

    int64_t LookupAll() override
    {
        sqlite3* db = anchor_->Handle();
        TStatement lookup(*anchor_, "SELECT Body FROM Notes WHERE ID = ?");
        int64_t bytes = 0;
        for (int64_t i = 0; i < options_.Count; ++i) {
            // For n = 100000, i = 1 asks for ID 7920 and i = 13 for 2948, so neighbouring lookups
            // land far apart. As 7919 is prime, each ID comes up exactly once unless n is a
            // multiple of it.
            sqlite3_bind_int(*lookup, 1, PimLookupID(i, options_.Count));
            if (sqlite3_step(*lookup) != SQLITE_ROW)
                throw std::runtime_error(std::string("lookup: ") + sqlite3_errmsg(db));
            bytes += sqlite3_column_bytes(*lookup, 0);
            // ID is the primary key, so one step yields the only row and the statement is reset
            // without running to its end. The column must be read before this.
            sqlite3_reset(*lookup);
        }
        return bytes;
    }

    int64_t ListFolders() override
    {
        sqlite3* db = anchor_->Handle();
        TStatement list(*anchor_, "SELECT ID, Title FROM Notes WHERE FolderID = ? ORDER BY Title COLLATE ZT_NOCASE");
        int64_t rows = 0;
        // Records went into folders by i % PimFolderCount, so these folders cover the whole table:
        // 100000 records make 500 rows in each.
        for (int32_t folder = 0; folder < PimFolderCount; ++folder) {
            sqlite3_bind_int(*list, 1, folder);
            while (sqlite3_step(*list) == SQLITE_ROW) {
                // Fetches the title as UTF-16, so that producing the text is part of the timed
                // work. A NULL title would not be counted.
                if (sqlite3_column_text16(*list, 1) != nullptr)
                    ++rows;
            }
            sqlite3_reset(*list);
        }
        (void)db;
        return rows;
    }

    int64_t UpdateModified(bool) override
    {
        // SQLite's defaults already put each autocommit change on the disk.
        sqlite3* db = anchor_->Handle();
        // No BEGIN surrounds the loop, so each run of this statement commits as its own
        // transaction.
        TStatement update(*anchor_, "UPDATE Notes SET Modified = Modified + 1 WHERE ID = ?");
        int64_t found = 0;
        for (int32_t id = 1; id <= options_.Count / 100; ++id) {
            sqlite3_bind_int(*update, 1, id);
            update.Run(db);
            // Holds the row count of the latest change, so it is read right after each run; an ID
            // without a record adds 0.
            found += sqlite3_changes(db);
        }
        return found;
    }

    // The connection stays open until the next Create or the workload's destruction releases the
    // anchor.
    void Close() override {}

private:
    TPimOptions options_;
    // Null until Create, which must therefore run before any step that uses the database.
    std::unique_ptr<TSQLiteAnchor> anchor_;
};

}  // namespace

std::unique_ptr<TPimWorkload> MakeSQLitePimWorkload(const TPimOptions& options)
{
    return std::make_unique<TSQLitePimWorkload>(options);
}

}  // namespace ruv::bench
