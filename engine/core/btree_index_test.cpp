// Tests of the B-tree index: random inserts, updates and deletes checked
// after every batch against a multimap model (reads both ways, record
// numbers with and without a record set, condition scans fresh and resumed)
// on a memory table and a disk table; and, on memory tables and on disk
// tables plain and AES-256, opened shared and exclusively, the edge cases of
// an index without a tree and of small trees, uniqueness, building over
// existing records, temporary indexes and the bounds of the estimate.
#include "engine/core/btree_index.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/test_support.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/memory_database.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/record_manager.h"
#include "engine/core/record_suite_support.h"
#include "engine/storage/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

using recordsuite::SuiteCursor;
using testsupport::NativeErrorOf;

// Session number passed in the direct index calls here; calls through a table go by its cursor
// instead.
constexpr int32_t kSession = -2;

// Fields: ID integer, I integer (may be null), T wide text (may be null),
// D integer.
struct Row {
    // The members stand in field order, so aggregate initialisers such as Row{1, 5, std::nullopt,
    // 0} mean ID, I, T, D. An empty optional is a null field.
    int32_t id = 0;
    std::optional<int32_t> i;
    std::optional<std::u16string> t;
    int32_t d = 0;
};

// One column of a model key: null sorts first; texts compare folded.
struct ModelValue {
    // A default value is null. ValueOf fills either number or text and leaves the other at its
    // default, which is what lets CompareValues look at both without knowing the column's type.
    bool null = true;
    int64_t number = 0;
    std::string text;
};

// The field number is also the position in kFieldNames and in the table's field definitions, so
// the three must be changed together.
struct ModelColumn {
    int field;  // 1 I, 2 T, 3 D, 0 ID
    bool descending;
};

// Lower-cases unit by unit and narrows to char, which holds for ASCII letters only; the texts of
// these tests use no others. Text outside ASCII would need another folding here, or the model
// would no longer order keys as a case-insensitive column.
std::string Fold(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out.push_back(char(std::tolower(int(c))));
    return out;
}

// Reads one model column out of a row. A null field leaves the result at its null default; ID and
// D can't be null. A field number other than 0, 1 or 2 reads D.
ModelValue ValueOf(const Row& row, int field)
{
    ModelValue v;
    switch (field) {
    case 0: v.null = false; v.number = row.id; break;
    case 1: if (row.i) { v.null = false; v.number = *row.i; } break;
    case 2: if (row.t) { v.null = false; v.text = Fold(*row.t); } break;
    default: v.null = false; v.number = row.d; break;
    }
    return v;
}

// Two nulls are equal and a null is less than anything else. Otherwise the number decides first
// and the text second; since a column uses only one of them, the other always ties. For example,
// null against 5 gives -1, and "ab" against "b" gives -1 through the text.
int CompareValues(const ModelValue& a, const ModelValue& b)
{
    if (a.null || b.null)
        return a.null == b.null ? 0 : (a.null ? -1 : 1);
    if (a.number != b.number)
        return a.number < b.number ? -1 : 1;
    return a.text < b.text ? -1 : (a.text > b.text ? 1 : 0);
}

// The expected definition and ordering of one index. DefineIndex turns it into an engine
// definition, while KeyOf and Compare give the order the engine's index is held to.
struct ModelIndex {
    std::string name;
    std::vector<ModelColumn> columns;

    std::vector<ModelValue> KeyOf(const Row& row) const
    {
        std::vector<ModelValue> key;
        for (const ModelColumn& c : columns)
            key.push_back(ValueOf(row, c.field));
        return key;
    }
    // Compares the first count columns only, so a condition on a prefix of the key can be judged:
    // with count 1, the keys (5, "a") and (5, "b") of BY_I_T are equal. A descending column turns
    // its result round, which would put nulls last there as well.
    int Compare(const std::vector<ModelValue>& a, const std::vector<ModelValue>& b, size_t count) const
    {
        for (size_t n = 0; n < count && n < columns.size(); ++n) {
            int r = CompareValues(a[n], b[n]);
            if (columns[n].descending)
                r = -r;
            if (r != 0)
                return r;
        }
        return 0;
    }
};

const char* const kFieldNames[] = {"ID", "I", "T", "D"};

// The position in this list is the index number used throughout RandomIndexTest: CheckIndex takes
// the model and the table's index by the same n. A table for those checks must therefore be
// created with the whole list in this order. The list is static, so pointers and references to its
// elements stay valid.
const std::vector<ModelIndex>& ModelIndexes()
{
    static const std::vector<ModelIndex> indexes = {
        {"BY_I", {{1, false}}},
        {"BY_T", {{2, false}}},
        {"BY_D", {{3, true}}},
        {"BY_I_T", {{1, false}, {2, false}}},
    };
    return indexes;
}

// Writes a model index into an engine definition. The column count is set first because GetColumn
// then addresses the columns by number. The text column is made case-insensitive to agree with
// Fold.
void DefineIndex(TRUVIndexDef& def, const ModelIndex& model)
{
    def.Name = model.name;
    def.SetColumnCount(int32_t(model.columns.size()));
    for (size_t n = 0; n < model.columns.size(); ++n) {
        def.GetColumn(int32_t(n)).FieldName = kFieldNames[model.columns[n].field];
        def.GetColumn(int32_t(n)).Descending = model.columns[n].descending;
        def.GetColumn(int32_t(n)).CaseInsensitive = model.columns[n].field == 2;
    }
}

// Runs the engine databases for one test. The index factory is shared by the whole process, so it
// is cleared before the start and the previous one is put back only after the stop. Declare it
// ahead of files and tables: they are then destroyed first, while the databases still run.
class EngineScope {
public:
    EngineScope()
    {
        previous_ = TRUVBaseIndexManager::GetIndexFactory();
        TRUVBaseIndexManager::SetIndexFactory(nullptr);
        StartEngineDatabases();
    }
    ~EngineScope()
    {
        StopEngineDatabases();
        TRUVBaseIndexManager::SetIndexFactory(previous_);
    }

private:
    TRUVIndexFactory previous_;
};

