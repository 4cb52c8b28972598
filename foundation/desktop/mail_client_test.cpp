// Default mail client registration, checked with the real xdg-mime on private
// XDG folders.
#include "foundation/desktop/mail_client.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"
#include "testing/support/outside_reference.h"

namespace {

// Runs the registration against the installed xdg-mime inside a temporary folder. SetUp points
// HOME and the XDG config and data folders there, so that the entry and the association are looked
// up and written away from the user's own settings. The quoting test needs none of this and stands
// outside the fixture.
class MailClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
            return MissingReference("xdg-mime is not installed (package xdg-utils)");
        ASSERT_TRUE(dir_.isValid());
        const std::string home = dir_.path().toStdString();
        environment_.Set("XDG_CONFIG_HOME", home + "/config");
        environment_.Set("XDG_DATA_HOME", home + "/data");
        environment_.Set("HOME", home);
        // xdg-mime picks its method by the running desktop, which this variable names; without it
        // the result depends less on the session the test runs in.
        environment_.Unset("XDG_CURRENT_DESKTOP");
    }
    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first, while the folder still exists.
    ScopedEnvironment environment_;
};

TEST_F(MailClientTest, RegistrationMakesUsTheMailtoHandler)
{
    // The space shows that the Exec path is quoted while the Icon path stays plain.
    const QString program = "/opt/Zentavo 3/zentavo";
    EXPECT_FALSE(IsDefaultMailClient(program));
    QString error;
    ASSERT_TRUE(RegisterDefaultMailClient(program, error)) << error.toStdString();
    EXPECT_EQ(MailDesktopEntryPath(), dir_.path() + "/data/applications/zentavo-mail.desktop");
    QFile entry(MailDesktopEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("Exec=\"/opt/Zentavo 3/zentavo\" -compose %u\n"));
    // The picture is the program's own icon, which the build writes beside it.
    EXPECT_TRUE(text.contains("\nIcon=/opt/Zentavo 3/zentavo.png\n")) << text.toStdString();
    EXPECT_TRUE(IsDefaultMailClient(program));
    // The same registration for a program moved elsewhere is not ours any more.
    EXPECT_FALSE(IsDefaultMailClient("/usr/local/bin/zentavo"));

    // Asks xdg-mime directly, so this check does not rest on RunXdgMime.
    QProcess query;
    query.start("xdg-mime", {"query", "default", "x-scheme-handler/mailto"});
    ASSERT_TRUE(query.waitForFinished());
    EXPECT_EQ(query.readAllStandardOutput().trimmed(), "zentavo-mail.desktop");
}

TEST_F(MailClientTest, ControlCharactersInTheProgramNameAreRefused)
{
    QString error;
    // Written as it stands, this name would put a second Exec line into the entry.
    EXPECT_FALSE(RegisterDefaultMailClient("/opt/z\nExec=evil", error));
    EXPECT_FALSE(QFile::exists(MailDesktopEntryPath()));
}

TEST(DesktopExecQuoting, EscapesQuotingAndValueCharacters)
{
    struct Case { const char* in; const char* out; };
    // The backslashes are escaped for C++ too: the quote case expects two real backslashes before
    // the quote, and the backslash case expects four in a row.
    const Case cases[] = {
        {"/opt/z", "\"/opt/z\""},
        {"/a b/z", "\"/a b/z\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a$b`c", "\"/a\\\\$b\\\\`c\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%", "\"/100%%\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteDesktopExecArgument(c.in), QString(c.out)) << c.in;
}

} // namespace
