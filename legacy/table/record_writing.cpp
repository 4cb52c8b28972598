// The table data manager of the older engine, writing records: adding,
// changing and removing records with their index entries, the table and
// field headers, and the automatic flush.
#include "legacy/table/data_manager.h"

#include "engine/base/byte_order.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "base/dataset/definitions.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace ruv::legacy {

namespace {

// The count is cut to 32 bits and wraps after about 49.7 days. ShouldUpdateAllIndexes only takes
// unsigned differences of it, which stay right across one wrap: from 4294967290 to 5 is 11 ms.
uint32_t SteadyMilliseconds()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

// Brings the data file to the length the headers call for, shortening or extending it. The record
// count is widened to 64 bits before the multiplication, so a large table's size does not
// overflow. For an empty table the result is the header alone.
void TvelmDataManager::CutDataFile()
{
    const int64_t size = headerSize_ + static_cast<int64_t>(header_.RecordCount) * recordSize_;
    if (dat_->GetSize() != size)
        dat_->SetSize(size);
}

// Decides whether a change keeps the inactive indexes current too. On a table of up to 10 records,
// changes less than 1000 ms after the previous one are counted, and from the 101st on the answer
// is false; a longer pause resets the count. Larger tables get true and leave the count as it is.
// Each call moves lastChangeTick_, so call it once per change. The callers already hold lock_,
// which therefore has to be lockable again by the same thread.
bool TvelmDataManager::ShouldUpdateAllIndexes()
{
    std::lock_guard guard(lock_);
    const uint32_t now = TickCount ? TickCount() : SteadyMilliseconds();
    bool all = true;
    if (header_.RecordCount <= 10) {
        if (now - lastChangeTick_ < 1000) {
            ++burstCount_;
            all = burstCount_ <= 100;
        } else {
            burstCount_ = 0;
        }
    }
    lastChangeTick_ = now;
    return all;
}

// Returns which index arrays the caller must edit for this change. An index that is not built is
// left out even when it is the active one, and the add, update and delete methods then return
// position 0.
std::vector<bool> TvelmDataManager::MaintainedIndexes(int32_t activeIndex)
{
    const bool all = ShouldUpdateAllIndexes();
    std::vector<bool> maintained(indexes_.size(), false);
    for (size_t i = 0; i < indexes_.size(); ++i) {
        maintained[i] = indexes_[i].built && (static_cast<int32_t>(i) == activeIndex || all);
        // An index that misses this change would hold outdated entries, so its built mark goes. It
        // has to be sorted again before its array can be used.
        if (!maintained[i])
            indexes_[i].built = false;
    }
    return maintained;
}

// The log gets the record as it is to stand in the file, while the cache and the index comparisons
// work on plain bytes. Encryption therefore runs on a copy and leaves the caller's record
// readable.
void TvelmDataManager::QueueRecord(int32_t recordNo, const uint8_t* record)
{
    if (Encrypted()) {
        std::vector<uint8_t> copy(record, record + recordSize_);
        ChangeBufferEncryption(copy.data(), true);
        log_->AddRecord(recordNo, copy.data(), recordSize_);
    } else {
        log_->AddRecord(recordNo, record, recordSize_);
    }
}

// The common start of adding and updating. It must run before the cache or the record count
// changes, so that indexes built here describe the table as it was and the caller can then apply
// the one change to them. With 10 records or fewer nothing is built, and the change goes into the
// indexes that happen to be built.
std::vector<uint8_t> TvelmDataManager::BeginChange(const uint8_t* buffer)
{
    if (header_.RecordCount > 10)
        BuildAllIndexes();
    std::vector<uint8_t> record(buffer, buffer + recordSize_);
    const int32_t id = RecordId(record.data());
    // LastID is the highest id written so far. With LastID 6, updating the record with id 2 leaves
    // it at 6, and removing a record does not lower it.
    if (id >= header_.LastID)
        header_.LastID = id;
    ++header_.ChangeCounter;
    indexesChanged_ = true;
    return record;
}

// Appends a record and returns its position in the active index. The position is 0 as well when
// that index is not maintained.
int32_t TvelmDataManager::otAddRecord(const uint8_t* buffer, int32_t activeIndex)
{
    std::lock_guard guard(lock_);
    RequireOpen();
    RequireWritable("otAddRecord");
    const std::vector<uint8_t> record = BeginChange(buffer);
    // The old count serves twice: it is the new record's number, counted from 0, and the number of
    // entries SearchPosition has to look through, since the arrays do not hold the new record yet.
    const int32_t n = header_.RecordCount;
    cache_->AddRecord(record.data());
    ++header_.RecordCount;
    const std::vector<bool> maintained = MaintainedIndexes(activeIndex);
    int32_t result = 0;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (!maintained[i])
            continue;
        // With the keys 10, 20, 30, 40, a new 25 gets position 2 and pushes 30 and 40 back by one.
        // The clamp below keeps the insertion point inside the array.
        const int32_t at = SearchPosition(static_cast<int32_t>(i), record.data(), n);
        std::vector<int32_t>& entries = indexes_[i].records;
        entries.insert(entries.begin() + std::clamp(at, 0, static_cast<int32_t>(entries.size())), n);
        if (static_cast<int32_t>(i) == activeIndex)
            result = at;
    }
    QueueRecord(n, record.data());
    AutoFlush();
    return result;
}

