// The mail progress window: its texts, Cancel and every close setting the
// stop flag, updates after a stop ignored, the bar left alone by zero
// positions and maxima, the elapsed time on a test clock, the placement
// raised to 0, the send animations, and the screenshot mid-check.
#include "sections/mail/window/mail_window_test_support.h"

#include "foundation/dialogs/progress_forms.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/mail/window/mail_progress_form.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace mailtest;

// Drives the mail progress window through the free functions that open, update and close it, then
// reads its widgets and the slice's stop flag back. SetUp points the program folder at the build's
// own bin folder, which the animation checks rely on. The tick source and the program folder are
// set through free functions, not on the window, so TearDown puts both back before the base
// fixture goes down. The window has to be closed and the events pumped before that.
class MailProgressTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        MailWindowTest::SetUp();
        SetProgramFolder(QStringLiteral(ZT_BINARY_DIR "/bin"));
    }
    void TearDown() override
    {
        CloseMailProgress();
        QApplication::processEvents();
        SetProgressTickSource({});
        SetProgramFolder(QString());
        MailWindowTest::TearDown();
    }
};

TEST_F(MailProgressTest, CancelAndClosingStopAndLaterUpdatesAreIgnored)
{
    ShowMailProgress(true, 0);
    TMailProgressForm* window = MailProgressForm();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mail Progress"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->velmLabel8->text(), QStringLiteral("Mail Server"));
    EXPECT_EQ(window->velmLabel2->text(), QStringLiteral("Preparing...."));
    EXPECT_EQ(window->velmLabel7->text(), QStringLiteral("Unknown"));
    EXPECT_FALSE(slice().MailStopRequested());

    // Image 1 with SwitchImage on shows ImageReceive and hides ImageConnect; maximum 4 and
    // position 1 go straight to the bar.
    UpdateMailProgress(QStringLiteral("Receiving message 1 of 4..."), 4, 1, 1, true, QStringLiteral("Home"));
    EXPECT_EQ(window->ProgressBar->maximum(), 4);
    EXPECT_EQ(window->ProgressBar->value(), 1);
    EXPECT_TRUE(window->ImageReceive->isVisibleTo(window));
    EXPECT_FALSE(window->ImageConnect->isVisibleTo(window));
    // Position 0 and maximum 0 leave the bar as it is.
    UpdateMailProgress(QStringLiteral("Still"), 0, 0, -1, true, QStringLiteral("Home"));
    EXPECT_EQ(window->ProgressBar->maximum(), 4);
    EXPECT_EQ(window->ProgressBar->value(), 1);
    EXPECT_EQ(window->velmLabel2->text(), QStringLiteral("Still"));
    // Image -1 keeps the picture of the update before, even with SwitchImage on.
    EXPECT_TRUE(window->ImageReceive->isVisibleTo(window));
    UpdateMailProgress(QStringLiteral("Receiving message 2 of 4..."), 4, 2, 1, true, QStringLiteral("Home"));
    QApplication::processEvents();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(window->grab().toImage().save(folder + QStringLiteral("/mail-progress.png")));

    // click() emits clicked before it returns, so the checks below need no event pump.
    window->ButtonCancel->click();
    EXPECT_EQ(window->ButtonCancel->text(), QStringLiteral("Stopping..."));
    EXPECT_FALSE(window->ButtonCancel->isEnabled());
    EXPECT_TRUE(slice().MailStopRequested());
    UpdateMailProgress(QStringLiteral("After the stop"), 9, 9, 0, true, QString());
    // The text is still that of the last update before the stop; the 9 of 9 update changed
    // nothing.
    EXPECT_EQ(window->velmLabel2->text(), QStringLiteral("Receiving message 2 of 4..."));
    CloseMailProgress();
    QApplication::processEvents();
    EXPECT_EQ(MailProgressForm(), nullptr);
    // A stopping thread cannot open the window again.
    UpdateMailProgress(QStringLiteral("late"), 0, 0, 0, false, QString());
    EXPECT_EQ(MailProgressForm(), nullptr);

    // A new window starts a new run; closing it stops as Cancel does.
    ShowMailProgress(true, 0);
    // The flag was still set by the Cancel above, so opening the window is what cleared it.
    // Without that, the new run would have its updates ignored.
    EXPECT_FALSE(slice().MailStopRequested());
    MailProgressForm()->close();
    QApplication::processEvents();
    EXPECT_TRUE(slice().MailStopRequested());
}

TEST_F(MailProgressTest, TheClockThePlacementAndTheSendAnimations)
{
    std::uint32_t now = 1000;
    // The lambda holds now by reference, so it is good only while this test body runs; TearDown
    // replaces the source with an empty one.
    SetProgressTickSource([&now] { return now; });
    {
        // The block ends this registry object before the window opens and reads the same key. Left
        // -40 must come back as 0, while Top 30 is kept.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("MailProgress"), true));
        registry.WriteInteger(QStringLiteral("Left"), -40);
        registry.WriteInteger(QStringLiteral("Top"), 30);
    }
    // The option is on, yet a send (mode 1) must still open the window.
    module_->Options.HideMailCheckProgress = true;
    ShowMailProgress(true, 1);
    TMailProgressForm* window = MailProgressForm();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->x(), 0);
    EXPECT_EQ(window->y(), 30);
    // 3,725,000 ms are 3725 s: 3600 for 1 hour, 120 for 2 minutes, and 5 seconds. The timer's
    // method is called directly, so the test does not wait for a tick.
    now += 3725000;
    window->Timer1Timer();
    EXPECT_EQ(window->velmLabel7->text(), QStringLiteral("1 hrs 2 mins 5 seconds"));
    EXPECT_EQ(window->ImageReceive->property("animation").toString(), QStringLiteral("ProgressSendMail.gif"));
    EXPECT_EQ(window->ImageConnect->property("animation").toString(), QStringLiteral("ProgressSendConnect.gif"));
    ASSERT_NE(window->ImageReceive->movie(), nullptr);
    // The build's placeholders are real animations.
    EXPECT_TRUE(window->ImageReceive->movie()->isValid());
    EXPECT_EQ(window->ImageReceive->movie()->frameCount(), 2);
    // Closing stores the position, so the 25 read back below replaces the -40 written at the
    // start.
    window->move(25, 35);
    CloseMailProgress();
    QApplication::processEvents();
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("MailProgress"), false));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Left")), 25);
}
