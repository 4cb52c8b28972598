// The theme menu tried through zentavo_drive: a theme and Do Not Disturb
// chosen in a section window last to the next start (the settings file read
// by Python's configparser), and the system's internet settings answered
// with their message.
#include "program/drive/drive_test_support.h"
#include "testing/support/python_reference.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString iniValue(const QString& File, const QString& Key)
{
    return QString::fromStdString(PythonIniValue(File.toStdString(), "App", Key.toStdString()));
}

TEST(DriveTheme, TheChosenThemeAndDoNotDisturbLastToTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\n"
                                     "section 2\naction actThemeSetToVelm\naction actDoNotDisturb\n"
                                     "action actIESettings\nscreenshot theme-velm\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_TRUE(first.Lines.contains("ACTION actThemeSetToVelm enabled")) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(first.Lines.contains("ACTION actDoNotDisturb enabled")) << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("DIALOG: ").filter("Internet settings are not available on this system.").size(), 1)
        << first.Lines.join('\n').toStdString();
    const QString settings = home + "/ZentavoSettings.ini";
    EXPECT_EQ(iniValue(settings, "MainThemeColor"), QString::number(0xE0D0C8));
    EXPECT_EQ(iniValue(settings, "MainThemeMenuFontName"), "Segoe UI");
    EXPECT_EQ(iniValue(settings, "DoNotDisturb"), "1");

    // The next start shows the command's other face and turns it off again.
    const TDriveRun second = RunDrive(home, "actions\naction actDoNotDisturb\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString();
    EXPECT_EQ(iniValue(settings, "DoNotDisturb"), "0");
    EXPECT_EQ(iniValue(settings, "MainThemeColor"), QString::number(0xE0D0C8));
}

}  // namespace
