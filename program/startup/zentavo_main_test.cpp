// Program start-up: the installation check, the order of the start-up, the
// splash switch, the reading order, the lock failure, the mail client offer
// and, with two real processes, the hand-over of a later start's arguments.
#include "program/startup/zentavo_main.h"

#include "app/datamodule/dm.h"
#include "app/splash/splash_form.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/folders/folders.h"
#include "tools/desktop/encryption/encrypt_files_forms.h"
#include "tools/minibar/small_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"
#include "testing/support/outside_reference.h"

namespace {

// A private program folder, settings folder and runtime folder for one test.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(path("prog/System"));
        QDir().mkpath(path("home"));
        environment_.Set("ZENTAVO_HOME", path("home").toStdString());
        environment_.Set("XDG_RUNTIME_DIR", path("run").toStdString());
        environment_.Set("XDG_CONFIG_HOME", path("config").toStdString());
        environment_.Set("XDG_DATA_HOME", path("data").toStdString());
        SetProgramFolder(path("prog"));
    }
    void TearDown() override
    {
        SetProgramFolder({});
        SetStartupHooks({});
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    QString path(const QString& name) const { return dir_.path() + "/" + name; }
    void install() const
    {
        QFile marker(path("prog/System/Defaults.ds3"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    void writeSettings(const QByteArray& text) const
    {
        QFile settings(path("home/ZentavoSettings.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(text);
    }
    QByteArray settingsText() const
    {
        QFile settings(path("home/ZentavoSettings.ini"));
        return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    }

    // What one in-process start showed.
    struct Run {
        int code = -1;
        QStringList events, dialogs;
        int exitQuestions = 0;
        bool splashAtMainForm = false, splashVisibleAtMainForm = false;
        bool encryptEnabledAtMainForm = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QStringList received;
        QByteArray settingsAtMainForm;  // the settings file when the MiniBar opened
    };

    // Runs ZentavoMain with arguments; the MiniBar is closed once it has taken
    // its own arguments. answer() answers dialogs (default: the Yes slot).
    Run start(QStringList arguments, std::function<int(TteDynaMess&)> answer = {})
    {
        Run run;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
            // The MiniBar's exit check asks before the program ends: the
            // tests here let it end.
            if (d.MessageLabel->text() == "Are you sure you want to completely exit Zentavo") {
                ++run.exitQuestions;
                return int(mrYesSlot);
            }
            run.dialogs << d.windowTitle() + "|" + d.MessageLabel->text();
            return answer ? answer(d) : int(mrYesSlot);
        });
        TStartupHooks hooks;
        hooks.onEvent = [&](const QString& e) { run.events << e; };
        hooks.onSplashCreated = [](TSplashForm& s) { s.MinimumShowMs = 0; };
        hooks.onMainFormCreated = [&](TSmallMain& m) {
            run.splashAtMainForm = SplashForm() != nullptr;
            run.splashVisibleAtMainForm = SplashVisible;
            run.encryptEnabledAtMainForm = dm && dm->actEncryptFiles->isEnabled();
            run.direction = QGuiApplication::layoutDirection();
            run.settingsAtMainForm = settingsText();
            m.OnRemoteParams = [&run, &m](const QStringList& a, const std::vector<TRemoteAction>&) {
                run.received = a;
                QTimer::singleShot(0, &m, &QWidget::close);
            };
        };
        SetStartupHooks(hooks);
        arguments.prepend("zentavo");
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        for (const QString& a : arguments)
            storage.push_back(a.toLocal8Bit());
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        run.code = ZentavoMain(static_cast<int>(storage.size()), argv.data());
        return run;
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

TEST_F(StartupTest, WithoutInstallationMarkerShowsTheMessageAndTouchesNoSettings)
{
    const Run run = start({"note.ztn"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.dialogs, QStringList{"Velm Zentavo  - Information|Zentavo.exe cannot be run. It must be installed correctly."});
    EXPECT_FALSE(run.events.contains("main form created"));
    EXPECT_TRUE(QDir(path("home")).isEmpty());
    EXPECT_FALSE(QFile::exists(path("prog/ZentavoSettings.ini")));
    EXPECT_FALSE(QFile::exists(path("run")));
}

TEST_F(StartupTest, CreatesAndDestroysInOrderAndLeavesLastParams)
{
    install();
    const Run run = start({"a note.ztn", "-go", "task://id.3"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.dialogs.isEmpty()) << run.dialogs.join("\n").toStdString();
    EXPECT_EQ(run.exitQuestions, 1);
    EXPECT_EQ(run.events, (QStringList{"splash shown", "data module created", "main form created", "loop ended",
                                       "main form destroyed", "data module destroyed", "splash closed",
                                       "instance released"}));
    EXPECT_EQ(run.received, (QStringList{"a note.ztn", "-go", "task://id.3"}));
    EXPECT_TRUE(run.encryptEnabledAtMainForm);
    EXPECT_TRUE(run.settingsAtMainForm.contains("LastParams=a note.ztn -go task://id.3"));
    // The data module's save at exit drops a pending command line.
    EXPECT_TRUE(settingsText().contains("LastParams="));
    EXPECT_FALSE(settingsText().contains("LastParams=a note"));
    EXPECT_FALSE(SplashVisible);
    EXPECT_EQ(SplashForm(), nullptr);
}

TEST_F(StartupTest, ANewUsersStartKeepsRunningWithTheMiniBarOfTheShippedDefinition)
{
    install();
    QDir().mkpath(path("prog/System/MiniBar"));
    ASSERT_TRUE(QFile::copy(QString(ZT_PROGRAM_DIR) + "/System/MiniBar/default.mbd",
                            path("prog/System/MiniBar/default.mbd")));
    QStringList dialogs;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        return int(mrYesSlot);
    });
    QStringList titled;
    QList<QSize> sizes;
    bool loopRanFiveSeconds = false;
    TStartupHooks startHooks;
    startHooks.onMainFormCreated = [&](TSmallMain& m) {
        QTimer::singleShot(5000, &m, [&] {
            loopRanFiveSeconds = true;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->windowTitle() == "Zentavo MiniBar") {
                    titled << window->windowTitle();
                    sizes << window->size();
                }
            m.Bar.Options.AutoHide = false;  // the whole bar, wherever the cursor is
            m.PaintLayered();
            sizes << m.size();
            m.close();
        });
    };
    SetStartupHooks(startHooks);
    char program[] = "zentavo";
    char noSplash[] = "-nosplash";
    char* argv[] = {program, noSplash, nullptr};
    EXPECT_EQ(ZentavoMain(2, argv), 0);
    EXPECT_TRUE(loopRanFiveSeconds);
    EXPECT_EQ(titled, QStringList{"Zentavo MiniBar"});
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[1], QSize(750, 30));
    EXPECT_TRUE(sizes[0] == QSize(750, 30) || sizes[0] == QSize(750, 3));  // auto-hidden away from the cursor
    EXPECT_EQ(dialogs, QStringList{"Are you sure you want to completely exit Zentavo"});
}

TEST_F(StartupTest, TheDataModulesToolActionsShowTheEncryptionWindows)
{
    // The data module loads its pictures from the program's set, which a
    // start registers.
    UseProgramResources(ZentavoArtwork());
    RegisterToolWindows();
    Tdm module;
    module.actEncryptFiles->activate(QAction::Trigger);
    module.actDecryptFiles->activate(QAction::Trigger);
    auto* encrypt = dynamic_cast<TEncryptFilesForm*>(module.ToolWindow("TEncryptFilesForm"));
    auto* decrypt = dynamic_cast<TDecryptFilesForm*>(module.ToolWindow("TDecryptFilesForm"));
    ASSERT_NE(encrypt, nullptr);
    ASSERT_NE(decrypt, nullptr);
    EXPECT_TRUE(encrypt->isVisible());
    EXPECT_TRUE(decrypt->isVisible());
    EXPECT_FALSE(encrypt->isModal());
    EXPECT_EQ(encrypt->windowTitle(), QStringLiteral("Encrypt Files"));
    // Closing keeps the window and writes its section of the settings file.
    encrypt->close();
    EXPECT_TRUE(settingsText().contains("[EncryptFiles]")) << settingsText().constData();
    module.actEncryptFiles->activate(QAction::Trigger);
    EXPECT_EQ(module.ToolWindow("TEncryptFilesForm"), encrypt);
    EXPECT_TRUE(encrypt->isVisible());
}

TEST_F(StartupTest, DateTextsFollowTheUsersLocale)
{
    TFormatSettings marked;
    marked.shortDateFormat = "not the locale's";
    SetDefaultFormatSettings(marked);
    start({"-nosplash"});
    EXPECT_EQ(DefaultFormatSettings().shortDateFormat, FormatSettingsFromLocale(QLocale::system()).shortDateFormat);
    EXPECT_EQ(DefaultFormatSettings().longMonthNames, FormatSettingsFromLocale(QLocale::system()).longMonthNames);
    SetDefaultFormatSettings(TFormatSettings{});
}

TEST_F(StartupTest, OnlyTheExactNosplashArgumentSuppressesTheSplash)
{
    install();
    Run run = start({"note.ztn", "-nosplash"});
    EXPECT_FALSE(run.splashAtMainForm);
    EXPECT_FALSE(run.splashVisibleAtMainForm);
    EXPECT_FALSE(run.events.contains("splash shown"));
    EXPECT_TRUE(run.settingsAtMainForm.contains("LastParams=note.ztn -nosplash"));

    run = start({"-NOSPLASH"});
    EXPECT_TRUE(run.splashAtMainForm);
    EXPECT_TRUE(run.splashVisibleAtMainForm);
    EXPECT_TRUE(run.events.contains("splash shown"));
}

TEST_F(StartupTest, WantSplashGraphicOffShowsNoSplash)
{
    install();
    writeSettings("[App]\r\nWantSplashGraphic=0\r\n");
    const Run run = start({});
    EXPECT_FALSE(run.splashAtMainForm);
    EXPECT_FALSE(run.splashVisibleAtMainForm);
}

TEST_F(StartupTest, BiDiModeOneIsRightToLeftOthersStayLeftToRight)
{
    install();
    struct Case { const char* value; Qt::LayoutDirection direction; };
    for (const Case& c : {Case{"1", Qt::RightToLeft}, Case{"7", Qt::LeftToRight}, Case{"0", Qt::LeftToRight}}) {
        writeSettings(QByteArray("[App]\r\nBiDiMode=") + c.value + "\r\n");
        const Run run = start({"-nosplash"});
        EXPECT_EQ(run.direction, c.direction) << c.value;
    }
}

TEST_F(StartupTest, LockFailureIsAnErrorWithAMessage)
{
    install();
    QFile blocker(path("run"));  // a file where the runtime folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Run run = start({"-nosplash"});
    EXPECT_EQ(run.code, 0);
    ASSERT_EQ(run.dialogs.size(), 1);
    EXPECT_TRUE(run.dialogs[0].startsWith("Velm Zentavo  - Error|Zentavo cannot make sure that it runs only once"))
        << run.dialogs[0].toStdString();
    EXPECT_FALSE(run.events.contains("main form created"));
}

TEST_F(StartupTest, UnreadableSettingsAreReportedAndTheProgramStillRuns)
{
    install();
    // A folder where the settings file should be: it can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(path("home/ZentavoSettings.ini")));
    const Run run = start({"-nosplash"});
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.events.contains("data module destroyed"));
    ASSERT_EQ(run.dialogs.size(), 2) << run.dialogs.join("\n").toStdString();
    EXPECT_TRUE(run.dialogs[0].startsWith("Velm Zentavo  - Error|The settings could not be read:"));
    EXPECT_TRUE(run.dialogs[1].startsWith("Velm Zentavo  - Error|The settings could not be saved:"));
}

TEST_F(StartupTest, MailClientOfferKeepsTheTickOnlyForConsent)
{
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty())
        return MissingReference("xdg-mime is not installed (package xdg-utils)");
    install();
    writeSettings("[App]\r\nCheckDefaultMailClient=1\r\n");
    auto tickAnd = [](int answer) {
        return [answer](TteDynaMess& d) {
            if (!d.cbdaa->isHidden())
                d.cbdaa->setChecked(true);
            return answer;
        };
    };
    Run run = start({"-nosplash"}, tickAnd(mrNoSlot));
    ASSERT_EQ(run.dialogs.size(), 1);
    EXPECT_TRUE(run.dialogs[0].endsWith("Would you like to set Zentavo as your Windows default Mail client?"));
    EXPECT_TRUE(settingsText().contains("CheckDefaultMailClient=1")) << settingsText().constData();

    run = start({"-nosplash"}, tickAnd(mrYesSlot));
    ASSERT_EQ(run.dialogs.size(), 1);
    EXPECT_TRUE(settingsText().contains("CheckDefaultMailClient=0")) << settingsText().constData();
    EXPECT_TRUE(QFile::exists(path("data/applications/zentavo-mail.desktop")));

    // Registered already: never asked again, even when the setting is on.
    writeSettings("[App]\r\nCheckDefaultMailClient=1\r\n");
    run = start({"-nosplash"});
    EXPECT_TRUE(run.dialogs.isEmpty());
}

// Two real processes of the start-up host.
class HandOverTest : public StartupTest {
protected:
    // How long a start of the program may take before the test gives up: a
    // whole program starting and ending, on a busy machine with two cores.
    static constexpr int kProcessWait = 60000;
    void SetUp() override
    {
        StartupTest::SetUp();
        install();
        probe_ = path("prog/zentavo_start_probe");
        ASSERT_TRUE(QFile::copy(ZT_START_PROBE, probe_));
        probeEnvironment_ = QProcessEnvironment::systemEnvironment();
        probeEnvironment_.insert("ZENTAVO_HOME", path("home"));
        probeEnvironment_.insert("XDG_RUNTIME_DIR", path("run"));
        probeEnvironment_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void startProbe(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(probeEnvironment_);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(probe_, arguments);
        ASSERT_TRUE(process.waitForStarted(kProcessWait));
    }
    // Reads lines of the first probe until one starts with prefix.
    static bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& line)
    {
        QElapsedTimer timer;
        timer.start();
        while (!seen.contains(line + "\n") && timer.elapsed() < kProcessWait) {
            process.waitForReadyRead(200);
            seen += process.readAllStandardOutput();
        }
        return seen.contains(line + "\n");
    }
    QString probe_;
    QProcessEnvironment probeEnvironment_;
};

TEST_F(HandOverTest, LaterStartsHandTheirArgumentsToTheFirstAndEnd)
{
    QProcess first;
    startProbe(first, {"first.ztn"});
    QByteArray firstOutput;
    ASSERT_TRUE(waitForLine(first, firstOutput, "READY")) << firstOutput.constData();
    ASSERT_TRUE(waitForLine(first, firstOutput, "RECEIVED: first.ztn"));

    // Two starts close together: each list arrives whole, whatever LastParams says.
    QProcess second, third;
    startProbe(second, {"-nosplash", "two words.ztn"});
    startProbe(third, {"-go", "contact://id.7"});
    for (QProcess* later : {&second, &third}) {
        ASSERT_TRUE(later->waitForFinished(kProcessWait));
        EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later->exitCode(), 0);
        EXPECT_FALSE(later->readAllStandardOutput().contains("READY"));  // no window of its own
    }
    EXPECT_TRUE(waitForLine(first, firstOutput, "RECEIVED: -nosplash|two words.ztn")) << firstOutput.constData();
    EXPECT_TRUE(waitForLine(first, firstOutput, "RECEIVED: -go|contact://id.7")) << firstOutput.constData();

    QProcess last;
    startProbe(last, {"--quit-probe"});
    ASSERT_TRUE(last.waitForFinished(kProcessWait));
    ASSERT_TRUE(first.waitForFinished(kProcessWait));
    firstOutput += first.readAllStandardOutput();
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(firstOutput.contains("RECEIVED: --quit-probe\n"));
    // The one question is the MiniBar's exit check.
    EXPECT_EQ(firstOutput.count("DIALOG:"), 1) << firstOutput.constData();
    EXPECT_TRUE(firstOutput.contains(
        "DIALOG: Velm Zentavo  - Confirmation|Are you sure you want to completely exit Zentavo\n"));
    // The last start left its arguments, which the first one took over; its
    // save at exit then wrote the pending command line empty.
    EXPECT_TRUE(settingsText().contains("LastParams="));
    EXPECT_FALSE(settingsText().contains("LastParams=--quit-probe"));
}

