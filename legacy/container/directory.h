// The container's directory: 512-byte items on directory pages (kind 1,
// enciphered with the container's page key when it has a password), held
// in memory with a name index (collated, case ignored) and a parent index,
// and the paths that lead to them ("\" and "/" separate, ".." climbs and
// stays at the root).
//
// Item (little-endian): 0 FirstMapPageNo, 4 size (int64), 12 creation, 20
// last write, 28 last access (file times, UTC), 36 attributes, 40 ParentID,
// 44 reserved, 48 password record (172), 220 is directory, 221 deleted, 222
// has password, 223 reserved, 224 name (260, zero-terminated), 484 reserved.
#pragma once

#include "crypto/engine/secure_buffer.h"
#include "legacy/container/container_arrays.h"
#include "legacy/container/free_space.h"
#include "legacy/storage/password_record.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::legacy {

constexpr uint32_t kDirectoryAttribute = 16;
constexpr size_t kMaxItemName = 259;
constexpr int32_t kRootItem = -1;
constexpr int32_t kPathInvalid = -2;
constexpr int32_t kPathNotInDirectory = -3;

// Search results.
constexpr int kFindOk = 0;
constexpr int kFindNoDirectory = -2;
constexpr int kFindSlotFreed = -4;
constexpr int kFindNothing = -5;

struct TDIRItem {
    int32_t FirstMapPageNo = -1;
    int64_t Size = 0;
    uint64_t CreationTime = 0;
    uint64_t LastWriteTime = 0;
    uint64_t LastAccessTime = 0;
    uint32_t Attributes = 0;
    int32_t ParentID = kRootItem;
    TPasswordRecord Password{};
    bool IsDirectory = false;
    bool Deleted = false;
    bool HasPassword = false;
    std::string FileName;

    // The 512 stored bytes. Parse takes the name up to its zero byte and
    // returns false when a flag byte is not 0 or 1 or the name has no end.
    void Store(uint8_t* bytes) const;
    bool Parse(const uint8_t* bytes);
};

// The current time as a file time (100-ns steps since 1601, UTC), taken
// in 2-second steps of the local clock.
uint64_t NowFileTime();

// The platform's file-search record, as the search calls fill it.
struct TVSFSSearchRec {
    int32_t Time = 0;  // last write as a local DOS date (high) and time (low)
    int64_t Size = 0;
    uint32_t Attr = 0;
    std::string Name;
    uint32_t ExcludeAttr = 0;
    int32_t FindHandle = -1;
    uint64_t CreationTime = 0;
    uint64_t LastAccessTime = 0;
    uint64_t LastWriteTime = 0;
};

// Whether name matches the mask ("*" any run, "?" one character; "*.*"
// everything), ASCII letter case ignored when ignoreCase.
bool MatchesMask(std::string_view name, std::string_view mask, bool ignoreCase);

class TDIRManager {
public:
    // Loads the directory pages the header names. Raises EContainerDamaged
    // for a chain that loops, leaves the file or is shorter than its count,
    // and "TDIRManager.Load - can not load page, pageNo = <n>".
    TDIRManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace);

    int32_t ItemsPerPage() const { return itemsPerPage_; }
    int32_t ItemCount() const { return static_cast<int32_t>(items_.size()); }
    const std::vector<int32_t>& PageList() const { return pageList_; }
    int LastError() const { return lastError_; }
    // Directory pages beyond this count are taken from wholly free extents.
    static int32_t DirUniformThreshold;

    // The item number of path, -1 for the root, -2 or -3 when not found.
    int32_t FindItem(std::string_view path) const;
    const TDIRItem& Item(int32_t itemNo) const;
    // The path of item itemNo below the root, separator between its parts;
    // empty when its parents do not lead to the root.
    std::string PathOf(int32_t itemNo, char separator) const;
    // Reuses the first deleted slot, else appends (growing the directory by
    // a page when full). False with LastError -17 when no page was had.
    bool AddItem(const TDIRItem& item);
    // Replaces item itemNo, keeps both indexes in order, writes its page.
    void WriteItem(int32_t itemNo, const TDIRItem& item);

    // A new file item; >= 0 on success, -1 when the parent does not
    // resolve or no page was had.
    int32_t CreateItem(std::string_view path, std::string_view password, std::string_view hintQuestion,
                       std::string_view hintAnswer);
    bool CreateDir(std::string_view path);
    bool ForceDirectories(std::string_view path);
    bool DirectoryExists(std::string_view path);
    // The item number of the file (not a directory), its open count raised
    // and, for a file with its own password, its key derived from password;
    // -1 when not found.
    int32_t OpenItem(std::string_view path, std::string_view password, TSecretText& key);
    void CloseItem(int32_t itemNo);
    int32_t OpenCount(int32_t itemNo) const;
    bool RenameItem(std::string_view oldPath, std::string_view newPath);
    bool CheckItemPassword(std::string_view path, std::string_view password) const;

    int FindFirst(std::string_view mask, uint32_t attributes, TVSFSSearchRec& rec);
    int FindNext(TVSFSSearchRec& rec);
    void FindClose(TVSFSSearchRec& rec);

private:
    int32_t FindPath(std::string_view path, int32_t start) const;
    // First position in the name index of a live item named name, or -1.
    int32_t FirstNamed(std::string_view name) const;
    void IndexInsert(int32_t itemNo);
    void IndexRemove(int32_t itemNo);
    void WriteItemPage(int32_t itemNo, bool firstOnPage, const char* operation);
    void FillSearchRec(int32_t itemNo, TVSFSSearchRec& rec) const;
    int32_t ParentOf(std::string_view path, std::string& name) const;

    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    int32_t itemsPerPage_;
    int32_t payloadLength_;
    int lastError_ = 0;
    std::vector<int32_t> pageList_;
    std::vector<TDIRItem> items_;
    std::vector<int32_t> openCounts_;
    std::vector<int32_t> nameIndex_;
    std::vector<int32_t> parentIndex_;
    std::vector<std::vector<int32_t>> searches_;
    std::vector<size_t> searchPositions_;
    std::vector<bool> searchUsed_;
};

}  // namespace ruv::legacy
