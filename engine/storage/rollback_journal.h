// The rollback journal of a disk database: "<database file>-journal" in the
// same folder. Before a commit overwrites its first page, the images those
// pages have on disk (enciphered as they are, for an encrypted file) go to
// the journal, which is synced; clearing the journal's header (or removing
// the file) is the commit point. The cleared file stays beside the database
// while it is open, and the next commit writes over it: a file that keeps
// its length and its blocks is synced without the file system committing
// any metadata of its own, where a new file every commit made each sync do
// so. A journal left behind by a process that died in a commit is "hot":
// its images are written back before anyone reads the database again.
//
// Journal bytes (little-endian):
//   0  8 bytes  "ZTJOURN1"
//   8  uint32   page size
//   12 int32    page count of the database when the journal was written
//   16 uint32   record count N
//   20 uint32   CRC-32 of bytes 0-19 followed by the N record checksums
//   24 N records: int32 page number, the page image, uint32 CRC-32 of the
//      page number's 4 bytes and the image
// Anything else (a different length, a bad checksum, another page size) is
// a journal that never reached its commit point's precondition (it was not
// completely written and synced), so the database was not touched yet; a
// cleared header (24 zero bytes over the journal of a finished commit) is
// one of these.
#pragma once

#include "engine/storage/mapped_file_start.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

constexpr int32_t JournalHeaderSize = 24;
// Native errors of the journal and of commits through it.
constexpr int32_t JournalWriteError = 30395;
constexpr int32_t CommitLockError = 30396;
constexpr int32_t RecoveryReadOnlyError = 30397;
constexpr int32_t RecoveryError = 30399;

struct TRUVJournalRecord {
    int32_t PageNo = 0;
    std::vector<uint8_t> Image;
};

struct TRUVJournalContent {
    uint32_t PageSize = 0;
    int32_t PageCount = 0;
    std::vector<TRUVJournalRecord> Records;
};

// The journal's bytes for content (every image must be PageSize bytes).
std::vector<uint8_t> EncodeJournal(const TRUVJournalContent& content);
// Decodes journal bytes; false (content unspecified) for anything that is
// not one whole, valid journal of pages of expectedPageSize bytes. Never
// raises and takes no more memory than the bytes it is given.
bool DecodeJournal(const uint8_t* bytes, size_t size, uint32_t expectedPageSize, TRUVJournalContent& content);

// The journal file beside one database file.
class TRUVRollbackJournal {
public:
    explicit TRUVRollbackJournal(const std::string& databaseFileName);
    ~TRUVRollbackJournal();
    TRUVRollbackJournal(const TRUVRollbackJournal&) = delete;
    TRUVRollbackJournal& operator=(const TRUVRollbackJournal&) = delete;

    const std::string& FileName() const { return fileName_; }
    bool Exists() const;
    // The file exists and is not a cleared journal (or cannot be read): a
    // commit may have died in it. A missing one or one whose first 24 bytes
    // are zero is not.
    // Keeps the file open between calls, so that asking again costs a check
    // that the file is still there and a look at its first bytes: through a
    // shared mapping of them on a local file system (a copy from memory,
    // see mapped_file_start.h) while the file is long enough for them, else
    // a read. The engine never cuts a journal it wrote below its header.
    bool MayBeHot() const;
    // Writes the journal over the file of that name (made when missing) and,
    // with sync, syncs it, and the folder the first time this object writes
    // it. A longer file keeps its length when the journal's last record,
    // repeated, fills it up to at most twice the journal's own length;
    // otherwise it is cut. Raises JournalWriteError (the partial file is
    // removed).
    void Write(const TRUVJournalContent& content, bool sync);
    // The commit point: the header is cleared in place, synced with sync.
    // Nothing when there is no file. Raises RecoveryError when the clearing
    // fails (the journal stays hot).
    void Clear(bool sync);
    // Reads and decodes the journal; false when it is missing or invalid.
    // Raises RecoveryError when it exists but cannot be read.
    bool Read(uint32_t pageSize, TRUVJournalContent& content) const;
    // Removes the journal (nothing when there is none); with sync the folder
    // is synced afterwards. Raises RecoveryError when it stays.
    void Remove(bool sync);

private:
    void SyncFolder() const;
    void CloseProbe() const;

    std::string fileName_;
    std::string folder_;
    bool folderSynced_ = false;
    mutable int probe_ = -1;  // MayBeHot's descriptor of the file
    // The probe's first bytes mapped, tried once per opened probe.
    mutable TRUVMappedFileStart probeStart_;
    mutable bool probeMapTried_ = false;
};

}  // namespace ruv
