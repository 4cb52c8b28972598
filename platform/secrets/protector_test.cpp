// The protected form without a keyring: round trips, what the stored text
// looks like, every way a value fails to open, and a check of the cipher
// against Python's cryptography package.
#include "platform/secrets/protector.h"

#include "crypto/components/base64.h"
#include "crypto/engine/test_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace secrets;
using ruv::testing::Hex;
using ruv::testing::RunPython;

// Exercises the protected form under keys built from a seed, so that no test needs a keyring.
// Values go through ProtectSecretWithKey and back, are then damaged or opened under another
// purpose or key, and one is opened by a separate AES-GCM implementation. UnprotectSecret is
// called only with unmarked values, which it returns before it looks for a key.
ruv::TSecureBuffer Key(unsigned seed)
{
    const std::string bytes = ruv::testing::PatternBytes(kProtectorKeySize, seed);
    return ruv::TSecureBuffer(bytes.data(), bytes.size());
}

std::string Protect(const ruv::TSecureBuffer& key, std::string_view plain, std::string_view purpose)
{
    return ProtectSecretWithKey(key, ruv::TSecretText(plain), purpose);
}

const std::vector<std::string>& Passwords()
{
    static const std::vector<std::string> values = {
        "", "hunter2", "P\xC3\xA4ssw\xC3\xB6rt \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC", std::string(128, 'x'),
        ruv::testing::PatternBytes(128, 7)};
    return values;
}

TEST(Protector, RoundTripsAndStoredForm)
{
    const auto key = Key(1);
    for (const std::string& plain : Passwords()) {
        SCOPED_TRACE(Hex(plain));
        const std::string stored = Protect(key, plain, "POP3password");
        EXPECT_TRUE(IsProtectedSecret(stored));
        // The added 2 rounds the division up to whole Base64 groups: 7 plain bytes make 35 sealed
        // ones, 12 groups and 54 characters with the mark.
        EXPECT_EQ(stored.size(), 6 + 4 * ((plain.size() + 28 + 2) / 3));
        for (char c : stored)
            EXPECT_TRUE(c > ' ' && c < 127) << "not printable ASCII";
        EXPECT_EQ(UnprotectSecretWithKey(key, stored, "POP3password").view(), plain);
        // A second protection of the same value differs (fresh nonce).
        EXPECT_NE(Protect(key, plain, "POP3password"), stored);
        // An empty string is found in any text, and a very short one can turn up in Base64 by
        // chance.
        if (plain.size() >= 4) {
            EXPECT_EQ(stored.find(plain), std::string::npos);
            EXPECT_EQ(stored.find(ciphers::EncodeBase64String(plain)), std::string::npos);
        }
    }
    // Up to 62 bytes fit a column of 128 characters.
    EXPECT_EQ(Protect(key, std::string(62, 'a'), "SMTPpassword").size(), 126u);
}

TEST(Protector, ValuesThatDoNotOpen)
{
    const auto key = Key(1);
    const std::string stored = Protect(key, "correct horse", "SMTPpassword");
    const std::string body = stored.substr(kProtectedMark.size());

    std::vector<std::pair<std::string, std::string>> cases;  // what, stored text
    // 13 plain bytes seal to 41, or 56 characters. Offsets 0 and 10 fall in the nonce, 20 in the
    // ciphertext and 53 in the tag, before the character that carries unused bits.
    for (size_t at : {size_t(0), size_t(10), size_t(20), body.size() - 3}) {
        std::string changed = stored;
        char& c = changed[kProtectedMark.size() + at];
        // Swapping within the alphabet always changes the character yet still decodes, so it is
        // the tag check that refuses the value.
        c = c == 'A' ? 'B' : 'A';
        cases.emplace_back("changed character " + std::to_string(at), changed);
    }
    // Each cut removes whole groups, so the rest still decodes. The first two leave 39 and 36
    // bytes and fail on the tag; the last leaves 3, less than nonce and tag need.
    for (size_t cut : {size_t(4), size_t(8), body.size() - 4})
        cases.emplace_back("cut by " + std::to_string(cut), stored.substr(0, stored.size() - cut));
    cases.emplace_back("mark only", std::string(kProtectedMark));
    // Four characters replace four, so the length stays a multiple of 4 and the alphabet check has
    // to catch it.
    cases.emplace_back("not Base64", std::string(kProtectedMark) + "!!!!" + body.substr(4));
    cases.emplace_back("line break", stored.substr(0, 20) + "\n" + stored.substr(20));
    cases.emplace_back("too short for nonce and tag", std::string(kProtectedMark) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // UnprotectSecretWithKey refuses a missing mark, whereas UnprotectSecret would hand this text
    // back as a plain password.
    cases.emplace_back("wrong version", "ztps2:" + body);

    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        try {
            UnprotectSecretWithKey(key, text, "SMTPpassword");
            ADD_FAILURE() << "opened";
        } catch (const TSecretUnreadable& error) {
            EXPECT_EQ(std::string(error.what()), kUnreadableMessage);
            // Only UnprotectSecret sets this flag, when the keyring throws; a value that fails
            // under a given key leaves it false.
            EXPECT_FALSE(error.keyringUnavailable());
        }
    }
    // Another purpose (an SMTP password copied into the POP3 column) and another key.
    EXPECT_THROW(UnprotectSecretWithKey(key, stored, "POP3password"), TSecretUnreadable);
    EXPECT_THROW(UnprotectSecretWithKey(Key(2), stored, "SMTPpassword"), TSecretUnreadable);
    // The untouched value still opens, so the refusals above come from the changes and not from a
    // bad start value.
    EXPECT_EQ(UnprotectSecretWithKey(key, stored, "SMTPpassword").view(), "correct horse");
}

TEST(Protector, PlainValuesAndTheMark)
{
    const std::vector<std::pair<std::string, bool>> marks = {{"ztps1:", true}, {"ztps1:abcd", true},
        {"ztps1", false}, {"ZTPS1:abcd", false}, {" ztps1:abcd", false}, {"", false}, {"secret", false}};
    for (const auto& [text, marked] : marks)
        EXPECT_EQ(IsProtectedSecret(text), marked) << text;
    // A plain value of an older database reads back unchanged without asking
    // the keyring.
    for (const std::string& plain : Passwords()) {
        // A marked value would send UnprotectSecret to the keyring, which this test must not
        // depend on.
        if (!IsProtectedSecret(plain)) {
            EXPECT_EQ(UnprotectSecret(plain, "POP3password").view(), plain);
        }
    }
}

TEST(Protector, OpensWithPythonCryptography)
{
    const auto key = Key(3);
    const std::string plain = "P\xC3\xA4ssw\xC3\xB6rt 42";
    const std::string stored = Protect(key, plain, "POP3password");
    // AESGCM.decrypt expects the tag right after the ciphertext, which is how the sealed bytes are
    // laid out, so raw[12:] is passed whole. Printing hex keeps the non-ASCII password independent
    // of the output encoding.
    const std::string script = R"(
import base64, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = bytes.fromhex(')" + Hex(key.data(), key.size()) + R"(')
stored = ')" + stored + R"('
assert stored.startswith('ztps1:')
raw = base64.b64decode(stored[6:], validate=True)
print(AESGCM(key).decrypt(raw[:12], raw[12:], b'POP3password').hex())
)";
    EXPECT_EQ(RunPython(script), Hex(plain) + "\n");
}

}  // namespace
