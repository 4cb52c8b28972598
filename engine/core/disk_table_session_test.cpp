// Disk tables through the in-process session and cursor only: a table of
// every kind of column with its indexes and constraints filled in a
// transaction and outside one, changed, and read back after the file was
// closed and opened again against a model; the table's page maps read by an
// independent Python reader; and two processes sharing one file.
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/disk_table.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/local_cursor.h"
#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace ruv {
namespace {

using disktest::Channel;
using disktest::DiskFile;

constexpr int32_t TransactionRows = 10000;
constexpr int32_t AutocommitRows = 1000;

constexpr int32_t FieldID = 0, FieldN = 1, FieldName = 2, FieldDate = 3, FieldBlob = 4;

// ID autoincrement (PRIMARY KEY), N integer (UNIQUE), NAME wide text whose
// index ignores case, D date, B BLOB; an index on each of the first four
// and one on NAME and D.
struct Definitions {
    Definitions()
    {
        const auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        };
        add("ID", AdvancedType::AutoInc, 0);
        add("N", AdvancedType::Integer, 0);
        add("NAME", AdvancedType::WideVarchar, 24);
        add("D", AdvancedType::Date, 0);
        add("B", AdvancedType::BLOB, 0);
        const auto index = [&](const char* name, std::vector<const char*> columns, bool primary, bool unique) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->Primary = primary;
            def->Unique = unique;
            def->SetColumnCount(int32_t(columns.size()));
            for (size_t i = 0; i < columns.size(); ++i) {
                def->GetColumn(int32_t(i)).FieldName = columns[i];
                def->GetColumn(int32_t(i)).CaseInsensitive = std::string(columns[i]) == "NAME";
            }
        };
        index("PK_T", {"ID"}, true, false);
        index("UQ_N", {"N"}, false, true);
        index("BY_NAME", {"NAME"}, false, false);
        index("BY_D", {"D"}, false, false);
        index("BY_NAME_D", {"NAME", "D"}, false, false);
        AddIndexConstraint(constraints, *indexes.GetIndexDef(0));
        AddIndexConstraint(constraints, *indexes.GetIndexDef(1));
    }
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
};

struct Row {
    int32_t n = 0;
    std::string name;
    int32_t date = 0;
    std::string blob;  // empty: null
};

// The other process's own session on the file and a cursor on table T.
struct OtherProcessCursor {
    explicit OtherProcessCursor(DiskFile& file)
    {
        file.Configure(session, false);
        session.SetConnected(true);
        DiskFile::Pages(session).SyncCommits = false;
        c.Session = &session;
        c.TableName = "T";
        c.Open(nullptr, nullptr, nullptr);
        c.InitFieldDefs();
        buffer.resize(size_t(c.RecordBufferSize));
        old.resize(size_t(c.RecordBufferSize));
        c.RecordBuffer = buffer.data();
        c.OldRecordBuffer = old.data();
    }
    TRUVLocalSession session;
    TRUVLocalCursor c;
    std::vector<uint8_t> buffer, old;
};

// A failing test still ends the other process before the file goes.
struct ReapChild {
    pid_t child;
    ~ReapChild()
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
};

// Forks the other process: sessions of its own on the file; each step
// waits for the test's go, runs, and reports back '+'. Any failure ends it
// with '!'; 'q' ends it. The caller takes the parent's side of the channel.
pid_t StartOtherProcess(DiskFile& file, Channel& channel,
                        const std::function<void(OtherProcessCursor&, char)>& runStep)
{
    // Writers of the two processes take turns on the table's write lock:
    // they wait for each other rather than give up.
    file.RetryCount = 400;
    file.Delay = 5;
    const pid_t child = fork();
    if (child != 0)
        return child;
    alarm(60);
    channel.ChildSide();
    try {
        OtherProcessCursor other(file);
        for (char step = channel.Receive(); step != 'q' && step != '?'; step = channel.Receive()) {
            runStep(other, step);
            channel.Send('+');
        }
    } catch (const std::exception& e) {
        fprintf(stderr, "the other process failed: %s\n", e.what());
        channel.Send('!');
        _exit(1);
    }
    _exit(0);
}

class DiskTableSessionTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CloseCursors();
        file.DisconnectAll();
    }
    void CloseCursors()
    {
        for (auto& c : cursors)
            c->Close();
        cursors.clear();
    }

    TRUVLocalCursor& Open(TRUVLocalSession& session, bool create = false)
    {
        cursors.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& c = *cursors.back();
        c.Session = &session;
        c.TableName = "T";
        if (create) {
            Definitions definitions;
            c.CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
        }
        c.Open(nullptr, nullptr, nullptr);
        c.InitFieldDefs();
        buffers.emplace_back(size_t(c.RecordBufferSize), 0);
        olds.emplace_back(size_t(c.RecordBufferSize), 0);
        c.RecordBuffer = buffers.back().data();
        c.OldRecordBuffer = olds.back().data();
        return c;
    }

    static void SetText(TRUVLocalCursor& c, const std::string& text)
    {
        const std::u16string wide(text.begin(), text.end());
        c.SetFieldData(FieldName, wide.c_str(), c.RecordBuffer);
    }
    static std::string Text(TRUVLocalCursor& c)
    {
        const uint8_t* slot = nullptr;
        if (!c.GetFieldData(FieldName, &slot, c.RecordBuffer))
            return {};
        std::string text;
        for (int32_t at = 0; at < 24 && LoadUInt16LE(slot + 2 * at) != 0; ++at)
            text.push_back(char(LoadUInt16LE(slot + 2 * at)));
        return text;
    }
    static int32_t Int(TRUVLocalCursor& c, int32_t field)
    {
        int32_t value = 0;
        c.GetFieldData(field, &value, c.RecordBuffer);
        return value;
    }
    static void WriteBlob(TRUVLocalCursor& c, const std::string& value, bool newRecord)
    {
        TRUVStream* stream = c.OpenBlob(newRecord, FieldBlob, BlobModeWrite);
        if (!value.empty()) {
            ASSERT_EQ(stream->Write(value.data(), int32_t(value.size())), int32_t(value.size()));
        }
        stream->Modified = 1;
        c.CloseBlob(FieldBlob);
    }
    static std::string ReadBlob(TRUVLocalCursor& c)
    {
        TRUVStream* stream = c.OpenBlob(false, FieldBlob, BlobModeRead);
        std::string value(size_t(stream->GetSize()), '\0');
        if (!value.empty()) {
            EXPECT_EQ(stream->Read(value.data(), int32_t(value.size())), int32_t(value.size()));
        }
        c.CloseBlob(FieldBlob);
        return value;
    }
    // Marks the buffer with the record it holds, as the dataset does.
    static void Mark(TRUVLocalCursor& c)
    {
        StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
        StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
        std::copy(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, c.OldRecordBuffer);
    }

    // The N of every record through the index, in its order; sorted for
    // natural order ("") or when sorted.
    static std::vector<int32_t> Ns(TRUVLocalCursor& c, const char* index, bool sorted)
    {
        std::vector<int32_t> ns;
        c.SetIndexName(index);
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            ns.push_back(Int(c, FieldN));
        if (sorted || *index == '\0')
            std::sort(ns.begin(), ns.end());
        return ns;
    }

    // Reads the record whose N is n (natural order), marked for an edit.
    static bool StandOnN(TRUVLocalCursor& c, int32_t n)
    {
        c.SetIndexName("");
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            if (Int(c, FieldN) == n) {
                Mark(c);
                return true;
            }
        return false;
    }

    // Inserts the row; returns its ID.
    static int32_t Insert(TRUVLocalCursor& c, const Row& row)
    {
        std::fill(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, 0);
        c.InitRecord(c.RecordBuffer, true);
        c.SetFieldData(FieldN, &row.n, c.RecordBuffer);
        SetText(c, row.name);
        c.SetFieldData(FieldDate, &row.date, c.RecordBuffer);
        if (!row.blob.empty())
            WriteBlob(c, row.blob, true);
        c.PostRecord(true);
        EXPECT_EQ(c.ErrorCode, 0) << c.ErrorText;
        return Int(c, FieldID);
    }

    // Where every record is, by ID.
    static std::map<int32_t, TRUVRecordID> Places(TRUVLocalCursor& c)
    {
        std::map<int32_t, TRUVRecordID> places;
        c.SetIndexName("");
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            places[Int(c, FieldID)] = c.CurrentRecordID;
        return places;
    }
    // Reads the record into the cursor's buffer, marked for an edit.
    static bool StandOn(TRUVLocalCursor& c, const TRUVRecordID& place)
    {
        c.CurrentRecordID = place;
        c.Bof = c.Eof = false;
        if (c.GetRecord(CursorGetCurrent) != CursorRecordOK)
            return false;
        Mark(c);
        return true;
    }

    // Every record against the model, then every index order.
    void ExpectTableIs(TRUVLocalCursor& c, const std::map<int32_t, Row>& model)
    {
        ASSERT_EQ(c.GetRecordCount(), int64_t(model.size()));
        c.SetIndexName("");
        c.SetToBOF();
        std::set<int32_t> seen;
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            const int32_t id = Int(c, FieldID);
            const auto at = model.find(id);
            ASSERT_NE(at, model.end()) << "record " << id << " is not in the model";
            seen.insert(id);
            ASSERT_EQ(Int(c, FieldN), at->second.n) << id;
            ASSERT_EQ(Text(c), at->second.name) << id;
            ASSERT_EQ(Int(c, FieldDate), at->second.date) << id;
            ASSERT_EQ(ReadBlob(c), at->second.blob) << id;
        }
        ASSERT_EQ(seen.size(), model.size());
        const auto readIndex = [&](const char* index, auto key) {
            c.SetIndexName(index);
            c.SetToBOF();
            std::vector<decltype(key(c))> keys;
            while (c.GetRecord(CursorGetNext) == CursorRecordOK)
                keys.push_back(key(c));
            return keys;
        };
        const auto upper = [](std::string text) {
            for (char& ch : text)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
            return text;
        };
        std::vector<int32_t> ids, ns, dates;
        std::vector<std::string> names;
        std::vector<std::pair<std::string, int32_t>> pairs;
        for (const auto& [id, row] : model) {
            ids.push_back(id);
            ns.push_back(row.n);
            dates.push_back(row.date);
            names.push_back(upper(row.name));
            pairs.emplace_back(upper(row.name), row.date);
        }
        std::sort(ns.begin(), ns.end());
        std::sort(dates.begin(), dates.end());
        std::sort(names.begin(), names.end());
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(readIndex("PK_T", [](TRUVLocalCursor& k) { return Int(k, FieldID); }), ids);
        EXPECT_EQ(readIndex("UQ_N", [](TRUVLocalCursor& k) { return Int(k, FieldN); }), ns);
        EXPECT_EQ(readIndex("BY_D", [](TRUVLocalCursor& k) { return Int(k, FieldDate); }), dates);
        EXPECT_EQ(readIndex("BY_NAME", [&](TRUVLocalCursor& k) { return upper(Text(k)); }), names);
        EXPECT_EQ(readIndex("BY_NAME_D",
                            [&](TRUVLocalCursor& k) { return std::make_pair(upper(Text(k)), Int(k, FieldDate)); }),
                  pairs);
    }

    DiskFile file;
    std::vector<std::unique_ptr<TRUVLocalCursor>> cursors;
    std::vector<std::vector<uint8_t>> buffers, olds;
};

