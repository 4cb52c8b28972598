// The records cache and the write log of a table.
#include "legacy/storage/records_cache.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <sys/sysinfo.h>

namespace ruv::legacy {

// Keeps a table's records in pages of memory and gathers its writes in a log until they are due. A
// lookup turns a record number into a page number and the page map turns that into a slot; on a
// miss a slot is claimed and its page filled, each record from the newest log entry or else from
// the data file. The slot of the table's last page is tracked apart, because appends and deletes
// work at its end. Free memory and a millisecond clock, both read through one replaceable set of
// functions, steer cache mode, page reuse and log limits. Appends and deletes change cached pages
// alone; flushing the log writes the files.
TSystemFigures& SystemFigures()
{
    static TSystemFigures figures{
        [] {
            struct sysinfo info {};
            if (::sysinfo(&info) != 0)
                return uint64_t{0};
            return static_cast<uint64_t>(info.freeram) * info.mem_unit;
        },
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        }};
    return figures;
}

namespace {

uint32_t Now() { return SystemFigures().tickCount(); }

}  // namespace

TRecordsPage::TRecordsPage(int32_t maxRecordCount, TRecordsSource& source)
    : RecordSize(source.RecordSize()), source_(source)
{
    SetMaxRecordCount(maxRecordCount);
    LastAccess = Now();
}

void TRecordsPage::SetMaxRecordCount(int32_t n)
{
    // MaxRecordCount follows only after the resize has succeeded, so a failed allocation leaves
    // the old limit matching the old buffer.
    try {
        buffer_.resize(static_cast<size_t>(n) * static_cast<size_t>(RecordSize));
    } catch (const std::bad_alloc&) {
        throw ELegacyError("TRecordsPage.SetMaxRecordCount - Unable to realloc memory.");
    }
    MaxRecordCount = n;
}

// AccessCount tells GetPageToUse whether a page was used since it was filled, and LastAccess how
// long it has been idle.
void TRecordsPage::Touch()
{
    ++AccessCount;
    LastAccess = Now();
}

// The pointer leads into the page's own buffer, so its bytes change once the page is reused for
// other records.
uint8_t* TRecordsPage::GetRecordPtr(int32_t recNo)
{
    Touch();
    if (!HasRecord(recNo))
        throw ELegacyError("TRecordsPage.GetRecordPtr - Cannot find record");
    return buffer_.data() + static_cast<size_t>(recNo - StartRecNo) * static_cast<size_t>(RecordSize);
}

// With null data the new record keeps whatever bytes the buffer held there; the caller can fill it
// through the returned pointer.
uint8_t* TRecordsPage::AppendRecord(const uint8_t* data)
{
    if (RecordCount == MaxRecordCount)
        throw ELegacyError("TRecordsPage.AppendRecord - Page overflow.");
    ++RecordCount;
    uint8_t* record = buffer_.data() + static_cast<size_t>(RecordCount - 1) * static_cast<size_t>(RecordSize);
    if (data != nullptr)
        std::memcpy(record, data, static_cast<size_t>(RecordSize));
    Touch();
    return record;
}

void TRecordsPage::CopyRecords(int32_t startRecNo, uint8_t* dest, int32_t count) const
{
    if (!HasRecord(startRecNo))
        throw ELegacyError("TRecordsPage.CopyRecords - StartRecNo is not in this page.");
    // A page that starts at record 0 and holds 2 records has 0 + 2 - 1 = 1 record left from record
    // 1, so a count of 2 is refused.
    if (StartRecNo + RecordCount - startRecNo < count)
        throw ELegacyError("TRecordsPage.CopyRecords - Copy more records than available.");
    // DeleteRecord can pass a destination inside this same buffer, which memmove allows.
    std::memmove(dest, buffer_.data() + static_cast<size_t>(startRecNo - StartRecNo) * static_cast<size_t>(RecordSize),
                 static_cast<size_t>(count) * static_cast<size_t>(RecordSize));
}

void TRecordsPage::DeleteLastRecord()
{
    if (RecordCount == 0)
        throw ELegacyError("TRecordsPage.DeleteLastRecord - Page is already empty.");
    --RecordCount;
    Touch();
}

