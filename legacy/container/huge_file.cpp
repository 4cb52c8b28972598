// The chain of part files behind the container's logical file.
#include "legacy/container/huge_file.h"

#include "engine/base/byte_order.h"
#include "legacy/container/container_errors.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace ruv::legacy {

namespace {

// Length of the signature that must follow the part header directly; FindStartOffset reads this
// many extra bytes when it tests a candidate.
constexpr int64_t kContainerSignatureBytes = 8;

// Part headers and the sets of names already seen hold names without a folder, so paths are cut
// down to this form before they are stored or compared.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Anything stat can find counts, a folder too, so AddPartFile passes over such names when it picks
// one for a new part.
bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// A next-part name may only name a file beside the first part, once.
bool IsPlainPartName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Lays out a header as signature at byte 0, part size at 8 in little-endian order, and next-part
// name from 16. The zero fill also ends the name: at most kPartNameField - 1 bytes are copied, so
// a terminator remains for NextNameOf.
void BuildPartHeader(uint8_t* header, int64_t maxPartSize, const std::string& nextName)
{
    std::memset(header, 0, kPartHeaderSize);
    std::memcpy(header, kPartSignature, 8);
    StoreInt64LE(header + 8, maxPartSize);
    std::memcpy(header + 16, nextName.data(), std::min<size_t>(nextName.size(), kPartNameField - 1));
}

// The next-part name of a part header; false when the field has no end.
bool NextNameOf(const uint8_t* header, std::string& name)
{
    const auto* field = reinterpret_cast<const char*>(header + 16);
    const size_t length = strnlen(field, kPartNameField);
    if (length == static_cast<size_t>(kPartNameField))
        return false;
    // An empty name is a valid result and marks the last part of the chain.
    name.assign(field, length);
    return true;
}

}  // namespace

// Asks the file itself first and its folder second, because a container about to be created has no
// file to ask. The folder of "a/b" is "a", of "/b" it is "/", and of "b" the current one. If both
// calls fail, the limit for other file systems applies.
int64_t GetVolumeMaxFileSize(const std::string& path)
{
    struct statfs info;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::statfs(path.c_str(), &info) != 0 && ::statfs(folder.c_str(), &info) != 0)
        return kLargestPartElsewhere;
    return info.f_type == MSDOS_SUPER_MAGIC ? kLargestPartOnFat : kLargestPartElsewhere;
}

// A size of -1 asks the volume for its limit. The member fileName_ is used for that because the
// parameter has been moved from. For an existing container the value is provisional: OpenPartFiles
// replaces it with the stored one.
TVSFSHugeFile::TVSFSHugeFile(std::string fileName, bool readOnly, bool exclusive, bool inMemory, int64_t maxPartSize)
    : fileName_(std::move(fileName)), readOnly_(readOnly), exclusive_(exclusive), inMemory_(inMemory),
      maxPartSize_(maxPartSize == -1 ? GetVolumeMaxFileSize(fileName_) : maxPartSize)
{
    // Zero and negative sizes that are not -1 become 2^31 - 1 here, so just small positive sizes
    // reach the error below.
    if (maxPartSize_ <= 0)
        maxPartSize_ = 2147483647;
    if (maxPartSize_ < kMinPartSize)
        throw ELegacyError("File part size is too small. Minimal part size is 380");
}

TVSFSHugeFile::~TVSFSHugeFile() { parts_.clear(); }

// The slash is kept and a bare name gives an empty string, so a part name can be appended in both
// cases.
std::string TVSFSHugeFile::Folder() const
{
    const size_t slash = fileName_.rfind('/');
    return slash == std::string::npos ? std::string() : fileName_.substr(0, slash + 1);
}

std::unique_ptr<TVSFSAbstractFile> TVSFSHugeFile::MakePart(const std::string& path) const
{
    // Memory parts are opened for writing even when the container is read-only, because
    // OpenPartFiles must fill them first. Write, SetSize and AddPartFile check readOnly_
    // themselves.
    if (inMemory_)
        return std::make_unique<TVSFSMemoryFile>(path, false, exclusive_);
    return std::make_unique<TVSFSDiskFile>(path, readOnly_, exclusive_);
}