Row RandomRow(std::mt19937& random, int32_t n)
{
    static const char* const words[] = {"alpha", "Beta", "GAMMA", "delta", "Alpha", "beta", "omega", "Zeta"};
    Row row;
    row.n = n;
    row.name = std::string(words[random() % 8]) + std::to_string(random() % 50);
    row.date = 40000 + int32_t(random() % 400);
    if (random() % 10 == 0)
        row.blob = std::string(size_t(1 + random() % 20000), char('a' + random() % 26));
    return row;
}

TEST_F(DiskTableSessionTest, AFileOfEveryColumnKindReadsBackAsTheModelSays)
{
    std::mt19937 random(84);
    std::map<int32_t, Row> model;
    int32_t lastID = 0;
    {
        TRUVLocalSession& session = file.Connect();
        TRUVLocalCursor& c = Open(session, true);
        session.StartTransaction();
        for (int32_t i = 0; i < TransactionRows; ++i) {
            const Row row = RandomRow(random, i * 3);
            lastID = Insert(c, row);
            model[lastID] = row;
        }
        session.Commit(true);
        for (int32_t i = 0; i < AutocommitRows; ++i) {
            const Row row = RandomRow(random, 100000 + i);
            lastID = Insert(c, row);
            model[lastID] = row;
        }
        // A duplicate N is refused and leaves nothing behind.
        Row duplicate = RandomRow(random, 3);
        std::fill(c.RecordBuffer, c.RecordBuffer + c.RecordBufferSize, 0);
        c.InitRecord(c.RecordBuffer, true);
        c.SetFieldData(FieldN, &duplicate.n, c.RecordBuffer);
        c.PostRecord(true);
        EXPECT_EQ(c.ErrorCode, -8);
        lastID = Int(c, FieldID);  // the value was drawn all the same
        // Updates, BLOBs replaced and cleared, deletes.
        std::vector<int32_t> ids;
        for (const auto& [id, row] : model)
            ids.push_back(id);
        std::shuffle(ids.begin(), ids.end(), random);
        const std::map<int32_t, TRUVRecordID> places = Places(c);
        for (size_t k = 0; k < 600; ++k) {
            const int32_t id = ids[k];
            ASSERT_TRUE(StandOn(c, places.at(id)));
            Row& row = model[id];
            c.BeginEdit();
            if (k % 3 == 0) {
                row.name = "Renamed" + std::to_string(k % 7);
                SetText(c, row.name);
                row.n = 500000 + int32_t(k);
                c.SetFieldData(FieldN, &row.n, c.RecordBuffer);
            } else if (k % 3 == 1) {
                row.blob = std::string(size_t(100 + k * 13), char('A' + k % 26));
                WriteBlob(c, row.blob, false);
            } else {
                row.blob.clear();
                WriteBlob(c, "", false);
            }
            c.PostRecord(false);
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        }
        for (size_t k = 600; k < 1100; ++k) {
            ASSERT_TRUE(StandOn(c, places.at(ids[k])));
            c.DeleteRecord();
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
            model.erase(ids[k]);
        }
        ExpectTableIs(c, model);
    }
    CloseCursors();
    file.DisconnectAll();
    TRUVLocalSession& session = file.Connect();
    TRUVLocalCursor& c = Open(session);
    ExpectTableIs(c, model);
    const int32_t next = Insert(c, RandomRow(random, 900000));
    EXPECT_EQ(next, lastID + 1);
}

// ----- two processes -----

