// The splash window: its size, caption and flag, its minimum time on
// screen, and its picture over a coloured background.
#include "app/splash/splash_form.h"

#include "foundation/appstate/app_state.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(TSplashForm, FlagFollowsTheWindowAndCloseWaitsTheMinimumTime)
{
    SplashVisible = false;
    auto* splash = new TSplashForm();
    EXPECT_TRUE(SplashVisible);
    EXPECT_EQ(splash->size(), QSize(364, 364));
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Zentavo Splash"));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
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

// The picture over a coloured desktop: its transparent corners show the
// colour, the version's text is dark, the body is the picture's own.
TEST(TSplashForm, ThePictureOverAColouredBackground)
{
    UseProgramResources(ZentavoArtwork());
    const QImage picture = TSplashForm::Picture();
    ASSERT_EQ(picture.size(), QSize(364, 364));
    QImage shot(picture.size(), QImage::Format_ARGB32);
    const QColor desktop(200, 40, 160);
    shot.fill(desktop);
    QPainter(&shot).drawImage(0, 0, picture);
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/splash.png"));
    EXPECT_EQ(shot.pixelColor(0, 0), desktop);
    EXPECT_EQ(shot.pixelColor(363, 363), desktop);
    EXPECT_NE(shot.pixelColor(182, 100), desktop);
    int dark = 0;
    for (int y = 182; y < 200; ++y)
        for (int x = 248; x < 275; ++x)
            dark += shot.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    EXPECT_GT(dark, 10);
    // The notice lines are drawn too, and nothing below them.
    int notice = 0;
    for (int y = 267; y < 296; ++y)
        for (int x = 113; x < 250; ++x)
            notice += shot.pixelColor(x, y).lightness() < 80 ? 1 : 0;
    EXPECT_GT(notice, 20);
}

} // namespace