// Maps a logical position to a part, a place in its file, and the bytes left in it. Data in front
// of the container uses up room in the first part. With 1000 data bytes per part and a start
// offset of 100, position 0 has room 900, and position 950 is part 1, offset 50, room 950.
TVSFSHugeFile::Location TVSFSHugeFile::Locate(int64_t position) const
{
    const int64_t dataSize = PartDataSize();
    Location at{};
    at.part = (position + startOffset_) / dataSize;
    at.offset = position + startOffset_ - at.part * dataSize;
    const int64_t prefix = at.part == 0 ? startOffset_ : 0;
    at.offset -= prefix;
    // In the first part the header itself lies behind the foreign data, so the prefix taken off
    // above is added back for the place in the file.
    at.physical = at.offset + kPartHeaderSize + prefix;
    at.room = dataSize - at.offset - prefix;
    return at;
}

// Creates a new chain or opens the existing one, and leaves no parts behind on failure, so that
// another attempt can follow. With force, a broken chain is accepted as long as its first part was
// usable.
bool TVSFSHugeFile::Open(bool createNew, bool force)
{
    if (open_)
        throw ELegacyError("TVSFSHugeFile.InternalOpen - File is already open.");
    bool result = true;
    // A memory file keeps its parts through Close, so reopening it without createNew skips loading
    // and continues with the contents and size it had.
    if (!(inMemory_ && !parts_.empty() && !createNew)) {
        if (!parts_.empty())
            throw ELegacyError("TVSFSHugeFile.InternalOpen - File was not closed.");
        if (createNew) {
            // The result is ignored because it is also false in the ordinary case where there is
            // no old file.
            DeletePartFiles();
            result = AddPartFile();
            size_ = 0;
        } else {
            bool complete = false;
            try {
                complete = OpenPartFiles();
            } catch (...) {
                // Parts opened before the error must go, or the next Open would report that the
                // file was not closed.
                parts_.clear();
                throw;
            }
            result = complete || (force && !parts_.empty());
            size_ = 0;
            if (result) {
                // The logical size is what remains of the part files without headers and leading
                // data. Two parts of 1000 and 200 bytes behind their headers, with a start offset
                // of 100, give 1100.
                for (const auto& part : parts_)
                    size_ += part->GetSize() - kPartHeaderSize;
                size_ -= startOffset_;
            }
        }
        if (!result)
            parts_.clear();
    }
    position_ = 0;
    open_ = result;
    return result;
}

