// The memory table stream: a whole memory table (sequences, definitions,
// index pages, records with their BLOB values) saved to a stream and loaded
// back, optionally compressed; see memory_database.h for the layout.
//
// Streams are read from files that travel with books, so the reader trusts
// nothing it reads: every size, count and position is checked against the
// bytes left before it sizes anything, BLOB entries must stand where the
// writer puts them (right after their record), and the index pages of the
// stream are read past and the indexes rebuilt from the loaded records, whose
// slots (record IDs) are those they had when saved. A failed load leaves no
// table behind.
#include "engine/core/memory_database.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/memory_record_manager.h"
#include "engine/core/sequence_manager.h"
#include "engine/core/session_base.h"
#include "engine/storage/arrays.h"
#include "engine/storage/blob_place.h"
#include "engine/storage/compression.h"
#include "engine/storage/memory_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace ruv {

namespace {

constexpr const char* Signature = "ACS1";
constexpr double FormatVersion = 4.1;
// 4 signature bytes, four 8-byte fields (version, record count, uncompressed size, zeros), a
// 4-byte compressed size and 3 single bytes: 4 + 32 + 4 + 3 = 43. The table name and the object ID
// follow and are not counted here.
constexpr int32_t HeaderSize = 43;
constexpr int32_t BlobEntryHeaderSize = 20;  // int32 block count, Int64 data size, Int64 stored length
constexpr int32_t StreamBlobPlaceSize = 8;   // the stream keeps an Int64 position where memory has 10 bytes
constexpr const char* SeekFailureText = "Cannot set stream position to %d. Position = %d, Size = %d";
constexpr const char* VersionText = "Invalid version number = %f. Should be %f";

// Filled in while a save runs: SaveToStream writes it once to hold the place and again when the
// sizes are known.
struct StreamHeader {
    double Version = FormatVersion;
    int64_t RecordCount = 0;
    int64_t UncompressedSize = 0;
    int32_t CompressedSize = 0;
    uint8_t Algorithm = 0;
    uint8_t Mode = 1;
};

// bytes must have room for HeaderSize bytes. The name length is cut to one byte, so a caller has
// to refuse names over 255 characters first: 256 would be stored as 0.
void EncodeHeader(const StreamHeader& header, const std::string& name, uint8_t* bytes)
{
    std::memcpy(bytes, Signature, 4);
    // The double goes through an integer of the same bits, so that it is stored little-endian like
    // the other fields.
    uint64_t version;
    std::memcpy(&version, &header.Version, sizeof version);
    StoreInt64LE(bytes + 4, static_cast<int64_t>(version));
    StoreInt64LE(bytes + 12, header.RecordCount);
    StoreInt64LE(bytes + 20, header.UncompressedSize);
    // Offsets 28 to 35 are always zero; ReadStreamHeader does not look at them.
    StoreInt64LE(bytes + 28, 0);
    StoreInt32LE(bytes + 36, header.CompressedSize);
    bytes[40] = header.Algorithm;
    bytes[41] = header.Mode;
    bytes[42] = static_cast<uint8_t>(name.size());
}

// The length depends on the name alone: 43 + 5 + 8 = 56 bytes for "Plain". SaveToStream relies on
// this when it writes the header a second time over the first, because a longer one would run into
// the body.
void WriteHeader(TRUVStream& stream, const StreamHeader& header, const std::string& name, int64_t objectID)
{
    uint8_t bytes[HeaderSize];
    EncodeHeader(header, name, bytes);
    WriteBufferToStream(bytes, HeaderSize, stream, 10156);
    if (name.empty())
        throw std::out_of_range("table name is empty");
    WriteBufferToStream(name.data(), static_cast<int32_t>(name.size()), stream, 10157);
    WriteInt64ToStream(stream, objectID, 10416);
}

// The stream form of a record: the memory layout with every BLOB place
// 8 bytes long instead of 10.
int32_t StreamRecordSize(const TRUVFieldDefs& fields)
{
    // This sum has to match the steps ToStreamRecord and FromStreamRecord take, since their
    // buffers are sized by it. A table with one integer field needs 1 bitmap byte + 4 = 5 bytes.
    int32_t size = fields.GetNullBitmapSize();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        size += IsBLOBBaseType(field.BaseType) ? StreamBlobPlaceSize : field.BufferDataSize;
    }
    return size;
}

