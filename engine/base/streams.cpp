// The engine streams: base copy operations, memory, file and temporary
// streams, temporary names, and the checked transfer routines.
#include "engine/base/streams.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/transfer_loop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace ruv {

// ---------------------------------------------------------------- TRUVStream

TRUVStream::TRUVStream() = default;
TRUVStream::~TRUVStream() = default;

// Works through the virtual Seek alone, so a stream gets a size without an override;
// TRUVFileStream relies on this. The position is at the end between the second and third seek, so
// threads sharing a stream need Lock around this call too.
int64_t TRUVStream::GetSize()
{
    const int64_t position = Seek(0, soFromCurrent);
    const int64_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

// The mutex is recursive: a thread that holds it may lock again, and must unlock as many times.
// Read, Write and Seek of the streams here do not take it, so callers must hold it over a whole
// seek-and-transfer sequence.
void TRUVStream::Lock()
{
    lock_.lock();
}

void TRUVStream::Unlock()
{
    lock_.unlock();
}

void TRUVStream::DoProgress(double percent)
{
    // Calling an empty std::function would throw, hence the test. The handler gets Abort by
    // reference, and the copy loops test it before the next chunk.
    if (OnProgress)
        OnProgress(*this, Abort, percent);
}

namespace {

// All four fields are %d, so callers narrow their int64 figures to int for the message; the checks
// themselves use the full values.
constexpr const char* ReadFailureText =
    "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d";
constexpr const char* WriteFailureText =
    "Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d";

// Puts both streams back where they were when the copy started, whatever way
// the copy ends.
class PositionKeeper {
public:
    PositionKeeper(TRUVStream& a, TRUVStream& b)
        : a_(a), b_(b), positionA_(a.GetPosition()), positionB_(b.GetPosition())
    {
    }
    ~PositionKeeper()
    {
        a_.SetPosition(positionA_);
        b_.SetPosition(positionB_);
    }

private:
    TRUVStream& a_;
    TRUVStream& b_;
    int64_t positionA_;
    int64_t positionB_;
};

// Turns a short read into an exception with the caller's error number. A negative chunk also
// raises, because the concrete streams return 0 for it; a chunk of 0 passes.
void ReadChunk(TRUVStream& from, uint8_t* buffer, int32_t chunk, int32_t errorCode)
{
    // Taken before the transfer, since a short read may already have moved the position the
    // message reports.
    const int64_t position = from.GetPosition();
    const int32_t read = from.Read(buffer, chunk);
    if (read != chunk)
        throw ERUVException::Fmt(errorCode, ReadFailureText, int(position), int(from.GetSize()),
                                 int(chunk), int(read));
}

void WriteChunk(TRUVStream& to, const uint8_t* buffer, int32_t chunk, int32_t errorCode)
{
    const int64_t position = to.GetPosition();
    const int32_t written = to.Write(buffer, chunk);
    if (written != chunk)
        throw ERUVException::Fmt(errorCode, WriteFailureText, int(position), int(to.GetSize()),
                                 int(chunk), int(written));
}

}  // namespace

// The keeper also rewinds dest, so a caller that wants to append after the copy must move dest
// past the copied bytes itself.
void TRUVStream::SaveToStream(TRUVStream& dest)
{
    if (BlockSize == 0)
        throw ERUVException(10418, "Stream block size = 0 is not allowed");
    // Must be built before the first SetPosition, or it would record the moved position instead of
    // the caller's.
    PositionKeeper keeper(*this, dest);
    SetPosition(0);
    // Cleared before the first event, so a handler that sets Abort at 0 percent stops the copy
    // before a byte moves.
    Abort = false;
    DoProgress(0);
    const int64_t size = GetSize();
    TRUVScopedBlock buffer(BlockSize);
    int64_t copied = 0;
    while (copied < size && !Abort) {
        // The last chunk is cut to what is left: 250000 bytes with a BlockSize of 102400 go as
        // 102400, 102400 and 45200, reporting 40.96, 81.92 and 100 percent.
        const int32_t chunk = int32_t(std::min<int64_t>(BlockSize, size - copied));
        ReadChunk(*this, buffer.Data(), chunk, 10146);
        WriteChunk(dest, buffer.Data(), chunk, 10147);
        copied += chunk;
        DoProgress(double(copied) / double(size) * 100.0);
    }
    buffer.Free();
    // An empty stream never enters the loop and gets its 100 here; otherwise the handler sees 100
    // twice, from the last chunk and from this call. An aborted copy skips it.
    if (!Abort)
        DoProgress(100);
}

void TRUVStream::CopyFromStream(TRUVStream& source, int64_t count, int64_t startPos)
{
    if (BlockSize == 0)
        throw ERUVException(10419, "Stream block size = 0 is not allowed");
    PositionKeeper keeper(*this, source);
    source.SetPosition(startPos);
    // The old content is dropped before the first read, so a failed or aborted copy leaves just
    // the chunks written so far. The source must therefore be a different stream.
    SetSize(0);
    SetPosition(0);
    Abort = false;
    DoProgress(0);
    const int64_t sourceSize = source.GetSize();
    const int64_t end = startPos + count;
    TRUVScopedBlock buffer(BlockSize);
    while (source.GetPosition() < end && !Abort) {
        const int32_t chunk = int32_t(std::min<int64_t>(BlockSize, end - source.GetPosition()));
        ReadChunk(source, buffer.Data(), chunk, 10148);
        WriteChunk(*this, buffer.Data(), chunk, 10149);
        // Progress is the source position against the whole source, not against count: copying 100
        // bytes from position 100 of a 1000-byte source reports 20, then the closing 100.
        DoProgress(sourceSize > 0 ? double(source.GetPosition()) / double(sourceSize) * 100.0 : 100.0);
    }
    buffer.Free();
    if (!Abort)
        DoProgress(100);
}

void TRUVStream::LoadFromStream(TRUVStream& source)
{
    CopyFromStream(source, source.GetSize(), 0);
}

// ---------------------------------------------------------- TRUVMemoryStream

TRUVMemoryStream::TRUVMemoryStream(void* buffer, int32_t size)
    : data_(static_cast<uint8_t*>(buffer))
{
    // A null buffer leaves the size at 0 whatever size was passed, which keeps size_ from
    // describing bytes that do not exist.
    if (data_ != nullptr)
        size_ = size < 0 ? MemoryManager.GetMemSize(data_) : size;
}

TRUVMemoryStream::~TRUVMemoryStream()
{
    try {
        MemoryManager.FreeAndNillMem(data_);
    } catch (const ERUVException&) {
        // A destructor cannot raise; the block is released either way.
    }
}

// Zero and negative sizes both release the block. Any other call may move it, so pointers obtained
// from Memory() must be fetched again afterwards.
void TRUVMemoryStream::SetSize(int64_t newSize)
{
    if (newSize > std::numeric_limits<int32_t>::max())
        throw ERUVException::Fmt(30015, "GetMem error: %s", "Integer overflow");
    if (newSize > 0) {
        // Growth is zeroed so that no stale heap bytes can ever be read back
        // or reach a file through this stream.
        if (data_ != nullptr)
            MemoryManager.ReallocMem(data_, int32_t(newSize), true);
        else
            data_ = static_cast<uint8_t*>(MemoryManager.AllocMem(int32_t(newSize)));
        // Set after the allocation has returned, so a raise there leaves the old size in force.
        size_ = int32_t(newSize);
    } else {
        MemoryManager.FreeAndNillMem(data_);
        size_ = 0;
    }
    // Shrinking pulls a position beyond the new end back to it: at position 80, SetSize(50) leaves
    // 50.
    position_ = std::min(position_, size_);
}

int32_t TRUVMemoryStream::Read(void* buffer, int32_t count)
{
    // Seek allows positions past the end; without this test, size_ - position_ would be negative
    // and reach memcpy as a huge length.
    if (position_ >= size_ || count < 1)
        return 0;
    const int32_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, size_t(n));
    position_ += n;
    return n;
}

