// The networked cursor's requests and its BLOB streams.
#include "engine/net/client_cursor.h"

#include "base/errors/errors.h"
#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/core/local_blob_stream.h"
#include "engine/base/memory.h"
#include "engine/core/message_packing.h"
#include "engine/net/client_session.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace ruv {

namespace {


// Throws the shared not-supported text under the caller's own code, so the code alone tells which
// operation was turned down. Being noreturn, it lets the bool and int64_t methods near the end of
// the file consist of this call with no return value.
[[noreturn]] void refuse(int32_t code) { throw ERUVException(code, NotSupportedText); }

// Bytes left in a stream.
int64_t remaining(TRUVStream& stream) { return stream.GetSize() - stream.GetPosition(); }

// A definition list from the reply; its count must fit in the bytes left
// (every entry takes at least one byte).
template <typename List>
void loadList(List& list, TRUVStream& stream)
{
    // The count is only peeked at: the position is put back to here afterwards, because the list's
    // own LoadFromStream reads the count again.
    const int64_t at = stream.GetPosition();
    const int32_t count = ReadInt32FromStream(stream, 10159);
    // By now the four count bytes are consumed, so the bound is what follows them. With 40 bytes
    // left, a count of 500 is refused here, before the list tries to load 500 entries.
    if (count < 0 || count > remaining(stream))
        throw ERUVException::Fmt(10159, "Invalid definition count %d in the server's reply", count);
    stream.SetPosition(at);
    list.LoadFromStream(stream);
}

}  // namespace

TRUVClientCursor::~TRUVClientCursor()
{
    try {
        Close();
    } catch (...) {
        // A destructor reports nothing; the session already did.
    }
    // Close returns early for a cursor that isn't open and may also throw partway, so values still
    // waiting for a post are freed here. After a full Close the list is already empty and this
    // does nothing.
    FreePending();
}

// Gives the session as a networked one. The same error is thrown for a null Session and for a
// session of another type, since dynamic_cast yields null in both cases, so callers can use the
// reference unchecked.
TRUVClientSession& TRUVClientCursor::Client() const
{
    auto* client = dynamic_cast<TRUVClientSession*>(Session);
    if (client == nullptr)
        throw ERUVException(10915, "Nil pointer occured");
    return *client;
}

// --- request helpers ---

void TRUVClientCursor::BeginCursorRequest(uint8_t code, int32_t idError)
{
    // Starts a request addressed to the server's cursor: the cursor id goes first in the body, and
    // the caller then appends its own fields to the same RequestStream in the order the server
    // expects.
    TRUVClientSession& client = Client();
    client.BeginRequest(code);
    WriteInt32ToStream(*client.RequestStream, ServerCursorID, idError);
}

// Sends the request and waits for the reply, raising on failure. It doesn't judge the reply
// itself: callers follow it with CheckReply or look at ReplyHeader[1].
void TRUVClientCursor::Exchange() { Client().ExchangeOrRaise(); }

// The variant for opening and for table requests: the caller supplies separate codes for a failed
// send and a failed receive, so the error shows which half of the exchange broke.
void TRUVClientCursor::Exchange(int32_t sendError, int32_t receiveError)
{
    TRUVClientSession& client = Client();
    if (!client.SendCommand())
        throw ERUVException(sendError, SendTerminatedText);
    if (!client.ReceiveReply())
        throw ERUVException(receiveError, ReceiveTerminatedText);
}

// Drops the reply body. It has to come after the last read of a reply, since nothing can be read
// from it afterwards.
void TRUVClientCursor::EmptyReply() { Client().ReplyStream->SetSize(0); }

void TRUVClientCursor::WriteRecordID(const TRUVRecordID& id, int32_t errorCode)
{
    // The id travels as a little-endian 32-bit page number followed by a little-endian 16-bit item
    // number. Page 258, item 3 becomes the bytes 02 01 00 00 03 00. ReadRecordID and
    // BufferRecordID decode the same layout.
    uint8_t bytes[TRUVRecordIDSize];
    StoreInt32LE(bytes, id.PageNo);
    StoreUInt16LE(bytes + 4, id.PageItemNo);
    WriteBufferToStream(bytes, TRUVRecordIDSize, *Client().RequestStream, errorCode);
}

TRUVRecordID TRUVClientCursor::ReadRecordID(int32_t errorCode)
{
    uint8_t bytes[TRUVRecordIDSize];
    ReadBufferFromStream(bytes, TRUVRecordIDSize, *Client().ReplyStream, errorCode);
    return TRUVRecordID{LoadInt32LE(bytes), LoadUInt16LE(bytes + 4)};
}

void TRUVClientCursor::WriteBool(bool value, int32_t errorCode) { Client().WriteBoolean(value, errorCode); }

// Any nonzero byte counts as true.
bool TRUVClientCursor::ReadBool(int32_t errorCode) { return ReadUInt8FromStream(*Client().ReplyStream, errorCode) != 0; }

void TRUVClientCursor::WriteRecordBuffer(const uint8_t* buffer, int32_t errorCode)
{
    // The length sent is RecordBufferSize, so InitFieldDefs must have computed the sizes and the
    // buffer must be at least that long.
    if (buffer == nullptr)
        throw ERUVException(errorCode, "Nil pointer occured");
    WriteBufferToStream(buffer, RecordBufferSize, *Client().RequestStream, errorCode);
}

