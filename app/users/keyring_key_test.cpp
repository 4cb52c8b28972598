// The user-password key text in the keyring: this test program runs itself
// again inside the keyring fixture (a private D-Bus session with its own
// gnome-keyring-daemon); there the key is made on first use, found again,
// seen by secret-tool, and replaced by one an administrator stores.
#include "app/users/password_forms.h"

#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The half that runs inside the fixture (disabled, so ordinary runs leave
// it out).
TEST(UserPasswordKeyInside, DISABLED_MadeOnceFoundAgainAndReplaceable)
{
    const char* out = std::getenv("ZT_KEYRING_OUT");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(users::KeyringUserPasswordKey(false).has_value());
    const auto made = users::KeyringUserPasswordKey(true);
    ASSERT_TRUE(made.has_value());
    std::ofstream(std::string(out) + "/made", std::ios::binary) << made->view();
    const auto again = users::KeyringUserPasswordKey(true);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->view(), made->view());
    const ProgramResult lookup = RunProgram({"secret-tool", "lookup", "application", "zentavo", "name", "user-password-key"});
    EXPECT_EQ(lookup.output, made->view());
    // An administrator brings the key text of another installation.
    ASSERT_EQ(std::system("printf 'Older-Key-Text16' | secret-tool store --label=test xdg:schema org.zentavo.Secret "
                          "application zentavo name user-password-key"),
              0);
    const auto brought = users::KeyringUserPasswordKey(false);
    ASSERT_TRUE(brought.has_value());
    EXPECT_EQ(brought->view(), "Older-Key-Text16");
}

TEST(UserPasswordKey, IsMadeInTheKeyring)
{
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    TestTempDir dir;
    const std::string run = "ZT_KEYRING_OUT='" + dir.path() + "' '" KEYRING_FIXTURE "' '" + dir.file("keyring") + "' '"
        + self + "' --gtest_filter=UserPasswordKeyInside.* --gtest_also_run_disabled_tests";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string made = ReadText(dir.file("made"));
    ASSERT_EQ(made.size(), 16u);
    for (char c : made)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << made;
}

}  // namespace
