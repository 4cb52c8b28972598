// Cached and locked internal files.
#include "engine/storage/internal_files.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/storage/database_file.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/held_page.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_set>
#include <vector>

namespace ruv {

namespace {

// Stores byte streams as chains of pages in two ways. The cached class loads the whole content
// into one buffer through the page manager under a session number, and a write lays the buffer
// back over the chain page by page. The locked class keeps only the list of page numbers and turns
// each content position into a file offset for direct reads, writes and byte locks. Both put the
// 12-byte header written here at the start of the first page's data, so content begins 12 bytes
// in. CreateFile or OpenFile must come first, since they set the first page number that the
// RequireOpen checks test.
void WriteFileHeader(uint8_t* data, int32_t size)
{
    std::memcpy(data, "ACSF", 4);
    StoreInt32LE(data + 4, size);
    data[8] = 0;
    data[9] = data[10] = data[11] = 0;
}

}  // namespace

// --------------------------------------------------------- TRUVInternalDBFile

TRUVInternalDBFile::TRUVInternalDBFile(TRUVPageManager* pageManager, TRUVPageStaleTest staleTest,
                                       uint16_t pageType)
    : pageManager_(pageManager), staleTest_(std::move(staleTest)), pageType_(pageType)
{
}

// Content placed in the buffer but not yet passed to WriteFile is lost here; the destructor only
// frees memory.
TRUVInternalDBFile::~TRUVInternalDBFile()
{
    try {
        FreeData();
    } catch (const ERUVException&) {
        // Released either way; nothing can be reported from a destructor.
    }
}

// A first page number of -1 marks a closed object: it is the initial value, and DeleteFile puts it
// back.
void TRUVInternalDBFile::RequireOpen(const char* operation) const
{
    if (firstPageNo_ == -1)
        throw ERUVException::Fmt(30389, "Cannot perform this operation (%s) on closed internal file", operation);
}

// Runs on many paths and again from the destructor, often with no buffer held, so it must always
// leave data_ ready for another call.
void TRUVInternalDBFile::FreeData()
{
    MemoryManager.FreeAndNillMem(data_);
}

// Needs firstPageNo_ to be set already, because that number becomes the only entry of pages_.
// loaded_ is left alone; the callers that change what the object stands for set it themselves.
void TRUVInternalDBFile::Reset()
{
    pages_.SetSize(0);
    pages_.Append(firstPageNo_);
    FreeData();
    size_ = 0;
}

void TRUVInternalDBFile::CreateFile(int32_t sessionID, int32_t ownerID)
{
    HeldPage page(pageManager_, pageManager_->AddPage(sessionID));
    // The number is taken while the page is still held, and before Reset, which copies it into
    // pages_.
    firstPageNo_ = page->PageNo;
    SetPageTypeOf(page->GetHeader(), int16_t(pageType_));
    SetOwnerIDOf(page->GetHeader(), ownerID);
    WriteFileHeader(page->GetData(), 0);
    page.Release();
    Reset();
}

void TRUVInternalDBFile::OpenFile(int32_t firstPageNo, bool cacheContent)
{
    // Page 3 is accepted here, while the locked class demands a number above 3.
    if (firstPageNo < 3)
        throw ERUVException::Fmt(10698, "Error - cannot open internal file, type = %d, pageNo = %d", int(pageType_),
                                 int(firstPageNo));
    firstPageNo_ = firstPageNo;
    Reset();
    cacheContent_ = cacheContent;
    loaded_ = false;
}

// Old content is not carried over. A size of 0 leaves no buffer, and WriteFile then takes its
// EmptyFile branch. pages_ stays as it was, so the next write can reuse the pages of the present
// chain.
void TRUVInternalDBFile::SetSize(int32_t newSize)
{
    FreeData();
    size_ = newSize;
    if (newSize > 0)
        data_ = static_cast<uint8_t*>(MemoryManager.GetMem(newSize));
}

// Walks the stored links from the first page, copying each data area into one buffer sized from
// the file header. Only the pages that hold content enter pages_, because the walk stops once
// size_ bytes are read, even if the last page links further.
void TRUVInternalDBFile::ReadFile(int32_t sessionID)
{
    RequireOpen("ReadFile");
    // A cached file is read once. Later calls keep the buffer as it stands until OpenFile or
    // DeleteFile clears loaded_; without caching, each call walks the chain again.
    if (cacheContent_ && loaded_)
        return;
    pages_.SetSize(0);
    FreeData();
    size_ = 0;
    // A damaged chain must neither loop nor make us allocate more than the
    // store holds: the size is checked against the store's pages before the
    // buffer is taken, and a page met twice ends the walk.
    const int64_t pageCount = pageManager_->PageNumberLimit();
    std::unordered_set<int32_t> visited;
    int32_t pageNo = firstPageNo_;
    int32_t read = 0;
    bool first = true;
    // The size comes in by value because size_ is zeroed before the message is built. Clearing
    // everything first means a failed read leaves no partial content behind.
    const auto fail = [&](int32_t found) {
        FreeData();
        size_ = 0;
        pages_.SetSize(0);
        return ERUVException::Fmt(10663, "Cannot read file. Size = %d, BytesRead = %d", int(found), int(read));
    };
    while (pageNo != -1) {
        if (pageNo < 0 || pageNo >= pageCount || !visited.insert(pageNo).second)
            throw fail(size_);
        HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
        pages_.Append(pageNo);
        const int32_t dataSize = page->GetDataSize();
        int32_t offset = 0;
        if (first) {
            size_ = LoadInt32LE(page->GetData() + 4);
            // An empty file leaves the loop with read at 0, which equals size_ and passes the
            // check below. A negative size differs from read there and raises 10663.
            if (size_ < 1)
                break;
            // Rounds up in 64 bits, so a size near the int32 limit cannot overflow. With 4056 data
            // bytes per page, size 4044 gives 8111 / 4056 = 1 page, and 4045 gives 8112 / 4056 =
            // 2.
            const int64_t needed = (int64_t(size_) + InternalFileHeaderSize + dataSize - 1) / dataSize;
            if (needed > pageCount)
                throw fail(size_);
            data_ = static_cast<uint8_t*>(MemoryManager.GetMem(size_));
            offset = InternalFileHeaderSize;
            first = false;
        }
        // The first page offers 12 bytes less than the others, and the last page is used only as
        // far as the content reaches. Size 10000 on 4056-byte data areas is read as 4044, 4056 and
        // 1900 bytes.
        const int32_t count = std::min(dataSize - offset, size_ - read);
        std::memcpy(data_ + read, page->GetData() + offset, size_t(count));
        read += count;
        pageNo = GetNextPageNoOf(page->GetHeader());
        if (read == size_)
            break;
    }
    // Reached with too few bytes when the chain ends in -1 before the content is complete.
    if (read != size_)
        throw fail(size_);
    loaded_ = true;
}

// Reuses the pages listed in pages_ in order, adds new ones when the list runs out, and removes
// listed pages left over. The stored links are not followed; each one is written afresh from the
// page that actually comes next.
int32_t TRUVInternalDBFile::WriteFile(int32_t sessionID)
{
    RequireOpen("WriteFile");
    if (size_ == 0)
        return EmptyFile(sessionID);
    // A DataSize of 0 in the manager means it gives no figure of its own, so the size is worked
    // out from the page size and the data offset.
    const int32_t dataSize = pageManager_->DataSize != 0 ? pageManager_->DataSize
                                                         : int32_t(pageManager_->PageSize) - pageManager_->DataOffset;
    const int64_t total = int64_t(size_) + InternalFileHeaderSize;
    const int32_t needed = int32_t((total + dataSize - 1) / dataSize);
    std::vector<int32_t> chain;
    int32_t written = 0;
    // From here on, current is the one page this function must release, on the normal path as well
    // as in the catch block.
    TRUVPage* current = pageManager_->GetPage(sessionID, pages_.Items[0], staleTest_);
    try {
        for (int32_t k = 0; k < needed; ++k) {
            current->Dirty = true;
            chain.push_back(current->PageNo);
            uint8_t* area = current->GetData();
            int32_t offset = 0;
            if (k == 0) {
                WriteFileHeader(area, size_);
                offset = InternalFileHeaderSize;
            }
            const int32_t count = std::min(dataSize - offset, size_ - written);
            std::memcpy(area + offset, data_ + written, size_t(count));
            written += count;
            if (k == needed - 1) {
                // Ends the chain at the last page needed. A reused page may still carry a link to
                // a page that is removed below.
                SetNextPageNoOf(current->GetHeader(), -1);
                break;
            }
            // The next page is fetched or added while the current one is still held, because its
            // number has to go into the current page's header.
            TRUVPage* next = nullptr;
            if (k + 1 < pages_.Count) {
                next = pageManager_->GetPage(sessionID, pages_.Items[size_t(k + 1)], staleTest_);
            } else {
                next = pageManager_->AddPage(sessionID);
                if (next == nullptr)
                    throw ERUVException(10666, "Nil pointer occured");
                SetPageTypeOf(next->GetHeader(), int16_t(pageType_));
            }
            SetNextPageNoOf(current->GetHeader(), next->PageNo);
            // current moves on before the old page is released, so if the release throws, the
            // catch block releases the new page and not the old one a second time.
            TRUVPage* done = current;
            current = next;
            pageManager_->ReleasePage(done);
        }
    } catch (...) {
        pageManager_->ReleasePage(current);
        throw;
    }
    pageManager_->ReleasePage(current);
    // Surplus pages go back only after the shortened chain has been written. The first page is
    // kept in every case, as its number is how the file is found again.
    for (int32_t k = needed; k < pages_.Count; ++k)
        if (k > 0)
            pageManager_->RemovePage(sessionID, pages_.Items[size_t(k)]);
    if (written != size_)
        throw ERUVException::Fmt(10664, "Cannot write file. Size = %d, BytesWrite = %d", int(size_), int(written));
    // The page list follows the chain as written, so a cached file written
    // again without a fresh read works from the right pages.
    pages_.SetSize(0);
    for (int32_t pageNo : chain)
        pages_.Append(pageNo);
    return size_;
}

// Finds the pages to remove by following the stored links, not pages_, which Reset has just cut
// down to the first page.
int32_t TRUVInternalDBFile::EmptyFile(int32_t sessionID)
{
    RequireOpen("EmptyFile");
    Reset();
    int32_t pageNo = firstPageNo_;
    bool first = true;
    while (pageNo != -1) {
        HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
        // The link must be read before the first page's link is overwritten with -1; otherwise the
        // walk would stop there and the rest of the chain would never be given back.
        pageNo = GetNextPageNoOf(page->GetHeader());
        if (first) {
            page->Dirty = true;
            SetNextPageNoOf(page->GetHeader(), -1);
            WriteFileHeader(page->GetData(), 0);
            SetPageTypeOf(page->GetHeader(), int16_t(pageType_));
            first = false;
        } else {
            pageManager_->RemovePage(sessionID, page->PageNo);
        }
    }
    // The empty content is now known, so a caching object need not read it back.
    loaded_ = true;
    return -1;
}

// Works from the page number passed in and not from the object's own, so it can delete a file this
// object never opened. The object ends up closed whichever file was deleted.
void TRUVInternalDBFile::DeleteFile(int32_t sessionID, int32_t firstPageNo)
{
    int32_t pageNo = firstPageNo;
    while (pageNo != -1) {
        HeldPage page(pageManager_, pageManager_->GetPage(sessionID, pageNo, staleTest_));
        // Taken before the removal, while the page's header can still be relied on for the link.
        pageNo = GetNextPageNoOf(page->GetHeader());
        pageManager_->RemovePage(sessionID, page->PageNo);
    }
    firstPageNo_ = -1;
    FreeData();
    size_ = 0;
    pages_.SetSize(0);
    loaded_ = false;
}

// --------------------------------------------------- TRUVInternalLockedDBFile

TRUVInternalLockedDBFile::TRUVInternalLockedDBFile(TRUVDiskPageManager* pageManager, uint16_t pageType)
    : pageManager_(pageManager), pageType_(pageType)
{
}

int32_t TRUVInternalLockedDBFile::DataSize() const
{
    return int32_t(pageManager_->PageSize) - PageHeaderSize;
}

// With 4056 data bytes per page, position 4043 gives 4055 / 4056 = page 0, offset 4055, the last
// byte there. Position 4044 gives 4056 / 4056 = page 1, offset 0.
int32_t TRUVInternalLockedDBFile::PageIndex(int64_t position) const
{
    return int32_t((position + InternalFileHeaderSize) / DataSize());
}

int32_t TRUVInternalLockedDBFile::OffsetInPage(int64_t position) const
{
    return int32_t((position + InternalFileHeaderSize) % DataSize());
}

void TRUVInternalLockedDBFile::RequireOpen(const char* operation) const
{
    if (firstPageNo_ == -1)
        throw ERUVException::Fmt(10642, "Cannot perform this operation (%s) on closed internal file", operation);
}

// Builds each page in one scratch block and writes it directly. Size 0 still yields one page,
// because the file header needs room: (0 + 12 + 4055) / 4056 = 1.
int32_t TRUVInternalLockedDBFile::CreateFile(int32_t size, int32_t ownerID)
{
    const int32_t dataSize = DataSize();
    const int32_t count = int32_t((int64_t(size) + InternalFileHeaderSize + dataSize - 1) / dataSize);
    pages_.SetSize(count);
    TRUVScopedBlock image(pageManager_->PageSize);
    int32_t pageNo = pageManager_->AllocatePageNo();
    firstPageNo_ = pageNo;
    for (int32_t k = 0; k < count; ++k) {
        pages_.Items[size_t(k)] = pageNo;
        // The following page's number is allocated before this page is written, since the header
        // carries the link. Numbers are drawn one at a time, so the chain need not lie in
        // consecutive pages.
        const int32_t next = k < count - 1 ? pageManager_->AllocatePageNo() : -1;
        // In an encrypted database the unwritten content is filled with random bytes instead of a
        // run of zeros. The page header part is cleared right after in both cases.
        if (pageManager_->IsEncrypted())
            FillRandomBuffer(image.Data(), pageManager_->PageSize);
        else
            std::memset(image.Data(), 0, pageManager_->PageSize);
        uint8_t* header = image.Data();
        std::memset(header, 0, PageHeaderSize);
        std::memcpy(header, "ACSP", 4);
        SetPageTypeOf(header, int16_t(pageType_));
        SetOwnerIDOf(header, ownerID);
        SetNextPageNoOf(header, next);
        // The last argument counts from the start of the data area, so minus PageHeaderSize
        // reaches the page header and 0 the content.
        pageManager_->WritePagePart(header, pageNo, PageHeaderSize, -PageHeaderSize);
        uint8_t* data = image.Data() + PageHeaderSize;
        if (k == 0)
            WriteFileHeader(data, size);
        pageManager_->WritePagePart(data, pageNo, dataSize, 0);
        // The file header goes out a second time as a 12-byte part of its own, because OpenFile
        // reads exactly those 12 bytes and an encrypted range must be read with the count it was
        // written with.
        if (k == 0)
            pageManager_->WritePagePart(data, pageNo, InternalFileHeaderSize, 0);
        pageNo = next;
    }
    image.Free();
    fileSize_ = size;
    return size;
}

// Collects the page numbers that all later position arithmetic depends on. The content itself is
// not read.
void TRUVInternalLockedDBFile::OpenFile(int32_t firstPageNo)
{
    if (firstPageNo <= 3)
        throw ERUVException::Fmt(10697, "Error - cannot open internal file, type = %d, pageNo = %d", int(pageType_),
                                 int(firstPageNo));
    fileSize_ = 0;
    pages_.SetSize(0);
    int32_t pageNo = firstPageNo;
    int32_t index = 0;
    // One page is expected at first, just enough to read the file header; the size found there
    // then sets the real count.
    int32_t expected = 1;
    const int32_t pageCount = pageManager_->PageNumberLimit();
    std::unordered_set<int32_t> visited;
    while (pageNo != -1 && index < expected) {
        if (pageNo < 0 || pageNo >= pageCount || !visited.insert(pageNo).second)
            throw ERUVException::Fmt(10663, "Cannot read file. Size = %d, BytesRead = %d", int(fileSize_),
                                     int(int64_t(index) * DataSize()));
        // Another user holds the file lock while it rewrites the file; wait
        // for it by the database's retry rule, not without limit.
        if (!RetryUntil(pageManager_->LockParams, [&] { return !pageManager_->IsPageByteLocked(pageNo, 0); }))
            throw ERUVException::Fmt(10697, "Error - cannot open internal file, type = %d, pageNo = %d",
                                     int(pageType_), int(pageNo));
        uint8_t header[PageHeaderSize];
        pageManager_->ReadPagePart(header, pageNo, PageHeaderSize, -PageHeaderSize);
        const int16_t type = GetPageTypeOf(header);
        if (type != int16_t(pageType_))
            throw ERUVException::Fmt(10643, "Error - invalid page type = %d instead of %d, pageNo = %d", int(type),
                                     int(pageType_), int(pageNo));
        if (index == 0) {
            uint8_t fileHeader[InternalFileHeaderSize];
            pageManager_->ReadPagePart(fileHeader, pageNo, InternalFileHeaderSize, 0);
            if (std::memcmp(fileHeader, "ACSF", 4) != 0)
                throw ERUVException::Fmt(10644, "Invalid signature = %s. Should be %s",
                                         std::string(reinterpret_cast<char*>(fileHeader), 4).c_str(), "ACSF");
            fileSize_ = LoadInt32LE(fileHeader + 4);
            if (fileSize_ <= 0)
                throw ERUVException::Fmt(10645, "Error - invalid file size = %d", int(fileSize_));
            // The size is checked against the pages of the database before pages_ grows, so a
            // damaged size cannot ask for a huge list.
            expected = int32_t((fileSize_ + InternalFileHeaderSize + DataSize() - 1) / DataSize());
            if (expected > pageCount)
                throw ERUVException::Fmt(10663, "Cannot read file. Size = %d, BytesRead = %d", int(fileSize_), 0);
            pages_.SetSize(expected);
        }
        pages_.Items[size_t(index++)] = pageNo;
        pageNo = GetNextPageNoOf(header);
    }
    // A chain that ends early leaves fewer entries than expected, and CheckRange then refuses
    // positions beyond them.
    pages_.SetSize(index);
    // Set last, so a new object whose open fails still counts as closed.
    firstPageNo_ = firstPageNo;
}

void TRUVInternalLockedDBFile::DeleteFile()
{
    RequireOpen("DeleteFile");
    // Uses the list built by CreateFile or OpenFile, so no page has to be read to find the next
    // one.
    for (int32_t k = 0; k < pages_.Count; ++k)
        pageManager_->RemovePage(SystemSessionID, pages_.Items[size_t(k)]);
}

// Tests in turn the page of the first byte, the page of the last byte and the content size, each
// with the caller's own error code. The size test is needed because the last page usually has room
// past the content: with size 8112 on three pages, position 8107 and count 10 lie on an existing
// page but end at 8117, so pastSize is raised. Sums are made in 64 bits, so position plus count
// cannot wrap.
void TRUVInternalLockedDBFile::CheckRange(int32_t position, int32_t count, int32_t firstMissing,
                                          int32_t lastMissing, int32_t pastSize, const char* text) const
{
    auto fail = [&](int32_t code) {
        throw ERUVException::Fmt(code, text, int(position), int(count), int(pages_.Count), int(fileSize_));
    };
    if (position < 0 || PageIndex(position) >= pages_.Count)
        fail(firstMissing);
    if (PageIndex(int64_t(position) + count - 1) >= pages_.Count)
        fail(lastMissing);
    if (int64_t(position) + count > fileSize_)
        fail(pastSize);
}

// Callers check the position first, as the page list is indexed here without a test. Position 4043
// gives byte 40 + 4055 = 4095 of the first 4096-byte page, and 4044 gives byte 40 of the second.
int64_t TRUVInternalLockedDBFile::ByteOffset(int64_t position) const
{
    return pageManager_->GetPageOffset(pages_.Items[size_t(PageIndex(position))]) + PageHeaderSize +
           OffsetInPage(position);
}

namespace {

// CheckRange formats this with position, count, page count and file size, so a text passed to it
// needs four integer fields in that order.
constexpr const char* DirectReadText = "Cannot read from file. Position = %d, Count = %d, PageCount = %d, FSize = %d";

}  // namespace

void TRUVInternalLockedDBFile::DirectReadBuffer(void* buffer, int32_t count, int32_t position)
{
    RequireOpen("DirectReadBuffer");
    CheckRange(position, count, 10647, 10648, 10649, DirectReadText);
    // Held over the whole loop, so the parts of one range are read as a unit with respect to other
    // users of this lock object.
    std::lock_guard guard(pageManager_->LockObject());
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t done = 0; done < count;) {
        // Cuts the range at page ends, since neighbouring content may lie far apart in the file.
        // With 4056-byte data areas, position 3996 and count 100 start at offset 4008 and are
        // split into 48 and 52 bytes.
        const int32_t part = std::min(count - done, DataSize() - OffsetInPage(position + done));
        pageManager_->DatabaseFile.ReadBuffer(out + done, 10650, ByteOffset(position + done), part);
        done += part;
    }
    // Decrypted only once all parts are in, because the range was encrypted as one unit and not
    // page by page.
    if (pageManager_->IsEncrypted())
        pageManager_->Decrypt(out, count);
}