// Memory record -> stream record; BLOB places are left zero (the writer
// fills in positions).
void ToStreamRecord(const TRUVFieldDefs& fields, const uint8_t* record, uint8_t* out)
{
    // at walks the packed stream form while the memory side goes by BufferOffset. The two part
    // after the first BLOB field, whose place is 2 bytes shorter in the stream.
    int32_t at = fields.GetNullBitmapSize();
    std::memcpy(out, record, size_t(at));
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsBLOBBaseType(field.BaseType)) {
            std::memset(out + at, 0, StreamBlobPlaceSize);
            at += StreamBlobPlaceSize;
        } else {
            std::memcpy(out + at, record + field.BufferOffset, size_t(field.BufferDataSize));
            at += field.BufferDataSize;
        }
    }
}

// Stream record -> memory record; BLOB places become empty, not loaded.
// positions receives the stored Int64 of every BLOB field (by field number).
void FromStreamRecord(const TRUVFieldDefs& fields, const uint8_t* in, uint8_t* record, std::vector<int64_t>& positions)
{
    int32_t at = fields.GetNullBitmapSize();
    std::memcpy(record, in, size_t(at));
    positions.assign(size_t(fields.GetCount()), 0);
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsBLOBBaseType(field.BaseType)) {
            positions[size_t(i)] = LoadInt64LE(in + at);
            // The record buffer is used again for the next record, so its old pointers must go
            // before any value is read. FreeReadBlobs can then tell the blocks read for this
            // record from places that were never filled.
            StoreBlobPointer(record + field.BufferOffset, nullptr);
            SetBlobPlaceLoaded(record + field.BufferOffset, false);
            at += StreamBlobPlaceSize;
        } else {
            std::memcpy(record + field.BufferOffset, in + at, size_t(field.BufferDataSize));
            at += field.BufferDataSize;
        }
    }
}

// The checks a stream's definitions must pass before they size anything:
// the table's own rules for fields and indexes, index columns that name
// fields, BLOB fields with a block size.
void CheckLoadedDefinitions(TRUVTableData& table)
{
    // Runs before constraints are resolved and before the record manager is made, so both can
    // count on definitions that hold together.
    const TRUVFieldDefs& fields = *table.FieldManager->FieldDefs;
    table.ValidateFieldDefs(fields);
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsBLOBBaseType(field.BaseType) && field.BlobBlockSize <= 0)
            throw ERUVException::Fmt(10421, "BLOB block size should be > 0 for field %s", field.Name.c_str());
    }
    const TRUVIndexDefs& indexes = *table.IndexManager->IndexDefs;
    table.ValidateIndexDefs(indexes);
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const TRUVIndexDef& index = *indexes.GetIndexDef(i);
        for (int32_t c = 0; c < index.GetColumnCount(); ++c)
            if (fields.IndexOfName(index.GetColumn(c).FieldName) < 0)
                throw ERUVException::Fmt(20018, "Index not found: column %s of index %s names no field",
                                         index.GetColumn(c).FieldName.c_str(), index.Name.c_str());
    }
}

}  // namespace

// ----- saving -----

