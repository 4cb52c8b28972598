// The stored password forms against independent references: the hashed form
// recomputed by Python's hashlib from the salt and round count parsed out of
// the stored text, the older form against "openssl enc" over the zero-padded
// Windows-1252 bytes (Python makes those bytes and runs openssl).
#include "app/users/password_forms.h"

#include "testing/support/python_reference.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

using ruv::TSecretText;

// Hex keeps the list files to one tab-separated line per entry, whatever bytes a password holds
// and even when it is empty.
std::string Hex(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toHex().toStdString();
}

struct TPassword {
    const char* name;
    std::string utf8;
    // Selects the passwords that come back unchanged from the older form.
    bool fitsWindows1252;
};

std::vector<TPassword> Passwords()
{
    std::string sixtyFour;
    // Steps through the 94 printable characters from 0x21 to 0x7E. As 7 and 94 share no factor,
    // all 64 are different. 64 bytes is also the block length of HMAC-SHA-256, the longest key it
    // uses unhashed.
    for (int i = 0; i < 64; ++i)
        sixtyFour += char(0x21 + (i * 7) % 94);
    std::string twoHundred;
    // Twenty of the characters take two bytes, so this is 220 bytes in UTF-8 but 200 in
    // Windows-1252, which the older form pads to 208.
    for (int i = 0; i < 200; ++i)
        twoHundred += i % 10 == 9 ? "\xc3\xa9" : std::string(1, char('a' + i % 26));  // every tenth an e-acute
    // The order matters: the hashed-form test uses stored[1] as the hash of "a".
    return {
        {"empty", "", true},
        {"one letter", "a", true},
        {"64 ASCII characters", sixtyFour, true},
        {"Cyrillic", "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", false},  // "пароль"
        {"outside Windows-1252", "key \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x94\x91", false},
        {"200 characters", twoHundred, true},
    };
}

TEST(PasswordForms, TheHashedFormIsWhatHashlibComputesFromItsOwnParts)
{
    TestTempDir dir;
    std::ofstream list(dir.file("hashes.txt"));
    // Each hash takes a good part of a second, so they run side by side.
    std::vector<std::future<std::string>> hashing;
    // p is captured by value because the vector returned by Passwords() is gone once the loop
    // ends, while the tasks may still be running.
    for (const TPassword& p : Passwords())
        hashing.push_back(std::async(std::launch::async, [p] { return users::HashPassword(TSecretText(p.utf8)); }));
    std::vector<std::string> stored;
    for (size_t i = 0; i < hashing.size(); ++i) {
        // get() waits for each task in turn, so stored[i] belongs to password i whichever thread
        // finishes first.
        stored.push_back(hashing[i].get());
        EXPECT_LE(stored.back().size(), 128u) << Passwords()[i].name;
        EXPECT_TRUE(users::IsHashedPassword(stored.back())) << Passwords()[i].name;
        list << Hex(Passwords()[i].utf8) << '\t' << stored.back() << '\n';
    }
    // Writes out what is still buffered before Python opens the file.
    list.close();
    std::ofstream(dir.file("check.py")) << R"(
import base64, hashlib, sys
for line in open(sys.argv[1] + "/hashes.txt"):
    password, stored = line.rstrip("\n").split("\t")
    method, rounds, salt, key = stored.split("$")
    unpad = lambda s: base64.b64decode(s + "=" * (-len(s) % 4), validate=True)
    salt, key = unpad(salt), unpad(key)
    good = (method == "pbkdf2-sha256" and int(rounds) >= 600000 and len(salt) == 16 and len(key) == 32
            and hashlib.pbkdf2_hmac("sha256", bytes.fromhex(password), salt, int(rounds)) == key)
    print("ok" if good else "bad")
)";
    const ProgramResult python = RunProgram({"/usr/bin/python3", dir.file("check.py"), dir.path()});
    // A line that Python cannot split or decode raises an exception and shows up here as a nonzero
    // exit code.
    ASSERT_EQ(python.exitCode, 0);
    std::string allGood;
    // One "ok" is expected per password, so a missing line fails as well as a "bad" one.
    for (size_t i = 0; i < Passwords().size(); ++i)
        allGood += "ok\n";
    EXPECT_EQ(python.output, allGood);

    // Our own check agrees, and nothing else passes.
    const auto passwords = Passwords();
    std::vector<std::future<std::pair<bool, bool>>> checks;
    // i is copied because the loop changes it. The vectors can be captured by reference: they are
    // declared before checks, whose futures wait for their tasks when destroyed.
    for (size_t i = 0; i < passwords.size(); ++i)
        checks.push_back(std::async(std::launch::async, [&passwords, &stored, i] {
            // The empty password has no last character to change, so it becomes "x" and then "Z".
            std::string changed = passwords[i].utf8.empty() ? std::string("x") : passwords[i].utf8;
            // "Y" replaces a final "Z", so the changed password always differs from the right one.
            changed.back() = changed.back() == 'Z' ? 'Y' : 'Z';
            return std::pair(users::CheckHashedPassword(TSecretText(passwords[i].utf8), stored[i]),
                             users::CheckHashedPassword(TSecretText(changed), stored[i]));
        }));
    for (size_t i = 0; i < passwords.size(); ++i) {
        const auto [right, changed] = checks[i].get();
        EXPECT_TRUE(right) << passwords[i].name;
        EXPECT_FALSE(changed) << passwords[i].name << ", one character changed";
    }
    EXPECT_FALSE(users::CheckHashedPassword(TSecretText("wrong"), stored[1]));
    EXPECT_NE(users::HashPassword(TSecretText("a")), stored[1]);  // a fresh salt every time
}

