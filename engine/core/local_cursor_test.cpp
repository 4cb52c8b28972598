// Tests of the in-process session and cursor on the process's memory and
// temporary databases (and on a stand-in disk database for what only disk
// databases do): matching a session to its database object, transactions
// and their refusals, the cursor's result codes, projections, opening,
// BLOB streams through the cursor, and two threads on one memory table. The
// cursor suite at the end runs the record, projection and BLOB cases on
// memory tables and on disk tables, plain and AES-256, shared and exclusive.
#include "engine/core/local_cursor.h"

#include "base/errors/errors.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/core_fakes.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_blob_stream.h"
#include "engine/core/local_session.h"
#include "engine/core/memory_database.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/table_data.h"
#include "engine/core/temporary_database.h"
#include "engine/core/temporary_record_manager.h"
#include "engine/storage/compressed_blob_stream.h"
#include "engine/base/memory.h"
#include "engine/base/byte_order.h"
#include "engine/storage/blob_place.h"
#include "engine/storage/compression.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>

namespace ruv {
namespace {

using fakes::ExpectEngineErrorStart;
using fakes::InMemoryIndex;
using fakes::InMemoryIndexScope;

// How the DATA field stores its value: algorithm, mode and block size.
struct BlobStorage {
    // The defaults keep the value uncompressed in blocks of 102400 bytes. A test that wants other
    // storage passes all three, such as {kCompressionZlib, 6, 1000}.
    uint8_t algorithm = kCompressionNone;
    uint8_t mode = 0;
    int32_t blockSize = 102400;
};

// ID integer, NAME varchar(10), DATA memo; index BY_ID. Plain: ID and
// NAME only, no index.
struct Definitions {
    // The order of the add calls fixes the field numbers the tests use as plain constants: 0 is
    // ID, 1 is NAME, 2 is DATA. A field put in between would shift every OpenBlob(…, 2, …) and
    // SetFieldData(1, …) in this file.
    explicit Definitions(const BlobStorage& storage = {}, bool plain = false)
    {
        auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        };
        add("ID", AdvancedType::Integer, 0);
        add("NAME", AdvancedType::Varchar, 10);
        // Leaving here skips the index as well as the memo field. The append test needs both gone,
        // since a BLOB field or an index makes CanAppendRecords answer false.
        if (plain)
            return;
        add("DATA", AdvancedType::Memo, 0);
        TRUVFieldDef& data = *fields.GetFieldDef(2);
        data.BlobCompressionAlgorithm = storage.algorithm;
        data.BlobCompressionMode = storage.mode;
        data.BlobBlockSize = storage.blockSize;
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = "BY_ID";
        index->SetColumnCount(1);
        index->GetColumn(0).FieldName = "ID";
    }
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
};

// Holds the sessions, cursors and record buffers of one test and takes them down in the right
// order. The helpers hand out references that stay good while more objects are added: sessions and
// cursors sit behind unique_ptr, and a grown vector of buffers moves its inner vectors without
// moving their bytes, so the raw RecordBuffer pointers of earlier cursors still hold.
class LocalCursorTest : public ::testing::Test {
protected:
    void SetUp() override { StartEngineDatabases(); }
    // Cursors go first because each works through its session's database, then the sessions are
    // disconnected, and the engine databases stop last, when nothing is attached to them any more.
    void TearDown() override
    {
        for (auto& c : cursors)
            c->Close();
        cursors.clear();
        for (auto& s : sessions)
            s->SetConnected(false);
        sessions.clear();
        // The maker is static and the tests give it lambdas that capture their own locals by
        // reference. Left in place, it would reach into a finished test's stack when the next test
        // connects a disk session.
        TRUVLocalSession::SetDiskDatabaseMaker(nullptr);
        StopEngineDatabases();
    }

    // The session comes back unconnected, so a test can still set fields such as SessionID or try
    // calls on a detached session before it calls SetConnected.
    TRUVLocalSession& Session(const std::string& databaseName, const std::string& fileName = "")
    {
        sessions.push_back(std::make_unique<TRUVLocalSession>());
        TRUVLocalSession& session = *sessions.back();
        session.DatabaseName = databaseName;
        session.DatabaseFileName = fileName;
        return session;
    }

    // An open cursor on table name of a MEMORY (or, temporary, TEMP) session.
    TRUVLocalCursor& OpenCursor(const std::string& name, bool temporary = false, int32_t allocBy = 1000,
                                const BlobStorage& storage = {}, bool plain = false)
    {
        // Every call makes a session of its own. Two calls with one memory table name therefore
        // give two cursors of different sessions on one shared table, as the two-thread test
        // needs.
        TRUVLocalSession& session = Session(temporary ? "TEMP" : "MEMORY");
        session.SetConnected(true);
        cursors.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *cursors.back();
        cursor.Session = &session;
        cursor.TableName = name;
        cursor.InMemory = !temporary;
        cursor.Temporary = temporary;
        cursor.MemoryTableAllocBy = allocBy;
        Definitions definitions(storage, plain);
        // Open does not make a missing temporary table, it raises 10028, so the table is created
        // here first. A memory table is left to Open, which creates it from the definitions if it
        // is missing and otherwise joins the one already there.
        if (temporary)
            cursor.CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
        cursor.Open(&definitions.fields, &definitions.indexes, &definitions.constraints);
        cursor.InitFieldDefs();
        // InitFieldDefs lays out the record, so RecordBufferSize is read after it. The buffers are
        // longer than RecordDataSize: behind the field data comes a tail with the record's ID and
        // bookmark flag.
        buffers.emplace_back(size_t(cursor.RecordBufferSize), 0);
        olds.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffers.back().data();
        cursor.OldRecordBuffer = olds.back().data();
        return cursor;
    }

    // Starts a record in the cursor's buffer. The fill covers the whole buffer, so neither the
    // last record's BLOB pointer nor the ID and flag in its tail carry over; InitRecord then sets
    // up the fields without defaults. With no name given, NAME is left as InitRecord made it.
    static void NewRecord(TRUVLocalCursor& c, int32_t id, const char* name = nullptr)
    {
        std::fill(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, 0);
        c.InitRecord(c.RecordBuffer, false);
        c.SetFieldData(0, &id, c.RecordBuffer);
        if (name != nullptr)
            c.SetFieldData(1, name, c.RecordBuffer);
    }

    // The cursor's table made: ID integer, A varchar(12), B varchar(24),
    // and an index BY_<column> of each column named.
    static void CreateIDAndTwoTexts(TRUVLocalCursor& cursor, std::initializer_list<const char*> indexed)
    {
        TRUVFieldDefs fields;
        const std::pair<const char*, int32_t> columns[] = {{"ID", 0}, {"A", 12}, {"B", 24}};
        // A size of 0 stands for an integer column here, any other size for a varchar of that
        // length. Field numbers follow the array: ID 0, A 1, B 2.
        for (const auto& [name, size] : columns) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(size == 0 ? AdvancedType::Integer : AdvancedType::Varchar, size);
        }
        TRUVIndexDefs indexes;
        // An empty list makes a table without indexes. The column name is used twice, so "ID"
        // gives the index BY_ID on field ID, the name the tests later pass to SetIndexName.
        for (const char* column : indexed) {
            TRUVIndexDef* index = indexes.AddIndexDef();
            index->Name = std::string("BY_") + column;
            index->SetColumnCount(1);
            index->GetColumn(0).FieldName = column;
        }
        TRUVConstraintDefs constraints;
        cursor.CreateTable(fields, indexes, constraints);
    }

    static int32_t IdOf(TRUVLocalCursor& c)
    {
        // Starts at -1, an ID that none of the tests stores, so a field that could not be read
        // does not pass for a real record.
        int32_t id = -1;
        c.GetFieldData(0, &id, c.RecordBuffer);
        return id;
    }

    // Stores value through a write stream of the cursor, in pieces of at most 65536 bytes: 2621440
    // bytes go in 40 writes. An empty value makes no write at all, yet closing still stores it, as
    // an empty value. The bytes land in the record buffer; the record itself changes only with a
    // later PostRecord.
    static void WriteBlob(TRUVLocalCursor& c, int32_t fieldNo, const std::string& value, bool newRecord)
    {
        TRUVStream* stream = c.OpenBlob(newRecord, fieldNo, BlobModeWrite);
        for (size_t at = 0; at < value.size(); at += 65536) {
            const auto piece = int32_t(std::min<size_t>(65536, value.size() - at));
            ASSERT_EQ(stream->Write(value.data() + at, piece), piece);
        }
        // CloseBlob stores a writer's value only when Modified is set. Without this line the
        // stream would be dropped and the field would keep what it had.
        stream->Modified = 1;
        c.CloseBlob(fieldNo);
    }

    // Reads the whole value, adding up short reads. If the stream ends early the loop stops and
    // the rest of the string stays zero bytes, so a comparison with the expected value shows it.
    // The closing call closes every stream of the field, so a caller must not count on another one
    // it has open there.
    static std::string ReadBlob(TRUVLocalCursor& c, int32_t fieldNo)
    {
        TRUVStream* stream = c.OpenBlob(false, fieldNo, BlobModeRead);
        std::string value(size_t(stream->GetSize()), '\0');
        int64_t at = 0;
        while (at < int64_t(value.size())) {
            const int32_t read = stream->Read(value.data() + at, int32_t(std::min<int64_t>(65536, value.size() - at)));
            if (read <= 0)
                break;
            at += read;
        }
        c.CloseBlob(fieldNo);
        return value;
    }

