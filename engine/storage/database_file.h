// TRUVDatabaseFile: the one object that touches the operating-system file of
// a disk database (open, create, positioned reads and writes, size, flush)
// and places its byte-range locks, plus the retry rule (RetryUntil) by which
// every lock of the storage layer is tried.
//
// Byte locks follow the per-handle model the file format was built on: a lock
// belongs to one open object, a second lock of the same bytes fails even
// through the same object, and closing one object never releases another
// object's locks. On Linux that is an open-file-description lock
// (F_OFD_SETLK) per object for other processes, plus an in-process table of
// held ranges so that a range held through one object is seen as locked by
// every object of this process, including its holder.
//
// Byte locks keep their meaning whatever the access mode: a read-only opener
// places write locks too, through a second descriptor open for writing, or,
// when the file cannot be opened so, on a per-database lock file in the
// user's runtime folder.
//
// Share modes: an exclusive open keeps every other opener out, a shared open
// keeps exclusive openers out (a whole-file flock, which is independent of
// the byte locks).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ruv {

// Lock retry parameters of a database: tries and the pause (ms) after each.
struct TRUVLockParams {
    int32_t RetryCount = 10;
    int32_t Delay = 500;
};

// The pause in milliseconds after a failed try: always delay.
int32_t GetRetryDelay(int32_t delay, int32_t tryNumber, int32_t retryCount);
// Calls tryFn up to RetryCount times, sleeping GetRetryDelay after every
// failed try (the last one too); true as soon as a try succeeds.
bool RetryUntil(const TRUVLockParams& params, const std::function<bool()>& tryFn);
// The same, telling tryFn the try number counted from 1.
bool RetryUntilWithAttempt(const TRUVLockParams& params, const std::function<bool(int32_t)>& tryFn);

// Raises the error of a database file that cannot be opened: 30364 with the
// system's error number and text. EBUSY stands for a file another opener's
// share mode keeps this one out of (the file is in use).
[[noreturn]] void RaiseFileOpenError(const std::string& fileName, int error);

// A seam for crash tests: when set, called before every write, resize and
// sync of a database file (and of its journal) in this process. The hook may
// end the process there, or write part of the bytes itself first.
struct TRUVFileOperation {
    enum Kind { Write, Resize, Sync } Operation;
    int Descriptor;
    const void* Buffer;  // Write: the bytes about to be written
    int64_t Offset;      // Write: file offset; Resize: the new size
    int64_t Count;       // Write: byte count
};
using TRUVFileOperationHook = void (*)(const TRUVFileOperation& operation);
void SetFileOperationHook(TRUVFileOperationHook hook);
// Calls the hook when one is set.
void NotifyFileOperation(const TRUVFileOperation& operation);

// Gives the file system back the blocks of the closed file fileName that
// hold nothing but zeros; they read back as the same zeros and the size
// stays. A file written once and copied often (the template new databases
// are made from) then takes, and a copy that keeps holes moves, only what
// it stores. Where the file system keeps no holes the file stays as it was.
// 30364 when the file cannot be opened, 30379 when it cannot be synced.
void ReleaseZeroBlocks(const std::string& fileName);

constexpr uint8_t DatabaseAccessReadOnly = 0;
constexpr uint8_t DatabaseAccessReadWrite = 1;
constexpr uint8_t DatabaseShareExclusive = 0;
constexpr uint8_t DatabaseShareShared = 1;

class TRUVDatabaseFile {
public:
    TRUVDatabaseFile() = default;
    ~TRUVDatabaseFile();
    TRUVDatabaseFile(const TRUVDatabaseFile&) = delete;
    TRUVDatabaseFile& operator=(const TRUVDatabaseFile&) = delete;

    // Creates or empties fileName for reading and writing, exclusively.
    // 30374 blank name, 30361 refused, 30377 already open.
    void CreateFile(const std::string& fileName);
    // Opens an existing file. A file without write permission comes back
    // with accessMode 0. 11351 missing, 30364 refused (also when another
    // opener's share mode excludes this one), 30366/30367 bad modes.
    void OpenFile(const std::string& fileName, uint8_t& accessMode, uint8_t& shareMode);
    void CloseFile();

