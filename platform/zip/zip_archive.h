// Writing, updating and listing standard zip archives, on libzip.
//
// TZipWriter gathers the entries of a new archive and has libzip write them
// in Commit() into a temporary file beside the target, which is renamed over
// the target only when all went well, so a failed or cancelled run leaves the
// target as it was (absent, or the old archive). Entries are deflated or
// stored; names that are UTF-8 are flagged so; folders get entries of their
// own ("name/"); libzip adds Zip64 records where sizes, offsets or the number
// of entries need them. With a password every file entry is enciphered the
// WinZip AES-256 way (AE-2), which common zip tools read.
//
// An optional prefix (the self-extracting program's stub) is put before the
// archive; zip tools find the archive behind it.
//
// ReadZipDirectory lists an existing archive; CopyEntry carries one of its
// entries into a new archive with its data as it is, so entries that an
// update does not replace keep their compression and encryption.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// libzip's archive handle; its header stays inside zip_archive.cpp.
namespace libzip {
struct zip;
}

namespace zip {

// A file that cannot be read or written, or an archive that is not a zip.
class TZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown out of TZipWriter::Commit when a progress callback asked to stop.
class TZipCancelled : public std::runtime_error {
public:
    TZipCancelled() : std::runtime_error("cancelled") {}
};

// One entry of an existing archive as its directory gives it.
struct TZipDirectoryEntry {
    std::string name;             // as stored, byte for byte
    uint64_t index = 0;           // its place in the archive
    uint16_t method = 0;          // 0 stored, 8 deflated, ...
    uint16_t encryption = 0;      // 0 none, else libzip's ZIP_EM_* value
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t size = 0;
    int64_t modified = 0;         // seconds since 1970
    uint32_t externalAttributes = 0;
};

// The entries of the archive at path. Throws TZipError when it cannot be
// read or holds no zip directory.
std::vector<TZipDirectoryEntry> ReadZipDirectory(const std::filesystem::path& path);

// Called when a file's bytes start to go in (0) and as they go in (bytes read
// so far); false stops the run. libzip reads the files in Commit(), so the
// calls come from there.
using TZipProgress = std::function<bool(uint64_t bytesDone)>;

class TZipWriter {
public:
    // Opens a temporary file beside target; throws TZipError when it cannot.
    // prefix goes before the archive (may be empty). A non-empty password enciphers
    // every file entry (the password's bytes as given, UTF-8 by convention).
    TZipWriter(const std::filesystem::path& target, std::string_view prefix, std::string_view password);
    // Abandons the archive unless Commit() ran.
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // A folder entry; name without the trailing "/" (added here).
    void AddDirectory(const std::string& name, int64_t modified, uint32_t mode);
    // A file entry read from source. store keeps it uncompressed. Throws
    // TZipError when source cannot be read; Commit() throws TZipCancelled
    // when progress answers false.
    void AddFile(const std::string& name, const std::filesystem::path& source, bool store,
                 const TZipProgress& progress = {});
    // A file entry from memory (mode 0644).
    void AddBytes(const std::string& name, std::string_view data, int64_t modified, bool store);
    // Copies entry of the archive at from with its data unchanged; an
    // enciphered entry is deciphered with this writer's password and
    // enciphered again. Throws TZipError when the archive cannot be opened,
    // has no such entry, or the entry is enciphered and this writer has no
    // password; a wrong password makes Commit() throw.
    void CopyEntry(const std::filesystem::path& from, const TZipDirectoryEntry& entry);

    // Writes the archive and puts it in the target's place. Throws
    // TZipError or TZipCancelled; the target is then untouched.
    void Commit();
    // Drops the temporary file. Safe to call more than once.
    void Abandon() noexcept;

    size_t EntryCount() const { return entries_; }

    // State of one file read through libzip, and the file libzip writes the
    // archive into (both defined in the .cpp).
    struct Source;
    struct Output;

private:
    void added(int64_t index, const std::string& name, bool store, int64_t modified, uint32_t attributes);
    [[noreturn]] void fail(const std::string& what);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string prefix_;
    libzip::zip* archive_ = nullptr;
    Output* output_ = nullptr;  // outlives archive_
    std::vector<libzip::zip*> sources_;  // archives CopyEntry reads, open until Commit
    std::vector<std::filesystem::path> sourcePaths_;
    ruv::TSecureBuffer password_;
    size_t entries_ = 0;
    bool cancelled_ = false;
};

// True when Text is well-formed UTF-8; only such names get the UTF-8 flag
// (a name in another code page is stored as its bytes, unflagged).
bool IsValidUtf8(std::string_view Text);

// True for the suffixes whose files are already compressed and are stored
// as they are (gif, png, z, zip, zoo, arc, lzh, arj, taz, tgz, lha, rar, ace,
// cab, gz, gzip, jar; case ignored).
bool IsStoredSuffix(const std::string& fileName);

}  // namespace zip
