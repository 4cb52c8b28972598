// Compression front over zlib, bzip2 and the PPMd coder (ppmd_coder.h). Every caller hands in a whole block
// or value and knows the uncompressed size: compression goes through the
// coders' one-shot calls, decompression through their stream calls with an
// output that grows only as bytes decode, capped at that size (data that
// would run past it is damage). That keeps a corrupt stored block from
// making the engine allocate more than a small step beyond what it decodes.
#include "engine/storage/compression.h"

#include "crypto/engine/byte_routines.h"
#include "engine/storage/ppmd_coder.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace ruv {

namespace {

const std::array<const char*, 4> kAlgorithmNames = {"NONE", "ZLIB", "BZIP", "PPM"};

constexpr std::array<TPPMdParameters, 9> kPPMdModes = {
    {{2, 2}, {3, 3}, {4, 7}, {5, 16}, {7, 30}, {8, 30}, {10, 45}, {13, 100}, {16, 100}}};

bool PPMdCompress(uint8_t mode, const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out)
{
    const TPPMdParameters parameters = PPMdParametersOfMode(mode);
    if (parameters.order == 0)
        return false;
    const size_t bound = static_cast<size_t>(inSize) + static_cast<size_t>(inSize) / 20 + 50;
    return PPMdEncode(in, inSize, parameters.order, parameters.memoryMB, bound, out);
}

// Deflate coders kept per thread, one per level, reset for each value
// instead of set up and torn down: setting one up allocates and clears
// about 256 KB of window and hash tables, far more work than packing a
// short column value. A reset coder writes the same bytes as a new one
// (zlib's compress2 at that level), so stored streams are unchanged; so
// does one of a smaller hash table where it may stand in (below).
class TDeflaters {
public:
    TDeflaters() = default;
    TDeflaters(const TDeflaters&) = delete;
    TDeflaters& operator=(const TDeflaters&) = delete;
    ~TDeflaters()
    {
        for (std::array<Coder, 10>* set : {&coders_, &small_})
            for (Coder& coder : *set)
                if (coder.ready)
                    deflateEnd(&coder.stream);
    }