TEST_F(DiskTableSessionTest, TwoProcessesShareAFile)
{
    {
        TRUVLocalSession& creator = file.Connect();
        Open(creator, true);
        CloseCursors();
        file.DisconnectAll();
    }
    Channel channel;
    const pid_t child = StartOtherProcess(file, channel, [&](OtherProcessCursor& other, char step) {
        TRUVLocalSession& session = other.session;
        TRUVLocalCursor& c = other.c;
        const auto insert = [&](int32_t n) {
            Row row;
            row.n = n;
            row.name = "child" + std::to_string(n);
            row.date = 40000 + n % 50;
            Insert(c, row);
            if (c.ErrorCode != 0)
                throw std::runtime_error(c.ErrorText);
        };
        const auto standOnN = [&](int32_t n) {
            if (!StandOnN(c, n))
                throw std::runtime_error("no record " + std::to_string(n));
        };
        switch (step) {
        case '1':  // autocommitted inserts
            for (int32_t n = 100; n < 110; ++n)
                insert(n);
            break;
        case '2':  // inserts of a transaction not yet committed
            session.StartTransaction();
            for (int32_t n = 110; n < 115; ++n)
                insert(n);
            break;
        case '3':
            session.Commit(true);
            break;
        case '4':  // an edit under way
            standOnN(100);
            c.BeginEdit();
            break;
        case '5': {
            const int32_t n = 150;
            c.SetFieldData(FieldN, &n, c.RecordBuffer);
            c.PostRecord(false);
            if (c.ErrorCode != 0)
                throw std::runtime_error(c.ErrorText);
            break;
        }
        case '6':  // what this process sees of the other's changes
            channel.SendInt(int32_t(c.GetRecordCount()));
            break;
        case '7':  // at the same time as the other process
            for (int32_t n = 1000; n < 1100; ++n)
                insert(n);
            channel.SendInt(int32_t(c.GetRecordCount()));
            break;
        case '8':  // holds a transaction and a record, then is killed
            session.StartTransaction();
            insert(120);
            standOnN(101);
            c.BeginEdit();
            break;
        default:
            break;
        }
    });
    ASSERT_GE(child, 0);
    channel.ParentSide();
    ReapChild reap{child};
    TRUVLocalSession& session = file.Connect();
    TRUVLocalCursor& c = Open(session);
    const auto step = [&](char go) {
        channel.Send(go);
        return channel.Receive() == '+';
    };
    const auto values = [&] {
        std::vector<int32_t> ns;
        c.SetIndexName("UQ_N");
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            ns.push_back(Int(c, FieldN));
        return ns;
    };
    const auto range = [](int32_t from, int32_t to) {
        std::vector<int32_t> ns;
        for (int32_t n = from; n < to; ++n)
            ns.push_back(n);
        return ns;
    };
    ASSERT_TRUE(step('1'));
    EXPECT_EQ(c.GetRecordCount(), 10);
    EXPECT_EQ(values(), range(100, 110));
    ASSERT_TRUE(step('2'));
    EXPECT_EQ(c.GetRecordCount(), 10);  // never an uncommitted change
    EXPECT_EQ(values(), range(100, 110));
    ASSERT_TRUE(step('3'));
    EXPECT_EQ(c.GetRecordCount(), 15);
    EXPECT_EQ(values(), range(100, 115));
    // A record being edited there refuses an edit here until it is posted.
    ASSERT_TRUE(step('4'));
    const auto standOnN = [&](int32_t n) { return StandOnN(c, n); };
    ASSERT_TRUE(standOnN(100));
    try {
        c.BeginEdit();
        ADD_FAILURE() << "edit of a record the other process edits";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), DiskRecordLockedError);
    }
    ASSERT_TRUE(step('5'));
    ASSERT_TRUE(standOnN(150));
    c.BeginEdit();
    c.CancelRecord(false);
    // Changes made here are seen there.
    for (int32_t n = 200; n < 205; ++n) {
        Row row;
        row.n = n;
        row.name = "parent";
        Insert(c, row);
    }
    channel.Send('6');
    EXPECT_EQ(channel.ReceiveInt(), 20);
    ASSERT_EQ(channel.Receive(), '+');
    // Both at the same time.
    channel.Send('7');
    for (int32_t n = 2000; n < 2100; ++n) {
        Row row;
        row.n = n;
        row.name = "parent";
        Insert(c, row);
    }
    const int32_t childCount = channel.ReceiveInt();
    ASSERT_EQ(channel.Receive(), '+');
    EXPECT_GE(childCount, 120);
    EXPECT_EQ(c.GetRecordCount(), 220);
    std::vector<int32_t> expected = range(101, 115);
    expected.push_back(150);
    for (int32_t n : range(200, 205))
        expected.push_back(n);
    for (int32_t n : range(1000, 1100))
        expected.push_back(n);
    for (int32_t n : range(2000, 2100))
        expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values(), expected);
    // Locks of a process that is killed come free; its transaction never was.
    ASSERT_TRUE(step('8'));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    reap.child = 0;
    ASSERT_TRUE(standOnN(101));
    c.BeginEdit();
    const int32_t n = 151;
    c.SetFieldData(FieldN, &n, c.RecordBuffer);
    c.PostRecord(false);
    EXPECT_EQ(c.ErrorCode, 0) << c.ErrorText;
    EXPECT_EQ(c.GetRecordCount(), 220);
    expected.erase(std::find(expected.begin(), expected.end(), 101));
    expected.insert(std::upper_bound(expected.begin(), expected.end(), 151), 151);
    EXPECT_EQ(values(), expected);
}

