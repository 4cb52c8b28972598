// The cursor base: field access to record buffers through the cursor's
// projection, saved positions and index selection.
//
// Field numbers are checked against the definitions before any byte of a
// record buffer is read or written, so a wrong number is reported, never
// turned into a read or write beside the record.
#include "engine/core/cursor.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"

#include <algorithm>
#include <cstring>

namespace ruv {

namespace {

// Shared by the range check and VisibleFieldNo, so a number outside the definitions and a table
// field no visible field shows are worded alike; the error code tells them apart.
constexpr const char* InvalidFieldNumberText = "Invalid field number - FieldNo = %d, FieldCount = %d";

// Kept out of line and marked cold so that building the exception adds no code to the inlined
// check on the field read path.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseInvalidFieldNumber(int32_t fieldNo, int32_t count, int32_t code)
{
    throw ERUVException::Fmt(code, InvalidFieldNumberText, fieldNo, count);
}

// Checked on every field read: the test stays in the caller.
inline void CheckFieldNumber(int32_t fieldNo, int32_t count, int32_t code)
{
    // With a count of 5, fields 0 to 4 pass. An empty definition list rejects every number, since
    // 0 >= 0 already holds.
    if (fieldNo < 0 || fieldNo >= count) [[unlikely]]
        RaiseInvalidFieldNumber(fieldNo, count, code);
}

// The null flag of a field (GetBufferBit, in the caller).
inline bool NullFlagSet(int32_t fieldNo, const uint8_t* buffer) { return (buffer[fieldNo / 8] >> (fieldNo % 8)) & 1; }

// Bytes of a text before its terminator inside a slot of slotSize bytes.
int32_t TextLengthInSlot(const uint8_t* text, int32_t slotSize, bool wide)
{
    // A slot without a zero byte counts as full and gives slotSize; a size of zero or less gives 0
    // and text is not read.
    if (!wide) {  // the first zero byte, found by the library's search
        const void* zero = slotSize > 0 ? std::memchr(text, 0, size_t(slotSize)) : nullptr;
        return zero != nullptr ? int32_t(static_cast<const uint8_t*>(zero) - text) : std::max(slotSize, 0);
    }
    const int32_t unit = wide ? 2 : 1;
    int32_t length = 0;
    while (length + unit <= slotSize && !(text[length] == 0 && (!wide || text[length + 1] == 0)))
        length += unit;
    return length;
}

// The result is in bytes, not characters: a wide text of two characters gives 4. The source must
// carry its terminator, one zero byte or an aligned pair of them, because no size bounds this
// scan.
int32_t SourceTextLength(const uint8_t* text, bool wide)
{
    int32_t length = 0;
    while (!(text[length] == 0 && (!wide || text[length + 1] == 0)))
        length += wide ? 2 : 1;
    return length;
}

bool IsWideStringAdvancedType(TRUVAdvancedFieldType type)
{
    return type == AdvancedType::WideChar || type == AdvancedType::WideVarchar;
}

}  // namespace

// The checks run from the field number to the buffer, the null flag and then dest, and each relies
// on the one before. The flag sits in the bitmap at the start of the buffer: field 10 is bit 2 of
// byte 1.
bool GetFieldDataFromBuffer(int32_t fieldNo, const TRUVFieldDefs& fieldDefs, void* dest, const uint8_t* buffer)
{
    CheckFieldNumber(fieldNo, fieldDefs.GetCount(), 10000);
    if (buffer == nullptr)
        throw ERUVException(10003, "Nil pointer occured");
    if (NullFlagSet(fieldNo, buffer))
        return false;
    // A caller may pass no dest to learn only whether the field has a value.
    if (dest == nullptr)
        return true;
    const TRUVFieldDef& field = *fieldDefs.GetFieldDef(fieldNo);
    // True here means only that the BLOB is not null; dest is left untouched.
    if (IsBLOBAdvancedType(field.AdvancedType))
        return true;
    const uint8_t* slot = buffer + field.BufferOffset;
    // Wide types are tested before the general string test so that they take the pointer path. The
    // address stored in dest points into the record buffer and is good only as long as that buffer
    // and its contents stay.
    if (IsWideStringAdvancedType(field.AdvancedType)) {
        *static_cast<const uint8_t**>(dest) = slot;
    } else if (IsStringAdvancedType(field.AdvancedType)) {
        // The last byte of the slot is kept for the terminator. With a slot of 21 bytes the search
        // covers 20, so at most 20 text bytes and one zero reach dest, which needs room for
        // BufferDataSize bytes.
        const int32_t length = TextLengthInSlot(slot, std::max(field.BufferDataSize - 1, 0), false);
        std::memcpy(dest, slot, size_t(length));
        static_cast<uint8_t*>(dest)[length] = 0;
    } else {
        std::memcpy(dest, slot, size_t(field.BufferDataSize));
    }
    return true;
}

void SetFieldDataToBuffer(int32_t fieldNo, const TRUVFieldDefs& fieldDefs, const void* source, uint8_t* buffer)
{
    CheckFieldNumber(fieldNo, fieldDefs.GetCount(), 10004);
    if (buffer == nullptr)
        throw ERUVException(10003, "Nil pointer occured");
    if (source == nullptr) {
        // Only the flag changes; the old bytes stay in the slot, so a reader must test the flag
        // before looking at them.
        SetBufferBit(true, fieldNo, buffer);
        return;
    }
    const TRUVFieldDef& field = *fieldDefs.GetFieldDef(fieldNo);
    uint8_t* slot = buffer + field.BufferOffset;
    const auto* bytes = static_cast<const uint8_t*>(source);
    // Fixed-size types are copied whole, so source must supply BufferDataSize bytes whatever its
    // real content.
    if (!IsStringAdvancedType(field.AdvancedType)) {
        SetBufferBit(false, fieldNo, buffer);
        std::memcpy(slot, bytes, size_t(field.BufferDataSize));
        return;
    }
    const bool wide = IsWideStringAdvancedType(field.AdvancedType);
    const int32_t terminator = wide ? 2 : 1;
    int32_t length = SourceTextLength(bytes, wide);
    if (length == 0) {  // empty strings are stored as null
        SetBufferBit(true, fieldNo, buffer);
        return;
    }
    // Room for the terminator comes out of the field's own size. In a 21-byte ANSI field a 30-byte
    // text is cut to 20 bytes and its zero goes to byte 20; in a 10-byte wide field the text keeps
    // 8 bytes and the zero pair fills bytes 8 and 9.
    if (length + terminator > field.BufferDataSize)
        length = std::max(field.BufferDataSize - terminator, 0);
    SetBufferBit(false, fieldNo, buffer);
    std::memcpy(slot, bytes, size_t(length));
    std::memset(slot + length, 0, size_t(terminator));
}

// --- TRUVCursor -----------------------------------------------------------

TRUVCursor::~TRUVCursor() { ClearSavedState(); }

// Renaming a field to the name it already has raises 30346, because the second search finds the
// field itself. Only the entry in TableFieldDefs changes here; the visible definitions keep their
// own names.
void TRUVCursor::RenameField(const std::string& oldName, const std::string& newName)
{
    TRUVFieldDef* field = TableFieldDefs.FindFieldDef(oldName);
    if (field == nullptr)
        throw ERUVException::Fmt(30345, "Field '%s' not found", oldName.c_str());
    if (TableFieldDefs.FindFieldDef(newName) != nullptr)
        throw ERUVException::Fmt(30346, "Cannot rename field '%s'. Field '%s' already exists", oldName.c_str(),
                                 newName.c_str());
    field->Name = newName.substr(0, 255);
}

void TRUVCursor::RefreshMetadata() {}

bool TRUVCursor::VisitIndexKeyRuns(int32_t, const TRUVScanSearchCondition*, const TRUVScanSearchCondition*, uint8_t*,
                                   TRUVKeyRunVisitor&)
{
    return false;
}

bool TRUVCursor::ScanRows(uint8_t*, const TRUVRecordVisit&) { return false; }

bool TRUVCursor::FindKeyRecords(int32_t, uint8_t*, std::vector<TRUVRecordID>&) { return false; }

void TRUVCursor::ReadRecordPagesAhead(const TRUVRecordID*, size_t) {}

TRUVIndexDefs& TRUVCursor::GetIndexDefs() { return IndexDefs; }

// IndexName keeps the requested name even when no index has it. CurrentIndexID then becomes -1, so
// IsIndexed, which looks at the ID alone, answers false.
void TRUVCursor::SetIndexName(const std::string& name)
{
    IndexName = name;
    const TRUVIndexDef* index = IndexDefs.FindIndexDef(name);
    CurrentIndexID = index != nullptr ? index->ObjectID : -1;
}

// Two numberings meet here: fieldNo counts visible fields, while the null bitmap and offsets
// follow the table fields. If visible field 0 shows table field 3, bit 3 and the offset of table
// field 3 are used. The mapped number is checked again in GetFieldDataFromBuffer.
bool TRUVCursor::GetFieldData(int32_t fieldNo, void* dest, const uint8_t* buffer) const
{
    CheckFieldNumber(fieldNo, FieldDefs.GetCount(), 10005);
    return GetFieldDataFromBuffer(FieldDefs.GetFieldDef(fieldNo)->TableFieldNo, TableFieldDefs, dest, buffer);
}

void TRUVCursor::SetFieldData(int32_t fieldNo, const void* source, uint8_t* buffer) const
{
    CheckFieldNumber(fieldNo, FieldDefs.GetCount(), 10006);
    SetFieldDataToBuffer(FieldDefs.GetFieldDef(fieldNo)->TableFieldNo, TableFieldDefs, source, buffer);
}

// Turns either numbering into a table field number and returns that table definition. The mapped
// number is checked too, under visibleCode, so a visible field pointing outside the table
// definitions raises an error before it is used as an index.
const TRUVFieldDef& TRUVCursor::FieldForValue(int32_t fieldNo, bool byTableFieldNo, int32_t tableCode,
                                              int32_t visibleCode, int32_t& tableFieldNo) const
{
    if (byTableFieldNo) {
        CheckFieldNumber(fieldNo, TableFieldDefs.GetCount(), tableCode);
        tableFieldNo = fieldNo;
    } else {
        CheckFieldNumber(fieldNo, FieldDefs.GetCount(), visibleCode);
        tableFieldNo = FieldDefs.GetFieldDef(fieldNo)->TableFieldNo;
        CheckFieldNumber(tableFieldNo, TableFieldDefs.GetCount(), visibleCode);
    }
    return *TableFieldDefs.GetFieldDef(tableFieldNo);
}

void TRUVCursor::GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool copyData, bool byTableFieldNo)
{
    int32_t tableFieldNo = 0;
    const TRUVFieldDef& field = FieldForValue(fieldNo, byTableFieldNo, 10317, 10737, tableFieldNo);
    if (RecordBuffer == nullptr)
        throw ERUVException(10003, "Nil pointer occured");
    // The flag is tested before the BLOB branch, so a null BLOB is never opened.
    if (GetBufferBit(tableFieldNo, RecordBuffer)) {
        value.Clear(field.BaseType);
        return;
    }
    if (IsBLOBBaseType(field.BaseType)) {
        // BLOBs are opened by their visible number, whichever numbering the
        // caller used.
        ReadBlobValue(value, byTableFieldNo ? VisibleFieldNo(tableFieldNo, 10317) : fieldNo);
        return;
    }
    value.SetData(RecordBuffer + field.BufferOffset, field.BufferDataSize, copyData, field.BaseType);
}