// What the first instance does with the arguments of later starts, each
// handed over whole through the real socket.
TEST_F(HandOverTest, TheFirstInstanceActsOnWhatLaterStartsHandOver)
{
    QDir().mkpath(path("My Files"));
    const QString office = path("My Files/office copy.zt3");
    ASSERT_TRUE(QFile::copy(ZT_BUILT_TEMPLATE, office));
    writeSettings("[App]\nOpenLastDatabase=0\nConfirmZentvExit=1\n");
    QProcess first;
    startProbe(first, {"-nosplash"});
    QByteArray seen;
    ASSERT_TRUE(waitForLine(first, seen, "RECEIVED: -nosplash")) << seen.constData();
    // One later start after the other; each has been acted on once its
    // list is reported.
    auto handOver = [&](const QStringList& arguments) {
        const QByteArray received = "RECEIVED: " + arguments.join('|').toUtf8() + "\n";
        const qsizetype before = seen.count(received);
        QProcess later;
        startProbe(later, arguments);
        // Generous bounds: opening a database in the first instance may take
        // long on a busy machine, and the later start waits for it.
        EXPECT_TRUE(later.waitForFinished(60000));
        EXPECT_EQ(later.exitCode(), 0);
        QElapsedTimer timer;
        timer.start();
        while (seen.count(received) == before && timer.elapsed() < 60000) {
            first.waitForReadyRead(200);
            seen += first.readAllStandardOutput();
        }
        EXPECT_GT(seen.count(received), before) << seen.constData();
    };
    const QByteArray composeMessage = "DIALOG: Velm Zentavo  - Error|In order to send, compose or receive messages, "
                                      "you need to have a database open, signed in and available.\n";
    handOver({"-compose", "mailto:ann@example.org?subject=Hello"});
    EXPECT_TRUE(seen.contains(composeMessage)) << seen.constData();
    EXPECT_FALSE(seen.contains("COMPOSE: "));

    handOver({"-nosplash", office});
    EXPECT_EQ(seen.count("EFFECT: OPEN-DATABASE " + office.toUtf8() + "\n"), 1) << seen.constData();
    handOver({office});
    EXPECT_EQ(seen.count("EFFECT: OPEN-DATABASE"), 1) << seen.constData();

    handOver({"-go", "contact://id.7/12"});
    EXPECT_TRUE(seen.contains("LINK: contact://id.7/12\n")) << seen.constData();
    handOver({"-go", "ztsys://BuildFTindex"});
    EXPECT_TRUE(seen.contains("EFFECT: REFUSED ztsys://BuildFTindex\n")) << seen.constData();
    EXPECT_TRUE(seen.contains(
        "DIALOG: Velm Zentavo  - Information|This link cannot be opened from the command line.\n"));
    EXPECT_FALSE(seen.contains("LINK: ztsys://"));

    // Now a database is open with its administrator signed in.
    handOver({"-compose", "mailto:ann@example.org?subject=Hello"});
    EXPECT_TRUE(seen.contains("COMPOSE: ann@example.org|Hello\n")) << seen.constData();
    EXPECT_EQ(seen.count(composeMessage), 1);

    QProcess last;
    startProbe(last, {"--quit-probe"});
    ASSERT_TRUE(last.waitForFinished(kProcessWait));
    ASSERT_TRUE(first.waitForFinished(kProcessWait));
    EXPECT_EQ(first.exitCode(), 0);
    // The exit wrote the open database as the one to open next time.
    EXPECT_TRUE(settingsText().contains("CurrentDatabaseFileName=" + office.toUtf8())) << settingsText().constData();
}

