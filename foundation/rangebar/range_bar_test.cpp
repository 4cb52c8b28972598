// The range bar: Range and Window on the desktop's scroll bar, user moves told
// apart from moves by code, and the flat style's painter.
#include "foundation/rangebar/range_bar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Drives a shown bar with mouse events made by hand and checks its position, its user-change count
// and its painted pixels. Each test builds its own BarUnderTest, whose range of 100 and window of
// 25 allow positions 0..75. Events go straight to the widget and are handled before sendMouse
// returns, so results can be checked at once. The flat painter is shared by all bars, so the test
// that installs one also removes it.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct BarUnderTest {
    BarUnderTest()
    {
        bar.SetKind(sbVertical);
        bar.setGeometry(0, 0, 16, 200);
        bar.SetRange(100);
        bar.SetWindow(25);
        // The callback holds this, so a BarUnderTest must stay where it was built and not be
        // copied or moved.
        bar.OnUserChange = [this](TRangeBar&) { ++userChanges; };
        bar.show();
        QApplication::processEvents();
    }
    TRangeBar bar;
    int userChanges = 0;
};

TEST(RangeBar, CodeMovesRaiseNoUserChange)
{
    BarUnderTest t;
    t.bar.SetPosition(40);
    EXPECT_EQ(t.bar.Position(), 40);
    t.bar.SetPosition(500);  // brought inside 0..Range - Window
    EXPECT_EQ(t.bar.Position(), 75);
    t.bar.SetWindow(50);     // shrinking the room moves the position
    EXPECT_EQ(t.bar.Position(), 50);
    // Range 10 under Window 50 would give a maximum of -40; it is held at 0, and the position
    // follows.
    t.bar.SetRange(10);
    EXPECT_EQ(t.bar.Position(), 0);
    EXPECT_EQ(t.userChanges, 0);
}

TEST(RangeBar, ThumbLengthFollowsWindowOverRange)
{
    BarUnderTest t;
    const QRect track = t.bar.PartRect(TRangeBarPart::Track);
    const QRect handle = t.bar.PartRect(TRangeBarPart::Handle);
    // A quarter of the track, with two pixels allowed for the style's rounding.
    EXPECT_NEAR(handle.height(), track.height() * 25.0 / 100.0, 2.0);
    EXPECT_EQ(t.bar.Kind(), sbVertical);
}

TEST(RangeBar, DraggingTheThumbOrClickingAButtonIsAUserChange)
{
    BarUnderTest t;
    t.bar.SetIncrement(5);
    const QPoint grip = t.bar.PartRect(TRangeBarPart::Handle).center();
    sendMouse(&t.bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    EXPECT_EQ(t.bar.PressedPart(), TRangeBarPart::Handle);
    sendMouse(&t.bar, QEvent::MouseMove, grip + QPoint(0, 40), Qt::LeftButton);
    sendMouse(&t.bar, QEvent::MouseButtonRelease, grip + QPoint(0, 40), Qt::NoButton);
    EXPECT_GT(t.bar.Position(), 0);
    EXPECT_GT(t.userChanges, 0);
    EXPECT_EQ(t.bar.PressedPart(), TRangeBarPart::None);

    const int before = t.bar.Position();
    const int changes = t.userChanges;
    const QPoint down = t.bar.PartRect(TRangeBarPart::ButtonHigh).center();
    sendMouse(&t.bar, QEvent::MouseButtonPress, down, Qt::LeftButton);
    sendMouse(&t.bar, QEvent::MouseButtonRelease, down, Qt::NoButton);
    // The full step of 5 fits only if the drag stopped at 70 or lower, since the maximum is 75.
    EXPECT_EQ(t.bar.Position(), before + 5);
    EXPECT_EQ(t.userChanges, changes + 1);
}

void paintMagenta(QPainter& canvas, const TRangeBar& bar)
{
    canvas.fillRect(bar.rect(), QColor(255, 0, 255));
}

TEST(RangeBar, TheFlatStyleIsDrawnByTheInstalledPainter)
{
    BarUnderTest t;
    SetFlatRangeBarPainter(&paintMagenta);
    // The painter is installed but the style is still the default, so it must not be called yet.
    EXPECT_NE(t.bar.grab().toImage().pixel(8, 100), qRgb(255, 0, 255));
    t.bar.SetStyle(rbsMac);
    EXPECT_EQ(t.bar.grab().toImage().pixel(8, 100), qRgb(255, 0, 255));
    // The style stays rbsMac; with no painter, paintEvent goes back to the desktop look.
    SetFlatRangeBarPainter(nullptr);
    EXPECT_NE(t.bar.grab().toImage().pixel(8, 100), qRgb(255, 0, 255));
}

}  // namespace
