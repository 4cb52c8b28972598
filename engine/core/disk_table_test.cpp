// Tests of the disk table (the shared record-operation suite runs on it in
// record_operations_suite_test.cpp): the table's life as one table of
// cases, record-ID packing on both sides of the old 30-bit limit, failed
// writes inside and outside transactions (an index, the record manager or
// the page store failing on demand), batch updates, and the sweep of
// pages nobody owns on a file with tables, indexes and BLOBs.
#include "engine/core/disk_table.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/btree_index.h"
#include "engine/core/constraint_suite.h"
#include "engine/core/disk_record_manager.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/transaction.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/page_reclaim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace ruv {
namespace {

using disktest::DiskFile;

// ID autoincrement, N integer, NAME wide text (its index case-insensitive),
// B BLOB; indexes on N and on NAME.
struct Definitions {
    // The order of the add calls fixes the field numbers the tests pass to SetFieldData,
    // GetFieldData and OpenBlob: ID is 0, N is 1, NAME is 2 and B is 3. A field added in front of
    // another shifts those numbers, so new fields belong at the end.
    Definitions()
    {
        const auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        };
        add("ID", AdvancedType::AutoInc, 0);
        add("N", AdvancedType::Integer, 0);
        add("NAME", AdvancedType::WideVarchar, 20);
        add("B", AdvancedType::BLOB, 0);
        const auto index = [&](const char* name, const char* field, bool noCase) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->SetColumnCount(1);
            def->GetColumn(0).FieldName = field;
            def->GetColumn(0).CaseInsensitive = noCase;
        };
        index("BY_N", "N", false);
        index("BY_NAME", "NAME", true);
    }
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
};

// Raises on demand in every key change, to fail a write after its record
// was stored; with failAfterChange an insert raises only after its key went
// into the tree, as a failure in the middle of a tree change would leave it
// (the table's undo cannot know of that key).
class FailingIndex : public TRUVBTreeIndex {
public:
    using TRUVBTreeIndex::TRUVBTreeIndex;
    // With both flags set, the key goes into the tree first and Check then raises, so the second
    // insert below is not reached. With fail alone, Check raises while the tree is still
    // untouched. With fail off, failAfterChange has no effect and the key is inserted once.
    void InsertKey(TRUVCursor* cursor) override
    {
        if (fail && failAfterChange) {
            TRUVBTreeIndex::InsertKey(cursor);
            Check();
        }
        Check();
        TRUVBTreeIndex::InsertKey(cursor);
    }
    // Updates and deletes ignore failAfterChange: they raise before the tree changes, whichever
    // way that flag stands.
    void UpdateKey(TRUVCursor* cursor) override
    {
        Check();
        TRUVBTreeIndex::UpdateKey(cursor);
    }
    void DeleteKey(TRUVCursor* cursor) override
    {
        Check();
        TRUVBTreeIndex::DeleteKey(cursor);
    }
    // The flags are static because the index manager creates the index objects through a factory
    // and the tests hold no pointer to them. They therefore act on each FailingIndex alive and
    // outlive a test unless FailingIndexScope clears them.
    static inline bool fail = false;
    static inline bool failAfterChange = false;

private:
    static void Check()
    {
        if (fail)
            throw ERUVException(20027, "Index error: injected failure");
    }
};

// Holds one database file with the cursors and record buffers a test opens on it. The references
// handed out by Cursor and Open stay good until CloseCursors, which destroys the cursors.
class DiskTableTest : public ::testing::Test {
public:
    // Cursors hold plain pointers to their sessions, so they are closed before the sessions are
    // disconnected.
    void TearDown() override
    {
        CloseCursors();
        file.DisconnectAll();
    }

    // A test may have closed a cursor by hand already, so this relies on a second Close doing no
    // harm. The record buffers are kept until the fixture itself goes.
    void CloseCursors()
    {
        for (auto& c : cursors)
            c->Close();
        cursors.clear();
    }

    // Makes a cursor that is not opened yet, as the operations that work by table name use it:
    // create, rename, empty and delete. The list holds pointers, so a returned reference survives
    // later calls that make the vector grow.
    TRUVLocalCursor& Cursor(TRUVLocalSession& session, const std::string& table, bool exclusive = false)
    {
        cursors.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *cursors.back();
        cursor.Session = &session;
        cursor.TableName = table;
        cursor.Exclusive = exclusive;
        return cursor;
    }

    // The buffers can be made only after the table is open, because RecordBufferSize comes from
    // its record layout. Growing the outer vectors moves the inner ones without moving their heap
    // blocks, so the raw pointers stored in earlier cursors stay valid.
    TRUVLocalCursor& Open(TRUVLocalSession& session, const std::string& table, bool exclusive = false)
    {
        TRUVLocalCursor& cursor = Cursor(session, table, exclusive);
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        buffers.emplace_back(size_t(cursor.RecordBufferSize), 0);
        olds.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffers.back().data();
        cursor.OldRecordBuffer = olds.back().data();
        return cursor;
    }

    // If CreateTable raises, the Close below is skipped, but the cursor is already in the list and
    // CloseCursors closes it later. The test that makes creation fail page by page depends on
    // that.
    void Create(TRUVLocalSession& session, const std::string& table)
    {
        Definitions definitions;
        TRUVLocalCursor& cursor = Cursor(session, table);
        cursor.CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
        cursor.Close();
    }

    // A failure can come out in two ways. An exception passes through to the caller, which the
    // tests with injected failures expect, while an error code fails the assertion and returns
    // from this helper only, so the caller goes on unless it checks HasFatalFailure.
    static void Insert(TRUVLocalCursor& c, int32_t n, const std::string& name = "x")
    {
        std::fill(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, 0);
        c.InitRecord(c.RecordBuffer, true);
        c.SetFieldData(1, &n, c.RecordBuffer);
        // Widens char by char, which gives correct UTF-16 for ASCII names such as the ones used
        // here.
        const std::u16string wide(name.begin(), name.end());
        c.SetFieldData(2, wide.c_str(), c.RecordBuffer);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }

    // Reads the first record in natural order into the buffer, marked with
    // its record ID as a dataset marks it, and keeps a copy as the old one.
    static void StandOnFirst(TRUVLocalCursor& c)
    {
        c.SetIndexName("");
        c.SetToBOF();
        ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
        // The mark follows the record data and takes six bytes: the page number in four, then the
        // item number in two, both little-endian. Page 5, item 2 becomes 05 00 00 00 02 00.
        StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
        StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
        // The copy comes after the mark, so the old image carries the same record ID as the
        // current one when an edit or a delete follows.
        std::copy(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, c.OldRecordBuffer);
    }

    // The result is -1 if GetFieldData writes nothing, a value the tests do not store in N.
    static int32_t FieldN(TRUVLocalCursor& c)
    {
        int32_t n = -1;
        c.GetFieldData(1, &n, c.RecordBuffer);
        return n;
    }

    // The values of N in the order of the index (or natural order).
    static std::vector<int32_t> ReadN(TRUVLocalCursor& c, const std::string& index = "")
    {
        // Reading moves the cursor, overwrites RecordBuffer and leaves the given index selected. A
        // test that wants to change a record afterwards has to position again, as StandOnFirst
        // does. Any result other than CursorRecordOK ends the list, so a scan that breaks off
        // shows up as missing values.
        c.SetIndexName(index);
        c.SetToBOF();
        std::vector<int32_t> values;
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            values.push_back(FieldN(c));
        return values;
    }

    // Expects fn to raise the engine error code.
    static void ExpectCode(int32_t code, const std::function<void()>& fn)
    {
        // An exception of another type is not caught here and fails the test by leaving it.
        try {
            fn();
            ADD_FAILURE() << "no error, expected " << code;
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), code) << e.what();
        }
    }

    int32_t PagesInUse(TRUVLocalSession& session)
    {
        // Counts taken pages, not file length: a file of 40 pages with 6 free gives 34. A file
        // that grew and then freed its pages thus compares equal to its earlier state.
        TRUVDiskPageManager& pages = DiskFile::Pages(session);
        return pages.GetPageCount() - pages.FreeSpace()->GetFreePageCount();
    }

    DiskFile file;
    std::vector<std::unique_ptr<TRUVLocalCursor>> cursors;
    // Open adds one entry to each list, for the current and the old record image. They must
    // outlive the cursors that point into them, which TearDown ensures by destroying the cursors
    // first.
    std::vector<std::vector<uint8_t>> buffers, olds;
};

// ----- the table's life -----

