// The spill file of a session's changed pages: slots of one page each,
// written and read with vectored transfers.
#include "engine/storage/page_spill.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

namespace ruv {

namespace {

// Pages of one vectored transfer.
constexpr size_t MaxPagesPerTransfer = std::min<size_t>(IOV_MAX, 256);

// Moves the whole span of iov (count entries of pageSize bytes) at offset,
// resuming after short transfers; false on an error or an early end.
template <typename Transfer>
bool TransferAll(Transfer transfer, iovec* iov, int count, int64_t offset)
{
    // A short transfer drops the finished entries and trims the next one in place, so the caller's
    // iov is used up. With three entries of 4096 bytes and 6000 done, the first goes, left is
    // 1904, and the second resumes 1904 bytes in with 2192 to go.
    while (count > 0) {
        const ssize_t done = transfer(iov, count, offset);
        if (done < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: a read past the end of the file returns it, and retrying
        // would loop forever.
        if (done <= 0)
            return false;
        offset += done;
        size_t left = size_t(done);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

}  // namespace

TRUVPageSpillFile::~TRUVPageSpillFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TRUVPageSpillFile::Open()
{
    if (fd_ >= 0)
        return;
    std::string name;
    fd_ = CreateUnlinkedTemporaryFile(name);
}

void TRUVPageSpillFile::Write(std::vector<std::pair<int64_t, const uint8_t*>>& pages)
{
    if (pages.empty())
        return;
    Open();
    // Runs are found by comparing neighbours, so the slots must ascend; the caller's vector is
    // left reordered.
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    iovec iov[MaxPagesPerTransfer];
    for (size_t first = 0; first < pages.size();) {
        size_t end = first + 1;
        // Slots 3, 4, 5, 9 go out as two transfers, 3 to 5 and then 9.
        while (end < pages.size() && end - first < MaxPagesPerTransfer && pages[end].first == pages[end - 1].first + 1)
            ++end;
        for (size_t i = first; i < end; ++i)
            iov[i - first] = {const_cast<uint8_t*>(pages[i].second), size_t(pageSize_)};
        const auto write = [this](const iovec* v, int n, int64_t at) { return ::pwritev(fd_, v, n, at); };
        if (!TransferAll(write, iov, int(end - first), pages[first].first * pageSize_))
            throw ERUVException::Fmt(10397, "Cannot write %d changed pages to the spill file",
                                     int(end - first));
        first = end;
    }
}

void TRUVPageSpillFile::Read(int64_t firstSlot, uint8_t* const* buffers, int32_t count)
{
    // This covers only slots handed out since the last Clear; one beyond the bytes written so far
    // fails in the transfer below, with the same error.
    if (fd_ < 0 || firstSlot < 0 || firstSlot + count > slotCount_)
        throw ERUVException::Fmt(10396, "Changed page %lld is not in the spill file", (long long)firstSlot);
    iovec iov[MaxPagesPerTransfer];
    for (int32_t first = 0; first < count;) {
        const int32_t n = std::min<int32_t>(count - first, int32_t(MaxPagesPerTransfer));
        for (int32_t i = 0; i < n; ++i)
            iov[i] = {buffers[first + i], size_t(pageSize_)};
        const auto read = [this](const iovec* v, int k, int64_t at) { return ::preadv(fd_, v, k, at); };
        if (!TransferAll(read, iov, n, (firstSlot + first) * pageSize_))
            throw ERUVException::Fmt(10396, "Cannot read changed page %lld back from the spill file",
                                     (long long)(firstSlot + first));
        first += n;
    }
}

int32_t TRUVPageSpillFile::NewSlot()
{
    // Slots are counted in 64 bits but returned in 32, so the last one given is INT32_MAX - 1.
    if (slotCount_ >= INT32_MAX)
        throw ERUVException(10397, "The spill file has no slot left");
    return int32_t(slotCount_++);
}

void TRUVPageSpillFile::Clear() noexcept
{
    // The descriptor stays open, so the next Write reuses the same file from slot 0.
    slotCount_ = 0;
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
        // The space comes back when the file closes; the slots start anew either way.
    }
}

// ------------------------------------------------------ spilled page table

TRUVSpilledPage& TRUVSpilledPageTable::Get(int32_t pageNo)
{
    // Growing comes before the lookup because PlaceOf needs a table with an empty place to stop
    // at. With 64 places the call made at 32 entries doubles it, even for a page already present.
    // Growth moves the entries, so references from earlier calls become invalid.
    if ((count_ + 1) * 2 > places_.size())
        Grow();
    TRUVSpilledPage& place = places_[PlaceOf(pageNo)];
    if (place.PageNo != pageNo) {
        place = TRUVSpilledPage{};
        place.PageNo = pageNo;
        ++count_;
    }
    return place;
}

void TRUVSpilledPageTable::Grow()
{
    std::vector<TRUVSpilledPage> old = std::move(places_);
    places_.assign(old.empty() ? 64 : old.size() * 2, TRUVSpilledPage{});
    // PlaceOf keeps the top bits of a 32-bit product: 64 places give a shift of 26 and a start of
    // 0 to 63. It must be set before the entries are placed again, and the size must stay a power
    // of two.
    shift_ = 32 - std::countr_zero(places_.size());
    for (const TRUVSpilledPage& entry : old)
        if (entry.PageNo >= 0)
            places_[PlaceOf(entry.PageNo)] = entry;
}

void TRUVSpilledPageTable::Clear()
{
    // Find checks count_ before it touches places_, and the next Get grows the empty table to 64
    // places.
    places_.clear();
    places_.shrink_to_fit();
    count_ = 0;
    shift_ = 32;
}

}  // namespace ruv
