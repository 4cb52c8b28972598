// Pages marked in use that nothing owns. A transaction takes its new pages
// from the free-space maps at once, outside the transaction; when it never
// commits (its process died, or a crash rolled its commit back), those pages
// stay marked in use with no owner. The owners are the structures that
// reach pages: the map pages themselves, the system directory's chain at
// page 3, every file the directory lists (the table list, the active
// sessions file), and for every table of the table list its metadata,
// most-updated, page-map and table-locks files and the map pages its
// page-map file lists; then, through those map pages, every page the table
// gives a value (record pages, large-record pages, text and BLOB data
// pages), and through the root pages of its most-updated file every node
// page of its index trees (MarkTablePages).
#pragma once

#include "engine/storage/system_files.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ruv {

class TRUVDiskPageManager;

// Adds to owned the pages a table reaches through its page maps.
using TRUVTablePagesWalker = std::function<void(const TRUVTableListEntry& table, std::vector<bool>& owned)>;

// Marks in owned the pages one table reaches through its page maps and its
// index trees. Raises the engine error of a damaged map, most-updated file
// or tree (IndexDamagedError for a tree that loops or leaves the file).
void MarkTablePages(TRUVDiskPageManager& manager, const TRUVTableListEntry& table, std::vector<bool>& owned);

// Marks in owned (one flag per page of the file) every page an owner
// reaches; the tables' own pages through tableWalker, or MarkTablePages
// when it is empty. False when ownership cannot be told: no system
// directory yet, or a table whose pages cannot be walked (damaged).
bool CollectOwnedPages(TRUVDiskPageManager& manager, const TRUVTablePagesWalker& tableWalker,
                       std::vector<bool>& owned);

// Frees every page marked in use that no owner reaches; returns how many,
// or -1 (nothing freed) when CollectOwnedPages cannot tell ownership. Run
// it with no session changes pending: after opening a file whose journal
// was rolled back, and from the repair of the whole database.
// Without a walker the one registered below is used, and without that
// MarkTablePages.
int32_t ReclaimUnownedPages(TRUVDiskPageManager& manager, const TRUVTablePagesWalker& tableWalker = nullptr);

// A walker used instead of MarkTablePages when a caller names none (the
// disk page manager runs the sweep itself after rolling a journal back at
// open); an empty one puts MarkTablePages back.
void RegisterTablePagesWalker(TRUVTablePagesWalker walker);

}  // namespace ruv
