// The filtered record set of a cursor; see record_bitmap.h.
#include "engine/core/record_bitmap.h"

#include "base/errors/errors.h"
#include "engine/core/table_data.h"

#include <algorithm>
#include <cstring>

namespace ruv {

namespace {

// At most this many bytes of kept rows per set: a larger result reads the
// rows past it from the store again.
constexpr size_t KeptRowsBudget = size_t(16) << 20;
// The size of a block of kept rows (a larger row takes a block of its own).
constexpr size_t KeptBlockSize = size_t(64) << 10;

// Called from the initializer list, so a null table is refused before the constructor's body reads
// through the pointer.
TRUVTableData* RequireTable(TRUVTableData* tableData)
{
    if (tableData == nullptr)
        throw ERUVException(10425, "Nil pointer occured");
    return tableData;
}

}  // namespace

TRUVRecordBitmap::TRUVRecordBitmap(TRUVTableData* tableData)
    : Records(0, 10, 100), TableData(RequireTable(tableData))
{
    // The comparison flags are copied once, so a later change of the table's flags does not reach
    // a set already constructed.
    Records.CompareInt32Only = tableData->RecordIDCompareInt32Only;
    Records.CompareInt16First = tableData->RecordIDCompareInt16First;
}

void TRUVRecordBitmap::SetReady(bool ready)
{
    Ready = ready;
    CollectAll = false;
    // Becoming ready keeps the records and their kept rows, since the reads that follow a rebuild
    // are what those rows are for.
    if (!ready) {
        DropKeptRows();
        Records.SetSize(0);
        Records.Sorted = 1;
    }
}

void TRUVRecordBitmap::StartKeeping(const TRUVRowKeepStamp& stamp, int32_t rowSize)
{
    DropKeptRows();
    // A row is matched to its record by position counted from 0, so keeping can begin only on an
    // empty set. A size of zero would also divide by zero below.
    if (rowSize <= 0 || Records.Count != 0)
        return;
    keeping_ = true;
    keptStamp_ = stamp;
    keptRowSize_ = rowSize;
    // Rows of 3000 bytes go 21 to a block (65536 / 3000); a row larger than the block size gives
    // 0, raised to 1.
    rowsPerBlock_ = std::max<size_t>(KeptBlockSize / size_t(rowSize), 1);
}

void TRUVRecordBitmap::DropKeptRows()
{
    keeping_ = false;
    keptRowSize_ = 0;
    // Swapping with an empty vector gives the memory back, where clear() would hold on to the
    // capacity.
    std::vector<TRUVRecordID>().swap(keptIDs_);
    std::vector<int32_t>().swap(slotOfPosition_);
    std::vector<std::unique_ptr<uint8_t[]>>().swap(keptBlocks_);
}

void TRUVRecordBitmap::AddKeptRecord(const TRUVRecordID& recordID, const uint8_t* row)
{
    const size_t kept = keptIDs_.size();
    // Decided before AddRecordID raises Records.Count: equal counts mean every earlier record has
    // its row, so slot and position agree. Rows of 1 MiB are kept up to the 16th, which fills the
    // budget exactly.
    const bool keep = keeping_ && kept == size_t(Records.Count) && slotOfPosition_.empty() &&
                      (kept + 1) * size_t(keptRowSize_) <= KeptRowsBudget;
    // Comes before any row is stored, so a refused duplicate leaves the kept rows as they were.
    AddRecordID(recordID);
    if (!keep) {
        keeping_ = false;
        return;
    }
    const size_t inBlock = kept % rowsPerBlock_;
    // A full block is never enlarged; a new one is added, so row pointers already handed out stay
    // valid while more rows arrive.
    if (inBlock == 0)
        keptBlocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(rowsPerBlock_ * size_t(keptRowSize_)));
    std::memcpy(keptBlocks_.back().get() + inBlock * size_t(keptRowSize_), row, size_t(keptRowSize_));
    keptIDs_.push_back(recordID);
}

const uint8_t* TRUVRecordBitmap::KeptRowOfLastServed(const TRUVRecordID& recordID) const
{
    // lastServed_ may be out of date after the set has changed, so both its range and the ID found
    // there are checked.
    if (lastServed_ < 0 || lastServed_ >= Records.Count || !(Records.Items[size_t(lastServed_)] == recordID))
        return nullptr;
    const int64_t slot = SlotOfPosition(lastServed_);
    // The slot lies past the kept rows when keeping ended early, and its ID differs when a record
    // was replaced directly in Records.
    if (slot < 0 || size_t(slot) >= keptIDs_.size() || !(keptIDs_[size_t(slot)] == recordID))
        return nullptr;
    const size_t n = size_t(slot);
    // With 21 rows of 3000 bytes to a block, slot 25 is row 4 of block 1, at byte 12000.
    return keptBlocks_[n / rowsPerBlock_].get() + n % rowsPerBlock_ * size_t(keptRowSize_);
}