void TRUVClientCursor::WriteKeyBuffer(const uint8_t* buffer, int32_t errorCode)
{
    if (buffer == nullptr)
        throw ERUVException(errorCode, "Nil pointer occured");
    // A key buffer is a byte shorter than the record buffer whose size it
    // travels with: the last byte goes as 0.
    WriteBufferToStream(buffer, KeyBufferSize, *Client().RequestStream, errorCode);
    // Pads with zeros up to RecordBufferSize, so a key takes as many bytes in the request as a
    // full record and the fields after it stay aligned for the reader.
    for (int32_t i = KeyBufferSize; i < RecordBufferSize; ++i)
        WriteUInt8ToStream(*Client().RequestStream, 0, errorCode);
}

void TRUVClientCursor::ReadRecordBuffer(uint8_t* buffer, int32_t errorCode)
{
    if (buffer == nullptr)
        throw ERUVException(errorCode, "Nil pointer occured");
    ReadBufferFromStream(buffer, RecordBufferSize, *Client().ReplyStream, errorCode);
}

// Takes the record id stored in RecordBuffer right behind the field data. With a RecordDataSize of
// 40, the page number is in bytes 40 to 43 and the item number in bytes 44 and 45. The buffer
// isn't checked for null here; PostRecord and DeleteRecord do that before calling.
TRUVRecordID TRUVClientCursor::BufferRecordID() const
{
    return TRUVRecordID{LoadInt32LE(RecordBuffer + RecordDataSize), LoadUInt16LE(RecordBuffer + RecordDataSize + 4)};
}

// --- opening and closing ---

void TRUVClientCursor::ReadOpenReply()
{
    TRUVStream& reply = *Client().ReplyStream;
    // The id stays at -1 until the whole reply has been read. The new id and IsOpen are set last,
    // so a reply that breaks off midway doesn't mark the cursor open with half its definitions.
    ServerCursorID = -1;
    Bof = true;
    Eof = false;
    const int32_t id = ReadInt32FromStream(reply, 10963);
    // The old definitions go before the new ones are loaded. The four lists must then be read in
    // the order the reply holds them: table fields, visible fields, indexes, constraints.
    TableFieldDefs.Clear();
    FieldDefs.Clear();
    IndexDefs.Clear();
    ConstraintDefs.Clear();
    loadList(TableFieldDefs, reply);
    TableFieldDefs.CheckLoadedSizes();
    loadList(FieldDefs, reply);
    FieldDefs.CheckLoadedSizes();
    loadList(IndexDefs, reply);
    loadList(ConstraintDefs, reply);
    // A byte of 1 announces one more 32-bit number. Its value isn't used, but it must be consumed
    // so that the stream stands at whatever follows; ReadFieldNumbers depends on the exact number
    // of bytes left.
    if (ReadUInt8FromStream(reply, 11594) == 1)
        ReadInt32FromStream(reply, 11595);
    // Streams and pending values of an earlier result refer to field numbers of the old
    // definitions, so both are dropped before the cursor counts as open.
    FreeBlobs(false);
    ServerCursorID = id;
    IsOpen = true;
}

// Maps each visible field to its table field from the rest of the reply, where Open simply pairs
// them by position. It needs FieldDefs and TableFieldDefs loaded and the reply not yet emptied, so
// it belongs after ReadOpenReply and before EmptyReply.
void TRUVClientCursor::ReadFieldNumbers()
{
    TRUVStream& reply = *Client().ReplyStream;
    const int32_t count = FieldDefs.GetCount();
    // The numbers must fill the rest of the reply exactly: three visible fields need 12 bytes, no
    // more and no less. This also bounds the vector allocated below by what has really arrived.
    if (remaining(reply) != int64_t(count) * 4)
        throw ERUVException::Fmt(11186, "The server's live result gives %lld bytes of field numbers for %d fields",
                                 (long long)remaining(reply), count);
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    for (int32_t& number : numbers) {
        number = ReadInt32FromStream(reply, 11186);
        // With six table fields the valid numbers are 0 to 5. All of them are checked before the
        // first is assigned below, so a bad reply changes none of the mappings.
        if (number < 0 || number >= TableFieldDefs.GetCount())
            throw ERUVException::Fmt(11186, "Invalid table field number %d in the server's reply (%d table fields)",
                                     number, TableFieldDefs.GetCount());
    }
    for (int32_t i = 0; i < count; ++i)
        FieldDefs.GetFieldDef(i)->TableFieldNo = numbers[size_t(i)];
}

// Opens the table by name on the server and takes the definitions from its reply; the three
// definition arguments are ignored. On a cursor that is already open it only clears the saved
// state.
void TRUVClientCursor::Open(TRUVFieldDefs*, TRUVIndexDefs*, TRUVConstraintDefs*)
{
    ClearSavedState();
    if (IsOpen)
        return;
    TRUVClientSession& client = Client();
    client.BeginRequest(rqOpenCursor);
    client.WriteString(TableName, 10960, 10961);
    WriteBool(Exclusive, 10962);
    Exchange(11524, 11525);
    client.CheckReply(ReplyDone);
    try {
        ReadOpenReply();
        // Visible field i is table field i here. OpenBlob and CloseBlob translate their field
        // numbers through TableFieldNo, so it must be set before either is used.
        for (int32_t i = 0; i < FieldDefs.GetCount(); ++i)
            FieldDefs.GetFieldDef(i)->TableFieldNo = i;
        // Every visible field must be a table field: the buffers are laid
        // out by the table's fields.
        if (FieldDefs.GetCount() > TableFieldDefs.GetCount())
            throw ERUVException(10159, "The server's cursor shows more fields than its table has");
    } catch (...) {
        // If the field count check is what failed, ReadOpenReply has already set IsOpen and the
        // server's id, so Close also sends the request that releases the cursor on the server. The
        // error is then passed on.
        EmptyReply();
        Close();
        throw;
    }
    EmptyReply();
}

