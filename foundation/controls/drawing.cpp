// Drawing helpers of the control library (see drawing.h). Rectangles follow the
// convention of the stored layouts: right and bottom edges are exclusive, so a
// QRect's right() + 1 and bottom() + 1 are used as R and B.
#include "foundation/controls/drawing.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QStyle>

#include <cmath>

namespace {

// Paints frames, button faces, gradients, arrows and colour-keyed bitmap pieces straight onto the
// caller's painter, keeping no state of its own. The larger helpers are built from the smaller
// ones: the palette frame is two line frames, the button face ends in FillGradient, and the skin
// stretchers cut their bitmap into pieces that go through StretchTransparentBitmap. Helpers that
// change the pen, brush or render hints save the painter first and restore it at the end, so the
// caller finds its settings as they were.
int rightEdge(const QRect& r) { return r.x() + r.width(); }
int bottomEdge(const QRect& r) { return r.y() + r.height(); }

QPen onePixelPen(TColor color)
{
    QPen pen(ToQColor(color));
    pen.setWidth(1);
    // A cosmetic pen stays one device pixel wide even when the painter is scaled.
    pen.setCosmetic(true);
    return pen;
}

// An image in which the pixels of the transparent colour have alpha 0.
QImage withTransparentColor(const QImage& source, TColor transparent)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off here and in the comparison, so a pixel matches by its red, green and
    // blue alone.
    const QRgb key = ToQColor(transparent).rgb() & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
    }
    return image;
}

// TColor keeps red in its low byte while QRgb keeps it in the third, so the channels are taken
// apart and put together again instead of copying the number.
TColor pixelColor(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

} // namespace

void FillRectColor(QPainter& Canvas, const QRect& Rect, TColor Color)
{
    Canvas.fillRect(Rect, ToQColor(Color));
}

void DrawFrameLines(QPainter& Canvas, const QRect& Rect, TColor TopLeftColor, TColor BottomRightColor)
{
    const int l = Rect.x(), t = Rect.y(), r = rightEdge(Rect), b = bottomEdge(Rect);
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setBrush(Qt::NoBrush);
    // A line to a point excludes that point, as the pen of the stored layouts does.
    Canvas.setPen(onePixelPen(TopLeftColor));
    // QPainter includes both end points, so each end stops one pixel short of the excluded point.
    // For QRect(1, 1, 8, 6) (R 9, B 7) the left line runs from (1, 5) to (1, 2) and the top one
    // from (1, 1) to (7, 1). The four conditions skip a line that would have no pixels, as the
    // left one in a frame two pixels high.
    if (b - 2 > t)
        Canvas.drawLine(l, b - 2, l, t + 1);
    if (r - 1 > l)
        Canvas.drawLine(l, t, r - 2, t);
    // The second colour comes after the first and owns the top-right and bottom-left corners.
    Canvas.setPen(onePixelPen(BottomRightColor));
    if (b - 1 > t)
        Canvas.drawLine(r - 1, t, r - 1, b - 2);
    if (r - 1 > l - 1)
        Canvas.drawLine(r - 1, b - 1, l, b - 1);
    Canvas.restore();
}

void DrawPaletteFrame(QPainter& Canvas, const QRect& Rect)
{
    DrawFrameLines(Canvas, Rect, ThemePalette.BtnShadow, ThemePalette.BtnHighlight);
    // The inner ring lies one pixel further in and has the face colour on all sides; the area
    // inside it is left unpainted.
    DrawFrameLines(Canvas, Rect.adjusted(1, 1, -1, -1), ThemePalette.BtnFace, ThemePalette.BtnFace);
}

void FillGradient(QPainter& Canvas, const QRect& Rect, TColor FromColor, TColor ToColor, bool Vertical)
{
    if (Rect.isEmpty())
        return;
    // The end point is the exclusive edge, so the last row or column comes close to ToColor
    // without quite reaching it.
    QLinearGradient gradient(Rect.topLeft(), Vertical ? QPointF(Rect.x(), bottomEdge(Rect))
                                                      : QPointF(rightEdge(Rect), Rect.y()));
    gradient.setColorAt(0, ToQColor(FromColor));
    gradient.setColorAt(1, ToQColor(ToColor));
    Canvas.fillRect(Rect, gradient);
}

