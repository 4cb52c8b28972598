// The page maps of user files.
#include "legacy/container/page_maps.h"

#include "engine/base/byte_order.h"
#include "legacy/container/container_errors.h"

#include <set>

namespace ruv::legacy {

namespace {

// Keeps, for a user file, the ordered list of container pages that hold its bytes, stored as a
// chain of map pages. GetMaps reads and checks that chain, or takes it from the caches;
// AppendPages and DeletePagesFromEOF start from its lists, change the tail, rewrite the map pages
// from the first changed one and store the new lists. SetFileSize picks between those two by
// comparing page counts, and GetFilePages grows through it before turning a byte range into page
// numbers. Both caches are keyed by the first map page number and must change together.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace)
    : pages_(pages), freeSpace_(freeSpace), entries_(freeSpace.Sizes().mapEntries)
{
}

int64_t TUserFilePageMapManager::PageCountOfSize(int64_t size) const
{
    // Adding one for a remainder avoids the overflow that rounding up by addition could cause near
    // the int64_t limit. With a payload of 4000, size 8000 gives 2 and 8001 gives 3. A negative
    // size is not refused here: -1 gives 0 + 1 = 1, so GetMaps tests for it first.
    const int64_t payload = pages_.PageDataSize();
    return size / payload + (size % payload != 0 ? 1 : 0);
}

void TUserFilePageMapManager::TrimCaches()
{
    // A cache is emptied whole, with no eviction of single files. GetMaps calls this before it
    // takes iterators, which a clear would invalidate. AppendPages can add a new file without
    // trimming, so the limit may be passed until the next GetMaps.
    if (mapCache_.size() > kCacheLimit)
        mapCache_.clear();
    if (dataCache_.size() > kCacheLimit)
        dataCache_.clear();
}

void TUserFilePageMapManager::Forget(int32_t firstMapPageNo)
{
    // Once the first map page is freed, its number can become the key of another file. Entries
    // left here would then hand that file the old page lists.
    mapCache_.erase(firstMapPageNo);
    dataCache_.erase(firstMapPageNo);
}

void TUserFilePageMapManager::GetMaps(const TMappedFile& file, std::vector<int32_t>& mapPages,
                                      std::vector<int32_t>& dataPages)
{
    if (file.FirstMapPageNo == -1)
        throw ELegacyError("TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
    TrimCaches();
    auto maps = mapCache_.find(file.FirstMapPageNo);
    auto data = dataCache_.find(file.FirstMapPageNo);
    // A hit needs both lists. Cached lists are used as they stand, without comparing their length
    // with file.Size.
    if (maps == mapCache_.end() || data == dataCache_.end()) {
        const int64_t pageCount = pages_.Header().PageCount();
        const int64_t wanted = file.Size < 0 ? -1 : PageCountOfSize(file.Size);
        // A file cannot own more data pages than the container has.
        if (wanted < 0 || wanted >= pageCount)
            throw EContainerDamaged("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
        std::vector<int32_t> newMaps;
        std::vector<int32_t> newData;
        // The size alone fixes how many map pages are read: with 100 entries per map page, 250
        // data pages need 3. The link in the last one is not followed.
        const int64_t mapCount = CeilDiv(wanted, entries_);
        std::set<int32_t> seen;
        TPageHeader header;
        pages_.NewPageBuffer(header);
        int32_t pageNo = file.FirstMapPageNo;
        for (int64_t i = 0; i < mapCount; ++i) {
            // Page 0 and numbers from pageCount up are refused before the read. The seen set
            // catches a chain that returns to an earlier map page, which would otherwise repeat
            // data pages until the count was met.
            if (pageNo < 1 || pageNo >= pageCount || !seen.insert(pageNo).second)
                throw EContainerDamaged("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
            if (!pages_.ReadPage(header, pageNo))
                throw EContainerDamaged("TUserFilePageMapManager.GetMaps - Error on reading map page.");
            newMaps.push_back(pageNo);
            // Stops at the wanted count, so the unused slots of the last map page are neither read
            // nor checked.
            for (int32_t e = 0; e < entries_ && static_cast<int64_t>(newData.size()) < wanted; ++e) {
                const int32_t dataPage = LoadInt32LE(header.Data.data() + 4 * e);
                if (dataPage < 1 || dataPage >= pageCount)
                    throw EContainerDamaged("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
                newData.push_back(dataPage);
            }
            pageNo = header.NextPageNo;
            if (static_cast<int64_t>(newData.size()) < wanted && pageNo == -1)
                throw EContainerDamaged("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
        }
        // A file of size 0 can still own a map page. The loop did not run for it, so the page is
        // recorded here; otherwise the test of the first item below would fail.
        if (mapCount == 0)
            newMaps.push_back(file.FirstMapPageNo);
        maps = mapCache_.insert_or_assign(file.FirstMapPageNo, std::move(newMaps)).first;
        data = dataCache_.insert_or_assign(file.FirstMapPageNo, std::move(newData)).first;
    }
    if (maps->second.empty() || maps->second.front() != file.FirstMapPageNo)
        throw ELegacyError("TUserFilePageMapManager.GetMaps - UFPMMap.Items[0] <> FirstMapPageNo");
    // The callers get copies and may resize or extend them without touching the cached lists.
    mapPages = maps->second;
    dataPages = data->second;
}

void TUserFilePageMapManager::WriteMaps(size_t firstIndex, size_t count, const std::vector<int32_t>& mapPages,
                                        const std::vector<int32_t>& dataPages)
{
    TPageHeader header;
    // Links and entries are both derived from the index i, so the callers must pass the complete
    // lists even when one map page is written. With 100 entries per page, map page 2 holds
    // dataPages[200] to dataPages[299] and links to mapPages[3], or to -1 when it is the last.
    for (size_t i = firstIndex; i < firstIndex + count && i < mapPages.size(); ++i) {
        pages_.NewPageBuffer(header);
        header.PageKind = pkMap;
        header.NextPageNo = i + 1 < mapPages.size() ? mapPages[i + 1] : -1;
        const size_t from = i * static_cast<size_t>(entries_);
        for (size_t e = 0; e < static_cast<size_t>(entries_) && from + e < dataPages.size(); ++e)
            StoreInt32LE(header.Data.data() + 4 * e, dataPages[from + e]);
        pages_.WritePage(header, mapPages[i]);
    }
}

bool TUserFilePageMapManager::AppendPages(TMappedFile& file, int32_t count, bool zeroFill)
{
    if (count <= 0)
        throw ELegacyError("TUserFilePageMapManager.AppendPages - PageCount <= 0.");
    lastError_ = 0;
    std::vector<int32_t> mapPages;
    std::vector<int32_t> dataPages;
    TIntegerArray taken;
    TIntegerArray newMaps;
    size_t firstToWrite = 0;
    const bool hadPages = file.FirstMapPageNo != -1;
    if (!hadPages) {
        if (!freeSpace_.GetPages(static_cast<int32_t>(CeilDiv(count, entries_)), 1, false, newMaps)) {
            lastError_ = kNoSpace;
            return false;
        }
        mapPages = newMaps.Items();
    } else {
        GetMaps(file, mapPages, dataPages);
        // Only the map pages that the present ones cannot cover are taken. With 100 entries, 90
        // data pages and 20 more, 110 entries need 2 map pages, so extra is 1.
        const int64_t extra = CeilDiv(static_cast<int64_t>(dataPages.size()) + count, entries_) -
                              static_cast<int64_t>(mapPages.size());
        // Writing starts at the old last map page: it may have free slots, and its link must
        // change from -1 when new map pages follow.
        firstToWrite = mapPages.size() - 1;
        if (extra > 0) {
            if (!freeSpace_.GetPages(static_cast<int32_t>(extra), mapPages.back() + 1, false, newMaps)) {
                lastError_ = kNoSpace;
                return false;
            }
            mapPages.insert(mapPages.end(), newMaps.Items().begin(), newMaps.Items().end());
        }
    }
    const int64_t total = static_cast<int64_t>(dataPages.size()) + count;
    const int32_t near = dataPages.empty() ? 1 : dataPages.back() + 1;
    if (!freeSpace_.GetPages(count, near, pages_.Header().ExtentPageCount() < total, taken)) {
        // The map pages taken for this call go back.
        if (newMaps.Count() > 0)
            freeSpace_.FreePages(newMaps);
        lastError_ = kNoSpace;
        return false;
    }
    // The file record changes only after both allocations succeeded, so a call that returns false
    // leaves it as it was.
    if (!hadPages)
        file.FirstMapPageNo = mapPages.front();
    dataPages.insert(dataPages.end(), taken.Items().begin(), taken.Items().end());
    WriteMaps(firstToWrite, mapPages.size() - firstToWrite, mapPages, dataPages);
    // Without zeroFill nothing is written to the new data pages here; only the maps name them.
    if (zeroFill) {
        TPageHeader header;
        for (int32_t pageNo : taken.Items()) {
            pages_.NewPageBuffer(header);
            header.PageKind = pkUserData;
            pages_.WritePage(header, pageNo);
        }
    }
    mapCache_[file.FirstMapPageNo] = std::move(mapPages);
    dataCache_[file.FirstMapPageNo] = std::move(dataPages);
    return true;
}

void TUserFilePageMapManager::DeletePagesFromEOF(TMappedFile& file, int32_t count)
{
    if (file.FirstMapPageNo == -1)
        throw ELegacyError("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
    std::vector<int32_t> mapPages;
    std::vector<int32_t> dataPages;
    GetMaps(file, mapPages, dataPages);
    const int64_t remaining = std::max<int64_t>(0, static_cast<int64_t>(dataPages.size()) - count);
    // With 100 entries, cutting 60 of 250 data pages leaves 190 and keeps 2 map pages; the third
    // is released with the 60.
    const int64_t keptMaps = CeilDiv(remaining, entries_);
    TIntegerArray release;
    for (size_t i = static_cast<size_t>(keptMaps); i < mapPages.size(); ++i)
        release.Add(mapPages[i]);
    for (size_t i = static_cast<size_t>(remaining); i < dataPages.size(); ++i)
        release.Add(dataPages[i]);
    mapPages.resize(static_cast<size_t>(keptMaps));
    dataPages.resize(static_cast<size_t>(remaining));
    freeSpace_.FreePages(release);
    if (keptMaps == 0) {
        // The cache key is the old page number, so this must run before the field is reset.
        Forget(file.FirstMapPageNo);
        file.FirstMapPageNo = -1;
        return;
    }
    // The last kept map page is rewritten to end the chain with -1 and to hold only the remaining
    // entries.
    WriteMaps(static_cast<size_t>(keptMaps - 1), 1, mapPages, dataPages);
    mapCache_[file.FirstMapPageNo] = std::move(mapPages);
    dataCache_[file.FirstMapPageNo] = std::move(dataPages);
}

bool TUserFilePageMapManager::SetFileSize(TMappedFile& file, bool zeroFill, int64_t newSize)
{
    // Size 0 needs no pages, and AppendPages would raise an error for a count of 0.
    if (file.FirstMapPageNo == -1)
        return newSize == 0 || AppendPages(file, static_cast<int32_t>(PageCountOfSize(newSize)), zeroFill);
    if (newSize == file.Size)
        return true;
    std::vector<int32_t> mapPages;
    std::vector<int32_t> dataPages;
    GetMaps(file, mapPages, dataPages);
    const int64_t needed = PageCountOfSize(newSize);
    const auto have = static_cast<int64_t>(dataPages.size());
    // Equal page counts need no work: with a payload of 4000, going from 5000 to 7000 bytes stays
    // at 2 pages.
    if (needed < have)
        DeletePagesFromEOF(file, static_cast<int32_t>(have - needed));
    else if (needed > have)
        return AppendPages(file, static_cast<int32_t>(needed - have), zeroFill);
    return true;
}

bool TUserFilePageMapManager::GetFilePages(TMappedFile& file, bool grow, int64_t position, int64_t count,
                                           std::vector<int32_t>& pages)
{
    const int64_t end = position + count;
    if (grow && (file.FirstMapPageNo == -1 || end > file.Size)) {
        if (!SetFileSize(file, true, end))
            return false;
        // Here the new size is stored in the record, which SetFileSize leaves to its caller.
        file.Size = std::max(file.Size, end);
    }
    pages.clear();
    if (file.FirstMapPageNo == -1)
        return true;
    std::vector<int32_t> mapPages;
    std::vector<int32_t> dataPages;
    GetMaps(file, mapPages, dataPages);
    const int64_t payload = pages_.PageDataSize();
    // With a payload of 4000, position 3000 and count 6000, end is 9000 and the indexes run from 0
    // to 8999 / 4000 = 2. A range beyond the last data page yields fewer pages and still returns
    // true.
    for (int64_t i = position / payload; i <= (end - 1) / payload && i < static_cast<int64_t>(dataPages.size()); ++i)
        pages.push_back(dataPages[static_cast<size_t>(i)]);
    return true;
}

}  // namespace ruv::legacy
