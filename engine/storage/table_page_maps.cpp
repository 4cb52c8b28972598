// Table page maps: entries in map pages, rows in the page-map file.
#include "engine/storage/table_page_maps.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/storage/disk_record_table.h"
#include "engine/storage/held_page.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace ruv {

namespace {

TRUVPageManager* CheckedPageManager(TRUVDiskRecordTable* table)
{
    if (table == nullptr)
        throw ERUVException(10500, "Nil pointer occured");
    if (!table->HasDatabase())
        throw ERUVException(10501, "Nil pointer occured");
    TRUVPageManager* manager = table->GetPageManager();
    if (manager == nullptr)
        throw ERUVException(10502, "Nil pointer occured");
    return manager;
}

// A value of 0xFFFF adds nothing to a row's total.
int32_t CountedValue(uint16_t value) { return value == PageEntryUnused ? 0 : value; }

std::function<uint32_t()> DefaultRandomNumber()
{
    // Each table's maps get a generator of their own, seeded from one
    // generator a thread seeds from the system once: opening the system's
    // random source at every open of a table cost more than a key lookup.
    thread_local std::mt19937 seeds{std::random_device{}()};
    auto engine = std::make_shared<std::minstd_rand>(seeds());
    return [engine] { return static_cast<uint32_t>((*engine)() % 2147483647u); };
}

}  // namespace

TRUVTablePageMapsManager::TRUVTablePageMapsManager(TRUVDiskRecordTable* table, TRUVPageStaleTest staleTest,
                                                   int32_t retryCount)
    : RandomNumber(DefaultRandomNumber()),
      table_(table),
      pageManager_(CheckedPageManager(table)),
      staleTest_(staleTest),
      entriesPerMapPage_(EntriesPerMapPageFor(pageManager_->DataSize)),
      kindsOffset_(2 * entriesPerMapPage_),
      retryCount_(std::max(retryCount, 1)),
      mapFile_(pageManager_, std::move(staleTest))
{
}

void TRUVTablePageMapsManager::OpenMapFile()
{
    entryNote_.Valid = false;
    mapFile_.OpenFile(table_->GetPageMapFilePageNo(), false);
}

void TRUVTablePageMapsManager::LoadPageMaps(int32_t sessionID)
{
    entryNote_.Valid = false;
    mapFile_.Load(sessionID);
}

void TRUVTablePageMapsManager::SavePageMaps(int32_t sessionID)
{
    entryNote_.Valid = false;
    mapFile_.Save(sessionID);
}

int32_t TRUVTablePageMapsManager::RowOf(int32_t pageNo, int32_t errorCode) const
{
    const int32_t row = pageNo < 0 ? -1 : pageNo / entriesPerMapPage_;
    if (row < 0 || row >= mapFile_.RowCount)
        throw ERUVException::Fmt(errorCode, "Invalid PageNo = %d, Count = %d", int(row), int(mapFile_.RowCount));
    return row;
}

int32_t TRUVTablePageMapsManager::LastCoveredEntry(int32_t row) const
{
    if (row == mapFile_.RowCount - 1 && mapFile_.PageLimit > 0)
        return std::min((mapFile_.PageLimit - 1) % entriesPerMapPage_, entriesPerMapPage_ - 1);
    return entriesPerMapPage_ - 1;
}

TRUVPage* TRUVTablePageMapsManager::GetMapPage(int32_t sessionID, int32_t row)
{
    TRUVPage* page = pageManager_->GetPage(sessionID, mapFile_.Rows[size_t(row)].PageNo, staleTest_);
    // The row's memos that stood for this image up to this fetch still do.
    const size_t first = size_t(row) * 4;
    const size_t end = std::min(first + 4, rowMemos_.size());
    for (size_t slot = first; slot < end; ++slot) {
        RowSearchMemo& memo = rowMemos_[slot];
        if (memo.ImageHandOuts + 1 == page->HandOuts && StandsForImage(memo, *page, sessionID))
            memo.ImageHandOuts = page->HandOuts;
    }
    return page;
}