void TRecordsPage::LoadPage(int32_t pageNo)
{
    PageNo = pageNo;
    AccessCount = 0;
    // The last page is cut to what the table holds: with 2000 records and 334 a page, page 5
    // starts at 1670 and reads 330. A page past the end gives a negative rest, which becomes 0.
    const int64_t start = static_cast<int64_t>(pageNo) * MaxRecordCount;
    const int64_t left = source_.RecordCount() - start;
    ReadRecords(static_cast<int32_t>(start), static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(MaxRecordCount, left))));
}

// Leaves the page empty but numbered, ready for LoadPage or AppendRecord. Page number -1 marks it
// as free for GetPageToUse. The lock count is not touched.
void TRecordsPage::ResetPage(int32_t pageNo)
{
    PageNo = pageNo;
    AccessCount = 0;
    LastAccess = Now();
    StartRecNo = pageNo * MaxRecordCount;
    RecordCount = 0;
}

void TRecordsPage::ReadRecords(int32_t start, int32_t count)
{
    const bool opened = source_.DataFile() == nullptr;
    if (opened)
        source_.OpenFilesForRead();
    // Closes the files on every way out, exceptions included, but only if this read opened them.
    struct CloseAfter {
        TRecordsSource& source;
        bool opened;
        ~CloseAfter()
        {
            if (opened)
                source.CloseFilesAfterRead();
        }
    } closeAfter{source_, opened};
    StartRecNo = start;
    RecordCount = 0;  // raised once every record is in
    if (count > MaxRecordCount)
        throw ELegacyError("TRecordsPage.ReadRecords - Cannot read so many records.");
    TAbstractFile* file = source_.DataFile();
    const TotBufferLogArray* log = source_.WriteLog();
    const int64_t h = source_.DataOffset();
    bool positioned = false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t n = start + i;
        uint8_t* record = buffer_.data() + static_cast<size_t>(i) * static_cast<size_t>(RecordSize);
        const uint8_t* logged = log != nullptr ? log->FindRecord(n) : nullptr;
        if (logged != nullptr) {
            std::memcpy(record, logged, static_cast<size_t>(RecordSize));
            // A record taken from the log leaves the file position behind, so the next one from
            // the file has to seek. Neighbouring file records are read on without seeking.
            positioned = false;
        } else {
            if (file == nullptr)
                throw ELegacyError("TAbstractFile.ReadBuffer - Stream read error");
            const int64_t at = h + static_cast<int64_t>(n) * RecordSize;
            if (!positioned || file->GetPosition() != at)
                file->SetPosition(at);
            file->ReadBuffer(record, RecordSize);
            positioned = true;
        }
        // Runs for logged and stored records alike, so the log must hold a record in the same form
        // as the file.
        source_.DecipherRecord(record);
    }
    RecordCount = count;
}

TotRecordsArray::TotRecordsArray(TRecordsSource& source, bool noCache) : NoCache(noCache), source_(source)
{
    Configure();
}

// Rebuilds the slots from scratch, which frees the pages and any record pointers into them. It can
// only lower AllInMemory, so a cache that has gone to the small mode stays there.
void TotRecordsArray::Configure()
{
    const int32_t recordSize = std::max(source_.RecordSize(), 1);
    // A third of the free memory may go to records: 3000 bytes free and 8-byte records give 3000 /
    // 3 / 8 = 125, too few for a table of 2000.
    const uint64_t fitting = SystemFigures().freePhysicalMemory() / 3 / static_cast<uint64_t>(recordSize);
    const auto count = static_cast<uint64_t>(std::max(source_.RecordCount(), 0));
    if (fitting < count || NoCache)
        AllInMemory = false;
    if (AllInMemory) {
        const int32_t parameter = source_.CachePageParameter();
        // A parameter of 1000 gives 1000 / 3 + 1 = 334 records a page, so 50 slots cover 16700
        // records; a larger table falls to the small mode.
        RecordsPerPage = parameter == -1 ? 1000 : std::max(parameter / 3 + 1, 1);
        SlotCount = 50;
        if (static_cast<uint64_t>(SlotCount) * static_cast<uint64_t>(RecordsPerPage) < count)
            AllInMemory = false;
    }
    if (!AllInMemory) {
        PageMap = TotSortedIntArray();
        RecordsPerPage = 1;
        SlotCount = 25;
    }
    pages_.clear();
    pages_.resize(static_cast<size_t>(SlotCount));
    CurrentSlot = -1;
    PagesDropped = false;
}

