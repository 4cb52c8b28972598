// libFuzzer target: a PPMd stream (parameter word, then coder bytes) decoded
// into at most 4 KiB. A refusal is fine; a crash, an output past the limit,
// or an accepted stream whose output does not survive its own round trip
// is a fault. The model is never larger than the word allows (100 MiB at
// most), so the fuzzer's memory limit holds.
#include "engine/storage/ppmd_coder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kLimit = 1 << 12;
    std::vector<uint8_t> out;
    if (!ruv::ppmd::Decode(data, size, kLimit, out))
        return 0;
    if (out.size() > kLimit)
        std::abort();
    const uint32_t word = data[0] | (data[1] << 8);
    const int order = static_cast<int>(word & 0xF) + 1;
    const int memoryMB = static_cast<int>((word >> 4) & 0xFF) + 1;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> back;
    if (!ruv::ppmd::Encode(out.data(), out.size(), order, memoryMB, 2 * out.size() + 64, packed) ||
        !ruv::ppmd::Decode(packed.data(), packed.size(), out.size(), back) || back != out)
        std::abort();
    return 0;
}
