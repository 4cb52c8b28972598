// The table data manager of the older engine, writing records: adding,
// changing and removing records with their index entries, the table and
// field headers, and the automatic flush.
#include "legacy/table/data_manager.h"

#include "engine/base/byte_order.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"

#include <chrono>
#include <cstring>

namespace ruv::legacy {

namespace {

uint32_t SteadyMilliseconds()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

void TvelmDataManager::CutDataFile()
{
    const int64_t size = headerSize_ + static_cast<int64_t>(header_.RecordCount) * recordSize_;
    if (dat_->GetSize() != size)
        dat_->SetSize(size);
}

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

std::vector<bool> TvelmDataManager::MaintainedIndexes(int32_t activeIndex)
{
    const bool all = ShouldUpdateAllIndexes();
    std::vector<bool> maintained(indexes_.size(), false);
    for (size_t i = 0; i < indexes_.size(); ++i) {
        maintained[i] = indexes_[i].built && (static_cast<int32_t>(i) == activeIndex || all);
        if (!maintained[i])
            indexes_[i].built = false;
    }
    return maintained;
}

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

std::vector<uint8_t> TvelmDataManager::BeginChange(const uint8_t* buffer)
{
    if (header_.RecordCount > 10)
        BuildAllIndexes();
    std::vector<uint8_t> record(buffer, buffer + recordSize_);
    const int32_t id = RecordId(record.data());
    if (id >= header_.LastID)
        header_.LastID = id;
    ++header_.ChangeCounter;
    indexesChanged_ = true;
    return record;
}

int32_t TvelmDataManager::otAddRecord(const uint8_t* buffer, int32_t activeIndex)
{
    std::lock_guard guard(lock_);
    RequireOpen();
    RequireWritable("otAddRecord");
    const std::vector<uint8_t> record = BeginChange(buffer);
    const int32_t n = header_.RecordCount;
    cache_->AddRecord(record.data());
    ++header_.RecordCount;
    const std::vector<bool> maintained = MaintainedIndexes(activeIndex);
    int32_t result = 0;
    for (size_t i = 0; i < indexes_.size(); ++i) {
        if (!maintained[i])
            continue;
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
        if (CompareRecords(indexes_[i].header, record.data(), old.data()) == 0) {
            at = FindRecordInIndex(indexNo, recordNo, count);
        } else {
            const int32_t from = FindRecordInIndex(indexNo, recordNo, count);
            const int32_t to = SearchPosition(indexNo, record.data(), count);
            at = from;
            if (from >= 0 && to != from && to != from + 1) {
                // Taken out and put in front of the entry that stood at to.
                std::vector<int32_t>& entries = indexes_[i].records;
                entries.erase(entries.begin() + from);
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

int32_t TvelmDataManager::otDeleteRecord(int32_t activeIndex, int32_t recordNo)
{
    std::lock_guard guard(lock_);
    RequireOpen();
    RequireWritable("otDeleteRecord");
    const int32_t last = header_.RecordCount - 1;
    if (recordNo < 0 || recordNo > last)
        throw ELegacyError("TvelmDataManager.otDeleteRecord - invalid record Number, recPos = " +
                           std::to_string(recordNo));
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
            entries[static_cast<size_t>(d)] = recordNo;
        }
        entries.erase(entries.begin() + c);
        if (indexNo == activeIndex)
            result = d;
    }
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

void TvelmDataManager::EnableAutoFlush(bool flushNow)
{
    std::lock_guard guard(lock_);
    autoFlushOff_ = false;
    if (flushNow)
        AutoFlush();
}

}  // namespace ruv::legacy
