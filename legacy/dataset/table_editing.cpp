// The older engine's table as a dataset: posting new and edited records,
// adding and deleting records, with the key check, the BLOB values of the
// record and the visible records list kept in order.
#include "legacy/dataset/session_lock.h"
#include "legacy/dataset/table.h"

#include "engine/base/byte_order.h"
#include "legacy/storage/legacy_errors.h"
#include "base/dataset/database_error.h"

#include <cstring>

namespace ruv::legacy {

namespace {

// Switches the table's automatic flush off for a scope and on again, with a
// flush, on every way out.
class TAutoFlushPause {
public:
    explicit TAutoFlushPause(TvelmDataManager& table) : table_(table) { table_.DisableAutoFlush(); }
    ~TAutoFlushPause()
    {
        // A destructor is noexcept, so an exception leaving it would end the program, and the
        // scope may already be unwinding from a failed write.
        try {
            table_.EnableAutoFlush(true);
        } catch (...) {
            // A failing flush leaves its data in the log for the next one.
        }
    }
    TAutoFlushPause(const TAutoFlushPause&) = delete;
    TAutoFlushPause& operator=(const TAutoFlushPause&) = delete;

private:
    TvelmDataManager& table_;
};

}  // namespace

// Looks the record up in each unique index and throws on a clash, before the caller stores
// anything. withPrimary also takes in the indexes that carry only the primary option: InternalPost
// asks for them, InternalAddRecord does not. The id inside record can be changed here, so the
// buffer may be stored only after this call.
void TvelmDataset::CheckKeys(TRecordBuffer record, bool withPrimary, bool inserting, const char* prefix)
{
    TvelmDataManager& table = *Table();
    const int32_t idOffset = table.DataSize();
    for (int32_t i = 0; i < table.IndexCount(); ++i) {
        const IndexHeaderType& index = table.Index(i);
        const bool unique = (index.Options & kIxUnique) != 0 || (withPrimary && (index.Options & kIxPrimary) != 0);
        if (!unique || index.FieldCount < 1)
            continue;
        const int32_t at = FindKeyInIndex(record, i, true, false, index.FieldCount);
        if (at < 0)
            continue;
        const int32_t id = LoadInt32LE(record + idOffset);
        int32_t clash = -1;
        // Any record of the equal run whose id differs.
        for (int32_t p = at; p < static_cast<int32_t>(table.IndexArray(i).size()); ++p) {
            const uint8_t* stored = table.GetRecord(table.IndexArray(i)[static_cast<size_t>(p)]);
            if (CompareKeyWithRecord(record, stored, index.FieldCount, i) != 0)
                break;
            // An edited record meets its own stored copy here; the equal id keeps an edit that
            // leaves the key alone from clashing with itself.
            if (table.RecordId(stored) != id) {
                clash = p;
                break;
            }
        }
        if (clash < 0)
            continue;
        // Only the id index, with the single field number -1, is eased this way, and only when
        // inserting: with LastID 12 a taken id becomes 13. A clash in another unique index ends in
        // the exception below.
        if (inserting && index.FieldCount == 1 && index.FieldNumbers[0] == -1) {
            // A new record whose id is taken gets the next one.
            StoreInt32LE(record + idOffset, table.Header().LastID + 1);
            continue;
        }
        DatabaseError(std::string(prefix) + "\r\nTable name = \"" + TableName() + "\".\r\nUnique index name = \"" +
                      index.Name + "\".");
    }
}

// Stores one cached BLOB value under the physical number of its record and brings the field's null
// bit in the caller's buffer into line. During an insert the record is not in the table yet, so
// its number is the current RecordCount(): with 12 records, numbered 0 to 11, the new one will be
// 12.
void TvelmDataset::otWriteBLOBValue(TRecordBuffer record, int32_t fieldIndex)
{
    TvelmDataManager& table = *Table();
    int32_t recordNo = table.RecordCount();
    if (!inserting_) {
        // An edited record is found by its id; the list entry at that position then gives the
        // physical number, as list order and physical order differ.
        const int32_t position = FindPositionById(LoadInt32LE(record + StoredRecordSize()));
        if (position < 0 || position >= static_cast<int32_t>(visible_.size()))
            throw ELegacyError("Error in TvelmDataSet.otWriteBLOBValue - error while detecting physical position, "
                               "tPos = " +
                               std::to_string(position));
        recordNo = visible_[static_cast<size_t>(position)];
    }
    TMemoryStream& stream = *blobCache_[static_cast<size_t>(fieldIndex)].stream;
    table.otWriteBLOBValue(&stream.Bytes(), fieldIndex, recordNo);
    // A set bit means null: field 10 has bit 2 of byte 1. An empty stream sets it, so an empty
    // value reads as null.
    uint8_t& nullByte = record[table.NullBitmapOffset() + fieldIndex / 8];
    const auto bit = static_cast<uint8_t>(1u << (fieldIndex % 8));
    if (stream.Size() > 0)
        nullByte &= static_cast<uint8_t>(~bit);
    else
        nullByte |= bit;
}

// Fields with no stream in the cache are passed over, so this leaves their null bits as they are.
void TvelmDataset::WriteCachedBlobs(TRecordBuffer record)
{
    for (size_t f = 0; f < blobCache_.size(); ++f)
        if (blobCache_[f].stream != nullptr)
            otWriteBLOBValue(record, static_cast<int32_t>(f));
}

// Enters a record the table already holds into the visible list and puts the cursor on it.
// position comes from the table's add or update and counts only for an unrestricted list. Returns
// false, with list and cursor untouched, when the record does not pass; PlaceChangedRecord then
// chooses the cursor itself.
bool TvelmDataset::ListStoredRecord(int32_t recNo, int32_t position)
{
    TvelmDataManager& table = *Table();
    if (!IsVisibleListRestricted()) {
        const int32_t at = std::clamp(position, 0, static_cast<int32_t>(visible_.size()));
        visible_.insert(visible_.begin() + at, recNo);
        position_ = at;
        return true;
    }
    if (!RecordFitsVisibleList(table.GetRecord(recNo), false))
        return false;
    // The list holds only the records that pass: placed by its key.
    const uint8_t* stored = table.GetRecord(recNo);
    // The key is a copy, so the search does not lean on the stored pointer while the lambda calls
    // GetRecord for other records.
    const std::vector<uint8_t> key(stored, stored + table.RecordSize());
    const IndexHeaderType& index = table.Index(currentIndex_);
    const int32_t at = ProbeKeyPosition(static_cast<int32_t>(visible_.size()), [&](int32_t p) {
        return table.CompareRecords(index, key.data(), table.GetRecord(visible_[static_cast<size_t>(p)]));
    });
    visible_.insert(visible_.begin() + std::clamp(at, 0, static_cast<int32_t>(visible_.size())), recNo);
    position_ = FindPositionByPhysRecNo(recNo);
    return true;
}

// The new record gets the highest number, so recNo is read after the add. ListStoredRecord's
// answer is dropped: a record the restriction hides is stored all the same, and the cursor stays
// where it was.
void TvelmDataset::PlaceAddedRecord(TRecordBuffer record)
{
    CheckTableChanged();
    TvelmDataManager& table = *Table();
    const int32_t position = table.otAddRecord(record, currentIndex_);
    const int32_t recNo = table.RecordCount() - 1;
    listChanged_ = true;
    ListStoredRecord(recNo, position);
    changeStamp_ = table.Header().ChangeCounter;
}

void TvelmDataset::PlaceChangedRecord(TRecordBuffer record)
{
    CheckTableChanged();
    TvelmDataManager& table = *Table();
    const int32_t from = position_;
    const int32_t recNo = visible_[static_cast<size_t>(from)];
    const int32_t position = table.otUpdateRecord(record, currentIndex_, recNo);
    listChanged_ = true;
    // The old entry goes before the new one is made, or the record would stand in the list twice.
    visible_.erase(visible_.begin() + from);
    // Unrestricted: the same move the table made in the current index's
    // array.
    if (!ListStoredRecord(recNo, position))
        position_ = std::min(from, static_cast<int32_t>(visible_.size()) - 1);
    changeStamp_ = table.Header().ChangeCounter;
}

void TvelmDataset::RemoveDeletedRecord()
{
    CheckTableChanged();
    TvelmDataManager& table = *Table();
    const int32_t x = visible_[static_cast<size_t>(position_)];
    const int32_t y = table.RecordCount() - 1;
    // The last record takes the deleted one's number: its entry is
    // renumbered wherever it stands in the list.
    const int32_t yAt = x < y ? FindPositionByPhysRecNo(y) : -1;
    // yAt is an index into the list before the erase, which shifts the later entries, so the
    // renumbering has to come first. With 13 records, deleting number 0 turns entry 12 into 0.
    table.otDeleteRecord(currentIndex_, x);
    listChanged_ = true;
    if (yAt >= 0)
        visible_[static_cast<size_t>(yAt)] = x;
    visible_.erase(visible_.begin() + position_);
    // The cursor lands on the entry that followed the deleted one, or on the new last; -1 marks an
    // empty list.
    if (visible_.empty())
        position_ = -1;
    else
        position_ = std::min(position_, static_cast<int32_t>(visible_.size()) - 1);
    changeStamp_ = table.Header().ChangeCounter;
}

// The checks come first, so a key violation is thrown before a BLOB value or record is written.
// The lock is declared outside the pause's scope and outlives it, so the closing flush still runs
// under the session lock.
void TvelmDataset::InternalPost()
{
    TSessionLockGuard lock(connection_.Session());
    TDataSet::InternalPost();
    if (ReadOnly())
        throw ELegacyError("Error in TvelmDataSet.InternalPost - table is read only.");
    TvelmDataManager* table = Table();
    if (table == nullptr)
        throw ELegacyError("Error in TvelmDataSet.InternalPost - table is not open.");
    if (!Editing())
        throw ELegacyError("Error in TvelmDataSet.InternalPost - invalid state.");
    TRecordBuffer record = ActiveBuffer();
    if (record == nullptr)
        throw ELegacyError("Error in TvelmDataSet.InternalPost - 0 pointer to buffer.");
    CheckTableChanged();
    position_ = std::clamp(position_, 0, std::max(static_cast<int32_t>(visible_.size()) - 1, 0));
    const bool inserting = State() == TDataSetState::dsInsert;
    CheckKeys(record, true, inserting, "TvelmDataSet.InternalPost - key violation.");
    {
        TAutoFlushPause pause(*table);
        if (inserting) {
            // The order matters: otWriteBLOBValue counts on RecordCount() not yet including the
            // new record, and it sets null bits in the buffer that otAddRecord is about to take.
            if (table->HasBlobs()) {
                table->otAddBLOBRecord();
                WriteCachedBlobs(record);
                ClearBlobCache();
            }
            PlaceAddedRecord(record);
        } else {
            if (table->HasBlobs()) {
                WriteCachedBlobs(record);
                ClearBlobCache();
            }
            PlaceChangedRecord(record);
        }
    }
    inserting_ = false;
    // Read again after the pause has ended, so that the stamp matches the header as the closing
    // flush left it.
    changeStamp_ = table->Header().ChangeCounter;
}

void TvelmDataset::InternalAddRecord(TRecordBuffer buffer, bool)
{
    TSessionLockGuard lock(connection_.Session());
    if (buffer == nullptr)
        throw ELegacyError("Error in TvelmDataSet.InternalAddRecord - 0 pointer to Buffer.");
    if (ReadOnly())
        throw ELegacyError("Error in TvelmDataSet.InternalAddRecord - table is read only.");
    TvelmDataManager& table = *Table();
    CheckTableChanged();
    CheckKeys(buffer, false, true, "TvelmDataSet.InternalAddRecord - key violation.");
    {
        TAutoFlushPause pause(table);
        if (table.HasBlobs())
            table.otAddBLOBRecord();
        PlaceAddedRecord(buffer);
        if (table.HasBlobs()) {
            // The record is in the table by now and RecordCount() would be one past its number;
            // with the flag cleared, otWriteBLOBValue looks it up by id.
            inserting_ = false;
            WriteCachedBlobs(buffer);
            ClearBlobCache();
        }
    }
    changeStamp_ = table.Header().ChangeCounter;
}

void TvelmDataset::InternalDelete()
{
    TSessionLockGuard lock(connection_.Session());
    if (ReadOnly())
        throw ELegacyError("Error in TvelmDataSet.InternalDelete - table is read only.");
    TvelmDataManager* table = Table();
    if (table == nullptr)
        throw ELegacyError("Error in TvelmDataSet.InternalDelete - table is not open.");
    CheckTableChanged();
    if (visible_.empty())
        throw ELegacyError("Error in TvelmDataSet.InternalDelete - no records in table.");
    // The id in the active buffer decides which record goes; when the list does not hold it, the
    // current position is used.
    TRecordBuffer record = ActiveBuffer();
    if (record != nullptr) {
        const int32_t position = FindPositionById(LoadInt32LE(record + StoredRecordSize()));
        if (position >= 0)
            position_ = position;
    }
    position_ = std::clamp(position_, 0, static_cast<int32_t>(visible_.size()) - 1);
    {
        TAutoFlushPause pause(*table);
        // The BLOB record is addressed through the list entry that RemoveDeletedRecord erases, so
        // it has to go first.
        if (table->HasBlobs())
            table->otDeleteBLOBRecord(visible_[static_cast<size_t>(position_)]);
        RemoveDeletedRecord();
    }
    changeStamp_ = table->Header().ChangeCounter;
}

}  // namespace ruv::legacy