void TRUVTablePageMapsManager::SetPageKind(int32_t sessionID, int32_t pageNo, uint8_t kind)
{
    const int32_t row = RowOf(pageNo, 10512);
    const int32_t entry = pageNo % entriesPerMapPage_;
    entryNote_.Valid = false;
    HeldPage page(pageManager_, GetMapPage(sessionID, row));
    uint8_t& bits = page->GetData()[kindsOffset_ + entry / 4];
    const int shift = 2 * (entry % 4);
    bits = static_cast<uint8_t>((bits & ~(3 << shift)) | ((kind & 3) << shift));
    page->Dirty = true;
    KeepRowMemosInStep(sessionID, row, entry, *page.Get());
}

void TRUVTablePageMapsManager::SetPageValue(int32_t sessionID, int32_t pageNo, bool noCount, uint16_t value)
{
    const int32_t row = RowOf(pageNo, 10513);
    const int32_t entry = pageNo % entriesPerMapPage_;
    entryNote_.Valid = false;
    HeldPage page(pageManager_, GetMapPage(sessionID, row));
    uint8_t* place = page->GetData() + 2 * entry;
    const uint16_t old = LoadUInt16LE(place);
    StoreUInt16LE(place, value);
    page->Dirty = true;
    KeepRowMemosInStep(sessionID, row, entry, *page.Get());
    if (!noCount)
        mapFile_.Rows[size_t(row)].Total += CountedValue(value) - CountedValue(old);
}

void TRUVTablePageMapsManager::ClearPageEntry(int32_t sessionID, int32_t pageNo, bool noCount)
{
    SetPageValue(sessionID, pageNo, noCount, PageEntryUnused);
}

uint16_t TRUVTablePageMapsManager::GetPageValue(int32_t sessionID, int32_t pageNo)
{
    uint16_t value;
    uint8_t kind;
    GetPageEntry(sessionID, pageNo, value, kind);
    return value;
}

bool TRUVTablePageMapsManager::EntryNoteHolds(int32_t sessionID, int32_t pageNo, int32_t mapPageNo) const
{
    const EntryNote& note = entryNote_;
    if (!note.Valid || note.PageNo != pageNo || note.SessionID != sessionID || note.MapPageNo != mapPageNo ||
        note.Generation != pageManager_->Generation())
        return false;
    // GetPage serves its cached image unchecked exactly when this holds.
    return pageManager_->Exclusive || (staleTest_ && !staleTest_(note.ChangeCounter));
}

void TRUVTablePageMapsManager::GetPageEntry(int32_t sessionID, int32_t pageNo, uint16_t& value, uint8_t& kind)
{
    const int32_t row = RowOf(pageNo, 10515);
    const int32_t mapPageNo = mapFile_.Rows[size_t(row)].PageNo;
    if (EntryNoteHolds(sessionID, pageNo, mapPageNo)) {
        value = entryNote_.Value;
        kind = entryNote_.Kind;
        return;
    }
    entryNote_.Valid = false;
    const int32_t entry = pageNo % entriesPerMapPage_;
    // The generation before the fetch: a commit during it leaves the note
    // already out of date.
    const uint64_t generation = pageManager_->Generation();
    HeldPage page(pageManager_, GetMapPage(sessionID, row));
    value = EntryValue(page->GetData(), entry);
    kind = EntryKind(page->GetData(), entry);
    entryNote_ = {true, sessionID, pageNo, mapPageNo, page->ChangeCounter, generation, value, kind};
}

void TRUVTablePageMapsManager::AddMapPage(int32_t sessionID)
{
    entryNote_.Valid = false;
    HeldPage page(pageManager_, pageManager_->AddPage(sessionID));
    if (page->PageNo == -1)
        throw ERUVException::Fmt(10511, "Invalid PageNo = %d", int(page->PageNo));
    TRUVPageHeader header;
    header.PageType = PageTypeIDTablePFS;
    header.NextPageNo = -1;
    header.OwnerID = table_->GetTableID();
    header.Write(page->GetHeader());
    uint8_t* data = page->GetData();
    std::memset(data, 0, size_t(page->GetDataSize()));
    std::memset(data, 0xFF, size_t(kindsOffset_));
    page->Dirty = true;
    mapFile_.AddMapPage(page->PageNo);
}