TEST_F(HandOverTest, UninstalledProcessShowsTheMessageAndExitsNormally)
{
    QFile::remove(path("prog/System/Defaults.ds3"));
    QProcess process;
    startProbe(process, {"-nosplash"});
    ASSERT_TRUE(process.waitForFinished(kProcessWait));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().contains(
        "DIALOG: Velm Zentavo  - Information|Zentavo.exe cannot be run. It must be installed correctly.\n"));
    EXPECT_TRUE(QDir(path("home")).isEmpty());
}

// The template the build writes into the program folder is what gets a new
// user past the installation check: a program folder holding it starts, with
// an empty settings folder, up to the MiniBar window.
TEST_F(HandOverTest, TheBuiltTemplateLetsTheProgramStart)
{
    QFile::remove(path("prog/System/Defaults.ds3"));
    ASSERT_TRUE(QFile::copy(ZT_BUILT_TEMPLATE, path("prog/System/Defaults.ds3")))
        << "the build did not write " << ZT_BUILT_TEMPLATE;
    ASSERT_TRUE(QDir(path("home")).isEmpty());
    QProcess process;
    startProbe(process, {"-nosplash"});
    QByteArray output;
    ASSERT_TRUE(waitForLine(process, output, "EVENT: main form created")) << output.constData();
    EXPECT_FALSE(output.contains("cannot be run"));

    QProcess quit;
    startProbe(quit, {"--quit-probe"});
    ASSERT_TRUE(quit.waitForFinished(kProcessWait));
    ASSERT_TRUE(process.waitForFinished(kProcessWait));
    output += process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(output.contains("EVENT: data module destroyed\n")) << output.constData();
}

} // namespace
