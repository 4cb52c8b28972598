// TRUVDiskPageManager: the page store of a database held in a file, and the
// database file format. The file is a 294-byte header (signature "ACS2",
// page geometry, page count, change counter and the encryption check block),
// a two-byte count of lock bytes and those bytes, then the pages; a database
// may also sit appended to another file, found by a signature scan. The
// manager turns page numbers into offsets, reads and writes whole pages and
// parts of pages, keeps the shared change counter that tells other processes
// their cached pages are stale, and offers the byte locks through which
// processes sharing the file coordinate (the State byte for header and map
// changes, the Tables byte for the table list, page bytes for internal files).
#pragma once

#include "crypto/engine/crypto_front.h"
#include "engine/storage/database_file.h"
#include "engine/storage/mapped_file_start.h"
#include "engine/storage/pages.h"
#include "engine/storage/rollback_journal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TRUVDatabaseFreeSpaceManager;

// The byte whose lock a process holds while it commits (far past any page,
// so no page byte lock meets it).
constexpr int64_t CommitLockOffset = int64_t(1) << 40;

constexpr int32_t DatabaseHeaderSize = 294;
constexpr int32_t CryptoHeaderSize = 268;
constexpr double DatabaseFormatVersion = 4.1;
constexpr double MinimumFormatVersion = 1.299999;
constexpr double MaximumFormatVersion = 100.00001;
constexpr uint16_t DefaultDatabasePageSize = 4096;
constexpr uint16_t DefaultExtentPageCount = 8;
constexpr int32_t MinimumDatabasePageSize = 128;
constexpr int32_t MaximumDatabasePageSize = 65535;
// A header whose page geometry, header size or page count cannot be right.
constexpr int32_t DatabaseGeometryError = 10478;

// The file header, read and written field by field (LE).
struct TRUVDatabaseHeader {
    uint8_t Signature[4] = {0, 0, 0, 0};
    uint16_t HeaderSize = DatabaseHeaderSize;
    double Version = DatabaseFormatVersion;
    uint16_t PageSize = DefaultDatabasePageSize;
    uint16_t ExtentPageCount = DefaultExtentPageCount;
    int32_t PageCount = 0;
    int32_t ChangeCounter = 0;
    uint8_t CryptoHeader[CryptoHeaderSize] = {};

    static TRUVDatabaseHeader Read(const uint8_t* bytes);
    void Write(uint8_t* bytes) const;
    bool HasSignature() const;
    // Algorithm and mode bytes inside the check block (file offsets 286, 287).
    uint8_t CryptoAlgorithm() const { return CryptoHeader[260]; }
    uint8_t CryptoMode() const { return CryptoHeader[261]; }
};

class TRUVDiskPageManager;

// Pins the header of a store for one table operation of this thread: the
// first question for the change counter or the page count reads the header,
// later ones answer from it (explicit ReadHeader calls, commits and page
// allocation still read it). Only for spans in which the table lock keeps
// other processes from changing the pages the operation reads.
// owner names the table whose lock that is: pins of one store and one owner
// nest; a pin of another owner inside them (another table's read made by
// this operation) reads the header again once, since its lock may have come
// after the read. current says the header in memory was read after the
// owner's lock was taken and that lock has been held since (a batch, a
// transaction): then nothing is read. A pin of a second store while the
// first is held does nothing.
// The same lock keeps every other process's commits off those pages, so
// under a pin the store looks for a hot journal at its first page read from
// the file only (and again after a switch to another owner). journalMark,
// when given, is the owner's note that a read under its lock looked since
// the lock was taken (a batch's): a pin starts from it and leaves it set
// when a read under the pin looked.
class TRUVHeaderPin {
public:
    explicit TRUVHeaderPin(TRUVDiskPageManager* manager, const void* owner = nullptr, bool current = false,
                           bool* journalMark = nullptr);
    ~TRUVHeaderPin();
    TRUVHeaderPin(const TRUVHeaderPin&) = delete;
    TRUVHeaderPin& operator=(const TRUVHeaderPin&) = delete;

private:
    bool pinned_ = false;
    // A pin of another owner inside an outer one: what the outer had.
    bool switched_ = false;
    const void* outerOwner_ = nullptr;
    bool outerRead_ = false;
    uint64_t outerReads_ = 0;
    bool outerJournalChecked_ = false;
    bool* journalMark_ = nullptr;
};

class TRUVDiskPageManager : public TRUVPageManager {
public:
    explicit TRUVDiskPageManager(const TRUVLockParams& lockParams);
    ~TRUVDiskPageManager() override;