    InMemoryIndexScope indexes;
    std::vector<std::unique_ptr<TRUVLocalSession>> sessions;
    std::vector<std::unique_ptr<TRUVLocalCursor>> cursors;
    // Both lists grow with each cursor opened, in the same order, so buffers[0] belongs to the
    // first cursor of a test and buffers[1] to the second. Some tests compare or restore buffers
    // by these numbers.
    std::vector<std::vector<uint8_t>> buffers, olds;
};

// A stand-in disk database whose tables refuse every table lock on demand.
class RefusingTable : public fakes::FakeTable {
public:
    using FakeTable::FakeTable;
    // Three lock calls are enough: one shared lock, one unlock and one tried through
    // TryLockTableRW, which together cover the raising and the answering paths of the cursor.
    bool LockTableShared() override { return Answer(); }
    bool UnlockTableIRW() override { return Answer(); }
    bool LockTableRW() override { return Answer(); }
    bool refuse = false;
    int calls = 0;

private:
    // Counts the call before answering. An unchanged count thus proves that the cursor answered by
    // itself and never asked the table, whatever refuse says.
    bool Answer()
    {
        ++calls;
        return !refuse;
    }
};

class RefusingDatabase : public fakes::FakeDatabase {
public:
    // Makes every table of this database a RefusingTable, which is what lets the test cast the
    // table it finds by name. The database takes ownership of the object.
    TRUVTableData* CreateTableData(TRUVCursor* cursor) override
    {
        return AddTableData(std::make_unique<RefusingTable>(this, cursor->TableName));
    }
};

// ----- the cursor suite on every kind of table -----

struct CursorEngine {
    // The name becomes the ending of the generated test names, so it must consist of letters and
    // digits. For a memory engine (disk false) the cipher and exclusive values are not looked at.
    const char* name;
    bool disk;
    uint8_t cipher;
    bool exclusive;
};

// Runs one set of cases against memory tables and disk tables. The test bodies call OpenTable and
// never ask which kind they got; SetUp connects a disk file only when the parameter asks for one,
// and all cursors of one disk test share that one session.
class LocalCursorSuite : public LocalCursorTest, public ::testing::WithParamInterface<CursorEngine> {
protected:
    void SetUp() override
    {
        // The base comes first so that the engine databases are running before a disk file is made
        // and connected.
        LocalCursorTest::SetUp();
        if (GetParam().disk) {
            file_ = std::make_unique<disktest::DiskFile>(GetParam().cipher);
            session_ = &file_->Connect(GetParam().exclusive);
        }
    }
    void TearDown() override
    {
        // The cursors must be closed while the file and its session still exist, and the file must
        // go before the base stops the engine databases. The base's own loop then finds no cursors
        // left.
        for (auto& c : cursors)
            c->Close();
        cursors.clear();
        file_.reset();
        LocalCursorTest::TearDown();
    }

    // A new table of the suite's definitions with an open cursor on it.
    TRUVLocalCursor& OpenTable(const std::string& name, const BlobStorage& storage = {})
    {
        if (!GetParam().disk)
            return OpenCursor(name, false, 1000, storage);
        cursors.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *cursors.back();
        cursor.Session = session_;
        cursor.TableName = name;
        // The cursor opens its table with the same exclusive flag its session was connected with.
        cursor.Exclusive = GetParam().exclusive;
        Definitions definitions(storage);
        cursor.CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
        // No definitions are passed: the table was just made by CreateTable, so Open has nothing
        // to create and finds the table under its name.
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        buffers.emplace_back(size_t(cursor.RecordBufferSize), 0);
        olds.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffers.back().data();
        cursor.OldRecordBuffer = olds.back().data();
        return cursor;
    }

    // Reads the first record in natural order, kept as the old record too.
    static void StandOnFirst(TRUVLocalCursor& c)
    {
        // Leaves the cursor ready for an edit or a delete. GetRecord sets CurrentRecordID, but the
        // edit cases here also want the ID in the buffer's tail and an old copy of the record, so
        // both are filled in by hand.
        c.SetIndexName("");
        c.SetToBOF();
        ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
        // The ID as six bytes, low byte first: four of PageNo, then two of PageItemNo. PageNo 258
        // and PageItemNo 3 give 2, 1, 0, 0, 3, 0. This is the same layout that a posted insert
        // leaves behind the field data.
        const uint8_t mark[6] = {uint8_t(c.CurrentRecordID.PageNo), uint8_t(c.CurrentRecordID.PageNo >> 8),
                                 uint8_t(c.CurrentRecordID.PageNo >> 16), uint8_t(c.CurrentRecordID.PageNo >> 24),
                                 uint8_t(c.CurrentRecordID.PageItemNo),
                                 uint8_t(c.CurrentRecordID.PageItemNo >> 8)};
        std::copy(mark, mark + 6, c.RecordBuffer + c.RecordDataSize);
        // Copied after the tail is marked, so old and new record name the same ID and differ later
        // only in what the test changes.
        std::copy(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, c.OldRecordBuffer);
    }

private:
    std::unique_ptr<disktest::DiskFile> file_;
    TRUVLocalSession* session_ = nullptr;
};

// ----- sessions -----

TEST_F(LocalCursorTest, SessionsFindTheirDatabaseObject)
{
    TRUVLocalSession& memory = Session("MEMORY");
    // A value the connect has to overwrite: a memory session ends up with 0 and a temporary one
    // with -1, so the 9 cannot survive by accident.
    memory.SessionID = 9;
    memory.SetConnected(true);
    EXPECT_EQ(memory.DatabaseData, MemoryDatabase);
    EXPECT_EQ(memory.SessionID, 0);
    memory.SetConnected(true);  // twice: nothing more
    TRUVLocalSession& temp = Session("TEMP");
    temp.SetConnected(true);
    EXPECT_EQ(temp.DatabaseData, TemporaryDatabase);
    EXPECT_EQ(temp.SessionID, -1);
    // "memory" is a file name like any other: a missing file here.
    TestTempDir dir;
    TRUVLocalSession& lower = Session("memory", dir.file("memory"));
    // Taken before the failing connect. The same length afterwards shows that the database object
    // begun for the missing file did not stay in the list.
    const size_t listed = TRUVDatabaseDataList::Snapshot().size();
    EXPECT_THROW(lower.SetConnected(true), ERUVException);
    EXPECT_FALSE(lower.GetConnected());
    EXPECT_EQ(TRUVDatabaseDataList::Snapshot().size(), listed);
    TRUVLocalSession& detached = Session("TEMP");
    detached.SetConnected(false);  // disconnecting a detached session does nothing
    EXPECT_FALSE(detached.GetConnected());
}

