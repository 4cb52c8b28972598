// Feeding and finishing of the hashes that compress fixed-size blocks (the
// MD4 family and the Square hash): input collects in a block buffer, whole
// blocks are compressed straight from the input, and the finish appends $80,
// zeros and the message length in bits in the last 8 bytes of a block.
// Internal to the hash classes of crypto/engine.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ruv {

// Adds size bytes at data to a message of count bytes so far, whose partial
// block waits in buffer; compress(block) is called for every full block.
// A compress that is also callable as compress(blocks, count) gets the whole
// blocks of the input as one run. A null data or size <= 0 does nothing.
template <size_t BlockSize, typename Compress>
void FeedBlocks(uint8_t (&buffer)[BlockSize], uint64_t& count, const void* data, int64_t size, Compress compress)
{
    if (data == nullptr || size <= 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    const size_t filled = static_cast<size_t>(count % BlockSize);
    count += static_cast<uint64_t>(size);
    size_t left = static_cast<size_t>(size);
    if (filled > 0) {
        const size_t take = std::min(left, BlockSize - filled);
        std::memcpy(buffer + filled, in, take);
        in += take;
        left -= take;
        if (filled + take < BlockSize)
            return;
        compress(buffer);
    }
    if constexpr (std::is_invocable_v<Compress, const uint8_t*, size_t>) {
        const size_t whole = left / BlockSize;
        if (whole > 0)
            compress(in, whole);
        in += whole * BlockSize;
        left -= whole * BlockSize;
    } else {
        for (; left >= BlockSize; left -= BlockSize, in += BlockSize)
            compress(in);
    }
    std::memcpy(buffer, in, left);
}

// Pads the waiting bytes with $80 and zeros, using one more block when fewer
// than 8 bytes would remain, stores count * 8 as a 64-bit number (big- or
// little-endian) in the last 8 bytes, compresses, and wipes the buffer.
template <size_t BlockSize, typename Compress>
void FinishBlocks(uint8_t (&buffer)[BlockSize], uint64_t count, bool bigEndianLength, Compress compress)
{
    const size_t filled = static_cast<size_t>(count % BlockSize);
    buffer[filled] = 0x80;
    std::memset(buffer + filled + 1, 0, BlockSize - filled - 1);
    if (filled + 1 > BlockSize - 8) {
        compress(buffer);
        std::memset(buffer, 0, BlockSize);
    }
    const uint64_t bits = count * 8;
    for (size_t i = 0; i < 8; ++i)
        buffer[bigEndianLength ? BlockSize - 1 - i : BlockSize - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    compress(buffer);
    SecureZero(buffer, BlockSize);
}

}  // namespace ruv