    int32_t GetPageCount() override;
    int32_t PageNumberLimit() override { return GetPageCount(); }
    // Under the State byte: header re-read, counter + 1, header written.
    // 10638 / 10639 when the State byte cannot be locked / unlocked.
    int32_t IncrementChangeCounter() override;
    int32_t GetChangeCounter() override;
    void AllocatePage(TRUVPage& page) override;
    void FreePage(int32_t pageNo) override;
    // Under one State lock (see TRUVDatabaseFreeSpaceManager::FreePages).
    void FreePages(const std::vector<int32_t>& pageNos) override;
    void ReadPage(TRUVPage& page) override;
    void WritePage(TRUVPage& page) override;
    // In page order; a run of consecutive page numbers (up to
    // MaxPagesPerWrite) goes out in one write, each page enciphered on its
    // own as WritePage does: the file's bytes are the same.
    void WritePages(const std::list<TRUVPage*>& pages) override;
    static constexpr size_t MaxPagesPerWrite = 32;
    void Flush() override;

    // A fresh header of the current format (signature, version, default
    // geometry, no pages, no encryption) and two lock bytes.
    void InitHeader();
    // A new file (10461 while a file is open), three map pages, exclusive.
    // 50028 for fewer than 4 pages per extent; DatabaseGeometryError for a
    // page size outside 128-65535 or an extent that does not divide the
    // 8 x (page size - 40) bits of a map page.
    void CreateDatabaseFile(const std::string& fileName, uint16_t pageSize, uint16_t extentPageCount);
    // Opens an existing database file; readOnly comes back true when the
    // file could only be opened for reading. 10462 in use, 11289 no
    // signature, 10470 bad signature, 10637 bad version, 10712 wrong key,
    // DatabaseGeometryError for a geometry CreateDatabaseFile refuses, a
    // header size below 294, or fewer than 3 pages or more than the file
    // holds.
    void OpenDatabaseFile(const std::string& fileName, bool& readOnly, bool skipCryptoCheck, bool exclusive);
    // Flushes and closes the file; nothing when none is open.
    void CloseDatabase();
    // Header and lock-byte count between the file (at HeaderOffset) and
    // Header/ExtraCount; 10459 / 10460 without an open file. WriteHeader does
    // nothing on a read-only file and lengthens a file too short for the
    // lock bytes.
    void ReadHeader();
    // ReadHeader and, in the same transfer, the file's bytes of the first
    // count pages (enciphered as stored) into pages. False (pages left
    // alone, the header still read) unless the header has its usual size
    // and the lock bytes their count of the open.
    bool ReadHeaderAndFirstPages(std::vector<uint8_t>& pages, int32_t count);
    void WriteHeader();
    // GetChangeCounter and GetPageCount come here: the header is read from
    // the file unless this thread pinned it (TRUVHeaderPin) and read it
    // once already since.
    void RefreshHeader();

    // 10471 for page -1.
    int64_t GetPageOffset(int32_t pageNo) const;
    // Count bytes at data-area offset `offset` (down to -40, the page
    // header); 10476 / 10477 past the page's end.
    void ReadPagePart(void* buffer, int32_t pageNo, int32_t count, int32_t offset);
    void WritePagePart(const void* buffer, int32_t pageNo, int32_t count, int32_t offset);
    // A page number from the free-space maps; 10707 when invalid.
    int32_t AllocatePageNo();
    // Gives back the pages the free-space maps keep for this store's
    // transaction pages (TRUVDatabaseFreeSpaceManager::ReturnReserved);
    // done before every commit and on close. A failure leaves them marked
    // in use without an owner.
    void ReturnReservedPages() noexcept;
    // PageCount grows by count (nothing for count < 1), the file is
    // lengthened to hold the pages and the header written.
    void GrowFile(int32_t count);
    // GrowFile whose header write also carries page 0's new bytes (as
    // WritePagePart takes them): header, lock-byte count and the lock bytes
    // as the last ReadHeaderAndFirstPages read them, then the page, in one
    // write. False, nothing done, unless that read had the usual layout.
    bool GrowFileWithFirstPage(int32_t count, const uint8_t* page);
    // PageCount becomes lastPageNo + 1, the file is cut or lengthened to
    // match and the header written.
    void SetPageCount(int32_t lastPageNo);

    // One try each, never waiting: the State byte (header and map changes),
    // the Tables byte (table list) and byte `offset` of a page.
    bool LockState();
    bool UnlockState();
    bool LockTables();
    bool UnlockTables();
    bool LockPageByte(int32_t pageNo, int32_t offset);
    bool UnlockPageByte(int32_t pageNo, int32_t offset);
    bool IsPageByteLocked(int32_t pageNo, int32_t offset);

