// TRUVDatabaseFile over POSIX files: seek-then-transfer access (the file
// position is part of the contract), a whole-file flock for the share modes,
// and per-object byte locks (see the header). The position is kept here and
// every transfer is a pread/pwrite at it: one system call instead of two, and
// no shared system file pointer for a forked child to move.
#include "engine/storage/database_file.h"

#include "base/errors/errors.h"
#include "engine/base/transfer_loop.h"
#include "engine/storage/store_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ruv {

// ------------------------------------------------------------ test seam

namespace {
std::atomic<TRUVFileOperationHook> fileOperationHook{nullptr};
// Writes and resizes through every database file of the process, counted
// after each is done (so a flush that reads the count before it starts
// covers everything counted up to it).
std::atomic<uint64_t> databaseFileWrites{1};
void CountDatabaseFileWrite() { databaseFileWrites.fetch_add(1, std::memory_order_acq_rel); }
}

void SetFileOperationHook(TRUVFileOperationHook hook)
{
    fileOperationHook.store(hook);
}

void NotifyFileOperation(const TRUVFileOperation& operation)
{
    if (TRUVFileOperationHook hook = fileOperationHook.load())
        hook(operation);
}

// ---------------------------------------------------------------- retries

int32_t GetRetryDelay(int32_t delay, int32_t /*tryNumber*/, int32_t /*retryCount*/)
{
    return delay;
}

