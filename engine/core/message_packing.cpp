// Message packing for the networked mode; see message_packing.h for the
// layouts. Integers are little-endian.
#include "engine/core/message_packing.h"

#include "crypto/engine/crypto_front.h"
#include "engine/base/byte_order.h"
#include "engine/base/memory.h"
#include "engine/storage/compression.h"

#include <cstring>
#include <vector>

namespace ruv {

namespace {

// The algorithm number alone decides: with algorithm 0, a mode or key also set in cryptoInfo
// changes nothing here.
bool IsEncrypted(const TRUVCryptoInfo& cryptoInfo) { return cryptoInfo.CryptoAlgorithm != 0; }

uint32_t Crc(const void* buffer, int64_t size) { return static_cast<uint32_t>(BufferCRC32(0, buffer, size)); }

// A new block of size bytes holding a copy of source.
uint8_t* CopyToNewBlock(const void* source, int32_t size)
{
    auto* block = static_cast<uint8_t*>(MemoryManager.GetMem(size));
    std::memcpy(block, source, static_cast<size_t>(size));
    return block;
}

// Deciphers a copy of the bytes after the CRC word and checks them against
// it; returns the copy (size - 4 bytes), or nullptr when the CRC differs.
uint8_t* DecipheredCopy(const TRUVCryptoInfo& cryptoInfo, const uint8_t* packed, int32_t size)
{
    // Callers must pass more than 4 bytes, so that at least one byte follows the CRC word.
    const uint32_t expected = LoadUInt32LE(packed);
    // Working on a copy keeps the caller's block unchanged, which lets the enciphered-only path
    // return false with buffer still usable by its owner.
    uint8_t* copy = CopyToNewBlock(packed + 4, size - 4);
    try {
        DecryptBuffer(cryptoInfo, copy, size - 4);
        // The CRC was taken before enciphering, so it can be compared only once the copy is plain;
        // a wrong key shows up here as well as damaged bytes.
        if (Crc(copy, size - 4) == expected)
            return copy;
    } catch (...) {
    }
    // Both a CRC mismatch and an exception from DecryptBuffer end up here, so the copy is released
    // either way.
    MemoryManager.FreeAndNillMem(copy);
    return nullptr;
}

// Decompresses "uncompressed size | data" into a new block; nullptr when the
// declared size is outside 1..MaxMessageSize (checked first: the decoder
// reserves that size before it reads anything) or the data does not give
// exactly that many bytes.
uint8_t* Decompressed(uint8_t algorithm, const uint8_t* packed, int32_t size, int32_t& plainSize)
{
    const int32_t expected = LoadInt32LE(packed);
    // The size word is signed: one with its top bit set loads as a negative number and is refused
    // by the lower bound.
    if (expected < 1 || expected > MaxMessageSize)
        return nullptr;
    std::vector<uint8_t> plain;
    try {
        if (!DecompressBuffer(algorithm, packed + 4, size - 4, expected, plain))
            return nullptr;
    } catch (...) {
        return nullptr;
    }
    if (plain.size() != static_cast<size_t>(expected))
        return nullptr;
    plainSize = expected;
    // The vector frees its own storage on return, so the result moves to an engine block that the
    // caller can release through MemoryManager.
    return CopyToNewBlock(plain.data(), expected);
}

// Both parameters are references, so the caller's own variables are cleared and a later false
// return shows nullptr and 0.
void Release(void*& buffer, int32_t& size)
{
    MemoryManager.FreeAndNillMem(buffer);
    size = 0;
}

}  // namespace

void CompressAndEncryptBuffer(const TRUVCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                              uint8_t compressionMode, int32_t& outSize, void*& outBuffer, int32_t inSize,
                              void* inBuffer)
{
    const bool compress = compressionAlgorithm != 0;
    const bool encrypt = IsEncrypted(cryptoInfo);
    if ((!compress && !encrypt) || inSize <= 0 || inBuffer == nullptr) {
        outBuffer = inBuffer;
        outSize = inSize;
        return;
    }
    if (compress) {
        std::vector<uint8_t> packed;
        // Leaves before either output is assigned, which is how the caller can recognise this
        // case.
        if (!CompressBuffer(compressionAlgorithm, compressionMode, inBuffer, inSize, packed) || packed.empty())
            return;
        const auto packedSize = static_cast<int32_t>(packed.size());
        const int32_t header = encrypt ? 8 : 4;
        auto* out = static_cast<uint8_t*>(MemoryManager.GetMem(packedSize + header));
        // The size word sits directly before the data: at offset 0 with a 4-byte header, at offset
        // 4 when the CRC word comes first.
        StoreInt32LE(out + header - 4, inSize);
        std::memcpy(out + header, packed.data(), packed.size());
        if (encrypt) {
            // Must run before EncryptBuffer, which overwrites these bytes in place. If 5000 bytes
            // compress to 1200, the CRC covers 1204 and outSize is 1208.
            StoreUInt32LE(out, Crc(out + 4, packedSize + 4));
            EncryptBuffer(cryptoInfo, out + 4, packedSize + 4);
        }
        outBuffer = out;
        outSize = packedSize + header;
        return;
    }
    auto* out = static_cast<uint8_t*>(MemoryManager.GetMem(inSize + 4));
    StoreUInt32LE(out, Crc(inBuffer, inSize));
    std::memcpy(out + 4, inBuffer, static_cast<size_t>(inSize));
    EncryptBuffer(cryptoInfo, out + 4, inSize);
    outBuffer = out;
    outSize = inSize + 4;
}

bool DecryptAndDecompressBuffer(const TRUVCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm, uint8_t,
                                int32_t& size, void*& buffer)
{
    if (size <= 0 || buffer == nullptr) {
        buffer = nullptr;
        size = 0;
        return true;
    }
    const bool compressed = compressionAlgorithm != 0;
    const bool encrypted = IsEncrypted(cryptoInfo);
    if (!compressed && !encrypted)
        return true;

    if (compressed && encrypted) {
        // The least possible message is 4 bytes of CRC, 4 of size and 1 of data.
        if (size < 9)
            return false;
        // Kept because Release sets size to 0 while the length is still needed below.
        const int32_t packedSize = size;
        uint8_t* plain = DecipheredCopy(cryptoInfo, static_cast<uint8_t*>(buffer), packedSize);
        // Comes before the null check so that failure and success both give up the packed block.
        Release(buffer, size);
        if (plain == nullptr)
            return false;
        int32_t plainSize = 0;
        // Without its CRC word the copy has the compressed-only layout, so the same helper reads
        // it.
        uint8_t* data = Decompressed(compressionAlgorithm, plain, packedSize - 4, plainSize);
        MemoryManager.FreeAndNillMem(plain);
        if (data == nullptr)
            return false;
        buffer = data;
        size = plainSize;
        return true;
    }

    if (compressed) {
        if (size < 5)
            return false;
        int32_t plainSize = 0;
        uint8_t* data = Decompressed(compressionAlgorithm, static_cast<uint8_t*>(buffer), size, plainSize);
        // Has to follow Decompressed, which reads from this block.
        Release(buffer, size);
        if (data == nullptr)
            return false;
        buffer = data;
        size = plainSize;
        return true;
    }

    if (size <= 4)
        return false;
    uint8_t* plain = DecipheredCopy(cryptoInfo, static_cast<uint8_t*>(buffer), size);
    if (plain == nullptr)
        return false;
    // Taken before Release zeroes size; a 68-byte message gives 64.
    const int32_t plainSize = size - 4;
    Release(buffer, size);
    buffer = plain;
    size = plainSize;
    return true;
}

}  // namespace ruv
