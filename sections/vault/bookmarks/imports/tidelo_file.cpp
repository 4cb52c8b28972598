// The Tidelo bookmark file reader (see tidelo_file.h).
#include "sections/vault/bookmarks/imports/tidelo_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tidelo {

namespace {

// Offsets inside the folder record and the bookmark record, with the
// fields' sizes (a short string's field holds its length byte).
constexpr std::size_t kFolderNameOffset = 12, kFolderNameSize = 84, kFolderLevelOffset = 96;
// The fields adjoin, which helps when checking an offset: 8 + 256 = 264 for the title, and 264 +
// 256 = 520 for the first date.
constexpr std::size_t kUrlOffset = 8, kTitleOffset = 264, kLongField = 256;
constexpr std::size_t kSubmitOffset = 520, kVisitOffset = 528, kCheckOffset = 536;
// The five flags take 4 bytes each, so 544 + 20 = 564, where the email field starts.
constexpr std::size_t kFlagsOffset = 544, kStatusOffset = 1084;
constexpr std::size_t kEmailOffset = 564, kEmailField = 129;
// These fields follow each other in steps of 65, starting at 564 + 129 = 693. The last ends at
// 1018 + 65 = 1083, one byte before the status.
constexpr std::size_t kKeywordsOffset = 693, kUsernameOffset = 758, kReferenceOffset = 823, kPasswordOffset = 888,
                      kOtherref1Offset = 953, kOtherref2Offset = 1018, kShortField = 65;

std::int32_t int32At(const std::uint8_t* At)
{
    // The lowest byte comes first. Each byte is made unsigned before the shift, since a byte of
    // 0x80 or more moved by 24 would not fit a signed int. Four 0xFF bytes give -1. Reading by
    // bytes also needs no alignment.
    return std::int32_t(std::uint32_t(At[0]) | std::uint32_t(At[1]) << 8 | std::uint32_t(At[2]) << 16 |
                        std::uint32_t(At[3]) << 24);
}

double doubleAt(const std::uint8_t* At)
{
    // The loop starts at the last byte, the highest, and pushes it up 8 bits at a time, so the
    // result does not depend on the machine's byte order or on alignment.
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | At[i];
    return std::bit_cast<double>(bits);
}

// A short string: its length byte, then the characters, never past the field.
std::string shortString(const std::uint8_t* Field, std::size_t FieldSize)
{
    // The length byte comes from the file and may claim more than the field holds: 200 in a
    // 65-byte field is cut to 64 characters, so the next field is not read.
    const std::size_t length = std::min<std::size_t>(Field[0], FieldSize - 1);
    return std::string(reinterpret_cast<const char*>(Field + 1), length);
}

}  // namespace

void TTideloEntry::Clear()
{
    // NextEntry calls this before filling the entry, so a caller can pass the same object again
    // and see nothing of the previous bookmark.
    for (std::string* text : {&URL, &Title, &Email, &Keywords, &Username, &Reference, &Otherref1, &Otherref2,
                              &Comments})
        text->clear();
    Password.Clear();
    SubmitDate = LastVisit = LastCheck = 0;
    Flag1 = Flag2 = Flag3 = Flag4 = Flag5 = Status = 0;
    CommentsLength = 0;
    Thumbnail.clear();
}

// Only the pointer is kept. The bytes belong to the caller and must stay in place as long as the
// reader is used.
TTideloFileReader::TTideloFileReader(const std::uint8_t* Bytes, std::size_t Size) : FBytes(Bytes), FSize(Size) {}

bool TTideloFileReader::Open()
{
    // The null and size tests must come before memcmp, which reads the bytes.
    if (!FBytes || FSize < kMinimumFileSize || std::memcmp(FBytes, kTideloHeader, kHeaderSize) != 0)
        return false;
    const std::uint8_t* field = FBytes + kPasswordFieldOffset;
    FPassword.Clear();
    // The first byte only tells whether there is a password. Its end is found by the first zero
    // byte, or by the end of the field when there is none.
    if (field[0] != 0) {
        const std::uint8_t* first = field + 1;
        const std::uint8_t* end = std::find(first, field + kPasswordFieldSize, std::uint8_t(0));
        FPassword.Assign(std::string_view(reinterpret_cast<const char*>(first), std::size_t(end - first)));
    }
    // With the block's end set equal to the position no folder is open, so NextEntry answers End
    // until NextFolder has read one.
    FPosition = std::min(FSize, kBlocksOffset);
    FBlockEnd = FPosition;
    FBlockCut = false;
    return true;
}

// Scrambled is compared with the stored bytes just as Open took them from the file, so the caller
// must pass the same scrambled form.
bool TTideloFileReader::PasswordMatches(const std::uint8_t* Scrambled, std::size_t Size) const
{
    if (Size != FPassword.size())
        return false;
    // Every differing bit is gathered and the loop never stops early, so the time taken does not
    // show where the first difference is.
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < Size; ++i)
        difference |= std::uint8_t(Scrambled[i] ^ FPassword.data()[i]);
    return difference == 0;
}