    // Header offset by signature scan (chunks overlap so that a signature
    // across a chunk boundary is found); -1 when none.
    int64_t FindHeader();
    bool IsHeaderAt(int64_t offset);
    // Whether the file holds a database header anywhere; opens the file
    // for the scan when none is open (11296 when another file is open).
    bool FileContainsDatabase(const std::string& fileName);
    // Cuts the file at its database header: an appended database comes off
    // its host file, a plain database file is left empty. Nothing while a
    // file is open or when the file does not exist.
    void RemoveEmbeddedDatabase(const std::string& fileName);
    // A regular file of that name exists.
    static bool FileExists(const std::string& fileName);

    // The algorithm in CryptoInfo is not 0.
    bool IsEncrypted() const { return CryptoInfo.CryptoAlgorithm != craNone; }
    // Encipher / decipher a buffer as one unit with CryptoInfo.
    void Encrypt(void* buffer, int32_t size) const;
    void Decrypt(void* buffer, int32_t size) const;
    // The page cipher keyed for CryptoInfo (kept while it stays the same).
    std::shared_ptr<TRUVBufferCipher> Cipher() const;

    TRUVDatabaseFile DatabaseFile;
    TRUVDatabaseHeader Header;
    uint16_t ExtraCount = 2;
    int64_t FirstPageOffset = 0;
    int64_t StateLockOffset = DatabaseHeaderSize + 2;
    int64_t HeaderOffset = 0;
    TRUVLockParams LockParams;
    // Key, password, algorithm and mode of this file. Set the key or
    // password (and, for a new file, algorithm and mode) before creating or
    // opening; opening takes algorithm and mode from the file header.
    TRUVCryptoInfo CryptoInfo;
    bool ReadOnly = false;
    TRUVDatabaseFreeSpaceManager* FreeSpace() const { return freeSpace_.get(); }

    // Commits sync the journal, the database file and then the journal's
    // cleared header (full syncs, the default); off leaves ordering to the system (faster, not crash safe
    // against power loss, still safe against a killed process).
    bool SyncCommits = true;
    // Off (the default), every commit and flush syncs as SyncCommits says.
    // On, nothing syncs before the store closes, which syncs the file once:
    // for a file nobody relies on until it is closed (a copy written under
    // a name of its own). A killed process leaves it whole at its last
    // commit; a power loss may not.
    bool SyncOnlyAtClose = false;
    // Commits go through the journal (the default). Off gives commits that a
    // crash can tear; it exists to measure what the journal costs.
    bool JournalCommits = true;
    // On (the default), the header reads at table locks copy it from a
    // mapping of the file's start where the file system allows one
    // (TRUVMappedFileStart); off, each is a read of the file. Set before
    // opening.
    bool UseHeaderMapping = true;
    // Set when opening found a journal left by a commit that never
    // finished: the file was rolled back to its last commit. Pages that
    // commit had taken may be marked in use without an owner; an exclusive
    // opener frees them at once (page_reclaim.h), others leave them to the
    // whole-database repair.
    bool JournalRecoveredAtOpen = false;
    // The journal beside the open file (nullptr while none is open).
    const TRUVRollbackJournal* Journal() const { return journal_.get(); }
    // A hot journal (one whose commit died) is rolled back: under the commit
    // lock (CommitLockError when it stays held through the retries), the
    // images are written back, the file synced, the journal removed and the
    // change counter raised. Reading a page from the file checks first.
    // RecoveryReadOnlyError on a read-only open, RecoveryError when the
    // journal cannot be read or removed. True when a journal was rolled back
    // (or, being incomplete, removed).
    bool RecoverHotJournal();

