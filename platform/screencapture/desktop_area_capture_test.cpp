// The desktop rectangle capture: the overlay takes the rectangle the mouse
// drags (in either direction) and puts its picture on the clipboard;
// Escape, the right button and a rectangle too small leave the clipboard as
// it was; an installed chooser answers instead of the overlay.
#include "platform/screencapture/desktop_area_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QWidget* overlay()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("DesktopAreaOverlay") && window->isVisible())
            return window;
    return nullptr;
}

// Runs Steps on the overlay once it shows.
void whenShown(std::function<void(QWidget&)> Steps)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Steps] {
        if (QWidget* shown = overlay()) {
            timer->stop();
            timer->deleteLater();
            Steps(*shown);
        }
    });
    timer->start();
}

class DesktopAreaCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (GrabDesktop().isNull())
            GTEST_SKIP() << "no screen picture on this platform";
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override { SetDesktopAreaChooser({}); }
    static QSize clipboardPicture() { return QApplication::clipboard()->image().size(); }
};

TEST_F(DesktopAreaCapture, TheDraggedRectangleGoesToTheClipboard)
{
    const struct {
        QPoint from, to;
        QSize size;
    } cases[] = {{{10, 20}, {110, 70}, {101, 51}}, {{200, 150}, {150, 100}, {51, 51}}};
    for (const auto& c : cases) {
        whenShown([c](QWidget& shown) {
            QTest::mousePress(&shown, Qt::LeftButton, {}, c.from);
            QTest::mouseMove(&shown, c.to);
            QTest::mouseRelease(&shown, Qt::LeftButton, {}, c.to);
        });
        ASSERT_TRUE(CaptureDesktopAreaToClipboard());
        const QImage desktop = GrabDesktop();
        const QWidget* none = overlay();
        EXPECT_EQ(none, nullptr);
        // The overlay covers the screen, whose picture may be denser.
        const double scale = double(desktop.width()) / QGuiApplication::primaryScreen()->geometry().width();
        EXPECT_NEAR(clipboardPicture().width(), c.size.width() * scale, scale);
        EXPECT_NEAR(clipboardPicture().height(), c.size.height() * scale, scale);
    }
}

TEST_F(DesktopAreaCapture, CancellingOrTooSmallLeavesTheClipboard)
{
    const std::function<void(QWidget&)> ways[] = {
        [](QWidget& shown) { QTest::keyClick(&shown, Qt::Key_Escape); },
        [](QWidget& shown) { QTest::mousePress(&shown, Qt::RightButton, {}, QPoint(5, 5)); },
        [](QWidget& shown) {
            QTest::mousePress(&shown, Qt::LeftButton, {}, QPoint(30, 30));
            QTest::mouseRelease(&shown, Qt::LeftButton, {}, QPoint(30, 30));
        },
    };
    for (const auto& way : ways) {
        whenShown(way);
        EXPECT_FALSE(CaptureDesktopAreaToClipboard());
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

TEST_F(DesktopAreaCapture, AnInstalledChooserAnswersInsteadOfTheOverlay)
{
    QSize seen;
    SetDesktopAreaChooser([&seen](const QImage& Desktop, QRect& Area) {
        seen = Desktop.size();
        Area = QRect(-5, -5, 40, 30);  // clipped to the picture
        return true;
    });
    ASSERT_TRUE(CaptureDesktopAreaToClipboard());
    EXPECT_EQ(seen, GrabDesktop().size());
    EXPECT_EQ(clipboardPicture(), QSize(35, 25));
    SetDesktopAreaChooser([](const QImage&, QRect&) { return false; });
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(CaptureDesktopAreaToClipboard());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
}

}  // namespace

// A picture standing in for the screen is what is offered and dragged over;
// without one the offscreen platform gives no picture and says so.
TEST(DesktopCaptureSource, OffscreenIsNotAvailableWithoutAStandIn)
{
    SetDesktopSource(QImage());
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        EXPECT_FALSE(DesktopCaptureAvailable());
    }
    EXPECT_TRUE(DesktopCaptureNotAvailableMessage().contains(QStringLiteral("not available")));
}

TEST(DesktopCaptureSource, TheStandInIsGrabbedAndItsDraggedPartCaptured)
{
    QImage screen(300, 200, QImage::Format_RGB32);
    screen.fill(Qt::white);
    for (int y = 40; y < 90; ++y)
        for (int x = 20; x < 120; ++x)
            screen.setPixel(x, y, qRgb(0, 0, 255));
    SetDesktopSource(screen);
    EXPECT_TRUE(DesktopCaptureAvailable());
    EXPECT_EQ(GrabDesktop().size(), QSize(300, 200));
    // The overlay itself, dragged with the mouse over the stand-in.
    whenShown([](QWidget& Overlay) {
        const QPoint from = Overlay.rect().topLeft() + QPoint(20 * Overlay.width() / 300, 40 * Overlay.height() / 200);
        const QPoint to(119 * Overlay.width() / 300, 89 * Overlay.height() / 200);
        QTest::mousePress(&Overlay, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&Overlay, to);
        QTest::mouseRelease(&Overlay, Qt::LeftButton, Qt::NoModifier, to);
    });
    ASSERT_TRUE(CaptureDesktopAreaToClipboard());
    const QImage captured = QApplication::clipboard()->image();
    EXPECT_GT(captured.width(), 50);
    EXPECT_EQ(captured.pixel(captured.width() / 2, captured.height() / 2), qRgb(0, 0, 255));
    SetDesktopSource(QImage());
}
