// The area capture with a picture standing in for the screens, and the
// offscreen platform's plain "not available".
#include "platform/screencapture/screen_capture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

// Runs captures without a user: one setter supplies a picture in place of the screens, the other
// the rectangle to drag. Both settings outlast the call that makes them, so the first test clears
// the source before expecting NotAvailable and the second clears both at its end. DraggedArea is
// checked apart, from its arguments alone.
TEST(ScreenCapture, OffscreenGivesNoPictureOfTheScreen)
{
    SetScreenCaptureSource(std::nullopt);
    EXPECT_FALSE(ScreenCaptureAvailable());
    EXPECT_FALSE(GrabScreens().has_value());
    EXPECT_EQ(CaptureScreenArea(), TScreenCaptureResult::NotAvailable);
    EXPECT_TRUE(ScreenCaptureNotAvailableMessage().contains("not available"));
}

TEST(ScreenCapture, DraggedRectangleOfTheSourceGoesToTheClipboard)
{
    QImage screens(200, 100, QImage::Format_RGB32);
    screens.fill(Qt::white);
    for (int y = 20; y < 50; ++y)
        for (int x = 30; x < 70; ++x)
            screens.setPixel(x, y, qRgb(0, 0, 255));
    SetScreenCaptureSource(screens);
    // Exactly the blue block, x 30 to 69 and y 20 to 49, so a shift by one pixel brings white into
    // a checked corner.
    SetScreenCaptureDrag(QRect(30, 20, 40, 30));
    ASSERT_EQ(CaptureScreenArea(), TScreenCaptureResult::Captured);
    const QImage captured = QApplication::clipboard()->image();
    EXPECT_EQ(captured.size(), QSize(40, 30));
    EXPECT_EQ(captured.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(captured.pixel(39, 29), qRgb(0, 0, 255));
    SetScreenCaptureDrag(std::nullopt);
    SetScreenCaptureSource(std::nullopt);
}

TEST(ScreenCapture, DraggedAreaInEitherDirectionStaysInsideTheScreens)
{
    const QRect bounds(0, 0, 100, 100);
    EXPECT_EQ(DraggedArea({10, 10}, {30, 40}, bounds), QRect(10, 10, 20, 30));
    EXPECT_EQ(DraggedArea({30, 40}, {10, 10}, bounds), QRect(10, 10, 20, 30));
    // The release lies outside, so 60 by 30 is cut to 10 by 10.
    EXPECT_EQ(DraggedArea({90, 90}, {150, 120}, bounds), QRect(90, 90, 10, 10));
    EXPECT_TRUE(DraggedArea({5, 5}, {5, 5}, bounds).isEmpty());
}
