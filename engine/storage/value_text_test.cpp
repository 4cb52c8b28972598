// Hexadecimal and Base64 texts of buffers, checked against Python's binascii
// and base64 on the same bytes.
#include "engine/storage/value_text.h"

#include "engine/base/memory.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace ruv {
namespace {

using testsupport::PythonRun;

// Checks hexadecimal in both directions and Base64 decoding against Python's output for the same
// 300 bytes, then the edge cases of empty and malformed text. Python receives the bytes as a
// literal and prints one line per coding, which the test splits apart.
TEST(ValueText, HexAndBase64AgreeWithPython)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(9);
    std::vector<uint8_t> bytes(300);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    std::string literal = "bytes([";
    for (uint8_t b : bytes)
        literal += std::to_string(b) + ",";
    literal += "])";
    const std::string expected =
        PythonRun("import base64, binascii\nb = " + literal +
               "\nprint(binascii.hexlify(b).decode().upper())\nprint(base64.b64encode(b).decode())\n");
    // The first line break ends the hexadecimal line; what follows is Base64.
    const size_t newline = expected.find('\n');
    ASSERT_NE(newline, std::string::npos);
    const std::string hex = expected.substr(0, newline);
    std::string base64 = expected.substr(newline + 1);
    // Drops the line break added by print, so the decoder gets the bare coding.
    base64.erase(base64.find_last_not_of('\n') + 1);

    EXPECT_EQ(BufferToHex(bytes.data(), static_cast<int32_t>(bytes.size())), hex);
    void* decoded = HexToNewBuffer(hex);
    ASSERT_NE(decoded, nullptr);
    // The block size must be exactly 300, because callers learn the decoded length from it.
    EXPECT_EQ(MemoryManager.GetMemSize(decoded), 300);
    EXPECT_EQ(std::memcmp(decoded, bytes.data(), bytes.size()), 0);
    MemoryManager.FreeAndNillMem(decoded);

    decoded = Base64ToNewBuffer(base64);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(MemoryManager.GetMemSize(decoded), 300);
    EXPECT_EQ(std::memcmp(decoded, bytes.data(), bytes.size()), 0);
    MemoryManager.FreeAndNillMem(decoded);
}

TEST(ValueText, EmptyTextGivesNoBlock)
{
    EXPECT_EQ(HexToNewBuffer(""), nullptr);
    EXPECT_EQ(Base64ToNewBuffer(""), nullptr);
    EXPECT_EQ(BufferToHex(nullptr, 0), "");
}

TEST(ValueText, NonHexCharactersRaise)
{
    // Z is not a hexadecimal digit, so decoding must throw and not return nullptr as empty text
    // does.
    EXPECT_ANY_THROW(HexToNewBuffer("ZZ"));
}

}  // namespace
}  // namespace ruv
