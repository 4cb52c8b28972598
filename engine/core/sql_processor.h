// The abstract SQL processor that a query component owns: it holds the SQL
// text and the options the query copied in, runs the text and hands back the
// cursor of the last statement that produced a result set. The in-process
// processor and the client processor derive from it.
#pragma once

#include <cstdint>
#include <string>

namespace ruv {

class TRUVCursor;
class TRUVQuery;

class TRUVSQLProcessor {
public:
    // query: the owning query component (not owned; may be null in tests).
    explicit TRUVSQLProcessor(TRUVQuery* query);
    virtual ~TRUVSQLProcessor();
    TRUVSQLProcessor(const TRUVSQLProcessor&) = delete;
    TRUVSQLProcessor& operator=(const TRUVSQLProcessor&) = delete;

    // Runs the SQL text; returns the cursor of the last statement that
    // produced a result set (owned by the caller), or nullptr. The base
    // sets RowsAffected to 0 and returns nullptr.
    virtual TRUVCursor* Execute();
    // Execute, freeing any result cursor.
    void ExecuteNoResult();
    // text: a zero-terminated character buffer (nullptr: empty text).
    void SetSQLText(const char* text);

    TRUVQuery* Query;
    bool ReadOnlyResult = false;  // written by each execution
    bool RequestLive = false;
    bool InMemory = false;
    int64_t RowsAffected = 0;
    std::string SQLText;
    int32_t Reserved = 0;  // for the derived processors
};

}  // namespace ruv