void TRUVMemoryTableData::SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                                       uint8_t compressionMode)
{
    // Held until the end, so that the record count put in the header and the records written later
    // are taken under one lock.
    std::lock_guard guard(Lock());
    TRUVTableData::SaveToStream(stream, compressionAlgorithm, headerValue, compressionMode);
    // The header has one byte for the name length.
    if (TableName.size() > 255)
        throw std::out_of_range("table name longer than 255 characters");
    // The stream may already hold other data, so the header's place is remembered instead of taken
    // as 0.
    const int64_t start = stream.GetPosition();
    StreamHeader header;
    header.Algorithm = compressionAlgorithm;
    // The adjusted mode is also the one given to CompressBuffer, so the header names the mode that
    // was really used.
    header.Mode = compressionMode == 0 ? 1 : compressionMode;
    // Stays in the header when nothing is compressed; otherwise the packed size replaces it below.
    header.CompressedSize = headerValue;
    header.RecordCount = RecordManager ? RecordManager->GetRecordCount() : 0;
    const int64_t objectID = Database->ObjectIDSequence ? Database->ObjectIDSequence->CurrentValue : 0;
    std::unique_ptr<TRUVMemoryStream> memoryBody;
    // Goes back to the start of the table, writes the header with the values known by now and
    // returns to the end, so the caller can go on after the table. It runs after success and after
    // failure, and drops the uncompressed copy of the body first.
    auto rewriteHeader = [&] {
        memoryBody.reset();
        const int64_t end = stream.GetPosition();
        if (stream.Seek(start, soFromBeginning) != start)
            throw ERUVException::Fmt(10155, SeekFailureText, static_cast<int>(start), static_cast<int>(end),
                                     static_cast<int>(stream.GetPosition()));
        WriteHeader(stream, header, TableName, objectID);
        stream.SetPosition(end);
    };
    try {
        TRUVStream* body = &stream;
        // Compression takes the whole body as one buffer, so the body is collected in memory
        // first. Without compression it goes straight to the stream, behind the header.
        if (compressionAlgorithm != 0) {
            memoryBody = std::make_unique<TRUVMemoryStream>();
            body = memoryBody.get();
        }
        // Holds the place for the final header; the record count is right already, the sizes are
        // not.
        WriteHeader(stream, header, TableName, objectID);
        // The sections have no tags to find them by. Their order (sequences, fields, constraints,
        // indexes, records) is fixed and LoadFromStream must read them in the same one.
        SaveSequencesToStream(*body);
        FieldManager->SaveToStream(*body);
        if (ConstraintManager) {
            ConstraintManager->SaveToStream(*body);
        } else {
            // The loader reads a constraint section in any case, so a table without a constraint
            // manager writes an empty list.
            TRUVConstraintDefs none;
            none.SaveToStream(*body);
        }
        IndexManager->SaveToStream(*body);
        WriteRecords(*body);
        if (memoryBody) {
            // CompressBuffer takes an int32 length, so a larger body is refused before the cast
            // could cut it.
            const int64_t size = memoryBody->GetSize();
            if (size > INT32_MAX)
                throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
            std::vector<uint8_t> packed;
            if (!CompressBuffer(compressionAlgorithm, header.Mode, memoryBody->Memory(), static_cast<int32_t>(size),
                                packed))
                throw ERUVException::Fmt(10085,
                                         "Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d",
                                         int(compressionAlgorithm), int(header.Mode), static_cast<int>(size), 0);
            header.CompressedSize = static_cast<int32_t>(packed.size());
            header.UncompressedSize = size;
            WriteBufferToStream(packed.data(), static_cast<int32_t>(packed.size()), stream, 10156);
        }
    } catch (...) {
        try {
            rewriteHeader();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    rewriteHeader();
}

void TRUVMemoryTableData::WriteRecords(TRUVStream& body)
{
    // An empty table has no record section at all, not even the slot state. ReadRecords makes the
    // same choice from the header's record count, so the two tests must stay alike.
    if (!RecordManager || RecordManager->GetRecordCount() == 0)
        return;
    TRUVMemoryRecordManager& records = Records();
    // The state of the slots goes before the records, because the loader needs it to put records
    // back into their old slots.
    records.SaveToStream(body);
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    TRUVScopedBlock scratch(GetRecordBufferSize(), true);
    std::vector<uint8_t> out(static_cast<size_t>(StreamRecordSize(fields)));
    TRUVNavigationRequest request;
    request.Mode = grmNext;
    // Bof with grmNext starts at the first record, and the same request is passed again to move
    // on. Deleted slots bring no record: 20 slots with 3 deleted give 17 records, which is the
    // count in the header.
    request.Bof = true;
    request.RecordBuffer = static_cast<uint8_t*>(scratch.Data());
    for (;;) {
        records.NavigateRecordID(request);
        if (request.Result != nrRecordRead)
            break;
        WriteRecord(static_cast<const uint8_t*>(scratch.Data()), out, body);
    }
}

// out is a work buffer shared by all records and must be StreamRecordSize bytes long. The record
// is written in two passes: first the entry positions are worked out and put into it, then the
// record and its entries go out without seeking back.
void TRUVMemoryTableData::WriteRecord(const uint8_t* record, std::vector<uint8_t>& out, TRUVStream& body)
{
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    ToStreamRecord(fields, record, out.data());
    if (!HasBlobFields) {
        WriteBufferToStream(out.data(), static_cast<int32_t>(out.size()), body, 10200);
        return;
    }
    // CollectBlobValues: each non-null BLOB field's entry goes right after
    // the record, in field order; its place holds the entry's position.
    struct Entry {
        const uint8_t* block;
        int32_t storedLength;
    };
    std::vector<Entry> entries;
    // Positions count from the start of body, which is the target stream itself when nothing is
    // compressed. For a 30-byte record at 1000 the first entry stands at 1030; if it stores 6
    // bytes, the next stands at 1030 + 20 + 6 = 1056.
    int64_t position = body.GetPosition() + int64_t(out.size());
    int32_t at = fields.GetNullBitmapSize();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (!IsBLOBBaseType(field.BaseType)) {
            at += field.BufferDataSize;
            continue;
        }
        // A null BLOB field gets no entry and its place stays zero. The reader tests the same bit,
        // so it does not look for one.
        if (!GetBufferBit(i, record)) {
            const uint8_t* block = GetBlobBlock(record, field);
            if (block == nullptr)
                throw ERUVException(10196, "Nil pointer occured");
            // Taken from the size of the allocated block, not from the data size kept in its
            // prefix: the block is saved as it is stored.
            const int32_t storedLength = MemoryManager.GetMemSize(block) - BlobBlockPrefixSize;
            StoreInt64LE(out.data() + at, position);
            entries.push_back({block, storedLength});
            position += BlobEntryHeaderSize + storedLength;
        }
        at += StreamBlobPlaceSize;
    }
    WriteBufferToStream(out.data(), static_cast<int32_t>(out.size()), body, 10197);
    for (const Entry& entry : entries) {
        uint8_t header[BlobEntryHeaderSize];
        // The block's prefix already has the form of the entry's first two fields; the stored
        // length follows it at offset 12.
        std::memcpy(header, entry.block, BlobBlockPrefixSize);
        StoreInt64LE(header + 12, entry.storedLength);
        WriteBufferToStream(header, BlobEntryHeaderSize, body, 10198);
        if (entry.storedLength > 0)
            WriteBufferToStream(entry.block + BlobBlockPrefixSize, entry.storedLength, body, 10199);
    }
}

// ----- loading -----

void TRUVMemoryTableData::LoadFromStream(TRUVCursor* cursor, TRUVStream& stream)
{
    if (cursor == nullptr)
        throw ERUVException(11607, "Nil pointer occured");
    std::unique_lock guard(Lock());
    TRUVTableData::LoadFromStream(cursor, stream);
    // Kept because ReadStreamHeader may change TableName before it fails.
    const std::string cursorName = CursorTableName(cursor);
    // Must come before the field manager, which is handed a pointer to the sequence manager.
    CreateSequenceManager();
    FieldManager = std::make_unique<TRUVBaseFieldManager>(this, SequenceManager.get());
    if (!ConstraintManager)
        ConstraintManager = std::make_unique<TRUVBaseConstraintManager>(this);
    IndexManager = std::make_unique<TRUVBaseIndexManager>(this);

    std::unique_ptr<TRUVMemoryStream> memoryBody;
    TRUVStream* body = &stream;
    try {
        ReadStreamHeader(stream, memoryBody);
        if (memoryBody)
            body = memoryBody.get();
    } catch (...) {
        // A failed header puts the cursor's table name back and goes to the caller; the object is
        // not deleted here, unlike after a failure in the sections below.
        TableName = cursorName;
        throw;
    }
    try {
        LoadSequencesFromStream(*body);
        FieldManager->LoadFromStream(*body);
        // The sizes come from the stream, so they are checked before record offsets are added up
        // from them.
        FieldManager->FieldDefs->CheckLoadedSizes();
        FieldManager->FieldDefs->CalcRecordLayout();
        ConstraintManager->LoadFromStream(*body);
        // The index definitions, then the page store of the saved table. The
        // pages are read past, not trusted: every index is rebuilt from the
        // loaded records below, so lookups find what they found before.
        IndexManager->IndexDefs->LoadFromStream(*body);
        // The saved root page numbers point into the page store that is dropped next, so they must
        // not survive.
        for (int32_t i = 0; i < IndexManager->IndexDefs->GetCount(); ++i)
            IndexManager->IndexDefs->GetIndexDef(i)->RootPage = -1;
        // Loaded into a temporary that goes away at once; the call is needed to bring body to the
        // record section.
        TRUVMemoryPageManager().LoadFromStream(*body);
        CheckLoadedDefinitions(*this);
        // Every constraint names fields and indexes of this table.
        ConstraintManager->ResolveAllConstraints();
        // Worked out from the loaded fields and needed before ReadRecords: with 0, ReadRecord
        // returns without reading BLOB entries and would take the next entry for a record.
        HasBlobFields = 0;
        const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
        for (int32_t i = 0; i < fields.GetCount(); ++i)
            if (IsBLOBBaseType(fields.GetFieldDef(i)->BaseType))
                HasBlobFields = 1;
        CreateRecordManager(-1);  // for the loaded record layout
        ReadRecords(*body);
        RebuildIndexes(cursor);
        memoryBody.reset();
    } catch (...) {
        memoryBody.reset();
        // The loaded table never linked its foreign keys to other tables:
        // the clean-up takes this table only (no session: no counterparts).
        // The table's lock goes with the object, so it is given back first.
        guard.unlock();
        try {
            DeleteTable(nullptr, true, false);  // frees this object
        } catch (...) {
            Database->FreeTableData(this);
        }
        // The object may be gone by now, so no member may be touched after the clean-up; the
        // rethrow needs just the exception.
        throw;
    }
}

// Besides checking the header this sets TableName and LoadRecordCount and may raise the object ID
// sequence. On return memoryBody holds the unpacked body, or stays empty when the body follows
// directly in the stream.
void TRUVMemoryTableData::ReadStreamHeader(TRUVStream& stream, std::unique_ptr<TRUVMemoryStream>& memoryBody)
{
    uint8_t bytes[HeaderSize];
    ReadBufferFromStream(bytes, HeaderSize, stream, 10160);
    if (std::memcmp(bytes, Signature, 4) != 0) {
        // The four bytes have no terminating zero, so they are copied by length and cut at the
        // first zero for the message.
        std::string read(reinterpret_cast<const char*>(bytes), 4);
        read = read.substr(0, read.find('\0'));
        throw ERUVException::Fmt(10161, "Invalid signature = %s. Should be %s", read.c_str(), Signature);
    }
    double version;
    const uint64_t versionBits = static_cast<uint64_t>(LoadInt64LE(bytes + 4));
    std::memcpy(&version, &versionBits, sizeof version);
    // NaN needs its own test: it compares false with everything and would pass all the limits
    // below.
    if (std::isnan(version) || version > 4.1001)
        throw ERUVException::Fmt(10162, VersionText, version, FormatVersion);
    // The three lower limits differ in the error code alone: 0.5 gives 10443, 1.005 gives 10454
    // and 1.015 gives 10455.
    if (version < 1.0001)
        throw ERUVException::Fmt(10443, VersionText, version, FormatVersion);
    if (version < 1.010001)
        throw ERUVException::Fmt(10454, VersionText, version, FormatVersion);
    if (version < 1.020001)
        throw ERUVException::Fmt(10455, VersionText, version, FormatVersion);
    const int64_t recordCount = LoadInt64LE(bytes + 12);
    const int64_t uncompressedSize = LoadInt64LE(bytes + 20);
    const int32_t compressedSize = LoadInt32LE(bytes + 36);
    const uint8_t algorithm = bytes[40];
    const int32_t nameLength = bytes[42];
    if (recordCount < 0 || recordCount > INT32_MAX)
        throw ERUVException::Fmt(10160, "Invalid record count = %d", static_cast<int>(recordCount & 0x7FFFFFFF));
    std::string name(size_t(nameLength), '\0');
    if (nameLength == 0)
        throw ERUVException::Fmt(10163, "Invalid table name length = %d", 0);
    ReadBufferFromStream(name.data(), nameLength, stream, 10163);
    // Looked up before TableName changes. Finding this same table is fine, which is the case when
    // the stream has the name the table already carries.
    TRUVTableData* other = Database->FindTableDataByName(name);
    if (other != nullptr && other != this)
        throw ERUVException::Fmt(11491, "Cannot rename table '%s' to '%s' - table with such name already exists",
                                 TableName.c_str(), name.c_str());
    TableName = name;
    const int64_t objectID = ReadInt64FromStream(stream, 10417);
    // Object IDs are int32 numbers; a value past them would end the
    // database's numbering.
    if (objectID > INT32_MAX - 1)
        throw ERUVException::Fmt(10417, "Invalid object ID = %d", static_cast<int>(INT32_MAX));
    // The sequence is raised but never lowered: with a current value of 50, a stream value of 80
    // makes it 80 and one of 20 leaves it at 50.
    if (Database->ObjectIDSequence && objectID > Database->ObjectIDSequence->CurrentValue)
        Database->ObjectIDSequence->CurrentValue = objectID;
    LoadRecordCount = static_cast<int32_t>(recordCount);
    if (algorithm == 0)
        return;
    // Checked before the buffer is allocated. A size of 0 is passed as -1, to be refused like a
    // negative one instead of counting as a request for no bytes.
    RequireStreamBytes(stream, compressedSize <= 0 ? -1 : compressedSize, 10160);
    if (uncompressedSize <= 0 || uncompressedSize > INT32_MAX - MemoryBlockOverhead)
        throw ERUVException::Fmt(10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
                                 int(algorithm), static_cast<int>(compressedSize),
                                 static_cast<int>(uncompressedSize & 0x7FFFFFFF));
    std::vector<uint8_t> packed(static_cast<size_t>(compressedSize));
    ReadBufferFromStream(packed.data(), compressedSize, stream, 10160);
    std::vector<uint8_t> plain;
    if (!DecompressBuffer(algorithm, packed.data(), compressedSize, static_cast<int32_t>(uncompressedSize), plain) ||
        int64_t(plain.size()) != uncompressedSize)
        throw ERUVException::Fmt(10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d",
                                 int(algorithm), static_cast<int>(compressedSize),
                                 static_cast<int>(uncompressedSize));
    // Released before the plain bytes are copied once more, so that three copies of the body do
    // not exist together.
    packed = {};
    memoryBody = std::make_unique<TRUVMemoryStream>();
    WriteBufferToStream(plain.data(), static_cast<int32_t>(plain.size()), *memoryBody, 10160);
    // Writing left the position at the end. The body must be read from 0, where the BLOB positions
    // in it count from.
    memoryBody->SetPosition(0);
}

void TRUVMemoryTableData::ReadRecords(TRUVStream& body)
{
    if (LoadRecordCount <= 0)
        return;
    TRUVMemoryRecordManager& records = Records();
    records.LoadFromStream(body);
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    const int32_t streamRecordSize = StreamRecordSize(fields);
    // Every record brings its record data: a count the bytes left cannot
    // hold is refused before the slots are made.
    RequireStreamBytes(body, int64_t(LoadRecordCount) * streamRecordSize, 10201);
    records.BeginLoad(LoadRecordCount, body.GetSize());
    std::vector<uint8_t> in(static_cast<size_t>(streamRecordSize));
    TRUVScopedBlock scratch(GetRecordBufferSize(), true);
    auto* record = static_cast<uint8_t*>(scratch.Data());
    // Stands before slot 0. LoadRecord moves it on to the slot of the record it stores; the loop
    // itself does not.
    int32_t slot = -1;
    for (int32_t n = 0; n < LoadRecordCount; ++n) {
        ReadRecord(body, in, record);
        // Until LoadRecord succeeds, the BLOB blocks belong to the scratch record alone and are
        // freed here. After that they belong to the stored record and must not be freed through
        // the scratch buffer.
        try {
            records.LoadRecord(record, slot);
        } catch (...) {
            FreeReadBlobs(record);
            throw;
        }
    }
    records.EndLoad();
}

void TRUVMemoryTableData::ReadRecord(TRUVStream& body, std::vector<uint8_t>& in, uint8_t* record)
{
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    ReadBufferFromStream(in.data(), static_cast<int32_t>(in.size()), body, 10201);
    std::vector<int64_t> positions;
    FromStreamRecord(fields, in.data(), record, positions);
    if (!HasBlobFields)
        return;
    // Fields are taken in the order the writer used, so each value read leaves body at the next
    // entry. If one fails, the blocks read before it are freed here, since the caller's clean-up
    // covers LoadRecord alone.
    try {
        for (int32_t i = 0; i < fields.GetCount(); ++i) {
            const TRUVFieldDef& field = *fields.GetFieldDef(i);
            if (IsBLOBBaseType(field.BaseType) && !GetBufferBit(i, record))
                ReadBlobValue(body, positions[size_t(i)], record, field);
        }
    } catch (...) {
        FreeReadBlobs(record);
        throw;
    }
}

// Needs a record whose BLOB places hold either null or a block owned by that record, which
// FromStreamRecord sets up.
void TRUVMemoryTableData::FreeReadBlobs(uint8_t* record)
{
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (!IsBLOBBaseType(field.BaseType))
            continue;
        uint8_t* block = GetBlobBlock(record, field);
        if (block != nullptr)
            MemoryManager.FreeAndNillMem(block);
        // Clearing the place in the record, and not just the local pointer, lets a second call
        // find nothing left to free.
        StoreBlobPointer(record + field.BufferOffset, nullptr);
    }
}

