// The older engine's table as a dataset of the dataset layer
// (TvelmDataset, and Tvelmtable, the class programs make): what the
// converter of older databases reads from an old table - field
// definitions, records in the order of the chosen index, field values and
// BLOB streams - with the cursor's moves and 8-byte bookmarks.
//
// The table is opened through its database (TvelmTableConnection,
// database.h); a record buffer is the stored record image (its fields in
// the stored forms, which are the dataset layer's client forms, the record
// id, the null bitmap), then the bookmark (record id, flag) and the
// calculated fields. The visible records list holds every record in the
// current index's order; it is rebuilt when the table's change counter
// moves (CheckTableChanged) unless it is held. BLOB values of the current
// record go through a per-field cache: in browse state every stream reads
// the stored value afresh, while editing a later stream sees what an
// earlier one wrote.
#pragma once

#include "legacy/dataset/database.h"
#include "legacy/dataset/search_parser.h"
#include "legacy/table/blob_stream.h"
#include "base/dataset/data_links.h"
#include "base/dataset/dataset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {

class TvelmDataset;

// The link of a detail table to its master: the master fields named by
// FieldNames (";"-separated), and the events when the master record or one
// of those fields changes and when the link loses its master.
class TvelmMasterDataLink : public TDataLink {
public:
    explicit TvelmMasterDataLink(TvelmDataset& detail) : detail_(detail) {}
    const std::string& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const std::string& names);
    const std::vector<TField*>& Fields() const { return fields_; }
    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    TDataSet* GetDetailDataSet() override;
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }

private:
    TvelmDataset& detail_;
    std::string fieldNames_;
    std::vector<TField*> fields_;
};

class TvelmDataset : public TDataSet, private TBlobStreamOwner, private TSearchTarget {
public:
    explicit TvelmDataset(TComponent* owner = nullptr);
    ~TvelmDataset() override;
    std::string ClassName() const override { return "TvelmDataset"; }

    const std::string& TableName() const { return connection_.TableName; }
    // REQUIRES an inactive dataset.
    void SetTableName(const std::string& name);
    const std::string& SessionName() const { return connection_.SessionName; }
    void SetSessionName(const std::string& name);
    const std::string& DatabaseName() const { return connection_.DatabaseName; }
    void SetDatabaseName(const std::string& name);
    const std::string& DatabaseFileName() const { return connection_.DatabaseFileName; }
    void SetDatabaseFileName(const std::string& name);
    const std::string& Password() const { return connection_.TablePassword; }
    void SetPassword(const std::string& password) { connection_.TablePassword = password.substr(0, 255); }
    bool ReadOnly() const { return connection_.TableReadOnly; }
    // Closes an open table (it is not opened again), then stores.
    void SetReadOnly(bool value);
    bool Exclusive() const { return exclusive_; }
    // REQUIRES an inactive dataset.
    void SetExclusive(bool value);
    // Open: the table's; else the value a new table gets.
    int32_t BLOBBlockSize() const;
    // Stored only while the table is closed.
    void SetBLOBBlockSize(int32_t value);
    uint8_t BLOBCompression() const;
    void SetBLOBCompression(uint8_t value);
    bool Encrypted() const;
    void SetEncrypted(bool value) { encrypted_ = value; }
    // Whether the table's files exist (true for an open table).
    bool Exists();
    // The engine's version text, whatever is assigned.
    std::string CurrentVersion() const { return "5.30 "; }
    void SetCurrentVersion(const std::string&) {}