TEST_F(DiskTableTest, TableLife)
{
    // A case gets the fixture as a parameter because its lambda captures nothing; run is called
    // with a fresh session on a file without tables.
    struct Case {
        const char* name;
        std::function<void(DiskTableTest& t, TRUVLocalSession& s)> run;
    };
    const std::vector<Case> cases = {
        {"creating over an existing name drops its records, indexes and files",
         [](DiskTableTest& t, TRUVLocalSession& s) {
             // Three levels are compared: before any table, with an empty table, and with 600
             // records. Recreating must return to the second level and deleting to the first, so a
             // page left behind by records, indexes or the table's own files shows as a
             // difference.
             const int32_t before = t.PagesInUse(s);
             t.Create(s, "T");
             const int32_t empty = t.PagesInUse(s);
             TRUVLocalCursor& c = t.Open(s, "T");
             // The name is one letter repeated 12 times and the letters come round after 26
             // records, so i = 27 gives twelve times b. BY_NAME therefore holds many equal keys.
             for (int32_t i = 0; i < 600; ++i)
                 Insert(c, i, std::string(12, char('a' + i % 26)));
             c.Close();
             // Proves that the records took more pages than an empty table has; without it the
             // return to the empty level below could hold trivially.
             EXPECT_GT(t.PagesInUse(s), empty + 3);
             t.Create(s, "T");
             EXPECT_EQ(t.PagesInUse(s), empty);
             TRUVLocalCursor& again = t.Open(s, "T");
             EXPECT_EQ(again.GetRecordCount(), 0);
             again.Close();
             t.Cursor(s, "T").DeleteTable(false);
             EXPECT_EQ(t.PagesInUse(s), before);
         }},
        {"renaming to a name in use leaves the table list unchanged",
         [](DiskTableTest& t, TRUVLocalSession& s) {
             t.Create(s, "A");
             t.Create(s, "B");
             // The target is written in lower case while the table is called B, so the check for a
             // name in use has to ignore case.
             ExpectCode(DiskTableRenameTargetExistsError, [&] { t.Cursor(s, "A").RenameTable("b"); });
             std::vector<std::string> names;
             s.GetTableNames(names);
             EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
             t.Cursor(s, "A").RenameTable("C");
             names.clear();
             s.GetTableNames(names);
             // The renamed table keeps its place in the list: C stands where A stood, before B.
             EXPECT_EQ(names, (std::vector<std::string>{"C", "B"}));
             TRUVLocalCursor& c = t.Open(s, "C");
             Insert(c, 5);
             EXPECT_EQ(ReadN(c, "BY_N"), std::vector<int32_t>{5});
         }},
        {"a second cursor on an exclusively opened table",
         [](DiskTableTest& t, TRUVLocalSession& s) {
             t.Create(s, "T");
             // The returned cursor is not used here, but it stays open in the fixture's list and
             // so holds the exclusive opening while the next one is tried.
             t.Open(s, "T", true);
             ExpectCode(DiskTableExclusiveOpenError, [&] { t.Open(s, "T"); });
         }},
        {"index changes need an exclusive cursor and no transaction",
         [](DiskTableTest& t, TRUVLocalSession& s) {
             t.Create(s, "T");
             TRUVLocalCursor& shared = t.Open(s, "T");
             Insert(shared, 3);
             Insert(shared, 1);
             TRUVIndexDef def;
             def.Name = "BY_ID";
             def.SetColumnCount(1);
             def.GetColumn(0).FieldName = "ID";
             // The same two calls are tried three times: on a shared cursor, on an exclusive one
             // inside a transaction, and on an exclusive one outside it. Only the last pair may
             // change anything, so BY_N must still exist when its turn to be deleted comes.
             ExpectCode(10609, [&] { shared.AddIndex(def); });
             ExpectCode(10610, [&] { shared.DeleteIndex("BY_N"); });
             shared.Close();
             TRUVLocalCursor& own = t.Open(s, "T", true);
             s.StartTransaction();
             ExpectCode(10834, [&] { own.AddIndex(def); });
             ExpectCode(10835, [&] { own.DeleteIndex("BY_N"); });
             s.Rollback();
             own.AddIndex(def);
             own.DeleteIndex("BY_N");
             // The record with N = 3 was inserted first and has the lower ID, so order by ID gives
             // 3, 1 where BY_N would give 1, 3. This shows that the new index was filled from
             // records already there and is the one being read.
             EXPECT_EQ(ReadN(own, "BY_ID"), (std::vector<int32_t>{3, 1}));
             own.Close();
             // A new cursor shows that the changed index list was stored with the table and not
             // merely kept in the cursor that made the change.
             TRUVLocalCursor& reopened = t.Open(s, "T");
             EXPECT_EQ(reopened.GetIndexDefs().IndexOfName("BY_N"), -1);
             EXPECT_EQ(ReadN(reopened, "BY_ID"), (std::vector<int32_t>{3, 1}));
         }},
        {"emptying inside a transaction",
         [](DiskTableTest& t, TRUVLocalSession& s) {
             t.Create(s, "T");
             TRUVLocalCursor& c = t.Open(s, "T");
             Insert(c, 1);
             c.Close();
             s.StartTransaction();
             ExpectCode(DiskTableInTransactionError, [&] { t.Cursor(s, "T").EmptyTable(); });
             s.Rollback();
             t.Cursor(s, "T").EmptyTable();
             EXPECT_EQ(t.Open(s, "T").GetRecordCount(), 0);
         }},
        {"the first insert stores the index roots, deleting the last keeps them right",
         [](DiskTableTest& t, TRUVLocalSession& s) {
             t.Create(s, "T");
             {
                 TRUVLocalCursor& c = t.Open(s, "T");
                 Insert(c, 7, "Seven");
                 c.Close();
             }
             // Disconnecting makes the next session read the index roots from the file, so a root
             // that was kept only in memory after the first insert would be noticed. The cursor
             // was closed above, before its session goes.
             t.file.DisconnectAll();
             TRUVLocalSession& again = t.file.Connect();
             TRUVLocalCursor& c = t.Open(again, "T");
             EXPECT_EQ(ReadN(c, "BY_N"), std::vector<int32_t>{7});
             EXPECT_EQ(ReadN(c, "BY_NAME"), std::vector<int32_t>{7});
             StandOnFirst(c);
             c.DeleteRecord();
             ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
             c.Close();
             t.CloseCursors();
             t.file.DisconnectAll();
             TRUVLocalSession& third = t.file.Connect();
             TRUVLocalCursor& d = t.Open(third, "T");
             EXPECT_EQ(d.GetRecordCount(), 0);
             Insert(d, 9);
             Insert(d, 8);
             // The keys go in as 9, 8 and must come back as 8, 9, so the trees emptied by the
             // delete, and read again from the file, have to accept new keys in order.
             EXPECT_EQ(ReadN(d, "BY_N"), (std::vector<int32_t>{8, 9}));
         }},
    };
    // The cases share one file and run in order. A case may disconnect the session it was given
    // and open others, so the cleanup connects anew instead of using that session again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRUVLocalSession& session = file.Connect();
        c.run(*this, session);
        CloseCursors();
        file.DisconnectAll();
        // Each case starts from a file without tables.
        TRUVLocalSession& cleaner = file.Connect();
        std::vector<std::string> names;
        // The names are collected in full before the first deletion, so the list is not changed
        // while it is being walked.
        cleaner.GetTableNames(names);
        for (const std::string& name : names)
            Cursor(cleaner, name).DeleteTable(true);
        CloseCursors();
        file.DisconnectAll();
    }
}

// ----- record-ID packing -----

TEST(DiskRecordIDPacking, RoundTripsAndStaysBelowItsBoundOnBothSidesOfThirtyBits)
{
    // Pairs of a page's record capacity and a file's page count, the two figures that decide how
    // many bits a packed record ID needs.
    struct Pair {
        int32_t recordsPerPage;
        int32_t pageCount;
    };
    // b + d from 2 up to 47: the old 32-bit packing held only up to 30.
    const std::vector<Pair> pairs = {{1, 3},       {1, 1 << 20},      {7, 1000},       {255, 1 << 16},
                                     {255, 1 << 22}, {511, 1 << 21},   {511, 1 << 22},  {4095, 1 << 25},
                                     {65535, 1 << 20}, {65535, INT32_MAX}, {3000, INT32_MAX}};
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair.recordsPerPage) + " records a page, " + std::to_string(pair.pageCount) +
                     " pages");
        // The width is that of the record count itself: 7 gives 3 bits, 255 gives 8, 3000 gives 12
        // and 65535 gives 16. Item numbers tested here end at recordsPerPage - 1 or are 1, so they
        // fit.
        const int32_t itemBits = int32_t(std::bit_width(uint32_t(pair.recordsPerPage)));
        // The largest pair needs 31 bits for the page and 16 for the item, 47 together, which is
        // why packed values and their bound are 64 bits wide.
        const int64_t bound = TRUVDiskTableData::RecordIDBound(itemBits, pair.pageCount);
        int64_t previous = -1;
        // Takes page numbers from the start, the middle and the end of the file, where a lost high
        // bit or an overflow would show. For items, 7 records a page give 0, 1, 3 and 6.
        for (const int32_t page : {0, 1, 3, pair.pageCount / 2, pair.pageCount - 2, pair.pageCount - 1}) {
            for (const int32_t item : {0, 1, pair.recordsPerPage / 2, pair.recordsPerPage - 1}) {
                if (page < 0 || item < 0)
                    continue;
                const TRUVRecordID id{page, uint16_t(item)};
                const int64_t packed = TRUVDiskTableData::PackRecordID(id, itemBits);
                // The packing is judged by its effects rather than its bit layout: the ID comes
                // back unchanged, the value is not negative, and it stays below the bound.
                EXPECT_EQ(TRUVDiskTableData::UnpackRecordID(packed, itemBits), id);
                EXPECT_GE(packed, 0);
                EXPECT_LT(packed, bound);
                if (packed > previous)
                    previous = packed;
            }
        }
    }
}

