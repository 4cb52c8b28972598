// Disk and memory part files.
#include "legacy/container/part_files.h"

#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ruv::legacy {

namespace {

// Gives a disk file and a memory buffer the same byte-stream behaviour. The base class builds
// sizes, exact transfers, copying and reopening on the virtual Open, Close, Read, Write and Seek
// of the two kinds. Reads and writes share one current position, held by the descriptor on disk
// and by position_ in memory, so a step that moves it for its own use must put it back. On a
// closed file Read and Write move nothing, Seek gives -1 and SetSize raises an error.
constexpr int64_t kCopyStep = 61440;

}  // namespace

TVSFSAbstractFile::TVSFSAbstractFile(std::string fileName, bool readOnly, bool exclusive)
    : fileName_(std::move(fileName)), readOnly_(readOnly), exclusive_(exclusive)
{
}

void TVSFSAbstractFile::SetExclusive(bool value)
{
    if (value == exclusive_)
        return;
    // Stored before Reopen, because Open takes the access and the lock kind from these flags.
    exclusive_ = value;
    if (IsOpen())
        Reopen();
}

void TVSFSAbstractFile::SetReadOnly(bool value)
{
    if (value == readOnly_)
        return;
    readOnly_ = value;
    if (IsOpen())
        Reopen();
}

int64_t TVSFSAbstractFile::GetSize()
{
    // The size is found by seeking to the end, so the caller's position is saved first and
    // restored after.
    const int64_t position = GetPosition();
    const int64_t size = Seek(soFromEnd, 0);
    Seek(soFromBeginning, position);
    return size;
}

void TVSFSAbstractFile::ReadBuffer(void* buffer, int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw ELegacyError("TVSFSAbstractFile.ReadBuffer - Stream read error");
}

void TVSFSAbstractFile::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw ELegacyError("TVSFSAbstractFile.WriteBuffer - Stream write error");
}

int64_t TVSFSAbstractFile::CopyFrom(TVSFSAbstractFile& source, int64_t count)
{
    // The source is rewound before its size becomes the count; an empty source leaves 0 and the
    // loop does not run.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyStep)));
    // 150000 bytes move as 61440, 61440 and 27120. A short read or write raises an error, so a
    // normal return means that all count bytes were copied.
    for (int64_t left = count; left > 0;) {
        const int64_t step = std::min(left, kCopyStep);
        source.ReadBuffer(buffer.data(), step);
        WriteBuffer(buffer.data(), step);
        left -= step;
    }
    return count;
}

void TVSFSAbstractFile::Reopen()
{
    // Must be read before Close, which gives up the position.
    const int64_t position = GetPosition();
    Close();
    Open(false);
    SetPosition(position);
}

// The base destructor can no longer reach this class's Close, so the descriptor and its lock are
// given up here.
TVSFSDiskFile::~TVSFSDiskFile() { Close(); }

bool TVSFSDiskFile::Open(bool createNew)
{
    Close();
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and with it the
    // lock.
    int flags = (ReadOnly() ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (createNew)
        flags |= O_CREAT | O_TRUNC;
    const int handle = ::open(FileName().c_str(), flags, 0666);
    if (handle < 0)
        return false;
    // LOCK_NB makes a conflicting lock fail at once instead of waiting. handle_ is set only once
    // the lock is held, so IsOpen stays false on failure.
    if (::flock(handle, (Exclusive() ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(handle);
        return false;
    }
    handle_ = handle;
    return true;
}

void TVSFSDiskFile::Close()
{
    if (handle_ < 0)
        return;
    if (!ReadOnly())
        ::fsync(handle_);
    ::close(handle_);
    handle_ = -1;
}

void TVSFSDiskFile::Flush()
{
    if (handle_ >= 0 && !ReadOnly())
        ::fsync(handle_);
}

int64_t TVSFSDiskFile::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // read may deliver less than asked, so the loop goes on until count is met. An interrupted
    // call is repeated; end of file or another error ends the loop with the bytes so far.
    while (handle_ >= 0 && done < count) {
        const ssize_t n = ::read(handle_, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TVSFSDiskFile::Write(const void* buffer, int64_t count)
{
    if (handle_ < 0)
        return 0;
    // Reached only by a direct Write, since WriteBuffer skips a count of 0.
    if (count == 0) {
        const off_t here = ::lseek(handle_, 0, SEEK_CUR);
        if (here >= 0)
            (void)!::ftruncate(handle_, here);
        return 0;
    }
    int64_t done = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(handle_, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TVSFSDiskFile::Seek(int origin, int64_t offset)
{
    if (handle_ < 0)
        return -1;
    const int whence = origin == soFromCurrent ? SEEK_CUR : origin == soFromEnd ? SEEK_END : SEEK_SET;
    return ::lseek(handle_, static_cast<off_t>(offset), whence);
}

void TVSFSDiskFile::SetSize(int64_t size)
{
    // The seek leaves the position at the new end, as the memory kind does. A closed file makes no
    // system call that would set errno, hence EBADF below.
    if (handle_ < 0 || ::lseek(handle_, static_cast<off_t>(size), SEEK_SET) < 0 ||
        ::ftruncate(handle_, static_cast<off_t>(size)) != 0)
        throw ELegacyError(std::string(std::strerror(handle_ < 0 ? EBADF : errno)));
}

bool TVSFSMemoryFile::Open(bool createNew)
{
    if (!createNew)
        throw ELegacyError("TVSFSMemoryFile.Open - File cannot be open, only creation is available.");
    bytes_.clear();
    position_ = 0;
    open_ = true;
    return true;
}

void TVSFSMemoryFile::Close()
{
    bytes_.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back.
    bytes_.shrink_to_fit();
    position_ = 0;
    open_ = false;
}

int64_t TVSFSMemoryFile::Read(void* buffer, int64_t count)
{
    const int64_t size = static_cast<int64_t>(bytes_.size());
    if (!open_ || count <= 0 || position_ >= size)
        return 0;
    const int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TVSFSMemoryFile::Write(const void* buffer, int64_t count)
{
    if (!open_ || count <= 0)
        return 0;
    // After a seek past the end, resize fills the gap with zeros: with 10 bytes, position 15 and
    // count 5, the buffer grows to 20 and bytes 10 to 14 are zero.
    if (position_ + count > static_cast<int64_t>(bytes_.size()))
        bytes_.resize(static_cast<size_t>(position_ + count));
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

int64_t TVSFSMemoryFile::Seek(int origin, int64_t offset)
{
    if (!open_)
        return -1;
    const int64_t base = origin == soFromCurrent ? position_ : origin == soFromEnd ? static_cast<int64_t>(bytes_.size()) : 0;
    // Refuses a target before the start and leaves the position alone: from base 10, offset -10
    // gives 0 and -11 gives -1. Targets past the end are accepted.
    if (offset < -base)
        return -1;
    position_ = base + offset;
    return position_;
}

void TVSFSMemoryFile::SetSize(int64_t size)
{
    if (!open_ || size < 0)
        throw ELegacyError("TVSFSMemoryFile.SetSize - Invalid size");
    bytes_.resize(static_cast<size_t>(size));
    position_ = size;
}

}  // namespace ruv::legacy