int64_t TRUVRecordBitmap::SlotOfPosition(int64_t n) const
{
    if (slotOfPosition_.empty())
        return n;
    return size_t(n) < slotOfPosition_.size() ? slotOfPosition_[size_t(n)] : -1;
}

void TRUVRecordBitmap::ReorderKeptRows(int32_t start, const std::vector<int32_t>& order)
{
    keeping_ = false;
    if (keptIDs_.empty())
        return;
    // An order that does not cover exactly the records from start to the end cannot be mapped, so
    // the rows are given up; reads then find no kept row.
    if (start < 0 || int64_t(start) + int64_t(order.size()) != Records.Count) {
        DropKeptRows();
        return;
    }
    // Only the map moves: the rows stay in their blocks.
    std::vector<int32_t> slots(size_t(Records.Count), -1);
    for (int32_t n = 0; n < start; ++n)
        slots[size_t(n)] = int32_t(SlotOfPosition(n));
    // With five records, start 2 and order {2, 0, 1}, positions 2, 3 and 4 take the slots that
    // positions 4, 2 and 3 had. The old map is still read here, which is why the new one is built
    // apart.
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t from = order[k];
        if (from < 0 || size_t(from) >= order.size()) {
            DropKeptRows();
            return;
        }
        slots[size_t(start) + k] = int32_t(SlotOfPosition(int64_t(start) + from));
    }
    slotOfPosition_ = std::move(slots);
}

void TRUVRecordBitmap::SetAllocation()
{
    // A tenth of the table is taken as the expected size and a hundredth of that as the step:
    // 200000 records give 20000 and 200.
    int64_t n = TableData->GetTotalRecordCount() / 10;
    if (n < 1)
        n = 1000;
    const int64_t step = std::max<int64_t>(n / 100, 10);
    // The array counts in int32; a table this large is capped there.
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
    // The set is copied into an array with the new growth sizes. Order and positions stay the
    // same, so kept rows and lastServed_ still fit.
    Records = [&] {
        TRUVRecordIDArray grown(0, clamp(step), clamp(n));
        grown.CompareInt32Only = Records.CompareInt32Only;
        grown.CompareInt16First = Records.CompareInt16First;
        grown.Sorted = Records.Sorted;
        for (int32_t i = 0; i < Records.Count; ++i)
            grown.Append(Records.Items[static_cast<size_t>(i)]);
        // Set again after the appends, so the flag ends as it was whatever they do to it.
        grown.Sorted = Records.Sorted;
        return grown;
    }();
}

int64_t TRUVRecordBitmap::GetRecNoOf(const TRUVRecordID& recordID) const
{
    const int32_t index = Records.IndexOf(recordID);
    return index < 0 ? -1 : int64_t(index) + 1;
}

TRUVRecordID TRUVRecordBitmap::GetRecordIDAt(int64_t n) const
{
    // The message counts from zero: asking for position 3 of 2 records reports item 2.
    if (n < 1 || n > Records.Count)
        throw ERUVException::Fmt(11326, "Invalid item number - ItemNo = %d, ItemCount = %d",
                                 static_cast<int>(n - 1), static_cast<int>(Records.Count));
    return Records.Items[static_cast<size_t>(n - 1)];
}

size_t TRUVRecordBitmap::RecordsAhead(size_t count, size_t minimum, const TRUVRecordID*& ids) const
{
    ids = nullptr;
    if (Records.Count < int64_t(minimum) || lastServed_ < 0 || lastServed_ >= Records.Count)
        return 0;
    // A walk begun again from the start (or far back) reads ahead again.
    if (aheadTo_ > Records.Count || lastServed_ + int64_t(count) < aheadTo_ - int64_t(count))
        aheadTo_ = 0;
    // With count 10, a walk at position 0 gets positions 0 to 9, then nothing until it reaches
    // position 10, where the next ten are given.
    if (lastServed_ < aheadTo_)
        return 0;
    const size_t taken = size_t(std::min<int64_t>(int64_t(count), Records.Count - lastServed_));
    // Points into the set's own array, so it must not be used after the set changes.
    ids = &Records.Items[size_t(lastServed_)];
    aheadTo_ = lastServed_ + int64_t(taken);
    return taken;
}

bool TRUVRecordBitmap::TestRecord(const TRUVRecordID& recordID)
{
    // No lookup is made while collecting; a repeated ID is caught only by AddRecordID's own check.
    if (CollectAll) {
        AddRecordID(recordID);
        return true;
    }
    return Records.IndexOf(recordID) >= 0;
}

void TRUVRecordBitmap::AddRecordID(const TRUVRecordID& recordID)
{
    if (Records.Count == 0) {
        Records.Append(recordID);
        lastAdded_ = recordID;
        return;
    }
    if (Records.Sorted) {
        // While the set is sorted no ID in it is larger than lastAdded_, so this one comparison
        // settles both order and duplicates.
        const int order = Records.Compare(recordID, lastAdded_);
        if (order == 0)
            throw ERUVException::Fmt(11328, "Error adding record to record map - duplicate record ID = %d %d",
                                     static_cast<int>(recordID.PageNo), static_cast<int>(recordID.PageItemNo));
        // Adding 4, 9 and then 6 still stores the 6, but clears Sorted; from then on IDs are
        // appended without a duplicate check.
        Records.Append(recordID);
        if (order < 0)
            Records.Sorted = 0;  // arrived out of order: lookups go linear
        else
            lastAdded_ = recordID;
        return;
    }
    Records.Append(recordID);
}

