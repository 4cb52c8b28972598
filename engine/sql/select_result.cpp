// The copied result of a SELECT.
#include "engine/sql/select_result.h"

#include "engine/core/record_manager.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/core/cursor.h"
#include "engine/core/local_cursor.h"
#include "engine/core/temporary_database.h"
#include "engine/sql/ddl_statements.h"
#include "engine/sql/kept_tables.h"
#include "engine/sql/expression.h"
#include "engine/sql/sql_component_services.h"
#include "engine/sql/top_rows.h"
#include "engine/storage/arrays.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace ruv {

namespace {

// A field's null flag in a record buffer: the byte and bit GetBufferBit reads
// for the field number.
struct RowNullBit {
    int32_t byte;
    uint8_t mask;
};

RowNullBit RowNullBitOf(int32_t fieldNo) { return {fieldNo / 8, static_cast<uint8_t>(1u << (fieldNo % 8))}; }

// Appends rows to an open result table through its cursor. The copy's own
// temporary table (ownTable) takes them without the per-row tests of a
// general insert when its cursor allows it: nothing else writes to that
// table or changes it while the rows go in.
class RowWriter {
public:
    RowWriter(TRUVCursor& cursor, bool ownTable) : cursor_(cursor), buffer_(cursor.AllocRecordBuffer())
    {
        cursor_.RecordBuffer = buffer_;
        appends_ = ownTable && cursor_.CanAppendRecords();
    }
    ~RowWriter() { cursor_.FreeRecordBuffer(buffer_); }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // A fresh row: zero bytes, every field null. With rewritesAll (the
    // copier writes every field's flag and bytes itself) the buffer is only
    // made fresh once: the bytes no field covers stay as that made them, and
    // a temporary table's insert leaves the row's bytes as they are.
    void Begin(bool rewritesAll = false)
    {
        cursor_.RecordBuffer = buffer_;
        if (rewritesAll && fresh_ && cursor_.Temporary)
            return;
        std::memset(buffer_, 0, static_cast<size_t>(cursor_.RecordBufferSize));
        cursor_.InitRecord(buffer_, false);
        pendingBlobs_.clear();
        fresh_ = rewritesAll;
    }

    uint8_t* Row() { return buffer_; }

    void Set(int32_t fieldNo, const TRUVVariant& value)
    {
        const TRUVFieldDef* field = cursor_.TableFieldDefs.GetFieldDef(fieldNo);
        if (!IsBLOBBaseType(field->BaseType)) {
            cursor_.SetFieldValue(value, fieldNo, buffer_, true);
            return;
        }
        if (value.IsNull())
            return;
        auto copy = std::make_unique<TRUVVariant>();
        copy->Assign(value, true);
        pendingBlobs_.push_back({fieldNo, std::move(copy)});
    }

    // The stored bytes of the fields (of BLOB fields the value to be
    // written), with their null flags: equal for rows whose stored values
    // are equal.
    std::string Key(const std::vector<int32_t>& fieldNos)
    {
        std::string key;
        for (int32_t fieldNo : fieldNos) {
            const TRUVFieldDef* field = cursor_.TableFieldDefs.GetFieldDef(fieldNo);
            if (IsBLOBBaseType(field->BaseType)) {
                const TRUVVariant* blob = nullptr;
                for (const PendingBlob& pending : pendingBlobs_)
                    if (pending.fieldNo == fieldNo)
                        blob = pending.value.get();
                key.push_back(blob == nullptr ? '\0' : '\1');
                if (blob != nullptr && blob->Data != nullptr) {
                    const auto size = static_cast<uint32_t>(blob->DataSize);
                    key.append(reinterpret_cast<const char*>(&size), sizeof size);
                    key.append(reinterpret_cast<const char*>(blob->Data), size);
                }
                continue;
            }
            if (GetBufferBit(fieldNo, buffer_)) {
                key.push_back('\0');
                continue;
            }
            key.push_back('\1');
            cursor_.GetFieldValue(scratch_, fieldNo, false, true);
            const auto size = static_cast<uint32_t>(scratch_.DataSize);
            key.append(reinterpret_cast<const char*>(&size), sizeof size);
            if (scratch_.Data != nullptr)
                key.append(reinterpret_cast<const char*>(scratch_.Data), size);
        }
        return key;
    }

    void Post()
    {
        cursor_.RecordBuffer = buffer_;
        if (appends_) {
            // (No BLOB field: the cursor does not append those.)
            cursor_.AppendRecord();
            ThrowOnError();
            return;
        }
        cursor_.BeginInsert();
        for (const PendingBlob& blob : pendingBlobs_)
            WriteBlob(blob.fieldNo, *blob.value);
        cursor_.PostRecord(true);
        ThrowOnError();
    }

private:
    void ThrowOnError() const
    {
        if (cursor_.ErrorCode != 0)
            throw ERUVException::Fmt(11497, "Error - cannot add a record to the result table: %s",
                                     cursor_.ErrorText.c_str());
    }

