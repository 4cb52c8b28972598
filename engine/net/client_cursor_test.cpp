// Tables on a networked database against the same tables opened locally:
// the test server's cursor service serves one copy of a file, a local
// database component opens the other, and each case runs the same steps on
// both, which must show the same records in the same order.
#include "engine/net/client_cursor.h"

#include "engine/base/byte_order.h"
#include "engine/base/streams.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/table.h"
#include "engine/net/client_session.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/child_process_test_support.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/served_twin_test_support.h"
#include "engine/net/testserver/test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <sstream>

namespace ruv {
namespace {

using namespace ruv::testsupport;

// Runs the same steps on a table opened locally and on its twin behind a test server, and compares
// the text both produce, so the local engine sets the expected result. Other tests work straight
// on the networked cursor to check error numbers, BLOB streams and a lost link. The server's
// request log is a second witness: it shows which commands travelled, and that some operations
// sent none. The fixture builds the data once per test from fixed formulas, so expected values can
// be worked out from a record's ID. This constant is the number of rows it inserts, and several
// counts below are derived from it.
constexpr int RecordTotal = 2000;

// The request log's lines of one request code, without the session part.
std::vector<std::string> requestsOf(const std::vector<std::string>& log, int code)
{
    // The code is matched with a space on both sides, so asking for 3 cannot pick up 33. A space
    // is added to the line before the search so that a code at the very end of a line still
    // matches. The result starts at the word "request", which drops what stood before it.
    std::vector<std::string> found;
    const std::string marker = " request " + std::to_string(code) + " ";
    for (const std::string& line : log) {
        const size_t at = (line + " ").find(marker);
        if (at != std::string::npos)
            found.push_back(line.substr(at + 1));
    }
    return found;
}

// One record as text, every field (BLOB values by their size and a sum).
std::string recordText(TDataSet& table)
{
    // The text is what the twins are compared by, so a NULL gets its own mark and differs from an
    // empty string. Memo fields go in as their full text.
    std::string text;
    for (int i = 0; i < table.FieldCount(); ++i) {
        TField* field = table.Fields().Items()[size_t(i)];
        text += i == 0 ? "" : "|";
        if (field->IsNull()) {
            text += "<null>";
        } else if (field->DataType() == TFieldType::ftBlob) {
            const std::vector<uint8_t> bytes = field->AsBytes();
            // The sum depends on byte order, so swapped bytes show up as well as changed ones. It
            // is unsigned and wraps on overflow, which is harmless for a comparison and keeps a
            // failure message short for a value of a million bytes.
            uint32_t sum = 0;
            for (uint8_t byte : bytes)
                sum = sum * 31 + byte;
            text += "blob:" + std::to_string(bytes.size()) + ":" + std::to_string(sum);
        } else {
            text += field->AsString();
        }
    }
    return text;
}

// Moves the table: it stands at Eof afterwards, and callers that go on with it start from there.
// An empty table gives an empty list.
std::vector<std::string> allRecords(TDataSet& table)
{
    std::vector<std::string> records;
    for (table.First(); !table.Eof(); table.Next())
        records.push_back(recordText(table));
    return records;
}

// The message of what action raises; empty when it raises nothing.
std::string raisedBy(const std::function<void()>& action)
{
    // An exception with an empty message becomes "(no text)", so an empty result can stand for
    // "nothing was raised".
    try {
        action();
    } catch (const std::exception& error) {
        return error.what()[0] != '\0' ? error.what() : "(no text)";
    }
    return std::string();
}

// Reads the cursor's record in the given mode into its record buffer and
// marks the buffer with the record's ID, as a dataset does.
uint8_t readRecord(TRUVCursor& cursor, uint8_t mode)
{
    const uint8_t result = cursor.GetRecord(mode);
    // The record ID sits right behind the record data: four bytes of page number, then two bytes
    // of item number at offset 4, both little-endian. RecordBuffer must therefore point to at
    // least RecordDataSize + 6 bytes. The ID is written whatever the result was, so callers check
    // the result before they use the buffer.
    uint8_t* id = cursor.RecordBuffer + cursor.RecordDataSize;
    StoreInt32LE(id, cursor.CurrentRecordID.PageNo);
    StoreUInt16LE(id + 4, cursor.CurrentRecordID.PageItemNo);
    return result;
}

std::string idOf(TDataSet& table) { return table.FieldByName("ID")->AsString(); }

// Holds at most one open table per twin and the steps that drive both. The two databases are known
// by the names LOCAL and REMOTE, and both start with the rows that makeFile writes. Edits made in
// a test stay in the files until the test ends, so a second comparison in the same test sees the
// results of the first.
class ClientCursorTest : public ServedTwinTest {
protected:
    void SetUp() override { StartTwins("t.zt3", makeFile); }
    void TearDown() override
    {
        // The tables go before the base class tears down, while the databases they are open on
        // still exist. Left to the destructor, they would be released only after that teardown.
        remoteTable_.reset();
        localTable_.reset();
        ServedTwinTest::TearDown();
    }