void TRUVClientCursor::InitFieldDefs()
{
    // The layout must be computed first: the data size and the field offsets read below come from
    // it.
    TableFieldDefs.CalcRecordLayout();
    int64_t dataSize = TableFieldDefs.GetRecordDataSize();
    // The size is held in 64 bits and limited so that the record tail and the memory block
    // overhead still fit. RecordBufferSize, a 32-bit sum, therefore can't overflow.
    if (dataSize < 0 || dataSize > INT32_MAX - MemoryBlockOverhead - RecordBufferTailSize)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    RecordDataSize = int32_t(dataSize);
    KeyBufferSize = RecordDataSize + KeyBufferTailSize;
    RecordBufferSize = RecordDataSize + RecordBufferTailSize;
    FirstFieldOffset = TableFieldDefs.GetCount() > 0 ? TableFieldDefs.GetFieldDef(0)->BufferOffset : 0;
}

// Tears down the local state first and tells the server last. A second call, such as the one from
// the destructor, finds IsOpen false and sends nothing, even if the first call failed during its
// request.
void TRUVClientCursor::Close()
{
    ClearSavedState();
    if (!IsOpen)
        return;
    // This must come while the cursor is still open and has its definitions: freeing a stream that
    // has an owner closes the field through the dataset, and CloseBlob refuses to work without
    // IsOpen and a valid field number.
    FreeBlobs(false);
    TableFieldDefs.Clear();
    // With KeepFieldDefs set, the visible field definitions outlive the close; the other three
    // lists are cleared regardless.
    if (!KeepFieldDefs)
        FieldDefs.Clear();
    IndexDefs.Clear();
    ConstraintDefs.Clear();
    IsOpen = false;
    // The id is copied and reset before the exchange, so a failure there can't leave the cursor
    // holding an id it has already tried to close.
    const int32_t id = ServerCursorID;
    ServerCursorID = -1;
    if (NotConnected || id < 0)
        return;
    TRUVClientSession& client = Client();
    client.BeginRequest(rqCloseCursor);
    WriteInt32ToStream(*client.RequestStream, id, 10964);
    // After a loss the cursor closes quietly: the server's cursor went with
    // the session.
    if (!client.SendCommand() || !client.ReceiveReply())
        return;
    client.CheckReply(ReplyDone);
    EmptyReply();
}

void TRUVClientCursor::InitRecord(uint8_t* buffer, bool fillDefaults)
{
    if (buffer == nullptr)
        throw ERUVException(10970, "Nil pointer occured");
    // Autoincrement values are handed out by the server, so in this case the whole buffer makes a
    // round trip and comes back initialised. Everything else is done locally without a request.
    if (fillDefaults && TableFieldDefs.HasAutoincFields) {
        BeginCursorRequest(rqInitRecord, 10970);
        WriteRecordBuffer(buffer, 10971);
        Exchange();
        Client().CheckReply(ReplyDone);
        ReadRecordBuffer(buffer, 10972);
        EmptyReply();
        return;
    }
    // Sets every bit of the null bitmap at the start of the buffer, which marks the fields as
    // null. The bytes behind the bitmap are left as they were.
    std::memset(buffer, 0xFF, size_t(TableFieldDefs.GetNullBitmapSize()));
    if (!fillDefaults || !TableFieldDefs.HasDefaultValues)
        return;
    for (int32_t i = 0; i < TableFieldDefs.GetCount(); ++i) {
        const TRUVFieldDef& field = *TableFieldDefs.GetFieldDef(i);
        // BLOB fields are passed over even if they have a default, since BLOB contents don't live
        // in the record buffer: they travel separately, through SendPendingBlobs.
        if (!field.DefaultValue.IsNull() && !IsBLOBAdvancedType(field.AdvancedType))
            SetFieldValue(field.DefaultValue, i, buffer, true);
    }
}

// --- records ---

bool TRUVClientCursor::RecordExists()
{
    BeginCursorRequest(rqRecordExists, 11281);
    WriteRecordID(CurrentRecordID, 11282);
    Exchange();
    // The answer is in the reply header rather than the body, so there is nothing to read before
    // the reply is emptied.
    const bool exists = Client().ReplyHeader[1] == ReplyYes;
    EmptyReply();
    return exists;
}

int64_t TRUVClientCursor::GetRecordCount()
{
    BeginCursorRequest(rqGetRecordCount, 10983);
    Exchange();
    Client().CheckReply(ReplyDone);
    const int64_t count = ReadInt64FromStream(*Client().ReplyStream, 10984);
    EmptyReply();
    return count;
}