    // The coder of level 0-9, reset; nullptr when zlib cannot make one.
    // memoryLevel is DefaultMemoryLevel or SmallMemoryLevel.
    z_stream* Get(int level, int memoryLevel)
    {
        Coder& coder = (memoryLevel == SmallMemoryLevel ? small_ : coders_)[size_t(level)];
        if (coder.ready)
            return deflateReset(&coder.stream) == Z_OK ? &coder.stream : nullptr;
        coder.ready = deflateInit2(&coder.stream, level, Z_DEFLATED, MAX_WBITS, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
        return coder.ready ? &coder.stream : nullptr;
    }

    // A coder of memory level 5 clears a hash table of 4,096 entries at
    // each reset where the default one clears 32,768 (64 KB), a third of
    // the work of packing a short value. Its symbol buffer holds 2,047
    // symbols (a value of up to SmallValueLimit bytes goes out in one
    // block, as with the default), and a position's hash is a function of
    // the three bytes there in both; so when the two hashes tell the same
    // positions of a value apart (SameHashClasses), every search walks the
    // same chains and the coder writes the same bytes.
    static constexpr int DefaultMemoryLevel = 8;  // deflateInit's
    static constexpr int SmallMemoryLevel = 5;
    static constexpr int32_t SmallValueLimit = 1000;

    // Whether two positions of the value's three-byte strings share a hash
    // of 15 bits (zlib's default memory level) exactly when they share one
    // of 12 bits (SmallMemoryLevel: zlib's hash of memory level m has
    // m + 7 bits and shifts by (m + 9) / 3 a byte).
    bool SameHashClasses(const uint8_t* in, int32_t size)
    {
        if (!marks_)
            marks_ = std::make_unique<HashMarks>();
        HashMarks& marks = *marks_;
        if (++marks.stamp == 0) {
            // Once in four billion values: the marks start again.
            marks.smallStamps.fill(0);
            marks.wideStamps.fill(0);
            marks.stamp = 1;
        }
        const uint32_t stamp = marks.stamp;
        // Whether hash's class met only other's so far in this value.
        const auto pairs = [stamp](uint32_t* stamps, uint16_t* others, uint16_t hash, uint16_t other) {
            if (stamps[hash] == stamp)
                return others[hash] == other;
            stamps[hash] = stamp;
            others[hash] = other;
            return true;
        };
        for (int32_t i = 0; i + 2 < size; ++i) {
            const uint32_t a = in[i], b = in[i + 1], c = in[i + 2];
            const auto wide = uint16_t(((a << 10) ^ (b << 5) ^ c) & 0x7FFF);
            const auto narrow = uint16_t(((a << 8) ^ (b << 4) ^ c) & 0xFFF);
            if (!pairs(marks.smallStamps.data(), marks.smallToWide.data(), narrow, wide) ||
                !pairs(marks.wideStamps.data(), marks.wideToSmall.data(), wide, narrow))
                return false;
        }
        return true;
    }

private:
    struct Coder {
        z_stream stream{};
        bool ready = false;
    };
    std::array<Coder, 10> coders_;
    std::array<Coder, 10> small_;
    // Per hash of either width, the value that last marked it (stamp) and
    // the other width's hash it had then.
    struct HashMarks {
        uint32_t stamp = 0;
        std::array<uint32_t, 4096> smallStamps{};
        std::array<uint16_t, 4096> smallToWide{};
        std::array<uint32_t, 32768> wideStamps{};
        std::array<uint16_t, 32768> wideToSmall{};
    };
    std::unique_ptr<HashMarks> marks_;
};

// The last two short values each level packed and what they became: rows
// often carry the same small value (an appointment's empty recurrence
// record, a default setting), now and then another (a repeating one's), and
// the coder's output depends on the value and the level alone, so an equal
// value takes the bytes it gave before.
class TLastPacked {
public:
    static constexpr int32_t MaxSize = 512;
    bool Find(uint8_t level, const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out)
    {
        Pair& pair = entries_[size_t(level)];
        for (size_t i = 0; i < pair.size(); ++i) {
            const Entry& entry = pair[i];
            if (entry.packed.empty() || entry.value.size() != size_t(inSize) ||
                std::memcmp(entry.value.data(), in, size_t(inSize)) != 0)
                continue;
            out.assign(entry.packed.begin(), entry.packed.end());
            if (i != 0)
                std::swap(pair[0], pair[1]);  // the one met last goes first
            return true;
        }
        return false;
    }
    // The value takes the place of the one met longest ago.
    void Keep(uint8_t level, const uint8_t* in, int32_t inSize, const std::vector<uint8_t>& out)
    {
        Pair& pair = entries_[size_t(level)];
        std::swap(pair[0], pair[1]);
        pair[0].value.assign(in, in + inSize);
        pair[0].packed.assign(out.begin(), out.end());
    }

private:
    struct Entry {
        std::vector<uint8_t> value;
        std::vector<uint8_t> packed;
    };
    using Pair = std::array<Entry, 2>;
    std::array<Pair, 10> entries_;
};

bool ZlibCompress(uint8_t level, const uint8_t* in, int32_t inSize, std::vector<uint8_t>& out)
{
    if (level > 9)
        return false;
    thread_local TLastPacked last;
    const bool shortValue = inSize <= TLastPacked::MaxSize;
    if (shortValue && last.Find(level, in, inSize, out))
        return true;
    thread_local TDeflaters deflaters;
    const bool small = inSize <= TDeflaters::SmallValueLimit && deflaters.SameHashClasses(in, inSize);
    z_stream* stream = deflaters.Get(level, small ? TDeflaters::SmallMemoryLevel : TDeflaters::DefaultMemoryLevel);
    if (stream == nullptr)
        return false;
    // Should the bound ever fall short, a full output grows and the coder
    // goes on.
    out.resize(deflateBound(stream, static_cast<uLong>(inSize)));
    stream->next_in = const_cast<Bytef*>(in);
    stream->avail_in = static_cast<uInt>(inSize);
    size_t produced = 0;
    for (;;) {
        stream->next_out = out.data() + produced;
        stream->avail_out = static_cast<uInt>(out.size() - produced);
        const int result = deflate(stream, Z_FINISH);
        produced = out.size() - stream->avail_out;
        if (result == Z_STREAM_END)
            break;
        if ((result != Z_OK && result != Z_BUF_ERROR) || stream->avail_out != 0)
            return false;
        out.resize(out.size() + out.size() / 8 + 64);
    }
    out.resize(produced);
    if (shortValue)
        last.Keep(level, in, inSize, out);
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

// Output grows only as the coder produces it: a stored size field cannot make
// us reserve more than a chunk ahead of the bytes actually decoded, whatever
// it claims. expectedSize stays the cap; data that would run past it is
// damage.
constexpr size_t kDecodeChunk = 64 * 1024;

size_t NextOutputSize(size_t current, int32_t expectedSize)
{
    const size_t grown = std::max(kDecodeChunk, current * 2);
    return std::min(grown, static_cast<size_t>(expectedSize));
}

bool ZlibDecompress(const uint8_t* in, int32_t inSize, int32_t expectedSize, std::vector<uint8_t>& out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inSize);
    size_t produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        if (produced == out.size()) {
            if (out.size() == static_cast<size_t>(expectedSize))
                break;  // full before the stream's end: too long
            out.resize(NextOutputSize(out.size(), expectedSize));
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (result == Z_BUF_ERROR && stream.avail_out > 0)
            break;  // input ended before the stream did
        if (result == Z_BUF_ERROR)
            result = Z_OK;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return false;
    out.resize(produced);
    return true;
}

bool BzipDecompress(const uint8_t* in, int32_t inSize, int32_t expectedSize, std::vector<uint8_t>& out)
{
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return false;
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    stream.avail_in = static_cast<unsigned int>(inSize);
    size_t produced = 0;
    int result = BZ_OK;
    while (result == BZ_OK) {
        if (produced == out.size()) {
            if (out.size() == static_cast<size_t>(expectedSize))
                break;
            out.resize(NextOutputSize(out.size(), expectedSize));
        }
        stream.next_out = reinterpret_cast<char*>(out.data() + produced);
        stream.avail_out = static_cast<unsigned int>(out.size() - produced);
        const unsigned int inBefore = stream.avail_in;
        result = BZ2_bzDecompress(&stream);
        const size_t before = produced;
        produced = out.size() - stream.avail_out;
        if (result == BZ_OK && stream.avail_in == 0 && inBefore == 0 && produced == before)
            break;  // input ended before the stream did
    }
    BZ2_bzDecompressEnd(&stream);
    if (result != BZ_STREAM_END)
        return false;
    out.resize(produced);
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
    const auto* in = static_cast<const uint8_t*>(inBuffer);
    return RunCoder(outBuffer, [&] {
        switch (algorithm) {
        case kCompressionZlib: return ZlibCompress(mode, in, inSize, outBuffer);
        case kCompressionBzip: return BzipCompress(mode, in, inSize, outBuffer);
        case kCompressionPPM: return PPMdCompress(mode, in, inSize, outBuffer);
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
    const auto* in = static_cast<const uint8_t*>(inBuffer);
    return RunCoder(outBuffer, [&] {
        switch (algorithm) {
        case kCompressionZlib: return ZlibDecompress(in, inSize, expectedSize, outBuffer);
        case kCompressionBzip: return BzipDecompress(in, inSize, expectedSize, outBuffer);
        case kCompressionPPM: return PPMdDecode(in, inSize, static_cast<size_t>(expectedSize), outBuffer);
        default: return false;
        }
    });
}

TPPMdParameters PPMdParametersOfMode(uint8_t mode)
{
    return mode >= 1 && mode <= kPPMdModes.size() ? kPPMdModes[mode - 1] : TPPMdParameters{0, 0};
}

bool PPMdEncode(const void* inBuffer, int32_t inSize, uint8_t order, uint16_t memoryMB, size_t outLimit,
                std::vector<uint8_t>& outBuffer)
{
    outBuffer.clear();
    if (inBuffer == nullptr || inSize <= 0)
        return false;
    try {
        return ppmd::Encode(static_cast<const uint8_t*>(inBuffer), static_cast<size_t>(inSize), order, memoryMB,
                            outLimit, outBuffer);
    } catch (const std::bad_alloc&) {
        outBuffer.clear();
        return false;
    }
}

bool PPMdDecode(const void* inBuffer, int32_t inSize, size_t outLimit, std::vector<uint8_t>& outBuffer)
{
    outBuffer.clear();
    if (inBuffer == nullptr || inSize <= 0)
        return false;
    try {
        return ppmd::Decode(static_cast<const uint8_t*>(inBuffer), static_cast<size_t>(inSize), outLimit, outBuffer);
    } catch (const std::bad_alloc&) {
        outBuffer.clear();
        return false;
    }
}

uint32_t PPMdParameterWord(uint8_t order, uint16_t memoryMB) { return ppmd::ParameterWord(order, memoryMB); }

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