// Moves to the small mode once the large one has had to give up a used page. A locked page puts
// this off, since Configure would free it while it is in use.
void TotRecordsArray::CheckMode()
{
    if (!PagesDropped || !AllInMemory)
        return;
    for (const auto& page : pages_)
        if (page && page->LockCount > 0)
            return;
    AllInMemory = false;
    Configure();
}

// Claims a slot in this order: one with no page yet or a free page, whichever comes first, else an
// unlocked page in use. The current slot is passed over. The page comes back mapped but empty, so
// the caller must load it or append to it.
int32_t TotRecordsArray::GetPageToUse(int32_t pageNo)
{
    const uint32_t now = Now();
    int32_t chosen = -1;
    int32_t candidate = -1;
    for (int32_t slot = 0; slot < SlotCount && chosen < 0; ++slot) {
        if (slot == CurrentSlot)
            continue;
        auto& page = pages_[static_cast<size_t>(slot)];
        if (!page) {
            page = std::make_unique<TRecordsPage>(RecordsPerPage, source_);
            chosen = slot;
        } else if (page->LockCount > 0) {
            continue;
        } else if (page->PageNo == -1) {
            chosen = slot;
        } else if (candidate < 0) {
            // The first unlocked page is the fallback whatever its age; a later one replaces it
            // only if idle for more than 100 ms and last used earlier.
            candidate = slot;
        } else if (now - page->LastAccess > 100 &&
                   page->LastAccess < pages_[static_cast<size_t>(candidate)]->LastAccess) {
            candidate = slot;
        }
    }
    if (chosen < 0)
        chosen = candidate;
    if (chosen < 0)
        throw ELegacyError("TotRecordsArray.GetPageToUse - There are no free pages.");
    TRecordsPage& page = *pages_[static_cast<size_t>(chosen)];
    // A page leaving the map never leaves a second entry for its slot.
    if (page.PageNo >= 0 && PageMap.IndexOf(page.PageNo) >= 0 && PageMap.ValueOf(page.PageNo) == chosen)
        PageMap.DeleteAt(PageMap.IndexOf(page.PageNo));
    // Has to be read before ResetPage clears the count. In the large mode this flag makes the next
    // CheckMode give that mode up.
    if (page.AccessCount > 0)
        PagesDropped = true;
    PageMap.Add(pageNo, chosen);
    page.ResetPage(pageNo);
    return chosen;
}

// Finds and loads the table's last page once, until Configure clears CurrentSlot. With 4 records a
// page, 5 records give page 1 and 4 give page 0; an empty table gets an empty page 0.
void TotRecordsArray::PrepareLastPage()
{
    if (CurrentSlot != -1)
        return;
    const int32_t count = source_.RecordCount();
    // The table has outgrown the slots, so the mode is changed now, before a slot is picked from
    // pages that Configure would throw away.
    if (static_cast<int64_t>(SlotCount) * RecordsPerPage < count) {
        PagesDropped = true;
        CheckMode();
    }
    const int32_t last = count > 0 ? (count - 1) / RecordsPerPage : 0;
    CurrentSlot = GetPageToUse(last);
    if (count > 0)
        pages_[static_cast<size_t>(CurrentSlot)]->LoadPage(last);
}

// The returned pointer holds until the page is reused; LockRecordPage keeps GetPageToUse from
// picking that page.
uint8_t* TotRecordsArray::GetRecord(int32_t recNo)
{
    PrepareLastPage();
    const int32_t page = recNo / RecordsPerPage;
    int32_t slot = PageMap.Count() == 1 && PageMap.KeyAt(0) == page ? PageMap.ValueAt(0) : FindPageSlot(page);
    if (slot < 0) {
        slot = GetPageToUse(page);
        pages_[static_cast<size_t>(slot)]->LoadPage(page);
    }
    return pages_[static_cast<size_t>(slot)]->GetRecordPtr(recNo);
}