// Makes one record request. The cursor's whole position goes along with it (both end flags, the
// current id and the index), and the server answers with the new position.
uint8_t TRUVClientCursor::AskRecord(uint8_t mode)
{
    TRUVClientSession& client = Client();
    BeginCursorRequest(rqGetRecord, 10985);
    WriteUInt8ToStream(*client.RequestStream, mode, 10986);
    WriteBool(Bof, 10987);
    WriteBool(Eof, 10988);
    WriteRecordID(CurrentRecordID, 10989);
    WriteInt32ToStream(*client.RequestStream, CurrentIndexID, 11089);
    Exchange();
    client.CheckReply(ReplyDone);
    const uint8_t result = ReadUInt8FromStream(*client.ReplyStream, 10990);
    if (result > CursorRecordError)
        throw ERUVException::Fmt(10990, "Invalid record result %d in the server's reply", int(result));
    const bool bof = ReadBool(11131);
    const bool eof = ReadBool(11132);
    const TRUVRecordID id = ReadRecordID(11133);
    // The reply carries a record only with this result. For the others RecordBuffer keeps its
    // earlier contents, so callers must check the result before using it.
    if (result == CursorRecordOK)
        ReadRecordBuffer(RecordBuffer, 10991);
    // The position is taken over only once the whole reply has been read. A reply that ends too
    // soon throws above and leaves the flags and the current id as they were.
    Bof = bof;
    Eof = eof;
    CurrentRecordID = id;
    EmptyReply();
    return result;
}

uint8_t TRUVClientCursor::GetRecord(uint8_t mode)
{
    if (RecordBuffer == nullptr)
        throw ERUVException(10991, "Nil pointer occured");
    uint8_t result = AskRecord(mode);
    // After a record is rejected by OnFilterRecord, asking for the current one again would return
    // the same record forever, so that mode changes to next. The other modes are repeated as they
    // are, and each AskRecord has already moved the position.
    const uint8_t again = mode == CursorGetCurrent ? CursorGetNext : mode;
    while (result == CursorRecordOK && OnFilterRecord && !OnFilterRecord(*this))
        result = AskRecord(again);
    // The loop ends with the first accepted record or with the first result other than
    // CursorRecordOK, so running out of records while filtering is reported like any other end.
    return result;
}

// Moves the position to a record number within the current index. Only the id comes back:
// RecordBuffer still holds the former record until GetRecord is called.
void TRUVClientCursor::SetRecNo(int64_t recNo)
{
    BeginCursorRequest(rqSetRecNo, 11017);
    WriteInt64ToStream(*Client().RequestStream, recNo, 11012);
    WriteInt32ToStream(*Client().RequestStream, CurrentIndexID, 11093);
    Exchange();
    Client().CheckReply(ReplyDone);
    Bof = false;
    Eof = false;
    CurrentRecordID = ReadRecordID(11013);
    EmptyReply();
}

int64_t TRUVClientCursor::GetRecNo()
{
    // Before the first or after the last record there is no number to give, so -1 is returned
    // without asking the server.
    if (Bof || Eof)
        return -1;
    BeginCursorRequest(rqGetRecNo, 11018);
    WriteRecordID(CurrentRecordID, 11014);
    WriteInt32ToStream(*Client().RequestStream, CurrentIndexID, 11094);
    Exchange();
    Client().CheckReply(ReplyDone);
    const int64_t recNo = ReadInt64FromStream(*Client().ReplyStream, 11015);
    EmptyReply();
    return recNo;
}

void TRUVClientCursor::BeginEdit()
{
    BeginCursorRequest(rqBeginEdit, 11024);
    WriteRecordID(CurrentRecordID, 11025);
    Exchange();
    Client().CheckReply(ReplyDone);
    EmptyReply();
}

void TRUVClientCursor::CancelRecord(bool isInsert)
{
    FreeBlobs(true);
    // A session already lost took the server's edit with it: there is
    // nothing left to cancel there, and the dataset must be able to drop
    // its edit and close.
    if (NotConnected || Client().NoConnection)
        return;
    BeginCursorRequest(rqCancelRecord, 11026);
    WriteBool(isInsert, 11049);
    WriteRecordID(CurrentRecordID, 11027);
    Exchange();
    Client().CheckReply(ReplyDone);
    EmptyReply();
    // The error is cleared only after the server has accepted the cancel; the early return for a
    // lost session leaves ErrorCode as it was.
    ErrorCode = 0;
}

// Appends the pending BLOB values to a post: a 32-bit count, then for each value its table field
// number, its 64-bit size and its bytes. The streams are only read here; PostRecord frees them
// once the server has accepted them.
void TRUVClientCursor::SendPendingBlobs()
{
    TRUVStream& request = *Client().RequestStream;
    WriteInt32ToStream(request, int32_t(PendingBlobs.size()), 11224);
    for (TRUVLocalBLOBStream*& entry : PendingBlobs) {
        if (entry == nullptr)
            throw ERUVException(11225, "Nil pointer occured");
        const int64_t size = entry->GetSize();
        WriteInt32ToStream(request, entry->FieldNo, 11226);
        WriteInt64ToStream(request, size, 11227);
        // A stream is left wherever its last user stopped, so it is rewound to send the value from
        // the start.
        entry->SetPosition(0);
        // The copy goes through a buffer of at most 65536 bytes. A value of 150000 bytes is
        // written in parts of 65536, 65536 and 18928. An empty value gets an empty buffer, skips
        // the loop and is sent as its field number and a size of 0.
        std::vector<uint8_t> chunk(size_t(std::min<int64_t>(size, 1 << 16)));
        for (int64_t left = size; left > 0;) {
            const int32_t part = int32_t(std::min<int64_t>(left, int64_t(chunk.size())));
            ReadBufferFromStream(chunk.data(), part, *entry, 11227);
            WriteBufferToStream(chunk.data(), part, request, 11227);
            left -= part;
        }
    }
}

