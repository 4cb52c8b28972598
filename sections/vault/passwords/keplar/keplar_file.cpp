// The Keplar password file reader (see keplar_file.h).
#include "sections/vault/passwords/keplar/keplar_file.h"

#include "crypto/components/cipher_component.h"
#include "crypto/components/numbered_ciphers.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace keplar {

namespace {

// Offsets inside the deciphered folder record and entry record.
constexpr std::size_t kFolderNameOffset = 12, kFolderNameSize = 84, kFolderLevelOffset = 96;
// The five fields end at 1188 + 5 * 256 = 2468, and the five flags at 3300 + 5 * 4 = 3320, exactly
// kEntryRecordSize. One size check on the record therefore covers every read at these offsets.
constexpr std::size_t kTypeOffset = 8, kNameOffset = 12, kUserNameOffset = 397, kPasswordOffset = 653,
                      kPassword2Offset = 909, kCreationOffset = 1168, kExpiryOffset = 1176, kFieldsOffset = 1188,
                      kFlagsOffset = 3300, kStringFieldSize = 256;
// Passwords of 128 characters or more are not stored (the field is 129).
constexpr std::uint8_t kNoPasswordLength = 128;

// Joining single bytes, lowest first, works at any alignment and host byte order. The bytes 84 00
// 00 00 (hex) give 132; a set top bit gives a negative number, which callers must expect as a
// length.
std::int32_t int32At(const std::uint8_t* At)
{
    return std::int32_t(std::uint32_t(At[0]) | std::uint32_t(At[1]) << 8 | std::uint32_t(At[2]) << 16 |
                        std::uint32_t(At[3]) << 24);
}

// Starting at byte 7 leaves it in the top bits, as little-endian order requires. Records follow
// texts of any length, so the value may be unaligned.
double doubleAt(const std::uint8_t* At)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | At[i];
    return std::bit_cast<double>(bits);
}

// A short string: its length byte, then the characters, never past the field.
void shortString(const std::uint8_t* Field, std::size_t FieldSize, ruv::TSecretText& Text)
{
    // The length byte can claim up to 255, but the 84-byte folder name holds 83 characters, so a
    // claim of 200 is cut to 83.
    const std::size_t length = std::min<std::size_t>(Field[0], FieldSize - 1);
    Text.Assign(std::string_view(reinterpret_cast<const char*>(Field + 1), length));
}

}  // namespace

// NextEntry() calls this first and again on a cut text, so a reused entry never mixes values of
// two records.
void TKeplarEntry::Clear()
{
    ItemType = 0;
    for (ruv::TSecretText* text : {&Name, &UserName, &Password, &Password2, &Notes, &Comments})
        text->Clear();
    for (ruv::TSecretText& field : Fields)
        field.Clear();
    CreationDate = ExpiryDate = 0;
    Flags.fill(0);
    NotesLength = CommentsLength = 0;
}

TKeplarFileReader::TKeplarFileReader(const std::uint8_t* Bytes, std::size_t Size) : FBytes(Bytes), FSize(Size) {}

TKeplarFileReader::~TKeplarFileReader() { WipeKey(); }

TKeplarRefusal TKeplarFileReader::Open()
{
    // The minimum of 159 bytes covers all that Open() reads: the longest accepted password, 127
    // characters from offset 28, ends at 155.
    if (FSize < kMinimumFileSize)
        return TKeplarRefusal::TooShort;
    if (std::memcmp(FBytes, kKeplarHeader, kHeaderSize) != 0)
        return TKeplarRefusal::WrongHeader;
    FCipherNumber = int32At(FBytes + kHeaderSize);
    if (FCipherNumber < kFirstCipher || FCipherNumber > kLastCipher)
        return TKeplarRefusal::UnknownCipher;
    const std::uint8_t length = FBytes[kPasswordFieldOffset];
    if (length > 0 && length < kNoPasswordLength)
        FPassword.Assign(std::string_view(reinterpret_cast<const char*>(FBytes + kPasswordFieldOffset + 1), length));
    else
        FPassword.Clear();
    return TKeplarRefusal::None;
}