void TotRecordsArray::AddRecord(const uint8_t* data)
{
    // Comes first because it may rebuild the slots, after which PrepareLastPage has to find the
    // last page again.
    CheckMode();
    PrepareLastPage();
    TRecordsPage* current = pages_[static_cast<size_t>(CurrentSlot)].get();
    if (current->RecordCount == current->MaxRecordCount) {
        // CurrentSlot still names the full page during the search, so that page is not the one
        // given up for its successor.
        CurrentSlot = GetPageToUse(current->PageNo + 1);
        current = pages_[static_cast<size_t>(CurrentSlot)].get();
    }
    current->AppendRecord(data);
}

void TotRecordsArray::DeleteRecord(int32_t recNo)
{
    PrepareLastPage();
    const int32_t count = source_.RecordCount();
    TRecordsPage* current = pages_[static_cast<size_t>(CurrentSlot)].get();
    // The count is already lowered, so it is the number of the old last record, which moves into
    // the gap. Deleting record 1 of four gives count 3 and copies record 3 over record 1. If the
    // gap's page is not cached, there is nothing to patch.
    if (recNo != count) {
        const int32_t slot = FindPageSlot(recNo / RecordsPerPage);
        if (slot >= 0) {
            TRecordsPage& holder = *pages_[static_cast<size_t>(slot)];
            if (holder.HasRecord(recNo) && current->HasRecord(count))
                current->CopyRecords(count, holder.GetRecordPtr(recNo), 1);
        }
    }
    current->DeleteLastRecord();
    // An emptied page is unmapped and freed, and the page before it becomes current. Page 0 stays
    // current even when empty, so the next append has a place.
    if (current->RecordCount == 0 && current->PageNo > 0) {
        const int32_t before = current->PageNo - 1;
        if (PageMap.IndexOf(current->PageNo) >= 0)
            PageMap.Delete(current->PageNo);
        current->ResetPage(-1);
        int32_t slot = FindPageSlot(before);
        if (slot < 0) {
            slot = GetPageToUse(before);
            pages_[static_cast<size_t>(slot)]->LoadPage(before);
        }
        CurrentSlot = slot;
    }
}

// Does nothing for a record whose page is not cached, so fetch the record first. Locks are
// counted, and each needs its own unlock.
void TotRecordsArray::LockRecordPage(int32_t recNo)
{
    const int32_t slot = FindPageSlot(PageOf(recNo));
    if (slot >= 0)
        ++pages_[static_cast<size_t>(slot)]->LockCount;
}

void TotRecordsArray::UnlockRecordPage(int32_t recNo)
{
    const int32_t slot = FindPageSlot(PageOf(recNo));
    if (slot >= 0 && pages_[static_cast<size_t>(slot)]->LockCount > 0)
        --pages_[static_cast<size_t>(slot)]->LockCount;
}

TotBufferLogArray::TotBufferLogArray(TAbstractFile* dataFile, int32_t count, int64_t dataOffset, int32_t blockSize,
                                     TAbstractFile* blobFile)
    : MaxBytes(static_cast<int64_t>(SystemFigures().freePhysicalMemory() / 20) + 1),
      DataFile(dataFile),
      BlobFile(blobFile),
      BlockSize(blockSize),
      DataOffset(dataOffset)
{
    SetCount(count);
}

void TotBufferLogArray::SetCount(int32_t n)
{
    if (n == 0) {
        entries_.clear();
        buffers_.SetCount(0);
        return;
    }
    entries_.resize(static_cast<size_t>(n));
}

// A second write of the same record adds an entry instead of replacing the first. FindRecord
// searches from the end and the flush runs from the front, so the newest data wins in both.
void TotBufferLogArray::AddRecord(int32_t key, const void* data, int32_t size)
{
    Entry entry;
    entry.tick = Now();
    entry.key = key;
    entry.kind = 0;
    entry.bufferIndex = buffers_.Count();
    buffers_.Add(data, size);
    entries_.push_back(std::move(entry));
}

