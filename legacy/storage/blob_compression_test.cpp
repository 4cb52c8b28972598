// The older engine's BLOB compression framing: the documented cases as a table,
// mode 1 against Python's zlib, the PPMd modes' block framing, and the
// bounds on damaged input.
#include "legacy/storage/blob_compression.h"

#include "engine/base/byte_order.h"
#include "engine/storage/compression.h"
#include "legacy/storage/legacy_test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>((i * 31 + i / 977) % 253);
    return data;
}

TEST(LegacyBlobCompression, ThePartsCases)
{
    std::vector<uint8_t> out;
    const uint8_t none = 0;

    // 0 bytes: modes 2 and 3 make no block and fail; mode 1 is the zlib
    // stream of an empty input.
    EXPECT_FALSE(otCompressBuffer(&none, 0, out, 2));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(otCompressBuffer(&none, 0, out, 3));
    ASSERT_TRUE(otCompressBuffer(&none, 0, out, 1));
    uLongf length = 16;
    Bytef back[16];
    EXPECT_EQ(uncompress(back, &length, out.data(), static_cast<uLong>(out.size())), Z_OK);
    EXPECT_EQ(length, 0u);

    // Expected size 0: false without reading the input (a null input too).
    for (uint8_t mode : {1, 2, 3})
        EXPECT_FALSE(otDecompressBuffer(nullptr, 100, out, mode, 0)) << int(mode);

    // Modes above 3 and decompression in mode 0 give false and nothing.
    const std::vector<uint8_t> data = Pattern(3000);
    for (uint8_t mode : {4, 9, 255}) {
        EXPECT_FALSE(otCompressBuffer(data.data(), 3000, out, mode));
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(otDecompressBuffer(data.data(), 3000, out, mode, 3000));
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(otDecompressBuffer(data.data(), 3000, out, 0, 3000));
    ASSERT_TRUE(otCompressBuffer(data.data(), 3000, out, 0));
    EXPECT_EQ(out, data);

    // A null input is the one failure that raises.
    EXPECT_EQ(LegacyMessageOf([&] { otCompressBuffer(nullptr, 10, out, 1); }), "otCompressBuffer - inBuf = nil");
}

TEST(LegacyBlobCompression, ModeOneIsOneZlibStreamAtLevelOne)
{
    const std::vector<uint8_t> data = Pattern(20000);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(otCompressBuffer(data.data(), static_cast<int32_t>(data.size()), packed, 1));
    // Python's zlib at level 1 (window 15, memory level 8) gives the same
    // bytes, and inflates ours back to the input.
    const ProgramResult python = RunPythonScript(
        "import sys, zlib\n"
        "data = bytes((i * 31 + i // 977) % 253 for i in range(20000))\n"
        "ours = bytes.fromhex(sys.argv[1])\n"
        "assert zlib.decompress(ours) == data, 'inflate'\n"
        "assert zlib.compress(data, 1) == ours, 'bytes'\n",
        {[&] {
            std::string hex;
            static const char digits[] = "0123456789abcdef";
            for (uint8_t b : packed) {
                hex += digits[b >> 4];
                hex += digits[b & 15];
            }
            return hex;
        }()});
    EXPECT_EQ(python.exitCode, 0) << python.output;

    std::vector<uint8_t> back;
    ASSERT_TRUE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), back, 1, 20000));
    EXPECT_EQ(back, data);
    // Fewer bytes expected than the stream holds: refused, not overrun.
    EXPECT_FALSE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), back, 1, 19999));
    // More expected: the produced size tells the caller.
    ASSERT_TRUE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), back, 1, 30000));
    EXPECT_EQ(back.size(), 20000u);
    // Cut short or damaged.
    EXPECT_FALSE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size() / 2), back, 1, 20000));
    std::vector<uint8_t> damaged = packed;
    damaged[0] ^= 0xFF;
    EXPECT_FALSE(otDecompressBuffer(damaged.data(), static_cast<int32_t>(damaged.size()), back, 1, 20000));
}

TEST(LegacyBlobCompression, BlocksAreBoundedByTheInput)
{
    std::vector<uint8_t> out;
    // A block whose stored length runs past the input.
    std::vector<uint8_t> framed(12);
    StoreInt32LE(framed.data(), 100);
    StoreInt32LE(framed.data() + 4, 0x6134);
    EXPECT_FALSE(otDecompressBuffer(framed.data(), 12, out, 2, 1000));
    // A negative length, and a length word cut short.
    StoreInt32LE(framed.data(), -4);
    EXPECT_FALSE(otDecompressBuffer(framed.data(), 12, out, 2, 1000));
    EXPECT_FALSE(otDecompressBuffer(framed.data(), 3, out, 3, 1000));
    // Blocks whose header word is not the coder's decode to nothing, so the
    // buffer gives no output and fails; no coder is called for them.
    StoreInt32LE(framed.data(), 8);
    StoreInt32LE(framed.data() + 4, 0x7134);
    EXPECT_FALSE(otDecompressBuffer(framed.data(), 12, out, 2, 1000));
    StoreInt32LE(framed.data() + 4, 0x5FFF);
    EXPECT_FALSE(otDecompressBuffer(framed.data(), 12, out, 3, 1000));
}