    struct PendingBlob {
        int32_t fieldNo;
        std::unique_ptr<TRUVVariant> value;
    };

    void WriteBlob(int32_t fieldNo, const TRUVVariant& value)
    {
        const TRUVFieldDef* field = cursor_.TableFieldDefs.GetFieldDef(fieldNo);
        // BLOB values are read whole with a terminator after the data.
        const int32_t terminator = field->BaseType == BaseType::WideMemo ? 2 : 1;
        int32_t size = value.DataSize;
        if (value.IsText() || IsBLOBBaseType(value.DataType))
            size -= terminator;
        TRUVStream* stream = cursor_.OpenBlob(true, fieldNo, BlobModeWrite);
        try {
            if (stream != nullptr && size > 0) {
                stream->Write(value.Data, size);
                stream->Modified = 1;
            }
        } catch (...) {
            cursor_.CloseBlob(fieldNo);
            throw;
        }
        cursor_.CloseBlob(fieldNo);
    }

    TRUVCursor& cursor_;
    uint8_t* buffer_;
    bool appends_ = false;
    bool fresh_ = false;
    TRUVVariant scratch_;
    std::vector<PendingBlob> pendingBlobs_;
};

// Where a result column's value comes from: a field of a source table, or
// an expression over the source row.
struct ColumnSource {
    int32_t table = 0;
    int32_t fieldNo = -1;
    TRUVExpression* expression = nullptr;
};

// Copies the current row of a source into a new result row, column by
// column: the stored bytes of a field as they are where the result stores it
// the same way (same base type and size, not a BLOB), else through its value.
class ColumnCopier {
public:
    ColumnCopier(TRUVRowSource& source, const TRUVCursor& result, std::vector<ColumnSource> columns)
        : source_(source), result_(result), columns_(std::move(columns))
    {
    }

    // Begins the writer's row and fills it.
    void CopyRow(RowWriter& writer)
    {
        if (!planned_)
            Plan();
        writer.Begin(byValue_.empty());
        for (const int32_t table : tablesUsed_) {
            const TRUVCursor* cursor = nullptr;
            buffers_[static_cast<size_t>(table)] = source_.RowBuffer(table, cursor);
        }
        uint8_t* row = writer.Row();
        for (const Run& run : runs_)
            std::memcpy(row + run.offset, buffers_[static_cast<size_t>(run.table)] + run.sourceOffset,
                        static_cast<size_t>(run.size));
        // The bytes SetFieldValue writes for the value read from the source:
        // a null field keeps zero bytes, a text filling its slot keeps a
        // terminator inside it. Fields at their own number in the source
        // take their null flags a byte at a time.
        for (const FlagGroup& group : flagGroups_) {
            const uint8_t flags = buffers_[static_cast<size_t>(group.table)][group.byte] & group.mask;
            row[group.byte] = static_cast<uint8_t>((row[group.byte] & ~group.mask) | flags);
            if (flags == 0)
                continue;
            for (size_t i = group.first; i < group.first + group.count; ++i) {
                const Slot& slot = groupSlots_[i];
                if ((flags & slot.mask) != 0)
                    std::memset(row + slot.offset, 0, static_cast<size_t>(slot.size));
            }
        }
        // (A null text's slot is zero already: its terminator changes nothing.)
        for (const Terminator& terminator : terminators_) {
            row[terminator.at] = 0;
            if (terminator.count > 1)
                row[terminator.at - 1] = 0;
        }
        for (const Stored& stored : stored_) {
            const uint8_t* source = buffers_[static_cast<size_t>(stored.table)];
            uint8_t* slot = row + stored.offset;
            if ((source[stored.sourceFlag.byte] & stored.sourceFlag.mask) != 0) {
                row[stored.flag.byte] |= stored.flag.mask;
                std::memset(slot, 0, static_cast<size_t>(stored.size));
                continue;
            }
            row[stored.flag.byte] &= static_cast<uint8_t>(~stored.flag.mask);
            if (stored.terminator > 0) {
                slot[stored.size - 1] = 0;
                if (stored.terminator > 1)
                    slot[stored.size - 2] = 0;
            }
        }
        for (int32_t i : byValue_) {
            const ColumnSource& column = columns_[static_cast<size_t>(i)];
            if (column.fieldNo >= 0) {
                source_.ReadField(column.table, column.fieldNo, value_);
                writer.Set(i, value_);
            } else {
                writer.Set(i, *column.expression->GetValue(true));
            }
        }
    }

private:
    struct Stored {
        RowNullBit flag;
        int32_t offset;
        int32_t size;
        int32_t terminator;
        int32_t table;
        RowNullBit sourceFlag;
        int32_t sourceOffset;
    };
    // The null flags of the fields in one flag byte of the result that sit
    // at the same bit in the byte of one source table (each field at its own
    // number), and where the slots of those fields are in groupSlots_.
    struct FlagGroup {
        int32_t table;
        int32_t byte;
        uint8_t mask;
        size_t first;
        size_t count;
    };
    struct Slot {
        uint8_t mask;
        int32_t offset;
        int32_t size;
    };
    // The last byte of a text slot of a flag group's field (and the one
    // before it for a wide text).
    struct Terminator {
        int32_t at;
        int32_t count;
    };
    // Bytes moved with one copy: the slots of stored fields that follow
    // each other in the result and in the same source table.
    struct Run {
        int32_t table;
        int32_t offset;
        int32_t sourceOffset;
        int32_t size;
    };

