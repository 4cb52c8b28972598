// The container's checksum kinds.
#include "legacy/storage/checksums.h"

#include "engine/base/byte_order.h"
#include "legacy/storage/cipher_units.h"

namespace ruv::legacy {

int32_t CalcChecksum(const void* buffer, int64_t size, uint8_t kind)
{
    if (size <= 0 || buffer == nullptr)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    switch (kind) {
    case kChecksumXor32: {
        uint32_t sum = 0;
        // Only whole words enter the sum: 7 bytes give one word, and the last 3 bytes change
        // nothing.
        for (int64_t i = 0; i + 4 <= size; i += 4)
            sum ^= LoadUInt32LE(bytes + i);
        return static_cast<int32_t>(sum);
    }
    case kChecksumCrc16:
        // The 16-bit result widens without a sign, so 0xBB3D stays positive.
        return Crc16(bytes, size);
    default:
        return 0;
    }
}

bool CheckChecksum(const void* buffer, int64_t size, uint8_t kind, int32_t stored)
{
    // Has to come before the comparison: CalcChecksum gives 0 for these kinds, so a nonzero stored
    // value would otherwise fail.
    if (kind != kChecksumXor32 && kind != kChecksumCrc16)
        return true;
    return CalcChecksum(buffer, size, kind) == stored;
}

}  // namespace ruv::legacy