    // Creates the table's files from FieldDefs (and a definition for every
    // data field without one) and IndexDefs; an existing table of the name
    // is deleted first. Raises when the dataset is open or another dataset
    // has the table open.
    void CreateTable();
    // Deletes the table's files (the same refusals).
    void DeleteTable();
    // Copies the open in-memory table to its database's own store (the
    // "not opened" and "not in in-memory mode" texts otherwise).
    void SaveTable();
    // Adds an index over the fields (names separated by "," or ";") that is
    // never written to the index file (a name beginning with "$"; empty:
    // "$_IDX_" and a number) to the open table; "table is not opened."
    // otherwise. The list keeps its current index.
    void CreateTemporaryIndex(const std::string& name, const std::string& fields, const std::string& caseInsFields,
                              const std::string& descFields);
    bool InMemory() const { return connection_.TableInMemory; }
    // On an open table: leaving memory saves the memory copy to the
    // database, closes the table and deletes the memory copy; entering it
    // closes the table; either way the table opens again. On a closed
    // table the value is only stored.
    void SetInMemory(bool value);
    // Whether the field and index definitions go with a stored form: only
    // with StoreDefs and a list that is not empty.
    bool StoreDefs() const { return storeDefs_; }
    void SetStoreDefs(bool value) { storeDefs_ = value; }
    bool FieldDefsStored() { return storeDefs_ && FieldDefs().Count() > 0; }
    bool IndexDefsStored() { return storeDefs_ && IndexDefs().Count() > 0; }
    // The session of the attached database, else the session named
    // SessionName, else the default session.
    TvelmSession* GetDBSession();
    // Reads the record under the cursor into the active buffer again (no
    // error when there is none).
    void RefetchActiveRecord();
    bool CacheEnabled() const { return connection_.TableCacheEnabled; }
    void SetCacheEnabled(bool value) { connection_.TableCacheEnabled = value; }
    // The index that orders the records: by name (A to Z without case) or by
    // its field names ("A;B"); both empty: index 0 (the record id's).
    // Setting one clears the other; on an open table the name applies at
    // once (the current index named again, in any letters, changes
    // nothing), and field names ask for a case-sensitive index over them
    // ("Index for fields "NAMES" does not exist." when there is none).
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& name);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string& names);
    int32_t CurrentIndex() const { return currentIndex_; }

    // --- Master-detail (table_master.cpp) -------------------------------------
    // The master's data source: "TvelmDataSet.SetDataSource - Invalid
    // DataSource" for one this table is linked to already.
    TDataSource* MasterSource() const { return masterLink_->DataSource(); }
    void SetMasterSource(TDataSource* source);
    TDataSource* GetMasterSource() override { return masterLink_->DataSource(); }
    const std::string& MasterFields() const { return masterLink_->FieldNames(); }
    void SetMasterFields(const std::string& names) { masterLink_->SetFieldNames(names); }
    // The link is active with fields, the current index has as many key
    // fields, each of the master field's type.
    bool HasMasterLink();
    // The condition on the current index's key fields that the master
    // record's values give (whole values; NULL and empty masters ask for
    // NULL details); kept by the master parser.
    void BuildMasterCondition(const std::vector<TField*>& masterFields);
    const std::string& MasterCondition() const { return masterParser_->Expression(); }
    void MasterChanged();
    void MasterDisabled();

    // --- Filters, finds and key searches (table_filters.cpp) ------------------
    // Filtered on an active table prepares Filter with FilterOptions, builds
    // the list again and goes to the first record. A Filter that cannot be
    // parsed raises and leaves the list as it was.
    void SetFiltered(bool value) override;
    // True: FindFirst and its siblings ignore Filter while Filtered is off.
    bool BDELikeFilter() const { return bdeLikeFilter_; }
    void SetBDELikeFilter(bool value) { bdeLikeFilter_ = value; }
    bool HasActiveFilter() const;
    bool IsVisibleListRestricted() const;
    // Whether the stored record image passes the filter (and, with the
    // handler, OnFilterRecord).
    bool RecordFitsVisibleList(const uint8_t* record, bool withHandler);
    // The record numbers that match the condition, in index order when an
    // index serves it (a one-field index without descending order whose case
    // rule fits), else in record-number order; countOnly leaves the list
    // empty and gives only the count.
    int32_t GetMatchedRecordsArray(const TSearchOperation& condition, uint8_t options, bool countOnly,
                                   std::vector<int32_t>& records);
    // The record number of the first visible record whose fields (names
    // separated by "," or ";") hold the values; options: kSearch* bits;
    // -1 when none.
    int32_t PrepareAndLocate(const std::string& keyFields, const TVariant& keyValues, uint8_t options,
                             uint8_t op = soEqual);
    int32_t LocateRecord(std::vector<TSearchOperation>& conditions, uint8_t options);
    // The index the last GetMatchedRecordsArray used, -1 for a scan.
    int32_t LastMatchIndex() const { return lastMatchIndex_; }
    const TSearchParser& FilterParser() const { return *filterParser_; }

    // --- Storing records (table_editing.cpp) ---------------------------------
    // Stores a new record through the table and places it in the visible
    // list; the cursor goes to it.
    void PlaceAddedRecord(TRecordBuffer record);
    // Stores the edited current record and moves its entry.
    void PlaceChangedRecord(TRecordBuffer record);
    // Deletes the current record and removes its entry.
    void RemoveDeletedRecord();

    // --- Indexes (table_indexes.cpp) -----------------------------------------
    // IndexDefs from the table's index headers (opening the table for it
    // when it is closed).
    void UpdateIndexDefs() override;
    void BuildIndexDefs();
    // Makes an index current: by name (number -1) or number; on an active
    // dataset the list is rebuilt and the record fetched again.
    void OpenIndex(const std::string& name, int32_t number);
    // Index 0 current, the list rebuilt.
    void ResetIndex();
    int32_t GetIndexFieldCount() const;
    // The field object of key field i of the current index.
    TField* GetIndexField(int32_t i);
    void AssignIndexField(int32_t i, TField* source);
    // The first index whose leading key fields are the names (A to Z
    // without case); over text fields only its case sensitivity must be the
    // asked one; descFields "*" takes any, else it must equal the index's
    // DescFields (all its fields for a descending index). -1 when none (or
    // no table).
    int32_t FindIndexForFields(const std::string& fields, const std::string& descFields, bool caseSensitive);
    // The engine's key comparison over the first n key fields of the index:
    // -1, 0, 1 as the key sorts before, with or after the record (both in
    // the stored record layout).
    int32_t CompareKeyWithRecord(const uint8_t* key, const uint8_t* record, int32_t n, int32_t indexNo);
    int32_t CompareKeyWithIndexEntry(const uint8_t* key, int32_t indexNo, int32_t n, int32_t position);
    // The key's position in the index's array: with exact -1 when no entry
    // equals it, else its insertion point (the last entry when it is past
    // them all); among equal entries the first, or with last the last. An
    // empty array gives -1.
    int32_t FindKeyInIndex(const uint8_t* key, int32_t indexNo, bool exact, bool last, int32_t n);
    // The same over the visible records list with the current index.
    int32_t FindKeyInVisibleList(const uint8_t* key, int32_t n, bool exact, bool last);
    // The position of the record of that id in the visible records list
    // (rawPosition: in index 0's array), -1 when absent. Raises 1089 while
    // the list is held.
    int32_t FindPositionById(int32_t id, bool searchIndex0 = false, bool rawPosition = false);
    bool GetIsIndexField(const TField* field) override;
    // Brings the index's array up to date before it is walked.
    void PrepareIndex(int32_t indexNo);
    // Active: whether more than one index is an automatic ("@") one.
    bool AutoIndexes();
    void SetAutoIndexes(bool value) { autoIndexes_ = value; }

    // Progress of an index rebuild of this table. The handler, when set,
    // is told everything; otherwise the process-wide window hook (which a
    // program with windows installs) shows it while the dataset's controls
    // are disabled.
    std::function<void(TvelmDataset& sender, double percentDone, bool start, bool finish)> OnBuildIndexesProgress;
    void DoBuildIndexesProgress(bool start, bool finish, double percent);
    // How many times the visible records list was built (for tests).
    int32_t VisibleListBuilds() const { return visibleListBuilds_; }

    // The table's data manager while open, else null.
    TvelmDataManager* Table() const { return connection_.Table(); }

    bool BookmarkValid(const TBookmark& bookmark) override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    // The first visible record (in the current index's order) whose fields
    // hold the values: text as a prefix with loPartialKey, without case with
    // loCaseInsensitive; a NULL value finds nothing.
    bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override;
    // The result fields (one value, or an array for names separated by ";")
    // of the first record whose fields hold the values (whole, with case);
    // Null when none. The cursor stays.
    TVariant Lookup(const std::string& keyFields, const TVariant& keyValues,
                    const std::string& resultFields) override;
    void SetRecNo(int value) override;

    bool GetFieldData(const TField* field, void* buffer) override;
    void SetFieldData(TField* field, const void* buffer) override;
    // Wide-string fields: to native, the text and its zero in the stored
    // size (the field's size + 2 units' bytes), zero-filled; from native,
    // the characters up to the first zero within the stored size. Other
    // fields use the layer's copy.
    void DataConvert(const TField* field, const void* source, void* dest, bool toNative) override;
    std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
    // Sets the field's null bit in the record being edited from the cached
    // stream (cleared when it holds a byte).
    void CloseBlob(TField* field) override;

    // --- The visible records list ---------------------------------------------
    // While held (HoldVisibleList counted) the list is not rebuilt and
    // record positions cannot be asked for (OTblException 1089).
    void HoldVisibleList() { ++holdCount_; }
    // With reset the count drops to 0, else by one; at 0 the list is rebuilt.
    void ReleaseVisibleList(bool reset);
    bool VisibleListHeld() const { return holdCount_ > 0; }
    int32_t VisibleCount() const { return static_cast<int32_t>(visible_.size()); }
    const std::vector<int32_t>& VisibleRecords() const { return visible_; }
    // Rebuilds the visible records list when the table's change counter
    // differs from the one last seen.
    void CheckTableChanged();
    // The position of a stored record number in the visible records list
    // (a halving search by the current index's key, then the walk outward,
    // left first, among equal keys), -1 when it is not listed.
    int32_t FindPositionByPhysRecNo(int32_t recNo);
    // Makes the record's position the cursor's; raises
    // "TvelmDataSet.SetTablePositionByPhysRecNo - record not found, ..."
    // when it is not listed.
    void SetTablePositionByPhysRecNo(int32_t recNo);
    // Frees the cached BLOB values.
    void ClearBlobCache();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() override { return Table() != nullptr; }
    TRecordBuffer AllocRecordBuffer() override;
    void FreeRecordBuffer(TRecordBuffer& buffer) override;
    int GetRecordSize() override;
    TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
    void InternalInitRecord(TRecordBuffer buffer) override;
    void ClearCalcFields(TRecordBuffer buffer) override;
    void GetBookmarkData(TRecordBuffer buffer, uint8_t* data) override;
    void SetBookmarkData(TRecordBuffer buffer, const uint8_t* data) override;
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
    void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
    void InternalGotoBookmark(const uint8_t* bookmark) override;
    void InternalSetToRecord(TRecordBuffer buffer) override;
    void InternalFirst() override { position_ = -1; }
    void InternalLast() override
    {
        CheckTableChanged();
        position_ = static_cast<int32_t>(visible_.size());
    }
    bool FindRecord(bool restart, bool goForward) override;
    void InternalRefresh() override;
    int GetRecordCount() override;
    int GetRecNo() override;
    void InternalDelete() override;
    void InternalAddRecord(TRecordBuffer buffer, bool append) override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalInsert() override;
    bool GetCanModify() override { return !ReadOnly(); }
    // A new record of a detail table takes the master fields' values in the
    // current index's key fields; then OnNewRecord runs.
    void DoOnNewRecord() override;

