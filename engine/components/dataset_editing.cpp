// TRUVDataSet: insert, edit, cancel, post, add and delete inside the bound
// database's record events; the filter (text and OnFilterRecord, both run
// by the cursor); FindRecord, Locate and Lookup.
#include "engine/components/dataset.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/components/database.h"
#include "engine/core/cursor.h"
#include "base/dataset/database_error.h"

#include <cstring>
#include <memory>

namespace ruv {

namespace {

// Empties the event arrays when it leaves scope, unless disarmed.
class ClearValuesAtEnd {
public:
    // Either pointer may be null, and that array is then left alone. Callers use this to switch
    // the clearing off when no handler is assigned. The arrays must outlive the guard, since it
    // keeps only their addresses.
    ClearValuesAtEnd(std::vector<TRUVVariant>* first, std::vector<TRUVVariant>* second)
        : first_(first), second_(second)
    {
    }
    ~ClearValuesAtEnd()
    {
        if (first_ != nullptr)
            first_->clear();
        if (second_ != nullptr)
            second_->clear();
    }
    // Not copyable: a copy going out of scope early would empty the arrays while the event code
    // still needs them.
    ClearValuesAtEnd(const ClearValuesAtEnd&) = delete;
    ClearValuesAtEnd& operator=(const ClearValuesAtEnd&) = delete;

private:
    std::vector<TRUVVariant>* first_;
    std::vector<TRUVVariant>* second_;
};

}  // namespace

// --- record events ---

bool TRUVDataSet::HasInsertHandler() const
{
    // One handler of the pair is enough, because the Before and After events both receive the
    // record's values.
    return database_ != nullptr && (database_->BeforeInsertRecord || database_->AfterInsertRecord);
}

bool TRUVDataSet::HasUpdateHandler() const
{
    return database_ != nullptr && (database_->BeforeUpdateRecord || database_->AfterUpdateRecord);
}

bool TRUVDataSet::HasDeleteHandler() const
{
    return database_ != nullptr && (database_->BeforeDeleteRecord || database_->AfterDeleteRecord);
}

std::string TRUVDataSet::EventTableName() const { return handle_ != nullptr ? handle_->TableName : "Unknown table"; }

// Needs a cursor, so callers run CheckHandle first. The values come from the buffer of the current
// state, so the same call gives old values when an edit begins and new ones when it is posted.
void TRUVDataSet::ReadRecordValues(std::vector<TRUVVariant>& values)
{
    // Reset with each read, so that after a post the flag tells whether the values just read are
    // out of date and must be read again.
    fieldsChanged_ = false;
    const int32_t count = handle_->FieldDefs.GetCount();
    // A fresh array replaces the old one, so no value of an earlier record survives. Index i
    // follows the visible field order, not the table field numbers.
    values = std::vector<TRUVVariant>(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        ReadFieldVariant(values[size_t(i)], i, false, true);
}

void TRUVDataSet::FreeOldRecordBuffer()
{
    if (oldRecordBuffer_ != nullptr && handle_ != nullptr) {
        // The cursor may still point at this buffer from a post. That pointer is cleared before
        // the buffer is freed, or the cursor would keep a dangling address.
        if (handle_->OldRecordBuffer == oldRecordBuffer_)
            handle_->OldRecordBuffer = nullptr;
        handle_->FreeRecordBuffer(oldRecordBuffer_);
    }
}

// --- editing ---

void TRUVDataSet::InternalInsert()
{
    // A read-only dataset returns here without an error; posting is where it raises 10032.
    if (readOnly_)
        return;
    CheckHandle(10055);
    // The cursor works directly in the dataset's active buffer, so it must be given the buffer
    // before it begins the insert.
    handle_->RecordBuffer = ActiveBuffer();
    handle_->BeginInsert();
}

void TRUVDataSet::InternalEdit()
{
    if (readOnly_)
        return;
    CheckHandle(10065);
    if (ActiveBuffer() == nullptr)
        throw ERUVException(10067, "Nil pointer occured");
    handle_->RecordBuffer = ActiveBuffer();
    // The ID is taken from the buffer's bookmark area, so the edit applies to the record shown,
    // whichever record the cursor read last.
    handle_->CurrentRecordID = RecordIDOf(ActiveBuffer());
    try {
        handle_->BeginEdit();  // locks the record
    } catch (const std::exception& e) {
        DatabaseError(std::string("Error editing record: ") + e.what());
    }
    if (handle_->ErrorCode == 0) {
        // The copy is made before any field can be changed and is what InternalPost later hands to
        // the cursor as the old record. A buffer still held from before is reused.
        if (oldRecordBuffer_ == nullptr)
            oldRecordBuffer_ = handle_->AllocRecordBuffer();
        std::memcpy(oldRecordBuffer_, ActiveBuffer(), size_t(GetRecordSize()));
        if (HasUpdateHandler())
            ReadRecordValues(oldFieldValues_);
        return;
    }
    if (handle_->ErrorCode == -9)
        DatabaseError("Cannot update record in temporary mode");
}

void TRUVDataSet::InternalCancel()
{
    CheckHandle(10066);
    if (State() == TDataSetState::dsEdit && HasUpdateHandler())
        oldFieldValues_.clear();
    // The old copy goes first, while the cursor is there to free it; then the cursor gets the
    // current buffer and is told whether an insert or an edit is being dropped.
    FreeOldRecordBuffer();
    handle_->RecordBuffer = CurrentStateBuffer();
    handle_->CancelRecord(State() == TDataSetState::dsInsert);
}

// The order is fixed: checks, new values, Before event, cursor post, After event. A refusal at one
// step raises, so the later steps do not run.
void TRUVDataSet::InternalPost()
{
    TDataSet::InternalPost();  // required fields
    if (!Active())
        throw ERUVException(10029, "Dataset is not opened");
    const bool insert = State() == TDataSetState::dsInsert;
    if (!insert && State() != TDataSetState::dsEdit)
        throw ERUVException(10030, "Dataset is not in insert or edit mode");
    if (readOnly_)
        throw ERUVException(10032, "Dataset is in read only mode");
    CheckHandle(10048);
    handle_->RecordBuffer = CurrentStateBuffer();
    if (!insert) {
        // Only an update has an earlier record: the cursor gets the copy made by InternalEdit and
        // the ID of the record to overwrite.
        handle_->OldRecordBuffer = oldRecordBuffer_;
        handle_->CurrentRecordID = RecordIDOf(ActiveBuffer());
    }
    const bool handler = insert ? HasInsertHandler() : HasUpdateHandler();
    // The new values go in every case; the old ones stay while the edit
    // goes on after a failed post, so that a second post reports them too.
    ClearValuesAtEnd clearNew(handler ? &newFieldValues_ : nullptr, nullptr);
    if (handler)
        ReadRecordValues(newFieldValues_);
    const std::string table = EventTableName();
    // A true result from the Before handler blocks the record. This happens ahead of PostRecord,
    // so nothing has been stored by then.
    if (insert && database_ != nullptr && database_->BeforeInsertRecord &&
        database_->DoBeforeInsertRecord(RecordEventSender, table, newFieldValues_))
        DatabaseError("Insert record is blocked by database event");
    if (!insert && database_ != nullptr && database_->BeforeUpdateRecord &&
        database_->DoBeforeUpdateRecord(RecordEventSender, table, oldFieldValues_, newFieldValues_))
        DatabaseError("Update record is blocked by database event");
    try {
        handle_->PostRecord(insert);
    } catch (const std::exception& e) {
        DatabaseError((insert ? "Error inserting record: " : "Error updating record: ") + std::string(e.what()));
    }
    // Freed only after success. When the post fails, the edit goes on and the next attempt needs
    // the same old record.
    if (!insert && handle_->ErrorCode == 0)
        FreeOldRecordBuffer();
    if (handle_->ErrorCode != 0)
        DatabaseError(handle_->ErrorText);
    justPosted_ = true;
    // Created only once the cursor has accepted the record; any earlier, a failed post would lose
    // the old values. It also clears them when the After handler raises.
    ClearValuesAtEnd clearOld(!insert && handler ? &oldFieldValues_ : nullptr, nullptr);
    if (insert && database_ != nullptr && database_->AfterInsertRecord) {
        // The After handler must see what was stored, so the values are read again if fields
        // changed since the first read.
        if (fieldsChanged_)
            ReadRecordValues(newFieldValues_);
        database_->DoAfterInsertRecord(RecordEventSender, table, newFieldValues_);
    } else if (!insert && database_ != nullptr && database_->AfterUpdateRecord) {
        if (fieldsChanged_)
            ReadRecordValues(newFieldValues_);
        database_->DoAfterUpdateRecord(RecordEventSender, table, oldFieldValues_, newFieldValues_);
    }
}

// Posts the caller's buffer as a new record. The append flag is ignored.
void TRUVDataSet::InternalAddRecord(TRecordBuffer buffer, bool)
{
    if (!Active())
        throw ERUVException(10075, "Dataset is not opened");
    if (State() != TDataSetState::dsInsert)
        throw ERUVException(10076, "Dataset is not in insert or edit mode");
    if (readOnly_)
        throw ERUVException(10077, "Dataset is in read only mode");
    CheckHandle(10078);
    handle_->RecordBuffer = buffer;
    const bool handler = HasInsertHandler();
    ClearValuesAtEnd clearNew(&newFieldValues_, nullptr);
    if (handler)
        ReadRecordValues(newFieldValues_);
    const std::string table = EventTableName();
    if (database_ != nullptr && database_->BeforeInsertRecord && database_->DoBeforeInsertRecord(RecordEventSender, table, newFieldValues_))
        DatabaseError("Insert record is blocked by database event");
    // Set again so that the post takes the caller's buffer, whatever the value reads and the
    // Before handler did in between.
    handle_->RecordBuffer = buffer;
    handle_->PostRecord(true);
    if (handle_->ErrorCode == -1)
        DatabaseError("Error adding record");
    // Every other refusal (a constraint, a unique key) is reported too:
    // passing it over would report a record that was never added.
    if (handle_->ErrorCode != 0)
        DatabaseError(handle_->ErrorText.empty() ? "Error adding record" : handle_->ErrorText);
    justPosted_ = true;
    if (database_ != nullptr && database_->AfterInsertRecord) {
        if (fieldsChanged_)
            ReadRecordValues(newFieldValues_);
        database_->DoAfterInsertRecord(RecordEventSender, table, newFieldValues_);
    }
}

void TRUVDataSet::InternalDelete()
{
    if (!Active())
        throw ERUVException(10068, "Dataset is not opened");
    if (readOnly_)
        throw ERUVException(10069, "Dataset is in read only mode");
    CheckHandle(10070);
    if (ActiveBuffer() == nullptr)
        throw ERUVException(10071, "Nil pointer occured");
    // An edit under way is cancelled first. This clears its old values and frees its record copy
    // before the array is filled again for the delete events.
    if (State() == TDataSetState::dsEdit)
        InternalCancel();
    const bool handler = HasDeleteHandler();
    ClearValuesAtEnd clearOld(handler ? &oldFieldValues_ : nullptr, nullptr);
    if (handler)
        ReadRecordValues(oldFieldValues_);
    const std::string table = EventTableName();
    if (database_ != nullptr && database_->BeforeDeleteRecord && database_->DoBeforeDeleteRecord(RecordEventSender, table, oldFieldValues_))
        DatabaseError("Delete record is blocked by database event");
    handle_->RecordBuffer = ActiveBuffer();
    handle_->CurrentRecordID = RecordIDOf(ActiveBuffer());
    // The end flags are reset so that their state after the delete does not stem from an earlier
    // read.
    handle_->Bof = false;
    handle_->Eof = false;
    try {
        handle_->DeleteRecord();
    } catch (const std::exception& e) {
        DatabaseError(std::string("Error deleting record: ") + e.what());
    }
    // The error cases have no break because DatabaseError raises: code -5, for example, leaves
    // with the "modified by other process" message and never reaches -7. The After handler gets
    // the values read before the delete, as the record is gone by now.
    switch (handle_->ErrorCode) {
    case 0:
        positionChanged_ = true;
        if (database_ != nullptr && database_->AfterDeleteRecord)
            database_->DoAfterDeleteRecord(RecordEventSender, table, oldFieldValues_);
        break;
    case -10:
        DatabaseError("Cannot delete record in temporary mode");
    case -3:
        DatabaseError("Error deleting record: " + handle_->ErrorText);
    case -5:
        DatabaseError("Error deleting record - record was modified by other process");
    case -7:
        DatabaseError("Error deleting record - record was deleted by other process");
    default:
        break;
    }
}

// --- filters ---

void TRUVDataSet::ApplyCursorFilter()
{
    // Text and callback are set independently, and an unused one is cleared so that nothing from
    // an earlier filter stays in force. The record set is invalidated last, when both are in
    // place.
    CheckHandle(10269);
    if (!Filter().empty())
        handle_->SetFilter(Filter(), (FilterOptions() & foCaseInsensitive) != 0,
                           (FilterOptions() & foNoPartialCompare) != 0);
    else
        handle_->ClearFilter();
    // The callback captures this dataset, so it must not stay in a cursor that outlives it.
    if (OnFilterRecord())
        handle_->OnFilterRecord = [this](TRUVCursor& cursor) { return FilterAccepts(cursor.RecordBuffer); };
    else
        handle_->OnFilterRecord = nullptr;
    handle_->InvalidateRecordSet();
}

void TRUVDataSet::RemoveCursorFilter()
{
    // Only the cursor's side is cleared. The dataset keeps its text, options and handler, so
    // ApplyCursorFilter can put them back later.
    CheckHandle(10270);
    handle_->OnFilterRecord = nullptr;
    handle_->ClearFilter();
}

void TRUVDataSet::ChangeFilter(const std::string& text, TFilterOptions options)
{
    bool changed = false;
    if (Active()) {
        CheckHandle(10266);
        CheckBrowseMode();
        // Compared before the base setters below overwrite the old text and options. Setting the
        // same text again therefore skips ApplyCursorFilter and only goes to the first record.
        changed = text != Filter() || options != FilterOptions();
    }
    TDataSet::SetFilterText(text);
    TDataSet::SetFilterOptions(options);
    if (Active() && Filtered()) {
        if (changed)
            ApplyCursorFilter();
        First();
    }
}

void TRUVDataSet::SetFilterText(const std::string& text) { ChangeFilter(text, FilterOptions()); }

void TRUVDataSet::SetFilterOptions(TFilterOptions options) { ChangeFilter(Filter(), options); }

void TRUVDataSet::SetFiltered(bool value)
{
    if (!Active()) {
        TDataSet::SetFiltered(value);
        return;
    }
    CheckHandle(10267);
    CheckBrowseMode();
    // The cursor is changed before the flag, so if it refuses the filter, Filtered keeps its old
    // value.
    if (value != Filtered()) {
        if (value)
            ApplyCursorFilter();
        else
            RemoveCursorFilter();
        TDataSet::SetFiltered(value);
    }
    First();
}

void TRUVDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    if (!Active()) {
        TDataSet::SetOnFilterRecord(std::move(handler));
        return;
    }
    CheckHandle(10275);
    CheckBrowseMode();
    // Handlers cannot be compared with each other, only tested for presence. The new one is stored
    // before ApplyCursorFilter runs, because that method reads it from the base.
    const bool had = static_cast<bool>(OnFilterRecord());
    TDataSet::SetOnFilterRecord(std::move(handler));
    if (had != static_cast<bool>(OnFilterRecord())) {
        if (Filtered())
            ApplyCursorFilter();
        else
            RemoveCursorFilter();
    } else if (Filtered()) {
        // Another handler: the records it accepts are chosen afresh.
        handle_->InvalidateRecordSet();
    }
    if (Filtered())
        First();
}

// --- searches ---

bool TRUVDataSet::FindRecord(bool restart, bool goForward)
{
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    CheckHandle(10268);
    // The cursor is first moved to the active record, the starting point when restart is false;
    // only then is the position declared changed.
    UpdateCursorPos();
    CursorPosChanged();
    const bool activated = !Filtered();
    uint8_t* saved = handle_->RecordBuffer;
    uint8_t* buffer = nullptr;
    bool found = false;
    try {
        if (activated) {
            // The base setter is called directly: this class's SetFiltered would also call First
            // and lose the starting position.
            TDataSet::SetFiltered(true);
            ApplyCursorFilter();
        }
        buffer = handle_->AllocRecordBuffer();
        // With restart, a forward search yields the first accepted record and a backward one the
        // last. Without it, they yield the nearest accepted record after or before the current
        // one.
        if (goForward) {
            if (restart)
                InternalFirst();
            found = GetRecord(buffer, TGetMode::gmNext, false) == TGetResult::grOK;
        } else {
            if (restart)
                InternalLast();
            found = GetRecord(buffer, TGetMode::gmPrior, false) == TGetResult::grOK;
        }
    } catch (...) {
        // Undoes the same things as the normal path below. The buffer is still null if applying
        // the filter or allocating raised.
        handle_->RecordBuffer = saved;
        if (buffer != nullptr)
            handle_->FreeRecordBuffer(buffer);
        if (activated) {
            RemoveCursorFilter();
            TDataSet::SetFiltered(false);
        }
        throw;
    }
    handle_->RecordBuffer = saved;
    handle_->FreeRecordBuffer(buffer);
    // The temporary filter is gone before Resync, so the found record is shown among its
    // unfiltered neighbours.
    if (activated) {
        RemoveCursorFilter();
        TDataSet::SetFiltered(false);
    }
    if (found) {
        Resync(rmExact | rmCenter);
        SetFound(true);
        DoAfterScroll();
    }
    return found;
}

bool TRUVDataSet::FindByValues(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options)
{
    CheckHandle(10271);
    CheckBrowseMode();
    CursorPosChanged();
    const std::vector<std::string> names = SplitFieldNames(keyFields);
    // A single field takes keyValues whole; with two names, the first two array items are their
    // values, in that order.
    const std::vector<TVariant> items =
        names.size() == 1 ? std::vector<TVariant>{keyValues} : keyValues.Items();
    std::vector<std::unique_ptr<TRUVVariant>> values;
    std::vector<TRUVVariant*> pointers;
    for (const TVariant& item : items) {
        values.push_back(std::make_unique<TRUVVariant>());
        // A clear item keeps its newly made, unassigned value. The raw pointers borrow from the
        // values array, which must live until the cursor's Locate returns.
        if (!item.IsClear())
            values.back()->SetAsVariant(item);
        pointers.push_back(values.back().get());
    }
    // Allocated once and kept after the search, because Lookup reads the found record from it.
    if (searchBuffer_ == nullptr)
        searchBuffer_ = handle_->AllocRecordBuffer();
    TRecordBuffer savedFilterBuffer = FilterBuffer();
    // In the filter state CurrentStateBuffer returns the filter buffer, so fields read during the
    // search come from the candidate record. The previous buffer is put back on both ways out.
    SetFilterBuffer(searchBuffer_);
    TempState filtering(*this, TDataSetState::dsFilter);
    handle_->RecordBuffer = searchBuffer_;
    bool found = false;
    try {
        found = handle_->Locate(names, pointers, options);
    } catch (...) {
        SetFilterBuffer(savedFilterBuffer);
        throw;
    }
    SetFilterBuffer(savedFilterBuffer);
    return found;
}

bool TRUVDataSet::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options)
{
    DoBeforeScroll();
    const bool found = FindByValues(keyFields, keyValues, options);
    // Only a hit moves the dataset's view; after a miss the buffers stay as they were, though the
    // before-scroll event has already gone out.
    if (found) {
        Resync(rmExact | rmCenter);
        DoAfterScroll();
    }
    return found;
}

TVariant TRUVDataSet::Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields)
{
    TVariant result = TVariant::Null();
    if (!FindByValues(keyFields, keyValues, 0))
        return result;
    // Entered after the search, which has to start from browse mode. Calculated fields are worked
    // out in the search buffer, so they can be asked for as results, and the dataset's own view is
    // not resynchronised.
    TempState calculating(*this, TDataSetState::dsCalcFields);
    CalculateFields(searchBuffer_);
    result = FieldValues(resultFields);
    return result;
}

}  // namespace ruv