void TRUVRecordBitmap::InsertRecordAt(const TRUVRecordID& newID, const TRUVRecordID& afterID, bool append,
                                      bool atStart)
{
    int32_t position = Records.Count;
    if (!append) {
        if (atStart) {
            position = 0;
        } else {
            // A missing afterID throws before anything is changed, so the set, its order flag and
            // its kept rows survive the refusal.
            const int32_t after = Records.IndexOf(afterID);
            if (after < 0)
                throw ERUVException::Fmt(11332, "Record does not exist, ID = %d, %d",
                                         static_cast<int>(afterID.PageNo), static_cast<int>(afterID.PageItemNo));
            position = after + 1;
        }
    }
    // Kept rows are found by position, and an insert shifts the positions behind it.
    DropKeptRows();
    // Cleared even if newID happens to fit the ID order, because the place is chosen by the
    // cursor's order and not by ID.
    Records.Sorted = 0;
    Records.Insert(position, newID);
}

void TRUVRecordBitmap::RemoveRecord(const TRUVRecordID& recordID)
{
    const int32_t index = Records.IndexOf(recordID);
    if (index < 0)
        throw ERUVException::Fmt(11327, "Record does not exist, ID = %d, %d", static_cast<int>(recordID.PageNo),
                                 static_cast<int>(recordID.PageItemNo));
    DropKeptRows();
    // Taking an ID out cannot break ascending order, so Sorted is left alone.
    Records.Delete(index);
}

void TRUVRecordBitmap::GetRecordFromSet(TRUVNavigationRequest& request) const
{
    if (!Ready) {
        request.Result = nrNotFound;
        return;
    }
    if (Records.Count == 0) {
        request.Result = nrEOF;
        return;
    }
    // Bof is looked at first and so wins if both flags are set; the request's RecordID matters
    // only when neither is.
    if (request.Bof)
        GetFirstRecord(request);
    else if (request.Eof)
        GetLastRecord(request);
    else
        GetNearRecord(request);
}

void TRUVRecordBitmap::GetFirstRecord(TRUVNavigationRequest& request) const
{
    switch (request.Mode) {
        case grmNext:
            // Requires a set that is not empty, which GetRecordFromSet has checked before it calls
            // here.
            request.RecordID = Records.Items[0];
            request.Result = nrRecordRead;
            // The position is remembered for FindNear, KeptRowOfLastServed and RecordsAhead, which
            // all start from it.
            lastServed_ = 0;
            break;
        case grmPrior: request.Result = nrBOF; break;
        default: request.Result = nrNotFound; break;
    }
}

void TRUVRecordBitmap::GetLastRecord(TRUVNavigationRequest& request) const
{
    switch (request.Mode) {
        case grmNext: request.Result = nrEOF; break;
        case grmPrior:
            // Like the first record, this needs a set that is not empty; otherwise the index would
            // be -1.
            request.RecordID = Records.Items[static_cast<size_t>(Records.Count - 1)];
            request.Result = nrRecordRead;
            lastServed_ = Records.Count - 1;
            break;
        default: request.Result = nrNotFound; break;
    }
}

int32_t TRUVRecordBitmap::FindNear(const TRUVRecordID& recordID) const
{
    // Walks ask about the record last served or one beside it: two
    // cursors over one set a step apart take turns with the position.
    for (const int32_t near : {lastServed_, lastServed_ - 1, lastServed_ + 1})
        if (near >= 0 && near < Records.Count &&
            Records.Compare(Records.Items[static_cast<size_t>(near)], recordID) == 0)
            return near;
    return Records.IndexOf(recordID);
}

void TRUVRecordBitmap::GetNearRecord(TRUVNavigationRequest& request) const
{
    const int32_t index = FindNear(request.RecordID);
    // A current record that has left the set has no neighbours here, so even a move to the next
    // record answers nrNotFound.
    if (index < 0) {
        request.Result = nrNotFound;
        return;
    }
    // In a set of 3, 5, 9, moving next from 5 goes from index 1 to 2 and gives 9; from 9 the
    // target 3 equals the count and gives nrEOF. Modes other than next and prior keep the target
    // on the record itself.
    int32_t target = index;
    if (request.Mode == grmNext) {
        target = index + 1;
        if (target >= Records.Count) {
            request.Result = nrEOF;
            return;
        }
    } else if (request.Mode == grmPrior) {
        target = index - 1;
        if (target < 0) {
            request.Result = nrBOF;
            return;
        }
    }
    request.RecordID = Records.Items[static_cast<size_t>(target)];
    request.Result = nrRecordRead;
    lastServed_ = target;
}

}  // namespace ruv