bool RetryUntilWithAttempt(const TRUVLockParams& params, const std::function<bool(int32_t)>& tryFn)
{
    for (int32_t attempt = 1; attempt <= params.RetryCount; ++attempt) {
        if (tryFn(attempt))
            return true;
        const int32_t pause = GetRetryDelay(params.Delay, attempt, params.RetryCount);
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    return false;
}

bool RetryUntil(const TRUVLockParams& params, const std::function<bool()>& tryFn)
{
    return RetryUntilWithAttempt(params, [&](int32_t) { return tryFn(); });
}

// ----------------------------------------------------- in-process lock table

namespace {

// This process's ID, asked of the system once and again in a forked child
// (a lock check runs on every table operation; a system call each time
// cost more than the check).
std::atomic<pid_t> thisProcess{0};

void RememberThisProcess() { thisProcess.store(::getpid(), std::memory_order_relaxed); }

pid_t ThisProcess()
{
    static const bool registered = [] {
        RememberThisProcess();
        ::pthread_atfork(nullptr, nullptr, &RememberThisProcess);
        return true;
    }();
    (void)registered;
    return thisProcess.load(std::memory_order_relaxed);
}

struct HeldRange {
    int64_t offset;
    int64_t count;
    const TRUVDatabaseFile* owner;
    pid_t process = ThisProcess();
};

// A forked child inherits the table's memory but none of the locks it lists.
bool Live(const HeldRange& range)
{
    return range.process == ThisProcess();
}

// Ranges held through every open object of this process, by file identity.
class HeldRangeTable {
public:
    bool Overlaps(std::pair<uint64_t, uint64_t> file, int64_t offset, int64_t count)
    {
        return OverlapsBesides(file, offset, count, -1);
    }

    // Overlaps of [offset, own) or [own + 1, offset + count).
    bool OverlapsBesides(std::pair<uint64_t, uint64_t> file, int64_t offset, int64_t count, int64_t own)
    {
        std::lock_guard guard(lock_);
        ForgetParentRanges();
        const auto it = ranges_.find(file);
        if (it == ranges_.end())
            return false;
        const auto meets = [](const HeldRange& r, int64_t from, int64_t to) {
            return from < to && from < r.offset + r.count && r.offset < to;
        };
        const bool split = own >= offset && own < offset + count;
        return std::any_of(it->second.begin(), it->second.end(), [&](const HeldRange& r) {
            if (!split)
                return meets(r, offset, offset + count);
            return meets(r, offset, own) || meets(r, own + 1, offset + count);
        });
    }

    // Adds the range unless any object holds an overlapping one.
    // The system call is a template argument: a byte lock or unlock is taken
    // several times by every table operation.
    template <typename SystemLock>
    bool TryAdd(std::pair<uint64_t, uint64_t> file, const HeldRange& range, const SystemLock& systemLock)
    {
        std::lock_guard guard(lock_);
        ForgetParentRanges();
        auto& list = ranges_[file];
        for (const HeldRange& r : list)
            if (range.offset < r.offset + r.count && r.offset < range.offset + range.count)
                return false;
        if (!systemLock())
            return false;
        list.push_back(range);
        return true;
    }

    // Removes exactly this owner's range; false when it does not hold it.
    template <typename SystemUnlock>
    bool Remove(std::pair<uint64_t, uint64_t> file, const HeldRange& range, const SystemUnlock& systemUnlock)
    {
        std::lock_guard guard(lock_);
        ForgetParentRanges();
        auto it = ranges_.find(file);
        if (it == ranges_.end())
            return false;
        auto& list = it->second;
        const auto found = std::find_if(list.begin(), list.end(), [&](const HeldRange& r) {
            return r.owner == range.owner && r.offset == range.offset && r.count == range.count;
        });
        if (found == list.end())
            return false;
        systemUnlock();
        list.erase(found);
        // The file's (empty) list stays while the object is open: a lock
        // taken and given back on every table operation would otherwise
        // make and free it each time.
        return true;
    }

    void RemoveOwner(std::pair<uint64_t, uint64_t> file, const TRUVDatabaseFile* owner)
    {
        std::lock_guard guard(lock_);
        auto it = ranges_.find(file);
        if (it == ranges_.end())
            return;
        std::erase_if(it->second, [&](const HeldRange& r) { return r.owner == owner; });
        if (it->second.empty())
            ranges_.erase(it);
    }

private:
    // Once in a forked child, before its first question: the ranges its
    // parent listed are dropped, so that every range left is this
    // process's own and no question has to ask each range whose it is.
    void ForgetParentRanges()
    {
        // The process ID as last stored (0 before the first ask, the child's
        // from the fork handler on): equal to the lists' owner, nothing to do.
        if (listedBy_ != 0 && thisProcess.load(std::memory_order_relaxed) == listedBy_)
            return;
        ForgetRangesOfOthers();
    }
    void ForgetRangesOfOthers()
    {
        const pid_t self = ThisProcess();
        if (self == listedBy_)
            return;
        for (auto& entry : ranges_)
            std::erase_if(entry.second, [](const HeldRange& r) { return !Live(r); });
        listedBy_ = self;
    }

    // The engine's light lock: every table operation asks the table
    // several times.
    TRUVStoreLock lock_;
    std::map<std::pair<uint64_t, uint64_t>, std::vector<HeldRange>> ranges_;
    pid_t listedBy_ = 0;
};

HeldRangeTable& HeldRanges()
{
    static HeldRangeTable table;
    return table;
}

// One open-description lock request (F_OFD_SETLK or F_OFD_GETLK) of the
// type on the range, repeated when a signal interrupts it; lock comes back
// as the system left it.
int SystemRangeRequest(int fd, int command, short type, int64_t offset, int64_t count, struct flock& lock)
{
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = count;
    lock.l_pid = 0;
    int result;
    do {
        result = fcntl(fd, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool SystemRangeLock(int fd, short type, int64_t offset, int64_t count)
{
    struct flock lock {};
    return SystemRangeRequest(fd, F_OFD_SETLK, type, offset, count, lock) == 0;
}

// Whether a lock of the type on the range would be refused by a lock of
// another open description (one question instead of a lock and an unlock).
bool SystemRangeLockRefused(int fd, short type, int64_t offset, int64_t count)
{
    struct flock lock {};
    return SystemRangeRequest(fd, F_OFD_GETLK, type, offset, count, lock) != 0 || lock.l_type != F_UNLCK;
}

// The same, for the bytes of the range other than `own`. The system names
// one conflicting lock; when that one covers none of the other bytes, the
// two parts are asked about separately.
bool SystemRangeLockRefusedBesides(int fd, short type, int64_t offset, int64_t count, int64_t own)
{
    struct flock lock {};
    if (SystemRangeRequest(fd, F_OFD_GETLK, type, offset, count, lock) != 0)
        return true;
    if (lock.l_type == F_UNLCK)
        return false;
    const int64_t from = lock.l_start;
    const int64_t to = lock.l_len == 0 ? std::numeric_limits<int64_t>::max() : lock.l_start + lock.l_len;
    const auto covers = [&](int64_t first, int64_t end) { return first < end && first < to && from < end; };
    if (covers(offset, own) || covers(own + 1, offset + count))
        return true;
    return (own > offset && SystemRangeLockRefused(fd, type, offset, own - offset)) ||
           (own + 1 < offset + count && SystemRangeLockRefused(fd, type, own + 1, offset + count - own - 1));
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

}  // namespace

void RaiseFileOpenError(const std::string& fileName, int error)
{
    throw ERUVException::Fmt(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s", fileName.c_str(), error,
                             ErrorText(error).c_str());
}

// ------------------------------------------------------------ zero blocks

void ReleaseZeroBlocks(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        RaiseFileOpenError(fileName, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    constexpr int64_t block = 4096;
    std::vector<uint8_t> chunk(size_t(256 * block));
    int64_t zerosFrom = -1;
    bool released = false;
    const auto release = [&](int64_t end) {
        if (zerosFrom >= 0 && end > zerosFrom &&
            ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(zerosFrom), off_t(end - zerosFrom)) == 0)
            released = true;
        zerosFrom = -1;
    };
    for (int64_t offset = 0;;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Whole blocks only: a short last block stays as it is.
        for (int64_t at = 0; at + block <= got; at += block) {
            const uint8_t* bytes = chunk.data() + at;
            const bool zeros = bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size_t(block - 1)) == 0;
            if (zeros && zerosFrom < 0)
                zerosFrom = offset + at;
            else if (!zeros)
                release(offset + at);
        }
        const int64_t whole = got / block * block;
        if (whole < got) {
            release(offset + whole);
            break;
        }
        offset += got;
    }
    release(::lseek(fd, 0, SEEK_END));
    if (released && ::fsync(fd) != 0)
        throw ERUVException::Fmt(30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName.c_str(), errno, ErrorText(errno).c_str());
}

// ---------------------------------------------------------- TRUVDatabaseFile

TRUVDatabaseFile::~TRUVDatabaseFile()
{
    if (fd_ >= 0) {
        ReleaseAllLocks();
        CloseLockDescriptor();
        ::close(fd_);
    }
}

void TRUVDatabaseFile::CloseLockDescriptor()
{
    if (lockFd_ >= 0 && lockFd_ != fd_)
        ::close(lockFd_);
    lockFd_ = -1;
}

namespace {

// The folder for lock files of databases this user may only read: the
// user's runtime folder, else a private folder of the user in /tmp.
std::string LockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return runtime;
    const std::string folder = "/tmp/zentavo-locks-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

}  // namespace

// Byte locks must exclude other openers whatever the access mode, and only
// a write lock does that. A read-only opener therefore locks through a
// second descriptor open for writing when the file allows one, else
// through a lock file of its own for this database (by device and inode).
int TRUVDatabaseFile::OpenLockDescriptor(const std::string& fileName) const
{
    int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const std::string folder = LockFolder();
    if (folder.empty())
        return -1;
    const std::string lockName = folder + "/zentavo-db-" + std::to_string(device_) + "-" + std::to_string(inode_) + ".lock";
    fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd;
}

void TRUVDatabaseFile::RequireOpen(const char* operation) const
{
    if (fd_ < 0)
        throw ERUVException::Fmt(30376, "Cannot perform this operation (%s) on a closed file", operation);
}

void TRUVDatabaseFile::RequireClosed(const char* operation) const
{
    if (fd_ >= 0)
        throw ERUVException::Fmt(30377, "Cannot perform this operation (%s) on a opened file", operation);
}

namespace {

// Takes the share-mode lock; false when another opener's mode excludes us.
bool TakeShareLock(int fd, uint8_t shareMode)
{
    int result;
    do {
        result = ::flock(fd, (shareMode == DatabaseShareExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

void TRUVDatabaseFile::Adopt(int fd, const std::string& fileName, uint8_t accessMode, uint8_t shareMode)
{
    struct stat info {};
    ::fstat(fd, &info);
    fd_ = fd;
    lockFd_ = fd;
    position_ = 0;
    flushedAt_.store(0);
    writesAtOpen_ = databaseFileWrites.load(std::memory_order_acquire);
    fileName_ = fileName;
    accessMode_ = accessMode;
    shareMode_ = shareMode;
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

void TRUVDatabaseFile::CreateFile(const std::string& fileName)
{
    RequireClosed("CreateFile");
    if (fileName.empty())
        throw ERUVException(30374, "Cannot create file with blank FileName");
    // Truncate only after the exclusive share lock is ours, so a file that
    // another process has open is never emptied under it.
    // A database is its owner's alone; a mode the owner widened on an
    // existing file stays.
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int error = errno;
    if (fd >= 0 && !TakeShareLock(fd, DatabaseShareExclusive)) {
        error = EBUSY;
        ::close(fd);
    } else if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        error = errno;
        ::close(fd);
    } else if (fd >= 0) {
        Adopt(fd, fileName, DatabaseAccessReadWrite, DatabaseShareExclusive);
        return;
    }
    throw ERUVException::Fmt(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s", fileName.c_str(),
                             error, ErrorText(error).c_str());
}

void TRUVDatabaseFile::OpenFile(const std::string& fileName, uint8_t& accessMode, uint8_t& shareMode)
{
    RequireClosed("OpenFile");
    if (accessMode > DatabaseAccessReadWrite)
        throw ERUVException::Fmt(30366, "Unknown Access mode: '%d'", int(accessMode));
    if (shareMode > DatabaseShareShared)
        throw ERUVException::Fmt(30367, "Unknown Share mode: '%d'", int(shareMode));
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        throw ERUVException::Fmt(11351, "Error - database file '%s' does not exists", fileName.c_str());
    // The read-only attribute: no write permission bits (root ignores them
    // for access checks, so look at the bits themselves too).
    if ((info.st_mode & 0222) == 0 || ::access(fileName.c_str(), W_OK) != 0)
        accessMode = DatabaseAccessReadOnly;
    const int flags = accessMode == DatabaseAccessReadWrite ? O_RDWR : O_RDONLY;
    const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC);
    int error = errno;
    if (fd >= 0 && !TakeShareLock(fd, shareMode)) {
        error = EBUSY;
        ::close(fd);
    } else if (fd >= 0) {
        Adopt(fd, fileName, accessMode, shareMode);
        if (accessMode != DatabaseAccessReadWrite)
            lockFd_ = OpenLockDescriptor(fileName);
        return;
    }
    RaiseFileOpenError(fileName, error);
}

void TRUVDatabaseFile::ReleaseAllLocks()
{
    HeldRanges().RemoveOwner({device_, inode_}, this);
}

void TRUVDatabaseFile::CloseFile()
{
    RequireOpen("CloseFile");
    ReleaseAllLocks();
    CloseLockDescriptor();
    const int result = ::close(fd_);
    const int error = errno;
    fd_ = -1;
    if (result != 0)
        throw ERUVException::Fmt(30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s", fileName_.c_str(),
                                 error, ErrorText(error).c_str());
}

void TRUVDatabaseFile::Seek(int32_t errorCode, int64_t offset)
{
    RequireOpen("Seek");
    // Any offset from 0 up is a valid file position; what lies past the
    // system's largest file fails at the transfer with its own error.
    if (offset < 0) {
        struct stat info {};
        ::fstat(fd_, &info);
        throw ERUVException::Fmt(errorCode == 0 ? 30372 : errorCode,
                                 "Cannot Set File Position to %lld. FileName='%s'. FilePosition = %lld, FileSize = %lld",
                                 (long long)offset, fileName_.c_str(), (long long)position_, (long long)info.st_size);
    }
    position_ = offset;
}

void TRUVDatabaseFile::SetPosition(int64_t offset)
{
    RequireOpen("SetPosition");
    Seek(0, offset);
}

int64_t TRUVDatabaseFile::GetPosition()
{
    RequireOpen("GetPosition");
    return position_;
}

void TRUVDatabaseFile::SetSize(int64_t size)
{
    RequireOpen("SetSize");
    if (size >= 0)
        NotifyFileOperation({TRUVFileOperation::Resize, fd_, nullptr, size, 0});
    const int result = size < 0 ? -1 : ::ftruncate(fd_, size);
    const int resizeError = size < 0 ? EINVAL : errno;
    if (size >= 0)
        CountDatabaseFileWrite();
    if (result != 0) {
        const int error = resizeError;
        throw ERUVException::Fmt(30370, "Cannot Truncate File '%s' to %lld bytes. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), (long long)size, error, ErrorText(error).c_str());
    }
    position_ = size;
}

int64_t TRUVDatabaseFile::GetSize()
{
    RequireOpen("GetSize");
    struct stat info {};
    if (::fstat(fd_, &info) != 0)
        throw ERUVException::Fmt(30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), errno, ErrorText(errno).c_str());
    return info.st_size;
}

void TRUVDatabaseFile::ReadBuffer(void* buffer, int32_t errorCode, int64_t offset, int64_t count)
{
    RequireOpen("ReadBuffer");
    Seek(errorCode, offset);
    auto* out = static_cast<uint8_t*>(buffer);
    int error = 0;
    // A short read at the end of the file is no error: callers keep their
    // reads inside the file.
    position_ = offset + TransferAll(count, error, [&](int64_t done) {
        return ::pread(fd_, out + done, size_t(count - done), off_t(offset + done));
    });
    if (error != 0)
        ReadFailure(errorCode, offset, count, error);
}

void TRUVDatabaseFile::ReadFailure(int32_t errorCode, int64_t offset, int64_t count, int error)
{
    throw ERUVException::Fmt(errorCode,
                             "Cannot Read from file: '%s' Position = %lld, Count = %lld, FilePosition = %lld, "
                             "FileSize = %lld, ErrorCode:%d. ErrorMessage: %s",
                             fileName_.c_str(), (long long)offset, (long long)count, (long long)position_,
                             (long long)GetSize(), error, ErrorText(error).c_str());
}

namespace {

// The vectors of a scattering or gathering transfer of count pieces of
// pieceSize bytes each that has moved done bytes so far: a short transfer
// goes on from the byte it stopped at. The number of vectors filled.
int PieceVectors(const uint8_t* const* pieces, size_t count, size_t pieceSize, int64_t done,
                 std::vector<iovec>& vectors)
{
    size_t piece = size_t(done) / pieceSize;
    size_t skip = size_t(done) % pieceSize;
    size_t used = 0;
    for (; piece < count && used < vectors.size(); ++piece, ++used, skip = 0)
        vectors[used] = {const_cast<uint8_t*>(pieces[piece]) + skip, pieceSize - skip};
    return int(used);
}

}  // namespace

int64_t TRUVDatabaseFile::ReadPieces(uint8_t* const* pieces, size_t count, size_t pieceSize, int32_t errorCode,
                                     int64_t offset)
{
    RequireOpen("ReadBuffer");
    Seek(errorCode, offset);
    const int64_t total = int64_t(count * pieceSize);
    std::vector<iovec> vectors(std::min<size_t>(std::max<size_t>(count, 1), IOV_MAX));
    int error = 0;
    const int64_t moved = TransferAll(total, error, [&](int64_t done) {
        const int used = PieceVectors(pieces, count, pieceSize, done, vectors);
        return ::preadv(fd_, vectors.data(), used, off_t(offset + done));
    });
    position_ = offset + moved;
    if (error != 0)
        ReadFailure(errorCode, offset, total, error);
    return moved;
}

void TRUVDatabaseFile::WriteBuffer(const void* buffer, int32_t errorCode, int64_t offset, int64_t count)
{
    RequireOpen("WriteBuffer");
    Seek(errorCode, offset);
    NotifyFileOperation({TRUVFileOperation::Write, fd_, buffer, offset, count});
    const auto* in = static_cast<const uint8_t*>(buffer);
    int error = 0;
    const int64_t moved = TransferAll(count, error, [&](int64_t done) {
        return ::pwrite(fd_, in + done, size_t(count - done), off_t(offset + done));
    });
    FinishWrite(errorCode, offset, count, moved, error);
}

void TRUVDatabaseFile::WritePieces(const uint8_t* const* pieces, size_t count, size_t pieceSize, int32_t errorCode,
                                   int64_t offset)
{
    const int64_t total = int64_t(count * pieceSize);
    if (fileOperationHook.load() != nullptr || count < 2) {
        // The hook is handed the bytes of one write.
        std::vector<uint8_t> joined(static_cast<size_t>(total));
        for (size_t i = 0; i < count; ++i)
            std::memcpy(joined.data() + i * pieceSize, pieces[i], pieceSize);
        WriteBuffer(joined.data(), errorCode, offset, total);
        return;
    }
    RequireOpen("WriteBuffer");
    Seek(errorCode, offset);
    std::vector<iovec> vectors(std::min<size_t>(count, IOV_MAX));
    int error = 0;
    const int64_t moved = TransferAll(total, error, [&](int64_t done) {
        const int used = PieceVectors(pieces, count, pieceSize, done, vectors);
        return ::pwritev(fd_, vectors.data(), used, off_t(offset + done));
    });
    FinishWrite(errorCode, offset, total, moved, error);
}

void TRUVDatabaseFile::CopyFrom(TRUVDatabaseFile& source, int32_t readError, int64_t from, int32_t writeError,
                                int64_t to, int64_t count, std::vector<uint8_t>& buffer)
{
    RequireOpen("WriteBuffer");
    source.RequireOpen("ReadBuffer");
    int64_t done = 0;
    if (fileOperationHook.load() == nullptr) {
        while (done < count) {
            off_t in = off_t(from + done);
            off_t out = off_t(to + done);
            const ssize_t moved = ::copy_file_range(source.fd_, &in, fd_, &out, size_t(count - done), 0);
            if (moved > 0) {
                done += moved;
                continue;
            }
            if (moved < 0 && errno == EINTR)
                continue;
            // Files the system cannot copy between (or the end of the source
            // reached early) go on through the buffer, which reports it.
            break;
        }
        if (done > 0) {
            FinishWrite(writeError, to, done, done, 0);
            // The disk starts on these bytes now: the sync that follows the
            // copy then waits for the last of them only.
            ::sync_file_range(fd_, off_t(to), off_t(done), SYNC_FILE_RANGE_WRITE);
        }
    }
    // The buffer is taken only for what the system did not copy.
    constexpr int64_t kBufferRun = int64_t(8) << 20;
    while (done < count) {
        const int64_t run = std::min<int64_t>(count - done, std::max<int64_t>(int64_t(buffer.size()), kBufferRun));
        if (buffer.size() < size_t(run))
            buffer.resize(size_t(run));
        source.ReadBuffer(buffer.data(), readError, from + done, run);
        WriteBuffer(buffer.data(), writeError, to + done, run);
        done += run;
    }
    position_ = to + count;
}

void TRUVDatabaseFile::FinishWrite(int32_t errorCode, int64_t offset, int64_t count, int64_t moved, int error)
{
    CountDatabaseFileWrite();
    position_ = offset + moved;
    if (moved < count) {
        if (error == 0)
            error = ENOSPC;  // the device took nothing more
        throw ERUVException::Fmt(errorCode,
                                 "Cannot Write to file: '%s' Position = %lld, Count = %lld, FilePosition = %lld, "
                                 "FileSize = %lld, ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), (long long)offset, (long long)count, (long long)position_,
                                 (long long)GetSize(), error, ErrorText(error).c_str());
    }
}

void TRUVDatabaseFile::FlushFileBuffers()
{
    RequireOpen("FlushFileBuffers");
    const uint64_t writes = databaseFileWrites.load(std::memory_order_acquire);
    if (flushedAt_.load(std::memory_order_acquire) == writes)
        return;
    NotifyFileOperation({TRUVFileOperation::Sync, fd_, nullptr, 0, 0});
    if (::fdatasync(fd_) != 0)
        throw ERUVException::Fmt(30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), errno, ErrorText(errno).c_str());
    flushedAt_.store(writes, std::memory_order_release);
}

bool TRUVDatabaseFile::WrittenSinceOpen() const
{
    return databaseFileWrites.load(std::memory_order_acquire) != writesAtOpen_;
}

bool TRUVDatabaseFile::LockByte(int64_t offset, int64_t count)
{
    RequireOpen("LockByte");
    if (shareMode_ == DatabaseShareExclusive)
        return true;
    // Without a descriptor for writing (the lock file could not be made)
    // a read lock is all there is; it still conflicts with every writer.
    const bool writable = lockFd_ >= 0;
    const int fd = writable ? lockFd_ : fd_;
    const short type = short(writable ? F_WRLCK : F_RDLCK);
    return HeldRanges().TryAdd({device_, inode_}, HeldRange{offset, count, this},
                               [&] { return SystemRangeLock(fd, type, offset, count); });
}

bool TRUVDatabaseFile::UnlockByte(int64_t offset, int64_t count)
{
    RequireOpen("UnlockByte");
    if (shareMode_ == DatabaseShareExclusive)
        return true;
    const int fd = lockFd_ >= 0 ? lockFd_ : fd_;
    return HeldRanges().Remove({device_, inode_}, HeldRange{offset, count, this},
                               [&] { SystemRangeLock(fd, F_UNLCK, offset, count); });
}

bool TRUVDatabaseFile::IsByteLocked(int64_t offset)
{
    RequireOpen("IsByteLocked");
    return IsRegionLocked(offset, 1);
}

bool TRUVDatabaseFile::IsRegionLocked(int64_t offset, int64_t count)
{
    RequireOpen("IsRegionLocked");
    // The answer LockByte would give, without taking the lock: refused by a
    // range of this process (any object) or by another open description.
    if (shareMode_ == DatabaseShareExclusive)
        return false;
    if (HeldRanges().Overlaps({device_, inode_}, offset, count))
        return true;
    const bool writable = lockFd_ >= 0;
    return SystemRangeLockRefused(writable ? lockFd_ : fd_, writable ? F_WRLCK : F_RDLCK, offset, count);
}

bool TRUVDatabaseFile::IsRegionLockedBesides(int64_t offset, int64_t count, int64_t own)
{
    RequireOpen("IsRegionLocked");
    if (own < offset || own >= offset + count)
        return IsRegionLocked(offset, count);
    if (shareMode_ == DatabaseShareExclusive)
        return false;
    if (HeldRanges().OverlapsBesides({device_, inode_}, offset, count, own))
        return true;
    const bool writable = lockFd_ >= 0;
    return SystemRangeLockRefusedBesides(writable ? lockFd_ : fd_, writable ? F_WRLCK : F_RDLCK, offset, count, own);
}

}  // namespace ruv
