// The keyring layer and the protector through secretprobe, in processes of
// their own: inside the keyring fixture (a private D-Bus session with its own
// gnome-keyring-daemon) and without any session bus.
#include "crypto/components/base64.h"
#include "crypto/engine/test_helpers.h"
#include "platform/secrets/protector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using ruv::testing::ReadFile;
using ruv::testing::TempDir;
using ruv::testing::WriteFile;

// Runs command with /bin/sh; its exit status.
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file below folder with its contents.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "<folder>";
    return files;
}

TEST(Keyring, WithThePrivateKeyring)
{
    TempDir dir;
    const fs::path keyring = dir.path() / "keyring";
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    fs::create_directories(keyring / "zhome");
    // One scenario inside one fixture session; each step is its own process.
    const std::string script = R"(
set -u
P=')" + std::string(SECRETPROBE) + R"('
export ZENTAVO_HOME="$1/zhome"
cd "$2"
printf 'hunter2 first' | "$P" protect POP3password > a1; echo $? > a1.rc
secret-tool lookup application zentavo name protector-key > key1; echo $? > key1.rc
printf 'n\xc3\xa4chstes' | "$P" protect SMTPpassword > a2; echo $? > a2.rc
secret-tool lookup application zentavo name protector-key > key2
"$P" unprotect POP3password < a1 > p1; echo $? > p1.rc
"$P" unprotect SMTPpassword < a2 > p2; echo $? > p2.rc
"$P" unprotect SMTPpassword < a1 > p3 2> p3.err; echo $? > p3.rc
printf 'registration 4711' | "$P" store registration; echo $? > s.rc
secret-tool lookup application zentavo name registration > s1; echo $? > s1.rc
"$P" lookup registration > s2; echo $? > s2.rc
"$P" delete registration; echo $? > d1.rc
secret-tool lookup application zentavo name registration > s3; echo $? > s3.rc
"$P" lookup registration > s4; echo $? > s4.rc
"$P" delete registration; echo $? > d2.rc
secret-tool clear application zentavo name protector-key
"$P" unprotect POP3password < a1 > /dev/null 2> lost.err; echo $? > lost.rc
printf 'x' | "$P" protect POP3password > /dev/null; echo $? > new.rc
"$P" unprotect POP3password < a1 > /dev/null 2> other.err; echo $? > other.rc
# A keyring that stays locked (no prompt can be shown here) answers nothing.
dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
  org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login > /dev/null
"$P" unprotect POP3password < a1 > /dev/null 2> locked.err; echo $? > locked.rc
printf 'x' | "$P" protect POP3password > /dev/null 2> locked2.err; echo $? > locked2.rc
)";
    WriteFile(out / "scenario.sh", script);
    ASSERT_EQ(Shell("'" + std::string(KEYRING_FIXTURE) + "' '" + keyring.string() + "' bash '" +
                    (out / "scenario.sh").string() + "' '" + keyring.string() + "' '" + out.string() + "'"),
        0);
    const auto file = [&](const char* name) { return ReadFile(out / name); };

    // The key is made once, on the first protection, and held in the keyring.
    EXPECT_EQ(file("a1.rc"), "0\n");
    EXPECT_EQ(file("key1.rc"), "0\n");
    EXPECT_EQ(file("key1").size(), secrets::kProtectorKeySize);
    EXPECT_EQ(file("key2"), file("key1"));
    EXPECT_TRUE(secrets::IsProtectedSecret(file("a1")));
    // Other processes open what the first protected, for its own purpose only.
    EXPECT_EQ(file("p1"), "hunter2 first");
    EXPECT_EQ(file("p2"), "n\xc3\xa4" "chstes");
    EXPECT_EQ(file("p3.rc"), "2\n");
    EXPECT_EQ(file("p3.err"), std::string(secrets::kUnreadableMessage) + "\n");
    // A named secret is seen by secret-tool and then no longer.
    EXPECT_EQ(file("s.rc"), "0\n");
    EXPECT_EQ(file("s1"), "registration 4711");
    EXPECT_EQ(file("s2"), "registration 4711");
    EXPECT_EQ(file("d1.rc"), "0\n");
    EXPECT_NE(file("s3.rc"), "0\n");
    EXPECT_EQ(file("s3"), "");
    EXPECT_EQ(file("s4.rc"), "1\n");
    EXPECT_EQ(file("d2.rc"), "1\n");
    // A lost key, then a new key in its place: the old value does not open.
    EXPECT_EQ(file("lost.rc"), "2\n");
    EXPECT_EQ(file("lost.err"), std::string(secrets::kUnreadableMessage) + "\n");
    EXPECT_EQ(file("new.rc"), "0\n");
    EXPECT_EQ(file("other.rc"), "2\n");
    EXPECT_EQ(file("locked.rc"), "3\n");
    EXPECT_EQ(file("locked.err"), std::string(secrets::kUnreadableMessage) + "\n");
    EXPECT_EQ(file("locked2.rc"), "3\n");
    EXPECT_EQ(file("locked2.err"), std::string(secrets::kNoKeyringMessage) + "\n");

    // No file of the program's folders or the keyring's folder holds the key
    // or a secret in the clear (the keyring's own files are enciphered).
    const std::string key = file("key1");
    for (const auto& [path, contents] : Snapshot(keyring)) {
        SCOPED_TRACE(path);
        for (const std::string& secret : {key, ciphers::EncodeBase64String(key), std::string("hunter2 first"),
                 std::string("registration 4711"), std::string("n\xc3\xa4" "chstes")})
            EXPECT_EQ(contents.find(secret), std::string::npos);
    }
}