    static void makeFile(const std::string& path)
    {
        // The file is built through a database component of its own under the name MAKER, which is
        // how RunSQL finds it. It must be open before the first statement and closed before the
        // file is used as a twin.
        TRUVDatabase maker;
        maker.SetDatabaseName("MAKER");
        maker.SetDatabaseFileName(path);
        maker.CreateDatabase();
        maker.Open();
        auto run = [](const std::string& sql) { RunSQL("MAKER", sql); };
        run("CREATE TABLE T (ID INTEGER, N INTEGER, S VARCHAR(20), W WIDESTRING(20), D DATETIME, B BOOLEAN, "
            "M MEMO, WM WIDEMEMO, BL BLOB, PRIMARY KEY (ID))");
        run("CREATE INDEX BY_S ON T (S, N)");
        // The inserts share one transaction, which has to be committed before the database closes.
        maker.StartTransaction();
        // N is i * 7919 mod 1000, so each value from 0 to 999 occurs twice, at i and i + 1000: IDs
        // 107 and 1107 both have 333. S cycles through seven texts, and since 1000 mod 7 is 6,
        // those two records differ in S. No two records share a key of BY_S, so its order has no
        // ties that the twins could resolve differently.
        for (int i = 1; i <= RecordTotal; ++i) {
            // The day is 1 + i % 28, so it stays within 1 to 28 and is valid in January. M is NULL
            // for each fifth record and BL is NULL unless the ID divides by 4, so both kinds of
            // value are met in every walk. The letters outside ASCII are UTF-8 bytes, which puts
            // the wide fields' conversion to the test.
            std::ostringstream sql;
            sql << "INSERT INTO T VALUES (" << i << ", " << (i * 7919) % 1000 << ", 'text " << char('a' + i % 7)
                << "', 'wide \xC3\xA9" << i % 13 << "', '01/" << 1 + i % 28 << "/2020 10:30:00', "
                << (i % 3 == 0 ? "TRUE" : "FALSE") << ", " << (i % 5 == 0 ? "NULL" : "'memo " + std::to_string(i) + "'")
                << ", 'wide memo \xE2\x82\xAC" << i << "', " << (i % 4 == 0 ? "'blob " + std::to_string(i) + "'" : "NULL")
                << ")";
            run(sql.str());
        }
        maker.Commit(true);
        maker.Close();
    }

    TRUVTable& open(std::unique_ptr<TRUVTable>& table, const std::string& database, const std::string& index = "")
    {
        // Assigning the pointer destroys the table it held before, so a reference from an earlier
        // call with the same pointer must not be used after this one. An empty index name leaves
        // the table in its natural order.
        table = std::make_unique<TRUVTable>();
        table->SetDatabaseName(database);
        table->SetTableName("T");
        if (!index.empty())
            table->SetIndexName(index);
        table->Open();
        return *table;
    }

    // The same steps on both tables; each gives what it saw.
    void expectSame(const std::string& index, const std::function<std::vector<std::string>(TRUVTable&)>& steps)
    {
        // The steps run to the end on the local table before the remote one is opened. Checks
        // inside the steps therefore run twice, and edits made by them reach both files.
        const std::vector<std::string> here = steps(open(localTable_, "LOCAL", index));
        const std::vector<std::string> there = steps(open(remoteTable_, "REMOTE", index));
        EXPECT_EQ(there, here);
        // Two empty lists would be equal too, so steps that saw nothing must fail here.
        EXPECT_FALSE(here.empty());
        localTable_->Close();
        remoteTable_->Close();
    }


