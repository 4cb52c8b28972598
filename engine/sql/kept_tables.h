// The table cursors a prepared query keeps open between its runs. A table
// operator whose rows were copied into the result hands its cursor here
// instead of closing it, and the next run's operator on the same table
// takes it back, so a prepared statement run again opens no table file and
// reads no table definition. A kept cursor is an open cursor like any
// other: it sees every commit of another session and every change of its
// own session as a cursor the program holds open does.
//
// The processor owns one set and makes it the current set of its thread
// while it runs the text (TRUVKeptTablesScope); the operators of that run
// find it through Current(). A statement that changes a table's structure
// or drops it closes the kept cursors of every set first (CloseAll), so
// that no kept cursor stands in its way or outlives its table.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVCursor;

// Closes and frees the cursor (if any), a failure to close passed over.
void CloseCursorQuietly(std::unique_ptr<TRUVCursor>& cursor);

// A query's result table a run left for the next run of the same query
// (select_result.cpp); freeing it closes and drops the table.
class TRUVKeptResult {
public:
    virtual ~TRUVKeptResult() = default;
};

class TRUVKeptTables {
public:
    TRUVKeptTables();
    // Closes every kept cursor.
    ~TRUVKeptTables();
    TRUVKeptTables(const TRUVKeptTables&) = delete;
    TRUVKeptTables& operator=(const TRUVKeptTables&) = delete;

    // The kept cursor on the table (names as the statement wrote them, the
    // database name empty for the query's), or nullptr.
    std::unique_ptr<TRUVCursor> Take(const std::string& databaseName, const std::string& tableName, bool inMemory);
    // Keeps the cursor for the next run; its filter, range and read fields
    // must be cleared already. indexName: the index it had when opened.
    void Keep(const std::string& databaseName, const std::string& tableName, bool inMemory,
              const std::string& indexName, std::unique_ptr<TRUVCursor> cursor);
    // The result table the query left with that layout (its columns as
    // one text), or nullptr; and leaving one. At most a few are kept: an
    // extra one is freed.
    std::unique_ptr<TRUVKeptResult> TakeResult(const void* query, const std::string& layout);
    void KeepResult(const void* query, const std::string& layout, std::unique_ptr<TRUVKeptResult> result);
    // Closes every kept cursor and result table of this set.
    void Clear();
    size_t Count() const { return kept_.size(); }
    size_t ResultCount() const { return results_.size(); }

    // The set of the run this thread is in (nullptr outside any).
    static TRUVKeptTables* Current();
    // Closes the kept cursors and result tables of every set of this thread.
    static void CloseAll();

private:
    friend class TRUVKeptTablesScope;
    struct Kept {
        std::string DatabaseName, TableName;
        bool InMemory = false;
        std::unique_ptr<TRUVCursor> Cursor;
    };
    std::vector<Kept> kept_;
    struct KeptResult {
        const void* Query = nullptr;
        std::string Layout;
        std::unique_ptr<TRUVKeptResult> Result;
    };
    std::vector<KeptResult> results_;
};

// Makes a set the thread's current one for a scope (nullptr: none).
class TRUVKeptTablesScope {
public:
    explicit TRUVKeptTablesScope(TRUVKeptTables* tables);
    ~TRUVKeptTablesScope();
    TRUVKeptTablesScope(const TRUVKeptTablesScope&) = delete;
    TRUVKeptTablesScope& operator=(const TRUVKeptTablesScope&) = delete;

private:
    TRUVKeptTables* outer_;
};

}  // namespace ruv