// Replaces a record in place: its number stays, and its entry moves in those indexes whose key
// changed. The value returned is the entry's final position in the active index. The cache keeps
// the old record until the index loop is done, because the entries are still ordered by the old
// key while they are searched.
int32_t TvelmDataManager::otUpdateRecord(const uint8_t* buffer, int32_t activeIndex, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    RequireOpen();
    RequireWritable("otUpdateRecord");
    if (recordNo < 0 || recordNo >= header_.RecordCount)
        throw ELegacyError("TvelmDataManager.otUpdateRecord - invalid record Number, recPos = " +
                           std::to_string(recordNo));
    const std::vector<uint8_t> record = BeginChange(buffer);
    const uint8_t* cached = GetRecord(recordNo);
    const std::vector<uint8_t> old(cached, cached + recordSize_);
    const std::vector<bool> maintained = MaintainedIndexes(activeIndex);
    const int32_t count = header_.RecordCount;
    int32_t result = 0;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (!maintained[i])
            continue;
        const auto indexNo = static_cast<int32_t>(i);
        int32_t at = 0;
        // Equal under this index's own fields and options means the order cannot change, so
        // finding the entry is enough. Other fields of the record may still differ.
        if (CompareRecords(indexes_[i].header, record.data(), old.data()) == 0) {
            at = FindRecordInIndex(indexNo, recordNo, count);
        } else {
            const int32_t from = FindRecordInIndex(indexNo, recordNo, count);
            // The search runs while the old entry is still in the array. Both from and from + 1
            // therefore mean the place it already has, and nothing is moved for them.
            const int32_t to = SearchPosition(indexNo, record.data(), count);
            at = from;
            if (from >= 0 && to != from && to != from + 1) {
                // Taken out and put in front of the entry that stood at to.
                std::vector<int32_t>& entries = indexes_[i].records;
                entries.erase(entries.begin() + from);
                // Erasing the entry shifts everything behind it one place forward, so a target
                // further back drops by one. With from 2 and to 5 the record ends at 4; with from
                // 5 and to 2 it goes in at 2.
                at = to > from ? to - 1 : to;
                entries.insert(entries.begin() + at, recordNo);
            }
        }
        if (indexNo == activeIndex)
            result = at;
    }
    std::memcpy(cache_->GetRecord(recordNo), record.data(), static_cast<size_t>(recordSize_));
    QueueRecord(recordNo, record.data());
    AutoFlush();
    return result;
}