    // Moves to offset; errorCode (30372 when 0) when it does not land there.
    void Seek(int32_t errorCode, int64_t offset);
    void SetPosition(int64_t offset);
    int64_t GetPosition();
    void SetSize(int64_t size);
    int64_t GetSize();
    // Count bytes at offset; a failing transfer raises errorCode.
    void ReadBuffer(void* buffer, int32_t errorCode, int64_t offset, int64_t count);
    void WriteBuffer(const void* buffer, int32_t errorCode, int64_t offset, int64_t count);
    // The bytes from offset on into count pieces of pieceSize bytes each, in
    // one scattering transfer (as ReadBuffer of their bytes joined would
    // read them); the bytes read, fewer only at the end of the file.
    int64_t ReadPieces(uint8_t* const* pieces, size_t count, size_t pieceSize, int32_t errorCode, int64_t offset);
    // The count pieces of pieceSize bytes each, one after another from
    // offset, as WriteBuffer of their bytes joined would write them (in one
    // gathering transfer, without joining them first, while no file
    // operation hook is set).
    void WritePieces(const uint8_t* const* pieces, size_t count, size_t pieceSize, int32_t errorCode, int64_t offset);
    // Count bytes of source from offset `from` written here at offset `to`,
    // by the system alone where it can copy between the two files (and no
    // file operation hook is set), else read into buffer (grown to a run of
    // up to 8 MB when smaller) and written as WriteBuffer writes; readError /
    // writeError for a failing transfer.
    void CopyFrom(TRUVDatabaseFile& source, int32_t readError, int64_t from, int32_t writeError, int64_t to,
                  int64_t count, std::vector<uint8_t>& buffer);
    // Puts what was written on the disk. Skipped when nothing was written
    // to or resized in any database file of this process since this
    // object's last completed flush (a flush right after a commit's own).
    void FlushFileBuffers();
    // Whether any database file of this process was written to or resized
    // since this object opened its file.
    bool WrittenSinceOpen() const;

    // One try each, never waiting. With ShareMode 0 nothing is locked:
    // LockByte/UnlockByte answer true and IsByteLocked false.
    bool LockByte(int64_t offset, int64_t count);
    bool UnlockByte(int64_t offset, int64_t count);
    bool IsByteLocked(int64_t offset);
    bool IsRegionLocked(int64_t offset, int64_t count);
    // Whether a byte of the range other than byte `own` is locked: the
    // answer of IsRegionLocked on the parts before and after it, mostly in
    // one question to the system.
    bool IsRegionLockedBesides(int64_t offset, int64_t count, int64_t own);

    const std::string& FileName() const { return fileName_; }
    uint8_t AccessMode() const { return accessMode_; }
    uint8_t ShareMode() const { return shareMode_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }

private:
    [[noreturn]] void ReadFailure(int32_t errorCode, int64_t offset, int64_t count, int error);
    // Takes over an opened descriptor whose share lock is held.
    void Adopt(int fd, const std::string& fileName, uint8_t accessMode, uint8_t shareMode);
    void RequireOpen(const char* operation) const;
    // After a write of count bytes at offset that moved moved of them:
    // counts the write, sets the position, and raises errorCode (with the
    // system's error, or ENOSPC) when it fell short.
    void FinishWrite(int32_t errorCode, int64_t offset, int64_t count, int64_t moved, int error);
    void RequireClosed(const char* operation) const;
    void ReleaseAllLocks();
    int OpenLockDescriptor(const std::string& fileName) const;
    void CloseLockDescriptor();

    std::string fileName_;
    uint8_t accessMode_ = DatabaseAccessReadWrite;
    uint8_t shareMode_ = DatabaseShareShared;
    int fd_ = -1;
    int lockFd_ = -1;  // the descriptor byte locks go through (see OpenLockDescriptor)
    int64_t position_ = 0;  // the file position: set by Seek and SetSize, moved by transfers
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    // The process's count of database file writes and resizes as it stood
    // before this object's last completed flush (0: none yet).
    std::atomic<uint64_t> flushedAt_{0};
    // That count as it stood when the file was opened.
    uint64_t writesAtOpen_ = 0;
};

}  // namespace ruv
