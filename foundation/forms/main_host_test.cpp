// The main host window: its placement in section "Main" (read back by
// Python's configparser), the first start and a placement no screen shows,
// the close refused by a docked window, and the vault lock on minimising.
// build/screenshots/host-window.png shows it with a docked window.
#include "foundation/forms/main_host.h"

#include "foundation/controls/panel.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// A stand-in section window that may refuse to close. It counts the closes it
// is asked about in a counter of the test's own, which outlives the window.
class TestSection : public QWidget {
public:
    explicit TestSection(int& asked) : asked(asked) {}
    bool refuse = false;
    int& asked;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++asked;
        if (refuse)
            event->ignore();
        else
            event->accept();
    }
};

class RecordingServices : public TMainHostServices {
public:
    RecordingServices() { previous_ = SetMainHostServices(this); }
    ~RecordingServices() override { SetMainHostServices(previous_); }
    int FormsMode() override { return formsMode; }
    bool CloseSectionWindows(bool IncludeHome) override
    {
        calls << QStringLiteral("CloseSectionWindows %1").arg(IncludeHome);
        return closes;
    }
    bool VaultLockMinimize() override { return lockOnMinimize; }
    bool PasswordsWindowExists() override { return passwordsWindow; }
    void LockVault() override { calls << QStringLiteral("LockVault minimized=%1").arg(Main && Main->isMinimized()); }

    int formsMode = 0;
    bool closes = true;
    bool lockOnMinimize = true;
    bool passwordsWindow = true;
    QStringList calls;

private:
    TMainHostServices* previous_ = nullptr;
};

class MainHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment_.Set("ZENTAVO_HOME", home_.path());
        SetProgramFolder(QString::fromStdString(home_.file("program")));  // no such folder: not writable
    }
    void TearDown() override
    {
        delete Main;
        SetProgramFolder(QString());
    }

    // Closes Main and waits until it is gone.
    static void CloseMain()
    {
        QPointer<TMain> window(Main);
        window->close();
        QElapsedTimer timer;
        timer.start();
        while (window && timer.elapsed() < 5000) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    // Section "Main" of the settings file as Python's configparser reads it.
    std::string StoredMain()
    {
        {
            std::ofstream(home_.file("read.py")) << "import configparser, sys\n"
                                                    "c = configparser.ConfigParser()\n"
                                                    "c.optionxform = str\n"
                                                    "c.read(sys.argv[1], encoding='utf-8')\n"
                                                    "s = c['Main'] if c.has_section('Main') else {}\n"
                                                    "print(' '.join(k + '=' + s[k] for k in sorted(s)))\n";
        }
        return RunPythonFile(home_.file("read.py"), {MainSettingsFile().toStdString()}).output;
    }

    TestTempDir home_;
    ScopedEnvironment environment_;
};

TEST_F(MainHostTest, FirstStartThenNormalAndMaximisedPlacementsComeBack)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    new TMain;
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(Main->windowTitle(), "Zentavo");
    const QRect expected((area.x() + area.width() - (area.width() - 100)) / 2,
                         (area.y() + area.height() - (area.height() - 100)) / 2, area.width() - 100, area.height() - 100);
    EXPECT_EQ(QRect(Main->pos(), Main->size()), expected);
    EXPECT_EQ(FirstStartPlacement(QRect(0, 0, 1920, 1040)), QRect(50, 50, 1820, 940));
    EXPECT_EQ(FirstStartPlacement(QRect(0, 30, 1280, 994)), QRect(50, 65, 1180, 894));

    Main->show();
    Main->move(40, 30);
    Main->resize(600, 400);
    CloseMain();
    EXPECT_EQ(Main, nullptr);
    EXPECT_EQ(StoredMain(), "Height=400 Left=40 Maximized=0 Top=30 Width=600\n");

    new TMain;
    EXPECT_EQ(QRect(Main->pos(), Main->size()), QRect(40, 30, 600, 400));
    Main->showMaximized();
    QApplication::processEvents();
    CloseMain();
    // Maximised: the earlier normal placement stays in the file.
    EXPECT_EQ(StoredMain(), "Height=400 Left=40 Maximized=1 Top=30 Width=600\n");

    new TMain;
    EXPECT_TRUE(Main->windowState() & Qt::WindowMaximized);
}

