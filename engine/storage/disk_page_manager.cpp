// TRUVDiskPageManager: header, addressing, page transfer, change counter,
// signature scan and lock bytes of a database file.
#include "engine/storage/disk_page_manager.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/storage/free_space.h"
#include "engine/storage/page_reclaim.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace ruv {

// ------------------------------------------------------------ file header

TRUVDatabaseHeader TRUVDatabaseHeader::Read(const uint8_t* bytes)
{
    TRUVDatabaseHeader header;
    std::memcpy(header.Signature, bytes, 4);
    header.HeaderSize = LoadUInt16LE(bytes + 4);
    header.Version = LoadDoubleLE(bytes + 6);
    header.PageSize = LoadUInt16LE(bytes + 14);
    header.ExtentPageCount = LoadUInt16LE(bytes + 16);
    header.PageCount = LoadInt32LE(bytes + 18);
    header.ChangeCounter = LoadInt32LE(bytes + 22);
    std::memcpy(header.CryptoHeader, bytes + 26, CryptoHeaderSize);
    return header;
}

void TRUVDatabaseHeader::Write(uint8_t* bytes) const
{
    std::memcpy(bytes, Signature, 4);
    StoreUInt16LE(bytes + 4, HeaderSize);
    StoreDoubleLE(bytes + 6, Version);
    StoreUInt16LE(bytes + 14, PageSize);
    StoreUInt16LE(bytes + 16, ExtentPageCount);
    StoreInt32LE(bytes + 18, PageCount);
    StoreInt32LE(bytes + 22, ChangeCounter);
    std::memcpy(bytes + 26, CryptoHeader, CryptoHeaderSize);
}

bool TRUVDatabaseHeader::HasSignature() const
{
    return std::memcmp(Signature, DatabaseSignature(), DatabaseSignatureLength) == 0;
}

namespace {

bool VersionAccepted(double version)
{
    return version >= MinimumFormatVersion && version < MaximumFormatVersion;
}

std::string SignatureText(const uint8_t* signature)
{
    return std::string(reinterpret_cast<const char*>(signature), 4);
}

// The free-space maps divide each map page's bits into whole extents; an
// extent count that does not divide them would leave the database full from
// the first map boundary, and a zero one divides by zero.
void CheckGeometry(int32_t pageSize, int32_t extentPageCount, const char* fileName)
{
    if (pageSize < MinimumDatabasePageSize || pageSize > MaximumDatabasePageSize)
        throw ERUVException::Fmt(DatabaseGeometryError, "Invalid page size = %d in database '%s'", int(pageSize),
                                 fileName);
    const int32_t mapBits = 8 * (pageSize - PageHeaderSize);
    if (extentPageCount < 4 || mapBits % extentPageCount != 0)
        throw ERUVException::Fmt(DatabaseGeometryError,
                                 "Invalid extent page count = %d for page size = %d in database '%s'",
                                 int(extentPageCount), int(pageSize), fileName);
}

}  // namespace

// ------------------------------------------------------ TRUVDiskPageManager

TRUVDiskPageManager::TRUVDiskPageManager(const TRUVLockParams& lockParams) : LockParams(lockParams)
{
    DataOffset = PageHeaderSize;
    SessionPageLimit = DefaultSessionPageLimit;
}

void TRUVDiskPageManager::FitCacheToPageSize()
{
    // Counts set by the store's owner are kept as they are.
    const auto fit = [this](int32_t count, int32_t least) {
        if (PageSize <= DefaultMemoryPageSize)
            return count;
        const int64_t pages = int64_t(count) * DefaultMemoryPageSize / PageSize;
        return int32_t(std::max<int64_t>(std::min(count, least), pages));
    };
    if (CacheCapacity == DefaultPageCacheSize || CacheCapacity == fittedCache_)
        CacheCapacity = fittedCache_ = fit(DefaultPageCacheSize, 30);
    if (SessionPageLimit == DefaultSessionPageLimit || SessionPageLimit == fittedSessionLimit_)
        SessionPageLimit = fittedSessionLimit_ = fit(DefaultSessionPageLimit, 16);
}

TRUVDiskPageManager::~TRUVDiskPageManager()
{
    try {
        CloseDatabase();
    } catch (const ERUVException&) {
        // Closing on destruction cannot report; the descriptor is released
        // by the file object either way.
    }
    FreeAllPages();
    // Key and password wipe themselves; clear the rest of the settings too.
    CryptoInfo.Password.Clear();
    CryptoInfo.InitVector.fill(0);
    CryptoInfo.KeySize = 0;
    CryptoInfo.CryptoAlgorithm = craNone;
    CryptoInfo.CryptoMode = acmCTS;
    CryptoInfo.UseInitVector = 0;
}

std::shared_ptr<TRUVBufferCipher> TRUVDiskPageManager::Cipher() const
{
    // Keyed once for the settings (hashing the password and expanding the
    // key cost more than coding a page); keyed again when they change.
    std::lock_guard guard(cipherLock_);
    if (!cipher_ || !cipher_->Matches(CryptoInfo))
        cipher_ = std::make_shared<TRUVBufferCipher>(CryptoInfo);
    return cipher_;
}

void TRUVDiskPageManager::Encrypt(void* buffer, int32_t size) const
{
    if (CryptoInfo.CryptoAlgorithm == craNone)
        return;
    Cipher()->Encrypt(buffer, size);
}

void TRUVDiskPageManager::Decrypt(void* buffer, int32_t size) const
{
    if (CryptoInfo.CryptoAlgorithm == craNone)
        return;
    Cipher()->Decrypt(buffer, size);
}

void TRUVDiskPageManager::RequireFileOpen(int32_t errorCode) const
{
    if (!DatabaseFile.IsOpen())
        throw ERUVException(errorCode, "Error - database file is not opened.");
}

