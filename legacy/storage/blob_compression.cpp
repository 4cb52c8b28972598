// The older engine's compression framing over the compression front of the
// storage engine (zlib, and its PPMd coder for modes 2 and 3).
#include "legacy/storage/blob_compression.h"

#include "engine/base/byte_order.h"
#include "engine/storage/compression.h"
#include "legacy/storage/legacy_errors.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace ruv::legacy {

namespace {

// Turns a buffer into one of the older engine's framings and back. The two public functions check
// their arguments, choose a path by mode, and turn a failed allocation or an empty result into
// false with out cleared. Zlib work goes to the storage engine's buffer calls, while the PPMd
// modes loop over length-prefixed blocks that are coded independently and appended to out in input
// order.
constexpr TOtPPMdMode kFast{819200, 5, 20};
constexpr TOtPPMdMode kStrong{1638400, 16, 50};

bool IsPPMdMode(uint8_t mode) { return mode == kOtCompressionPPMdFast || mode == kOtCompressionPPMdStrong; }

bool ZlibEmptyStream(std::vector<uint8_t>& out)
{
    // length goes in as the capacity and comes back as the bytes written, hence the second resize.
    uLongf length = compressBound(0);
    out.resize(length);
    const Bytef nothing = 0;
    if (compress2(out.data(), &length, &nothing, 0, 1) != Z_OK)
        return false;
    out.resize(length);
    return true;
}

bool PPMdCompress(const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out, const TOtPPMdMode& mode)
{
    // The output never passes the engine's buffer of InSize + InSize / 20 + 50.
    const size_t limit = static_cast<size_t>(inSize) + static_cast<size_t>(inSize) / 20 + 50;
    std::vector<uint8_t> block;
    // In mode 2, 2,000,000 bytes become blocks of 819,200, 819,200 and 361,600.
    for (int32_t at = 0; at < inSize;) {
        const int32_t take = std::min(mode.blockSize, inSize - at);
        // Leaves room for the prefix and at least one coded byte, and keeps the unsigned
        // subtraction below from wrapping. For 1,000 input bytes the limit is 1,100, so the first
        // block may take 1,096.
        if (out.size() + 4 >= limit)
            return false;
        if (!PPMdEncode(in + at, take, mode.order, mode.memoryMB, limit - out.size() - 4, block) || block.empty())
            return false;
        uint8_t length[4];
        StoreInt32LE(length, static_cast<int32_t>(block.size()));
        out.insert(out.end(), length, length + 4);
        out.insert(out.end(), block.begin(), block.end());
        at += take;
    }
    return !out.empty();
}

bool PPMdDecompress(const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out, int32_t expectedSize)
{
    std::vector<uint8_t> block;
    // 64 bits wide, so adding a prefix and a length near the int32 maximum cannot overflow.
    int64_t at = 0;
    while (at < inSize) {
        if (inSize - at < 4)
            return false;
        const int32_t length = LoadInt32LE(in + at);
        if (length < 0 || length > inSize - at - 4)
            return false;  // the block runs past the input
        const uint8_t* coded = in + at + 4;
        // Advances before the header test, so that the continue below moves on to the next block
        // instead of looping on this one.
        at += 4 + static_cast<int64_t>(length);
        // Blocks under 4 bytes get word 0 and are skipped.
        const uint32_t word = length >= 4 ? LoadUInt32LE(coded) : 0;
        if (word < 0x6000 || word > 0x6FFF)
            continue;  // not a block of this coder: nothing decodes from it
        // Shrinks with each decoded block, so expectedSize bounds the total, not each block.
        const size_t room = static_cast<size_t>(expectedSize) - out.size();
        if (!PPMdDecode(coded, length, room, block))
            return false;
        out.insert(out.end(), block.begin(), block.end());
    }
    return !out.empty();
}

}  // namespace

// Every mode but 3 gets kFast, so callers must filter modes first.
const TOtPPMdMode& OtPPMdMode(uint8_t mode) { return mode == kOtCompressionPPMdStrong ? kStrong : kFast; }

bool otCompressBuffer(const uint8_t* inBuffer, int32_t inSize, std::vector<uint8_t>& out, uint8_t mode)
{
    // Clearing comes first, so inBuffer must not point into out.
    out.clear();
    if (inBuffer == nullptr)
        throw ELegacyError("otCompressBuffer - inBuf = nil");
    if (inSize < 0 || mode > kOtCompressionPPMdStrong)
        return false;
    bool ok = false;
    try {
        switch (mode) {
        case kOtCompressionNone:
            out.assign(inBuffer, inBuffer + inSize);
            ok = true;
            break;
        case kOtCompressionZlib:
            ok = inSize == 0 ? ZlibEmptyStream(out) : CompressBuffer(kCompressionZlib, 1, inBuffer, inSize, out);
            break;
        default: ok = PPMdCompress(inBuffer, inSize, out, OtPPMdMode(mode)); break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Also drops blocks appended before a later one failed.
    if (!ok || out.empty()) {
        out.clear();
        return false;
    }
    return true;
}

bool otDecompressBuffer(const uint8_t* inBuffer, int32_t inSize, std::vector<uint8_t>& out, uint8_t mode,
                        int32_t expectedSize)
{
    out.clear();
    // Unlike compression, a null input returns false here and does not throw.
    if (expectedSize <= 0 || inBuffer == nullptr || inSize < 0)
        return false;
    if (mode != kOtCompressionZlib && !IsPPMdMode(mode))
        return false;
    bool ok = false;
    try {
        ok = mode == kOtCompressionZlib ? DecompressBuffer(kCompressionZlib, inBuffer, inSize, expectedSize, out)
                                        : PPMdDecompress(inBuffer, inSize, out, expectedSize);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || out.empty()) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace ruv::legacy