TEST(PasswordForms, OnlyAWellFormedHashedTextCounts)
{
    const std::string salt(16, '\x5a');
    // A fixed salt makes the start of the text predictable, and 1000 rounds keep the test quick.
    const std::string good = users::HashPasswordWith(TSecretText("pw"), salt, 1000);
    ASSERT_TRUE(users::IsHashedPassword(good));
    EXPECT_TRUE(users::CheckHashedPassword(TSecretText("pw"), good));
    // Sixteen bytes of 0x5A: five groups of three give "Wlpa" each, and the last byte gives "Wg".
    const std::string saltText = "WlpaWlpaWlpaWlpaWlpaWg";
    // 19 is the length of "pbkdf2-sha256$1000$": 13 for the method, 4 for the digits and 2 for the
    // separators.
    ASSERT_EQ(good.substr(0, 19 + saltText.size()), "pbkdf2-sha256$1000$" + saltText);
    const std::string key = good.substr(good.rfind('$') + 1);
    // Most rows spoil one part of the good text. The round count is one above the limit, and "Wh"
    // differs from "Wg" only in the four spare bits, so it stands for the same salt bytes.
    const struct {
        const char* why;
        std::string text;
    } bad[] = {
        {"empty", ""},
        {"older form", "q8C0nKcF2wq7t0RYm5UxqA=="},
        {"another method", "pbkdf2-sha1$1000$" + saltText + "$" + key},
        {"no rounds", "pbkdf2-sha256$$" + saltText + "$" + key},
        {"zero rounds", "pbkdf2-sha256$0$" + saltText + "$" + key},
        {"leading zero", "pbkdf2-sha256$01000$" + saltText + "$" + key},
        {"too many rounds", "pbkdf2-sha256$10000001$" + saltText + "$" + key},
        {"signed rounds", "pbkdf2-sha256$+1000$" + saltText + "$" + key},
        {"short salt", "pbkdf2-sha256$1000$" + saltText.substr(1) + "$" + key},
        {"padded salt", "pbkdf2-sha256$1000$" + saltText + "==$" + key},
        {"short key", "pbkdf2-sha256$1000$" + saltText + "$" + key.substr(1)},
        {"extra part", good + "$"},
        {"not canonical", "pbkdf2-sha256$1000$WlpaWlpaWlpaWlpaWlpaWh$" + key},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(users::IsHashedPassword(b.text)) << b.why;
        // "pw" is the password behind good, so the rows built from its salt and key must fail for
        // their form and not for a wrong password.
        EXPECT_FALSE(users::CheckHashedPassword(TSecretText("pw"), b.text)) << b.why;
    }
}

