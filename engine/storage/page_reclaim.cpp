// Ownership walk and the freeing of pages nobody owns.
#include "engine/storage/page_reclaim.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/held_page.h"
#include "engine/storage/internal_files.h"
#include "engine/storage/table_page_maps.h"

#include <unordered_set>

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

// Every page a table's map pages give a value: its record pages, the pages
// of its large records and its text and BLOB data pages.
void MarkMappedPages(TRUVDiskPageManager& manager, const TRUVTablePFSMapFile& maps, std::vector<bool>& owned)
{
    const int32_t entries = EntriesPerMapPageFor(manager.DataSize);
    for (size_t row = 0; row < maps.Rows.size(); ++row) {
        HeldPage page(&manager, manager.GetPage(SystemSessionID, maps.Rows[row].PageNo));
        const uint8_t* data = page->GetData();
        for (int32_t entry = 0; entry < entries; ++entry)
            if (LoadUInt16LE(data + 2 * entry) != PageEntryUnused)
                Mark(owned, int32_t(row) * entries + entry);
    }
}

// Every node page of the tree under rootPageNo. The walk reads node headers
// as they are stored and refuses a tree that leaves the file or meets a page
// twice, so a damaged index cannot make it loop.
void MarkIndexTree(TRUVDiskPageManager& manager, int32_t rootPageNo, std::vector<bool>& owned)
{
    const int32_t pageCount = manager.GetPageCount();
    std::vector<int32_t> pending{rootPageNo};
    std::unordered_set<int32_t> visited;
    while (!pending.empty()) {
        const int32_t pageNo = pending.back();
        pending.pop_back();
        if (pageNo <= SystemDirectoryPageNo || pageNo >= pageCount || !visited.insert(pageNo).second)
            throw ERUVException::Fmt(IndexDamagedError, "Index page %d cannot belong to the tree", int(pageNo));
        Mark(owned, pageNo);
        HeldPage page(&manager, manager.GetPage(SystemSessionID, pageNo));
        const uint8_t* node = page->GetHeader();
        if (node[1] != 0)
            continue;  // a leaf holds record IDs only
        const int32_t keySize = LoadUInt16LE(node + 12);
        const int32_t itemCount = LoadUInt16LE(node + 14);
        const int32_t itemsOffset = BTreeNodeHeaderSize + LoadInt16LE(node + 16);
        const int32_t itemSize = keySize + BTreeChildRefSize;
        if (itemsOffset < BTreeNodeHeaderSize || int64_t(itemCount) * itemSize + itemsOffset > page->GetPageSize())
            throw ERUVException::Fmt(IndexDamagedError, "Index page %d has a broken header", int(pageNo));
        for (int32_t item = 0; item < itemCount; ++item)
            pending.push_back(LoadInt32LE(node + itemsOffset + item * itemSize + keySize));
    }
}

// The index trees a table's most-updated file names: its sequences come
// first (an int32 count and the definitions), then the index definitions
// with their root pages.
void MarkIndexPages(TRUVDiskPageManager& manager, int32_t mostUpdatedPageNo, std::vector<bool>& owned)
{
    TRUVInternalDBFile file(&manager, nullptr, RUVPageTypeIDTableMostUpdated);
    file.OpenFile(mostUpdatedPageNo, false);
    file.ReadFile(SystemSessionID);
    if (file.Size() <= 0)
        return;
    TRUVMemoryStream stream;
    WriteBufferToStream(file.Data(), file.Size(), stream, 10667);
    stream.SetPosition(0);
    uint8_t countBytes[4];
    ReadBufferFromStream(countBytes, 4, stream, 10218);
    const int32_t sequenceCount = LoadInt32LE(countBytes);
    if (sequenceCount < 0 || sequenceCount > file.Size())
        throw ERUVException::Fmt(10218, "Invalid sequence count = %d", int(sequenceCount));
    for (int32_t i = 0; i < sequenceCount; ++i) {
        TRUVSequenceDef sequence;
        sequence.LoadFromStream(stream);
    }
    TRUVIndexDefs indexes;
    indexes.LoadFromStream(stream);
    for (int32_t i = 0; i < indexes.GetCount(); ++i)
        if (indexes.GetIndexDef(i)->RootPage >= 0)
            MarkIndexTree(manager, indexes.GetIndexDef(i)->RootPage, owned);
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

void MarkTablePages(TRUVDiskPageManager& manager, const TRUVTableListEntry& table, std::vector<bool>& owned)
{
    if (table.PFSMapFile >= 0) {
        TRUVTablePFSMapFile maps(&manager, nullptr);
        maps.OpenFile(table.PFSMapFile, false);
        maps.Load(SystemSessionID);
        MarkMappedPages(manager, maps, owned);
    }
    if (table.MostUpdatedFile >= 0)
        MarkIndexPages(manager, table.MostUpdatedFile, owned);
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
        // A table whose pages cannot be told (a damaged map or index) makes
        // the whole answer unknown: nothing may then be taken for lost.
        try {
            if (tableWalker)
                tableWalker(table, owned);
            else
                MarkTablePages(manager, table, owned);
        } catch (const ERUVException&) {
            return false;
        }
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
