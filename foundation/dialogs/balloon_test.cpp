// The balloon: its shape for each placement, the screen clamp, the focus, the
// picture, the frame along the outline and the reuse of one window. The four
// placements are saved as build/screenshots/balloon-N.png.
#include "foundation/dialogs/balloon.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Checks the balloon in two layers. The layout tests call the plain functions with invented
// screens and fixed label sizes, so their results can be worked out by hand. The BalloonTest cases
// show real windows and read back the focus, the timer, the mask and the painted pixels; they need
// a primary screen and an event loop that is run by hand. Those that look at the tip or the pixels
// aim at the middle of the screen, away from the edges where the layout would shift the window.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(BalloonLayout, TheTailTipLandsOnThePointAndTheCornersAreRounded)
{
    // The area leaves room on all sides, so the tip must land exactly on the point. For placement
    // 0 the balloon is 230 x 111 with its tip at 209, 110, which puts the window at 491, 390.
    const QRect area(0, 0, 1600, 1200);
    for (int placement = 0; placement < 4; ++placement) {
        const TBalloonLayout layout = LayoutBalloon(700, 500, QSize(80, 16), QSize(200, 45), placement, area);
        const QRect& w = layout.Window;
        SCOPED_TRACE(placement);
        EXPECT_EQ(layout.TitlePos, QPoint(34, placement >= 2 ? 28 : 12));
        EXPECT_EQ(layout.IconPos, QPoint(10, placement >= 2 ? 28 : 10));
        EXPECT_EQ(layout.TextRect.topLeft(), QPoint(10, layout.TitlePos.y() + 16 + 8));
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added to get the row
        // after it.
        EXPECT_EQ(w.height(), layout.TextRect.bottom() + 1 + (placement >= 2 ? 10 : 30));
        EXPECT_EQ(w.width(), std::max(34 + 80, 10 + 200) + 20);
        // The tip pixel is in the shape and lies on X, Y.
        EXPECT_TRUE(layout.Shape.contains(layout.TailTip));
        EXPECT_EQ(w.topLeft() + layout.TailTip, QPoint(700, 500));
        // Beyond the tip there is nothing, along the tail's direction.
        const QPoint beyond = layout.TailTip + QPoint(0, placement >= 2 ? -1 : 1);
        EXPECT_FALSE(layout.Shape.contains(beyond));
        // Rounded corners of the body leave their outermost pixels out.
        const int bodyTop = placement >= 2 ? 22 : 0;
        // Above a bottom tail the body is H - 18 rows high, so its last row is H - 19.
        const int bodyBottom = placement >= 2 ? w.height() - 1 : w.height() - 19;
        for (const QPoint corner : {QPoint(0, bodyTop), QPoint(w.width() - 1, bodyTop), QPoint(0, bodyBottom),
                                    QPoint(w.width() - 1, bodyBottom)})
            EXPECT_FALSE(layout.Shape.contains(corner)) << corner.x() << "," << corner.y();
        EXPECT_TRUE(layout.Shape.contains(QPoint(5, bodyTop + 5)));
        EXPECT_TRUE(layout.Shape.contains(QPoint(w.width() / 2, bodyTop)));  // straight edges are full
        // Next to the body the tail is 20 pixels wide (18 on the first row
        // below a body it overlaps by two rows).
        const int row = placement >= 2 ? 21 : w.height() - 18;
        int tailWidth = 0;
        for (int x = 0; x < w.width(); ++x)
            tailWidth += layout.Shape.contains(QPoint(x, row)) ? 1 : 0;
        // A top tail is read at its base row, 21. A bottom tail is read at H - 18, which is step 2
        // of its rows and so 20 - 2 = 18 wide.
        EXPECT_EQ(tailWidth, placement >= 2 ? 20 : 18);
    }
}

TEST(BalloonLayout, StaysInsideTheScreenThatHoldsThePoint)
{
    // A screen that does not start at 0, 0.
    const QRect area(1920, 100, 1280, 900);
    // Each point sits near an edge that its placement pushes the balloon across. The balloon is
    // 330 wide, so from x = 3195 a left-hand tail would take it to 3505, past the edge at 3200.
    // The last case crosses the left and the top edge at once.
    const struct {
        int x, y, placement;
    } cases[] = {{3195, 500, 1}, {3195, 500, 3}, {1925, 500, 0}, {2500, 102, 0}, {2500, 998, 2}, {1921, 101, 2}};
    for (const auto& c : cases) {
        const TBalloonLayout layout = LayoutBalloon(c.x, c.y, QSize(120, 16), QSize(300, 60), c.placement, area);
        EXPECT_TRUE(area.contains(layout.Window)) << c.x << "," << c.y << " placement " << c.placement;
    }
}

// Installs the artwork that ShowBalloon searches for its picture; the check for a non-null icon
// depends on it.
class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override { UseProgramResources(ZentavoArtwork()); }
};

