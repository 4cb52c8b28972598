// The hashed and the older stored forms of sign-in passwords (see
// password_forms.h).
#include "app/users/password_forms.h"

#include "crypto/components/base64.h"
#include "crypto/components/rijndael_component.h"
#include "crypto/engine/os_random.h"
#include "base/codepage/codepage.h"
#include "platform/secrets/keyring.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace users {
namespace {

// The AES block length, which is also the length of the CBC vector and the unit the older form
// pads to.
constexpr size_t kBlockSize = 16;

// Wipes a working copy of secret text when it goes.
struct TWipedString {
    std::string text;
    // Runs on early returns and thrown exceptions too, so the functions below need no wipe of
    // their own.
    ~TWipedString() { ruv::SecureZero(text.data(), text.size()); }
};

std::string EncodeUnpadded(std::string_view bytes)
{
    std::string text = ciphers::EncodeBase64String(std::string(bytes));
    // A 16-byte salt encodes to 24 characters and keeps 22; a 32-byte key encodes to 44 and keeps
    // 43.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

bool IsBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The bytes of unpadded Base64 text, only when the text is the canonical
// encoding of exactly size bytes.
std::optional<std::string> DecodeUnpadded(std::string_view text, size_t size)
{
    // The unpadded length, rounded up: 16 bytes give 66 / 3 = 22 characters, 32 bytes give 130 / 3
    // = 43. Testing it first refuses overlong text before any decoding.
    if (text.size() != (size * 4 + 2) / 3)
        return std::nullopt;
    // "=" is not in this set, so text that still carries its padding is refused.
    for (char c : text)
        if (!IsBase64Char(c))
            return std::nullopt;
    std::string padded(text);
    // 22 characters get two "=" and 43 get one. The outer % 4 keeps a length that is already a
    // multiple of four from getting four more.
    padded.append((4 - padded.size() % 4) % 4, '=');
    std::string bytes = ciphers::DecodeBase64String(padded);
    // The last character can carry bits that belong to no byte. Encoding again yields them as
    // zero, so a text with other spare bits differs here and each value has one accepted spelling.
    if (bytes.size() != size || EncodeUnpadded(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::string Derive(const ruv::TSecretText& password, std::string_view salt, int iterations)
{
    std::string key(kHashKeySize, '\0');
    // OpenSSL returns 1 on success; anything else throws, so a key still filled with zeros never
    // reaches a stored text or a comparison.
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        throw std::runtime_error("The password hash could not be computed.");
    return key;
}

struct THashedText {
    int iterations = 0;
    std::string salt;
    std::string key;
};

std::optional<THashedText> ParseHashed(std::string_view stored)
{
    // The "$" belongs to the prefix, so a longer method name that merely starts the same way does
    // not match.
    const std::string prefix = std::string(kHashMethod) + "$";
    if (stored.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    stored.remove_prefix(prefix.size());
    const size_t countEnd = stored.find('$');
    // Nine digits at most always fit an int. Refusing a leading zero rules out a count of 0 and
    // second spellings such as 01000.
    if (countEnd == std::string_view::npos || countEnd == 0 || countEnd > 9 || stored[0] == '0')
        return std::nullopt;
    THashedText parsed;
    const auto [end, error] = std::from_chars(stored.data(), stored.data() + countEnd, parsed.iterations);
    // from_chars takes a minus sign but no plus: "-5" parses and fails the lower bound, "+1000" is
    // an error, and "10x" stops before countEnd.
    if (error != std::errc() || end != stored.data() + countEnd || parsed.iterations < 1
        || parsed.iterations > kMaxHashIterations)
        return std::nullopt;
    stored.remove_prefix(countEnd + 1);
    const size_t saltEnd = stored.find('$');
    if (saltEnd == std::string_view::npos)
        return std::nullopt;
    auto salt = DecodeUnpadded(stored.substr(0, saltEnd), kHashSaltSize);
    // The key is everything after the salt's "$", so a further "$" part makes it longer than 43
    // characters and DecodeUnpadded refuses it.
    auto key = DecodeUnpadded(stored.substr(saltEnd + 1), kHashKeySize);
    if (!salt || !key)
        return std::nullopt;
    parsed.salt = std::move(*salt);
    parsed.key = std::move(*key);
    return parsed;
}

bool EqualInConstantTime(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, as CRYPTO_memcmp reads a.size() bytes from both sides. Its
    // time depends on the length, not on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// AES-128-CBC over whole blocks in place, key and vector from keyText.
void RunCbc(const ruv::TSecretText& keyText, std::string& blocks, bool encrypt)
{
    ruv::TSecureBuffer key(32);
    ruv::TSecureBuffer vector(kBlockSize);
    std::memcpy(key.data(), keyText.data(), std::min(keyText.size(), key.size()));
    // The vector comes from the key text and not from random bytes, so one password under one key
    // text always gives the same result. CheckOlderPassword depends on that.
    std::memcpy(vector.data(), keyText.data(), std::min(keyText.size(), vector.size()));
    ciphers::TRijndaelComponent cipher;
    cipher.InitKeyAndVector(key.data(), 128, vector.data());
    cipher.SetCipherMode(ciphers::cmCBC);
    const auto size = static_cast<std::uint32_t>(blocks.size());
    if (encrypt)
        cipher.EncryptCBCMode(blocks.data(), blocks.data(), size);
    else
        cipher.DecryptCBCMode(blocks.data(), blocks.data(), size);
    cipher.WipeKey();
}

}  // namespace

std::string HashPasswordWith(const ruv::TSecretText& password, std::string_view salt, int iterations)
{
    TWipedString key{Derive(password, salt, iterations)};
    // The round count goes into the text, so changing kHashIterations leaves passwords stored
    // earlier checkable.
    return std::string(kHashMethod) + "$" + std::to_string(iterations) + "$" + EncodeUnpadded(salt) + "$"
        + EncodeUnpadded(key.text);
}

std::string HashPassword(const ruv::TSecretText& password)
{
    std::string salt(kHashSaltSize, '\0');
    ruv::OsRandomBytes(salt.data(), salt.size());
    return HashPasswordWith(password, salt, kHashIterations);
}

bool IsHashedPassword(std::string_view stored)
{
    return ParseHashed(stored).has_value();
}

bool CheckHashedPassword(const ruv::TSecretText& password, std::string_view stored)
{
    const auto parsed = ParseHashed(stored);
    // Malformed text ends here, before the costly derivation.
    if (!parsed)
        return false;
    TWipedString key{Derive(password, parsed->salt, parsed->iterations)};
    return EqualInConstantTime(key.text, parsed->key);
}

std::string EncipherUserPassword(const ruv::TSecretText& keyText, const ruv::TSecretText& password)
{
    TWipedString blocks{utf8ToAnsi(password.view())};
    // Rounds up to whole blocks: 16 bytes stay 16 and 17 become 32, while the maximum turns 0 into
    // 16. The size is taken after the conversion, since an accented letter is two bytes in UTF-8
    // but one in Windows-1252.
    blocks.text.resize(std::max<size_t>(kBlockSize, (blocks.text.size() + kBlockSize - 1) / kBlockSize * kBlockSize),
                       '\0');
    RunCbc(keyText, blocks.text, true);
    return ciphers::EncodeBase64String(blocks.text);
}

std::optional<ruv::TSecretText> DecipherUserPassword(const ruv::TSecretText& keyText, std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsBase64Char(text[i]) && !(text[i] == '=' && i + 2 >= text.size()))
            return std::nullopt;
    TWipedString blocks{ciphers::DecodeBase64String(std::string(text))};
    // CBC works on whole blocks only: "QUJD" is valid Base64 but decodes to 3 bytes and is
    // refused.
    if (blocks.text.empty() || blocks.text.size() % kBlockSize != 0)
        return std::nullopt;
    RunCbc(keyText, blocks.text, false);
    size_t length = blocks.text.size();
    // A block of nothing but zeros gives the empty password. A wrong key text is not noticed here,
    // so a returned value does not prove that the key was right.
    while (length > 0 && blocks.text[length - 1] == '\0')
        --length;
    TWipedString utf8{ansiToUtf8(std::string_view(blocks.text).substr(0, length))};
    return ruv::TSecretText(utf8.text);
}

bool CheckOlderPassword(const ruv::TSecretText& keyText, const ruv::TSecretText& password, std::string_view stored)
{
    // Enciphers the candidate instead of deciphering stored, so malformed stored text needs no
    // handling of its own: it just does not match.
    return EqualInConstantTime(EncipherUserPassword(keyText, password), stored);
}

std::optional<ruv::TSecretText> KeyringUserPasswordKey(bool create)
{
    try {
        if (auto stored = secrets::KeyringRead(kUserPasswordKeyName)) {
            // The keyring keeps text as UTF-8; the key is the Windows-1252
            // form earlier installations used.
            TWipedString text{utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size()))};
            return ruv::TSecretText(text.text);
        }
        if (!create)
            return std::nullopt;
        // 64 characters, so each random byte's low six bits pick one evenly.
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        ruv::TSecureBuffer random(kUserPasswordKeyLength);
        ruv::OsRandomBytes(random.data(), random.size());
        ruv::TSecureBuffer text(kUserPasswordKeyLength);
        for (size_t i = 0; i < kUserPasswordKeyLength; ++i)
            text[i] = static_cast<uint8_t>(kAlphabet[random[i] & 63]);
        // Stored before it is returned: if the keyring is unavailable here, the caller gets
        // nothing instead of a key that could not be found again.
        secrets::KeyringStore(kUserPasswordKeyName, text, "Zentavo user password key");
        return ruv::TSecretText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } catch (const secrets::TKeyringUnavailable&) {
        return std::nullopt;
    }
}

}  // namespace users
