// The reader of Outlook Express folder files (".dbx"): the message index
// tree, the message-info objects it leads to and the chains of data blocks
// that hold each message's text. The mail window's import and the import
// wizard both read these files through it; what they do with a message's
// bytes (parse and store them) is theirs.
//
// The file is outside input. Every offset is checked against the source's
// size before anything is read, every index node and every data block is
// visited once, an index node holds no more entries than its fixed size
// allows, and a block that claims more than 512 text bytes ends its
// message, so a damaged or crafted file gives what it holds and nothing
// else, and always comes to an end. Numbers are little-endian and read
// field by field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace mail::dbx {

// Random access to the file's bytes.
class DbxSource {
public:
    virtual ~DbxSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads Count bytes at Offset into Out; False (Out unspecified) when
    // they do not all lie within the source or the read fails.
    virtual bool Read(uint64_t Offset, size_t Count, uint8_t* Out) const = 0;
};

// Bytes held in memory (tests, fuzzing).
class MemoryDbxSource : public DbxSource {
public:
    explicit MemoryDbxSource(std::string Bytes) : FBytes(std::move(Bytes)) {}
    uint64_t Size() const override { return FBytes.size(); }
    bool Read(uint64_t Offset, size_t Count, uint8_t* Out) const override;

private:
    std::string FBytes;
};

// A file opened for reading; closed with the object.
class FileDbxSource : public DbxSource {
public:
    explicit FileDbxSource(const std::string& Path);
    ~FileDbxSource() override;
    FileDbxSource(const FileDbxSource&) = delete;
    FileDbxSource& operator=(const FileDbxSource&) = delete;
    bool IsOpen() const { return FFile != nullptr; }
    uint64_t Size() const override { return FSize; }
    bool Read(uint64_t Offset, size_t Count, uint8_t* Out) const override;

private:
    std::FILE* FFile = nullptr;
    uint64_t FSize = 0;
};

// One message-info object of the file; what the file does not give stays
// zero or empty. Texts are the file's 8-bit bytes. Only DataOffset is used
// by the imports; the rest is kept as read.
struct Toe5_MessageInfo {
    uint32_t Index = 0;          // 0x80
    uint32_t Flags = 0;          // 0x01 (three bytes) or 0x81
    std::string AccountKey;      // 0x1B
    std::string AccountName;     // 0x1A
    std::string MessageIdText;   // 0x07
    uint64_t SentTime = 0;       // 0x02 (a FILETIME)
    uint64_t ReceivedTime = 0;   // 0x12 (a FILETIME)
    std::string Subject;         // 0x08
    std::string SenderName;      // 0x0D
    std::string Text09;          // 0x09
    std::string ReceiverName;    // 0x13
    std::string SenderAddress;   // 0x0E
    std::string Text0A;          // 0x0A
    std::string Text0B;          // 0x0B
    uint32_t Value91 = 0;        // 0x91
    uint32_t DataOffset = 0;     // 0x04 (four bytes) or 0x84: the first data block
    uint32_t OwnOffset = 0;      // where the object itself stands
};

// The fixed places of the file's head and the sizes of its objects.
constexpr uint64_t kRootOffsetAt = 48;
constexpr uint64_t kMessageCountAt = 196;
constexpr uint32_t kIndexNodeBytes = 0x27C;
constexpr uint32_t kIndexHeadBytes = 24;
constexpr uint32_t kIndexEntryBytes = 12;
constexpr uint32_t kMaxIndexEntries = (kIndexNodeBytes - kIndexHeadBytes) / kIndexEntryBytes;
constexpr uint32_t kBlockHeadBytes = 16;
constexpr uint32_t kBlockTextBytes = 512;

// The state of one walk of a file's index.
struct DbxWalk {
    std::unordered_set<uint32_t> VisitedNodes;
    std::unordered_set<uint32_t> ReadInfos;   // an object named twice is read once
    std::vector<Toe5_MessageInfo> Messages;   // in the order the walk met them
};

// The message count at 196 (0 when the file is too short to hold it).
int32_t DbxMessageCount(const DbxSource& Source);

// Walks the index tree from the node at Offset: the node's links at 12 and
// 8, then its entries in order (each entry's message-info object, then its
// child node). A node whose first value is not its own offset, or that was
// visited before, is left out.
void WalkDbxIndex(const DbxSource& Source, uint32_t Offset, DbxWalk& Walk);

// Reads the message-info object at Offset and appends it to Walk.Messages;
// nothing when its first value is not Offset, it does not fit in the file,
// or it was read before.
void ReadDbxMessageInfo(const DbxSource& Source, uint32_t Offset, DbxWalk& Walk);

// The message text held by the chain of data blocks from Offset, as the
// file holds it (nothing added). The chain ends at a next offset of 0, at
// a block whose first value is not its offset, at a block seen before, at
// a block that claims more than 512 bytes or does not fit in the file.
std::string ReadDbxMessageText(const DbxSource& Source, uint32_t Offset);

// Every message-info object of the file in index order: empty when the
// message count at 196 is 0 or less or nothing checks out.
std::vector<Toe5_MessageInfo> ReadDbxIndex(const DbxSource& Source);

}  // namespace mail::dbx
