// Small helpers shared by the component tests.
#pragma once

#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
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

// The message of the EDatabaseError the action raises, empty when it raises
// none.
inline std::string DatabaseErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return {};
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How many times part occurs in text (overlapping occurrences count).
inline int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The backup name a whole-database repair's log gives the original file
// ("The original database file is kept as '...'."), or empty.
inline std::string KeptBackupName(const std::string& log)
{
    const std::string text = "The original database file is kept as '";
    const size_t at = log.find(text);
    if (at == std::string::npos)
        return {};
    const size_t start = at + text.size();
    return log.substr(start, log.find('\'', start) - start);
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

// A test with the engine started, a private folder for database files and
// a bench of components.
class DiskTableTest : public ::testing::Test {
protected:
    void SetUp() override { StartDatabaseEngine(); }
    void TearDown() override
    {
        bench_.Clear();
        StopDatabaseEngine();
    }
    // An open database component on a new file named after it.
    TRUVDatabase& DiskDatabase(const std::string& name)
    {
        return bench_.DiskDatabase(name, folder_.File(name + ".zt3"));
    }
    TRUVTable& Table(const std::string& databaseName, const std::string& tableName)
    {
        return bench_.Table(databaseName, tableName);
    }

    testsupport::ScratchFolder folder_;
    ComponentBench bench_;
};

// A second session named "Other" with an open database component on file
// (the database closes before its session goes).
class OtherSessionDatabase {
public:
    OtherSessionDatabase(const std::string& databaseName, const std::string& file)
    {
        Session.SetSessionName("Other");
        Database.SetSessionName("Other");
        Database.SetDatabaseName(databaseName);
        Database.SetDatabaseFileName(file);
        Database.Open();
    }
    TRUVSession Session;
    TRUVDatabase Database;
};

// A test with the engine started and an open database component "DB" on a
// new file in a private folder, for running SQL through queries.
class SqlDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDatabaseEngine();
        char pattern[] = "/tmp/zt-sql-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        database_ = std::make_unique<TRUVDatabase>();
        database_->SetDatabaseName("DB");
        database_->SetDatabaseFileName(folder_ + "/test.zt3");
        database_->CreateDatabase();
        database_->Open();
    }
    void TearDown() override
    {
        database_.reset();
        StopDatabaseEngine();
        std::filesystem::remove_all(folder_);
    }

    // Runs text through a new query; returns RowsAffected.
    int32_t Exec(const std::string& text)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(text);
        query.ExecSQL();
        return query.RowsAffected();
    }

    using Binder = std::function<void(TRUVQuery&)>;
    // The ids (column id) of the rows text selects, in the result's order,
    // each followed by a space; bind sets its parameters.
    std::string Ids(const std::string& text, const Binder& bind = nullptr, bool live = false)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(text);
        query.RequestLive = live;
        if (bind)
            bind(query);
        query.Open();
        std::string ids;
        for (query.First(); !query.Eof(); query.Next())
            ids += query.FieldByName("id")->AsString() + " ";
        return ids;
    }

    // The condition on table, read through whatever index serves it and
    // record by record (under an OR, which no index serves), in each order,
    // read-only and live: the same rows in the same order. Whether any
    // matched in each run is checked against some.
    void ExpectRowsOfTheRecordByRecordTest(const std::string& table, const std::string& condition, bool some,
                                           const std::vector<std::string>& orders)
    {
        for (const std::string& order : orders) {
            for (const bool live : {false, true}) {
                const std::string text = "SELECT id FROM " + table + " WHERE " + condition + order;
                const std::string tested = "SELECT id FROM " + table + " WHERE (" + condition + ") OR id < 0" + order;
                SCOPED_TRACE(text + (live ? " live" : ""));
                const std::string ids = Ids(text, nullptr, live);
                EXPECT_EQ(ids, Ids(tested, nullptr, live));
                EXPECT_EQ(!ids.empty(), some);
            }
        }
    }

    std::string folder_;
    std::unique_ptr<TRUVDatabase> database_;
};

}  // namespace ruv