TTideloStep TTideloFileReader::NextFolder(TTideloFolder& Folder)
{
    Folder = {};
    // What the last block announced and the file did not hold ends the walk.
    if (FBlockCut)
        return TTideloStep::Truncated;
    // Jumping to the block's end skips entries the caller did not read, so NextFolder may be
    // called before NextEntry has answered End.
    FPosition = std::max(FPosition, FBlockEnd);
    if (FPosition >= FSize)
        return TTideloStep::End;
    // The 4 extra bytes are the block length that follows the record. The position is below FSize
    // here, so the subtraction cannot wrap.
    if (FSize - FPosition < kFolderRecordSize + 4)
        return TTideloStep::Truncated;
    const std::uint8_t* record = FBytes + FPosition;
    Folder.Name = shortString(record + kFolderNameOffset, kFolderNameSize);
    Folder.Level = int32At(record + kFolderLevelOffset);
    const std::int32_t length = int32At(record + kFolderRecordSize);
    FPosition += kFolderRecordSize + 4;
    // A zero or negative length is taken as an empty folder, for which NextEntry answers End at
    // once.
    const std::size_t wanted = length > 0 ? std::size_t(length) : 0;
    // If a block announces 5000 bytes and 3000 remain, the block ends after 3000 and FBlockCut is
    // set. Entries that fit are still read, then NextEntry and every later NextFolder answer
    // Truncated.
    const std::size_t present = std::min(wanted, FSize - FPosition);
    FBlockCut = present < wanted;
    FBlockEnd = FPosition + present;
    return TTideloStep::Read;
}

bool TTideloFileReader::readLength(std::int32_t& Length)
{
    // The position never passes the block's end, so this unsigned difference is the true number of
    // bytes left.
    if (FBlockEnd - FPosition < 4)
        return false;
    Length = int32At(FBytes + FPosition);
    FPosition += 4;
    return true;
}

// A length and the bytes it counts, passed over.
bool TTideloFileReader::skipCounted()
{
    std::int32_t length = 0;
    if (!readLength(length))
        return false;
    if (length <= 0)
        return true;
    // The length is compared with what is left rather than added to the position first, so a huge
    // value cannot overflow the sum.
    if (std::size_t(length) > FBlockEnd - FPosition)
        return false;
    FPosition += std::size_t(length);
    return true;
}

TTideloStep TTideloFileReader::NextEntry(TTideloEntry& Entry)
{
    Entry.Clear();
    if (FPosition >= FBlockEnd)
        return FBlockCut ? TTideloStep::Truncated : TTideloStep::End;
    // The position stays where it is, so another call answers Truncated again, while NextFolder
    // can still move on to the next block.
    if (FBlockEnd - FPosition < kBookmarkRecordSize)
        return TTideloStep::Truncated;
    const std::uint8_t* record = FBytes + FPosition;
    Entry.URL = shortString(record + kUrlOffset, kLongField);
    Entry.Title = shortString(record + kTitleOffset, kLongField);
    Entry.SubmitDate = doubleAt(record + kSubmitOffset);
    Entry.LastVisit = doubleAt(record + kVisitOffset);
    Entry.LastCheck = doubleAt(record + kCheckOffset);
    Entry.Flag1 = int32At(record + kFlagsOffset);
    Entry.Flag2 = int32At(record + kFlagsOffset + 4);
    Entry.Flag3 = int32At(record + kFlagsOffset + 8);
    Entry.Flag4 = int32At(record + kFlagsOffset + 12);
    Entry.Flag5 = int32At(record + kFlagsOffset + 16);
    Entry.Email = shortString(record + kEmailOffset, kEmailField);
    Entry.Keywords = shortString(record + kKeywordsOffset, kShortField);
    Entry.Username = shortString(record + kUsernameOffset, kShortField);
    Entry.Reference = shortString(record + kReferenceOffset, kShortField);
    {
        // The length is limited as in shortString, but the characters go straight into Password,
        // so no ordinary string holds a copy on the way.
        const std::uint8_t* field = record + kPasswordOffset;
        Entry.Password.Assign(std::string_view(reinterpret_cast<const char*>(field + 1),
                                               std::min<std::size_t>(field[0], kShortField - 1)));
    }
    Entry.Otherref1 = shortString(record + kOtherref1Offset, kShortField);
    Entry.Otherref2 = shortString(record + kOtherref2Offset, kShortField);
    Entry.Status = int32At(record + kStatusOffset);
    FPosition += kBookmarkRecordSize;
    // The rest of an entry comes only while bytes of its block remain.
    if (FPosition >= FBlockEnd)
        return TTideloStep::Read;
    // An entry that breaks off is dropped whole, not handed over half filled. Moving to the
    // block's end gives up the rest of this folder, but the next one can still be read if the
    // block itself was complete.
    const auto cut = [&] {
        Entry.Clear();
        FPosition = FBlockEnd;
        return TTideloStep::Truncated;
    };
    if (!readLength(Entry.CommentsLength))
        return cut();
    if (Entry.CommentsLength > 0) {
        if (std::size_t(Entry.CommentsLength) > FBlockEnd - FPosition)
            return cut();
        // Longer comments are passed over but not copied. CommentsLength keeps the number from the
        // file, so a positive length with empty Comments tells the caller they were left out.
        if (Entry.CommentsLength <= kLongestComments)
            Entry.Comments.assign(reinterpret_cast<const char*>(FBytes + FPosition), std::size_t(Entry.CommentsLength));
        FPosition += std::size_t(Entry.CommentsLength);
    }
    std::int32_t thumbnail = 0;
    if (!readLength(thumbnail))
        return cut();
    if (thumbnail > 0) {
        if (std::size_t(thumbnail) > FBlockEnd - FPosition)
            return cut();
        // The bytes are copied, so the thumbnail does not depend on the file's bytes staying in
        // memory.
        Entry.Thumbnail.assign(FBytes + FPosition, FBytes + FPosition + thumbnail);
        FPosition += std::size_t(thumbnail);
    }
    // Two more counted parts close the entry. They are not kept but must be passed in order,
    // because the next record starts right behind them.
    if (!skipCounted() || !skipCounted())
        return cut();
    return TTideloStep::Read;
}

}  // namespace tidelo
