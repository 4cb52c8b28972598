// TTideloFileReader: reads a bookmark file of the maker's Tidelo product
// (".tdb") from its bytes. The bookmarks import (bookmark_imports.h) asks
// it for the folder blocks one by one and for the entries of each, and
// writes what it gets; the reader itself knows nothing of databases.
//
// Layout (little-endian, 8-bit text of the system code page; a short string
// is a length byte and its characters in a field of fixed size): the
// 23-byte header text, a 129-byte field with the scrambled file password,
// 4 bytes not used, then folder blocks to the end of the file: a 132-byte
// folder record (name at 12, level at 96), the length N of its entries, N
// bytes of entries. An entry is a 1128-byte bookmark record, then (while
// bytes of the block remain) the comments length C and C bytes of text, the
// thumbnail length T and T bytes of picture, and two length-prefixed blocks
// that are skipped.
//
// The file is outside input. Every string is read within its field, every
// length is checked against what remains of its block and of the file, and
// nothing is allocated past what the file holds. A comments length of
// kLongestComments + 1 or more is no comment: its bytes are skipped.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tidelo {

inline constexpr char kTideloHeader[] = "Velm - Marrowin v1.4 - ";
inline constexpr std::size_t kHeaderSize = 23;
inline constexpr std::size_t kPasswordFieldOffset = 23;
inline constexpr std::size_t kPasswordFieldSize = 129;
inline constexpr std::size_t kBlocksOffset = 156;
inline constexpr std::size_t kFolderRecordSize = 132;
inline constexpr std::size_t kMinimumFileSize = kBlocksOffset - 1 + 4;  // 159: header, 132 and 4
inline constexpr std::size_t kBookmarkRecordSize = 1128;
inline constexpr std::int32_t kLongestComments = 29999;

// What a step found: a folder or entry (Read), the end of the file or of
// the block (End), or bytes that stop inside a record, a length or what a
// length counts (Truncated: nothing more can be read).
enum class TTideloStep { Read, End, Truncated };

struct TTideloFolder {
    std::string Name;  // 8-bit text of the system code page
    std::int32_t Level = 0;
};

struct TTideloEntry {
    // 8-bit texts of the system code page.
    std::string URL, Title, Email, Keywords, Username, Reference, Otherref1, Otherref2;
    ruv::TSecretText Password;
    double SubmitDate = 0, LastVisit = 0, LastCheck = 0;
    std::int32_t Flag1 = 0, Flag2 = 0, Flag3 = 0, Flag4 = 0, Flag5 = 0, Status = 0;
    std::int32_t CommentsLength = 0;  // as the file gives it
    std::string Comments;             // the text when the length is 1 .. kLongestComments
    std::vector<std::uint8_t> Thumbnail;

    void Clear();
};

class TTideloFileReader {
public:
    // Bytes stay the caller's and must outlive the reader.
    TTideloFileReader(const std::uint8_t* Bytes, std::size_t Size);
    TTideloFileReader(const TTideloFileReader&) = delete;
    TTideloFileReader& operator=(const TTideloFileReader&) = delete;

    // Checks the size and the header and reads the password field; False
    // for a file that is too short or of another kind.
    bool Open();
    // The stored (scrambled) password: the field's bytes after its length
    // byte up to the first zero byte; empty (no password) when the length
    // byte is 0. REQUIRES: Open() returned True.
    bool HasPassword() const { return !FPassword.empty(); }
    // Whether the typed password, already scrambled, equals the stored
    // characters exactly.
    bool PasswordMatches(const std::uint8_t* Scrambled, std::size_t Size) const;

    // The next folder block: its record, and its entries ready for
    // NextEntry. End at the end of the file; Truncated when the file ends
    // inside the record or its length, or before the N bytes it announces.
    TTideloStep NextFolder(TTideloFolder& Folder);
    // The next entry of the last folder's block: End when the block is
    // done, Truncated when the entry does not end inside its block (the
    // entries before it were whole).
    TTideloStep NextEntry(TTideloEntry& Entry);

private:
    bool readLength(std::int32_t& Length);
    bool skipCounted();

    const std::uint8_t* FBytes;
    std::size_t FSize;
    std::size_t FPosition = 0;
    ruv::TSecretText FPassword;
    std::size_t FBlockEnd = 0;  // where the last folder's entries end in the file
    bool FBlockCut = false;     // the file ended before them
};

}  // namespace tidelo
