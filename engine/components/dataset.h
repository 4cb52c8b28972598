// TRUVDataSet: the engine's dataset on the plain-C++ dataset layer
// (base/dataset/dataset.h). It drives one engine cursor (engine/core/
// cursor.h) and shows its records to data-aware code; TRUVTable (table.h)
// and the query component build on it and it is never used on its own.
//
// Buffers are the cursor's own layout, since the cursor reads and writes
// them. With D the size of the record data:
//   record buffer  [0, D) field data in stored forms, [D, D+6) the record ID
//                  (int32, then int16; the bookmark), D+6 the bookmark flag,
//                  from D+7 the calculated fields (a has-value byte, then the
//                  value in client form, at each field's offset);
//   key buffer     [0, D) key data, then a 6-byte header: "modified",
//                  "exclusive", int32 field count (0: all index fields).
// A bookmark is 7 bytes, the record ID in the first six; bookmarks compare
// by record number.
//
// Editing runs inside the database's record events (TRUVDatabase's Before and
// After handlers for insert, update and delete), which receive the record's
// fields as whole-row values (ReadFieldVariant). Filters (a filter text and
// OnFilterRecord) are evaluated by the cursor; Locate and Lookup search
// through it.
//
// The dataset binds its database through its session while any usage flag is
// set (flag 0 from opening to closing). Every dataset joins one process-wide
// list, through which renaming a database component renames it in its
// datasets; a database that closes disconnects its datasets, last first.
#pragma once

#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/storage/arrays.h"
#include "base/dataset/dataset.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVAdvFieldDefs;
class TRUVCursor;
class TRUVDatabase;
class TRUVExpression;
class TRUVForeignKeyDefs;
class TRUVStream;

// The version CurrentVersion reads, written without the locale.
std::string EngineCurrentVersionText();