TRUVPage* TRUVTablePageMapsManager::AddPage(int32_t sessionID, uint8_t kind)
{
    HeldPage page(pageManager_, pageManager_->AddPage(sessionID));
    if (page->PageNo >= mapFile_.PageLimit) {
        mapFile_.PageLimit = page->PageNo + 1;
        while (int64_t(mapFile_.RowCount) * entriesPerMapPage_ < mapFile_.PageLimit)
            AddMapPage(sessionID);
    }
    SetPageKind(sessionID, page->PageNo, kind);
    return page.Detach();
}

namespace {

// Eight map values side by side (vector types of the compiler: one compare
// for all eight).
typedef uint16_t MapValues8 __attribute__((vector_size(16)));

// Four 16-bit lanes of all ones or all zeros to four bits.
uint32_t LaneBits4(uint64_t lanes)
{
    return uint32_t(((lanes & 0x0001000100010001ull) * 0x0001000200040008ull) >> 48) & 0xF;
}

// Bit j set for each of the eight entries from first on whose value passes:
// below limit (record pages) or at or above it (data pages), never 0xFFFF.
uint32_t PassingValues8(const uint8_t* data, int32_t first, bool below, uint16_t limit)
{
    MapValues8 values;
    std::memcpy(&values, data + 2 * first, sizeof values);  // stored little-endian, as this host
    const MapValues8 bound = {limit, limit, limit, limit, limit, limit, limit, limit};
    const MapValues8 unused = {PageEntryUnused, PageEntryUnused, PageEntryUnused, PageEntryUnused,
                               PageEntryUnused, PageEntryUnused, PageEntryUnused, PageEntryUnused};
    const auto passing = (below ? values < bound : values >= bound) & (values != unused);
    uint64_t halves[2];
    std::memcpy(halves, &passing, sizeof halves);
    return LaneBits4(halves[0]) | (LaneBits4(halves[1]) << 4);
}

}  // namespace

int32_t TRUVTablePageMapsManager::FirstEntryWithSpace(const uint8_t* data, int32_t from, int32_t last, uint8_t kind,
                                                      int32_t threshold) const
{
    // A record page passes below the threshold, a data page at or above it;
    // a page that is not the table's (0xFFFF) never. Eight entries at a
    // time: their values in one compare, their kinds (two bytes) in one test.
    const bool below = kind == PageKindRecords;
    if (below ? threshold <= 0 : threshold >= PageEntryUnused)
        return -1;
    const uint16_t limit = uint16_t(std::clamp<int32_t>(threshold, 0, PageEntryUnused));
    int32_t entry = from;
    if constexpr (std::endian::native == std::endian::little) {
        const uint32_t kinds8 = uint32_t(kind) * 0x5555u;
        for (; entry + 8 <= last + 1; entry += 8) {
            uint32_t mask = PassingValues8(data, entry, below, limit);
            if (mask == 0)
                continue;
            // Bit 2j: entry j's two kind bits equal kind.
            const uint32_t same = ~(uint32_t(LoadUInt16LE(data + kindsOffset_ + entry / 4)) ^ kinds8);
            const uint32_t ofKind = same & (same >> 1) & 0x5555u;
            for (; mask != 0; mask &= mask - 1) {
                const int32_t j = std::countr_zero(mask);
                if ((ofKind >> (2 * j)) & 1)
                    return entry + j;
            }
        }
    }
    for (; entry <= last; ++entry) {
        const uint16_t value = EntryValue(data, entry);
        if (value != PageEntryUnused && (value < limit) == below && EntryKind(data, entry) == kind)
            return entry;
    }
    return -1;
}

namespace {

// A changed part of a row's memo is halved down to this many entries (128
// value bytes, 16 kind bytes), which are searched again.
constexpr int32_t MemoBlockEntries = 64;
// Rows past these search from their start every time (the memos cost
// about 4 KB each).
constexpr int32_t MemoRows = 256;
// Entries of a row's memo that passed at its threshold without passing at
// a later search's, kept to be looked at first.
constexpr size_t MemoCandidates = 32;

// Whether one entry passes FirstEntryWithSpace's test for kind at threshold.
bool EntryPassesSearch(uint16_t value, uint8_t entryKind, uint8_t kind, int32_t threshold)
{
    const bool below = kind == PageKindRecords;
    if (below ? threshold <= 0 : threshold >= PageEntryUnused)
        return false;
    const auto limit = uint16_t(std::clamp<int32_t>(threshold, 0, PageEntryUnused));
    return value != PageEntryUnused && (value < limit) == below && entryKind == kind;
}

}  // namespace

