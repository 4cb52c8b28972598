// The PPMd variant G context-model coder behind compression algorithm 3 and
// the older engine's BLOB modes 2 and 3. A stream is the 4-byte parameter
// word (order, model memory, variant) and then the carry-less range coder's
// bytes, ending with the end symbol and four flush bytes. Each call builds
// and frees its own model, so calls may run on several threads at once. The
// compression front (compression.h) is the public face; this header is for
// the front, its tests, the fuzz target and the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruv::ppmd {

constexpr uint32_t kVariantG = 6;
constexpr int kMinOrder = 2;
constexpr int kMaxOrder = 16;
// The largest model any writer of either engine asks for (modes 8 and 9);
// a stream asking for more is refused rather than trusted.
constexpr int kMaxMemoryMB = 100;

// The parameter word: order - 1 in bits 0-3, memory in MiB - 1 in bits
// 4-11, the variant in bits 12-15, the upper 16 bits zero.
uint32_t ParameterWord(int order, int memoryMB);

// Codes size bytes into out (the parameter word first). False, with out
// cleared, when order or memory is out of range, the model memory cannot be
// had, or the stream would pass outLimit bytes. When restarts is given it
// receives how often the model ran out of memory and started again.
bool Encode(const uint8_t* in, size_t size, int order, int memoryMB, size_t outLimit, std::vector<uint8_t>& out,
            int64_t* restarts = nullptr);

// Decodes one stream into out, never past outLimit bytes. False, with out
// cleared, for a stream shorter than its word, a variant other than G, an
// order or memory no writer uses, missing model memory, a stream that does
// not fit the model (damage), or output that would pass outLimit. Bytes past
// the end of the input read as 0xFF. The end symbol ends the output.
bool Decode(const uint8_t* in, size_t size, size_t outLimit, std::vector<uint8_t>& out);

}  // namespace ruv::ppmd
