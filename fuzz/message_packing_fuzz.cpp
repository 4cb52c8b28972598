// libFuzzer target: a network message as it arrives, unpacked with the
// connection's compression and cipher settings, and the same bytes packed and
// unpacked again. Input: byte 0 picks the compression algorithm and mode,
// byte 1 the cipher (0 none), byte 2 the cipher mode and key; the rest is the
// message. A refusal (false, or an engine error for a coder this build lacks)
// is fine; a crash, a leak, an allocation past the stated limit or a round
// trip that does not give back its message is a fault.
#include "crypto/engine/crypto_front.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/core/message_packing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

ruv::TRUVCryptoInfo Cipher(uint8_t algorithm, uint8_t setting)
{
    ruv::TRUVCryptoInfo info;
    info.CryptoAlgorithm = static_cast<uint8_t>(algorithm % (ruv::kLastCryptoAlgorithm + 1));
    info.CryptoMode = static_cast<uint8_t>(setting % (ruv::kLastCryptoMode + 1));
    info.KeySize = 32;
    for (size_t i = 0; i < info.KeySize; ++i)
        info.Key[i] = static_cast<uint8_t>(setting + i * 29);
    return info;
}

void* Block(const uint8_t* data, size_t size)
{
    void* block = ruv::MemoryManager.GetMem(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(block, data, size);
    return block;
}

// Unpacking of bytes from a peer: true or false, nothing read past them.
void Unpack(const ruv::TRUVCryptoInfo& info, uint8_t compression, uint8_t mode, const uint8_t* data,
            size_t size)
{
    void* buffer = size > 0 ? Block(data, size) : nullptr;
    int32_t length = static_cast<int32_t>(size);
    try {
        ruv::DecryptAndDecompressBuffer(info, compression, mode, length, buffer);
    } catch (const ruv::ERUVException&) {
    }
    if (buffer != nullptr)
        ruv::MemoryManager.FreeAndNillMem(buffer);
}

// What is packed unpacks to the same bytes.
void RoundTrip(const ruv::TRUVCryptoInfo& info, uint8_t compression, uint8_t mode, const uint8_t* data,
               size_t size)
{
    if (size == 0)
        return;
    void* message = Block(data, size);
    void* packed = nullptr;
    int32_t packedSize = 0;
    try {
        ruv::CompressAndEncryptBuffer(info, compression, mode, packedSize, packed,
                                      static_cast<int32_t>(size), message);
    } catch (const ruv::ERUVException&) {
        packed = nullptr;
    }
    if (packed != nullptr && packed != message) {
        int32_t length = packedSize;
        bool unpacked = false;
        try {
            unpacked = ruv::DecryptAndDecompressBuffer(info, compression, mode, length, packed);
        } catch (const ruv::ERUVException&) {
        }
        if (!unpacked || length != static_cast<int32_t>(size) || std::memcmp(packed, data, size) != 0)
            std::abort();
        if (packed != nullptr)
            ruv::MemoryManager.FreeAndNillMem(packed);
    }
    ruv::MemoryManager.FreeAndNillMem(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1024 * 1024)
        return 0;
    const uint8_t compression = static_cast<uint8_t>(data[0] % 4);
    const uint8_t mode = static_cast<uint8_t>(1 + (data[0] >> 2) % 9);
    const ruv::TRUVCryptoInfo info = Cipher(data[1], data[2]);
    Unpack(info, compression, mode, data + 3, size - 3);
    RoundTrip(info, compression, mode, data + 3, size - 3);
    return 0;
}