class TRUVDataSet : public TDataSet {
public:
    // Key buffer slots.
    enum KeyBufferIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };
    static constexpr int32_t KeyBufferCount = 6;
    static constexpr int32_t DataSetBookmarkSize = 7;

    explicit TRUVDataSet(TComponent* owner = nullptr);
    // Closes the dataset, then frees the definitions.
    ~TRUVDataSet() override;
    std::string ClassName() const override { return "TRUVDataSet"; }

    // --- properties ---
    // "4.10 " whatever the locale; writing has no effect.
    std::string CurrentVersion() const { return EngineCurrentVersionText(); }
    void SetCurrentVersion(const std::string&) {}
    const std::string& DatabaseName() const { return databaseName_; }
    // Closed only; a bound database raises "Cannot perform this operation on
    // an open database". InMemory follows whether the name is "MEMORY"
    // (without regard to case).
    void SetDatabaseName(const std::string& value);
    // Stores the name without any check (the database component's rename).
    void AssignDatabaseName(const std::string& value) { databaseName_ = value; }
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& value);
    bool InMemory() const { return inMemory_; }
    // Closed only; True also sets DatabaseName "MEMORY".
    void SetInMemory(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool StoreDefs = false;

    TRUVCursor* Handle() const { return handle_; }
    TRUVDatabase* Database() const { return database_; }
    uint16_t UsageFlags() const { return usageFlags_; }
    bool IsTableDataSet() const { return isTableDataSet_; }
    // A cursor handed in from outside; FreeEngineCursor leaves it alive.
    TRUVCursor* KeptHandle = nullptr;
    TComponent* RecordEventSender = nullptr;

    // --- definitions (owned) ---
    TRUVFieldDefs EngineFieldDefs;
    TRUVIndexDefs EngineIndexDefs;
    TRUVConstraintDefs ConstraintDefs;
    TRUVAdvFieldDefs& AdvFieldDefs() { return *advFieldDefs_; }
    TRUVForeignKeyDefs& ForeignKeyDefs() { return *foreignKeyDefs_; }
    TRUVAdvFieldDefs& RestructureAdvFieldDefs() { return *restructureAdvFieldDefs_; }
    TRUVForeignKeyDefs& RestructureForeignKeyDefs() { return *restructureForeignKeyDefs_; }
    TIndexDefs RestructureIndexDefs;

    // --- index information ---
    int32_t KeyFieldCount() const { return keyFieldCount_; }
    const std::vector<uint16_t>& KeyFieldNumbers() const { return keyFieldNumbers_; }
    int32_t KeyDataSize() const { return keyDataSize_; }
    // Key buffer slot (nullptr while closed).
    uint8_t* KeyBuffer(int32_t index) const { return keyBuffers_[static_cast<size_t>(index)]; }

    // --- new virtual operations ---
    // Closes the dataset; the database calls it when it closes.
    virtual void Disconnect() { Close(); }
    // The first flag set binds the database through the session (11245
    // "Cannot open database '%s'" when none answers); clearing the last one
    // releases it.
    virtual void SetUsageFlag(int32_t flag, bool value);
    // The cursor to open on; nullptr in the base.
    virtual TRUVCursor* MakeEngineCursor() { return nullptr; }
    // Frees Handle unless it is KeptHandle; Handle becomes nullptr.
    virtual void FreeEngineCursor();
    virtual void SetUpEngineCursor() {}

    // The database named DatabaseName in the session named SessionName, with
    // one more use, or nullptr.
    TRUVDatabase* BindDatabase();
    void UnbindDatabase(TRUVDatabase* database);
    // A database of that name left in the default session while its own
    // SessionName names this dataset's session moves there (activating it).
    void CheckSessionDatabase();

    // --- dataset operations ---
    void SetRecNo(int value) override;
    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    bool GetFieldData(const TField* field, void* buffer) final;
    // Planned ANSI text and integer fields (see FieldReadPlan); None for the rest.
    TFieldValueView ViewFieldValue(const TField* field) final;
    // The same fields' slots, from the same plans (made again, and the slots
    // with them, whenever the plans are dropped).
    bool DescribeFieldSlot(const TField* field, TFieldSlot& slot) final;
    void SetFieldData(TField* field, const void* buffer) override;
    void DataConvert(const TField* field, const void* source, void* dest, bool toNative) override;
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    bool GetIsIndexField(const TField* field) override;
    void SetActive(bool value) override;

    // --- index selection (used by the table) ---
    void SelectCursorIndex(const std::string& indexName);
    // Reads the current index's key fields (10325 "Cannot find index %s").
    void ReadIndexInfo();
    // Cancels the cursor's range; True when an applied range was dropped.
    bool DropCursorRange();
    bool HasCurrentIndex();
    uint8_t* ClearKeyBuffer(uint8_t* buffer);

    // The buffer of the current state (nullptr when there is none).
    TRecordBuffer CurrentStateBuffer() const
    {
        switch (State()) {
        case TDataSetState::dsBrowse:
            return IsEmpty() ? nullptr : ActiveBuffer();
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
            return ActiveBuffer();
        case TDataSetState::dsSetKey:
            return editedKeyBuffer_;
        case TDataSetState::dsCalcFields:
            return CalcBuffer();
        case TDataSetState::dsFilter:
            return FilterBuffer();
        default:
            return nullptr;
        }
    }

    // --- whole-row values ---
    // Field fieldIndex (0-based, in AdvFieldDefs order; a table field number
    // when byTableFieldNo) of the current state's record as a value; the two
    // flags go to the cursor's GetFieldValue unchanged. BLOB fields are read
    // whole through a TRUVBlobStream (memo texts keep their terminator).
    // 10315 without a cursor.
    void ReadFieldVariant(TRUVVariant& value, int32_t fieldIndex, bool byTableFieldNo, bool copyData);
    // Writes value into that field (the cursor's SetFieldValue; a non-null
    // BLOB value is written whole through a TRUVBlobStream, which marks the
    // field modified). 10316 without a cursor.
    void WriteFieldVariant(const TRUVVariant& value, int32_t fieldIndex, bool byTableFieldNo);
    // The UTF-16 text of a wide memo field: up to its two-byte terminator, or
    // to the end of the data when it has none; empty for a null field.
    // Another field raises "Field %s is not a wide memo field"; 11233
    // without a cursor, 11234 for a field number outside the definitions.
    std::u16string GetWideMemoText(TField* field);
    // Stores text and its terminator; an empty text clears the field.
    void SetWideMemoText(TField* field, const std::u16string& text);
    // Whether the field's engine type is WideMemo (the checks above).
    bool IsWideMemoField(const TField* field);

    // --- BLOB streams ---
    // The engine BLOB stream of the field in the current state's record,
    // opened by the cursor (10108 without a cursor; 10111 for a writing mode
    // outside the edit and insert states). The cursor owns it.
    TRUVStream* OpenBlobHandle(TField* field, TBlobStreamMode mode);
    // Closes the field's engine streams (writing changed data back).
    void CloseBlob(TField* field) override;
    // Sent by a TRUVBlobStream whose release changed the field: the record
    // counts as modified and the field-change event goes out.
    void BlobFieldChanged(TField* field);

    // --- bulk work (the SQL UPDATE and DELETE commands, bulk loading) ---
    // The cursor locks the table and caches its counters until the end.
    void BeginBatchUpdate();
    void EndBatchUpdate();
    // Deletes every record of the (filtered) record set; returns how many
    // there were. 11304 closed, 11305 read-only, 11306 without a cursor.
    int64_t BatchDelete();
    // Sets the named fields of every record of the (filtered) record set to
    // the values (one per name), foreign keys checked. 11463 closed, 11464
    // read-only, 11465 without a cursor.
    void BatchUpdate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values);

    // Restricts the dataset to the listed fields (new names where given,
    // empty keeps the name) by reopening it on the projected cursor; 10320
    // without a cursor. Returns the dataset.
    TRUVDataSet& SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& newNames);
    bool ProjectionActive() const { return projectionActive_; }
    // An already parsed condition as the cursor's extra filter (not owned;
    // nullptr removes it), in force from the next read; 10300 without a
    // cursor.
    void SetFilterExpression(TRUVExpression* expression);
    // The cursor's current record ID; 11352 without a cursor.
    TRUVRecordID GetCurrentRecordID();

    // --- filters and searches ---
    void SetFiltered(bool value) override;
    void SetFilterText(const std::string& text) override;
    void SetFilterOptions(TFilterOptions options) override;
    void SetOnFilterRecord(TFilterRecordEvent handler) override;
    bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override;
    TVariant Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields) override;

    // The record event values of the current edit (empty outside one).
    const std::vector<TRUVVariant>& OldFieldValues() const { return oldFieldValues_; }
    const std::vector<TRUVVariant>& NewFieldValues() const { return newFieldValues_; }