void TotBufferLogArray::AddBlob(std::unique_ptr<uint8_t[]> block, int32_t size, const TBlockRun* runs,
                                int32_t runCount)
{
    Entry entry;
    entry.tick = Now();
    entry.kind = 1;
    entry.bufferIndex = buffers_.Count();
    entry.runs = std::make_unique<TotBLOBPartsArray>();
    entry.runs->AppendRuns(runs, runCount);
    buffers_.Add(std::move(block), size);
    entries_.push_back(std::move(entry));
}

const uint8_t* TotBufferLogArray::FindRecord(int32_t recNo) const
{
    // The kind is checked because BLOB entries keep key 0 and would otherwise pass for record 0.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (entry->kind == 0 && entry->key == recNo)
            return buffers_.Buffer(entry->bufferIndex);
    return nullptr;
}

bool TotBufferLogArray::FlushIfDue()
{
    if (entries_.empty())
        return false;
    // The unsigned difference stays right when the 32-bit tick wraps around. Age counts from the
    // oldest entry and must exceed the limit: 1000 ms is not due, 1001 ms is.
    if (buffers_.Total() >= MaxBytes || Count() >= MaxEntries || Now() - entries_.front().tick > MaxAge) {
        FlushBuffers();
        return true;
    }
    return false;
}

void TotBufferLogArray::WriteEntry(const Entry& entry)
{
    const uint8_t* data = buffers_.Buffer(entry.bufferIndex);
    const int32_t size = buffers_.Size(entry.bufferIndex);
    if (entry.kind == 1) {
        int64_t done = 0;
        // The runs take consecutive parts of the logged block, and done marks where the next
        // begins. With 4-byte blocks, run {3, 1} writes 4 bytes at offset 12.
        for (int32_t r = 0; r < entry.runs->Count(); ++r) {
            const TBlockRun& run = (*entry.runs)[r];
            const int64_t expected = static_cast<int64_t>(run.blockCount) * BlockSize;
            if (BlobFile == nullptr || done + expected > size)
                throw ELegacyError("TotBufferLogArray.FlushBuffers - error writing data to blob file, xx = 0, bc = " +
                                   std::to_string(expected));
            BlobFile->SetPosition(static_cast<int64_t>(run.firstBlock) * BlockSize);
            const int32_t written = BlobFile->Write(data + done, static_cast<int32_t>(expected));
            if (written != expected)
                throw ELegacyError("TotBufferLogArray.FlushBuffers - error writing data to blob file, xx = " +
                                   std::to_string(written) + ", bc = " + std::to_string(expected));
            done += expected;
        }
        return;
    }
    if (DataFile == nullptr)
        throw ELegacyError("TAbstractFile.WriteBuffer - Stream write error");
    // The entry's size serves as the record size here, so a logged record must be whole: key 5
    // with 8 bytes and a 16-byte header lands at 56.
    const int64_t at = DataOffset + static_cast<int64_t>(entry.key) * size;
    if (DataFile->GetPosition() != at)
        DataFile->SetPosition(at);
    DataFile->WriteBuffer(data, size);
}

// Rebuilds the buffers with the entries, because each entry finds its data by index: after one
// written entry, buffers 1 and 2 become 0 and 1.
void TotBufferLogArray::DropFirst(size_t written)
{
    std::vector<Entry> rest;
    TotBuffersArray restBuffers;
    for (size_t i = written; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        const int32_t index = restBuffers.Count();
        restBuffers.Add(buffers_.Buffer(entry.bufferIndex), buffers_.Size(entry.bufferIndex));
        entry.bufferIndex = index;
        rest.push_back(std::move(entry));
    }
    entries_ = std::move(rest);
    buffers_ = std::move(restBuffers);
}

void TotBufferLogArray::FlushBuffers()
{
    if (entries_.empty())
        return;
    size_t written = 0;
    try {
        for (; written < entries_.size(); ++written)
            WriteEntry(entries_[written]);
    } catch (...) {
        // The failing entry is not counted as written, so it stays in front and the next flush
        // writes it again from its start.
        DropFirst(written);
        throw;
    }
    SetCount(0);
}

}  // namespace ruv::legacy