TEST_F(DiskTableTest, RecordIDPackingOfARealTableFollowsItsPages)
{
    TRUVLocalSession& session = file.Connect();
    Create(session, "T");
    TRUVLocalCursor& c = Open(session, "T");
    std::vector<TRUVRecordID> ids;
    for (int32_t i = 0; i < 300; ++i) {
        Insert(c, i);
        // After a successful post the cursor stands on the new record, so this is the ID the
        // record manager gave it.
        ids.push_back(c.CurrentRecordID);
    }
    TRUVTableData& table = *c.TableData;
    // The bound is taken after the last insert because it depends on the page count, which grows
    // with the records. One taken earlier might not cover the pages added since.
    const int64_t bound = table.GetRecordIDUpperBound(session.SessionID);
    std::vector<int64_t> packed;
    for (const TRUVRecordID& id : ids) {
        const int64_t value = table.RecordIDToInt64(id);
        EXPECT_EQ(table.Int64ToRecordID(value), id);
        EXPECT_LT(value, bound);
        packed.push_back(value);
    }
    // The packing keeps the record-ID order.
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(table.CompareRecordIDs(ids[i - 1], ids[i]) < 0, packed[i - 1] < packed[i]);
}

// ----- failed writes -----

class FailingIndexScope {
public:
    // The scope has to be built before the table's indexes are, since the factory is asked only
    // when an index object is made. An index created earlier would not react to the flags.
    FailingIndexScope()
    {
        previous_ = TRUVBaseIndexManager::GetIndexFactory();
        TRUVBaseIndexManager::SetIndexFactory(
            [](TRUVBaseIndexManager& manager) { return std::make_unique<FailingIndex>(&manager); });
    }
    // Runs when the test body ends, also after a fatal assertion, and before TearDown closes the
    // cursors. Flags left on would make later writes fail in tests that expect none.
    ~FailingIndexScope()
    {
        FailingIndex::fail = false;
        FailingIndex::failAfterChange = false;
        TRUVBaseIndexManager::SetIndexFactory(previous_);
    }

private:
    TRUVIndexFactory previous_;
};

// The 50 starting records have even N from 0 to 98, while the failed writes use 1001, 1003 and
// 999. Any of these found later, or a missing 0, shows which step left something behind.
TEST_F(DiskTableTest, AFailedWriteOutsideATransactionLeavesNothingForTheNextWrite)
{
    FailingIndexScope failing;
    TRUVLocalSession& session = file.Connect();
    Create(session, "T");
    TRUVLocalCursor& c = Open(session, "T");
    for (int32_t i = 0; i < 50; ++i)
        Insert(c, i * 2);
    const int32_t pagesBefore = PagesInUse(session);
    struct Step {
        const char* name;
        std::function<void()> write;
        bool afterChange = false;
    };
    const std::vector<Step> steps = {
        {"insert", [&] { Insert(c, 1001); }},
        {"insert failing inside a tree change", [&] { Insert(c, 1003); }, true},
        {"update",
         [&] {
             StandOnFirst(c);
             c.BeginEdit();
             const int32_t n = 999;
             c.SetFieldData(1, &n, c.RecordBuffer);
             c.PostRecord(false);
             // An update or a delete may report its failure as an error code instead of raising.
             // Turning the code into an exception lets the loop below expect the same thing of
             // each step.
             if (c.ErrorCode != 0)
                 throw ERUVException(20027, c.ErrorText);
         }},
        {"delete",
         [&] {
             StandOnFirst(c);
             c.DeleteRecord();
             if (c.ErrorCode != 0)
                 throw ERUVException(20027, c.ErrorText);
         }},
    };
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 50; ++i)
        expected.push_back(i * 2);
    // A value of 5000 is added after each step. It is greater than the starting values and goes in
    // last, so one list serves for both index order and natural order: 0 to 98, then one 5000 a
    // step.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        FailingIndex::fail = true;
        FailingIndex::failAfterChange = step.afterChange;
        EXPECT_THROW(step.write(), ERUVException);
        // The failure is switched off before the cancel and the insert that follow, so these run
        // on a working index and show the state the failed write left.
        FailingIndex::fail = false;
        c.CancelRecord(false);
        // The next successful write must not carry anything of the failed one.
        Insert(c, 5000);
        expected.push_back(5000);
        EXPECT_EQ(ReadN(c, "BY_N"), expected);
        EXPECT_EQ(ReadN(c), expected);
        EXPECT_EQ(c.GetRecordCount(), int64_t(expected.size()));
    }
    // Four more records may need one more page. Pages taken by the failed writes and not given
    // back would go beyond that.
    EXPECT_LE(PagesInUse(session), pagesBefore + 1);
    c.Close();
    CloseCursors();
    file.DisconnectAll();
    // Reads the result again through a new session, so the indexes and records are checked as
    // stored in the file.
    TRUVLocalSession& again = file.Connect();
    TRUVLocalCursor& reopened = Open(again, "T");
    EXPECT_EQ(ReadN(reopened, "BY_N"), expected);
    EXPECT_EQ(ReadN(reopened, "BY_NAME").size(), expected.size());
}