protected:
    // Whether a Close and Open that keep KeptHandle are under way (a
    // projection being applied).
    bool ReopeningKeptHandle() const { return reopeningKeptHandle_; }
    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() override { return handle_ != nullptr; }

    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    int GetRecordSize() override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    void InitRecord(TRecordBuffer buffer) override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    void ClearCalcFields(TRecordBuffer buffer) override;
    void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
    void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    void InternalGotoBookmark(const uint8_t* bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void InternalFirst() override;
    void InternalLast() override;
    int GetRecordCount() override;
    int GetRecNo() override;
    bool GetCurrentRecord(TRecordBuffer buffer) override;
    void InternalRefresh() override;
    void InternalInsert() override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    bool GetCanModify() override { return !readOnly_; }
    bool FindRecord(bool restart, bool goForward) override;

    // The filter text with its options and the OnFilterRecord callback go
    // to the cursor (10269 without a cursor); RemoveCursorFilter (10270)
    // clears both.
    void ApplyCursorFilter();
    void RemoveCursorFilter();

    // Turns the date and time client forms into stored forms (toNative) and
    // back; a time stamp's 16 bytes are copied when leaving the stored form.
    void ConvertDateTimeData(const TField* field, const void* source, void* dest, bool toNative);

    // The key buffer that field assignments write in the set-key state.
    uint8_t* EditedKeyBuffer() const { return editedKeyBuffer_; }
    void SetEditedKeyBuffer(uint8_t* buffer) { editedKeyBuffer_ = buffer; }

    // Forgets how the fields are read (the cursor or its definitions change):
    // the read plans and the fields' slots are made again on the next read.
    void DropReadPlans()
    {
        readPlans_.clear();
        readPlansMade_ = false;
        FieldSlotsChanged();
    }

    bool isTableDataSet_ = false;
    bool readOnly_ = false;
    TRUVCursor* handle_ = nullptr;

private:
    void MakeKeyBuffers();
    void ReleaseKeyBuffers();
    void ResetKeyInfo();
    // The record events: whether the bound database has the handlers, the
    // table name they get, and the values of the current state's record.
    bool HasInsertHandler() const;
    bool HasUpdateHandler() const;
    bool HasDeleteHandler() const;
    std::string EventTableName() const;
    void ReadRecordValues(std::vector<TRUVVariant>& values);
    void FreeOldRecordBuffer();
    // Set-filter steps shared by the filter setters.
    void ChangeFilter(const std::string& text, TFilterOptions options);
    // The cursor's search for Locate and Lookup, into the search buffer.
    bool FindByValues(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options);
    // The advanced type of data field fieldNo (1-based).
    TRUVAdvancedFieldType AdvancedTypeOf(int fieldNo) const;
    // The record ID held in a buffer's bookmark area.
    TRUVRecordID RecordIDOf(const uint8_t* buffer) const;
    int32_t BookmarkOffset() const;
    int32_t CalcFieldsOffset() const { return BookmarkOffset() + 7; }
    // The record number of a bookmark, -1 when its record is gone.
    int64_t BookmarkRecNo(const TBookmark& bookmark);
    // Inline: every record read asks it (the refusal stays out of line).
    void CheckHandle(int32_t code) const
    {
        if (handle_ == nullptr)
            RefuseMissingHandle(code);
    }
    [[noreturn]] static void RefuseMissingHandle(int32_t code);

    std::string databaseName_;
    std::string sessionName_;
    bool inMemory_ = false;
    uint16_t usageFlags_ = 0;
    TRUVDatabase* database_ = nullptr;
    int32_t keyFieldCount_ = 0;
    std::vector<uint16_t> keyFieldNumbers_;
    int32_t keyDataSize_ = 0;
    std::array<uint8_t*, KeyBufferCount> keyBuffers_{};
    uint8_t* editedKeyBuffer_ = nullptr;
    uint8_t* oldRecordBuffer_ = nullptr;
    bool justPosted_ = false;
    bool positionChanged_ = false;
    bool fieldsChanged_ = false;
    bool projectionActive_ = false;
    bool reopeningKeptHandle_ = false;
    // How GetFieldData reads each data field of the cursor (by 0-based visible
    // number): taken from the cursor's definitions on the first read after they
    // were set up, dropped whenever they may change (close, definitions read
    // again, projection). A field of another form is read the general way.
    struct FieldReadPlan {
        enum class Form : uint8_t { General, AnsiText, Integer };
        int32_t nullByte = 0;      // the null flag: the table field number's byte
        int32_t offset = 0;        // the slot in the record buffer
        int32_t textLimit = 0;     // AnsiText: bytes before the slot's last
        uint8_t nullMask = 0;      // and bit in the record's null flags
        Form form = Form::General;
        TRUVBaseFieldType base{};  // Integer: the stored type
    };
    std::vector<FieldReadPlan> readPlans_;
    bool readPlansMade_ = false;
    void MakeReadPlans();
    // The plan of a data field of the cursor, or nullptr (a calculated or
    // lookup field, or one read the general way); makes the plans first.
    const FieldReadPlan* ReadPlanOf(const TField* field)
    {
        const int fieldNo = field->FieldNo();
        if (fieldNo <= 0 || field->FieldKind() != TFieldKind::fkData)
            return nullptr;
        if (!readPlansMade_)
            MakeReadPlans();
        return size_t(fieldNo - 1) < readPlans_.size() ? &readPlans_[size_t(fieldNo - 1)] : nullptr;
    }
    // GetFieldData of a data field without a plan of its form (out of line:
    // the planned reads keep a small frame).
    [[gnu::noinline]] bool GetFieldDataGeneral(const TField* field, void* buffer, const uint8_t* record);
    std::vector<TRUVVariant> oldFieldValues_;
    std::vector<TRUVVariant> newFieldValues_;
    uint8_t* searchBuffer_ = nullptr;  // the record a search reads into
    // Record and key buffers a close gave back, kept for the next open of
    // the same sizes (a prepared query closes and opens its result at every
    // run); a few at most, freed with the dataset.
    std::vector<uint8_t*> spareBuffers_;
    // A zero-filled block of size bytes: a spare one of that size, else new.
    uint8_t* TakeBuffer(int32_t size);
    // Keeps the block (nullptr: nothing) as a spare, or frees it when
    // enough are kept; buffer becomes nullptr.
    void GiveBuffer(uint8_t*& buffer);
    std::unique_ptr<TRUVAdvFieldDefs> advFieldDefs_;
    std::unique_ptr<TRUVForeignKeyDefs> foreignKeyDefs_;
    std::unique_ptr<TRUVAdvFieldDefs> restructureAdvFieldDefs_;
    std::unique_ptr<TRUVForeignKeyDefs> restructureForeignKeyDefs_;
};

// Every dataset alive in the process, in creation order (guarded by the
// session lock).
const std::vector<TRUVDataSet*>& AllDataSets();
// Each dataset whose DatabaseName equals oldName (case-sensitive) takes
// newName.
void RenameDatabaseInDataSets(const std::string& oldName, const std::string& newName);

}  // namespace ruv