// Takes all of count or nothing. With size 10 and position 15, writing 5 bytes grows the block to
// 20 and leaves bytes 10 to 14 zero. When the write grows the stream, buffer must not point into
// the stream's own block, which may move.
int32_t TRUVMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count < 1)
        return 0;
    // Summed in 64 bits so that a position near the int32 limit cannot overflow. A write past that
    // limit returns 0, which WriteChunk turns into the caller's error.
    const int64_t end = int64_t(position_) + count;
    if (end > std::numeric_limits<int32_t>::max())
        return 0;
    // SetSize caps position_ at the new size, but end lies beyond position_, so the copy below
    // still starts at the right place.
    if (end > size_)
        SetSize(end);
    std::memcpy(data_ + position_, buffer, size_t(count));
    position_ = int32_t(end);
    return count;
}

// An out-of-range target is clamped, not refused: -20 from the end of a 10-byte stream gives 0. An
// unknown origin leaves the position as it is.
int64_t TRUVMemoryStream::Seek(int64_t offset, int origin)
{
    int64_t target = position_;
    switch (origin) {
    case soFromBeginning: target = offset; break;
    case soFromCurrent: target = int64_t(position_) + offset; break;
    case soFromEnd: target = int64_t(size_) + offset; break;
    default: break;
    }
    // The engine never seeks before the start; keep the position a valid offset.
    target = std::clamp<int64_t>(target, 0, std::numeric_limits<int32_t>::max());
    position_ = int32_t(target);
    return position_;
}