void TRUVTablePageMapsManager::KeepRowMemosInStep(int32_t sessionID, int32_t row, int32_t entry, const TRUVPage& page)
{
    const size_t first = size_t(row) * 4;
    const size_t end = std::min(first + 4, rowMemos_.size());
    const uint8_t* data = page.GetData();
    for (size_t slot = first; slot < end; ++slot) {
        RowSearchMemo& memo = rowMemos_[slot];
        if (memo.ImageHandOuts != page.HandOuts || !StandsForImage(memo, page, sessionID))
            continue;  // its bytes are compared when it is next used
        if (entry >= memo.Clear)
            continue;
        const auto kind = uint8_t(slot - first);
        std::vector<int32_t>& candidates = memo.Candidates;
        const auto place = std::lower_bound(candidates.begin(), candidates.end(), entry);
        if (EntryPassesSearch(EntryValue(data, entry), EntryKind(data, entry), kind, memo.Threshold)) {
            if (place == candidates.end() || *place != entry) {
                if (candidates.size() >= MemoCandidates) {
                    // The memo keeps the entries before the entry's block of 8.
                    memo.Clear = entry & ~7;
                    memo.Values.resize(2 * size_t(memo.Clear));
                    memo.Kinds.resize(size_t(memo.Clear) / 4);
                    candidates.erase(std::lower_bound(candidates.begin(), candidates.end(), memo.Clear),
                                     candidates.end());
                    continue;
                }
                candidates.insert(place, entry);
            }
        } else if (place != candidates.end() && *place == entry) {
            candidates.erase(place);
        }
        std::memcpy(memo.Values.data() + 2 * size_t(entry), data + 2 * entry, 2);
        memo.Kinds[size_t(entry) / 4] = data[kindsOffset_ + entry / 4];
    }
}

