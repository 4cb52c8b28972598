// One suite of the constraint checks every engine shares, run through the
// local cursor's PostRecord on a table with a PRIMARY KEY, a UNIQUE value
// (case-insensitive), a NOT NULL field and CHECK ranges on a number and a
// text: each refused insert or update leaves the records and every index as
// they were; two threads inserting the same keys store each key once; an
// update through a stale copy of a record keeps every index true to the
// stored records. Test code only.
//
// The tests live in constraint_suite_test.cpp. An engine runs them by giving
// a ConstraintSuiteEngine to
//   INSTANTIATE_TEST_SUITE_P(Name, ConstraintSuite, ::testing::Values(engine), ConstraintSuiteEngineName);
// in one test file of the engine_core test program.
#pragma once

#include "engine/base/metadata_defs.h"
#include "engine/core/local_cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ruv::constraintsuite {

// A database of the engine under test, with sessions and cursors of its own.
class SuiteDatabase {
public:
    virtual ~SuiteDatabase() = default;
    // Creates table "CONS" from the definitions (dropping an older one).
    virtual void CreateTable(TRUVFieldDefs& fields, TRUVIndexDefs& indexes, TRUVConstraintDefs& constraints) = 0;
    // A new cursor in a session of its own, open on "CONS", with a record
    // and an old-record buffer; the database owns all of it.
    virtual TRUVLocalCursor& OpenCursor() = 0;
};

struct ConstraintSuiteEngine {
    std::string name;
    std::function<std::unique_ptr<SuiteDatabase>()> make;
    // The engine locks a record for its edit (disk tables): a second
    // cursor cannot edit it meanwhile, so no copy of it can go stale.
    bool locksRecordsForEdit = false;
};

inline void PrintTo(const ConstraintSuiteEngine& engine, std::ostream* out) { *out << engine.name; }

inline std::string ConstraintSuiteEngineName(const ::testing::TestParamInfo<ConstraintSuiteEngine>& info)
{
    return info.param.name;
}

// Field numbers of the suite's table.
constexpr int32_t FieldID = 0, FieldCode = 1, FieldName = 2, FieldQty = 3, FieldGrade = 4;

// One record's values (nullopt: null).
struct Row {
    std::optional<int32_t> id;
    std::optional<std::string> code;
    std::optional<std::string> name;
    std::optional<int32_t> qty;
    std::optional<std::string> grade;
};

class ConstraintSuite : public ::testing::TestWithParam<ConstraintSuiteEngine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // ID integer (PRIMARY KEY through index "PK_CONS"), CODE varchar(10)
    // (UNIQUE through the case-insensitive index "UQ_CODE"), NAME
    // varchar(20) NOT NULL, QTY integer CHECK 1..100, GRADE varchar(5)
    // CHECK "B".."Y"; a plain index "BY_QTY"; NOT NULL and CHECK unnamed.
    struct Definitions {
        Definitions();
        TRUVFieldDefs fields;
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
    };
    // The table made from Definitions, and a first cursor on it.
    TRUVLocalCursor& CreateTable();
    static void Fill(TRUVLocalCursor& cursor, const Row& row);
    static Row Read(TRUVLocalCursor& cursor);
    // Inserts row; returns the cursor's result code.
    static int32_t Insert(TRUVLocalCursor& cursor, const Row& row);
    // Places the cursor on the record with that ID (natural order), keeps
    // the old-record copy, and leaves the buffer to be edited.
    static void Edit(TRUVLocalCursor& cursor, int32_t id);
    // Writes row over the record being edited; returns the result code.
    static int32_t Update(TRUVLocalCursor& cursor, const Row& row);

    // Every record (natural order, its ID and values), then every index's
    // order of record IDs: what must not change after a refused change.
    std::string Snapshot(TRUVLocalCursor& cursor);
    // Every index lists each stored record exactly once, under the key the
    // record holds.
    void ExpectIndexesAgreeWithRecords(TRUVLocalCursor& cursor);

    std::unique_ptr<SuiteDatabase> database;
};

}  // namespace ruv::constraintsuite
