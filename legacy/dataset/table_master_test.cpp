// A writable detail table under its master: a new detail record takes the
// master's value in its key field (read back by oldformats.py), and the
// master condition follows the detail's index when OpenIndex changes it.
#include "legacy/dataset/table.h"

#include "legacy/table/table_test_support.h"
#include "base/dataset/data_links.h"

#include <gtest/gtest.h>

#include <string>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Runs a master and its detail through opening, inserting and a change of index, then reads the
// closed files with an independent reader. The script makes Buyers the master and Sales the
// detail. Smith stands both as a Cust (sales 1 and 3) and as a Region (sale 2), so the same master
// value must pick different sales depending on which index is current.
constexpr const char* kShopTables = R"(
c = {"name": "Buyers", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 2, "change_counter": 1,
     "fields": [of.make_field("Name", 1, 20)], "records": [(1, {"Name": "Smith"}), (2, {"Name": "North"})]}
put("Buyers.dat", of.dat_bytes(c))
put("Buyers.idx", of.idx_bytes(c, [of.id_index(c)], 1))
o = {"name": "Sales", "version": 4.5, "id_field": "id2", "id_kind": 0xFC, "last_id": 3, "change_counter": 1,
     "fields": [of.make_field("Cust", 1, 20), of.make_field("Region", 1, 20), of.make_field("Amount", 3)],
     "records": [(1, {"Cust": "Smith", "Region": "South", "Amount": 10}),
                 (2, {"Cust": "North", "Region": "Smith", "Amount": 20}),
                 (3, {"Cust": "Smith", "Region": "East", "Amount": 30})]}
put("Sales.dat", of.dat_bytes(o))
put("Sales.idx", of.idx_bytes(o, [of.id_index(o), of.make_index("ByCust", [0]), of.make_index("ByRegion", [1])], 1))
)";

TEST(LegacyTableMasterWriting, NewDetailsTakeTheMasterValueAndTheConditionFollowsTheIndex)
{
    TestTempDir dir;
    WriteTables(dir.path(), kShopTables);
    TvelmDatabase database;
    database.SetDatabaseName("Shop2");
    database.SetDatabasePath(dir.path());
    database.Open();
    Tvelmtable buyers;
    buyers.SetDatabaseName("Shop2");
    buyers.SetTableName("Buyers");
    buyers.Open();
    TDataSource source;
    source.SetDataSet(&buyers);
    Tvelmtable sales;
    sales.SetDatabaseName("Shop2");
    sales.SetTableName("Sales");
    // The master field Name is paired with the first key field of the current index, so this
    // choice makes it apply to Cust.
    sales.SetIndexName("ByCust");
    sales.SetMasterSource(&source);
    sales.SetMasterFields("Name");
    sales.Open();
    // Walks the detail through its visible list, which moves the cursor of sales to the end.
    const auto amounts = [&] {
        std::string listed;
        for (sales.First(); !sales.Eof(); sales.Next())
            listed += std::to_string(sales.FieldByName("Amount")->AsInteger()) + " ";
        return listed;
    };
    buyers.First();
    EXPECT_EQ(sales.MasterCondition(), "([Cust] = 'Smith')");
    EXPECT_EQ(amounts(), "10 30 ");
    sales.Insert();
    // Name and Cust are both strings and ByCust has one key field, so the insert copies Smith
    // without the test setting it.
    EXPECT_EQ(sales.FieldByName("Cust")->AsString(), "Smith");
    sales.FieldByName("Amount")->SetAsInteger(99);
    sales.Post();
    // Among equal keys the new entry goes before the equal one it meets.
    EXPECT_EQ(amounts(), "10 99 30 ");

    // Ordered by Region (OpenIndex), the master's value applies to Region.
    sales.OpenIndex("ByRegion", -1);
    EXPECT_EQ(sales.MasterCondition(), "([Region] = 'Smith')");
    // Sale 2 alone has Smith as its Region; the sale just added has no Region and drops out.
    EXPECT_EQ(amounts(), "20 ");
    sales.Close();
    buyers.Close();
    database.Close();

    // The tables and the database are closed first, so the script sees what reached the files and
    // not what the engine holds.
    const ProgramResult read = RunPythonScript(
        "import sys, os\n"
        "sys.path.insert(0, os.path.join(sys.argv[1], 'legacy', 'testdata'))\n"
        "import oldformats as of\n"
        "f = lambda e: open(os.path.join(sys.argv[2], 'Sales' + e), 'rb').read()\n"
        "table, _ = of.read_table('Sales', f('.dat'), f('.idx'), b'')\n"
        "print([(i, v.get('Cust'), v.get('Region'), v.get('Amount')) for i, v in table['records']])\n",
        {ZT_SOURCE_DIR, dir.path()});
    // The new sale gets id 4, one more than the last_id of 3, and its Region, not set by the
    // insert, reads as None.
    EXPECT_EQ(read.output,
              "[(1, 'Smith', 'South', 10), (2, 'North', 'Smith', 20), (3, 'Smith', 'East', 30), (4, 'Smith', None, "
              "99)]\n");
}

}  // namespace
}  // namespace ruv::legacy