// ------------------------------------------------------------ TRUVFileStream

TRUVFileStream::TRUVFileStream(const std::string& fileName, uint32_t mode)
    : fileName_(fileName), mode_(mode)
{
    // Compared as a whole value before the access bits are masked, because fmCreate & 0x3 is 3,
    // which the switch below would open read-only.
    if (mode == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw ERUVException::Fmt(10104, "Cannot create file. FileName = %s", fileName.c_str());
        return;
    }
    int flags = O_RDONLY;
    // The low two bits choose the access and the sharing bits drop out: fmOpenReadWrite |
    // fmShareDenyNone is 0x42, and 0x42 & 0x3 gives 2, so O_RDWR.
    switch (mode & 0x3) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: break;
    }
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd_ < 0)
        throw ERUVException::Fmt(10105, "Cannot open file. FileName = %s, Mode = %d", fileName.c_str(),
                                 int(mode));
}

TRUVFileStream::TRUVFileStream(int fileDescriptor, const std::string& fileName)
    : fd_(fileDescriptor), fileName_(fileName), mode_(fmCreate)
{
}

TRUVFileStream::~TRUVFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int32_t TRUVFileStream::Read(void* buffer, int32_t count)
{
    if (count < 1)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int error = 0;
    // The lambda gets the bytes already moved and asks for the rest from there. error is not
    // passed on: callers see a failure just as a count below the one they asked for.
    return int32_t(TransferAll(count, error, [&](int64_t done) { return ::read(fd_, out + done, size_t(count - done)); }));
}

int32_t TRUVFileStream::Write(const void* buffer, int32_t count)
{
    if (count < 1)
        return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    int error = 0;
    return int32_t(
        TransferAll(count, error, [&](int64_t done) { return ::write(fd_, in + done, size_t(count - done)); }));
}

int64_t TRUVFileStream::Seek(int64_t offset, int origin)
{
    int whence = SEEK_SET;
    if (origin == soFromCurrent)
        whence = SEEK_CUR;
    else if (origin == soFromEnd)
        whence = SEEK_END;
    else if (origin != soFromBeginning)
        return ::lseek(fd_, 0, SEEK_CUR);
    const off_t result = ::lseek(fd_, offset, whence);
    // A refused lseek, such as one to a negative offset, leaves the file offset alone, so the
    // unchanged position is returned. SetStreamPositionChecked detects the failure by that
    // mismatch.
    return result < 0 ? ::lseek(fd_, 0, SEEK_CUR) : result;
}

