// Writing a TRUVCryptoInfo field by field. The key and password are copied
// only into self-wiping buffers on their way to the stream.
#include "engine/storage/crypto_info_stream.h"

#include "crypto/engine/crypto_front.h"
#include "crypto/engine/secure_buffer.h"
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace ruv {

namespace {

// Streams whose bytes can end up in a file.
bool ReachesAFile(TRUVStream& stream)
{
    // The pointer form of dynamic_cast yields null for other stream types, and it also matches
    // classes derived from these two.
    return dynamic_cast<TRUVFileStream*>(&stream) != nullptr || dynamic_cast<TRUVTemporaryStream*>(&stream) != nullptr;
}

void WriteKeyAndPassword(const TRUVCryptoInfo& info, TRUVStream& stream)
{
    // Checked before the first write, so a refused stream gains no bytes.
    if (ReachesAFile(stream))
        throw ERUVException(11151, "the password and key are not written to files");
    uint8_t length[4];
    StoreInt32LE(length, static_cast<int32_t>(info.Password.size()));
    WriteBufferToStream(length, sizeof length, stream, 11151);
    if (!info.Password.empty())
        WriteBufferToStream(info.Password.data(), static_cast<int32_t>(info.Password.size()), stream, 11152);
    // One buffer of 56 + 2 = 58 bytes holds the raw key followed by its size, so both go out in a
    // single write.
    TSecureBuffer key(kCryptoKeyBytes + 2);
    // The smaller of the two sizes bounds the copy, which keeps it inside the field and short of
    // the size bytes.
    std::memcpy(key.data(), info.Key.data(), std::min(info.Key.size(), kCryptoKeyBytes));
    StoreUInt16LE(key.data() + kCryptoKeyBytes, info.KeySize);
    WriteBufferToStream(key.data(), static_cast<int32_t>(key.size()), stream, 11153);
}

}  // namespace

void SaveCryptoInfoToStream(const TRUVCryptoInfo& info, TRUVStream& stream, int32_t errorCode, bool skipKey)
{
    // The numbers 11151 to 11157 stay internal: the caller gets errorCode, and only the inner
    // message text survives. Fields written before a failure remain in the stream.
    try {
        if (!skipKey)
            WriteKeyAndPassword(info, stream);
        WriteBufferToStream(info.InitVector.data(), static_cast<int32_t>(info.InitVector.size()), stream, 11154);
        WriteBufferToStream(&info.CryptoAlgorithm, 1, stream, 11155);
        WriteBufferToStream(&info.CryptoMode, 1, stream, 11156);
        // Any set value is normalised, so a UseInitVector of 1 goes out as 255.
        const uint8_t useInitVector = info.UseInitVector ? 255 : 0;
        WriteBufferToStream(&useInitVector, 1, stream, 11157);
    } catch (const std::exception& e) {
        throw ERUVException::Fmt(errorCode, "Error saving crypto params: %s", e.what());
    }
}

}  // namespace ruv