private:
    // TSearchTarget.
    int32_t SearchFieldNumber(const std::string& name) override;
    void PrepareValueBuffer(int32_t fieldNumber, uint8_t& op, std::vector<uint8_t>& buffer,
                            const std::string* text) override;
    void MarkMatchingRecords(const TSearchOperation& condition, uint8_t options, std::vector<uint8_t>& bits) override;
    bool IsRecordMatches(const TSearchOperation& condition, uint8_t options, const uint8_t* record) override;
    int32_t SearchRecordCount() override;
    // The comparison of a condition's value with a record's field: -1, 0, 1
    // as the value sorts before, with or after it (NULL first); text
    // without case with options bit 0, as a prefix when partial.
    int32_t CompareCondition(const TSearchOperation& condition, uint8_t options, const uint8_t* record, bool partial);
    bool MatchesLikePattern(const TSearchOperation& condition, uint8_t options, const uint8_t* record);
    // A fresh record image: every field null, the next record id.
    void InitValueBuffer(std::vector<uint8_t>& buffer);
    // Copies a stored record into a dataset buffer (the record image, the
    // bookmark, cleared and computed calculated fields).
    void FillRecordBuffer(TRecordBuffer buffer, const uint8_t* stored);

    // TBlobStreamOwner.
    bool BlobOwnerReadOnly() const override { return ReadOnly(); }
    TStream* CachedBlobStream(TField* field) override;
    void BlobFieldChanged(TField* field) override { FieldChanged(field); }
    // The field's cached stream at position 0 (made, emptied or loaded by
    // the state and the mode), null without a current record buffer.
    TMemoryStream* InternalCreateBLOBStream(TField* field, TBlobStreamMode mode);
    // Reads the stored value of the current record's field into its cache.
    void LoadBlobIntoCache(int32_t fieldIndex);
    bool Editing() const;
    // Raises the key violation (prefix, table and index names) when another
    // stored record holds the record's key in a unique (or, with primary,
    // a primary) index; an insert clashing in the record id's own index
    // takes the next id instead.
    void CheckKeys(TRecordBuffer record, bool withPrimary, bool inserting, const char* prefix);
    // Writes the cached BLOB values into the stored record (the new one
    // while inserting) and sets the fields' null bits.
    void WriteCachedBlobs(TRecordBuffer record);
    void otWriteBLOBValue(TRecordBuffer record, int32_t fieldIndex);
    // Lists a stored record: at the table's position in the current index
    // when the list holds every record, else at its key's place when it
    // passes the filter; the cursor goes to it. False when not listed.
    bool ListStoredRecord(int32_t recNo, int32_t position);

    TRecordBuffer CurrentStateBuffer() const;
    void ChooseIndex();
    void BuildVisibleList();
    // After the list changed order: the cursor goes to the active record
    // again (the first when it is gone) and the buffers are refilled.
    void FollowActiveRecord();
    // The names of the index's key fields joined with ";".
    std::string IndexFieldsText(const IndexHeaderType& index, bool (*take)(const IndexHeaderType&, int32_t)) const;
    int32_t BufferSize() const;
    int32_t StoredRecordSize() const;

    TvelmTableConnection connection_;
    std::string indexName_;
    std::string indexFieldNames_;
    int32_t currentIndex_ = 0;
    // Record numbers in the current index's order.
    std::vector<int32_t> visible_;
    int32_t position_ = -1;
    int32_t holdCount_ = 0;
    int32_t visibleListBuilds_ = 0;
    bool autoIndexes_ = false;
    bool exclusive_ = false;
    bool storeDefs_ = false;
    bool encrypted_ = false;
    int32_t blobBlockSize_ = 512;
    uint8_t blobCompression_ = 0;
    bool progressDisabledControls_ = false;
    // The table's change counter when the list was built.
    int32_t changeStamp_ = 0;
    bool inserting_ = false;
    // One entry per stored field while a table with BLOB fields is open.
    struct TBlobCacheEntry {
        std::unique_ptr<TMemoryStream> stream;
        TBlobStreamMode mode = TBlobStreamMode::bmRead;
    };
    std::vector<TBlobCacheEntry> blobCache_;
    TBlobStreamMode pendingBlobMode_ = TBlobStreamMode::bmRead;

    std::unique_ptr<TSearchParser> filterParser_;
    std::unique_ptr<TSearchParser> findParser_;
    std::unique_ptr<TSearchParser> masterParser_;
    std::unique_ptr<TvelmMasterDataLink> masterLink_;
    bool bdeLikeFilter_ = false;
    // The find list: visible records that match the find parser.
    std::vector<int32_t> findList_;
    int32_t findPosition_ = -1;
    bool listChanged_ = false;
    int32_t lastMatchIndex_ = -1;
    // While set, field access reads this buffer (a record being tested or
    // looked up).
    std::vector<uint8_t> privateBuffer_;
    bool privateBufferInUse_ = false;
};

