// Small helpers shared by the component tests.
#pragma once

#include "engine/base/errors.h"
#include "engine/components/database.h"
#include "engine/components/table.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

// The native error number of the ERUVException the action raises, 0 when it
// raises none.
inline int EngineErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ERUVException& e) {
        return e.NativeError();
    }
    return 0;
}

// Database and table components made for one test and freed with it,
// tables first.
class ComponentBench {
public:
    ComponentBench() = default;
    ~ComponentBench() { Clear(); }
    ComponentBench(const ComponentBench&) = delete;
    ComponentBench& operator=(const ComponentBench&) = delete;

    void Clear()
    {
        tables_.clear();
        databases_.clear();
    }
    // An open database component named name on file, which is created first
    // unless create is false.
    TRUVDatabase& DiskDatabase(const std::string& name, const std::string& file, bool create = true)
    {
        databases_.push_back(std::make_unique<TRUVDatabase>());
        TRUVDatabase& database = *databases_.back();
        database.SetDatabaseName(name);
        database.SetDatabaseFileName(file);
        if (create)
            database.CreateDatabase();
        database.Open();
        return database;
    }
    TRUVTable& Table(const std::string& databaseName, const std::string& tableName)
    {
        tables_.push_back(std::make_unique<TRUVTable>());
        TRUVTable& table = *tables_.back();
        table.SetDatabaseName(databaseName);
        table.SetTableName(tableName);
        return table;
    }

private:
    std::vector<std::unique_ptr<TRUVDatabase>> databases_;
    std::vector<std::unique_ptr<TRUVTable>> tables_;
};

}  // namespace ruv