// Follows the next-part names from file to file. True means the chain reached its end, false that
// it broke off with the good parts kept in parts_ for a forced open; damaged header fields raise
// an exception instead.
bool TVSFSHugeFile::OpenPartFiles()
{
    std::set<std::string> seen{BaseName(fileName_)};
    std::string path = fileName_;
    for (bool first = true;; first = false) {
        std::unique_ptr<TVSFSAbstractFile> part;
        if (inMemory_) {
            // The disk file is open just for this block: its contents are copied to memory and
            // later changes do not reach it.
            TVSFSDiskFile disk(path, true, false);
            if (!disk.Open(false))
                return false;
            part = MakePart(path);
            part->Open(true);
            part->CopyFrom(disk, 0);
            part->SetPosition(0);
        } else {
            part = MakePart(path);
            if (!part->Open(false))
                return false;
        }
        // Must come before the header is read, since the first header need not be at the start of
        // the file.
        if (first)
            FindStartOffset(*part);
        part->SetPosition(first ? startOffset_ : 0);
        uint8_t header[kPartHeaderSize];
        if (part->Read(header, kPartHeaderSize) != kPartHeaderSize || std::memcmp(header, kPartSignature, 8) != 0)
            return false;
        if (first) {
            // The first part's value governs the whole chain. Locate divides by a size derived
            // from it, so another value would send positions to the wrong part.
            maxPartSize_ = LoadInt64LE(header + 8);
            // The first part must hold at least one logical byte behind
            // the data in front of it.
            if (maxPartSize_ < kMinPartSize || startOffset_ >= PartDataSize())
                throw EContainerDamaged("TVSFSHugeFile.OpenPartFiles - Invalid part file, the part size is damaged.");
        }
        std::string next;
        if (!NextNameOf(header, next))
            throw EContainerDamaged("TVSFSHugeFile.OpenPartFiles - Invalid part file, the next part name is damaged.");
        const int64_t partSize = part->GetSize();
        parts_.push_back(std::move(part));
        if (next.empty())
            return true;
        // A part that names a successor has to be full, because Locate assumes that data continues
        // in the next part exactly at the size limit. The short part has already been added, so a
        // forced open keeps it.
        if (partSize < maxPartSize_)
            return false;
        // The set starts with the first part's own name, so a chain that leads back to any earlier
        // part ends here instead of looping.
        if (!IsPlainPartName(next) || !seen.insert(next).second)
            throw EContainerDamaged("TVSFSHugeFile.OpenPartFiles - Invalid part chain, part \"" + next +
                                    "\" repeats or lies outside the container's folder.");
        path = Folder() + next;
    }
}

// Searches for a container that begins behind other data in the first file. A hit needs the part
// signature and, one header further on, the container signature. If there is none the offset stays
// 0 and the caller's header check decides.
void TVSFSHugeFile::FindStartOffset(TVSFSAbstractFile& first)
{
    startOffset_ = 0;
    const int64_t size = first.GetSize();
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(size, kStartScanChunk)));
    auto isStartAt = [&](int64_t at) {
        // Too close to the end to hold both signatures.
        if (size - at < kPartHeaderSize + kContainerSignatureBytes)
            return false;
        uint8_t probe[kPartHeaderSize + kContainerSignatureBytes];
        first.SetPosition(at);
        if (first.Read(probe, sizeof probe) != static_cast<int64_t>(sizeof probe))
            return false;
        return std::memcmp(probe, kPartSignature, 8) == 0 &&
               std::memcmp(probe + kPartHeaderSize, kContainerSignature, 8) == 0;
    };
    // The chunks overlap by three bytes, so a signature across two chunks
    // is found too.
    for (int64_t at = 0; at < size; at += kStartScanChunk - 3) {
        const int64_t length = std::min(kStartScanChunk, size - at);
        first.SetPosition(at);
        if (first.Read(chunk.data(), length) != length)
            break;
        // Four bytes are compared first because isStartAt reads from the file; it runs just for
        // the few places that pass. It also moves the file position, which is why the outer loop
        // sets it for each chunk.
        for (int64_t i = 0; i + 4 <= length; ++i)
            if (std::memcmp(chunk.data() + i, kPartSignature, 4) == 0 && isStartAt(at + i)) {
                startOffset_ = at + i;
                first.SetPosition(0);
                return;
            }
        // The last chunk reached the end, so another step would reread just the overlap.
        if (at + length >= size)
            break;
    }
    first.SetPosition(0);
}

// Replaces the whole header, since the size and signature are the same for all parts. The position
// is put back so that a caller in the middle of a transfer is not disturbed.
void TVSFSHugeFile::WriteNextName(TVSFSAbstractFile& part, bool first, const std::string& nextName)
{
    uint8_t header[kPartHeaderSize];
    BuildPartHeader(header, maxPartSize_, nextName);
    const int64_t position = part.GetPosition();
    part.SetPosition(first ? startOffset_ : 0);
    part.WriteBuffer(header, kPartHeaderSize);
    part.SetPosition(position);
}