// A memory table (or, given a session of a database file, a disk table)
// with the four fields and the given indexes.
class IndexedTable {
public:
    // With uniqueFirst only the first of the given indexes is unique. A null session selects the
    // memory table; otherwise the cursor takes over the session and its exclusive mode before the
    // table data is asked for.
    explicit IndexedTable(const std::vector<ModelIndex>& indexes, bool uniqueFirst = false,
                          TRUVLocalSession* session = nullptr)
        : onDisk_(session != nullptr)
    {
        cursor.TableName = "Keys";
        cursor.MemoryTableAllocBy = 1000;
        if (session != nullptr) {
            cursor.Session = session;
            cursor.Exclusive = session->Exclusive;
            table = session->DatabaseData->GetTableData(&cursor);
        } else {
            table = MemoryDatabase->GetTableData(&cursor);
        }
        TRUVFieldDefs fields;
        const TRUVAdvancedFieldType types[] = {AdvancedType::Integer, AdvancedType::Integer,
                                               AdvancedType::WideVarchar, AdvancedType::Integer};
        for (int f = 0; f < 4; ++f) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = kFieldNames[f];
            // The text field has room for 12, well over the three characters RandomRow makes at
            // most; the integer fields take no size.
            field->SetDataType(types[f], f == 2 ? 12 : 0);
        }
        TRUVIndexDefs defs;
        for (size_t n = 0; n < indexes.size(); ++n) {
            TRUVIndexDef* def = defs.AddIndexDef();
            DefineIndex(*def, indexes[n]);
            def->Unique = uniqueFirst && n == 0;
        }
        TRUVConstraintDefs constraints;
        table->CreateTable(&cursor, fields, constraints, defs);
        table->OpenTable(&cursor);
        cursor.Attach(*table);
    }
    // The memory database outlives this object, so a memory table is deleted as well as closed. A
    // disk table is only closed and stays in its file.
    ~IndexedTable()
    {
        table->CloseTable(&cursor);
        if (!onDisk_)
            table->DeleteTable(nullptr, false, false);
    }

    // Translates a position among the table's index definitions into the object ID by which the
    // index manager finds indexes. An index added later gets the next position, which is how
    // WalkForward(t, 1) reaches one.
    int32_t IndexID(int n) const { return table->IndexManager->IndexDefs->GetIndexDef(n)->ObjectID; }
    TRUVIndex& Index(int n) { return *table->IndexManager->GetIndex(IndexID(n)); }
    const TRUVFieldDefs& Fields() const { return *table->FieldManager->FieldDefs; }

    // Writes a row in the engine's record layout. The buffer is zeroed first so that nothing of an
    // earlier row is left in it, and a null pointer as the data makes the field null. The text is
    // kept in a local because c_str must stay valid during the call.
    void Fill(uint8_t* buffer, const Row& row) const
    {
        std::fill(buffer, buffer + cursor.RecordBufferSize, 0);
        SetFieldDataToBuffer(0, Fields(), &row.id, buffer);
        SetFieldDataToBuffer(1, Fields(), row.i ? &*row.i : nullptr, buffer);
        std::u16string text = row.t.value_or(u"");
        SetFieldDataToBuffer(2, Fields(), row.t ? text.c_str() : nullptr, buffer);
        SetFieldDataToBuffer(3, Fields(), &row.d, buffer);
    }
    std::vector<uint8_t> Buffer(const Row& row) const
    {
        std::vector<uint8_t> b(size_t(cursor.RecordBufferSize));
        Fill(b.data(), row);
        return b;
    }
    // Goes through the table rather than the index, so that the engine maintains all its indexes
    // itself. The ID of the new record is read back from the cursor.
    TRUVRecordID Insert(const Row& row)
    {
        Fill(cursor.RecordBuffer, row);
        EXPECT_TRUE(table->InsertRecord(&cursor)) << cursor.ErrorCode << " " << cursor.ErrorText;
        return cursor.CurrentRecordID;
    }
    // Hands over the record's ID with both its old and its new contents; before must be the row as
    // it is stored now. RandomChanges takes it from the model, which is why the model is changed
    // only after this call.
    void Update(const TRUVRecordID& id, const Row& before, const Row& after)
    {
        Fill(cursor.OldRecordBuffer, before);
        Fill(cursor.RecordBuffer, after);
        cursor.CurrentRecordID = id;
        EXPECT_TRUE(table->UpdateRecord(&cursor));
    }
    // Names the record by its ID alone; the cursor's record buffers keep whatever the last call
    // left in them.
    void Delete(const TRUVRecordID& id)
    {
        cursor.CurrentRecordID = id;
        EXPECT_TRUE(table->DeleteRecord(&cursor));
    }

    SuiteCursor cursor;
    TRUVTableData* table;

private:
    bool onDisk_;
};

// Orders record IDs by page, then by item in the page. It serves map keys and the sorting of ID
// lists, and has nothing to do with index order.
struct IDLess {
    bool operator()(const TRUVRecordID& a, const TRUVRecordID& b) const
    {
        return a.PageNo != b.PageNo ? a.PageNo < b.PageNo : a.PageItemNo < b.PageItemNo;
    }
};

using Key = std::vector<ModelValue>;

// The index order of the model: a multimap from key to record ID.
struct KeyLess {
    // Not owned: the model index must outlive any container using this comparator. CheckIndex
    // points it at an element of the static list.
    const ModelIndex* index;
    bool operator()(const Key& a, const Key& b) const { return index->Compare(a, b, a.size()) < 0; }
};

// Walks the index from BOF to the end through GetRecord.
std::vector<TRUVRecordID> WalkForward(IndexedTable& t, int n)
{
    std::vector<TRUVRecordID> ids;
    std::vector<uint8_t> buffer(size_t(t.cursor.RecordBufferSize));
    TRUVNavigationRequest request;
    request.Mode = grmNext;
    request.RecordBuffer = buffer.data();
    // Starts ahead of the first entry. The same request is used for each read, so the record ID
    // and buffer left by one call are the position from which the next goes on.
    request.Bof = true;
    for (;;) {
        t.Index(n).GetRecord(kSession, request);
        if (request.Result != nrRecordRead)
            break;
        ids.push_back(request.RecordID);
    }
    // A walk must stop because the entries ran out; any other result would also leave the loop and
    // would otherwise look like a short index.
    EXPECT_EQ(request.Result, nrEOF);
    return ids;
}

// The mirror of WalkForward: starts behind the last entry, asks for the prior one and must end at
// BOF. The IDs come back in reverse index order.
std::vector<TRUVRecordID> WalkBackward(IndexedTable& t, int n)
{
    std::vector<TRUVRecordID> ids;
    std::vector<uint8_t> buffer(size_t(t.cursor.RecordBufferSize));
    TRUVNavigationRequest request;
    request.Mode = grmPrior;
    request.RecordBuffer = buffer.data();
    request.Eof = true;
    for (;;) {
        t.Index(n).GetRecord(kSession, request);
        if (request.Result != nrRecordRead)
            break;
        ids.push_back(request.RecordID);
    }
    EXPECT_EQ(request.Result, nrBOF);
    return ids;
}

// A condition whose value buffer holds row's fields.
struct Condition {
    // Value inside points into the vector below, so the vector must not be resized once it is set.
    // A copy of a Condition still points into the buffer of the one it was copied from.
    TRUVScanSearchCondition condition;
    std::vector<uint8_t> value;
    // The same contents as value, in the form the model reads: Meets uses this and never looks at
    // the buffer.
    Row row;
};