void TRUVDiskPageManager::InitHeader()
{
    Header = TRUVDatabaseHeader{};
    std::memcpy(Header.Signature, DatabaseSignature(), DatabaseSignatureLength);
    ExtraCount = 2;
}

void TRUVDiskPageManager::ReadHeader()
{
    std::lock_guard guard(lock_);
    RequireFileOpen(10459);
    // Header and lock-byte count are read in one transfer when the header
    // has its usual size (every cache check of a shared file comes here).
    uint8_t bytes[DatabaseHeaderSize + 2];
    if (const uint8_t* mapped = MappedHeaderBytes(); mapped != nullptr)
        std::memcpy(bytes, mapped, sizeof bytes);
    else
        DatabaseFile.ReadBuffer(bytes, 10464, HeaderOffset, DatabaseHeaderSize + 2);
    Header = TRUVDatabaseHeader::Read(bytes);
    if (Header.HeaderSize == DatabaseHeaderSize) {
        ExtraCount = LoadUInt16LE(bytes + DatabaseHeaderSize);
        return;
    }
    uint8_t extra[2];
    DatabaseFile.ReadBuffer(extra, 10465, HeaderOffset + Header.HeaderSize, 2);
    ExtraCount = LoadUInt16LE(extra);
}

const uint8_t* TRUVDiskPageManager::MappedHeaderBytes()
{
    // Tried once for each opening of the file (the descriptor it got).
    const int descriptor = DatabaseFile.Handle();
    if (headerMapTriedFor_ != descriptor) {
        headerMap_.Unmap();
        headerMapTriedFor_ = descriptor;
        if (UseHeaderMapping)
            headerMap_.Map(descriptor, HeaderOffset + DatabaseHeaderSize + 2);
    }
    return headerMap_.Descriptor() == descriptor ? headerMap_.At(HeaderOffset, DatabaseHeaderSize + 2) : nullptr;
}

void TRUVDiskPageManager::ForgetHeaderMapping() noexcept
{
    headerMap_.Unmap();
    headerMapTriedFor_ = -1;
}

bool TRUVDiskPageManager::ReadHeaderAndFirstPages(std::vector<uint8_t>& pages, int32_t count)
{
    std::lock_guard guard(lock_);
    RequireFileOpen(10459);
    const int64_t span = FirstPageOffset - HeaderOffset;
    if (Header.HeaderSize != DatabaseHeaderSize || span != DatabaseHeaderSize + 2 + int64_t(ExtraCount) ||
        count < 1) {
        ReadHeader();
        return false;
    }
    headerAndPages_.resize(size_t(span) + size_t(count) * PageSize);
    DatabaseFile.ReadBuffer(headerAndPages_.data(), 10464, HeaderOffset, int64_t(headerAndPages_.size()));
    const uint8_t* bytes = headerAndPages_.data();
    Header = TRUVDatabaseHeader::Read(bytes);
    if (Header.HeaderSize != DatabaseHeaderSize) {
        ReadHeader();
        return false;
    }
    ExtraCount = LoadUInt16LE(bytes + DatabaseHeaderSize);
    if (span != DatabaseHeaderSize + 2 + int64_t(ExtraCount))
        return false;
    pages.assign(headerAndPages_.begin() + span, headerAndPages_.end());
    return true;
}

void TRUVDiskPageManager::WriteHeader()
{
    if (ReadOnly)
        return;
    std::lock_guard guard(lock_);
    WriteHeaderBytes();
    const int64_t end = HeaderOffset + Header.HeaderSize + 2 + ExtraCount;
    if (DatabaseFile.GetSize() < end)
        DatabaseFile.SetSize(end);
}

void TRUVDiskPageManager::WriteHeaderBytes()
{
    RequireFileOpen(10460);
    uint8_t bytes[DatabaseHeaderSize + 2];
    Header.Write(bytes);
    if (Header.HeaderSize == DatabaseHeaderSize) {
        StoreUInt16LE(bytes + DatabaseHeaderSize, ExtraCount);
        DatabaseFile.WriteBuffer(bytes, 10462, HeaderOffset, DatabaseHeaderSize + 2);
    } else {
        DatabaseFile.WriteBuffer(bytes, 10462, HeaderOffset, DatabaseHeaderSize);
        uint8_t extra[2];
        StoreUInt16LE(extra, ExtraCount);
        DatabaseFile.WriteBuffer(extra, 10463, HeaderOffset + Header.HeaderSize, 2);
    }
}

void TRUVDiskPageManager::CreateDatabaseFile(const std::string& fileName, uint16_t pageSize,
                                             uint16_t extentPageCount)
{
    std::lock_guard guard(lock_);
    if (DatabaseFile.IsOpen())
        throw ERUVException::Fmt(10461, "Error - database file %s is in use.", DatabaseFile.FileName().c_str());
    if (extentPageCount < 4)
        throw ERUVException(50028, "Error - Too small ExtentPageCount: < 4");
    CheckGeometry(pageSize, extentPageCount, fileName.c_str());
    ForgetHeaderMapping();
    DatabaseFile.CreateFile(fileName);
    journal_ = std::make_unique<TRUVRollbackJournal>(fileName);
    journal_->Remove(false);  // a journal of an older file of this name is not ours
    JournalRecoveredAtOpen = false;
    HeaderOffset = 0;
    InitHeader();
    Header.PageSize = pageSize;
    Header.ExtentPageCount = extentPageCount;
    uint8_t block[CryptoHeaderSize] = {};
    ruv::InitCryptoHeader(CryptoInfo, block);
    std::memcpy(Header.CryptoHeader, block, CryptoHeaderSize);
    PageSize = pageSize;
    DataOffset = PageHeaderSize;
    DataSize = uint16_t(pageSize - PageHeaderSize);
    FitCacheToPageSize();
    ReadOnly = false;
    StateLockOffset = DatabaseHeaderSize + 2;
    WriteHeader();
    FirstPageOffset = DatabaseHeaderSize + 2 + 2;
    freeSpace_ = std::make_unique<TRUVDatabaseFreeSpaceManager>(*this, LockParams);
    freeSpace_->Initialize();
    Exclusive = true;
}

