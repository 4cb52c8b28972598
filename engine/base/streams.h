// The engine's streams. TRUVStream is the base the engine moves tables,
// metadata, pages and BLOB values through (size, position, read, write, seek,
// plus block-wise whole-stream copies with a progress event); the concrete
// streams keep their bytes in a MemoryManager block, in a file, or in memory
// that moves to a private temporary file once it passes 1 MB. The checked
// read/write/seek routines take the caller's native error number so every
// load or save step of the engine reports its own number.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ruv {

// Seek origins.
constexpr int soFromBeginning = 0;
constexpr int soFromCurrent = 1;
constexpr int soFromEnd = 2;

// File open modes: the create mode, and access bits plus sharing bits for
// opening an existing file. Sharing bits are recorded but not enforced
// (the database file enforces its own sharing with byte-range locks).
constexpr uint32_t fmCreate = 0xFFFF;
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareExclusive = 0x0010;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmShareDenyRead = 0x0030;
constexpr uint32_t fmShareDenyNone = 0x0040;

constexpr int32_t DefaultStreamBlockSize = 102400;
constexpr int32_t TemporaryStreamThreshold = 1048576;

class TRUVStream;
// Progress of a whole-stream copy: set abort to stop after the current chunk.
using TRUVProgressEvent = std::function<void(TRUVStream& sender, bool& abort, double percent)>;

class TRUVStream {
public:
    TRUVStream();
    virtual ~TRUVStream();
    TRUVStream(const TRUVStream&) = delete;
    TRUVStream& operator=(const TRUVStream&) = delete;

    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize) = 0;
    // Reads up to count bytes at the position; returns the bytes read.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes count bytes at the position; returns the bytes written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    // Serialise access to one stream across threads.
    virtual void Lock();
    virtual void Unlock();

    int64_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t position) { Seek(position, soFromBeginning); }

    // Copies this whole stream into dest at dest's position, in BlockSize
    // chunks; both positions are restored, also on failure.
    // Raises 10418 (BlockSize 0), 10146 (short read), 10147 (short write).
    void SaveToStream(TRUVStream& dest);
    // Replaces this stream's content by count bytes of source from startPos.
    // Raises 10419 (BlockSize 0), 10148 (short read), 10149 (short write).
    void CopyFromStream(TRUVStream& source, int64_t count, int64_t startPos);
    // CopyFromStream(source, source size, 0).
    void LoadFromStream(TRUVStream& source);
    void DoProgress(double percent);

    int32_t BlockSize = DefaultStreamBlockSize;
    TRUVProgressEvent OnProgress;
    bool Abort = false;
    uint8_t Modified = 0;

private:
    std::recursive_mutex lock_;
};

// A stream over one MemoryManager block that it owns; no spare capacity.
class TRUVMemoryStream : public TRUVStream {
public:
    // Takes over buffer (a MemoryManager block, may be null); size < 0 means
    // the block's own size.
    explicit TRUVMemoryStream(void* buffer = nullptr, int32_t size = -1);
    ~TRUVMemoryStream() override;

    void SetSize(int64_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    // Writing past the end grows the stream; a gap between the old end and
    // the position reads back as zero bytes.
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    // The size at hand, without the general seek to the end and back.
    int64_t GetSize() override { return size_; }

    // The stream's bytes, valid until the next size change.
    uint8_t* Memory() const { return data_; }

private:
    uint8_t* data_ = nullptr;  // owned MemoryManager block of size_ bytes
    int32_t size_ = 0;
    int32_t position_ = 0;
};

class TRUVFileStream : public TRUVStream {
public:
    // mode fmCreate creates or empties the file for reading and writing
    // (10104 on refusal); any other mode opens the existing file with the
    // access bits of mode (10105 on refusal).
    TRUVFileStream(const std::string& fileName, uint32_t mode);
    // Takes ownership of an open descriptor (used for unlinked temporary files).
    TRUVFileStream(int fileDescriptor, const std::string& fileName);
    ~TRUVFileStream() override;

    void SetSize(int64_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;

    const std::string& FileName() const { return fileName_; }
    uint32_t Mode() const { return mode_; }
    int Handle() const { return fd_; }

private:
    int fd_ = -1;
    std::string fileName_;
    uint32_t mode_ = 0;
};

// Memory until a write would carry it past Threshold bytes, then a private
// temporary file that is unlinked as soon as it is open, so nothing of it is
// left behind whatever way the process ends.
class TRUVTemporaryStream : public TRUVStream {
public:
    TRUVTemporaryStream();
    ~TRUVTemporaryStream() override;

    void SetSize(int64_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t GetSize() override;

    bool InMemory() const { return memory_.has_value(); }
    // Name the file had before it was unlinked; empty in memory mode.
    const std::string& TemporaryFileName() const { return fileName_; }

    int32_t Threshold = TemporaryStreamThreshold;

private:
    void MoveToFile();
    TRUVStream& Active();

    std::optional<TRUVMemoryStream> memory_;  // inside: no allocation of its own per stream
    std::unique_ptr<TRUVFileStream> file_;
    std::string fileName_;
};

// This process's private temporary folder (mode 0700) inside the system
// temporary folder ($TMPDIR or /tmp), made on first use and removed with its
// content when the process that made it ends.
const std::string& TemporaryPath();
// A new, empty, uniquely named file "RUV......" in TemporaryPath().
std::string GetTemporaryFileName();
// Opens a new unique file in TemporaryPath() for reading and writing and
// unlinks it at once; returns the descriptor and the name it had.
int CreateUnlinkedTemporaryFile(std::string& fileName);

// Exact transfers; a short one raises errorCode with the stream's figures.
void WriteBufferToStream(const void* buffer, int32_t size, TRUVStream& stream, int32_t errorCode);
void ReadBufferFromStream(void* buffer, int32_t size, TRUVStream& stream, int32_t errorCode);
// Little-endian integers through the checked transfers above.
void WriteUInt8ToStream(TRUVStream& stream, uint8_t value, int32_t errorCode);
void WriteUInt16ToStream(TRUVStream& stream, uint16_t value, int32_t errorCode);
void WriteInt32ToStream(TRUVStream& stream, int32_t value, int32_t errorCode);
void WriteInt64ToStream(TRUVStream& stream, int64_t value, int32_t errorCode);
uint8_t ReadUInt8FromStream(TRUVStream& stream, int32_t errorCode);
uint16_t ReadUInt16FromStream(TRUVStream& stream, int32_t errorCode);
int32_t ReadInt32FromStream(TRUVStream& stream, int32_t errorCode);
int64_t ReadInt64FromStream(TRUVStream& stream, int32_t errorCode);
// Before a stated count drives an allocation: raises errorCode with the
// short-read message unless count bytes (count >= 0) are left in the stream.
void RequireStreamBytes(TRUVStream& stream, int64_t count, int32_t errorCode);
// Seeks to position; raises errorCode when the stream is not there afterwards.
void SetStreamPositionChecked(TRUVStream& stream, int32_t errorCode, int64_t position);

}  // namespace ruv
