// The stream form of a connection's encryption settings (TRUVCryptoInfo of
// the crypto front): the engine's client session sends it to the server when
// it connects. Kept apart from the settings type so that only the code that
// builds that message sees how the settings travel.
#pragma once

#include <cstdint>

namespace ruv {

class TRUVStream;
struct TRUVCryptoInfo;

// Writes, in this order and little-endian: unless skipKey, the int32 password
// length, the password bytes, the 56 raw key bytes and the uint16 key size;
// then the 32-byte init vector, the algorithm byte, the mode byte and the
// use-init-vector flag (255 for set, 0 for clear).
//
// With skipKey clear the password and raw key go out in the clear. That form
// exists for the client session's connection message only; it is refused for
// file and temporary streams, so it never reaches a file through this call.
// Raises ERUVException errorCode with "Error saving crypto params: %s" for any
// failure (a short write, or the refusal above).
void SaveCryptoInfoToStream(const TRUVCryptoInfo& info, TRUVStream& stream, int32_t errorCode, bool skipKey);

}  // namespace ruv