void TRUVClientCursor::PostRecord(bool insert)
{
    if (RecordBuffer == nullptr)
        throw ERUVException(11028, "Nil pointer occured");
    // An update is aimed at the record held in the buffer, whatever the cursor's position was. An
    // insert has no id of its own yet and sends the current one.
    if (!insert)
        CurrentRecordID = BufferRecordID();
    // Closes the BLOB streams still open for writing. It must come before the request is built,
    // because closing a modified stream through CloseBlob adds it to PendingBlobs, which
    // SendPendingBlobs counts and writes below.
    FreeBlobs(true);
    TRUVClientSession& client = Client();
    BeginCursorRequest(rqPostRecord, 11026);
    WriteBool(insert, 11029);
    WriteRecordID(CurrentRecordID, 11030);
    WriteInt32ToStream(*client.RequestStream, CurrentIndexID, 11095);
    WriteRecordBuffer(RecordBuffer, 11031);
    // The flag is true when no old record follows, so the server knows whether to read a second
    // buffer.
    WriteBool(OldRecordBuffer == nullptr, 11032);
    if (OldRecordBuffer != nullptr)
        WriteRecordBuffer(OldRecordBuffer, 11033);
    SendPendingBlobs();
    // The values stay pending until the server has them: a post whose
    // exchange failed can be posted again with them.
    Exchange();
    client.CheckReply(ReplyDone);
    FreePending();
    // The reply holds the new position and then the record as stored by the server, which replaces
    // the one that was sent.
    Bof = ReadBool(11034);
    Eof = ReadBool(11035);
    CurrentRecordID = ReadRecordID(11036);
    ReadRecordBuffer(RecordBuffer, 11037);
    EmptyReply();
    ErrorCode = 0;
    ErrorText.clear();
    // Writes the new record's id behind the field data, where BufferRecordID looks for it. Without
    // this, a later update or delete of the same buffer would not address the inserted record.
    if (insert) {
        uint8_t* bookmark = RecordBuffer + RecordDataSize;
        StoreInt32LE(bookmark, CurrentRecordID.PageNo);
        StoreUInt16LE(bookmark + 4, CurrentRecordID.PageItemNo);
        bookmark[6] = 3;
    }
}

// Deletes the record whose id is in RecordBuffer. A failed exchange or a refusal by the server
// isn't thrown but left in ErrorCode (-3) and ErrorText, so callers must check ErrorCode. Errors
// from building the request or reading the reply body still throw.
void TRUVClientCursor::DeleteRecord()
{
    ErrorText.clear();
    if (RecordBuffer == nullptr)
        throw ERUVException(11038, "Nil pointer occured");
    CurrentRecordID = BufferRecordID();
    TRUVClientSession& client = Client();
    BeginCursorRequest(rqDeleteRecord, 11038);
    WriteRecordID(CurrentRecordID, 11039);
    WriteInt32ToStream(*client.RequestStream, CurrentIndexID, 11096);
    try {
        Exchange();
    } catch (const ERUVException& error) {
        ErrorCode = -3;
        ErrorText = error.what();
        return;
    }
    ErrorCode = 0;
    try {
        client.CheckReply(ReplyDone);
    } catch (const ERUVException& error) {
        ErrorCode = -3;
        ErrorText = error.what();
        EmptyReply();
        return;
    }
    // After a deletion the server chooses the new position and sends the record found there, so
    // the buffer no longer holds the deleted one.
    Bof = ReadBool(11040);
    Eof = ReadBool(11041);
    CurrentRecordID = ReadRecordID(11042);
    ReadRecordBuffer(RecordBuffer, 11043);
    EmptyReply();
}

// --- filters, searches and ranges ---

void TRUVClientCursor::SetFilter(const std::string& filterText, bool caseInsensitive, bool noPartialCompare)
{
    BeginCursorRequest(rqSetFilter, 11075);
    Client().WriteString(filterText, 11071, 11072);
    WriteBool(caseInsensitive, 11073);
    WriteBool(noPartialCompare, 11074);
    Exchange();
    Client().CheckReply(ReplyDone);
    EmptyReply();
}

void TRUVClientCursor::ClearFilter()
{
    BeginCursorRequest(rqClearFilter, 11076);
    Exchange();
    Client().CheckReply(ReplyDone);
    EmptyReply();
}

bool TRUVClientCursor::Locate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                              uint32_t options)
{
    TRUVClientSession& client = Client();
    std::string names;
    // Field names go as one string joined by semicolons: ID and Name are sent as "ID;Name".
    for (const std::string& name : fieldNames)
        names += (names.empty() ? "" : ";") + name;
    BeginCursorRequest(rqLocate, 11081);
    WriteInt32ToStream(*client.RequestStream, CurrentIndexID, 11099);
    client.WriteString(names, 11082, 11083);
    // The two lowest option bits are sent as separate booleans, so options of 3 sets both and 2
    // sets only the second. Higher bits are not sent.
    WriteBool((options & 1) != 0, 11084);
    WriteBool((options & 2) != 0, 11085);
    WriteInt32ToStream(*client.RequestStream, int32_t(values.size()), 11086);
    for (const TRUVVariant* value : values) {
        if (value == nullptr)
            throw ERUVException(11086, "Nil pointer occured");
        value->SaveToStream(*client.RequestStream);
    }
    Exchange();
    const bool found = client.ReplyHeader[1] == ReplyYes;
    // A match brings its id and its full record, and the cursor moves there. Without a match the
    // position and RecordBuffer stay untouched.
    if (found) {
        const TRUVRecordID id = ReadRecordID(11122);
        ReadRecordBuffer(RecordBuffer, 11123);
        CurrentRecordID = id;
        Bof = false;
        Eof = false;
    }
    EmptyReply();
    return found;
}

