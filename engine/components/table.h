// TRUVTable: the dataset over one named table of a database. table.cpp
// holds the opening path: the table's properties, making and opening its
// cursor (the local cursor of engine/core for a local database), choosing
// its index by name or field list, and its field and index definitions,
// read from an open cursor or, for a closed table, from a cursor opened for
// the call. table_keys.cpp holds the key searches, key ranges and the
// detail table's link to its master. table_structure.cpp holds the structure operations (create,
// delete, empty and rename the table, rename a field, add and drop indexes
// and foreign keys), each run through a cursor of its own; table_rebuild.cpp
// importing, restructuring and repairing the table, which copy its records
// into a second table.
#pragma once

#include "engine/components/dataset.h"
#include "base/dataset/definitions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>

class TMasterDataLink;

namespace ruv {

class TRUVDatabase;
class TRUVStream;
enum class TCompressionAlgorithm : uint8_t;
class TRUVForeignKeyDef;
class TRUVForeignKeyDefs;
enum class TRUVTableOperation;

class TRUVTable : public TRUVDataSet {
public:
    explicit TRUVTable(TComponent* owner = nullptr);
    ~TRUVTable() override;
    std::string ClassName() const override { return "TRUVTable"; }

    const std::string& TableName() const { return tableName_; }
    // Closed only when it changes (case-sensitive).
    void SetTableName(const std::string& value);
    bool Temporary() const { return temporary_; }
    // Closed only; True also sets DatabaseName "TEMP".
    void SetTemporary(bool value);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);
    int32_t MemoryTableAllocBy = 0;  // 0: the engine's default growth step

    // The index the table is ordered by; each reads empty when the order
    // was chosen the other way.
    std::string IndexName() const { return indexSpecIsFieldList_ ? std::string() : indexSpec_; }
    std::string IndexFieldNames() const { return indexSpecIsFieldList_ ? indexSpec_ : std::string(); }
    void SetIndexName(const std::string& value) { SelectIndex(value, false); }
    void SetIndexFieldNames(const std::string& value) { SelectIndex(value, !value.empty()); }

    // Whether the table is in its database; False when the database cannot
    // be opened.
    bool Exists();
    // "Missing TableName property" for an empty TableName.
    void RequireTableName();
    // A new cursor open on the table (10915 without a bound database).
    TRUVCursor* OpenTableCursor();
    // The index name that text stands for: text itself, or the name of the
    // index serving the field list (the index list raises when none does).
    std::string ResolveIndexName(const std::string& text, bool isFieldList);

    // The name of the index serving the fields with the given directions
    // ("ASC"/"DESC") and cases, empty when none does (11382 when closed).
    std::string FindIndexOfFields(const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& directions, const std::vector<std::string>& cases);

    // --- index fields ---
    // The field of the current index's key field index; EDatabaseError
    // "Field index out of range" outside 0 .. KeyFieldCount-1, "Cannot access
    // index field '%s'" when no field object shows it.
    TField* IndexFieldAt(int32_t index);
    // Assigns value (null clears) to IndexFieldAt(index).
    void AssignIndexField(int32_t index, TField* value);

    // --- keys ---
    // Key entry: the dataset enters the set-key state and field assignments
    // (index fields only) write into the key buffer of keyIndex (a
    // KeyBufferIndex), cleared first when clear is set. Post, or any
    // CheckBrowseMode, keeps the entered key; Cancel-like EndKeyEdit(false)
    // restores the buffer as it was. All raise 10286/10288 when closed.
    void BeginKeyEdit(int32_t keyIndex, bool clear);
    void EndKeyEdit(bool commit);
    void StartKeyEntry() { BeginKeyEdit(kiLookup, true); }
    void BeginRangeLow() { BeginKeyEdit(kiRangeStart, true); }
    void BeginRangeHigh() { BeginKeyEdit(kiRangeEnd, true); }
    void Post() override;
    // Whether the key being entered leaves out its own value (a range end
    // that is exclusive); set-key state only.
    bool KeyExclusive() const;
    void SetKeyExclusive(bool value);
    // Fills key buffer keyIndex with values for the leading index fields;
    // EDatabaseError "No index currently active" without an index (10289).
    void FillKeyBuffer(int32_t keyIndex, const std::vector<TVariant>& values);
    // Moves to the first record whose leading index fields equal values;
    // false and no move when there is none.
    bool SeekKeyValues(const std::vector<TVariant>& values);
    // As SeekKeyValues with the lookup key entered by StartKeyEntry (10290).
    bool SeekKey();

    // --- ranges ---
    // Hands the range buffers to the cursor unless they equal the applied
    // ones; true when it did (10296). An end never entered is open.
    bool PushRangeToCursor();
    // Applies the entered range and moves to its first record; a range
    // equal to the applied one changes nothing.
    void ApplyKeyRange();
    // Drops the applied range, keeping the current record.
    void ClearKeyRange();

