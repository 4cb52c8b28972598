// The protection chain (counted links, circularity refused) and the stream,
// file and string operations every protection class inherits.
#include "crypto/engine/protection.h"

#include "crypto/engine/hash.h"
#include "crypto/engine/random.h"
#include "crypto/engine/test_helpers.h"
#include "crypto/engine/text_coding.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ruv {
namespace {

using ruv::testing::PatternBytes;
using ruv::testing::ReadFile;
using ruv::testing::TempDir;
using ruv::testing::WriteFile;

// Checks the base class through real generators and one small failing subclass. The chain test
// links plain TProtection objects and tries to close a circle; the key stream tests encode with
// one generator and decode with a newly created one of equal seed text and size, so that nothing
// but these parameters carries over. The last test counts start and finish calls around a
// CodeBuffer that throws.
TEST(Protection, CircularChainIsRefusedAndTheOldLinkStays)
{
    auto a = std::make_shared<TProtection>();
    auto b = std::make_shared<TProtection>(a);
    auto c = std::make_shared<TProtection>();
    a->SetProtection(c);
    // b already leads to a, so a link from a to b would close the circle a, b, a.
    EXPECT_THROW(a->SetProtection(b), EProtection);
    EXPECT_EQ(a->Protection(), c);
    EXPECT_THROW(a->SetProtection(a), EProtection);
    a->SetProtection(c);  // the object already held: nothing happens
    // The two owners are the local variable and the link in a; a repeated set must not add a
    // third.
    EXPECT_EQ(c.use_count(), 2);
    try {
        a->SetProtection(b);
    } catch (const EProtection& e) {
        EXPECT_STREQ(e.what(), "Circular Protection detected, Protection Object is invalid.");
    }
}

TEST(Protection, ChainedKeyStreamsDecodeInReverse)
{
    auto inner = TLFSRRandom::Create("inner", 128, false);
    auto outerEncoder = TRandom::Create("outer", 32, false, inner);
    const std::string plain = PatternBytes(777, 2);
    std::string data = plain;
    outerEncoder->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caEncode);
    EXPECT_NE(data, plain);
    // The inner generator must be rebuilt with the same text and size as well, since its key
    // stream is part of the coded data.
    auto inner2 = TLFSRRandom::Create("inner", 128, false);
    auto outerDecoder = TRandom::Create("outer", 32, false, inner2);
    outerDecoder->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caDecode);
    EXPECT_EQ(data, plain);
}

TEST(Protection, StreamsFilesAndStringsRoundTrip)
{
    const std::string plain = PatternBytes(10000, 4);
    auto key = [] { return TLFSRRandom::Create("key text", 2032, false); };

    // A stream coded in place, from position 100 for 5000 bytes.
    std::stringstream stream(plain, std::ios::in | std::ios::out | std::ios::binary);
    // A string stream keeps separate read and write positions, and CodeStream takes its start from
    // each, so both are set.
    stream.seekg(100);
    stream.seekp(100);
    key()->CodeStream(&stream, nullptr, 5000, caEncode);
    const std::string coded = stream.str();
    EXPECT_EQ(coded.substr(0, 100), plain.substr(0, 100));
    EXPECT_EQ(coded.substr(5100), plain.substr(5100));
    EXPECT_NE(coded.substr(100, 5000), plain.substr(100, 5000));
    stream.seekg(100);
    stream.seekp(100);
    key()->CodeStream(&stream, nullptr, 5000, caDecode);
    EXPECT_EQ(stream.str(), plain);

    TempDir dir;
    const auto source = dir.path() / "source.bin";
    const auto target = dir.path() / "target.bin";
    WriteFile(source, plain);
    key()->CodeFile(source.string(), target.string(), caEncode);
    EXPECT_EQ(ReadFile(source), plain);
    key()->CodeFile(target.string(), " ", caDecode);  // blank destination: in place
    EXPECT_EQ(ReadFile(target), plain);

    const std::string text = key()->CodeString("Hello, world", caEncode, 4196);
    EXPECT_EQ(key()->CodeString(text, caDecode, 4196), "Hello, world");
    EXPECT_EQ(key()->CodeString("", caEncode, 4196), "");

    // Strings longer than one stream chunk (coded through a self-wiping
    // buffer) give the bytes the key stream gives in one piece.
    std::string whole = plain;
    // 10000 bytes span three chunks of 4096, 4096 and 1808. CodeStream and the generator's
    // CodeBuffer must cut at the same places, or the two results would differ.
    key()->CodeBufferComplete(whole.data(), static_cast<int64_t>(whole.size()), caEncode);
    const std::string longText = key()->CodeString(plain, caEncode, 4196);
    EXPECT_EQ(longText, ConvertToTextCoding(whole.data(), static_cast<int64_t>(whole.size()), 4196));
    EXPECT_EQ(key()->CodeString(longText, caDecode, 4196), plain);
}

TEST(Protection, FinishRunsWhenTheStreamFails)
{
    struct Counting : TProtection {
        void StartCoding(TCodeAction) override { ++starts; }
        void FinishCoding(TCodeAction) override { ++finishes; }
        void CodeBuffer(void*, int64_t, TCodeAction) override { throw std::runtime_error("boom"); }
        int starts = 0, finishes = 0;
    } counting;
    std::stringstream stream("abc");
    // The three bytes fit in one chunk, so the first CodeBuffer call throws after StartCoding has
    // run. The original exception must still reach the caller.
    EXPECT_THROW(counting.CodeStream(&stream, nullptr, -1, caEncode), std::runtime_error);
    EXPECT_EQ(counting.starts, 1);
    EXPECT_EQ(counting.finishes, 1);
}

}  // namespace
}  // namespace ruv