// Creates the next part and then links it from the one before. The link comes last, so a failed
// creation leaves the existing chain unchanged.
bool TVSFSHugeFile::AddPartFile()
{
    if (readOnly_)
        return false;
    std::string path = fileName_;
    if (!parts_.empty()) {
        // Numbering starts at the number of parts and skips taken names: with one part named
        // "data" the next is "data1", or "data2" if "data1" exists.
        int number = PartCount();
        do
            path = fileName_ + std::to_string(number++);
        while (FileExists(path));
    }
    auto part = MakePart(path);
    if (!part->Open(true))
        return false;
    uint8_t header[kPartHeaderSize];
    BuildPartHeader(header, maxPartSize_, "");
    const bool first = parts_.empty();
    part->SetPosition(first ? startOffset_ : 0);
    if (part->Write(header, kPartHeaderSize) != kPartHeaderSize) {
        // Closed and removed again, so that a failed attempt leaves no stray file to occupy the
        // name.
        part->Close();
        if (!inMemory_)
            ::unlink(path.c_str());
        return false;
    }
    parts_.push_back(std::move(part));
    // The new part is already in the list, so its predecessor is second from the end, and a list
    // of two means that this is the first part, whose header lies at startOffset_.
    if (!first)
        WriteNextName(*parts_[parts_.size() - 2], parts_.size() == 2, BaseName(path));
    return true;
}

void TVSFSHugeFile::DeleteLastPartFile()
{
    if (parts_.size() <= 1)
        throw ELegacyError("TVSFSHugeFile.DeleteLastPartFile - No parts to delete.");
    // Copied, because the part object is destroyed by the next statement and its file is removed
    // after that.
    const std::string path = parts_.back()->FileName();
    parts_.pop_back();
    if (!inMemory_)
        ::unlink(path.c_str());
    // Clears the link to the removed file, which makes this part the end of the chain.
    WriteNextName(*parts_.back(), parts_.size() == 1, "");
}

// Walks the chain on disk without using parts_, because createNew calls it before anything is
// open. For a memory file just the parts in memory are dropped and the disk is left alone.
bool TVSFSHugeFile::DeletePartFiles()
{
    if (inMemory_) {
        parts_.clear();
        size_ = 0;
        return true;
    }
    std::set<std::string> seen{BaseName(fileName_)};
    std::string path = fileName_;
    for (bool first = true;; first = false) {
        TVSFSDiskFile part(path, true, false);
        if (!part.Open(false))
            return false;
        uint8_t header[kPartHeaderSize] = {};
        // The header is read before the file is removed, as it holds the sole link to the next
        // part.
        part.SetPosition(first ? startOffset_ : 0);
        const bool haveHeader = part.Read(header, kPartHeaderSize) == kPartHeaderSize;
        part.Close();
        if (::unlink(path.c_str()) != 0)
            return false;
        std::string next;
        if (!haveHeader || std::memcmp(header, kPartSignature, 8) != 0 || !NextNameOf(header, next) ||
            next.empty())
            return true;
        // Only plain names beside the first part, each once, are deleted.
        if (!IsPlainPartName(next) || !seen.insert(next).second)
            return true;
        path = Folder() + next;
    }
}

void TVSFSHugeFile::Close()
{
    // Memory parts and their size stay, since they are the only place the contents exist.
    if (!inMemory_) {
        parts_.clear();
        size_ = 0;
    }
    position_ = 0;
    open_ = false;
}

// A target beyond the end is accepted: a later Write fills the gap, while Read raises an error
// there. With size 100, an offset of -10 from the end gives 90.
int64_t TVSFSHugeFile::Seek(int origin, int64_t offset)
{
    int64_t target = position_;
    switch (origin) {
    case soFromBeginning:
        target = offset;
        break;
    case soFromCurrent:
        target = position_ + offset;
        break;
    case soFromEnd:
        target = size_ + offset;
        break;
    default:
        break;
    }
    if (target < 0)
        throw ELegacyError("TVSFSHugeFile.Seek - Offset < 0 from file beginning.");
    position_ = target;
    return position_;
}