int32_t TRUVTablePageMapsManager::FirstEntryWithSpaceInRow(const TRUVPage& page, int32_t sessionID, int32_t row,
                                                           int32_t last, uint8_t kind, int32_t threshold)
{
    const uint8_t* data = page.GetData();
    if (row < 0 || row >= MemoRows)
        return FirstEntryWithSpace(data, 0, last, kind, threshold);
    const size_t slot = size_t(row) * 4 + kind;
    if (rowMemos_.size() <= slot)
        rowMemos_.resize(slot + 1);
    RowSearchMemo& memo = rowMemos_[slot];
    std::vector<int32_t>& candidates = memo.Candidates;
    const auto passes = [&](int32_t entry, int32_t at) {
        return EntryPassesSearch(EntryValue(data, entry), EntryKind(data, entry), kind, at);
    };
    // Entries 0..clear-1 as they are now, every one that passes at the
    // memo's threshold among the candidates; the memo already holds the
    // bytes of the entries before known.
    const auto remember = [&](int32_t clear, int32_t known) {
        memo.Clear = clear;
        known = std::min(known, clear);
        memo.Values.resize(2 * size_t(clear));
        memo.Kinds.resize(size_t(clear) / 4);
        if (clear > known) {
            std::memcpy(memo.Values.data() + 2 * size_t(known), data + 2 * known, 2 * size_t(clear - known));
            std::memcpy(memo.Kinds.data() + size_t(known) / 4, data + kindsOffset_ + known / 4,
                        size_t(clear - known) / 4);
        }
        TieMemo(memo, page, sessionID);
    };
    // A record page passes below the threshold, a data page at or above it:
    // what failed at one threshold fails at every stricter one.
    const bool stricter = kind == PageKindRecords ? threshold <= memo.Threshold : threshold >= memo.Threshold;
    int32_t from = 0;
    if (memo.Clear > 0 && memo.Clear <= last + 1 && stricter) {
        if (memo.ImageHandOuts != page.HandOuts || !StandsForImage(memo, page, sessionID)) {
            // Parts whose bytes are as remembered still hold no page with
            // room beside the candidates; a changed part is halved down to
            // blocks whose candidates are found again, in entry order (the
            // values of other kinds' pages change with every record, so
            // most rows have one or two changed entries).
            uint8_t* values = memo.Values.data();
            uint8_t* kinds = memo.Kinds.data();
            // Filled before it is read (a value-initialised array of pairs
            // cleared 512 bytes a search).
            struct MemoPart {
                int32_t lo;
                int32_t hi;
            };
            std::array<MemoPart, 64> parts;
            size_t pending = 0;
            parts[pending++] = {0, memo.Clear};
            while (pending > 0) {
                const int32_t lo = parts[pending - 1].lo;
                const int32_t hi = parts[pending - 1].hi;
                --pending;
                if (std::memcmp(data + 2 * lo, values + 2 * size_t(lo), 2 * size_t(hi - lo)) == 0 &&
                    std::memcmp(data + kindsOffset_ + lo / 4, kinds + size_t(lo) / 4, size_t(hi - lo) / 4) == 0)
                    continue;
                if (hi - lo > MemoBlockEntries && pending + 2 <= parts.size()) {
                    const int32_t middle = lo + (((hi - lo) / 2) & ~7);
                    parts[pending++] = {middle, hi};
                    parts[pending++] = {lo, middle};
                    continue;
                }
                const auto begin = std::lower_bound(candidates.begin(), candidates.end(), lo);
                candidates.erase(begin, std::lower_bound(begin, candidates.end(), hi));
                std::vector<int32_t> found;
                for (int32_t entry = lo; entry < hi; ++entry)
                    if (passes(entry, memo.Threshold))
                        found.push_back(entry);
                if (candidates.size() + found.size() > MemoCandidates) {
                    // Too many to keep: the memo ends before the part.
                    memo.Clear = lo;
                    memo.Values.resize(2 * size_t(lo));
                    memo.Kinds.resize(size_t(lo) / 4);
                    candidates.erase(std::lower_bound(candidates.begin(), candidates.end(), lo), candidates.end());
                    break;
                }
                candidates.insert(std::lower_bound(candidates.begin(), candidates.end(), lo), found.begin(),
                                  found.end());
                std::memcpy(values + 2 * size_t(lo), data + 2 * lo, 2 * size_t(hi - lo));
                std::memcpy(kinds + size_t(lo) / 4, data + kindsOffset_ + lo / 4, size_t(hi - lo) / 4);
            }
        }
        // Every other entry before Clear fails at the memo's threshold, so
        // at this search's too.
        for (const int32_t candidate : candidates)
            if (passes(candidate, threshold)) {
                TieMemo(memo, page, sessionID);
                return candidate;
            }
        from = memo.Clear;
    } else {
        // Searched from the row's start: the memo is made again at this
        // search's threshold.
        memo.Clear = 0;
        memo.Threshold = threshold;
        candidates.clear();
    }
    // On from Clear: entries that pass at the memo's threshold but not at
    // this search's (pages a smaller item found room in) become candidates.
    const int32_t claim = memo.Threshold;
    int32_t found = -1;
    int32_t clear = last + 1;
    const auto consider = [&](int32_t entry) {
        if (passes(entry, threshold)) {
            found = clear = entry;
            return true;
        }
        if (candidates.size() >= MemoCandidates) {
            // No room for more: the memo ends before the entry's block and
            // the search goes on without it.
            clear = entry;
            found = FirstEntryWithSpace(data, entry & ~7, last, kind, threshold);
            return true;
        }
        candidates.push_back(entry);
        return false;
    };
    bool done = false;
    for (int32_t position = from; position <= last && !done;) {
        const int32_t hit = FirstEntryWithSpace(data, position, last, kind, claim);
        if (hit < 0)
            break;
        done = consider(hit);
        // The rest of the hit's block one by one: the scan starts at whole
        // blocks of 8.
        const int32_t blockEnd = std::min(hit | 7, last);
        for (int32_t entry = hit + 1; entry <= blockEnd && !done; ++entry)
            if (passes(entry, claim))
                done = consider(entry);
        position = blockEnd + 1;
    }
    clear &= ~7;
    candidates.erase(std::lower_bound(candidates.begin(), candidates.end(), clear), candidates.end());
    if (clear > from || from == 0)
        remember(clear, from);
    else
        TieMemo(memo, page, sessionID);
    return found;
}