    // Which columns can move stored bytes; decided on the first row, once
    // the source's tables are open.
    // A field at its own number in its source table.
    struct Aligned {
        int32_t table;
        RowNullBit flag;
        Slot slot;
    };

    void Plan()
    {
        planned_ = true;
        std::vector<Aligned> aligned;
        for (size_t i = 0; i < columns_.size(); ++i) {
            const ColumnSource& column = columns_[i];
            const auto fieldNo = static_cast<int32_t>(i);
            const TRUVCursor* cursor = nullptr;
            const uint8_t* buffer = column.fieldNo >= 0 ? source_.RowBuffer(column.table, cursor) : nullptr;
            const TRUVFieldDef* from = buffer != nullptr && cursor != nullptr &&
                                               column.fieldNo < cursor->TableFieldDefs.GetCount()
                                           ? cursor->TableFieldDefs.GetFieldDef(column.fieldNo)
                                           : nullptr;
            const TRUVFieldDef* to = result_.TableFieldDefs.GetFieldDef(fieldNo);
            if (from == nullptr || from->BaseType != to->BaseType || from->BufferDataSize != to->BufferDataSize ||
                IsBLOBBaseType(to->BaseType)) {
                byValue_.push_back(fieldNo);
                continue;
            }
            // (A text slot holds at least its terminator.)
            const int32_t terminator =
                IsTextBaseType(to->BaseType) ? std::min(IsWideBaseType(to->BaseType) ? 2 : 1, to->BufferDataSize) : 0;
            if (column.fieldNo == fieldNo) {
                const RowNullBit flag = RowNullBitOf(fieldNo);
                aligned.push_back({column.table, flag, {flag.mask, to->BufferOffset, to->BufferDataSize}});
                if (terminator > 0)
                    terminators_.push_back({to->BufferOffset + to->BufferDataSize - 1, terminator});
            } else {
                stored_.push_back({RowNullBitOf(fieldNo), to->BufferOffset, to->BufferDataSize, terminator,
                                   column.table, RowNullBitOf(column.fieldNo), from->BufferOffset});
            }
            Run* last = runs_.empty() ? nullptr : &runs_.back();
            if (last != nullptr && last->table == column.table && last->offset + last->size == to->BufferOffset &&
                last->sourceOffset + last->size == from->BufferOffset)
                last->size += to->BufferDataSize;
            else
                runs_.push_back({column.table, to->BufferOffset, from->BufferOffset, to->BufferDataSize});
            const auto table = static_cast<size_t>(column.table);
            if (table >= buffers_.size())
                buffers_.resize(table + 1, nullptr);
            if (std::find(tablesUsed_.begin(), tablesUsed_.end(), column.table) == tablesUsed_.end())
                tablesUsed_.push_back(column.table);
        }
        GroupFlags(aligned);
    }

    // The flag groups of the fields at their own number, each group's slots
    // together in groupSlots_.
    void GroupFlags(const std::vector<Aligned>& aligned)
    {
        for (const Aligned& field : aligned) {
            const bool known = std::any_of(flagGroups_.begin(), flagGroups_.end(), [&](const FlagGroup& group) {
                return group.table == field.table && group.byte == field.flag.byte;
            });
            if (!known)
                flagGroups_.push_back({field.table, field.flag.byte, 0, 0, 0});
        }
        for (FlagGroup& group : flagGroups_) {
            group.first = groupSlots_.size();
            for (const Aligned& field : aligned) {
                if (field.table != group.table || field.flag.byte != group.byte)
                    continue;
                group.mask |= field.flag.mask;
                groupSlots_.push_back(field.slot);
            }
            group.count = groupSlots_.size() - group.first;
        }
    }

