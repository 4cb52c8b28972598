// Offscreen tests of the doodle widget, probed by pixel: centring without
// bars, the bar figures of a wide picture at scale 2, an empty or refused
// picture, and panning by mouse. A screenshot goes to build/screenshots/.
#include "reader/views/doodle_view.h"

#include <QByteArray>
#include <QDir>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace reader {
namespace {

// A Data block of a picture whose left half is red and right half green.
QByteArray halvesBlock(int width, int height) {
    QByteArray data;
    // The conversion to unsigned lets negative sizes through: -4 is written as FC FF FF FF.
    for (int value : {width, height})
        for (int shift = 0; shift < 32; shift += 8) data.append(char((unsigned(value) >> shift) & 0xFF));
    // With a size of zero or below the loops add no pixels, and the block is just its 8-byte
    // header.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            // Stored order is blue, green, red, alpha, so the left half's 0, 0, 255, 255 is opaque
            // red.
            data.append(char(0)).append(char(left ? 0 : 255)).append(char(left ? 255 : 0)).append(char(255));
        }
    return data;
}

class DoodleView : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed white replaces the palette's colour, which could differ between systems and
        // break the background probes.
        view.Color = QColor(0xFF, 0xFF, 0xFF);
        view.resize(500, 300);
    }
    TVelmPaint view;
};

TEST_F(DoodleView, SmallPictureIsCentredWithoutBars) {
    ASSERT_TRUE(view.SetBitmapData(halvesBlock(100, 50)));
    view.Loaded();
    const QImage shown = view.RenderPicture();
    // The picture covers x 200 to 299 and y 125 to 174; the probes take its first and last pixel
    // and the points just outside.
    EXPECT_EQ(shown.pixel(200, 125), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(299, 174), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(199, 125), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(300, 175), qRgb(255, 255, 255));
    EXPECT_FALSE(view.HorizontalScrollBar()->isVisibleTo(&view));
    EXPECT_FALSE(view.VerticalScrollBar()->isVisibleTo(&view));
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    view.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/doodle_centred.png"));
}

TEST_F(DoodleView, WidePictureAtScaleTwo) {
    ASSERT_TRUE(view.SetBitmapData(halvesBlock(1000, 100)));
    view.SetScale(2.0f);
    // At scale 1 the load had centred at 500 - 250 = 250; Loaded centres again for scale 2 at 1000
    // - 250 = 750.
    view.Loaded();
    const QScrollBar* bar = view.HorizontalScrollBar();
    EXPECT_TRUE(bar->isVisibleTo(&view));
    // Qt's maximum excludes the page: 1500 + 500 is the zoomed width.
    EXPECT_EQ(bar->maximum() + bar->pageStep(), 2000);
    EXPECT_EQ(bar->pageStep(), 500);
    EXPECT_EQ(bar->value(), 750);
    EXPECT_FALSE(view.VerticalScrollBar()->isVisibleTo(&view));
    const QImage shown = view.RenderPicture();
    EXPECT_EQ(shown.pixel(249, 150), qRgb(255, 0, 0));  // picture x 999 / 2 lies left of the centre
    // View x 251 is zoomed x 1001, which falls on picture column 500, the first green one.
    EXPECT_EQ(shown.pixel(251, 150), qRgb(0, 255, 0));
    view.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/doodle_scaled.png"));
}

TEST_F(DoodleView, EmptyAndRefusedPicturesShowNothing) {
    // The blocks are an accepted 0 x 0, a 10 x 10 cut to 100 of its 408 bytes, and a negative
    // width. The result of SetBitmapData is not compared, because the first is accepted and the
    // others refused.
    for (const QByteArray& data : {halvesBlock(0, 0), halvesBlock(10, 10).left(100), halvesBlock(-4, 2)}) {
        view.SetBitmapData(data);
        view.Loaded();
        EXPECT_TRUE(view.Bitmap().isNull());
        EXPECT_EQ(view.RenderPicture().pixel(250, 150), qRgb(255, 255, 255));
        EXPECT_FALSE(view.HorizontalScrollBar()->isVisibleTo(&view));
        EXPECT_FALSE(view.VerticalScrollBar()->isVisibleTo(&view));
    }
}

TEST_F(DoodleView, PanningMovesThePictureByTheMouseTravel) {
    ASSERT_TRUE(view.SetBitmapData(halvesBlock(1000, 1000)));
    view.Loaded();
    // Centred at first: -(500 - 250) = -250 across and -(500 - 150) = -350 down.
    const int offsetX = view.Layout().OffsetX(), offsetY = view.Layout().OffsetY();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    // Built by hand so that buttons() reports the left button as held, without which the view
    // ignores the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 90), view.mapToGlobal(QPointF(130, 90)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(130, 90));
    EXPECT_EQ(view.Layout().OffsetX(), offsetX + 30);
    EXPECT_EQ(view.Layout().OffsetY(), offsetY - 10);
    const QImage shown = view.RenderPicture();
    // After the drag the offset is -220, so the colours meet at view x 280.
    const int boundary = view.Layout().OffsetX() + 500;  // red left of it, green from it
    EXPECT_EQ(shown.pixel(boundary - 1, 50), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(boundary, 50), qRgb(0, 255, 0));
}

}  // namespace
}  // namespace reader
