// The protected form of passwords kept in database columns (the mail
// accounts' SMTP and POP3 passwords). The stored form is ASCII: "ztps1:" and
// the Base64 of a 12-byte nonce, the AES-256-GCM ciphertext and its 16-byte
// tag. The nonce is fresh from the operating system on every call; the
// purpose (the column's name, such as "POP3password") is the associated data,
// so a value protected for one column does not open in another. The key is
// 32 random bytes made on first use and held only in the keyring (keyring.h);
// without a keyring nothing is protected and nothing is kept elsewhere.
//
// The stored form of n plain bytes is 6 + 4 * ceil((n + 28) / 3) characters:
// up to 62 bytes fit a column of 128 characters.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace secrets {

// The mark every protected value begins with; plain values never carry it.
inline constexpr std::string_view kProtectedMark = "ztps1:";
// The keyring name of the per-user key.
inline constexpr std::string_view kProtectorKeyName = "protector-key";
// Key size in bytes (AES-256).
inline constexpr size_t kProtectorKeySize = 32;

inline constexpr std::string_view kNoKeyringMessage =
    "No keyring is available, so the password cannot be stored.";
inline constexpr std::string_view kUnreadableMessage =
    "The stored password cannot be read; please enter it again.";

// ProtectSecret found no keyring answering; what() is kNoKeyringMessage.
class TSecretNotStored : public std::runtime_error {
public:
    TSecretNotStored();
};

// A protected value did not open (changed, cut, protected for another purpose
// or under another key, the key lost, or no keyring answering); what() is
// kUnreadableMessage. keyringUnavailable() tells the last case apart.
class TSecretUnreadable : public std::runtime_error {
public:
    explicit TSecretUnreadable(bool keyringUnavailable = false);
    bool keyringUnavailable() const noexcept { return keyringUnavailable_; }

private:
    bool keyringUnavailable_;
};

// True when stored begins with kProtectedMark.
bool IsProtectedSecret(std::string_view stored);

// The stored form of plain for the column purpose, under the user's key (made
// and put in the keyring on first use). Throws TSecretNotStored when no
// keyring answers; nothing is written then.
std::string ProtectSecret(const ruv::TSecretText& plain, std::string_view purpose);

// The plain value of stored for the column purpose. A value without the mark
// is an older plain password and comes back unchanged. Throws
// TSecretUnreadable when a marked value does not open; it never comes back as
// plain.
ruv::TSecretText UnprotectSecret(std::string_view stored, std::string_view purpose);

// The same two under a key given by the caller (kProtectorKeySize bytes), for
// tests and for code that holds the key already. UnprotectSecretWithKey throws
// TSecretUnreadable like UnprotectSecret.
std::string ProtectSecretWithKey(const ruv::TSecureBuffer& key, const ruv::TSecretText& plain,
    std::string_view purpose);
ruv::TSecretText UnprotectSecretWithKey(const ruv::TSecureBuffer& key, std::string_view stored,
    std::string_view purpose);

}  // namespace secrets