void TRUVDiskPageManager::OpenDatabaseFile(const std::string& fileName, bool& readOnly, bool skipCryptoCheck,
                                           bool exclusive)
{
    std::lock_guard guard(lock_);
    Exclusive = exclusive;
    ReadOnly = readOnly;
    if (DatabaseFile.IsOpen())
        throw ERUVException::Fmt(10462, "Error - database file %s is in use.", DatabaseFile.FileName().c_str());
    uint8_t access = readOnly ? DatabaseAccessReadOnly : DatabaseAccessReadWrite;
    uint8_t share = exclusive ? DatabaseShareExclusive : DatabaseShareShared;
    ForgetHeaderMapping();
    DatabaseFile.OpenFile(fileName, access, share);
    if (access == DatabaseAccessReadOnly) {
        readOnly = true;
        ReadOnly = true;
    }
    HeaderOffset = FindHeader();
    if (HeaderOffset < 0)
        throw ERUVException::Fmt(11289, "Invalid database file %s - Diduzariz signature not found", fileName.c_str());
    ReadHeader();
    CryptoInfo.CryptoAlgorithm = Header.CryptoAlgorithm();
    CryptoInfo.CryptoMode = Header.CryptoMode();
    if (!Header.HasSignature())
        throw ERUVException::Fmt(10470, "Invalid signature = %s. Should be %s", SignatureText(Header.Signature).c_str(),
                                 SignatureText(DatabaseSignature()).c_str());
    if (!VersionAccepted(Header.Version))
        throw ERUVException::Fmt(10637, "Invalid version number = %f. Should be %f", Header.Version,
                                 DatabaseFormatVersion);
    if (!skipCryptoCheck && !CheckCryptoHeader(Header.CryptoHeader, CryptoInfo))
        throw ERUVException::Fmt(10712, "Error opening database file '%s', invalid encryption key", fileName.c_str());
    CheckGeometry(Header.PageSize, Header.ExtentPageCount, fileName.c_str());
    if (Header.HeaderSize < DatabaseHeaderSize)
        throw ERUVException::Fmt(DatabaseGeometryError, "Invalid header size = %d in database '%s'",
                                 int(Header.HeaderSize), fileName.c_str());
    FirstPageOffset = HeaderOffset + Header.HeaderSize + 2 + ExtraCount;
    // A file may be longer than its pages (growth writes the pages before
    // the header that counts them), never shorter.
    if (Header.PageCount < 3 ||
        FirstPageOffset + int64_t(Header.PageCount) * Header.PageSize > DatabaseFile.GetSize())
        throw ERUVException::Fmt(DatabaseGeometryError, "Invalid page count = %d for the size of database '%s'",
                                 int(Header.PageCount), fileName.c_str());
    freeSpace_ = std::make_unique<TRUVDatabaseFreeSpaceManager>(*this, LockParams);
    PageSize = Header.PageSize;
    DataOffset = PageHeaderSize;
    DataSize = uint16_t(PageSize - PageHeaderSize);
    FitCacheToPageSize();
    StateLockOffset = Header.HeaderSize + 2;
    journal_ = std::make_unique<TRUVRollbackJournal>(fileName);
    JournalRecoveredAtOpen = false;
    if (!journal_->Exists())
        return;
    if (!RecoverHotJournal()) {
        RemoveIdleJournal();
    } else {
        JournalRecoveredAtOpen = true;
        // The commit that died may have taken pages it never got to own.
        // Only an exclusive opener can tell them from the pages that other
        // processes' running transactions hold; otherwise (and when the
        // sweep fails) they stay for the whole-database repair.
        if (Exclusive) {
            try {
                ReclaimUnownedPages(*this);
            } catch (const ERUVException&) {
            }
        }
    }
}

void TRUVDiskPageManager::CloseDatabase()
{
    std::lock_guard guard(lock_);
    if (DatabaseFile.IsOpen()) {
        ReturnReservedPages();
        // A store that wrote nothing since it opened has nothing of its own
        // to put on the disk (every writer syncs what it wrote itself).
        if (!ReadOnly && DatabaseFile.WrittenSinceOpen())
            DatabaseFile.FlushFileBuffers();
        RemoveIdleJournal();
        ForgetHeaderMapping();
        DatabaseFile.CloseFile();
    }
    freeSpace_.reset();
    journal_.reset();
}

namespace {

// The store this thread pinned the header of, for whose table lock, how
// deep, whether the header was read since the pin (or known current), and
// how many times pins of this thread read it.
struct HeaderPinState {
    const TRUVDiskPageManager* manager = nullptr;
    const void* owner = nullptr;
    int32_t depth = 0;
    bool read = false;
    uint64_t reads = 0;
    // A page read under the owner's lock looked for a hot journal.
    bool journalChecked = false;
};
thread_local HeaderPinState headerPin;

}  // namespace

TRUVHeaderPin::TRUVHeaderPin(TRUVDiskPageManager* manager, const void* owner, bool current, bool* journalMark)
{
    if (manager == nullptr || (headerPin.depth > 0 && headerPin.manager != manager))
        return;
    pinned_ = true;
    journalMark_ = journalMark;
    const bool marked = journalMark != nullptr && *journalMark;
    if (headerPin.depth++ == 0) {
        headerPin.manager = manager;
        headerPin.owner = owner;
        headerPin.read = current;
        headerPin.journalChecked = marked;
        return;
    }
    if (headerPin.owner == owner) {
        headerPin.read = headerPin.read || current;
        headerPin.journalChecked = headerPin.journalChecked || marked;
        return;
    }
    // Another table inside this operation: the header read so far may be
    // older than that table's lock.
    switched_ = true;
    outerOwner_ = headerPin.owner;
    outerRead_ = headerPin.read;
    outerReads_ = headerPin.reads;
    outerJournalChecked_ = headerPin.journalChecked;
    headerPin.owner = owner;
    headerPin.read = current;
    headerPin.journalChecked = marked;
}

