// Tests of the disk record manager over real database files: record and item
// placement, navigation and record numbers, a random session run checked
// against a model (applied, cancelled, reopened; plain and enciphered), an
// independent Python reader of the stored pages, and damaged pages.
#include "engine/core/disk_record_manager.h"

#include "engine/storage/blob_place.h"
#include "engine/base/byte_order.h"
#include "engine/storage/compression.h"
#include "engine/base/constants.h"
#include "engine/storage/disk_record_test_table.h"
#include "base/errors/errors.h"
#include "engine/storage/free_space.h"
#include "engine/storage/held_page.h"
#include "engine/base/memory.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

// The session ID under which nearly every add, read, delete and apply in these tests runs.
// DamagePage works under SystemSessionID instead, and the load-by-ID test brings in a second
// session with ID 7, so changes that belong to different sessions can be told apart.
constexpr int32_t Session = 3;

using Bytes = std::vector<uint8_t>;

// Releases through MemoryManager because the blocks it is used for come from there and not from
// new; the default deleter of unique_ptr would hand them to the wrong heap. A test that passes
// such a block to OwnedBlock must not free it again.
struct BlockDeleter {
    void operator()(uint8_t* block) const { MemoryManager.FreeAndNillMem(block); }
};
// A MemoryManager block that a read handed over.
using OwnedBlock = std::unique_ptr<uint8_t, BlockDeleter>;

// Starts CalcCRC32 with all bits set and inverts the result at the end, which gives the same
// checksum as Python's zlib.crc32. ModelLine prints these values next to the ones the Python
// reader computes, so dropping either step would make every text and BLOB line differ.
uint32_t StandardCrc32(const Bytes& bytes)
{
    return CalcCRC32(0xFFFFFFFFu, bytes.data(), int64_t(bytes.size())) ^ 0xFFFFFFFFu;
}

// A record buffer of a test table: every field starts NULL.
class RecordBuffer {
public:
    // The bytes start at zero and then every NULL flag is set, so a field nobody fills is stored
    // as NULL. The buffer keeps a reference to the table, which must outlive it, and takes its
    // size once: after a change of the field layout a new RecordBuffer is needed.
    explicit RecordBuffer(const TestDiskTable& table) : table_(table), bytes_(size_t(table.RecordBufferSize()), 0)
    {
        for (int32_t i = 0; i < table.Fields.GetCount(); ++i)
            SetNull(i, true);
    }
    // Blocks placed by SetLoadedBlob that no record write took over belong to this buffer and are
    // freed here. That ownership is why copying is deleted: two buffers with the same pointer in
    // their BLOB places would free one block twice.
    ~RecordBuffer() { FreeLoadedBlobs(); }
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;

    uint8_t* Data() { return bytes_.data(); }
    const TRUVFieldDef& Field(int32_t i) const { return *table_.Fields.GetFieldDef(i); }
    // The field's address in the memory buffer, by BufferOffset. The position inside a stored
    // record is another number, StoredOffset, used by StoredRef and the Python reader; mixing the
    // two reads the wrong bytes. The definition is looked up on each call, so a changed layout
    // moves the places at once.
    uint8_t* Place(int32_t i) { return bytes_.data() + Field(i).BufferOffset; }

    // The buffer begins with the NULL bitmap, lowest bit first: field 9 is bit 1 of byte 1. A set
    // bit means NULL, whatever bytes the field's place still holds.
    bool IsNull(int32_t i) const { return ((bytes_[size_t(i / 8)] >> (i % 8)) & 1) != 0; }
    // Changes the flag alone. The old value's bytes stay in place, and so does a loaded BLOB
    // block; FreeBlob still finds that block later because it goes by the loaded mark of the place
    // and not by the NULL flag.
    void SetNull(int32_t i, bool null)
    {
        if (null)
            bytes_[size_t(i / 8)] |= uint8_t(1u << (i % 8));
        else
            bytes_[size_t(i / 8)] &= uint8_t(~(1u << (i % 8)));
    }
    void SetInt(int32_t i, int32_t value)
    {
        StoreInt32LE(Place(i), value);
        SetNull(i, false);
    }
    int32_t GetInt(int32_t i) { return LoadInt32LE(Place(i)); }
    // Copies value.size() bytes as they are, with no padding and no length check, so the value
    // must not be longer than the field's BufferDataSize. Callers that want the whole field
    // defined pass exactly that many bytes.
    void SetBytes(int32_t i, const Bytes& value)
    {
        std::memcpy(Place(i), value.data(), value.size());
        SetNull(i, false);
    }
    Bytes GetBytes(int32_t i) { return Bytes(Place(i), Place(i) + Field(i).BufferDataSize); }
    // Text bytes without their terminator (UTF-16LE for wide fields).
    void SetText(int32_t i, const Bytes& text)
    {
        // The whole field is cleared before the copy, which supplies the terminator and wipes the
        // tail of a longer earlier text. The text must therefore leave room for one character
        // more, a single byte for 8-bit text and two for wide text, or GetText would run on past
        // the field.
        std::memset(Place(i), 0, size_t(Field(i).BufferDataSize));
        if (!text.empty())
            std::memcpy(Place(i), text.data(), text.size());
        SetNull(i, false);
    }
    Bytes GetText(int32_t i)
    {
        const bool wide = IsWideBaseType(Field(i).BaseType);
        const uint8_t* place = Place(i);
        int32_t length = 0;
        // Moves on by whole characters, and a wide text ends only where both bytes of a character
        // are zero. The bytes 'w' 0 '3' 0 0 0 give length 4: the zero high bytes of the letters do
        // not stop the loop, the pair at offset 4 does.
        while (!(place[length] == 0 && (!wide || place[length + 1] == 0)))
            length += wide ? 2 : 1;
        return Bytes(place, place + length);
    }
    // A loaded BLOB: a block of the 12-byte prefix and the stored run.
    void SetLoadedBlob(int32_t i, int32_t blockCount, int64_t dataSize, const Bytes& run)
    {
        // A block already loaded in this place has to go first, because the new pointer overwrites
        // the only reference to it.
        FreeBlob(i);
        auto* block = static_cast<uint8_t*>(MemoryManager.GetMem(BlobBlockPrefixSize + int32_t(run.size())));
        // The 12-byte prefix is a 4-byte block count followed by an 8-byte data size; the run
        // starts right after it. The data size is stored as given and need not equal the length of
        // the run, and several tests pass values that differ on purpose to see both kept.
        StoreInt32LE(block, blockCount);
        StoreInt64LE(block + 4, dataSize);
        if (!run.empty())
            std::memcpy(block + BlobBlockPrefixSize, run.data(), run.size());
        StoreBlobPointer(Place(i), block);
        // The place holds either a pointer to a block or a reference to a stored item, and this
        // mark tells which. It must be set together with the pointer: FreeBlob skips an unmarked
        // place and would leak the block, while a marked place with other bytes in it would be
        // freed as if it were a pointer.
        SetBlobPlaceLoaded(Place(i), true);
        SetNull(i, false);
    }
    // Meaningful only while the place is not marked as loaded, that is after a record was read or
    // written; before that the same bytes are a memory pointer.
    TRUVDataItemRef BlobRef(int32_t i) { return TRUVDataItemRef::Read(Place(i)); }
    void FreeBlob(int32_t i)
    {
        // A place that holds a stored reference owns no memory and is left alone. Clearing the
        // mark after the free makes a second call do nothing, so the explicit calls in the tests
        // and the one from the destructor can follow each other.
        if (!IsBlobPlaceLoaded(Place(i)))
            return;
        uint8_t* block = LoadBlobPointer(Place(i));
        MemoryManager.FreeAndNillMem(block);
        SetBlobPlaceLoaded(Place(i), false);
    }
    void FreeLoadedBlobs()
    {
        for (int32_t i = 0; i < table_.Fields.GetCount(); ++i)
            if (IsBLOBBaseType(Field(i).BaseType))
                FreeBlob(i);
    }

private:
    // Held by reference, so the layout that Field and Place use is the table's present one and not
    // the one at construction.
    const TestDiskTable& table_;
    Bytes bytes_;
};

// One table in its own database file, with its record manager.
class TableFile {
public:
    // The order matters: the fields must be defined before the database is created from them, and
    // the key must be set before the first page is written, or an enciphered file would begin with
    // plain pages. Open comes last because the record manager takes its record sizes from the
    // finished table.
    explicit TableFile(const std::function<void(TestDiskTable&)>& defineFields, uint8_t cipher = craNone)
        : cipher_(cipher)
    {
        defineFields(table);
        name_ = folder_.File("records.zt3");
        SetKey(*manager_);
        CreateTableDatabase(*manager_, table, name_);
        Open();
    }
    ~TableFile()
    {
        // The record manager works through manager_, and manager_ is declared last and would be
        // destroyed first, so records is let go by hand before anything else. Changes a test left
        // unapplied are then cancelled, and the file is closed with nothing pending.
        records.reset();
        manager_->CancelChanges(Session);
        manager_->CloseDatabase();
    }

    TRUVDiskPageManager& Manager() { return *manager_; }
    TRUVDiskRecordManager& Records() { return *records; }
    const std::string& FileName() const { return name_; }

    void Apply()
    {
        // The record manager keeps the page maps itself, so they are written into the session
        // before the commit. In the opposite order the rows would reach the file in this commit
        // and the maps that count and locate them would not.
        records->SavePageMaps(Session);
        manager_->ApplyChanges(Session);
    }
    void Reopen()
    {
        // Replaces the page manager as well as the record manager, so nothing cached survives and
        // later reads come from the file. Changes must have been applied before; the callers do
        // that. The table object stays, with its field definitions and map file number, and
        // references to its fields remain good.
        records.reset();
        manager_->CloseDatabase();
        manager_ = std::make_unique<TRUVDiskPageManager>(TRUVLockParams{3, 1});
        SetKey(*manager_);
        bool readOnly = false;
        manager_->OpenDatabaseFile(name_, readOnly, false, false);
        // The table must point to the new page manager before Open builds a record manager on it;
        // the old one was destroyed by the assignment above.
        table.Manager = manager_.get();
        Open();
    }
    void Close()
    {
        records.reset();
        manager_->CloseDatabase();
    }
    // Rewrites a stored page through the system session.
    void DamagePage(int32_t pageNo, const std::function<void(uint8_t* header, uint8_t* data)>& change)
    {
        {
            // The page is held in a block of its own so that the hold ends before the changes are
            // applied. Dirty has to be set by hand, since writing through the raw pointers tells
            // the page manager nothing and the change would otherwise not be saved.
            HeldPage page(manager_.get(), manager_->GetPage(SystemSessionID, pageNo));
            change(page->GetHeader(), page->GetData());
            page->Dirty = true;
        }
        manager_->ApplyChanges(SystemSessionID);
    }
    // Counts total pages less free ones. A page given back is kept in the free-space record and
    // need not shorten the file, so the total page count alone would not show that a delete
    // released it.
    int32_t PagesInUse() { return manager_->GetPageCount() - manager_->FreeSpace()->GetFreePageCount(); }

    TestDiskTable table;
    // Public because some tests replace the record manager while the page manager and its cache
    // stay, which Reopen cannot do.
    std::unique_ptr<TRUVDiskRecordManager> records;

private:
    // Runs before the file is created and again on each new page manager before it opens the file.
    // CommitInAnotherProcess repeats the same password, algorithm and mode for its own manager; a
    // change here must be made there too.
    void SetKey(TRUVDiskPageManager& manager)
    {
        if (cipher_ == craNone)
            return;
        manager.CryptoInfo.Password.Assign("record pages");
        manager.CryptoInfo.CryptoAlgorithm = cipher_;
        manager.CryptoInfo.CryptoMode = acmCBC;
    }
    void Open()
    {
        // The sizes are read from the table at this moment. The maps are loaded straight
        // afterwards because adds, counts and navigation all go by them.
        records = std::make_unique<TRUVDiskRecordManager>(&table, manager_.get(), table.DiskRecordSize(),
                                                          table.RecordBufferSize());
        records->LoadPageMaps(Session);
    }

    uint8_t cipher_;
    ScratchFolder folder_;
    std::string name_;
    std::unique_ptr<TRUVDiskPageManager> manager_ = std::make_unique<TRUVDiskPageManager>(TRUVLockParams{3, 1});
};

// A table of one fixed bytes field sized so that the disk record has
// diskRecordSize bytes (one null-bitmap byte first).
std::function<void(TestDiskTable&)> FixedRecordsOf(int32_t diskRecordSize)
{
    // One field needs one byte of NULL bitmap, so the payload is a byte shorter than the record:
    // 2027 gives a field of 2026 bytes.
    return [diskRecordSize](TestDiskTable& table) { table.AddField("Payload", AdvancedType::Bytes, diskRecordSize - 1); };
}

// Fills the whole payload with one byte value, which lets ReadForward recognise the record by its
// first byte alone. A failed add is reported but still returns the ID as it then stands.
TRUVRecordID AddFixed(TableFile& file, uint8_t fill)
{
    RecordBuffer record(file.table);
    record.SetBytes(0, Bytes(size_t(file.table.Fields.GetFieldDef(0)->BufferDataSize), fill));
    TRUVRecordID id;
    EXPECT_TRUE(file.Records().AddRecord(record.Data(), id, Session));
    return id;
}

// The records in natural order, read from BOF; with their first byte.
std::vector<std::pair<TRUVRecordID, uint8_t>> ReadForward(TableFile& file)
{
    std::vector<std::pair<TRUVRecordID, uint8_t>> seen;
    RecordBuffer record(file.table);
    TRUVNavigationRequest request;
    request.SessionID = Session;
    request.Mode = grmNext;
    request.RecordBuffer = record.Data();
    // Bof puts the position before the first record. After that the request itself carries the
    // position from one call to the next, so the same object must be passed on unchanged through
    // the loop.
    request.Bof = true;
    for (;;) {
        file.Records().NavigateRecordID(request);
        if (request.Result != nrRecordRead)
            break;
        seen.push_back({request.RecordID, record.Place(0)[0]});
    }
    // A walk that breaks off for another reason, such as nrNotFound, also leaves the loop, so the
    // ending is checked apart from the records collected.
    EXPECT_EQ(request.Result, nrEOF);
    return seen;
}

// What a read in natural order from BOF saw: each record's ID and buffer
// bytes, then how it ended (the last result, or the error raised).
struct NaturalRead {
    std::vector<std::pair<TRUVRecordID, Bytes>> Records;
    // Keeps the value nrRecordRead when a visit stops the read on a record; an end of data or a
    // page that is not found leaves its own result here.
    uint8_t Result = nrRecordRead;
    bool Eof = false;
    int32_t Error = 0;

    // Compares whole buffers byte for byte, including what lies in the place of a NULL field. Two
    // reads are equal only if they also agree on which leftover bytes they keep, which is stricter
    // than comparing values.
    bool operator==(const NaturalRead&) const = default;
};

// The read step by step (NavigateRecordID), or as one scan (ScanRecords);
// stopAfter: the scan's visit ends it after that many records (the step
// read then stops there too). between, when given, is called after each
// record with the count read so far.
NaturalRead ReadNaturally(TRUVDiskRecordManager& records, const TestDiskTable& table, bool scan,
                          const std::vector<bool>* loadFields = nullptr, size_t stopAfter = SIZE_MAX,
                          const std::function<void(size_t)>& between = nullptr)
{
    NaturalRead read;
    RecordBuffer buffer(table);
    TRUVNavigationRequest request;
    request.SessionID = Session;
    request.Mode = grmNext;
    request.RecordBuffer = buffer.Data();
    request.LoadFields = loadFields;
    request.Bof = true;
    // The buffer is copied at each visit because the next step overwrites it. The result tells the
    // caller whether to go on: with stopAfter 3 it is true for records 1 and 2 and false for the
    // third, which is still in the list.
    auto visit = [&] {
        read.Records.push_back({request.RecordID, Bytes(buffer.Data(), buffer.Data() + table.RecordBufferSize())});
        if (between)
            between(read.Records.size());
        return read.Records.size() < stopAfter;
    };
    // An error thrown in the middle is caught and turned into its number, with 0 for none. The
    // records read before it stay in the list, so two reads can be compared for where they failed
    // as well as for how.
    read.Error = NativeErrorOf([&] {
        if (scan) {
            records.ScanRecords(request, MakeRecordVisit(visit));
            return;
        }
        for (;;) {
            records.NavigateRecordID(request);
            if (request.Result != nrRecordRead || !visit())
                return;
        }
    });
    read.Result = request.Result;
    read.Eof = request.Eof;
    return read;
}

// The scan reads what the steps read, with the same ending.
void ExpectScanAsSteps(TRUVDiskRecordManager& records, const TestDiskTable& table,
                       const std::vector<bool>* loadFields = nullptr)
{
    // Both reads begin with their own fresh buffer, so they start from the same bytes. The number
    // of records is compared on its own first, because a plain count is easier to read in a
    // failure than the difference of two byte lists.
    const NaturalRead steps = ReadNaturally(records, table, false, loadFields);
    const NaturalRead scan = ReadNaturally(records, table, true, loadFields);
    EXPECT_EQ(scan.Records.size(), steps.Records.size());
    EXPECT_TRUE(scan == steps) << "scan: " << scan.Records.size() << " records, result " << int(scan.Result)
                               << ", error " << scan.Error << "; steps: " << steps.Records.size() << " records, result "
                               << int(steps.Result) << ", error " << steps.Error;
}

TEST(DiskRecordManagerTest, RecordsAndItemsArePlacedAsTheLayoutSays)
{
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"100-byte records: 40 a page",
         [] {
             // Forty records need 5 bytes of slot bitmap and 4000 bytes of data, 4005 of the 4056
             // in a page. A 41st would bring it to 6 + 4100 = 4106, so it has to open a second
             // page, and 41 adds touch exactly two.
             TableFile file(FixedRecordsOf(100));
             EXPECT_FALSE(file.Records().LargeRecords());
             EXPECT_EQ(file.Records().RecordsPerPage(), 40);
             std::set<int32_t> pages;
             for (int i = 0; i < 41; ++i)
                 pages.insert(AddFixed(file, uint8_t(i)).PageNo);
             EXPECT_EQ(pages.size(), 2u);
         }},
        {"2027-byte records: two a page; 2028 bytes: large records",
         [] {
             // Two records of 2027 bytes and one bitmap byte take 4055 of 4056 bytes. At 2028 they
             // would need 4057, only one would fit, and the table changes to large records, which
             // have a page chain each and item number 0.
             TableFile slots(FixedRecordsOf(2027));
             EXPECT_EQ(slots.Records().RecordsPerPage(), 2);
             EXPECT_FALSE(slots.Records().LargeRecords());
             TableFile large(FixedRecordsOf(2028));
             EXPECT_TRUE(large.Records().LargeRecords());
             EXPECT_EQ(AddFixed(large, 1).PageItemNo, 0);
             // The slot calculation itself refuses a record size of which no two fit in a page;
             // such tables have to be recognised as large before it is used.
             EXPECT_EQ(NativeErrorOf([] { CalcRecordsPerPage(3000, 4056); }), 10522);
         }},
        {"5000-byte records take a page of 4056 bytes and one of 944",
         [] {
             TableFile file(FixedRecordsOf(5000));
             RecordBuffer record(file.table);
             Bytes payload(4999);
             for (size_t i = 0; i < payload.size(); ++i)
                 payload[i] = uint8_t(i * 7 + 1);
             record.SetBytes(0, payload);
             TRUVRecordID id;
             file.Records().AddRecord(record.Data(), id, Session);
             HeldPage first(&file.Manager(), file.Manager().GetPage(Session, id.PageNo));
             const int32_t second = GetNextPageNoOf(first->GetHeader());
             EXPECT_EQ(GetPageTypeOf(first->GetHeader()), PageTypeIDTableRows);
             EXPECT_EQ(first->GetData()[0], 0);  // the null bitmap
             // The bitmap byte comes first, so payload byte i is record byte i + 1. The first page
             // ends with record byte 4055, which is payload[4054]; the second holds record bytes
             // 4056 to 4999, so payload[4998] lands at 4999 - 4056 = 943 and the byte after it is
             // unused and zero.
             EXPECT_EQ(first->GetData()[4055], payload[4054]);
             HeldPage last(&file.Manager(), file.Manager().GetPage(Session, second));
             EXPECT_EQ(GetNextPageNoOf(last->GetHeader()), -1);
             EXPECT_EQ(last->GetData()[943], payload[4998]);
             EXPECT_EQ(last->GetData()[944], 0);
             uint16_t value;
             uint8_t kind;
             file.Records().PageMaps().GetPageEntry(Session, id.PageNo, value, kind);
             // The record is counted once, on its first page. The second page has the value 0 and
             // a kind of its own, which keeps GetRecordCount at 1 and keeps navigation from taking
             // the continuation for a record.
             EXPECT_EQ(std::make_pair(value, kind), std::make_pair(uint16_t(1), PageKindRecords));
             file.Records().PageMaps().GetPageEntry(Session, second, value, kind);
             EXPECT_EQ(std::make_pair(value, kind), std::make_pair(uint16_t(0), PageKindRecordContinuation));
             EXPECT_EQ(file.Records().GetRecordCount(), 1);
         }},
        {"text payloads of 4029 and 4030 bytes: a small data page and a one-page chain",
         [] {
             TableFile file([](TestDiskTable& table) { table.AddField("Note", AdvancedType::Varchar, 5000); });
             for (int32_t payload : {4029, 4030}) {
                 RecordBuffer record(file.table);
                 // The stored payload includes the terminator, so the text is a byte shorter. With
                 // its 20-byte header, a 4-byte map entry and the 2-byte count, 4029 takes 4055
                 // bytes of a small page and leaves one free. 4030 would fill the page to the last
                 // byte, and that case already goes to a large page.
                 record.SetText(0, Bytes(size_t(payload - 1), 'x'));
                 TRUVRecordID id;
                 file.Records().AddRecord(record.Data(), id, Session);
                 HeldPage rows(&file.Manager(), file.Manager().GetPage(Session, id.PageNo));
                 // Finds the reference inside the rows page: first the slot bitmap rounded up to
                 // whole bytes, then the slot's record, then the field's StoredOffset in it.
                 const TRUVDataItemRef ref = TRUVDataItemRef::Read(
                     rows->GetData() + (file.Records().RecordsPerPage() + 7) / 8 +
                     id.PageItemNo * file.Records().DiskRecordSize() +
                     file.table.Fields.GetFieldDef(0)->StoredOffset);
                 HeldPage item(&file.Manager(), file.Manager().GetPage(Session, ref.PageNo));
                 const bool small = payload == 4029;
                 EXPECT_EQ(GetPageTypeOf(item->GetHeader()), small ? PageTypeIDTableDataSmall : PageTypeIDTableDataLarge);
                 EXPECT_EQ(GetNextPageNoOf(item->GetHeader()), -1);
                 EXPECT_EQ(file.Records().PageMaps().GetPageValue(Session, ref.PageNo), small ? 1 : 0)
                     << "free bytes: 4056 - 4049 - 4 - 2";
             }
         }},
        {"deleting the only record of a rows page gives the page back",
         [] {
             TableFile file(FixedRecordsOf(100));
             TRUVRecordID id = AddFixed(file, 9);
             file.Apply();
             // Measured after the first apply, so that the pages which the add itself brought into
             // use are already included and the delete can account for exactly one page less.
             const int32_t inUse = file.PagesInUse();
             EXPECT_TRUE(file.Records().DeleteRecord(id, Session));
             file.Apply();
             EXPECT_EQ(file.PagesInUse(), inUse - 1);
             EXPECT_EQ(file.Records().PageMaps().GetPageValue(Session, id.PageNo), PageEntryUnused);
             EXPECT_EQ(file.Records().GetRecordCount(), 0);
             EXPECT_FALSE(file.Records().RecordExists(id, Session));
         }},
        {"navigation follows page numbers, not insertion order",
         [] {
             TableFile file(FixedRecordsOf(2027));
             TRUVRecordID first1 = AddFixed(file, 1);
             TRUVRecordID first2 = AddFixed(file, 2);
             const TRUVRecordID later3 = AddFixed(file, 3);
             AddFixed(file, 4);
             file.Apply();
             ASSERT_EQ(first1.PageNo, first2.PageNo);
             ASSERT_GT(later3.PageNo, first1.PageNo);
             // Records 1 and 2 fill the lower page, 3 and 4 the next. Deleting the first two
             // empties the lower page, which then serves records 5 and 6; reading by page number
             // therefore gives 5, 6, 3, 4 although 5 and 6 were added last.
             file.Records().DeleteRecord(first1, Session);
             file.Records().DeleteRecord(first2, Session);
             file.Apply();
             const TRUVRecordID reused = AddFixed(file, 5);  // the freed, lower page
             AddFixed(file, 6);
             ASSERT_LT(reused.PageNo, later3.PageNo);
             std::vector<uint8_t> order;
             for (const auto& [id, fill] : ReadForward(file))
                 order.push_back(fill);
             EXPECT_EQ(order, (std::vector<uint8_t>{5, 6, 3, 4}));
         }},
        {"an update that did not open a BLOB keeps its item and reference",
         [] {
             TableFile file([](TestDiskTable& table) {
                 table.AddField("ID", AdvancedType::Integer);
                 table.AddField("Data", AdvancedType::BLOB);
             });
             RecordBuffer record(file.table);
             record.SetInt(0, 1);
             record.SetLoadedBlob(1, 3, 12345, Bytes(700, 0x5A));
             TRUVRecordID id;
             file.Records().AddRecord(record.Data(), id, Session);
             // The add stored the run as an item and turned the place from a block pointer into
             // the reference to that item. The same buffer can then go into an update, which has
             // only a reference to work with.
             EXPECT_FALSE(IsBlobPlaceLoaded(record.Place(1)));
             const TRUVDataItemRef ref = record.BlobRef(1);
             const int32_t freeBytes = file.Records().PageMaps().GetPageValue(Session, ref.PageNo);
             // Only the integer changes; the BLOB place still holds the reference written by the
             // add. The update must take it over: the same page and item number, and an unchanged
             // number of free bytes on the data page, show that no second item was written.
             record.SetInt(0, 2);
             EXPECT_TRUE(file.Records().UpdateRecord(record.Data(), id, Session));
             RecordBuffer read(file.table);
             TRUVNavigationRequest request{Session, grmCurrent, -1, id, read.Data()};
             file.Records().NavigateRecordID(request);
             ASSERT_EQ(request.Result, nrRecordRead);
             EXPECT_EQ(read.GetInt(0), 2);
             EXPECT_EQ(read.BlobRef(1).PageNo, ref.PageNo);
             EXPECT_EQ(read.BlobRef(1).ItemNo, ref.ItemNo);
             EXPECT_EQ(file.Records().PageMaps().GetPageValue(Session, ref.PageNo), freeBytes);
             TRUVDataItemHeader header;
             // Block count, data size and payload size come back as three separate values, 3,
             // 12345 and 700. None is derived from another, so a header that mixes them up is
             // noticed.
             OwnedBlock run(file.Records().ReadDataItem(Session, ref, header));
             EXPECT_EQ(header.BlockCount, 3);
             EXPECT_EQ(header.DataSize, 12345);
             EXPECT_EQ(header.PayloadSize, 700);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}


// The high-water mark of the process, in kilobytes on Linux. It does not fall when memory is
// freed, so only the rise between two calls says something about the work done between them.
long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The data-item reference a stored record holds for a field.
TRUVDataItemRef StoredRef(TableFile& file, const TRUVRecordID& id, int32_t field)
{
    // Reads the reference from the page itself and not through a record load, so it also works for
    // finding the page to damage. It assumes slot records, whose place follows from the item
    // number, and a reference that has been stored, so a field that is not NULL.
    TRUVDiskRecordManager& records = file.Records();
    HeldPage rows(&file.Manager(), file.Manager().GetPage(Session, id.PageNo));
    return TRUVDataItemRef::Read(rows->GetData() + (records.RecordsPerPage() + 7) / 8 +
                                 id.PageItemNo * records.DiskRecordSize() +
                                 file.table.Fields.GetFieldDef(field)->StoredOffset);
}

// The chain of pages from a large page's next-page links.
std::vector<int32_t> Chain(TableFile& file, int32_t pageNo)
{
    std::vector<int32_t> pages;
    // The hold on a page ends with each turn of the loop, before the next page is fetched. There
    // is no limit on the length: the chain must end in -1, so the tests collect the page numbers
    // first and damage the links afterwards.
    while (pageNo != -1) {
        pages.push_back(pageNo);
        HeldPage page(&file.Manager(), file.Manager().GetPage(Session, pageNo));
        pageNo = GetNextPageNoOf(page->GetHeader());
    }
    return pages;
}

TEST(DiskRecordManagerTest, DamagedDataPagesGiveTheirErrors)
{
    // One record whose text is a small item, one whose text is a 3-page chain.
    struct Stored {
        TRUVRecordID SmallID, ChainID;
        TRUVDataItemRef Small, Chained;
        std::vector<int32_t> ChainPages;
    };
    auto build = [](TableFile& file) {
        Stored stored;
        // The text of 100 bytes shares a small data page. The one of 9000 needs 9000 + 1
        // terminator + 20 header bytes = 9021, more than two pages of 4056 hold and less than
        // three, hence the chain of three.
        for (int32_t length : {100, 9000}) {
            RecordBuffer record(file.table);
            record.SetInt(0, length);
            record.SetText(1, Bytes(size_t(length), 'q'));
            TRUVRecordID& id = length == 100 ? stored.SmallID : stored.ChainID;
            file.Records().AddRecord(record.Data(), id, Session);
        }
        file.Apply();
        // References and chain pages are collected while the file is still sound. After the damage
        // they could no longer be followed reliably, and the damage functions need them to find
        // their target.
        stored.Small = StoredRef(file, stored.SmallID, 1);
        stored.Chained = StoredRef(file, stored.ChainID, 1);
        stored.ChainPages = Chain(file, stored.Chained.PageNo);
        return stored;
    };
    auto define = [](TestDiskTable& table) {
        table.AddField("ID", AdvancedType::Integer);
        table.AddField("Note", AdvancedType::Varchar, 9000);
    };
    // The block goes straight into an owner, so nothing is leaked when the read succeeds where an
    // error was expected.
    auto read = [](TableFile& file, const TRUVDataItemRef& ref) {
        TRUVDataItemHeader header;
        OwnedBlock payload(file.Records().ReadDataItem(Session, ref, header));
    };
    auto readRecord = [](TableFile& file, const TRUVRecordID& id) {
        RecordBuffer record(file.table);
        TRUVNavigationRequest request{Session, grmCurrent, -1, id, record.Data()};
        file.Records().NavigateRecordID(request);
    };
    auto remove = [](TableFile& file, TRUVRecordID id) { file.Records().DeleteRecord(id, Session); };

    struct Case {
        const char* name;
        std::function<void(TableFile&, const Stored&)> damage;
        std::function<void(TableFile&, const Stored&)> action;
        int32_t error;
    };
    // Returns a function instead of doing the damage, because the page number is known only once
    // the case's own file has been built. The same holds for onChain, which picks its page by its
    // index in the chain.
    auto onSmall = [](auto change) {
        return [change](TableFile& file, const Stored& s) { file.DamagePage(s.Small.PageNo, change); };
    };
    auto onChain = [](size_t index, auto change) {
        return [index, change](TableFile& file, const Stored& s) { file.DamagePage(s.ChainPages[index], change); };
    };
    const int32_t dataSize = 4056;
    auto typeTo = [](int16_t type) { return [type](uint8_t* header, uint8_t*) { SetPageTypeOf(header, type); }; };
    // The item count is in the last two bytes of the page's data, at offset 4054 of 4056.
    auto countTo = [dataSize](uint16_t count) {
        return [=](uint8_t*, uint8_t* data) { StoreUInt16LE(data + dataSize - 2, count); };
    };
    // The item map lies directly below the count with 4 bytes per item, the number first and then
    // the size. This page has a single item, so its entry starts at 4050; with more items this
    // address would be the entry of the last one.
    auto itemNumberTo = [dataSize](uint16_t number) {
        return [=](uint8_t*, uint8_t* data) { StoreUInt16LE(data + dataSize - 2 - 4, number); };
    };
    // The same damage is expected to give different errors by way of access: a wrong page type
    // gives 10536 for an item read, 10544 for a delete and 10519 when it is met while loading a
    // record. Offset 12 in the cases below is the payload size in an item header, behind a 4-byte
    // block count and an 8-byte data size.
    const std::vector<Case> cases = {
        {"a data page of the wrong type, read", onSmall(typeTo(PageTypeIDTableRows)),
         [&](TableFile& f, const Stored& s) { read(f, s.Small); }, 10536},
        {"a data page of the wrong type, deleted", onSmall(typeTo(PageTypeIDTableRows)),
         [&](TableFile& f, const Stored& s) { remove(f, s.SmallID); }, 10544},
        {"a data page of the wrong type, in a record read", onSmall(typeTo(PageTypeIDEmpty)),
         [&](TableFile& f, const Stored& s) { readRecord(f, s.SmallID); }, 10519},
        {"an item count of 0, read", onSmall(countTo(0)), [&](TableFile& f, const Stored& s) { read(f, s.Small); },
         10537},
        {"an item count of 0, deleted", onSmall(countTo(0)),
         [&](TableFile& f, const Stored& s) { remove(f, s.SmallID); }, 10545},
        {"an item count past the page", onSmall(countTo(0xFFFF)),
         [&](TableFile& f, const Stored& s) { read(f, s.Small); }, 10537},
        {"a missing item number, read", onSmall(itemNumberTo(5)),
         [&](TableFile& f, const Stored& s) { read(f, s.Small); }, 10549},
        {"a missing item number, deleted", onSmall(itemNumberTo(5)),
         [&](TableFile& f, const Stored& s) { remove(f, s.SmallID); }, 10546},
        {"an item header that disagrees with the item map",
         onSmall([](uint8_t*, uint8_t* data) { StoreInt64LE(data + 12, 99); }),
         [&](TableFile& f, const Stored& s) { read(f, s.Small); }, 10538},
        {"a chain shorter than its item header", onChain(1, [](uint8_t* header, uint8_t*) { SetNextPageNoOf(header, -1); }),
         [&](TableFile& f, const Stored& s) { read(f, s.Chained); }, 10538},
        {"a chain longer than its item header",
         [&](TableFile& f, const Stored& s) {
             // Links the last chain page onward to the small item's page. The header's length is
             // used up after three pages, so a link that goes on is a contradiction, and the read
             // must not quietly ignore the extra page.
             f.DamagePage(s.ChainPages[2], [&](uint8_t* header, uint8_t*) { SetNextPageNoOf(header, s.Small.PageNo); });
         },
         [&](TableFile& f, const Stored& s) { read(f, s.Chained); }, 10538},
        {"a chain header claiming 3 GB is refused before any allocation",
         onChain(0, [](uint8_t*, uint8_t* data) { StoreInt64LE(data + 12, int64_t(3) << 30); }),
         [&](TableFile& f, const Stored& s) { read(f, s.Chained); }, 10538},
        {"a chain page of another type", onChain(2, typeTo(PageTypeIDTableRows)),
         [&](TableFile& f, const Stored& s) { read(f, s.Chained); }, 10536},
        {"a chain that leads into another page, deleted",
         [&](TableFile& f, const Stored& s) {
             // Here the onward link leads to page 1, which is not one of the item's pages. A
             // delete that followed the links without looking at the page type would give that
             // page back with the chain.
             f.DamagePage(s.ChainPages[2], [&](uint8_t* header, uint8_t*) { SetNextPageNoOf(header, 1); });
         },
         [&](TableFile& f, const Stored& s) { remove(f, s.ChainID); }, 10544},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh file because DamagePage commits: a damaged page would still be
        // there for the next case.
        TableFile file(define);
        const Stored stored = build(file);
        c.damage(file, stored);
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { c.action(file, stored); }, &message), c.error) << message;
    }
}

TEST(DiskRecordManagerTest, RepairModeTurnsUnreadableTextIntoNull)
{
    TableFile file([](TestDiskTable& table) {
        table.AddField("ID", AdvancedType::Integer);
        table.AddField("Note", AdvancedType::Varchar, 50);
    });
    RecordBuffer record(file.table);
    record.SetInt(0, 4);
    record.SetText(1, Bytes(20, 'r'));
    TRUVRecordID id;
    file.Records().AddRecord(record.Data(), id, Session);
    file.Apply();
    const TRUVDataItemRef ref = StoredRef(file, id, 1);
    // Only the page's type changes and the item's bytes stay, so the text is unreadable because of
    // what the page claims to be.
    file.DamagePage(ref.PageNo, [](uint8_t* header, uint8_t*) { SetPageTypeOf(header, PageTypeIDEmpty); });

    RecordBuffer read(file.table);
    TRUVNavigationRequest request{Session, grmCurrent, -1, id, read.Data()};
    EXPECT_EQ(NativeErrorOf([&] { file.Records().NavigateRecordID(request); }), 10519);
    // The same request and buffer are used again after the error. With repair mode on, the text
    // that cannot be read becomes NULL and the load succeeds, and the integer stored in the row
    // itself is still delivered.
    file.Records().RepairMode = 1;
    file.Records().NavigateRecordID(request);
    ASSERT_EQ(request.Result, nrRecordRead);
    EXPECT_EQ(read.GetInt(0), 4);
    EXPECT_TRUE(read.IsNull(1));

    TRUVDataItemHeader header;
    // A page number beyond the end of the file. Repair mode is still on at this point, and the
    // direct item read nevertheless raises its error: turning failures into NULL belongs to the
    // record load.
    const TRUVDataItemRef outside{file.Manager().GetPageCount() + 5, 0};
    EXPECT_EQ(NativeErrorOf([&] { file.Records().ReadDataItem(Session, outside, header); }), 10248);
}

// A read that names the fields its reader looks at loads those texts only:
// a text left out is NULL in the buffer (never the text of the record read
// before into the same buffer); numbers, NULLs and BLOB references are
// there as always, and without the list every text is.
TEST(DiskRecordManagerTest, AReadOfSomeFieldsLeavesTheOtherTextsOut)
{
    TableFile file([](TestDiskTable& table) {
        table.AddField("ID", AdvancedType::Integer);
        table.AddField("Code", AdvancedType::Varchar, 20);
        table.AddField("Name", AdvancedType::Varchar, 40);
        table.AddField("Pic", AdvancedType::BLOB);
        table.AddField("Empty", AdvancedType::Varchar, 10);
    });
    RecordBuffer record(file.table);
    record.SetInt(0, 7);
    record.SetText(1, {'c', '7'});
    record.SetText(2, {'s', 'e', 'v', 'e', 'n'});
    // The block becomes a stored item in the add, after which record's place holds the reference
    // that the comparison further down needs. The last field is never set and stays NULL
    // throughout.
    record.SetLoadedBlob(3, 1, 3, {'p', 'i', 'c'});
    TRUVRecordID id;
    ASSERT_TRUE(file.Records().AddRecord(record.Data(), id, Session));
    file.Apply();

    RecordBuffer read(file.table);
    TRUVNavigationRequest request{Session, grmCurrent, -1, id, read.Data()};
    file.Records().NavigateRecordID(request);  // every field, as before
    ASSERT_EQ(request.Result, nrRecordRead);
    EXPECT_EQ(read.GetText(1), Bytes({'c', '7'}));

    // ID is not in the list and must still be read. Code was loaded into this buffer a moment ago,
    // so the test would catch a load that merely skips an unwanted text and leaves the old one
    // standing.
    const std::vector<bool> nameOnly = {false, false, true, false, false};
    request.LoadFields = &nameOnly;
    file.Records().NavigateRecordID(request);
    ASSERT_EQ(request.Result, nrRecordRead);
    EXPECT_EQ(read.GetInt(0), 7);
    EXPECT_TRUE(read.IsNull(1));
    EXPECT_EQ(read.GetText(2), Bytes({'s', 'e', 'v', 'e', 'n'}));
    ASSERT_FALSE(read.IsNull(3));
    EXPECT_FALSE(IsBlobPlaceLoaded(read.Place(3)));
    // Compares just the bytes of the reference with those in the buffer that was added. The BLOB
    // is not in the list either, but its reference is part of the row and comes along without
    // opening the item.
    EXPECT_EQ(std::memcmp(read.Place(3), record.Place(3), DataItemReferenceSize), 0);
    EXPECT_TRUE(read.IsNull(4));

    const std::vector<bool> shortList = {true, true};  // fields past the list are not asked for
    request.LoadFields = &shortList;
    file.Records().NavigateRecordID(request);
    EXPECT_EQ(read.GetText(1), Bytes({'c', '7'}));
    EXPECT_TRUE(read.IsNull(2));

    // A null pointer means every field, and it has to bring back both texts in the buffer where
    // one had been set to NULL by the lists before.
    request.LoadFields = nullptr;
    file.Records().NavigateRecordID(request);
    EXPECT_EQ(read.GetText(1), Bytes({'c', '7'}));
    EXPECT_EQ(read.GetText(2), Bytes({'s', 'e', 'v', 'e', 'n'}));
}

// A record read by its ID gives every fixed field's bytes whatever its size
// (1, 2, 4, 8, 10 and odd byte runs) wherever it stands among texts and
// BLOBs, with the NULLs it was stored with, into a buffer holding another
// record's bytes; a text left out of the read is NULL and the fields after
// it are still there.
TEST(DiskRecordManagerTest, FixedFieldsAmongTextsAreReadWhateverTheirSize)
{
    TableFile file([](TestDiskTable& table) {
        table.AddField("B", AdvancedType::Byte);
        table.AddField("T1", AdvancedType::Varchar, 30);
        table.AddField("S", AdvancedType::SmallInt);
        table.AddField("Pic", AdvancedType::BLOB);
        table.AddField("L", AdvancedType::LargeInt);
        table.AddField("Raw", AdvancedType::Bytes, 3);
        table.AddField("T2", AdvancedType::WideVarchar, 12);
        table.AddField("E", AdvancedType::Extended);
        table.AddField("I", AdvancedType::Integer);
        table.AddField("Raw2", AdvancedType::Bytes, 13);
    });
    // The numbers of the fields that are neither text nor BLOB, in table order. The index k into
    // this list, and not the field number, drives the NULL pattern and the values, and
    // Stored::Fixed has one entry per k.
    const std::vector<int32_t> fixedFields = {0, 2, 4, 5, 7, 8, 9};
    struct Stored {
        TRUVRecordID ID;
        std::vector<std::optional<Bytes>> Fixed;  // per fixedFields entry
        std::optional<Bytes> T1, T2;
    };
    std::vector<Stored> stored;
    for (int n = 0; n < 40; ++n) {
        RecordBuffer record(file.table);
        Stored row;
        for (size_t k = 0; k < fixedFields.size(); ++k) {
            const int32_t i = fixedFields[k];
            // Moves the NULLs along by one field per record. Record 0 has NULL in B (k = 0) and I
            // (k = 5, field 8); record 1 has them in E (k = 4) and Raw2 (k = 9 does not exist, so
            // E alone). Over the records every fixed field is NULL sometimes and has non-NULL and
            // NULL neighbours.
            if ((n + int(k)) % 5 == 0) {  // NULL
                row.Fixed.push_back(std::nullopt);
                continue;
            }
            Bytes value(size_t(record.Field(i).BufferDataSize));
            for (size_t b = 0; b < value.size(); ++b)
                value[b] = uint8_t(n * 31 + int(k) * 7 + int(b) + 1);
            record.SetBytes(i, value);
            row.Fixed.push_back(value);
        }
        if (n % 3 != 0) {
            // The length runs from 1 to 29 with the record number, which keeps it inside the field
            // of 30 characters and gives the items on a data page different sizes.
            row.T1 = Bytes(size_t(n % 29 + 1), uint8_t('a' + n % 26));
            record.SetText(1, *row.T1);
        }
        if (n % 4 != 1) {
            row.T2 = Bytes{uint8_t('w'), 0, uint8_t('0' + n % 10), 0};
            record.SetText(6, *row.T2);
        }
        if (n % 2 == 0)
            record.SetLoadedBlob(3, 1, 2, {'p', uint8_t(n)});
        ASSERT_TRUE(file.Records().AddRecord(record.Data(), row.ID, Session));
        stored.push_back(row);
    }
    file.Apply();

    const std::vector<bool> t2Only = {true, false, true, true, true, true, true, true, true, true};
    // One pass with no list and one that leaves out T1. The cast gives both entries the same
    // pointer type, without which the loop could not deduce the type of the braced list.
    for (const std::vector<bool>* fieldList : {static_cast<const std::vector<bool>*>(nullptr), &t2Only}) {
        RecordBuffer read(file.table);
        // Fills NULL flags and values with a pattern no record left there, so a flag or byte the
        // load forgets to write is visible in the first record read.
        std::memset(read.Data(), 0xA5, size_t(file.table.RecordBufferSize()));
        // Goes from the last record to the first, so each load meets the bytes of the record
        // stored after it. A field wrongly left as it was would then show the neighbour's value.
        for (size_t n = stored.size(); n-- > 0;) {
            const Stored& row = stored[n];
            SCOPED_TRACE(testing::Message() << "record " << n << (fieldList ? ", T1 left out" : ""));
            TRUVNavigationRequest request{Session, grmCurrent, -1, row.ID, read.Data()};
            request.LoadFields = fieldList;
            file.Records().NavigateRecordID(request);
            ASSERT_EQ(request.Result, nrRecordRead);
            for (size_t k = 0; k < fixedFields.size(); ++k) {
                const int32_t i = fixedFields[k];
                EXPECT_EQ(read.IsNull(i), !row.Fixed[k].has_value()) << "field " << i;
                if (row.Fixed[k]) {
                    EXPECT_EQ(read.GetBytes(i), *row.Fixed[k]) << "field " << i;
                }
            }
            if (fieldList != nullptr || !row.T1) {
                EXPECT_TRUE(read.IsNull(1));
            } else {
                ASSERT_FALSE(read.IsNull(1));
                EXPECT_EQ(read.GetText(1), *row.T1);
            }
            // T2 is in the list of the second pass, so it must be present in both passes. It
            // stands behind the text that is left out, which shows that skipping T1 does not
            // disturb what follows.
            EXPECT_EQ(read.IsNull(6), !row.T2.has_value());
            if (row.T2) {
                EXPECT_EQ(read.GetText(6), *row.T2);
            }
            EXPECT_EQ(read.IsNull(3), n % 2 != 0);
            if (n % 2 == 0) {
                EXPECT_FALSE(IsBlobPlaceLoaded(read.Place(3)));
            }
        }
    }

    // A load of every field (made once for the layout) gives the bytes of a
    // load that names each field, over the same bytes of another record.
    const std::vector<bool> everyField(10, true);
    const size_t size = size_t(file.table.RecordBufferSize());
    // Both buffers start with the same pattern and go through the same records in the same order.
    // Since whole buffers are compared, the two kinds of load must also leave the same bytes in
    // the places of NULL fields, not just the same values elsewhere.
    RecordBuffer planned(file.table), named(file.table);
    std::memset(planned.Data(), 0x5A, size);
    std::memset(named.Data(), 0x5A, size);
    for (size_t n = 0; n < stored.size(); ++n) {
        TRUVNavigationRequest all{Session, grmCurrent, -1, stored[n].ID, planned.Data()};
        file.Records().NavigateRecordID(all);
        TRUVNavigationRequest each{Session, grmCurrent, -1, stored[n].ID, named.Data()};
        each.LoadFields = &everyField;
        file.Records().NavigateRecordID(each);
        ASSERT_EQ(all.Result, nrRecordRead);
        EXPECT_EQ(Bytes(planned.Data(), planned.Data() + size), Bytes(named.Data(), named.Data() + size))
            << "record " << n;
    }
}

TEST(DiskRecordManagerTest, LargeRecordChainsAreCheckedBeforeUse)
{
    struct Case {
        const char* name;
        bool longer;  // else shorter
        bool deleting;
        int32_t error;
    };
    const std::vector<Case> cases = {
        {"a chain longer than the record, deleted", true, true, 10542},
        {"a chain longer than the record, read", true, false, 10518},
        {"a chain shorter than the record, deleted", false, true, 10543},
        {"a chain shorter than the record, read", false, false, 10518},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFile file(FixedRecordsOf(5000));
        TRUVRecordID id = AddFixed(file, 1);
        const TRUVRecordID other = AddFixed(file, 2);
        file.Apply();
        const std::vector<int32_t> pages = Chain(file, id.PageNo);
        ASSERT_EQ(pages.size(), 2u);
        // A longer chain is made by linking the last page to the first page of the other record, a
        // shorter one by cutting the link after the first page. Record 5000 bytes long needs
        // exactly two pages, so either is at odds with the record size.
        file.DamagePage(pages[c.longer ? 1 : 0], [&](uint8_t* header, uint8_t*) {
            SetNextPageNoOf(header, c.longer ? other.PageNo : -1);
        });
        const int32_t error = NativeErrorOf([&] {
            if (c.deleting) {
                file.Records().DeleteRecord(id, Session);
            } else {
                RecordBuffer record(file.table);
                TRUVNavigationRequest request{Session, grmCurrent, -1, id, record.Data()};
                file.Records().NavigateRecordID(request);
            }
        });
        EXPECT_EQ(error, c.error);
        if (c.deleting) {
            // No RestorePageMapState follows the cancel here, unlike in the tests that cancel
            // finished changes. Both records must be counted all the same, so the refused delete
            // cannot have lowered the count before it looked at the chain.
            file.Manager().CancelChanges(Session);
            EXPECT_EQ(file.Records().GetRecordCount(), 2) << "nothing given back before the check";
        }
    }
}

TEST(DiskRecordManagerTest, StoredTextLongerThanItsFieldIsCutBeforeTheTerminator)
{
    TableFile file([](TestDiskTable& table) {
        table.AddField("Note", AdvancedType::Varchar, 100);
        table.AddField("Title", AdvancedType::WideVarchar, 100, kCompressionZlib, 9);
        table.AddField("After", AdvancedType::Integer);
        table.AddField("Plain", AdvancedType::WideVarchar, 100);
    });
    RecordBuffer record(file.table);
    record.SetText(0, Bytes(100, 'n'));
    Bytes wide;
    // Each character has two non-zero bytes, so a cut in the middle of a character or a terminator
    // of one byte would change the text that is read back. A hundred characters make 200 bytes.
    for (int i = 0; i < 100; ++i)
        wide.insert(wide.end(), {uint8_t('w'), 0x01});
    record.SetText(1, wide);
    record.SetInt(2, 77);
    record.SetText(3, wide);
    TRUVRecordID id;
    file.Records().AddRecord(record.Data(), id, Session);
    file.Apply();
    {
        // Read whole first: the loads go by the layout of the fields now.
        RecordBuffer whole(file.table);
        TRUVNavigationRequest first{Session, grmCurrent, -1, id, whole.Data()};
        file.Records().NavigateRecordID(first);
        ASSERT_EQ(first.Result, nrRecordRead);
        EXPECT_EQ(whole.GetText(0), Bytes(100, 'n'));
        EXPECT_EQ(whole.GetText(3), wide);
    }

    // The table narrows both columns (a restructured file): the stored texts
    // no longer fit their fields.
    file.table.Fields.GetFieldDef(0)->SetDataType(AdvancedType::Varchar, 10);
    file.table.Fields.GetFieldDef(1)->SetDataType(AdvancedType::WideVarchar, 10);
    file.table.Fields.GetFieldDef(3)->SetDataType(AdvancedType::WideVarchar, 7);
    // Recomputes the places of the fields after their sizes changed. Buffers made earlier have the
    // old size, which is why the read below uses a new one.
    file.table.Fields.CalcRecordLayout();
    RecordBuffer narrow(file.table);
    TRUVNavigationRequest request{Session, grmCurrent, -1, id, narrow.Data()};
    file.Records().NavigateRecordID(request);
    ASSERT_EQ(request.Result, nrRecordRead);
    // Ten characters are kept and byte 10 is the terminator. The wide columns keep 10 and 7
    // characters, 20 and 14 bytes, one through decompression and one plain. The integer between
    // them must still be 77, so a long text did not run over into its neighbour.
    EXPECT_EQ(narrow.GetText(0), Bytes(10, 'n'));
    EXPECT_EQ(narrow.Place(0)[10], 0);
    EXPECT_EQ(narrow.GetText(1), Bytes(wide.begin(), wide.begin() + 20));
    EXPECT_EQ(narrow.GetInt(2), 77);
    EXPECT_EQ(narrow.GetText(3), Bytes(wide.begin(), wide.begin() + 14));

    // A compressed text whose stored length claims a gigabyte is refused
    // before any output is sized for it.
    const TRUVDataItemRef title = StoredRef(file, id, 1);
    file.DamagePage(title.PageNo, [&](uint8_t*, uint8_t* data) {
        // Looks for the item's first byte. The map starts at 4054 - 4 * count and lists the items
        // in the order in which their bytes are packed, so the offset is the sum of the sizes of
        // the entries passed before the wanted number is found.
        const int32_t count = LoadUInt16LE(data + 4056 - 2);
        int32_t offset = 0;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* entry = data + 4056 - 2 - 4 * count + 4 * i;
            if (LoadUInt16LE(entry) == title.ItemNo)
                break;
            offset += LoadUInt16LE(entry + 2);
        }
        // Offset 4 in the item header is the data size, which for a compressed text is its length
        // when unpacked. The payload size after it is left correct, so the item still agrees with
        // its map entry and only the claimed output is absurd.
        StoreInt64LE(data + offset + 4, int64_t(1) << 30);
    });
    const long peakBefore = PeakResidentKilobytes();
    EXPECT_EQ(NativeErrorOf([&] { file.Records().NavigateRecordID(request); }), 10519);
    // The peak may rise by less than 64 MB while the claim is 1 GB, so an output buffer filled to
    // the claimed size before the refusal would break the limit.
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
}

TEST(DiskRecordManagerTest, ItemSizesAreComputedIn64BitsAndRefusedWhenTooLarge)
{
    TableFile file([](TestDiskTable& table) { table.AddField("Data", AdvancedType::BLOB); });
    // Taken before the refused calls and compared after them, so a page allocated ahead of the
    // size check would be found.
    const int32_t pages = file.Manager().GetPageCount();
    // 2^31 - 10 would make a negative 32-bit item size; 2^32 + 5 a 25-byte one.
    for (int64_t payload : {(int64_t(1) << 31) - 10, (int64_t(1) << 32) + 5, int64_t(-1)}) {
        // With the 20-byte item header the first payload comes to 2^31 + 10, which wraps to a
        // negative number in 32 bits, and the second to 2^32 + 25, which wraps to 25 and would
        // look like a tiny item. The last value is negative from the start.
        SCOPED_TRACE(payload);
        const TRUVDataItemHeader header{1, payload, payload};
        std::string message;
        // No payload is passed, so the refusal has to come before the bytes are touched. The
        // message is checked for the full 64-bit number, which a value cut down to 32 bits on the
        // way would not show.
        EXPECT_EQ(NativeErrorOf([&] { file.Records().AddDataItem(Session, header, PageKindBlobItems, nullptr); },
                                &message),
                  10548);
        EXPECT_NE(message.find("PayloadSize = " + std::to_string(payload)), std::string::npos) << message;
    }
    EXPECT_EQ(file.Manager().GetPageCount(), pages);
    EXPECT_EQ(file.Records().PageMaps().MapFile().RowCount, 0);
}

// A small data page as a write that clears its whole free gap leaves it: the
// map and count as read, every byte between the packed items and the map zero.
Bytes DataPageWithWholeGapCleared(const uint8_t* data, int32_t dataSize)
{
    // Builds the expected page from the stored one. With two items of 30 and 50 bytes the map
    // starts at 4056 - 2 - 8 = 4046 and the items end at 80, so bytes 80 to 4045 are set to zero.
    // A page that already has a clear gap comes back unchanged.
    Bytes page(data, data + dataSize);
    const int32_t count = LoadUInt16LE(data + dataSize - 2);
    const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * count;
    int32_t packedEnd = 0;
    for (int32_t i = 0; i < count; ++i)
        packedEnd += LoadUInt16LE(data + mapStart + ItemMapEntrySize * i + 2);
    std::memset(page.data() + packedEnd, 0, size_t(mapStart - packedEnd));
    return page;
}

TEST(DiskRecordManagerTest, SmallDataPagesKeepTheirFreeGapClearThroughAddsAndDeletes)
{
    TableFile file([](TestDiskTable& table) { table.AddField("Data", AdvancedType::BLOB); });
    const TRUVFieldDef& field = *file.table.Fields.GetFieldDef(0);
    const int32_t dataSize = file.Manager().DataSize;
    std::mt19937 random(88);
    std::vector<TRUVDataItemRef> live;
    int checkedPages = 0;
    // Collects the pages from the live references, so each page is looked at once per step however
    // many items it has. Large pages carry no item map and are passed over.
    auto expectGapsClear = [&](int step) {
        std::set<int32_t> pages;
        for (const TRUVDataItemRef& ref : live)
            pages.insert(ref.PageNo);
        for (int32_t pageNo : pages) {
            HeldPage page(&file.Manager(), file.Manager().GetPage(Session, pageNo));
            if (GetPageTypeOf(page->GetHeader()) != PageTypeIDTableDataSmall)
                continue;
            ++checkedPages;
            const Bytes stored(page->GetData(), page->GetData() + dataSize);
            // A failing ASSERT leaves only this lambda, which is why the loop asks HasFatalFailure
            // after calling it.
            ASSERT_EQ(stored, DataPageWithWholeGapCleared(page->GetData(), dataSize))
                << "step " << step << ", page " << pageNo;
        }
    };
    for (int step = 0; step < 1500; ++step) {
        const int action = int(random() % 10);
        // Six of ten steps add and the others delete, so the number of items grows slowly while
        // gaps open in the middle of pages. With nothing to delete the step adds whatever number
        // was drawn.
        if (action < 6 || live.empty()) {
            // Items of 1..1500 bytes, never zero, with now and then a large one.
            const int64_t payload = action == 0 && step % 7 == 0 ? 4100 : int64_t(1 + random() % 1500);
            Bytes bytes(static_cast<size_t>(payload));
            for (uint8_t& byte : bytes)
                byte = uint8_t(1 + random() % 255);
            const TRUVDataItemHeader header{1, payload, payload};
            live.push_back(file.Records().AddDataItem(Session, header, PageKindBlobItems, bytes.data()));
        } else {
            const size_t index = random() % live.size();
            file.Records().DeleteDataItem(Session, live[index], field);
            live.erase(live.begin() + std::ptrdiff_t(index));
        }
        expectGapsClear(step);
        if (HasFatalFailure())
            return;
        // The first round trip comes at step 299. Reopening forces the later adds and deletes to
        // start from pages as they are stored instead of from their cached images. The field
        // reference stays good because the table object is not replaced.
        if (step % 300 == 299) {
            // Pages read back from the file go on the same way.
            file.Apply();
            file.Reopen();
            expectGapsClear(step);
        }
    }
    // Guards against a run that checks nothing, for instance if no small data page were ever found
    // among the references.
    EXPECT_GT(checkedPages, 10000);
}

// A new item of a small data page takes the lowest number no item of that
// page uses, also on pages of more than 64 items, and every item reads back
// as it was stored while others come and go around it.
TEST(DiskRecordManagerTest, SmallDataItemsTakeTheLowestFreeNumberOfTheirPage)
{
    TableFile file([](TestDiskTable& table) { table.AddField("Data", AdvancedType::BLOB); });
    const TRUVFieldDef& field = *file.table.Fields.GetFieldDef(0);
    // With one-byte payloads an item costs 20 + 1 + 4 = 25 bytes, so a page has room for 4054 / 25
    // = 162 of them. The larger limits give pages with fewer items, and more of them where the
    // next item does not fit.
    for (const int64_t largest : {int64_t(1), int64_t(40), int64_t(900)}) {
        SCOPED_TRACE(largest);
        std::mt19937 random(uint32_t(7 + largest));
        struct Live {
            TRUVDataItemRef Ref;
            Bytes Payload;
        };
        std::vector<Live> live;
        // Compares both the length in the header and the bytes. Deletes pack the remaining items
        // together, so an item whose place was worked out wrongly would return a neighbour's
        // bytes.
        const auto expectAllRead = [&] {
            for (const Live& item : live) {
                TRUVDataItemHeader header;
                OwnedBlock payload(file.Records().ReadDataItem(Session, item.Ref, header));
                ASSERT_EQ(header.PayloadSize, int64_t(item.Payload.size()));
                ASSERT_EQ(Bytes(payload.get(), payload.get() + item.Payload.size()), item.Payload);
            }
        };
        for (int step = 0; step < 1200; ++step) {
            if (random() % 3 != 0 || live.empty()) {
                Bytes bytes(size_t(1 + random() % largest));
                for (uint8_t& byte : bytes)
                    byte = uint8_t(random());
                const TRUVDataItemHeader header{1, int64_t(bytes.size()), int64_t(bytes.size())};
                const TRUVDataItemRef ref = file.Records().AddDataItem(Session, header, PageKindBlobItems, bytes.data());
                // Works out the expected number from the live items alone, before the new one
                // joins them. If the page has items 0, 1 and 3, the new item must be number 2; on
                // a page it just opened it must be 0.
                std::set<uint16_t> used;
                for (const Live& item : live)
                    if (item.Ref.PageNo == ref.PageNo)
                        used.insert(item.Ref.ItemNo);
                uint16_t lowest = 0;
                while (used.count(lowest) != 0)
                    ++lowest;
                ASSERT_EQ(ref.ItemNo, lowest) << "step " << step << ", page " << ref.PageNo;
                live.push_back({ref, bytes});
            } else {
                const size_t index = random() % live.size();
                file.Records().DeleteDataItem(Session, live[index].Ref, field);
                live.erase(live.begin() + std::ptrdiff_t(index));
            }
            if (step % 200 == 199) {
                expectAllRead();
                if (HasFatalFailure())
                    return;
            }
        }
        file.Apply();
        file.Reopen();
        expectAllRead();
        // Empties the table again, since the same file serves the next size limit and its expected
        // numbers are worked out only from items added in its own turn.
        for (const Live& item : live)
            file.Records().DeleteDataItem(Session, item.Ref, field);
    }
}

// ----- item maps read again ------------------------------------------------------

// A table of an ID and a short text, whose texts share small data pages.
void DefineNotedTextTable(TestDiskTable& table)
{
    table.AddField("ID", AdvancedType::Integer);
    table.AddField("Note", AdvancedType::Varchar, 100);
}

// The length depends on the ID alone: ID 20 gives 5 + 20 % 17 = 8 bytes. Another fill letter for
// the same ID is thus a text of the same size, which changes an item's bytes but not its size in
// the map.
Bytes NotedText(int32_t id, char fill) { return Bytes(size_t(5 + id % 17), uint8_t(fill)); }

// Every record's text by ID, loaded in natural order.
std::map<int32_t, Bytes> LoadedTexts(TRUVDiskRecordManager& records, const TestDiskTable& table)
{
    // Besides returning the texts it compares a scan with a step read through ExpectScanAsSteps,
    // so each call in the tests below checks both ways of reading and loads every text several
    // times.
    std::map<int32_t, Bytes> texts;
    RecordBuffer buffer(table);
    TRUVNavigationRequest request;
    request.SessionID = Session;
    request.Mode = grmNext;
    request.RecordBuffer = buffer.Data();
    request.Bof = true;
    for (records.NavigateRecordID(request); request.Result == nrRecordRead; records.NavigateRecordID(request))
        texts[buffer.GetInt(0)] = buffer.GetText(1);
    EXPECT_EQ(request.Result, nrEOF);
    ExpectScanAsSteps(records, table);
    return texts;
}

TRUVRecordID AddNotedText(TRUVDiskRecordManager& records, const TestDiskTable& table, int32_t id, const Bytes& text)
{
    RecordBuffer buffer(table);
    buffer.SetInt(0, id);
    buffer.SetText(1, text);
    TRUVRecordID recordID;
    EXPECT_TRUE(records.AddRecord(buffer.Data(), recordID, Session));
    return recordID;
}

void UpdateNotedText(TRUVDiskRecordManager& records, const TestDiskTable& table, const TRUVRecordID& recordID,
                     int32_t id, const Bytes& text)
{
    // Both fields are set from scratch, so the update receives a text and no reference to the old
    // item. The record keeps its ID, which is why callers go on using the one from the add.
    RecordBuffer buffer(table);
    buffer.SetInt(0, id);
    buffer.SetText(1, text);
    EXPECT_TRUE(records.UpdateRecord(buffer.Data(), recordID, Session));
}

// Another process opens the file, makes the change through a record
// manager of its own and commits it; the test goes on once it has ended
// without a failure.
void CommitInAnotherProcess(TableFile& file, const std::function<void(TestDiskTable&)>& defineFields,
                            const std::function<void(TRUVDiskRecordManager&, const TestDiskTable&)>& change,
                            uint8_t cipher = craNone)
{
    const std::string fileName = file.FileName();
    // The child receives a copy of this process's memory, so the change function and what it
    // captured are usable there, but nothing the child writes to those objects comes back. Only
    // the file and the exit code do. It must build its own page manager and table and not use the
    // parent's.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 1;
        try {
            TRUVDiskPageManager manager(TRUVLockParams{3, 1});
            if (cipher != craNone) {  // the key TableFile gives its files
                manager.CryptoInfo.Password.Assign("record pages");
                manager.CryptoInfo.CryptoAlgorithm = cipher;
                manager.CryptoInfo.CryptoMode = acmCBC;
            }
            bool readOnly = false;
            manager.OpenDatabaseFile(fileName, readOnly, false, false);
            TestDiskTable table;
            defineFields(table);
            // The child's table is defined anew and would not know where the page maps of the
            // existing file start, so that page number is taken over from the parent's table.
            table.MapFilePageNo = file.table.MapFilePageNo;
            table.Manager = &manager;
            {
                // The record manager lives in an inner block so that it is gone before its page
                // manager closes the database. The maps are loaded first and saved again before
                // the commit, in the same order as TableFile::Apply.
                TRUVDiskRecordManager records(&table, &manager, table.DiskRecordSize(), table.RecordBufferSize());
                records.LoadPageMaps(Session);
                change(records, table);
                records.SavePageMaps(Session);
                manager.ApplyChanges(Session);
                // A failed EXPECT in the child is recorded only in the child's memory, so it is
                // turned into an exit code here. A failure the test had already recorded before
                // the fork is copied along and gives 1 as well.
                code = ::testing::Test::HasFailure() ? 1 : 0;
            }
            manager.CloseDatabase();
        } catch (const ERUVException& e) {
            std::fprintf(stderr, "other process: %d %s\n", int(e.NativeError()), e.what());
            code = 2;
        } catch (...) {
            code = 3;
        }
        // Leaves without running destructors or exit handlers. The child holds copies of the
        // parent's TableFile and of the test framework's state, and a normal exit path would let
        // it clean up things that belong to the parent.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has not exited and is reported here, before its status is read as
    // an exit code. Both checks only leave this function; the calling test goes on with its own
    // comparisons.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST(DiskRecordManagerTest, TextsReadAgainFollowEveryChangeOfTheirDataPage)
{
    TableFile file(DefineNotedTextTable);
    std::map<int32_t, Bytes> model;
    std::map<int32_t, TRUVRecordID> ids;
    // Forty texts take 487 bytes, and with a terminator, a 20-byte header and a 4-byte map entry
    // each they need 1487, well inside one page. The room left lets the longer texts given later
    // stay on the same page.
    for (int32_t id = 0; id < 40; ++id) {
        model[id] = NotedText(id, char('a' + id % 26));
        ids[id] = AddNotedText(file.Records(), file.table, id, model[id]);
    }
    file.Apply();
    ASSERT_EQ(LoadedTexts(file.Records(), file.table), model);
    const TRUVDataItemRef first = StoredRef(file, ids[0], 1);
    ASSERT_EQ(StoredRef(file, ids[39], 1).PageNo, first.PageNo);  // one data page holds them all

    // The own session: deletes move the items after them, a longer text
    // goes to the end, and the last item gets a text of its own length (the
    // map's bytes stay the same, the item's do not).
    for (int32_t id : {3, 10}) {
        ASSERT_TRUE(file.Records().DeleteRecord(ids[id], Session));
        model.erase(id);
        ids.erase(id);
    }
    model[5] = Bytes(60, 'L');
    UpdateNotedText(file.Records(), file.table, ids[5], 5, model[5]);
    EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
    // The text given a moment ago was written last and so lies at the end. Its replacement has the
    // same length, so a reader that judges only by the map's bytes sees no difference, and the new
    // letters prove that it fetched the item itself.
    model[5] = Bytes(60, 'M');
    UpdateNotedText(file.Records(), file.table, ids[5], 5, model[5]);
    EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
    // A text in the middle with one of its own length: the item count stays,
    // the items after it move up and it goes to the end.
    model[12] = NotedText(12, 'K');
    UpdateNotedText(file.Records(), file.table, ids[12], 12, model[12]);
    EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
    file.Apply();
    EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);

    // A change read, then cancelled: the page's committed image is back.
    {
        // The page maps are kept by the record manager, apart from the session's pages, so they
        // are saved before the change and put back after it. CancelChanges alone would bring back
        // the old pages next to maps that still describe the deleted record.
        const auto state = file.Records().SavePageMapState();
        ASSERT_TRUE(file.Records().DeleteRecord(ids[0], Session));
        UpdateNotedText(file.Records(), file.table, ids[1], 1, Bytes(40, 'C'));
        // The expected contents while the change is pending. The model itself stays as committed,
        // because that is what must be read again after the cancel.
        std::map<int32_t, Bytes> changed = model;
        changed.erase(0);
        changed[1] = Bytes(40, 'C');
        EXPECT_EQ(LoadedTexts(file.Records(), file.table), changed);
        file.Manager().CancelChanges(Session);
        file.Records().RestorePageMapState(state.get());
        EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
    }

    // Another process gives two records new texts of their own lengths (the
    // item count stays): one in the middle of the page, one at its end. The
    // file is opened shared first, and its texts read.
    file.Reopen();
    ASSERT_EQ(LoadedTexts(file.Records(), file.table), model);
    // The model is updated here because what the child does to its own copy is lost. The child
    // builds the same texts from the same function.
    model[20] = NotedText(20, 'P');
    model[39] = NotedText(39, 'Q');
    const TRUVRecordID id20 = ids[20], id39 = ids[39];
    CommitInAnotherProcess(file, DefineNotedTextTable, [&](TRUVDiskRecordManager& records, const TestDiskTable& table) {
        UpdateNotedText(records, table, id20, 20, NotedText(20, 'P'));
        UpdateNotedText(records, table, id39, 39, NotedText(39, 'Q'));
    });
    // Reads the maps again after the other process has committed, since this record manager's
    // copies date from before that commit.
    file.Records().LoadPageMaps(Session);
    EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
}

// A load trusts an item map's note without comparing it only when nobody
// has had the page since a load that held it alone compared it. Here the
// page is held from before a load and written through that hold after it:
// the next loads read the new map (two items' numbers swapped).
TEST(DiskRecordManagerTest, ALoadAfterAWriteThroughAnEarlierHoldOfItsDataPageReadsTheNewMap)
{
    TableFile file(DefineNotedTextTable);
    std::map<int32_t, TRUVRecordID> ids;
    for (int32_t id = 0; id < 4; ++id)
        ids[id] = AddNotedText(file.Records(), file.table, id, NotedText(id, char('a' + id)));
    file.Apply();
    const TRUVDataItemRef first = StoredRef(file, ids[0], 1);
    const TRUVDataItemRef second = StoredRef(file, ids[1], 1);
    ASSERT_EQ(first.PageNo, second.PageNo);
    // Loads one record by its ID into a new buffer each time, so a text can only come from this
    // load and not be left over from the one before.
    const auto loadText = [&](int32_t id) {
        RecordBuffer buffer(file.table);
        TRUVNavigationRequest request;
        request.SessionID = Session;
        request.Mode = grmCurrent;
        request.RecordBuffer = buffer.Data();
        request.RecordID = ids[id];
        file.Records().NavigateRecordID(request);
        EXPECT_EQ(request.Result, nrRecordRead);
        return buffer.GetText(1);
    };
    // Loaded twice before the hold is taken, so the map is already known from an earlier load when
    // the later ones come to it.
    EXPECT_EQ(loadText(0), NotedText(0, 'a'));
    EXPECT_EQ(loadText(0), NotedText(0, 'a'));
    HeldPage held(&file.Manager(), file.Manager().GetPage(Session, first.PageNo));
    EXPECT_EQ(loadText(0), NotedText(0, 'a'));
    EXPECT_EQ(loadText(1), NotedText(1, 'b'));
    uint8_t* data = held->GetData();
    const int32_t dataSize = file.Manager().DataSize;
    const int32_t count = LoadUInt16LE(data + dataSize - 2);
    uint8_t* map = data + dataSize - 2 - ItemMapEntrySize * count;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = map + ItemMapEntrySize * i;
        const uint16_t itemNo = LoadUInt16LE(entry);
        // Swaps the two item numbers and leaves the sizes and the item bytes alone. The map stays
        // consistent, but the reference of record 0 now finds the bytes of record 1, so a load
        // that relies on an old idea of the map gives the old text and fails.
        if (itemNo == first.ItemNo || itemNo == second.ItemNo)
            StoreUInt16LE(entry, itemNo == first.ItemNo ? second.ItemNo : first.ItemNo);
    }
    held->Dirty = true;
    // Dirty is set and the hold released before the next load, so that load meets a page that was
    // changed although the record manager took no part in it.
    held.Release();
    EXPECT_EQ(loadText(0), NotedText(1, 'b'));
    EXPECT_EQ(loadText(1), NotedText(0, 'a'));
    EXPECT_EQ(loadText(0), NotedText(1, 'b'));
    // The swapped map was made in the session and is not meant for the file, so it is dropped.
    file.Manager().CancelChanges(Session);
}

// A disk table hands the item-map notes of one record manager to the next.
// Each case changes the data page of the texts while no manager that shares
// the notes is there; the next one that does (a new manager, as a table
// opened again gets) reads the new texts, by steps and by a scan, twice.
TEST(DiskRecordManagerTest, ItemMapNotesKeptForTheNextManagerFollowChangesMadeWithoutThem)
{
    using Model = std::map<int32_t, Bytes>;
    struct Case {
        const char* name;
        // Changes the page (the manager that noted it is gone) and the model.
        std::function<void(TableFile&, const std::map<int32_t, TRUVRecordID>&, Model&)> change;
    };
    // The old manager is destroyed before the new one is made, so at no time do two of them work
    // for the table. With a null pointer the new one works without the kept notes; with a pointer
    // it joins the notes found there.
    const auto replaceRecords = [](TableFile& file, std::shared_ptr<TRUVItemMapNotes>* kept) {
        file.records.reset();
        file.records = std::make_unique<TRUVDiskRecordManager>(&file.table, &file.Manager(),
                                                               file.table.DiskRecordSize(), file.table.RecordBufferSize());
        file.records->LoadPageMaps(Session);
        if (kept != nullptr)
            file.records->ShareItemMapNotes(*kept);
    };
    const std::vector<Case> cases = {
        {"the own session through a manager of its own: two deletes, a text of its own length",
         [&](TableFile& file, const std::map<int32_t, TRUVRecordID>& ids, Model& model) {
             replaceRecords(file, nullptr);
             for (int32_t id : {3, 10}) {
                 TRUVRecordID recordID = ids.at(id);
                 ASSERT_TRUE(file.Records().DeleteRecord(recordID, Session));
                 model.erase(id);
             }
             model[12] = NotedText(12, 'K');
             UpdateNotedText(file.Records(), file.table, ids.at(12), 12, model[12]);
             // Commits through the manager that does not share the kept notes, so those notes
             // still describe the page as it was before the deletes and the new text.
             file.Apply();
         }},
        {"a hold taken before the noting loads writes two item numbers swapped after them",
         [&](TableFile& file, const std::map<int32_t, TRUVRecordID>& ids, Model& model) {
             const TRUVDataItemRef first = StoredRef(file, ids.at(0), 1);
             const TRUVDataItemRef second = StoredRef(file, ids.at(1), 1);
             ASSERT_EQ(first.PageNo, second.PageNo);
             // A set of notes of its own for this case, separate from the one the main loop keeps.
             // It goes out of use together with the lambda.
             std::shared_ptr<TRUVItemMapNotes> notes;
             replaceRecords(file, &notes);
             HeldPage held(&file.Manager(), file.Manager().GetPage(Session, first.PageNo));
             ASSERT_EQ(LoadedTexts(file.Records(), file.table), model);
             // The manager that did the noting loads is gone before the map is rewritten through
             // the hold, so the write happens while there is no record manager at all.
             file.records.reset();
             uint8_t* data = held->GetData();
             const int32_t dataSize = file.Manager().DataSize;
             uint8_t* map = data + dataSize - 2 - ItemMapEntrySize * LoadUInt16LE(data + dataSize - 2);
             for (uint8_t* entry = map; entry < data + dataSize - 2; entry += ItemMapEntrySize)
                 if (const uint16_t itemNo = LoadUInt16LE(entry); itemNo == first.ItemNo || itemNo == second.ItemNo)
                     StoreUInt16LE(entry, itemNo == first.ItemNo ? second.ItemNo : first.ItemNo);
             held->Dirty = true;
             held.Release();
             std::swap(model[0], model[1]);
             // Apply saves the page maps through a record manager, and the case has just destroyed
             // its own, so one without the kept notes is put in place for the commit.
             replaceRecords(file, nullptr);
             file.Apply();
         }},
        {"another process: new texts of their own lengths in the middle and at the end",
         [&](TableFile& file, const std::map<int32_t, TRUVRecordID>& ids, Model& model) {
             // No record manager exists in this process while the other one commits. The model is
             // changed before the fork, so the child finds the new texts in its copy.
             file.records.reset();
             model[20] = NotedText(20, 'P');
             model[39] = NotedText(39, 'Q');
             const TRUVRecordID id20 = ids.at(20), id39 = ids.at(39);
             CommitInAnotherProcess(file, DefineNotedTextTable,
                                    [&](TRUVDiskRecordManager& records, const TestDiskTable& table) {
                                        UpdateNotedText(records, table, id20, 20, model[20]);
                                        UpdateNotedText(records, table, id39, 39, model[39]);
                                    });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFile file(DefineNotedTextTable);
        Model model;
        std::map<int32_t, TRUVRecordID> ids;
        for (int32_t id = 0; id < 40; ++id) {
            model[id] = NotedText(id, char('a' + id % 26));
            ids[id] = AddNotedText(file.Records(), file.table, id, model[id]);
        }
        file.Apply();
        file.Reopen();  // shared: another process may open it too
        std::shared_ptr<TRUVItemMapNotes> kept;
        // Starts with an empty pointer. The loads that follow fill the notes through this manager,
        // and the same pointer is later given to the manager that takes its place.
        file.Records().ShareItemMapNotes(kept);
        ASSERT_EQ(StoredRef(file, ids[39], 1).PageNo, StoredRef(file, ids[0], 1).PageNo);
        ASSERT_EQ(LoadedTexts(file.Records(), file.table), model);
        c.change(file, ids, model);
        replaceRecords(file, &kept);
        EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
        EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
    }
}

// Records of a few rows pages (a pad field makes them large), with two
// short texts that share data pages and, for some, a long text of a page of
// its own between them.
void DefineLoadByIDTable(TestDiskTable& table)
{
    // The 400-byte pad brings a record to somewhat over 400 bytes, so only a handful fit on a rows
    // page, and emptying a whole page takes few deletes. The texts add just a reference each to
    // the row.
    table.AddField("ID", AdvancedType::Integer);
    table.AddField("Pad", AdvancedType::Bytes, 400);
    table.AddField("A", AdvancedType::Varchar, 40);
    table.AddField("Long", AdvancedType::Varchar, 4000);
    table.AddField("B", AdvancedType::Varchar, 40);
}

struct LoadByIDRow {
    int32_t ID = 0;
    Bytes A, Long, B;  // Long empty: NULL
    bool operator==(const LoadByIDRow&) const = default;
};

// All lengths follow from the ID. ID 5 has 8 bytes in A and 9 in B, and a long text because 5 % 12
// is 5; so have 17, 29 and 41. The three texts use neighbouring letters, which shows up a load
// that takes one for another.
LoadByIDRow LoadByIDRowOf(int32_t id, char fill)
{
    LoadByIDRow row;
    row.ID = id;
    row.A = Bytes(size_t(3 + id % 11), uint8_t(fill));
    row.B = Bytes(size_t(4 + id % 7), uint8_t(fill + 1));
    if (id % 12 == 5)
        row.Long = Bytes(3900, uint8_t(fill + 2));
    return row;
}

void FillLoadByIDBuffer(RecordBuffer& buffer, const LoadByIDRow& row)
{
    buffer.SetInt(0, row.ID);
    // The pad repeats the ID's low byte, and LoadByID checks it against the ID it read. A row
    // assembled from the bytes of two records would fail there even if its texts were right.
    buffer.SetBytes(1, Bytes(400, uint8_t(row.ID)));
    buffer.SetText(2, row.A);
    if (!row.Long.empty())
        buffer.SetText(3, row.Long);
    buffer.SetText(4, row.B);
}

// The record under the ID as a load by ID (an index step's read) gives it;
// nothing when there is no record there.
std::optional<LoadByIDRow> LoadByID(TRUVDiskRecordManager& records, const TestDiskTable& table,
                                    const TRUVRecordID& recordID, int32_t session = Session)
{
    RecordBuffer buffer(table);
    TRUVNavigationRequest request;
    request.SessionID = session;
    request.Mode = grmCurrent;
    request.RecordBuffer = buffer.Data();
    request.RecordID = recordID;
    records.NavigateRecordID(request);
    // An ID that names no record is an ordinary answer here and no failure, because the tests go
    // on asking for deleted records on purpose.
    if (request.Result != nrRecordRead)
        return std::nullopt;
    EXPECT_EQ(buffer.GetBytes(1), Bytes(400, uint8_t(buffer.GetInt(0))));
    return LoadByIDRow{buffer.GetInt(0), buffer.GetText(2), buffer.IsNull(3) ? Bytes{} : buffer.GetText(3),
                       buffer.GetText(4)};
}

// Loads every ID (in an order that jumps between pages, as an index does,
// twice) and checks each against the model: its row, or no record.
// What the store's cache holds, in its order, with every page's uses and
// hand-outs.
using CacheState = std::vector<std::tuple<int32_t, int32_t, uint32_t, uint64_t, uint64_t, bool, bool>>;
// Records the order of the pages and their counters as well as their numbers. Comparing two such
// lists therefore finds a page that was merely fetched and released in between, not just one that
// was added or dropped.
CacheState CacheStateOf(const TRUVPageManager& manager)
{
    CacheState state;
    for (const TRUVPage* page : manager.CachedPages().Pages())
        state.emplace_back(page->PageNo, page->UseCount, page->HandOuts, page->ImageSerial, page->PreviousSerial,
                           page->Dirty, page->Stale);
    return state;
}

// The loads of the records in a fixed mixed order, twice, each after a
// read-ahead of the next ones in that order (with IDs that name no record
// among them: a slot past the page's records, the pages around the
// record's, numbers no page has), which must leave the cache as it was.
void ExpectLoadsByID(TRUVDiskRecordManager& records, const TestDiskTable& table,
                     const std::map<int32_t, TRUVRecordID>& ids, const std::map<int32_t, LoadByIDRow>& model,
                     int32_t session = Session)
{
    const auto placeAt = [&](int32_t round, int32_t step) {
        // Steps through the IDs seven at a time and wraps around: with 48 IDs the places are 0, 7,
        // 14 up to 42 and then 49 % 48 = 1. Seven shares no factor with 48 or with the 68 IDs used
        // later, so each round gets to every one. The round number shifts the start.
        return std::next(ids.begin(), (step * 7 + round) % int32_t(ids.size()));
    };
    for (int32_t round = 0; round < 2; ++round)
        for (int32_t step = 0; step < int32_t(ids.size()); ++step) {
            const auto at = placeAt(round, step);
            std::vector<TRUVRecordID> ahead;
            // The record about to be loaded comes first, followed by up to nine that the same
            // order will reach next; near the end of a round there are fewer.
            for (int32_t next = step; next < int32_t(ids.size()) && ahead.size() < 10; ++next)
                ahead.push_back(placeAt(round, next)->second);
            const int32_t pageNo = at->second.PageNo;
            for (const TRUVRecordID& none : {TRUVRecordID{pageNo, 0xFFFF}, TRUVRecordID{pageNo + 1, 0},
                                             TRUVRecordID{pageNo - 1, 2}, TRUVRecordID{-1, 0},
                                             TRUVRecordID{INT32_MAX, 1}})
                ahead.push_back(none);
            const CacheState before = CacheStateOf(*table.Manager);
            records.PrefetchRecords(session, ahead.data(), ahead.size());
            EXPECT_EQ(CacheStateOf(*table.Manager), before) << "read-ahead before record " << at->first;
            const std::optional<LoadByIDRow> loaded = LoadByID(records, table, at->second, session);
            // The IDs may include deleted records, which are missing from the model. For those the
            // load must find nothing, so a slot that still looks used on an old page image is
            // caught.
            const auto expected = model.find(at->first);
            if (expected == model.end())
                EXPECT_FALSE(loaded.has_value()) << "record " << at->first << " is gone";
            else
                EXPECT_EQ(loaded, std::optional<LoadByIDRow>(expected->second)) << "record " << at->first;
        }
}

// The IDs of the records on a rows page, in slot order.
std::vector<int32_t> IDsOnPage(const std::map<int32_t, TRUVRecordID>& ids, int32_t pageNo)
{
    std::vector<std::pair<uint16_t, int32_t>> slots;
    for (const auto& [id, recordID] : ids)
        if (recordID.PageNo == pageNo)
            slots.push_back({recordID.PageItemNo, id});
    // Sorting by the slot number puts the IDs in page order, so deleting them one after another
    // empties the page from its first slot to its last.
    std::sort(slots.begin(), slots.end());
    std::vector<int32_t> onPage;
    for (const auto& slot : slots)
        onPage.push_back(slot.second);
    return onPage;
}

// Adds the row to the rows and to the table, its ID to ids.
void AddLoadByIDRow(TRUVDiskRecordManager& records, const TestDiskTable& table, std::map<int32_t, LoadByIDRow>& rows,
                    std::map<int32_t, TRUVRecordID>& ids, int32_t id, const LoadByIDRow& row)
{
    rows[id] = row;
    RecordBuffer buffer(table);
    FillLoadByIDBuffer(buffer, row);
    // Looking up ids[id] creates the entry when it is new, and AddRecord writes the record's ID
    // straight into it.
    EXPECT_TRUE(records.AddRecord(buffer.Data(), ids[id], Session));
}

void UpdateLoadByIDRow(TRUVDiskRecordManager& records, const TestDiskTable& table, const TRUVRecordID& recordID,
                       const LoadByIDRow& row, int32_t session = Session)
{
    RecordBuffer buffer(table);
    FillLoadByIDBuffer(buffer, row);
    EXPECT_TRUE(records.UpdateRecord(buffer.Data(), recordID, session));
}

// Loads by ID remember which pages the map calls record pages and read the
// texts of a held data page by its map's note. Between loads the pages
// change: every record of a rows page deleted (the last one's slot stays
// marked used; only the map says it is gone) and texts given new lengths -
// by the own session, in a change that is cancelled, by another session
// that commits, and by another process. Every load gives what is stored.
TEST(DiskRecordManagerTest, LoadsByIDFollowEveryChangeOfTheirPagesBetweenThem)
{
    TableFile file(DefineLoadByIDTable);
    std::map<int32_t, LoadByIDRow> model;
    std::map<int32_t, TRUVRecordID> ids;
    for (int32_t id = 0; id < 48; ++id)
        AddLoadByIDRow(file.Records(), file.table, model, ids, id, LoadByIDRowOf(id, 'a'));
    file.Apply();
    std::set<int32_t> rowsPages;
    for (const auto& entry : ids)
        rowsPages.insert(entry.second.PageNo);
    ASSERT_GE(rowsPages.size(), 4u);
    // Record 5: A and B share a data page, its long text has one of its own.
    ASSERT_EQ(StoredRef(file, ids[5], 2).PageNo, StoredRef(file, ids[5], 4).PageNo);
    ASSERT_NE(StoredRef(file, ids[5], 2).PageNo, StoredRef(file, ids[5], 3).PageNo);
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    // Deletes a page's records one by one, so the last delete gives the page back. The IDs are
    // erased from the rows but stay in ids, so that later loads still ask for them. A failing
    // ASSERT leaves only the lambda.
    const auto deletePage = [&](std::map<int32_t, LoadByIDRow>& rows, int32_t pageNo, int32_t session) {
        const std::vector<int32_t> onPage = IDsOnPage(ids, pageNo);
        ASSERT_GE(onPage.size(), 2u);
        for (int32_t id : onPage) {
            TRUVRecordID recordID = ids[id];
            ASSERT_TRUE(file.Records().DeleteRecord(recordID, session));
            rows.erase(id);
        }
    };
    const auto newTexts = [&](std::map<int32_t, LoadByIDRow>& rows, std::initializer_list<int32_t> which, char fill,
                              int32_t session) {
        for (int32_t id : which) {
            // Takes the texts of the ID three higher and puts the own ID back. Record 12 goes from
            // 4 to 7 bytes in A. Record 17 also loses its long text, since 17 % 12 is 5 and 20 %
            // 12 is 8, so a page that held a text of its own is dropped too.
            rows[id] = LoadByIDRowOf(id + 3, fill);
            rows[id].ID = id;
            UpdateLoadByIDRow(file.Records(), file.table, ids[id], rows[id], session);
        }
    };

    // The own session, not yet applied.
    {
        const auto state = file.Records().SavePageMapState();
        std::map<int32_t, LoadByIDRow> changed = model;
        deletePage(changed, ids[0].PageNo, Session);
        newTexts(changed, {12, 13, 17}, 'k', Session);
        ExpectLoadsByID(file.Records(), file.table, ids, changed);
        // Cancelled: the committed pages and maps are back, and records
        // added and loaded meanwhile are gone with their page.
        std::map<int32_t, TRUVRecordID> added = ids;
        for (int32_t id = 100; id < 120; ++id)
            AddLoadByIDRow(file.Records(), file.table, changed, added, id, LoadByIDRowOf(id, 'n'));
        // The records just added are loaded as well, so whatever the loads remember of pages now
        // includes ones that exist only in this unapplied change.
        ExpectLoadsByID(file.Records(), file.table, added, changed);
        file.Manager().CancelChanges(Session);
        file.Records().RestorePageMapState(state.get());
        // Asks with the larger list of IDs against the committed model: records 100 to 119 must be
        // gone, and the records of the emptied page must be back.
        ExpectLoadsByID(file.Records(), file.table, added, model);
    }
    // Applied.
    deletePage(model, ids[0].PageNo, Session);
    newTexts(model, {12, 13}, 'm', Session);
    file.Apply();
    ExpectLoadsByID(file.Records(), file.table, ids, model);

    // Another session of this process: unseen until it commits.
    constexpr int32_t OtherSession = 7;
    std::map<int32_t, LoadByIDRow> committed = model;
    deletePage(committed, ids[20].PageNo, OtherSession);
    newTexts(committed, {29, 30, 41}, 'p', OtherSession);
    // Saves the maps under the other session, so they belong to its pending changes. The loads
    // that follow run under the first session and must still see the old rows, texts and counts
    // until ApplyChanges.
    file.Records().SavePageMaps(OtherSession);
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    file.Manager().ApplyChanges(OtherSession);
    model = committed;
    ExpectLoadsByID(file.Records(), file.table, ids, model);

    // Another process, the file opened shared and its records loaded first;
    // nothing tells this process's maps of the commit.
    file.Reopen();
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    // Picks the highest rows page, or the one below it if the highest is the page just emptied by
    // the other session, so that there are records left to delete.
    const int32_t lastPage = *rowsPages.rbegin() == ids[20].PageNo ? *std::next(rowsPages.rbegin()) : *rowsPages.rbegin();
    std::map<int32_t, LoadByIDRow> theirs = model;
    const std::vector<int32_t> onLastPage = IDsOnPage(ids, lastPage);
    ASSERT_GE(onLastPage.size(), 2u);
    for (int32_t id : onLastPage)
        theirs.erase(id);
    for (int32_t id : {1, 2, 40, 42})
        if (theirs.count(id) != 0) {
            theirs[id] = LoadByIDRowOf(id + 5, 'q');
            theirs[id].ID = id;
        }
    CommitInAnotherProcess(file, DefineLoadByIDTable, [&](TRUVDiskRecordManager& records, const TestDiskTable& table) {
        for (int32_t id : onLastPage) {
            TRUVRecordID recordID = ids[id];
            EXPECT_TRUE(records.DeleteRecord(recordID, Session));
        }
        for (int32_t id : {1, 2, 40, 42})
            if (theirs.count(id) != 0)
                UpdateLoadByIDRow(records, table, ids[id], theirs[id]);
    });
    // No LoadPageMaps is called before these loads, so they have to notice by themselves that the
    // other process has emptied a rows page and rewritten texts.
    ExpectLoadsByID(file.Records(), file.table, ids, theirs);
}

// The notes of which pages are record pages reach pages numbered far past
// the first thousand: loads by ID over some thousand rows pages find every
// record, and follow rows pages emptied at high numbers by the own session
// and by another process.
TEST(DiskRecordManagerTest, LoadsByIDOverThousandsOfPagesFollowPagesEmptiedFarOut)
{
    TableFile file(DefineLoadByIDTable);
    std::map<int32_t, LoadByIDRow> model;
    std::map<int32_t, TRUVRecordID> ids;
    int32_t highest = -1;
    // Adds records until a rows page has a number of 1100 or more. How many that takes depends on
    // how the data pages fall between them, so the loop goes by the page number and not by a
    // count.
    for (int32_t id = 0; highest < 1100; ++id) {
        AddLoadByIDRow(file.Records(), file.table, model, ids, id, LoadByIDRowOf(id, 'a'));
        highest = std::max(highest, ids[id].PageNo);
    }
    file.Apply();
    std::set<int32_t> rowsPages;
    for (const auto& entry : ids)
        rowsPages.insert(entry.second.PageNo);
    ASSERT_GE(rowsPages.size(), 100u);
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    // Emptied by the own session: a page past 1,024 and the last one.
    const int32_t farPage = *rowsPages.lower_bound(1030);
    for (const int32_t pageNo : {farPage, *rowsPages.rbegin()})
        for (const int32_t id : IDsOnPage(ids, pageNo)) {
            TRUVRecordID recordID = ids[id];
            ASSERT_TRUE(file.Records().DeleteRecord(recordID, Session));
            model.erase(id);
        }
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    file.Apply();
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    // Emptied by another process after this one loaded every record.
    file.Reopen();
    ExpectLoadsByID(file.Records(), file.table, ids, model);
    // The nearest rows page below the one emptied earlier. It still has its records, which the
    // ASSERT on their number confirms before the other process deletes them.
    const int32_t theirPage = *std::prev(rowsPages.find(farPage));
    const std::vector<int32_t> onTheirPage = IDsOnPage(ids, theirPage);
    ASSERT_GE(onTheirPage.size(), 2u);
    CommitInAnotherProcess(file, DefineLoadByIDTable, [&](TRUVDiskRecordManager& records, const TestDiskTable&) {
        for (const int32_t id : onTheirPage) {
            TRUVRecordID recordID = ids[id];
            EXPECT_TRUE(records.DeleteRecord(recordID, Session));
        }
    });
    for (const int32_t id : onTheirPage)
        model.erase(id);
    ExpectLoadsByID(file.Records(), file.table, ids, model);
}

TEST(DiskRecordManagerTest, AScanReadsWhatTheStepsReadAndStopsWhereItsVisitSays)
{
    TableFile file(DefineNotedTextTable);
    // An empty table has to end at once with nrEOF and no visit, without needing a page to look
    // at.
    const NaturalRead empty = ReadNaturally(file.Records(), file.table, true);
    EXPECT_TRUE(empty.Records.empty());
    EXPECT_EQ(empty.Result, nrEOF);
    EXPECT_TRUE(empty.Eof);

    // Records over several rows pages and many data pages.
    std::map<int32_t, TRUVRecordID> ids;
    for (int32_t id = 0; id < 1500; ++id)
        ids[id] = AddNotedText(file.Records(), file.table, id, NotedText(id, char('a' + id % 26)));
    file.Apply();
    const int32_t firstPage = ids[0].PageNo;
    // Record 400 stands for some page other than the first; the ASSERT makes sure that it is one.
    // All records of that page are deleted below, so the scan has to pass over a page missing
    // between two others.
    const int32_t secondPage = ids[400].PageNo;
    ASSERT_NE(firstPage, secondPage);
    ExpectScanAsSteps(file.Records(), file.table);

    // Holes: every seventh record, and every record of one rows page (the
    // page goes back), deleted by the own session and not yet applied.
    for (int32_t id = 0; id < 1500; ++id) {
        if (id % 7 != 3 && ids[id].PageNo != secondPage)
            continue;
        ASSERT_TRUE(file.Records().DeleteRecord(ids[id], Session));
        ids.erase(id);
    }
    for (int32_t id = 1500; id < 1520; ++id)
        ids[id] = AddNotedText(file.Records(), file.table, id, NotedText(id, 'z'));
    const std::vector<bool> idOnly = {true, false};
    ExpectScanAsSteps(file.Records(), file.table);
    ExpectScanAsSteps(file.Records(), file.table, &idOnly);
    // With the list the scan still visits every record, it just loads no text, so the number of
    // records must equal the number of IDs left.
    const NaturalRead numbers = ReadNaturally(file.Records(), file.table, true, &idOnly);
    ASSERT_EQ(numbers.Records.size(), ids.size());
    file.Apply();
    ExpectScanAsSteps(file.Records(), file.table);

    // A visit that answers false ends the scan on its record; a scan from
    // there goes on with the next one.
    const NaturalRead all = ReadNaturally(file.Records(), file.table, true);
    // The values cover a stop on the first record, somewhere within, one before the end, and on
    // the very last one. In the last case the scan has given its final record but not met the end,
    // so the result is still nrRecordRead.
    for (size_t stop : {size_t(1), size_t(100), all.Records.size() - 1, all.Records.size()}) {
        SCOPED_TRACE(stop);
        RecordBuffer buffer(file.table);
        TRUVNavigationRequest request;
        request.SessionID = Session;
        request.RecordBuffer = buffer.Data();
        request.Bof = true;
        std::vector<TRUVRecordID> seen;
        size_t limit = stop;
        auto visit = [&] {
            seen.push_back(request.RecordID);
            return seen.size() < limit;
        };
        file.Records().ScanRecords(request, MakeRecordVisit(visit));
        ASSERT_EQ(seen.size(), stop);
        EXPECT_EQ(request.Result, nrRecordRead);
        EXPECT_FALSE(request.Bof || request.Eof);
        EXPECT_EQ(request.RecordID, all.Records[stop - 1].first);
        EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + file.table.RecordBufferSize()), all.Records[stop - 1].second);
        // Raises the limit and scans with the same request, which still stands on the record where
        // the visit stopped. The records seen in both parts must join up exactly, so neither
        // repeating that record nor skipping the next one would pass.
        limit = SIZE_MAX;
        file.Records().ScanRecords(request, MakeRecordVisit(visit));
        EXPECT_EQ(request.Result, nrEOF);
        EXPECT_TRUE(request.Eof);
        ASSERT_EQ(seen.size(), all.Records.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], all.Records[i].first) << i;
    }

    // A rows page that is no longer one (a damaged map or page): both reads
    // end there with "not found".
    int32_t lastPage = firstPage;
    for (const auto& [id, recordID] : ids)
        lastPage = std::max(lastPage, recordID.PageNo);
    ASSERT_NE(lastPage, firstPage);
    // Only the page's type is changed; the map still counts it as a rows page. The records before
    // it are delivered, and the read ends with a result instead of an error.
    file.DamagePage(lastPage, [](uint8_t* header, uint8_t*) { SetPageTypeOf(header, PageTypeIDTableDataSmall); });
    const NaturalRead cut = ReadNaturally(file.Records(), file.table, true);
    EXPECT_EQ(cut.Result, nrNotFound);
    EXPECT_LT(cut.Records.size(), all.Records.size());
    ExpectScanAsSteps(file.Records(), file.table);
}

// A scan holds the data pages of the last two texts it read. Here the
// texts of a record lie on two small data pages for many records (texts
// given new lengths after the adds), some with a long text of a page of its
// own between them: every load of some fields reads what the steps read,
// and texts a scan left out and completes afterwards (as a search that
// keeps the rows it found does) are the stored ones.
TEST(DiskRecordManagerTest, AScanOverTextsOnTwoDataPagesReadsWhatTheStepsRead)
{
    TableFile file(DefineLoadByIDTable);
    std::map<int32_t, LoadByIDRow> model;
    std::map<int32_t, TRUVRecordID> ids;
    for (int32_t id = 0; id < 240; ++id)
        AddLoadByIDRow(file.Records(), file.table, model, ids, id, LoadByIDRowOf(id, char('a' + id % 20)));
    for (int32_t id = 0; id < 240; id += 3) {
        // The new texts have 20 to 38 bytes, longer than the 3 to 13 of the first ones and within
        // the field's 40. They often no longer fit beside the record's B and end up on another
        // data page.
        model[id].A = Bytes(size_t(20 + id % 19), uint8_t('A' + id % 20));
        UpdateLoadByIDRow(file.Records(), file.table, ids[id], model[id]);
    }
    file.Apply();
    // Counts the records whose A and B lie on different pages. Without enough of them the test
    // would pass without ever making the scan change between two pages, so more than 20 are
    // demanded.
    int32_t split = 0;
    for (const auto& [id, recordID] : ids)
        split += StoredRef(file, recordID, 2).PageNo != StoredRef(file, recordID, 4).PageNo ? 1 : 0;
    ASSERT_GT(split, 20);

    const std::vector<bool> bOnly = {true, false, false, false, true};
    const std::vector<bool> aAndLong = {true, true, true, true, false};
    ExpectScanAsSteps(file.Records(), file.table);
    ExpectScanAsSteps(file.Records(), file.table, &bOnly);
    ExpectScanAsSteps(file.Records(), file.table, &aAndLong);

    // Every other record completed: its row is the stored one; the others
    // have B alone.
    RecordBuffer buffer(file.table);
    TRUVNavigationRequest request;
    request.SessionID = Session;
    request.RecordBuffer = buffer.Data();
    request.LoadFields = &bOnly;
    request.Bof = true;
    size_t visits = 0;
    auto visit = [&] {
        const int32_t id = buffer.GetInt(0);
        const LoadByIDRow& stored = model.at(id);
        EXPECT_EQ(buffer.GetText(4), stored.B) << id;
        EXPECT_TRUE(buffer.IsNull(2) && buffer.IsNull(3)) << id;
        if (visits++ % 2 == 0) {
            // Completes the record inside the visit, while the scan still stands on it and the
            // buffer has its references' record. B was loaded already and must not change; A and
            // Long come in now.
            EXPECT_TRUE(file.Records().CompleteScannedRecord(buffer.Data()));
            const LoadByIDRow completed{id, buffer.GetText(2), buffer.IsNull(3) ? Bytes{} : buffer.GetText(3),
                                        buffer.GetText(4)};
            EXPECT_EQ(completed, stored) << id;
        }
        return true;
    };
    file.Records().ScanRecords(request, MakeRecordVisit(visit));
    EXPECT_EQ(request.Result, nrEOF);
    EXPECT_EQ(visits, model.size());
}

// A scan copies fixed fields that stand side by side at once when none of
// them is NULL: the bytes are the steps' bytes for records with NULLs in
// every place of such a run (a NULL field keeps what the buffer held from
// the record before), a run whose null flags cross a byte, and partial loads.
TEST(DiskRecordManagerTest, AScanCopiesFixedFieldsSideBySideAsTheStepsDo)
{
    // 0 ID, 1 A, 2 B, 3 Name, 4..9 C..H: the null flags of 4..7 and 8..9
    // lie in two bytes.
    TableFile file([](TestDiskTable& table) {
        // Ten integers and one text in between make two runs of fixed fields, 1 to 2 together with
        // the ID, and 4 to 9. The second has its flags in bits 4 to 7 of the first bitmap byte and
        // bits 0 and 1 of the second.
        table.AddField("ID", AdvancedType::Integer);
        table.AddField("A", AdvancedType::Integer);
        table.AddField("B", AdvancedType::Integer);
        table.AddField("Name", AdvancedType::Varchar, 20);
        for (const char* name : {"C", "D", "E", "F", "G", "H"})
            table.AddField(name, AdvancedType::Integer);
    });
    for (int32_t id = 0; id < 300; ++id) {
        RecordBuffer buffer(file.table);
        for (int32_t f = 0; f < 10; ++f) {
            if (f == 3) {
                if (id % 4 != 0)
                    buffer.SetText(3, NotedText(id, 'f'));
            } else if (f == 0 || (id + f) % 5 != 0) {
                // The value names both the record and the field, so 2304 can only be field 4 of
                // record 230. Fields where (id + f) % 5 is 0 are left NULL: record 1 lacks fields
                // 4 and 9, record 3 lacks 2 and 7, and the text is missing in every fourth record.
                buffer.SetInt(f, id * 10 + f);
            }
        }
        TRUVRecordID recordID;
        ASSERT_TRUE(file.Records().AddRecord(buffer.Data(), recordID, Session));
    }
    file.Apply();
    const NaturalRead whole = ReadNaturally(file.Records(), file.table, true);
    ASSERT_EQ(whole.Records.size(), 300u);
    ExpectScanAsSteps(file.Records(), file.table);
    const std::vector<bool> nameOnly = {false, false, false, true};
    ExpectScanAsSteps(file.Records(), file.table, &nameOnly);
    // An empty list is not the same as no list: it asks for no field, so the text stays out, while
    // a null pointer would load it.
    const std::vector<bool> none;
    ExpectScanAsSteps(file.Records(), file.table, &none);
}

