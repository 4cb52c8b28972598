// The ".dbx" reader (see dbx_reader.h).
#include "sections/mail/dbx/dbx_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mail::dbx {

namespace {

// Puts the lowest byte first whatever the host's order: 78 56 34 12 gives 0x12345678. The casts
// come before the shifts because a byte promoted to int could be shifted into the sign bit.
uint32_t u32At(const uint8_t* Bytes)
{
    return uint32_t(Bytes[0]) | uint32_t(Bytes[1]) << 8 | uint32_t(Bytes[2]) << 16 | uint32_t(Bytes[3]) << 24;
}

// Value is left untouched when the read fails.
bool readU32(const DbxSource& Source, uint64_t Offset, uint32_t& Value)
{
    uint8_t bytes[4];
    if (!Source.Read(Offset, sizeof bytes, bytes))
        return false;
    Value = u32At(bytes);
    return true;
}

// Where the bytes [Offset, Offset + Count) lie within Size.
bool fits(uint64_t Size, uint64_t Offset, uint64_t Count)
{
    // Offset + Count could wrap around, so Count is compared with what is left after Offset. With
    // Size 100 and Offset 90, a Count of 10 fits and 11 does not.
    return Offset <= Size && Count <= Size - Offset;
}

// The data area of a message-info object: its property values point into
// it; a value that does not lie inside it gives nothing.
class TDataArea {
public:
    // The bytes are borrowed, so the buffer must outlive this object.
    TDataArea(const uint8_t* Bytes, size_t Size) : FBytes(Bytes), FSize(Size) {}
    // Reads Width bytes, lowest first, and at most 8 because Value has 64 bits. On false Value is
    // unchanged.
    bool Number(uint32_t At, size_t Width, uint64_t& Value) const
    {
        if (At > FSize || Width > FSize - At)
            return false;
        Value = 0;
        for (size_t i = 0; i < Width; ++i)
            Value |= uint64_t(FBytes[At + i]) << (8 * i);
        return true;
    }
    // A text ends with a zero byte or at the end of the area.
    std::string Text(uint32_t At) const
    {
        if (At >= FSize)
            return {};
        const uint8_t* start = FBytes + At;
        // The search stops at the end of the area, so a text without a zero byte takes all that is
        // left.
        const void* zero = std::memchr(start, 0, FSize - At);
        const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - start) : FSize - At;
        return std::string(reinterpret_cast<const char*>(start), length);
    }

private:
    const uint8_t* FBytes;
    size_t FSize;
};

// Value is the property itself for 0x80, 0x81, 0x84 and 0x91; for the other ids handled here it is
// a place in Data. Flags and DataOffset can come in either form, and the later entry wins. Unknown
// ids are passed over, and a number outside Data leaves its field as it was.
void fillProperty(Toe5_MessageInfo& Info, uint8_t Id, uint32_t Value, const TDataArea& Data)
{
    uint64_t number = 0;
    switch (Id) {
    case 0x80: Info.Index = Value; break;
    case 0x81: Info.Flags = Value; break;
    case 0x91: Info.Value91 = Value; break;
    case 0x84: Info.DataOffset = Value; break;
    case 0x01:
        if (Data.Number(Value, 3, number))
            Info.Flags = uint32_t(number);
        break;
    case 0x04:
        if (Data.Number(Value, 4, number))
            Info.DataOffset = uint32_t(number);
        break;
    case 0x02:
        if (Data.Number(Value, 8, number))
            Info.SentTime = number;
        break;
    case 0x12:
        if (Data.Number(Value, 8, number))
            Info.ReceivedTime = number;
        break;
    case 0x1B: Info.AccountKey = Data.Text(Value); break;
    case 0x1A: Info.AccountName = Data.Text(Value); break;
    case 0x07: Info.MessageIdText = Data.Text(Value); break;
    case 0x08: Info.Subject = Data.Text(Value); break;
    case 0x0D: Info.SenderName = Data.Text(Value); break;
    case 0x09: Info.Text09 = Data.Text(Value); break;
    case 0x13: Info.ReceiverName = Data.Text(Value); break;
    case 0x0E: Info.SenderAddress = Data.Text(Value); break;
    case 0x0A: Info.Text0A = Data.Text(Value); break;
    case 0x0B: Info.Text0B = Data.Text(Value); break;
    default: break;
    }
}

