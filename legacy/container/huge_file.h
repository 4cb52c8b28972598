// TVSFSHugeFile: the container's one logical file, stored as a chain of
// part files so that it can outgrow the largest file a volume takes. Every
// part begins with a 280-byte part header (signature "QZRLFSIG", the chain's
// largest part size, the next part's name); the logical bytes follow it. The
// first part may carry other data in front (StartOffset). A file made in
// memory loads its disk parts once and never writes them.
//
// Part header: 0 signature (8), 8 MaxPartSize (int64), 16 next part name
// (261, zero-terminated, no folder), 277 padding (3).
//
// Opening follows the names stored in the part headers; a name that is not
// a plain file name in the first part's folder, or that repeats, makes the
// chain damaged (EContainerDamaged) and is never followed.
#pragma once

#include "legacy/container/part_files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {

constexpr int64_t kPartHeaderSize = 280;
constexpr int64_t kMinPartSize = 380;
constexpr int64_t kPartNameField = 261;
constexpr char kPartSignature[] = "QZRLFSIG";
constexpr char kContainerSignature[] = "QZBFSSGN";
constexpr int64_t kStartScanChunk = 65535;
constexpr int64_t kLargestPartOnFat = 4294967295;
constexpr int64_t kLargestPartElsewhere = 9223372036854775806;

// The largest part size for a new chain at path: 4294967295 on a FAT file
// system, 9223372036854775806 elsewhere (also when the folder cannot be
// asked).
int64_t GetVolumeMaxFileSize(const std::string& path);

class TVSFSHugeFile {
public:
    // maxPartSize -1 asks GetVolumeMaxFileSize(fileName); an existing chain
    // takes its size from its first part header when opened. Raises
    // ELegacyError "File part size is too small. Minimal part size is 380"
    // for a part size below 380.
    TVSFSHugeFile(std::string fileName, bool readOnly, bool exclusive, bool inMemory, int64_t maxPartSize);
    ~TVSFSHugeFile();
    TVSFSHugeFile(const TVSFSHugeFile&) = delete;
    TVSFSHugeFile& operator=(const TVSFSHugeFile&) = delete;

    // Creates a new chain (deleting an older one of the same name) or opens
    // the existing one. An interrupted chain (a later part missing or not a
    // part) opens only when force is set; the file then ends where the
    // readable parts end. Raises "TVSFSHugeFile.InternalOpen - File is
    // already open." / "... - File was not closed.", and EContainerDamaged
    // for a chain that loops, leaves its folder or has a part size below 380.
    bool Open(bool createNew, bool force);
    // On disk: closes and forgets the parts. In memory: keeps them, so the
    // file reopens with its content.
    void Close();
    bool IsOpen() const { return open_; }

    // Reads up to count bytes at the position; raises "TVSFSHugeFile.Read -
    // Stream read error." when the position lies beyond the size.
    int64_t Read(void* buffer, int64_t count);
    // Writes at the position, growing the file and adding parts as needed;
    // a part that cannot be created ends the write short.
    int64_t Write(const void* buffer, int64_t count);
    // Raises "TVSFSHugeFile.Seek - Offset < 0 from file beginning." for a
    // negative offset from the start.
    int64_t Seek(int origin, int64_t offset);
    // Grows or shrinks part by part; position and size become newSize.
    // Raises ELegacyError when a part cannot be cut or made.
    void SetSize(int64_t newSize);
    int64_t GetSize() const { return size_; }
    int64_t GetPosition() const { return position_; }
    void SetPosition(int64_t offset) { Seek(soFromBeginning, offset); }
    // Exact counts, raising "TVSFSHugeFile.ReadBuffer - Stream read error" /
    // "TVSFSHugeFile.WriteBuffer - Stream write error".
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    void Flush();

    const std::string& FileName() const { return fileName_; }
    int64_t MaxPartSize() const { return maxPartSize_; }
    int64_t PartDataSize() const { return maxPartSize_ - kPartHeaderSize; }
    int64_t StartOffset() const { return startOffset_; }
    int PartCount() const { return static_cast<int>(parts_.size()); }
    // The full path of part index.
    std::string PartFileName(int index) const { return parts_[static_cast<size_t>(index)]->FileName(); }

private:
    struct Location {
        int64_t part;
        int64_t offset;    // logical bytes into the part
        int64_t physical;  // byte offset in the part file
        int64_t room;      // logical bytes the part holds from offset on
    };
    Location Locate(int64_t position) const;
    std::unique_ptr<TVSFSAbstractFile> MakePart(const std::string& path) const;
    bool AddPartFile();
    void DeleteLastPartFile();
    bool OpenPartFiles();
    bool DeletePartFiles();
    void FindStartOffset(TVSFSAbstractFile& first);
    void WriteNextName(TVSFSAbstractFile& part, bool first, const std::string& nextName);
    std::string Folder() const;

    std::string fileName_;
    bool readOnly_;
    bool exclusive_;
    bool inMemory_;
    int64_t maxPartSize_;
    int64_t startOffset_ = 0;
    int64_t position_ = 0;
    int64_t size_ = 0;
    bool open_ = false;
    std::vector<std::unique_ptr<TVSFSAbstractFile>> parts_;
};

}  // namespace ruv::legacy
