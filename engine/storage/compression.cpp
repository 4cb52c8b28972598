// Compression front over zlib and bzip2. Both coders are driven through their
// one-shot buffer calls: every caller hands in a whole block or value and knows
// the uncompressed size, so decompression writes into a buffer of exactly that
// size and treats any data that would run past it as damage. That keeps a
// corrupt stored block from making the engine allocate without bound.
#include "engine/storage/compression.h"

#include "crypto/engine/byte_routines.h"
#include "engine/base/errors.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <new>

namespace ruv {

namespace {

const std::array<const char*, 4> kAlgorithmNames = {"NONE", "ZLIB", "BZIP", "PPM"};

[[noreturn]] void RaiseUnsupported(uint8_t algorithm)
{
    throw ERUVException::Fmt(kErrorUnsupportedCompression,
                             "Unsupported compression algorithm: %s (%d)",
                             CompressionAlgorithmToName(algorithm).c_str(), static_cast<int>(algorithm));
}

bool ZlibCompress(uint8_t level, const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out)
{
    if (level > 9)
        return false;
    uLongf outLength = compressBound(static_cast<uLong>(inSize));
    out.resize(outLength);
    if (compress2(out.data(), &outLength, in, static_cast<uLong>(inSize), level) != Z_OK)
        return false;
    out.resize(outLength);
    return true;
}

bool BzipCompress(uint8_t blockSize100k, const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out)
{
    if (blockSize100k < 1 || blockSize100k > 9)
        return false;
    // bzip2's documented worst case: 1% above the input plus 600 bytes.
    const uint64_t bound = static_cast<uint64_t>(inSize) + static_cast<uint64_t>(inSize) / 100 + 600;
    if (bound > std::numeric_limits<unsigned int>::max())
        return false;
    unsigned int outLength = static_cast<unsigned int>(bound);
    out.resize(outLength);
    const int result = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &outLength,
                                                const_cast<char*>(reinterpret_cast<const char*>(in)),
                                                static_cast<unsigned int>(inSize), blockSize100k, 0, 0);
    if (result != BZ_OK)
        return false;
    out.resize(outLength);
    return true;
}

// Both decoders stop with an error when the output buffer is full before the
// end of the compressed stream, so the buffer size is the cap.
bool ZlibDecompress(const uint8_t* in, int32_t inSize, int32_t expectedSize, std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(expectedSize));
    uLongf outLength = static_cast<uLongf>(expectedSize);
    uLong inLength = static_cast<uLong>(inSize);
    if (uncompress2(out.data(), &outLength, in, &inLength) != Z_OK)
        return false;
    out.resize(outLength);
    return true;
}

bool BzipDecompress(const uint8_t* in, int32_t inSize, int32_t expectedSize, std::vector<uint8_t>& out)
{
    out.resize(static_cast<size_t>(expectedSize));
    unsigned int outLength = static_cast<unsigned int>(expectedSize);
    const int result = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &outLength,
                                                  const_cast<char*>(reinterpret_cast<const char*>(in)),
                                                  static_cast<unsigned int>(inSize), 0, 0);
    if (result != BZ_OK)
        return false;
    out.resize(outLength);
    return true;
}

// Runs one coder call into out. A failure, an empty result or running out of
// memory leaves out empty with its memory given back.
template <typename Coder>
bool RunCoder(std::vector<uint8_t>& out, Coder coder)
{
    bool ok = false;
    try {
        ok = coder();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || out.empty()) {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

}  // namespace

bool CompressBuffer(uint8_t algorithm, uint8_t mode, const void* inBuffer, int32_t inSize,
                    std::vector<uint8_t>& outBuffer)
{
    outBuffer.clear();
    if (inBuffer == nullptr || inSize <= 0)
        return false;
    if (algorithm == kCompressionPPM)
        RaiseUnsupported(algorithm);
    const auto* in = static_cast<const uint8_t*>(inBuffer);
    return RunCoder(outBuffer, [&] {
        switch (algorithm) {
        case kCompressionZlib: return ZlibCompress(mode, in, inSize, outBuffer);
        case kCompressionBzip: return BzipCompress(mode, in, inSize, outBuffer);
        default: return false;
        }
    });
}

bool DecompressBuffer(uint8_t algorithm, const void* inBuffer, int32_t inSize, int32_t expectedSize,
                      std::vector<uint8_t>& outBuffer)
{
    outBuffer.clear();
    if (inBuffer == nullptr || inSize <= 0 || expectedSize <= 0)
        return false;
    if (algorithm == kCompressionPPM)
        RaiseUnsupported(algorithm);
    const auto* in = static_cast<const uint8_t*>(inBuffer);
    return RunCoder(outBuffer, [&] {
        switch (algorithm) {
        case kCompressionZlib: return ZlibDecompress(in, inSize, expectedSize, outBuffer);
        case kCompressionBzip: return BzipDecompress(in, inSize, expectedSize, outBuffer);
        default: return false;
        }
    });
}

std::string CompressionAlgorithmToName(uint8_t algorithm)
{
    return algorithm < kAlgorithmNames.size() ? kAlgorithmNames[algorithm] : "";
}

uint8_t CompressionAlgorithmFromName(const std::string& name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (size_t i = 0; i < kAlgorithmNames.size(); ++i) {
        if (upper == kAlgorithmNames[i])
            return static_cast<uint8_t>(i);
    }
    return kCompressionNone;
}

uint32_t CalcCRC32(uint32_t seed, const void* buffer, int64_t length)
{
    return Crc32Update(seed, buffer, length);
}

}  // namespace ruv