// One index node being walked: which of its parts comes next.
struct TNodeFrame {
    uint32_t Offset = 0;
    uint32_t Link8 = 0;
    uint32_t Link12 = 0;
    uint32_t Entries = 0;
    // Kept in the frame so that the walk resumes at the right entry after a child node is done.
    uint32_t NextEntry = 0;
    int Phase = 0;  // 0: the link at 12, 1: the link at 8, 2: the entries
};

// Reads the head of the node at Offset into Frame and marks it visited;
// False when it is no node of this file or was visited before.
bool enterNode(const DbxSource& Source, uint32_t Offset, DbxWalk& Walk, TNodeFrame& Frame)
{
    if (Offset == 0 || Walk.VisitedNodes.count(Offset))
        return false;
    uint8_t head[kIndexHeadBytes];
    // A node begins with its own offset, which tells it from other bytes that a wrong link may
    // lead to.
    if (!Source.Read(Offset, sizeof head, head) || u32At(head) != Offset)
        return false;
    Walk.VisitedNodes.insert(Offset);
    Frame = TNodeFrame{};
    Frame.Offset = Offset;
    Frame.Link8 = u32At(head + 8);
    Frame.Link12 = u32At(head + 12);
    // The count sits above the lowest byte: 0x00000500 means 5 entries.
    const uint32_t claimed = u32At(head + 16) >> 8;
    // A node holds no more entries than its size allows, nor more than the
    // file has bytes for.
    const uint64_t room = (Source.Size() - Offset - kIndexHeadBytes) / kIndexEntryBytes;
    Frame.Entries = uint32_t(std::min<uint64_t>({claimed, kMaxIndexEntries, room}));
    return true;
}

}  // namespace

bool MemoryDbxSource::Read(uint64_t Offset, size_t Count, uint8_t* Out) const
{
    if (!fits(FBytes.size(), Offset, Count))
        return false;
    // A read of no bytes succeeds without memcpy, which needs valid pointers even for a length of
    // zero.
    if (Count)
        std::memcpy(Out, FBytes.data() + Offset, Count);
    return true;
}

// A file that cannot be opened or measured throws nothing; it shows only in reads that return
// false.
FileDbxSource::FileDbxSource(const std::string& Path)
{
    FFile = std::fopen(Path.c_str(), "rb");
    if (!FFile)
        return;
    if (std::fseek(FFile, 0, SEEK_END) != 0) {
        std::fclose(FFile);
        FFile = nullptr;
        return;
    }
    const long size = std::ftell(FFile);
    FSize = size > 0 ? uint64_t(size) : 0;
}

FileDbxSource::~FileDbxSource()
{
    if (FFile)
        std::fclose(FFile);
}

bool FileDbxSource::Read(uint64_t Offset, size_t Count, uint8_t* Out) const
{
    // fseek takes a long, so an offset beyond its range is refused before the cast could change
    // it.
    if (!FFile || !fits(FSize, Offset, Count) || Offset > uint64_t(std::numeric_limits<long>::max()))
        return false;
    // Read is const yet moves the position of the one file handle, so calls on the same source
    // must not overlap.
    if (std::fseek(FFile, long(Offset), SEEK_SET) != 0)
        return false;
    return std::fread(Out, 1, Count, FFile) == Count;
}

int32_t DbxMessageCount(const DbxSource& Source)
{
    uint32_t count = 0;
    return readU32(Source, kMessageCountAt, count) ? int32_t(count) : 0;
}