// A cursor reading through an index goes on from the record it stands on.
// Between two of its steps the tree changes under it: edits of its own
// session (another cursor), an edit cancelled by a rollback, another
// session's commit, and another process's commit. Every step still lands
// on the neighbour the index has at that moment.
TEST_F(DiskTableSessionTest, IndexStepsFollowEditsMadeBetweenThem)
{
    {
        TRUVLocalSession& creator = file.Connect();
        TRUVLocalCursor& c = Open(creator, true);
        for (int32_t n = 10; n <= 400; n += 10) {
            Row row;
            row.n = n;
            row.name = "r" + std::to_string(n);
            Insert(c, row);
        }
        CloseCursors();
        file.DisconnectAll();
    }
    Channel channel;
    const pid_t child = StartOtherProcess(file, channel, [&](OtherProcessCursor& other, char step) {
        TRUVLocalCursor& c = other.c;
        if (step == '1') {  // the neighbour goes, a new one comes, and enough keys to split leaves
            if (!StandOnN(c, 210))
                throw std::runtime_error("no record 210");
            c.DeleteRecord();
            for (int32_t k = 0; k < 300; ++k) {
                Row row;
                // 201 .. 209 and 211 .. 219 right after the reader.
                row.n = k < 9 ? 201 + k : k < 18 ? 202 + k : 2450 + k;
                row.name = "child";
                Insert(c, row);
                if (c.ErrorCode != 0)
                    throw std::runtime_error(std::to_string(row.n) + ": " + c.ErrorText);
            }
        }
    });
    ASSERT_GE(child, 0);
    channel.ParentSide();
    ReapChild reap{child};

    TRUVLocalSession& session = file.Connect();
    TRUVLocalSession& other = file.Connect();
    TRUVLocalCursor& reader = Open(session);
    TRUVLocalCursor& writer = Open(session);
    TRUVLocalCursor& stranger = Open(other);
    reader.SetIndexName("UQ_N");
    reader.SetToBOF();
    const auto next = [&](uint8_t mode = CursorGetNext) {
        return reader.GetRecord(mode) == CursorRecordOK ? Int(reader, FieldN) : -1;
    };
    const auto insert = [&](TRUVLocalCursor& c, int32_t n) {
        Row row;
        row.n = n;
        row.name = "x";
        Insert(c, row);
    };
    EXPECT_EQ(next(), 10);
    EXPECT_EQ(next(), 20);
    EXPECT_EQ(next(), 30);
    EXPECT_EQ(next(CursorGetPrior), 20);
    EXPECT_EQ(next(), 30);
    // Own session: a new neighbour, and the next one deleted.
    insert(writer, 35);
    ASSERT_TRUE(StandOnN(writer, 40));
    writer.DeleteRecord();
    EXPECT_EQ(next(), 35);
    EXPECT_EQ(next(), 50);
    // Many keys at once: leaves split under the reader.
    for (int32_t n = 1000; n < 1300; ++n)
        insert(writer, n);
    for (int32_t n = 51; n < 60; ++n)
        insert(writer, n);
    EXPECT_EQ(next(), 51);
    EXPECT_EQ(next(CursorGetPrior), 50);
    EXPECT_EQ(next(), 51);
    // A deletion of the own transaction, seen until the rollback.
    for (int32_t n = 52; n < 60; ++n)
        EXPECT_EQ(next(), n);
    session.StartTransaction();
    ASSERT_TRUE(StandOnN(writer, 70));
    writer.DeleteRecord();
    EXPECT_EQ(next(), 60);
    EXPECT_EQ(next(), 80);
    // The rollback puts the reader back where the transaction found it.
    session.Rollback();
    EXPECT_EQ(next(), 60);
    EXPECT_EQ(next(), 70);
    EXPECT_EQ(next(), 80);
    // Another session of this process: nothing while it is uncommitted, its
    // rows once it commits.
    other.StartTransaction();
    insert(stranger, 85);
    insert(stranger, 95);
    EXPECT_EQ(next(), 90);
    EXPECT_EQ(next(CursorGetPrior), 80);
    other.Commit(true);
    EXPECT_EQ(next(), 85);
    EXPECT_EQ(next(), 90);
    EXPECT_EQ(next(), 95);
    // Another process deletes the neighbour and adds records right after
    // the reader, splitting leaves.
    for (int32_t n = 100; n <= 200; n += 10)
        EXPECT_EQ(next(), n);
    channel.Send('1');
    ASSERT_EQ(channel.Receive(), '+');
    for (int32_t n = 201; n < 220; ++n)
        if (n != 210) {
            ASSERT_EQ(next(), n);
        }
    EXPECT_EQ(next(), 220);
    EXPECT_EQ(next(CursorGetPrior), 219);
    EXPECT_EQ(next(), 220);
    channel.Send('q');
    waitpid(child, nullptr, 0);
    reap.child = 0;
}

// A reader whose buffer holds some other bytes at each step (a dataset reads
// every record into the next of its buffers): each step still goes on from
// the record the cursor stands on, also after the record's other fields, its
// key or its existence changed in between.
TEST_F(DiskTableSessionTest, IndexStepsIntoAnotherBufferGoOnFromTheCurrentRecord)
{
    TRUVLocalSession& session = file.Connect();
    TRUVLocalCursor& writer = Open(session, true);
    for (int32_t n = 10; n <= 300; n += 10) {
        Row row;
        row.n = n;
        row.name = "r" + std::to_string(n);
        Insert(writer, row);
    }
    TRUVLocalCursor& reader = Open(session);
    reader.SetIndexName("UQ_N");
    reader.SetToBOF();
    std::vector<std::vector<uint8_t>> spare(3, std::vector<uint8_t>(size_t(reader.RecordBufferSize)));
    uint8_t* const own = reader.RecordBuffer;
    size_t turn = 0;
    // The step reads into a spare buffer filled with another record's bytes
    // or with noise; the values are taken from there.
    const auto step = [&](uint8_t mode) {
        std::vector<uint8_t>& into = spare[turn++ % spare.size()];
        if (turn % 2 == 0)
            std::copy(own, own + reader.RecordBufferSize, into.begin());
        else
            std::fill(into.begin(), into.end(), uint8_t(0x5A + turn));
        reader.RecordBuffer = into.data();
        const bool read = reader.GetRecord(mode) == CursorRecordOK;
        const int32_t n = read ? Int(reader, FieldN) : -1;
        const std::string name = read ? Text(reader) : std::string();
        if (read)
            std::copy(into.begin(), into.end(), own);
        reader.RecordBuffer = own;
        return std::make_pair(n, name);
    };
    const auto next = [&] { return step(CursorGetNext).first; };
    const auto prior = [&] { return step(CursorGetPrior).first; };
    for (int32_t n = 10; n <= 100; n += 10)
        ASSERT_EQ(next(), n);
    EXPECT_EQ(prior(), 90);
    EXPECT_EQ(next(), 100);
    // Another field of the current record changes: the step is the same.
    ASSERT_TRUE(StandOnN(writer, 100));
    writer.BeginEdit();
    SetText(writer, "changed");
    writer.PostRecord(false);
    ASSERT_EQ(writer.ErrorCode, 0) << writer.ErrorText;
    EXPECT_EQ(step(CursorGetNext), std::make_pair(110, std::string("r110")));
    EXPECT_EQ(step(CursorGetPrior), std::make_pair(100, std::string("changed")));
    // The current record's key moves on: the step starts from its new place.
    ASSERT_TRUE(StandOnN(writer, 100));
    writer.BeginEdit();
    const int32_t moved = 255;
    writer.SetFieldData(FieldN, &moved, writer.RecordBuffer);
    writer.PostRecord(false);
    ASSERT_EQ(writer.ErrorCode, 0) << writer.ErrorText;
    EXPECT_EQ(next(), 260);
    EXPECT_EQ(prior(), 255);
    EXPECT_EQ(prior(), 250);
    // The current record goes: the step is refused as before, the reader
    // starts again from the beginning.
    ASSERT_TRUE(StandOnN(writer, 250));
    writer.DeleteRecord();
    EXPECT_EQ(next(), -1);
    reader.SetToBOF();
    std::vector<int32_t> all;
    for (int32_t n = next(); n != -1; n = next())
        all.push_back(n);
    std::vector<int32_t> expected;
    for (int32_t n = 10; n <= 300; n += 10)
        if (n != 100 && n != 250)
            expected.push_back(n);
    expected.insert(std::upper_bound(expected.begin(), expected.end(), 255), 255);
    EXPECT_EQ(all, expected);
    // Backwards from the end over the same records.
    reader.SetToEOF();
    std::vector<int32_t> back;
    for (int32_t n = prior(); n != -1; n = prior())
        back.push_back(n);
    EXPECT_EQ(back, std::vector<int32_t>(expected.rbegin(), expected.rend()));
}