TEST(Keyring, WithoutASessionBus)
{
    TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path out = dir.path() / "out";
    fs::create_directories(home / "run");
    fs::create_directories(home / "zhome");
    fs::create_directories(out);
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    const std::string keyBytes(secrets::kProtectorKeySize, '\x5a');
    const std::string stored = secrets::ProtectSecretWithKey(
        ruv::TSecureBuffer(keyBytes.data(), keyBytes.size()), ruv::TSecretText("hunter2"), "POP3password");
    WriteFile(out / "stored", stored);
    const auto before = Snapshot(home);

    // No bus address and nothing at the runtime folder's bus; then an address
    // where no bus listens.
    const std::string h = home.string();
    const std::string base = "env -i PATH=/usr/bin:/bin HOME='" + h + "' XDG_RUNTIME_DIR='" + h + "/run' XDG_CONFIG_HOME='" +
        h + "/config' XDG_DATA_HOME='" + h + "/data' ZENTAVO_HOME='" + h + "/zhome' ";
    for (const std::string& environment : {base, base + "DBUS_SESSION_BUS_ADDRESS=unix:path='" + h + "/run/nobus' "}) {
        SCOPED_TRACE(environment);
        const std::string probe = environment + "'" + std::string(SECRETPROBE) + "' ";
        const std::string o = out.string() + "/";
        EXPECT_EQ(Shell("printf hunter2 | " + probe + "protect POP3password > '" + o + "p' 2> '" + o + "p.err'"), 3);
        EXPECT_EQ(ReadFile(out / "p"), "");
        EXPECT_EQ(ReadFile(out / "p.err"), std::string(secrets::kNoKeyringMessage) + "\n");
        EXPECT_EQ(Shell(probe + "unprotect POP3password < '" + o + "stored' > '" + o + "u' 2> '" + o + "u.err'"), 3);
        EXPECT_EQ(ReadFile(out / "u"), "");
        EXPECT_EQ(ReadFile(out / "u.err"), std::string(secrets::kUnreadableMessage) + "\n");
        EXPECT_EQ(Shell("printf 'plain old' | " + probe + "unprotect POP3password > '" + o + "q'"), 0);
        EXPECT_EQ(ReadFile(out / "q"), "plain old");
        EXPECT_EQ(Shell("printf x | " + probe + "store registration 2> '" + o + "s.err'"), 3);
        EXPECT_NE(ReadFile(out / "s.err").find("No keyring answers"), std::string::npos);
        EXPECT_EQ(Shell(probe + "lookup registration 2> /dev/null"), 3);
        EXPECT_EQ(Shell(probe + "delete registration 2> /dev/null"), 3);
    }
    // Nothing was written anywhere in the user's folders.
    EXPECT_EQ(Snapshot(home), before);
}

}  // namespace