void TRUVInternalLockedDBFile::DirectWriteBuffer(const void* buffer, int32_t count, int32_t position)
{
    RequireOpen("DirectWriteBuffer");
    CheckRange(position, count, 10651, 10652, 10653, DirectReadText);
    std::lock_guard guard(pageManager_->LockObject());
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    // Declared outside the branch so that the encrypted copy lives until the loop below has
    // written it. The caller's buffer is const and keeps its plain bytes.
    std::optional<TRUVScopedBlock> copy;
    if (pageManager_->IsEncrypted() && count > 0) {
        copy.emplace(count);
        std::memcpy(copy->Data(), buffer, size_t(count));
        pageManager_->Encrypt(copy->Data(), count);
        in = copy->Data();
    }
    for (int32_t done = 0; done < count;) {
        const int32_t part = std::min(count - done, DataSize() - OffsetInPage(position + done));
        pageManager_->DatabaseFile.WriteBuffer(in + done, 10654, ByteOffset(position + done), part);
        done += part;
    }
}

// This is the byte OpenFile polls, so while it is held, others opening the file wait and finally
// fail with 10697.
bool TRUVInternalLockedDBFile::LockFile()
{
    RequireOpen("LockFile");
    return pageManager_->LockPageByte(firstPageNo_, 0);
}