// The differences are gathered over all characters, so the time taken does not tell where the
// first mismatch is. Only a wrong length returns early.
bool TKeplarFileReader::PasswordMatches(const std::uint8_t* Scrambled, std::size_t Size) const
{
    if (Size != FPassword.size())
        return false;
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < Size; ++i)
        difference |= std::uint8_t(Scrambled[i] ^ FPassword.data()[i]);
    return difference == 0;
}

TKeplarRefusal TKeplarFileReader::StartDeciphering(std::string_view KeyText)
{
    // The check block must be there whole.
    if (FSize < kCheckBlockOffset + ciphers::kPassPhraseKeySize)
        return TKeplarRefusal::TooShort;
    FCipher = ciphers::NewNumberedCipher(FCipherNumber);
    // The range is tested again so that a number Open() refused, or the initial 0, cannot start a
    // cipher.
    if (!FCipher || FCipherNumber < kFirstCipher || FCipherNumber > kLastCipher)
        return TKeplarRefusal::UnknownCipher;
    ruv::TSecureBuffer key(ciphers::kPassPhraseKeySize), check(ciphers::kPassPhraseKeySize);
    ciphers::PassPhraseKeyBuffer(KeyText.data(), std::uint32_t(KeyText.size()), key.data());
    ciphers::KeyWithCheckBlock(*FCipher, key.data(), check.data());
    if (std::memcmp(check.data(), FBytes + kCheckBlockOffset, ciphers::kPassPhraseKeySize) != 0) {
        WipeKey();
        return TKeplarRefusal::FailedCheck;
    }
    auto* block = dynamic_cast<ciphers::TBlockCipherComponent*>(FCipher.get());
    // The size is divided by 8 to get bytes, so 128 becomes 16. Zero marks a cipher without
    // blocks, and NextFolder() then does no rounding.
    FBlockBytes = block ? std::size_t(block->BlockSize() / 8) : 0;
    // A file may pass the check above yet end before the sections. Capping the position keeps
    // FSize - FPosition from wrapping, and NextFolder() then answers End.
    FPosition = std::min(FSize, kSectionsOffset);
    return TKeplarRefusal::None;
}

// The chain value carries over from call to call, so each enciphered part must pass through here
// once and in file order. Skipping or repeating a part would garble what follows.
void TKeplarFileReader::decipher(std::uint8_t* Data, std::size_t Size)
{
    if (auto* block = dynamic_cast<ciphers::TBlockCipherComponent*>(FCipher.get()))
        block->DecryptCBCMode(Data, Data, std::uint32_t(Size));
    else
        FCipher->DecryptData(Data, Data, std::uint32_t(Size));
}

TKeplarStep TKeplarFileReader::NextFolder(TKeplarFolder& Folder)
{
    // The old block goes first, so that after any early return NextEntry() answers End instead of
    // handing out entries of the previous folder.
    FBlock.Clear();
    FBlockUsable = FBlockPosition = 0;
    FBlockCut = false;
    if (!FCipher || !FCipher->Initialized())
        return TKeplarStep::Truncated;
    if (FPosition >= FSize)
        return TKeplarStep::End;
    if (FSize - FPosition < kFolderRecordSize + 4)
        return TKeplarStep::Truncated;
    // Deciphering works in place, so it needs a copy; the caller's bytes stay as they are.
    ruv::TSecureBuffer record(FBytes + FPosition, kFolderRecordSize);
    decipher(record.data(), kFolderRecordSize);
    shortString(record.data() + kFolderNameOffset, kFolderNameSize, Folder.Name);
    Folder.Level = int32At(record.data() + kFolderLevelOffset);
    // The length is stored plain, so it comes from the file bytes and not from the deciphered
    // record.
    const std::int32_t length = int32At(FBytes + FPosition + kFolderRecordSize);
    FPosition += kFolderRecordSize + 4;
    // Zero or less means a folder without entries. A negative value must not reach the conversion
    // below, where it would become a huge size.
    if (length <= 0)
        return TKeplarStep::Read;
    // A block that runs past the end of the file is read as far as it goes;
    // of a block cipher's chain only the whole blocks decipher as written.
    const std::size_t wanted = std::size_t(length);
    const std::size_t present = std::min(wanted, FSize - FPosition);
    FBlockCut = present < wanted;
    FBlock = ruv::TSecureBuffer(FBytes + FPosition, present);
    // With 16-byte blocks, 1000 bytes present give 992 usable. The other 8 stay enciphered in
    // FBlock and are not read, since the readers measure against FBlockUsable.
    FBlockUsable = FBlockCut && FBlockBytes > 0 ? present / FBlockBytes * FBlockBytes : present;
    decipher(FBlock.data(), FBlockUsable);
    // A cut block moves the position to the end of the file, so the next call answers End; the cut
    // itself shows only through NextEntry().
    FPosition += present;
    return TKeplarStep::Read;
}