// Readers of two sessions step through an index in random directions while
// either session changes the table between their steps: inserts and
// deletes next to the readers, in a transaction (seen by its own session
// only, then committed or rolled back) or committed at once; readers that
// stand on the same record as a reader of the other session. Every step
// lands on the neighbour the reader's session sees at that moment.
TEST_F(DiskTableSessionTest, RandomIndexStepsSeeEveryChangeOfEitherSession)
{
    TRUVLocalSession& first = file.Connect();
    TRUVLocalSession& second = file.Connect();
    TRUVLocalSession* const sessions[] = {&first, &second};
    TRUVLocalCursor& creator = Open(first, true);
    std::set<int32_t> committed;
    first.StartTransaction();
    for (int32_t n = 0; n < 2100; n += 3) {  // some leaves of keys, all values a multiple of 3
        Row row;
        row.n = n;
        row.name = "r";
        Insert(creator, row);
        committed.insert(n);
    }
    first.Commit(true);
    TRUVLocalCursor* const writers[] = {&Open(first), &Open(second)};
    struct Reader {
        TRUVLocalCursor* c;
        int session;
        int32_t at;  // a value, or one of the ends
    };
    constexpr int32_t AtBOF = -1, AtEOF = -2;
    std::vector<Reader> readers = {{&Open(first), 0, AtBOF}, {&Open(first), 0, AtBOF}, {&Open(second), 1, AtBOF}};
    for (Reader& r : readers) {
        r.c->SetIndexName("UQ_N");
        r.c->SetToBOF();
    }
    // At most one session holds changes of a transaction at a time (two
    // transactions changing one leaf could not both commit).
    int pending = -1;
    std::set<int32_t> inserted, deleted;
    const auto view = [&](int session) {
        std::set<int32_t> seen = committed;
        if (session == pending) {
            seen.insert(inserted.begin(), inserted.end());
            for (int32_t n : deleted)
                seen.erase(n);
        }
        return seen;
    };
    // From an end the step takes the first or the last entry, whatever its
    // direction.
    const auto expectedStep = [&](const Reader& r, bool forward) {
        const std::set<int32_t> seen = view(r.session);
        if (r.at == AtBOF)
            forward = true;
        if (r.at == AtEOF)
            forward = false;
        if (forward) {
            const auto after = r.at == AtBOF ? seen.begin() : seen.upper_bound(r.at);
            return after == seen.end() ? AtEOF : *after;
        }
        const auto at = r.at == AtEOF ? seen.end() : seen.lower_bound(r.at);
        return at == seen.begin() ? AtBOF : *std::prev(at);
    };
    const auto standsOn = [&](int32_t n) {
        return std::any_of(readers.begin(), readers.end(), [&](const Reader& r) { return r.at == n; });
    };
    const auto toBOF = [](Reader& r) {
        r.c->SetToBOF();
        r.at = AtBOF;
    };
    std::mt19937 random(20261219);
    for (int op = 0; op < 4000; ++op) {
        SCOPED_TRACE("operation " + std::to_string(op));
        const uint32_t what = random() % 100;
        if (what < 60) {  // a step
            Reader& r = readers[random() % readers.size()];
            const bool forward = random() % 3 != 0;
            const int32_t expected = expectedStep(r, forward);
            const bool read = r.c->GetRecord(forward ? CursorGetNext : CursorGetPrior) == CursorRecordOK;
            ASSERT_EQ(read ? Int(*r.c, FieldN) : expected < 0 ? expected : -3, expected)
                << "from " << r.at << (forward ? " forward" : " backward");
            r.at = expected;
            if (!read && random() % 2 == 0) {
                r.c->SetToEOF();
                r.at = AtEOF;
            }
        } else if (what < 66) {  // a reader goes to where a reader of the other session stands
            Reader& to = readers[2];
            Reader& from = readers[random() % 2];
            if (from.at < 0 || !view(to.session).count(from.at))
                continue;
            const TRUVRecordID place = from.c->CurrentRecordID;
            to.c->CurrentRecordID = place;
            to.c->Bof = to.c->Eof = false;
            ASSERT_EQ(to.c->GetRecord(CursorGetCurrent), CursorRecordOK);
            ASSERT_EQ(Int(*to.c, FieldN), from.at);
            to.at = from.at;
        } else if (what < 88) {  // an insert or a delete
            const int session = pending >= 0 ? pending : int(random() % 2);
            TRUVLocalCursor& writer = *writers[session];
            const std::set<int32_t> seen = view(session);
            // Mostly right beside a reader: its next step must see the change.
            const Reader& near = readers[random() % readers.size()];
            const int32_t around = near.at >= 0 && random() % 4 != 0 ? near.at / 3 + int32_t(random() % 5) - 2
                                                                      : int32_t(random() % 700);
            if (random() % 2 == 0) {
                const int32_t n = std::clamp(around, 0, 699) * 3 + 1 + session;
                if (seen.count(n) || standsOn(n))
                    continue;
                Row row;
                row.n = n;
                row.name = "x";
                Insert(writer, row);
                (pending == session ? inserted : committed).insert(n);
                if (pending == session)
                    deleted.erase(n);
            } else {
                const auto victim = seen.lower_bound(around * 3);
                if (victim == seen.end() || standsOn(*victim))
                    continue;
                const int32_t n = *victim;
                ASSERT_TRUE(StandOnN(writer, n));
                writer.DeleteRecord();
                if (pending == session) {
                    inserted.erase(n);
                    deleted.insert(n);
                } else {
                    committed.erase(n);
                }
            }
        } else if (what < 93) {  // a transaction starts
            if (pending >= 0)
                continue;
            pending = int(random() % 2);
            sessions[pending]->StartTransaction();
        } else if (pending >= 0) {  // and ends
            if (random() % 2 == 0) {
                // A reader of the other session on a record the commit
                // deletes would stand on nothing.
                for (Reader& r : readers)
                    if (r.session != pending && deleted.count(r.at))
                        toBOF(r);
                sessions[pending]->Commit(true);
                committed = view(pending);
            } else {
                sessions[pending]->Rollback();
                for (Reader& r : readers)
                    if (r.session == pending)
                        toBOF(r);
            }
            pending = -1;
            inserted.clear();
            deleted.clear();
        }
    }
    if (pending >= 0)
        sessions[pending]->Rollback();
}