TEST_F(DiskTableTest, AnInsertItsIndexRefusesLeavesTheCursorWhereItStood)
{
    FailingIndexScope failing;
    TRUVLocalSession& session = file.Connect();
    Create(session, "T");
    TRUVLocalCursor& c = Open(session, "T");
    for (int32_t i = 0; i < 3; ++i)
        Insert(c, i);
    for (const bool afterChange : {false, true}) {
        SCOPED_TRACE(afterChange ? "failing inside a tree change" : "failing before it");
        // Puts the cursor on a known record with neither Bof nor Eof set. An insert that moves the
        // cursor to its new record before the index refuses it must then bring both the ID and the
        // flags back.
        StandOnFirst(c);
        const TRUVRecordID before = c.CurrentRecordID;
        FailingIndex::fail = true;
        FailingIndex::failAfterChange = afterChange;
        EXPECT_THROW(Insert(c, 7), ERUVException);
        FailingIndex::fail = false;
        EXPECT_EQ(c.CurrentRecordID, before);
        EXPECT_FALSE(c.Bof);
        EXPECT_FALSE(c.Eof);
        c.CancelRecord(false);
        // The record manager had stored the fourth record before the index refused its key; a
        // count of 3 shows that it was taken out again.
        EXPECT_EQ(c.GetRecordCount(), 3);
    }
}

TEST_F(DiskTableTest, AFailedWriteInsideATransactionMakesItsCommitRollBack)
{
    FailingIndexScope failing;
    TRUVLocalSession& session = file.Connect();
    Create(session, "T");
    TRUVLocalCursor& c = Open(session, "T");
    Insert(c, 1);
    session.StartTransaction();
    Insert(c, 2);
    FailingIndex::fail = true;
    EXPECT_THROW(Insert(c, 3), ERUVException);
    FailingIndex::fail = false;
    // This insert succeeds, but success after a failure does not clear the failed state: the
    // commit is still refused. The rollback then removes 2 and 4 as well, leaving the 1 stored
    // before the transaction began.
    Insert(c, 4);
    ExpectCode(TransactionFailedError, [&] { session.Commit(true); });
    session.Rollback();
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(ReadN(c, "BY_N"), std::vector<int32_t>{1});
    EXPECT_EQ(c.GetRecordCount(), 1);
    // A transaction without failures commits.
    session.StartTransaction();
    Insert(c, 6);
    session.Commit(true);
    EXPECT_EQ(ReadN(c, "BY_N"), (std::vector<int32_t>{1, 6}));
}

// Raises on demand after the record manager stored an insert, an update or
// a delete: the record is changed, its keys are not.
class FailingRecordManager : public TRUVDiskRecordManager {
public:
    using TRUVDiskRecordManager::TRUVDiskRecordManager;
    // The base class runs first, so the table meets the failure with the record already stored and
    // has to undo it. When Check raises, the bool result is lost and the caller learns of the
    // trouble from the exception alone. Updates and deletes work the same way.
    bool AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID) override
    {
        const bool added = TRUVDiskRecordManager::AddRecord(recordBuffer, recordID, sessionID);
        Check();
        return added;
    }
    bool UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID) override
    {
        const bool updated = TRUVDiskRecordManager::UpdateRecord(recordBuffer, recordID, sessionID);
        Check();
        return updated;
    }
    bool DeleteRecord(TRUVRecordID& recordID, int32_t sessionID) override
    {
        const bool deleted = TRUVDiskRecordManager::DeleteRecord(recordID, sessionID);
        Check();
        return deleted;
    }
    // Static for the same reason as the index flags: a factory makes the object, so a test has no
    // pointer through which to switch it.
    static inline bool fail = false;

private:
    static void Check()
    {
        if (fail)
            throw ERUVException(20027, "Record error: injected failure");
    }
};

class FailingRecordsScope {
public:
    // Must stand before the table is created and opened, as its record manager is built through
    // this factory. The earlier factory is kept and put back by the destructor, together with a
    // cleared flag.
    FailingRecordsScope()
    {
        previous_ = TRUVDiskTableData::GetRecordManagerFactory();
        TRUVDiskTableData::SetRecordManagerFactory(
            [](TRUVDiskTableData* table, TRUVPageManager* pages, int32_t recordSize, int32_t bufferSize) {
                return std::make_unique<FailingRecordManager>(table, pages, recordSize, bufferSize);
            });
    }
    ~FailingRecordsScope()
    {
        FailingRecordManager::fail = false;
        TRUVDiskTableData::SetRecordManagerFactory(previous_);
    }

private:
    TRUVDiskRecordManagerFactory previous_;
};

// Where a failure comes from: arm() makes the next write fail (or, for the
// page store, refuse one page request), disarm() ends it.
struct FailureSource {
    std::string name;
    std::function<void()> arm;
    std::function<void()> disarm;
};

// Every source of failure: the index before and after its key went in, the
// record manager after the record was stored, and the page store refusing
// the k-th page the write asks for.
std::vector<FailureSource> FailureSources(TRUVPageManager& pages)
{
    // The first three sources work through static flags and capture nothing. The page store
    // sources keep a reference to pages, so the session that owns the page manager has to stay
    // connected while they are in use.
    std::vector<FailureSource> sources = {
        {"index", [] { FailingIndex::fail = true; }, [] { FailingIndex::fail = false; }},
        {"index inside a tree change",
         [] { FailingIndex::fail = FailingIndex::failAfterChange = true; },
         [] { FailingIndex::fail = FailingIndex::failAfterChange = false; }},
        {"record manager", [] { FailingRecordManager::fail = true; }, [] { FailingRecordManager::fail = false; }},
    };
    // A write may ask for fewer pages than the number refused; it then succeeds, so callers must
    // look at the outcome of each write. The numbers reach from a write's first page requests to
    // those made well into its work.
    for (int refused : {1, 2, 3, 4, 6, 9, 10, 11, 12, 14}) {
        sources.push_back({"page store refusing request " + std::to_string(refused),
                           [&pages, refused] {
                               // Each arm starts a new counter, so requests are numbered from 1
                               // for each write. The counter is shared because the check outlives
                               // this call and std::function copies it.
                               auto seen = std::make_shared<int>(0);
                               pages.PageRequestCheck = [seen, refused](int32_t, int32_t pageNo) {
                                   // Compares for equality, so one request alone is refused. With
                                   // 3, the first two pass, the third raises and the fourth passes
                                   // again, which lets the undo after the failure fetch the pages
                                   // it needs.
                                   if (++*seen == refused)
                                       throw ERUVException(20064, "Page refused: injected failure, page " +
                                                                      std::to_string(pageNo));
                               };
                           },
                           [&pages] { pages.PageRequestCheck = nullptr; }});
    }
    return sources;
}