    // What CopyStoredPagesTo came to.
    enum class TPageCopy { Copied, Stopped, ChangedMeanwhile };
    // Writes the committed state of this file into out (a new, empty file
    // open for writing) as it is stored: header, lock-byte count and lock
    // bytes, then every page, enciphered as they are, the header at offset
    // 0 whatever offset it has here. Runs under the store's lock, the commit
    // lock and the State byte, so no commit and no page allocation of any
    // process writes into the file meanwhile; a hot journal is rolled back
    // first. progress(pages copied, page count) is called after each run of
    // pages; false from it stops the copy (Stopped). ChangedMeanwhile when a
    // commit of this thread (made from progress) changed the file: out then
    // holds no usable copy. Pages that running transactions have taken come
    // along marked in use (ReclaimUnownedPages on the copy frees them);
    // the pages the maps keep aside for this store are given back first.
    // underLocks, when given, runs after the last page, the locks still
    // held. CommitLockError when the commit lock, 10638 when the State byte
    // stays held through the retries.
    TPageCopy CopyStoredPagesTo(TRUVDatabaseFile& out, const std::function<bool(int32_t, int32_t)>& progress,
                                const std::function<void()>& underLocks = {});
    // Pages one write of CopyStoredPagesTo moves at most.
    static constexpr int32_t PagesPerCopyRun = 256;

protected:
    const char* ClassName() const override { return "TRUVDiskPageManager"; }
    // Journal, write, sync, then clear the journal (the commit point); the
    // commit lock is held from BeginCommit to the end.
    void BeginCommit(const TRUVSessionPages& session) override;
    void EndCommit() override;
    void AbortCommit() noexcept override;
    // A changed page of an enciphered file waits in the spill file enciphered.
    bool SpillsEnciphered() const override { return IsEncrypted(); }
    void EncipherSpilled(uint8_t* bytes, int32_t size) const override { Encrypt(bytes, size); }
    void DecipherSpilled(uint8_t* bytes, int32_t size) const override { Decrypt(bytes, size); }
    // A page the transaction took waits at its place in the file: no
    // committed page reaches it until the commit, so it needs no journal.
    bool SpillsTakenPagesInPlace() const override { return !ReadOnly && DatabaseFile.IsOpen(); }
    // Without ReadPage's look for another process's hot journal: no commit
    // of anyone else wrote this page since this transaction took it.
    void ReadTakenPage(TRUVPage& page) override;
    // A run of pages in one transfer into their buffers (ReadPieces).
    bool ReadsPageRuns() const override { return DatabaseFile.IsOpen(); }
    void ReadPageRun(int32_t firstPageNo, TRUVPage* const* pages, int32_t count) override;

private:
    void RequireFileOpen(int32_t errorCode) const;
    // count bytes at a file position, deciphered after reading / enciphered
    // (in a copy) before writing when the file is encrypted; a failing
    // transfer raises plainError or encryptedError.
    void ReadEnciphered(void* buffer, int64_t position, int32_t count, int32_t plainError, int32_t encryptedError);
    void WriteEnciphered(const void* buffer, int64_t position, int32_t count, int32_t plainError,
                         int32_t encryptedError);
    bool ReadHeaderAt(int64_t offset, TRUVDatabaseHeader& header, int32_t errorCode);
    // WriteHeader without lengthening the file (for callers that already
    // made it long enough).
    void WriteHeaderBytes();

    // AllocatePageNo; ahead for the page store's own new pages.
    int32_t TakePageNo(bool ahead);
    bool LockCommit();
    void UnlockCommit();
    // With the commit lock held: rolls a journal on disk back; false when
    // there was none (or only a cleared one).
    bool RollBackJournalLocked();
    // With the commit lock held: RollBackJournalLocked and the change
    // counter raised; on a read-only file RecoveryReadOnlyError for a
    // journal that would have to be rolled back.
    bool RecoverLocked();
    // Removes the journal file a finished commit left (cleared), when the
    // commit lock can be had at once: the database's folder holds the file
    // only while the database is open. Never for a hot one.
    void RemoveIdleJournal() noexcept;
    // Every image is of a data page inside the file.
    bool JournalFitsFile(const TRUVJournalContent& content);
    void WriteImagesBack(const TRUVJournalContent& content);

    // The header's bytes through the mapping of the file's start, or
    // nullptr when the file is not mapped (see TRUVMappedFileStart).
    const uint8_t* MappedHeaderBytes();
    void ForgetHeaderMapping() noexcept;
    // Keeps the cache and a transaction's changed pages in memory to the
    // bytes the defaults give pages of DefaultMemoryPageSize, whatever the
    // file's page size.
    void FitCacheToPageSize();

    std::unique_ptr<TRUVDatabaseFreeSpaceManager> freeSpace_;
    TRUVMappedFileStart headerMap_;
    // The counts FitCacheToPageSize last set (-1: none).
    int32_t fittedCache_ = -1;
    int32_t fittedSessionLimit_ = -1;
    int headerMapTriedFor_ = -1;  // the descriptor the mapping was tried for
    // ReadPage's and ReadPageRun's look for another process's hot journal.
    void RecoverBeforeRead();
    // ReadPageRun's buffers, and where it reads the pages it drops.
    std::vector<uint8_t*> runReads_;
    std::vector<uint8_t> runScratch_;
    std::vector<uint8_t> headerAndPages_;  // one transfer of ReadHeaderAndFirstPages
    std::vector<uint8_t> headerAndFirstPage_;  // one transfer of GrowFileWithFirstPage
    std::vector<TRUVPage*> pagesInOrder_;      // WritePages' pages by number
    std::vector<uint8_t> pageRun_;             // one write of WritePages
    std::vector<const uint8_t*> runPieces_;    // the page buffers of one plain write of WritePages
    std::unique_ptr<TRUVRollbackJournal> journal_;
    TRUVJournalContent commitImages_;  // what the running commit journaled
    bool commitLocked_ = false;
    bool journalWritten_ = false;
    mutable std::mutex cipherLock_;
    mutable std::shared_ptr<TRUVBufferCipher> cipher_;
};

}  // namespace ruv