    // --- master-detail ---
    TDataSource* MasterSource() const;
    // EDatabaseError "Circular datalinks are not allowed" when the source
    // follows this table.
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const;
    void SetMasterFields(const std::string& value);
    TDataSource* GetMasterSource() override { return MasterSource(); }
    // Puts the master fields' values into both range buffers (10299); a
    // null large-integer master field clears its key field.
    void FillMasterRange(const std::vector<TField*>& masterFields);
    // Restricts the table to the master's record when the link is active.
    void ApplyMasterRange();
    void MasterRecordChanged();
    void MasterLinkDisabled();

    // --- autoincrement (10915 when closed) ---
    int64_t GetLastAutoincValue(int32_t fieldIndex);
    int64_t GetLastAutoincValue(const std::string& fieldName);
    void SetLastAutoincValue(int32_t fieldIndex, int64_t value);

    // --- progress of long operations ---
    using TRUVTableProgress =
        std::function<void(TComponent& sender, int32_t progress, TRUVTableOperation operation, bool& abort)>;
    TRUVTableProgress OnProgress;
    // Calls OnProgress when it is assigned (progress 0..100).
    void DoProgress(TRUVTableOperation operation, bool& abort, double progress);

    // --- structure operations ---
    // Each runs on a closed table (CheckInactive) through a cursor made for
    // the call, opened exclusively, and leaves the database unbound again.
    // A read-only database refuses CreateTable, DeleteTable, EmptyTable and
    // RenameTable with EDatabaseError "Error - database is in read only
    // mode"; engine failures (a table open elsewhere, a missing table or
    // field) pass through as ERUVException.

    // Creates the table from FieldDefs (with every persistent data field
    // they lack), AdvFieldDefs (built from FieldDefs when empty, else
    // FieldDefs follow them), IndexDefs and ForeignKeyDefs. A temporary
    // table outlives the cursor that created it.
    void CreateTable();
    // Drops the table; keepForeignKeys as the engine cursor's DeleteTable.
    void DeleteTable(bool keepForeignKeys = false);
    // Deletes every record.
    void EmptyTable();
    // Renames the table; TableName takes newName (without a data event).
    void RenameTable(const std::string& newName);
    // The engine raises "Field '%s' not found" and "Cannot rename field '%s'.
    // Field '%s' already exists".
    void RenameField(const std::string& oldName, const std::string& newName);
    // Both refuse a missing table with EDatabaseError "Table '%s' does not
    // exist". force drops a foreign key together with what depends on it.
    void AddForeignKey(const TRUVForeignKeyDef& definition);
    void DropForeignKey(const std::string& name, bool force);
    // On an open table through its own cursor (after CheckBrowseMode), on a
    // closed one through a cursor opened exclusively for the call. fields,
    // descFields and caseInsFields are ';' or ',' separated lists. 20046
    // "Invalid index name '%s'" for an empty name, 20047 "Cannot find index
    // field '%s'" for an empty field list. IndexDefs are read again on their
    // next use; Exclusive is restored in every case.
    void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options = 0,
                  const std::string& descFields = {}, const std::string& caseInsFields = {});
    // As AddIndex; the engine raises "Cannot delete index '%s'. Index not
    // found".
    void DeleteIndex(const std::string& name);

    // --- table files (table_files.cpp) ---
    // A whole table (structure and records) saved as one memory-table
    // stream of the engine and loaded back. Each runs on a closed table (the
    // open-dataset error otherwise, nothing changed) through a cursor made for
    // the call, with the database bound only for the call. On a networked
    // database the cursor refuses both (10925, 10926), raised under 10923
    // (load) or 10924 (save). The table stays closed in every case.

    // Replaces the table of TableName by the one stored in stream and takes
    // the stored table's name as TableName. A stream that is not a whole,
    // sound table stream (short, damaged, foreign) raises 10923 with the
    // engine's reason and leaves no table of TableName behind.
    void LoadFromStream(TRUVStream& stream);
    // LoadFromStream from the file, opened for reading with writing denied
    // to others; the file stream's own error when it cannot be opened.
    void LoadFromFile(const std::string& fileName);
    // Writes the table to stream, compressed by algorithm (its engine
    // number) with value in the stream's header and mode as the
    // compression level. Engine failures (no such table, the table open
    // elsewhere) raise 10924 with the engine's reason.
    void SaveToStream(TRUVStream& stream, TCompressionAlgorithm algorithm, int32_t value, uint8_t mode);
    // SaveToStream into the file, written beside it under a private name and
    // renamed over it when complete, so a failed save leaves an existing
    // file as it was; the file stream's own error when it cannot be made.
    void SaveToFile(const std::string& fileName, TCompressionAlgorithm algorithm, int32_t value, uint8_t mode);

    // --- import, restructure and repair ---
    // These report through log (each failure appends one entry) and their
    // result instead of raising; the table is left closed. A failed rebuild
    // leaves the table as it was, under its name.

    // Creates the table from source's definitions (variable strings become
    // fixed ones, wide string sizes double) and copies its records; True
    // when nothing was logged. An engine table read whole (no filter, range,
    // index or master) into a disk table of its own layout has its stored
    // records moved as they are and every index built once afterwards; the
    // rows, index orders and messages are those of the record-by-record
    // copy, which takes over whenever that cannot be done.
    bool ImportTable(TDataSet& source, std::string& log);
    // Rebuilds the table to RestructureAdvFieldDefs, RestructureIndexDefs
    // and RestructureForeignKeyDefs, keeping its records and the foreign keys
    // of other tables that reference it.
    bool RestructureTable(std::string& log);
    bool Restructure();
    // Rebuilds the table from what can still be read of it: through the
    // table copy, or with useCursorRepair through the engine cursor's own
    // repair. With a target database the table is copied under its name into
    // that database, and (table copy) its foreign keys are not made but
    // handed back in collectedForeignKeys.
    bool RepairTable(std::string& log, bool useCursorRepair, TRUVDatabase* targetDatabase,
                     TRUVForeignKeyDefs* collectedForeignKeys = nullptr);
    bool RepairTable(bool useCursorRepair);
    bool InternalRebuild(bool isRepair, std::string& log, TRUVForeignKeyDefs* collectedForeignKeys,
                         TRUVDatabase* targetDatabase);
    // Tests: called with "rename aside", "remake key <name>" (each key of
    // another table made again against the copy) and "rename copy" before
    // those rebuild steps; an exception it raises is that step's failure.
    static std::function<void(const std::string& step)> RebuildStepHook;

    TRUVCursor* MakeEngineCursor() override;
    void SetUpEngineCursor() override { ApplyMasterRange(); }
    void InitFieldDefs() override;
    void UpdateIndexDefs() override;
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0) override;
    void DefChanged() override { StoreDefs = true; }