// Says whether an entry meets the condition, in index order and on the condition's leading columns
// only. Less therefore means earlier in the index: on the descending BY_D, an entry with D = 80 is
// less than a condition value of 50. No condition is met by everything, and the types not listed
// count as greater or equal.
bool Meets(const ModelIndex& index, const Key& entry, const Condition& c)
{
    if (c.condition.Type == sctNone)
        return true;
    const int r = index.Compare(entry, index.KeyOf(c.row), size_t(c.condition.ColumnCount));
    switch (c.condition.Type) {
    case sctEqual: return r == 0;
    case sctLess: return r < 0;
    case sctGreater: return r > 0;
    case sctLessOrEqual: return r <= 0;
    default: return r >= 0;
    }
}

class RandomIndexTest : public ::testing::Test {
public:
    Row RandomRow(int32_t id)
    {
        Row row;
        row.id = id;
        // About one row in ten has a null I, and the rest share 60 values, so a table of 2,500
        // rows has runs of some 37 equal keys.
        if (rng() % 10 != 0)
            row.i = int32_t(rng() % 60);
        // Texts are one to three of five letters in mixed case. Folded, that leaves 5 + 25 + 125 =
        // 155 different texts, so many rows have keys that are equal although their spelling
        // differs.
        if (rng() % 10 != 0) {
            std::u16string s;
            const int length = 1 + int(rng() % 3);
            for (int k = 0; k < length; ++k) {
                char16_t c = char16_t('a' + rng() % 5);
                if (rng() % 2)
                    c = char16_t(c - 'a' + 'A');
                s.push_back(c);
            }
            row.t = s;
        }
        row.d = int32_t(rng() % 200);
        return row;
    }

    void CheckIndex(IndexedTable& t, int n, const std::map<TRUVRecordID, Row, IDLess>& rows);
    // The runs VisitKeyRuns reports for a whole-number index against the
    // model's keys in order, between random bounds, some runs passed over
    // and some walks stopped.
    void CheckKeyRuns(IndexedTable& t, int n, const std::vector<std::vector<ModelValue>>& keys);
    // Random inserts, updates and deletes in batches, every index checked
    // against the model after each batch.
    void RandomChanges(IndexedTable& t, std::map<TRUVRecordID, Row, IDLess>& rows, int batches, int batchSize);

    // A fixed seed, so that a failing run can be repeated. All random choices of a test come from
    // this one generator; one more draw anywhere changes everything drawn after it.
    std::mt19937 rng{20261217};
};