TRUVHeaderPin::~TRUVHeaderPin()
{
    if (!pinned_)
        return;
    if (journalMark_ != nullptr && headerPin.journalChecked)
        *journalMark_ = true;
    if (switched_) {
        // A header read meanwhile is newer than anything the outer span had.
        headerPin.owner = outerOwner_;
        headerPin.read = outerRead_ || headerPin.reads != outerReads_;
        // A look for a journal under the inner lock says nothing of the
        // pages of the outer one.
        headerPin.journalChecked = outerJournalChecked_;
    }
    if (--headerPin.depth == 0) {
        headerPin.manager = nullptr;
        headerPin.owner = nullptr;
    }
}

void TRUVDiskPageManager::RefreshHeader()
{
    std::lock_guard guard(lock_);
    // Nothing outside this process changes the header of a file opened
    // exclusively: the copy in memory is the file's.
    if (Exclusive && DatabaseFile.IsOpen())
        return;
    if (headerPin.manager == this) {
        if (headerPin.read)
            return;
        ReadHeader();
        headerPin.read = true;
        ++headerPin.reads;
        return;
    }
    ReadHeader();
}

int32_t TRUVDiskPageManager::GetPageCount()
{
    std::lock_guard guard(lock_);
    RefreshHeader();
    return Header.PageCount;
}

int32_t TRUVDiskPageManager::GetChangeCounter()
{
    std::lock_guard guard(lock_);
    RefreshHeader();
    return Header.ChangeCounter;
}

int32_t TRUVDiskPageManager::IncrementChangeCounter()
{
    std::lock_guard guard(lock_);
    if (!RetryUntil(LockParams, [&] { return LockState(); }))
        throw ERUVException::Fmt(10638, "Error locking State in database '%s'", DatabaseFile.FileName().c_str());
    int32_t counter = 0;
    try {
        ReadHeader();
        // The stored counter is 32 bits and goes round at its top (a file
        // whose counter stands at the top still takes commits).
        counter = Header.ChangeCounter = NextChangeCounter(Header.ChangeCounter);
        WriteHeader();
    } catch (...) {
        UnlockState();
        throw;
    }
    if (!UnlockState())
        throw ERUVException::Fmt(10639, "Error unlocking State in database '%s'", DatabaseFile.FileName().c_str());
    return counter;
}

void TRUVDiskPageManager::Flush()
{
    if (!ReadOnly && !SyncOnlyAtClose && DatabaseFile.IsOpen())
        DatabaseFile.FlushFileBuffers();
}

int64_t TRUVDiskPageManager::GetPageOffset(int32_t pageNo) const
{
    if (pageNo == -1)
        throw ERUVException::Fmt(10471, "Invalid PageNo = %d", int(pageNo));
    return FirstPageOffset + int64_t(pageNo) * PageSize;
}

void TRUVDiskPageManager::ReadEnciphered(void* buffer, int64_t position, int32_t count, int32_t plainError,
                                         int32_t encryptedError)
{
    const bool encrypted = IsEncrypted();
    DatabaseFile.ReadBuffer(buffer, encrypted ? encryptedError : plainError, position, count);
    if (encrypted)
        Decrypt(buffer, count);
}

void TRUVDiskPageManager::WriteEnciphered(const void* buffer, int64_t position, int32_t count, int32_t plainError,
                                          int32_t encryptedError)
{
    if (!IsEncrypted()) {
        DatabaseFile.WriteBuffer(buffer, plainError, position, count);
        return;
    }
    // The caller's bytes stay plain: encipher a copy.
    TRUVScopedBlock copy(count);
    std::memcpy(copy.Data(), buffer, size_t(count));
    Encrypt(copy.Data(), count);
    DatabaseFile.WriteBuffer(copy.Data(), encryptedError, position, count);
    copy.Free();
}

void TRUVDiskPageManager::ReadPagePart(void* buffer, int32_t pageNo, int32_t count, int32_t offset)
{
    std::lock_guard guard(lock_);
    if (offset + count + PageHeaderSize > int32_t(PageSize))
        throw ERUVException::Fmt(10476, "Error - invalid page offset = %d, page size = %d",
                                 int(offset + count + PageHeaderSize), int(PageSize));
    ReadEnciphered(buffer, GetPageOffset(pageNo) + PageHeaderSize + offset, count, 10474, 10724);
}

void TRUVDiskPageManager::WritePagePart(const void* buffer, int32_t pageNo, int32_t count, int32_t offset)
{
    std::lock_guard guard(lock_);
    if (offset + count + PageHeaderSize > int32_t(PageSize))
        throw ERUVException::Fmt(10477, "Error - invalid page offset = %d, page size = %d",
                                 int(offset + count + PageHeaderSize), int(PageSize));
    WriteEnciphered(buffer, GetPageOffset(pageNo) + PageHeaderSize + offset, count, 10475, 10725);
}

void TRUVDiskPageManager::ReadPage(TRUVPage& page)
{
    std::lock_guard guard(lock_);
    RecoverBeforeRead();
    if (page.Buffer == nullptr)
        page.AllocBuffer();
    const int64_t position = GetPageOffset(page.PageNo);
    const bool encrypted = IsEncrypted();
    DatabaseFile.ReadBuffer(page.Buffer, encrypted ? 10716 : 10466, position, PageSize);
    // A recycled buffer is not cleared before the read: only what a short
    // read at the end of the file leaves of the former image is, before
    // deciphering, as in a new buffer.
    if (page.FormerImage)
        page.ClearUnread(int32_t(DatabaseFile.GetPosition() - position));
    if (encrypted)
        Decrypt(page.Buffer, PageSize);
}