bool TRUVInternalLockedDBFile::UnlockFile()
{
    RequireOpen("UnlockFile");
    return pageManager_->UnlockPageByte(firstPageNo_, 0);
}

namespace {

constexpr const char* ByteAccessText =
    "Cannot access byte in the file. Position = %d, Count = %d, PageCount = %d, FSize = %d";

}  // namespace

// Content position 0 lies at byte 40 + 12 = 52 of the first page, so a content lock never falls on
// the byte that LockFile takes.
bool TRUVInternalLockedDBFile::LockByte(int32_t position)
{
    RequireOpen("LockByte");
    if (position < 0 || PageIndex(position) >= pages_.Count || position >= fileSize_)
        throw ERUVException::Fmt(10655, ByteAccessText, int(position), 1, int(pages_.Count), int(fileSize_));
    return pageManager_->DatabaseFile.LockByte(ByteOffset(position), 1);
}

bool TRUVInternalLockedDBFile::UnlockByte(int32_t position)
{
    RequireOpen("UnlockByte");
    if (position < 0 || PageIndex(position) >= pages_.Count)
        throw ERUVException::Fmt(10656, ByteAccessText, int(position), 1, int(pages_.Count), int(fileSize_));
    return pageManager_->DatabaseFile.UnlockByte(ByteOffset(position), 1);
}

