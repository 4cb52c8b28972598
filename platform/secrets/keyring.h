// The program's one keyring: every credential it keeps (mail passwords, a
// remembered sign-in, the registration number, the protector's key) is stored
// here, one secret per name, in the user's Secret Service (libsecret, the
// desktop keyring) under the program's attributes ("application" =
// "zentavo", "name" = the secret's name). Secrets go in and come out in
// self-wiping buffers. When no Secret Service answers (no session bus, no
// keyring daemon, a keyring that stays locked) every call throws
// TKeyringUnavailable; nothing is then kept anywhere else.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace secrets {

// The attribute values the program's secrets carry; secret-tool finds an entry
// with "secret-tool lookup application zentavo name NAME".
inline constexpr std::string_view kKeyringApplication = "zentavo";

// No Secret Service answered. what() says so plainly with the service's reason;
// it never holds a secret.
class TKeyringUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stores secret under name, replacing an earlier one; label is what the
// desktop's keyring window shows. Throws TKeyringUnavailable.
void KeyringStore(std::string_view name, const ruv::TSecureBuffer& secret, std::string_view label);

// The secret stored under name, or nothing when there is none. Throws
// TKeyringUnavailable.
std::optional<ruv::TSecureBuffer> KeyringRead(std::string_view name);

// Removes the secret stored under name; false when there was none. Throws
// TKeyringUnavailable.
bool KeyringDelete(std::string_view name);

}  // namespace secrets
