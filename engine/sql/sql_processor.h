// The abstract SQL processor that a query component owns: it holds the SQL
// text, the options and the parameter values the query copied in, runs the
// text and hands back the cursor of the last statement that produced a
// result set. The in-process processor (local_sql_processor.h) derives from
// it, and so does the client processor of a networked database
// (engine/net/client_sql_processor.h).
#pragma once

#include "engine/sql/sql_params.h"

#include <cstdint>
#include <string>

namespace ruv {

class TRUVCursor;
class TRUVQuery;

class TRUVSQLProcessor {
public:
    // query: the owning query component (not owned; may be null in tests).
    // The parameter list starts empty.
    explicit TRUVSQLProcessor(TRUVQuery* query);
    virtual ~TRUVSQLProcessor();
    TRUVSQLProcessor(const TRUVSQLProcessor&) = delete;
    TRUVSQLProcessor& operator=(const TRUVSQLProcessor&) = delete;

    // Runs the SQL text; returns the cursor of the last statement that
    // produced a result set, or nullptr. Who owns the cursor is the derived
    // processor's rule (the in-process one keeps it until the next Execute).
    // The base sets RowsAffected to 0 and returns nullptr.
    virtual TRUVCursor* Execute();
    // Execute, dropping any result cursor: one marked OwnedByQuery (the
    // caller's) is freed, any other is left to its owner.
    void ExecuteNoResult();
    // text: a zero-terminated character buffer (nullptr: empty text).
    void SetSQLText(const char* text);

    TRUVQuery* Query;
    bool ReadOnlyResult = false;  // written by each execution
    bool RequestLive = false;
    bool InMemory = false;
    // The query's ReadOnly, copied in with RequestLive (a client processor
    // sends it to the server).
    bool QueryReadOnly = false;
    int64_t RowsAffected = 0;
    std::string SQLText;
    int32_t Reserved = 0;  // for the derived processors
    // The values ":name" references bind to (owned).
    TRUVSQLParams Params;
};

}  // namespace ruv
