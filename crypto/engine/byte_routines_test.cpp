// CRCs against their published check values, the seed mixer against the LCG
// it is defined by, and the small text routines.
#include "crypto/engine/byte_routines.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace ruv {
namespace {

TEST(ByteRoutines, CrcCheckValues)
{
    const char digits[] = "123456789";
    // The usual CRC-32 starts from all ones and inverts the result; both steps are done here
    // because the routine does neither.
    EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, digits, 9), 0xCBF43926u);
    EXPECT_EQ(Crc16Update(0, digits, 9), 0xBB3D);
    // A null buffer, a zero size and a negative size must hand the seed back unchanged.
    EXPECT_EQ(Crc32Update(0x1234, nullptr, 9), 0x1234u);
    EXPECT_EQ(Crc32Update(0x1234, digits, 0), 0x1234u);
    EXPECT_EQ(Crc16Update(0x77, digits, -3), 0x77);
}

TEST(ByteRoutines, Crc32AgreesWithZlibInPieces)
{
    std::string data(5000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + 7);
    uint32_t ours = 0xFFFFFFFFu;
    // Pieces grow by one byte: 1 to 99 cover 4950 bytes, and the piece of 100 is cut to the last
    // 50. Carrying the register from call to call must give the same CRC as one run.
    for (size_t pos = 0, step = 1; pos < data.size(); pos += step, ++step)
        ours = Crc32Update(ours, data.data() + pos, static_cast<int64_t>(std::min(step, data.size() - pos)));
    const uLong theirs = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    EXPECT_EQ(~ours, theirs);
    // Long runs from every alignment, eight bytes at a time and the rest.
    for (size_t start = 0; start < 9; ++start) {
        // The lengths run from 4997 down to 4989, so the bytes left after the eight-byte steps
        // take all values from 0 to 7; start 0 leaves 5 and start 5 leaves none.
        const size_t length = data.size() - start - 3;
        const uint32_t whole = ~Crc32Update(0xFFFFFFFFu, data.data() + start, static_cast<int64_t>(length));
        EXPECT_EQ(whole, crc32(0, reinterpret_cast<const Bytef*>(data.data() + start), static_cast<uInt>(length)))
            << start;
    }
}

TEST(ByteRoutines, MixSeedOnZerosIsTheLcgOutput)
{
    uint8_t bytes[8] = {};
    const int32_t last = MixSeedIntoBuffer(42, bytes, 8);
    // The generator is stepped separately here, so both the bytes and the returned state are
    // compared with an independent run.
    uint32_t x = 42;
    for (uint8_t b : bytes) {
        x = x * 134775813u + 1u;
        EXPECT_EQ(b, x >> 24);
    }
    EXPECT_EQ(static_cast<uint32_t>(last), x);
    uint8_t data[1] = {0xFF};
    MixSeedIntoBuffer(0x0F, data, 1);  // consumes the byte: (0x0F ^ 0xFF) steps the seed
    EXPECT_EQ(data[0], static_cast<uint8_t>(((0x0Fu) * 134775813u + 1u) >> 24));
}

TEST(ByteRoutines, WrapAndStripLines)
{
    EXPECT_EQ(WrapLines("abcdef", 0), "abcdef");
    // A text of exactly one width gets no line break, while two full pieces below get one after
    // the last piece as well.
    EXPECT_EQ(WrapLines("abc", 3), "abc");
    EXPECT_EQ(WrapLines("abcdefg", 3), "abc\r\ndef\r\ng");
    EXPECT_EQ(WrapLines("abcdef", 3), "abc\r\ndef\r\n");
    EXPECT_EQ(StripLineBreaks("a\r\nb\nc\r"), "abc");
}

TEST(ByteRoutines, XorAndWords)
{
    uint8_t a[3] = {1, 2, 3}, b[3] = {3, 3, 3};
    // The destination is also the first operand, which checks the in-place use: 1 ^ 3 = 2 and 3 ^
    // 3 = 0.
    XorInto(a, b, 3, a);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(RotateLeft32(0x80000001u, 1), 3u);
    EXPECT_EQ(RotateRight32(3u, 1), 0x80000001u);
    uint32_t words[2] = {0x11223344u, 0xAABBCCDDu};
    SwapBytes32(words, 2);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0xDDCCBBAAu);
    EXPECT_NE(ClockSeed(), ClockSeed() + 1);
}

}  // namespace
}  // namespace ruv
