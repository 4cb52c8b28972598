// The shared object of an open database; see database_data.h.
#include "engine/core/database_data.h"

#include "engine/base/ansi_case.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor_access.h"
#include "engine/core/table_data.h"
#include "engine/storage/table_locks.h"

#include <algorithm>
#include <stdexcept>

namespace ruv {

namespace {

// Keeps one list of open databases for the whole process and, for each database, its sessions,
// table objects and object-ID sequence. The list holds plain pointers and owns nothing, while a
// database owns its tables through unique_ptr. GetTableData looks a table up by the cursor's table
// name, ignoring case, and calls CreateTableData if there is none. List functions take the list
// lock; functions that use Tables, Sessions or the sequence's next value take the database's own
// lock. Several other methods are plain defaults that do no work.
std::recursive_mutex& ListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::vector<TRUVDatabaseData*>& OpenDatabases()
{
    static std::vector<TRUVDatabaseData*> databases;
    return databases;
}

}  // namespace

void TRUVDatabaseDataList::Add(TRUVDatabaseData* database)
{
    std::lock_guard guard(ListLock());
    std::vector<TRUVDatabaseData*>& databases = OpenDatabases();
    // Adding a database twice keeps one entry.
    if (std::find(databases.begin(), databases.end(), database) == databases.end())
        databases.push_back(database);
}

void TRUVDatabaseDataList::Remove(TRUVDatabaseData* database)
{
    std::lock_guard guard(ListLock());
    std::vector<TRUVDatabaseData*>& databases = OpenDatabases();
    databases.erase(std::remove(databases.begin(), databases.end(), database), databases.end());
}

TRUVDatabaseData* TRUVDatabaseDataList::Find(const std::string& name)
{
    std::lock_guard guard(ListLock());
    for (TRUVDatabaseData* database : OpenDatabases())
        if (AnsiSameText(database->DatabaseName, name))
            return database;
    return nullptr;
}

// The mutex is recursive, so a caller can hold it over several steps and still call Find, Add or
// Remove, which lock it again.
std::recursive_mutex& TRUVDatabaseDataList::Lock() { return ListLock(); }

// Returns a copy, so the caller can walk it without the lock while others add or remove entries.
// The pointers in it do not keep the databases alive.
std::vector<TRUVDatabaseData*> TRUVDatabaseDataList::Snapshot()
{
    std::lock_guard guard(ListLock());
    return OpenDatabases();
}

TRUVDatabaseData::TRUVDatabaseData() : ObjectIDSequence(std::make_unique<TRUVSequenceDef>())
{
    // The defaults of a sequence definition are the object-ID sequence's:
    // unsigned 32-bit, 0..4294967295, step 1, cycled.
}

TRUVDatabaseData::~TRUVDatabaseData()
{
    ObjectIDSequence.reset();
    // Tables unlist themselves when freed; take them out of the list first.
    std::vector<std::unique_ptr<TRUVTableData>> tables;
    {
        // After the swap Tables is empty, so a table that unlists itself while being freed finds
        // nothing to release or erase. The tables are destroyed outside this lock.
        std::lock_guard guard(lock_);
        tables.swap(Tables);
    }
    tables.clear();
    TRUVDatabaseDataList::Remove(this);
}

void TRUVDatabaseData::ConnectSession(TRUVBaseSession* session)
{
    std::lock_guard guard(lock_);
    Sessions.push_back(session);
}

void TRUVDatabaseData::DisconnectSession(TRUVBaseSession* session)
{
    std::lock_guard guard(lock_);
    // Removes every entry for the session, even if it was connected more than once; an unknown
    // session changes nothing.
    Sessions.erase(std::remove(Sessions.begin(), Sessions.end(), session), Sessions.end());
}

void TRUVDatabaseData::ReleaseIfUnused() {}

void TRUVDatabaseData::GetTableNames(std::vector<std::string>& names)
{
    std::lock_guard guard(lock_);
    // Names are appended; whatever the caller's vector held stays in front.
    for (const std::unique_ptr<TRUVTableData>& table : Tables)
        names.push_back(table->TableName);
}

bool TRUVDatabaseData::TableExists(const std::string& name)
{
    std::vector<std::string> names;
    GetTableNames(names);
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return AnsiSameText(n, name); });
}

