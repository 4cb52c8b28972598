// The test server's cursor service: the cursor requests of the client run on
// the engine's own cursors in the signed-in session. Before each request the
// client's state it carries (record ID, BOF, EOF, index id) is put on the
// cursor; the reply holds what the client reads back. Refusals are failure
// replies with the engine's native error and message.
#include "base/errors/errors.h"
#include "engine/base/byte_order.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/core/local_blob_stream.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/net/testserver/command_parameters.h"
#include "engine/net/testserver/served_session.h"
#include "engine/net/testserver/test_server.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace ruv {

using namespace testserver;

namespace {

// Takes TRUVRecordIDSize bytes off the request: a little-endian four-byte page number, then a
// two-byte item number at offset 4. The bytes 05 00 00 00 02 00 give page 5, item 2.
TRUVRecordID recordIDOf(TParameters& parameters)
{
    const uint8_t* bytes = parameters.take(TRUVRecordIDSize);
    return TRUVRecordID{LoadInt32LE(bytes), LoadUInt16LE(bytes + 4)};
}

// The inverse of recordIDOf, with the same byte layout, so the client can send an ID from a reply
// back unchanged in its next request. The two must change together.
void putRecordID(std::vector<uint8_t>& reply, const TRUVRecordID& id)
{
    uint8_t bytes[TRUVRecordIDSize];
    StoreInt32LE(bytes, id.PageNo);
    StoreUInt16LE(bytes + 4, id.PageItemNo);
    reply.insert(reply.end(), bytes, bytes + TRUVRecordIDSize);
}

// The leading space lets the text be appended straight to the log line; page 5, item 2 reads "
// record=5:2".
std::string describeID(const TRUVRecordID& id)
{
    return " record=" + std::to_string(id.PageNo) + ":" + std::to_string(id.PageItemNo);
}

// A stream's bytes from its start.
void putStreamBytes(std::vector<uint8_t>& reply, TRUVStream& stream, int64_t size)
{
    // The reply is grown first and the stream read straight into the new tail, behind what the
    // reply already holds. The caller's size must be the stream's own, since exactly that many
    // bytes are asked for; a size of 0 adds nothing and skips the read.
    const size_t at = reply.size();
    reply.resize(at + size_t(size));
    stream.SetPosition(0);
    if (size > 0)
        ReadBufferFromStream(reply.data() + at, int32_t(size), stream, 60052);
}

// The visible field that shows a table field: BLOB values travel by their
// table field numbers, and a query's live cursor shows only some fields.
int32_t visibleFieldOf(const TRUVCursor& cursor, int32_t tableFieldNo)
{
    // If the cursor shows table fields 3 and 7 as its fields 0 and 1, asking for 7 returns 1. A
    // table field the cursor does not show ends in the exception below, never in a neighbouring
    // field.
    for (int32_t i = 0; i < cursor.FieldDefs.GetCount(); ++i)
        if (cursor.FieldDefs.GetFieldDef(i)->TableFieldNo == tableFieldNo)
            return i;
    throw ERUVException::Fmt(60047, "Invalid BLOB field number %d", int(tableFieldNo));
}

// A failure the engine's cursor left in its result code.
void raiseCursorFailure(const TRUVCursor& cursor, const char* operation)
{
    // The engine calls checked here report failure in ErrorCode, so without this check a refused
    // edit or post would be answered as done. A code of 0 means success.
    if (cursor.ErrorCode == 0)
        return;
    // A failure without text still gets a message, made from the operation: "PostRecord failed".
    std::string text = cursor.ErrorText.empty() ? std::string(operation) + " failed" : cursor.ErrorText;
    // The engine's own error number, when the text carries one.
    int32_t native = 60053;
    // With "Row locked - Native error: 123" the client gets error 123 and the text "Row locked".
    // The last marker in the text counts, and everything from it on is cut, so the number is not
    // sent twice. Without a marker the text stays whole and the number is 60053.
    const std::string marker = " - Native error: ";
    const size_t at = text.rfind(marker);
    if (at != std::string::npos) {
        native = std::atoi(text.c_str() + at + marker.size());
        text.resize(at);
    }
    throw ERUVException(native, text);
}

}  // namespace