bool TRUVInternalLockedDBFile::IsByteLocked(int32_t position)
{
    RequireOpen("IsByteLocked");
    if (position < 0 || PageIndex(position) >= pages_.Count)
        throw ERUVException::Fmt(10657, ByteAccessText, int(position), 1, int(pages_.Count), int(fileSize_));
    return pageManager_->DatabaseFile.IsByteLocked(ByteOffset(position));
}

bool TRUVInternalLockedDBFile::IsRegionLocked(int32_t position, int32_t count)
{
    RequireOpen("IsRegionLocked");
    // CheckRange lets a count of 0 pass, so it has to be refused here.
    if (count < 1)
        throw ERUVException::Fmt(10729, "Invalid item count - ItemCount = %d", int(count));
    CheckRange(position, count, 10658, 10659, 10660, DirectReadText);
    // Asks page by page, because one file region over several chain pages would also cover page
    // headers and unrelated pages. The first locked part ends the search.
    for (int32_t done = 0; done < count;) {
        const int32_t part = std::min(count - done, DataSize() - OffsetInPage(position + done));
        if (pageManager_->DatabaseFile.IsRegionLocked(ByteOffset(position + done), part))
            return true;
        done += part;
    }
    return false;
}

bool TRUVInternalLockedDBFile::IsRegionLockedBesides(int32_t position, int32_t count, int32_t own)
{
    RequireOpen("IsRegionLocked");
    if (count < 1)
        throw ERUVException::Fmt(10729, "Invalid item count - ItemCount = %d", int(count));
    CheckRange(position, count, 10658, 10659, 10660, DirectReadText);
    // Within one page the file bytes are contiguous: one question.
    if (own >= position && own < position + count && PageIndex(position) == PageIndex(position + count - 1))
        return pageManager_->DatabaseFile.IsRegionLockedBesides(ByteOffset(position), count, ByteOffset(own));
    // Otherwise the range is asked about in two pieces, before and after own. Position 4040, count
    // 10 and own 4045 give 4040 to 4044 and 4046 to 4049. If own lies outside the range, one piece
    // covers all of it. Each condition also ensures that its piece has at least one byte, as
    // IsRegionLocked rejects a count of 0.
    return (own > position && IsRegionLocked(position, std::min(own, position + count) - position)) ||
           (own + 1 < position + count && IsRegionLocked(std::max(own + 1, position), position + count - std::max(own + 1, position)));
}

}  // namespace ruv