    TRUVRowSource& source_;
    const TRUVCursor& result_;
    std::vector<ColumnSource> columns_;
    bool planned_ = false;
    std::vector<FlagGroup> flagGroups_;
    std::vector<Slot> groupSlots_;
    std::vector<Terminator> terminators_;
    std::vector<Stored> stored_;
    std::vector<Run> runs_;
    std::vector<int32_t> byValue_;
    std::vector<const uint8_t*> buffers_;  // by source table number
    std::vector<int32_t> tablesUsed_;      // the tables whose stored bytes are moved
    TRUVVariant value_;
};

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ";") + name;
    return list;
}

}  // namespace

// --- TRUVCursorRows ---------------------------------------------------------------

// A key lookup's index, field and value, the records found (once the first
// row is asked for) and the next one's place.
struct TRUVCursorRows::KeyLookup {
    int32_t IndexID = -1;
    int32_t FieldNo = -1;
    const TRUVVariant* Value = nullptr;
    std::vector<uint8_t> Key;
    std::vector<TRUVRecordID> Found;
    size_t Next = 0;
    // Found[AheadTo] on are the records whose pages are not read ahead yet.
    size_t AheadTo = 0;
    bool Started = false;
};

namespace {
// A long key lookup walks most of a table in file order.
constexpr size_t kReadAheadFrom = TRUVBaseRecordManager::ReadAheadFrom;
constexpr size_t kReadAheadRecords = TRUVBaseRecordManager::ReadAheadRecords;
}  // namespace

TRUVCursorRows::TRUVCursorRows(TRUVCursor& cursor) : cursor_(cursor), buffer_(cursor.AllocRecordBuffer())
{
    Restart();
}

TRUVCursorRows::~TRUVCursorRows()
{
    if (cursor_.RecordBuffer == buffer_)
        cursor_.RecordBuffer = nullptr;
    cursor_.FreeRecordBuffer(buffer_);
}

void TRUVCursorRows::Restart()
{
    cursor_.RecordBuffer = buffer_;
    if (keyLookup_ != nullptr)
        keyLookup_->Started = false;
    if (backwards_)
        cursor_.SetToEOF();
    else
        cursor_.SetToBOF();
}

void TRUVCursorRows::SetKeyLookup(int32_t indexID, int32_t fieldNo, const TRUVVariant* value)
{
    if (keyLookup_ == nullptr)
        keyLookup_ = std::make_unique<KeyLookup>();
    keyLookup_->IndexID = indexID;
    keyLookup_->FieldNo = fieldNo;
    keyLookup_->Value = value;
    keyLookup_->Started = false;
}

bool TRUVCursorRows::Next()
{
    cursor_.RecordBuffer = buffer_;
    if (keyLookup_ != nullptr)
        return NextKeyRecord();
    return cursor_.GetRecord(backwards_ ? CursorGetPrior : CursorGetNext) == CursorRecordOK;
}

bool TRUVCursorRows::NextKeyRecord()
{
    KeyLookup& lookup = *keyLookup_;
    if (!lookup.Started) {
        lookup.Started = true;
        lookup.Next = 0;
        lookup.AheadTo = 0;
        lookup.Found.clear();
        // "field = NULL" is true of no row.
        if (lookup.Value->IsNull()) {
            cursor_.SetToEOF();
            return false;
        }
        // The key as the search's index condition holds it: the value set
        // into a fresh record buffer of the cursor.
        lookup.Key.assign(size_t(cursor_.RecordBufferSize), 0);
        cursor_.SetFieldValue(*lookup.Value, lookup.FieldNo, lookup.Key.data(), true);
        if (!cursor_.FindKeyRecords(lookup.IndexID, lookup.Key.data(), lookup.Found))
            throw ERUVException(20058, "Pointer is nil");
    }
    while (lookup.Next < lookup.Found.size()) {
        if (lookup.Next >= lookup.AheadTo && lookup.Found.size() >= kReadAheadFrom) {
            const size_t count = std::min(kReadAheadRecords, lookup.Found.size() - lookup.Next);
            cursor_.ReadRecordPagesAhead(lookup.Found.data() + lookup.Next, count);
            lookup.AheadTo = lookup.Next + count;
        }
        cursor_.CurrentRecordID = lookup.Found[lookup.Next++];
        cursor_.Bof = cursor_.Eof = false;
        if (cursor_.GetRecord(CursorGetCurrent) == CursorRecordOK)
            return true;
    }
    cursor_.SetToEOF();
    return false;
}

void TRUVCursorRows::ReadField(int32_t, int32_t fieldNo, TRUVVariant& value)
{
    cursor_.RecordBuffer = buffer_;
    cursor_.GetFieldValue(value, fieldNo, false, true);
}

void TRUVCursorRows::SetNullRow() { cursor_.InitRecord(buffer_, false); }