protected:
    // New detail records take the master's key values first.
    void DoOnNewRecord() override;

private:
    // Holds one usage flag (and so the bound database) for a scope; a flag
    // that was already set stays set, so nested calls keep it for the outer.
    class FlagScope {
    public:
        FlagScope(TRUVTable& table, int32_t flag)
            : table_(table), flag_((table.UsageFlags() & (1u << flag)) != 0 ? -1 : flag)
        {
            if (flag_ >= 0)
                table_.SetUsageFlag(flag_, true);
        }
        ~FlagScope()
        {
            if (flag_ >= 0)
                table_.SetUsageFlag(flag_, false);
        }
        FlagScope(const FlagScope&) = delete;
        FlagScope& operator=(const FlagScope&) = delete;

    private:
        TRUVTable& table_;
        int32_t flag_;
    };

    // The common frame of the structure operations: flag 3 holds the
    // database; a fresh cursor (code when the database kind has none) is
    // set up for the table and freed in every case.
    void RunOnFreshCursor(int32_t code, bool refuseReadOnly, bool forCreate,
                          const std::function<void(TRUVCursor&)>& operation);
    void RequireExistingTable();
    // The frame of the index operations: the open table's own cursor, or for
    // a closed table a cursor opened exclusively for the call; IndexDefs are
    // marked for reading again in every case.
    void RunIndexOperation(const std::function<void(TRUVCursor&)>& operation);
    // Every persistent data field that FieldDefs lack joins them.
    void AddPersistentFieldsToDefs();
    void SelectIndex(const std::string& value, bool isFieldList);
    void RequireHandle(int32_t code) const;
    // The header after a key buffer's data: "modified", "exclusive" and the
    // field count.
    uint8_t* KeyHeader(uint8_t* buffer) const;
    int32_t KeyBufferBytes() const;
    // Reads the table's field definitions through cursor into this dataset.
    void ReadFieldDefsFrom(TRUVCursor& cursor);

    std::string tableName_;
    bool exclusive_ = false;
    bool temporary_ = false;
    std::string indexSpec_;
    bool indexSpecIsFieldList_ = false;
    // While MakeEngineCursor opens a cursor and reads its index list: the
    // cursor's definitions are the table's as they stand (the open read
    // them), and the field definitions are read next by the dataset's open,
    // so the cursor is not asked to read them again.
    bool cursorJustOpened_ = false;
    std::unique_ptr<TMasterDataLink> masterLink_;
};

}  // namespace ruv