// When several visible fields show the same table field, the first one is returned.
int32_t TRUVCursor::VisibleFieldNo(int32_t tableFieldNo, int32_t code) const
{
    for (int32_t i = 0; i < FieldDefs.GetCount(); ++i)
        if (FieldDefs.GetFieldDef(i)->TableFieldNo == tableFieldNo)
            return i;
    throw ERUVException::Fmt(code, InvalidFieldNumberText, tableFieldNo, FieldDefs.GetCount());
}

void TRUVCursor::SetFieldValue(const TRUVVariant& value, int32_t fieldNo, uint8_t* buffer, bool byTableFieldNo)
{
    int32_t tableFieldNo = 0;
    const TRUVFieldDef& field = FieldForValue(fieldNo, byTableFieldNo, 10318, 10738, tableFieldNo);
    uint8_t* target = buffer != nullptr ? buffer : RecordBuffer;
    if (target == nullptr)
        throw ERUVException(10003, "Nil pointer occured");
    // Null is handled before the BLOB test, so a BLOB field can be set to null here although any
    // other value for it is refused.
    if (value.IsNull()) {
        SetBufferBit(true, tableFieldNo, target);
        return;
    }
    if (IsBLOBBaseType(field.BaseType))
        throw ERUVException::Fmt(byTableFieldNo ? 11589 : 11591,
                                 "Setting blob field value is not allowed in this method, FieldNo = %d, TableName = %s",
                                 fieldNo, TableName.c_str());
    // Convert first, so that a failed conversion leaves the buffer alone.
    TRUVVariant converted;
    // The conversion works on a separate variant, as the caller's value is const and must keep its
    // own type.
    converted.Assign(value, false);
    converted.ConvertTo(field.BaseType);
    uint8_t* slot = target + field.BufferOffset;
    const int32_t count = std::min(converted.DataSize, field.BufferDataSize);
    SetBufferBit(false, tableFieldNo, target);
    std::memcpy(slot, converted.Data, size_t(count));
    // A 30-byte text for a 21-byte ANSI field copies 21 bytes, then byte 20 is overwritten with
    // zero. The bounds below keep the write inside the slot even when the field is smaller than
    // its terminator.
    if (IsTextBaseType(field.BaseType) && count == field.BufferDataSize) {
        // A text longer than the field keeps a terminator inside it.
        const int32_t terminator = IsWideBaseType(field.BaseType) ? 2 : 1;
        std::memset(slot + std::max(field.BufferDataSize - terminator, 0), 0,
                    size_t(std::min(terminator, field.BufferDataSize)));
    }
}