    std::unique_ptr<TRUVTable> remoteTable_, localTable_;
};

TEST_F(ClientCursorTest, ReadingAndMovingShowTheLocalTablesRecords)
{
    // The index is the one the table is opened with, empty for none; the name labels a failure,
    // since the cases share one loop.
    struct Case {
        const char* name;
        const char* index;
        std::function<std::vector<std::string>(TRUVTable&)> steps;
    };
    const std::vector<Case> cases{
        {"every record in natural order", "", [](TRUVTable& t) { return allRecords(t); }},
        {"every record by the primary key", "", [](TRUVTable& t) {
             // The order is switched on a table that is already open, unlike the cases that name
             // their index before opening.
             t.SetIndexFieldNames("ID");
             return allRecords(t);
         }},
        {"every record by a secondary index", "BY_S", [](TRUVTable& t) { return allRecords(t); }},
        {"backwards from the last", "BY_S", [](TRUVTable& t) {
             std::vector<std::string> ids;
             for (t.Last(); !t.Bof(); t.Prior())
                 ids.push_back(idOf(t));
             return ids;
         }},
        {"moving by steps", "", [](TRUVTable& t) {
             std::vector<std::string> seen;
             t.First();
             // From record 1 the first three steps lead to 8, 5 and 255. The next asks for 1999
             // more where 1745 are left, and -5000 overshoots the other end, so both ends are hit
             // before the last step moves on from there.
             for (int step : {7, -3, 250, 1999, -5000, 40}) {
                 const int moved = t.MoveBy(step);
                 seen.push_back(std::to_string(moved) + "@" + idOf(t) + (t.Bof() ? " bof" : "") +
                                (t.Eof() ? " eof" : ""));
             }
             return seen;
         }},
        {"record count and numbers", "BY_S", [](TRUVTable& t) {
             std::vector<std::string> seen{std::to_string(t.RecordCount())};
             t.First();
             // Moving 41 on from the first record lands on number 42 in the order of BY_S. The
             // numbers set below are the first, one inside and the last.
             t.MoveBy(41);
             seen.push_back(std::to_string(t.RecNo()) + "@" + idOf(t));
             for (int recNo : {1, 500, 2000}) {
                 t.SetRecNo(recNo);
                 seen.push_back(std::to_string(t.RecNo()) + "@" + idOf(t));
             }
             return seen;
         }},
        {"text filter", "", [](TRUVTable& t) {
             t.SetFilterText("N > 900 AND B = TRUE");
             t.SetFiltered(true);
             std::vector<std::string> seen = allRecords(t);
             seen.push_back(std::to_string(t.RecordCount()));
             t.SetFiltered(false);
             // Counting once with the filter and once without shows that switching it off brings
             // the whole table back.
             seen.push_back(std::to_string(t.RecordCount()));
             return seen;
         }},
        {"the dataset's own filter", "", [](TRUVTable& t) {
             // This filter is a function in the client, so the records are tested after they
             // arrive. Walking both ways matters because a refused record makes the cursor ask
             // again in the direction it was moving.
             t.SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("N")->AsInteger() % 9 == 2; });
             t.SetFiltered(true);
             std::vector<std::string> seen = allRecords(t);
             for (t.Last(); !t.Bof(); t.Prior())
                 seen.push_back(idOf(t));
             return seen;
         }},
        {"locate by one value and by several", "", [](TRUVTable& t) {
             std::vector<std::string> seen;
             // N is 333 for IDs 107 and 1107, so more than one record fits. The pair in the next
             // search, 'text c' with TRUE, needs an ID with remainder 2 by 7 that divides by 3;
             // the lowest is 9.
             seen.push_back(std::to_string(t.Locate("N", TVariant::FromInteger(333), 0)) + "@" + idOf(t));
             seen.push_back(std::to_string(t.Locate("S;B", TVariant::FromArray({TVariant::FromString("text c"),
                                                                                  TVariant::FromBoolean(true)}),
                                                    0)) +
                            "@" + idOf(t));
             // N is at most 999, so no record matches and the twins must agree on a failed search.
             seen.push_back(std::to_string(t.Locate("N", TVariant::FromInteger(5000), 0)) + "@" + idOf(t));
             return seen;
         }},
        {"key searches, exact and on a leading part", "BY_S", [](TRUVTable& t) {
             std::vector<std::string> seen;
             // No record has this pair: N is 517 for IDs 43 and 1043, whose S is 'text b' and
             // 'text a'. It tests a full key that is absent, while the next search gives just the
             // first field of the index.
             seen.push_back(std::to_string(t.SeekKeyValues({TVariant::FromString("text d"),
                                                            TVariant::FromInteger(517)})) +
                            "@" + idOf(t));
             seen.push_back(std::to_string(t.SeekKeyValues({TVariant::FromString("text f")})) + "@" + idOf(t));
             seen.push_back(std::to_string(t.SeekKeyValues({TVariant::FromString("none")})) + "@" + idOf(t));
             return seen;
         }},
        {"key ranges without a start and with one", "BY_S", [](TRUVTable& t) {
             // With no low end set, the range starts where the index starts. 'text a' is the
             // smallest S in the table and belongs to the 285 IDs that divide by 7.
             t.BeginRangeHigh();
             t.FieldByName("S")->SetAsString("text a");
             t.ApplyKeyRange();
             std::vector<std::string> seen = allRecords(t);
             t.ClearKeyRange();
             t.BeginRangeLow();
             t.FieldByName("S")->SetAsString("text b");
             t.BeginRangeHigh();
             t.FieldByName("S")->SetAsString("text c");
             t.ApplyKeyRange();
             for (const std::string& record : allRecords(t))
                 seen.push_back(record);
             t.ClearKeyRange();
             // The count after clearing shows whether the range is really gone on the server as
             // well.
             seen.push_back(std::to_string(t.RecordCount()));
             return seen;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(c.index, c.steps);
    }
    const std::vector<std::string> log = requestLog();
    const std::vector<std::string> locates = requestsOf(log, 37);
    // The three searches of the locate case are the only ones expected in the log, the failed one
    // included, since the local table sends nothing. The assertion also protects the indexing
    // below.
    ASSERT_EQ(locates.size(), 3u);
    EXPECT_NE(locates[0].find(" values=1"), std::string::npos) << locates[0];
    EXPECT_NE(locates[1].find(" values=2"), std::string::npos) << locates[1];
    // Equal records alone would not show how an open range travelled. The log must hold at least
    // one range request marked as having no start, which comes from the case that sets just the
    // high end.
    bool openStart = false;
    for (const std::string& line : requestsOf(log, 40))
        openStart = openStart || line.find(" no-start=255 start-key=0 ") != std::string::npos;
    EXPECT_TRUE(openStart) << ::testing::PrintToString(requestsOf(log, 40));
}

// After these steps the file should have gained IDs 2001 to 2003 and lost 12, which leaves 2002
// records. ID 2004 and the change to record 11 are cancelled and must not show up.
TEST_F(ClientCursorTest, EditsReachTheServersFileAsTheyReachALocalOne)
{
    // The first term repeats every 256 bytes, and the second shifts it by one every 977, so the
    // pattern as a whole repeats after 250,112 bytes. A piece of the value that is lost, doubled
    // or misplaced in transfer is then likely to change the sum in the record's text.
    std::vector<uint8_t> big(1000000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 131 + i / 977);
    expectSame("", [&](TRUVTable& t) {
        t.Append();
        t.FieldByName("ID")->SetAsInteger(RecordTotal + 1);
        t.FieldByName("S")->SetAsString("appended");
        t.FieldByName("M")->SetAsString("a memo of its own");
        t.FieldByName("BL")->SetAsBytes(big);
        t.Post();
        t.Append();
        t.FieldByName("ID")->SetAsInteger(RecordTotal + 2);
        t.FieldByName("BL")->SetAsBytes({7});
        t.Post();
        t.Append();
        t.FieldByName("ID")->SetAsInteger(RecordTotal + 3);
        // Together with the million bytes and the single byte above, this covers the sizes at the
        // edges: an empty value is posted too.
        t.FieldByName("BL")->SetAsBytes({});
        t.Post();
        t.Append();
        t.FieldByName("ID")->SetAsInteger(RecordTotal + 4);
        t.Cancel();
        EXPECT_TRUE(t.Locate("ID", TVariant::FromInteger(10), 0));
        t.Edit();
        t.FieldByName("N")->SetAsInteger(-10);
        t.FieldByName("WM")->SetAsString("changed");
        // Record 10 had a NULL in BL, as 10 does not divide by 4, so this edit gives a BLOB to a
        // record that had none.
        t.FieldByName("BL")->SetAsBytes({1, 2, 3});
        t.Post();
        EXPECT_TRUE(t.Locate("ID", TVariant::FromInteger(11), 0));
        t.Edit();
        t.FieldByName("N")->SetAsInteger(-11);
        t.Cancel();
        EXPECT_TRUE(t.Locate("ID", TVariant::FromInteger(12), 0));
        t.Delete();
        return allRecords(t);
    });
    // Both files afterwards, read again.
    remote_->Close();
    // Reopening the networked database makes the second comparison read through a new connection
    // instead of anything the first one kept.
    remote_->Open();
    expectSame("", [](TRUVTable& t) { return allRecords(t); });
}

TEST_F(ClientCursorTest, RecordNumbersAtTheEndsAskNothing)
{
    TRUVTable& table = open(remoteTable_, "REMOTE");
    // The cast doubles as a check that a table on the networked database really works through the
    // networked cursor.
    auto* cursor = dynamic_cast<TRUVClientCursor*>(table.Handle());
    ASSERT_NE(cursor, nullptr);
    // Taken after the open, so its requests are not counted; moving to either end must not add one
    // either.
    const size_t before = requestLog().size();
    cursor->SetToBOF();
    EXPECT_EQ(cursor->GetRecNo(), -1);
    cursor->SetToEOF();
    EXPECT_EQ(cursor->GetRecNo(), -1);
    EXPECT_EQ(requestLog().size(), before);
}

TEST_F(ClientCursorTest, OperationsWithoutAServerRaiseTheirRefusals)
{
    TRUVTable& table = open(remoteTable_, "REMOTE");
    TRUVCursor& cursor = *table.Handle();
    TRUVMemoryStream stream;
    std::string text;
    TRUVConstraintDefForeignKey foreignKey;
    struct Case {
        int32_t code;
        std::function<void()> operation;
    };
    // No two operations share an error number, so the number proves which one refused. Cases that
    // pass null rely on the refusal coming before the argument is used.
    const std::vector<Case> cases{
        {11510, [&] { cursor.RepairTable(text, nullptr); }},
        {11585, [&] { cursor.AddForeignKey(foreignKey); }},
        {11485, [&] { cursor.DropConstraint("C", false, false); }},
        {11383, [&] { cursor.FindIndexOfFields({"ID"}, {}, {}, text); }},
        {10982, [&] { cursor.UnsupportedOperation(0, 0); }},
        {11303, [&] { cursor.DeleteAllRecords(); }},
        {11459, [&] { cursor.UpdateAllRecords({}, {}, false); }},
        {11068, [&] { cursor.UnsupportedOperation2(0, 0); }},
        {11069, [&] { cursor.SetProjection({}, {}); }},
        {11070, [&] { cursor.SetExpressionFilter(nullptr); }},
        {11137, [&] { cursor.GetLastAutoincValue(0); }},
        {11138, [&] { cursor.SetLastAutoincValue(0, 1); }},
        {11568, [&] { cursor.BeginBatchUpdate(); }},
        {11569, [&] { cursor.EndBatchUpdate(); }},
        {11139, [&] { cursor.LockTableShared(0); }},
        {11140, [&] { cursor.UnlockTableShared(0); }},
        {11141, [&] { cursor.LockTableIRW(0); }},
        {11142, [&] { cursor.UnlockTableIRW(0); }},
        {11143, [&] { cursor.LockTableRW(0); }},
        {11144, [&] { cursor.UnlockTableRW(0); }},
        {11145, [&] { cursor.TryLockTableShared(); }},
        {11146, [&] { cursor.TryUnlockTableShared(); }},
        {11147, [&] { cursor.TryLockTableIRW(); }},
        {11148, [&] { cursor.TryUnlockTableIRW(); }},
        {11149, [&] { cursor.TryLockTableRW(); }},
        {11150, [&] { cursor.TryUnlockTableRW(); }},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(NativeErrorOf(c.operation, &message), c.code);
        EXPECT_NE(message.find("Error - operation is not supported"), std::string::npos) << c.code << message;
    }
    std::string message;
    // Loading and saving have texts of their own that point to InMemory, so they are checked
    // outside the loop with its common message.
    EXPECT_EQ(NativeErrorOf([&] { cursor.LoadFromStream(stream); }, &message), 10925);
    EXPECT_NE(message.find("Error - cannot load a remote table. Set InMemory to true before loading table"),
              std::string::npos);
    EXPECT_EQ(NativeErrorOf([&] { cursor.SaveToStream(stream, 0, 0, 0); }, &message), 10926);
    EXPECT_NE(message.find("Error - cannot save a remote table. Set InMemory to true before saving table"),
              std::string::npos);
    // This one does not raise: it answers with an empty text.
    EXPECT_EQ(cursor.GetTableSQL(TableSQLWithCreateTable, nullptr), "");
    // The table component's own call meets the same refusal.
    EXPECT_EQ(NativeErrorOf([&] { table.GetLastAutoincValue(0); }), 11137);
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// What a table's cursor knows of it: fields (name, type, size) and indexes.
std::vector<std::string> structureOf(TRUVTable& table)
{
    // Expects a closed table and leaves it closed. The cursor belongs to the open table, so
    // everything read from it is copied into text before Close.
    std::vector<std::string> seen;
    table.Open();
    const TRUVCursor& cursor = *table.Handle();
    for (int32_t i = 0; i < cursor.TableFieldDefs.GetCount(); ++i) {
        const TRUVFieldDef& field = *cursor.TableFieldDefs.GetFieldDef(i);
        seen.push_back("field " + field.Name + " " + std::to_string(field.AdvancedType) + " " +
                       std::to_string(field.Size));
    }
    for (int32_t i = 0; i < cursor.IndexDefs.GetCount(); ++i)
        seen.push_back("index " + cursor.IndexDefs.GetItem(i)->Name);
    seen.push_back("records " + std::to_string(table.RecordCount()));
    table.Close();
    return seen;
}

TEST_F(ClientCursorTest, StructureChangesGiveTheServersFileTheLocalStructure)
{
    // Runs the whole life of a table S, which makeFile does not create, and notes its structure at
    // three points: after the first indexes and records, after the renames, and after all indexes
    // are dropped. The order matters, as later steps use names that earlier ones made.
    auto steps = [&](const std::string& database) {
        std::vector<std::string> seen;
        TRUVTable table;
        table.SetDatabaseName(database);
        table.SetTableName("S");
        table.FieldDefs().Add("ID", ftInteger, 0, true);
        table.FieldDefs().Add("NAME", ftString, 20, false);
        table.FieldDefs().Add("QTY", ftInteger, 0, false);
        table.IndexDefs().Add("PK", "ID", ixPrimary);
        table.CreateTable();
        table.AddIndex("BY_NAME", "NAME");
        table.AddIndex("BY_QTY", "QTY");
        table.DeleteIndex("BY_QTY");
        // The definitions above were for creating the table. With them cleared, what is noted
        // later comes from the file and not from what was typed here.
        table.FieldDefs().Clear();
        table.IndexDefs().Clear();
        // The next index is added while the table is open, so it is opened for exclusive use; the
        // mode is changed while the table is closed, here and below.
        table.SetExclusive(true);
        table.Open();
        for (int i = 1; i <= 3; ++i) {
            table.Append();
            table.FieldByName("ID")->SetAsInteger(i);
            table.FieldByName("NAME")->SetAsString("n" + std::to_string(i));
            table.Post();
        }
        table.AddIndex("OPEN_QTY", "QTY");
        table.Close();
        table.SetExclusive(false);
        for (const std::string& line : structureOf(table))
            seen.push_back(line);
        // Emptied between the two notes, so the record line goes from 3 to 0 while the fields
        // stay.
        table.EmptyTable();
        table.DeleteIndex("OPEN_QTY");
        table.RenameField("QTY", "AMOUNT");
        table.RenameTable("S2");
        // The component must follow the rename by itself: the next note opens the table under the
        // name it now holds.
        seen.push_back("name " + table.TableName());
        for (const std::string& line : structureOf(table))
            seen.push_back(line);
        table.SetExclusive(true);
        table.Open();
        // Called on the cursor directly, so the table has to be open here.
        table.Handle()->DeleteAllIndexes();
        table.Close();
        table.SetExclusive(false);
        for (const std::string& line : structureOf(table))
            seen.push_back(line);
        return seen;
    };
    const std::vector<std::string> here = steps("LOCAL");
    const std::vector<std::string> there = steps("REMOTE");
    EXPECT_EQ(there, here);
    // Three notes with three fields and a record count each, plus the name line, make 13 lines
    // even before any index. Fewer would mean that a note was cut short.
    EXPECT_GT(here.size(), 10u);
    // The files themselves, as the template tool reads them: the server's
    // holds what the local steps made.
    auto described = [](const std::string& file) {
        // A separate process reads the file from disk, so the comparison does not depend on what
        // either database component holds in memory.
        net_test::TChildProcess tool({ZT_BINARY_DIR "/devtools/make_template", "--describe", file});
        std::vector<std::string> lines = tool.ReadAll(20000);
        tool.Wait();
        return lines;
    };
    const std::vector<std::string> localFile = described(folder_.File("local.zt3"));
    EXPECT_EQ(described(folder_.File("served/t.zt3")), localFile);
    // Finding the renamed table also rules out that the two descriptions are equal because both
    // are empty.
    EXPECT_NE(std::find(localFile.begin(), localFile.end(), "TABLE S2"), localFile.end());
    for (const char* database : {"LOCAL", "REMOTE"}) {
        TRUVTable table;
        table.SetDatabaseName(database);
        table.SetTableName("S2");
        table.DeleteTable();
        EXPECT_FALSE(table.Exists()) << database;
    }
    const std::vector<std::string> log = requestLog();
    // Read after the tables are deleted, so the delete request is in the log as well. It shows
    // that the structure was changed by commands to the server, one kind for each operation.
    for (int code : {16, 17, 18, 19, 20, 24, 25, 26})
        EXPECT_FALSE(requestsOf(log, code).empty()) << code;
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// A post the server never answers raises; the dataset keeps its edit state
// and the values typed, closing it afterwards is quiet, and the server's
// table holds no half-written record.
TEST_F(ClientCursorTest, APostWithoutAnAnswerRaisesAndKeepsTheEdit)
{
    TRUVTable& table = open(remoteTable_, "REMOTE");
    ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(5), 0));
    table.Edit();
    table.FieldByName("N")->SetAsInteger(12345);
    table.FieldByName("S")->SetAsString("typed");
    // The server falls silent only now, because the search and the start of the edit above still
    // need its answers.
    server_->SetMute(true);
    const std::string message = raisedBy([&] { table.Post(); });
    // 33 is the code of the post, so the error names the request that was lost.
    EXPECT_NE(message.find("Error sending command (request = 33"), std::string::npos) << message;
    EXPECT_EQ(table.State(), TDataSetState::dsEdit) << message;
    EXPECT_EQ(table.FieldByName("N")->AsInteger(), 12345);
    EXPECT_EQ(table.FieldByName("S")->AsString(), "typed");
    // The link is gone, and the server's edit with it: the cancel itself
    // asks nothing, the record read after it says what lost the link, and
    // the dataset closes without a word to the server.
    EXPECT_NE(raisedBy([&] { table.Cancel(); }).find("Native error: 40080"), std::string::npos);
    EXPECT_NO_THROW(table.Close());
    // Any other request says what lost the link.
    TRUVClientCursor probe;
    // A cursor made by hand needs no more than the session and a table name to try an open. It has
    // never had a cursor on the server, which shows that the refusal comes from the link and not
    // from the table's own state.
    probe.Session = remote_->EngineSession();
    probe.TableName = "T";
    EXPECT_EQ(NativeErrorOf([&] { probe.Open(nullptr, nullptr, nullptr); }), 11524);
    // The server has to answer again before the database reconnects, or the new connection would
    // fail like the post.
    server_->SetMute(false);
    remote_->Close();
    remote_->Open();
    // This replaces the table that the reference above points to, so the checks below go through
    // the pointer.
    open(remoteTable_, "REMOTE");
    ASSERT_TRUE(remoteTable_->Locate("ID", TVariant::FromInteger(5), 0));
    EXPECT_NE(remoteTable_->FieldByName("S")->AsString(), "typed");
    EXPECT_EQ(remoteTable_->RecordCount(), RecordTotal);
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// The BLOB streams of the networked cursor, straight on the cursor of an
// open table.
TEST_F(ClientCursorTest, BlobStreamsFollowTheirModes)
{
    TRUVTable& table = open(remoteTable_, "REMOTE");
    auto& cursor = dynamic_cast<TRUVClientCursor&>(*table.Handle());
    ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(3), 0));  // M and BL hold values, record 3 has no BL
    // Field numbers start at 1 in the dataset and at 0 in the cursor. M is the seventh column and
    // BL the ninth, so these are 6 and 8.
    const int32_t memo = table.FieldByName("M")->FieldNo() - 1;
    const int32_t blob = table.FieldByName("BL")->FieldNo() - 1;
    // The cursor works on this borrowed buffer instead of the dataset's. The pointer has to be
    // taken back before the vector goes away.
    std::vector<uint8_t> record(size_t(cursor.RecordBufferSize));
    cursor.RecordBuffer = record.data();
    // Record 3 has the text 'memo 3' in M and a NULL in BL, since 3 divides by neither 5 nor 4.
    // Reading it first gives the buffer the values and the ID that the BLOB calls work with.
    ASSERT_EQ(readRecord(cursor, CursorGetCurrent), CursorRecordOK);
    auto blobRequests = [&] { return requestsOf(requestLog(), 41).size(); };