const uint8_t* TRUVCursorRows::RowBuffer(int32_t, const TRUVCursor*& cursor) const
{
    cursor = &cursor_;
    return buffer_;
}

void TRUVCursorRows::ForEachRow(const std::function<bool()>& visit)
{
    if (backwards_) {
        TRUVRowSource::ForEachRow(visit);
        return;
    }
    cursor_.RecordBuffer = buffer_;
    auto call = [&visit] { return visit(); };
    if (!cursor_.ScanRows(buffer_, MakeRecordVisit(call)))
        TRUVRowSource::ForEachRow(visit);
}

void TRUVRowSource::ForEachRow(const std::function<bool()>& visit)
{
    while (Next())
        if (!visit())
            return;
}

const uint8_t* TRUVRowSource::RowBuffer(int32_t, const TRUVCursor*& cursor) const
{
    cursor = nullptr;
    return nullptr;
}

void TRUVCursorRows::SaveRow(std::string& bytes) const
{
    bytes.assign(reinterpret_cast<const char*>(buffer_), static_cast<size_t>(cursor_.RecordBufferSize));
}

void TRUVCursorRows::RestoreRow(const std::string& bytes)
{
    std::memcpy(buffer_, bytes.data(), std::min(bytes.size(), static_cast<size_t>(cursor_.RecordBufferSize)));
}

// --- TRUVSelectResult ---------------------------------------------------------------

namespace {

// The most rows a TOP window picks in memory; a larger window stores every
// row and takes it from the index. The rows a pick holds, at most.
constexpr int64_t TopRowsLimit = 10000;
constexpr int64_t TopRowsBytesLimit = int64_t(64) << 20;

// Whether the result table's sort keys of the columns are their stored
// values (no BLOB column among them).
bool OrdersByStoredKeys(const std::vector<TRUVResultColumn>& columns, const TRUVResultSort& sort)
{
    for (int32_t column : sort.Columns)
        if (IsBLOBBaseType(AdvancedTypeToBaseType(columns[static_cast<size_t>(column)].DataType)))
            return false;
    return true;
}

// Stores rows of the writer's table given as whole record buffers.
void PostRows(RowWriter& writer, const std::vector<const uint8_t*>& rows, size_t rowSize)
{
    for (const uint8_t* row : rows) {
        writer.Begin();
        std::memcpy(writer.Row(), row, rowSize);
        writer.Post();
    }
}

// A temporary result table left open for the query's next run.
struct KeptResultTable final : TRUVKeptResult {
    KeptResultTable(std::unique_ptr<TRUVSQLTableAccess> a, std::unique_ptr<TRUVCursor> c)
        : access(std::move(a)), cursor(std::move(c))
    {
    }
    ~KeptResultTable() override { CloseCursorQuietly(cursor); }
    KeptResultTable(const KeptResultTable&) = delete;
    KeptResultTable& operator=(const KeptResultTable&) = delete;

    // Empty again and without index, read-write, its fields as the table
    // has them, before its first record; false (the table is of no use)
    // when it cannot be. A sorted result's index is built again once the
    // next run's rows are in, as for a new table.
    bool Empty()
    {
        auto* local = dynamic_cast<TRUVLocalCursor*>(cursor.get());
        auto* table = local != nullptr ? dynamic_cast<TRUVTemporaryTableData*>(local->TableData) : nullptr;
        if (table == nullptr)
            return false;
        try {
            if (local->IndexDefs.GetCount() > 0) {
                local->SetIndexName("");
                local->DeleteAllIndexes();
            }
            table->EmptyOpenTable(cursor.get());
            cursor->ReadOnly = false;
            cursor->ReadFields = nullptr;
            cursor->InitFieldDefs();
            cursor->InvalidateRecordSet();
            cursor->SetToBOF();
        } catch (...) {
            return false;
        }
        return true;
    }

    std::unique_ptr<TRUVSQLTableAccess> access;
    std::unique_ptr<TRUVCursor> cursor;
};

// The result columns as the result table stores them, and the order its
// index keeps them in, as one text.
std::string ResultLayout(const TSQLFieldDefs& fields, const TRUVResultSort& sort)
{
    std::string layout;
    for (size_t i = 0; i < sort.Columns.size(); ++i) {
        layout += std::to_string(sort.Columns[i]);
        layout += sort.Descending[i] ? 'D' : 'A';
        layout += sort.CaseInsensitive[i] ? 'I' : 'S';
    }
    layout += '\0';
    for (int32_t i = 0; i < fields.Count(); ++i) {
        const TSQLFieldDef* field = fields.Items(i);
        layout += field->Name;
        layout += '\0';
        layout += std::to_string(int(field->DataType));
        layout += ':';
        layout += std::to_string(field->SizeGiven ? field->Size : 0);
        layout += '\0';
    }
    return layout;
}

}  // namespace