// Keeps the record numbers without gaps by giving the last record the number of the removed one.
// The result is the position where the last record was found in the active index, or 0 when the
// last record itself is removed. In an empty table last is -1, so any number is refused.
int32_t TvelmDataManager::otDeleteRecord(int32_t activeIndex, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    RequireOpen();
    RequireWritable("otDeleteRecord");
    const int32_t last = header_.RecordCount - 1;
    if (recordNo < 0 || recordNo > last)
        throw ELegacyError("TvelmDataManager.otDeleteRecord - invalid record Number, recPos = " +
                           std::to_string(recordNo));
    // Done here and not through BeginChange, since a removal brings no record and leaves LastID
    // alone. The indexes have to be built while the removed record still counts.
    if (header_.RecordCount > 10)
        BuildAllIndexes();
    ++header_.ChangeCounter;
    indexesChanged_ = true;
    const std::vector<bool> maintained = MaintainedIndexes(activeIndex);
    const int32_t count = header_.RecordCount;
    int32_t result = 0;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (!maintained[i])
            continue;
        const auto indexNo = static_cast<int32_t>(i);
        const int32_t c = FindRecordInIndex(indexNo, recordNo, count);
        if (c < 0)
            throw ELegacyError("TvelmDataManager.otDeleteRecord - invalid record Number, recPos = " +
                               std::to_string(recordNo));
        std::vector<int32_t>& entries = indexes_[i].records;
        int32_t d = 0;
        if (recordNo < last) {
            d = FindRecordInIndex(indexNo, last, count);
            if (d < 0)
                throw ELegacyError("TvelmDataManager.otDeleteRecord - invalid record Number, last = " +
                                   std::to_string(last));
            // The last record keeps its key, so its entry keeps its place and just gets the new
            // number. For a moment recordNo stands in the array twice, which is why the removed
            // entry is erased by its position c and not by its value. Removing record 2 from 1, 3,
            // 2, 0 gives 1, 2, 2, 0 and then 1, 2, 0.
            entries[static_cast<size_t>(d)] = recordNo;
        }
        entries.erase(entries.begin() + c);
        if (indexNo == activeIndex)
            result = d;
    }
    // The last record is copied while the count still includes it and before the cache gives it
    // up. The copy stays empty when the last record is the one removed; then nothing is queued and
    // the lower count alone drops it.
    std::vector<uint8_t> moved;
    if (recordNo < last) {
        const uint8_t* cached = GetRecord(last);
        moved.assign(cached, cached + recordSize_);
    }
    --header_.RecordCount;
    if (!moved.empty())
        QueueRecord(recordNo, moved.data());
    cache_->DeleteRecord(recordNo);
    AutoFlush();
    return result;
}

// Without flushNow, changes already queued wait for a later AutoFlush, such as the one that ends
// the next record change.
void TvelmDataManager::EnableAutoFlush(bool flushNow)
{
    std::lock_guard guard(lock_);
    autoFlushOff_ = false;
    if (flushNow)
        AutoFlush();
}

namespace {

constexpr int32_t kMaxNameLength = 253;

// An empty name passes, so CreateTable tests for that separately. The comparison is unsigned so
// that bytes from 0x80 up, as in accented letters, do not count as below the space.
bool ValidName(const std::string& name)
{
    if (name.find_first_of(".[]") != std::string::npos)
        return false;
    return name.empty() || (static_cast<unsigned char>(name.front()) > ' ' && static_cast<unsigned char>(name.back()) > ' ');
}

std::string InvalidNameMessage(const char* what, const std::string& name)
{
    return std::string("Invalid ") + what + " name \"" + name + "\". " +
           "Make sure that the name doen't contain a period (.)," + "bracket ([]) leading or trailing space, or non-printable " +
           "character such as a carriage return";
}

// The stored size of a field definition.
int32_t StoredSize(const TFieldDef& def)
{
    switch (def.DataType) {
    case ftString:
        // A string takes one byte more than its declared size, so 20 becomes 21 and size 0 is
        // still accepted; -1 is the first value refused.
        if (def.Size + 1 <= 0)
            throw ELegacyError("Error in TvelmDataManager.CreateTable - illegal string size !");
        return def.Size + 1;
    case ftBytes:
        if (def.Size <= 0)
            throw ELegacyError("Error in TvelmDataManager.CreateTable - illegal ftBytes size !");
        return def.Size;
    case ftWideString:
        if (def.Size + 2 <= 0)
            throw ELegacyError("Error in TvelmDataManager.CreateTable - illegal wide string size !");
        return def.Size + 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftAutoInc: return 4;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftLargeint: return 8;
    // BLOB fields take no room in the record. Such a field gets the same offset as the field after
    // it.
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo: return 0;
    default: throw ELegacyError("Error in TvelmDataManager.CreateTable - Unsupported DB type!");
    }
}

}  // namespace