void TRUVDiskPageManager::ReadPageRun(int32_t firstPageNo, TRUVPage* const* pages, int32_t count)
{
    std::lock_guard guard(lock_);
    RecoverBeforeRead();
    const bool encrypted = IsEncrypted();
    runScratch_.resize(PageSize);
    runReads_.clear();
    for (int32_t i = 0; i < count; ++i) {
        if (pages[i] != nullptr && pages[i]->Buffer == nullptr)
            pages[i]->AllocBuffer();
        runReads_.push_back(pages[i] != nullptr ? pages[i]->Buffer : runScratch_.data());
    }
    const int64_t position = GetPageOffset(firstPageNo);
    const int64_t read = DatabaseFile.ReadPieces(runReads_.data(), runReads_.size(), PageSize,
                                                 encrypted ? 10716 : 10466, position);
    for (int32_t i = 0; i < count; ++i) {
        if (pages[i] == nullptr)
            continue;
        // What a short read at the end of the file leaves unread is cleared,
        // as ReadPage clears it.
        pages[i]->ClearUnread(int32_t(std::clamp<int64_t>(read - int64_t(i) * PageSize, 0, PageSize)));
        if (encrypted)
            Decrypt(pages[i]->Buffer, PageSize);
    }
}

void TRUVDiskPageManager::RecoverBeforeRead()
{
    // A commit that died left pages of its own in the file: put the
    // committed ones back before reading any (a look at the journal's first
    // bytes a read, or the first read under a table's lock: see
    // TRUVHeaderPin). A file this store holds exclusively was looked at
    // when it opened, and no other process can commit to it since.
    if (!commitLocked_ && journal_ != nullptr && !Exclusive &&
        !(headerPin.manager == this && headerPin.journalChecked)) {
        if (journal_->MayBeHot())
            RecoverHotJournal();
        if (headerPin.manager == this)
            headerPin.journalChecked = true;
    }
}

void TRUVDiskPageManager::ReadTakenPage(TRUVPage& page)
{
    std::lock_guard guard(lock_);
    if (page.Buffer == nullptr)
        page.AllocBuffer();
    ReadEnciphered(page.Buffer, GetPageOffset(page.PageNo), PageSize, 10466, 10716);
}

void TRUVDiskPageManager::WritePage(TRUVPage& page)
{
    std::lock_guard guard(lock_);
    WriteEnciphered(page.Buffer, GetPageOffset(page.PageNo), PageSize, 10469, 10715);
}

void TRUVDiskPageManager::WritePages(const std::list<TRUVPage*>& pages)
{
    std::lock_guard guard(lock_);
    pagesInOrder_.assign(pages.begin(), pages.end());
    std::sort(pagesInOrder_.begin(), pagesInOrder_.end(),
              [](const TRUVPage* a, const TRUVPage* b) { return a->PageNo < b->PageNo; });
    const bool encrypted = IsEncrypted();
    const size_t pageSize = PageSize;
    for (size_t first = 0; first < pagesInOrder_.size();) {
        size_t end = first + 1;
        while (end < pagesInOrder_.size() && end - first < MaxPagesPerWrite &&
               pagesInOrder_[end]->PageNo == pagesInOrder_[end - 1]->PageNo + 1)
            ++end;
        const int64_t position = GetPageOffset(pagesInOrder_[first]->PageNo);
        if (end - first == 1) {
            WriteEnciphered(pagesInOrder_[first]->Buffer, position, PageSize, 10469, 10715);
        } else if (!encrypted) {
            // Plain pages go out from their own buffers in one gathering write.
            runPieces_.clear();
            for (size_t i = first; i < end; ++i)
                runPieces_.push_back(pagesInOrder_[i]->Buffer);
            DatabaseFile.WritePieces(runPieces_.data(), runPieces_.size(), pageSize, 10469, position);
        } else {
            pageRun_.resize((end - first) * pageSize);
            uint8_t* bytes = pageRun_.data();
            for (size_t i = first; i < end; ++i, bytes += pageSize) {
                std::memcpy(bytes, pagesInOrder_[i]->Buffer, pageSize);
                if (encrypted)
                    Encrypt(bytes, PageSize);
            }
            DatabaseFile.WriteBuffer(pageRun_.data(), encrypted ? 10715 : 10469, position, int64_t(pageRun_.size()));
        }
        first = end;
    }
    pagesInOrder_.clear();
}

int32_t TRUVDiskPageManager::AllocatePageNo() { return TakePageNo(false); }

int32_t TRUVDiskPageManager::TakePageNo(bool ahead)
{
    std::lock_guard guard(lock_);
    const int32_t pageNo = freeSpace_->AllocatePage(ahead);
    if (pageNo == -1 || pageNo >= Header.PageCount)
        throw ERUVException::Fmt(10707, "Invalid PageNo = %d", int(pageNo));
    return pageNo;
}

void TRUVDiskPageManager::AllocatePage(TRUVPage& page)
{
    std::lock_guard guard(lock_);
    // A transaction's new pages: a long run of them may grow the file by
    // several pages at once (given back before the commit).
    page.PageNo = TakePageNo(true);
    page.AllocBuffer();
    if (IsEncrypted())
        FillRandomBuffer(page.Buffer, PageSize);
    std::memcpy(page.Buffer, "ACSP", 4);
    StoreInt32LE(page.Buffer + 4, 0);
    SetPageTypeOf(page.Buffer, PageTypeIDEmpty);
    SetNextPageNoOf(page.Buffer, -1);
    SetOwnerIDOf(page.Buffer, OwnerIDNone);
}