struct TRUVSelectResult::Table {
    std::unique_ptr<TRUVSQLTableAccess> access;
    std::unique_ptr<TRUVCursor> cursor;
    std::string indexName;
    // A temporary table's sort index is built once its rows are in (one
    // build instead of a key insert and a commit per row).
    std::unique_ptr<TRUVIndexDef> deferredIndex;
    // Of a temporary result table: its columns and order (ResultLayout),
    // under which the query's next run may use it again.
    std::string layout;

    // The pick of a TOP window's rows in this table's index order, when the
    // rows are their buffers' bytes alone (no BLOB field) and the window is
    // small; null otherwise.
    std::unique_ptr<TRUVTopRows> MakeTopRows(int64_t window) const
    {
        if (deferredIndex == nullptr || window < 1 || window > TopRowsLimit)
            return nullptr;
        const TRUVFieldDefs& fields = cursor->TableFieldDefs;
        for (int32_t i = 0; i < fields.GetCount(); ++i)
            if (IsBLOBBaseType(fields.GetFieldDef(i)->BaseType))
                return nullptr;
        TRUVBTreeKeyRef keys;
        keys.Build(*deferredIndex, &fields);
        return std::make_unique<TRUVTopRows>(keys, cursor->RecordBufferSize, window, TopRowsBytesLimit);
    }

    void AddDeferredIndex()
    {
        if (deferredIndex == nullptr)
            return;
        cursor->AddIndex(*deferredIndex);
        deferredIndex.reset();
        cursor->SetIndexName(indexName);
    }

    ~Table()
    {
        if (cursor == nullptr)
            return;
        try {
            cursor->Close();
        } catch (...) {
            // Closing a result table only frees it.
        }
    }
};

TRUVSelectResult::TRUVSelectResult(TRUVQuery* query) : query_(query) {}

TRUVSelectResult::~TRUVSelectResult()
{
    if (cursor_ == nullptr)
        return;
    // Freed in a run of the query (the query runs again): the table stays
    // open for that run, unless a filter or range was set on it.
    TRUVKeptTables* kept = TRUVKeptTables::Current();
    if (kept != nullptr && !layout_.empty() && cursor_->Temporary && !cursor_->HasRecordFilter()) {
        try {
            kept->KeepResult(query_, layout_,
                             std::make_unique<KeptResultTable>(std::move(access_), std::move(cursor_)));
            return;
        } catch (...) {
            // Not kept: closed below (or with the kept object already).
        }
    }
    CloseCursorQuietly(cursor_);
}

std::unique_ptr<TRUVSelectResult::Table> TRUVSelectResult::CreateTable(const std::vector<TRUVResultColumn>& columns,
                                                                      const TRUVResultSort& sort,
                                                                      const TRUVResultTarget* target)
{
    auto table = std::make_unique<Table>();
    TSQLFieldDefs fields;
    for (const TRUVResultColumn& column : columns) {
        TSQLFieldDef* field = fields.Add();
        field->Name = column.Name;
        field->TypeGiven = true;
        // The result keeps the values it is given: no counter of its own.
        field->DataType = IsAutoIncAdvancedType(column.DataType)
                              ? BaseTypeToAdvancedType(AdvancedTypeToBaseType(column.DataType))
                              : column.DataType;
        if (IsStringAdvancedType(field->DataType) || IsBytesAdvancedType(field->DataType)) {
            field->SizeGiven = true;
            field->Size = column.Size > 0 ? column.Size : 255;
        }
    }
    std::vector<TSQLIndexDefinition> indexes;
    const bool temporary = target == nullptr || target->IntoTableName.empty();
    // A temporary table's sort index is made once its rows are in.
    auto deferIndex = [&] {
        auto index = std::make_unique<TRUVIndexDef>();
        index->Name = MakeUniqueName("TEMPORARY_TABLE_INDEX_");
        index->SetColumnCount(static_cast<int32_t>(sort.Columns.size()));
        for (size_t i = 0; i < sort.Columns.size(); ++i) {
            TRUVIndexColumn& column = index->GetColumn(static_cast<int32_t>(i));
            column.FieldName = columns[static_cast<size_t>(sort.Columns[i])].Name;
            column.Descending = sort.Descending[i];
            column.CaseInsensitive = sort.CaseInsensitive[i];
        }
        table->indexName = index->Name;
        table->deferredIndex = std::move(index);
    };
    if (temporary) {
        table->layout = ResultLayout(fields, sort);
        if (TRUVKeptTables* kept = TRUVKeptTables::Current(); kept != nullptr) {
            std::unique_ptr<TRUVKeptResult> taken = kept->TakeResult(query_, table->layout);
            if (auto* reused = dynamic_cast<KeptResultTable*>(taken.get()); reused != nullptr && reused->Empty()) {
                table->access = std::move(reused->access);
                table->cursor = std::move(reused->cursor);
                if (!sort.Empty())
                    deferIndex();
                return table;
            }
        }
    }
    TRUVSQLComponentServices& services = SQLComponentServices();
    if (!temporary) {
        table->access = services.MakeTable(query_, target->IntoTableName, target->IntoMemory, false);
        if (!target->IntoDatabaseName.empty())
            table->access->SetDatabaseName(target->IntoDatabaseName);
    } else {
        table->access = services.MakeTable(query_, MakeUniqueName("TEMPORARY_TABLE_"), false, false);
        table->access->SetTemporary();
        while (table->access->Exists()) {
            table->access = services.MakeTable(query_, MakeUniqueName("TEMPORARY_TABLE_"), false, false);
            table->access->SetTemporary();
        }
    }
    if (!sort.Empty() && temporary) {
        deferIndex();
    } else if (!sort.Empty()) {
        TSQLIndexDefinition index;
        index.Name = MakeUniqueName("TEMPORARY_TABLE_INDEX_");
        std::vector<std::string> names, descending, caseInsensitive;
        for (size_t i = 0; i < sort.Columns.size(); ++i) {
            const std::string& name = columns[static_cast<size_t>(sort.Columns[i])].Name;
            names.push_back(name);
            if (sort.Descending[i])
                descending.push_back(name);
            if (sort.CaseInsensitive[i])
                caseInsensitive.push_back(name);
        }
        index.Fields = JoinNames(names);
        index.DescFields = JoinNames(descending);
        index.CaseInsFields = JoinNames(caseInsensitive);
        table->indexName = index.Name;
        indexes.push_back(index);
    }
    table->access->CreateTable(fields, indexes, {});
    table->cursor = table->access->OpenCursor();
    table->cursor->InitFieldDefs();
    if (!table->indexName.empty() && table->deferredIndex == nullptr)
        table->cursor->SetIndexName(table->indexName);
    return table;
}