TEST_F(DiskTableTest, FailuresOfIndexRecordManagerAndPageStoreLeaveNothingForTheNextWrite)
{
    FailingIndexScope failingIndexes;
    FailingRecordsScope failingRecords;
    TRUVLocalSession& session = file.Connect();
    Create(session, "T");
    TRUVLocalCursor& c = Open(session, "T");
    // The model holds the values of N the table should have. A multiset keeps them sorted, so it
    // can be compared directly with a scan of BY_N.
    std::multiset<int32_t> model;
    for (int32_t i = 0; i < 40; ++i) {
        Insert(c, i * 2);
        model.insert(i * 2);
    }
    const auto check = [&](TRUVLocalCursor& cursor) {
        const std::vector<int32_t> expected(model.begin(), model.end());
        EXPECT_EQ(ReadN(cursor, "BY_N"), expected);
        std::vector<int32_t> natural = ReadN(cursor);
        // Natural order is sorted before comparing because an updated record may keep its place
        // under a new value: 0 changed to 10001 may still come first.
        std::sort(natural.begin(), natural.end());
        EXPECT_EQ(natural, expected);
        // Many records share the names x and new, so an order by name says little about which
        // record is which; the number of keys is compared instead.
        EXPECT_EQ(ReadN(cursor, "BY_NAME").size(), expected.size());
        EXPECT_EQ(cursor.GetRecordCount(), int64_t(expected.size()));
    };
    // Each write raises or leaves an error code; either way it failed.
    const auto run = [&](const std::function<void()>& write) {
        try {
            // Cleared first so that a code left by an earlier failure is not taken for the outcome
            // of this write.
            c.ErrorCode = 0;
            write();
            return c.ErrorCode == 0;
        } catch (const ERUVException&) {
            return false;
        }
    };
    struct Step {
        const char* name;
        // Positioning is kept apart from the write because it reads pages too. Done while armed,
        // it would use up page requests, and the refused one might fall in the read instead of the
        // write.
        std::function<void()> prepare;  // before the failure is armed
        std::function<void()> write;
        std::function<void()> apply;  // what the write does to the model
    };
    // Goes up twice a step, once for the write under test and once for the insert after it, so N
    // does not repeat. The lambdas capture it by reference and see its value at the time they run.
    int32_t next = 10000;
    int32_t first = 0;
    const auto standOnFirst = [&] {
        StandOnFirst(c);
        // Remembers N before the write, since an update overwrites it in the record buffer and the
        // model still needs the old value to remove.
        first = FieldN(c);
    };
    const std::vector<Step> steps = {
        {"insert", [] {},
         [&] {
             std::fill(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, 0);
             c.InitRecord(c.RecordBuffer, true);
             c.SetFieldData(1, &next, c.RecordBuffer);
             c.SetFieldData(2, u"new", c.RecordBuffer);
             c.PostRecord(true);
         },
         [&] { model.insert(next); }},
        {"update", standOnFirst,
         [&] {
             c.BeginEdit();
             c.SetFieldData(1, &next, c.RecordBuffer);
             c.PostRecord(false);
         },
         [&] {
             // Erasing through an iterator removes one entry; erasing by value would take out all
             // equal ones. The value was read from the table, so it is found as long as table and
             // model agree.
             model.erase(model.find(first));
             model.insert(next);
         }},
        {"delete", standOnFirst, [&] { c.DeleteRecord(); }, [&] { model.erase(model.find(first)); }},
    };
    const int32_t pagesBefore = PagesInUse(session);
    for (const FailureSource& source : FailureSources(DiskFile::Pages(session))) {
        int failed = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(source.name + ", " + step.name);
            ++next;
            step.prepare();
            source.arm();
            // The model follows the write only if it succeeded. A failed write leaves the model as
            // it was, and the check below then demands the same of the table.
            const bool done = run(step.write);
            source.disarm();
            if (done)
                step.apply();
            else
                ++failed;
            c.CancelRecord(false);
            // The next successful write must not carry anything of the failed one.
            ++next;
            Insert(c, next);
            model.insert(next);
            check(c);
            // A fatal assertion inside Insert or StandOnFirst returns only from that helper. Going
            // on would compare the table with a model that no longer matches and bury the first
            // failure under others.
            if (HasFatalFailure())
                return;
        }
        // A refused page number may lie beyond what some step asks for, but at least one of the
        // three must fail, or the source would test nothing.
        EXPECT_GT(failed, 0) << source.name << " made no write fail";
    }
    // The limit leaves room for the records added by 39 steps, the follow-up inserts and the
    // writes that went through, while pages lost by failed writes would add up past it.
    EXPECT_LE(PagesInUse(session), pagesBefore + 8);
    CloseCursors();
    file.DisconnectAll();
    TRUVLocalSession& again = file.Connect();
    check(Open(again, "T"));
}