TEST_F(BalloonTest, ShowsWithoutTakingTheFocusAndReusesItsWindow)
{
    QWidget owner;
    auto* edit = new QLineEdit(&owner);
    auto* layout = new QVBoxLayout(&owner);
    layout->addWidget(edit);
    owner.show();
    owner.activateWindow();
    edit->setFocus();
    // The focus arrives through events. The assertion after this makes sure the edit really has
    // it, or the later focus checks would prove nothing.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    TBalloon balloon;
    const QRect area = screenArea();
    balloon.ShowBalloon(area.center().x(), area.center().y(), "Meeting", "Room 4 & the usual crowd", 7, 5, 0);
    QApplication::processEvents();
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(balloon.CurrentPicture, "INFO");  // kind 7
    EXPECT_FALSE(balloon.IconImage->pixmap().isNull());
    EXPECT_EQ(balloon.TitleLabel->text(), "Meeting");
    EXPECT_EQ(balloon.TextLabel->text(), "Room 4 & the usual crowd");
    EXPECT_TRUE(balloon.HideTimer->isActive());
    EXPECT_EQ(balloon.HideTimer->interval(), 5000);
    // Subtracting the window's position turns the screen point into mask coordinates, where it
    // must be the tail's tip.
    EXPECT_TRUE(balloon.mask().contains(QPoint(area.center().x(), area.center().y()) - balloon.pos()));

    // Called while the first balloon is still up, so the window is laid out again with a tail on
    // the other side and the 5 seconds give way to 3.
    balloon.ShowBalloon(area.center().x(), area.center().y(), "Again", QString(40, 'x'), 1, 3, 3);
    EXPECT_EQ(balloon.CurrentPicture, "ERROR");
    EXPECT_EQ(balloon.HideTimer->interval(), 3000);
    // Nearly the full 3 seconds must be left; the half second of slack is for a slow machine.
    EXPECT_GT(balloon.HideTimer->remainingTime(), 2500);
    EXPECT_EQ(QApplication::focusWidget(), edit);

    // Zero seconds has to cancel the countdown still running from the call before.
    balloon.ShowBalloon(area.center().x(), area.center().y(), "Stays", "up", 2, 0, 1);
    EXPECT_EQ(balloon.CurrentPicture, "WARNING");
    EXPECT_FALSE(balloon.HideTimer->isActive());
    // The state change reaches changeEvent, which has to bring the balloon back by the time the
    // events are processed.
    balloon.showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(balloon.isMinimized());
    EXPECT_TRUE(balloon.isVisible());
    balloon.HideBalloon();
    EXPECT_FALSE(balloon.isVisible());
}

TEST_F(BalloonTest, TheTimerHidesIt)
{
    TBalloon balloon;
    balloon.ShowBalloon(100, 100, "t", "x", 0, 1, 2);
    balloon.HideTimer->setInterval(20);  // the same timer, sooner
    balloon.HideTimer->start();
    QElapsedTimer clock;
    clock.start();
    // The timer fires only while events are processed. The 3 second limit turns a balloon that
    // never hides into a failed check instead of an endless loop.
    while (balloon.isVisible() && clock.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(balloon.isVisible());
}

TEST_F(BalloonTest, FrameAlongTheOutlineAndScreenshots)
{
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    const QRect area = screenArea();
    const QColor shadow = ToQColor(ThemePalette.BtnShadow);
    for (int placement = 0; placement < 4; ++placement) {
        TBalloon balloon;
        const QPoint point(area.x() + area.width() / 2, area.y() + area.height() / 2);
        // The placement doubles as the kind, so the four pictures show INFO, ERROR, WARNING and
        // INFO again. Zero seconds keeps the balloon up while its pixels are read.
        balloon.ShowBalloon(point.x(), point.y(), "Reminder",
                            "Call the garage about the car before Friday; they close early this week.", placement, 0,
                            placement);
        const QImage picture = balloon.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Worked out again from the window's mask, so the check also fails if the painted frame
        // and the mask drift apart.
        const QRegion frame = BalloonFrame(balloon.mask());
        int checked = 0;
        for (const QRect& r : frame)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x, ++checked)
                    ASSERT_EQ(QColor(picture.pixel(x, y)), shadow) << "placement " << placement << " at " << x << "," << y;
        // An empty frame would pass the loop without a single comparison. A complete outline has
        // roughly twice this many pixels.
        EXPECT_GT(checked, balloon.width() + balloon.height());
        // Inside the frame the tooltip colour shows.
        EXPECT_EQ(QColor(picture.pixel(balloon.width() / 2, placement >= 2 ? 24 : 2)), ToQColor(ThemePalette.InfoBk));

        QImage shaped = picture;
        // The mask is painted as opaque into an empty alpha image, and each pixel left at 0 is
        // then cleared in the copy. The saved file thus shows the balloon's shape and not its full
        // rectangle.
        QImage alpha(shaped.size(), QImage::Format_Alpha8);
        alpha.fill(0);
        {
            QPainter painter(&alpha);
            painter.setClipRegion(balloon.mask());
            painter.fillRect(alpha.rect(), QColor(0, 0, 0, 255));
        }
        for (int y = 0; y < shaped.height(); ++y)
            for (int x = 0; x < shaped.width(); ++x)
                if (qAlpha(alpha.pixel(x, y)) == 0)
                    shaped.setPixel(x, y, qRgba(0, 0, 0, 0));
        shaped.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/balloon-%1.png").arg(placement));
    }
}

} // namespace
