// A small writer of standard zip archives, with the reading of an existing
// archive's directory that updating it needs.
//
// TZipWriter builds a new archive in a temporary file beside the target and
// renames it over the target only in Commit(), so a failed or cancelled run
// leaves the target as it was (absent, or the old archive). Entries are
// deflated with zlib or stored; names that are UTF-8 are flagged so; folders get
// entries of their own ("name/"); Zip64 records appear when a size or an
// offset passes 4 GiB or the archive holds more than 65,535 entries. With a
// password every file entry is enciphered the WinZip AES-256 way (AE-2:
// PBKDF2-HMAC-SHA1 with 1,000 rounds, AES in counter mode, a 10-byte
// HMAC-SHA1 code), which common zip tools read.
//
// An optional prefix (the self-extracting program's stub) is written before
// the first entry; offsets count from the start of the file, so the whole
// file is itself a valid zip archive.
//
// ReadZipDirectory lists an existing archive; CopyEntry carries one of its
// entries into a new archive byte for byte, so entries that an update does
// not replace keep their compression and encryption.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

// A file that cannot be read or written, or an archive that is not a zip.
class TZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown out of TZipWriter::AddFile when its progress callback asked to stop.
class TZipCancelled : public std::runtime_error {
public:
    TZipCancelled() : std::runtime_error("cancelled") {}
};

// One entry of an existing archive as its central directory gives it.
struct TZipDirectoryEntry {
    std::string name;
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    uint16_t internalAttributes = 0;
    uint32_t externalAttributes = 0;
    uint64_t localHeaderOffset = 0;  // from the start of the file
    std::string extraWithoutZip64;   // the entry's other extra fields, raw
};

// The entries of the archive at path. Throws TZipError when it cannot be
// read or holds no zip directory.
std::vector<TZipDirectoryEntry> ReadZipDirectory(const std::filesystem::path& path);

// Called as a file's bytes go in (bytes read so far); false stops the run.
using TZipProgress = std::function<bool(uint64_t bytesDone)>;

class TZipWriter {
public:
    // Opens a temporary file beside target; throws TZipError when it cannot.
    // prefix is written first (may be empty). A non-empty password enciphers
    // every file entry (the password's bytes as given, UTF-8 by convention).
    TZipWriter(const std::filesystem::path& target, std::string_view prefix, std::string_view password);
    // Abandons the archive unless Commit() ran.
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // A folder entry; name without the trailing "/" (added here).
    void AddDirectory(const std::string& name, int64_t modified, uint32_t mode);
    // A file entry read from source. store keeps it uncompressed. Throws
    // TZipError on a read or write failure, TZipCancelled when progress
    // answers false.
    void AddFile(const std::string& name, const std::filesystem::path& source, bool store,
                 const TZipProgress& progress = {});
    // A file entry from memory (mode 0644).
    void AddBytes(const std::string& name, std::string_view data, int64_t modified, bool store);
    // Copies entry of the archive at from unchanged (its local header and
    // data). Throws TZipError when those bytes cannot be read.
    void CopyEntry(const std::filesystem::path& from, const TZipDirectoryEntry& entry);

    // Writes the central directory and puts the archive in the target's
    // place. Throws TZipError; the target is then untouched.
    void Commit();
    // Drops the temporary file. Safe to call more than once.
    void Abandon() noexcept;

    size_t EntryCount() const { return entries_.size(); }

    // Where an entry's bytes come from (a file or memory).
    struct Source;

private:
    void addEntry(const std::string& name, Source& source, bool store, int64_t modified, uint32_t mode,
                  const TZipProgress& progress);
    void writeBytes(const void* data, size_t size);
    uint64_t position() const { return written_; }

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    FILE* file_ = nullptr;
    uint64_t written_ = 0;
    ruv::TSecureBuffer password_;
    std::vector<TZipDirectoryEntry> entries_;
    bool committed_ = false;
};

// True when Text is well-formed UTF-8; only such names get the UTF-8 flag
// (a name in another code page is stored as its bytes, unflagged).
bool IsValidUtf8(std::string_view Text);

// True for the suffixes whose files are already compressed and are stored
// as they are (gif, png, z, zip, zoo, arc, lzh, arj, taz, tgz, lha, rar, ace,
// cab, gz, gzip, jar; case ignored).
bool IsStoredSuffix(const std::string& fileName);

}  // namespace zip