// Compares one index with the rows it should hold: order both ways, key runs, neighbours, record
// numbers, scans and estimates. A failed ASSERT leaves only this function, so callers must ask
// HasFatalFailure before going on.
void RandomIndexTest::CheckIndex(IndexedTable& t, int n, const std::map<TRUVRecordID, Row, IDLess>& rows)
{
    const ModelIndex& index = ModelIndexes()[size_t(n)];
    std::multimap<Key, TRUVRecordID, KeyLess> model{KeyLess{&index}};
    for (const auto& [id, row] : rows)
        model.emplace(index.KeyOf(row), id);

    // Reads both ways hold the model's keys in order; equal keys hold the
    // same records.
    const std::vector<TRUVRecordID> order = WalkForward(t, n);
    // Must come first: the loop below reads order by the model's positions and relies on both
    // having the same length.
    ASSERT_EQ(order.size(), model.size()) << index.name;
    {
        auto m = model.begin();
        size_t p = 0;
        while (m != model.end()) {
            // The model doesn't say in which order records with equal keys stand, so each run is
            // compared as a set. If records A and B both have key 5, a walk giving B, A is as good
            // as A, B.
            auto run = model.equal_range(m->first);
            std::vector<TRUVRecordID> expected, actual;
            for (auto it = run.first; it != run.second; ++it, ++p) {
                expected.push_back(it->second);
                actual.push_back(order[p]);
                // Looks the walked record up by its ID, so a stale ID fails too: at throws for a
                // record the model doesn't hold.
                ASSERT_EQ(index.Compare(index.KeyOf(rows.at(order[p])), it->first, index.columns.size()), 0)
                    << index.name << " entry " << p;
            }
            std::sort(expected.begin(), expected.end(), IDLess{});
            std::sort(actual.begin(), actual.end(), IDLess{});
            ASSERT_EQ(expected, actual) << index.name;
            // Moves on to the next key; p has already advanced by the length of this run.
            m = run.second;
        }
    }
    // keys[p] is the key of order[p]. The scans and key runs below work out their expected results
    // from these two lists.
    std::vector<Key> keys;
    keys.reserve(order.size());
    for (const TRUVRecordID& id : order)
        keys.push_back(index.KeyOf(rows.at(id)));
    // Stricter than the check against the model: here even records with equal keys must come in
    // exactly the opposite order.
    std::vector<TRUVRecordID> backward = WalkBackward(t, n);
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, order) << index.name;

    // The key-run visitor decodes its key as an integer, so only BY_I and BY_D qualify; field 2 is
    // the text.
    if (index.columns.size() == 1 && index.columns.front().field != 2) {
        CheckKeyRuns(t, n, keys);
        if (HasFatalFailure())
            return;
    }
    TRUVIndex& idx = t.Index(n);
    // Everything below picks a random entry with a remainder by order.size(), which must not be
    // zero.
    if (order.empty())
        return;
    // From any record: its neighbours; record numbers both ways.
    TRUVRecordBitmap set(t.table);
    // The chosen records in index order, so that accepted[k] must have record number k + 1 within
    // the set.
    std::vector<TRUVRecordID> accepted;
    for (const auto& [id, row] : rows)
        if (rng() % 3 == 0)
            set.AddRecordID(id);
    // Set once the last record has been added and before the set is first read.
    set.Ready = true;
    for (const TRUVRecordID& id : order)
        if (set.TestRecord(id))
            accepted.push_back(id);
    for (int probe = 0; probe < 12; ++probe) {
        const size_t p = rng() % order.size();
        // A position in the index is given by the record's ID together with its field values, so
        // both are supplied for each probe.
        std::vector<uint8_t> buffer = t.Buffer(rows.at(order[p]));
        for (uint8_t mode : {uint8_t(grmNext), uint8_t(grmPrior)}) {
            // A copy, because a read writes the found record into its buffer, while the original
            // values are needed again for the other direction and for GetRecNo.
            std::vector<uint8_t> work = buffer;
            TRUVNavigationRequest request;
            request.Mode = mode;
            request.RecordID = order[p];
            request.RecordBuffer = work.data();
            idx.GetRecord(kSession, request);
            const bool next = mode == grmNext;
            // The last entry has no next one and the first no prior one; there the result must be
            // the end, not a record.
            if (next ? p + 1 == order.size() : p == 0) {
                EXPECT_EQ(request.Result, next ? nrEOF : nrBOF);
            } else {
                ASSERT_EQ(request.Result, nrRecordRead);
                EXPECT_EQ(request.RecordID, order[next ? p + 1 : p - 1]);
            }
        }
        // Record numbers count from 1, so the entry at position 0 has number 1. SetRecNo must lead
        // from that number back to the same record.
        ASSERT_EQ(idx.GetRecNo(kSession, order[p], nullptr, buffer.data()), int64_t(p) + 1) << index.name;
        TRUVRecordID back;
        idx.SetRecNo(kSession, nullptr, back, int64_t(p) + 1);
        ASSERT_EQ(back, order[p]);
        // With a set, only its records are counted. If the index holds A, B, C, D and the set B
        // and D, then D has number 2, and number 2 leads to D. An empty set leaves nothing to pick
        // from.
        if (!accepted.empty()) {
            const size_t k = rng() % accepted.size();
            std::vector<uint8_t> kb = t.Buffer(rows.at(accepted[k]));
            ASSERT_EQ(idx.GetRecNo(kSession, accepted[k], &set, kb.data()), int64_t(k) + 1);
            idx.SetRecNo(kSession, &set, back, int64_t(k) + 1);
            ASSERT_EQ(back, accepted[k]);
        }
    }
    {
        // Both sides just outside the valid range of 1 to the number of entries must raise 20075.
        TRUVRecordID unused;
        EXPECT_EQ(NativeErrorOf([&] { idx.SetRecNo(kSession, nullptr, unused, int64_t(order.size()) + 1); }), 20075);
        EXPECT_EQ(NativeErrorOf([&] { idx.SetRecNo(kSession, nullptr, unused, 0); }), 20075);
    }

    // Scans between random pairs of conditions.
    for (int scan = 0; scan < 12; ++scan) {
        const bool forward = rng() % 2 == 0;
        // The start condition bounds the side from which the scan comes: greater for a forward
        // scan, less for a backward one. The end condition bounds the opposite side.
        const uint8_t startTypes[] = {sctEqual, uint8_t(forward ? sctGreater : sctLess),
                                      uint8_t(forward ? sctGreaterOrEqual : sctLessOrEqual)};
        const uint8_t endTypes[] = {sctNone, uint8_t(forward ? sctLess : sctGreater),
                                    uint8_t(forward ? sctLessOrEqual : sctGreaterOrEqual)};
        Condition start, end;
        // On the two-column index about half the scans give a value for the first column only, so
        // a condition can be met by entries that differ in the second.
        const int32_t columns = index.columns.size() > 1 && rng() % 2 ? 1 : int32_t(index.columns.size());
        for (Condition* c : {&start, &end}) {
            c->row = RandomRow(0);
            c->value = t.Buffer(c->row);
            c->condition.Value = c->value.data();
            c->condition.ColumnCount = columns;
        }
        start.condition.Type = startTypes[rng() % 3];
        // An equality needs no end condition: the scan stops by itself after the entries equal to
        // the value.
        end.condition.Type = start.condition.Type == sctEqual ? uint8_t(sctNone) : endTypes[rng() % 3];

        // A resumed scan passes first as false from its very first call and goes on from a given
        // record, whose ID and fields are supplied as the position.
        const bool resumed = rng() % 2 == 0;
        const size_t fromPos = rng() % order.size();
        const TRUVRecordID from = order[fromPos];
        std::vector<uint8_t> work = t.Buffer(rows.at(from));
        std::vector<TRUVRecordID> expected;
        // These two look at the whole index, even when the scan is resumed in the middle, because
        // they decide whether an error is due rather than which records are found.
        bool startMatches = false, endMatches = end.condition.Type == sctNone;
        for (size_t s = 0; s < order.size(); ++s) {
            // Visits the entries in the direction of the scan, so that expected is in the order in
            // which ScanNext must return them.
            const size_t p = forward ? s : order.size() - 1 - s;
            const Key& key = keys[p];
            startMatches |= Meets(index, key, start);
            endMatches |= Meets(index, key, end);
            // A resumed scan may return only what lies strictly beyond its record: higher
            // positions going forward, lower ones going backward.
            if (Meets(index, key, start) && Meets(index, key, end) && (!resumed || (forward ? p > fromPos : p < fromPos)))
                expected.push_back(order[p]);
        }
        TRUVIndexScanState* state = idx.CreateScanState();
        std::vector<TRUVRecordID> got;
        const TRUVScanSearchCondition* second = end.condition.Type == sctNone ? nullptr : &end.condition;
        try {
            TRUVRecordID id = from;
            bool first = !resumed;
            while (idx.ScanNext(kSession, first, state, id, work.data(), second, start.condition, forward)) {
                got.push_back(id);
                first = false;
                // Ends a scan that goes round in circles; it can't return more records than the
                // index has.
                ASSERT_LE(got.size(), order.size());
            }
            // Error 20079 is due exactly when some entry meets the start condition but none in the
            // index meets the end condition. With keys 3 to 12, a scan from >= 5 to < 1 is such a
            // case. An end condition met only by entries outside the range gives an empty result
            // instead.
            EXPECT_TRUE(!startMatches || endMatches) << "20079 expected";
        } catch (const ERUVException& e) {
            EXPECT_TRUE(startMatches && !endMatches) << e.what();
            EXPECT_EQ(e.NativeError(), 20079) << e.what();
            // With the error nothing may have been returned before it, so got must be empty as
            // well.
            expected.clear();
        }
        idx.FreeScanState(state);
        ASSERT_EQ(got, expected) << index.name << " scan " << scan << " forward " << forward << " resumed "
                                 << resumed << " types " << int(start.condition.Type) << "/"
                                 << int(end.condition.Type) << " columns " << columns;
        // Random data allows no closer check than the range from nothing to the whole table; how
        // near estimates come is tested on uniform keys further down.
        const int64_t estimate =
            idx.EstimateRecordCount(kSession, start.condition, end.condition, int64_t(order.size()));
        EXPECT_GE(estimate, 0);
        EXPECT_LE(estimate, int64_t(order.size()));
    }
}

