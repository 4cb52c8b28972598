// Compression front of the storage engine: one pair of calls through which BLOB
// blocks, compressed text columns and saved memory-table images are packed and
// unpacked with zlib, bzip2 or the PPMd coder, chosen by an algorithm number
// and a mode 0-9.
// The same unit names the algorithms for SQL and computes the CRC-32 that
// guards every BLOB block. The BLOB stream (compressed_blob_stream.h) is its
// main user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

// Algorithm numbers as stored in column definitions and BLOB descriptors.
constexpr uint8_t kCompressionNone = 0;
constexpr uint8_t kCompressionZlib = 1;   // zlib stream (RFC 1950); mode = deflate level 0-9
constexpr uint8_t kCompressionBzip = 2;   // bzip2; mode = block size in 100 KB units, 1-9
constexpr uint8_t kCompressionPPM = 3;    // PPMd variant G; mode 1-9 picks order and model memory

// The engine error number for an algorithm known to the file format whose
// coder is not part of a build (every coder is part of this one).
constexpr int32_t kErrorUnsupportedCompression = 10109;

// The PPMd model order and memory (MiB) of modes 1-9.
struct TPPMdParameters {
    uint8_t order;
    uint16_t memoryMB;
};
// Mode 1-9; an empty order (0) for any other mode.
TPPMdParameters PPMdParametersOfMode(uint8_t mode);

// Compresses inSize bytes at inBuffer with the algorithm at the given mode.
// Returns true with outBuffer holding the compressed bytes (never empty);
// returns false with outBuffer empty when the algorithm is 0 or unknown, inSize
// is not above 0, the mode is out of range for the coder, or the coder fails.
// PPMd output never passes inSize + inSize / 20 + 50 bytes (false when it
// would). Never raises.
bool CompressBuffer(uint8_t algorithm, uint8_t mode, const void* inBuffer, int32_t inSize,
                    std::vector<uint8_t>& outBuffer);

// Decompresses inSize bytes at inBuffer. expectedSize is the uncompressed size
// the caller recorded when it compressed; output never grows past it: data
// that would inflate beyond expectedSize, or that is damaged or cut short,
// gives false. Returns true with outBuffer holding the output (1..expectedSize
// bytes; callers compare its size with what they expect). Algorithm 0 or
// unknown, inSize or expectedSize not above 0 give false. Never raises.
bool DecompressBuffer(uint8_t algorithm, const void* inBuffer, int32_t inSize, int32_t expectedSize,
                      std::vector<uint8_t>& outBuffer);

// The PPMd variant G coder with an explicit model order (2-16) and model
// memory in MiB (1-100, the most any writer of either engine uses). The
// stream is the 4-byte parameter word (PPMdParameterWord) followed by the
// range coder's output, ending with its end symbol and four flush bytes.
// PPMdEncode codes inSize bytes (more than 0) into outBuffer, which never
// grows past outLimit bytes (false when the stream would); PPMdDecode
// decodes one such stream, taking the order and memory from its parameter
// word, into at most outLimit bytes (false for a word whose variant is not
// G, an order or memory outside those ranges, damage the model cannot
// follow, output that would pass outLimit, or missing model memory; an
// empty output is a success). Each call owns its model. Neither raises.
bool PPMdEncode(const void* inBuffer, int32_t inSize, uint8_t order, uint16_t memoryMB, size_t outLimit,
                std::vector<uint8_t>& outBuffer);
bool PPMdDecode(const void* inBuffer, int32_t inSize, size_t outLimit, std::vector<uint8_t>& outBuffer);

// The parameter word of a PPMd stream: order - 1 in bits 0-3, memory in MiB
// - 1 in bits 4-11, the variant G (6) in bits 12-15.
uint32_t PPMdParameterWord(uint8_t order, uint16_t memoryMB);

// "NONE", "ZLIB", "BZIP", "PPM" for 0-3; an empty text for any other number.
std::string CompressionAlgorithmToName(uint8_t algorithm);

// The number of a name compared case-insensitively with the four names; 0 for
// any other text.
uint8_t CompressionAlgorithmFromName(const std::string& name);

// CRC-32 of the BLOB block headers: reflected polynomial 0xEDB88320, running
// from seed with no initial or final inversion. A null buffer or a length not
// above 0 returns the seed.
uint32_t CalcCRC32(uint32_t seed, const void* buffer, int64_t length);

}  // namespace ruv
