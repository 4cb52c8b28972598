// The part files under the container's logical file: TVSFSAbstractFile with
// its two kinds, TVSFSDiskFile (an operating-system file) and
// TVSFSMemoryFile (a growable buffer, for a container that lives in memory
// and is never written back). huge_file.h chains them into one file.
//
// Failures of ReadBuffer/WriteBuffer, of a memory part opened without
// creating and of cutting a disk file raise ELegacyError with the engine's
// messages; Read, Write and Seek report short counts instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruv::legacy {

enum TSeekOrigin : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TVSFSAbstractFile {
public:
    TVSFSAbstractFile(std::string fileName, bool readOnly, bool exclusive);
    virtual ~TVSFSAbstractFile() = default;
    TVSFSAbstractFile(const TVSFSAbstractFile&) = delete;
    TVSFSAbstractFile& operator=(const TVSFSAbstractFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    bool ReadOnly() const { return readOnly_; }
    bool Exclusive() const { return exclusive_; }
    // A changed value reopens an open file with the new access.
    void SetExclusive(bool value);
    void SetReadOnly(bool value);

    // Opens the file, creating (or emptying) it when createNew. False when
    // it cannot be had.
    virtual bool Open(bool createNew) = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Counts moved; a short count is no error here.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // The new position; -1 when the move is refused.
    virtual int64_t Seek(int origin, int64_t offset) = 0;
    // Cuts or extends the file; raises ELegacyError when it cannot.
    virtual void SetSize(int64_t size) = 0;

    void SetPosition(int64_t offset) { Seek(soFromBeginning, offset); }
    int64_t GetPosition() { return Seek(soFromCurrent, 0); }
    int64_t GetSize();

    // Exact counts: fewer bytes moved raise "TVSFSAbstractFile.ReadBuffer -
    // Stream read error" / "TVSFSAbstractFile.WriteBuffer - Stream write
    // error". Count 0 does nothing.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source's position (0: the whole source from its
    // start) in steps of at most 61440 bytes; returns count.
    int64_t CopyFrom(TVSFSAbstractFile& source, int64_t count);
    // Closes and opens the existing file again at the same position.
    void Reopen();

private:
    std::string fileName_;
    bool readOnly_;
    bool exclusive_;
};

class TVSFSDiskFile : public TVSFSAbstractFile {
public:
    using TVSFSAbstractFile::TVSFSAbstractFile;
    ~TVSFSDiskFile() override;

    // Read-only files are opened for reading alone. The file is locked
    // exclusively when Exclusive, else shared, so an exclusive opener and
    // any other opener exclude each other.
    bool Open(bool createNew) override;
    bool IsOpen() const override { return handle_ >= 0; }
    void Close() override;
    void Flush() override;
    int64_t Read(void* buffer, int64_t count) override;
    // Writing 0 bytes cuts the file at the current position.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int origin, int64_t offset) override;
    void SetSize(int64_t size) override;

private:
    int handle_ = -1;
};

class TVSFSMemoryFile : public TVSFSAbstractFile {
public:
    using TVSFSAbstractFile::TVSFSAbstractFile;

    // Only creation: Open(false) raises "TVSFSMemoryFile.Open - File cannot
    // be open, only creation is available.".
    bool Open(bool createNew) override;
    bool IsOpen() const override { return open_; }
    void Close() override;
    void Flush() override {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int origin, int64_t offset) override;
    void SetSize(int64_t size) override;

private:
    bool open_ = false;
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

}  // namespace ruv::legacy
