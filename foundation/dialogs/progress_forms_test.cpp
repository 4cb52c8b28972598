// The progress windows: the duration on an injected clock, Cancel and the tag
// rule, the half-second close with full bars, and a new window after a close.
// Screenshots of all three go to build/screenshots/.
#include "foundation/dialogs/progress_forms.h"

#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ProgressFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        SetProgressTickSource([this] { return now_; });
    }
    void TearDown() override { SetProgressTickSource({}); }

    static void Screenshot(QWidget& window, const char* name)
    {
        QDir().mkpath(ZT_BINARY_DIR "/screenshots");
        window.grab().save(QString(ZT_BINARY_DIR "/screenshots/") + name);
    }

    static void WaitUntilDeleted(QPointer<QWidget>& window)
    {
        QElapsedTimer timer;
        timer.start();
        while (window && timer.elapsed() < 5000) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    std::uint32_t now_ = 4294960000u;  // a few seconds before the counter wraps
};

TEST_F(ProgressFormsTest, DurationCountsFromTheShowOnTheInjectedClock)
{
    const struct {
        std::uint32_t seconds;
        const char* text;
    } cases[] = {{0, "0 hrs 0 mins 0 seconds"}, {59, "0 hrs 0 mins 59 seconds"}, {3725, "1 hrs 2 mins 5 seconds"},
                 {90061, "25 hrs 1 mins 1 seconds"}};
    auto* form = new TDBProgressForm;
    form->show();
    const std::uint32_t start = now_;
    for (const auto& c : cases) {
        now_ = start + c.seconds * 1000 + 999;  // wraps past zero on the way
        form->Timer1Timer();
        EXPECT_EQ(form->LabelDuration->text().toStdString(), c.text);
    }
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->windowTitle(), "Zentavo Progress");
    EXPECT_EQ(form->size(), QSize(378, 141));
    EXPECT_EQ(form->ProgressBar->text(), "0%");
    Screenshot(*form, "progress-processing.png");
    EXPECT_EQ(DBProgressForm, form);
    QPointer<QWidget> guard(form);
    form->close();
    WaitUntilDeleted(guard);
    EXPECT_EQ(DBProgressForm, nullptr);
}

TEST_F(ProgressFormsTest, OpenProgressWindowAndANewOneAfterAClose)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(DBopenProgressForm, nullptr);
        auto* form = new TDBopenProgressForm;
        EXPECT_EQ(DBopenProgressForm, form);
        EXPECT_EQ(form->windowTitle(), "Zentavo Open Database");
        EXPECT_EQ(form->size(), QSize(378, 141));
        EXPECT_EQ(form->Label3->text(), "Database: None");
        EXPECT_EQ(form->ProgressBar->text(), "0%");
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_FALSE(form->Image1->pixmap().isNull());
        form->show();
        if (round == 0)
            Screenshot(*form, "progress-open.png");
        QPointer<QWidget> guard(form);
        form->reject();  // Esc does not close it
        EXPECT_TRUE(form->isVisible());
        form->close();
        WaitUntilDeleted(guard);
        EXPECT_FALSE(guard);
    }
}

TEST_F(ProgressFormsTest, CancelRequestsUntilTheTagSaysTheJobEnded)
{
    auto* form = new TFormProgress;
    form->show();
    QApplication::processEvents();  // activation clears CancelRequested
    form->Indicator->setValue(40);
    form->Indicator2->setValue(10);
    EXPECT_EQ(form->Indicator->text(), "40%");
    Screenshot(*form, "progress-backup.png");
    QPointer<QWidget> guard(form);
    form->CancelBtn->click();
    EXPECT_TRUE(form->CancelRequested);
    EXPECT_TRUE(form->isVisible());
    form->CancelBtn->setProperty("Tag", 1);
    form->CloseDelayMs = 0;
    form->CancelBtn->click();
    WaitUntilDeleted(guard);
    EXPECT_FALSE(guard);
    EXPECT_EQ(FormProgress, nullptr);
}

TEST_F(ProgressFormsTest, ClosingShowsFullBarsForHalfASecondWhileTheProgramRuns)
{
    auto* form = new TFormProgress;
    form->show();
    form->Indicator->setRange(0, 37);
    form->Indicator->setValue(3);
    form->Indicator2->setRange(0, 12);
    form->Indicator2->setValue(1);
    QPointer<TFormProgress> guard(form);
    int ticks = 0;
    QString stepText, overallText;
    // Started before the close and due long before the half second ends, so
    // it fires inside the wait however slow the machine; it reads the bars
    // only while the window exists (the window deletes itself once closed).
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!guard)
            return;
        ++ticks;
        stepText = guard->Indicator->text();
        overallText = guard->Indicator2->text();
    });
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    form->close();
    timer.stop();
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_GE(ticks, 1);  // the program kept running during the wait
    EXPECT_EQ(stepText, "100%");
    EXPECT_EQ(overallText, "100%");
    QPointer<QWidget> window(form);
    WaitUntilDeleted(window);
    EXPECT_FALSE(window);
}

} // namespace