void TRUVSelectResult::Build(TRUVRowSource& source, const std::vector<TRUVResultColumn>& columns,
                             const TRUVResultSort& sort, bool distinct, int64_t topCount, int64_t topFirst,
                             const TRUVResultTarget& target)
{
    if (topFirst < 1)
        topFirst = 1;
    std::vector<int32_t> visible;
    std::vector<std::string> names, displayNames;
    bool projected = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].Hidden) {
            projected = true;
            continue;
        }
        visible.push_back(static_cast<int32_t>(i));
        names.push_back(columns[i].Name);
        displayNames.push_back(columns[i].DisplayName == columns[i].Name ? std::string() : columns[i].DisplayName);
        projected = projected || !displayNames.back().empty();
    }

    // Rows that come in sort order give a small window as they come, unless
    // equal keys make the result table's sort decide; otherwise they are
    // read again in the source's own order (the sort places equal keys by
    // the order the rows come in).
    if (sort.UnorderSource) {
        if (topCount >= 0 && topFirst <= TopRowsLimit && topCount <= TopRowsLimit && !distinct &&
            target.IntoTableName.empty() && OrdersByStoredKeys(columns, sort)) {
            std::unique_ptr<Table> window = CopyOrderedWindow(source, columns, sort, topCount, topFirst);
            if (window != nullptr) {
                TakeResult(std::move(window), projected, names, displayNames);
                return;
            }
        }
        sort.UnorderSource();
    }

    // With TOP the rows sorted by the result's index go through a work table
    // first, so that the window is taken in sort order.
    const bool staged = !sort.Empty() && topCount >= 0;
    std::unique_ptr<Table> work = CreateTable(columns, sort, staged ? nullptr : &target);

    std::unordered_set<std::string> seen;
    int64_t accepted = 0;
    int64_t taken = 0;
    const bool limitWhileCopying = !staged && topCount >= 0;
    // Only the rows that can reach the window are stored, picked in the
    // index's order as they come, then stored in the order they came; rows
    // of equal keys in or at the window's end make every row stored as
    // before (the index places those).
    const int64_t window = topCount <= TopRowsLimit && topFirst <= TopRowsLimit ? topFirst - 1 + topCount : 0;
    std::unique_ptr<TRUVTopRows> top = staged ? work->MakeTopRows(window) : nullptr;
    {
        RowWriter writer(*work->cursor, staged || target.IntoTableName.empty());
        std::vector<ColumnSource> sources;
        for (const TRUVResultColumn& column : columns)
            sources.push_back({column.SourceTable, column.SourceFieldNo, column.Expression});
        ColumnCopier copier(source, *work->cursor, std::move(sources));
        while (!(limitWhileCopying && taken >= topCount) && source.Next()) {
            copier.CopyRow(writer);
            if (distinct && !seen.insert(writer.Key(visible)).second)
                continue;
            ++accepted;
            if (limitWhileCopying && accepted < topFirst)
                continue;
            if (top != nullptr) {
                if (top->Offer(writer.Row())) {
                    if (!top->Picking()) {
                        // Equal keys at the window's end: every row goes in.
                        PostRows(writer, top->AllRows(), size_t(work->cursor->RecordBufferSize));
                        top.reset();
                    }
                    continue;
                }
                // Past the rows a pick may hold: those go in, and from here
                // every row as it comes.
                std::vector<uint8_t> current(writer.Row(), writer.Row() + work->cursor->RecordBufferSize);
                PostRows(writer, top->AllRows(), current.size());
                top.reset();
                PostRows(writer, {current.data()}, current.size());
                continue;
            }
            writer.Post();
            ++taken;
        }
        if (top != nullptr)
            PostRows(writer, top->WindowHolds() ? top->WindowRows() : top->AllRows(),
                     size_t(work->cursor->RecordBufferSize));
    }
    work->AddDeferredIndex();
    if (staged) {
        std::unique_ptr<Table> final = CreateTable(columns, TRUVResultSort{}, &target);
        {
            RowWriter writer(*final->cursor, target.IntoTableName.empty());
            work->cursor->InvalidateRecordSet();
            TRUVCursorRows reader(*work->cursor);
            std::vector<ColumnSource> sources;
            for (size_t i = 0; i < columns.size(); ++i)
                sources.push_back({0, static_cast<int32_t>(i), nullptr});
            ColumnCopier copier(reader, *final->cursor, std::move(sources));
            int64_t row = 0;
            taken = 0;
            while (taken < topCount && reader.Next()) {
                if (++row < topFirst)
                    continue;
                copier.CopyRow(writer);
                writer.Post();
                ++taken;
            }
        }
        work = std::move(final);
    }
    TakeResult(std::move(work), projected, names, displayNames);
}