// Creates the table's files with their headers, an empty record area and the indexes. Afterwards
// the files are closed and the header state is reset, so the table must be opened before use. The
// names are checked before any member is changed, so a bad name leaves the manager as it was.
void TvelmDataManager::CreateTable(const TFieldDefs& fieldDefs, const TIndexDefs& indexDefs, int32_t pageParameter,
                                   bool autoIndexes)
{
    std::lock_guard guard(lock_);
    for (int i = 0; i < fieldDefs.Count(); ++i)
        if (fieldDefs[i].Name.size() > kMaxNameLength)
            throw ELegacyError("Field name must have <= 253 chars. Please shorten field name \"" + fieldDefs[i].Name +
                               "\"");
    for (int i = 0; i < indexDefs.Count(); ++i) {
        if (indexDefs[i].Name.size() > kMaxNameLength)
            throw ELegacyError("Index name must have <= 253 chars. Please shorten index name \"" + indexDefs[i].Name +
                               "\"");
        if (indexDefs[i].Name.empty())
            throw ELegacyError("Index name cannot be not blank. Please set non-blank index name.");
    }
    for (int i = 0; i < fieldDefs.Count(); ++i)
        if (!ValidName(fieldDefs[i].Name))
            throw ELegacyError(InvalidNameMessage("field", fieldDefs[i].Name));
    for (int i = 0; i < indexDefs.Count(); ++i)
        if (!ValidName(indexDefs[i].Name))
            throw ELegacyError(InvalidNameMessage("index", indexDefs[i].Name));
    PageParameter = pageParameter;
    InitTableHeader();
    header_.CompressionMode = BlobCompression;
    header_.Encrypted = EncryptNewTable ? 1 : 0;
    // The first ftAutoInc definition becomes the record id and is left out of the field list.
    // Further ones are stored as ordinary ftInteger fields. Without one, the id gets a random
    // name.
    int idDef = -1;
    for (int i = 0; i < fieldDefs.Count() && idDef < 0; ++i)
        if (fieldDefs[i].DataType == ftAutoInc)
            idDef = i;
    if (idDef >= 0) {
        header_.IdKind = kIdKindAutoInc;
        header_.IdFieldName = fieldDefs[idDef].Name;
    } else {
        header_.IdKind = kIdKindInternal;
        header_.IdFieldName = RandomName("id");
    }
    int64_t dataSize = 0;
    int32_t blobCount = 0;
    for (int i = 0; i < fieldDefs.Count(); ++i) {
        if (i == idDef)
            continue;
        const TFieldDef& def = fieldDefs[i];
        if (def.Name.empty())
            throw ELegacyError("TvelmDataManager.CreateTable - field name is empty.");
        TFieldHeader field;
        field.Name = def.Name;
        field.Type = static_cast<uint8_t>(def.DataType == ftAutoInc ? ftInteger : def.DataType);
        field.Size = StoredSize(def);
        field.Required = def.Required ? 1 : 0;
        // The offset is taken before the field's own size is added. For an autoinc field, an
        // integer and a string of 20, the integer lies at 0, the string at 4, and dataSize ends at
        // 25.
        offsets_.push_back(static_cast<int32_t>(dataSize));
        dataSize += field.Size;
        // The record's offsets are 16-bit: a longer record is refused.
        if (dataSize > 65535)
            throw ELegacyError("Error in TvelmDataManager.CreateTable - the fields' sizes add up to more than 65535 "
                               "bytes.");
        if (IsBlobFieldType(field.Type))
            ++blobCount;
        fields_.push_back(std::move(field));
    }
    header_.FieldCount = static_cast<int32_t>(fields_.size());
    header_.RecordCount = 0;
    dataSize_ = static_cast<int32_t>(dataSize);
    // One null bit per field, rounded up to whole bytes: 9 fields need 2. The tail behind the
    // field data is at least 32 bytes and grows from 121 fields on, where the bitmap reaches 16
    // bytes. Two fields with 25 bytes of data give a record of 57 and a header of 818.
    bitmapSize_ = (header_.FieldCount + 7) / 8;
    tailSize_ = std::max(bitmapSize_ + 17, 32);
    recordSize_ = dataSize_ + tailSize_;
    headerSize_ = 284 + static_cast<int64_t>(header_.FieldCount) * 267;
    hasBlobs_ = blobCount > 0;
    headersLoaded_ = true;
    if (database_ != nullptr)
        store_ = database_->GetFileSystem(fileStoreMode_);
    if (store_ == nullptr)
        throw ELegacyError("The store of the table " + tableName_ + " cannot be opened.");
    try {
        OpenFiles(true);
        SaveTableHeaders();
        CutDataFile();
        // A table without BLOB fields has neither a .bif nor a .bdf file. An open one is closed
        // before it is deleted, and its pointer is cleared so that CloseFiles does not meet a
        // closed file.
        if (!hasBlobs_) {
            for (auto [file, name] : {std::pair{&bif_, tableName_ + ".bif"}, std::pair{&bdf_, tableName_ + ".bdf"}}) {
                if (*file != nullptr)
                    store_->CloseFile(*file);
                *file = nullptr;
                store_->DeleteFile(name);
            }
        } else {
            blobFileHeader_.FieldCount = blobCount;
            SaveBLOBHeaders(true);
        }
        CreateDefaultIndexes(autoIndexes);
        for (int i = 0; i < indexDefs.Count(); ++i) {
            const TIndexDef& def = indexDefs[i];
            // Names starting with @ are left to the default indexes, which have been created just
            // above.
            if (def.Name.rfind('@', 0) == 0)
                continue;
            AddIndex(def.Name, def.Fields, true, def.CaseInsFields, def.DescFields, def.Options);
        }
        SaveIndexesToDisk();
    } catch (...) {
        CloseFiles();
        InitTableHeader();
        throw;
    }
    CloseFiles();
    InitTableHeader();
}