TRUVPage* TRUVTablePageMapsManager::FindPageWithSpace(int32_t sessionID, uint8_t kind, uint16_t& value,
                                                      int32_t threshold)
{
    const int32_t rowCount = mapFile_.RowCount;
    // Rows tried by this call: bits on the stack for the usual few rows.
    uint64_t triedFew = 0;
    std::vector<bool> triedMany(rowCount > 64 ? size_t(rowCount) : 0, false);
    for (int32_t attempt = 0; attempt < retryCount_ && rowCount > 0; ++attempt) {
        const int32_t row = int32_t(RandomNumber() % uint32_t(rowCount));
        if (rowCount <= 64) {
            const uint64_t bit = uint64_t(1) << row;
            if ((triedFew & bit) != 0)
                continue;
            triedFew |= bit;
        } else {
            if (triedMany[size_t(row)])
                continue;
            triedMany[size_t(row)] = true;
        }
        int32_t found = -1;
        {
            HeldPage mapPage(pageManager_, GetMapPage(sessionID, row));
            found = FirstEntryWithSpaceInRow(*mapPage.Get(), sessionID, row, LastCoveredEntry(row), kind, threshold);
            if (found >= 0)
                value = EntryValue(mapPage->GetData(), found);
        }
        if (found >= 0)
            return pageManager_->GetPage(sessionID, row * entriesPerMapPage_ + found, staleTest_);
    }
    value = PageEntryUnused;
    return AddPage(sessionID, kind);
}

int32_t TRUVTablePageMapsManager::ScanRowForRecordPage(int32_t sessionID, int32_t row, int32_t from, int32_t to,
                                                       bool forward)
{
    HeldPage page(pageManager_, GetMapPage(sessionID, row));
    const uint8_t* data = page->GetData();
    const int32_t step = forward ? 1 : -1;
    for (int32_t entry = from; forward ? entry <= to : entry >= to; entry += step)
        if (EntryValue(data, entry) != PageEntryUnused && EntryKind(data, entry) == PageKindRecords)
            return row * entriesPerMapPage_ + entry;
    return -1;
}

// From (row, entry) on in the direction given, the first kind-0 entry; an
// entry of -1 starts at the row's end that the direction reaches first. Rows
// whose total is not above 0 hold no record page and are skipped.
int32_t TRUVTablePageMapsManager::WalkRecordPages(int32_t sessionID, int32_t row, int32_t entry, bool forward)
{
    for (; row >= 0 && row < mapFile_.RowCount; row += forward ? 1 : -1, entry = -1) {
        const int32_t last = LastCoveredEntry(row);
        int32_t start = entry < 0 ? (forward ? 0 : last) : entry;
        if (forward && start > last)
            continue;
        start = std::min(start, last);
        if (mapFile_.Rows[size_t(row)].Total <= 0)
            continue;
        const int32_t found = ScanRowForRecordPage(sessionID, row, start, forward ? last : 0, forward);
        if (found >= 0)
            return found;
    }
    return -1;
}

int32_t TRUVTablePageMapsManager::FindFirstRecordPage(int32_t sessionID)
{
    return WalkRecordPages(sessionID, 0, 0, true);
}

int32_t TRUVTablePageMapsManager::FindLastRecordPage(int32_t sessionID)
{
    return WalkRecordPages(sessionID, mapFile_.RowCount - 1, -1, false);
}

int32_t TRUVTablePageMapsManager::FindNextRecordPage(int32_t sessionID, int32_t pageNo)
{
    if (pageNo < 0)
        return -1;
    const int32_t row = pageNo / entriesPerMapPage_;
    const int32_t entry = pageNo % entriesPerMapPage_ + 1;
    if (entry >= entriesPerMapPage_)
        return WalkRecordPages(sessionID, row + 1, -1, true);
    return WalkRecordPages(sessionID, row, entry, true);
}

