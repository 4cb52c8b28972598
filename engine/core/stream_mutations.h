// One damaging change to a saved stream, for the stream readers' bounded
// fuzz loops in tests: by round % 4, three flipped bits; a 4-byte little-
// endian value (0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00100000 or 0) written
// over any position, as a stated size, count or position gone wrong; the
// stream cut short; or a run of up to 16 random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace ruv::testsupport {

inline void MutateStream(std::vector<uint8_t>& bytes, std::mt19937& random, int round)
{
    if (bytes.empty())
        return;
    std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
    switch (round % 4) {
    case 0:
        for (int i = 0; i < 3; ++i)
            bytes[at(random)] ^= uint8_t(1u << (random() % 8));
        break;
    case 1: {
        const size_t p = at(random);
        const uint32_t values[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x00100000u, 0x00000000u};
        const uint32_t v = values[random() % 5];
        for (int b = 0; b < 4 && p + size_t(b) < bytes.size(); ++b)
            bytes[p + size_t(b)] = uint8_t(v >> (8 * b));
        break;
    }
    case 2:
        bytes.resize(at(random));
        break;
    default:
        for (size_t p = at(random), n = 0; p < bytes.size() && n < 16; ++p, ++n)
            bytes[p] = uint8_t(random());
        break;
    }
}

}  // namespace ruv::testsupport