// ftruncate does not move the file offset, so the last step brings a position beyond the new end
// back to it. Failure raises std::system_error, not ERUVException.
void TRUVFileStream::SetSize(int64_t newSize)
{
    const int64_t position = Seek(0, soFromCurrent);
    if (::ftruncate(fd_, newSize) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot set the end of " + fileName_);
    Seek(std::min(position, newSize), soFromBeginning);
}

// ------------------------------------------------------- TRUVTemporaryStream

TRUVTemporaryStream::TRUVTemporaryStream()
{
    memory_.emplace();
}

TRUVTemporaryStream::~TRUVTemporaryStream() = default;

// Exactly one of memory_ and file_ is set: the constructor fills memory_, and MoveToFile swaps it
// for file_ for good.
TRUVStream& TRUVTemporaryStream::Active()
{
    if (memory_)
        return *memory_;
    return *file_;
}

// Members change after the copy has succeeded. If creating or filling the file raises, memory_
// still holds the content and the stream goes on in memory.
void TRUVTemporaryStream::MoveToFile()
{
    std::string name;
    const int fd = CreateUnlinkedTemporaryFile(name);
    auto file = std::make_unique<TRUVFileStream>(fd, name);
    file->LoadFromStream(*memory_);
    // LoadFromStream put the new file back at position 0, so the caller's position has to be
    // carried over by hand.
    file->SetPosition(memory_->GetPosition());
    fileName_ = name;
    file_ = std::move(file);
    memory_.reset();
}

int32_t TRUVTemporaryStream::Write(const void* buffer, int32_t count)
{
    // Tested before writing, so the bytes go straight to the file: with the default Threshold of
    // 1048576, a size of 1048000 plus 1000 bytes moves, while a sum of exactly 1048576 stays in
    // memory.
    if (memory_ && memory_->GetSize() + count > Threshold)
        MoveToFile();
    return Active().Write(buffer, count);
}

int32_t TRUVTemporaryStream::Read(void* buffer, int32_t count)
{
    return Active().Read(buffer, count);
}

int64_t TRUVTemporaryStream::Seek(int64_t offset, int origin)
{
    return Active().Seek(offset, origin);
}

int64_t TRUVTemporaryStream::GetSize()
{
    return Active().GetSize();
}

// Resizes whichever store is active. Threshold is tested in Write alone, and shrinking does not
// bring a file back into memory.
void TRUVTemporaryStream::SetSize(int64_t newSize)
{
    Active().SetSize(newSize);
}

// ------------------------------------------------------------ temporary files

namespace {

class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string parent = base != nullptr && *base != '\0' ? base : "/tmp";
        if (parent.size() > 255)
            parent = "/tmp";
        std::vector<char> pattern(parent.begin(), parent.end());
        // sizeof counts the closing zero byte, so the pattern is terminated as mkdtemp needs;
        // mkdtemp then writes the final name over the X characters in place.
        const char suffix[] = "/RUV-XXXXXX";
        pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
        // mkdtemp makes the folder with mode 0700.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw ERUVException::Fmt(10104, "Cannot create file. FileName = %s", pattern.data());
        path_ = pattern.data();
        owner_ = ::getpid();
    }

    ~PrivateTemporaryFolder()
    {
        // A forked child inherits the folder's name; only its maker removes it.
        if (::getpid() != owner_)
            return;
        // Handles a flat folder: unlink does not remove directories, and rmdir needs the folder
        // empty, so files created under TemporaryPath() should not be put in subfolders.
        if (DIR* dir = ::opendir(path_.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlink((path_ + "/" + name).c_str());
            }
            ::closedir(dir);
        }
        ::rmdir(path_.c_str());
    }

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    pid_t owner_ = 0;
};

// mkostemp creates and opens the file in one step, so no other process can take the name in
// between. The caller owns the descriptor; fileName is set just on success.
int MakeUniqueFile(std::string& fileName)
{
    std::string pattern = TemporaryPath() + "/RUVXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw ERUVException::Fmt(10104, "Cannot create file. FileName = %s", name.data());
    fileName = name.data();
    return fd;
}

}  // namespace

const std::string& TemporaryPath()
{
    // Built once, on the first call, even when threads race for it. If the constructor raises, the
    // next call tries again.
    static const PrivateTemporaryFolder folder;
    return folder.Path();
}

