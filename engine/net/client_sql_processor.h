// TRUVClientSQLProcessor: the SQL processor of a query on a database on a
// server. Execute sends the text, RequestLive, the query's read-only flag
// and the parameter values as one command of the client session; the
// server runs the text and answers the rows affected and, for a result set,
// either a live cursor on its table (a TRUVClientCursor on the server's
// cursor, editable) or a copy of the result in the temporary table stream,
// which a local cursor on "TEMP" loads (read-only).
//
// The processor knows its query only through what the processor base
// carries (the text, the parameters, RequestLive, InMemory and the query's
// read-only flag the query copies in). A result cursor is marked
// OwnedByQuery: the caller (the query component) frees it; freeing it ends
// the server's cursor, or drops the copy's table from "TEMP".
//
// A failed exchange raises the error that made it fail; nothing passes for
// done that never reached the server.
#pragma once

#include "engine/sql/sql_processor.h"

#include <memory>

namespace ruv {

class TRUVClientSession;
class TRUVCursor;

// The SQL request code.
constexpr uint8_t rqExecuteSQL = 42;

class TRUVClientSQLProcessor : public TRUVSQLProcessor {
public:
    // session: the networked database's engine session (not owned).
    TRUVClientSQLProcessor(TRUVQuery* query, TRUVClientSession* session);

    // Rows affected 0; an empty text raises 11172 "Query text is empty"
    // before anything is sent. Then request 42; a failed exchange or a
    // failure reply raises (the server's native error in the "remote command
    // failed" text). Returns the result cursor (OwnedByQuery, the caller
    // frees it), or nullptr when no result set follows.
    TRUVCursor* Execute() override;

    TRUVClientSession* Session;

private:
    // The parameters by TRUVSQLParams.SaveToStream into the request.
    void WriteParams();
    // The live result: a networked cursor reading the open reply and the
    // visible fields' table field numbers.
    std::unique_ptr<TRUVCursor> MakeLiveCursor();
    // The copied result: a temporary table of "TEMP" loaded from the rest of
    // the reply, opened, its first index set when it has one.
    std::unique_ptr<TRUVCursor> MakeResultCursor();
};

}  // namespace ruv