    // Mode 1 on an empty value: size 0 from the server.
    size_t asked = blobRequests();
    TRUVStream* empty = cursor.OpenBlob(false, blob, BlobModeRead);
    // Even a NULL value costs one request, as it is the server that says the size is 0.
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(blobRequests(), asked + 1);
    cursor.CloseBlob(blob);

    // Mode 0 asks nothing; a second writer of the field is refused.
    asked = blobRequests();
    TRUVStream* written = cursor.OpenBlob(false, memo, BlobModeWrite);
    EXPECT_EQ(blobRequests(), asked);
    EXPECT_EQ(NativeErrorOf([&] { cursor.OpenBlob(false, memo, BlobModeReadWrite); }), 11211);
    written->Write("new memo", 8);
    // The flag is set by hand before closing. A modified stream is not freed by CloseBlob but
    // waits in PendingBlobs for the post, which is why the pointer can still be compared below;
    // the stream read above was closed unmodified and is not counted.
    written->Modified = 1;
    cursor.CloseBlob(memo);
    ASSERT_EQ(cursor.PendingBlobs.size(), 1u);

    // Reopened before the post: the same pending stream, kept for mode 2,
    // emptied for mode 0.
    TRUVStream* again = cursor.OpenBlob(false, memo, BlobModeReadWrite);
    EXPECT_EQ(again, written);
    EXPECT_EQ(again->GetSize(), 8);
    // While it is open again, the stream is off the pending list, so one field cannot end up there
    // twice.
    EXPECT_TRUE(cursor.PendingBlobs.empty());
    again->Modified = 1;
    cursor.CloseBlob(memo);
    TRUVStream* emptied = cursor.OpenBlob(false, memo, BlobModeWrite);
    EXPECT_EQ(emptied, written);
    EXPECT_EQ(emptied->GetSize(), 0);
    emptied->Write("final memo", 10);
    emptied->Modified = 1;
    cursor.CloseBlob(memo);

