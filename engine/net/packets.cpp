// Packet header, checksum, framing and the connect payloads.
#include "engine/net/packets.h"

#include "base/errors/errors.h"
#include "crypto/engine/crypto_front.h"
#include "engine/base/memory.h"
#include "engine/core/message_packing.h"
#include "engine/storage/compression.h"

#include <cstring>

namespace ruv {

namespace {

// Turns headers, connect payloads and whole transfers into bytes and back; the two shift helpers
// fix the byte order whatever the host's own is. On the way out a message goes through
// EncodePayload and then FrameTransfer, and each datagram is checksummed last, because a later
// change to its header would break the sum. On the way in PacketCRCHolds belongs before
// ReadPacketHeader, which checks nothing itself, and DecodePayload takes the chunks once they are
// joined again.
void putInt32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

uint32_t getInt32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

void WritePacketHeader(const PacketHeader& header, uint8_t* at)
{
    putInt32(at, header.Checksum);
    std::memcpy(at + 4, header.Signature.data(), 4);
    // Signed fields pass through uint32_t and keep their bit pattern: -2147483646 is sent as 02 00
    // 00 80 and reads back unchanged.
    putInt32(at + 8, uint32_t(header.DestinationID));
    putInt32(at + 12, uint32_t(header.SourceID));
    putInt32(at + 16, uint32_t(header.NetworkNumber));
    putInt32(at + 20, uint32_t(header.SessionID));
    putInt32(at + 24, uint32_t(header.MessageNumber));
    putInt32(at + 28, uint32_t(header.PacketNumber));
    at[32] = header.PacketType;
}

PacketHeader ReadPacketHeader(const uint8_t* at)
{
    PacketHeader header;
    header.Checksum = getInt32(at);
    std::memcpy(header.Signature.data(), at + 4, 4);
    header.DestinationID = int32_t(getInt32(at + 8));
    header.SourceID = int32_t(getInt32(at + 12));
    header.NetworkNumber = int32_t(getInt32(at + 16));
    header.SessionID = int32_t(getInt32(at + 20));
    header.MessageNumber = int32_t(getInt32(at + 24));
    header.PacketNumber = int32_t(getInt32(at + 28));
    header.PacketType = at[32];
    return header;
}

uint32_t PacketCRC(const uint8_t* packet, int32_t size)
{
    // The checksum's own four bytes stay out of the sum, so stamping the result does not alter it.
    // A header-only packet sums 29 bytes.
    return CalcCRC32(PacketCRCSeed, packet + 4, size - 4);
}

void StampPacketCRC(uint8_t* packet, int32_t size) { putInt32(packet, PacketCRC(packet, size)); }

bool PacketCRCHolds(const uint8_t* packet, int32_t size)
{
    // The size test must come first: with fewer than 4 bytes the stored word could not be read and
    // the summed length would be negative.
    return size >= 4 && getInt32(packet) == PacketCRC(packet, size);
}

bool IsReplyDataType(uint8_t type)
{
    if (type == ptReplyData || type == ptConnectReply || type == ptCommand)
        return true;
    // Flagged types pass except 67, the last packet of a message. So 74 (ptCommand + 64) is reply
    // data, while an unflagged 4 is not.
    return IsLastPacket(type) && type != ptMessage + LastPacketFlag;
}

bool IsControlType(uint8_t type)
{
    return type == ptKeepAlive || type == ptDisconnect || type >= ptMessageResend;
}

int64_t PacketsForTransfer(int64_t size, int32_t packetSize)
{
    const int64_t chunk = packetSize - PacketHeaderSize;
    // Rounds up: 8160 bytes at packet size 8192 give (8160 + 8158) / 8159 = 2. An empty transfer
    // still needs one packet to carry the last-packet flag.
    return size <= 0 ? 1 : (size + chunk - 1) / chunk;
}

int32_t HighestPacketNumber(int32_t packetSize)
{
    // Numbers start at 0, hence the - 1: at packet size 8192 the largest transfer takes 8226
    // packets and the highest number is 8225.
    return int32_t(PacketsForTransfer(MaxTransferSize, packetSize) - 1);
}

std::vector<std::vector<uint8_t>> FrameTransfer(const PacketHeader& header, const uint8_t* data, int64_t size,
                                                int32_t packetSize)
{
    const int64_t chunk = packetSize - PacketHeaderSize;
    const int64_t count = PacketsForTransfer(size, packetSize);
    std::vector<std::vector<uint8_t>> packets;
    packets.reserve(size_t(count));
    PacketHeader numbered = header;
    for (int64_t number = 0; number < count; ++number) {
        const int64_t offset = number * chunk;
        // The last chunk takes what remains: of 20000 bytes at packet size 8192, packet 2 starts
        // at 16318 and holds 3682.
        const int64_t length = size <= 0 ? 0 : std::min(chunk, size - offset);
        numbered.PacketNumber = int32_t(number);
        // The flag is added, not or-ed, so the template's type must come in without it: 74 would
        // turn into 138, which IsLastPacket does not recognise.
        numbered.PacketType = number == count - 1 ? uint8_t(header.PacketType + LastPacketFlag) : header.PacketType;
        std::vector<uint8_t> packet(size_t(PacketHeaderSize + length));
        WritePacketHeader(numbered, packet.data());
        // An empty transfer may pass a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (length > 0)
            std::memcpy(packet.data() + PacketHeaderSize, data + offset, size_t(length));
        packets.push_back(std::move(packet));
    }
    return packets;
}

std::vector<uint8_t> WriteConnectRequest(const TConnectRequest& request)
{
    // Ten fixed bytes, the check block, the name and its zero. The name's length is not sent, so a
    // zero inside the name would end it early for the reader.
    std::vector<uint8_t> payload(10 + request.CheckBlock.size() + request.ProgramName.size() + 1);
    putInt32(payload.data(), uint32_t(request.PacketSize));
    payload[4] = request.CompressionAlgorithm;
    payload[5] = request.CompressionMode;
    putInt32(payload.data() + 6, uint32_t(request.CheckBlock.size()));
    if (!request.CheckBlock.empty())
        std::memcpy(payload.data() + 10, request.CheckBlock.data(), request.CheckBlock.size());
    std::memcpy(payload.data() + 10 + request.CheckBlock.size(), request.ProgramName.data(),
                request.ProgramName.size());
    payload.back() = 0;
    return payload;
}

bool ReadConnectRequest(const uint8_t* data, int64_t size, TConnectRequest& request)
{
    // Eleven is the ten fixed bytes plus the terminator of an empty name.
    if (size < 11)
        return false;
    // Fields are stored as they are read, so after a false result the request may be partly
    // overwritten and must not be used.
    request.PacketSize = int32_t(getInt32(data));
    request.CompressionAlgorithm = data[4];
    request.CompressionMode = data[5];
    const int32_t blockSize = int32_t(getInt32(data + 6));
    // The block must leave at least one byte for the name's terminator: a 23-byte payload allows a
    // block of at most 12.
    if (blockSize < 0 || blockSize > size - 11)
        return false;
    request.CheckBlock.assign(data + 10, data + 10 + blockSize);
    const uint8_t* name = data + 10 + blockSize;
    const uint8_t* end = data + size;
    // The search stops at the payload's end; bytes after the first zero are ignored.
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(name, 0, size_t(end - name)));
    if (zero == nullptr)
        return false;
    request.ProgramName.assign(reinterpret_cast<const char*>(name), size_t(zero - name));
    return true;
}

std::vector<uint8_t> WriteConnectReply(const TConnectReply& reply)
{
    std::vector<uint8_t> payload(ConnectReplySize);
    putInt32(payload.data(), uint32_t(reply.PacketSize));
    payload[4] = reply.CompressionAlgorithm;
    payload[5] = reply.CompressionMode;
    putInt32(payload.data() + 6, uint32_t(reply.SessionID));
    return payload;
}

bool ReadConnectReply(const uint8_t* data, int64_t size, TConnectReply& reply)
{
    if (size < ConnectReplySize)
        return false;
    reply.PacketSize = int32_t(getInt32(data));
    reply.CompressionAlgorithm = data[4];
    reply.CompressionMode = data[5];
    reply.SessionID = int32_t(getInt32(data + 6));
    return true;
}

bool ConnectReplyAcceptable(const TConnectReply& reply)
{
    // The lower bound also protects the framing: a packet size of 33 would make the chunk 0 and
    // PacketsForTransfer divide by it, while 128 leaves 95 bytes.
    return reply.PacketSize >= MinAgreedPacketSize && reply.PacketSize <= MaxDatagramSize &&
           reply.CompressionAlgorithm <= 3 && reply.CompressionMode >= 1 && reply.CompressionMode <= 9;
}

std::vector<uint8_t> BuildCryptoCheckBlock(const TRUVCryptoInfo& crypto)
{
    if (crypto.CryptoAlgorithm == craNone)
        return {};
    std::vector<uint8_t> block(CheckBlockSize);
    uint8_t* random = block.data() + 8;
    FillRandomBuffer(random, CheckBlockRandomBytes);
    putInt32(block.data(), uint32_t(CheckBlockRandomBytes));
    // The CRC is taken over the plain bytes, so it has to come before they are enciphered in
    // place; the verifying side deciphers first and then compares.
    putInt32(block.data() + 4, uint32_t(BufferCRC32(0, random, CheckBlockRandomBytes)));
    EncryptBuffer(crypto, random, CheckBlockRandomBytes);
    return block;
}

bool VerifyCryptoCheckBlock(const TRUVCryptoInfo& crypto, const uint8_t* data, int64_t size)
{
    if (crypto.CryptoAlgorithm == craNone)
        return size == 0;
    // The size is tested first so that both leading words can be read.
    if (size != CheckBlockSize || int32_t(getInt32(data)) != CheckBlockRandomBytes)
        return false;
    // Deciphering works in place, so it gets a copy and the caller's block stays as received.
    std::vector<uint8_t> random(data + 8, data + size);
    try {
        DecryptBuffer(crypto, random.data(), CheckBlockRandomBytes);
    } catch (const ERUVException&) {
        return false;
    }
    return uint32_t(BufferCRC32(0, random.data(), CheckBlockRandomBytes)) == getInt32(data + 4);
}

std::vector<uint8_t> EncodePayload(const TRUVCryptoInfo& crypto, uint8_t algorithm, uint8_t mode,
                                   const uint8_t* data, int64_t size)
{
    if (size <= 0)
        return {};
    TRUVScopedBlock input{int32_t(size)};
    std::memcpy(input.Data(), data, size_t(size));
    void* output = nullptr;
    int32_t outputSize = 0;
    CompressAndEncryptBuffer(crypto, algorithm, mode, outputSize, output, int32_t(size), input.Data());
    if (output == nullptr)
        throw ERUVException::Fmt(40090, "Cannot pack a message of %d bytes with compression %d, mode %d.",
                                 int32_t(size), int32_t(algorithm), int32_t(mode));
    const uint8_t* bytes = static_cast<const uint8_t*>(output);
    std::vector<uint8_t> encoded(bytes, bytes + outputSize);
    // The packing may hand back the input block itself, which input still owns; only a separate
    // block is freed here.
    if (output != input.Data())
        MemoryManager.FreeAndNillMem(output);
    return encoded;
}

bool DecodePayload(const TRUVCryptoInfo& crypto, uint8_t algorithm, uint8_t mode, const uint8_t* data,
                   int64_t size, std::vector<uint8_t>& plain)
{
    plain.clear();
    if (size <= 0)
        return true;
    // Checked before allocating, so an oversized payload costs no memory and the casts to int32_t
    // below cannot overflow.
    if (size > MaxTransferSize)
        return false;
    void* block = MemoryManager.GetMem(int32_t(size));
    std::memcpy(block, data, size_t(size));
    int32_t blockSize = int32_t(size);
    bool decoded = false;
    try {
        // The call can change both block and blockSize; on success they describe the plain bytes.
        decoded = DecryptAndDecompressBuffer(crypto, algorithm, mode, blockSize, block);
    } catch (const ERUVException&) {
        decoded = false;
    }
    if (decoded && block != nullptr) {
        const uint8_t* bytes = static_cast<const uint8_t*>(block);
        plain.assign(bytes, bytes + blockSize);
    }
    // Runs after success and failure alike, so the block is released on both paths, and only after
    // plain has its copy.
    if (block != nullptr)
        MemoryManager.FreeAndNillMem(block);
    return decoded;
}

}  // namespace ruv
