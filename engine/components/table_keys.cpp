// TRUVTable keys, key ranges and master-detail links.
//
// Key values are entered into the dataset's key buffers (the cursor's record
// layout followed by a small header) by assigning index fields in the
// set-key state. The lookup buffer feeds SeekKey; the range buffers become
// the cursor's range when they differ from the applied copies, so applying
// the same range twice does not move the table. A detail table keeps its
// range buffers filled from its master's current record.
#include "engine/components/table.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/core/cursor.h"
#include "engine/storage/btree_node.h"
#include "base/dataset/data_links.h"
#include "base/dataset/database_error.h"

#include <cstring>

namespace ruv {

namespace {

// Header bytes after a key buffer's data.
constexpr int32_t HeaderModified = 0;
// The flag takes one byte, while the field count is a 32-bit little-endian value in bytes 2 to 5.
// It is not aligned, so it is accessed through LoadInt32LE and StoreInt32LE.
constexpr int32_t HeaderExclusive = 1;
constexpr int32_t HeaderFieldCount = 2;

}  // namespace

// Call this before KeyBufferBytes or KeyHeader, which use handle_ unchecked. Each operation passes
// its own code, so the number tells which one was tried without a cursor.
void TRUVTable::RequireHandle(int32_t code) const
{
    if (handle_ == nullptr)
        throw ERUVException(code, "Nil pointer occured");
}

int32_t TRUVTable::KeyBufferBytes() const { return handle_->KeyBufferSize; }

// KeyBufferSize covers the record data and the header, so the header is found from the end: with a
// size of 100 and a tail of 8 it would start at byte 92.
uint8_t* TRUVTable::KeyHeader(uint8_t* buffer) const
{
    return buffer + handle_->KeyBufferSize - KeyBufferTailSize;
}

// --- index fields ---

TField* TRUVTable::IndexFieldAt(int32_t index)
{
    if (index < 0 || index >= KeyFieldCount())
        DatabaseError("Field index out of range", this);
    // The index position is turned into a field number, and the dataset's fields are searched for
    // that number, as their order need not match the index.
    const int fieldNo = KeyFieldNumbers()[size_t(index)];
    for (TField* field : Fields().Items())
        if (field->FieldNo() == fieldNo)
            return field;
    // The index uses a field the dataset has no object for. The cursor's definitions supply its
    // name for the message; field numbers start at 1 and definitions at 0.
    std::string name;
    if (handle_ != nullptr && fieldNo >= 1 && fieldNo <= handle_->FieldDefs.GetCount())
        name = handle_->FieldDefs.GetFieldDef(fieldNo - 1)->Name;
    DatabaseError("Cannot access index field '" + name + "'", this);
}

void TRUVTable::AssignIndexField(int32_t index, TField* value)
{
    TField* field = IndexFieldAt(index);
    if (value == nullptr || value->IsNull())
        field->Clear();
    else
        field->SetAsVariant(value->AsVariant());
}

// --- keys ---

void TRUVTable::BeginKeyEdit(int32_t keyIndex, bool clear)
{
    RequireHandle(10286);
    CheckBrowseMode();
    uint8_t* buffer = KeyBuffer(keyIndex);
    SetEditedKeyBuffer(buffer);
    // The copy is taken before any clearing, so cancelling the edit also brings back the values
    // that the clear removed.
    std::memcpy(KeyBuffer(kiSave), buffer, size_t(KeyBufferBytes()));
    if (clear)
        ClearKeyBuffer(buffer);
    SetState(TDataSetState::dsSetKey);
    // When the buffer is kept, an earlier edit's mark carries over, so committing without a new
    // entry does not turn a filled key into an unmodified one.
    SetModified(KeyHeader(buffer)[HeaderModified] != 0);
    DataEvent(TDataEvent::deDataSetChange);
}

void TRUVTable::EndKeyEdit(bool commit)
{
    RequireHandle(10288);
    // This event goes out while the table is still in the set-key state, before Modified() is read
    // and the buffer is kept or restored.
    DataEvent(TDataEvent::deCheckBrowseMode);
    uint8_t* buffer = EditedKeyBuffer();
    if (commit)
        KeyHeader(buffer)[HeaderModified] = Modified() ? 1 : 0;
    else
        std::memcpy(buffer, KeyBuffer(kiSave), size_t(KeyBufferBytes()));
    SetState(TDataSetState::dsBrowse);
    DataEvent(TDataEvent::deDataSetChange);
}

void TRUVTable::Post()
{
    TRUVDataSet::Post();
    // Posting in key entry writes no record of its own here; it commits the key buffer and returns
    // the table to browsing.
    if (State() == TDataSetState::dsSetKey)
        EndKeyEdit(true);
}

bool TRUVTable::KeyExclusive() const
{
    if (State() != TDataSetState::dsSetKey)
        return false;
    // The flag belongs to the buffer being edited, so the start and end of a range can differ.
    // Outside key entry the getter answers false, while the setter raises.
    return KeyHeader(EditedKeyBuffer())[HeaderExclusive] != 0;
}

void TRUVTable::SetKeyExclusive(bool value)
{
    if (State() != TDataSetState::dsSetKey)
        DatabaseError("Cannot perform this operation: the table is not in key entry mode", this);
    KeyHeader(EditedKeyBuffer())[HeaderExclusive] = value ? 1 : 0;
}

void TRUVTable::FillKeyBuffer(int32_t keyIndex, const std::vector<TVariant>& values)
{
    RequireHandle(10289);
    if (!HasCurrentIndex())
        DatabaseError("No index currently active", this);
    // Assignments to index fields reach the key buffer only in the set-key state, which this holds
    // for the length of the function.
    TempState keyState(*this, TDataSetState::dsSetKey);
    uint8_t* buffer = KeyBuffer(keyIndex);
    SetEditedKeyBuffer(buffer);
    ClearKeyBuffer(buffer);
    for (size_t i = 0; i < values.size(); ++i)
        IndexFieldAt(int32_t(i))->SetAsVariant(values[i]);
    uint8_t* header = KeyHeader(buffer);
    // The count limits the search to the leading index fields: two values on a three-field index
    // match on the first two. An empty list stores 0, which readers take as the whole key. More
    // values than key fields raise in IndexFieldAt.
    StoreInt32LE(header + HeaderFieldCount, int32_t(values.size()));
    header[HeaderModified] = Modified() ? 1 : 0;
}

bool TRUVTable::SeekKeyValues(const std::vector<TVariant>& values)
{
    CheckBrowseMode();
    FillKeyBuffer(kiLookup, values);
    return SeekKey();
}

bool TRUVTable::SeekKey()
{
    RequireHandle(10290);
    CheckBrowseMode();
    DoBeforeScroll();
    CursorPosChanged();
    uint8_t* key = KeyBuffer(kiLookup);
    const int32_t fieldCount = LoadInt32LE(KeyHeader(key) + HeaderFieldCount);
    // The cursor only borrows the lookup buffer for this call, so the pointer is reset on the
    // normal path and on the exception path alike.
    handle_->SearchKeyBuffer = key;
    handle_->SearchKeyFieldCount = fieldCount != 0 ? fieldCount : KeyFieldCount();
    bool found = false;
    try {
        found = handle_->SeekKey(sctEqual);
    } catch (...) {
        handle_->SearchKeyBuffer = nullptr;
        throw;
    }
    handle_->SearchKeyBuffer = nullptr;
    // Only a hit refetches the records and fires the after-scroll event. A miss returns false,
    // although the before-scroll event has already run.
    if (found) {
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

// --- ranges ---

bool TRUVTable::PushRangeToCursor()
{
    RequireHandle(10296);
    const size_t size = size_t(KeyBufferBytes());
    uint8_t* start = KeyBuffer(kiRangeStart);
    uint8_t* end = KeyBuffer(kiRangeEnd);
    uint8_t* appliedStart = KeyBuffer(kiCurRangeStart);
    uint8_t* appliedEnd = KeyBuffer(kiCurRangeEnd);
    // Whole buffers are compared, header included, so a change of the exclusive flag or the field
    // count alone counts as a new range. The result tells the caller whether the cursor's range
    // was set.
    if (std::memcmp(start, appliedStart, size) == 0 && std::memcmp(end, appliedEnd, size) == 0)
        return false;
    std::memcpy(appliedStart, start, size);
    std::memcpy(appliedEnd, end, size);
    // The cursor reads the applied copies, so entering the next range does
    // not change the one in force.
    auto fieldCount = [&](uint8_t* buffer) {
        const int32_t count = LoadInt32LE(KeyHeader(buffer) + HeaderFieldCount);
        return count != 0 ? count : KeyFieldCount();
    };
    // A bound that was never modified is passed as null, leaving the range without a limit on that
    // side.
    const bool hasStart = KeyHeader(appliedStart)[HeaderModified] != 0;
    const bool hasEnd = KeyHeader(appliedEnd)[HeaderModified] != 0;
    handle_->SetCursorKeyRange(hasStart ? appliedStart : nullptr, hasEnd ? appliedEnd : nullptr,
                               fieldCount(appliedStart), fieldCount(appliedEnd),
                               KeyHeader(appliedStart)[HeaderExclusive] != 0,
                               KeyHeader(appliedEnd)[HeaderExclusive] != 0);
    return true;
}

void TRUVTable::ApplyKeyRange()
{
    CheckBrowseMode();
    // The table moves to the first row only when the range really changed.
    if (PushRangeToCursor())
        First();
}

void TRUVTable::ClearKeyRange()
{
    CheckBrowseMode();
    // The cursor position is brought up to date while the range still holds. Resync then runs only
    // if DropCursorRange reports that there was a range to drop.
    UpdateCursorPos();
    if (DropCursorRange())
        Resync(0);
}

// --- master-detail ---

TDataSource* TRUVTable::MasterSource() const { return masterLink_->DataSource(); }

void TRUVTable::SetMasterSource(TDataSource* source)
{
    // The check comes before the link is touched, so a refused source leaves the present master in
    // place.
    if (IsLinkedTo(source))
        DatabaseError("Circular datalinks are not allowed", this);
    masterLink_->SetDataSource(source);
}

const std::string& TRUVTable::MasterFields() const { return masterLink_->FieldNames(); }

void TRUVTable::SetMasterFields(const std::string& value) { masterLink_->SetFieldNames(value); }

void TRUVTable::FillMasterRange(const std::vector<TField*>& masterFields)
{
    RequireHandle(10299);
    {
        TempState keyState(*this, TDataSetState::dsSetKey);
        uint8_t* start = KeyBuffer(kiRangeStart);
        SetEditedKeyBuffer(start);
        ClearKeyBuffer(start);
        // The mark is set by hand, since PushRangeToCursor would otherwise treat the bound as
        // absent and show every detail row.
        KeyHeader(start)[HeaderModified] = 1;
        for (size_t i = 0; i < masterFields.size(); ++i) {
            const TField* master = masterFields[i];
            TField* key = IndexFieldAt(int32_t(i));
            // A null master value clears the key field, and large integers are handed over in
            // their own type instead of through a variant.
            if (master->IsNull())
                key->Clear();
            else if (master->DataType() == ftLargeint)
                key->SetAsLargeInt(master->AsLargeInt());
            else
                key->SetAsVariant(master->AsVariant());
        }
        StoreInt32LE(KeyHeader(start) + HeaderFieldCount, int32_t(masterFields.size()));
    }
    // Both bounds become identical, header included, so the range selects equality: a master value
    // of 7 leaves the detail rows whose key is 7. The copy must follow the storing of the field
    // count.
    std::memcpy(KeyBuffer(kiRangeEnd), KeyBuffer(kiRangeStart), size_t(KeyBufferBytes()));
}

void TRUVTable::ApplyMasterRange()
{
    if (!masterLink_->Active() || masterLink_->Fields().empty())
        return;
    FillMasterRange(masterLink_->Fields());
    // The range is set without a move to the first row, unlike in MasterRecordChanged.
    PushRangeToCursor();
}

void TRUVTable::MasterRecordChanged()
{
    // Browse mode is checked before the range buffers are overwritten. If the master moves to a
    // record with the same key values, the buffers match the applied ones and the detail keeps its
    // position.
    CheckBrowseMode();
    FillMasterRange(masterLink_->Fields());
    ApplyKeyRange();
}

void TRUVTable::MasterLinkDisabled() { ClearKeyRange(); }

void TRUVTable::DoOnNewRecord()
{
    // A new detail record starts with its master's key values, so with a master key of 7 it falls
    // inside the current range. The inherited step runs last and finds those fields already
    // filled.
    if (masterLink_->Active() && !masterLink_->Fields().empty()) {
        const std::vector<TField*>& masterFields = masterLink_->Fields();
        for (size_t i = 0; i < masterFields.size(); ++i)
            AssignIndexField(int32_t(i), masterFields[i]);
    }
    TRUVDataSet::DoOnNewRecord();
}

}  // namespace ruv