void TRUVSelectResult::TakeResult(std::unique_ptr<Table> work, bool projected, const std::vector<std::string>& names,
                                  const std::vector<std::string>& displayNames)
{
    if (projected)
        work->cursor->SetProjection(names, displayNames);
    else
        layout_ = std::move(work->layout);
    work->cursor->ReadOnly = true;
    work->cursor->RecordBuffer = nullptr;
    work->cursor->SetToBOF();
    access_ = std::move(work->access);
    cursor_ = std::move(work->cursor);
}

std::unique_ptr<TRUVSelectResult::Table> TRUVSelectResult::CopyOrderedWindow(
    TRUVRowSource& source, const std::vector<TRUVResultColumn>& columns, const TRUVResultSort& sort,
    int64_t topCount, int64_t topFirst)
{
    std::unique_ptr<Table> table = CreateTable(columns, TRUVResultSort{}, nullptr);
    const TRUVFieldDefs& fields = table->cursor->TableFieldDefs;
    TRUVIndexDef order;
    order.SetColumnCount(static_cast<int32_t>(sort.Columns.size()));
    for (size_t i = 0; i < sort.Columns.size(); ++i) {
        TRUVIndexColumn& column = order.GetColumn(static_cast<int32_t>(i));
        column.FieldName = columns[static_cast<size_t>(sort.Columns[i])].Name;
        column.Descending = sort.Descending[i];
        column.CaseInsensitive = sort.CaseInsensitive[i];
    }
    TRUVBTreeKeyRef keys;
    keys.Build(order, &fields);
    keys.CompareCount = static_cast<int32_t>(keys.Columns.size());
    const auto keySize = static_cast<size_t>(std::max(keys.KeySize, 1));
    std::vector<uint8_t> last(keySize), current(keySize);
    const int64_t window = topFirst - 1 + topCount;
    RowWriter writer(*table->cursor, true);
    std::vector<ColumnSource> sources;
    for (const TRUVResultColumn& column : columns)
        sources.push_back({column.SourceTable, column.SourceFieldNo, column.Expression});
    ColumnCopier copier(source, *table->cursor, std::move(sources));
    for (int64_t row = 0; source.Next(); ++row) {
        copier.CopyRow(writer);
        std::fill(current.begin(), current.end(), uint8_t(0));
        keys.FillKey(writer.Row(), current.data());
        if (row > 0 && keys.CompareKeys(current.data(), last.data()) == 0)
            return nullptr;
        if (row == window)
            break;  // the row after the window, read for its key only
        std::swap(last, current);
        if (row + 1 >= topFirst)
            writer.Post();
    }
    return table;
}

}  // namespace ruv