TEST_F(MainHostTest, APlacementNoScreenShowsGivesTheFirstStartPlacement)
{
    const QRect work(0, 0, 1600, 900);
    const QList<QRect> screens{QRect(0, 0, 1600, 900)};
    const QRect design(0, 0, 792, 566);
    TStoredPlacement stored;
    stored.Left = 3000;  // on a monitor that was removed
    stored.Top = 100;
    stored.Width = 800;
    stored.Height = 600;
    TPlacementDecision decision = DecidePlacement(stored, design, screens, work);
    EXPECT_TRUE(decision.UseDefault);
    EXPECT_EQ(decision.Normal, FirstStartPlacement(work));

    stored.Left = 1500;  // partly visible is kept
    decision = DecidePlacement(stored, design, screens, work);
    EXPECT_FALSE(decision.UseDefault);
    EXPECT_EQ(decision.Normal, QRect(1500, 100, 800, 600));

    TStoredPlacement onlyWidth;
    onlyWidth.Width = 500;  // each stored value applies alone
    EXPECT_EQ(DecidePlacement(onlyWidth, design, screens, work).Normal, QRect(0, 0, 500, 566));
    EXPECT_EQ(DecidePlacement(TStoredPlacement{}, design, screens, work).Normal, FirstStartPlacement(work));

    // Through the window and the settings file.
    {
        std::ofstream(MainSettingsFile().toStdString()) << "[Main]\nMaximized=0\nTop=-5000\nLeft=-9000\nWidth=300\nHeight=200\n";
    }
    new TMain;
    EXPECT_EQ(QRect(Main->pos(), Main->size()), FirstStartPlacement(QGuiApplication::primaryScreen()->availableGeometry()));
}

TEST_F(MainHostTest, ADockedWindowThatRefusesKeepsTheHostOpen)
{
    new TMain;
    QPointer<TMain> host(Main);
    int asked = 0;
    QPointer<TestSection> section(new TestSection(asked));
    section->setWindowTitle("Test section");
    auto* layout = new QVBoxLayout(section);
    layout->addWidget(new QLabel("A docked section window"));
    Main->DockSectionWindow(section);
    Main->show();
    QApplication::processEvents();
    EXPECT_EQ(section->parentWidget(), Main->PanelHolder);
    EXPECT_FALSE(section->isWindow());
    EXPECT_EQ(section->geometry(), Main->PanelHolder->rect());
    Main->resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(section->size(), Main->PanelHolder->size());
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    Main->grab().save(ZT_BINARY_DIR "/screenshots/host-window.png");

    section->refuse = true;
    EXPECT_FALSE(Main->close());
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(host);
    ASSERT_TRUE(section);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(StoredMain(), "\n");  // nothing saved for a refused close

    section->refuse = false;
    CloseMain();
    EXPECT_FALSE(host);
    EXPECT_FALSE(section);  // it agreed, so it went with the host
    EXPECT_EQ(asked, 2);
}

TEST_F(MainHostTest, TheDataModuleDecidesTheCloseAndTheVaultLocksOnMinimising)
{
    RecordingServices services;
    new TMain;
    Main->show();
    services.closes = false;
    EXPECT_FALSE(Main->close());
    EXPECT_EQ(services.calls, QStringList{"CloseSectionWindows 1"});

    services.calls.clear();
    Main->showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(services.calls, QStringList{"LockVault minimized=1"});
    Main->showNormal();
    services.passwordsWindow = false;  // no passwords window: nothing to lock
    Main->showMinimized();
    Main->showNormal();
    services.passwordsWindow = true;
    services.lockOnMinimize = false;
    Main->showMinimized();
    Main->showNormal();
    EXPECT_EQ(services.calls.size(), 1);

    services.calls.clear();
    services.formsMode = 1;  // multiple windows: the host closes without asking
    services.lockOnMinimize = true;
    CloseMain();
    EXPECT_EQ(Main, nullptr);
    EXPECT_TRUE(services.calls.isEmpty()) << services.calls.join(" | ").toStdString();
}

} // namespace