bool TKeplarFileReader::readText(std::int32_t& Length, ruv::TSecretText& Text)
{
    Text.Clear();
    if (FBlockUsable - FBlockPosition < 4)
        return false;
    Length = int32At(FBlock.data() + FBlockPosition);
    FBlockPosition += 4;
    // An empty text takes up no bytes beyond its length, which is handed back as stored, even when
    // negative.
    if (Length <= 0)
        return true;
    if (std::size_t(Length) > FBlockUsable - FBlockPosition)
        return false;
    // A text of 30000 characters is left empty but still stepped over, so whatever follows it is
    // read from the right place.
    if (Length <= kLongestText)
        Text.Assign(std::string_view(reinterpret_cast<const char*>(FBlock.data() + FBlockPosition), std::size_t(Length)));
    FBlockPosition += std::size_t(Length);
    return true;
}

TKeplarStep TKeplarFileReader::NextEntry(TKeplarEntry& Entry)
{
    Entry.Clear();
    // A cut block does not end here even when its last whole entry was just read; it falls through
    // to Truncated, so the caller learns that data is lacking.
    if (FBlockPosition >= FBlockUsable && !FBlockCut)
        return TKeplarStep::End;
    if (FBlockUsable - FBlockPosition < kEntryRecordSize)
        return TKeplarStep::Truncated;
    const std::uint8_t* record = FBlock.data() + FBlockPosition;
    Entry.ItemType = int32At(record + kTypeOffset);
    shortString(record + kNameOffset, kStringFieldSize, Entry.Name);
    shortString(record + kUserNameOffset, kStringFieldSize, Entry.UserName);
    shortString(record + kPasswordOffset, kStringFieldSize, Entry.Password);
    shortString(record + kPassword2Offset, kStringFieldSize, Entry.Password2);
    for (std::size_t i = 0; i < Entry.Fields.size(); ++i)
        shortString(record + kFieldsOffset + i * kStringFieldSize, kStringFieldSize, Entry.Fields[i]);
    Entry.CreationDate = doubleAt(record + kCreationOffset);
    Entry.ExpiryDate = doubleAt(record + kExpiryOffset);
    for (std::size_t i = 0; i < Entry.Flags.size(); ++i)
        Entry.Flags[i] = int32At(record + kFlagsOffset + 4 * i);
    FBlockPosition += kEntryRecordSize;
    // Notes must be read before comments, as both move the same position. On failure the whole
    // entry is cleared, so a record without its texts is not passed on.
    if (!readText(Entry.NotesLength, Entry.Notes) || !readText(Entry.CommentsLength, Entry.Comments)) {
        Entry.Clear();
        return TKeplarStep::Truncated;
    }
    return TKeplarStep::Read;
}

// This also runs from the destructor and after a failed check, so the cipher may be absent or not
// keyed. FPassword is kept, so PasswordMatches() still works afterwards.
void TKeplarFileReader::WipeKey()
{
    if (FCipher && FCipher->Initialized())
        FCipher->WipeKey();
    FBlock.Clear();
    FBlockUsable = FBlockPosition = 0;
}

}  // namespace keplar
