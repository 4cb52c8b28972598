/*
 * Checks the CRC texts, the in-place cipher and the two checksum kinds against fixed values, then
 * runs the dump program over a file to see the same values printed. The CRC-32 texts are also
 * computed by Python's zlib, so the constants do not rest on the engine's own code. The nine
 * digits "123456789" recur because their CRCs are well-known check values.
 */
#include "legacy/storage/checksums.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/storage/legacy_test_support.h"

#include "crypto/engine/cipher.h"
#include "crypto/engine/text_coding.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ruv::legacy {
namespace {

using testing::RunLegacyDump;
using testing::RunPythonScript;

// Python's zlib.crc32, packed little-endian and Base64-coded.
std::string PythonCrcText(const std::string& bytes)
{
    // The bytes travel as hex because a command-line argument cannot carry a zero byte.
    const ProgramResult result = RunPythonScript(
        "import base64, struct, sys, zlib\n"
        "data = bytes.fromhex(sys.argv[1])\n"
        "print(base64.b64encode(struct.pack('<I', zlib.crc32(data))).decode())\n",
        {[&] {
            std::string hex;
            for (unsigned char c : bytes) {
                static const char digits[] = "0123456789abcdef";
                hex += digits[c >> 4];
                hex += digits[c & 15];
            }
            return hex;
        }()});
    EXPECT_EQ(result.exitCode, 0);
    // Drops the newline that print adds; without one, find gives npos and the whole output is
    // kept.
    return result.output.substr(0, result.output.find('\n'));
}

TEST(Crc32Text, EqualsPythonsCrc32PackedAndBase64Coded)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {{"", "AAAAAA=="}, {"123456789", "Jjn0yw=="}, {"abc", "wkEkNQ=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(Crc32Text(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), c.text) << c.bytes;
        EXPECT_EQ(PythonCrcText(c.bytes), c.text) << c.bytes;
    }
}

TEST(CalcBuffer, RefusesAFormatThatIsNotRegistered)
{
    const char bytes[] = "abc";
    EXPECT_THROW(CalcBuffer(&TCRC32Hash::Class(), bytes, 3, 77), ETextCoding);
    // Format 16 gives the digest bytes in hex, least significant first: the CRC 0x352441C2 of
    // "abc" becomes C2 41 24 35.
    EXPECT_EQ(CalcBuffer(&TCRC32Hash::Class(), bytes, 3, 16), "C2412435");
}

TEST(KeyTextCipher, RoundTripsAnyLengthAndDependsOnTheKeyText)
{
    // The lengths lie below, at and above Rijndael's 16-byte block; 100 is six blocks and 4 bytes
    // over.
    for (int size : {1, 15, 16, 17, 32, 100}) {
        std::string plain(static_cast<size_t>(size), '\0');
        // At i = 73 the value is 512, which is stored as a zero byte, so the longest text also
        // shows that size, not a terminator, sets the end.
        for (int i = 0; i < size; ++i)
            plain[static_cast<size_t>(i)] = static_cast<char>(i * 7 + 1);
        std::string coded = plain;
        EncodeWithKeyText("secret", coded.data(), size);
        EXPECT_NE(coded, plain) << size;
        std::string other = plain;
        // The key texts differ in their last character only. For the one-byte text two keys could
        // give the same byte by chance, so other key texts may fail here without any error in the
        // cipher.
        EncodeWithKeyText("secreu", other.data(), size);
        EXPECT_NE(coded, other) << size;
        DecodeWithKeyText("secret", coded.data(), size);
        EXPECT_EQ(coded, plain) << size;
    }
    char byte = 0;
    EXPECT_THROW(EncodeWithKeyText("", &byte, 1), ECipherException);
}

TEST(CalcChecksum, BothKindsAndTheirEdges)
{
    const std::string digits = "123456789";
    // The three 0xFF bytes after the first word would change the XOR if a partial word were
    // counted.
    const uint8_t seven[7] = {1, 2, 3, 4, 0xFF, 0xFF, 0xFF};
    const uint8_t eight[8] = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
    EXPECT_EQ(CalcChecksum(digits.data(), 9, kChecksumCrc16), 0xBB3D);
    EXPECT_EQ(CalcChecksum(seven, 7, kChecksumXor32), 0x04030201);
    EXPECT_EQ(CalcChecksum(seven, 3, kChecksumXor32), 0);
    // 0x04030201 ^ 0x40302010 = 0x44332211.
    EXPECT_EQ(CalcChecksum(eight, 8, kChecksumXor32), 0x44332211);
    EXPECT_EQ(CalcChecksum(digits.data(), 9, 2), 0);
    EXPECT_EQ(CalcChecksum(digits.data(), 0, kChecksumCrc16), 0);

    EXPECT_TRUE(CheckChecksum(digits.data(), 9, kChecksumCrc16, 0xBB3D));
    EXPECT_FALSE(CheckChecksum(digits.data(), 9, kChecksumCrc16, 0x1BB3D));  // an upper bit never matches
    EXPECT_TRUE(CheckChecksum(seven, 7, kChecksumXor32, 0x04030201));
    EXPECT_FALSE(CheckChecksum(seven, 7, kChecksumXor32, 0x04030200));
    // Kind 9 is unknown, so even an arbitrary stored value passes.
    EXPECT_TRUE(CheckChecksum(digits.data(), 9, 9, 12345));
}

// The program prints hex without leading zeros: 0x34333231 ^ 0x38373635 = 0x0C040404 appears as
// c040404.
TEST(LegacyDump, PrintsTheCrcTextAndTheChecksums)
{
    TestTempDir dir;
    const std::string path = dir.file("digits");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it.
    std::ofstream(path, std::ios::binary) << "123456789";
    EXPECT_EQ(RunLegacyDump({"crctext", path}).output, "Jjn0yw==\n");
    EXPECT_EQ(RunLegacyDump({"checksum", "1", path}).output, "bb3d\n");
    // Kind 0: "1234" ^ "5678" as little-endian words; the ninth byte is left out.
    EXPECT_EQ(RunLegacyDump({"checksum", "0", path}).output, "c040404\n");
    // The program refuses an unknown kind, although CalcChecksum itself would return 0 for it.
    EXPECT_EQ(RunLegacyDump({"checksum", "2", path}).exitCode, 1);
    EXPECT_EQ(RunLegacyDump({"crctext", dir.file("missing")}).exitCode, 1);
}

}  // namespace
}  // namespace ruv::legacy