TEST_F(LocalCursorTest, DiskSessionsShareOneObjectPerFile)
{
    TestTempDir dir;
    std::ofstream(dir.file("x.zt3")) << "x";
    std::filesystem::create_symlink(dir.file("x.zt3"), dir.file("link.zt3"));
    std::vector<std::unique_ptr<fakes::FakeDatabase>> made;
    // Called when no listed object matches the session's file. The fakes stay in made, which owns
    // them, so the comparison further down is between objects that are both still alive.
    TRUVLocalSession::SetDiskDatabaseMaker([&](TRUVLocalSession&) -> TRUVDatabaseData* {
        made.push_back(std::make_unique<fakes::FakeDatabase>());
        return made.back().get();
    });
    struct Case {
        std::string first, second;
        bool shared;
    };
    // Different spellings of one path must meet in one object: dots and a step through a directory
    // this test never makes, a symbolic link, and a doubled slash before a file that does not
    // exist. Names that differ in letter case are two files, which holds on a case-sensitive file
    // system.
    const Case cases[] = {
        {dir.file("x.zt3"), dir.path() + "/./sub/../x.zt3", true},
        {dir.file("x.zt3"), dir.file("link.zt3"), true},
        {dir.file("x.zt3"), dir.file("X.zt3"), false},
        {dir.file("new.zt3"), dir.path() + "//new.zt3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        TRUVLocalSession& a = Session("", c.first);
        TRUVLocalSession& b = Session("", c.second);
        a.SetConnected(true);
        b.SetConnected(true);
        EXPECT_EQ(a.DatabaseData == b.DatabaseData, c.shared);
        a.SetConnected(false);
        b.SetConnected(false);
        // Takes the fakes out of the list so that the next case starts with none and has to make
        // its own. The loop also passes over those removed in earlier rounds.
        for (auto& database : made)
            TRUVDatabaseDataList::Remove(database.get());
    }
    // A question to a file that no session has open leaves no object behind.
    TRUVLocalSession& asking = Session("", dir.file("x.zt3"));
    const size_t listed = TRUVDatabaseDataList::Snapshot().size();
    EXPECT_FALSE(asking.IsEncrypted());
    EXPECT_EQ(TRUVDatabaseDataList::Snapshot().size(), listed);
    EXPECT_FALSE(asking.GetConnected());
    // The object made for this question was already freed by the session, so the unique_ptr gives
    // it up here; otherwise leaving the test would delete it a second time.
    made.back().release();  // the temporary attach freed it
}

TEST_F(LocalCursorTest, TransactionsAndTheirRefusals)
{
    // Never connected, so it has no database object. Each operation raises its own code for the
    // same message, which tells a maintainer which call failed.
    TRUVLocalSession& detached = Session("MEMORY");
    ExpectEngineErrorStart([&] { detached.StartTransaction(); }, 10813, "Nil pointer occured");
    ExpectEngineErrorStart([&] { detached.Commit(false); }, 10815, "Nil pointer occured");
    ExpectEngineErrorStart([&] { detached.Rollback(); }, 10817, "Nil pointer occured");
    ExpectEngineErrorStart([&] { detached.FlushBuffers(); }, 11235, "Nil pointer occured");
    // Both engines refuse to start a transaction, so Commit and Rollback can only find that none
    // is running. Their messages carry the session's database name.
    for (const char* name : {"MEMORY", "TEMP"}) {
        TRUVLocalSession& session = Session(name);
        session.SetConnected(true);
        ExpectEngineErrorStart([&] { session.StartTransaction(); }, 10831,
                          "Cannot start transaction. Only disk databases are allowed for this");
        ExpectEngineErrorStart([&] { session.Commit(false); }, 10816,
                          std::string("Transaction is not started in database '") + name + "'");
        ExpectEngineErrorStart([&] { session.Rollback(); }, 10818,
                          std::string("Transaction is not started in database '") + name + "'");
    }

    // A stand-in disk database: locks inside a transaction answer at once.
    RefusingDatabase disk;
    // Every disk session of this test gets the one object on the stack. It has to be taken out of
    // the database list before the test returns, which the last line does.
    TRUVLocalSession::SetDiskDatabaseMaker([&](TRUVLocalSession&) -> TRUVDatabaseData* { return &disk; });
    TestTempDir dir;
    TRUVLocalSession& session = Session("", dir.file("disk.zt3"));
    session.SetConnected(true);
    fakes::PeopleDefinitions people;
    TRUVLocalCursor cursor;
    cursor.Session = &session;
    cursor.TableName = "PEOPLE";
    cursor.CreateTable(people.fields, people.indexes, people.constraints);
    cursor.Open(nullptr, nullptr, nullptr);
    cursor.InitFieldDefs();
    auto& table = dynamic_cast<RefusingTable&>(*disk.FindTableDataByName("PEOPLE"));
    // Set after the table is made and opened, so the refusals counted from here on belong to the
    // lock calls below.
    table.refuse = true;
    // The code passed in is the code raised; the text adds the mode ('S', 'IRW') and whether it
    // was a lock or an unlock. The Try form used after these two answers false instead of raising.
    ExpectEngineErrorStart([&] { cursor.LockTableShared(12345); }, 12345,
                      "Error - cannot lock table in 'S' mode, table name = 'PEOPLE'");
    ExpectEngineErrorStart([&] { cursor.UnlockTableIRW(12346); }, 12346,
                      "Error - cannot unlock table in 'IRW' mode, table name = 'PEOPLE'");
    EXPECT_FALSE(cursor.TryLockTableRW());
    session.StartTransaction();
    ExpectEngineErrorStart([&] { session.StartTransaction(); }, 10814, "Transaction already started in database '");
    // The table still refuses at this point. That the three calls answer true, with the count
    // unchanged, shows that a running transaction answers in the table's place.
    const int callsBefore = table.calls;
    EXPECT_TRUE(cursor.LockTableShared(12345));
    EXPECT_TRUE(cursor.TryLockTableRW());
    EXPECT_TRUE(cursor.UnlockTableIRW(12345));
    EXPECT_EQ(table.calls, callsBefore);  // the table was not asked
    table.refuse = false;
    session.Rollback();
    // A second transaction is left running on purpose, so that disconnecting has one to roll back.
    // The cursor is closed before its session goes.
    session.StartTransaction();
    cursor.Close();
    session.SetConnected(false);  // rolls the running transaction back
    EXPECT_FALSE(session.InTransaction());
    // The object lives on this function's stack; left in the list, it would be a dangling entry
    // for the next session that connects.
    TRUVDatabaseDataList::Remove(&disk);
}

// ----- the cursor -----

TEST_F(LocalCursorTest, OpenCreatesAMissingMemoryTableAndRefusesAMissingTemporaryOne)
{
    TRUVLocalCursor& memory = OpenCursor("Cache");
    EXPECT_TRUE(memory.IsOpen);
    EXPECT_TRUE(memory.Bof);
    EXPECT_NE(MemoryDatabase->FindTableDataByName("Cache"), nullptr);
    EXPECT_EQ(memory.FieldDefs.GetCount(), 3);
    EXPECT_EQ(memory.IndexDefs.GetCount(), 1);

    TRUVLocalSession& temp = Session("TEMP");
    temp.SetConnected(true);
    // A cursor of its own, without buffers: the open is expected to fail before any record layout
    // is needed.
    TRUVLocalCursor missing;
    missing.Session = &temp;
    missing.Temporary = true;
    missing.TableName = "TEMPORARY_TABLE_404";
    ExpectEngineErrorStart([&] { missing.Open(nullptr, nullptr, nullptr); }, 10028,
                      "Table not found, table name = TEMPORARY_TABLE_404");
    memory.Close();
    // Closing the cursor left the memory table in its database, so this open finds it by name and
    // needs no definitions.
    memory.Open(nullptr, nullptr, nullptr);  // opens again
    EXPECT_TRUE(memory.IsOpen);
}

TEST_F(LocalCursorTest, RecordChangesLeaveTheirResultCodes)
{
    TRUVLocalCursor& c = OpenCursor("Codes");
    // The last argument is MemoryTableAllocBy. With 0 the table refuses the insert, which gives
    // the case for result code -1.
    TRUVLocalCursor& refusing = OpenCursor("Refusing", false, 0);
    TRUVLocalCursor& temp = OpenCursor("TEMPORARY_TABLE_77", true);

    struct Case {
        const char* label;
        std::function<void()> run;
        TRUVLocalCursor* cursor;
        int32_t code;
        std::string text;  // the start of ErrorText
    };
    // The cases run in order and lean on each other: the first insert makes the record that is
    // updated, then refused by the constraint, then deleted, and the next two cases work on that
    // deleted record through the buffer and ID still in the cursor. Moving or dropping one changes
    // the code the later ones get.
    const Case cases[] = {
        {"insert", [&] { NewRecord(c, 1, "one"); c.PostRecord(true); }, &c, 0, ""},
        {"insert refused", [&] { NewRecord(refusing, 1); refusing.PostRecord(true); }, &refusing, -1,
         "Error adding record"},
        {"update", [&] {
             c.SetToBOF();
             ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
             // The old copy is taken before NAME changes, so that the update has both the stored
             // and the new record to compare.
             std::copy(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, c.OldRecordBuffer);
             c.SetFieldData(1, "uno", c.RecordBuffer);
             c.BeginEdit();
             c.PostRecord(false);
         }, &c, 0, ""},
        {"constraint check fails", [&] {
             c.Session->SessionID = 0;
             // The constraint is put straight into the table object's list, which every cursor on
             // that table shares. DATA was never written in this record, so it is NULL and the
             // check fails. The list is cleared right after, or each later post would fail too.
             TRUVConstraintDefs& constraints =
                 *MemoryDatabase->FindTableDataByName("Codes")->ConstraintManager->ConstraintDefs;
             TRUVConstraintDefNotNull* notNull = constraints.AddNotNull();
             notNull->Name = "DATA_SET";
             notNull->References[2] = {"DATA", c.TableFieldDefs.GetFieldDef(2)->ObjectID};
             c.PostRecord(false);
             constraints.Clear();
         }, &c, -8, "Constraint 'DATA_SET' violated. Value in field 'DATA' cannot be null"},
        {"delete", [&] { c.DeleteRecord(); }, &c, 0, ""},
        {"update of a deleted record", [&] { c.PostRecord(false); }, &c, -2, "Error updating record: "},
        {"delete of a deleted record", [&] { c.DeleteRecord(); }, &c, -3, ""},
        {"cancel", [&] { c.CancelRecord(false); }, &c, 0, ""},
        {"insert into a temporary table", [&] { NewRecord(temp, 5); temp.PostRecord(true); }, &temp, 0, ""},
        {"edit of a temporary table", [&] { temp.BeginEdit(); }, &temp, -9, ""},
        {"delete from a temporary table", [&] { temp.DeleteRecord(); }, &temp, -10, ""},
        {"cancel on a temporary table", [&] { temp.CancelRecord(false); }, &temp, -11, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // A value no operation gives, so a result of 0 must have been set by the call itself and
        // not be left from the case before.
        k.cursor->ErrorCode = 12345;
        k.run();
        EXPECT_EQ(k.cursor->ErrorCode, k.code);
        // Compares only as many characters as the case names, because the text after "Error
        // updating record: " is the cause and may differ. For the cases with an empty text this
        // comparison holds whatever ErrorText says.
        EXPECT_EQ(k.cursor->ErrorText.substr(0, k.text.size()), k.text);
    }
    // A posted insert leaves the new ID and bookmark flag 3 in the buffer
    // (the temporary table's through its plain append).
    for (TRUVLocalCursor* cursor : {&c, &temp}) {
        NewRecord(*cursor, 2);
        cursor->PostRecord(true);
        ASSERT_EQ(cursor->ErrorCode, 0);
        const uint8_t* tail = cursor->RecordBuffer + cursor->RecordDataSize;
        // Puts the ID together again from its bytes, low byte first: four bytes of page number,
        // two of item number, then the flag at offset 6.
        EXPECT_EQ(tail[0] | tail[1] << 8 | tail[2] << 16 | tail[3] << 24, cursor->CurrentRecordID.PageNo);
        EXPECT_EQ(tail[4] | tail[5] << 8, cursor->CurrentRecordID.PageItemNo);
        EXPECT_EQ(tail[6], 3);
    }
    EXPECT_EQ(c.GetRecordCount(), 1);
    // The temporary table has taken two inserts, IDs 5 and 2, since the refused edit, delete and
    // cancel stored nothing. The second one stands at {1, 0}.
    EXPECT_EQ(temp.CurrentRecordID, (TRUVRecordID{1, 0}));
}

// AppendRecord, where CanAppendRecords allows it, has the outcome of the
// general insert of PostRecord(true) (a table whose constraint, always
// met, makes the insert take every general step): the same ErrorCode,
// ErrorText, current record and buffer (its tail too, also when the buffer
// still holds the last row's), the same record store counts while its
// block grows by steps and records go on into the overflow file, and the
// same records read back (in memory chunks of two records). Where a
// general step would have work it is not allowed.
TEST_F(LocalCursorTest, AppendedRecordsOfATemporaryTableAreThoseAGeneralInsertStores)
{
    // Both tables are plain, so the constraint added below is what sets them apart. The order of
    // these two calls also decides that buffers[0] is the general table's and buffers[1] the
    // appended one's.
    TRUVLocalCursor& general = OpenCursor("TEMPORARY_TABLE_81", true, 1000, {}, true);
    TRUVLocalCursor& appended = OpenCursor("TEMPORARY_TABLE_82", true, 1000, {}, true);
    auto tableOf = [](TRUVLocalCursor& c) -> TRUVTemporaryTableData& {
        return *static_cast<TRUVTemporaryTableData*>(c.TableData);
    };
    general.Session->SessionID = 0;
    // ID is set in every row, so this constraint never refuses a record. Its presence alone makes
    // CanAppendRecords answer false and sends the insert through the general steps.
    TRUVConstraintDefNotNull* notNull = tableOf(general).ConstraintManager->ConstraintDefs->AddNotNull();
    notNull->Name = "ID_SET";
    notNull->References[2] = {"ID", general.TableFieldDefs.GetFieldDef(0)->ObjectID};
    EXPECT_FALSE(general.CanAppendRecords());
    ASSERT_TRUE(appended.CanAppendRecords());
    // Set before the first insert, and alike for both stores. With at most 7 records kept in
    // memory, the 12 rows below pass the limit and the later ones go to the overflow file; a chunk
    // shift of 1 means 2 records to a chunk.
    for (TRUVLocalCursor* c : {&general, &appended}) {
        tableOf(*c).Records().GrowthStep = 3;
        tableOf(*c).Records().MemoryLimit = 7;
        tableOf(*c).Records().ChunkShift = 1;
    }
    const char* const names[] = {"one", nullptr, "ten chars!", "", "x"};
    for (int32_t id = 0; id < 12; ++id) {
        SCOPED_TRACE(id);
        for (TRUVLocalCursor* c : {&general, &appended}) {
            // Every third row on a fresh buffer, the others over the last.
            if (id % 3 == 0)
                NewRecord(*c, id, names[id % 5]);
            c->SetFieldData(0, &id, c->RecordBuffer);
            // The names repeat every five rows, so rows 1, 6 and 11 pass a null pointer. Row 6
            // does so on a fresh buffer (6 % 3 is 0), rows 1 and 11 over the buffer of the row
            // before, where a name left behind would show up in the comparison.
            c->SetFieldData(1, names[id % 5], c->RecordBuffer);
            c->ErrorCode = 12345;
            c->ErrorText = "before";
        }
        general.PostRecord(true);
        appended.AppendRecord();
        EXPECT_EQ(appended.ErrorCode, general.ErrorCode);
        EXPECT_EQ(appended.ErrorText, general.ErrorText);
        EXPECT_EQ(appended.CurrentRecordID, general.CurrentRecordID);
        EXPECT_EQ(appended.Bof, general.Bof);
        EXPECT_EQ(appended.Eof, general.Eof);
        // Compares the whole buffers, so the tail with the record ID and flag has to agree as well
        // as the fields.
        EXPECT_EQ(buffers[1], buffers[0]);
        const TRUVTemporaryRecordManager& a = tableOf(appended).Records();
        const TRUVTemporaryRecordManager& b = tableOf(general).Records();
        EXPECT_EQ(a.RecordCount, b.RecordCount);
        EXPECT_EQ(a.MemoryCount, b.MemoryCount);
        EXPECT_EQ(a.MemoryCapacity, b.MemoryCapacity);
        EXPECT_EQ(a.BufferedCount, b.BufferedCount);
    }
    // Without an overflow file the rows would all have stayed in memory and the read-back below
    // would not test the crossing.
    ASSERT_NE(tableOf(appended).Records().OverflowFile, nullptr);
    general.SetToBOF();
    appended.SetToBOF();
    // Thirteen reads for twelve records: the last one checks that both cursors answer the end of
    // the data in the same way.
    for (int32_t i = 0; i <= 12; ++i) {
        EXPECT_EQ(appended.GetRecord(CursorGetNext), general.GetRecord(CursorGetNext));
        EXPECT_EQ(buffers[1], buffers[0]);
    }
    // Not allowed: a table with BLOB fields, a table that is not temporary,
    // a cursor with a ready record set, a table with an index.
    EXPECT_FALSE(OpenCursor("TEMPORARY_TABLE_83", true).CanAppendRecords());
    EXPECT_FALSE(OpenCursor("Plain", false, 1000, {}, true).CanAppendRecords());
    // Switched on and off again to show that the answer follows the state at the time of the call.
    // The index is added last because it stays and ends the table's use for appending.
    appended.RecordBitmap->SetReady(true);
    EXPECT_FALSE(appended.CanAppendRecords());
    appended.RecordBitmap->SetReady(false);
    EXPECT_TRUE(appended.CanAppendRecords());
    TRUVIndexDef index;
    index.Name = "BY_ID";
    index.SetColumnCount(1);
    index.GetColumn(0).FieldName = "ID";
    appended.AddIndex(index);
    EXPECT_FALSE(appended.CanAppendRecords());
}

TEST_P(LocalCursorSuite, ProjectionsRenameAndRefuse)
{
    TRUVLocalCursor& c = OpenTable("Projected");
    // An empty new name keeps the field's own name, any other replaces it. The projected field
    // still knows its place in the table: X has TableFieldNo 1, the number of NAME.
    c.SetProjection({"ID", "NAME"}, {"", "X"});
    ASSERT_EQ(c.FieldDefs.GetCount(), 2);
    EXPECT_EQ(c.FieldDefs.GetFieldDef(0)->Name, "ID");
    EXPECT_EQ(c.FieldDefs.GetFieldDef(1)->Name, "X");
    EXPECT_EQ(c.FieldDefs.GetFieldDef(1)->TableFieldNo, 1);
    // Three refusals with codes of their own: an unknown field, lists of different lengths, and no
    // fields at all. The last has two empty lists, whose lengths agree, so it is not reported as a
    // difference in length.
    ExpectEngineErrorStart([&] { c.SetProjection({"ID", "NOPE"}, {"", ""}); }, 10323, "Cannot find field NOPE");
    ExpectEngineErrorStart([&] { c.SetProjection({"ID"}, {"", ""}); }, 10321,
                      "Error - different lists length. L1 = 1, L2 = 2");
    ExpectEngineErrorStart([&] { c.SetProjection({}, {}); }, 10322, "No fields were specified while setting projection");
    ExpectEngineErrorStart([&] { c.UnsupportedOperation(0, 0); }, 11394, "Error - operation is not supported");
    ExpectEngineErrorStart([&] { c.UnsupportedOperation2(0, 0); }, 11393, "Error - operation is not supported");
    ExpectEngineErrorStart([&] { c.DeleteIndex("NONE"); }, 20021, "Cannot delete index 'NONE'. Index not found");
    TRUVIndexDef again;
    // The name is enough here, since the call is refused because BY_ID exists already.
    again.Name = "BY_ID";
    ExpectEngineErrorStart([&] { c.AddIndex(again); }, 20022, "Cannot create index 'BY_ID'. Index already exists");
}

TEST_P(LocalCursorSuite, BlobStreamsOfTheCursor)
{
    TRUVLocalCursor& c = OpenTable("Blobs");
    NewRecord(c, 1);
    WriteBlob(c, 2, "stored value", true);
    c.PostRecord(true);
    ASSERT_EQ(c.ErrorCode, 0);
    c.SetToBOF();
    ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);

    // Any number of readers may share a field with one writer, and a read-write stream counts as
    // the writer. That is why the next write open is refused although it is the first in plain
    // write mode.
    TRUVStream* first = c.OpenBlob(false, 2, BlobModeRead);
    TRUVStream* second = c.OpenBlob(false, 2, BlobModeRead);
    TRUVStream* writer = c.OpenBlob(false, 2, BlobModeReadWrite);
    EXPECT_EQ(c.OpenBlobs.size(), 3u);
    ExpectEngineErrorStart([&] { c.OpenBlob(false, 2, BlobModeWrite); }, 10115,
                      "BLOB field already opened. FieldNo = 2, FieldName = DATA");
    ExpectEngineErrorStart([&] { c.OpenBlob(false, 7, BlobModeRead); }, 10110,
                      "Invalid field number - FieldNo = 7, FieldCount = 3");
    // Writing to a reader raises the same code as a second writer, 10115, so the text is what
    // tells the two apart.
    char byte = 'x';
    ExpectEngineErrorStart([&] { first->Write(&byte, 1); }, 10115, "Cannot write to read only stream");
    (void)second;
    (void)writer;
    c.FreeBlobs(true);  // the writer goes, the readers stay
    EXPECT_EQ(c.OpenBlobs.size(), 2u);
    c.CloseBlob(2);  // both readers, without the table
    EXPECT_TRUE(c.OpenBlobs.empty());

    // A written stream whose Modified is clear stores nothing.
    TRUVStream* unmarked = c.OpenBlob(false, 2, BlobModeWrite);
    // Modified is left clear here, unlike in WriteBlob, so closing throws the seven bytes away and
    // the next read still gives "stored value".
    unmarked->Write("changed", 7);
    c.CloseBlob(2);
    EXPECT_EQ(ReadBlob(c, 2), "stored value");
    ExpectEngineErrorStart([&] { c.CloseBlob(9); }, 10118, "Invalid field number - FieldNo = 9, FieldCount = 3");
    // A replaced value, then a cleared one, read back after the update.
    for (const char* value : {"replaced", ""}) {
        // Each round edits the record as the last one left it. "replaced" has 8 bytes and "stored
        // value" 12, so the read-back also shows that a write stream replaces the value instead of
        // writing over its beginning. In the second round WriteBlob writes nothing, and closing
        // the marked stream clears the value.
        StandOnFirst(c);
        c.BeginEdit();
        WriteBlob(c, 2, value, false);
        c.PostRecord(false);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        c.SetToBOF();
        ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
        EXPECT_EQ(ReadBlob(c, 2), value);
    }
}

// The exact-type test the cursor and the table objects use on open BLOBs
// answers what dynamic_cast would, for their streams and for any other.
TEST_P(LocalCursorSuite, BlobStreamTypeTestsAgreeWithDynamicCast)
{
    TRUVLocalCursor& c = OpenTable("Blobs");
    NewRecord(c, 1);
    TRUVStream* opened = c.OpenBlob(true, 2, BlobModeWrite);
    // A stream that is no cursor stream at all, and after it a cursor stream whose inner stream is
    // not compressed. With the one from OpenBlob and a null pointer these give every answer the
    // two type tests can have.
    TRUVMemoryStream plain;
    TRUVLocalBLOBStream overPlain(std::make_unique<TRUVMemoryStream>(), 2, BlobModeRead, &c);
    for (TRUVStream* stream : {opened, static_cast<TRUVStream*>(&plain), static_cast<TRUVStream*>(&overPlain),
                               static_cast<TRUVStream*>(nullptr)}) {
        auto* local = dynamic_cast<TRUVLocalBLOBStream*>(stream);
        EXPECT_EQ(AsLocalBLOBStream(stream), local);
        if (stream == nullptr)
            continue;
        // Only a cursor stream has an inner stream to look at. For the other kinds the result
        // stays null, and the reference-returning helper is then expected to throw std::bad_cast,
        // as a failed cast to a reference does.
        TRUVCompressedBLOBStream* compressed =
            local != nullptr ? dynamic_cast<TRUVCompressedBLOBStream*>(&local->Wrapped()) : nullptr;
        if (local != nullptr) {
            EXPECT_EQ(local->Compressed(), compressed);
        }
        if (compressed != nullptr)
            EXPECT_EQ(&CompressedOfBlobStream(*stream), compressed);
        else
            EXPECT_THROW(CompressedOfBlobStream(*stream), std::bad_cast);
    }
    EXPECT_NE(AsLocalBLOBStream(opened), nullptr);
    // Also true for the default storage: a field without compression still goes through the
    // compressed stream class, with the algorithm set to none.
    EXPECT_NE(AsLocalBLOBStream(opened)->Compressed(), nullptr);
    c.CloseBlob(2);
    c.CancelRecord(true);
}

// A value written through the cursor leaves the record buffer with exactly
// the stored bytes a compressed BLOB stream of its own, over a plain memory
// stream, makes of the same writes; read back it is the value again, whole
// or from the middle, compressed or not, from empty to many blocks and pages.
TEST_P(LocalCursorSuite, BlobValuesStoreAndReadAsAPlainCompressedStreamDoes)
{
    // No compression with large blocks, then two algorithms with small ones. At 1000 bytes a
    // block, a value of 4096 takes 5 blocks and one of 50001 takes 51, while the default block of
    // 102400 holds each of them in one.
    const BlobStorage storages[] = {{}, {kCompressionZlib, 6, 1000}, {kCompressionBzip, 1, 4096}};
    int table = 0;
    for (const BlobStorage& storage : storages) {
        TRUVLocalCursor& c = OpenTable("Stored" + std::to_string(table++), storage);
        const TRUVFieldDef& field = *c.TableFieldDefs.GetFieldDef(2);
        int32_t id = 0;
        for (const size_t size : {size_t(0), size_t(1), size_t(400), size_t(4096), size_t(50001)}) {
            SCOPED_TRACE("algorithm " + std::to_string(storage.algorithm) + " size " + std::to_string(size));
            std::string value(size, '\0');
            for (size_t i = 0; i < size; ++i)
                value[i] = char((i % 251) ^ (i / 700));
            // The yardstick: a compressed stream with the same algorithm, mode and block size over
            // plain memory, independent of the cursor.
            TRUVMemoryStream expectedBase;
            TRUVBLOBDescriptor descriptor;
            descriptor.BlockSize = storage.blockSize;
            descriptor.CompressionAlgorithm = storage.algorithm;
            descriptor.CompressionMode = storage.mode;
            TRUVCompressedBLOBStream expected(expectedBase, descriptor, true, false);
            // Cuts the value into the same pieces as WriteBlob, so both streams see the same
            // writes and their stored bytes can be compared one to one.
            for (size_t at = 0; at < size; at += 65536) {
                const auto piece = int32_t(std::min<size_t>(65536, size - at));
                ASSERT_EQ(expected.Write(value.data() + at, piece), piece);
            }
            NewRecord(c, ++id);
            WriteBlob(c, 2, value, true);
            // The record buffer does not hold the value itself but a pointer to a block, kept at
            // the field's offset. An empty value has no block and leaves a null pointer.
            const uint8_t* place = c.RecordBuffer + field.BufferOffset;
            if (size == 0) {
                EXPECT_EQ(LoadBlobPointer(place), nullptr);
            } else {
                const uint8_t* block = LoadBlobPointer(place);
                ASSERT_NE(block, nullptr);
                // The block starts with a prefix: the number of blocks as four bytes, then the
                // value's uncompressed size as eight. The stored bytes follow at
                // BlobBlockPrefixSize, and the allocation is exactly as long as both together.
                EXPECT_EQ(LoadInt32LE(block), expected.Descriptor().BlockCount);
                EXPECT_EQ(LoadInt64LE(block + 4), int64_t(size));
                const auto storedSize = size_t(expectedBase.GetSize());
                ASSERT_EQ(size_t(MemoryManager.GetMemSize(const_cast<uint8_t*>(block))),
                          storedSize + BlobBlockPrefixSize);
                EXPECT_EQ(std::memcmp(block + BlobBlockPrefixSize, expectedBase.Memory(), storedSize), 0);
            }
            c.PostRecord(true);
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
            c.SetIndexName("BY_ID");
            c.SetToBOF();
            // The IDs count up from 1 in each table, so in BY_ID order the record just stored is
            // the id-th one and the same number of reads ends on it.
            for (int32_t k = 0; k < id; ++k)
                ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
            ASSERT_EQ(IdOf(c), id);
            EXPECT_TRUE(ReadBlob(c, 2) == value);
            TRUVStream* part = c.OpenBlob(false, 2, BlobModeRead);
            EXPECT_EQ(part->GetSize(), int64_t(size));
            // Starts in the middle, at 25000 for 50001 bytes. The 25001 bytes left are read 333 at
            // a time: 75 full reads and a last one of 26, so the reads cross block borders at
            // uneven places.
            const size_t from = size / 2;
            EXPECT_EQ(part->Seek(int64_t(from), soFromBeginning), int64_t(from));
            std::string tail(size - from, '\0');
            for (size_t at = 0; at < tail.size(); at += 333)
                ASSERT_EQ(part->Read(tail.data() + at, int32_t(std::min<size_t>(333, tail.size() - at))),
                          int32_t(std::min<size_t>(333, tail.size() - at)));
            EXPECT_TRUE(tail == value.substr(from));
            c.CloseBlob(2);
        }
    }
}

// A stream opened for reading holds the value as it was stored when it was
// opened, at every size (up to the size kept in memory and past it), read
// whole or from any place, however the record changes while it is open.
TEST_P(LocalCursorSuite, ReadStreamsHoldTheStoredValueTheyOpenedOn)
{
    TRUVLocalCursor& c = OpenTable("Blobs");
    // The salt shifts every byte, so the two values of one round differ from the first byte on.
    // The i / 4096 part changes the pattern with each 4096 bytes, so a piece taken from the wrong
    // place is noticed.
    const auto valueOf = [](size_t size, int salt) {
        std::string value(size, '\0');
        for (size_t i = 0; i < size; ++i)
            value[i] = char((i * 131 + i / 4096 + size_t(salt)) & 0xFF);
        return value;
    };
    // The last two sizes lie on both sides of TemporaryStreamThreshold, the largest size held in
    // memory and the first one past it.
    for (const size_t size : {size_t(0), size_t(1), size_t(400), size_t(70000), size_t(TemporaryStreamThreshold),
                              size_t(TemporaryStreamThreshold) + 1}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const std::string value = valueOf(size, 1);
        NewRecord(c, int32_t(size % 100000) + 1);
        WriteBlob(c, 2, value, true);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        StandOnFirst(c);
        EXPECT_TRUE(ReadBlob(c, 2) == value);
        // Two readers at once, one read from the middle.
        TRUVStream* whole = c.OpenBlob(false, 2, BlobModeRead);
        TRUVStream* part = c.OpenBlob(false, 2, BlobModeRead);
        ASSERT_EQ(whole->GetSize(), int64_t(size));
        const size_t from = size / 3;
        part->Seek(int64_t(from), 0);
        std::string tail(size - from, '\0');
        // An empty value gives no bytes to read, so the read is left out and only the size is
        // checked.
        if (!tail.empty()) {
            EXPECT_EQ(part->Read(tail.data(), int32_t(tail.size())), int32_t(tail.size()));
        }
        EXPECT_TRUE(tail == value.substr(from));
        c.CloseBlob(2);
        // The record's value replaced while a reader is open: it still
        // reads the value it opened on.
        const std::string replaced = valueOf(size + 5, 2);
        StandOnFirst(c);
        // Opened before the edit begins, so it has to keep the value as stored then, whatever the
        // writer opened next does to the same field.
        TRUVStream* reader = c.OpenBlob(false, 2, BlobModeRead);
        c.BeginEdit();
        TRUVStream* writer = c.OpenBlob(false, 2, BlobModeReadWrite);
        // A read-write stream opens on the present value. Cutting it to 0 first makes the new
        // bytes the whole value; they are 5 more than before, so the size changes too.
        writer->SetSize(0);
        writer->Write(replaced.data(), int32_t(replaced.size()));
        writer->Modified = 1;
        std::string held(size, '\0');
        reader->SetPosition(0);
        if (!held.empty()) {
            EXPECT_EQ(reader->Read(held.data(), int32_t(held.size())), int32_t(held.size()));
        }
        EXPECT_TRUE(held == value);
        // Ends both streams of the field at once: the reader is just closed, the writer's value
        // goes into the record buffer. The old value was read before this call and the new one is
        // checked after the post.
        c.CloseBlob(2);
        c.PostRecord(false);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        StandOnFirst(c);
        EXPECT_TRUE(ReadBlob(c, 2) == replaced);
        // Emptied for the next size.
        StandOnFirst(c);
        // StandOnFirst takes the first record it meets, so the table must be empty again before
        // the next size adds its own.
        c.DeleteRecord();
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
}

// Owners are the component streams; closing a field through one takes every
// entry of the field out of the list, earlier ones included.
class RecordingOwner : public TRUVBlobStreamOwner {
public:
    // Enters itself as the stream's owner, so that the cursor frees the stream by way of this
    // object. It holds the cursor because its own destruction closes the field there.
    RecordingOwner(TRUVLocalCursor& cursor, TRUVLocalBLOBStream* stream, int& released)
        : cursor_(cursor), stream_(stream), released_(released)
    {
        stream_->Owner = this;
    }
    // Clears the stream's Owner before closing the field. Otherwise the close would call back into
    // an object that is being destroyed.
    ~RecordingOwner() override
    {
        if (stream_ != nullptr) {
            stream_->Owner = nullptr;
            cursor_.CloseBlob(stream_->FieldNo);
        }
    }
    // The cursor's word that the stream is gone. Forgetting the pointer keeps the destructor from
    // closing the field a second time through a freed stream.
    void ReleaseStream() override
    {
        stream_ = nullptr;
        ++released_;
    }

private:
    TRUVLocalCursor& cursor_;
    TRUVLocalBLOBStream* stream_;
    int& released_;
};

TEST_P(LocalCursorSuite, FreeingStreamsThroughTheirOwnersReleasesEachOnce)
{
    TRUVLocalCursor& c = OpenTable("Owners");
    NewRecord(c, 1);
    auto* reader = dynamic_cast<TRUVLocalBLOBStream*>(c.OpenBlob(true, 2, BlobModeRead));
    auto* writer = dynamic_cast<TRUVLocalBLOBStream*>(c.OpenBlob(true, 2, BlobModeWrite));
    int released = 0;
    new RecordingOwner(c, reader, released);  // the cursor frees it: its close takes the writer out too
    auto* writerOwner = new RecordingOwner(c, writer, released);
    writer->Write("owned", 5);
    writer->Modified = 1;
    // Meets the reader first and closes it by deleting its owner. That owner's destructor calls
    // CloseBlob(2), which stores "owned", frees both streams and tells the writer's owner. The
    // reader's owner had taken itself off its stream, so released ends at 1, and the walk must
    // cope with a list that emptied under it.
    c.FreeBlobs(false);
    EXPECT_TRUE(c.OpenBlobs.empty());
    EXPECT_EQ(released, 1);  // the writer's owner was told; it stays its user's to free
    // Its stream was released, so this destructor has nothing to close. Both owners are allocated
    // with new because the cursor deletes one and the test the other.
    delete writerOwner;
    // FreeBlobs itself stores nothing; the value is here because the reader's owner closed the
    // whole field, and closing does store a writer marked as modified.
    EXPECT_EQ(ReadBlob(c, 2), "owned");
    c.CancelRecord(true);
    EXPECT_EQ(c.GetRecordCount(), 0);
}

TEST_F(LocalCursorTest, ALargeValueGoesThroughTheCursorIntoMemoryAndTemporaryTables)
{
    // 2.5 MiB, which at the default block size of 102400 bytes takes 26 blocks, the last one
    // partly filled.
    std::string value(2621440, '\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = char((i * 131 + i / 4096) & 0xFF);
    for (const bool temporary : {false, true}) {
        SCOPED_TRACE(temporary ? "temporary" : "memory");
        TRUVLocalCursor& c = OpenCursor(temporary ? "TEMPORARY_TABLE_55" : "Large", temporary);
        NewRecord(c, 1);
        WriteBlob(c, 2, value, true);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0);
        c.SetToBOF();
        ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
        EXPECT_TRUE(ReadBlob(c, 2) == value);
    }
}

TEST_F(LocalCursorTest, TwoThreadsInsertAndReadOneMemoryTable)
{
    TRUVLocalCursor& first = OpenCursor("Shared");
    TRUVLocalCursor& second = OpenCursor("Shared");
    constexpr int perThread = 400;
    // Each thread uses its own cursor, session and buffer; what they share is the table object
    // behind them. After each insert the thread reads its current record back, which must be its
    // own although the other thread may have inserted in between.
    auto work = [&](TRUVLocalCursor& c, int base) {
        std::vector<uint8_t> buffer(size_t(c.RecordBufferSize));
        c.RecordBuffer = buffer.data();
        for (int i = 0; i < perThread; ++i) {
            NewRecord(c, base + i);
            c.PostRecord(true);
            ASSERT_EQ(c.ErrorCode, 0);
            ASSERT_EQ(c.GetRecord(CursorGetCurrent), CursorRecordOK);
            ASSERT_EQ(IdOf(c), base + i);
            (void)c.GetRecordCount();
        }
        // The buffer belongs to this call and ends with it, so the cursor must not keep pointing
        // at it. The first cursor gets its old buffer back before the final walk.
        c.RecordBuffer = nullptr;
    };
    std::thread a([&] { work(first, 0); });
    std::thread b([&] { work(second, 100000); });
    a.join();
    b.join();
    first.RecordBuffer = buffers[0].data();
    EXPECT_EQ(first.GetRecordCount(), 2 * perThread);
    std::vector<int32_t> seen;
    // Puts the cursor in the order of its one index by ID number. In that order the rows of the
    // two threads come out as two runs, 0 to 399 and 100000 to 100399, however the inserts were
    // mixed.
    first.CurrentIndexID = first.IndexDefs.GetIndexDef(0)->ObjectID;
    first.SetToBOF();
    while (first.GetRecord(CursorGetNext) == CursorRecordOK)
        seen.push_back(IdOf(first));
    std::vector<int32_t> expected;
    for (int i = 0; i < perThread; ++i)
        expected.push_back(i);
    for (int i = 0; i < perThread; ++i)
        expected.push_back(100000 + i);
    EXPECT_EQ(seen, expected);
}


TEST_P(LocalCursorSuite, RecordChangesLeaveTheirResultCodes)
{
    TRUVLocalCursor& c = OpenTable("Codes");
    struct Case {
        const char* label;
        std::function<void()> run;
        int32_t code;
        std::string text;  // the start of ErrorText
    };
    // One record goes through all cases, so their order matters. The refused post leaves the edit
    // open, which is why the delete case cancels it first; the two cases after the delete then act
    // on a record that no longer exists.
    const Case cases[] = {
        {"insert", [&] { NewRecord(c, 1, "one"); c.PostRecord(true); }, 0, ""},
        {"update", [&] {
             StandOnFirst(c);
             c.SetFieldData(1, "uno", c.RecordBuffer);
             c.BeginEdit();
             c.PostRecord(false);
         }, 0, ""},
        {"constraint check fails", [&] {
             StandOnFirst(c);
             c.BeginEdit();
             // The NOT NULL constraint is added after the edit has begun and cleared before the
             // case ends, so the refusal belongs to this one post. DATA is NULL because no case
             // writes it.
             TRUVConstraintDefs& constraints = *c.TableData->ConstraintManager->ConstraintDefs;
             TRUVConstraintDefNotNull* notNull = constraints.AddNotNull();
             notNull->Name = "DATA_SET";
             notNull->References[2] = {"DATA", c.TableFieldDefs.GetFieldDef(2)->ObjectID};
             c.PostRecord(false);
             constraints.Clear();
         }, -8, "Constraint 'DATA_SET' violated. Value in field 'DATA' cannot be null"},
        {"delete", [&] { c.CancelRecord(false); StandOnFirst(c); c.DeleteRecord(); }, 0, ""},
        {"update of a deleted record", [&] { c.PostRecord(false); }, -2, "Error updating record: "},
        {"delete of a deleted record", [&] { c.DeleteRecord(); }, -3, ""},
        {"cancel", [&] { c.CancelRecord(false); }, 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        c.ErrorCode = 12345;
        k.run();
        EXPECT_EQ(c.ErrorCode, k.code) << c.ErrorText;
        EXPECT_EQ(c.ErrorText.substr(0, k.text.size()), k.text);
    }
    // A posted insert leaves the new ID and bookmark flag 3 in the buffer.
    NewRecord(c, 2);
    c.PostRecord(true);
    ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    // The cursor's own position and the ID in the buffer's tail must name the same new record. The
    // count of 1 is this insert alone, as the first record was deleted.
    const uint8_t* tail = c.RecordBuffer + c.RecordDataSize;
    EXPECT_EQ(tail[0] | tail[1] << 8 | tail[2] << 16 | tail[3] << 24, c.CurrentRecordID.PageNo);
    EXPECT_EQ(tail[6], 3);
    EXPECT_EQ(c.GetRecordCount(), 1);
    ASSERT_EQ(c.GetRecord(CursorGetCurrent), CursorRecordOK);
    EXPECT_EQ(IdOf(c), 2);
}

TEST_P(LocalCursorSuite, ALargeValueGoesThroughTheCursor)
{
    std::string value(2621440, '\0');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = char((i * 131 + i / 4096) & 0xFF);
    TRUVLocalCursor& c = OpenTable("Large");
    NewRecord(c, 1);
    WriteBlob(c, 2, value, true);
    c.PostRecord(true);
    ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    c.SetToBOF();
    ASSERT_EQ(c.GetRecord(CursorGetNext), CursorRecordOK);
    EXPECT_TRUE(ReadBlob(c, 2) == value);
}

TEST_P(LocalCursorSuite, IndexOrderAndPositions)
{
    TRUVLocalCursor& c = OpenTable("Ordered");
    // Inserted out of order, so that neither walk could come out sorted just by following the
    // order of insertion.
    for (int32_t id : {5, 3, 9, 1, 7}) {
        NewRecord(c, id);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    c.SetIndexName("BY_ID");
    c.SetToBOF();
    std::vector<int32_t> forward;
    while (c.GetRecord(CursorGetNext) == CursorRecordOK)
        forward.push_back(IdOf(c));
    EXPECT_EQ(forward, (std::vector<int32_t>{1, 3, 5, 7, 9}));
    // Behind the last record, the first step back lands on 9. The forward walk ended there too,
    // but the position is set again so that this half does not depend on it.
    c.SetToEOF();
    std::vector<int32_t> backward;
    while (c.GetRecord(CursorGetPrior) == CursorRecordOK)
        backward.push_back(IdOf(c));
    EXPECT_EQ(backward, (std::vector<int32_t>{9, 7, 5, 3, 1}));
    EXPECT_EQ(c.GetRecordCount(), 5);
}

// Readers of two sessions walk a disk table in index order, each record
// read by its ID, while a third session inserts and commits: every record
// read is whole (its two texts from one insert), in order, and each walk
// sees what the one before it saw.
TEST_F(LocalCursorTest, TwoThreadsReadADiskTableByIDWhileAThirdInserts)
{
    // Declared before the cursors, so it is destroyed after them.
    disktest::DiskFile file;
    std::vector<std::unique_ptr<TRUVLocalCursor>> open;
    std::vector<std::vector<uint8_t>> records, olds;
    const auto cursorOf = [&](TRUVLocalSession& session, bool create) -> TRUVLocalCursor& {
        open.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *open.back();
        cursor.Session = &session;
        cursor.TableName = "Shared";
        if (create)
            CreateIDAndTwoTexts(cursor, {"ID"});
        disktest::OpenWithBuffers(cursor, records.emplace_back(), olds.emplace_back());
        return cursor;
    };
    // Both texts follow from the ID: 3 gives "21" and "21/3". A record put together from two
    // inserts, or read half written, cannot match the pair of its own ID.
    const auto textsOf = [](int32_t id) {
        const std::string a = std::to_string(id * 7);
        return std::pair{a, a + "/" + std::to_string(id)};
    };
    const auto insert = [&](TRUVLocalCursor& c, int32_t id) {
        const auto [a, b] = textsOf(id);
        NewRecord(c, id, a.c_str());
        c.SetFieldData(2, b.c_str(), c.RecordBuffer);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    };
    TRUVLocalCursor& writer = cursorOf(file.Connect(), true);
    // First the 200 even IDs from 0 to 398. The writer thread then adds the odd ones from 1 to 399
    // between them and goes on with the even ones from 400 to 598, so inserts fall both inside and
    // behind what the readers walk over.
    constexpr int32_t Before = 200;
    constexpr int32_t During = 300;
    for (int32_t i = 0; i < Before; ++i)
        insert(writer, 2 * i);
    std::atomic<bool> writing{true};
    // While the writer works, short walks (many of them) of the first
    // records, whose IDs the odd ones inserted go between: the last ID
    // reached never grows. Once it is done, one whole walk.
    const auto read = [&](TRUVLocalCursor& c) {
        c.SetIndexName("BY_ID");
        constexpr int32_t Short = 64;
        // The bound for the short walks. With the even IDs alone, 64 records reach 126; with all
        // the odd ones in between they reach 63. A walk that gets farther than the one before it
        // has lost a record that was already seen.
        int32_t reached = INT32_MAX;
        for (bool last = false; !last;) {
            // Read before the walk starts. Once it says the writer is done, all 500 records are
            // committed, so this last walk must find each of them.
            last = !writing.load();
            c.SetToBOF();
            int32_t count = 0;
            int32_t previous = -1;
            // The count is tested before the read, so a short walk stops after 64 records without
            // stepping on to another.
            while ((last || count < Short) && c.GetRecord(CursorGetNext) == CursorRecordOK) {
                const int32_t id = IdOf(c);
                ASSERT_GT(id, previous);
                previous = id;
                char a[16] = {};
                char b[32] = {};
                c.GetFieldData(1, a, c.RecordBuffer);
                c.GetFieldData(2, b, c.RecordBuffer);
                ASSERT_EQ(std::pair(std::string(a), std::string(b)), textsOf(id));
                ++count;
            }
            // The walk also ends when GetRecord fails, so the code is checked to tell an error
            // from the end.
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
            if (last) {
                EXPECT_EQ(count, Before + During);
            } else {
                ASSERT_EQ(count, Short);
                ASSERT_LE(previous, reached);
                reached = previous;
            }
        }
    };
    TRUVLocalCursor& first = cursorOf(file.Connect(), false);
    TRUVLocalCursor& second = cursorOf(file.Connect(), false);
    std::thread a([&] { read(first); });
    std::thread b([&] { read(second); });
    std::thread w([&] {
        for (int32_t i = 0; i < During; ++i)
            insert(writer, i < Before ? 2 * i + 1 : 2 * i);
        writing = false;
    });
    w.join();
    a.join();
    b.join();
    for (auto& c : open)
        c->Close();
}

// A reader that names the fields it looks at (ReadFields) gets the texts
// it left out as NULL in an index's order too, as long as the fields it
// names hold the index's key: the step to the next record is found from
// that key. When they do not, every field is read, and the order stays right.
TEST_F(LocalCursorTest, AReaderOfSomeFieldsGetsTheOthersOnlyWhereTheIndexOrderNeedsThem)
{
    disktest::DiskFile file;
    std::vector<uint8_t> record, old;
    TRUVLocalCursor c;
    c.Session = &file.Connect();
    c.TableName = "Some";
    CreateIDAndTwoTexts(c, {"ID", "A"});
    disktest::OpenWithBuffers(c, record, old);
    constexpr int32_t Count = 300;
    // Gives each ID below 1000 a different text, because 7919 shares no factor with 1000: 1
    // becomes a919, 2 becomes a838. The three fixed digits make text order the same as number
    // order, and it is far from the order of the IDs.
    const auto aOf = [](int32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "a%03d", (id * 7919) % 1000);
        return std::string(text);
    };
    const auto bOf = [](int32_t id) { return "b/" + std::to_string(id); };
    // Inserted from the highest ID down, so the natural order is the reverse of BY_ID and cannot
    // pass for it.
    for (int32_t id = Count - 1; id >= 0; --id) {
        NewRecord(c, id, aOf(id).c_str());
        c.SetFieldData(2, bOf(id).c_str(), c.RecordBuffer);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    // The IDs sorted by their text A: byA[n] is the ID expected at place n of a walk in BY_A
    // order.
    std::vector<int32_t> byA(Count);
    for (int32_t id = 0; id < Count; ++id)
        byA[size_t(id)] = id;
    std::sort(byA.begin(), byA.end(), [&](int32_t x, int32_t y) { return aOf(x) < aOf(y); });

    struct Case {
        const char* index;
        // One entry per field number (ID, A, B), shorter lists leaving the rest out. aRead and
        // bRead say which texts must arrive, which is more than was asked for when the index's key
        // is not among the fields named.
        std::vector<bool> read;  // empty: no ReadFields
        bool aRead, bRead;
    };
    const Case cases[] = {
        {"BY_ID", {true, false, true}, false, true},
        {"BY_ID", {true, true, false}, true, false},
        {"BY_ID", {true}, false, false},              // texts past the end are left out
        {"BY_ID", {false, false, true}, true, true},  // the key left out: all read
        {"BY_A", {true, false, true}, true, true},    // the key left out: all read
        {"BY_A", {true, true, false}, true, false},
        {"BY_A", {}, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.index << " reading " << ::testing::PrintToString(k.read));
        // The cursor is given the address of the case's list, not a copy made here, so the list
        // must outlive the walk; the array of cases does.
        c.ReadFields = k.read.empty() ? nullptr : &k.read;
        c.SetIndexName(k.index);
        c.SetToBOF();
        int32_t n = 0;
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            // Comes before n is used to look into byA, so a walk that returns too many records
            // fails here and does not read past the end.
            ASSERT_LT(n, Count);
            const int32_t id = IdOf(c);
            ASSERT_EQ(id, std::string(k.index) == "BY_ID" ? n : byA[size_t(n)]);
            char a[16] = {};
            char b[32] = {};
            // GetFieldData answers false for a NULL field, which is how a text that was left out
            // shows itself.
            ASSERT_EQ(c.GetFieldData(1, a, c.RecordBuffer), k.aRead);
            ASSERT_EQ(c.GetFieldData(2, b, c.RecordBuffer), k.bRead);
            if (k.aRead) {
                ASSERT_EQ(std::string(a), aOf(id));
            }
            if (k.bRead) {
                ASSERT_EQ(std::string(b), bOf(id));
            }
            ++n;
        }
        EXPECT_EQ(n, Count);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        // Back again from the end, in the same order turned round.
        c.SetToEOF();
        // Counts n down from 300, so the same expected places are checked in reverse, and 0 at the
        // end means every record was met again.
        while (c.GetRecord(CursorGetPrior) == CursorRecordOK) {
            --n;
            ASSERT_EQ(IdOf(c), std::string(k.index) == "BY_ID" ? n : byA[size_t(n)]);
        }
        EXPECT_EQ(n, 0);
    }
    // A lookup by ID that reads the fields SELECT B ... WHERE ID = ? needs.
    const std::vector<bool> idAndB = {true, false, true};
    c.ReadFields = &idAndB;
    c.SetIndexName("BY_ID");
    std::vector<uint8_t> key(size_t(c.KeyBufferSize), 0);
    for (const int32_t id : {0, 151, Count - 1}) {
        // A search key is built in the record's own format: the buffer is initialised, ID is set
        // in it like in a record, and the field count says that one field takes part. SeekKey
        // moves without reading, so GetRecord has to fetch the record afterwards.
        c.InitKeyBuffer(key.data());
        c.SetFieldData(0, &id, key.data());
        c.SearchKeyBuffer = key.data();
        c.SearchKeyFieldCount = 1;
        ASSERT_TRUE(c.SeekKey(sctEqual));
        // The seek is over, and the cursor should not go on holding a pointer to this local
        // buffer. ReadFields is taken back at the end for the same reason.
        c.SearchKeyBuffer = nullptr;
        ASSERT_EQ(c.GetRecord(CursorGetCurrent), CursorRecordOK);
        char a[16] = {};
        char b[32] = {};
        EXPECT_EQ(IdOf(c), id);
        EXPECT_FALSE(c.GetFieldData(1, a, c.RecordBuffer));
        ASSERT_TRUE(c.GetFieldData(2, b, c.RecordBuffer));
        EXPECT_EQ(std::string(b), bOf(id));
    }
    c.ReadFields = nullptr;
    c.Close();
}

// A reader of some fields by ID sees what another session committed at
// its next read: a changed text it asks for, and records added past the
// last ID (which go to a leaf of their own once the last one is full).
TEST_F(LocalCursorTest, AReaderOfSomeFieldsByIDSeesAnotherSessionsCommitsAtItsNextRead)
{
    disktest::DiskFile file;
    std::vector<uint8_t> record, old, readRecord, readOld;
    TRUVLocalCursor writer;
    writer.Session = &file.Connect();
    writer.TableName = "Shared";
    CreateIDAndTwoTexts(writer, {"ID"});
    disktest::OpenWithBuffers(writer, record, old);
    const auto insert = [&](int32_t id) {
        NewRecord(writer, id, "a");
        writer.SetFieldData(2, ("b/" + std::to_string(id)).c_str(), writer.RecordBuffer);
        writer.PostRecord(true);
        ASSERT_EQ(writer.ErrorCode, 0) << writer.ErrorText;
    };
    for (int32_t id = 0; id < 400; ++id)
        insert(id);
    TRUVLocalCursor reader;
    // A session of its own on the same file, so what the writer commits reaches this cursor
    // through the file and not through a shared session.
    reader.Session = &file.Connect();
    reader.TableName = "Shared";
    disktest::OpenWithBuffers(reader, readRecord, readOld);
    const std::vector<bool> idAndB = {true, false, true};
    reader.ReadFields = &idAndB;
    std::vector<uint8_t> key(size_t(reader.KeyBufferSize), 0);
    // B of the record of id as the reader finds it ("" when there is none).
    const auto readB = [&](TRUVLocalCursor& c, int32_t id) {
        c.SetIndexName("BY_ID");
        c.InitKeyBuffer(key.data());
        c.SetFieldData(0, &id, key.data());
        c.SearchKeyBuffer = key.data();
        c.SearchKeyFieldCount = 1;
        const bool found = c.SeekKey(sctEqual) && c.GetRecord(CursorGetCurrent) == CursorRecordOK;
        c.SearchKeyBuffer = nullptr;
        char b[32] = {};
        if (!found || IdOf(c) != id || !c.GetFieldData(2, b, c.RecordBuffer))
            return std::string();
        return std::string(b);
    };
    EXPECT_EQ(readB(reader, 123), "b/123");
    // The writer changes B of 123 (autocommit): the reader's next read has it.
    ASSERT_EQ(readB(writer, 123), "b/123");
    // Puts the record's ID into the buffer's tail, four bytes of page and two of item, and then
    // copies the record as the old one, before B changes.
    StoreInt32LE(writer.RecordBuffer + writer.RecordDataSize, writer.CurrentRecordID.PageNo);
    StoreUInt16LE(writer.RecordBuffer + writer.RecordDataSize + 4, writer.CurrentRecordID.PageItemNo);
    std::copy(writer.RecordBuffer, writer.RecordBuffer + writer.RecordBufferSize, writer.OldRecordBuffer);
    writer.BeginEdit();
    writer.SetFieldData(2, "changed", writer.RecordBuffer);
    writer.PostRecord(false);
    ASSERT_EQ(writer.ErrorCode, 0) << writer.ErrorText;
    EXPECT_EQ(readB(reader, 123), "changed");
    // Past the last ID: more than a leaf's worth of new records, each found
    // by the reader once it is in.
    for (int32_t id = 400; id < 1200; ++id) {
        // Looked for before the insert, so the reader has just read the end of the index without
        // this ID. Finding it right after the insert shows that the reader does not answer from
        // what it read before.
        ASSERT_EQ(readB(reader, id), "");
        insert(id);
        ASSERT_EQ(readB(reader, id), "b/" + std::to_string(id));
    }
    // Every seventh ID across the old and the new records, to see that the earlier ones are still
    // found after the index has grown.
    for (int32_t id = 0; id < 1200; id += 7)
        ASSERT_EQ(readB(reader, id), id == 123 ? "changed" : "b/" + std::to_string(id));
    reader.ReadFields = nullptr;
    reader.Close();
    writer.Close();
}

// One memory run, and the disk runs pair no encryption and AES-256 each with shared and exclusive
// access. The last argument turns the name field into the test's ending, such as
// Tables/LocalCursorSuite.IndexOrderAndPositions/Memory.
INSTANTIATE_TEST_SUITE_P(Tables, LocalCursorSuite,
                         ::testing::Values(CursorEngine{"Memory", false, craNone, false},
                                           CursorEngine{"DiskPlainShared", true, craNone, false},
                                           CursorEngine{"DiskPlainExclusive", true, craNone, true},
                                           CursorEngine{"DiskAes256Shared", true, craRijndael_256, false},
                                           CursorEngine{"DiskAes256Exclusive", true, craRijndael_256, true}),
                         [](const ::testing::TestParamInfo<CursorEngine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruv
