// Disk records: rows pages and large records, data items in small data pages
// and large chains, the record conversion and natural-order navigation.
#include "engine/core/disk_record_manager.h"

#include "engine/base/metadata_defs.h"
#include "engine/storage/blob_place.h"
#include "engine/base/byte_order.h"
#include "engine/storage/compression.h"
#include "engine/base/constants.h"
#include "engine/base/data_types.h"
#include "engine/storage/disk_record_table.h"
#include "base/errors/errors.h"
#include "engine/storage/held_page.h"
#include "engine/base/memory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace ruv {

namespace {

// The largest data item: its size (header and payload) and everything built
// from it (memory blocks, record fields, chain offsets) are 32-bit.
constexpr int64_t MaxDataItemSize = INT32_MAX - MemoryBlockOverhead - BlobBlockPrefixSize;
// Deflate cannot inflate a byte to more than 1032; stored texts longer than
// their field are held to that ratio whatever their coder.
constexpr int64_t MaxTextInflation = 1032;
// Item maps noted per table: one slot per page number modulo this.
constexpr size_t ItemMapNoteSlots = 4096;

// The first free slot of a rows page's slot bitmap (a set bit is a free
// slot), Count when none of the first Count is free: eight bytes at a time
// past the full ones.
int32_t FirstFreeSlot(const uint8_t* slots, int32_t count)
{
    int32_t slot = 0;
    for (; slot + 64 <= count; slot += 64) {
        const uint64_t word = LoadUInt64LE(slots + slot / 8);
        if (word != 0)
            return slot + int32_t(std::countr_zero(word));
    }
    for (; slot < count; ++slot)
        if ((slots[slot / 8] >> (slot % 8)) & 1)
            return slot;
    return count;
}

bool IsNullField(const uint8_t* record, int32_t field)
{
    const auto n = uint32_t(field);  // field numbers are not negative
    return ((record[n >> 3] >> (n & 7)) & 1) != 0;
}

void SetNullField(uint8_t* record, int32_t field)
{
    const auto n = uint32_t(field);
    record[n >> 3] |= uint8_t(1u << (n & 7));
}

bool IsTextField(const TRUVFieldDef& field) { return IsVarStringBaseType(field.BaseType); }
bool IsBlobField(const TRUVFieldDef& field) { return IsBLOBBaseType(field.BaseType); }
int32_t TerminatorSize(const TRUVFieldDef& field) { return IsWideBaseType(field.BaseType) ? 2 : 1; }

// Bytes of a zero-terminated text before its terminator, looking at no more
// than limit bytes (a text without a terminator there is cut to leave room
// for one).
int32_t BoundedTextLength(const uint8_t* text, int32_t limit, bool wide)
{
    const int32_t unit = wide ? 2 : 1;
    int32_t length = 0;
    while (length + unit <= limit && !(text[length] == 0 && (!wide || text[length + 1] == 0)))
        length += unit;
    return std::min(length, std::max(limit - unit, 0)) / unit * unit;
}

}  // namespace

// Where a text field lies in the record buffer. Outside the file's unnamed
// namespace: the record manager's load plan keeps one for each text field.
namespace recordtext {
struct TextPlace {
    int32_t BufferOffset;
    int32_t BufferDataSize;
    int32_t Terminator;
    TextPlace(const TRUVFieldDef& field)  // NOLINT: every text field has its place
        : BufferOffset(field.BufferOffset), BufferDataSize(field.BufferDataSize), Terminator(TerminatorSize(field))
    {
    }
};
}  // namespace recordtext
using recordtext::TextPlace;

namespace {

// A text's bytes into its field. A stored text longer than the field (a
// damaged or restructured file) is cut so that the field still ends with its
// terminator.
[[gnu::always_inline]] inline void CopyTextIntoField(const TextPlace& field, const uint8_t* text, int64_t textSize,
                                                     uint8_t* recordBuffer)
{
    uint8_t* place = recordBuffer + field.BufferOffset;
    const int32_t terminator = field.Terminator;
    int64_t length = std::min<int64_t>(textSize, field.BufferDataSize - terminator);
    length = std::max<int64_t>(length, 0);
    if (terminator == 2)
        length &= ~int64_t{1};  // whole characters (1 or 2 bytes; no division on every text)
    if (length > 0)
        std::memcpy(place, text, size_t(length));
    std::memset(place + length, 0, size_t(field.BufferDataSize - length));
}

// One entry of a small data page's item map.
struct ItemEntry {
    uint16_t ItemNo;
    uint16_t Size;
};

// The item map at the end of a small data page, checked: a count of 0, a
// map that does not fit the page, or items that overrun the map raise
// countError.
// The map checked as ReadItemMap checks it, read in place: its entry count
// and the bytes its items take.
int32_t CheckedItemBytes(const uint8_t* data, int32_t dataSize, int32_t countError, int32_t& count)
{
    count = LoadUInt16LE(data + dataSize - 2);
    const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * count;
    auto refuse = [&] { return ERUVException::Fmt(countError, "Invalid item count - ItemCount = %d", int(count)); };
    if (count == 0 || count > MaxItemsPerDataPage || mapStart < 0)
        throw refuse();
    int64_t used = 0;
    for (int32_t i = 0; i < count; ++i)
        used += LoadUInt16LE(data + mapStart + ItemMapEntrySize * i + 2);
    if (used > mapStart)
        throw refuse();
    return int32_t(used);
}

std::vector<ItemEntry> ReadItemMap(const uint8_t* data, int32_t dataSize, int32_t countError)
{
    int32_t count = 0;
    CheckedItemBytes(data, dataSize, countError, count);
    const uint8_t* map = data + dataSize - 2 - ItemMapEntrySize * count;
    std::vector<ItemEntry> entries;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i, map += ItemMapEntrySize)
        entries.push_back({LoadUInt16LE(map), LoadUInt16LE(map + 2)});
    return entries;
}

// The lowest item number none of the map's count entries uses.
uint16_t FirstFreeItemNo(const uint8_t* map, int32_t count)
{
    // The numbers below 64 in a mask: a page of small items may hold more.
    uint64_t low = 0;
    for (int32_t i = 0; i < count; ++i)
        if (const uint16_t itemNo = LoadUInt16LE(map + ItemMapEntrySize * i); itemNo < 64)
            low |= uint64_t(1) << itemNo;
    if (~low != 0)
        return uint16_t(std::countr_one(low));
    std::vector<bool> taken(size_t(count) + 1, false);
    for (int32_t i = 0; i < count; ++i)
        if (const uint16_t itemNo = LoadUInt16LE(map + ItemMapEntrySize * i); itemNo < taken.size())
            taken[itemNo] = true;
    uint16_t itemNo = 0;
    while (taken[itemNo])
        ++itemNo;
    return itemNo;
}

// Where item itemNo lies in a small data page, found in the map in place:
// the map is checked as ReadItemMap checks it (countError), then false when
// it has no such item.
bool LocateMapItem(const uint8_t* data, int32_t dataSize, int32_t countError, uint16_t itemNo, int32_t& offset,
                   int32_t& size)
{
    const int32_t count = LoadUInt16LE(data + dataSize - 2);
    const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * count;
    auto refuse = [&] { return ERUVException::Fmt(countError, "Invalid item count - ItemCount = %d", int(count)); };
    if (count == 0 || count > MaxItemsPerDataPage || mapStart < 0)
        throw refuse();
    bool found = false;
    int64_t used = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + mapStart + ItemMapEntrySize * i;
        const uint16_t entrySize = LoadUInt16LE(entry + 2);
        if (!found && LoadUInt16LE(entry) == itemNo) {
            found = true;
            offset = int32_t(used);
            size = entrySize;
        }
        used += entrySize;
    }
    if (used > mapStart)
        throw refuse();
    return found;
}

// No item of that number in the map. Items lie before the map, so no
// offset reaches the largest page size.
constexpr uint16_t NoItemPlace = 0xFFFF;

// The map checked as LocateMapItem checks it (countError), and the places
// of its items in one pass: per item number up to the highest, the offset
// and size of its first entry (as the walk finds it), NoItemPlace where it
// has none.
void CheckedItemPlaces(const uint8_t* data, int32_t dataSize, int32_t countError, std::vector<uint16_t>& places)
{
    const int32_t count = LoadUInt16LE(data + dataSize - 2);
    const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * count;
    auto refuse = [&] { return ERUVException::Fmt(countError, "Invalid item count - ItemCount = %d", int(count)); };
    if (count == 0 || count > MaxItemsPerDataPage || mapStart < 0)
        throw refuse();
    places.assign(size_t(count) * 2, NoItemPlace);
    // Held apart from the vector: the byte loads below could otherwise be
    // taken to change it at every entry.
    uint16_t* slots = places.data();
    size_t slotCount = places.size();
    int64_t used = 0;
    const uint8_t* entry = data + mapStart;
    for (int32_t i = 0; i < count; ++i, entry += ItemMapEntrySize) {
        const size_t at = size_t(LoadUInt16LE(entry)) * 2;
        const uint16_t itemSize = LoadUInt16LE(entry + 2);
        if (at >= slotCount) {
            places.resize(at + 2, NoItemPlace);
            slots = places.data();
            slotCount = places.size();
        }
        if (slots[at] == NoItemPlace) {
            slots[at] = uint16_t(used);  // below the map once the check below passes
            slots[at + 1] = itemSize;
        }
        used += itemSize;
    }
    if (used > mapStart)
        throw refuse();
}

// An uncompressed text item of a small data page (data: its data area) into
// the field, found by the places of the page's map; false, nothing written,
// when the places have no such item or its size and header disagree (the
// general read then raises the item's error).
[[gnu::always_inline]] inline bool StorePlacedText(const TextPlace& field, const uint8_t* data,
                                                   const std::vector<uint16_t>& places, uint16_t itemNo,
                                                   uint8_t* recordBuffer)
{
    const size_t at = size_t(itemNo) * 2;
    if (at >= places.size() || places[at] == NoItemPlace || places[at + 1] < DataItemHeaderSize)
        return false;
    const uint8_t* item = data + places[at];
    const int64_t payloadSize = TRUVDataItemHeader::Read(item).PayloadSize;
    if (payloadSize != places[at + 1] - DataItemHeaderSize)
        return false;
    CopyTextIntoField(field, item + DataItemHeaderSize, payloadSize, recordBuffer);
    return true;
}

}  // namespace

// Item maps of small data pages that passed their check, one note per page
// number (a table of slots by page number, two slots a page). A note is used
// only while the page's map bytes - count and entries - are the ones it was
// made from: the check and every item's place follow from those bytes alone,
// so any page image with the same map (re-read, another session's or
// process's copy) gives what the walk would. Any other map is walked and checked again.
// The comparison itself is left out while the note is tied to the image
// handed out last (nobody has had the page since its bytes were compared).
class TRUVItemMapNotes {
public:
    // Maps of more entries, or with higher item numbers, are not noted.
    static constexpr int32_t MaxEntries = 1024;
    static constexpr int32_t MaxItemNo = 2047;

    // Starts with a few slots and doubles them up to maxSlots while a page
    // finds both its slots taken by others.
    explicit TRUVItemMapNotes(size_t maxSlots) : notes_(std::min<size_t>(64, maxSlots)), maxSlots_(maxSlots) {}

    // The places of the items (per item number: offset, size) when the
    // map of the page (held, fetched as pageNo) is the noted one; null when
    // there is no note for this map. They stay where they are until the
    // next Adopt. A note tied to the image handed out just before this
    // fetch needs no comparison: nobody had the page since (see
    // TRUVPage::PreviousSerial), so its bytes are the ones compared then.
    const std::vector<uint16_t>* PlacesOf(int32_t pageNo, const TRUVPage& page, int32_t dataSize)
    {
        Note* note = Find(pageNo);
        if (note == nullptr || note->DataSize != dataSize)
            return nullptr;
        if (!page.FollowsHandOut(note->ImageSerial)) {
            const uint8_t* data = page.GetData();
            const size_t mapBytes = size_t(ItemMapEntrySize) * LoadUInt16LE(data + dataSize - 2) + 2;
            if (mapBytes != note->Map.size() ||
                std::memcmp(data + dataSize - mapBytes, note->Map.data(), mapBytes) != 0)
                return nullptr;
        }
        Tie(*note, page);
        return &note->Places;
    }
    // 1 with the item's place, 0 when the places have no such item.
    static int ItemPlaceIn(const std::vector<uint16_t>& places, uint16_t itemNo, int32_t& offset, int32_t& size)
    {
        if (itemNo >= places.size() / 2 || places[size_t(itemNo) * 2] == NoItemPlace)
            return 0;
        offset = places[size_t(itemNo) * 2];
        size = places[size_t(itemNo) * 2 + 1];
        return 1;
    }

    // Notes the map of a page whose map has just passed its check, with the
    // places just taken from it (CheckedItemPlaces: entries past the highest
    // item number hold no place).
    void Adopt(int32_t pageNo, const TRUVPage& page, int32_t dataSize, const std::vector<uint16_t>& places)
    {
        const uint8_t* data = page.GetData();
        const int32_t count = LoadUInt16LE(data + dataSize - 2);
        if (count > MaxEntries || places.size() > size_t(MaxItemNo + 1) * 2)
            return;
        Note& note = Take(pageNo);
        note.Places = places;
        Keep(note, pageNo, data, dataSize);
        Tie(note, page);
    }

    // For a read-ahead (nothing is checked or changed): the slots a note of
    // the page would be in, into the processor's caches; then the place
    // entry of the item in the page's note, or null when there is none.
    void TouchSlots(int32_t pageNo) const
    {
        __builtin_prefetch(&notes_[FirstSlot(pageNo, notes_.size())]);
        __builtin_prefetch(&notes_[SecondSlot(pageNo, notes_.size())]);
    }
    const uint16_t* PlaceEntryOf(int32_t pageNo, uint16_t itemNo) const
    {
        const Note& first = notes_[FirstSlot(pageNo, notes_.size())];
        const Note& note = first.PageNo == pageNo ? first : notes_[SecondSlot(pageNo, notes_.size())];
        if (note.PageNo != pageNo || size_t(itemNo) * 2 + 1 >= note.Places.size())
            return nullptr;
        return &note.Places[size_t(itemNo) * 2];
    }

private:
    struct Note {
        int32_t PageNo = -1;
        int32_t DataSize = 0;
        std::vector<uint8_t> Map;       // the map bytes and count, as checked
        std::vector<uint16_t> Places;  // per item number: offset, size
        // The hand-out of the page whose bytes the map was last found in,
        // while that holder was the only one; 0 for none.
        uint64_t ImageSerial = 0;
    };

    // The note stands for the image of this hand-out when the holder that
    // just found the map in it holds it alone (a holder from before could
    // still write into it unseen) and the buffer is the page's own.
    static void Tie(Note& note, const TRUVPage& page)
    {
        note.ImageSerial = page.SoleHandOut();
    }

    // A page's two slots among slots: its number modulo their count, and
    // one picked by a hash of all its number's bits, so that neither pages
    // a multiple of the count apart nor pages next to each other share it
    // (a table grown to its largest then mostly notes both of two such
    // pages).
    static size_t FirstSlot(int32_t pageNo, size_t slots) { return size_t(uint32_t(pageNo)) % slots; }
    static size_t SecondSlot(int32_t pageNo, size_t slots)
    {
        return size_t((uint64_t(uint32_t(pageNo)) * 0x9E3779B97F4A7C15ull) >> 32) % slots;
    }

    Note* Find(int32_t pageNo)
    {
        Note& first = notes_[FirstSlot(pageNo, notes_.size())];
        if (first.PageNo == pageNo)
            return &first;
        Note& second = notes_[SecondSlot(pageNo, notes_.size())];
        return second.PageNo == pageNo ? &second : nullptr;
    }

    // The slot for a note of pageNo in table: the page's own note, else a
    // free one of its slots; null when others hold both.
    static Note* FreeSlotFor(std::vector<Note>& table, int32_t pageNo)
    {
        Note& first = table[FirstSlot(pageNo, table.size())];
        Note& second = table[SecondSlot(pageNo, table.size())];
        if (first.PageNo == pageNo)
            return &first;
        if (second.PageNo == pageNo)
            return &second;
        if (first.PageNo == -1)
            return &first;
        return second.PageNo == -1 ? &second : nullptr;
    }

    // The page's slot, emptied: grown first while others hold both its
    // slots; at the largest size one of them gives its note up, each in
    // turn.
    Note& Take(int32_t pageNo)
    {
        Note* note = FreeSlotFor(notes_, pageNo);
        while (note == nullptr && notes_.size() < maxSlots_) {
            Grow();
            note = FreeSlotFor(notes_, pageNo);
        }
        if (note == nullptr) {
            evictSecond_ = !evictSecond_;
            note = &notes_[evictSecond_ ? SecondSlot(pageNo, notes_.size()) : FirstSlot(pageNo, notes_.size())];
        }
        note->PageNo = -1;
        note->ImageSerial = 0;
        return *note;
    }

    void Keep(Note& note, int32_t pageNo, const uint8_t* data, int32_t dataSize)
    {
        const int32_t count = LoadUInt16LE(data + dataSize - 2);
        note.Map.assign(data + dataSize - 2 - ItemMapEntrySize * count, data + dataSize);
        note.DataSize = dataSize;
        note.PageNo = pageNo;
    }

    // Twice the slots; a note that finds both its new slots taken is let go.
    void Grow()
    {
        std::vector<Note> grown(notes_.size() * 2);
        for (Note& note : notes_)
            if (note.PageNo != -1)
                if (Note* slot = FreeSlotFor(grown, note.PageNo))
                    *slot = std::move(note);
        notes_ = std::move(grown);
    }

    std::vector<Note> notes_;
    size_t maxSlots_;
    bool evictSecond_ = false;
};

// Pages the page map called record pages, by page number (a bit a page, in
// words of 64 pages that each carry the epoch their bits belong to, grown to
// the highest page noted, up to MaxWords words; pages past them are not
// noted and the map is asked each time).
// The notes hold while everything the map's answers rest on is as it was
// when they were noted: the session asking (its uncommitted changes are its
// own), the store's generation (commits and cancels in this process, a
// reload), the count of spans in which this manager may have changed the map
// (its writes, loads and restores of the map) - the stamp - and the map page
// images read since the change counter noted at the start (commits of other
// processes), which the caller checks as a page fetch would. Then a fetch
// of the map page would give the image the answers were read from. Anything
// else starts the notes over.
class TRUVRecordPageNotes {
public:
    struct Stamp {
        int32_t SessionID = 0;
        uint64_t Generation = 0;
        uint64_t Edits = 0;
        bool operator==(const Stamp&) const = default;
    };

    bool Current(const Stamp& now) const { return started_ && now == stamp_; }
    // The change counter when the notes started.
    int32_t ChangeCounter() const { return changeCounter_; }
    // Forgets every note.
    void Start(const Stamp& stamp, int32_t changeCounter)
    {
        started_ = true;
        stamp_ = stamp;
        changeCounter_ = changeCounter;
        if (++epoch_ == 0) {  // wrapped: no word may keep an old epoch's notes
            words_.assign(words_.size(), Word{});
            epoch_ = 1;
        }
    }
    bool Has(int32_t pageNo) const
    {
        const size_t at = size_t(uint32_t(pageNo)) >> 6;
        return at < words_.size() && words_[at].Epoch == epoch_ && ((words_[at].Bits >> (pageNo & 63)) & 1) != 0;
    }
    // pageNo is a record page.
    void Note(int32_t pageNo)
    {
        const size_t at = size_t(uint32_t(pageNo)) >> 6;
        if (pageNo < 0 || at >= MaxWords)
            return;
        if (at >= words_.size())
            words_.resize(std::min(MaxWords, std::max(at + 1, words_.size() * 2)));
        Word& word = words_[at];
        if (word.Epoch != epoch_)
            word = {0, epoch_};
        word.Bits |= uint64_t(1) << (pageNo & 63);
    }

private:
    // 4,194,304 pages (16 GiB of 4 KiB pages) in 1 MiB of words at most.
    static constexpr size_t MaxWords = size_t(1) << 16;
    struct Word {
        uint64_t Bits = 0;
        uint32_t Epoch = 0;  // bits of another epoch are gone
    };

    std::vector<Word> words_ = std::vector<Word>(16);
    uint32_t epoch_ = 1;
    bool started_ = false;
    Stamp stamp_;
    int32_t changeCounter_ = 0;
};

namespace {

int32_t ItemBytes(const std::vector<ItemEntry>& entries)
{
    int32_t sum = 0;
    for (const ItemEntry& entry : entries)
        sum += entry.Size;
    return sum;
}

int32_t FreeBytes(int32_t dataSize, const std::vector<ItemEntry>& entries)
{
    return dataSize - ItemBytes(entries) - ItemMapEntrySize * int32_t(entries.size()) - 2;
}

// Writes the map and count; the bytes between the packed items and the map
// are left clear so that nothing of a deleted item stays in the page. The
// caller names the bytes [clearFrom, clearTo) that are clear already (the gap
// of the map it read, whose writes always left it clear, or a page it has
// just cleared); only the rest of the new gap is cleared.
void WriteItemMap(uint8_t* data, int32_t dataSize, const std::vector<ItemEntry>& entries, int32_t clearFrom,
                  int32_t clearTo)
{
    const int32_t count = int32_t(entries.size());
    const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * count;
    const int32_t packedEnd = ItemBytes(entries);
    if (clearFrom >= clearTo || clearTo <= packedEnd || clearFrom >= mapStart) {
        std::memset(data + packedEnd, 0, size_t(mapStart - packedEnd));
    } else {
        if (packedEnd < clearFrom)
            std::memset(data + packedEnd, 0, size_t(clearFrom - packedEnd));
        if (clearTo < mapStart)
            std::memset(data + clearTo, 0, size_t(mapStart - clearTo));
    }
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* entry = data + mapStart + ItemMapEntrySize * i;
        StoreUInt16LE(entry, entries[size_t(i)].ItemNo);
        StoreUInt16LE(entry + 2, entries[size_t(i)].Size);
    }
    StoreUInt16LE(data + dataSize - 2, uint16_t(count));
}

void WritePageHeader(TRUVPage* page, int16_t pageType, int32_t ownerID, int32_t nextPageNo)
{
    SetPageTypeOf(page->GetHeader(), pageType);
    SetOwnerIDOf(page->GetHeader(), ownerID);
    SetNextPageNoOf(page->GetHeader(), nextPageNo);
    page->Dirty = true;
}

// A MemoryManager block freed when the scope ends unless released.
struct BlockOwner {
    uint8_t* Block = nullptr;
    ~BlockOwner()
    {
        if (Block != nullptr) {
            try {
                MemoryManager.FreeAndNillMem(Block);
            } catch (const ERUVException&) {
                // A guard failure found while unwinding cannot be reported.
            }
        }
    }
    uint8_t* Release()
    {
        uint8_t* block = Block;
        Block = nullptr;
        return block;
    }
};

}  // namespace

void TRUVDataItemHeader::Write(uint8_t* bytes) const
{
    StoreInt32LE(bytes, BlockCount);
    StoreInt64LE(bytes + 4, DataSize);
    StoreInt64LE(bytes + 12, PayloadSize);
}

void TRUVDataItemRef::Write(uint8_t* bytes) const
{
    StoreInt32LE(bytes, PageNo);
    StoreUInt16LE(bytes + 4, ItemNo);
}

int32_t CalcRecordsPerPage(int32_t diskRecordSize, int32_t dataSize)
{
    int32_t count = diskRecordSize > 0 ? dataSize / diskRecordSize : 0;
    while (count > 0 && (count + 7) / 8 + int64_t(count) * diskRecordSize > dataSize)
        --count;
    if (count <= 1)
        throw ERUVException::Fmt(10522,
                                 "Error calculating records per page. RecordsPerPage = %d, "
                                 "DiskRecordBufferSize = %d, PageDataSize = %d",
                                 int(count), int(diskRecordSize), int(dataSize));
    return count;
}

// --- creation ---------------------------------------------------------------

namespace {

std::unique_ptr<TRUVTablePageMapsManager> MakePageMaps(TRUVDiskRecordTable* table, TRUVPageManager* pageManager)
{
    if (table == nullptr)
        throw ERUVException(10500, "Nil pointer occured");
    if (pageManager == nullptr)
        throw ERUVException(10502, "Nil pointer occured");
    return std::make_unique<TRUVTablePageMapsManager>(table, table->GetPageStaleTest(),
                                                      table->GetRandomSearchRetryCount());
}

}  // namespace

TRUVDiskRecordManager::TRUVDiskRecordManager(TRUVDiskRecordTable* table, TRUVPageManager* pageManager,
                                             int32_t diskRecordSize, int32_t recordBufferSize)
    : table_(table),
      pageManager_(pageManager),
      staleTest_(table->GetPageStaleTest()),
      pageMaps_(MakePageMaps(table, pageManager)),
      diskRecordSize_(diskRecordSize),
      largeRecords_(diskRecordSize > (pageManager->DataSize - 1) / 2)
{
    RecordBufferSize = recordBufferSize;
    if (!largeRecords_)
        recordsPerPage_ = CalcRecordsPerPage(diskRecordSize_, DataSize());
    pageMaps_->OpenMapFile();
    diskRecord_ = static_cast<uint8_t*>(MemoryManager.AllocMem(diskRecordSize_));
    NoteWrite();
}

TRUVDiskRecordManager::~TRUVDiskRecordManager()
{
    try {
        MemoryManager.FreeAndNillMem(diskRecord_);
    } catch (const ERUVException&) {
        // A destructor cannot report a damaged guard.
    }
}

const TRUVFieldDefs& TRUVDiskRecordManager::Fields() const { return table_->GetFieldDefs(); }

bool TRUVDiskRecordManager::HasVariableFields() const { return Fields().HasBlobOrVarStringFields; }

std::string TRUVDiskRecordManager::TableName() const { return table_->GetTableName(); }

// --- the errors several steps share --------------------------------------------

ERUVException TRUVDiskRecordManager::InvalidPageType(int32_t errorCode, int32_t pageType, int32_t pageNo) const
{
    return ERUVException::Fmt(errorCode, "Error - invalid page type = %d, table name = '%s', pageNo = %d",
                              int(pageType), TableName().c_str(), int(pageNo));
}

ERUVException TRUVDiskRecordManager::InvalidItemSize(int64_t dataSize, int64_t payloadSize, int32_t pageNo) const
{
    return ERUVException::Fmt(10538,
                              "Error reading row data - invalid DataSize. DataSize = %lld, CompressedSize = %lld, "
                              "TableName = '%s', PageNo = %d",
                              static_cast<long long>(dataSize), static_cast<long long>(payloadSize),
                              TableName().c_str(), int(pageNo));
}

ERUVException TRUVDiskRecordManager::ItemTooLarge(int64_t payloadSize) const
{
    return ERUVException::Fmt(10548, "Error - data item too large. TableName = '%s', PayloadSize = %lld",
                              TableName().c_str(), static_cast<long long>(payloadSize));
}

ERUVException TRUVDiskRecordManager::RecordOutsidePage(int32_t errorCode, int64_t offset, int32_t pageNo,
                                                       int32_t nextPageNo) const
{
    return ERUVException::Fmt(errorCode,
                              "Error loading record from disk. TableName = '%s', Offset = %d, Size = %d, PageNo = %d, "
                              "NextPageNo = %d",
                              TableName().c_str(), int(std::min<int64_t>(offset, INT32_MAX)), int(diskRecordSize_),
                              int(pageNo), int(nextPageNo));
}

ERUVException TRUVDiskRecordManager::InvalidRecordCount(int32_t errorCode, int32_t count) const
{
    return ERUVException::Fmt(errorCode,
                              "Error - invalid page record count. TableName = '%s', PageRecordCount = %d, "
                              "RecordsPerPage = %d",
                              TableName().c_str(), int(count), int(recordsPerPage_));
}

ERUVException TRUVDiskRecordManager::InvalidFieldSize(int32_t errorCode, const TRUVFieldDef& field,
                                                      int32_t memorySize, int32_t diskSize) const
{
    return ERUVException::Fmt(errorCode,
                              "Error - invalid field data size. FieldName = %s, BaseFieldType = %d, "
                              "AdvancedFieldType = %d, MemoryDataSize = %d, DiskDataSize = %d",
                              field.Name.c_str(), int(field.BaseType), int(field.AdvancedType), int(memorySize),
                              int(diskSize));
}

ERUVException TRUVDiskRecordManager::CannotAddRecord(int32_t pageNo) const
{
    return ERUVException::Fmt(10527, "Error adding record to page. TableName = '%s', PageNo = %d",
                              TableName().c_str(), int(pageNo));
}

// --- data items -------------------------------------------------------------

TRUVDataItemRef TRUVDiskRecordManager::AddDataItem(int32_t sessionID, const TRUVDataItemHeader& header,
                                                   uint8_t kind, const uint8_t* payload)
{
    NoteWrite();
    const MapEdit edit(*this);
    const int64_t itemSize = int64_t(DataItemHeaderSize) + header.PayloadSize;
    if (header.PayloadSize < 0 || itemSize > MaxDataItemSize)
        throw ItemTooLarge(header.PayloadSize);
    const int32_t dataSize = DataSize();
    const int32_t tableID = table_->GetTableID();

    if (itemSize < dataSize - 6) {
        uint16_t value = 0;
        HeldPage page(pageManager_,
                      pageMaps_->FindPageWithSpace(sessionID, kind, value, int32_t(itemSize) + ItemMapEntrySize));
        uint8_t* data = page->GetData();
        int32_t count = 0;
        int32_t used = 0;
        if (value != PageEntryUnused) {
            // The map chose it; it must still be one of this table's small
            // data pages before anything is written into it.
            const int16_t pageType = GetPageTypeOf(page->GetHeader());
            if (pageType != PageTypeIDTableDataSmall || GetOwnerIDOf(page->GetHeader()) != tableID)
                throw InvalidPageType(10535, pageType, page->PageNo);
            used = CheckedItemBytes(data, dataSize, 10535, count);
            if (dataSize - used - ItemMapEntrySize * count - 2 < itemSize + ItemMapEntrySize ||
                count >= MaxItemsPerDataPage)
                throw ERUVException::Fmt(10535, "Invalid item count - ItemCount = %d", int(count));
        } else {
            std::memset(data, 0, size_t(dataSize));
        }
        // The item goes after the packed ones and its entry after the map's
        // last, the map moving one entry down. The old map's gap was left
        // clear by its writer (a new page is clear throughout), and the new
        // gap lies inside it: nothing else is written.
        const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * count;
        const uint16_t itemNo = FirstFreeItemNo(data + mapStart, count);
        WritePageHeader(page.Get(), PageTypeIDTableDataSmall, tableID, -1);
        header.Write(data + used);
        if (header.PayloadSize > 0)
            std::memcpy(data + used + DataItemHeaderSize, payload, size_t(header.PayloadSize));
        std::memmove(data + mapStart - ItemMapEntrySize, data + mapStart, size_t(ItemMapEntrySize * count));
        StoreUInt16LE(data + dataSize - 2 - ItemMapEntrySize, itemNo);
        StoreUInt16LE(data + dataSize - 2 - ItemMapEntrySize + 2, uint16_t(itemSize));
        StoreUInt16LE(data + dataSize - 2, uint16_t(count + 1));
        const int32_t freeBytes = dataSize - (used + int32_t(itemSize)) - ItemMapEntrySize * (count + 1) - 2;
        pageMaps_->SetPageValue(sessionID, page->PageNo, true, uint16_t(freeBytes));
        return {page->PageNo, itemNo};
    }

    // A chain of large data pages: the header and the payload's start on the
    // first page, DataSize bytes on each following one.
    int32_t firstPageNo = -1;
    int32_t previousPageNo = -1;
    int64_t written = 0;
    while (firstPageNo == -1 || written < header.PayloadSize) {
        HeldPage page(pageManager_, pageMaps_->AddPage(sessionID, kind));
        uint8_t* data = page->GetData();
        std::memset(data, 0, size_t(dataSize));
        WritePageHeader(page.Get(), PageTypeIDTableDataLarge, tableID, -1);
        int32_t room = dataSize;
        if (firstPageNo == -1) {
            firstPageNo = page->PageNo;
            header.Write(data);
            data += DataItemHeaderSize;
            room -= DataItemHeaderSize;
        }
        const int32_t part = int32_t(std::min<int64_t>(room, header.PayloadSize - written));
        std::memcpy(data, payload + written, size_t(part));
        written += part;
        pageMaps_->SetPageValue(sessionID, page->PageNo, true, 0);
        const int32_t pageNo = page->PageNo;
        page.Release();
        if (previousPageNo != -1) {
            HeldPage previous(pageManager_, pageManager_->GetPage(sessionID, previousPageNo));
            SetNextPageNoOf(previous->GetHeader(), pageNo);
            previous->Dirty = true;
        }
        previousPageNo = pageNo;
    }
    return {firstPageNo, 0};
}

void TRUVDiskRecordManager::DeleteDataItem(int32_t sessionID, const TRUVDataItemRef& itemRef,
                                           const TRUVFieldDef& field)
{
    NoteWrite();
    const MapEdit edit(*this);
    auto invalidType = [&](int32_t pageType, int32_t pageNo) { return InvalidPageType(10544, pageType, pageNo); };
    HeldPage page(pageManager_, pageManager_->GetPage(sessionID, itemRef.PageNo, staleTest_));
    const int16_t pageType = GetPageTypeOf(page->GetHeader());
    if (pageType != PageTypeIDTableDataSmall && pageType != PageTypeIDTableDataLarge)
        throw invalidType(pageType, itemRef.PageNo);

    if (pageType == PageTypeIDTableDataSmall) {
        const int32_t dataSize = DataSize();
        uint8_t* data = page->GetData();
        std::vector<ItemEntry> entries = ReadItemMap(data, dataSize, 10545);
        size_t index = 0;
        while (index < entries.size() && entries[index].ItemNo != itemRef.ItemNo)
            ++index;
        if (index == entries.size() || entries[index].Size == 0)
            throw ERUVException::Fmt(10546,
                                     "Error deleting record - cannot delete blob item. TableName = '%s', "
                                     "FieldName = '%s', PageNo = %d, PageItemNo = %d, ItemCount = %d",
                                     TableName().c_str(), field.Name.c_str(), int(itemRef.PageNo),
                                     int(itemRef.ItemNo), int(entries.size()));
        if (entries.size() == 1) {
            page.Release();
            pageMaps_->ClearPageEntry(sessionID, itemRef.PageNo, true);
            pageManager_->RemovePage(sessionID, itemRef.PageNo);
            return;
        }
        int32_t offset = 0;
        for (size_t i = 0; i < index; ++i)
            offset += entries[i].Size;
        const int32_t size = entries[index].Size;
        const int32_t packedEnd = ItemBytes(entries);
        const int32_t mapStart = dataSize - 2 - ItemMapEntrySize * int32_t(entries.size());
        std::memmove(data + offset, data + offset + size, size_t(packedEnd - offset - size));
        entries.erase(entries.begin() + std::ptrdiff_t(index));
        // Clear: the old gap. To clear: the moved items' old tail and the
        // dropped map entry.
        WriteItemMap(data, dataSize, entries, packedEnd, mapStart);
        page->Dirty = true;
        pageMaps_->SetPageValue(sessionID, itemRef.PageNo, true, uint16_t(FreeBytes(dataSize, entries)));
        return;
    }

    // A large chain: every page is checked to be one of this table's large
    // data pages before it is given back, so a damaged link never removes a
    // page that belongs to something else.
    std::vector<int32_t> chain;
    int32_t pageNo = itemRef.PageNo;
    int32_t nextPageNo = GetNextPageNoOf(page->GetHeader());
    page.Release();
    chain.push_back(pageNo);
    while (nextPageNo != -1) {
        if (std::find(chain.begin(), chain.end(), nextPageNo) != chain.end() ||
            int32_t(chain.size()) >= pageManager_->GetPageCount() || !pageMaps_->CoversPage(nextPageNo) ||
            pageMaps_->GetPageValue(sessionID, nextPageNo) == PageEntryUnused)
            throw invalidType(-1, nextPageNo);
        HeldPage next(pageManager_, pageManager_->GetPage(sessionID, nextPageNo, staleTest_));
        if (GetPageTypeOf(next->GetHeader()) != PageTypeIDTableDataLarge)
            throw invalidType(GetPageTypeOf(next->GetHeader()), nextPageNo);
        chain.push_back(nextPageNo);
        nextPageNo = GetNextPageNoOf(next->GetHeader());
    }
    for (int32_t chainPage : chain) {
        pageMaps_->ClearPageEntry(sessionID, chainPage, true);
        pageManager_->RemovePage(sessionID, chainPage);
    }
}

const uint8_t* TRUVDiskRecordManager::SmallItemPayload(int32_t sessionID, const uint8_t* data,
                                                       const TRUVDataItemRef& itemRef, TRUVDataItemHeader& header)
{
    int32_t offset = 0;
    int32_t itemSize = 0;
    const bool found = LocateMapItem(data, DataSize(), 10537, itemRef.ItemNo, offset, itemSize);
    return ItemPayloadAt(sessionID, data, itemRef, found ? 1 : 0, offset, itemSize, header);
}

// Inline in the text reads (this file): a record's later texts mostly find
// their page's places taken already.
inline const std::vector<uint16_t>& TRUVDiskRecordManager::NotedPlaces(DataPageHold& dataPage, int32_t pageNo)
{
    if (dataPage.Noted == dataPage.Page->Get())
        return *dataPage.NotedPlaces;
    return NotePlaces(dataPage, pageNo);
}

// Inline in the text reads (this file): asked at every page they take.
inline TRUVItemMapNotes& TRUVDiskRecordManager::ItemMapNotes()
{
    if (!itemMapNotes_)
        itemMapNotes_ = std::make_shared<TRUVItemMapNotes>(ItemMapNoteSlots);
    return *itemMapNotes_;
}

void TRUVDiskRecordManager::ShareItemMapNotes(std::shared_ptr<TRUVItemMapNotes>& kept)
{
    std::lock_guard guard(Lock());
    if (!kept)
        kept = std::make_shared<TRUVItemMapNotes>(ItemMapNoteSlots);
    itemMapNotes_ = kept;
}

const std::vector<uint16_t>& TRUVDiskRecordManager::NotePlaces(DataPageHold& dataPage, int32_t pageNo)
{
    // The page's hand-out numbers and use count, which the notes ask, move
    // under the store's lock (a navigation holds it already, a scan not).
    std::unique_lock hold(pageManager_->LockObject(), std::defer_lock);
    if (!storeLockHeld_)
        hold.lock();
    const TRUVPage* page = dataPage.Page->Get();
    const uint8_t* data = page->GetData();
    const int32_t dataSize = DataSize();
    TRUVItemMapNotes& notes = ItemMapNotes();
    dataPage.Noted = nullptr;
    dataPage.NotedPlaces = notes.PlacesOf(pageNo, *page, dataSize);
    if (dataPage.NotedPlaces == nullptr) {
        // Walked and checked once: the places serve the hold, and the
        // note later loads.
        CheckedItemPlaces(data, dataSize, 10537, dataPage.Places);
        notes.Adopt(pageNo, *page, dataSize, dataPage.Places);
        dataPage.NotedPlaces = &dataPage.Places;
    }
    // Held, the page stays as it is: its other items need no new look at
    // the map.
    dataPage.Noted = page;
    return *dataPage.NotedPlaces;
}

const uint8_t* TRUVDiskRecordManager::NotedItemPayload(int32_t sessionID, DataPageHold& dataPage,
                                                       const TRUVDataItemRef& itemRef, TRUVDataItemHeader& header)
{
    const std::vector<uint16_t>& places = NotedPlaces(dataPage, itemRef.PageNo);
    int32_t offset = 0;
    int32_t itemSize = 0;
    const int found = TRUVItemMapNotes::ItemPlaceIn(places, itemRef.ItemNo, offset, itemSize);
    return ItemPayloadAt(sessionID, dataPage.Page->Get()->GetData(), itemRef, found, offset, itemSize, header);
}

const uint8_t* TRUVDiskRecordManager::PlacedItemPayload(int32_t sessionID, DataPageHold& dataPage,
                                                        const TRUVDataItemRef& itemRef, TRUVDataItemHeader& header)
{
    const TRUVPage* page = dataPage.Page->Get();
    const uint8_t* data = page->GetData();
    const int32_t dataSize = DataSize();
    int32_t offset = 0;
    int32_t itemSize = 0;
    if (dataPage.Placed != page) {
        dataPage.Placed = nullptr;
        const std::lock_guard hold(pageManager_->LockObject());  // as in NotePlaces
        TRUVItemMapNotes& notes = ItemMapNotes();
        if (const std::vector<uint16_t>* noted = notes.PlacesOf(itemRef.PageNo, *page, dataSize)) {
            // The map is the one noted (an earlier scan or load): its places
            // are what the walk would find, without the walk.
            dataPage.Places = *noted;
        } else {
            CheckedItemPlaces(data, dataSize, 10537, dataPage.Places);
            // Record loads after the scan (the rows it found) find the map noted.
            notes.Adopt(itemRef.PageNo, *page, dataSize, dataPage.Places);
        }
        dataPage.Placed = page;
    }
    const std::vector<uint16_t>& places = dataPage.Places;
    const size_t at = size_t(itemRef.ItemNo) * 2;
    const bool found = at < places.size() && places[at] != NoItemPlace;
    if (found) {
        offset = places[at];
        itemSize = places[at + 1];
    }
    return ItemPayloadAt(sessionID, data, itemRef, found ? 1 : 0, offset, itemSize, header);
}

const uint8_t* TRUVDiskRecordManager::ItemPayloadAt(int32_t sessionID, const uint8_t* data,
                                                    const TRUVDataItemRef& itemRef, int found, int32_t offset,
                                                    int32_t itemSize, TRUVDataItemHeader& header)
{
    if (found == 0)
        throw ERUVException::Fmt(10549, "Error loading record. TableName = %s, SessionID = %d, PageNo = %d, ItemNo = %d",
                                 TableName().c_str(), int(sessionID), int(itemRef.PageNo), int(itemRef.ItemNo));
    if (itemSize < DataItemHeaderSize) {
        header = {};
        throw InvalidItemSize(itemSize, header.PayloadSize, itemRef.PageNo);
    }
    header = TRUVDataItemHeader::Read(data + offset);
    if (header.PayloadSize != itemSize - DataItemHeaderSize)
        throw InvalidItemSize(itemSize - DataItemHeaderSize, header.PayloadSize, itemRef.PageNo);
    return data + offset + DataItemHeaderSize;
}

uint8_t* TRUVDiskRecordManager::ReadDataItem(int32_t sessionID, const TRUVDataItemRef& itemRef,
                                             TRUVDataItemHeader& header, uint8_t* payload, int64_t capacity,
                                             bool readOnce)
{
    const auto release = [readOnce](HeldPage& held) { readOnce ? held.ReleaseReadOnce() : held.Release(); };
    const int32_t dataSize = DataSize();
    auto outsideFile = [&](int32_t pageNo) { return pageNo < 0 || pageNo >= pageManager_->GetPageCount(); };
    if (RepairMode && outsideFile(itemRef.PageNo))
        throw ERUVException::Fmt(10248, "Invalid PageNo = %d", int(itemRef.PageNo));
    auto invalidType = [&](int32_t pageType, int32_t pageNo) { return InvalidPageType(10536, pageType, pageNo); };
    auto invalidSize = [&](int64_t stored) { return InvalidItemSize(stored, header.PayloadSize, itemRef.PageNo); };
    // The payload's destination, once its length is known to be sound.
    BlockOwner owned;
    auto destination = [&]() -> uint8_t* {
        if (header.PayloadSize < 0 || int64_t(DataItemHeaderSize) + header.PayloadSize > MaxDataItemSize)
            throw ItemTooLarge(header.PayloadSize);
        if (payload != nullptr) {
            if (header.PayloadSize > capacity)
                throw invalidSize(capacity);
            return payload;
        }
        if (header.PayloadSize > 0)
            owned.Block = static_cast<uint8_t*>(MemoryManager.GetMem(int32_t(header.PayloadSize)));
        return owned.Block;
    };

    HeldPage page(pageManager_, pageManager_->GetPage(sessionID, itemRef.PageNo, staleTest_));
    const int16_t pageType = GetPageTypeOf(page->GetHeader());
    const uint8_t* data = page->GetData();
    if (pageType == PageTypeIDTableDataSmall) {
        const uint8_t* source = SmallItemPayload(sessionID, data, itemRef, header);
        uint8_t* target = destination();
        if (header.PayloadSize > 0)
            std::memcpy(target, source, size_t(header.PayloadSize));
        release(page);
        return payload != nullptr ? payload : owned.Release();
    }
    if (pageType != PageTypeIDTableDataLarge)
        throw invalidType(pageType, itemRef.PageNo);

    header = TRUVDataItemHeader::Read(data);
    // A chain cannot hold more than the file's pages do: refuse a larger
    // length before anything is allocated for it.
    if (header.PayloadSize > int64_t(pageManager_->GetPageCount()) * dataSize)
        throw invalidSize(int64_t(pageManager_->GetPageCount()) * dataSize);
    uint8_t* target = destination();
    int64_t copied = std::min<int64_t>(header.PayloadSize, dataSize - DataItemHeaderSize);
    if (copied > 0)
        std::memcpy(target, data + DataItemHeaderSize, size_t(copied));
    int32_t nextPageNo = GetNextPageNoOf(page->GetHeader());
    release(page);
    while (copied < header.PayloadSize && nextPageNo != -1) {
        if (RepairMode && outsideFile(nextPageNo))
            throw ERUVException::Fmt(10247, "Invalid PageNo = %d", int(nextPageNo));
        HeldPage next(pageManager_, pageManager_->GetPage(sessionID, nextPageNo, staleTest_));
        if (GetPageTypeOf(next->GetHeader()) != PageTypeIDTableDataLarge)
            throw invalidType(GetPageTypeOf(next->GetHeader()), nextPageNo);
        const int64_t part = std::min<int64_t>(header.PayloadSize - copied, dataSize);
        std::memcpy(target + copied, next->GetData(), size_t(part));
        copied += part;
        nextPageNo = GetNextPageNoOf(next->GetHeader());
        release(next);
    }
    // Shorter than its header says, or going on past it.
    if (copied != header.PayloadSize || nextPageNo != -1)
        throw invalidSize(nextPageNo != -1 ? copied + 1 : copied);
    return payload != nullptr ? payload : owned.Release();
}

// --- record conversion --------------------------------------------------------

void TRUVDiskRecordManager::BuildDiskRecord(int32_t sessionID, uint8_t* recordBuffer)
{
    const TRUVFieldDefs& fields = Fields();
    std::memset(diskRecord_, 0, size_t(diskRecordSize_));
    std::memcpy(diskRecord_, recordBuffer, size_t(fields.GetNullBitmapSize()));
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsNullField(recordBuffer, i) || IsTextField(field) || IsBlobField(field))
            continue;
        if (field.BufferDataSize != field.StoredDataSize)
            throw InvalidFieldSize(10517, field, field.BufferDataSize, field.StoredDataSize);
        std::memcpy(diskRecord_ + field.StoredOffset, recordBuffer + field.BufferOffset,
                    size_t(field.StoredDataSize));
    }
    if (!HasVariableFields())
        return;

    // Loaded BLOB blocks are freed, and their places turned into references,
    // only once every item is stored: a failure before that leaves the
    // caller's buffer as it was.
    struct StoredBlob {
        uint8_t* Place;
        TRUVDataItemRef Ref;
    };
    std::vector<StoredBlob> storedBlobs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsNullField(recordBuffer, i) || !(IsTextField(field) || IsBlobField(field)))
            continue;
        uint8_t* place = recordBuffer + field.BufferOffset;
        uint8_t* stored = diskRecord_ + field.StoredOffset;
        if (IsTextField(field)) {
            const int32_t terminator = TerminatorSize(field);
            const int32_t length = BoundedTextLength(place, field.BufferDataSize, terminator == 2);
            std::vector<uint8_t> text(place, place + length);
            text.resize(size_t(length + terminator), 0);
            TRUVDataItemHeader header;
            header.DataSize = int64_t(text.size());
            std::vector<uint8_t> packed;
            const std::vector<uint8_t>* payload = &text;
            if (field.BlobCompressionAlgorithm != kCompressionNone) {
                if (!CompressBuffer(field.BlobCompressionAlgorithm, field.BlobCompressionMode, text.data(),
                                    int32_t(text.size()), packed))
                    throw ERUVException::Fmt(10530,
                                             "Error compressing text. TableName = '%s', FieldName = '%s', "
                                             "Algorithm = %d, Mode = %d",
                                             TableName().c_str(), field.Name.c_str(),
                                             int(field.BlobCompressionAlgorithm), int(field.BlobCompressionMode));
                payload = &packed;
            }
            header.PayloadSize = int64_t(payload->size());
            AddDataItem(sessionID, header, PageKindTextItems, payload->data()).Write(stored);
            continue;
        }
        if (!IsBlobPlaceLoaded(place)) {
            std::memcpy(stored, place, DataItemReferenceSize);
            continue;
        }
        const uint8_t* block = LoadBlobPointer(place);
        const int32_t blockSize = MemoryManager.GetMemSize(block);
        TRUVDataItemHeader header{0, 0, 0};
        if (block != nullptr) {
            if (blockSize < BlobBlockPrefixSize)
                throw InvalidFieldSize(10517, field, blockSize, DataItemReferenceSize);
            header = {LoadInt32LE(block), LoadInt64LE(block + 4), int64_t(blockSize) - BlobBlockPrefixSize};
        }
        const TRUVDataItemRef ref =
            AddDataItem(sessionID, header, PageKindBlobItems, block != nullptr ? block + BlobBlockPrefixSize : nullptr);
        ref.Write(stored);
        storedBlobs.push_back({place, ref});
    }
    for (const StoredBlob& blob : storedBlobs) {
        uint8_t* block = LoadBlobPointer(blob.Place);
        MemoryManager.FreeAndNillMem(block);
        StoreBlobPointer(blob.Place, nullptr);
        blob.Ref.Write(blob.Place);
        SetBlobPlaceLoaded(blob.Place, false);
    }
}

void TRUVDiskRecordManager::ReadTextField(int32_t sessionID, const TRUVFieldDef& field, uint8_t* recordBuffer,
                                          DataPageHold& dataPage)
{
    const TRUVDataItemRef ref = TRUVDataItemRef::Read(diskRecord_ + field.StoredOffset);
    TRUVDataItemHeader header;
    // A text in a small data page goes from the page into the field without
    // a copy of its own; repair mode and large items take the general read.
    if (!RepairMode) {
        const TRUVPage* page = HoldDataPage(sessionID, ref.PageNo, dataPage);
        if (GetPageTypeOf(page->GetHeader()) == PageTypeIDTableDataSmall) {
            const uint8_t* text = dataPage.KeepPlaces ? PlacedItemPayload(sessionID, dataPage, ref, header)
                                                      : NotedItemPayload(sessionID, dataPage, ref, header);
            StoreTextField(field, ref, header, text, recordBuffer);
            return;
        }
    }
    BlockOwner payload;
    payload.Block = ReadDataItem(sessionID, ref, header);
    StoreTextField(field, ref, header, payload.Block, recordBuffer);
}

// Inline in the text reads (this file): the held page is the usual answer.
inline const TRUVPage* TRUVDiskRecordManager::HoldDataPage(int32_t sessionID, int32_t pageNo, DataPageHold& dataPage)
{
    if (dataPage.Page && (*dataPage.Page)->PageNo == pageNo)
        return dataPage.Page->Get();
    return FetchDataPage(sessionID, pageNo, dataPage);
}

const TRUVPage* TRUVDiskRecordManager::FetchDataPage(int32_t sessionID, int32_t pageNo, DataPageHold& dataPage)
{
    dataPage.Placed = nullptr;
    dataPage.Noted = nullptr;
    dataPage.Page.reset();
    dataPage.Page.emplace(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
    return dataPage.Page->Get();
}

void TRUVDiskRecordManager::StoreTextField(const TRUVFieldDef& field, const TRUVDataItemRef& ref,
                                           const TRUVDataItemHeader& header, const uint8_t* payload,
                                           uint8_t* recordBuffer)
{
    const uint8_t* text = payload;
    int64_t textSize = header.PayloadSize;
    std::vector<uint8_t> inflated;
    if (field.BlobCompressionAlgorithm != kCompressionNone) {
        // The stored length sizes the output before anything decodes, so a
        // damaged one must not cost more than the text could: the field's
        // size, or for a text longer than its field (a restructured file) as
        // much as the payload can inflate to at the coders' usual ratios.
        const int64_t limit = std::max<int64_t>(field.BufferDataSize, header.PayloadSize * MaxTextInflation);
        if (header.DataSize <= 0 || header.DataSize > std::min(limit, MaxDataItemSize) || header.PayloadSize <= 0 ||
            !DecompressBuffer(field.BlobCompressionAlgorithm, payload, int32_t(header.PayloadSize),
                              int32_t(header.DataSize), inflated) ||
            int64_t(inflated.size()) != header.DataSize)
            throw InvalidItemSize(header.DataSize, header.PayloadSize, ref.PageNo);
        text = inflated.data();
        textSize = int64_t(inflated.size());
    }
    CopyTextIntoField(field, text, textSize, recordBuffer);
}

namespace {
// The last write mark handed out in the process.
std::atomic<uint64_t> lastRecordWriteMark{0};

// A fixed field's bytes, the usual sizes copied inline.
inline void CopyFixedFieldBytes(uint8_t* to, const uint8_t* from, int32_t size)
{
    switch (size) {
    case 2: std::memcpy(to, from, 2); break;
    case 4: std::memcpy(to, from, 4); break;
    case 8: std::memcpy(to, from, 8); break;
    case 16: std::memcpy(to, from, 16); break;
    default: std::memcpy(to, from, size_t(size)); break;
    }
}
}  // namespace

// Only for a table with texts or BLOBs (LoadRecordInto copies the others
// whole). One pass over the fields: fixed fields copied, BLOB references,
// texts read (or marked NULL when not asked for).
void TRUVDiskRecordManager::BuildRecordBuffer(int32_t sessionID, uint8_t* recordBuffer,
                                              const std::vector<bool>* loadFields, int32_t loadedBytes)
{
    const TRUVFieldDefs& fields = Fields();
    std::memcpy(recordBuffer, diskRecord_, size_t(fields.GetNullBitmapSize()));
    DataPageHold dataPage;
    const int32_t count = fields.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        uint8_t* place = recordBuffer + field.BufferOffset;
        // A field on the pages left unread (never one asked for) is NULL.
        const bool unread = loadedBytes >= 0 && int64_t(field.StoredOffset) + field.StoredDataSize > loadedBytes;
        if (IsBlobField(field)) {
            // Whatever the buffer held, it now holds no loaded block.
            StoreBlobPointer(place, nullptr);
            SetBlobPlaceLoaded(place, false);
            if (unread)
                SetNullField(recordBuffer, i);
            else if (!IsNullField(recordBuffer, i))
                std::memcpy(place, diskRecord_ + field.StoredOffset, DataItemReferenceSize);
            continue;
        }
        if (unread) {
            SetNullField(recordBuffer, i);
            if (!IsTextField(field))
                std::memset(place, 0, size_t(field.BufferDataSize));
            continue;
        }
        if (IsNullField(recordBuffer, i))
            continue;
        if (IsTextField(field)) {
            if (loadFields != nullptr && (size_t(i) >= loadFields->size() || !(*loadFields)[size_t(i)]))
                SetNullField(recordBuffer, i);  // not asked for: its item stays unread
            else
                LoadTextField(sessionID, field, i, recordBuffer, dataPage);
            continue;
        }
        if (field.BufferDataSize != field.StoredDataSize)
            throw InvalidFieldSize(10520, field, field.BufferDataSize, field.StoredDataSize);
        CopyFixedFieldBytes(place, diskRecord_ + field.StoredOffset, field.StoredDataSize);
    }
    // Given back here rather than at the hold's end, which first asks
    // whether an error is on its way out.
    if (dataPage.Page)
        dataPage.Page->Release();
}

void TRUVDiskRecordManager::NoteWrite()
{
    writeMark_.store(lastRecordWriteMark.fetch_add(1, std::memory_order_acq_rel) + 1, std::memory_order_release);
}

void TRUVDiskRecordManager::ReadTextOrMarkNull(int32_t sessionID, const TRUVFieldDef& field, int32_t fieldNo,
                                               uint8_t* recordBuffer, DataPageHold& dataPage)
{
    try {
        ReadTextField(sessionID, field, recordBuffer, dataPage);
    } catch (const ERUVException&) {
        if (!RepairMode)
            throw;
        SetNullField(recordBuffer, fieldNo);
        std::memset(recordBuffer + field.BufferOffset, 0, size_t(field.BufferDataSize));
    }
}

// The fields of a record as a scan loads them, worked out once per scan (the
// definitions cannot change while the scan holds the table): fixed fields
// copied, BLOB references, and the texts to read (or mark NULL when the
// reader did not ask for them).
struct TRUVDiskRecordManager::ScanLoad {
    struct Copy {
        int32_t FieldNo;
        int32_t BufferOffset;
        int32_t StoredOffset;
        int32_t Size;
    };
    struct Text {
        int32_t FieldNo;
        const TRUVFieldDef* Field;
        bool Load;
        TextPlace Place;
    };
    // Fixed fields next to each other both in the buffer and stored, whose
    // null flags share one byte: copied at once when none is NULL (a NULL
    // field's bytes stay as the buffer had them, so then one by one).
    struct Run {
        int32_t BufferOffset;
        int32_t StoredOffset;
        int32_t Size;
        uint32_t NullByte;
        uint8_t NullMask;
        size_t First;  // in Fixed
        size_t Count;
    };
    // False when a field's sizes disagree: the general load then raises
    // its error.
    bool Planned = true;
    bool Variable = false;  // texts or BLOBs among the fields
    int32_t NullBytes = 0;
    std::vector<Copy> Fixed;
    std::vector<Run> Runs;
    std::vector<Copy> Blobs;
    std::vector<Text> Texts;
    // The data pages of the texts read last, the later one in DataPage: a
    // record's texts may lie on two pages, and the next record's then mostly
    // on one of them.
    DataPageHold DataPages[2];
    DataPageHold* DataPage = &DataPages[0];
    // The held rows page of the record to load, when the scan knows it.
    const TRUVPage* RowsPage = nullptr;

    // The hold for a text on page pageNo: the one that holds that page,
    // else the one held longer, which the read then moves to it.
    DataPageHold& HoldFor(int32_t pageNo)
    {
        if (DataPage->Page && (*DataPage->Page)->PageNo != pageNo)
            DataPage = DataPage == &DataPages[0] ? &DataPages[1] : &DataPages[0];
        return *DataPage;
    }

    ScanLoad(const TRUVFieldDefs& fields, const std::vector<bool>* loadFields)
    {
        DataPages[0].KeepPlaces = true;
        DataPages[1].KeepPlaces = true;
        Variable = fields.HasBlobOrVarStringFields;
        NullBytes = fields.GetNullBitmapSize();
        for (int32_t i = 0; i < fields.GetCount(); ++i) {
            const TRUVFieldDef& field = *fields.GetFieldDef(i);
            if (IsBlobField(field)) {
                Blobs.push_back({i, field.BufferOffset, field.StoredOffset, DataItemReferenceSize});
            } else if (IsTextField(field)) {
                const bool load = loadFields == nullptr || (size_t(i) < loadFields->size() && (*loadFields)[size_t(i)]);
                Texts.push_back({i, &field, load, TextPlace(field)});
            } else {
                Planned = Planned && field.BufferDataSize == field.StoredDataSize;
                Fixed.push_back({i, field.BufferOffset, field.StoredOffset, field.StoredDataSize});
            }
        }
        for (size_t f = 0; f < Fixed.size(); ++f) {
            const Copy& copy = Fixed[f];
            const auto nullByte = uint32_t(copy.FieldNo) >> 3;
            const auto nullBit = uint8_t(1u << (uint32_t(copy.FieldNo) & 7));
            if (!Runs.empty()) {
                Run& run = Runs.back();
                const Copy& last = Fixed[f - 1];
                if (last.FieldNo + 1 == copy.FieldNo && last.BufferOffset + last.Size == copy.BufferOffset &&
                    last.StoredOffset + last.Size == copy.StoredOffset && run.NullByte == nullByte) {
                    run.Size += copy.Size;
                    run.NullMask |= nullBit;
                    ++run.Count;
                    continue;
                }
            }
            Runs.push_back({copy.BufferOffset, copy.StoredOffset, copy.Size, nullByte, nullBit, f, 1});
        }
    }
};

// Inline in LoadRecordInto (its only caller), with it in the scan.
[[gnu::always_inline]] inline void TRUVDiskRecordManager::BuildPlannedRecordBuffer(int32_t sessionID,
                                                                                   uint8_t* recordBuffer,
                                                                                   ScanLoad& scan)
{
    if (scan.NullBytes == 1)
        recordBuffer[0] = diskRecord_[0];
    else
        std::memcpy(recordBuffer, diskRecord_, size_t(scan.NullBytes));
    for (const ScanLoad::Run& run : scan.Runs) {
        if ((recordBuffer[run.NullByte] & run.NullMask) == 0) {
            CopyFixedFieldBytes(recordBuffer + run.BufferOffset, diskRecord_ + run.StoredOffset, run.Size);
            continue;
        }
        for (size_t f = run.First; f < run.First + run.Count; ++f) {
            const ScanLoad::Copy& copy = scan.Fixed[f];
            if (!IsNullField(recordBuffer, copy.FieldNo))
                CopyFixedFieldBytes(recordBuffer + copy.BufferOffset, diskRecord_ + copy.StoredOffset, copy.Size);
        }
    }
    for (const ScanLoad::Copy& blob : scan.Blobs) {
        uint8_t* place = recordBuffer + blob.BufferOffset;
        StoreBlobPointer(place, nullptr);
        SetBlobPlaceLoaded(place, false);
        if (!IsNullField(recordBuffer, blob.FieldNo))
            std::memcpy(place, diskRecord_ + blob.StoredOffset, DataItemReferenceSize);
    }
    for (const ScanLoad::Text& text : scan.Texts) {
        if (IsNullField(recordBuffer, text.FieldNo))
            continue;
        if (!text.Load)
            SetNullField(recordBuffer, text.FieldNo);  // not asked for: its item stays unread
        else if (RepairMode)
            ReadTextOrMarkNull(sessionID, *text.Field, text.FieldNo, recordBuffer, *scan.DataPage);
        else
            ScanTextField(sessionID, *text.Field, text.Place, recordBuffer, scan);
    }
}

// Inline in the scan's loads (its only callers, in this file).
[[gnu::always_inline]] inline void TRUVDiskRecordManager::ScanTextField(int32_t sessionID, const TRUVFieldDef& field,
                                                                        const TextPlace& place, uint8_t* recordBuffer,
                                                                        ScanLoad& scan)
{
    const TRUVDataItemRef ref = TRUVDataItemRef::Read(diskRecord_ + field.StoredOffset);
    DataPageHold& dataPage = scan.HoldFor(ref.PageNo);
    const TRUVPage* page = dataPage.Page ? dataPage.Page->Get() : nullptr;
    // Places are walked only for a small data page (PlacedItemPayload).
    if (page == nullptr || page != dataPage.Placed || page->PageNo != ref.PageNo ||
        field.BlobCompressionAlgorithm != kCompressionNone ||
        !StorePlacedText(place, page->GetData(), dataPage.Places, ref.ItemNo, recordBuffer))
        ReadTextField(sessionID, field, recordBuffer, dataPage);
}

// Inline in BuildRecordBuffer (its only caller).
[[gnu::always_inline]] inline void TRUVDiskRecordManager::LoadTextField(int32_t sessionID, const TRUVFieldDef& field,
                                                                        int32_t fieldNo, uint8_t* recordBuffer,
                                                                        DataPageHold& dataPage)
{
    if (!RepairMode && field.BlobCompressionAlgorithm == kCompressionNone &&
        StoreSmallPageText(sessionID, field, field.StoredOffset, recordBuffer, dataPage))
        return;
    ReadTextOrMarkNull(sessionID, field, fieldNo, recordBuffer, dataPage);
}

// Inline in the loads of every field, by definitions and by plan.
[[gnu::always_inline]] inline bool TRUVDiskRecordManager::StoreSmallPageText(int32_t sessionID, const TextPlace& place,
                                                                             int32_t storedOffset,
                                                                             uint8_t* recordBuffer,
                                                                             DataPageHold& dataPage)
{
    const TRUVDataItemRef ref = TRUVDataItemRef::Read(diskRecord_ + storedOffset);
    const TRUVPage* page = HoldDataPage(sessionID, ref.PageNo, dataPage);
    return GetPageTypeOf(page->GetHeader()) == PageTypeIDTableDataSmall &&
           StorePlacedText(place, page->GetData(), NotedPlaces(dataPage, ref.PageNo), ref.ItemNo, recordBuffer);
}

// The fields of a record as a load of every field reads it (BuildRecordBuffer
// without loadFields), worked out once for the fields' layout (their
// LayoutStamp): one step a field, in field order. Only values are kept: the
// definitions may be read again, the old ones freed, under the same layout.
struct TRUVDiskRecordManager::LoadPlan {
    enum class Kind : uint8_t { Fixed, Blob, Text };
    struct Step {
        Kind What;
        bool Plain;  // a text stored uncompressed
        int32_t FieldNo;
        int32_t StoredOffset;
        int32_t Size;  // a fixed field's bytes
        TextPlace Text;
    };
    uint64_t LayoutStamp = 0;
    // False when a fixed field's sizes disagree: the general load then
    // raises its error.
    bool Planned = true;
    int32_t NullBytes = 0;
    std::vector<Step> Steps;
    // The steps of the plain texts, for the read-ahead (PrefetchRecords).
    std::vector<const Step*> PlainTexts;

    explicit LoadPlan(const TRUVFieldDefs& fields) : LayoutStamp(fields.LayoutStamp), NullBytes(fields.GetNullBitmapSize())
    {
        for (int32_t i = 0; i < fields.GetCount(); ++i) {
            const TRUVFieldDef& field = *fields.GetFieldDef(i);
            const Kind kind = IsBlobField(field) ? Kind::Blob : IsTextField(field) ? Kind::Text : Kind::Fixed;
            Planned = Planned && (kind != Kind::Fixed || field.BufferDataSize == field.StoredDataSize);
            Steps.push_back({kind, field.BlobCompressionAlgorithm == kCompressionNone, i, field.StoredOffset,
                             field.StoredDataSize, TextPlace(field)});
        }
        for (const Step& step : Steps)
            if (step.What == Kind::Text && step.Plain)
                PlainTexts.push_back(&step);
    }
    LoadPlan(const LoadPlan&) = delete;
    LoadPlan& operator=(const LoadPlan&) = delete;
};

const TRUVDiskRecordManager::LoadPlan& TRUVDiskRecordManager::PlanFor(const TRUVFieldDefs& fields)
{
    if (!loadPlan_ || fields.LayoutStamp == 0 || loadPlan_->LayoutStamp != fields.LayoutStamp)
        loadPlan_ = std::make_unique<LoadPlan>(fields);
    return *loadPlan_;
}

// Inline in LoadRecordInto (its only caller), with it in the navigation.
[[gnu::always_inline]] inline void TRUVDiskRecordManager::BuildRecordBufferByPlan(int32_t sessionID,
                                                                                  uint8_t* recordBuffer,
                                                                                  const LoadPlan& plan)
{
    std::memcpy(recordBuffer, diskRecord_, size_t(plan.NullBytes));
    DataPageHold dataPage;
    for (const LoadPlan::Step& step : plan.Steps) {
        if (step.What == LoadPlan::Kind::Blob) {
            uint8_t* place = recordBuffer + step.Text.BufferOffset;
            StoreBlobPointer(place, nullptr);
            SetBlobPlaceLoaded(place, false);
            if (!IsNullField(recordBuffer, step.FieldNo))
                std::memcpy(place, diskRecord_ + step.StoredOffset, DataItemReferenceSize);
            continue;
        }
        if (IsNullField(recordBuffer, step.FieldNo))
            continue;
        if (step.What == LoadPlan::Kind::Fixed) {
            CopyFixedFieldBytes(recordBuffer + step.Text.BufferOffset, diskRecord_ + step.StoredOffset, step.Size);
            continue;
        }
        // As LoadTextField reads it.
        if (!RepairMode && step.Plain &&
            StoreSmallPageText(sessionID, step.Text, step.StoredOffset, recordBuffer, dataPage))
            continue;
        ReadTextOrMarkNull(sessionID, *Fields().GetFieldDef(step.FieldNo), step.FieldNo, recordBuffer, dataPage);
    }
    if (dataPage.Page)
        dataPage.Page->Release();
}

// --- loading records ----------------------------------------------------------

// Inline in its callers (this file): a load by ID and a scan's step read one
// record each through it.
[[gnu::always_inline]] inline void TRUVDiskRecordManager::LoadDiskRecord(int32_t sessionID, const TRUVRecordID& recordID,
                                                                         const TRUVPage* heldRows, int32_t pageLimit)
{
    const int32_t dataSize = DataSize();
    if (!largeRecords_) {
        const int64_t offset = SlotBitmapSize() + int64_t(recordID.PageItemNo) * diskRecordSize_;
        if (recordID.PageItemNo >= recordsPerPage_ || offset + diskRecordSize_ > dataSize)
            throw RecordOutsidePage(10526, offset, recordID.PageNo, -1);
        std::optional<HeldPage> own;
        const uint8_t* data =
            (heldRows != nullptr ? heldRows : ReadRowsPage(sessionID, recordID.PageNo, own))->GetData();
        if ((data[recordID.PageItemNo / 8] >> (recordID.PageItemNo % 8)) & 1)
            throw ERUVException::Fmt(10525,
                                     "Error loading record - record is deleted. TableName = '%s', PageNo = %d, "
                                     "PageItemNo = %d",
                                     TableName().c_str(), int(recordID.PageNo), int(recordID.PageItemNo));
        std::memcpy(diskRecord_, data + offset, size_t(diskRecordSize_));
        return;
    }
    // One walk of the chain: each page is checked as RecordChain checks it
    // and copied while it is held.
    const int32_t pageCount = (diskRecordSize_ + dataSize - 1) / dataSize;
    // The leading pages alone: the chain is walked as far as they go, and
    // the pages after them are neither read nor checked.
    const int32_t toRead = pageLimit > 0 ? std::min(pageLimit, pageCount) : pageCount;
    int32_t pageNo = recordID.PageNo;
    int32_t walked = 0;
    while (walked < toRead && pageNo != -1) {
        HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
        if (GetPageTypeOf(page->GetHeader()) != PageTypeIDTableRows ||
            GetOwnerIDOf(page->GetHeader()) != table_->GetTableID())
            break;
        const int64_t start = int64_t(walked) * dataSize;
        std::memcpy(diskRecord_ + start, page->GetData(), size_t(std::min<int64_t>(dataSize, diskRecordSize_ - start)));
        ++walked;
        pageNo = GetNextPageNoOf(page->GetHeader());
    }
    if (walked != toRead || (toRead == pageCount && pageNo != -1))
        throw RecordOutsidePage(10524, int64_t(walked) * dataSize, recordID.PageNo, pageNo);
}

int32_t TRUVDiskRecordManager::LeadingPagesFor(const std::vector<bool>& loadFields) const
{
    const TRUVFieldDefs& fields = Fields();
    int64_t end = fields.GetNullBitmapSize();
    const int32_t count = fields.GetCount();
    for (int32_t i = 0; i < count; ++i)
        if (size_t(i) < loadFields.size() && loadFields[size_t(i)]) {
            const TRUVFieldDef& field = *fields.GetFieldDef(i);
            end = std::max<int64_t>(end, int64_t(field.StoredOffset) + field.StoredDataSize);
        }
    const int32_t dataSize = DataSize();
    return int32_t(std::min<int64_t>((end + dataSize - 1) / dataSize, (diskRecordSize_ + dataSize - 1) / dataSize));
}

// Inline in its two callers (this file): the navigation and the scan.
[[gnu::always_inline]] inline void TRUVDiskRecordManager::LoadRecordInto(int32_t sessionID, const TRUVRecordID& recordID,
                                                                         uint8_t* recordBuffer,
                                                                         const std::vector<bool>* loadFields,
                                                                         ScanLoad* scan, const TRUVPage* heldRows)
{
    const TRUVFieldDefs* fields = scan != nullptr ? nullptr : &Fields();
    const bool variable = scan != nullptr ? scan->Variable : fields->HasBlobOrVarStringFields;
    // A large record read for some of its fields: only the pages up to the
    // last of them (outside repair mode, which checks every chain whole).
    const int32_t pageLimit = largeRecords_ && scan == nullptr && loadFields != nullptr && !RepairMode
                                  ? LeadingPagesFor(*loadFields)
                                  : 0;
    const int32_t loadedBytes =
        pageLimit > 0 ? int32_t(std::min<int64_t>(int64_t(pageLimit) * DataSize(), diskRecordSize_)) : diskRecordSize_;
    try {
        LoadDiskRecord(sessionID, recordID, scan != nullptr ? scan->RowsPage : heldRows, pageLimit);
        if (loadedBytes < diskRecordSize_)
            BuildRecordBuffer(sessionID, recordBuffer, loadFields, loadedBytes);
        else if (variable && scan != nullptr && scan->Planned)
            BuildPlannedRecordBuffer(sessionID, recordBuffer, *scan);
        else if (variable && scan == nullptr && loadFields == nullptr && PlanFor(*fields).Planned)
            BuildRecordBufferByPlan(sessionID, recordBuffer, *loadPlan_);
        else if (variable)
            BuildRecordBuffer(sessionID, recordBuffer, loadFields);
        else
            std::memcpy(recordBuffer, diskRecord_, size_t(diskRecordSize_));
    } catch (const ERUVException&) {
        throw ERUVException::Fmt(variable ? 10519 : 10518,
                                 "Error loading record. TableName = %s, SessionID = %d, PageNo = %d, ItemNo = %d",
                                 TableName().c_str(), int(sessionID), int(recordID.PageNo),
                                 int(recordID.PageItemNo));
    }
}

// --- adding, updating, deleting -----------------------------------------------

bool TRUVDiskRecordManager::AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID)
{
    NoteWrite();
    const MapEdit edit(*this);
    // The store's lock for the whole build: the many page fetches below then
    // take it again at the cost of a comparison.
    const std::lock_guard hold(pageManager_->LockObject());
    BuildDiskRecord(sessionID, recordBuffer);
    return largeRecords_ ? AddLargeRecord(sessionID, recordID) : AddSlotRecord(sessionID, recordID);
}

bool TRUVDiskRecordManager::AddRecordFilling(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID,
                                             int32_t& fillPage)
{
    NoteWrite();
    const MapEdit edit(*this);
    const std::lock_guard hold(pageManager_->LockObject());
    BuildDiskRecord(sessionID, recordBuffer);
    return largeRecords_ ? AddLargeRecord(sessionID, recordID) : AddSlotRecord(sessionID, recordID, &fillPage);
}

bool TRUVDiskRecordManager::StoresRecordsAs(const TRUVDiskRecordManager& source) const
{
    if (diskRecordSize_ != source.diskRecordSize_ || largeRecords_ != source.largeRecords_ ||
        DataSize() != source.DataSize())
        return false;
    const TRUVFieldDefs& mine = Fields();
    const TRUVFieldDefs& theirs = source.Fields();
    if (mine.GetCount() != theirs.GetCount() || mine.GetNullBitmapSize() != theirs.GetNullBitmapSize())
        return false;
    for (int32_t i = 0; i < mine.GetCount(); ++i) {
        const TRUVFieldDef& a = *mine.GetFieldDef(i);
        const TRUVFieldDef& b = *theirs.GetFieldDef(i);
        if (a.BaseType != b.BaseType || a.AdvancedType != b.AdvancedType || a.Size != b.Size ||
            a.StoredOffset != b.StoredOffset || a.StoredDataSize != b.StoredDataSize ||
            a.BufferDataSize != b.BufferDataSize || a.BlobCompressionAlgorithm != b.BlobCompressionAlgorithm ||
            a.BlobCompressionMode != b.BlobCompressionMode)
            return false;
    }
    return true;
}

void TRUVDiskRecordManager::AddStoredCopy(TRUVDiskRecordManager& source, int32_t sourceSessionID,
                                          const TRUVRecordID& sourceID, TRUVRecordID& recordID, int32_t sessionID,
                                          std::vector<uint8_t>* storedRecord, int32_t* fillPage)
{
    // The source's record and items are read first, under its own locks,
    // and only then stored here: the two tables' locks are never held
    // together.
    struct Item {
        int32_t Offset = 0;
        uint8_t Kind = 0;
        TRUVDataItemHeader Header;
        BlockOwner Payload;
    };
    // A deque: its items hold their blocks in place, never moved.
    std::deque<Item> items;
    {
        std::lock_guard guard(source.Lock());
        const std::lock_guard hold(source.pageManager_->LockObject());
        source.LoadDiskRecord(sourceSessionID, sourceID);
        std::memcpy(diskRecord_, source.diskRecord_, size_t(diskRecordSize_));
        if (HasVariableFields()) {
            const TRUVFieldDefs& fields = Fields();
            for (int32_t i = 0; i < fields.GetCount(); ++i) {
                const TRUVFieldDef& field = *fields.GetFieldDef(i);
                if (IsNullField(diskRecord_, i) || !(IsTextField(field) || IsBlobField(field)))
                    continue;
                Item& item = items.emplace_back();
                item.Offset = field.StoredOffset;
                item.Kind = IsTextField(field) ? PageKindTextItems : PageKindBlobItems;
                item.Payload.Block = source.ReadDataItem(
                    sourceSessionID, TRUVDataItemRef::Read(diskRecord_ + field.StoredOffset), item.Header);
            }
        }
    }
    NoteWrite();
    const MapEdit edit(*this);
    const std::lock_guard hold(pageManager_->LockObject());
    for (Item& item : items)
        AddDataItem(sessionID, item.Header, item.Kind, item.Payload.Block).Write(diskRecord_ + item.Offset);
    if (storedRecord != nullptr)
        storedRecord->assign(diskRecord_, diskRecord_ + diskRecordSize_);
    if (largeRecords_)
        AddLargeRecord(sessionID, recordID);
    else
        AddSlotRecord(sessionID, recordID, fillPage);
}

bool TRUVDiskRecordManager::AddSlotRecord(int32_t sessionID, TRUVRecordID& recordID, int32_t* fillPage)
{
    uint16_t count = 0;
    TRUVPage* known = nullptr;
    if (fillPage != nullptr && *fillPage != -1) {
        count = pageMaps_->GetPageValue(sessionID, *fillPage);
        if (count != PageEntryUnused && count < recordsPerPage_)
            known = pageManager_->GetPage(sessionID, *fillPage, staleTest_);
    }
    HeldPage page(pageManager_, known != nullptr ? known
                                                 : pageMaps_->FindPageWithSpace(sessionID, PageKindRecords, count,
                                                                                recordsPerPage_));
    if (fillPage != nullptr)
        *fillPage = page->PageNo;
    uint8_t* data = page->GetData();
    const int32_t bitmapSize = SlotBitmapSize();
    if (count == PageEntryUnused) {
        std::memset(data, 0, size_t(DataSize()));
        std::memset(data, 0xFF, size_t(bitmapSize));
    } else if (GetPageTypeOf(page->GetHeader()) != PageTypeIDTableRows ||
               GetOwnerIDOf(page->GetHeader()) != table_->GetTableID()) {
        // A damaged map never sends a record into a page that is not one of
        // this table's rows pages.
        throw CannotAddRecord(page->PageNo);
    }
    WritePageHeader(page.Get(), PageTypeIDTableRows, table_->GetTableID(), -1);
    const int32_t slot = FirstFreeSlot(data, recordsPerPage_);
    if (slot == recordsPerPage_)
        throw CannotAddRecord(page->PageNo);
    if (count != PageEntryUnused && count >= recordsPerPage_)
        throw InvalidRecordCount(10529, count);
    const int64_t offset = bitmapSize + int64_t(slot) * diskRecordSize_;
    if (offset + diskRecordSize_ > DataSize())
        throw RecordOutsidePage(10528, offset, page->PageNo, -1);
    data[slot / 8] &= uint8_t(~(1u << (slot % 8)));
    std::memcpy(data + offset, diskRecord_, size_t(diskRecordSize_));
    const uint16_t newCount = count == PageEntryUnused ? 1 : uint16_t(count + 1);
    pageMaps_->SetPageValue(sessionID, page->PageNo, false, newCount);
    recordID = {page->PageNo, uint16_t(slot)};
    return true;
}

bool TRUVDiskRecordManager::AddLargeRecord(int32_t sessionID, TRUVRecordID& recordID)
{
    const int32_t pageCount = (diskRecordSize_ + DataSize() - 1) / DataSize();
    std::vector<int32_t> pages;
    for (int32_t i = 0; i < pageCount; ++i) {
        HeldPage page(pageManager_,
                      pageMaps_->AddPage(sessionID, i == 0 ? PageKindRecords : PageKindRecordContinuation));
        pages.push_back(page->PageNo);
        pageMaps_->SetPageValue(sessionID, page->PageNo, i != 0, i == 0 ? 1 : 0);
    }
    WriteLargeRecord(sessionID, pages);
    recordID = {pages.front(), 0};
    return true;
}

std::vector<int32_t> TRUVDiskRecordManager::RecordChain(int32_t sessionID, int32_t firstPageNo)
{
    const int32_t dataSize = DataSize();
    const int32_t pageCount = (diskRecordSize_ + dataSize - 1) / dataSize;
    std::vector<int32_t> pages;
    int32_t pageNo = firstPageNo;
    while (int32_t(pages.size()) < pageCount && pageNo != -1) {
        HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
        if (GetPageTypeOf(page->GetHeader()) != PageTypeIDTableRows ||
            GetOwnerIDOf(page->GetHeader()) != table_->GetTableID())
            break;
        pages.push_back(pageNo);
        pageNo = GetNextPageNoOf(page->GetHeader());
    }
    if (int32_t(pages.size()) != pageCount || pageNo != -1)
        throw RecordOutsidePage(10524, int64_t(pages.size()) * dataSize, firstPageNo, pageNo);
    return pages;
}

void TRUVDiskRecordManager::WriteLargeRecord(int32_t sessionID, const std::vector<int32_t>& pages)
{
    const int32_t dataSize = DataSize();
    for (size_t i = 0; i < pages.size(); ++i) {
        HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pages[i], staleTest_));
        const int64_t start = int64_t(i) * dataSize;
        const int32_t part = int32_t(std::min<int64_t>(dataSize, diskRecordSize_ - start));
        std::memset(page->GetData(), 0, size_t(dataSize));
        std::memcpy(page->GetData(), diskRecord_ + start, size_t(part));
        WritePageHeader(page.Get(), PageTypeIDTableRows, table_->GetTableID(),
                        i + 1 < pages.size() ? pages[i + 1] : -1);
    }
}

bool TRUVDiskRecordManager::UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID)
{
    NoteWrite();
    const MapEdit edit(*this);
    if (!IsStoredRecord(sessionID, recordID))
        return false;
    if (HasVariableFields()) {
        LoadDiskRecord(sessionID, recordID);
        const TRUVFieldDefs& fields = Fields();
        // An old BLOB item stays only while the new buffer still refers to it
        // (a BLOB that was not opened); a NULL, a loaded value or another
        // reference leaves it to nobody.
        DeleteFieldItems(sessionID, [&](int32_t i) {
            const TRUVFieldDef& field = *fields.GetFieldDef(i);
            if (!IsBlobField(field) || IsNullField(recordBuffer, i))
                return false;
            const uint8_t* place = recordBuffer + field.BufferOffset;
            return !IsBlobPlaceLoaded(place) &&
                   std::memcmp(place, diskRecord_ + field.StoredOffset, DataItemReferenceSize) == 0;
        });
    }
    BuildDiskRecord(sessionID, recordBuffer);
    if (largeRecords_) {
        WriteLargeRecord(sessionID, RecordChain(sessionID, recordID.PageNo));
        return true;
    }
    const int64_t offset = SlotBitmapSize() + int64_t(recordID.PageItemNo) * diskRecordSize_;
    if (recordID.PageItemNo >= recordsPerPage_ || offset + diskRecordSize_ > DataSize())
        throw RecordOutsidePage(10547, offset, recordID.PageNo, -1);
    HeldPage page(pageManager_, pageManager_->GetPage(sessionID, recordID.PageNo, staleTest_));
    std::memcpy(page->GetData() + offset, diskRecord_, size_t(diskRecordSize_));
    page->Dirty = true;
    return true;
}

template <typename Keep>
void TRUVDiskRecordManager::DeleteFieldItems(int32_t sessionID, Keep keep)
{
    const TRUVFieldDefs& fields = Fields();
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsNullField(diskRecord_, i) || !(IsTextField(field) || IsBlobField(field)) || keep(i))
            continue;
        DeleteDataItem(sessionID, TRUVDataItemRef::Read(diskRecord_ + field.StoredOffset), field);
    }
}

bool TRUVDiskRecordManager::DeleteRecord(TRUVRecordID& recordID, int32_t sessionID)
{
    NoteWrite();
    const MapEdit edit(*this);
    if (!IsStoredRecord(sessionID, recordID))
        return false;
    if (HasVariableFields()) {
        LoadDiskRecord(sessionID, recordID);
        DeleteFieldItems(sessionID, [](int32_t) { return false; });
    }
    if (largeRecords_)
        DeleteLargeRecord(sessionID, recordID);
    else
        DeleteSlotRecord(sessionID, recordID);
    return true;
}

void TRUVDiskRecordManager::DeleteSlotRecord(int32_t sessionID, const TRUVRecordID& recordID)
{
    const uint16_t count = pageMaps_->GetPageValue(sessionID, recordID.PageNo);
    if (count == 0 || count == PageEntryUnused)
        throw InvalidRecordCount(count == 0 ? 10539 : 10540, count);
    if (count == 1) {
        pageMaps_->ClearPageEntry(sessionID, recordID.PageNo, false);
        pageManager_->RemovePage(sessionID, recordID.PageNo);
        return;
    }
    HeldPage page(pageManager_, pageManager_->GetPage(sessionID, recordID.PageNo, staleTest_));
    uint8_t* data = page->GetData();
    const int32_t slot = recordID.PageItemNo;
    data[slot / 8] |= uint8_t(1u << (slot % 8));
    std::memset(data + SlotBitmapSize() + int64_t(slot) * diskRecordSize_, 0, size_t(diskRecordSize_));
    page->Dirty = true;
    pageMaps_->SetPageValue(sessionID, recordID.PageNo, false, uint16_t(count - 1));
}

void TRUVDiskRecordManager::DeleteLargeRecord(int32_t sessionID, const TRUVRecordID& recordID)
{
    const int32_t dataSize = DataSize();
    const uint16_t first = pageMaps_->GetPageValue(sessionID, recordID.PageNo);
    if (first != 1)
        throw InvalidRecordCount(10541, first);
    // The whole chain is checked before any page of it goes.
    const int32_t pageCount = (diskRecordSize_ + dataSize - 1) / dataSize;
    std::vector<int32_t> chain;
    int32_t pageNo = recordID.PageNo;
    auto cannotRemove = [&](int32_t badPageNo) {
        return ERUVException::Fmt(10543,
                                  "Error deleting record - cannot remove page. TableName = '%s', RecordID.PageNo = "
                                  "%d, PageNo = %d, DataSize = %d, DiskRecordBufferSize = %d",
                                  TableName().c_str(), int(recordID.PageNo), int(badPageNo), int(dataSize),
                                  int(diskRecordSize_));
    };
    for (int32_t i = 0; i < pageCount; ++i) {
        if (pageNo == -1 || !pageMaps_->CoversPage(pageNo))
            throw cannotRemove(pageNo);
        if (i > 0) {
            uint16_t value;
            uint8_t kind;
            pageMaps_->GetPageEntry(sessionID, pageNo, value, kind);
            if (value == PageEntryUnused || kind != PageKindRecordContinuation)
                throw cannotRemove(pageNo);
        }
        int32_t nextPageNo;
        try {
            HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
            nextPageNo = GetNextPageNoOf(page->GetHeader());
        } catch (const ERUVException&) {
            throw cannotRemove(pageNo);
        }
        chain.push_back(pageNo);
        pageNo = nextPageNo;
    }
    if (pageNo != -1)
        throw ERUVException::Fmt(10542,
                                 "Error deleting record - the record's page chain is longer than the record. "
                                 "TableName = '%s', RecordID.PageNo = %d, PagesOfRecord = %d, NextPageNo = %d, "
                                 "DiskRecordBufferSize = %d",
                                 TableName().c_str(), int(recordID.PageNo), int(pageCount), int(pageNo),
                                 int(diskRecordSize_));
    for (size_t i = 0; i < chain.size(); ++i) {
        pageMaps_->ClearPageEntry(sessionID, chain[i], i != 0);
        pageManager_->RemovePage(sessionID, chain[i]);
    }
}

void TRUVDiskRecordManager::EmptyRecords(int32_t sessionID)
{
    NoteWrite();
    const MapEdit edit(*this);
    pageMaps_->FreeAllPages(sessionID);
}

// --- existence, numbers and navigation ------------------------------------------

int64_t TRUVDiskRecordManager::GetRecordCount()
{
    std::lock_guard guard(Lock());
    return pageMaps_->GetRecordTotal();
}

bool TRUVDiskRecordManager::IsRecordPage(int32_t sessionID, int32_t pageNo)
{
    if (!pageMaps_->CoversPage(pageNo))
        return false;
    if (!recordPageNotes_)
        recordPageNotes_ = std::make_unique<TRUVRecordPageNotes>();
    TRUVRecordPageNotes& notes = *recordPageNotes_;
    const TRUVRecordPageNotes::Stamp stamp{sessionID, pageManager_->Generation(), mapEdits_};
    // The change counter, asked once at most (outside a header pin each
    // question reads the file's header).
    std::optional<int32_t> counter;
    const auto changeCounter = [&] {
        if (!counter)
            counter = pageManager_->GetChangeCounter();
        return *counter;
    };
    // As a fetch of the map page decides whether its image may be out of
    // date: no other process writes an exclusive file, the table's test
    // trusts images read under its lock, else the change counter is asked.
    const auto imagesCurrent = [&](int32_t noted) {
        if (pageManager_->Exclusive)
            return true;
        return (staleTest_ && !staleTest_(noted)) || changeCounter() == noted;
    };
    if (notes.Current(stamp) && imagesCurrent(notes.ChangeCounter())) {
        if (notes.Has(pageNo))
            return true;
    } else {
        // Marks taken before the map is read: a change during the read
        // leaves the notes already out of date.
        notes.Start(stamp, changeCounter());
    }
    uint16_t value;
    uint8_t kind;
    pageMaps_->GetPageEntry(sessionID, pageNo, value, kind);
    const bool recordPage = kind == PageKindRecords && value != PageEntryUnused;
    if (recordPage)
        notes.Note(pageNo);
    return recordPage;
}

bool TRUVDiskRecordManager::IsStoredRecord(int32_t sessionID, const TRUVRecordID& recordID)
{
    if (!IsRecordPage(sessionID, recordID.PageNo))
        return false;
    if (largeRecords_)
        return true;
    if (recordID.PageItemNo >= recordsPerPage_)
        return false;
    std::optional<HeldPage> own;
    const TRUVPage* page = ReadRowsPage(sessionID, recordID.PageNo, own);
    const int32_t slot = recordID.PageItemNo;
    return IsOwnRowsPage(page) && ((page->GetData()[slot / 8] >> (slot % 8)) & 1) == 0;
}

TRUVPage* TRUVDiskRecordManager::ReadRowsPage(int32_t sessionID, int32_t pageNo, std::optional<HeldPage>& own)
{
    if (!navigating_ || navigationSession_ != sessionID) {
        own.emplace(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
        return own->Get();
    }
    if (navigationPage_ != nullptr && navigationPage_->PageNo == pageNo)
        return navigationPage_;
    ReleaseNavigationPage();
    navigationPage_ = pageManager_->GetPage(sessionID, pageNo, staleTest_);
    return navigationPage_;
}

const TRUVPage* TRUVDiskRecordManager::HeldRowsPage(int32_t sessionID, int32_t pageNo) const
{
    return navigating_ && navigationSession_ == sessionID && navigationPage_ != nullptr &&
                   navigationPage_->PageNo == pageNo
               ? navigationPage_
               : nullptr;
}

void TRUVDiskRecordManager::ReleaseNavigationPage()
{
    TRUVPage* page = navigationPage_;
    navigationPage_ = nullptr;
    if (page != nullptr)
        pageManager_->ReleasePage(page);
}

bool TRUVDiskRecordManager::IsOwnRowsPage(const TRUVPage* page) const
{
    // A page the map calls a record page but that is not one of this table's
    // rows pages (a damaged map) holds no record to read, change or delete.
    return GetPageTypeOf(page->GetHeader()) == PageTypeIDTableRows &&
           GetOwnerIDOf(page->GetHeader()) == table_->GetTableID();
}

int32_t TRUVDiskRecordManager::UsedSlotFrom(int32_t sessionID, int32_t pageNo, int32_t slot, int32_t step,
                                            int32_t count)
{
    std::optional<HeldPage> own;
    const TRUVPage* page = ReadRowsPage(sessionID, pageNo, own);
    if (!IsOwnRowsPage(page))
        return -1;
    return FirstUsedSlot(page->GetData(), slot, step, count);
}

int32_t TRUVDiskRecordManager::FirstUsedSlot(const uint8_t* slots, int32_t slot, int32_t step, int32_t count) const
{
    for (; count > 0 && slot >= 0 && slot < recordsPerPage_; --count, slot += step)
        if (((slots[slot / 8] >> (slot % 8)) & 1) == 0)
            return slot;
    return -1;
}

std::vector<bool> TRUVDiskRecordManager::UsedSlots(int32_t sessionID, int32_t pageNo)
{
    HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
    const uint8_t* data = page->GetData();
    std::vector<bool> used(static_cast<size_t>(recordsPerPage_), false);
    if (!IsOwnRowsPage(page.Get()))
        return used;
    for (int32_t slot = 0; slot < recordsPerPage_; ++slot)
        used[size_t(slot)] = ((data[slot / 8] >> (slot % 8)) & 1) == 0;
    return used;
}

bool TRUVDiskRecordManager::RecordExists(const TRUVRecordID& recordID, int32_t sessionID)
{
    std::lock_guard guard(Lock());
    if (pageMaps_->GetRecordTotal() <= 0 || !IsStoredRecord(sessionID, recordID))
        return false;
    // A large record's first page counts 1; a rows page counts its records.
    const uint16_t value = pageMaps_->GetPageValue(sessionID, recordID.PageNo);
    return largeRecords_ ? value == 1 : value != 0;
}

int32_t TRUVDiskRecordManager::EdgeSlot(int32_t sessionID, int32_t pageNo, bool first)
{
    if (largeRecords_)
        return 0;
    return first ? UsedSlotFrom(sessionID, pageNo, 0, 1, recordsPerPage_)
                 : UsedSlotFrom(sessionID, pageNo, recordsPerPage_ - 1, -1, recordsPerPage_);
}

// The first (forward) or last used slot of a record page as the record
// found; noPage when there is no page, 3 when the page has no used slot.
uint8_t TRUVDiskRecordManager::LandOn(int32_t sessionID, int32_t pageNo, bool forward, uint8_t noPage,
                                      TRUVRecordID& recordID)
{
    if (pageNo == -1)
        return noPage;
    const int32_t slot = EdgeSlot(sessionID, pageNo, forward);
    if (slot == -1)
        return nrNotFound;
    recordID = {pageNo, uint16_t(slot)};
    return nrRecordRead;
}

uint8_t TRUVDiskRecordManager::MoveToEdge(int32_t sessionID, bool first, TRUVRecordID& recordID)
{
    const int32_t pageNo =
        first ? pageMaps_->FindFirstRecordPage(sessionID) : pageMaps_->FindLastRecordPage(sessionID);
    return LandOn(sessionID, pageNo, first, first ? nrEOF : nrBOF, recordID);
}

uint8_t TRUVDiskRecordManager::Step(int32_t sessionID, bool forward, TRUVRecordID& recordID, int32_t* recordPage)
{
    const bool known = recordPage != nullptr && *recordPage == recordID.PageNo;
    if (!largeRecords_ && (known || IsRecordPage(sessionID, recordID.PageNo))) {
        if (recordPage != nullptr)
            *recordPage = recordID.PageNo;
        const int32_t from =
            forward ? recordID.PageItemNo + 1 : std::min<int32_t>(recordID.PageItemNo, recordsPerPage_) - 1;
        const int32_t slot = UsedSlotFrom(sessionID, recordID.PageNo, from, forward ? 1 : -1, recordsPerPage_);
        if (slot >= 0) {
            recordID.PageItemNo = uint16_t(slot);
            return nrRecordRead;
        }
    }
    const int32_t pageNo = forward ? pageMaps_->FindNextRecordPage(sessionID, recordID.PageNo)
                                   : pageMaps_->FindPriorRecordPage(sessionID, recordID.PageNo);
    return LandOn(sessionID, pageNo, forward, forward ? nrEOF : nrBOF, recordID);
}

void TRUVDiskRecordManager::ReadAheadOfWalk(int32_t sessionID, bool fromStart, const TRUVRecordID& from,
                                            const TRUVRecordID& landed, const std::vector<bool>* loadFields)
{
    ForwardWalk& walk = walk_;
    if (fromStart || walk.SessionID != sessionID || walk.At != from) {
        walk = {sessionID, landed, 1, -1};
        return;
    }
    walk.At = landed;
    if (++walk.Steps < ReadAheadFrom || landed.PageNo < walk.AheadTo || RepairMode)
        return;
    // A large record's pages after its first that the load reads.
    const int32_t dataSize = DataSize();
    const int32_t chain = !largeRecords_ ? 1
                          : loadFields != nullptr
                              ? LeadingPagesFor(*loadFields)
                              : int32_t((int64_t(diskRecordSize_) + dataSize - 1) / dataSize);
    std::vector<int32_t> pages;
    pages.reserve(ReadAheadRecords * size_t(std::max(chain, 1)));
    try {
        int32_t pageNo = landed.PageNo;
        for (size_t taken = 0; taken < ReadAheadRecords; ++taken) {
            pageNo = pageMaps_->FindNextRecordPage(sessionID, pageNo);
            if (pageNo < 0)
                break;
            pages.push_back(pageNo);
            // Its chain, where the pages after it are continuations (a
            // chain is made of pages taken one after another).
            for (int32_t next = pageNo + 1; next < pageNo + chain && pageMaps_->CoversPage(next); ++next) {
                uint16_t value;
                uint8_t kind;
                pageMaps_->GetPageEntry(sessionID, next, value, kind);
                if (kind != PageKindRecordContinuation || value == PageEntryUnused)
                    break;
                pages.push_back(next);
            }
            walk.AheadTo = pageNo;
        }
        if (pages.empty())
            walk.AheadTo = INT32_MAX;
        pageManager_->ReadAhead(sessionID, pages);
    } catch (const ERUVException&) {
        // A hint: the walk's own reads report what failed here.
        walk.AheadTo = INT32_MAX;
    }
}

// At its end the rows page the navigation held goes back (an error already
// on its way out wins over one from the release). A navigation inside one
// leaves the page to the outer one.
class TRUVDiskRecordManager::NavigationScope {
public:
    NavigationScope(TRUVDiskRecordManager& records, int32_t sessionID)
        : records_(records), owner_(!records.navigating_)
    {
        if (owner_) {
            records_.navigating_ = true;
            records_.navigationSession_ = sessionID;
        }
    }
    ~NavigationScope() noexcept(false)
    {
        if (!owner_ || finished_)
            return;
        records_.navigating_ = false;
        if (std::uncaught_exceptions() == 0) {
            records_.ReleaseNavigationPage();
            return;
        }
        try {
            records_.ReleaseNavigationPage();
        } catch (const ERUVException&) {
            // The error already on its way out is the one to report.
        }
    }
    NavigationScope(const NavigationScope&) = delete;
    NavigationScope& operator=(const NavigationScope&) = delete;

    // The end of a navigation that went well: the page goes back now (an
    // error of the release is raised), and the end of the scope has
    // nothing left to do.
    void Finish()
    {
        if (!owner_ || finished_)
            return;
        finished_ = true;
        records_.navigating_ = false;
        records_.ReleaseNavigationPage();
    }

private:
    TRUVDiskRecordManager& records_;
    bool owner_;
    bool finished_ = false;
};

namespace {

// The lines of size bytes from address on, asked of memory for a read soon.
inline void TouchBytes(const void* address, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(address);
    for (size_t at = 0; at < size; at += 64)
        __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + size - 1);
}

}  // namespace

void TRUVDiskRecordManager::ReadRecordPagesAhead(int32_t sessionID, const TRUVRecordID* ids, size_t count)
{
    if (count < 2 || RepairMode)
        return;
    std::vector<int32_t> pages;
    pages.reserve(count);
    for (size_t i = 0; i < count; ++i)
        pages.push_back(ids[i].PageNo);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    std::lock_guard guard(Lock());
    try {
        pageManager_->ReadAhead(sessionID, pages);
    } catch (const ERUVException&) {
        // A hint: the read of the record itself reports what failed here.
    }
}

void TRUVDiskRecordManager::PrefetchRecords(int32_t /*sessionID*/, const TRUVRecordID* ids, size_t count)
{
    // Enough records for the waits to overlap, few enough that their lines
    // stay in the first-level cache until the loads come to them.
    constexpr size_t MaxRecords = 16;
    constexpr size_t MaxTextsPerRecord = 4;
    count = std::min(count, MaxRecords);
    if (count == 0 || largeRecords_)
        return;
    std::lock_guard guard(Lock());
    const std::lock_guard hold(pageManager_->LockObject());
    const TRUVPageList& cache = pageManager_->CachedPages();
    // The rows pages' cache entries, then their page objects.
    const TRUVPage* rows[MaxRecords];
    for (size_t i = 0; i < count; ++i) {
        rows[i] = ids[i].PageItemNo < recordsPerPage_ ? cache.Find(ids[i].PageNo) : nullptr;
        if (rows[i] != nullptr)
            TouchBytes(rows[i], sizeof(TRUVPage));
    }
    // The records' bytes (and the page header and slot bit the load asks).
    // Only bytes nobody may be changing meanwhile are read further: those of
    // a page out of use with its own buffer, or of the rows page this
    // manager's navigation holds.
    const uint8_t* records[MaxRecords];
    for (size_t i = 0; i < count; ++i) {
        records[i] = nullptr;
        const TRUVPage* page = rows[i];
        const int64_t offset = SlotBitmapSize() + int64_t(ids[i].PageItemNo) * diskRecordSize_;
        if (page == nullptr || page->Buffer == nullptr || offset + diskRecordSize_ > page->GetDataSize())
            continue;
        const uint8_t* data = page->GetData();
        __builtin_prefetch(page->Buffer);
        __builtin_prefetch(data + ids[i].PageItemNo / 8);
        TouchBytes(data + offset, size_t(diskRecordSize_));
        if ((page->UseCount == 0 && page->OwnsBuffer) || page == navigationPage_)
            records[i] = data + offset;
    }
    const TRUVFieldDefs& fields = Fields();
    if (!fields.HasBlobOrVarStringFields || !PlanFor(fields).Planned)
        return;
    // The plain texts' data pages and the item map notes that place them.
    struct Text {
        const TRUVPage* Page;
        int32_t PageNo;
        uint16_t ItemNo;
    };
    Text texts[MaxRecords * MaxTextsPerRecord];
    size_t textCount = 0;
    TRUVItemMapNotes& notes = ItemMapNotes();
    for (size_t i = 0; i < count; ++i) {
        if (records[i] == nullptr)
            continue;
        size_t taken = 0;
        for (const LoadPlan::Step* step : loadPlan_->PlainTexts) {
            if (taken == MaxTextsPerRecord)
                break;
            if (IsNullField(records[i], step->FieldNo))
                continue;
            const TRUVDataItemRef ref = TRUVDataItemRef::Read(records[i] + step->StoredOffset);
            const TRUVPage* page = cache.Find(ref.PageNo);
            if (page == nullptr)
                continue;
            TouchBytes(page, sizeof(TRUVPage));
            notes.TouchSlots(ref.PageNo);
            texts[textCount++] = {page, ref.PageNo, ref.ItemNo};
            ++taken;
        }
    }
    // The pages' headers and the items' place entries; then the items.
    const uint16_t* places[MaxRecords * MaxTextsPerRecord];
    for (size_t i = 0; i < textCount; ++i) {
        if (texts[i].Page->Buffer != nullptr)
            __builtin_prefetch(texts[i].Page->Buffer);
        places[i] = notes.PlaceEntryOf(texts[i].PageNo, texts[i].ItemNo);
        if (places[i] != nullptr)
            __builtin_prefetch(places[i]);
    }
    for (size_t i = 0; i < textCount; ++i) {
        if (places[i] == nullptr || texts[i].Page->Buffer == nullptr || places[i][0] == NoItemPlace ||
            places[i][1] == 0 || int64_t(places[i][0]) + places[i][1] > texts[i].Page->GetDataSize())
            continue;
        TouchBytes(texts[i].Page->GetData() + places[i][0], places[i][1]);
    }
}

void TRUVDiskRecordManager::NavigateRecordID(TRUVNavigationRequest& request)
{
    std::lock_guard guard(Lock());
    // The store's lock for the whole navigation and load, taken after this
    // manager's as every page fetch here takes it: the fetches and releases
    // of the rows, map and data pages then take it again at the cost of a
    // comparison. Nothing done under it waits for a lock whose holder could
    // be waiting for the store's: the change counter and page count take the
    // store's own lock, a file read its file's and cipher's locks (taken
    // under the store's by every fetch), the memory manager's lock is held
    // alone, and the record-page and item-map notes are this manager's.
    const std::lock_guard hold(pageManager_->LockObject());
    struct StoreLockHeld {
        bool& held;
        const bool before;
        ~StoreLockHeld() { held = before; }
    } storeLockHeld{storeLockHeld_, storeLockHeld_};
    storeLockHeld_ = true;
    const int32_t sessionID = request.SessionID;
    NavigationScope navigation(*this, sessionID);
    TRUVRecordID recordID = request.RecordID;
    uint8_t result = nrNotFound;
    if (pageMaps_->GetRecordTotal() <= 0) {
        result = nrEOF;
    } else {
        try {
            if (request.Bof)
                result = request.Mode == grmNext    ? MoveToEdge(sessionID, true, recordID)
                         : request.Mode == grmPrior ? uint8_t(nrBOF)
                                                    : uint8_t(nrNotFound);
            else if (request.Eof)
                result = request.Mode == grmPrior  ? MoveToEdge(sessionID, false, recordID)
                         : request.Mode == grmNext ? uint8_t(nrEOF)
                                                   : uint8_t(nrNotFound);
            else if (request.Mode == grmNext || request.Mode == grmPrior)
                result = Step(sessionID, request.Mode == grmNext, recordID);
            else
                result = IsStoredRecord(sessionID, recordID) ? nrRecordRead : nrNotFound;
        } catch (const ERUVException&) {
            // A page that cannot be read: no record there.
            result = nrNotFound;
        }
    }
    if (result == nrRecordRead && request.Mode == grmNext && !request.Eof)
        ReadAheadOfWalk(sessionID, request.Bof, request.RecordID, recordID, request.LoadFields);
    if (result == nrRecordRead) {
        if (request.RecordBuffer != nullptr)
            LoadRecordInto(sessionID, recordID, request.RecordBuffer, request.LoadFields, nullptr,
                           HeldRowsPage(sessionID, recordID.PageNo));
        request.RecordID = recordID;
        request.Bof = false;
        request.Eof = false;
    } else if (result == nrBOF) {
        request.Bof = true;
        request.Eof = false;
    } else if (result == nrEOF) {
        request.Eof = true;
        request.Bof = false;
    }
    request.Result = result;
    navigation.Finish();
}

void TRUVDiskRecordManager::ScanRecords(TRUVNavigationRequest& request, TRUVRecordVisit visit)
{
    if (largeRecords_ || RepairMode || request.RecordBuffer == nullptr) {
        TRUVBaseRecordManager::ScanRecords(request, visit);
        return;
    }
    std::lock_guard guard(Lock());
    const int32_t sessionID = request.SessionID;
    request.Mode = grmNext;
    if (pageMaps_->GetRecordTotal() <= 0) {
        request.Eof = true;
        request.Bof = false;
        request.Result = nrEOF;
        return;
    }
    // Nothing changes the table while the scan holds it, so a page found to
    // be a record page stays one, and the held pages stay what they were.
    const NavigationScope navigation(*this, sessionID);
    ScanLoad scan(Fields(), request.LoadFields);
    struct UnderWay {
        TRUVDiskRecordManager& records;
        ~UnderWay() { records.scanUnderWay_ = nullptr; }
    } underWay{*this};
    scanUnderWay_ = &scan;
    scanSession_ = sessionID;
    scanBuffer_ = request.RecordBuffer;
    int32_t recordPage = -1;
    // The held rows page of the record read last when the map called it a
    // record page (a step found the record in it, so it is one of the
    // table's rows pages): the next used slot is looked for in it at once.
    const TRUVPage* slotsPage = nullptr;
    for (;;) {
        TRUVRecordID recordID = request.RecordID;
        uint8_t result = nrNotFound;
        const bool onSlotsPage = !request.Bof && !request.Eof && slotsPage != nullptr &&
                                 slotsPage == navigationPage_ && slotsPage->PageNo == recordID.PageNo;
        const int32_t next =
            onSlotsPage ? FirstUsedSlot(slotsPage->GetData(), recordID.PageItemNo + 1, 1, recordsPerPage_) : -1;
        if (next >= 0) {
            recordID.PageItemNo = uint16_t(next);
            result = nrRecordRead;
        } else {
            try {
                if (request.Bof)
                    result = MoveToEdge(sessionID, true, recordID);
                else
                    result = request.Eof ? uint8_t(nrEOF) : Step(sessionID, true, recordID, &recordPage);
            } catch (const ERUVException&) {
                // A page that cannot be read: no record there.
                result = nrNotFound;
            }
        }
        request.Result = result;
        if (result == nrEOF) {
            request.Eof = true;
            request.Bof = false;
        }
        if (result != nrRecordRead)
            return;
        // A record of the held rows page keeps the page the scan knows.
        if (next < 0) {
            slotsPage = recordID.PageNo == recordPage ? navigationPage_ : nullptr;
            scan.RowsPage = HeldRowsPage(sessionID, recordID.PageNo);
        }
        LoadRecordInto(sessionID, recordID, request.RecordBuffer, request.LoadFields, &scan);
        request.RecordID = recordID;
        request.Bof = false;
        request.Eof = false;
        if (!visit())
            return;
    }
}

bool TRUVDiskRecordManager::CompleteScannedRecord(uint8_t* recordBuffer)
{
    std::lock_guard guard(Lock());
    if (scanUnderWay_ == nullptr || recordBuffer != scanBuffer_ || RepairMode)
        return false;
    if (!scanUnderWay_->Variable)
        return true;  // copied whole
    for (const ScanLoad::Text& text : scanUnderWay_->Texts) {
        if (text.Load || IsNullField(diskRecord_, text.FieldNo))
            continue;
        const auto n = uint32_t(text.FieldNo);
        recordBuffer[n >> 3] &= uint8_t(~(1u << (n & 7)));
        ScanTextField(scanSession_, *text.Field, text.Place, recordBuffer, *scanUnderWay_);
    }
    return true;
}

int64_t TRUVDiskRecordManager::GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID)
{
    const int64_t before = pageMaps_->CountRecordsBeforePage(sessionID, recordID.PageNo);
    return before < 0 ? -1 : before + 1;
}

int64_t TRUVDiskRecordManager::RecordIDToRecNo(int32_t sessionID, const TRUVRecordID& recordID)
{
    if (!pageMaps_->CoversPage(recordID.PageNo) ||
        pageMaps_->GetPageValue(sessionID, recordID.PageNo) == PageEntryUnused)
        return -1;
    const int64_t before = pageMaps_->CountRecordsBeforePage(sessionID, recordID.PageNo);
    if (largeRecords_)
        return before + 1;
    const std::vector<bool> used = UsedSlots(sessionID, recordID.PageNo);
    int64_t rank = 0;
    for (int32_t slot = 0; slot <= std::min<int32_t>(recordID.PageItemNo, recordsPerPage_ - 1); ++slot)
        rank += used[size_t(slot)] ? 1 : 0;
    return before + rank;
}

void TRUVDiskRecordManager::RecNoToRecordID(int32_t sessionID, TRUVRecordID& recordID, int64_t recNo)
{
    int32_t pageNo = -1;
    int32_t ordinal = 0;
    pageMaps_->FindPageByRecNo(sessionID, pageNo, ordinal, recNo - 1);
    recordID = {-1, 0};
    if (pageNo == -1)
        return;
    if (largeRecords_) {
        recordID = {pageNo, 0};
        return;
    }
    const std::vector<bool> used = UsedSlots(sessionID, pageNo);
    int32_t rank = 0;
    for (int32_t slot = 0; slot < recordsPerPage_; ++slot)
        if (used[size_t(slot)] && ++rank == ordinal + 1) {
            recordID = {pageNo, uint16_t(slot)};
            return;
        }
}

}  // namespace ruv