// Returns fewer bytes than asked at the end of the file and 0 exactly at the end; a position past
// it is an error.
int64_t TVSFSHugeFile::Read(void* buffer, int64_t count)
{
    if (position_ > size_)
        throw ELegacyError("TVSFSHugeFile.Read - Stream read error.");
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count && position_ < size_) {
        const Location at = Locate(position_);
        if (at.part >= PartCount())
            break;
        // Limited by the request, the current part and the logical end. With 900 bytes of room, a
        // read of 1000 from position 0 takes 900 here and 100 from the next part.
        const int64_t amount = std::min({count - done, at.room, size_ - position_});
        TVSFSAbstractFile& part = *parts_[static_cast<size_t>(at.part)];
        part.SetPosition(at.physical);
        const int64_t n = part.Read(bytes + done, amount);
        position_ += n;
        done += n;
        if (n < amount)
            break;
    }
    return done;
}

// Reports failure by a short count, not an exception: 0 when closed or read-only, or the bytes
// that fitted before a part could not be added or written.
int64_t TVSFSHugeFile::Write(const void* buffer, int64_t count)
{
    if (count <= 0 || !open_ || readOnly_)
        return 0;
    // Writing past the end first extends the file to that position, so that all parts in between
    // exist and are full.
    if (position_ > size_) {
        const int64_t target = position_;
        try {
            SetSize(target);
        } catch (const std::exception&) {
            return 0;
        }
        position_ = target;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const Location at = Locate(position_);
        // The position is exactly at the end of the last full part, so the chain grows by one and
        // the data goes to the start of the new part.
        if (at.part == PartCount()) {
            if (!AddPartFile())
                break;
        } else if (at.part > PartCount()) {
            break;
        }
        const int64_t amount = std::min(count - done, at.room);
        TVSFSAbstractFile& part = *parts_[static_cast<size_t>(at.part)];
        part.SetPosition(at.physical);
        const int64_t n = part.Write(bytes + done, amount);
        position_ += n;
        done += n;
        // Overwriting inside the file leaves the size alone; it grows just when the position
        // passes the old end.
        size_ = std::max(size_, position_);
        if (n < amount)
            break;
    }
    return done;
}

// Resizes by adding or deleting whole parts and then cutting the last one to length. It also moves
// the position to the new end, so callers that need the old one must save it.
void TVSFSHugeFile::SetSize(int64_t newSize)
{
    if (readOnly_)
        throw ELegacyError("TVSFSHugeFile.SetSize - File is read-only.");
    if (newSize < 0 || parts_.empty())
        throw ELegacyError("TVSFSHugeFile.SetSize - Invalid size");
    // A size right on a part boundary maps to offset 0 of the following part, so the chain then
    // ends with a part that holds just its header.
    const Location at = Locate(newSize);
    if (newSize > size_) {
        while (PartCount() - 1 < at.part) {
            // Brought to full length before the next part is linked, as OpenPartFiles takes a
            // shorter part with a successor for a broken chain.
            parts_.back()->SetSize(maxPartSize_);
            if (!AddPartFile())
                throw ELegacyError("TVSFSHugeFile.SetSize - Cannot create part file");
        }
    } else {
        while (PartCount() - 1 > at.part)
            DeleteLastPartFile();
    }
    parts_[static_cast<size_t>(at.part)]->SetSize(at.physical);
    size_ = newSize;
    position_ = newSize;
}

// All or an exception. A count of 0 skips Read, and with it the error for a position past the end.
void TVSFSHugeFile::ReadBuffer(void* buffer, int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw ELegacyError("TVSFSHugeFile.ReadBuffer - Stream read error");
}

// Turns the short count of Write into an exception. Bytes written before the failure stay in the
// file, and the position has moved past them.
void TVSFSHugeFile::WriteBuffer(const void* buffer, int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw ELegacyError("TVSFSHugeFile.WriteBuffer - Stream write error");
}

void TVSFSHugeFile::Flush()
{
    for (const auto& part : parts_)
        part->Flush();
}

}  // namespace ruv::legacy
