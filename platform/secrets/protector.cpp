// AES-256-GCM protection of stored passwords with the key held in the keyring.
#include "platform/secrets/protector.h"

#include "crypto/components/base64.h"
#include "crypto/engine/os_random.h"
#include "platform/secrets/keyring.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <optional>

namespace secrets {
namespace {

constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
        || c == '/' || c == '=';
}

// Decodes text strictly: whole groups, the alphabet only, and the canonical
// encoding of what it decodes to (so no two texts open to the same bytes).
std::optional<std::string> DecodeStrict(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    for (char c : text)
        if (!IsBase64Char(c))
            return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    const auto length = ciphers::DecodeBase64Buffer(text.data(), bytes.data(), static_cast<std::int32_t>(text.size()));
    bytes.resize(static_cast<size_t>(length));
    if (ciphers::EncodeBase64String(bytes) != text)
        return std::nullopt;
    return bytes;
}

// AES-256-GCM over size bytes of input into output (size bytes) with purpose
// as associated data. Enciphering writes the tag; deciphering checks it and
// answers false when it does not match.
bool RunGcm(bool encrypt, const ruv::TSecureBuffer& key, const uint8_t* nonce, std::string_view purpose,
    const uint8_t* input, size_t size, uint8_t* output, uint8_t* tag)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    const int mode = encrypt ? 1 : 0;
    int length = 0;
    bool ok = context && EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, mode) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
        && EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce, mode) == 1
        && EVP_CipherUpdate(context.get(), nullptr, &length, reinterpret_cast<const uint8_t*>(purpose.data()),
               static_cast<int>(purpose.size())) == 1;
    if (ok && size != 0)
        ok = EVP_CipherUpdate(context.get(), output, &length, input, static_cast<int>(size)) == 1;
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1;
    ok = ok && EVP_CipherFinal_ex(context.get(), output + size, &length) == 1;
    if (ok && encrypt)
        ok = EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
    return ok;
}

// The user's key from the keyring; made and stored when create is set and
// there is none. Throws TKeyringUnavailable.
std::optional<ruv::TSecureBuffer> UserKey(bool create)
{
    auto key = KeyringRead(kProtectorKeyName);
    if (key || !create)
        return key;
    ruv::TSecureBuffer fresh(kProtectorKeySize);
    ruv::OsRandomBytes(fresh.data(), fresh.size());
    KeyringStore(kProtectorKeyName, fresh, "Zentavo password protection key");
    // Another process may have stored its key at the same moment: use the one
    // the keyring kept.
    key = KeyringRead(kProtectorKeyName);
    if (!key)
        throw TKeyringUnavailable("No keyring answers: the stored key could not be read back");
    return key;
}

}  // namespace

TSecretNotStored::TSecretNotStored() : std::runtime_error(std::string(kNoKeyringMessage)) {}

TSecretUnreadable::TSecretUnreadable(bool keyringUnavailable)
    : std::runtime_error(std::string(kUnreadableMessage)), keyringUnavailable_(keyringUnavailable)
{
}

bool IsProtectedSecret(std::string_view stored)
{
    return stored.substr(0, kProtectedMark.size()) == kProtectedMark;
}

std::string ProtectSecretWithKey(const ruv::TSecureBuffer& key, const ruv::TSecretText& plain,
    std::string_view purpose)
{
    if (key.size() != kProtectorKeySize)
        throw std::invalid_argument("The protection key must be 32 bytes");
    const size_t sealedSize = kNonceSize + plain.size() + kTagSize;
    // The sealed bytes hold no plain text, but stay in the wiped buffer anyway.
    ruv::TSecureBuffer sealed(sealedSize);
    uint8_t* nonce = sealed.data();
    uint8_t* body = nonce + kNonceSize;
    uint8_t* tag = body + plain.size();
    ruv::OsRandomBytes(nonce, kNonceSize);

    const bool ok = RunGcm(true, key, nonce, purpose, plain.data(), plain.size(), body, tag);
    if (!ok)
        throw std::runtime_error("The password could not be enciphered");

    std::string stored(kProtectedMark);
    std::string text((sealedSize + 2) / 3 * 4, '\0');
    ciphers::EncodeBase64Buffer(sealed.data(), text.data(), static_cast<std::int32_t>(sealedSize));
    stored += text;
    return stored;
}

ruv::TSecretText UnprotectSecretWithKey(const ruv::TSecureBuffer& key, std::string_view stored,
    std::string_view purpose)
{
    if (key.size() != kProtectorKeySize || !IsProtectedSecret(stored))
        throw TSecretUnreadable();
    const auto sealed = DecodeStrict(stored.substr(kProtectedMark.size()));
    if (!sealed || sealed->size() < kNonceSize + kTagSize)
        throw TSecretUnreadable();
    const auto* nonce = reinterpret_cast<const uint8_t*>(sealed->data());
    const uint8_t* body = nonce + kNonceSize;
    const size_t bodySize = sealed->size() - kNonceSize - kTagSize;
    const uint8_t* tag = body + bodySize;

    ruv::TSecureBuffer plain(bodySize);
    uint8_t tagCopy[kTagSize];
    std::memcpy(tagCopy, tag, kTagSize);
    const bool ok = RunGcm(false, key, nonce, purpose, body, bodySize, plain.data(), tagCopy);
    if (!ok)
        throw TSecretUnreadable();
    return ruv::TSecretText(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
}

std::string ProtectSecret(const ruv::TSecretText& plain, std::string_view purpose)
{
    std::optional<ruv::TSecureBuffer> key;
    try {
        key = UserKey(true);
    } catch (const TKeyringUnavailable&) {
        throw TSecretNotStored();
    }
    return ProtectSecretWithKey(*key, plain, purpose);
}

ruv::TSecretText UnprotectSecret(std::string_view stored, std::string_view purpose)
{
    if (!IsProtectedSecret(stored))
        return ruv::TSecretText(stored);
    std::optional<ruv::TSecureBuffer> key;
    try {
        key = UserKey(false);
    } catch (const TKeyringUnavailable&) {
        throw TSecretUnreadable(true);
    }
    if (!key)
        throw TSecretUnreadable();
    return UnprotectSecretWithKey(*key, stored, purpose);
}

}  // namespace secrets
