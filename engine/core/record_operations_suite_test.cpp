// The shared record-operation suite (record_operations_suite.h) run on
// every engine's tables: memory tables, and disk tables of a database file,
// plain and AES-256, opened shared and exclusively.
#include "engine/core/record_operations_suite.h"

#include "engine/core/field_manager.h"

#include "crypto/engine/crypto_front.h"
#include "engine/core/core_fakes.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/memory_database.h"

#include <gtest/gtest.h>

namespace ruv {
namespace {

using fakes::InMemoryIndexScope;
using recordsuite::RecordOperationsSuite;
using recordsuite::SuiteCursor;
using recordsuite::SuiteDefinitions;

// Starts the process's databases for one test and stops them afterwards.
class EngineDatabasesScope {
public:
    EngineDatabasesScope() { StartEngineDatabases(); }
    ~EngineDatabasesScope() { StopEngineDatabases(); }
};

// A memory table made from the suite's definitions with a cursor open on it.
class MemorySuiteTable : public recordsuite::SuiteTable {
public:
    explicit MemorySuiteTable(int32_t allocBy = 7)
    {
        cursor_.TableName = "Suite";
        cursor_.MemoryTableAllocBy = allocBy;
        table_ = MemoryDatabase->GetTableData(&cursor_);
        SuiteDefinitions definitions;
        table_->CreateTable(&cursor_, definitions.fields, definitions.constraints, definitions.indexes);
        table_->OpenTable(&cursor_);
        cursor_.Attach(*table_);
    }
    ~MemorySuiteTable() override
    {
        table_->CloseTable(&cursor_);
        table_->DeleteTable(nullptr, false, false);
    }
    TRUVTableData& Table() override { return *table_; }
    SuiteCursor& Cursor() override { return cursor_; }

private:
    InMemoryIndexScope indexes_;
    EngineDatabasesScope databases_;
    SuiteCursor cursor_;
    TRUVTableData* table_;
};

const recordsuite::SuiteEngine MemoryEngine{"MemoryTables",
                                            [] { return std::make_unique<MemorySuiteTable>(); }};

INSTANTIATE_TEST_SUITE_P(Memory, RecordOperationsSuite, ::testing::Values(MemoryEngine),
                         recordsuite::SuiteEngineName);

// A disk table made from the suite's definitions in a new database file,
// with a cursor of a connected session open on it.
class DiskSuiteTable : public recordsuite::SuiteTable {
public:
    DiskSuiteTable(uint8_t cipher, bool exclusive) : file_(cipher)
    {
        TRUVLocalSession& session = file_.Connect(exclusive);
        cursor_.Session = &session;
        cursor_.TableName = "Suite";
        cursor_.Exclusive = exclusive;
        table_ = session.DatabaseData->GetTableData(&cursor_);
        SuiteDefinitions definitions;
        table_->CreateTable(&cursor_, definitions.fields, definitions.constraints, definitions.indexes);
        table_->OpenTable(&cursor_);
        cursor_.Attach(*table_);
    }
    ~DiskSuiteTable() override { table_->CloseTable(&cursor_); }
    TRUVTableData& Table() override { return *table_; }
    SuiteCursor& Cursor() override { return cursor_; }

private:
    disktest::DiskFile file_;
    SuiteCursor cursor_;
    TRUVTableData* table_;
};

recordsuite::SuiteEngine DiskEngine(const char* name, uint8_t cipher, bool exclusive)
{
    return {name, [=] { return std::make_unique<DiskSuiteTable>(cipher, exclusive); }, true};
}

INSTANTIATE_TEST_SUITE_P(Disk, RecordOperationsSuite,
                         ::testing::Values(DiskEngine("PlainShared", craNone, false),
                                           DiskEngine("PlainExclusive", craNone, true),
                                           DiskEngine("Aes256Shared", craRijndael_256, false),
                                           DiskEngine("Aes256Exclusive", craRijndael_256, true)),
                         recordsuite::SuiteEngineName);

}  // namespace
}  // namespace ruv
