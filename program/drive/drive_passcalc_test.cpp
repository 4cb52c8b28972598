// The Password Generator and the Expression Calculator through the
// program: F8 and F7 open them, their commands work, the windows are made
// once and come back with what was chosen, the options reach the settings
// file, and the windows as pictures.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Fixture for both windows. A test sends one script through run(), then checks the printed lines
// and, afterwards, what that run left in its settings file.
class DrivePassCalc : public TDriveTemplateTest {
protected:
    // settingsFile() depends on runs_, so it has to be called after run(), and a second run in the
    // same test would make it point to another home.
    DrivePassCalc() : TDriveTemplateTest(QStringLiteral("office.zt3"), QString()) {}
    // Without the exit question, so every dialog a run shows is one of the
    // windows'.
    TDriveRun run(const QString& Script)
    {
        return Run(QStringLiteral("2026-12-21 10:00"), Script, QStringLiteral("ConfirmZentvExit=0"));
    }
    // The settings file of the last run.
    QString settingsFile() const { return dir_.path() + QStringLiteral("/home%1/ZentavoSettings.ini").arg(runs_); }
    // Printed lines and error output together, attached to the assertions so that a failure shows
    // the whole run.
    QString all(const TDriveRun& Run) const { return Run.Lines.join('\n') + "\n" + Run.ErrorOutput; }
};

TEST_F(DrivePassCalc, F8OpensThePasswordGeneratorAndItsOptionsAreKept)
{
    // The this-> is needed: inside its own initializer the local variable run already hides the
    // method of the same name.
    const TDriveRun run = this->run("passgen open\n"
                                    "passgen option symbols\n"
                                    "passgen option upper\n"
                                    "passgen min 20\n"
                                    "passgen generate\n"
                                    "passgen copy\n"
                                    "screenshot drive-password-generator\n"
                                    "passgen close\n"
                                    "action actPasswordGenerator\n"
                                    "passgen generate\n");
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").isEmpty()) << all(run).toStdString();
    const QStringList states = run.LinesStartingWith("PASSGEN ");
    // Each passgen command prints one PASSGEN line, also copy and close, while screenshot and
    // action add none. So the indexes follow the script: 0 is open, 3 is min 20, 4 is the first
    // generate, 7 is the generate after reopening.
    ASSERT_EQ(states.size(), 8) << all(run).toStdString();
    EXPECT_TRUE(states[0].startsWith("PASSGEN min=6 max=12 case=lower alpha=1 numbers=1 symbols=0 spaces=0 password="))
        << states[0].toStdString();
    // Only min was typed. The maximum was 12 and has followed it up to 20, so the range never ends
    // below its start.
    EXPECT_TRUE(states[3].startsWith("PASSGEN min=20 max=20 case=upper alpha=1 numbers=1 symbols=1 spaces=0 password="))
        << states[3].toStdString();
    // Twenty characters of upper-case letters, digits and symbols, by turns.
    const QString password = states[4].section("password=", 1);
    // With min and max both 20 the length is fixed. The loop relies on it: i runs 0, 3, ... 18, so
    // i + 1 reaches 19, the last character. An i + 2 would run past the end there.
    ASSERT_EQ(password.size(), 20) << password.toStdString();
    for (int i = 0; i < password.size(); i += 3) {
        EXPECT_TRUE(password[i].isUpper()) << password.toStdString();
        EXPECT_TRUE(password[i + 1].isDigit()) << password.toStdString();
    }
    // The copied text has to be the password that generate printed, and secret=1 means the
    // clipboard data carries the password manager hint.
    EXPECT_EQ(run.LinesStartingWith("CLIPBOARD "), QStringList{"CLIPBOARD " + password + " secret=1"});
    // Shown again from the Tools command: the same options.
    EXPECT_TRUE(states[7].startsWith("PASSGEN min=20 max=20 case=upper alpha=1 numbers=1 symbols=1 spaces=0 password="))
        << states[7].toStdString();

    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup("PassGen");
    EXPECT_EQ(settings.value("MinLength").toInt(), 20);
    EXPECT_EQ(settings.value("MaxLength").toInt(), 20);
    EXPECT_EQ(settings.value("TypeUpper").toInt(), 1);
    EXPECT_EQ(settings.value("IncludeSymbols").toInt(), 1);
    // The options are kept between runs, but the password itself must not reach the settings file.
    EXPECT_FALSE(settings.contains("Password"));

    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1) << all(run).toStdString();
    // "SCREENSHOT " is 11 characters, so the rest is the picture's path. A file that can't be
    // loaded gives a null image of width 0, which fails the size checks.
    const QImage picture(shots[0].mid(11));
    EXPECT_GT(picture.width(), 300);
    EXPECT_GT(picture.height(), 250);
}

TEST_F(DrivePassCalc, F7OpensTheCalculatorWhichCalculatesPutsAndInserts)
{
    const TDriveRun run = this->run("calc open\n"
                                    "calc eval 1+2+3\n"
                                    "calc put\n"
                                    "calc eval 1/0\n"
                                    "calc put\n"
                                    "calc eval 2*\n"
                                    "calc insert pi\n"
                                    "calc immediate\n"
                                    "calc type +1\n"
                                    "calc copy\n"
                                    "calc clear\n"
                                    "calc type (1+4)/sin(90)\n"
                                    "screenshot drive-expression-calculator\n"
                                    "calc close\n"
                                    "action actShowCalculator\n"
                                    "calc insert Last Result\n");
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").isEmpty()) << all(run).toStdString();
    // One line for each calc command. Put moves a result into the expression (6) but leaves 1/0
    // alone, as its result is an error. Insert and the immediate box don't recalculate, so "2* pi"
    // still shows the message of "2*"; typing +1 then does, giving 7.28318530717959. Since sin
    // takes degrees, sin(90) is 1 and the quotient 5, which Last Result brings back after the
    // window was closed.
    EXPECT_EQ(run.LinesStartingWith("CALC "),
              (QStringList{
                  "CALC expression= result= error=1",
                  "CALC expression=1+2+3 result=6 error=0",
                  "CALC expression=6 result=6 error=0",
                  "CALC expression=1/0 result=Division by zero. error=1",
                  "CALC expression=1/0 result=Division by zero. error=1",
                  "CALC expression=2* result=The expression ends where a value is expected. error=1",
                  "CALC expression=2* pi result=The expression ends where a value is expected. error=1",
                  "CALC expression=2* pi result=The expression ends where a value is expected. error=1",
                  "CALC expression=2* pi+1 result=7.28318530717959 error=0",
                  "CALC expression=2* pi+1 result=7.28318530717959 error=0",
                  "CALC expression= result=The expression is empty. error=1",
                  "CALC expression=(1+4)/sin(90) result=5 error=0",
                  "CALC expression=(1+4)/sin(90) result=5 error=0",
                  "CALC expression=5 result=5 error=0",
              }))
        << all(run).toStdString();
    // Copy takes the result, not the expression, and unlike a password it isn't marked secret.
    EXPECT_EQ(run.LinesStartingWith("CLIPBOARD "), QStringList{"CLIPBOARD 7.28318530717959 secret=0"});

    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup("QuickCalcForm");
    EXPECT_GE(settings.value("Width").toInt(), 450);
    EXPECT_TRUE(settings.contains("Top"));
    EXPECT_TRUE(settings.contains("Left"));
    EXPECT_EQ(settings.value("Maximized").toInt(), 0);

    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1) << all(run).toStdString();
    const QImage picture(shots[0].mid(11));
    EXPECT_GE(picture.width(), 450);
}

}  // namespace