// Looks up SearchKeyBuffer in the current index, using SearchKeyFieldCount of its fields. Unlike
// Locate, it gets back only the record's id, so the record must be fetched with GetRecord. If
// nothing is found, the position doesn't change.
bool TRUVClientCursor::SeekKey(uint8_t conditionType)
{
    TRUVClientSession& client = Client();
    BeginCursorRequest(rqSeekKey, 11087);
    WriteInt32ToStream(*client.RequestStream, CurrentIndexID, 11100);
    WriteUInt8ToStream(*client.RequestStream, conditionType, 11088);
    WriteInt32ToStream(*client.RequestStream, SearchKeyFieldCount, 11101);
    WriteKeyBuffer(SearchKeyBuffer, 11102);
    Exchange();
    const bool found = client.ReplyHeader[1] == ReplyYes;
    if (found) {
        CurrentRecordID = ReadRecordID(11129);
        Bof = false;
        Eof = false;
    }
    EmptyReply();
    return found;
}

void TRUVClientCursor::ClearCursorKeyRange()
{
    BeginCursorRequest(rqClearKeyRange, 11103);
    Exchange();
    Client().CheckReply(ReplyDone);
    // The range keys are forgotten only after the server has dropped the range. They are not
    // freed, since the cursor holds just pointers to them.
    RangeStartKey = RangeEndKey = nullptr;
    EmptyReply();
}

void TRUVClientCursor::SetCursorKeyRange(uint8_t* startKey, uint8_t* endKey, int32_t startFieldCount,
                                         int32_t endFieldCount, bool startExclusive, bool endExclusive)
{
    TRUVClientSession& client = Client();
    BeginCursorRequest(rqSetKeyRange, 11104);
    WriteInt32ToStream(*client.RequestStream, CurrentIndexID, 11105);
    WriteBool(startExclusive, 11106);
    WriteBool(endExclusive, 11107);
    WriteInt32ToStream(*client.RequestStream, startFieldCount, 11108);
    WriteInt32ToStream(*client.RequestStream, endFieldCount, 11109);
    // Each end of the range has a flag that is true when the end is open. A key buffer follows the
    // flag only when it is false, so a range without a start key sends true and goes straight on
    // to the end key's flag.
    WriteBool(startKey == nullptr, 11112);
    if (startKey != nullptr)
        WriteKeyBuffer(startKey, 11110);
    WriteBool(endKey == nullptr, 11113);
    if (endKey != nullptr)
        WriteKeyBuffer(endKey, 11111);
    Exchange();
    client.CheckReply(ReplyDone);
    // The range is recorded once the server has accepted it, so a refused one leaves the former
    // values in place. The pointers are kept, not copies of the keys, so the caller's buffers must
    // outlive their use here.
    RangeStartKey = startKey;
    RangeEndKey = endKey;
    RangeStartFieldCount = startFieldCount;
    RangeEndFieldCount = endFieldCount;
    RangeStartExclusive = startExclusive;
    RangeEndExclusive = endExclusive;
    EmptyReply();
}

// --- BLOBs ---

TRUVStream* TRUVClientCursor::OpenBlob(bool, int32_t fieldNo, uint8_t mode)
{
    if (fieldNo < 0 || fieldNo >= FieldDefs.GetCount())
        throw ERUVException::Fmt(11208, "Invalid field number - FieldNo = %d, FieldCount = %d", int(fieldNo),
                                 int(FieldDefs.GetCount()));
    if (!IsOpen)
        throw ERUVException(11209, "Nil pointer occured");
    const int32_t tableFieldNo = FieldDefs.GetFieldDef(fieldNo)->TableFieldNo;
    if (mode != BlobModeRead) {
        // A field can have one writer at a time. Streams open for reading don't stand in the way.
        for (TRUVStream* entry : OpenBlobs) {
            auto* open = AsLocalBLOBStream(entry);
            if (open == nullptr)
                throw ERUVException(11210, "Nil pointer occured");
            if (open->FieldNo == tableFieldNo && open->IsWriting())
                throw ERUVException::Fmt(11211, "BLOB field already opened. FieldNo = %d, FieldName = %s",
                                         int(tableFieldNo), TableFieldDefs.GetFieldDef(tableFieldNo)->Name.c_str());
        }
        // A field written and closed earlier but not yet posted is reopened with the same stream,
        // so its unsent contents carry on and the post doesn't get two values for one field.
        for (auto at = PendingBlobs.begin(); at != PendingBlobs.end(); ++at) {
            if (*at == nullptr)
                throw ERUVException(11213, "Nil pointer occured");
            if ((*at)->FieldNo != tableFieldNo)
                continue;
            TRUVLocalBLOBStream* pending = *at;
            PendingBlobs.erase(at);
            OpenBlobs.push_back(pending);
            pending->Mode = mode;
            // Plain write mode starts over with an empty value; the other writing modes continue
            // with the pending contents.
            if (mode == BlobModeWrite)
                pending->SetSize(0);
            pending->SetPosition(0);
            return pending;
        }
    }
    auto stream = std::make_unique<TRUVLocalBLOBStream>(std::make_unique<TRUVTemporaryStream>(), tableFieldNo,
                                                        mode, this);
    stream->PlainStream = true;
    // A new write-mode stream counts as modified from the start, so closing it without writing
    // anything still sends an empty value. In other modes the stream starts out unmodified.
    stream->Modified = mode == BlobModeWrite ? 1 : 0;
    // Write mode replaces the value, so the old contents are fetched only for the other modes.
    if (mode != BlobModeWrite) {
        TRUVClientSession& client = Client();
        BeginCursorRequest(rqOpenBlob, 11214);
        WriteInt32ToStream(*client.RequestStream, tableFieldNo, 11215);
        Exchange();
        client.CheckReply(ReplyDone);
        TRUVStream& reply = *client.ReplyStream;
        const int64_t size = ReadInt64FromStream(reply, 11216);
        // The announced size is checked against the bytes that actually arrived before anything is
        // copied. A size of 0 is valid and leaves the stream empty.
        if (size < 0 || size > remaining(reply) || size > int64_t(MaxMessageSize))
            throw ERUVException::Fmt(11216, "Invalid BLOB size %lld in the server's reply", (long long)size);
        if (size > 0)
            stream->Wrapped().CopyFromStream(reply, size, reply.GetPosition());
        stream->Wrapped().SetPosition(0);
        EmptyReply();
    }
    // The raw pointer is listed while the unique_ptr still owns the stream, so if growing the list
    // throws, the stream is freed. Ownership is given up only in the return.
    OpenBlobs.push_back(stream.get());
    return stream.release();
}