// A scan reads the texts of a data page after its first by the places it
// walked: a later item of the page that is damaged (its header disagrees
// with the map, or the map lost its number) stops the scan with the error
// the steps give, after the same records.
TEST(DiskRecordManagerTest, ALaterTextOfAScannedDataPageDamagedStopsTheScanAsTheSteps)
{
    const int32_t mapEnd = 4056 - 2;
    struct Case {
        const char* name;
        // data: the page's data area; entry: the item's map entry; offset:
        // where its bytes start.
        std::function<void(uint8_t* data, uint8_t* entry, int32_t offset)> damage;
    };
    const std::vector<Case> cases = {
        {"its header's payload size", [](uint8_t* data, uint8_t*, int32_t offset) { StoreInt64LE(data + offset + 12, 99); }},
        {"its number in the map", [](uint8_t*, uint8_t* entry, int32_t) { StoreUInt16LE(entry, 999); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFile file(DefineNotedTextTable);
        std::vector<TRUVRecordID> ids;
        for (int32_t id = 0; id < 6; ++id)
            ids.push_back(AddNotedText(file.Records(), file.table, id, NotedText(id, 'p')));
        file.Apply();
        const NaturalRead whole = ReadNaturally(file.Records(), file.table, true);
        ASSERT_EQ(whole.Records.size(), 6u);
        const TRUVDataItemRef first = StoredRef(file, ids[0], 1);
        // Record 3 is the fourth text of the page. Records 0 to 2 are read before it, so a scan
        // must deliver exactly three records and then fail.
        const TRUVDataItemRef later = StoredRef(file, ids[3], 1);
        ASSERT_EQ(later.PageNo, first.PageNo);
        bool damaged = false;
        file.DamagePage(later.PageNo, [&](uint8_t*, uint8_t* data) {
            const int32_t count = LoadUInt16LE(data + mapEnd);
            int32_t offset = 0;
            // Walks the map from its first entry and adds up the sizes to find where the item's
            // bytes start. The flag ends the walk after the hit, because the damage may have
            // changed the very number being searched for.
            for (int32_t i = 0; i < count && !damaged; ++i) {
                uint8_t* entry = data + mapEnd - 4 * count + 4 * i;
                if (LoadUInt16LE(entry) == later.ItemNo) {
                    c.damage(data, entry, offset);
                    damaged = true;
                }
                offset += LoadUInt16LE(entry + 2);
            }
        });
        ASSERT_TRUE(damaged);
        const NaturalRead cut = ReadNaturally(file.Records(), file.table, true);
        EXPECT_EQ(cut.Error, 10519);
        EXPECT_EQ(cut.Records.size(), 3u);
        ExpectScanAsSteps(file.Records(), file.table);
    }
}

TEST(DiskRecordManagerTest, ADataPageDamagedAfterItsTextsWereReadGivesItsErrors)
{
    const int32_t dataSize = 4056;
    const int32_t mapEnd = dataSize - 2;
    struct Case {
        const char* name;
        std::function<void(uint8_t* data)> damage;
        int32_t itemError;  // of the item read; the record read gives 10519
    };
    // All the damage is aimed at the first entry or the first item. With six items the map starts
    // at 4030; a count one less moves that start to 4034, so the entry of item 0 drops out and its
    // number is missing. A size of 0xFFF0 in that entry goes far beyond the page.
    const std::vector<Case> cases = {
        {"an item count of 0", [=](uint8_t* data) { StoreUInt16LE(data + mapEnd, 0); }, 10537},
        {"an item count past the page", [=](uint8_t* data) { StoreUInt16LE(data + mapEnd, 0xFFFF); }, 10537},
        {"an item count one less",
         [=](uint8_t* data) { StoreUInt16LE(data + mapEnd, uint16_t(LoadUInt16LE(data + mapEnd) - 1)); }, 10549},
        {"items that overrun the map",
         [=](uint8_t* data) {
             const int32_t count = LoadUInt16LE(data + mapEnd);
             StoreUInt16LE(data + mapEnd - 4 * count + 2, 0xFFF0);
         },
         10537},
        {"a missing item number",
         [=](uint8_t* data) {
             const int32_t count = LoadUInt16LE(data + mapEnd);
             StoreUInt16LE(data + mapEnd - 4 * count, 999);
         },
         10549},
        {"an item header that disagrees with the map", [](uint8_t* data) { StoreInt64LE(data + 12, 99); }, 10538},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFile file(DefineNotedTextTable);
        std::map<int32_t, Bytes> model;
        std::vector<TRUVRecordID> ids;
        for (int32_t id = 0; id < 6; ++id) {
            model[id] = NotedText(id, 'n');
            ids.push_back(AddNotedText(file.Records(), file.table, id, model[id]));
        }
        file.Apply();
        // Reads the sound page first, so the loads that follow the damage cannot rely on what they
        // learned from it. The same errors must come as if the page were met for the first time.
        ASSERT_EQ(LoadedTexts(file.Records(), file.table), model);
        const TRUVDataItemRef ref = StoredRef(file, ids[0], 1);
        // The cases write to the first map entry and to offset 12 of the page, so they hit the
        // right item only if record 0's text is number 0 and lies first.
        ASSERT_EQ(ref.ItemNo, 0);
        file.DamagePage(ref.PageNo, [&](uint8_t*, uint8_t* data) { c.damage(data); });
        RecordBuffer record(file.table);
        TRUVNavigationRequest request{Session, grmCurrent, -1, ids[0], record.Data()};
        EXPECT_EQ(NativeErrorOf([&] { file.Records().NavigateRecordID(request); }), 10519);
        EXPECT_EQ(ReadNaturally(file.Records(), file.table, true).Error, 10519);
        ExpectScanAsSteps(file.Records(), file.table);
        TRUVDataItemHeader header;
        // The item read reports the exact kind of damage, while the record reads above give 10519
        // for all of them.
        EXPECT_EQ(NativeErrorOf([&] { OwnedBlock payload(file.Records().ReadDataItem(Session, ref, header)); }),
                  c.itemError);
    }

    // Item numbers swapped in the map: a sound map that places the two texts
    // the other way round.
    TableFile file(DefineNotedTextTable);
    std::vector<TRUVRecordID> ids;
    for (int32_t id = 0; id < 3; ++id)
        ids.push_back(AddNotedText(file.Records(), file.table, id, NotedText(id, char('x' + id))));
    file.Apply();
    std::map<int32_t, Bytes> model = {{0, NotedText(0, 'x')}, {1, NotedText(1, 'y')}, {2, NotedText(2, 'z')}};
    ASSERT_EQ(LoadedTexts(file.Records(), file.table), model);
    file.DamagePage(StoredRef(file, ids[0], 1).PageNo, [&](uint8_t*, uint8_t* data) {
        const int32_t start = mapEnd - 4 * LoadUInt16LE(data + mapEnd);
        // The first two entries exchange their numbers and keep their sizes, 5 + 1 + 20 and 6 + 1
        // + 20 bytes. The map is still consistent, so no error is due and the records 0 and 1
        // simply exchange their texts.
        StoreUInt16LE(data + start, 1);
        StoreUInt16LE(data + start + 4, 0);
    });
    std::swap(model[0], model[1]);
    EXPECT_EQ(LoadedTexts(file.Records(), file.table), model);
}

// ----- a large record read for some of its fields ----------------------------

// A record over three pages or more, with a field of every kind on each:
// fixed numbers and wide characters, plain and compressed texts, BLOBs,
// NULLs among them.
void DefineWideTable(TestDiskTable& table)
{
    // The three 3000-byte fillers push the later fields onto the second and third page of the
    // record. Tests refer to fields by position, for instance field 12 for Last, and
    // FillWideRecord counts on 15 of them, so a new field has to be followed up there.
    table.AddField("ID", AdvancedType::Integer);
    table.AddField("Code", AdvancedType::WideChar, 40);
    table.AddField("Note", AdvancedType::Varchar, 300);
    table.AddField("Title", AdvancedType::WideVarchar, 200, kCompressionZlib, 6);
    table.AddField("Pic", AdvancedType::BLOB);
    table.AddField("Fill1", AdvancedType::Bytes, 3000);
    table.AddField("Amount", AdvancedType::Double);
    table.AddField("Memo", AdvancedType::Memo);
    table.AddField("Fill2", AdvancedType::Bytes, 3000);
    table.AddField("When", AdvancedType::DateTime);
    table.AddField("Tag", AdvancedType::Varchar, 50, kCompressionBzip, 9);
    table.AddField("Fill3", AdvancedType::Bytes, 3000);
    table.AddField("Last", AdvancedType::Integer);
    table.AddField("Tail", AdvancedType::WideChar, 20);
    table.AddField("Doc", AdvancedType::WideMemo);
}

// Random values for every field of the wide table, about one in five NULL.
void FillWideRecord(RecordBuffer& record, std::mt19937& random)
{
    auto below = [&](uint32_t bound) { return int32_t(random() % bound); };
    // The low byte is a letter and so never zero, and a wide character therefore cannot be taken
    // for the terminator even when its high byte is 0.
    auto text = [&](int32_t length, bool wide) {
        Bytes bytes;
        for (int32_t c = 0; c < length; ++c) {
            bytes.push_back(uint8_t('a' + below(26)));
            if (wide)
                bytes.push_back(uint8_t(below(3)));
        }
        return bytes;
    };
    for (int32_t i = 0; i < 15; ++i) {
        if (below(5) == 0) {
            record.FreeBlob(i);
            record.SetNull(i, true);
            continue;
        }
        const TRUVFieldDef& field = record.Field(i);
        switch (field.BaseType) {
        case BaseType::VarAnsi:
            // The length lies between 1 and the field's size, so an empty text does not occur
            // here, and the longest one just fills the field.
            record.SetText(i, text(below(uint32_t(field.Size)) + 1, false));
            break;
        case BaseType::VarWide:
            record.SetText(i, text(below(uint32_t(field.Size)) + 1, true));
            break;
        case BaseType::FixedWide:
            record.SetText(i, text(below(uint32_t(field.Size)) + 1, true));
            break;
        case BaseType::Blob:
        case BaseType::Memo:
        case BaseType::WideMemo: {
            Bytes run(size_t(below(6000)));
            for (uint8_t& byte : run)
                byte = uint8_t(below(256));
            // The data size is the run length plus up to 49, and the block count is 0 to 3.
            // Neither has to fit the run, because the record manager is only expected to keep
            // them.
            record.SetLoadedBlob(i, below(4), int64_t(run.size()) + below(50), run);
            break;
        }
        default: {
            // Numbers and dates are filled with arbitrary bytes. They are compared byte for byte
            // as well, so it does not matter whether the bits make a sensible value.
            Bytes value(size_t(field.BufferDataSize));
            for (uint8_t& byte : value)
                byte = uint8_t(below(256));
            record.SetBytes(i, value);
            break;
        }
        }
    }
}

// Reads of some fields of a large record give those fields as a read of the
// whole record does (values, NULLs, BLOB references), for lists of one
// field, of the first page's fields, random lists and every field, after
// adds, updates and a reopen, plain and enciphered; the fields on the pages
// after the last one asked for are NULL.
TEST(DiskRecordManagerTest, AReadOfSomeFieldsOfALargeRecordGivesTheirValuesAsTheWholeRead)
{
    for (const uint8_t cipher : {uint8_t(craNone), uint8_t(craRijndael_256)}) {
        SCOPED_TRACE(cipher == craNone ? "plain" : "enciphered");
        TableFile file(DefineWideTable, cipher);
        ASSERT_TRUE(file.Records().LargeRecords());
        const TRUVFieldDefs& fields = file.table.Fields;
        const int32_t count = fields.GetCount();
        const int32_t dataSize = file.Manager().DataSize;
        // The page of the record that holds the field's last byte. A field at offset 4000 with 100
        // bytes ends at 4099 and counts as page 1, since a read must go that far to have all of
        // it.
        auto pageOf = [&](int32_t i) {
            const TRUVFieldDef& field = *fields.GetFieldDef(i);
            return (field.StoredOffset + field.StoredDataSize - 1) / dataSize;
        };
        ASSERT_GE(pageOf(count - 1), 2) << "the record spans three pages";
        ASSERT_EQ(pageOf(3), 0);
        ASSERT_EQ(pageOf(12), pageOf(count - 1));

        std::mt19937 random(246);
        std::vector<TRUVRecordID> ids;
        for (int n = 0; n < 24; ++n) {
            RecordBuffer record(file.table);
            FillWideRecord(record, random);
            TRUVRecordID id;
            ASSERT_TRUE(file.Records().AddRecord(record.Data(), id, Session));
            ids.push_back(id);
        }
        file.Apply();
        for (size_t n = 0; n < ids.size(); n += 3) {
            RecordBuffer record(file.table);
            FillWideRecord(record, random);
            ASSERT_TRUE(file.Records().UpdateRecord(record.Data(), ids[n], Session));
        }
        file.Apply();

        std::vector<std::vector<bool>> lists;
        for (int32_t i = 0; i < count; ++i) {
            // One list per field, placed in field order, so lists[i] asks for field i alone. The
            // check of the cut chain below uses this and takes lists[12] for a field on the last
            // page.
            std::vector<bool> one(size_t(count), false);
            one[size_t(i)] = true;
            lists.push_back(one);
        }
        std::vector<bool> firstPage(size_t(count), false);
        for (int32_t i = 0; i < count; ++i)
            firstPage[size_t(i)] = pageOf(i) == 0;
        lists.push_back(firstPage);
        lists.push_back(std::vector<bool>(size_t(count), true));
        for (int k = 0; k < 12; ++k) {
            std::vector<bool> picked(size_t(count), false);
            for (int32_t i = 0; i < count; ++i)
                picked[size_t(i)] = random() % 3 == 0;
            lists.push_back(picked);
        }

        for (const bool reopened : {false, true}) {
            if (reopened)
                file.Reopen();
            SCOPED_TRACE(reopened ? "reopened" : "as written");
            for (size_t n = 0; n < ids.size(); ++n) {
                RecordBuffer whole(file.table);
                TRUVNavigationRequest all{Session, grmCurrent, -1, ids[n], whole.Data()};
                file.Records().NavigateRecordID(all);
                ASSERT_EQ(all.Result, nrRecordRead);
                for (size_t l = 0; l < lists.size(); ++l) {
                    const std::vector<bool>& list = lists[l];
                    SCOPED_TRACE(testing::Message() << "record " << n << ", list " << l);
                    RecordBuffer some(file.table);
                    std::memset(some.Data(), 0xA5, size_t(file.table.RecordBufferSize()));
                    // After the fill pattern the loaded marks of the BLOB places are arbitrary.
                    // They are cleared so that neither the load nor the buffer's destructor takes
                    // the pattern for a pointer to a block.
                    for (int32_t i = 0; i < count; ++i)
                        if (IsBLOBBaseType(some.Field(i).BaseType))
                            SetBlobPlaceLoaded(some.Place(i), false);
                    TRUVNavigationRequest request{Session, grmCurrent, -1, ids[n], some.Data()};
                    request.LoadFields = &list;
                    file.Records().NavigateRecordID(request);
                    ASSERT_EQ(request.Result, nrRecordRead);
                    // The last page the list makes necessary; 0 if a random list asks for nothing.
                    // Fields beyond it must be NULL. Fields not asked for on a page up to it are
                    // not checked, because their state is left open.
                    int32_t lastPage = 0;
                    for (int32_t i = 0; i < count; ++i)
                        if (list[size_t(i)])
                            lastPage = std::max(lastPage, pageOf(i));
                    for (int32_t i = 0; i < count; ++i) {
                        if (!list[size_t(i)]) {
                            if (pageOf(i) > lastPage) {
                                EXPECT_TRUE(some.IsNull(i)) << "field " << i << " of a page not read";
                            }
                            continue;
                        }
                        ASSERT_EQ(some.IsNull(i), whole.IsNull(i)) << "field " << i;
                        if (whole.IsNull(i))
                            continue;
                        const TRUVBaseFieldType type = some.Field(i).BaseType;
                        if (IsBLOBBaseType(type)) {
                            EXPECT_FALSE(IsBlobPlaceLoaded(some.Place(i)));
                            EXPECT_EQ(std::memcmp(some.Place(i), whole.Place(i), DataItemReferenceSize), 0)
                                << "field " << i;
                        } else if (IsVarStringBaseType(type)) {
                            EXPECT_EQ(some.GetText(i), whole.GetText(i)) << "field " << i;
                        } else {
                            EXPECT_EQ(some.GetBytes(i), whole.GetBytes(i)) << "field " << i;
                        }
                    }
                }
            }
        }

        // The pages after the last one asked for are not read: with the
        // chain cut after its first page, a read of first-page fields still
        // gives them, and reads reaching further fail as the whole read does.
        const std::vector<int32_t> chain = Chain(file, ids[1].PageNo);
        ASSERT_GE(chain.size(), 3u);
        // The same read before and after the damage, both into new buffers, so the two results can
        // be compared in full.
        RecordBuffer before(file.table);
        TRUVNavigationRequest first{Session, grmCurrent, -1, ids[1], before.Data()};
        first.LoadFields = &firstPage;
        file.Records().NavigateRecordID(first);
        ASSERT_EQ(first.Result, nrRecordRead);
        // Cuts the link after the first page. A read that needs only that page never follows the
        // link; a read of Last or of the whole record finds the chain too short and has to fail.
        file.DamagePage(chain[0], [](uint8_t* header, uint8_t*) { SetNextPageNoOf(header, -1); });
        RecordBuffer after(file.table);
        TRUVNavigationRequest cut{Session, grmCurrent, -1, ids[1], after.Data()};
        cut.LoadFields = &firstPage;
        EXPECT_EQ(NativeErrorOf([&] { file.Records().NavigateRecordID(cut); }), 0);
        EXPECT_EQ(cut.Result, nrRecordRead);
        EXPECT_EQ(Bytes(after.Data(), after.Data() + file.table.RecordBufferSize()),
                  Bytes(before.Data(), before.Data() + file.table.RecordBufferSize()));
        const std::vector<bool>* lastPageField = &lists[12];
        for (const std::vector<bool>* list : {static_cast<const std::vector<bool>*>(nullptr), lastPageField}) {
            RecordBuffer failed(file.table);
            TRUVNavigationRequest request{Session, grmCurrent, -1, ids[1], failed.Data()};
            request.LoadFields = list;
            EXPECT_EQ(NativeErrorOf([&] { file.Records().NavigateRecordID(request); }), 10519);
        }
    }
}

// A walk forward in natural order that reads the pages of the records ahead
// of it (slot records three to a rows page; three-page large records read
// whole and for their first page's fields) gives what a walk of a store
// too small to read ahead gives, plain and enciphered. Another process
// commits twice during the walk: it changes and deletes records whose pages
// were read ahead already and others beyond them; the walk sees each change.
TEST(DiskRecordManagerTest, AWalkReadingItsPagesAheadGivesWhatAWalkWithoutReadAheadGives)
{
    struct Case {
        const char* Name;
        std::function<void(TestDiskTable&)> Define;
        int32_t Records;
        bool FirstPageOnly;
    };
    const std::vector<Case> cases = {
        {"slot records", FixedRecordsOf(1200), 330, false},
        {"large records", DefineWideTable, 150, false},
        {"large records, first page's fields", DefineWideTable, 150, true},
    };
    for (const uint8_t cipher : {uint8_t(craNone), uint8_t(craRijndael_256)})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << (cipher == craNone ? ", plain" : ", enciphered"));
            TableFile file(c.Define, cipher);
            const bool large = file.Records().LargeRecords();
            std::mt19937 random(2461);
            // Record n holds n + 1 in its first bytes (a fixed record) or
            // its ID field (a wide one); changed records get 1000 more.
            const auto fill = [&](RecordBuffer& record, int32_t value) {
                // A wide record is filled at random and then gets its ID, since the random fill
                // may have left it NULL. A fixed one is filled with value % 251 and has the full
                // value in its first four bytes, because a single fill byte could not tell 1032
                // from 28.
                if (large) {
                    FillWideRecord(record, random);
                    record.SetInt(0, value);
                } else {
                    record.SetBytes(0, Bytes(size_t(file.table.Fields.GetFieldDef(0)->BufferDataSize),
                                             uint8_t(value % 251)));
                    StoreInt32LE(record.Place(0), value);
                }
            };
            std::vector<TRUVRecordID> ids;
            for (int32_t n = 0; n < c.Records; ++n) {
                RecordBuffer record(file.table);
                fill(record, n + 1);
                TRUVRecordID id;
                ASSERT_TRUE(file.Records().AddRecord(record.Data(), id, Session));
                ids.push_back(id);
            }
            file.Apply();
            // Gaps: every ninth record deleted.
            for (int32_t n = 4; n < c.Records; n += 9) {
                TRUVRecordID id = ids[size_t(n)];
                ASSERT_TRUE(file.Records().DeleteRecord(id, Session));
            }
            file.Apply();
            std::vector<TRUVRecordID> order;
            for (const auto& record : ReadNaturally(file.Records(), file.table, false).Records)
                order.push_back(record.first);
            // The commits below name records by their place in this order, up to place 128. Of 150
            // large records 17 are deleted beforehand, which leaves 133, so the limit is met but
            // not by much.
            ASSERT_GT(order.size(), 130u);
            std::vector<bool> firstPage(size_t(file.table.Fields.GetCount()), false);
            for (int32_t i = 0; i < file.table.Fields.GetCount(); ++i) {
                const TRUVFieldDef& field = *file.table.Fields.GetFieldDef(i);
                // Takes the fields that lie entirely on the record's first page, as an end offset
                // no greater than the page's data size.
                firstPage[size_t(i)] = field.StoredOffset + field.StoredDataSize <= file.Manager().DataSize;
            }
            const std::vector<bool>* loadFields = c.FirstPageOnly ? &firstPage : nullptr;

            // The changes of the other process, by place in the walk's order.
            const auto commit = [&](std::vector<size_t> changed, std::vector<size_t> deleted) {
                // The change runs in the child, so the random generator advances only in its copy
                // and the parent cannot know the rows it wrote. The first field is therefore set
                // to 1001 + place, a value the parent can check.
                CommitInAnotherProcess(
                    file, c.Define,
                    [&](TRUVDiskRecordManager& records, const TestDiskTable& table) {
                        for (const size_t at : changed) {
                            RecordBuffer record(table);
                            fill(record, 1001 + int32_t(at));
                            EXPECT_TRUE(records.UpdateRecord(record.Data(), order[at], Session));
                        }
                        for (const size_t at : deleted) {
                            TRUVRecordID id = order[at];
                            EXPECT_TRUE(records.DeleteRecord(id, Session));
                        }
                    },
                    cipher);
            };

            // Record 50's pages (its first only for slot records).
            const std::vector<int32_t> chain =
                large ? Chain(file, order[50].PageNo) : std::vector<int32_t>{order[50].PageNo};
            ASSERT_EQ(chain.size(), large ? 3u : 1u);

            file.Reopen();
            // Room enough for pages to be read ahead and still be there when the walk gets to
            // them. The second read is held to 4 pages to keep read-ahead from happening.
            file.Manager().CacheCapacity = 1200;
            const NaturalRead walk =
                ReadNaturally(file.Records(), file.table, false, loadFields, SIZE_MAX, [&](size_t read) {
                    // At this point records 0 to 29 have been visited. Records 40 and 60 have not,
                    // so finding their pages in the cache shows that they were fetched in advance.
                    if (read == 30) {
                        // Read ahead: the pages of records well ahead are cached.
                        for (const size_t at : {size_t(40), size_t(60)}) {
                            EXPECT_NE(file.Manager().CachedPages().Find(order[at].PageNo), nullptr) << "record " << at;
                        }
                        // With the continuation pages a load reads.
                        for (size_t n = 1; n < chain.size(); ++n) {
                            // The further pages of a large record must be in the cache when whole
                            // records are read and must not be when only first-page fields are.
                            // For slot records the list has one page and the loop does nothing.
                            EXPECT_EQ(file.Manager().CachedPages().Find(chain[n]) != nullptr,
                                      !c.FirstPageOnly)
                                << "page " << n << " of record 50";
                        }
                        // All the places are beyond the 30 records already read, and those of the
                        // second commit are beyond 90. That is what allows the walk to be compared
                        // with a read made after both commits: no record changes once the walk has
                        // passed it.
                        commit({31, 40, 41, 60, 125}, {45, 46, 110});
                    }
                    if (read == 90)
                        commit({95, 100, 128}, {96, 120});
                });
            EXPECT_EQ(walk.Error, 0);
            EXPECT_EQ(walk.Result, nrEOF);

            file.Reopen();
            file.Manager().CacheCapacity = 4;  // reads nothing ahead
            const NaturalRead reference = ReadNaturally(file.Records(), file.table, false, loadFields);
            ASSERT_EQ(walk.Records.size(), reference.Records.size());
            EXPECT_TRUE(walk == reference);
            // Five records were deleted by the two commits, at places 45, 46 and 110 and at 96 and
            // 120. The changed ones stay in the count.
            ASSERT_EQ(reference.Records.size(), order.size() - 5);
            // The changes were seen: every changed record holds its new value.
            std::map<std::pair<int32_t, uint16_t>, int32_t> seen;  // by record ID, the values read
            for (const auto& record : walk.Records) {
                // Reads the first field from the saved copy of the buffer by its BufferOffset; the
                // field is the ID in a wide record and the start of the payload in a fixed one.
                const int32_t value = LoadInt32LE(record.second.data() + file.table.Fields.GetFieldDef(0)->BufferOffset);
                seen[{record.first.PageNo, record.first.PageItemNo}] = value;
            }
            for (const size_t at : {size_t(31), size_t(40), size_t(41), size_t(60), size_t(95), size_t(100),
                                    size_t(125), size_t(128)}) {
                const std::pair<int32_t, uint16_t> key{order[at].PageNo, order[at].PageItemNo};
                EXPECT_EQ(seen[key], 1001 + int32_t(at)) << "record " << at;
            }
            for (const size_t at : {size_t(45), size_t(46), size_t(96), size_t(110), size_t(120)}) {
                const std::pair<int32_t, uint16_t> key{order[at].PageNo, order[at].PageItemNo};
                EXPECT_EQ(seen.count(key), 0u) << "record " << at;
            }
        }
}

// ----- a random session run checked against a model --------------------------

struct BlobValue {
    int32_t BlockCount = 0;
    int64_t DataSize = 0;
    Bytes Run;
};

// Field numbers of the model table.
enum ModelField : int32_t { fID, fNote, fTitle, fTag, fData, fMemo, fFiller };

// A field without a value stands for NULL, which is different from an empty text or an empty run;
// both occur in the random data and must come back as they were.
struct ModelRecord {
    int32_t ID = 0;
    std::optional<Bytes> Note;   // 8-bit text, stored plain
    std::optional<Bytes> Title;  // wide text (UTF-16LE), zlib
    std::optional<Bytes> Tag;    // 8-bit text, bzip2
    std::optional<BlobValue> Data;
    std::optional<BlobValue> Memo;
    Bytes Filler;                // large-record tables only
};

// The field order must match ModelField and the fixed field numbers in the Python reader. The
// 4100-byte filler alone is longer than a page's data, so adding it is what turns the table into
// one of large records.
void DefineModelTable(TestDiskTable& table, bool largeRecords)
{
    table.AddField("ID", AdvancedType::Integer);
    table.AddField("Note", AdvancedType::Varchar, 9000);
    table.AddField("Title", AdvancedType::WideVarchar, 3000, kCompressionZlib, 6);
    table.AddField("Tag", AdvancedType::Varchar, 300, kCompressionBzip, 9);
    table.AddField("Data", AdvancedType::BLOB);
    table.AddField("Memo", AdvancedType::Memo);
    if (largeRecords)
        table.AddField("Filler", AdvancedType::Bytes, 4100);
}

class RandomRecords {
public:
    explicit RandomRecords(uint32_t seed) : random_(seed) {}

    int32_t Below(int32_t bound) { return int32_t(random_() % uint32_t(bound)); }