TEST_F(DiskTableTest, AFailureFromAnySourceInsideATransactionMakesItsCommitRollBack)
{
    FailingIndexScope failingIndexes;
    FailingRecordsScope failingRecords;
    TRUVLocalSession& session = file.Connect();
    Create(session, "T");
    TRUVLocalCursor& c = Open(session, "T");
    Insert(c, 1);
    std::vector<int32_t> committed{1};
    int32_t n = 100;
    for (const FailureSource& source : FailureSources(DiskFile::Pages(session))) {
        SCOPED_TRACE(source.name);
        session.StartTransaction();
        // Gives the transaction a change of its own before the failure, so the rollback has to
        // remove more than the failed write.
        Insert(c, ++n);
        source.arm();
        bool failed = false;
        try {
            std::fill(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, 0);
            c.InitRecord(c.RecordBuffer, true);
            ++n;
            c.SetFieldData(1, &n, c.RecordBuffer);
            c.PostRecord(true);
            failed = c.ErrorCode != 0;
        } catch (const ERUVException&) {
            failed = true;
        }
        source.disarm();
        c.CancelRecord(false);
        // The third insert comes after the failure and must succeed, yet it has to vanish with the
        // transaction if the second one failed.
        Insert(c, ++n);
        if (failed) {
            ExpectCode(TransactionFailedError, [&] { session.Commit(true); });
            session.Rollback();
        } else {
            session.Commit(true);
            // Each round uses three new numbers, 101 to 103 in the first. If the round commits,
            // all three are added; if it rolls back, they are skipped and not used again. The list
            // thus stays ascending and matches a scan of BY_N.
            committed.push_back(n - 2);
            committed.push_back(n - 1);
            committed.push_back(n);
        }
        EXPECT_FALSE(session.InTransaction());
        EXPECT_EQ(ReadN(c, "BY_N"), committed);
        EXPECT_EQ(c.GetRecordCount(), int64_t(committed.size()));
    }
}

// ----- batch updates -----

TEST_F(DiskTableTest, BatchUpdates)
{
    // The second session holds a lock of its own against the batch, and later shows what the batch
    // left for others to see.
    TRUVLocalSession& first = file.Connect();
    TRUVLocalSession& second = file.Connect();
    Create(first, "T");
    TRUVLocalCursor& c = Open(first, "T");
    TRUVLocalCursor& other = Open(second, "T");
    Insert(c, 1);
    // A batch whose S lock is refused raises and changes nothing.
    other.LockTableRW(10586);
    ExpectCode(DiskBatchLockError, [&] { c.BeginBatchUpdate(); });
    // A refused begin must not raise the count, because no EndBatchUpdate follows it.
    EXPECT_EQ(c.TableData->BatchUpdateCount, 0);
    other.UnlockTableRW(10585);
    // Inside a batch the count follows the batch's own inserts and deletes,
    // and deleting everything works.
    c.BeginBatchUpdate();
    Insert(c, 2);
    Insert(c, 3);
    // The record from before the batch counts too: 1 and the two new ones make 3, one delete
    // leaves 2, and deleting everything leaves 0.
    EXPECT_EQ(c.GetRecordCount(), 3);
    StandOnFirst(c);
    c.DeleteRecord();
    ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    EXPECT_EQ(c.GetRecordCount(), 2);
    c.DeleteAllRecords();
    EXPECT_EQ(c.GetRecordCount(), 0);
    // Deleting all records does not end the batch; it stays open until EndBatchUpdate.
    EXPECT_EQ(c.TableData->BatchUpdateCount, 1);
    c.EndBatchUpdate();
    EXPECT_EQ(c.TableData->BatchUpdateCount, 0);
    EXPECT_EQ(other.GetRecordCount(), 0);
}

// ----- pages nobody owns -----

TEST_F(DiskTableTest, TheSweepKnowsEveryPageOfTablesIndexesAndBlobs)
{
    {
        // This block fills the file and disconnects, so that the page manager below can open the
        // file directly and not beside a live session.
        TRUVLocalSession& session = file.Connect();
        Create(session, "T");
        // U stays empty, so the sweep also has to recognize the pages of a table that holds no
        // records.
        Create(session, "U");
        TRUVLocalCursor& c = Open(session, "T");
        for (int32_t i = 0; i < 400; ++i) {
            Insert(c, i, std::string(15, char('a' + i % 26)));
            // Holds for i = 0, 40 and so on up to 360, which gives ten records a BLOB of 9000 to
            // 9360 bytes.
            if (i % 40 == 0) {
                // The record just inserted is still in the buffer and current, so it is marked for
                // editing here without reading it again, in the same layout as StandOnFirst uses.
                StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
                StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
                std::copy(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, c.OldRecordBuffer);
                c.BeginEdit();
                TRUVStream* blob = c.OpenBlob(false, 3, BlobModeWrite);
                const std::string value(9000 + i, char('A' + i % 26));
                blob->Write(value.data(), int32_t(value.size()));
                blob->Modified = 1;
                c.CloseBlob(3);
                c.PostRecord(false);
                ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
            }
        }
        CloseCursors();
        file.DisconnectAll();
    }
    TRUVLockParams params;
    TRUVDiskPageManager manager(params);
    bool readOnly = false;
    manager.OpenDatabaseFile(file.Name(), readOnly, false, true);
    std::vector<bool> owned;
    ASSERT_TRUE(CollectOwnedPages(manager, nullptr, owned));
    std::vector<bool> used, maps;
    manager.FreeSpace()->GetPageUse(used, maps);
    // Tests an implication: a page in use must have an owner, while a free page passes either way.
    for (size_t page = 3; page < used.size(); ++page)
        EXPECT_TRUE(!used[page] || owned[page]) << "page " << page << " in use without an owner";
    EXPECT_EQ(ReclaimUnownedPages(manager), 0);
    // A page taken and never given an owner is the one the sweep frees.
    TRUVPage* lost = manager.AddPage(SystemSessionID);
    // The number is copied while the page is still held, because the pointer must not be used
    // after ReleasePage.
    const int32_t lostPage = lost->PageNo;
    manager.ReleasePage(lost);
    // Makes the taking of the page part of the file's state, so the sweep finds a page in use that
    // no table, index or BLOB refers to.
    manager.ApplyChanges(SystemSessionID);
    EXPECT_EQ(ReclaimUnownedPages(manager), 1);
    manager.FreeSpace()->GetPageUse(used, maps);
    // Freeing the page may also shorten the file, so a number past the end of the list counts as
    // free as well.
    EXPECT_FALSE(lostPage < int32_t(used.size()) && used[size_t(lostPage)]);
    manager.CloseDatabase();
    TRUVLocalSession& session = file.Connect();
    TRUVLocalCursor& c = Open(session, "T");
    // The sweep must have freed nothing but the lost page: the records and the keys of BY_N are
    // still complete.
    EXPECT_EQ(c.GetRecordCount(), 400);
    EXPECT_EQ(ReadN(c, "BY_N").size(), 400u);
}