void DrawPaletteButton(QPainter* DC, const QRect& Rect, bool Hot, bool Down)
{
    if (!DC)
        return;
    DC->save();
    DC->setRenderHint(QPainter::Antialiasing, true);
    DC->setPen(onePixelPen(ThemePalette.BtnShadow));
    DC->setBrush(ToQColor(ThemePalette.BtnFace));
    // The half-pixel inset puts the one-pixel outline on pixel centres; on whole coordinates
    // antialiasing would smear it over two pixels.
    DC->drawRoundedRect(QRectF(Rect).adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    TColor top = Down ? ThemePalette.FaceShade : ThemePalette.BtnHighlight;
    TColor bottom = Down ? ThemePalette.BtnHighlight : ThemePalette.FaceShade;
    // Both ends shift by the same amount, so a hot button keeps the direction of its gradient,
    // pressed or not.
    if (Hot) {
        top = ShiftColor(top, +32);
        bottom = ShiftColor(bottom, +32);
    }
    DC->setRenderHint(QPainter::Antialiasing, false);
    // Only the inside is filled, which leaves the outline drawn before it visible.
    FillGradient(*DC, Rect.adjusted(1, 1, -1, -1), top, bottom, true);
    DC->restore();
}

bool ArrowPoints(const QRect& Rect, int Direction, QPoint Points[3])
{
    if (Direction < 0 || Direction > 3)
        return false;
    const int l = Rect.x(), t = Rect.y(), r = rightEdge(Rect), b = bottomEdge(Rect);
    // The centre is that of the inclusive pixels, rounded down: 20 pixels from 0 give 9.
    const int cx = (l + r - 1) / 2, cy = (t + b - 1) / 2;
    const int h = std::min(cx - l, cy - t);
    // The size is three quarters of the shorter half, less one: h = 9 gives 27 / 4 - 1 = 5, and h
    // = 2 gives 0, which is raised to 1.
    int s = (3 * h) / 4 - 1;
    if (s == 0)
        s = 1;
    // The triangle is moved about a third of its size against its direction, so that its bulk sits
    // near the centre. With s = 5 the shift is 2 for left and up, 1 for right and down.
    const int tt = (Direction == 0 || Direction == 1) ? (s + 1) / 3 : s / 3;
    // Points[1] is the tip, the other two are the ends of the base. For a 20 x 20 rectangle
    // pointing left, the tip is at x = 9 + 2 - 5 = 6 and the base at x = 11.
    switch (Direction) {
    case 0: Points[0] = {cx + tt, cy + s}; Points[1] = {cx + tt - s, cy}; Points[2] = {cx + tt, cy - s}; break;
    case 1: Points[0] = {cx + s, cy + tt}; Points[1] = {cx, cy + tt - s}; Points[2] = {cx - s, cy + tt}; break;
    case 2: Points[0] = {cx - tt, cy + s}; Points[1] = {cx - tt + s, cy}; Points[2] = {cx - tt, cy - s}; break;
    default: Points[0] = {cx + s, cy - tt}; Points[1] = {cx, cy - tt + s}; Points[2] = {cx - s, cy - tt}; break;
    }
    return true;
}

void DrawArrow(QPainter& Canvas, const QRect& Rect, int Direction, TColor Color)
{
    QPoint points[3];
    if (!ArrowPoints(Rect, Direction, points))
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setPen(onePixelPen(Color));
    Canvas.setBrush(ToQColor(Color));
    Canvas.drawPolygon(points, 3);
    Canvas.restore();
}

int ScrollBarThickness()
{
    // Without an application, or with one that has no widgets, there is no style to ask and the
    // fixed value below is used.
    if (QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 16;
}

int RectWidth(const QRect& Rect) { return Rect.width(); }
int RectHeight(const QRect& Rect) { return Rect.height(); }
bool IsRectEmptyOrInverted(const QRect& Rect) { return Rect.width() <= 0 || Rect.height() <= 0; }

void DrawGradientBands(QPainter& Canvas, TColor FromColor, TColor ToColor, bool Horizontal, const QRect& Rect,
                       int Steps)
{
    // This also keeps the divisions by Steps below from dividing by zero.
    if (Steps <= 0)
        Steps = 1;
    const TColor from = ResolveColor(FromColor), to = ResolveColor(ToColor);
    const double extent = Horizontal ? Rect.width() : Rect.height();
    const double band = extent / Steps;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < Steps; ++i) {
        // The band number stops at Steps - 1, so ToColor itself is never painted: 0 to 200 in 4
        // steps gives 0, 50, 100, 150. The signed difference lets a channel fall as well as rise.
        auto channel = [&](int a, int b) { return a + static_cast<int>(std::lround(double(i) * (b - a) / Steps)); };
        const TColor color = RGBColor(channel(RedOf(from), RedOf(to)), channel(GreenOf(from), GreenOf(to)),
                                      channel(BlueOf(from), BlueOf(to)));
        const int start = static_cast<int>(std::lround(i * band));
        // The extra pixel closes gaps left by rounding. With 12 pixels in 5 bands of 2.4 the
        // second band starts at 2 and the third at 5, so a length of 2 would leave pixel 4 bare.
        // The next band paints over any overlap, which is why they are drawn in rising order.
        const int length = static_cast<int>(std::lround(band)) + 1;
        const QRect piece = Horizontal ? QRect(Rect.x() + start, Rect.y(), length, Rect.height())
                                       : QRect(Rect.x(), Rect.y() + start, Rect.width(), length);
        Canvas.fillRect(piece, ToQColor(color));
    }
    Canvas.restore();
}

void DrawTransparentBitmap(QPainter& DC, const QImage& Bitmap, int X, int Y, TColor TransparentColor, int SourceX,
                           int SourceY, int Width, int Height)
{
    StretchTransparentBitmap(DC, Bitmap, X, Y, TransparentColor, SourceX, SourceY, Width, Height, Width, Height);
}

void StretchTransparentBitmap(QPainter& DC, const QImage& Bitmap, int X, int Y, TColor TransparentColor,
                              int SourceX, int SourceY, int SourceWidth, int SourceHeight, int Width, int Height)
{
    if (Bitmap.isNull() || SourceWidth <= 0 || SourceHeight <= 0 || Width <= 0 || Height <= 0)
        return;
    // The key colour is removed before scaling, while the pixels still have their exact source
    // colours; blended ones would no longer match it.
    const QImage part = withTransparentColor(Bitmap.copy(SourceX, SourceY, SourceWidth, SourceHeight), TransparentColor);
    DC.drawImage(QRect(X, Y, Width, Height), part);
}

namespace {

// A skin bitmap drawn into length pixels along one axis (rows when vertical,
// columns otherwise): the first half and the rest keep their size, and the two
// pixels where they meet are stretched over the room in between.
void drawBitmapStretched(const QImage& Bitmap, QPainter& Canvas, int X, int Y, int Length, bool Vertical)
{
    if (Bitmap.isNull())
        return;
    const int w = Bitmap.width(), h = Bitmap.height();
    // The key is read once from the whole bitmap, because most pieces do not contain the
    // bottom-left pixel.
    const TColor transparent = pixelColor(Bitmap, 0, h - 1);
    // Draws count rows (columns) of the bitmap from `from` into length rows
    // (columns) at offset `at`.
    const auto piece = [&](int from, int count, int at, int length) {
        if (Vertical)
            StretchTransparentBitmap(Canvas, Bitmap, X, Y + at, transparent, 0, from, w, count, w, length);
        else
            StretchTransparentBitmap(Canvas, Bitmap, X + at, Y, transparent, from, 0, count, h, length, h);
    };
    const int size = Vertical ? h : w;
    const int half = size / 2;
    piece(0, half, 0, half);
    // A bitmap of 4 rows drawn into 10 puts rows 0-1 at 0-1, stretches rows 1-2 over 2-7 and puts
    // rows 2-3 at 8-9. When Length is not larger than the bitmap, the middle is skipped and both
    // halves meet at full size; nothing is shrunk or cut. A bitmap one pixel long has no middle
    // pair to stretch.
    const int stretched = Length - size;
    if (stretched > 0 && half >= 1)
        piece(half - 1, 2, half, stretched);
    piece(half, size - half, half + std::max(stretched, 0), size - half);
}

} // namespace

// The length comes before Y here, but after it in drawBitmapStretched; both are plain ints, so a
// mix-up would compile.
void DrawBitmapStretchedVertically(const QImage& Bitmap, QPainter& Canvas, int X, int Height, int Y)
{
    drawBitmapStretched(Bitmap, Canvas, X, Y, Height, true);
}

void DrawBitmapStretchedHorizontally(const QImage& Bitmap, QPainter& Canvas, int X, int Width, int Y)
{
    drawBitmapStretched(Bitmap, Canvas, X, Y, Width, false);
}