// The empty file stays on disk to keep the name taken, so callers must open it as an existing file
// or overwrite it.
std::string GetTemporaryFileName()
{
    std::string name;
    ::close(MakeUniqueFile(name));
    return name;
}

// The file has no name left on return, but its storage lasts until the descriptor is closed. The
// caller must close it or hand it to a TRUVFileStream.
int CreateUnlinkedTemporaryFile(std::string& fileName)
{
    const int fd = MakeUniqueFile(fileName);
    ::unlink(fileName.c_str());
    return fd;
}

// ----------------------------------------------------------- checked routines

void WriteBufferToStream(const void* buffer, int32_t size, TRUVStream& stream, int32_t errorCode)
{
    WriteChunk(stream, static_cast<const uint8_t*>(buffer), size, errorCode);
}

void ReadBufferFromStream(void* buffer, int32_t size, TRUVStream& stream, int32_t errorCode)
{
    ReadChunk(stream, static_cast<uint8_t*>(buffer), size, errorCode);
}

void WriteUInt8ToStream(TRUVStream& stream, uint8_t value, int32_t errorCode)
{
    WriteBufferToStream(&value, 1, stream, errorCode);
}

// Bytes are laid out in a local array first, so the stored form does not depend on the host's byte
// order: 0x1234 is written as 34 12.
void WriteUInt16ToStream(TRUVStream& stream, uint16_t value, int32_t errorCode)
{
    uint8_t bytes[2];
    StoreUInt16LE(bytes, value);
    WriteBufferToStream(bytes, 2, stream, errorCode);
}

void WriteInt32ToStream(TRUVStream& stream, int32_t value, int32_t errorCode)
{
    uint8_t bytes[4];
    StoreInt32LE(bytes, value);
    WriteBufferToStream(bytes, 4, stream, errorCode);
}

void WriteInt64ToStream(TRUVStream& stream, int64_t value, int32_t errorCode)
{
    uint8_t bytes[8];
    StoreInt64LE(bytes, value);
    WriteBufferToStream(bytes, 8, stream, errorCode);
}

uint8_t ReadUInt8FromStream(TRUVStream& stream, int32_t errorCode)
{
    uint8_t value = 0;
    ReadBufferFromStream(&value, 1, stream, errorCode);
    return value;
}

uint16_t ReadUInt16FromStream(TRUVStream& stream, int32_t errorCode)
{
    uint8_t bytes[2];
    ReadBufferFromStream(bytes, 2, stream, errorCode);
    return LoadUInt16LE(bytes);
}

int32_t ReadInt32FromStream(TRUVStream& stream, int32_t errorCode)
{
    uint8_t bytes[4];
    ReadBufferFromStream(bytes, 4, stream, errorCode);
    return LoadInt32LE(bytes);
}

int64_t ReadInt64FromStream(TRUVStream& stream, int32_t errorCode)
{
    uint8_t bytes[8];
    ReadBufferFromStream(bytes, 8, stream, errorCode);
    return LoadInt64LE(bytes);
}

// With size 100 and position 90, a count of 10 passes and 11 raises. A position past the end
// raises even for a count of 0.
void RequireStreamBytes(TRUVStream& stream, int64_t count, int32_t errorCode)
{
    const int64_t position = stream.GetPosition();
    const int64_t size = stream.GetSize();
    // Subtracting avoids the overflow that position + count could hit when a damaged stream states
    // a huge count.
    if (count < 0 || count > size - position)
        throw ERUVException::Fmt(errorCode, ReadFailureText, int(position), int(size), int(count), 0);
}

// Relies on Seek returning where the stream really is: a memory stream clamps -1 to 0 and a file
// stays put, and both differ from the request. A position past the end is accepted if Seek accepts
// it.
void SetStreamPositionChecked(TRUVStream& stream, int32_t errorCode, int64_t position)
{
    const int64_t old = stream.GetPosition();
    if (stream.Seek(position, soFromBeginning) != position)
        throw ERUVException::Fmt(errorCode, "Cannot set stream position to %d. Position = %d, Size = %d",
                                 int(position), int(old), int(stream.GetSize()));
}

}  // namespace ruv