    // Lengths around the page and item boundaries, up to several pages.
    int32_t Length(int32_t limit)
    {
        // Three times in four a length comes from this list and is then cut to the limit. A text
        // of 4028 bytes has a payload of 4029 with its terminator and just stays in a small page,
        // 4029 goes to a large one; for BLOBs the same border lies at 4029 and 4030. With a limit
        // of 300 most picks become 300.
        static const int32_t picks[] = {0, 1, 37, 4027, 4028, 4029, 4030, 4100, 8200, 12500};
        const int32_t pick = Below(4) == 0 ? Below(limit + 1) : picks[Below(10)];
        return std::min(pick, limit);
    }
    // Either words that compress well or noise; never a zero byte.
    Bytes Text(int32_t length, int32_t unit)
    {
        static const char* words[] = {"alpha ", "notes ", "zentavo ", "page ", "record "};
        Bytes text;
        const bool noisy = Below(2) == 0;
        // Adds whole words or characters until the length is reached and cuts off the excess
        // afterwards. The cut falls on a multiple of the unit, so a wide text never ends in half a
        // character. A length of 0 gives an empty text and not NULL.
        while (int32_t(text.size()) < length * unit) {
            if (noisy) {
                text.push_back(uint8_t(1 + Below(255)));
                if (unit == 2)
                    text.push_back(uint8_t(Below(3)));
            } else {
                for (const char* c = words[Below(5)]; *c != 0; ++c) {
                    text.push_back(uint8_t(*c));
                    if (unit == 2)
                        text.push_back(0);
                }
            }
        }
        text.resize(size_t(length * unit));
        return text;
    }
    std::optional<Bytes> MaybeText(int32_t limit, int32_t unit)
    {
        if (Below(5) == 0)
            return std::nullopt;
        return Text(Length(limit), unit);
    }
    std::optional<BlobValue> MaybeBlob()
    {
        if (Below(4) == 0)
            return std::nullopt;
        BlobValue blob;
        blob.Run.resize(size_t(Length(12500)));
        for (uint8_t& byte : blob.Run)
            byte = uint8_t(Below(256));
        blob.BlockCount = Below(9);
        // The data size has no fixed relation to the run, and the block count is drawn freely. A
        // record manager that recomputed either from the payload would be found out.
        blob.DataSize = int64_t(blob.Run.size()) * 3 + Below(100);
        return blob;
    }
    ModelRecord Record(int32_t id, bool largeRecords)
    {
        ModelRecord record;
        record.ID = id;
        record.Note = MaybeText(9000, 1);
        record.Title = MaybeText(3000, 2);
        record.Tag = MaybeText(300, 1);
        record.Data = MaybeBlob();
        record.Memo = MaybeBlob();
        if (largeRecords)
            record.Filler = Text(4100, 1);
        return record;
    }

private:
    std::mt19937 random_;
};

// For a missing value only the NULL flag is set, whatever the place held before. That suits the
// update path, where the buffer comes filled from a read and its BLOB places contain references.
void FillBuffer(RecordBuffer& buffer, const ModelRecord& record, bool largeRecords)
{
    buffer.SetInt(fID, record.ID);
    auto text = [&](int32_t field, const std::optional<Bytes>& value) {
        if (value)
            buffer.SetText(field, *value);
        else
            buffer.SetNull(field, true);
    };
    text(fNote, record.Note);
    text(fTitle, record.Title);
    text(fTag, record.Tag);
    auto blob = [&](int32_t field, const std::optional<BlobValue>& value) {
        if (value)
            buffer.SetLoadedBlob(field, value->BlockCount, value->DataSize, value->Run);
        else
            buffer.SetNull(field, true);
    };
    blob(fData, record.Data);
    blob(fMemo, record.Memo);
    if (largeRecords)
        buffer.SetBytes(fFiller, record.Filler);
}

// The line the Python reader prints for a record, built from the model.
std::string ModelLine(const ModelRecord& record)
{
    // The line must match the reader's print to the character: the ID, then length and checksum
    // for each text, or block count, data size, run length and checksum for each BLOB, and a dash
    // for NULL. The text length is without the terminator.
    std::ostringstream line;
    line << "R " << record.ID;
    auto text = [&](const std::optional<Bytes>& value) {
        if (value)
            line << ' ' << value->size() << ':' << StandardCrc32(*value);
        else
            line << " -";
    };
    auto blob = [&](const std::optional<BlobValue>& value) {
        if (value)
            line << ' ' << value->BlockCount << ':' << value->DataSize << ':' << value->Run.size() << ':'
                 << StandardCrc32(value->Run);
        else
            line << " -";
    };
    text(record.Note);
    text(record.Title);
    text(record.Tag);
    blob(record.Data);
    blob(record.Memo);
    if (!record.Filler.empty())
        line << ' ' << StandardCrc32(record.Filler);
    return line.str();
}

struct Model {
    // Records holds what each row should contain and IDs where it was put. The two have the same
    // keys, and both are copied for a session so that a cancel can simply discard the copy.
    std::map<int32_t, ModelRecord> Records;
    std::map<int32_t, TRUVRecordID> IDs;
};

class DiskRecordModelTest : public ::testing::TestWithParam<std::tuple<uint8_t, bool>> {
protected:
    uint8_t Cipher() const { return std::get<0>(GetParam()); }
    bool Large() const { return std::get<1>(GetParam()); }

    // Every record read in natural order both ways, numbered, and compared
    // with the model, BLOB items included.
    void Verify(TableFile& file, const Model& model)
    {
        TRUVDiskRecordManager& records = file.Records();
        // Compared before the walk, so a wrong total in the maps is reported even if the rows
        // themselves can be read.
        ASSERT_EQ(records.GetRecordCount(), int64_t(model.Records.size()));
        RecordBuffer buffer(file.table);
        TRUVNavigationRequest request;
        request.SessionID = Session;
        request.RecordBuffer = buffer.Data();
        request.Bof = true;
        request.Mode = grmNext;
        std::vector<TRUVRecordID> order;
        for (records.NavigateRecordID(request); request.Result == nrRecordRead; records.NavigateRecordID(request)) {
            const int32_t id = buffer.GetInt(fID);
            auto found = model.Records.find(id);
            ASSERT_NE(found, model.Records.end()) << id;
            const ModelRecord& expected = found->second;
            EXPECT_EQ(model.IDs.at(id), request.RecordID) << id;
            // Each record must lie strictly after the one before, by page and then by slot. This
            // also rules out that a record is visited twice.
            if (!order.empty()) {
                const TRUVRecordID& last = order.back();
                EXPECT_TRUE(last.PageNo < request.RecordID.PageNo ||
                            (last.PageNo == request.RecordID.PageNo && last.PageItemNo < request.RecordID.PageItemNo));
            }
            order.push_back(request.RecordID);
            auto text = [&](int32_t field, const std::optional<Bytes>& value) {
                // The NULL state must agree before the value is read, since the place of a NULL
                // field may hold anything. The ASSERT leaves only the lambda; the failure is
                // picked up by the check after Verify.
                ASSERT_EQ(buffer.IsNull(field), !value.has_value()) << id << ' ' << field;
                if (value) {
                    EXPECT_EQ(buffer.GetText(field), *value) << id << ' ' << field;
                }
            };
            text(fNote, expected.Note);
            text(fTitle, expected.Title);
            text(fTag, expected.Tag);
            auto blob = [&](int32_t field, const std::optional<BlobValue>& value) {
                ASSERT_EQ(buffer.IsNull(field), !value.has_value()) << id << ' ' << field;
                if (!value)
                    return;
                // A read must deliver a reference and not the contents. The item is then fetched
                // separately, and its three header values are checked along with the bytes.
                ASSERT_FALSE(IsBlobPlaceLoaded(buffer.Place(field)));
                TRUVDataItemHeader header;
                OwnedBlock run(records.ReadDataItem(Session, buffer.BlobRef(field), header));
                EXPECT_EQ(header.BlockCount, value->BlockCount);
                EXPECT_EQ(header.DataSize, value->DataSize);
                ASSERT_EQ(header.PayloadSize, int64_t(value->Run.size()));
                // An empty run is accepted without a comparison, so the test does not depend on
                // what pointer the read returns when there are no bytes.
                EXPECT_TRUE(value->Run.empty() || std::memcmp(run.get(), value->Run.data(), value->Run.size()) == 0);
            };
            blob(fData, expected.Data);
            blob(fMemo, expected.Memo);
            if (Large()) {
                EXPECT_EQ(buffer.GetBytes(fFiller), expected.Filler);
            }
        }
        ASSERT_EQ(request.Result, nrEOF);
        ASSERT_EQ(order.size(), model.Records.size());
        ExpectScanAsSteps(records, file.table);
        const std::vector<bool> titleOnly = {false, false, true};
        ExpectScanAsSteps(records, file.table, &titleOnly);

        // The same request turned round: it starts after the last record and goes back to nrBOF.
        // Reversed, the result must be the forward order exactly.
        request.Bof = false;
        request.Eof = true;
        request.Mode = grmPrior;
        std::vector<TRUVRecordID> backward;
        for (records.NavigateRecordID(request); request.Result == nrRecordRead; records.NavigateRecordID(request))
            backward.push_back(request.RecordID);
        EXPECT_EQ(request.Result, nrBOF);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, order);

        for (size_t i = 0; i < order.size(); ++i) {
            // Record numbers start at 1 and follow the natural order, so position i has number i +
            // 1, and both directions of the conversion are checked. A number one past the last
            // gives an ID with page -1.
            EXPECT_EQ(records.RecordIDToRecNo(Session, order[i]), int64_t(i) + 1);
            TRUVRecordID back;
            records.RecNoToRecordID(Session, back, int64_t(i) + 1);
            EXPECT_EQ(back, order[i]);
            EXPECT_TRUE(records.RecordExists(order[i], Session));
        }
        TRUVRecordID none;
        records.RecNoToRecordID(Session, none, int64_t(order.size()) + 1);
        EXPECT_EQ(none.PageNo, -1);
    }

    // The run: sessions of random adds, updates and deletes, each applied or
    // cancelled, the file checked after each; then closed and reopened.
    void Run(TableFile& file, Model& model)
    {
        // Fixed seeds make a failure repeatable. Any change in the order or number of random draws
        // in this class changes the whole run.
        RandomRecords random(Large() ? 2901 : 29);
        int32_t nextID = 1;
        const int sessions = Large() ? 8 : 12;
        for (int round = 0; round < sessions; ++round) {
            // The operations work on a copy of the model, while the saved page-map state stands
            // for the other side. Both are needed because the round may end in a cancel.
            Model pending = model;
            const auto state = file.Records().SavePageMapState();
            const int operations = 3 + random.Below(10);
            for (int op = 0; op < operations; ++op) {
                // Below 5 adds, 5 to 7 updates and 8 or 9 deletes. With no records left the choice
                // is forced to an add, as the other two need a victim.
                const int choice = pending.Records.empty() ? 0 : random.Below(10);
                RecordBuffer buffer(file.table);
                if (choice < 5) {
                    ModelRecord record = random.Record(nextID++, Large());
                    FillBuffer(buffer, record, Large());
                    TRUVRecordID id;
                    ASSERT_TRUE(file.Records().AddRecord(buffer.Data(), id, Session));
                    pending.IDs[record.ID] = id;
                    pending.Records[record.ID] = std::move(record);
                    continue;
                }
                auto victim = pending.Records.begin();
                std::advance(victim, random.Below(int32_t(pending.Records.size())));
                TRUVRecordID id = pending.IDs.at(victim->first);
                if (choice < 8) {
                    // Read the stored record first, as a cursor edits it:
                    // BLOBs not opened stay references.
                    TRUVNavigationRequest request{Session, grmCurrent, -1, id, buffer.Data()};
                    file.Records().NavigateRecordID(request);
                    ASSERT_EQ(request.Result, nrRecordRead);
                    ModelRecord changed = random.Record(victim->first, Large());
                    const bool keepData = random.Below(3) == 0 && victim->second.Data.has_value();
                    if (keepData)
                        changed.Data = victim->second.Data;
                    // The reference must be copied out before FillBuffer, which puts a block
                    // pointer into the same place. It has a meaning only if the record has Data,
                    // and keepData makes sure of that.
                    const TRUVDataItemRef keptRef = buffer.BlobRef(fData);
                    FillBuffer(buffer, changed, Large());
                    if (keepData) {
                        // Undoes what FillBuffer did for this field: the loaded block is freed,
                        // the old reference is written back, and the field is marked as not NULL.
                        // The update then sees a BLOB that was never opened and has to keep its
                        // item.
                        buffer.FreeBlob(fData);
                        keptRef.Write(buffer.Place(fData));
                        buffer.SetNull(fData, false);
                    }
                    ASSERT_TRUE(file.Records().UpdateRecord(buffer.Data(), id, Session));
                    victim->second = std::move(changed);
                } else {
                    ASSERT_TRUE(file.Records().DeleteRecord(id, Session));
                    pending.IDs.erase(victim->first);
                    pending.Records.erase(victim);
                }
            }
            // About one round in three is cancelled; the maps go back to the saved state after the
            // pages, and the model stays as it was. The next ID is not turned back, so an ID used
            // in a cancelled round does not come up again.
            if (random.Below(3) == 0) {
                file.Manager().CancelChanges(Session);
                file.Records().RestorePageMapState(state.get());
            } else {
                file.Apply();
                model = std::move(pending);
            }
            SCOPED_TRACE(round);
            Verify(file, model);
            // A fatal failure in Verify ends only Verify, so it has to be looked for here; going
            // on with a file that no longer matches would just add more failures.
            if (HasFatalFailure())
                return;
        }
        file.Reopen();
        SCOPED_TRACE("reopened");
        Verify(file, model);
    }
};

TEST_P(DiskRecordModelTest, RandomSessionsMatchTheModel)
{
    TableFile file([this](TestDiskTable& table) { DefineModelTable(table, Large()); }, Cipher());
    EXPECT_EQ(file.Records().LargeRecords(), Large());
    Model model;
    Run(file, model);
    // The Python reader takes the pages from the file as raw bytes, so it can work only with the
    // plain ones. Enciphered runs end with the comparison in Run.
    if (HasFatalFailure() || Cipher() != craNone)
        return;

    // An independent reader of the stored pages finds the same records.
    std::vector<std::string> expected;
    std::map<int32_t, int> perPage;
    for (const auto& [id, record] : model.Records) {
        // One R line for each record, one P line for each rows page with its number of records,
        // and one T line with the total. The page lines come from the record IDs of the model, so
        // they check the placement and not just the contents.
        expected.push_back(ModelLine(record));
        ++perPage[model.IDs.at(id).PageNo];
    }
    for (const auto& [page, count] : perPage)
        expected.push_back("P " + std::to_string(page) + " " + std::to_string(count));
    expected.push_back("T " + std::to_string(model.Records.size()));
    std::string offsets;
    for (int32_t i = 0; i < file.table.Fields.GetCount(); ++i)
        offsets += (i ? "," : "") + std::to_string(file.table.Fields.GetFieldDef(i)->StoredOffset);
    const std::string firstPage = std::to_string(file.Manager().FirstPageOffset);
    const std::string mapFile = std::to_string(file.table.MapFilePageNo);
    const std::string recordSize = std::to_string(file.table.DiskRecordSize());
    // The file is closed before the script opens it, but the offsets, sizes and page numbers have
    // to be fetched before that, while the managers are still there.
    file.Close();
    // The script shares no code with the record manager. With 4096-byte pages and 40 header bytes
    // it has D = 4056, so a map page holds 4056 * 8 // 18 = 1802 entries of 16 bits for the value
    // and 2 for the kind. It checks the counts of every map page against the rows it belongs to,
    // and rows pages against their slot bitmap.
    std::istringstream answer(PythonRun(R"PY(
import bz2, struct, sys, zlib
path, first, page_size, map_file, record_size = sys.argv[1], *map(int, sys.argv[2:6])
offsets = [int(x) for x in sys.argv[6].split(',')]
data = open(path, 'rb').read()
D = page_size - 40
def page(n): return data[first + n * page_size: first + (n + 1) * page_size]
def page_type(p): return struct.unpack_from('<h', p, 8)[0]
def next_page(p): return struct.unpack_from('<i', p, 10)[0]

def internal_file(n):
    chunks = []
    while n != -1:
        chunks.append(page(n)[40:])
        n = next_page(page(n))
    content = b''.join(chunks)
    assert content[:4] == b'ACSF'
    return content[12:12 + struct.unpack_from('<i', content, 4)[0]]

content = internal_file(map_file)
rows = [struct.unpack_from('<ii', content, 4 + 8 * k) for k in range((len(content) - 4) // 8)]
N = D * 8 // 18
entries = {}
for k, (map_page, total) in enumerate(rows):
    p = page(map_page)
    assert page_type(p) == 13
    d = p[40:]
    counted = 0
    for j in range(N):
        value = struct.unpack_from('<H', d, 2 * j)[0]
        kind = (d[2 * N + j // 4] >> (2 * (j % 4))) & 3
        if value != 0xFFFF:
            entries[k * N + j] = (value, kind)
            counted += value if kind == 0 else 0
    assert counted == total, (k, counted, total)
print('T', sum(total for _, total in rows))

def read_item(page_no, item_no):
    p = page(page_no)
    d = p[40:]
    if page_type(p) == 10:
        count = struct.unpack_from('<H', d, D - 2)[0]
        map_start = D - 2 - 4 * count
        position = 0
        for i in range(count):
            number, size = struct.unpack_from('<HH', d, map_start + 4 * i)
            if number == item_no:
                blocks, data_size, length = struct.unpack_from('<iqq', d, position)
                assert length == size - 20
                return blocks, data_size, d[position + 20: position + 20 + length]
            position += size
        raise Exception('no item %d in page %d' % (item_no, page_no))
    assert page_type(p) == 11 and item_no == 0
    blocks, data_size, length = struct.unpack_from('<iqq', d, 0)
    payload = d[20: 20 + min(length, D - 20)]
    n = next_page(p)
    while len(payload) < length:
        q = page(n)
        assert page_type(q) == 11
        payload += q[40: 40 + min(length - len(payload), D)]
        n = next_page(q)
    assert n == -1
    return blocks, data_size, payload

def text(record, field, unpack, terminator):
    if record[field // 8] >> (field % 8) & 1:
        return '-'
    ref_page, ref_item = struct.unpack_from('<iH', record, offsets[field])
    blocks, size, payload = read_item(ref_page, ref_item)
    value = unpack(payload)
    assert blocks == -1 and size == len(value) and value.endswith(b'\0' * terminator)
    value = value[:-terminator]
    return '%d:%d' % (len(value), zlib.crc32(value))

def blob(record, field):
    if record[field // 8] >> (field % 8) & 1:
        return '-'
    blocks, size, payload = read_item(*struct.unpack_from('<iH', record, offsets[field]))
    return '%d:%d:%d:%d' % (blocks, size, len(payload), zlib.crc32(payload))

large = record_size > (D - 1) // 2
per_page = record_size
count_per_page = D // record_size
while count_per_page > 0 and (count_per_page + 7) // 8 + count_per_page * record_size > D:
    count_per_page -= 1
for page_no in sorted(entries):
    value, kind = entries[page_no]
    if kind != 0:
        continue
    p = page(page_no)
    assert page_type(p) == 12
    if large:
        record, n = b'', page_no
        while n != -1:
            record += page(n)[40: 40 + min(D, record_size - len(record))]
            n = next_page(page(n))
        records = [record]
    else:
        d = p[40:]
        base = (count_per_page + 7) // 8
        records = [d[base + s * record_size: base + (s + 1) * record_size]
                   for s in range(count_per_page) if not (d[s // 8] >> (s % 8)) & 1]
    assert len(records) == value, (page_no, len(records), value)
    print('P', page_no, len(records))
    for record in records:
        fields = [str(struct.unpack_from('<i', record, offsets[0])[0]),
                  text(record, 1, lambda b: b, 1),
                  text(record, 2, zlib.decompress, 2),
                  text(record, 3, bz2.decompress, 1),
                  blob(record, 4), blob(record, 5)]
        if len(offsets) > 6:
            fields.append(str(zlib.crc32(record[offsets[6]: offsets[6] + 4100])))
        print('R', *fields)
)PY",
                                         {file.FileName(), firstPage, "4096", mapFile, recordSize, offsets}));
    std::vector<std::string> found;
    for (std::string line; std::getline(answer, line);)
        found.push_back(line);
    // The script prints in page order and the model is listed by ID, so both are sorted before
    // they are compared. Repeated lines still count, because these are lists and not sets.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// Four runs: plain and enciphered, each with slot records and with large records.
INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, DiskRecordModelTest,
                         ::testing::Combine(::testing::Values(uint8_t(craNone), uint8_t(craRijndael_256)),
                                            ::testing::Bool()));

}  // namespace
}  // namespace ruv
