// Start and shut-down of the process-wide databases; see engine_databases.h.
#include "engine/core/engine_databases.h"

#include "engine/core/btree_index.h"
#include "engine/core/index_manager.h"
#include "engine/core/memory_database.h"
#include "engine/core/temporary_database.h"

#include <mutex>

namespace ruv {

TRUVMemoryDatabaseData* MemoryDatabase = nullptr;
TRUVTemporaryDatabaseData* TemporaryDatabase = nullptr;

void StartEngineDatabases()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    if (MemoryDatabase != nullptr)
        return;
    // Every table's indexes are B-trees unless a maker is already set.
    if (!TRUVBaseIndexManager::GetIndexFactory())
        TRUVBTreeIndex::Register();
    MemoryDatabase = new TRUVMemoryDatabaseData;
    TRUVDatabaseDataList::Add(MemoryDatabase);
    TemporaryDatabase = new TRUVTemporaryDatabaseData;
    TRUVDatabaseDataList::Add(TemporaryDatabase);
}

void StopEngineDatabases()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    // Each leaves the list of open databases as it is freed.
    delete TemporaryDatabase;
    TemporaryDatabase = nullptr;
    delete MemoryDatabase;
    MemoryDatabase = nullptr;
}

}  // namespace ruv