// The table component of programs and of the converter.
class Tvelmtable : public TvelmDataset {
public:
    using TvelmDataset::TvelmDataset;
    std::string ClassName() const override { return "Tvelmtable"; }
};

// What the window that shows an index rebuild is told: the start (with the
// table's name), each percentage, the finish. Null: nothing is shown.
using TBuildIndexesWindowHook = std::function<void(TIndexProgress stage, const std::string& tableName, int32_t percent)>;
void SetBuildIndexesWindowHook(TBuildIndexesWindowHook hook);
const TBuildIndexesWindowHook& BuildIndexesWindowHook();

// Field and index definitions of a dataset (UTF-8 names) in the engine's
// 8-bit text, as table creation takes them.
void AnsiDefinitions(const TFieldDefs& fieldDefs, const TIndexDefs& indexDefs, TFieldDefs& fields,
                     TIndexDefs& indexes);

// Splits field names at "," and ";" (a run counts as one), each trimmed;
// an empty text gives none.
std::vector<std::string> SplitFieldNames(const std::string& text);

// A date-time (days from 30 December 1899) in the stored form of a field
// type: ftDate its day number (1 January of year 1 is day 1), ftTime its
// milliseconds of the day, any other type the time-stamp milliseconds (day
// number times 86,400,000 plus the milliseconds of the day).
double DateTimeToNative(uint8_t typeCode, double value);

}  // namespace ruv::legacy