void TRUVClientCursor::CloseBlob(int32_t fieldNo)
{
    if (fieldNo < 0 || fieldNo >= FieldDefs.GetCount())
        throw ERUVException::Fmt(11220, "Invalid field number - FieldNo = %d, FieldCount = %d", int(fieldNo),
                                 int(FieldDefs.GetCount()));
    if (!IsOpen)
        throw ERUVException(11221, "Nil pointer occured");
    const int32_t tableFieldNo = FieldDefs.GetFieldDef(fieldNo)->TableFieldNo;
    // Matching streams are first taken out of OpenBlobs and dealt with afterwards, so the list no
    // longer mentions them when their owners are released or they are deleted.
    std::vector<TRUVLocalBLOBStream*> closed;
    for (size_t i = 0; i < OpenBlobs.size();) {
        auto* entry = AsLocalBLOBStream(OpenBlobs[i]);
        if (entry == nullptr)
            throw ERUVException(11222, "Nil pointer occured");
        if (entry->FieldNo != tableFieldNo) {
            ++i;
            continue;
        }
        // The index stays put after an erase because the next entry has moved into this place.
        OpenBlobs.erase(OpenBlobs.begin() + std::ptrdiff_t(i));
        closed.push_back(entry);
    }
    for (TRUVLocalBLOBStream* entry : closed) {
        if (entry->Owner != nullptr)
            entry->Owner->ReleaseStream();
        entry->Owner = nullptr;
        // A changed value is kept for the next PostRecord. Streams that were only read, or opened
        // for writing but left unchanged, are deleted.
        if (entry->Modified != 0 && entry->IsWriting()) {
            // The same stream must not be listed twice, or FreePending would delete it twice.
            if (std::find(PendingBlobs.begin(), PendingBlobs.end(), entry) == PendingBlobs.end())
                PendingBlobs.push_back(entry);
        } else {
            delete entry;
        }
    }
}

void TRUVClientCursor::FreeBlobs(bool writeModesOnly)
{
    // Walks a copy because deleting an owner can remove entries from OpenBlobs through CloseBlob.
    // Each candidate is looked up again in the real list first, so one that has gone in the
    // meantime is skipped and not touched.
    const std::vector<TRUVStream*> visiting = OpenBlobs;
    for (TRUVStream* candidate : visiting) {
        auto at = std::find(OpenBlobs.begin(), OpenBlobs.end(), candidate);
        if (at == OpenBlobs.end())
            continue;
        auto* entry = AsLocalBLOBStream(candidate);
        if (entry == nullptr)
            throw ERUVException(11223, "Nil pointer occured");
        // With writeModesOnly set, streams open for reading survive, and so do the pending values;
        // PostRecord relies on this to send them.
        if (writeModesOnly && !entry->IsWriting())
            continue;
        if (entry->Owner != nullptr) {
            delete entry->Owner;  // closes the field through the dataset
            continue;
        }
        OpenBlobs.erase(at);
        delete entry;
    }
    if (!writeModesOnly)
        FreePending();
}

void TRUVClientCursor::FreePending()
{
    for (TRUVLocalBLOBStream* entry : PendingBlobs)
        delete entry;
    // Emptying the list after the deletes makes repeated calls harmless, as when Close and the
    // destructor both get here.
    PendingBlobs.clear();
}

// --- operations without a server ---

std::string TRUVClientCursor::GetTableSQL(uint32_t, TRUVStream*) { return std::string(); }