void TRUVDiskPageManager::FreePage(int32_t pageNo)
{
    std::lock_guard guard(lock_);
    freeSpace_->FreePage(pageNo);
}

void TRUVDiskPageManager::FreePages(const std::vector<int32_t>& pageNos)
{
    std::lock_guard guard(lock_);
    freeSpace_->FreePages(pageNos);
}

void TRUVDiskPageManager::GrowFile(int32_t count)
{
    if (count < 1)
        return;
    std::lock_guard guard(lock_);
    Header.PageCount += count;
    const int64_t end = FirstPageOffset + int64_t(Header.PageCount) * PageSize;
    if (DatabaseFile.GetSize() < end)
        DatabaseFile.SetSize(end);
    // The file now reaches past the header and its lock bytes (the pages
    // start after them): WriteHeader's length check would ask again.
    if (!ReadOnly)
        WriteHeaderBytes();
}

bool TRUVDiskPageManager::GrowFileWithFirstPage(int32_t count, const uint8_t* page)
{
    std::lock_guard guard(lock_);
    const int64_t span = FirstPageOffset - HeaderOffset;
    if (ReadOnly || count < 1 || Header.HeaderSize != DatabaseHeaderSize ||
        span != DatabaseHeaderSize + 2 + int64_t(ExtraCount) || headerAndPages_.size() < size_t(span))
        return false;
    RequireFileOpen(10460);
    Header.PageCount += count;
    const int64_t end = FirstPageOffset + int64_t(Header.PageCount) * PageSize;
    if (DatabaseFile.GetSize() < end)
        DatabaseFile.SetSize(end);
    headerAndFirstPage_.resize(size_t(span) + PageSize);
    uint8_t* bytes = headerAndFirstPage_.data();
    Header.Write(bytes);
    StoreUInt16LE(bytes + DatabaseHeaderSize, ExtraCount);
    std::memcpy(bytes + DatabaseHeaderSize + 2, headerAndPages_.data() + DatabaseHeaderSize + 2, ExtraCount);
    std::memcpy(bytes + span, page, PageSize);
    if (IsEncrypted())
        Encrypt(bytes + span, int32_t(PageSize));  // as the page-part transfer enciphers
    DatabaseFile.WriteBuffer(bytes, 10462, HeaderOffset, int64_t(headerAndFirstPage_.size()));
    return true;
}

void TRUVDiskPageManager::SetPageCount(int32_t lastPageNo)
{
    std::lock_guard guard(lock_);
    // The header never counts pages the file lacks: a shorter file is cut
    // after the header is written, a longer one grows before.
    const bool shrinking = lastPageNo + 1 < Header.PageCount;
    Header.PageCount = lastPageNo + 1;
    const int64_t end = FirstPageOffset + int64_t(Header.PageCount) * PageSize;
    if (shrinking)
        WriteHeader();
    if (DatabaseFile.GetSize() != end)
        DatabaseFile.SetSize(end);
    if (!shrinking)
        WriteHeader();
}

// ------------------------------------------------------------ journal

bool TRUVDiskPageManager::LockCommit()
{
    if (!RetryUntil(LockParams, [&] { return DatabaseFile.LockByte(CommitLockOffset, 1); }))
        return false;
    commitLocked_ = true;
    return true;
}

void TRUVDiskPageManager::UnlockCommit()
{
    if (commitLocked_)
        DatabaseFile.UnlockByte(CommitLockOffset, 1);
    commitLocked_ = false;
}

void TRUVDiskPageManager::WriteImagesBack(const TRUVJournalContent& content)
{
    // The images are the file's own bytes (enciphered when it is).
    for (const TRUVJournalRecord& record : content.Records)
        DatabaseFile.WriteBuffer(record.Image.data(), RecoveryError, GetPageOffset(record.PageNo), PageSize);
}

bool TRUVDiskPageManager::JournalFitsFile(const TRUVJournalContent& content)
{
    ReadHeader();
    for (const TRUVJournalRecord& record : content.Records)
        if (record.PageNo < 3 || record.PageNo >= Header.PageCount)
            return false;
    return true;
}

bool TRUVDiskPageManager::RollBackJournalLocked()
{
    if (!journal_->MayBeHot())
        return false;
    TRUVJournalContent content;
    if (journal_->Read(PageSize, content) && JournalFitsFile(content)) {
        WriteImagesBack(content);
        DatabaseFile.FlushFileBuffers();
    }
    // An invalid journal was never complete, so no page had been written;
    // one naming pages this file cannot have is not this file's.
    journal_->Remove(true);
    return true;
}

bool TRUVDiskPageManager::RecoverHotJournal()
{
    std::lock_guard guard(lock_);
    if (journal_ == nullptr || !journal_->MayBeHot())
        return false;
    // A journal whose writer still commits is not hot: its lock is held
    // until the journal is gone.
    if (!LockCommit())
        throw ERUVException::Fmt(CommitLockError, "Error locking the commit of database '%s'",
                                 DatabaseFile.FileName().c_str());
    bool rolledBack = false;
    try {
        rolledBack = RecoverLocked();
    } catch (...) {
        UnlockCommit();
        throw;
    }
    UnlockCommit();
    return rolledBack;
}

bool TRUVDiskPageManager::RecoverLocked()
{
    if (ReadOnly) {
        TRUVJournalContent content;
        if (journal_->Exists() && journal_->Read(PageSize, content))
            throw ERUVException::Fmt(RecoveryReadOnlyError,
                                     "Database '%s' was left in the middle of a commit; open it for writing "
                                     "once to restore its last committed state",
                                     DatabaseFile.FileName().c_str());
        return false;
    }
    if (!RollBackJournalLocked())
        return false;
    IncrementChangeCounter();
    return true;
}