void TRUVCursor::ReadBlobValue(TRUVVariant& value, int32_t fieldNo)
{
    int32_t tableFieldNo = 0;
    const TRUVFieldDef& field = FieldForValue(fieldNo, false, 10317, 10737, tableFieldNo);
    // Clearing first fixes the result for a missing stream or an empty BLOB: the value keeps the
    // field's type and holds no data.
    value.Clear(field.BaseType);
    // Opened outside the try block, so a failure to open does not lead to CloseBlob; once open,
    // the stream is closed on both the normal and the failing path.
    TRUVStream* stream = OpenBlob(false, fieldNo, BlobModeRead);
    try {
        const int64_t size = stream != nullptr ? stream->GetSize() : 0;
        if (size > 0) {
            const int32_t terminator = field.BaseType == BaseType::WideMemo ? 2 : 1;
            // The value gets room for a terminator the BLOB itself does not hold: 10 bytes of
            // WideMemo take 12, and the last two are zeroed after the read.
            value.SetSize(int32_t(size) + terminator);
            stream->SetPosition(0);
            ReadBufferFromStream(value.Data, int32_t(size), *stream, 10186);
            std::memset(value.Data + size, 0, size_t(terminator));
        }
    } catch (...) {
        CloseBlob(fieldNo);
        throw;
    }
    CloseBlob(fieldNo);
}