// The structure requests name a table: they run on a cursor of the
// session open on it (an index change needs one), else on a new one.
template <typename Log>
std::vector<uint8_t> serveStructure(TTestServer::TSession& session, uint8_t code, TParameters& parameters,
                                    std::ostringstream& logged, Log& log, std::vector<uint8_t>& reply)
{
    const std::string name = parameters.text();
    logged << " table=" << name;
    // Takes all that is left of the request, so it must run after the last parameter that is read
    // singly. The stream is rewound because writing leaves its position at the end, where a load
    // would find nothing.
    auto lists = [&] {
        const size_t size = parameters.left();
        const uint8_t* bytes = parameters.take(size);
        auto stream = std::make_unique<TRUVMemoryStream>();
        if (size > 0)
            stream->Write(bytes, int32_t(size));
        stream->SetPosition(0);
        return stream;
    };
    // Creating, deleting, emptying and renaming run on this cursor without opening it here; only
    // openCursor opens it, for the index requests.
    TRUVLocalCursor fresh;
    fresh.Session = session.Engine;
    fresh.TableName = name;
    fresh.Exclusive = true;
    // Prefers a cursor the session already has open on the table, and opens the fresh one only
    // when there is none. Names are compared exactly, so a cursor opened as "orders" is not found
    // for "Orders".
    auto openCursor = [&]() -> TRUVLocalCursor& {
        for (auto& [id, served] : session.Cursors)
            if (served->Cursor->TableName == name && served->Cursor->IsOpen)
                return *served->Cursor;
        fresh.Open(nullptr, nullptr, nullptr);
        fresh.InitFieldDefs();
        return fresh;
    };
    switch (code) {
        case 16: {
            auto stream = lists();
            TRUVFieldDefs fields;
            TRUVIndexDefs indexes;
            TRUVConstraintDefs constraints;
            // The three lists lie one after another in a single stream, each load starting where
            // the one before it stopped. The order fields, indexes, constraints is therefore part
            // of the request's format.
            fields.LoadFromStream(*stream);
            indexes.LoadFromStream(*stream);
            constraints.LoadFromStream(*stream);
            logged << " fields=" << fields.GetCount() << " indexes=" << indexes.GetCount()
                   << " constraints=" << constraints.GetCount();
            log();
            fresh.CreateTable(fields, indexes, constraints);
            break;
        }
        case 17: {
            const bool keepForeignKeys = parameters.byte() != 0;
            logged << " keep-foreign-keys=" << int(keepForeignKeys);
            log();
            fresh.DeleteTable(keepForeignKeys);
            break;
        }
        case 18:
            log();
            fresh.EmptyTable();
            break;
        case 19: {
            const std::string newName = parameters.text();
            logged << " new-name=" << newName;
            log();
            fresh.RenameTable(newName);
            break;
        }
        case 20: {
            // The old name comes first in the request. The two reads must stay separate
            // statements, since as arguments of one call their order would not be fixed.
            const std::string oldName = parameters.text();
            const std::string newName = parameters.text();
            logged << " field=" << oldName << " new-name=" << newName;
            log();
            fresh.RenameField(oldName, newName);
            break;
        }
        case 24: {
            // The same stream form as for creating a table, but holding one index definition
            // instead of lists.
            auto stream = lists();
            TRUVIndexDef index;
            index.LoadFromStream(*stream);
            logged << " index=" << index.Name;
            log();
            openCursor().AddIndex(index);
            break;
        }
        case 25: {
            const std::string index = parameters.text();
            logged << " index=" << index;
            log();
            openCursor().DeleteIndex(index);
            break;
        }
        // Of the codes serveCursorCommand passes on, only 26 arrives here. A new code added to its
        // list needs a case of its own, or it would delete all the table's indexes.
        default:
            log();
            openCursor().DeleteAllIndexes();
            break;
    }
    // Reached after every request that did not throw, also when the fresh cursor was never opened.
    // A session cursor that openCursor chose is not touched and stays open for the client.
    fresh.Close();
    return reply;
}