TRUVDiskPageManager::TPageCopy TRUVDiskPageManager::CopyStoredPagesTo(
    TRUVDatabaseFile& out, const std::function<bool(int32_t, int32_t)>& progress,
    const std::function<void()>& underLocks)
{
    std::lock_guard guard(lock_);
    RequireFileOpen(10459);
    if (!LockCommit())
        throw ERUVException::Fmt(CommitLockError, "Error locking the commit of database '%s'",
                                 DatabaseFile.FileName().c_str());
    struct CommitRelease {
        TRUVDiskPageManager* manager;
        ~CommitRelease() { manager->UnlockCommit(); }
    } commitRelease{this};
    // A commit that died left its pages in the file: the copy starts from
    // the state it would have put back.
    if (journal_ != nullptr && journal_->MayBeHot())
        RecoverLocked();
    // Pages kept aside for this store's transactions would come along
    // marked in use with nothing owning them.
    ReturnReservedPages();
    if (!RetryUntil(LockParams, [&] { return LockState(); }))
        throw ERUVException::Fmt(10638, "Error locking State in database '%s'", DatabaseFile.FileName().c_str());
    struct StateRelease {
        TRUVDiskPageManager* manager;
        ~StateRelease() { manager->UnlockState(); }
    } stateRelease{this};
    ReadHeader();
    const int32_t changeCounter = Header.ChangeCounter;
    const int32_t pageCount = Header.PageCount;
    const int64_t headerSpan = FirstPageOffset - HeaderOffset;
    // Taken only when the system cannot copy between the two files: an
    // 8 MB buffer cleared for nothing costs the copy milliseconds.
    std::vector<uint8_t> run;
    out.CopyFrom(DatabaseFile, 10464, HeaderOffset, 10462, 0, headerSpan, run);
    for (int32_t first = 0; first < pageCount;) {
        const int32_t count = std::min(PagesPerCopyRun, pageCount - first);
        out.CopyFrom(DatabaseFile, IsEncrypted() ? 10716 : 10466, GetPageOffset(first), IsEncrypted() ? 10715 : 10469,
                     headerSpan + int64_t(first) * PageSize, int64_t(count) * PageSize, run);
        first += count;
        if (progress && !progress(first, pageCount))
            return TPageCopy::Stopped;
    }
    ReadHeader();
    if (Header.ChangeCounter != changeCounter || Header.PageCount != pageCount)
        return TPageCopy::ChangedMeanwhile;
    if (underLocks)
        underLocks();
    return TPageCopy::Copied;
}

void TRUVDiskPageManager::ReturnReservedPages() noexcept
{
    if (freeSpace_ == nullptr || ReadOnly || !DatabaseFile.IsOpen())
        return;
    try {
        freeSpace_->ReturnReserved();
    } catch (const ERUVException&) {
        // The pages stay marked in use with no owner, as after a crash: the
        // whole-database repair frees them.
    }
}

void TRUVDiskPageManager::BeginCommit(const TRUVSessionPages& session)
{
    // Pages kept for the transaction and not used go back first: the file
    // the commit leaves holds what single growths would have left.
    ReturnReservedPages();
    if (journal_ == nullptr || ReadOnly || !DatabaseFile.IsOpen() || !JournalCommits)
        return;
    if (!LockCommit())
        throw ERUVException::Fmt(CommitLockError, "Error locking the commit of database '%s'",
                                 DatabaseFile.FileName().c_str());
    try {
        if (RollBackJournalLocked())
            IncrementChangeCounter();
        ReadHeader();
        commitImages_.PageSize = PageSize;
        commitImages_.PageCount = Header.PageCount;
        commitImages_.Records.clear();
        // Pages this transaction allocated held nothing of anyone's: they
        // need no image (rolling back leaves them unowned, for the sweep).
        std::vector<int32_t> added(session.AddedPages.Items.begin(),
                                   session.AddedPages.Items.begin() + session.AddedPages.Count);
        std::sort(added.begin(), added.end());
        const auto journalImage = [&](int32_t pageNo) {
            if (pageNo >= Header.PageCount || std::binary_search(added.begin(), added.end(), pageNo))
                return;
            TRUVJournalRecord record;
            record.PageNo = pageNo;
            record.Image.assign(PageSize, 0);
            DatabaseFile.ReadBuffer(record.Image.data(), 10466, GetPageOffset(pageNo), PageSize);
            commitImages_.Records.push_back(std::move(record));
        };
        for (const TRUVPage* page : session.DirtyPages.Pages())
            journalImage(page->PageNo);
        // The changed pages waiting in the spill file overwrite theirs too.
        for (const int32_t pageNo : session.SpilledPageNumbers())
            journalImage(pageNo);
        journalWritten_ = false;
        if (!commitImages_.Records.empty()) {
            journal_->Write(commitImages_, SyncCommits && !SyncOnlyAtClose);
            journalWritten_ = true;
        }
    } catch (...) {
        commitImages_.Records.clear();
        UnlockCommit();
        throw;
    }
}

void TRUVDiskPageManager::EndCommit()
{
    if (!commitLocked_)
        return;
    const bool sync = SyncCommits && !SyncOnlyAtClose;
    if (sync)
        DatabaseFile.FlushFileBuffers();
    if (journalWritten_)
        journal_->Clear(sync);
    journalWritten_ = false;
    commitImages_.Records.clear();
    UnlockCommit();
}

void TRUVDiskPageManager::RemoveIdleJournal() noexcept
{
    if (journal_ == nullptr || ReadOnly || !DatabaseFile.IsOpen() || commitLocked_)
        return;
    try {
        // One try: a commit running elsewhere needs the file, and the next
        // close or open takes it away.
        if (!journal_->Exists() || !DatabaseFile.LockByte(CommitLockOffset, 1))
            return;
        try {
            if (!journal_->MayBeHot())
                journal_->Remove(false);
        } catch (const ERUVException&) {
        }
        DatabaseFile.UnlockByte(CommitLockOffset, 1);
    } catch (const ERUVException&) {
        // The file stays; the commits that find it write over it.
    }
}