// RecordBufferSize must be set before this call. The caller owns the block and gives it back
// through FreeRecordBuffer, which also clears the caller's pointer.
uint8_t* TRUVCursor::AllocRecordBuffer() const
{
    return static_cast<uint8_t*>(MemoryManager.AllocMem(RecordBufferSize));
}

void TRUVCursor::FreeRecordBuffer(uint8_t*& buffer) const { MemoryManager.FreeAndNillMem(buffer); }

uint8_t* TRUVCursor::AllocKeyBuffer() const { return static_cast<uint8_t*>(MemoryManager.AllocMem(KeyBufferSize)); }

void TRUVCursor::InitKeyBuffer(uint8_t* buffer)
{
    // The fill covers the record ID behind the record data as well; InitRecord then runs on the
    // zeroed buffer, so this order must stay.
    std::memset(buffer, 0, size_t(KeyBufferSize));
    InitRecord(buffer, false);
}

void TRUVCursor::SetToBOF()
{
    Bof = true;
    Eof = false;
}

void TRUVCursor::SetToEOF()
{
    Bof = false;
    Eof = true;
}

// The caller owns the returned block and releases it with FreePosition.
TRUVSavedPosition* TRUVCursor::SavePosition() const
{
    auto* position = static_cast<TRUVSavedPosition*>(MemoryManager.GetMem(sizeof(TRUVSavedPosition)));
    SavePosition(*position);
    return position;
}

