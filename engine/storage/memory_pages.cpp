// Memory and temporary page stores.
#include "engine/storage/memory_pages.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <cstring>

namespace ruv {

// ----------------------------------------------------- TRUVMemoryPageManager

TRUVMemoryPageManager::TRUVMemoryPageManager()
{
    PageSize = uint16_t(DefaultMemoryPageSize);
    DataOffset = 0;
    DataSize = PageSize;
    Exclusive = true;  // nothing outside this process can change the store
}

TRUVMemoryPageManager::~TRUVMemoryPageManager()
{
    // Pages borrow the blocks: free them before the blocks go.
    FreeAllPages();
    FreeBlocks();
}

// Runs from the destructor and at the start of a load. A throw from one block is swallowed so that
// the loop still reaches the blocks after it and no exception leaves the destructor, which would
// end the process.
void TRUVMemoryPageManager::FreeBlocks()
{
    for (uint8_t*& block : blocks_) {
        try {
            MemoryManager.FreeAndNillMem(block);
        } catch (const ERUVException&) {
            // Released either way; nothing can be reported from here.
        }
    }
    blocks_.clear();
}

void TRUVMemoryPageManager::CheckCanDestroy()
{
    if (PageCount > 0)
        throw ERUVException(20023, "Index pages are not released");
    TRUVPageManager::CheckCanDestroy();
}

bool TRUVMemoryPageManager::IsPageAllocated(int32_t pageNo) const
{
    // A page marked used by a damaged stream may have no block behind it.
    return pageNo >= 0 && pageNo < usedPages_.BitCount() && pageNo < int32_t(blocks_.size()) &&
           usedPages_.GetBit(pageNo);
}

// Takes the lowest clear bit, or grows the slots by growBy_ when no bit is clear. In a new store
// the first call makes 50 slots and gives page 0; the 51st finds all 50 used, takes maxPageNo_ + 1
// = 50 and grows to 100 slots.
void TRUVMemoryPageManager::AllocatePage(TRUVPage& page)
{
    int32_t pageNo = 0;
    if (!usedPages_.FindFirst(false, pageNo)) {
        pageNo = slotCount_ > 0 ? maxPageNo_ + 1 : 0;
        if (pageNo >= slotCount_) {
            slotCount_ += growBy_;
            usedPages_.SetBitCount(slotCount_);
        }
    }
    ++PageCount;
    if (pageNo < PageCount - 1 && usedPages_.GetBit(pageNo))
        throw ERUVException(20037, "Not released page is allocated");
    usedPages_.SetBit(pageNo, true);
    // Blocks are added in batches, and at least as far as pageNo. The vector holds pointers, so
    // its growth moves no page bytes and the pages that already borrow a block stay valid.
    if (pageNo >= int32_t(blocks_.size())) {
        const size_t newLength = std::max(blocks_.size() + size_t(growBy_), size_t(pageNo) + 1);
        while (blocks_.size() < newLength)
            blocks_.push_back(static_cast<uint8_t*>(MemoryManager.AllocMem(PageSize)));
    }
    maxPageNo_ = std::max(maxPageNo_, pageNo);
    page.PageNo = pageNo;
    // The page is about to borrow a store block; a buffer of its own has to be freed first, or its
    // only pointer would be overwritten.
    if (page.OwnsBuffer && page.Buffer != nullptr)
        MemoryManager.FreeAndNillMem(page.Buffer);
    page.OwnsBuffer = false;
    page.Buffer = blocks_[size_t(pageNo)];
}

// Only the mark and the count change: the block stays in blocks_ for the next page given this
// number. pageNo must be an allocated page, since the count goes down without a check.
void TRUVMemoryPageManager::FreePage(int32_t pageNo)
{
    --PageCount;
    usedPages_.SetBit(pageNo, false);
}

// Copies nothing: the page is pointed at the store's own block, so whatever is written through it
// afterwards is in the store at once.
void TRUVMemoryPageManager::ReadPage(TRUVPage& page)
{
    if (!IsPageAllocated(page.PageNo))
        throw ERUVException(10392, "Not released page is allocated");
    if (page.OwnsBuffer && page.Buffer != nullptr)
        MemoryManager.FreeAndNillMem(page.Buffer);
    page.OwnsBuffer = false;
    page.Buffer = blocks_[size_t(page.PageNo)];
}

void TRUVMemoryPageManager::WritePage(TRUVPage& page)
{
    if (!IsPageAllocated(page.PageNo))
        throw ERUVException(10393, "Not released page is allocated");
    // A borrowed buffer is the block itself and needs no copy; only a page that brought its own
    // buffer has bytes to move.
    if (page.OwnsBuffer && page.Buffer != nullptr)
        std::memcpy(blocks_[size_t(page.PageNo)], page.Buffer, PageSize);
}

// LoadFromStream reads the fields back in exactly this order, so a change here needs the same
// change there.
void TRUVMemoryPageManager::SaveToStream(TRUVStream& stream)
{
    std::lock_guard guard(lock_);
    WriteInt32ToStream(stream, slotCount_, 10362);
    WriteInt32ToStream(stream, maxPageNo_, 10363);
    WriteInt32ToStream(stream, growBy_, 10364);
    WriteUInt16ToStream(stream, PageSize, 10365);
    WriteUInt16ToStream(stream, DataOffset, 10366);
    WriteInt32ToStream(stream, PageCount, 10367);
    usedPages_.SaveToStream(stream);
    for (int32_t slot = 0; slot < slotCount_; ++slot) {
        if (slot < int32_t(blocks_.size())) {
            WriteBufferToStream(blocks_[size_t(slot)], PageSize, stream, 10368);
        } else {
            // The loader expects slotCount_ whole pages, so a slot without a block still has to
            // fill its place in the image.
            TRUVScopedBlock zero(PageSize, true);
            WriteBufferToStream(zero.Data(), PageSize, stream, 10368);
        }
    }
}

void TRUVMemoryPageManager::LoadFromStream(TRUVStream& stream)
{
    std::lock_guard guard(lock_);
    FreeAllPages();
    FreeBlocks();
    slotCount_ = ReadInt32FromStream(stream, 10369);
    maxPageNo_ = ReadInt32FromStream(stream, 10370);
    growBy_ = ReadInt32FromStream(stream, 10371);
    PageSize = ReadUInt16FromStream(stream, 10372);
    DataOffset = ReadUInt16FromStream(stream, 10373);
    // Not part of the image, so it is worked out again from the two values just read.
    DataSize = uint16_t(PageSize - DataOffset);
    PageCount = ReadInt32FromStream(stream, 10374);
    usedPages_.LoadFromStream(stream);
    // Every slot brings a page of PageSize bytes; slots of empty pages
    // cannot be.
    const bool impossible = slotCount_ < 0 || (slotCount_ > 0 && PageSize == 0);
    // The size is multiplied in 64 bits, as a large slot count would overflow 32, and is checked
    // before a block is allocated. 100 slots of 4096 bytes need 409,600 bytes; -1 stands for a
    // count or page size that cannot be.
    RequireStreamBytes(stream, impossible ? -1 : int64_t(slotCount_) * PageSize, 10375);
    blocks_.reserve(size_t(std::max(slotCount_, 0)));
    // Every block is in blocks_ before the first page is read, so a read that fails half way
    // leaves them all where FreeBlocks finds them.
    for (int32_t slot = 0; slot < slotCount_; ++slot)
        blocks_.push_back(static_cast<uint8_t*>(MemoryManager.AllocMem(PageSize)));
    for (int32_t slot = 0; slot < slotCount_; ++slot)
        ReadBufferFromStream(blocks_[size_t(slot)], PageSize, stream, 10375);
}

// -------------------------------------------------- TRUVTemporaryPageManager

TRUVTemporaryPageManager::TRUVTemporaryPageManager(int32_t memoryPageLimit)
    : memoryStore_(std::make_unique<TRUVMemoryPageManager>())
{
    PageSize = uint16_t(DefaultTemporaryPageSize);
    DataOffset = 0;
    DataSize = PageSize;
    Exclusive = true;
    // A limit of 0 is kept as given and means no memory pages at all. As an example of the
    // default, 400 MiB available and pages of 4096 bytes give 41,943,040 / 4096 = 10,240 pages.
    memoryPageLimit_ =
        memoryPageLimit >= 0 ? memoryPageLimit : (MemoryManager.GetAvailableMemory() / 10) / int32_t(PageSize);
}

TRUVTemporaryPageManager::~TRUVTemporaryPageManager()
{
    // Cached pages may borrow blocks of the inner store.
    FreeAllPages();
}

void TRUVTemporaryPageManager::CheckCanDestroy()
{
    if (PageCount > 0)
        throw ERUVException(20036, "Index pages are not released");
    TRUVPageManager::CheckCanDestroy();
}

// Makes the file at its first use, so a store that stays within its memory limit never has one.
// Code that only wants to know whether there is a file has to test tempFile_ instead.
TRUVFileStream& TRUVTemporaryPageManager::File()
{
    if (!tempFile_) {
        std::string name;
        const int fd = CreateUnlinkedTemporaryFile(name);
        tempFile_ = std::make_unique<TRUVFileStream>(fd, name);
    }
    return *tempFile_;
}

// The range is tested before the bit is read. The caller passes the error code, which tells a
// failed read (10396) from a failed write (10397).
void TRUVTemporaryPageManager::RequireAllocated(int32_t pageNo, int32_t errorCode) const
{
    if (pageNo < 0 || pageNo >= usedPages_.BitCount() || !usedPages_.GetBit(pageNo))
        throw ERUVException(errorCode, "Not released page is allocated");
}

void TRUVTemporaryPageManager::AllocatePage(TRUVPage& page)
{
    int32_t pageNo = 0;
    const bool reuse = usedPages_.FindFirst(false, pageNo);
    // Both stores mark the pages below the limit alike, so the lowest free number here is also the
    // one the inner store picks. With a limit of 3 and page 1 freed, both arrive at 1. Were the
    // marks to drift apart, the inner store would return some other number.
    if (reuse && pageNo < memoryPageLimit_) {
        memoryStore_->AllocatePage(page);
        pageNo = page.PageNo;
    } else if (!reuse && slotCount_ < memoryPageLimit_) {
        memoryStore_->AllocatePage(page);
        pageNo = page.PageNo;
    } else {
        if (!reuse)
            pageNo = slotCount_;
        // A file page is built in a buffer of its own, and its bytes reach the file only through
        // WritePage. A buffer kept from earlier use is cleared so that old bytes do not show up in
        // the new page.
        page.PageNo = pageNo;
        if (page.Buffer == nullptr || !page.OwnsBuffer)
            page.AllocBuffer();
        else
            std::memset(page.Buffer, 0, PageSize);
    }
    // Slots grow one at a time here, so slotCount_ is the highest number ever given plus one. The
    // file is sized for all slots because a page lies at PageSize * pageNo: with a limit of 3,
    // page 3 makes it four pages long and the places of pages 0 to 2 go unused.
    if (pageNo >= slotCount_) {
        slotCount_ = pageNo + 1;
        usedPages_.SetBitCount(slotCount_);
        if (pageNo >= memoryPageLimit_)
            File().SetSize(int64_t(PageSize) * slotCount_);
    }
    usedPages_.SetBit(pageNo, true);
    ++PageCount;
}

// The inner store must hear of a freed memory page to keep its marks in step with these. A file
// page only loses its mark; the file keeps its length.
void TRUVTemporaryPageManager::FreePage(int32_t pageNo)
{
    --PageCount;
    usedPages_.SetBit(pageNo, false);
    if (pageNo < memoryPageLimit_)
        memoryStore_->FreePage(pageNo);
}

void TRUVTemporaryPageManager::ReadPage(TRUVPage& page)
{
    RequireAllocated(page.PageNo, 10396);
    if (page.PageNo < memoryPageLimit_) {
        memoryStore_->ReadPage(page);
        return;
    }
    // A borrowed buffer belongs to a block of the memory store; reading into it would overwrite
    // another page, so the page gets its own first.
    if (page.Buffer == nullptr || !page.OwnsBuffer) {
        page.Buffer = static_cast<uint8_t*>(MemoryManager.AllocMem(PageSize));
        page.OwnsBuffer = true;
    }
    TRUVFileStream& file = File();
    file.SetPosition(int64_t(PageSize) * page.PageNo);
    ReadBufferFromStream(page.Buffer, PageSize, file, 10396);
}

void TRUVTemporaryPageManager::WritePage(TRUVPage& page)
{
    RequireAllocated(page.PageNo, 10397);
    if (page.PageNo < memoryPageLimit_) {
        memoryStore_->WritePage(page);
        return;
    }
    TRUVFileStream& file = File();
    file.SetPosition(int64_t(PageSize) * page.PageNo);
    WriteBufferToStream(page.Buffer, PageSize, file, 10397);
}

void TRUVTemporaryPageManager::SaveToStream(TRUVStream& stream)
{
    std::lock_guard guard(lock_);
    memoryStore_->SaveToStream(stream);
    usedPages_.SaveToStream(stream);
    WriteInt32ToStream(stream, slotCount_, 11196);
    WriteInt32ToStream(stream, memoryPageLimit_, 11197);
    WriteUInt16ToStream(stream, PageSize, 11198);
    WriteUInt16ToStream(stream, DataOffset, 11199);
    WriteInt32ToStream(stream, PageCount, 11200);
    // Asks tempFile_ rather than File(), so that saving does not create a file; a size of 0 tells
    // the loader that no file bytes follow.
    const int64_t fileSize = tempFile_ ? tempFile_->GetSize() : 0;
    WriteInt64ToStream(stream, fileSize, 11201);
    if (fileSize > 0)
        tempFile_->SaveToStream(stream);
}

void TRUVTemporaryPageManager::LoadFromStream(TRUVStream& stream)
{
    std::lock_guard guard(lock_);
    // Cached pages may borrow blocks that the inner store frees at the start of its own load, so
    // they have to go first.
    FreeAllPages();
    memoryStore_->LoadFromStream(stream);
    usedPages_.LoadFromStream(stream);
    slotCount_ = ReadInt32FromStream(stream, 11202);
    memoryPageLimit_ = ReadInt32FromStream(stream, 11203);
    PageSize = ReadUInt16FromStream(stream, 11204);
    DataOffset = ReadUInt16FromStream(stream, 11205);
    DataSize = uint16_t(PageSize - DataOffset);
    PageCount = ReadInt32FromStream(stream, 11206);
    const int64_t fileSize = ReadInt64FromStream(stream, 11207);
    RequireStreamBytes(stream, std::max<int64_t>(fileSize, 0), 11207);
    if (fileSize > 0) {
        TRUVFileStream& file = File();
        file.CopyFromStream(stream, fileSize, stream.GetPosition());
        // Moves past the file bytes, so the stream ends up just behind the image.
        stream.Seek(fileSize, soFromCurrent);
    }
}

}  // namespace ruv