// Walks the runs of equal keys between two random bounds and compares the reported keys and counts
// with those worked out from keys, which must be in index order.
void RandomIndexTest::CheckKeyRuns(IndexedTable& t, int n, const std::vector<std::vector<ModelValue>>& keys)
{
    const ModelIndex& index = ModelIndexes()[size_t(n)];
    const int field = index.columns.front().field;
    // Records the runs it is told about. The engine puts the key of the current run into buffer
    // before calling RunStarts, and Key decodes it from there, so the buffer must keep its size
    // and place during the walk.
    struct Visitor : TRUVKeyRunVisitor {
        const TRUVFieldDefs* fields = nullptr;
        int field = 0;
        std::vector<uint8_t> buffer;
        // The default lies outside the values the rows can have, so such a walk is never stopped.
        int32_t stopAt = INT32_MIN;
        std::vector<std::pair<ModelValue, int64_t>> runs;
        ModelValue Key() const
        {
            ModelValue v;
            int32_t number = 0;
            v.null = !GetFieldDataFromBuffer(field, *fields, &number, buffer.data());
            v.number = number;
            return v;
        }
        // Stopping is decided before passing over, so a stopping key that is a multiple of 3 ends
        // the walk; the model below asks in the same order. Null keys have number 0 and need the
        // explicit test, or they would be taken for the value 0.
        Decision RunStarts() override
        {
            const ModelValue key = Key();
            if (!key.null && key.number == stopAt)
                return Decision::Stop;
            if (!key.null && key.number % 3 == 0)
                return Decision::PassOver;
            runs.emplace_back(key, 0);
            return Decision::Count;
        }
        // Belongs to the run RunStarts added last, so it relies on the count arriving before the
        // next run starts. Runs passed over add no entry and must get no count.
        void RunCounted(int64_t count) override { runs.back().second = count; }
    };
    for (int walk = 0; walk < 6; ++walk) {
        Condition start, end;
        for (Condition* c : {&start, &end}) {
            c->row = RandomRow(0);
            c->value = t.Buffer(c->row);
            c->condition.Value = c->value.data();
            c->condition.ColumnCount = 1;
            c->condition.IndexID = t.IndexID(n);
        }
        // These walks go forward only, so the start bounds from below and the end from above, in
        // index order.
        const uint8_t startTypes[] = {sctNone, sctEqual, sctGreater, sctGreaterOrEqual};
        const uint8_t endTypes[] = {sctNone, sctEqual, sctLess, sctLessOrEqual};
        start.condition.Type = startTypes[rng() % 4];
        end.condition.Type = endTypes[rng() % 4];
        Visitor visitor;
        visitor.fields = &t.Fields();
        visitor.field = field;
        visitor.buffer.assign(size_t(t.cursor.RecordBufferSize), 0);
        // Only odd walks have a stopping key. It is drawn from the range of D; on BY_I, whose
        // values end at 59, it often matches nothing and the walk runs to its end bound.
        if (walk % 2 == 1)
            visitor.stopAt = int32_t(rng() % 200);
        ASSERT_TRUE(t.Index(n).VisitKeyRuns(kSession, 1, start.condition.Type == sctNone ? nullptr : &start.condition,
                                            end.condition.Type == sctNone ? nullptr : &end.condition,
                                            visitor.buffer.data(), visitor));
        // The model: from the first key meeting start, while keys meet end.
        std::vector<std::pair<ModelValue, int64_t>> expected;
        // The start condition only finds the first run. Unlike in ScanNext, an equality there
        // doesn't limit the walk: from = 10 without an end, the runs after 10 are expected too.
        size_t p = 0;
        while (p < keys.size() && !Meets(index, keys[p], start))
            ++p;
        // An equality as the end bounds from above: the walk ends past it.
        Condition upTo = end;
        // Only the model reads this copy, through its type and row; the engine was given end
        // itself.
        if (upTo.condition.Type == sctEqual)
            upTo.condition.Type = sctLessOrEqual;
        while (p < keys.size() && Meets(index, keys[p], upTo)) {
            const ModelValue key = keys[p][0];
            // From p to q is one run of equal keys. For the keys 4, 4, 4, 7 the first run has p =
            // 0 and q = 3, so its count is 3.
            size_t q = p;
            while (q < keys.size() && CompareValues(keys[q][0], key) == 0)
                ++q;
            if (!key.null && key.number == visitor.stopAt)
                break;
            if (key.null || key.number % 3 != 0)
                expected.emplace_back(key, int64_t(q - p));
            p = q;
        }
        ASSERT_EQ(visitor.runs.size(), expected.size()) << index.name << " walk " << walk << " types "
                                                  << int(start.condition.Type) << "/" << int(end.condition.Type);
        for (size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(CompareValues(visitor.runs[r].first, expected[r].first), 0) << index.name << " run " << r;
            ASSERT_EQ(visitor.runs[r].second, expected[r].second) << index.name << " run " << r;
        }
    }
}