void TRUVCursor::SavePosition(TRUVSavedPosition& position) const
{
    position.Bytes[0] = Bof ? 1 : 0;
    position.Bytes[1] = Eof ? 1 : 0;
    // The byte order is fixed: page 258, item 5 is stored as 2, 1, 0, 0 and then 5, 0.
    // RestorePosition must read the same offsets and widths.
    StoreInt32LE(position.Bytes + 2, CurrentRecordID.PageNo);
    StoreUInt16LE(position.Bytes + 6, CurrentRecordID.PageItemNo);
}

// Moves only the flags and the record ID; no record is read, so RecordBuffer still holds what it
// held before.
void TRUVCursor::RestorePosition(const TRUVSavedPosition* position)
{
    Bof = position->Bytes[0] != 0;
    Eof = position->Bytes[1] != 0;
    CurrentRecordID.PageNo = LoadInt32LE(position->Bytes + 2);
    CurrentRecordID.PageItemNo = LoadUInt16LE(position->Bytes + 6);
}

void TRUVCursor::FreePosition(TRUVSavedPosition*& position) const
{
    if (position != nullptr)
        MemoryManager.FreeAndNillMem(position);
}

void TRUVCursor::SaveState()
{
    // Dropping the earlier snapshot first frees its position block, and keeps an old record copy
    // from surviving when RecordBuffer is null this time.
    ClearSavedState();
    if (RecordBuffer != nullptr && RecordBufferSize > 0)
        SavedRecordBuffer.assign(RecordBuffer, RecordBuffer + RecordBufferSize);
    SavedPosition = SavePosition();
}

void TRUVCursor::RestoreState()
{
    // SavedPosition marks whether a snapshot exists; an empty record copy alone cannot, since it
    // also stands for a snapshot taken without a record buffer.
    if (SavedPosition == nullptr)
        return;
    RestorePosition(SavedPosition);
    // The copy goes back only into a buffer of the same size. If RecordBuffer is null by now, or
    // the record size has changed, the position is restored and the copy is dropped.
    if (SavedRecordBuffer.empty())
        RecordBuffer = nullptr;
    else if (RecordBuffer != nullptr && RecordBufferSize == static_cast<int32_t>(SavedRecordBuffer.size()))
        std::copy(SavedRecordBuffer.begin(), SavedRecordBuffer.end(), RecordBuffer);
    ClearSavedState();
}

// May be called repeatedly or without a snapshot: FreePosition skips a null pointer and leaves
// SavedPosition null after freeing.
void TRUVCursor::ClearSavedState()
{
    FreePosition(SavedPosition);
    SavedRecordBuffer.clear();
}

}  // namespace ruv