// Works in three stages: requests that name a table go to serveStructure, request 21 opens a
// cursor and numbers it, and the rest look up a cursor by that number. The command must hold at
// least its code byte. Refusals are thrown anywhere below and become a failure reply in the one
// handler at the end.
std::vector<uint8_t> TTestServer::serveCursorCommand(TSession& session, const std::vector<uint8_t>& command)
{
    const uint8_t code = command[0];
    TParameters parameters(command);
    // The reply starts out as success; cases append their results or overwrite its second byte
    // with yes or no.
    std::vector<uint8_t> reply = replyOf(code, replyDone);
    // Each case calls log() once its parameters are in the text and before the engine does the
    // work, so the request is noted even if the engine then refuses it. The handler at the end
    // calls it too, for requests that fail while their parameters are still being read.
    test_server_parts::TRequestLine log([&](const std::string& text) { logRequest(session, code, text); });
    std::ostringstream& logged = log.Logged;
    try {
        if (!session.Engine)
            throw ERUVException(60048, "The session has not signed in to a database");
        // These must branch off before the cursor number is read below: their first parameter is a
        // table name, not a number.
        if (code == 16 || code == 17 || code == 18 || code == 19 || code == 20 || code == 24 || code == 25 ||
            code == 26)
            return serveStructure(session, code, parameters, logged, log, reply);
        if (code == 21) {
            const std::string name = parameters.text();
            const bool exclusive = parameters.byte() != 0;
            logged << " table=" << name << " exclusive=" << int(exclusive);
            log();
            // OwnCursor holds the cursor's lifetime, while the requests reach it through the plain
            // pointer Cursor.
            auto served = std::make_unique<TServedCursor>();
            served->OwnCursor = std::make_unique<TRUVLocalCursor>();
            served->Cursor = served->OwnCursor.get();
            TRUVLocalCursor& cursor = *served->Cursor;
            // Session, table name and exclusive flag must be set before Open, which works from
            // them.
            cursor.Session = session.Engine;
            cursor.TableName = name;
            cursor.Exclusive = exclusive;
            cursor.Open(nullptr, nullptr, nullptr);
            cursor.InitFieldDefs();
            // The buffer can be sized only now, after the open has made the record layout known.
            // Its address stays good when the entry moves into the map below, because only the
            // pointer to the TServedCursor moves.
            served->Buffer.assign(size_t(cursor.RecordBufferSize), 0);
            cursor.RecordBuffer = served->Buffer.data();
            // The number is taken only after the open succeeded, so a refused open uses up no
            // number and leaves no entry in the session.
            const int32_t id = session.NextCursorID++;
            PutOpenReply(reply, id, cursor);
            session.Cursors[id] = std::move(served);
            return reply;
        }
        const int32_t id = parameters.int32();
        logged << " cursor=" << id;
        auto found = session.Cursors.find(id);
        if (found == session.Cursors.end()) {
            log();
            throw ERUVException::Fmt(60050, "Cursor %d is not open on the server", int(id));
        }
        TServedCursor& served = *found->second;
        TRUVLocalCursor& cursor = *served.Cursor;
        // Every record or key buffer the client sends for this cursor must have this size;
        // readBuffer takes exactly so many bytes and the next parameter starts right after them.
        const size_t bufferSize = served.Buffer.size();
        cursor.RecordBuffer = served.Buffer.data();
        // Request 33 points this at a vector local to its case. Clearing it here covers a post
        // that ended in an exception before reaching its own reset.
        cursor.OldRecordBuffer = nullptr;
        auto readBuffer = [&](std::vector<uint8_t>& into) {
            const uint8_t* bytes = parameters.take(bufferSize);
            into.assign(bytes, bytes + bufferSize);
        };
        auto putBuffer = [&] { reply.insert(reply.end(), served.Buffer.begin(), served.Buffer.end()); };
        switch (code) {
            case 22:
                log();
                // Destroys the TServedCursor that served and cursor refer to, so neither may be
                // used after this line.
                session.Cursors.erase(found);
                return reply;
            case 23:
                readBuffer(served.Buffer);
                logged << " buffer=" << bufferSize;
                log();
                cursor.InitRecord(served.Buffer.data(), true);
                putBuffer();
                return reply;
            case 27:
                log();
                putInt64(reply, cursor.GetRecordCount());
                return reply;
            case 28: {
                const uint8_t mode = parameters.byte();
                // The flags and IDs come from the client, which holds the cursor's position;
                // GetRecord then moves from there, whatever an earlier request left on the cursor.
                // They are read in the order they were sent.
                cursor.Bof = parameters.byte() != 0;
                cursor.Eof = parameters.byte() != 0;
                cursor.CurrentRecordID = recordIDOf(parameters);
                cursor.CurrentIndexID = parameters.int32();
                logged << " mode=" << int(mode) << " bof=" << int(cursor.Bof) << " eof=" << int(cursor.Eof)
                       << describeID(cursor.CurrentRecordID) << " index=" << cursor.CurrentIndexID;
                log();
                const uint8_t result = cursor.GetRecord(mode);
                // The result byte, both flags and the record ID are sent whatever the result, but
                // the record's bytes only for CursorRecordOK. The client must look at the result
                // before expecting a buffer.
                reply.push_back(result);
                putBool(reply, cursor.Bof);
                putBool(reply, cursor.Eof);
                putRecordID(reply, cursor.CurrentRecordID);
                if (result == CursorRecordOK)
                    putBuffer();
                return reply;
            }
            case 29: {
                const int64_t recNo = parameters.int64();
                cursor.CurrentIndexID = parameters.int32();
                logged << " recno=" << recNo << " index=" << cursor.CurrentIndexID;
                log();
                cursor.SetRecNo(recNo);
                putRecordID(reply, cursor.CurrentRecordID);
                return reply;
            }
            case 30:
                cursor.CurrentRecordID = recordIDOf(parameters);
                cursor.CurrentIndexID = parameters.int32();
                // This request carries no BOF or EOF, so flags left by an earlier one are cleared
                // rather than allowed to affect the record number.
                cursor.Bof = cursor.Eof = false;
                logged << describeID(cursor.CurrentRecordID) << " index=" << cursor.CurrentIndexID;
                log();
                putInt64(reply, cursor.GetRecNo());
                return reply;
            case 31:
                cursor.CurrentRecordID = recordIDOf(parameters);
                logged << describeID(cursor.CurrentRecordID);
                log();
                cursor.BeginEdit();
                raiseCursorFailure(cursor, "BeginEdit");
                return reply;
            case 32: {
                const bool insert = parameters.byte() != 0;
                cursor.CurrentRecordID = recordIDOf(parameters);
                logged << " insert=" << int(insert) << describeID(cursor.CurrentRecordID);
                log();
                cursor.CancelRecord(insert);
                raiseCursorFailure(cursor, "CancelRecord");
                return reply;
            }
            case 33: {
                const bool insert = parameters.byte() != 0;
                cursor.CurrentRecordID = recordIDOf(parameters);
                cursor.CurrentIndexID = parameters.int32();
                readBuffer(served.Buffer);
                // The flag says the old buffer is absent: 0 means it follows, anything else that
                // the pending count comes next. Reading it the wrong way round would shift every
                // later parameter.
                const bool noOld = parameters.byte() != 0;
                std::vector<uint8_t> old;
                if (!noOld)
                    readBuffer(old);
                const int32_t pending = parameters.int32();
                logged << " insert=" << int(insert) << describeID(cursor.CurrentRecordID)
                       << " index=" << cursor.CurrentIndexID << " buffer=" << bufferSize
                       << " old=" << (noOld ? 0 : bufferSize) << " pending=" << pending;
                // Each pending value takes more than one byte, so a count above the bytes left
                // cannot be true. With 20 bytes left, 21 is refused here before the loop starts.
                if (pending < 0 || size_t(pending) > parameters.left())
                    throw ERUVException(60047, "The request's parameters end early");
                struct TPendingValue {
                    int32_t FieldNo;
                    const uint8_t* Bytes;
                    int64_t Size;
                };
                std::vector<TPendingValue> values;
                // All values are read and checked before the first BLOB is opened, so a request
                // that breaks off in the middle of them writes none. Only pointers to the bytes
                // are kept, not copies.
                for (int32_t i = 0; i < pending; ++i) {
                    const int32_t fieldNo = parameters.int32();
                    const int64_t size = parameters.int64();
                    if (size < 0 || uint64_t(size) > parameters.left())
                        throw ERUVException(60047, "The request's parameters end early");
                    values.push_back({fieldNo, parameters.take(size_t(size)), size});
                    logged << " blob=" << fieldNo << ":" << size;
                }
                log();
                cursor.RecordBuffer = served.Buffer.data();
                cursor.OldRecordBuffer = noOld ? nullptr : old.data();
                for (const TPendingValue& value : values) {
                    // The client sends table field numbers, while OpenBlob and CloseBlob want the
                    // cursor's visible ones.
                    const int32_t fieldNo = visibleFieldOf(cursor, value.FieldNo);
                    TRUVStream* stream = cursor.OpenBlob(insert, fieldNo, BlobModeWrite);
                    if (value.Size > 0)
                        WriteBufferToStream(value.Bytes, int32_t(value.Size), *stream, 60052);
                    // Set by hand so that a value of 0 bytes, for which nothing was written, is
                    // marked as well.
                    stream->Modified = 1;
                    cursor.CloseBlob(fieldNo);
                }
                // The BLOB values above go first, so that they are on the cursor when the record
                // is posted.
                cursor.PostRecord(insert);
                // The old buffer is a local vector that ends with this case; the cursor must not
                // keep its address.
                cursor.OldRecordBuffer = nullptr;
                raiseCursorFailure(cursor, "PostRecord");
                putBool(reply, cursor.Bof);
                putBool(reply, cursor.Eof);
                putRecordID(reply, cursor.CurrentRecordID);
                // Sends the buffer back as the engine left it, together with the record's ID,
                // which an insert can only learn from here.
                putBuffer();
                return reply;
            }
            case 34: {
                const TRUVRecordID record = recordIDOf(parameters);
                cursor.CurrentIndexID = parameters.int32();
                logged << describeID(record) << " index=" << cursor.CurrentIndexID;
                log();
                // The record's own bytes: the engine takes the keys it
                // removes from the buffer.
                cursor.CurrentRecordID = record;
                cursor.Bof = cursor.Eof = false;
                if (cursor.GetRecord(CursorGetCurrent) != CursorRecordOK)
                    throw ERUVException(60054, "The record to delete is not there");
                // Puts the record's ID right behind its data, at offset RecordDataSize: four bytes
                // of page number, then two of item number. This has to follow GetRecord, which
                // fills the same buffer.
                StoreInt32LE(served.Buffer.data() + cursor.RecordDataSize, record.PageNo);
                StoreUInt16LE(served.Buffer.data() + cursor.RecordDataSize + 4, record.PageItemNo);
                cursor.DeleteRecord();
                raiseCursorFailure(cursor, "DeleteRecord");
                putBool(reply, cursor.Bof);
                putBool(reply, cursor.Eof);
                putRecordID(reply, cursor.CurrentRecordID);
                putBuffer();
                return reply;
            }
            case 35: {
                const std::string text = parameters.text();
                const bool caseInsensitive = parameters.byte() != 0;
                const bool noPartialCompare = parameters.byte() != 0;
                logged << " filter=" << text << " case-insensitive=" << int(caseInsensitive)
                       << " no-partial=" << int(noPartialCompare);
                log();
                cursor.SetFilter(text, caseInsensitive, noPartialCompare);
                return reply;
            }
            case 36:
                log();
                cursor.ClearFilter();
                return reply;
            case 37: {
                cursor.CurrentIndexID = parameters.int32();
                const std::string names = parameters.text();
                const bool caseInsensitive = parameters.byte() != 0;
                const bool partial = parameters.byte() != 0;
                const int32_t count = parameters.int32();
                logged << " index=" << cursor.CurrentIndexID << " fields=" << names
                       << " case-insensitive=" << int(caseInsensitive) << " partial=" << int(partial)
                       << " values=" << count;
                log();
                if (count < 0 || size_t(count) > parameters.left())
                    throw ERUVException(60047, "The request's parameters end early");
                std::vector<std::string> fieldNames;
                // Splits the names at semicolons. "ID;Name" gives "ID" from 0 to 2, then "Name"
                // from 3 to 7, and at becomes 8, which ends the loop. An empty text gives one
                // empty name, and so does a trailing semicolon.
                for (size_t at = 0; at <= names.size();) {
                    const size_t end = std::min(names.find(';', at), names.size());
                    fieldNames.push_back(names.substr(at, end - at));
                    at = end + 1;
                }
                const size_t restSize = parameters.left();
                const uint8_t* rest = parameters.take(restSize);
                TRUVMemoryStream stream;
                if (restSize > 0)
                    stream.Write(rest, int32_t(restSize));
                stream.SetPosition(0);
                // The variants are owned here and lent to Locate as plain pointers, so this vector
                // must outlive the call.
                std::vector<std::unique_ptr<TRUVVariant>> owned;
                std::vector<TRUVVariant*> values;
                for (int32_t i = 0; i < count; ++i) {
                    owned.push_back(std::make_unique<TRUVVariant>());
                    owned.back()->LoadFromStream(stream);
                    values.push_back(owned.back().get());
                }
                // The options are bits: 1 for case-insensitive, 2 for partial, so both together
                // give 3.
                const bool found =
                    cursor.Locate(fieldNames, values, (caseInsensitive ? 1u : 0u) | (partial ? 2u : 0u));
                // Finding nothing is an answer, not a failure: the reply then ends after its yes
                // or no byte, with no ID and no buffer.
                reply[1] = found ? replyYes : replyNo;
                if (found) {
                    putRecordID(reply, cursor.CurrentRecordID);
                    putBuffer();
                }
                return reply;
            }
            case 38: {
                cursor.CurrentIndexID = parameters.int32();
                const uint8_t condition = parameters.byte();
                cursor.SearchKeyFieldCount = parameters.int32();
                // The key is kept in the served cursor, not in a local, because SearchKeyBuffer
                // goes on pointing at it after this request. Unlike Locate's, the reply carries
                // only the record ID, without the record's bytes.
                readBuffer(served.SearchKey);
                logged << " index=" << cursor.CurrentIndexID << " condition=" << int(condition)
                       << " fields=" << cursor.SearchKeyFieldCount << " key=" << bufferSize;
                log();
                cursor.SearchKeyBuffer = served.SearchKey.data();
                const bool found = cursor.SeekKey(condition);
                reply[1] = found ? replyYes : replyNo;
                if (found)
                    putRecordID(reply, cursor.CurrentRecordID);
                return reply;
            }
            case 39:
                log();
                cursor.ClearCursorKeyRange();
                return reply;
            case 40: {
                cursor.CurrentIndexID = parameters.int32();
                const bool startExclusive = parameters.byte() != 0;
                const bool endExclusive = parameters.byte() != 0;
                const int32_t startCount = parameters.int32();
                const int32_t endCount = parameters.int32();
                // Each end of the range has its own flag, and its key follows only when that flag
                // is 0. An end left out reaches the engine as a null pointer, whatever key an
                // earlier request left in the vector.
                const bool noStart = parameters.byte() != 0;
                if (!noStart)
                    readBuffer(served.RangeStart);
                const bool noEnd = parameters.byte() != 0;
                if (!noEnd)
                    readBuffer(served.RangeEnd);
                // An absent end is logged as 255, whatever non-zero byte the client sent, and its
                // key size as 0.
                logged << " index=" << cursor.CurrentIndexID << " start-exclusive=" << int(startExclusive)
                       << " end-exclusive=" << int(endExclusive) << " start-fields=" << startCount
                       << " end-fields=" << endCount << " no-start=" << (noStart ? 255 : 0)
                       << " start-key=" << (noStart ? 0 : bufferSize) << " no-end=" << (noEnd ? 255 : 0)
                       << " end-key=" << (noEnd ? 0 : bufferSize);
                log();
                cursor.SetCursorKeyRange(noStart ? nullptr : served.RangeStart.data(),
                                         noEnd ? nullptr : served.RangeEnd.data(), startCount, endCount,
                                         startExclusive, endExclusive);
                return reply;
            }
            case 41: {
                const int32_t tableFieldNo = parameters.int32();
                logged << " field=" << tableFieldNo;
                log();
                const int32_t fieldNo = visibleFieldOf(cursor, tableFieldNo);
                // The value of the cursor's current record.
                const TRUVRecordID record = cursor.CurrentRecordID;
                // Fetching the record is only a means to reach its BLOB, so the position and flags
                // are saved and put back. That happens before the result is checked, so a missing
                // record leaves them unchanged too.
                const bool bof = cursor.Bof, eof = cursor.Eof;
                cursor.Bof = cursor.Eof = false;
                const uint8_t result = cursor.GetRecord(CursorGetCurrent);
                cursor.CurrentRecordID = record;
                cursor.Bof = bof;
                cursor.Eof = eof;
                if (result != CursorRecordOK) {
                    log();
                    throw ERUVException(60054, "The record of the BLOB value is not there");
                }
                TRUVStream* stream = cursor.OpenBlob(false, fieldNo, BlobModeRead);
                const int64_t size = stream->GetSize();
                putInt64(reply, size);
                // A failed read must still close the BLOB on the cursor. The exception then goes
                // on to the outer handler, where the half-filled reply is dropped for a failure
                // reply.
                try {
                    putStreamBytes(reply, *stream, size);
                } catch (...) {
                    cursor.CloseBlob(fieldNo);
                    throw;
                }
                cursor.CloseBlob(fieldNo);
                return reply;
            }
            case 43: {
                cursor.CurrentRecordID = recordIDOf(parameters);
                logged << describeID(cursor.CurrentRecordID);
                log();
                // Answers through the yes or no byte alone; nothing is added to the reply.
                reply[1] = cursor.RecordExists() ? replyYes : replyNo;
                return reply;
            }
            // Reached only with the number of an open cursor. An unknown code with any other
            // number is refused earlier, with 60050.
            default:
                log();
                throw ERUVException::Fmt(60049, "Request %d is not served", int(code));
        }
    } catch (const std::exception& error) {
        log();
        // Builds a new reply from the error, so nothing a case had already appended reaches the
        // client.
        return failureReply(code, error);
    }
}

}  // namespace ruv