// Rewrites the data file in the current layout. The records are read into memory, a complete new
// file is written beside the old one, and the two are then swapped. Until the swap the old file
// stays in place, so a failure can go back to it.
void TvelmDataManager::ConvertToCurrentTable()
{
    std::lock_guard guard(lock_);
    RequireWritable("ConvertToCurrentTable");
    // The BLOB image of a table below 1.249 is not converted. Tables from
    // 1.249 up with BLOB fields do not get here: their image is refused
    // when the table opens ("Unsupported table format.").
    if (hasBlobs_ && header_.Version < 1.249) {
        char version[32];
        std::snprintf(version, sizeof version, "%.2f", header_.Version);
        throw ELegacyError(
            std::string("Error in TvelmDataManager.ConvertToCurrentTable - this table format is not supported, "
                        "version = ") +
            version + "\r\n");
    }
    // Every record as it reads now (deciphered), then the current layout.
    const int32_t count = header_.RecordCount;
    // This must finish before the sizes below change, because GetRecord and IsNull read with the
    // layout now in force.
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::vector<bool>> nulls;
    records.reserve(static_cast<size_t>(count));
    for (int32_t recNo = 0; recNo < count; ++recNo) {
        const uint8_t* record = GetRecord(recNo);
        // Keeps the field data and the 4-byte id behind it. The rest of the tail depends on the
        // version, so the null flags are carried over one by one.
        records.emplace_back(record, record + dataSize_ + 4);
        std::vector<bool> bits(fields_.size());
        for (size_t f = 0; f < fields_.size(); ++f)
            bits[f] = IsNull(record, static_cast<int32_t>(f));
        nulls.push_back(std::move(bits));
    }
    const TTableHeader oldHeader = header_;
    const int32_t oldBitmap = bitmapSize_;
    const int32_t oldTail = tailSize_;
    const int64_t oldHeaderSize = headerSize_;
    header_.Version = kCurrentEngineVersion;
    bitmapSize_ = (header_.FieldCount + 7) / 8;
    tailSize_ = std::max(bitmapSize_ + 17, 32);
    recordSize_ = dataSize_ + tailSize_;
    headerSize_ = 284 + static_cast<int64_t>(header_.FieldCount) * 267;
    const std::string datName = tableName_ + ".dat";
    const std::string newName = tableName_ + ".dat.new";
    TAbstractFile* fresh = nullptr;
    try {
        std::vector<uint8_t> out = TableHeaderBytes();
        std::vector<uint8_t> record(static_cast<size_t>(recordSize_));
        for (int32_t recNo = 0; recNo < count; ++recNo) {
            // The buffer is reused and the null bits are only ever switched on, so bits and
            // encrypted bytes of the previous record must be cleared first.
            std::fill(record.begin(), record.end(), 0);
            std::memcpy(record.data(), records[static_cast<size_t>(recNo)].data(), static_cast<size_t>(dataSize_ + 4));
            // Field 10 sets bit 2 of bitmap byte 1, the value 4. Encryption follows, when the
            // record is complete.
            for (size_t f = 0; f < fields_.size(); ++f)
                if (nulls[static_cast<size_t>(recNo)][f])
                    record[static_cast<size_t>(NullBitmapOffset()) + f / 8] |= static_cast<uint8_t>(1u << (f % 8));
            if (Encrypted())
                ChangeBufferEncryption(record.data(), true);
            out.insert(out.end(), record.begin(), record.end());
        }
        // A new file left by an interrupted conversion is removed first.
        if (store_->FileExists(newName))
            store_->DeleteFile(newName);
        fresh = store_->OpenFile(newName, true, false, false);
        fresh->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
        fresh->Flush();
        store_->CloseFile(fresh);
        fresh = nullptr;
        // The complete copy takes the old file's place.
        log_->FlushBuffers();
        // The log is flushed while its file is still open. The null pointer then tells the handler
        // below that the old file has to be opened again.
        store_->CloseFile(dat_);
        dat_ = nullptr;
        ReplaceFileByRename(*store_, datName, newName, "TvelmDataManager.ConvertToCurrentTable");
    } catch (...) {
        if (fresh != nullptr)
            store_->CloseFile(fresh);
        // An error while cleaning up is swallowed so that the caller gets the one that stopped the
        // conversion.
        try {
            if (store_->FileExists(newName))
                store_->DeleteFile(newName);
        } catch (...) {
        }
        header_ = oldHeader;
        bitmapSize_ = oldBitmap;
        tailSize_ = oldTail;
        recordSize_ = dataSize_ + tailSize_;
        headerSize_ = oldHeaderSize;
        if (dat_ == nullptr)
            dat_ = store_->OpenFile(datName, false, false, false);
        throw;
    }
    dat_ = store_->OpenFile(datName, false, false, false);
    // The cache and the log follow the new layout.
    cache_ = std::make_unique<TotRecordsArray>(*this, NoCache);
    // The old log was tied to the closed file and the old header size, so it has to be replaced
    // before the next write.
    log_ = std::make_unique<TotBufferLogArray>(dat_, 0, headerSize_, hasBlobs_ ? blobFileHeader_.BlockSize : 0,
                                               hasBlobs_ ? bdf_ : nullptr);
    for (TIndex& index : indexes_)
        index.built = false;
    SaveIndexesToDisk();
    if (hasBlobs_)
        SaveBLOBHeaders(false);
}

