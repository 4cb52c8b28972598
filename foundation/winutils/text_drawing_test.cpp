// DrawText flags on QPainter: the flag mapping, measured rectangles and where
// the ink lands; the gradient's two ends.
#include "foundation/winutils/text_drawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The leftmost and rightmost columns and the lowest row with dark ink.
struct Ink {
    // -1 means that no dark pixel was found; the measuring test relies on it to show that nothing
    // was painted.
    int left = -1, right = -1, top = -1, bottom = -1;
};

// Rows are scanned from the top down, so the first dark row fixes top and each later one
// overwrites bottom. Grey values from 128 up count as background, which leaves out the faint edge
// pixels of smoothed glyphs.
Ink inkOf(const QImage& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (ink.left < 0 || x < ink.left) ink.left = x;
                if (x > ink.right) ink.right = x;
                if (ink.top < 0) ink.top = y;
                ink.bottom = y;
            }
    return ink;
}

// Paints on a white 200 by 60 image whose whole area is the text rectangle, so ink positions can
// be compared directly with 0, 200 and 60.
QImage drawn(const QString& text, unsigned format, int* height = nullptr)
{
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QRect rect(0, 0, 200, 60);
    const int result = DrawTextWide(painter, text, rect, format);
    if (height)
        *height = result;
    return image;
}

// The DT_VCENTER | DT_WORDBREAK row expects AlignTop, because vertical placement needs
// DT_SINGLELINE.
TEST(DrawTextWide, FlagsMapToQtTextFlags)
{
    const struct {
        unsigned format;
        int flags;
    } cases[] = {
        {DT_LEFT | DT_TOP, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine},
        {DT_VCENTER | DT_WORDBREAK, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic},
        {DT_EXPANDTABS | DT_NOCLIP | DT_NOPREFIX, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextDontClip},
    };
    // The format is printed in hex on failure, to match the way the DT_ constants are written.
    for (const auto& c : cases)
        EXPECT_EQ(QtTextFlags(c.format), c.flags) << std::hex << c.format;
}

TEST(DrawTextWide, InkFollowsTheAlignment)
{
    int height = 0;
    const Ink left = inkOf(drawn("Wide", DT_LEFT | DT_SINGLELINE, &height));
    const Ink right = inkOf(drawn("Wide", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE));
    ASSERT_GE(left.left, 0);
    // The ten pixels of slack on either side allow for the blank space a font leaves around a
    // glyph.
    EXPECT_LT(left.left, 10);
    EXPECT_GT(right.right, 190);
    // One line is much lower than the 60 pixel image, so moving it to the bottom must shift its
    // ink by more than 20 rows.
    EXPECT_GT(right.bottom, left.bottom + 20);
    EXPECT_GT(height, 0);
    EXPECT_LE(height, 60);
}

TEST(DrawTextWide, CalcRectMeasuresWithoutDrawing)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int lineHeight = QFontMetrics(painter.font()).height();
    // Both rectangles start too small for the text, 60 by 10, so a size left untouched would fail
    // the checks.
    QRect one(5, 5, 60, 10);
    EXPECT_EQ(DrawTextWide(painter, "alpha beta gamma delta", one, DT_CALCRECT | DT_SINGLELINE), lineHeight);
    EXPECT_EQ(one.height(), lineHeight);
    EXPECT_GT(one.width(), 60);  // a single line takes the width it needs
    QRect wrapped(5, 5, 60, 10);
    const int wrappedHeight = DrawTextWide(painter, "alpha beta gamma delta", wrapped, DT_CALCRECT | DT_WORDBREAK);
    // The text does not fit in 60 pixels, so wrapping must give at least two lines while the width
    // stays as passed in.
    EXPECT_GE(wrappedHeight, 2 * lineHeight);
    EXPECT_EQ(wrapped.width(), 60);
    // The painter is ended before the image is read, so that all painting is finished.
    painter.end();
    EXPECT_EQ(inkOf(image).left, -1);
}

TEST(DrawTextWide, EndEllipsisKeepsASingleLineInside)
{
    const Ink ink = inkOf(drawn(QString(80, 'W'), DT_SINGLELINE | DT_END_ELLIPSIS));
    EXPECT_LT(ink.right, 200);
    // A left edge of 0 or more proves that some ink was drawn, so an empty result cannot pass.
    EXPECT_GE(ink.left, 0);
}

TEST(GradientRect, RunsFromTheFirstColourToTheSecond)
{
    for (const bool horizontal : {true, false}) {
        QImage image(50, 50, QImage::Format_RGB32);
        QPainter painter(&image);
        // TColor keeps red in its low byte and blue in its third, the reverse of the usual RGB hex
        // order.
        GradientRect(painter, QRect(0, 0, 50, 50), 0x0000FF /* red */, horizontal, 0xFF0000 /* blue */);
        painter.end();
        // The far end lies along the gradient: the last column when horizontal, the last row when
        // vertical.
        const QPoint end = horizontal ? QPoint(49, 0) : QPoint(0, 49);
        // The limits 240 and 15 leave room for end pixels that are slightly blended.
        EXPECT_GT(qRed(image.pixel(0, 0)), 240);
        EXPECT_GT(qBlue(image.pixel(end)), 240);
        EXPECT_LT(qRed(image.pixel(end)), 15);
        const QPoint across = horizontal ? QPoint(0, 49) : QPoint(49, 0);
        EXPECT_EQ(image.pixel(0, 0), image.pixel(across));  // no change across the gradient
    }
}

} // namespace
