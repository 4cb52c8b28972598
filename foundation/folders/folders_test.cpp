// Folder rules: program folder, ZENTAVO_HOME, writable program folder, private folders.
#include "foundation/folders/folders.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// Runs the folder rules against real folders inside a temporary directory, steering them with
// environment variables and SetProgramFolder(). The program folder override is static and outlives
// a test, so the fixture clears it after each one. Every path is built below the temporary
// directory.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        SetProgramFolder({});
    }
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    void setVariable(const char* name, const QString& value) { environment_.Set(name, value.toStdString()); }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

TEST_F(FoldersTest, ZentavoHomeTakesThePlaceOfSettingsAndDataFolders)
{
    // Neither "home" nor "prog" is created, as these calls only build path texts.
    setVariable("ZENTAVO_HOME", path("home"));
    SetProgramFolder(path("prog"));
    EXPECT_EQ(SettingsFile("DatabaseStates.ini"), path("home") + "/DatabaseStates.ini");
    EXPECT_EQ(MainSettingsFile(), path("home") + "/ZentavoSettings.ini");
    EXPECT_EQ(DataFolder(), path("home"));
    EXPECT_EQ(ProgramFile("System/Defaults.ds3"), path("prog") + "/System/Defaults.ds3");
}

TEST_F(FoldersTest, WritableProgramFolderHoldsTheSettings)
{
    environment_.Unset("ZENTAVO_HOME");
    // The folder must exist, or access() would fail and the choice would fall to the user's
    // folder.
    QDir().mkpath(path("prog"));
    SetProgramFolder(path("prog"));
    EXPECT_EQ(SettingsFolder(), path("prog"));
}

TEST_F(FoldersTest, ReadOnlyProgramFolderSendsSettingsToTheUserConfigFolder)
{
    // For root, access() grants writing despite mode 0500, so the fallback would not be reached.
    if (::getuid() == 0)
        GTEST_SKIP() << "root may write every folder";
    environment_.Unset("ZENTAVO_HOME");
    setVariable("XDG_CONFIG_HOME", path("config"));
    QDir().mkpath(path("prog"));
    ::chmod(QFile::encodeName(path("prog")).constData(), 0500);
    SetProgramFolder(path("prog"));
    EXPECT_EQ(SettingsFolder(), path("config") + "/Zentavo");
    // The test never makes this folder itself, so its existence shows that SettingsFolder()
    // created it.
    EXPECT_TRUE(QDir(path("config") + "/Zentavo").exists());
    ::chmod(QFile::encodeName(path("prog")).constData(), 0700);
}

TEST_F(FoldersTest, PrivateFolderIsUserOnlyAndRefusesLinks)
{
    QString error;
    // "run" is missing as well, so this also covers creating parents.
    ASSERT_TRUE(EnsurePrivateFolder(path("run/deep"), error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("run/deep")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An open folder is closed to others.
    ::chmod(QFile::encodeName(path("run/deep")).constData(), 0777);
    ASSERT_TRUE(EnsurePrivateFolder(path("run/deep"), error));
    ::stat(QFile::encodeName(path("run/deep")).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The link's target has just passed the check, so the refusal can only come from the link
    // itself.
    ASSERT_EQ(::symlink(QFile::encodeName(path("run/deep")).constData(), QFile::encodeName(path("link")).constData()), 0);
    EXPECT_FALSE(EnsurePrivateFolder(path("link"), error));
    setVariable("XDG_RUNTIME_DIR", path("run/deep"));
    EXPECT_EQ(PrivateRuntimeFolder(error), path("run/deep"));
}

} // namespace
