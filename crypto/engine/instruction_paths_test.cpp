// The engine's Rijndael cipher gives the same bytes on the processor's AES
// instructions and on the forced portable code, in every chaining mode, for
// random keys, lengths and ways of cutting the buffer into calls.
#include "crypto/engine/block_ciphers.h"

#include "crypto/cores/cpu.h"
#include "crypto/engine/test_helpers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ruv {
namespace {

// Encodes data in random pieces, then decodes the result in the same pieces;
// returns both.
std::string Transcript(const std::string& key, uint8_t mode, const std::string& data, uint32_t seed)
{
    TRijndaelCipher cipher;
    cipher.SetMode(mode);
    cipher.InitKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()), nullptr);
    std::string coded = data, plain;
    for (int direction = 0; direction < 2; ++direction) {
        std::mt19937 random(seed);
        cipher.ResetFeedback();
        std::string& work = direction == 0 ? coded : (plain = coded);
        for (size_t done = 0; done < work.size();) {
            const size_t piece = std::min<size_t>(work.size() - done, random() % 200);
            if (direction == 0)
                cipher.EncodeBuffer(&work[done], &work[done], static_cast<int64_t>(piece));
            else
                cipher.DecodeBuffer(&work[done], &work[done], static_cast<int64_t>(piece));
            done += piece;
        }
    }
    EXPECT_EQ(plain, data);
    return coded + plain;
}

TEST(InstructionPaths, RijndaelCipherGivesTheSameBytesOnBothPaths)
{
    if (!cores::processorHasAes())
        GTEST_SKIP() << "no AES instructions";
    const bool saved = cores::portableOnly();
    std::mt19937 random(31);
    for (int trial = 0; trial < 80; ++trial) {
        std::string key(1 + random() % 32, '\0'), data(random() % 700, '\0');
        for (auto& c : key)
            c = static_cast<char>(random());
        for (auto& c : data)
            c = static_cast<char>(random());
        const uint8_t mode = static_cast<uint8_t>(trial % 4);
        const uint32_t seed = random();
        cores::setPortableOnly(false);
        const std::string fast = Transcript(key, mode, data, seed);
        cores::setPortableOnly(true);
        const std::string slow = Transcript(key, mode, data, seed);
        ASSERT_EQ(testing::Hex(fast), testing::Hex(slow)) << "trial " << trial << " mode " << int(mode);
    }
    cores::setPortableOnly(saved);
}

}  // namespace
}  // namespace ruv