void TRUVDatabaseData::CreateDatabase(TRUVBaseSession*) {}

TRUVTableData* TRUVDatabaseData::FindTableData(TRUVCursor* cursor)
{
    return FindTableDataByName(CursorTableName(cursor));
}

TRUVTableData* TRUVDatabaseData::GetTableData(TRUVCursor* cursor)
{
    // Held over search and creation, so two threads asking for the same table cannot both create
    // it. FindTableDataByName locks again on the same thread, so lock_ must be recursive.
    std::lock_guard guard(lock_);
    if (TRUVTableData* found = FindTableData(cursor))
        return found;
    return CreateTableData(cursor);
}

void TRUVDatabaseData::FlushBuffers() {}

double TRUVDatabaseData::GetFormatVersion(TRUVBaseSession*) { return 0; }

int32_t TRUVDatabaseData::GetPageCount(TRUVBaseSession*) { return 0; }

int32_t TRUVDatabaseData::GetFreePageCount(TRUVBaseSession*) { return 0; }

bool TRUVDatabaseData::IsEncrypted(TRUVBaseSession*) { return false; }

bool TRUVDatabaseData::HasPassword(TRUVBaseSession*) { return true; }

bool TRUVDatabaseData::CheckPassword(TRUVBaseSession*) { return true; }

void TRUVDatabaseData::AppendDatabaseToFile(TRUVBaseSession*, const std::string&) {}

void TRUVDatabaseData::RemoveEmbeddedDatabase(TRUVBaseSession*) {}

bool TRUVDatabaseData::FileContainsDatabase(TRUVBaseSession*) { return false; }

void TRUVDatabaseData::GetSessionTableLocks(int32_t, std::vector<TRUVTableLockItemForSession>&) {}

bool TRUVDatabaseData::LockTable(const std::string&, int32_t, TRUVTableLockCounters&, uint8_t) { return true; }

bool TRUVDatabaseData::UnlockTable(const std::string&, int32_t, TRUVTableLockCounters&) { return true; }

void TRUVDatabaseData::RemoveSessionLocks(int32_t) {}

int32_t TRUVDatabaseData::NewObjectID()
{
    std::lock_guard guard(lock_);
    const int64_t value = ObjectIDSequence->NextValue();
    // The sequence runs up to 4294967295 but IDs are int32. 2147483647 still passes; 2147483648
    // throws instead of turning into a negative ID. The value has been drawn from the sequence by
    // then.
    if (value < INT32_MIN || value > INT32_MAX)
        throw std::range_error("object ID out of the int32 range");
    return static_cast<int32_t>(value);
}

TRUVTableData* TRUVDatabaseData::FindTableDataByName(const std::string& tableName)
{
    std::lock_guard guard(lock_);
    for (const std::unique_ptr<TRUVTableData>& table : Tables)
        if (AnsiSameText(table->TableName, tableName))
            return table.get();
    return nullptr;
}

TRUVTableData* TRUVDatabaseData::AddTableData(std::unique_ptr<TRUVTableData> tableData)
{
    std::lock_guard guard(lock_);
    Tables.push_back(std::move(tableData));
    // The address stays good when the vector grows, because only the unique_ptr moves and not the
    // table.
    return Tables.back().get();
}

void TRUVDatabaseData::RemoveTableData(TRUVTableData* tableData)
{
    std::lock_guard guard(lock_);
    for (auto it = Tables.begin(); it != Tables.end(); ++it) {
        if (it->get() == tableData) {
            // Without the release, erase would delete a table that is already being freed.
            it->release();  // the caller is freeing it
            Tables.erase(it);
            return;
        }
    }
}

void TRUVDatabaseData::FreeTableData(TRUVTableData* tableData)
{
    // Declared outside the locked block so that the table is destroyed after the lock is given up.
    // By then its entry is gone, so a RemoveTableData call from its destructor finds nothing. A
    // pointer that is not in the list is not freed.
    std::unique_ptr<TRUVTableData> owned;
    {
        std::lock_guard guard(lock_);
        for (auto it = Tables.begin(); it != Tables.end(); ++it) {
            if (it->get() == tableData) {
                owned = std::move(*it);
                Tables.erase(it);
                break;
            }
        }
    }
    owned.reset();
}

}  // namespace ruv
