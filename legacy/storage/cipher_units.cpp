// The older engine's calls into the engine's cipher and hash library.
#include "legacy/storage/cipher_units.h"

#include "crypto/engine/block_ciphers.h"
#include "crypto/engine/byte_routines.h"
#include "crypto/engine/text_coding.h"

#include <memory>

namespace ruv::legacy {

// One hash object serves one digest: StartHash, HashBuffer and FinishHash run in this order before
// the digest is read, and the text is built while the object is still alive.
std::string CalcBuffer(THashClass hashClass, const void* buffer, int64_t size, int formatId)
{
    std::unique_ptr<THash> hash = hashClass->create(nullptr);
    hash->StartHash();
    hash->HashBuffer(buffer, size);
    hash->FinishHash();
    return ConvertToTextCoding(hash->GetDigest(), hash->GetDigestSize(), formatId);
}

std::string Crc32Text(const void* buffer, int64_t size) { return CalcBuffer(&TCRC32Hash::Class(), buffer, size, -1); }

void EncodeWithKeyText(std::string_view keyText, void* buffer, int64_t size)
{
    auto cipher = MakeCipher<TRijndaelCipher>(keyText);
    // Source and destination are the same buffer, so the plain bytes are gone afterwards. The
    // cipher ends with this call, and a second call starts again from the key text.
    cipher->EncodeBuffer(buffer, buffer, size);
}

void DecodeWithKeyText(std::string_view keyText, void* buffer, int64_t size)
{
    auto cipher = MakeCipher<TRijndaelCipher>(keyText);
    cipher->DecodeBuffer(buffer, buffer, size);
}

uint16_t Crc16(const void* buffer, int64_t size) { return Crc16Update(0, buffer, size); }

}  // namespace ruv::legacy
