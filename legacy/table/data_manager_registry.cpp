// The process-wide list of table data managers (one per table of a
// database, shared by every dataset open on it) and the connecting and
// disconnecting of datasets, which opens a table with its first dataset and
// closes it and frees its manager with the last.
#include "legacy/table/data_manager.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/lock_order.h"
#include "legacy/storage/plain_files.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace ruv::legacy {

namespace {

struct TDataManagerList {
    TRankedMutex lock{TLockRank::DataManagers};
    std::vector<std::unique_ptr<TvelmDataManager>> managers;
};

TDataManagerList& DataManagers()
{
    static TDataManagerList list;
    return list;
}

}  // namespace

void otFreeDataManager(TvelmDataManager* manager)
{
    TDataManagerList& list = DataManagers();
    std::unique_ptr<TvelmDataManager> freed;
    {
        std::lock_guard guard(list.lock);
        const auto it = std::find_if(list.managers.begin(), list.managers.end(),
                                     [manager](const auto& held) { return held.get() == manager; });
        if (it == list.managers.end())
            return;
        freed = std::move(*it);
        list.managers.erase(it);
    }
}

TvelmDataManager* otGetDataManager(const std::string& tableName, TTableDatabase* database)
{
    if (database == nullptr)
        throw ELegacyError("otGetDataManager - nil pointer to DatabaseManager.");
    TDataManagerList& list = DataManagers();
    std::lock_guard guard(list.lock);
    const std::string lower = LowerAscii(tableName);
    for (auto it = list.managers.rbegin(); it != list.managers.rend(); ++it)
        if ((*it)->Database() == database && LowerAscii((*it)->TableName()) == lower)
            return it->get();
    list.managers.push_back(std::make_unique<TvelmDataManager>(tableName, *database));
    return list.managers.back().get();
}

int32_t DataManagerCount()
{
    TDataManagerList& list = DataManagers();
    std::lock_guard guard(list.lock);
    return static_cast<int32_t>(list.managers.size());
}

int32_t TvelmDataManager::ConnectDataset(TTableDataset& dataset)
{
    std::lock_guard guard(lock_);
    if (!datasets_.empty()) {
        if (dataset.InMemory() != (fileStoreMode_ == kTableStoreMemory))
            throw ELegacyError("TvelmDataManager.ConnectDataset - Cannot open dataset in both InMemory and other "
                               "modes.");
        // The table's own flag decides: a dataset bound to this table is
        // encrypted exactly when the table is.
        if (Encrypted() && dataset.Password() != password_)
            throw ELegacyError("TvelmDataManager.ConnectDataset - Inavlid password for table \"" + tableName_ +
                               "\"");
        datasets_.push_back(&dataset);
        if (ReadOnly && !dataset.ReadOnly() && !openedReadOnly_)
            ReadOnly = false;
        if (openedReadOnly_)
            dataset.SetReadOnly(true);
        return 0;
    }
    datasets_.push_back(&dataset);
    PageParameter = dataset.PageParameter();
    Password = dataset.Password().substr(0, 255);
    NoCache = !dataset.CacheEnabled();
    ReadOnly = dataset.ReadOnly();
    int32_t result = 0;
    try {
        fileStoreMode_ = DetectFileStoreMode();
        result = OpenTable();
    } catch (...) {
        // The table stays marked open but not complete; the next close
        // frees it without writing.
        datasets_.clear();
        throw;
    }
    if (result != 0) {
        datasets_.clear();
        return result;
    }
    if (openedReadOnly_) {
        dataset.SetReadOnly(true);
        ReadOnly = true;
    }
    return 0;
}

void TvelmDataManager::DisconnectDataset(TTableDataset& dataset)
{
    std::unique_lock guard(lock_);
    const auto it = std::find(datasets_.begin(), datasets_.end(), &dataset);
    if (it == datasets_.end())
        return;
    if (datasets_.size() > 1) {
        datasets_.erase(it);
        fileStoreMode_ = DetectFileStoreMode();
        return;
    }
    datasets_.clear();
    std::exception_ptr failure;
    try {
        CloseTable();
    } catch (...) {
        failure = std::current_exception();
    }
    guard.unlock();
    // Only the list may free this manager; it is gone after this line.
    otFreeDataManager(this);
    if (failure)
        std::rethrow_exception(failure);
}

uint8_t TvelmDataManager::DetectFileStoreMode() const
{
    if (datasets_.empty())
        throw ELegacyError("TvelmDataManager.DetectFileStoreMode - there is no datasets, datasetList.count = 0");
    const auto inMemory = std::count_if(datasets_.begin(), datasets_.end(),
                                        [](const TTableDataset* held) { return held->InMemory(); });
    if (inMemory != 0 && inMemory != static_cast<std::ptrdiff_t>(datasets_.size()))
        throw ELegacyError("TvelmDataManager.DetectFileStoreMode - Cannot open table in both InMemory and not "
                           "InMemory modes.");
    return inMemory != 0 ? kTableStoreMemory : kTableStoreOwn;
}

}  // namespace ruv::legacy
