// The filter test that engine/core's table objects use once this library has
// registered it: a cursor's filter expression decides whether its current
// record matches.
#include "engine/sql/sql_services.h"

#include "engine/core/engine_databases.h"
#include "engine/core/memory_database.h"
#include "engine/core/table_data.h"
#include "engine/sql/expr_test_support.h"
#include "engine/sql/expression.h"

#include <gtest/gtest.h>

namespace ruv {
namespace {

using namespace sqltest;

// Goes through the table object instead of calling the filter directly, so it also covers the path
// from engine/core back into this library.
TEST(RegisterSqlServices, TableObjectsTestFilterExpressionsOnTheCursorsRecord)
{
    StartEngineDatabases();
    {
        // The inner block destroys the cursor and the filter before StopEngineDatabases runs.
        PeopleCursor cursor;
        TRUVTableData* table = MemoryDatabase->GetTableData(&cursor);
        ASSERT_NE(table, nullptr);
        TRUVExpression filter;
        filter.ParseFilter(&cursor, "ID > 3 AND Name LIKE 'A%'", false, false);
        cursor.FilterExpression = &filter;
        RegisterSqlServices();
        // The second call checks that registering again does no harm.
        RegisterSqlServices();
        struct Row {
            int id;
            const char* name;
            bool matches;
        };
        // Only the first row meets both conditions: 2 fails ID > 3, Bob fails the LIKE, and the
        // last row passes on ID but has no Name set.
        const Row rows[] = {{5, "Ann", true}, {2, "Ann", false}, {5, "Bob", false}, {7, nullptr, false}};
        for (const Row& row : rows) {
            cursor.InitRecord(cursor.RecordBuffer, false);
            cursor.Set("ID", IntConst(row.id));
            if (row.name != nullptr)
                cursor.Set("Name", TextConst(row.name));
            EXPECT_EQ(table->RecordMatchesCursor(&cursor), row.matches) << row.id << " " << (row.name ? row.name : "");
        }
        // The filter was declared after the cursor and so is destroyed first; without this the
        // cursor would hold a dangling pointer.
        cursor.FilterExpression = nullptr;
    }
    StopEngineDatabases();
}

}  // namespace
}  // namespace ruv