void TRUVMemoryTableData::ReadBlobValue(TRUVStream& body, int64_t position, uint8_t* record,
                                        const TRUVFieldDef& field)
{
    // The writer puts each entry right after the record or the entry
    // before it; an entry anywhere else (one stream range read twice, or
    // a seek backwards) is refused.
    const int64_t here = body.GetPosition();
    if (position != here)
        throw ERUVException::Fmt(10202, SeekFailureText, static_cast<int>(position), static_cast<int>(here),
                                 static_cast<int>(body.GetSize()));
    uint8_t header[BlobEntryHeaderSize];
    ReadBufferFromStream(header, BlobEntryHeaderSize, body, 10203);
    const int64_t storedLength = LoadInt64LE(header + 12);
    RequireStreamBytes(body, storedLength, 10204);
    // A negative length was refused just above. This limit leaves room for the prefix and the
    // memory manager's overhead, so the int32 sum below cannot overflow.
    if (storedLength > INT32_MAX - MemoryBlockOverhead - BlobBlockPrefixSize)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    auto* block = static_cast<uint8_t*>(MemoryManager.GetMem(static_cast<int32_t>(storedLength) + BlobBlockPrefixSize));
    std::memcpy(block, header, BlobBlockPrefixSize);
    // The block is not in the record yet, so FreeReadBlobs would not find it; a failed read has to
    // free it here.
    try {
        if (storedLength > 0)
            ReadBufferFromStream(block + BlobBlockPrefixSize, static_cast<int32_t>(storedLength), body, 10204);
    } catch (...) {
        MemoryManager.FreeAndNillMem(block);
        throw;
    }
    StoreBlobPointer(record + field.BufferOffset, block);
    SetBlobPlaceLoaded(record + field.BufferOffset, false);
}

void TRUVMemoryTableData::RebuildIndexes(TRUVCursor* cursor)
{
    TRUVIndexDefs& indexes = *IndexManager->IndexDefs;
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        // BuildIndex gets a copy, so nothing it does to its argument reaches the list being
        // walked.
        TRUVIndexDef copy;
        copy.Assign(*indexes.GetIndexDef(i));
        IndexManager->BuildIndex(cursor, copy);
    }
    // Applied once, after the last index is built and under the cursor's session; a table without
    // indexes has nothing to apply.
    if (indexes.GetCount() > 0)
        pageManager_->ApplyChanges(CursorSessionID(cursor));
}

}  // namespace ruv
