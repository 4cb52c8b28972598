// TKeplarFileReader: reads a password file of the maker's older Keplar
// product (".kpf") from its bytes. The vault's import (keplar_import.h)
// asks it for the folder sections one by one and for the entries of each,
// and writes what it gets; the reader itself knows nothing of databases.
//
// Layout (little-endian): the 23-byte header text, the cipher number (1 to
// 9, numbered_ciphers.h), a 129-byte field holding the scrambled password
// as a short string, a 32-byte check block, 4 bytes not read, then folder
// sections to the end of the file: a 132-byte folder record (enciphered),
// the length N of the entry block (plain), N bytes of entry block
// (enciphered). The block holds entries of a 3320-byte record followed by
// two texts (a length, then that many 8-bit characters): notes, comments.
// Every enciphered part is deciphered in file order as one continuing CBC
// chain (a shorter last piece XORed with the encipherment of the chain
// value); RC4 deciphers each part by one call of its data operation.
//
// The file is outside input. Every string is read within its field, every
// length checked against what remains of its block and of the file, and a
// block is never allocated past what the file holds. Deciphered records,
// blocks and the values taken from them live in self-wiping buffers.
// Whatever password a file carries, its contents are protected only by the
// format's key text, which every copy of the product shares.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ciphers {
class TCipherComponent;
}

namespace keplar {

inline constexpr char kKeplarHeader[] = "Velm - VL.PFile v1.1 - ";
inline constexpr std::size_t kHeaderSize = 23;
inline constexpr std::size_t kMinimumFileSize = kHeaderSize + 136;
inline constexpr std::size_t kPasswordFieldOffset = 27;
inline constexpr std::size_t kPasswordFieldSize = 129;
inline constexpr std::size_t kCheckBlockOffset = 156;
inline constexpr std::size_t kSectionsOffset = 192;
inline constexpr std::size_t kFolderRecordSize = 132;
inline constexpr std::size_t kEntryRecordSize = 3320;
// Texts of 1 to this many characters are read; longer ones are skipped.
inline constexpr std::int32_t kLongestText = 29999;
inline constexpr std::int32_t kFirstCipher = 1;
inline constexpr std::int32_t kLastCipher = 9;

// Why a file is refused (None: it is not).
enum class TKeplarRefusal { None, TooShort, WrongHeader, UnknownCipher, FailedCheck };

// What a step found: a folder or entry (Read), the end of the file or of
// the block (End), or bytes that stop inside a record, a length or a text
// (Truncated: nothing more can be read).
enum class TKeplarStep { Read, End, Truncated };

struct TKeplarFolder {
    ruv::TSecretText Name;  // 8-bit text of the system code page
    std::int32_t Level = 0;
};

struct TKeplarEntry {
    std::int32_t ItemType = 0;
    // 8-bit texts of the system code page.
    ruv::TSecretText Name, UserName, Password, Password2;
    std::array<ruv::TSecretText, 5> Fields;  // Field01 .. Field05
    double CreationDate = 0, ExpiryDate = 0;
    std::array<std::int32_t, 5> Flags{};     // flag1 .. flag5
    // The lengths as the file gives them; the texts hold the characters
    // when a length is 1 .. kLongestText and are empty otherwise.
    std::int32_t NotesLength = 0, CommentsLength = 0;
    ruv::TSecretText Notes, Comments;

    void Clear();
};

class TKeplarFileReader {
public:
    // Bytes stay the caller's and must outlive the reader.
    TKeplarFileReader(const std::uint8_t* Bytes, std::size_t Size);
    ~TKeplarFileReader();
    TKeplarFileReader(const TKeplarFileReader&) = delete;
    TKeplarFileReader& operator=(const TKeplarFileReader&) = delete;

    // Checks the size, the header and the cipher number and reads the
    // password field.
    TKeplarRefusal Open();
    // REQUIRES: Open() returned None.
    std::int32_t CipherNumber() const { return FCipherNumber; }
    // A stored length of 0, or of 128 or more, means no password.
    bool HasPassword() const { return !FPassword.empty(); }
    // Whether the typed password, already scrambled, equals the stored
    // characters exactly.
    bool PasswordMatches(const std::uint8_t* Scrambled, std::size_t Size) const;

    // Keys the cipher from the format's key text (8-bit), compares the
    // check block and restarts the chain: None, or FailedCheck with the
    // key wiped. REQUIRES: Open() returned None.
    TKeplarRefusal StartDeciphering(std::string_view KeyText);

    // The next folder section: its record, and its entry block ready for
    // NextEntry. End at the end of the file.
    TKeplarStep NextFolder(TKeplarFolder& Folder);
    // The next entry of the last folder's block: End when the block is
    // done, Truncated when the file ended inside the block and the entry
    // is not whole (the entries before it were whole).
    TKeplarStep NextEntry(TKeplarEntry& Entry);

    // Overwrites the key and the held block.
    void WipeKey();

private:
    void decipher(std::uint8_t* Data, std::size_t Size);
    bool readText(std::int32_t& Length, ruv::TSecretText& Text);

    const std::uint8_t* FBytes;
    std::size_t FSize;
    std::size_t FPosition = 0;
    std::int32_t FCipherNumber = 0;
    ruv::TSecretText FPassword;
    std::unique_ptr<ciphers::TCipherComponent> FCipher;
    std::size_t FBlockBytes = 0;  // 0 for the stream cipher
    ruv::TSecureBuffer FBlock;
    std::size_t FBlockUsable = 0;  // the deciphered bytes that can be trusted
    std::size_t FBlockPosition = 0;
    bool FBlockCut = false;
};

}  // namespace keplar