// A creation refused at any page it asks for, inside a transaction of its
// session or not, leaves no page taken: the table-locks file, written in
// place, goes back with the pages of the creation's own changes, so the
// sweep finds nothing and the file holds as many pages in use as before.
TEST_F(DiskTableTest, ACreationFailingAtAnyPageLeavesNoPageWithoutAnOwner)
{
    TRUVLocalSession& session = file.Connect();
    TRUVDiskPageManager& pages = DiskFile::Pages(session);
    Create(session, "KEPT");
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        int failures = 0;
        // Refuses the first page request, then the second, and so on until a creation gets through
        // before its refusal is reached. The limit of 200 only keeps the loop finite.
        for (int refused = 1; refused < 200; ++refused) {
            SCOPED_TRACE("page request refused: " + std::to_string(refused));
            const int32_t before = PagesInUse(session);
            auto seen = std::make_shared<int>(0);
            pages.PageRequestCheck = [seen, refused](int32_t, int32_t pageNo) {
                if (++*seen == refused)
                    throw ERUVException(20064, "Page refused: injected failure, page " + std::to_string(pageNo));
            };
            if (inTransaction)
                session.StartTransaction();
            bool created = true;
            try {
                Create(session, "T");
            } catch (const ERUVException& e) {
                created = false;
                EXPECT_EQ(e.NativeError(), 20064) << e.what();
            }
            // The check is removed before the rollback and the counting below, so their own page
            // requests are not refused.
            pages.PageRequestCheck = nullptr;
            // When the creation succeeds, this rollback does not take it back: T is expected in
            // the table list after the loop in both passes.
            if (inTransaction)
                session.Rollback();
            CloseCursors();
            if (created)
                break;
            ++failures;
            EXPECT_EQ(PagesInUse(session), before);
            EXPECT_EQ(ReclaimUnownedPages(pages), 0);
            std::vector<std::string> names;
            session.GetTableNames(names);
            EXPECT_EQ(names, std::vector<std::string>{"KEPT"});
        }
        // Makes sure that the refusals really struck at several points of a creation; without it a
        // check that was not called would pass unnoticed.
        EXPECT_GT(failures, 3);
        std::vector<std::string> names;
        session.GetTableNames(names);
        EXPECT_EQ(names, (std::vector<std::string>{"KEPT", "T"}));
        TRUVLocalCursor& c = Open(session, "T");
        Insert(c, 7);
        EXPECT_EQ(ReadN(c, "BY_N"), std::vector<int32_t>{7});
        CloseCursors();
        // Removes T so that the second pass starts with KEPT alone, as the first did.
        Cursor(session, "T").DeleteTable(false);
        CloseCursors();
        EXPECT_EQ(ReclaimUnownedPages(pages), 0);
    }
}

// ----- the constraint suite on disk tables -----

class DiskConstraintDatabase : public constraintsuite::SuiteDatabase {
public:
    DiskConstraintDatabase(uint8_t cipher, bool exclusiveFile) : file_(cipher), exclusiveFile_(exclusiveFile) {}
    // Closes the cursors while the sessions of file_ still exist. The record buffers also live
    // until after this body, so Close can still reach them.
    ~DiskConstraintDatabase() override
    {
        for (auto& cursor : cursors_)
            cursor->Close();
        cursors_.clear();
    }

    // The creating cursor is not closed here; it stays in the list until the destructor.
    void CreateTable(TRUVFieldDefs& fields, TRUVIndexDefs& indexes, TRUVConstraintDefs& constraints) override
    {
        NewCursor().CreateTable(fields, indexes, constraints);
    }

    TRUVLocalCursor& OpenCursor() override
    {
        TRUVLocalCursor& cursor = NewCursor();
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        buffers_.emplace_back(size_t(cursor.RecordBufferSize), 0);
        // The pointer is taken before the second buffer is added. That is sound because a growing
        // outer vector moves the inner one and leaves its bytes in place.
        cursor.RecordBuffer = buffers_.back().data();
        buffers_.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.OldRecordBuffer = buffers_.back().data();
        return cursor;
    }

private:
    // Connects for each cursor and uses one fixed table name, so a cursor from OpenCursor meets
    // the table that CreateTable made in the same file.
    TRUVLocalCursor& NewCursor()
    {
        TRUVLocalSession& session = file_.Connect(exclusiveFile_);
        cursors_.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *cursors_.back();
        cursor.Session = &session;
        cursor.TableName = "CONS";
        return cursor;
    }

    DiskFile file_;
    bool exclusiveFile_;
    std::vector<std::unique_ptr<TRUVLocalCursor>> cursors_;
    std::vector<std::vector<uint8_t>> buffers_;
};

constraintsuite::ConstraintSuiteEngine DiskConstraintEngine(const char* name, uint8_t cipher, bool exclusiveFile)
{
    // The lambda copies its captures because the suite calls it after this function has returned.
    // A call builds a new database object with a file of its own, so tests share no table.
    return {name, [=] { return std::make_unique<DiskConstraintDatabase>(cipher, exclusiveFile); }, true};
}

}  // namespace

namespace constraintsuite {

// GoogleTest wants the instantiation in the namespace of the suite, hence the separate namespace
// block. The second and third engines each differ from the first in one point, the exclusive file
// or the cipher, so a failure in one of them alone points to that difference.
INSTANTIATE_TEST_SUITE_P(DiskTables, ConstraintSuite,
                         ::testing::Values(DiskConstraintEngine("PlainShared", craNone, false),
                                           DiskConstraintEngine("PlainExclusiveFile", craNone, true),
                                           DiskConstraintEngine("Aes256Shared", craRijndael_256, false)),
                         ConstraintSuiteEngineName);

}  // namespace constraintsuite
}  // namespace ruv
