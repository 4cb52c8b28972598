// Packing of one network message with a connection's compression and
// encryption settings, and its reverse. A packed message is, by case:
//   compressed and enciphered: CRC32 (4) | enc( uncompressed size (4) | data )
//   compressed only:           uncompressed size (4) | data
//   enciphered only:           CRC32 (4) | enc( message )
//   neither:                   the message itself
// where the CRC covers the plain bytes that follow it. Buffers are engine
// memory blocks (MemoryManager).
#pragma once

#include <cstdint>

namespace ruv {

struct TRUVCryptoInfo;

// Largest uncompressed size a compressed message may declare. The wire
// format carries the size as an int32, but what a peer sends is one command,
// reply or message: record buffers, definitions, parameters and at most the
// whole BLOB values of one record, cut into packets of at most 65474 payload
// bytes (a 65507-byte datagram less its header). 64 MiB is over a thousand
// packets of the largest size and eight thousand of the default 8192; a
// declared size above it is refused before anything is allocated, so a few
// compressed bytes from a peer cannot make the engine reserve gigabytes.
constexpr int32_t MaxMessageSize = 64 * 1024 * 1024;

// Packs inSize bytes at inBuffer. Without compression and cipher, or for an
// empty input, outBuffer := inBuffer and outSize := inSize (no copy; check
// outBuffer != inBuffer before freeing). Otherwise outBuffer receives a new
// block the caller frees. When compression yields nothing (a mode the
// coder refuses, a coder failure), outBuffer and outSize keep the values the
// caller gave them: start from outBuffer = nullptr to tell that case apart,
// and never send the plain input in its place, since the peer expects the
// compressed (and perhaps enciphered) layout.
void CompressAndEncryptBuffer(const TRUVCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                              uint8_t compressionMode, int32_t& outSize, void*& outBuffer, int32_t inSize,
                              void* inBuffer);

// Unpacks a message in place: on success buffer and size describe the plain
// message (a new block when anything was undone; the packed block has then
// been freed). False means the message is damaged or refused (short, wrong
// CRC, bad compressed data, a declared uncompressed size above
// MaxMessageSize); the caller drops it. After a false answer buffer is either
// the caller's untouched block or nullptr when it was already freed.
// An empty message gives true with buffer nullptr and size 0.
bool DecryptAndDecompressBuffer(const TRUVCryptoInfo& cryptoInfo, uint8_t compressionAlgorithm,
                                uint8_t compressionMode, int32_t& size, void*& buffer);

}  // namespace ruv