// A reader of a session outside the transaction that changes the table
// reads what was committed, in natural and in index order, while the
// transaction's own cursor reads its changes: each read takes its
// session and, outside the transaction, the committed page maps.
TEST_F(DiskTableSessionTest, ReadsOutsideATransactionSeeOnlyWhatWasCommitted)
{
    TRUVLocalSession& inside = file.Connect();
    TRUVLocalSession& outside = file.Connect();
    TRUVLocalCursor& writer = Open(inside, true);
    std::vector<int32_t> committed;
    for (int32_t n = 0; n < 600; n += 2) {
        Row row;
        row.n = n;
        row.name = "c";
        Insert(writer, row);
        committed.push_back(n);
    }
    std::vector<int32_t> pending = committed;
    inside.StartTransaction();
    for (int32_t n = 1; n < 1800; n += 2) {  // new pages of rows and keys
        Row row;
        row.n = n;
        row.name = "p";
        Insert(writer, row);
        pending.push_back(n);
    }
    for (int32_t n = 0; n < 600; n += 10) {
        ASSERT_TRUE(StandOnN(writer, n));
        writer.DeleteRecord();
        pending.erase(std::find(pending.begin(), pending.end(), n));
    }
    std::sort(pending.begin(), pending.end());
    const auto read = [](TRUVLocalCursor& c, const char* index) { return Ns(c, index, false); };
    TRUVLocalCursor& stranger = Open(outside);
    TRUVLocalCursor& own = Open(inside);
    for (const char* index : {"", "UQ_N"}) {
        SCOPED_TRACE(std::string("index '") + index + "'");
        EXPECT_EQ(read(stranger, index), committed);
        EXPECT_EQ(read(own, index), pending);
        EXPECT_EQ(read(stranger, index), committed);
    }
    EXPECT_EQ(stranger.GetRecordCount(), int64_t(committed.size()));
    inside.Rollback();
    for (const char* index : {"", "UQ_N"}) {
        EXPECT_EQ(read(own, index), committed);
        EXPECT_EQ(read(stranger, index), committed);
    }
}

