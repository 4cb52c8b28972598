// The test server's state of one client session, shared by its transport
// (test_server.cpp) and its services (session, cursors, SQL).
#pragma once

#include "engine/base/byte_order.h"
#include "engine/base/streams.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/net/testserver/test_server.h"
#include "engine/sql/sql_processor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ruv {

namespace test_server_parts {

// The SQL service's components of one session (test_server_sql.cpp).
struct TServedSQL;

// One request's line of the request log. What the service reads of the
// request's parameters gathers in Logged; the first call writes the line
// and later calls do nothing, so a request that fails early is logged with
// what was read by then.
class TRequestLine {
public:
    explicit TRequestLine(std::function<void(const std::string&)> Write) : write_(std::move(Write)) {}
    void operator()()
    {
        if (!written_)
            write_(Logged.str());
        written_ = true;
    }
    std::ostringstream Logged;

private:
    std::function<void(const std::string&)> write_;
    bool written_ = false;
};


// One transfer being received.
struct TIncoming {
    int32_t Number = -1;
    std::map<int32_t, std::vector<uint8_t>> Payloads;
    int32_t Last = -1;
    int64_t LastAsked = 0;
    int64_t LastArrival = 0;

    bool Complete() const { return Last >= 0 && int32_t(Payloads.size()) == Last + 1; }
    std::vector<uint8_t> Joined() const
    {
        std::vector<uint8_t> bytes;
        for (const auto& [number, payload] : Payloads)
            bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    }
    void Reset(int32_t number)
    {
        Number = number;
        Payloads.clear();
        Last = -1;
        LastAsked = 0;
        LastArrival = 0;
    }
};

// One transfer sent, kept until acknowledged.
struct TOutgoing {
    int32_t Number = -1;
    std::vector<std::vector<uint8_t>> Packets;
    bool Acknowledged = true;
    int64_t LastSent = 0;
    int64_t Started = 0;
};

// One cursor of the cursor service: the engine's cursor and the record
// buffer it reads into.
struct TServedCursor {
    // The cursor served: OwnCursor, or a live query result owned by the
    // SQL processor kept with it.
    TRUVLocalCursor* Cursor = nullptr;
    std::vector<uint8_t> Buffer;
    // The keys the cursor's search and range point at.
    std::vector<uint8_t> SearchKey, RangeStart, RangeEnd;
    // Freed first, while the buffers are still there.
    std::unique_ptr<TRUVLocalCursor> OwnCursor;
    std::unique_ptr<TRUVSQLProcessor> Processor;
};

}  // namespace test_server_parts

// The open reply of a served cursor: its id, its four definition lists and
// the byte after them (no further number).
inline void PutOpenReply(std::vector<uint8_t>& reply, int32_t id, TRUVCursor& cursor)
{
    TRUVMemoryStream lists;
    cursor.TableFieldDefs.SaveToStream(lists);
    cursor.FieldDefs.SaveToStream(lists);
    cursor.IndexDefs.SaveToStream(lists);
    cursor.ConstraintDefs.SaveToStream(lists);
    uint8_t word[4];
    StoreInt32LE(word, id);
    reply.insert(reply.end(), word, word + 4);
    const auto* bytes = static_cast<const uint8_t*>(lists.Memory());
    reply.insert(reply.end(), bytes, bytes + lists.GetSize());
    reply.push_back(0);
}

using test_server_parts::TIncoming;
using test_server_parts::TOutgoing;
using test_server_parts::TServedCursor;
using test_server_parts::TServedSQL;

struct TTestServer::TSession {
    TSession();
    ~TSession();
    // Ends the signed-in state: the cursors, then the SQL service, then the
    // engine session.
    void SignOut();

    // The session service's engine session, once signed in (owned by
    // OwnEngine until the SQL service takes it over).
    TRUVLocalSession* Engine = nullptr;
    std::unique_ptr<TRUVLocalSession> OwnEngine;
    // Its cursors by their server cursor ids (closed before the session).
    std::map<int32_t, std::unique_ptr<TServedCursor>> Cursors;
    // The SQL service's components, made at the first SQL request.
    std::unique_ptr<TServedSQL> SQL;
    int32_t NextCursorID = 1;
    std::string Host;
    int32_t Port = 0;
    int32_t NetworkID = 0;
    int32_t NetworkNumber = 0;
    int32_t ProvisionalID = 0;
    int32_t SessionID = 0;
    int32_t PacketSize = 0;
    uint8_t Algorithm = 0;
    uint8_t Mode = 1;
    uint8_t AskedAlgorithm = 0;
    uint8_t AskedMode = 1;
    bool Closed = false;
    TIncoming Command;
    TIncoming Echo;
    TIncoming InMessage;
    int32_t CompletedCommand = 0;  // the connect transfer is number 0
    int32_t CompletedMessage = -1;
    int32_t OutMessageNumber = 0;
    TOutgoing Reply;
    TOutgoing Message;
    // Messages waiting for the one under way to be acknowledged: the
    // client takes one message at a time.
    std::vector<std::vector<uint8_t>> QueuedMessages;
};

}  // namespace ruv