TEST(PasswordForms, TheOlderFormIsOpensslsAesCbcOverTheZeroPaddedWindows1252Text)
{
    TestTempDir dir;
    // The three-character key text checks that key and vector are both filled up with zeros.
    const struct {
        const char* name;
        std::string keyText;
    } keys[] = {{"16 characters", "Kq7-zX2_pL9mN4vB"}, {"short, padded with zeros", "abc"}};
    std::ofstream list(dir.file("older.txt"));
    std::vector<std::string> ours;
    // The read-back loops below repeat this nesting and filter, because n finds each text in ours
    // by its position. Change both together.
    for (const auto& key : keys)
        for (const TPassword& p : Passwords())
            if (p.fitsWindows1252) {
                list << Hex(key.keyText) << '\t' << Hex(p.utf8) << '\n';
                ours.push_back(users::EncipherUserPassword(TSecretText(key.keyText), TSecretText(p.utf8)));
            }
    list.close();
    // With -nopad openssl adds nothing, so the script appends the zeros: 15 after one byte, none
    // after 64, and 16 for the empty password.
    std::ofstream(dir.file("older.py")) << R"(
import subprocess, sys
for line in open(sys.argv[1] + "/older.txt"):
    key, password = line.rstrip("\n").split("\t")
    key = (bytes.fromhex(key) + bytes(16))[:16].hex()
    data = bytes.fromhex(password).decode("utf-8").encode("cp1252")
    data += bytes(-len(data) % 16 if data else 16)
    out = subprocess.run(["openssl", "enc", "-aes-128-cbc", "-nopad", "-K", key, "-iv", key, "-a", "-A"],
                         input=data, capture_output=True, check=True).stdout
    print(out.decode().strip())
)";
    const ProgramResult python = RunProgram({"/usr/bin/python3", dir.file("older.py"), dir.path()});
    ASSERT_EQ(python.exitCode, 0);
    std::string expected;
    for (const std::string& text : ours)
        expected += text + "\n";
    EXPECT_EQ(python.output, expected);

    size_t n = 0;
    for (const auto& key : keys)
        for (const TPassword& p : Passwords())
            if (p.fitsWindows1252) {
                SCOPED_TRACE(std::string(key.name) + ", " + p.name);
                const auto back = users::DecipherUserPassword(TSecretText(key.keyText), ours[n]);
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(back->view(), p.utf8);
                EXPECT_TRUE(users::CheckOlderPassword(TSecretText(key.keyText), TSecretText(p.utf8), ours[n]));
                // The same password under another key text must not match, not even the empty one.
                EXPECT_FALSE(users::CheckOlderPassword(TSecretText("another key text"), TSecretText(p.utf8), ours[n]));
                ++n;
            }
    // Characters outside Windows-1252 are kept as "?".
    const TSecretText key("Kq7-zX2_pL9mN4vB");
    const auto cyrillic = users::DecipherUserPassword(key, users::EncipherUserPassword(key, TSecretText("\xd0\xbf\xd0\xb0")));
    ASSERT_TRUE(cyrillic.has_value());
    // Two letters of two bytes each give two marks: the replacement is per character, not per
    // byte.
    EXPECT_EQ(cyrillic->view(), "??");
    // Texts that are no older form do not decipher.
    for (const char* text : {"", "abc", "QUJD", "q8C0nKcF2wq7t0RY*5UxqA==", "pbkdf2-sha256$1$a$b"})
        EXPECT_FALSE(users::DecipherUserPassword(key, text).has_value()) << text;
}

}  // namespace
