// Ownership walk and the freeing of pages nobody owns.
#include "engine/storage/page_reclaim.h"

#include "engine/base/constants.h"
#include "engine/base/errors.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/internal_files.h"

namespace ruv {

namespace {

void Mark(std::vector<bool>& owned, int32_t pageNo)
{
    if (pageNo >= 0 && size_t(pageNo) < owned.size())
        owned[size_t(pageNo)] = true;
}

void MarkAll(std::vector<bool>& owned, const TRUVIntegerArray& pages)
{
    for (int32_t i = 0; i < pages.Count; ++i)
        Mark(owned, pages.Items[size_t(i)]);
}

// The pages of a file kept through the page cache.
void MarkCachedFile(TRUVDiskPageManager& manager, uint16_t pageType, int32_t firstPageNo, std::vector<bool>& owned)
{
    if (firstPageNo < 0)
        return;
    TRUVInternalDBFile file(&manager, nullptr, pageType);
    file.OpenFile(firstPageNo, false);
    file.ReadFile(SystemSessionID);
    MarkAll(owned, file.Pages());
}

// The pages of a file read and written in place (lock files).
void MarkLockedFile(TRUVDiskPageManager& manager, uint16_t pageType, int32_t firstPageNo, std::vector<bool>& owned)
{
    if (firstPageNo < 0)
        return;
    TRUVInternalLockedDBFile file(&manager, pageType);
    file.OpenFile(firstPageNo);
    MarkAll(owned, file.Pages());
}

TRUVTablePagesWalker& RegisteredWalker()
{
    static TRUVTablePagesWalker walker;
    return walker;
}

}  // namespace

void RegisterTablePagesWalker(TRUVTablePagesWalker walker)
{
    RegisteredWalker() = std::move(walker);
}

bool CollectOwnedPages(TRUVDiskPageManager& manager, const TRUVTablePagesWalker& tableWalker,
                       std::vector<bool>& owned)
{
    std::vector<bool> used;
    std::vector<bool> mapPages;
    manager.FreeSpace()->GetPageUse(used, mapPages);
    owned = mapPages;
    if (owned.size() <= size_t(SystemDirectoryPageNo))
        return false;
    TRUVSystemDirectory directory(&manager);
    directory.LoadDirectory();
    MarkCachedFile(manager, PageTypeIDFileSystemDirectory, SystemDirectoryPageNo, owned);
    MarkLockedFile(manager, PageTypeIDActiveSessionList, directory.FindEntry(DirectoryKindActiveSessions), owned);
    const int32_t tableListPage = directory.FindEntry(DirectoryKindTableList);
    if (tableListPage < 0)
        return true;
    MarkCachedFile(manager, PageTypeIDTableList, tableListPage, owned);
    TRUVTableListFile tableList(&manager);
    tableList.OpenFile(tableListPage);
    tableList.Load();
    for (const TRUVTableListEntry& table : tableList.Entries) {
        MarkCachedFile(manager, RUVPageTypeIDTableMetadata, table.MetadataFile, owned);
        MarkCachedFile(manager, RUVPageTypeIDTableMostUpdated, table.MostUpdatedFile, owned);
        MarkLockedFile(manager, PageTypeIDTableLocks, table.TableLocksFile, owned);
        if (table.PFSMapFile < 0)
            continue;
        MarkCachedFile(manager, PageTypeIDTablePFSMap, table.PFSMapFile, owned);
        TRUVTablePFSMapFile maps(&manager, nullptr);
        maps.OpenFile(table.PFSMapFile, false);
        maps.Load(SystemSessionID);
        for (const TRUVTablePFSMapRow& row : maps.Rows)
            Mark(owned, row.PageNo);
        if (maps.Rows.empty())
            continue;
        if (!tableWalker)
            return false;
        tableWalker(table, owned);
    }
    return true;
}

int32_t ReclaimUnownedPages(TRUVDiskPageManager& manager, const TRUVTablePagesWalker& tableWalker)
{
    std::vector<bool> owned;
    if (!CollectOwnedPages(manager, tableWalker ? tableWalker : RegisteredWalker(), owned))
        return -1;
    std::vector<bool> used;
    std::vector<bool> mapPages;
    manager.FreeSpace()->GetPageUse(used, mapPages);
    int32_t freed = 0;
    // From the end down, so that trailing pages come off the file as they go.
    for (size_t pageNo = used.size(); pageNo-- > size_t(SystemDirectoryPageNo);) {
        if (!used[pageNo] || mapPages[pageNo] || (pageNo < owned.size() && owned[pageNo]))
            continue;
        manager.FreePage(int32_t(pageNo));
        ++freed;
    }
    return freed;
}

}  // namespace ruv
