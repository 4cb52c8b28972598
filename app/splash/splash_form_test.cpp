// The splash window: its size, the SplashVisible flag, its minimum time on
// screen, and its look.
#include "app/splash/splash_form.h"

#include "foundation/appstate/app_state.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

TEST(TSplashForm, FlagFollowsTheWindowAndCloseWaitsTheMinimumTime)
{
    SplashVisible = false;
    auto* splash = new TSplashForm();
    EXPECT_TRUE(SplashVisible);
    EXPECT_EQ(splash->size(), QSize(364, 364));
    EXPECT_EQ(SplashForm(), splash);
    splash->MinimumShowMs = 150;
    QElapsedTimer timer;
    timer.start();
    splash->show();
    CloseSplashForm();
    EXPECT_GE(timer.elapsed(), 100);
    EXPECT_FALSE(SplashVisible);
    EXPECT_EQ(SplashForm(), nullptr);
    CloseSplashForm();  // nothing left to close
}

TEST(TSplashForm, Screenshot)
{
    TSplashForm splash;
    splash.MinimumShowMs = 0;
    splash.show();
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(splash.grab().save(folder + "/splash.png"));
    splash.close();
}

} // namespace