// This implementation keeps no tables in memory, so SaveTable ends here with an error if its
// database does not supply another one.
void TTableDatabase::SaveToDisk(const std::string& name)
{
    throw ELegacyError("The database holds no memory copy of " + name + ".");
}

void TvelmDataManager::SaveTable()
{
    std::lock_guard guard(lock_);
    RequireOpen();
    if (database_ == nullptr || fileStoreMode_ != kTableStoreMemory)
        throw ELegacyError("TvelmDataManager.SaveTable - the table " + tableName_ + " is not in memory.");
    // The queued changes must reach the memory files before those are copied to disk.
    FlushBuffers();
    if (indexesChanged_ && idx_ != nullptr && !ReadOnly && !openedReadOnly_) {
        SaveIndexesToDisk();
        indexesChanged_ = false;
    }
    // The .dat file is saved last, after the index and BLOB files that belong to it.
    std::vector<std::string> names;
    if (hasBlobs_)
        names = {tableName_ + ".bdf", tableName_ + ".bif"};
    names.push_back(tableName_ + ".idx");
    names.push_back(tableName_ + ".dat");
    for (const std::string& name : names)
        database_->SaveToDisk(name);
}

// An empty name gets a random one. The result is the number to pass as activeIndex to the record
// methods.
int32_t TvelmDataManager::CreateTemporaryIndex(const std::string& name, const std::string& fields,
                                               const std::string& caseInsFields, const std::string& descFields)
{
    std::lock_guard guard(lock_);
    RequireOpen();
    const std::string indexName = name.empty() ? RandomName("$_IDX_") : name;
    AddIndex(indexName, fields, true, caseInsFields, descFields, 0);
    return FindIndex(indexName);
}

void TvelmDataManager::DeleteTable()
{
    std::lock_guard guard(lock_);
    if (database_ != nullptr)
        store_ = database_->GetFileSystem(fileStoreMode_);
    if (store_ == nullptr)
        throw ELegacyError("The store of the table " + tableName_ + " cannot be opened.");
    // Missing files are skipped and .dat goes last, so a removal that stopped halfway can simply
    // be repeated.
    for (const char* extension : {".bdf", ".bif", ".idx", ".dat"}) {
        const std::string name = tableName_ + extension;
        if (store_->FileExists(name) && !store_->DeleteFile(name))
            throw ELegacyError("Error in TvelmDataManager.DeleteTable - " + name + " file cannot be deleted.");
    }
}

}  // namespace ruv::legacy
