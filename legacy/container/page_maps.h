// TUserFilePageMapManager: which data pages hold a user file's bytes, in
// file order. The numbers sit in a chain of map pages (kind 5) that starts
// at the directory item's FirstMapPageNo; a file of n data pages has
// ceil(n / entries per map page) map pages. The manager grows and shrinks
// files by whole pages through the free-space manager and caches the lists
// of recently used files (each cache is emptied past 100 files).
//
// Map chains come from the file: a chain that loops, names a page outside
// the file or ends before the file's size is covered is refused with
// EContainerDamaged, never followed.
#pragma once

#include "legacy/container/container_arrays.h"
#include "legacy/container/free_space.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ruv::legacy {

// What the page maps use of a directory item.
struct TMappedFile {
    int32_t FirstMapPageNo = -1;
    int64_t Size = 0;
};

class TUserFilePageMapManager {
public:
    static constexpr size_t kCacheLimit = 100;

    TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace);

    int LastError() const { return lastError_; }
    int32_t EntriesPerMapPage() const { return entries_; }
    // The number of data pages of a file of size bytes.
    int64_t PageCountOfSize(int64_t size) const;

    // The file's map pages and data pages (cached or read). Raises
    // ELegacyError for a file without pages, EContainerDamaged for a broken
    // chain.
    void GetMaps(const TMappedFile& file, std::vector<int32_t>& mapPages, std::vector<int32_t>& dataPages);
    // count more data pages at the end; false with LastError -17 (and every
    // page taken by the call given back) when there is no room.
    bool AppendPages(TMappedFile& file, int32_t count, bool zeroFill);
    // The last count data pages (and the map pages no longer needed) leave
    // the file; no pages left: FirstMapPageNo becomes -1.
    void DeletePagesFromEOF(TMappedFile& file, int32_t count);
    // Pages for a new byte size (the caller stores the size).
    bool SetFileSize(TMappedFile& file, bool zeroFill, int64_t newSize);
    // The data pages that hold bytes position .. position + count - 1,
    // growing the file first when grow is set.
    bool GetFilePages(TMappedFile& file, bool grow, int64_t position, int64_t count, std::vector<int32_t>& pages);

    size_t CachedFileCount() const { return mapCache_.size(); }

private:
    void WriteMaps(size_t firstIndex, size_t count, const std::vector<int32_t>& mapPages,
                   const std::vector<int32_t>& dataPages);
    void TrimCaches();
    void Forget(int32_t firstMapPageNo);

    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    int32_t entries_;
    int lastError_ = 0;
    std::map<int32_t, std::vector<int32_t>> mapCache_;
    std::map<int32_t, std::vector<int32_t>> dataCache_;
};

}  // namespace ruv::legacy