void TRUVDiskPageManager::AbortCommit() noexcept
{
    if (!commitLocked_)
        return;
    try {
        if (journalWritten_) {
            WriteImagesBack(commitImages_);
            DatabaseFile.FlushFileBuffers();
            journal_->Remove(true);
            IncrementChangeCounter();
        }
    } catch (...) {
        // The journal stays: the next reader, committer or opener rolls back.
    }
    journalWritten_ = false;
    commitImages_.Records.clear();
    UnlockCommit();
}

bool TRUVDiskPageManager::LockState() { return DatabaseFile.LockByte(StateLockOffset, 1); }
bool TRUVDiskPageManager::UnlockState() { return DatabaseFile.UnlockByte(StateLockOffset, 1); }
bool TRUVDiskPageManager::LockTables() { return DatabaseFile.LockByte(StateLockOffset + 1, 1); }
bool TRUVDiskPageManager::UnlockTables() { return DatabaseFile.UnlockByte(StateLockOffset + 1, 1); }

bool TRUVDiskPageManager::LockPageByte(int32_t pageNo, int32_t offset)
{
    return DatabaseFile.LockByte(GetPageOffset(pageNo) + offset, 1);
}

bool TRUVDiskPageManager::UnlockPageByte(int32_t pageNo, int32_t offset)
{
    return DatabaseFile.UnlockByte(GetPageOffset(pageNo) + offset, 1);
}

bool TRUVDiskPageManager::IsPageByteLocked(int32_t pageNo, int32_t offset)
{
    return DatabaseFile.IsByteLocked(GetPageOffset(pageNo) + offset);
}

bool TRUVDiskPageManager::ReadHeaderAt(int64_t offset, TRUVDatabaseHeader& header, int32_t errorCode)
{
    if (offset + DatabaseHeaderSize >= DatabaseFile.GetSize())
        return false;
    uint8_t bytes[DatabaseHeaderSize];
    DatabaseFile.ReadBuffer(bytes, errorCode, offset, DatabaseHeaderSize);
    header = TRUVDatabaseHeader::Read(bytes);
    return true;
}

bool TRUVDiskPageManager::IsHeaderAt(int64_t offset)
{
    const int64_t position = DatabaseFile.GetPosition();
    TRUVDatabaseHeader header;
    const bool found =
        ReadHeaderAt(offset, header, 11295) && header.HasSignature() && VersionAccepted(header.Version);
    DatabaseFile.SetPosition(position);
    return found;
}

int64_t TRUVDiskPageManager::FindHeader()
{
    if (IsHeaderAt(0))
        return 0;
    constexpr int64_t ChunkSize = 65535;
    constexpr int64_t Overlap = DatabaseSignatureLength - 1;
    const int64_t position = DatabaseFile.GetPosition();
    const int64_t size = DatabaseFile.GetSize();
    const uint8_t* signature = DatabaseSignature();
    TRUVScopedBlock buffer(int32_t(ChunkSize), true);
    int64_t result = -1;
    // Consecutive chunks share their last three bytes, so a signature that
    // straddles two chunks is seen whole in the second.
    for (int64_t start = 0; start < size && result < 0;) {
        const int64_t length = std::min(ChunkSize, size - start);
        DatabaseFile.ReadBuffer(buffer.Data(), 11293, start, length);
        for (int64_t i = 0; i + DatabaseSignatureLength <= length && result < 0; ++i) {
            if (buffer.Data()[i] == signature[0] &&
                std::memcmp(buffer.Data() + i, signature, DatabaseSignatureLength) == 0 && IsHeaderAt(start + i))
                result = start + i;
        }
        if (start + length >= size)
            break;
        start += length - Overlap;
    }
    buffer.Free();
    DatabaseFile.SetPosition(position);
    return result;
}

bool TRUVDiskPageManager::FileContainsDatabase(const std::string& fileName)
{
    std::lock_guard guard(lock_);
    if (DatabaseFile.IsOpen() && fileName != DatabaseFile.FileName())
        throw ERUVException::Fmt(11296, "Invalid parameter DatabaseFileName = %s, FDatabaseFile.FileName = %s",
                                 fileName.c_str(), DatabaseFile.FileName().c_str());
    const bool openedHere = !DatabaseFile.IsOpen();
    if (openedHere) {
        uint8_t access = DatabaseAccessReadOnly;
        uint8_t share = DatabaseShareShared;
        DatabaseFile.OpenFile(fileName, access, share);
    }
    bool contains = false;
    try {
        contains = FindHeader() >= 0;
    } catch (...) {
        if (openedHere)
            DatabaseFile.CloseFile();
        throw;
    }
    if (openedHere)
        DatabaseFile.CloseFile();
    return contains;
}

void TRUVDiskPageManager::RemoveEmbeddedDatabase(const std::string& fileName)
{
    std::lock_guard guard(lock_);
    if (DatabaseFile.IsOpen() || !FileExists(fileName))
        return;
    uint8_t access = DatabaseAccessReadWrite;
    uint8_t share = DatabaseShareExclusive;
    DatabaseFile.OpenFile(fileName, access, share);
    try {
        HeaderOffset = FindHeader();
        if (HeaderOffset >= 0)
            DatabaseFile.SetSize(HeaderOffset);
    } catch (...) {
        DatabaseFile.CloseFile();
        throw;
    }
    DatabaseFile.CloseFile();
}

bool TRUVDiskPageManager::FileExists(const std::string& fileName)
{
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace ruv
