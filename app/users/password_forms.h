// The two stored forms of a sign-in password (Resources.Password and the
// dbBoss value "dbap").
//
// The hashed form is what every password is stored as: PBKDF2-HMAC-SHA-256
// (OpenSSL) over the password's UTF-8 bytes with a 16-byte salt from the
// operating system, kHashIterations rounds and a 32-byte result, written as
// one self-describing text
//     pbkdf2-sha256$<rounds>$<salt>$<key>
// with salt and key in Base64 without padding (87 characters, so it fits
// the 128 characters of the column). A check recomputes with the salt and
// round count of the stored text and compares in constant time.
//
// The older form is the reversible encipherment databases of earlier
// versions hold: the password as Windows-1252 text, zero-padded to whole
// 16-byte blocks (an empty one is one block of zeros), AES-128-CBC under a
// key and a vector both taken from the 16-character user-password key text
// (zero-padded), then Base64 with "=" padding. It is only read: a password
// that passes in it is rewritten in the hashed form at once. The key text is
// an installation value kept in the keyring (KeyringUserPasswordKey); the
// home window also uses this form for the user name it remembers.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <optional>
#include <string>
#include <string_view>

namespace users {

inline constexpr std::string_view kHashMethod = "pbkdf2-sha256";
inline constexpr int kHashIterations = 600000;
inline constexpr size_t kHashSaltSize = 16;
inline constexpr size_t kHashKeySize = 32;
// The largest round count a stored text may name: a check never runs for
// more than a few seconds whatever a row holds.
inline constexpr int kMaxHashIterations = 10000000;

// The hashed form of password (UTF-8 bytes) with a fresh salt.
std::string HashPassword(const ruv::TSecretText& password);
// The same with the salt and round count given (tests and benchmarks).
// REQUIRES: iterations from 1 to kMaxHashIterations.
std::string HashPasswordWith(const ruv::TSecretText& password, std::string_view salt, int iterations);

// True when stored is a well-formed hashed text (method, a round count from
// 1 to kMaxHashIterations, a salt of kHashSaltSize and a key of kHashKeySize
// bytes in unpadded Base64).
bool IsHashedPassword(std::string_view stored);
// True when stored is a well-formed hashed text and password gives its key.
bool CheckHashedPassword(const ruv::TSecretText& password, std::string_view stored);

// The older form of password (UTF-8; characters outside Windows-1252 become
// "?") under keyText (its first 16 bytes, zero-padded, are key and vector).
std::string EncipherUserPassword(const ruv::TSecretText& keyText, const ruv::TSecretText& password);
// The password (UTF-8) of an older-form text; nothing when the text is not
// Base64 of whole blocks. The zero padding is dropped.
std::optional<ruv::TSecretText> DecipherUserPassword(const ruv::TSecretText& keyText, std::string_view text);
// True when password enciphers to stored under keyText (constant-time
// comparison).
bool CheckOlderPassword(const ruv::TSecretText& keyText, const ruv::TSecretText& password, std::string_view stored);

// The keyring name of the user-password key text.
inline constexpr std::string_view kUserPasswordKeyName = "user-password-key";
inline constexpr size_t kUserPasswordKeyLength = 16;
// The user-password key text from the keyring. With create, a missing one
// is made (16 printable characters from operating-system random bytes) and
// stored first. Nothing when no Secret Service answers, or when there is none
// and create is off. An administrator who wants the older passwords of
// another installation to migrate stores that installation's key text under
// this name ("secret-tool store --label=... xdg:schema org.zentavo.Secret
// application zentavo name user-password-key", which replaces the one made
// here).
std::optional<ruv::TSecretText> KeyringUserPasswordKey(bool create);

}  // namespace users