// Goes depth first: the link at 12, the link at 8, then the entries, each message before the node
// below its entry. This fixes the order of Walk.Messages.
void WalkDbxIndex(const DbxSource& Source, uint32_t Offset, DbxWalk& Walk)
{
    // The tree is walked with a stack of its own: a crafted file may chain
    // nodes deeper than any call stack would go.
    std::vector<TNodeFrame> stack(1);
    if (!enterNode(Source, Offset, Walk, stack.back()))
        return;
    while (!stack.empty()) {
        // The reference is dead once push_back moves the stack, so phase and entry number are
        // advanced before a child is pushed.
        TNodeFrame& frame = stack.back();
        uint32_t next = 0;
        if (frame.Phase == 0) {
            frame.Phase = 1;
            next = frame.Link12;
        } else if (frame.Phase == 1) {
            frame.Phase = 2;
            next = frame.Link8;
        } else if (frame.NextEntry < frame.Entries) {
            uint8_t entry[kIndexEntryBytes];
            const uint64_t at = uint64_t(frame.Offset) + kIndexHeadBytes + uint64_t(frame.NextEntry) * kIndexEntryBytes;
            ++frame.NextEntry;
            // NextEntry has already moved on, so an unreadable entry is skipped and the loop still
            // ends.
            if (!Source.Read(at, sizeof entry, entry))
                continue;
            if (const uint32_t info = u32At(entry); info > 0)
                ReadDbxMessageInfo(Source, info, Walk);
            next = u32At(entry + 4);
        } else {
            stack.pop_back();
            continue;
        }
        TNodeFrame child;
        if (next > 0 && enterNode(Source, next, Walk, child))
            stack.push_back(child);
    }
}

void ReadDbxMessageInfo(const DbxSource& Source, uint32_t Offset, DbxWalk& Walk)
{
    // An info reached from several entries is added once.
    if (Walk.ReadInfos.count(Offset))
        return;
    uint8_t head[12];
    if (!Source.Read(Offset, sizeof head, head) || u32At(head) != Offset)
        return;
    const uint32_t rest = u32At(head + 4);
    const uint32_t properties = head[10];
    // The body is a table of 4 bytes a property followed by the data: with a rest of 100 and 5
    // properties, 20 bytes of table and 80 of data. Testing against the file size first keeps a
    // false length from causing a huge allocation.
    if (rest < properties * 4u || !fits(Source.Size(), uint64_t(Offset) + sizeof head, rest))
        return;
    std::vector<uint8_t> body(rest);
    if (!Source.Read(uint64_t(Offset) + sizeof head, rest, body.data()))
        return;
    Walk.ReadInfos.insert(Offset);
    const TDataArea data(body.data() + properties * 4u, rest - properties * 4u);
    Toe5_MessageInfo info;
    for (uint32_t i = 0; i < properties; ++i) {
        // The low byte is the id and the upper three the value: 0x00001208 is id 0x08 with value
        // 0x12, so the subject starts at byte 18 of the data.
        const uint32_t entry = u32At(body.data() + i * 4u);
        fillProperty(info, uint8_t(entry & 0xFF), entry >> 8, data);
    }
    info.OwnOffset = Offset;
    Walk.Messages.push_back(std::move(info));
}

// Follows the chain of blocks from Offset until a link of 0. A block that is damaged or was seen
// before ends the chain, and the text gathered so far is returned.
std::string ReadDbxMessageText(const DbxSource& Source, uint32_t Offset)
{
    std::string text;
    std::unordered_set<uint32_t> seen;
    uint8_t block[kBlockHeadBytes + kBlockTextBytes];
    while (Offset != 0 && seen.insert(Offset).second) {
        if (!Source.Read(Offset, kBlockHeadBytes, block) || u32At(block) != Offset)
            break;
        const uint32_t count = u32At(block + 8);
        // The count is tested against the buffer before the read. The text lands behind the head,
        // so the link at 12 is still there afterwards.
        if (count > kBlockTextBytes || !Source.Read(uint64_t(Offset) + kBlockHeadBytes, count, block + kBlockHeadBytes))
            break;
        text.append(reinterpret_cast<const char*>(block + kBlockHeadBytes), count);
        Offset = u32At(block + 12);
    }
    return text;
}

std::vector<Toe5_MessageInfo> ReadDbxIndex(const DbxSource& Source)
{
    // The count only decides whether to walk at all; it is not compared with the number of
    // messages found.
    if (DbxMessageCount(Source) <= 0)
        return {};
    uint32_t root = 0;
    if (!readU32(Source, kRootOffsetAt, root))
        return {};
    DbxWalk walk;
    WalkDbxIndex(Source, root, walk);
    // Messages is a member of walk and not itself a local variable, so without the move the vector
    // would be copied.
    return std::move(walk.Messages);
}

}  // namespace mail::dbx
