// The index window: its controls and texts, the progress calls, the elapsed
// time, the busy bar's steps and the stop question.
#include "app/fulltext/db_ft_progress_form.h"

#include "app/splash/splash_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/controls/program_resources.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Drives the index window through its free functions and then reads its public controls. Every
// test starts with the program artwork in place and cleans up after itself, so no window, tick
// source or splash carries over to the next one. Time and answers are supplied by the tests: a
// replaced tick source stands for the clock, a presenter answers the stop question, and handlers
// are called directly instead of waiting for timers. No image lists are set, so icon indexes
// change nothing visible here.
class IndexWindow : public ::testing::Test {
protected:
    void SetUp() override { UseProgramResources(ZentavoArtwork()); }
    void TearDown() override
    {
        // The pointer is null when the test closed its window, and deleting null is harmless.
        // Otherwise the destructor clears it for the next test.
        delete DBFTProgressForm;
        // Drops a source that may refer to a local variable of the finished test.
        SetProgressTickSource({});
        CloseSplashForm();
    }
};

TEST_F(IndexWindow, TheProgressCallsFillTheLinesAndBars)
{
    EXPECT_FALSE(SetIndexProgress(-1, "nothing", 1, 1, 1, 1));
    EXPECT_FALSE(CloseIndexProgress());
    // With Show false the call returns before it creates anything.
    ShowIndexProgress(-1, "All Tables", 11, 0, 0, 0, false);
    EXPECT_EQ(DBFTProgressForm, nullptr);

    ShowIndexProgress(-1, "All Tables", 11, 0, 0, 0, true);
    TDBFTProgressForm* window = DBFTProgressForm;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Zentavo - Building Search Index");
    EXPECT_EQ(window->size(), QSize(378, 222));
    EXPECT_EQ(window->Label1->text(),
              "Please be patient while your database is being processed. This may take a long time.");
    EXPECT_EQ(window->LabelTable->text(), "All Tables");
    EXPECT_EQ(window->LabelMsg->text(), "Indexing.....");
    EXPECT_EQ(window->velmButton1->text(), "Stop Indexing");
    EXPECT_EQ(window->velmButton1->size(), QSize(103, 25));
    EXPECT_EQ(window->BusyImage->size(), QSize(32, 8));
    EXPECT_EQ(window->ProgressBar->size(), QSize(314, 16));
    EXPECT_EQ(window->ProgressBar->maximum(), 11);
    EXPECT_FALSE(window->parentWidget());  // a taskbar entry of its own
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(window->y(), qMax(0, (screen.height() - 222) / 2));

    // The order here is Position, Position2, Max, Max2: only the section position changes to 3,
    // and the maximum of 11 is kept. The index of 1 sends the caption to the section line.
    EXPECT_TRUE(SetIndexProgress(1, "Section 3 of 11: Contacts", 3, -1, -1, 0));
    EXPECT_EQ(window->LabelTable->text(), "Section 3 of 11: Contacts");
    EXPECT_EQ(window->ProgressBar->value(), 3);
    // The record maximum was 0 until this call, so the value of 4 checked below shows that the
    // maximum is applied before the position.
    EXPECT_TRUE(SetIndexProgress(-1, "Record 4 of 9: Building Search Index", -1, 4, -1, 9));
    EXPECT_EQ(window->LabelMsg->text(), "Record 4 of 9: Building Search Index");
    EXPECT_EQ(window->LabelTable->text(), "Section 3 of 11: Contacts");
    EXPECT_EQ(window->ProgressBar2->maximum(), 9);
    EXPECT_EQ(window->ProgressBar2->value(), 4);
    // A section maximum of 0 hides that bar, while the -1 values leave the rest alone.
    EXPECT_TRUE(SetIndexProgress(-1, "x", -1, -1, 0, -1));
    EXPECT_FALSE(window->ProgressBar->isVisible());

    // QPixmap::save does not create folders, so the path has to exist first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    window->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/index-progress.png"));
    EXPECT_TRUE(CloseIndexProgress());
    // The pointer is null right after the close, although no event loop has run to free the
    // window.
    EXPECT_EQ(DBFTProgressForm, nullptr);
}

TEST_F(IndexWindow, TheWindowSitsLowerWhileTheSplashShows)
{
    auto* splash = new TSplashForm();
    splash->show();
    // The splash has to be visible by now, because the offset is worked out only in this call.
    ShowIndexProgress(-1, "All Tables", 11, 0, 0, 0, true);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(DBFTProgressForm->y(), qMax(0, (screen.height() - 222) / 2 + 260));
}

