// The older engine's compression of BLOB values and of its BLOB information
// file: mode 0 copies, mode 1 is one zlib stream at level 1, modes 2 and 3
// cut the input into blocks of 819,200 and 1,638,400 bytes, each coded on
// its own by the engine's PPMd coder (order 5 in 20 MiB, order 16 in
// 50 MiB) and stored as its int32 length and the coder's stream. Neither
// the block count nor the uncompressed size is stored: the caller keeps the
// size and hands it back when decompressing. Each call owns its coder
// state, so calls may run on several threads at once.
#pragma once

#include <cstdint>
#include <vector>

namespace ruv::legacy {

constexpr uint8_t kOtCompressionNone = 0;
constexpr uint8_t kOtCompressionZlib = 1;
constexpr uint8_t kOtCompressionPPMdFast = 2;
constexpr uint8_t kOtCompressionPPMdStrong = 3;

// The block size, model order and model memory (MiB) of modes 2 and 3.
struct TOtPPMdMode {
    int32_t blockSize;
    uint8_t order;
    uint16_t memoryMB;
};
const TOtPPMdMode& OtPPMdMode(uint8_t mode);

// Compresses inSize bytes with the mode into out. True when it succeeded and
// produced at least one byte: mode 0 copies (0 bytes give false), mode 1 is
// the zlib stream of the input (also of an empty one), modes 2 and 3 give
// false for 0 bytes and for output that would pass inSize + inSize / 20 +
// 50 bytes. A mode above 3 gives false with out empty. A null inBuffer
// raises ELegacyError "otCompressBuffer - inBuf = nil".
bool otCompressBuffer(const uint8_t* inBuffer, int32_t inSize, std::vector<uint8_t>& out, uint8_t mode);

// Decompresses inSize bytes with the mode into out, never past expectedSize
// bytes. True when at least one byte came out (out.size() is the size
// produced; the caller compares it with what it expects). False for an
// expected size of 0 (the input is not read), mode 0 or above 3, damaged
// data, data that would inflate past the expected size, and a block whose
// stored length runs past the input. A PPMd block whose header word is not
// in 0x6000 to 0x6FFF decodes to nothing; one that asks for more model
// memory than any writer uses (100 MiB) is refused.
bool otDecompressBuffer(const uint8_t* inBuffer, int32_t inSize, std::vector<uint8_t>& out, uint8_t mode,
                        int32_t expectedSize);

}  // namespace ruv::legacy
