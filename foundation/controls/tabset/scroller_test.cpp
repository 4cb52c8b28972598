// The two-arrow scroller: write rules, looks at the line coordinates, clicks.
#include "foundation/controls/tabset/scroller.h"

#include "foundation/controls/drawing.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Sends mouse events straight to a scroller that is not shown and checks its position, its looks
// and single pixels of a rendered image. The Scroller fixture counts OnClick calls and sets an
// arrow and a background colour that are easy to tell apart. Because the widget is not visible, a
// press takes no mouse grab, and each test sends the moves and releases itself. Points with x
// below 12 belong to the back arrow, the others to the forward one.
void mouse(QWidget& widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The OnClick handler captures this fixture's address, so a fixture must stay where it was
// created.
struct Scroller {
    Scroller()
    {
        scroller.OnClick = [this](TScroller*) { ++clicks; };
        scroller.SetArrowColor(RGBColor(200, 0, 0));
        scroller.SetColor(RGBColor(0, 0, 120));
    }
    QImage shot() { return scroller.grab().toImage(); }
    TScroller scroller;
    int clicks = 0;
};

TEST(Scroller, MinMaxAndPositionFollowTheirWriteRules)
{
    Scroller s;
    // Max has to go up first: both bounds start at 0 and SetMin takes only values below Max.
    s.scroller.SetMax(5);
    s.scroller.SetMin(5);  // not below Max: ignored
    EXPECT_EQ(s.scroller.Min(), 0);
    s.scroller.SetMax(10);
    s.scroller.SetMin(5);
    s.scroller.SetMax(3);  // below Min: ignored
    EXPECT_EQ(s.scroller.Max(), 10);
    EXPECT_EQ(s.scroller.Min(), 5);

    // The position starts at 0, below the new Min. 50 clamps to 10 and -3 to 5, each with a click;
    // the repeated 7 and the final 5 equal the current position and raise none.
    const struct {
        int write, position, clicks;
    } cases[] = {{7, 7, 1}, {7, 7, 1}, {50, 10, 2}, {-3, 5, 3}, {5, 5, 3}};
    for (const auto& c : cases) {
        s.scroller.SetPosition(c.write);
        EXPECT_EQ(s.scroller.Position(), c.position) << c.write;
        EXPECT_EQ(s.clicks, c.clicks) << c.write;
    }
}

TEST(Scroller, SizesFollowTheOrientation)
{
    TScroller scroller;
    EXPECT_EQ(scroller.size(), QSize(24, 13));
    // The resize request is undone at once by the scroller's resizeEvent.
    scroller.resize(50, 50);
    EXPECT_EQ(scroller.size(), QSize(24, 13));
    scroller.SetScrollPosition(spVertical);
    EXPECT_EQ(scroller.size(), QSize(16, 31));
}

TEST(Scroller, TheThreeLooksAtTheirLineCoordinates)
{
    Scroller s;
    const QRgb arrow = qRgb(200, 0, 0);
    const QRgb background = qRgb(0, 0, 120);
    s.scroller.SetMax(2);
    // Zero is already the position, so this raises no click and the count at the end of the test
    // is 1.
    s.scroller.SetPosition(0);  // back disabled, forward enabled
    QImage image = s.shot();
    // Back arrow: outline only.
    EXPECT_EQ(image.pixel(8, 2), arrow);
    EXPECT_EQ(image.pixel(8, 9), arrow);
    EXPECT_EQ(image.pixel(8, 10), arrow);       // the start of the third line
    EXPECT_EQ(image.pixel(3, 5), background);   // its end point is not drawn
    EXPECT_EQ(image.pixel(6, 4), arrow);
    // (5, 6) is the single filling pixel and (7, 5) lies on a filling line; both stay background
    // while the arrow is disabled.
    EXPECT_EQ(image.pixel(5, 6), background);
    EXPECT_EQ(image.pixel(7, 5), background);
    // Forward arrow: filled.
    EXPECT_EQ(image.pixel(16, 2), arrow);
    EXPECT_EQ(image.pixel(17, 6), arrow);
    EXPECT_EQ(image.pixel(19, 6), arrow);
    // The column at x = 22 belongs to the pressed frame, so it is background until the press
    // below.
    EXPECT_EQ(image.pixel(22, 5), background);

    mouse(s.scroller, QEvent::MouseButtonPress, QPoint(18, 6));
    EXPECT_EQ(s.scroller.ForwardLook(), TScroller::Look::Pressed);
    image = s.shot();
    EXPECT_EQ(image.pixel(22, 5), qRgb(255, 255, 255));   // white right line
    EXPECT_EQ(image.pixel(15, 12), qRgb(255, 255, 255));  // white bottom line
    EXPECT_EQ(image.pixel(12, 5), qRgb(0, 0, 0));         // black left line
    EXPECT_EQ(image.pixel(16, 0), qRgb(0, 0, 0));         // black top line
    EXPECT_EQ(image.pixel(19, 6), arrow);
    mouse(s.scroller, QEvent::MouseButtonRelease, QPoint(18, 6));
    EXPECT_EQ(s.scroller.Position(), 1);
    EXPECT_EQ(s.clicks, 1);
}

TEST(Scroller, AReleaseOutsideThePressedArrowChangesNothing)
{
    Scroller s;
    s.scroller.SetMax(3);
    mouse(s.scroller, QEvent::MouseButtonPress, QPoint(18, 6));
    // (4, 6) lies in the back arrow's half, which counts as outside for a press that began on the
    // forward arrow.
    mouse(s.scroller, QEvent::MouseMove, QPoint(4, 6));
    EXPECT_EQ(s.scroller.ForwardLook(), TScroller::Look::Enabled);
    mouse(s.scroller, QEvent::MouseMove, QPoint(20, 6));
    EXPECT_EQ(s.scroller.ForwardLook(), TScroller::Look::Pressed);
    // This move is what cancels the click: the release handler looks at the pressed flag and not
    // at its own coordinates.
    mouse(s.scroller, QEvent::MouseMove, QPoint(4, 6));
    mouse(s.scroller, QEvent::MouseButtonRelease, QPoint(4, 6));
    EXPECT_EQ(s.scroller.Position(), 0);
    EXPECT_EQ(s.clicks, 0);
}

TEST(Scroller, ADoubleClickCountsAsAPressAndDisabledArrowsIgnorePresses)
{
    Scroller s;
    mouse(s.scroller, QEvent::MouseButtonPress, QPoint(18, 6));  // Min = Max: nothing
    mouse(s.scroller, QEvent::MouseButtonRelease, QPoint(18, 6));
    EXPECT_EQ(s.clicks, 0);
    EXPECT_EQ(s.scroller.BackLook(), TScroller::Look::Disabled);
    EXPECT_EQ(s.scroller.ForwardLook(), TScroller::Look::Disabled);

    s.scroller.SetMax(5);
    mouse(s.scroller, QEvent::MouseButtonPress, QPoint(18, 6));
    mouse(s.scroller, QEvent::MouseButtonRelease, QPoint(18, 6));
    // The double click stands for the second press, so two press and release pairs bring the
    // position to 2.
    mouse(s.scroller, QEvent::MouseButtonDblClick, QPoint(18, 6));
    mouse(s.scroller, QEvent::MouseButtonRelease, QPoint(18, 6));
    EXPECT_EQ(s.scroller.Position(), 2);
    // The back arrow steps back by Change.
    s.scroller.Change = 2;
    // One step of 2 goes from 2 back to 0.
    mouse(s.scroller, QEvent::MouseButtonPress, QPoint(5, 6));
    mouse(s.scroller, QEvent::MouseButtonRelease, QPoint(5, 6));
    EXPECT_EQ(s.scroller.Position(), 0);
}

}  // namespace
