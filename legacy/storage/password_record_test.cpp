/*
 * Exercises making and checking password records, with an independent Python decoder as the
 * reference for the layout. A record made in C++ is opened to recover its plain key bytes, and
 * both go to the script in hex, which recomputes the checksums with its own CRC-16. Other cases
 * cover timing, the early exit for an empty password, the length limits and the hint key setting.
 * Checks with a non-empty password take at least 256 ms each, so the suite is slow by design.
 */
#include "legacy/storage/password_record.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace ruv::legacy {
namespace {

using Clock = std::chrono::steady_clock;
using testing::RunPythonScript;

// Two lowercase digits per byte, high half first, the form Python's bytes.fromhex reads: byte 0xE9
// gives "e9".
std::string Hex(const uint8_t* bytes, size_t size)
{
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

// Decodes the record with Python's struct as the layout gives it and checks
// each field against the plain key bytes and the password; prints "ok" or
// the first field that disagrees.
const char* kDecodeRecord = R"(
import struct, sys
record = bytes.fromhex(sys.argv[1]); key = bytes.fromhex(sys.argv[2])
password = bytes.fromhex(sys.argv[3]); hint = sys.argv[4] == 'hint'
def crc16_arc(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc
assert len(record) == 172, 'size'
enc_key, enc_password, key_sum, password_sum, enc_question = struct.unpack('<32s32sII100s', record)
assert all(1 <= b <= 254 for b in key), 'key bytes'
assert enc_key != key, 'key not enciphered'
assert key_sum == crc16_arc(key), 'key checksum'
if hint:
    assert password_sum == crc16_arc(password.ljust(32, b'\0')), 'password checksum'
    assert enc_password != password.ljust(32, b'\0') and any(enc_password), 'password field'
    assert any(enc_question), 'question field'
else:
    assert enc_password == bytes(32) and password_sum == 0 and enc_question == bytes(100), 'hint fields'
print('ok')
)";

struct Checked {
    bool match;
    std::chrono::milliseconds took;
};

// Measures from outside the call on the same kind of clock that CheckPasswordRecord uses, so the
// time seen here cannot be shorter than the time spent inside.
Checked Check(const TPasswordRecord& record, std::string_view password, TSecretText& keyText)
{
    const auto start = Clock::now();
    const bool match = CheckPasswordRecord(record, password, keyText);
    return {match, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
}

TEST(PasswordRecord, RecordsDecodeFieldByFieldAndOpenOnlyWithTheirPassword)
{
    for (const bool hint : {false, true}) {
        // The é is the single byte 0xE9, which makes this a test of 8-bit text; the wrong password
        // further down differs from it in that one character only.
        const std::string password = "Tr\xe9sor 42";
        TPasswordRecord record;
        MakePasswordRecord(record, password, hint ? "Where?" : "", hint ? "Here" : "");

        TSecretText keyText;
        const Checked right = Check(record, password, keyText);
        EXPECT_TRUE(right.match);
        EXPECT_GE(right.took, kPasswordCheckTime);
        // An ASSERT, because the loop and the hex conversion below read 32 bytes from keyText and
        // must not run on a shorter one.
        ASSERT_EQ(keyText.size(), kKeyTextLength);
        EXPECT_EQ(keyText.data()[kKeyBytes], 0);
        for (size_t i = 0; i < kKeyBytes; ++i) {
            EXPECT_GE(keyText.data()[i], 1);
            EXPECT_LE(keyText.data()[i], 254);
        }

        // The deciphered key text serves as the script's plain key, so a wrong key would show up
        // as a checksum mismatch there. The zero at its end is left out.
        const ProgramResult decoded = RunPythonScript(
            kDecodeRecord, {Hex(record.data(), record.size()), Hex(keyText.data(), kKeyBytes),
                            Hex(reinterpret_cast<const uint8_t*>(password.data()), password.size()), hint ? "hint" : "plain"});
        EXPECT_EQ(decoded.output, "ok\n") << (hint ? "with hint" : "without hint");

        TSecretText wrongKey;
        const Checked wrong = Check(record, "Tresor 42", wrongKey);
        EXPECT_FALSE(wrong.match);
        EXPECT_GE(wrong.took, kPasswordCheckTime);
        EXPECT_EQ(wrongKey.size(), kKeyTextLength);
    }
}

TEST(PasswordRecord, TwoRecordsOfOnePasswordHoldDifferentKeys)
{
    TPasswordRecord first;
    TPasswordRecord second;
    MakePasswordRecord(first, "same", "", "");
    MakePasswordRecord(second, "same", "", "");
    // The password is the same, so a difference can only come from the freshly drawn key bytes.
    EXPECT_NE(first, second);
}

TEST(PasswordRecord, AnEmptyPasswordFailsAtOnceAndLeavesTheKeyText)
{
    TPasswordRecord record;
    MakePasswordRecord(record, "x", "", "");
    // A recognisable earlier value, so that an assignment on the early exit would be noticed.
    TSecretText keyText("before");
    const Checked empty = Check(record, "", keyText);
    EXPECT_FALSE(empty.match);
    // Well below the 256 ms of a full check, with room for a slow machine.
    EXPECT_LT(empty.took, std::chrono::milliseconds(100));
    EXPECT_EQ(keyText.view(), "before");
}

TEST(PasswordRecord, RefusesLongPasswordsAndQuestionsWithoutWriting)
{
    struct Case {
        std::string password;
        std::string question;
        const char* message;
    };
    // Each case is one character over its limit; the lengths 32 and 100 themselves are accepted at
    // the end of the test.
    const Case cases[] = {
        {std::string(33, 'p'), "", "Password length should be shorter then 32"},
        {"p", std::string(101, 'q'), "Question length should be shorter then 100"},
    };
    for (const Case& c : cases) {
        TPasswordRecord record;
        // The first and last bytes are compared with this filler afterwards. Since making a record
        // begins by clearing all of it, even an early partial write would show.
        record.fill(0x5A);
        try {
            MakePasswordRecord(record, c.password, c.question, "answer");
            // Reached only when nothing was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const ELegacyError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(record[0], 0x5A);
        EXPECT_EQ(record[171], 0x5A);
    }
    TPasswordRecord record;
    EXPECT_NO_THROW(MakePasswordRecord(record, std::string(32, 'p'), std::string(100, 'q'), "a"));
}

TEST(PasswordRecord, TheHintKeyIsASettingOfSeventeenPrintableCharacters)
{
    const std::string key = PasswordHintKey();
    EXPECT_EQ(key.size(), kHintKeyLength);
    for (char c : key)
        EXPECT_TRUE(c > ' ' && c < 127);
    SetPasswordHintKey("another-hint-key!");
    EXPECT_EQ(PasswordHintKey(), "another-hint-key!");
    // The setting belongs to the whole process, so the earlier key is put back for tests that run
    // later.
    SetPasswordHintKey(key);
}

}  // namespace
}  // namespace ruv::legacy