int32_t TRUVTablePageMapsManager::FindPriorRecordPage(int32_t sessionID, int32_t pageNo)
{
    if (pageNo <= 0)
        return -1;
    const int32_t row = pageNo / entriesPerMapPage_;
    const int32_t entry = pageNo % entriesPerMapPage_ - 1;
    if (row >= mapFile_.RowCount)
        return FindLastRecordPage(sessionID);
    if (entry < 0)
        return WalkRecordPages(sessionID, row - 1, -1, false);
    return WalkRecordPages(sessionID, row, entry, false);
}

int64_t TRUVTablePageMapsManager::CountRecordsBeforePage(int32_t sessionID, int32_t pageNo)
{
    if (mapFile_.RowCount <= 0 || !CoversPage(pageNo))
        return -1;
    const int32_t row = pageNo / entriesPerMapPage_;
    const int32_t entry = pageNo % entriesPerMapPage_;
    int64_t count = 0;
    for (int32_t r = 0; r < row; ++r)
        count += mapFile_.Rows[size_t(r)].Total;
    if (mapFile_.Rows[size_t(row)].Total <= 0 || entry == 0)
        return count;
    HeldPage page(pageManager_, GetMapPage(sessionID, row));
    const uint8_t* data = page->GetData();
    for (int32_t e = 0; e < entry; ++e) {
        const uint16_t value = EntryValue(data, e);
        if (value != PageEntryUnused && EntryKind(data, e) == PageKindRecords)
            count += value;
    }
    return count;
}

void TRUVTablePageMapsManager::FindPageByRecNo(int32_t sessionID, int32_t& pageNo, int32_t& ordinal, int64_t index)
{
    pageNo = -1;
    ordinal = 0;
    if (index < 0 || index >= GetRecordTotal())
        return;
    int64_t sum = 0;
    for (int32_t row = 0; row < mapFile_.RowCount; ++row) {
        const int32_t total = mapFile_.Rows[size_t(row)].Total;
        if (total <= 0)
            continue;
        if (sum + total <= index) {
            sum += total;
            continue;
        }
        HeldPage page(pageManager_, GetMapPage(sessionID, row));
        const uint8_t* data = page->GetData();
        const int32_t last = LastCoveredEntry(row);
        for (int32_t entry = 0; entry <= last; ++entry) {
            const uint16_t value = EntryValue(data, entry);
            if (value == PageEntryUnused || EntryKind(data, entry) != PageKindRecords)
                continue;
            if (sum + value > index) {
                pageNo = row * entriesPerMapPage_ + entry;
                ordinal = int32_t(index - sum);
                return;
            }
            sum += value;
        }
        // The row's total promised more records than its entries hold.
        return;
    }
}

int64_t TRUVTablePageMapsManager::GetRecordTotal() const { return mapFile_.GetTotalSum(); }

void TRUVTablePageMapsManager::FreeAllPages(int32_t sessionID)
{
    entryNote_.Valid = false;
    for (int32_t row = 0; row < mapFile_.RowCount; ++row) {
        const int32_t mapPageNo = mapFile_.Rows[size_t(row)].PageNo;
        {
            HeldPage page(pageManager_, GetMapPage(sessionID, row));
            const uint8_t* data = page->GetData();
            const int32_t last = LastCoveredEntry(row);
            for (int32_t entry = 0; entry <= last; ++entry)
                if (EntryValue(data, entry) != PageEntryUnused)
                    pageManager_->RemovePage(sessionID, row * entriesPerMapPage_ + entry);
        }
        pageManager_->RemovePage(sessionID, mapPageNo);
    }
    mapFile_.Clear(sessionID);
}

std::unique_ptr<TRUVTablePFSMapState> TRUVTablePageMapsManager::SavePageMapState() const
{
    return mapFile_.GetState();
}

void TRUVTablePageMapsManager::RestorePageMapState(const TRUVTablePFSMapState* state)
{
    entryNote_.Valid = false;
    mapFile_.SetState(state);
}

}  // namespace ruv