bool TRUVClientCursor::RepairTable(std::string&, TRUVBaseSession*) { refuse(11510); }
void TRUVClientCursor::AddForeignKey(TRUVConstraintDefForeignKey&) { refuse(11585); }
void TRUVClientCursor::DropConstraint(const std::string&, bool, bool) { refuse(11485); }
bool TRUVClientCursor::FindIndexOfFields(const std::vector<std::string>&, const std::vector<std::string>&,
                                         const std::vector<std::string>&, std::string&)
{
    refuse(11383);
}
void TRUVClientCursor::UnsupportedOperation(int32_t, int32_t) { refuse(10982); }
void TRUVClientCursor::DeleteAllRecords() { refuse(11303); }
void TRUVClientCursor::UpdateAllRecords(const std::vector<std::string>&, const std::vector<TRUVVariant*>&, bool)
{
    refuse(11459);
}
void TRUVClientCursor::UnsupportedOperation2(int32_t, int32_t) { refuse(11068); }
void TRUVClientCursor::SetProjection(const std::vector<std::string>&, const std::vector<std::string>&)
{
    refuse(11069);
}
void TRUVClientCursor::SetExpressionFilter(TRUVExpression*) { refuse(11070); }
int64_t TRUVClientCursor::GetLastAutoincValue(int32_t) { refuse(11137); }
void TRUVClientCursor::SetLastAutoincValue(int32_t, int64_t) { refuse(11138); }
void TRUVClientCursor::BeginBatchUpdate() { refuse(11568); }
void TRUVClientCursor::EndBatchUpdate() { refuse(11569); }
bool TRUVClientCursor::LockTableShared(int32_t) { refuse(11139); }
bool TRUVClientCursor::UnlockTableShared(int32_t) { refuse(11140); }
bool TRUVClientCursor::LockTableIRW(int32_t) { refuse(11141); }
bool TRUVClientCursor::UnlockTableIRW(int32_t) { refuse(11142); }
bool TRUVClientCursor::LockTableRW(int32_t) { refuse(11143); }
bool TRUVClientCursor::UnlockTableRW(int32_t) { refuse(11144); }
bool TRUVClientCursor::TryLockTableShared() { refuse(11145); }
bool TRUVClientCursor::TryUnlockTableShared() { refuse(11146); }
bool TRUVClientCursor::TryLockTableIRW() { refuse(11147); }
bool TRUVClientCursor::TryUnlockTableIRW() { refuse(11148); }
bool TRUVClientCursor::TryLockTableRW() { refuse(11149); }
bool TRUVClientCursor::TryUnlockTableRW() { refuse(11150); }

void TRUVClientCursor::LoadFromStream(TRUVStream&)
{
    throw ERUVException(10925, "Error - cannot load a remote table. Set InMemory to true before loading table");
}

void TRUVClientCursor::SaveToStream(TRUVStream&, uint8_t, int32_t, uint8_t)
{
    throw ERUVException(10926, "Error - cannot save a remote table. Set InMemory to true before saving table");
}

// --- structure ---

void TRUVClientCursor::BeginTableRequest(uint8_t code, int32_t lengthError, int32_t bytesError)
{
    Client().BeginRequest(code);
    Client().WriteString(TableName, lengthError, bytesError);
}

void TRUVClientCursor::FinishTableRequest(int32_t sendError, int32_t receiveError)
{
    Exchange(sendError, receiveError);
    Client().CheckReply(ReplyDone);
    EmptyReply();
}

void TRUVClientCursor::CreateTable(TRUVFieldDefs& fieldDefs, TRUVIndexDefs& indexDefs,
                                   TRUVConstraintDefs& constraintDefs)
{
    // The definitions are written as fields, indexes and constraints, and the server must read
    // them in that order.
    BeginTableRequest(rqCreateTable, 10929, 10930);
    fieldDefs.SaveToStream(*Client().RequestStream);
    indexDefs.SaveToStream(*Client().RequestStream);
    constraintDefs.SaveToStream(*Client().RequestStream);
    FinishTableRequest(11515, 11516);
}

void TRUVClientCursor::DeleteTable(bool keepForeignKeys)
{
    BeginTableRequest(rqDeleteTable, 10931, 10932);
    WriteBool(keepForeignKeys, 11479);
    FinishTableRequest(11517, 11518);
}

void TRUVClientCursor::EmptyTable()
{
    BeginTableRequest(rqEmptyTable, 10933, 10934);
    FinishTableRequest(11519, 11520);
}

void TRUVClientCursor::RenameTable(const std::string& newName)
{
    BeginTableRequest(rqRenameTable, 10935, 10936);
    Client().WriteString(newName, 10937, 10938);
    FinishTableRequest(11520, 11521);
    // The cursor takes the new name only after the server has confirmed it. A refused rename
    // throws before this, so later requests still use the name the table really has.
    TableName = newName;
}

// Renames the field on the server only: the definitions held here keep the old name until they are
// loaded again by an open.
void TRUVClientCursor::RenameField(const std::string& oldName, const std::string& newName)
{
    BeginTableRequest(rqRenameField, 10939, 10940);
    Client().WriteString(oldName, 10941, 10942);
    Client().WriteString(newName, 10943, 10944);
    FinishTableRequest(11522, 11523);
}

// Sends a single index definition. The cursor's own IndexDefs isn't extended; like the deletions
// below, the change shows here after the next open.
void TRUVClientCursor::AddIndex(TRUVIndexDef& indexDef)
{
    BeginTableRequest(rqAddIndex, 10973, 10977);
    indexDef.SaveToStream(*Client().RequestStream);
    FinishTableRequest(11528, 11529);
}

void TRUVClientCursor::DeleteIndex(const std::string& name)
{
    BeginTableRequest(rqDeleteIndex, 10978, 10979);
    Client().WriteString(name, 10975, 10976);
    FinishTableRequest(11530, 11531);
}

void TRUVClientCursor::DeleteAllIndexes()
{
    BeginTableRequest(rqDeleteAllIndexes, 10980, 10981);
    FinishTableRequest(11532, 11533);
}

}  // namespace ruv