// Makes each change in the table and in rows alike. Record IDs are kept in ids as well, so that a
// random live record can be picked directly, which a map doesn't allow.
void RandomIndexTest::RandomChanges(IndexedTable& t, std::map<TRUVRecordID, Row, IDLess>& rows, int batches,
                                    int batchSize)
{
    std::vector<TRUVRecordID> ids;
    int32_t nextID = 1;
    for (int batch = 0; batch < batches; ++batch) {
        for (int op = 0; op < batchSize; ++op) {
            const unsigned roll = rng() % 100;
            // Holds the table near 2,500 rows. Below that, 55% of the changes insert, 25% update
            // and 20% delete, so it grows; from there on it is 30%, 25% and 45%, so it shrinks and
            // entries are removed in numbers.
            const unsigned insertShare = ids.size() < 2500 ? 55 : 30;
            if (ids.empty() || roll < insertShare) {
                const Row row = RandomRow(nextID++);
                const TRUVRecordID id = t.Insert(row);
                // A new record must not get the ID of a live one. The ID of a deleted record may
                // come back, since it has been erased from rows.
                ASSERT_EQ(rows.count(id), 0u);
                rows[id] = row;
                ids.push_back(id);
            } else if (roll < insertShare + 25) {
                const size_t k = rng() % ids.size();
                // An update keeps the ID field and draws the rest anew.
                Row after = RandomRow(rows[ids[k]].id);
                if (rng() % 4 == 0)
                    after.i = rows[ids[k]].i;  // some updates leave a key alone
                t.Update(ids[k], rows[ids[k]], after);
                rows[ids[k]] = after;
            } else {
                const size_t k = rng() % ids.size();
                t.Delete(ids[k]);
                rows.erase(ids[k]);
                // Fills the gap with the last ID and drops the end, which saves moving the rest;
                // the order of ids doesn't matter.
                ids[k] = ids.back();
                ids.pop_back();
            }
        }
        // Checks after the whole batch, not after each change, since one check walks the complete
        // index several times.
        for (int n = 0; n < int(ModelIndexes().size()); ++n) {
            CheckIndex(t, n, rows);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(RandomIndexTest, RandomChangesKeepEveryIndexInStepWithTheModel)
{
    EngineScope engine;
    IndexedTable t(ModelIndexes());
    std::map<TRUVRecordID, Row, IDLess> rows;
    RandomChanges(t, rows, 25, 4000);  // 100,000 changes in all
    if (HasFatalFailure())
        return;

    // An index built over the existing records holds the same entries as
    // the one kept up by the changes.
    TRUVIndexDef built;
    // The same columns as BY_I_T, which is number 3 in the model list and so also the index walked
    // for comparison.
    DefineIndex(built, ModelIndexes()[3]);
    built.Name = "BUILT";
    const int32_t builtID = t.table->IndexManager->AddIndex(&t.cursor, built);
    const std::vector<TRUVRecordID> kept = WalkForward(t, 3);
    std::vector<TRUVRecordID> rebuilt;
    {
        std::vector<uint8_t> buffer(size_t(t.cursor.RecordBufferSize));
        TRUVNavigationRequest request;
        request.Mode = grmNext;
        request.RecordBuffer = buffer.data();
        request.Bof = true;
        TRUVIndex& index = *t.table->IndexManager->GetIndex(builtID);
        for (index.GetRecord(kSession, request); request.Result == nrRecordRead; index.GetRecord(kSession, request))
            rebuilt.push_back(request.RecordID);
    }
    ASSERT_EQ(rebuilt.size(), kept.size());
    const ModelIndex& model = ModelIndexes()[3];
    // Records with equal keys may stand in another order here, so position by position only the
    // keys are compared. The sorted lists below then show that both indexes hold the same records.
    for (size_t p = 0; p < kept.size(); ++p)
        ASSERT_EQ(model.Compare(model.KeyOf(rows[kept[p]]), model.KeyOf(rows[rebuilt[p]]), 2), 0) << p;
    std::vector<TRUVRecordID> a = kept, b = rebuilt;
    std::sort(a.begin(), a.end(), IDLess{});
    std::sort(b.begin(), b.end(), IDLess{});
    EXPECT_EQ(a, b);
}

TEST_F(RandomIndexTest, RandomChangesOnADiskTableKeepEveryIndexInStep)
{
    // Every change is a commit of its own on a journaled file: fewer of them.
    EngineScope engine;
    // Declared before the table, so that the table is closed before the file goes away.
    disktest::DiskFile file;
    std::map<TRUVRecordID, Row, IDLess> rows;
    IndexedTable t(ModelIndexes(), false, &file.Connect());
    RandomChanges(t, rows, 3, 1500);
}

// ----- edge cases -----

// Where the edge cases run: a memory table, or a disk table of a new file.
struct EdgeEngine {
    // Becomes the last part of the test's name, so it must be unique among the engines and made of
    // letters, digits or underscores. Cipher and exclusive are read only when disk is true.
    const char* name;
    bool disk;
    uint8_t cipher;
    bool exclusive;
};

// Runs each edge case once per engine. Members are destroyed from the last to the first: the table
// is closed, then its file goes, and the engine databases stop last. Keep that order of
// declaration.
class BTreeIndexEdgeTest : public ::testing::TestWithParam<EdgeEngine> {
public:
    BTreeIndexEdgeTest()
    {
        // For the memory engine the session stays null, which is what makes IndexedTable choose
        // the memory database.
        if (GetParam().disk) {
            file_ = std::make_unique<disktest::DiskFile>(GetParam().cipher);
            session_ = &file_->Connect(GetParam().exclusive);
        }
    }
    // The table the case works on; one at a time.
    IndexedTable& Table(const std::vector<ModelIndex>& indexes, bool uniqueFirst = false)
    {
        // The old table must be gone before the new one is made, because both have the same name;
        // assigning alone would construct the new one first.
        table_.reset();
        table_ = std::make_unique<IndexedTable>(indexes, uniqueFirst, session_);
        return *table_;
    }

    EngineScope engine;

private:
    std::unique_ptr<disktest::DiskFile> file_;
    TRUVLocalSession* session_ = nullptr;
    std::unique_ptr<IndexedTable> table_;
};

TEST_P(BTreeIndexEdgeTest, AnIndexWithoutATree)
{
    // Nothing is inserted, so the index has no entries and each call below must cope with that. It
    // is unique so that CheckUnique can be asked as well.
    IndexedTable& t = Table({ModelIndexes()[0]}, true);
    TRUVIndex& index = t.Index(0);
    std::vector<uint8_t> buffer = t.Buffer(Row{1, 5, std::nullopt, 0});
    TRUVNavigationRequest request;
    request.Mode = grmNext;
    request.RecordBuffer = buffer.data();
    request.Bof = true;
    index.GetRecord(kSession, request);
    EXPECT_EQ(request.Result, nrEOF);
    TRUVIndexPosition* position = index.CreatePosition();
    EXPECT_FALSE(index.FindPosition(kSession, TRUVRecordID{}, position, buffer.data()));
    index.FreePosition(position);
    // FreePosition takes the pointer by reference and clears it.
    EXPECT_EQ(position, nullptr);
    // A record that isn't found has the number -1.
    EXPECT_EQ(index.GetRecNo(kSession, TRUVRecordID{}, nullptr, buffer.data()), -1);
    TRUVRecordID id;
    // Without a tree the error is 20074, not the 20075 that a number out of range gives in an
    // index with entries.
    EXPECT_EQ(NativeErrorOf([&] { index.SetRecNo(kSession, nullptr, id, 1); }), 20074);
    TRUVScanSearchCondition condition;
    condition.Type = sctGreaterOrEqual;
    condition.Value = buffer.data();
    condition.ColumnCount = 1;
    EXPECT_EQ(index.EstimateRecordCount(kSession, condition, TRUVScanSearchCondition{}, 100), 0);
    EXPECT_TRUE(index.CheckUnique(kSession, buffer.data()));
    // Asking for the current record is refused with 20053, where asking for the next one simply
    // reported the end.
    request.Mode = grmCurrent;
    EXPECT_EQ(NativeErrorOf([&] { index.GetRecord(kSession, request); }), 20053);
}

// The index over I of a table holding the given values (ID counts from 1).
std::vector<TRUVRecordID> InsertValues(IndexedTable& t, const std::vector<int32_t>& values)
{
    // The returned IDs are in the order of values. The ID field starts again from 1 in each call,
    // so a second call on the same table repeats its values; no index used with this function
    // covers it.
    std::vector<TRUVRecordID> ids;
    int32_t id = 1;
    for (int32_t v : values)
        ids.push_back(t.Insert(Row{id++, v, std::nullopt, 0}));
    return ids;
}

std::vector<int32_t> Scan(IndexedTable& t, uint8_t startType, int32_t startValue, uint8_t endType, int32_t endValue,
                          bool forward = true)
{
    std::vector<uint8_t> startBuffer = t.Buffer(Row{0, startValue, std::nullopt, 0});
    std::vector<uint8_t> endBuffer = t.Buffer(Row{0, endValue, std::nullopt, 0});
    TRUVScanSearchCondition start{}, end{};
    start.Type = startType;
    start.Value = startBuffer.data();
    start.ColumnCount = 1;
    end.Type = endType;
    end.Value = endBuffer.data();
    end.ColumnCount = 1;
    TRUVIndex& index = t.Index(0);
    // Frees the scan state on the way out even when ScanNext throws, as it does in the 20079 case
    // of SmallTrees.
    struct State {
        TRUVIndex& index;
        TRUVIndexScanState* state;
        ~State() { index.FreeScanState(state); }
    } held{index, index.CreateScanState()};
    TRUVIndexScanState* state = held.state;
    std::vector<uint8_t> work(size_t(t.cursor.RecordBufferSize));
    std::vector<int32_t> values;
    TRUVRecordID id;
    for (bool first = true;
         index.ScanNext(kSession, first, state, id, work.data(), endType == sctNone ? nullptr : &end, start, forward);
         first = false) {
        // ScanNext is relied on for the record ID only; the value compared is read from the stored
        // record, which also shows that the ID leads to the right row.
        TRUVNavigationRequest read;
        read.RecordID = id;
        read.RecordBuffer = work.data();
        t.table->RecordManager->NavigateRecordID(read);
        int32_t value = 0;
        GetFieldDataFromBuffer(1, t.Fields(), &value, work.data());
        values.push_back(value);
    }
    // A scan state serves one scan. Once it has returned records, starting afresh with it raises
    // 20078; if nothing was found it may still be started, and NativeErrorOf gives 0 for no error.
    EXPECT_EQ(NativeErrorOf([&] {
                  index.ScanNext(kSession, true, state, id, work.data(), nullptr, start, true);
              }),
              values.empty() ? 0 : 20078);
    return values;
}

TEST_P(BTreeIndexEdgeTest, SmallTrees)
{
    struct Case {
        const char* what;
        uint8_t startType;
        int32_t start;
        uint8_t endType;
        int32_t end;
        std::vector<int32_t> expected;
    };
    // The keys are 3, 5, 6, 8, 9, 12. For > 12 no entry meets the start, so the result is empty
    // without an error. For >= 6 to < 6 the end is met by 3 and 5, which lie before the start, so
    // that is an empty range too.
    const std::vector<Case> cases = {
        {">= 5 to < 9", sctGreaterOrEqual, 5, sctLess, 9, {5, 6, 8}},
        {"= 6", sctEqual, 6, sctNone, 0, {6}},
        {"> 12", sctGreater, 12, sctNone, 0, {}},
        {">= 6 to < 6 (empty range)", sctGreaterOrEqual, 6, sctLess, 6, {}},
        {"> 3 to <= 12", sctGreater, 3, sctLessOrEqual, 12, {5, 6, 8, 9, 12}},
    };
    IndexedTable& t = Table({ModelIndexes()[0]});
    InsertValues(t, {9, 3, 12, 5, 8, 6});
    for (const Case& c : cases)
        EXPECT_EQ(Scan(t, c.startType, c.start, c.endType, c.end), c.expected) << c.what;
    // Here 5 meets the start but no key is below 1, so the end condition matches nothing in the
    // index and the scan fails.
    EXPECT_EQ(NativeErrorOf([&] { Scan(t, sctGreaterOrEqual, 5, sctLess, 1); }), 20079);
}

// An equality scan ends with the last entry of the value (the first,
// backward), whether its run of equal entries ends inside the leaf where it
// starts, at that leaf's end, or in a later leaf; values without entries
// give nothing.
TEST_P(BTreeIndexEdgeTest, EqualityScansEndWithTheirRunOfEqualEntries)
{
    IndexedTable& t = Table({ModelIndexes()[0]});
    std::vector<int32_t> values;
    // Multiples of 11 have no entries, other multiples of 25 have 150, and the rest one to four:
    // 22 gives 0, 25 gives 150, 6 gives 3. 275 is a multiple of both and stays empty.
    const auto runLength = [](int32_t v) { return v % 11 == 0 ? 0 : v % 25 == 0 ? 150 : v % 4 + 1; };
    for (int32_t v = 0; v < 300; ++v)
        for (int32_t k = 0; k < runLength(v); ++k)
            values.push_back(v);
    // Mixed up, so that the runs grow bit by bit between each other's inserts.
    std::shuffle(values.begin(), values.end(), std::mt19937(88));
    InsertValues(t, values);
    ASSERT_GT(WalkForward(t, 0).size(), 2000u);
    // Goes one step beyond the stored values on both sides. 300 has to be excluded by hand, as
    // runLength would give 150 for it although no such value was inserted.
    for (int32_t v = -1; v <= 300; ++v)
        for (bool forward : {true, false})
            ASSERT_EQ(Scan(t, sctEqual, v, sctNone, 0, forward),
                      std::vector<int32_t>(size_t(v < 0 || v == 300 ? 0 : runLength(v)), v))
                << "value " << v << (forward ? " forward" : " backward");
}

// An index made over stored rows (sorted in memory, filled bottom-up) holds
// the same entries in the same order as one that grew with the rows, runs of
// equal keys included, and goes on growing alike.
TEST_P(BTreeIndexEdgeTest, AnIndexBuiltOverStoredRowsEqualsOneThatGrewRowByRow)
{
    IndexedTable& t = Table({ModelIndexes()[0]});
    std::vector<int32_t> values;
    // Every seventh row gets 5, as do those with v % 13 == 5, so 5 has 627 entries while each
    // other value from 0 to 12 has about 200.
    for (int32_t v = 0; v < 3000; ++v)
        values.push_back(v % 7 == 0 ? 5 : v % 13);  // long and short runs
    std::shuffle(values.begin(), values.end(), std::mt19937(247));
    InsertValues(t, values);
    TRUVIndexDef def;
    def.Assign(*t.table->IndexManager->IndexDefs->GetIndexDef(0));
    def.Name = "BUILT";
    // In one transaction of a disk table's session, as a CREATE INDEX: the
    // walks below read the committed pages.
    auto* session = dynamic_cast<TRUVLocalSession*>(t.cursor.Session);
    if (session != nullptr)
        session->StartTransaction();
    t.table->IndexManager->AddIndex(&t.cursor, def);
    if (session != nullptr)
        session->Commit(true);
    ASSERT_EQ(t.table->IndexManager->IndexDefs->GetCount(), 2);
    // Exact equality, including the order of records with equal keys; the test with random updates
    // and deletes compares only keys by position.
    EXPECT_EQ(WalkForward(t, 1), WalkForward(t, 0));
    EXPECT_EQ(WalkBackward(t, 1), WalkBackward(t, 0));
    // Inserts into both indexes at once: into the longest run, at both ends of the key range and
    // in between.
    InsertValues(t, {5, 5, 0, 12, 6});
    EXPECT_EQ(WalkForward(t, 1), WalkForward(t, 0));
    EXPECT_EQ(WalkBackward(t, 1), WalkBackward(t, 0));
}

TEST_P(BTreeIndexEdgeTest, DuplicatesLeaveTheFirstRecordOfEachKey)
{
    IndexedTable& t = Table({ModelIndexes()[0]});
    const std::vector<TRUVRecordID> ids = InsertValues(t, {1, 1, 2, 2, 2, 3});
    TRUVRecordBitmap set(t.table);
    for (const TRUVRecordID& id : ids)
        set.AddRecordID(id);
    set.Ready = true;
    // In index order the keys are 1, 1, 2, 2, 2, 3. The first entries of the runs stand at
    // positions 0, 2 and 5, and just those three records must be left in the set.
    t.Index(0).RemoveDuplicatesFromBitmap(kSession, &set);
    ASSERT_EQ(set.GetRecordCount(), 3);
    std::vector<TRUVRecordID> order = WalkForward(t, 0);
    EXPECT_TRUE(set.TestRecord(order[0]));
    EXPECT_TRUE(set.TestRecord(order[2]));
    EXPECT_TRUE(set.TestRecord(order[5]));
    EXPECT_EQ(NativeErrorOf([&] { t.Index(0).RemoveDuplicatesFromBitmap(kSession, nullptr); }), 20076);
}

TEST_P(BTreeIndexEdgeTest, UniqueIndexes)
{
    struct Case {
        const char* what;
        Row stored;
        Row candidate;
        bool unique;
    };
    // BY_T is case-insensitive, so Abc and aBC are the same key. Two null keys also count as
    // duplicates here.
    const std::vector<Case> cases = {
        {"equal texts in other case", Row{1, 1, u"Abc", 0}, Row{2, 2, u"aBC", 0}, false},
        {"other texts", Row{1, 1, u"Abc", 0}, Row{2, 2, u"Abd", 0}, true},
        {"NULL keys", Row{1, 1, std::nullopt, 0}, Row{2, 2, std::nullopt, 0}, false},
    };
    for (const Case& c : cases) {
        IndexedTable& t = Table({ModelIndexes()[1]}, true);
        const TRUVRecordID id = t.Insert(c.stored);
        std::vector<uint8_t> candidate = t.Buffer(c.candidate);
        std::vector<uint8_t> stored = t.Buffer(c.stored);
        EXPECT_EQ(t.Index(0).CheckUnique(kSession, candidate.data()), c.unique) << c.what;
        // The record itself may keep its key.
        Row changed = c.stored;
        // D isn't part of the key, so the changed row has the same key as the stored one.
        changed.d = 99;
        std::vector<uint8_t> same = t.Buffer(changed);
        // An update may keep the key its own record holds. CheckUnique gets only the key, so for
        // the same values it reports the stored record as a duplicate.
        EXPECT_TRUE(t.Index(0).CheckUniqueOnUpdate(kSession, stored.data(), same.data())) << c.what;
        EXPECT_FALSE(t.Index(0).CheckUnique(kSession, stored.data())) << c.what;
        EXPECT_EQ(t.Index(0).GetRecNo(kSession, id, nullptr, stored.data()), 1);
    }
}

TEST_P(BTreeIndexEdgeTest, TemporaryIndexesLiveInThePrivateStore)
{
    IndexedTable& t = Table({ModelIndexes()[0]});
    InsertValues(t, {4, 2, 7});
    // The page manager may be null, so the table's pages are counted and compared only where there
    // is one.
    TRUVPageManager* tableStore = t.table->GetPageManager();
    const int32_t tablePages = tableStore != nullptr ? tableStore->GetPageCount() : 0;
    TRUVIndexDef def;
    DefineIndex(def, ModelIndexes()[2]);
    def.Name = "TEMP";
    def.Temporary = true;
    const int32_t id = t.table->IndexManager->AddIndex(&t.cursor, def);
    TRUVIndex* index = t.table->IndexManager->GetIndex(id);
    ASSERT_NE(index, nullptr);
    // The index must have its pages in the temporary store, and the table's own store must not
    // have grown by making it.
    EXPECT_EQ(t.table->IndexManager->GetPageManagerForIndex(*index), t.table->IndexManager->GetTemporaryPageManager());
    EXPECT_GT(t.table->IndexManager->GetTemporaryPageManager()->GetPageCount(), 0);
    if (tableStore != nullptr) {
        EXPECT_EQ(tableStore->GetPageCount(), tablePages);
    }
    // The temporary index is the second definition, hence number 1. After the drop its ID must no
    // longer lead to an open index.
    EXPECT_EQ(WalkForward(t, 1).size(), 3u);
    t.table->IndexManager->DropIndex(kSession, id);
    EXPECT_EQ(t.table->IndexManager->FindOpenIndex(id), nullptr);
}

TEST_P(BTreeIndexEdgeTest, EstimatesOverUniformKeysStayClose)
{
    IndexedTable& t = Table({ModelIndexes()[0]});
    std::vector<int32_t> values;
    for (int32_t v = 0; v < 5000; ++v)
        values.push_back((v * 7919) % 5000);
    // 7919 and 5000 have no common factor, so each value from 0 to 4999 appears exactly once, in
    // scattered order: 0, 2919, 838 and so on. The largest product, 39,587,081, fits in 32 bits.
    InsertValues(t, values);
    std::mt19937 rng(7);
    for (int probe = 0; probe < 40; ++probe) {
        int32_t low = int32_t(rng() % 5000), high = int32_t(rng() % 5000);
        if (low > high)
            std::swap(low, high);
        std::vector<uint8_t> lowBuffer = t.Buffer(Row{0, low, std::nullopt, 0});
        std::vector<uint8_t> highBuffer = t.Buffer(Row{0, high, std::nullopt, 0});
        TRUVScanSearchCondition lower{}, upper{};
        lower.Type = sctGreaterOrEqual;
        lower.Value = lowBuffer.data();
        lower.ColumnCount = 1;
        upper.Type = sctLessOrEqual;
        upper.Value = highBuffer.data();
        upper.ColumnCount = 1;
        // Exact because each value occurs once and both bounds are included: 10 to 19 gives 10.
        const int64_t truth = high - low + 1;
        // Both orders of the conditions give the estimate; it stays within
        // 2% of the table (100 records) of the true count.
        for (int order = 0; order < 2; ++order) {
            const int64_t estimate = order == 0 ? t.Index(0).EstimateRecordCount(kSession, lower, upper, 5000)
                                                : t.Index(0).EstimateRecordCount(kSession, upper, lower, 5000);
            EXPECT_NEAR(double(estimate), double(truth), 100.0) << low << ".." << high;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BTreeIndexEdgeTest,
                         ::testing::Values(EdgeEngine{"Memory", false, craNone, false},
                                           EdgeEngine{"DiskPlainShared", true, craNone, false},
                                           EdgeEngine{"DiskPlainExclusive", true, craNone, true},
                                           EdgeEngine{"DiskAes256Shared", true, craRijndael_256, false},
                                           EdgeEngine{"DiskAes256Exclusive", true, craRijndael_256, true}),
                         [](const ::testing::TestParamInfo<EdgeEngine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruv
