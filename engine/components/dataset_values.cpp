// TRUVDataSet: whole-row values for the record events and the SQL layer,
// wide memo text, BLOB streams, bulk update and delete, projections, the
// extra filter expression and the current record ID.
#include "engine/components/dataset.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/components/blob_stream.h"
#include "engine/core/cursor.h"
#include "base/dataset/database_error.h"

#include <climits>
#include <cstring>

namespace ruv {

namespace {

// The visible field showing the field fieldIndex names (a table field
// number when byTableFieldNo); -1 when none does.
int32_t VisibleFieldIndex(const TRUVCursor& cursor, int32_t fieldIndex, bool byTableFieldNo)
{
    // A visible field number is already the answer once it is in range. A table field number has
    // to be searched for among the visible fields; if a field were shown twice, the first would be
    // taken.
    if (!byTableFieldNo)
        return fieldIndex >= 0 && fieldIndex < cursor.FieldDefs.GetCount() ? fieldIndex : -1;
    for (int32_t i = 0; i < cursor.FieldDefs.GetCount(); ++i)
        if (cursor.FieldDefs.GetFieldDef(i)->TableFieldNo == fieldIndex)
            return i;
    return -1;
}

// With byTableFieldNo the full table definitions are consulted, so a BLOB that the projection
// hides is still recognised as one. A number out of range gives false, and callers then pass it on
// to the cursor.
bool IsBlobField(const TRUVCursor& cursor, int32_t fieldIndex, bool byTableFieldNo)
{
    const TRUVFieldDefs& defs = byTableFieldNo ? cursor.TableFieldDefs : cursor.FieldDefs;
    return fieldIndex >= 0 && fieldIndex < defs.GetCount() &&
           IsBLOBAdvancedType(defs.GetFieldDef(fieldIndex)->AdvancedType);
}

// The data field object bound to visible field visibleIndex, or nullptr.
TField* DataFieldAt(TDataSet& dataSet, int32_t visibleIndex)
{
    // FieldNo counts from 1 and the visible index from 0, so index 2 matches the field whose
    // FieldNo is 3.
    for (TField* field : dataSet.Fields().Items())
        if (field->FieldNo() == visibleIndex + 1)
            return field;
    return nullptr;
}

}  // namespace

// --- whole-row values ---

void TRUVDataSet::ReadFieldVariant(TRUVVariant& value, int32_t fieldIndex, bool byTableFieldNo, bool copyData)
{
    CheckHandle(10315);
    // The cursor works on whatever RecordBuffer points to, so it is first set to the buffer that
    // fits the dataset's present state.
    handle_->RecordBuffer = CurrentStateBuffer();
    const int32_t visible = VisibleFieldIndex(*handle_, fieldIndex, byTableFieldNo);
    TField* field = visible >= 0 ? DataFieldAt(*this, visible) : nullptr;
    if (!IsBlobField(*handle_, fieldIndex, byTableFieldNo) || field == nullptr) {
        // Without a field object the cursor reads the BLOB itself (and a
        // BLOB the projection hides raises there).
        handle_->GetFieldValue(value, fieldIndex, copyData, byTableFieldNo);
        return;
    }
    const TRUVFieldDef& def = *handle_->FieldDefs.GetFieldDef(visible);
    value.Clear(def.BaseType);
    TRUVBlobStream stream(field, TBlobStreamMode::bmRead);
    const int64_t size = stream.Size();
    // An empty BLOB leaves the value as Clear set it, with the field's base type and no data.
    if (size <= 0)
        return;
    // The limit leaves room for the two bytes of a wide terminator, so the sum passed to SetSize
    // cannot overflow 32 bits.
    if (size > INT32_MAX - 2)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    // A memo's text keeps a terminator, which the stored value may lack.
    const int32_t terminator = def.BaseType == BaseType::WideMemo ? 2 : (def.BaseType == BaseType::Memo ? 1 : 0);
    value.SetSize(int32_t(size) + terminator);
    stream.Seek(0, TSeekOrigin::soBeginning);
    if (stream.Read(value.Data, size) != size)
        throw ERUVException(10186, "Error reading BLOB value");
    bool terminated = terminator == 0;
    // Looks for zero bytes at the end of the stored data. The size test keeps the index from going
    // below 0 for a wide memo of a single byte, which counts as unterminated.
    if (!terminated && size >= terminator) {
        terminated = true;
        for (int32_t i = 1; i <= terminator; ++i)
            terminated = terminated && value.Data[size - i] == 0;
    }
    // A stored terminator is already part of size: a wide memo of 6 bytes ending in two zeros gets
    // a block of 8 but a DataSize of 6. A memo of 2 bytes without one gets a block of 3, whose
    // last byte is zeroed below.
    if (terminated)
        value.DataSize = int32_t(size);  // the block keeps its spare bytes unused
    else
        std::memset(value.Data + size, 0, size_t(terminator));
}

void TRUVDataSet::WriteFieldVariant(const TRUVVariant& value, int32_t fieldIndex, bool byTableFieldNo)
{
    CheckHandle(10316);
    handle_->RecordBuffer = CurrentStateBuffer();
    // A null goes through the cursor even for a BLOB, so clearing one needs no field object.
    // Writing BLOB data does need one and raises 10316 without it, whereas ReadFieldVariant can
    // fall back on the cursor.
    if (!IsBlobField(*handle_, fieldIndex, byTableFieldNo) || value.IsNull()) {
        handle_->SetFieldValue(value, fieldIndex, nullptr, byTableFieldNo);
        return;
    }
    const int32_t visible = VisibleFieldIndex(*handle_, fieldIndex, byTableFieldNo);
    TField* field = visible >= 0 ? DataFieldAt(*this, visible) : nullptr;
    if (field == nullptr)
        throw ERUVException::Fmt(10316, "No field object shows BLOB field %d", static_cast<int>(fieldIndex));
    TRUVBlobStream stream(field, TBlobStreamMode::bmWrite);
    if (stream.Write(value.Data, value.DataSize) != value.DataSize)
        throw ERUVException(10185, "Error writing BLOB value");
}

// --- wide memo text ---

bool TRUVDataSet::IsWideMemoField(const TField* field)
{
    if (handle_ == nullptr)
        throw ERUVException(11233, "Nil pointer occured");
    // A field that is not bound to a column, with FieldNo 0 for example, gives index -1 and raises
    // 11234 instead of answering false.
    const int32_t index = field->FieldNo() - 1;
    if (index < 0 || index >= handle_->FieldDefs.GetCount())
        throw ERUVException::Fmt(11234, "Invalid field number - FieldNo = %d, FieldCount = %d",
                                 static_cast<int>(field->FieldNo()), static_cast<int>(handle_->FieldDefs.GetCount()));
    return handle_->FieldDefs.GetFieldDef(index)->AdvancedType == AdvancedType::WideMemo;
}

namespace {

// Guards both text methods. It raises for a field of another type, and the errors of
// IsWideMemoField for a missing cursor or a bad field number pass through.
void RequireWideMemo(TRUVDataSet& dataSet, TField* field)
{
    if (!dataSet.IsWideMemoField(field))
        DatabaseError("Field " + field->FieldName() + " is not a wide memo field");
}

}  // namespace

std::u16string TRUVDataSet::GetWideMemoText(TField* field)
{
    RequireWideMemo(*this, field);
    const std::vector<uint8_t> bytes = CreateBlobStream(field, TBlobStreamMode::bmRead)->ReadAll();
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Puts each UTF-16 unit together from its low byte and then its high byte: 2D 4E gives 0x4E2D.
    // Reading ends at the first zero unit, so the terminator is left out, and a single odd byte at
    // the end is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

void TRUVDataSet::SetWideMemoText(TField* field, const std::u16string& text)
{
    RequireWideMemo(*this, field);
    // Empty text clears the field instead of storing a lone terminator.
    if (text.empty()) {
        field->Clear();
        return;
    }
    // The two extra bytes stay zero and form the terminator, so three units take 8 bytes. Writing
    // the low byte first matches GetWideMemoText on any machine.
    std::vector<uint8_t> bytes(text.size() * 2 + 2, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    CreateBlobStream(field, TBlobStreamMode::bmWrite)->WriteAll(bytes);
}

// --- BLOB streams ---

std::unique_ptr<TStream> TRUVDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode)
{
    if (mode != TBlobStreamMode::bmRead && readOnly_)
        throw ERUVException(10107, "Dataset is in read only mode");
    // The stream is made before the change is recorded, so an exception from its constructor
    // leaves fieldsChanged_ as it was.
    auto stream = std::make_unique<TRUVBlobStream>(field, mode);
    if (mode != TBlobStreamMode::bmRead)
        fieldsChanged_ = true;
    return stream;
}

TRUVStream* TRUVDataSet::OpenBlobHandle(TField* field, TBlobStreamMode mode)
{
    CheckHandle(10108);
    const bool insert = State() == TDataSetState::dsInsert;
    // Reading is allowed in any state, but writing requires a record that is being edited or
    // inserted.
    if (mode != TBlobStreamMode::bmRead && !insert && State() != TDataSetState::dsEdit)
        throw ERUVException(10111, "Dataset not in edit or insert mode");
    const uint8_t cursorMode = mode == TBlobStreamMode::bmRead    ? BlobModeRead
                               : mode == TBlobStreamMode::bmWrite ? BlobModeWrite
                                                                  : BlobModeReadWrite;
    TRecordBuffer buffer = CurrentStateBuffer();
    handle_->RecordBuffer = buffer;
    // Without a buffer there is no record to take an ID from, so the cursor opens the BLOB as it
    // does for an insert.
    if (buffer == nullptr)
        return handle_->OpenBlob(true, field->FieldNo() - 1, cursorMode);
    // The cursor may last have stood on another record; the ID from the buffer ties the BLOB to
    // the record the dataset shows.
    handle_->CurrentRecordID = RecordIDOf(buffer);
    return handle_->OpenBlob(insert, field->FieldNo() - 1, cursorMode);
}

void TRUVDataSet::CloseBlob(TField* field)
{
    CheckHandle(10108);
    // While the dataset closes, its cursor frees its own streams.
    if (!Active())
        return;
    TRecordBuffer buffer = CurrentStateBuffer();
    // Without a buffer the cursor keeps the one it has, unlike OpenBlobHandle, which passes the
    // null on.
    if (buffer != nullptr)
        handle_->RecordBuffer = buffer;
    handle_->CloseBlob(field->FieldNo() - 1);
}

void TRUVDataSet::BlobFieldChanged(TField* field)
{
    if (!Active())
        return;
    fieldsChanged_ = true;
    DataEvent(TDataEvent::deFieldChange, field);
}

// --- bulk work ---

void TRUVDataSet::BeginBatchUpdate()
{
    // Neither batch method counts calls here, so pairing each begin with an end is left to the
    // caller.
    CheckActive("begin a batch update");
    CheckHandle(11304);
    handle_->BeginBatchUpdate();
}

void TRUVDataSet::EndBatchUpdate()
{
    CheckActive("end a batch update");
    CheckHandle(11304);
    handle_->EndBatchUpdate();
}

int64_t TRUVDataSet::BatchDelete()
{
    if (!Active())
        throw ERUVException(11304, "Dataset is not opened");
    if (readOnly_)
        throw ERUVException(11305, "Dataset is in read only mode");
    CheckHandle(11306);
    First();
    TRecordBuffer buffer = CurrentStateBuffer();
    if (buffer == nullptr)
        return 0;  // nothing passes the filter
    handle_->RecordBuffer = buffer;
    // Counted before the deletion, since afterwards the records would no longer be there to count.
    const int64_t count = handle_->GetRecordCount();
    handle_->DeleteAllRecords();
    // The buffers still show the records that are gone.
    handle_->InvalidateRecordSet();
    First();
    return count;
}

// Follows the same path as BatchDelete: go to the first record, work through the cursor, drop the
// outdated buffers and read again. When no record passes the filter it returns without looking at
// the names or values.
void TRUVDataSet::BatchUpdate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values)
{
    if (!Active())
        throw ERUVException(11463, "Dataset is not opened");
    if (readOnly_)
        throw ERUVException(11464, "Dataset is in read only mode");
    CheckHandle(11465);
    First();
    TRecordBuffer buffer = CurrentStateBuffer();
    if (buffer == nullptr)
        return;
    handle_->RecordBuffer = buffer;
    handle_->UpdateAllRecords(fieldNames, values, false);
    handle_->InvalidateRecordSet();
    First();
}

// --- projection, extra filter, record ID ---

TRUVDataSet& TRUVDataSet::SetProjection(const std::vector<std::string>& fieldNames,
                                        const std::vector<std::string>& newNames)
{
    CheckHandle(10320);
    TRUVCursor* cursor = handle_;
    // The read plans go before the projection changes the fields they were made for.
    DropReadPlans();
    cursor->SetProjection(fieldNames, newNames);
    cursor->KeepFieldDefs = true;
    // Close and Open below rebuild the dataset's fields around this same cursor. KeptHandle and
    // the flag mark it as the one to carry across, and KeepFieldDefs protects the projected
    // definitions meanwhile.
    KeptHandle = cursor;
    reopeningKeptHandle_ = true;
    try {
        Close();
        Open();
    } catch (...) {
        reopeningKeptHandle_ = false;
        KeptHandle = nullptr;
        cursor->KeepFieldDefs = false;
        // If the dataset still holds the cursor it remains the owner. Otherwise the cursor is
        // closed and deleted here, and an error from its Close is swallowed so that the caller
        // sees the original exception.
        if (handle_ != cursor) {
            // Nobody holds the cursor any more.
            try {
                cursor->Close();
            } catch (...) {
            }
            delete cursor;
        }
        throw;
    }
    reopeningKeptHandle_ = false;
    cursor->KeepFieldDefs = false;
    KeptHandle = nullptr;
    // Set after the reopening has succeeded, so a failed attempt leaves the previous setting.
    projectionActive_ = true;
    return *this;
}

void TRUVDataSet::SetFilterExpression(TRUVExpression* expression)
{
    CheckHandle(10300);
    handle_->SetExpressionFilter(expression);
    // The records it passes are chosen afresh.
    handle_->InvalidateRecordSet();
}

TRUVRecordID TRUVDataSet::GetCurrentRecordID()
{
    CheckHandle(11352);
    // This is the ID the cursor holds, not one taken from the dataset's current buffer;
    // OpenBlobHandle, for instance, also sets it.
    return handle_->CurrentRecordID;
}

}  // namespace ruv