TEST(LegacyBlobCompression, ParameterWordsOfModesTwoAndThree)
{
    EXPECT_EQ(PPMdParameterWord(OtPPMdMode(2).order, OtPPMdMode(2).memoryMB), 0x6134u);
    EXPECT_EQ(PPMdParameterWord(OtPPMdMode(3).order, OtPPMdMode(3).memoryMB), 0x631Fu);
    EXPECT_EQ(OtPPMdMode(2).blockSize, 819200);
    EXPECT_EQ(OtPPMdMode(3).blockSize, 1638400);
}

// The rows of the PPMd modes: block framing, header bytes and round trips.
struct PPMdRow {
    uint8_t mode;
    int32_t size;
    int32_t blocks;
    uint8_t firstHeaderBytes[4];
};

class LegacyBlobCompressionPPMd : public ::testing::TestWithParam<PPMdRow> {};

TEST_P(LegacyBlobCompressionPPMd, BlocksHeaderWordsAndRoundTrip)
{
    const PPMdRow row = GetParam();
    const std::vector<uint8_t> data = Pattern(static_cast<size_t>(row.size));
    std::vector<uint8_t> packed;
    ASSERT_TRUE(otCompressBuffer(data.data(), row.size, packed, row.mode));
    ASSERT_GE(packed.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 4, packed.begin() + 8),
              std::vector<uint8_t>(row.firstHeaderBytes, row.firstHeaderBytes + 4));
    EXPECT_LE(packed.size(), static_cast<size_t>(row.size) + row.size / 20 + 50);
    // Walk the blocks: each its length, then the coder's stream.
    int32_t blocks = 0;
    for (size_t at = 0; at < packed.size(); ++blocks)
        at += 4 + static_cast<size_t>(LoadInt32LE(packed.data() + at));
    EXPECT_EQ(blocks, row.blocks);
    std::vector<uint8_t> back;
    ASSERT_TRUE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), back, row.mode, row.size));
    EXPECT_EQ(back, data);
    // A mode 3 buffer read with mode 2 still decodes: each block's own
    // header word sets the model.
    const uint8_t other = row.mode == 2 ? 3 : 2;
    ASSERT_TRUE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), back, other, row.size));
    EXPECT_EQ(back, data);
}

// A damaged block gives false or other bytes, never more than expected.
TEST(LegacyBlobCompression, DamagedPPMdBlocksStayWithinTheExpectedSize)
{
    const std::vector<uint8_t> data = Pattern(40000);
    std::vector<uint8_t> packed;
    ASSERT_TRUE(otCompressBuffer(data.data(), 40000, packed, 2));
    std::vector<uint8_t> out;
    // (The last flush bytes may carry nothing the decoder needs: not flipped.)
    for (size_t at : {size_t(9), size_t(12), packed.size() / 2, packed.size() - 6}) {
        std::vector<uint8_t> damaged = packed;
        damaged[at] ^= 0x5A;
        if (otDecompressBuffer(damaged.data(), static_cast<int32_t>(damaged.size()), out, 2, 40000)) {
            EXPECT_NE(out, data) << at;
        }
        EXPECT_LE(out.size(), 40000u);
    }
    // A block that asks for a model no writer uses (256 MiB) is refused.
    std::vector<uint8_t> greedy = packed;
    StoreInt32LE(greedy.data() + 4, 0x6FF4);
    EXPECT_FALSE(otDecompressBuffer(greedy.data(), static_cast<int32_t>(greedy.size()), out, 2, 40000));
    // Expecting one byte less than the block holds: refused.
    EXPECT_FALSE(otDecompressBuffer(packed.data(), static_cast<int32_t>(packed.size()), out, 2, 39999));
}

INSTANTIATE_TEST_SUITE_P(Rows, LegacyBlobCompressionPPMd,
                         ::testing::Values(PPMdRow{2, 819200, 1, {0x34, 0x61, 0, 0}},
                                           PPMdRow{2, 819201, 2, {0x34, 0x61, 0, 0}},
                                           PPMdRow{3, 5000, 1, {0x1F, 0x63, 0, 0}},
                                           PPMdRow{3, 1638401, 2, {0x1F, 0x63, 0, 0}}));

}  // namespace
}  // namespace ruv::legacy