    // A post with two modified BLOB fields sends both.
    TRUVStream* value = cursor.OpenBlob(false, blob, BlobModeWrite);
    value->Write("\x01\x02\x03", 3);
    value->Modified = 1;
    cursor.CloseBlob(blob);
    ASSERT_EQ(cursor.PendingBlobs.size(), 2u);
    // The edit has to be started on the server before the post; false tells the post that this is
    // a change and not a new record.
    cursor.BeginEdit();
    cursor.PostRecord(false);
    EXPECT_TRUE(cursor.PendingBlobs.empty());
    const std::vector<std::string> posts = requestsOf(requestLog(), 33);
    ASSERT_FALSE(posts.empty());
    // Both values must go with one post. Their sizes in the log, 10 for "final memo" and 3 for the
    // bytes, show that the last text was sent and not the earlier one of 8.
    EXPECT_NE(posts.back().find(" pending=2 blob="), std::string::npos) << posts.back();
    EXPECT_NE(posts.back().find(":10"), std::string::npos) << posts.back();
    EXPECT_NE(posts.back().find(":3"), std::string::npos) << posts.back();
    // The buffer is local to this test, so the cursor must let go of it before the table closes.
    cursor.RecordBuffer = nullptr;
    table.Close();
    // What the server's file holds now.
    open(remoteTable_, "REMOTE");
    ASSERT_TRUE(remoteTable_->Locate("ID", TVariant::FromInteger(3), 0));
    EXPECT_EQ(remoteTable_->FieldByName("M")->AsString(), "final memo");
    EXPECT_EQ(remoteTable_->FieldByName("BL")->AsBytes(), (std::vector<uint8_t>{1, 2, 3}));
}

// A delete the server refuses is kept on the cursor: result code -3 and
// the server's text, nothing raised.
TEST_F(ClientCursorTest, ARefusedDeleteIsKeptOnTheCursor)
{
    TRUVTable& table = open(remoteTable_, "REMOTE");
    auto& cursor = dynamic_cast<TRUVClientCursor&>(*table.Handle());
    std::vector<uint8_t> record(size_t(cursor.RecordBufferSize));
    cursor.RecordBuffer = record.data();
    cursor.SetToBOF();
    ASSERT_EQ(readRecord(cursor, CursorGetNext), CursorRecordOK);
    // The copy includes the record ID behind the data, which is what makes the second delete aim
    // at the same record.
    std::vector<uint8_t> kept = record;
    cursor.DeleteRecord();
    EXPECT_EQ(cursor.ErrorCode, 0) << cursor.ErrorText;
    // Both vectors have the same size, so the bytes are copied in place and the cursor's pointer
    // into the buffer stays valid. The record is already gone, so the server has to refuse this
    // delete.
    record = kept;
    cursor.DeleteRecord();
    EXPECT_EQ(cursor.ErrorCode, -3);
    EXPECT_NE(cursor.ErrorText.find("Error - remote command failed. ReplyNo = 4"), std::string::npos)
        << cursor.ErrorText;
    cursor.RecordBuffer = nullptr;
    // One record less, not two: the refused delete changed nothing.
    EXPECT_EQ(table.RecordCount(), RecordTotal - 1);
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// Three networked databases of one process, two sharing a local port and
// the third on another, append to one table at once: every record arrives,
// each once.
TEST_F(ClientCursorTest, DatabasesAppendingAtOnceEachGetTheirRecords)
{
    constexpr int PerDatabase = 500;
    std::vector<std::unique_ptr<TRUVDatabase>> databases;
    for (int i = 0; i < 3; ++i) {
        databases.push_back(std::make_unique<TRUVDatabase>());
        // The first two databases share localPort_, and the third takes the port after it.
        AimAtServer(*databases.back(), "127.0.0.1", server_->Port(), 0, "t.zt3", localPort_ + (i == 2 ? 1 : 0),
                    true);
        databases.back()->SetDatabaseName("WRITER" + std::to_string(i));
        databases.back()->Open();
    }
    // One slot per thread, made before the threads start, so they can write without a lock. They
    // are read after the joins.
    std::vector<std::string> failures(3);
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&, i] {
            // An exception that left a thread would end the whole test program, so it is caught
            // and kept as text for the main thread to check.
            try {
                TRUVTable table;
                table.SetDatabaseName("WRITER" + std::to_string(i));
                table.SetTableName("T");
                table.Open();
                for (int k = 0; k < PerDatabase; ++k) {
                    table.Append();
                    // Each writer has its own range, 10000 to 10499, 20000 to 20499 and 30000 to
                    // 30499. None of them touches another or the IDs 1 to 2000, so the primary key
                    // has no reason to refuse a record.
                    table.FieldByName("ID")->SetAsInteger(10000 * (i + 1) + k);
                    table.FieldByName("S")->SetAsString("writer " + std::to_string(i));
                    table.Post();
                }
                table.Close();
            } catch (const std::exception& error) {
                failures[size_t(i)] = error.what();
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    databases.clear();
    TRUVTable& table = open(remoteTable_, "REMOTE");
    EXPECT_EQ(table.RecordCount(), RecordTotal + 3 * PerDatabase);
    // The set drops duplicates. With a record count of 3500, finding 3500 different IDs means that
    // no record was lost and none was stored twice.
    std::set<int> ids;
    for (table.First(); !table.Eof(); table.Next())
        ids.insert(table.FieldByName("ID")->AsInteger());
    EXPECT_EQ(ids.size(), size_t(RecordTotal + 3 * PerDatabase));
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// A walk to the end leaves the server's cursor at EOF: a search and an append
// after it find and write as locally.
TEST_F(ClientCursorTest, ASearchAndAnAppendAfterAWalkToTheEnd)
{
    // The walk is part of the test: the search and the append start from Eof, where allRecords
    // leaves the table. The new ID lies far above the existing ones, so it cannot collide.
    expectSame("", [](TRUVTable& t) {
        std::vector<std::string> seen = allRecords(t);
        seen.push_back(std::to_string(t.Locate("ID", TVariant::FromInteger(7), 0)) + "@" + idOf(t));
        t.Append();
        t.FieldByName("ID")->SetAsInteger(100001);
        t.Post();
        // After the post the table should stand on the new record, so this notes 100001.
        seen.push_back(idOf(t));
        return seen;
    });
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// Once a request gets no answer, no request of the cursor passes for done
// or for "not found": each raises what lost the link (a delete keeps it as
// result code -3), and only closing is quiet.
TEST_F(ClientCursorTest, RequestsAfterALostLinkRaiseInsteadOfAnswering)
{
    // Opened with an index because the key search and the key ranges below need a key buffer of
    // that index's size.
    TRUVTable& table = open(remoteTable_, "REMOTE", "BY_S");
    auto& cursor = dynamic_cast<TRUVClientCursor&>(*table.Handle());
    std::vector<uint8_t> record(size_t(cursor.RecordBufferSize));
    std::vector<uint8_t> key(size_t(cursor.KeyBufferSize));
    cursor.RecordBuffer = record.data();
    cursor.SearchKeyBuffer = key.data();
    cursor.SetToBOF();
    // The cursor must stand on a record before the link is lost: at BOF, GetRecNo would answer -1
    // without a request and raise nothing.
    ASSERT_EQ(readRecord(cursor, CursorGetNext), CursorRecordOK);
    server_->SetMute(true);
    TRUVVariant value;
    struct Case {
        const char* name;
        std::function<void()> request;
    };
    // The first case meets the silence and loses the link; those after it run on a link that is
    // already gone. Each must raise rather than return a plain false or zero that a caller could
    // take for an answer.
    const std::vector<Case> cases{
        {"Locate", [&] { cursor.Locate({"ID"}, {&value}, 0); }},
        {"SeekKey", [&] { cursor.SeekKey(1); }},
        {"RecordExists", [&] { cursor.RecordExists(); }},
        {"GetRecord", [&] { cursor.GetRecord(CursorGetNext); }},
        {"GetRecordCount", [&] { cursor.GetRecordCount(); }},
        {"GetRecNo", [&] { cursor.GetRecNo(); }},
        {"SetRecNo", [&] { cursor.SetRecNo(3); }},
        {"BeginEdit", [&] { cursor.BeginEdit(); }},
        {"InitRecord", [&] {
             // The table has no autoincrement field, so the flag is set by hand to make InitRecord
             // turn to the server for the defaults.
             cursor.TableFieldDefs.HasAutoincFields = true;
             cursor.InitRecord(record.data(), true);
         }},
        {"PostRecord", [&] { cursor.PostRecord(false); }},
        {"SetFilter", [&] { cursor.SetFilter("N > 1", false, false); }},
        {"ClearFilter", [&] { cursor.ClearFilter(); }},
        {"SetCursorKeyRange", [&] { cursor.SetCursorKeyRange(key.data(), nullptr, 1, 0, false, false); }},
        {"ClearCursorKeyRange", [&] { cursor.ClearCursorKeyRange(); }},
        {"OpenBlob", [&] { cursor.OpenBlob(false, 6, BlobModeRead); }},
    };
    for (const Case& c : cases)
        EXPECT_NE(NativeErrorOf(c.request), 0) << c.name;
    // Cleared first, so that the -3 below can only come from this delete.
    cursor.ErrorCode = 0;
    EXPECT_NO_THROW(cursor.DeleteRecord());
    EXPECT_EQ(cursor.ErrorCode, -3);
    EXPECT_NE(cursor.ErrorText.find("40080"), std::string::npos) << cursor.ErrorText;
    // The buffers are local vectors, so the cursor gives them up before it closes.
    cursor.RecordBuffer = nullptr;
    cursor.SearchKeyBuffer = nullptr;
    EXPECT_NO_THROW(cursor.Close());
    EXPECT_EQ(cursor.ServerCursorID, -1);
    // Lets the server answer again before the fixture is torn down.
    server_->SetMute(false);
}

// A server that ends the session closes the database and its datasets; the
// networked cursor closes without a request.
TEST_F(ClientCursorTest, AServerShutdownClosesTheTableWithoutARequest)
{
    TRUVTable& table = open(remoteTable_, "REMOTE");
    ASSERT_TRUE(table.Active());
    server_->DisconnectAll();
    // The news of the disconnect arrives on its own time, so the test waits up to five seconds
    // instead of checking at once.
    EXPECT_TRUE(net_test::WaitUntil([&] { return !remote_->Connected(); }, 5000));
    EXPECT_FALSE(table.Active());
    // 22 is the request that closes a cursor. The table was closed by the lost session, not by a
    // call here, and must not have tried to tell the server.
    EXPECT_TRUE(requestsOf(requestLog(), 22).empty());
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// A table with an autoincrement field: the server fills a new record's
// defaults (request 23), so appended records number as they do locally.
TEST_F(ClientCursorTest, AppendedRecordsTakeTheServersAutoincrementValues)
{
    // ID is not set anywhere in these steps, so the numbers in the resulting texts are the ones
    // the engine gave out.
    auto steps = [](const std::string& database) {
        TRUVTable table;
        table.SetDatabaseName(database);
        table.SetTableName("A");
        table.FieldDefs().Add("ID", ftAutoInc, 0, true);
        table.FieldDefs().Add("NAME", ftString, 20, false);
        table.IndexDefs().Add("PK", "ID", ixPrimary);
        table.CreateTable();
        table.FieldDefs().Clear();
        table.IndexDefs().Clear();
        table.Open();
        for (const char* name : {"one", "two", "three"}) {
            table.Append();
            table.FieldByName("NAME")->SetAsString(name);
            table.Post();
        }
        std::vector<std::string> seen = allRecords(table);
        table.Close();
        return seen;
    };
    const std::vector<std::string> here = steps("LOCAL");
    EXPECT_EQ(steps("REMOTE"), here);
    EXPECT_EQ(here.size(), 3u);
    // One request per append and no more: creating, opening and reading the table do not ask for
    // defaults. The local run leaves nothing in this log.
    EXPECT_EQ(requestsOf(requestLog(), 23).size(), 3u);
}

}  // namespace
}  // namespace ruv