TEST_F(IndexWindow, TheElapsedTimeCountsHoursMinutesAndSeconds)
{
    // A start other than 0 makes sure the label shows a difference and not the bare tick count.
    std::uint32_t now = 5000;
    SetProgressTickSource([&now] { return now; });
    ShowIndexProgress(-1, "All Tables", 11, 0, 0, 0, true);
    // 3725 seconds are 3600 + 120 + 5, so 1 hour, 2 minutes and 5 seconds.
    now += 3725 * 1000;
    DBFTProgressForm->Timer1Timer();
    EXPECT_EQ(DBFTProgressForm->LabelDuration->text(), "1 hrs 2 mins 5 seconds");
}

TEST_F(IndexWindow, TheBusyBarMovesASixteenthOfItsWidthAStep)
{
    // The four phases on a 30-pixel area: grow, shrink to the right, grow
    // back from the right, shrink to the left.
    TBusyBarState state;
    std::vector<std::tuple<int, int, int>> seen;
    // One cycle takes 31 + 30 + 30 + 30 = 121 steps, so 124 steps also cover the start of the
    // next.
    for (int i = 0; i < 124; ++i) {
        AdvanceBusyBar(state, 30);
        seen.emplace_back(state.Left, state.Right, state.Phase);
    }
    EXPECT_EQ(seen[0], std::make_tuple(0, 1, 0));
    EXPECT_EQ(seen[29], std::make_tuple(0, 30, 0));
    // The step after reaching the border changes only the phase; entry 29 already had the full
    // width.
    EXPECT_EQ(seen[30], std::make_tuple(0, 30, 1));
    EXPECT_EQ(seen[31], std::make_tuple(1, 30, 1));
    EXPECT_EQ(seen[60], std::make_tuple(30, 30, 2));
    EXPECT_EQ(seen[61], std::make_tuple(29, 30, 2));
    EXPECT_EQ(seen[90], std::make_tuple(0, 30, 3));
    EXPECT_EQ(seen[91], std::make_tuple(0, 29, 3));
    EXPECT_EQ(seen[120], std::make_tuple(0, 0, 0));
    EXPECT_EQ(seen[121], std::make_tuple(0, 1, 0));

    // On the window's 32-pixel panel the bar has 30 pixels: one a step.
    ShowIndexProgress(-1, "All Tables", 11, 0, 0, 0, true);
    DBFTProgressForm->StartBusyBar();
    TAnimationThread* bar = DBFTProgressForm->BusyBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->DrawWidth(), 30);
    // No events run between StartBusyBar and these calls, so the timer adds no steps and Right is
    // exactly 2.
    bar->Step();
    bar->Step();
    EXPECT_EQ(bar->State().Right, 2);
    // Rendering the window sends the panel a paint event, which takes the drawing path in the
    // event filter.
    DBFTProgressForm->grab();  // paints the bar without a fault
    DBFTProgressForm->StopBusyBar();
    EXPECT_EQ(DBFTProgressForm->BusyBar(), nullptr);
}

TEST_F(IndexWindow, StopAsksAndOnlyItsAffirmativeAnswerStops)
{
    QStringList asked;
    int answer = 7;
    // The answer is captured by reference, so changing the variable later changes the reply to the
    // next question.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        asked << dialog.MessageLabel->text();
        return answer;
    });
    ShowIndexProgress(-1, "All Tables", 11, 0, 0, 0, true);
    DBFTProgressForm->velmButton1->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Are you sure you want to cancel the Indexing of your database? If you cancel this, you will "
                        "have to perform a Full Index at a later time.");
    ASSERT_NE(DBFTProgressForm, nullptr);
    EXPECT_TRUE(DBFTProgressForm->isVisible());
    EXPECT_FALSE(DBFTProgressForm->StopRequested);
    // After a refusal the pass goes on as before, and progress calls still find the window.
    EXPECT_TRUE(SetIndexProgress(-1, "Record 1 of 2: Building Search Index", -1, 1, -1, 2));
    answer = 6;
    DBFTProgressForm->velmButton1->click();
    EXPECT_EQ(DBFTProgressForm, nullptr);
    // This false is how a running pass learns that the user has stopped it.
    EXPECT_FALSE(SetIndexProgress(-1, "Record 2 of 2: Building Search Index", -1, 2, -1, 2));
}

}  // namespace
