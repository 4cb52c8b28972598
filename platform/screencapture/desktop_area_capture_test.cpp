// The desktop rectangle capture: the overlay takes the rectangle the mouse
// drags (in either direction) and puts its picture on the clipboard;
// Escape, the right button and a rectangle too small leave the clipboard as
// it was; an installed chooser answers instead of the overlay.
#include "platform/screencapture/desktop_area_capture.h"

#include <QApplication>
#include <QClipboard>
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