// Deletes of a transaction that empty index leaves or merge them into a
// neighbour change pages that are then given back; those pages' changes stay
// the transaction's own. Another session keeps reading every committed
// entry through every index meanwhile, and after the rollback every entry is
// there again and can be deleted.
TEST_F(DiskTableSessionTest, LeavesMergedAwayByATransactionStayWholeForOthersAndAfterItsRollback)
{
    TRUVLocalSession& inside = file.Connect();
    TRUVLocalSession& outside = file.Connect();
    TRUVLocalCursor& writer = Open(inside, true);
    std::vector<int32_t> all;
    for (int32_t n = 0; n < 1500; ++n) {
        Row row;
        row.n = n;
        row.name = n % 2 == 0 ? "even" : "odd";  // long runs of equal keys in the NAME indexes
        Insert(writer, row);
        all.push_back(n);
    }
    // Every record, whatever the index's order.
    const auto read = [](TRUVLocalCursor& c, const char* index) { return Ns(c, index, true); };
    const char* const indexes[] = {"UQ_N", "BY_NAME", "BY_D", "BY_NAME_D", "PK_T"};
    const auto remove = [&](int32_t n) {
        ASSERT_TRUE(StandOnN(writer, n)) << n;
        writer.DeleteRecord();
        ASSERT_EQ(writer.ErrorCode, 0) << n << ": " << writer.ErrorText;
    };
    // Committed deletes leave the leaves about half full, so that the first
    // change of a leaf in the transaction below merges it away.
    for (int32_t n = 1; n < 1500; n += 2)
        remove(n);
    all.erase(std::remove_if(all.begin(), all.end(), [](int32_t n) { return n % 2 == 1; }), all.end());
    TRUVLocalCursor& stranger = Open(outside);
    inside.StartTransaction();
    for (int32_t n = 0; n < 1500; n += 10) {
        remove(n);
        if (n % 200 == 0) {
            for (const char* index : indexes) {
                ASSERT_EQ(read(stranger, index), all) << "after deleting " << n << ", index " << index;
            }
        }
    }
    inside.Rollback();
    TRUVLocalCursor& own = Open(inside);
    for (const char* index : indexes) {
        SCOPED_TRACE(index);
        EXPECT_EQ(read(own, index), all);
        EXPECT_EQ(read(stranger, index), all);
    }
    for (int32_t n = 0; n < 1500; n += 2)
        remove(n);
    EXPECT_EQ(read(stranger, "UQ_N"), std::vector<int32_t>());
}

// ----- an outside reader -----

TEST(DiskTablePageMapsTest, APythonReaderCountsTheRecordsPerPageTheTableReports)
{
    DiskFile file;  // plain, so that an outside reader can read it
    std::map<int32_t, int32_t> reported;
    {
        TRUVLocalSession& session = file.Connect();
        TRUVLocalCursor c;
        c.Session = &session;
        c.TableName = "Outside";
        Definitions definitions;
        c.CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
        c.Open(nullptr, nullptr, nullptr);
        c.InitFieldDefs();
        std::vector<uint8_t> buffer(size_t(c.RecordBufferSize)), old(size_t(c.RecordBufferSize));
        c.RecordBuffer = buffer.data();
        c.OldRecordBuffer = old.data();
        std::mt19937 random(7);
        for (int32_t i = 0; i < 1500; ++i) {
            std::fill(buffer.begin(), buffer.end(), 0);
            c.InitRecord(c.RecordBuffer, true);
            c.SetFieldData(FieldN, &i, c.RecordBuffer);
            c.PostRecord(true);
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        }
        // Holes: every third record goes.
        c.SetToBOF();
        int32_t k = 0;
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            if (k++ % 3 != 0)
                continue;
            StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
            StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
            c.DeleteRecord();
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        }
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            ++reported[c.CurrentRecordID.PageNo];
        c.Close();
        file.DisconnectAll();
    }
    const std::string output = RunPython(file.Dir(), R"(import struct, sys
data = open(sys.argv[1] + '/tables.zt3', 'rb').read()
header_size = struct.unpack_from('<H', data, 4)[0]
page_size = struct.unpack_from('<H', data, 14)[0]
extra = struct.unpack_from('<H', data, header_size)[0]
first = header_size + 2 + extra
def page(n):
    return data[first + n * page_size: first + (n + 1) * page_size]
def internal_file(n):
    content, size = b'', None
    while n != -1:
        p = page(n)
        body = p[40:]
        if size is None:
            assert body[0:4] == b'ACSF'
            size = struct.unpack_from('<i', body, 4)[0]
            body = body[12:]
        content += body
        n = struct.unpack_from('<i', p, 10)[0]
        if len(content) >= size:
            break
    return content[:size]
directory = internal_file(3)
entries = {directory[i]: struct.unpack_from('<i', directory, i + 1)[0] for i in range(0, len(directory), 5)}
tables = internal_file(entries[1])
found = None
for at in range(0, len(tables), 544):
    name = tables[at + 1: at + 1 + tables[at]].decode('latin-1')
    if name == 'Outside':
        found = struct.unpack_from('<iiiii', tables, at + 256)
table_id, metadata, most_updated, map_file, locks = found
maps = internal_file(map_file)
rows = [struct.unpack_from('<ii', maps, 4 + 8 * i) for i in range((len(maps) - 4) // 8)]
entries_per_page = (page_size - 40) * 8 // 18
counts = {}
for row_index, (map_page, total) in enumerate(rows):
    p = page(map_page)[40:]
    row_sum = 0
    for entry in range(entries_per_page):
        value = struct.unpack_from('<H', p, 2 * entry)[0]
        kind = (p[2 * entries_per_page + entry // 4] >> (2 * (entry % 4))) & 3
        if value != 0xFFFF and kind == 0 and value > 0:
            counts[row_index * entries_per_page + entry] = value
            row_sum += value
    assert row_sum == total, (row_sum, total)
print(' '.join('%d:%d' % item for item in sorted(counts.items())))
)");
    ASSERT_FALSE(output.empty()) << "python3 missing";
    std::string expected;
    for (const auto& [pageNo, count] : reported)
        expected += (expected.empty() ? "" : " ") + std::to_string(pageNo) + ":" + std::to_string(count);
    EXPECT_EQ(output, expected + "\n");
}

}  // namespace
}  // namespace ruv
