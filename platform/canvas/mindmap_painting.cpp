// Drawing of the mind-map canvas; see mindmap_painting.h.
#include "platform/canvas/mindmap_painting.h"

#include "platform/richtext/embeddednote/embedded_note.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/canvas/connector_geometry.h"
#include "platform/imaging/back_picture.h"
#include "platform/imaging/gaussian_blur.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QSize>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Colours are held as 0xAARRGGBB. hotGreen is shared by the frame of the hot cell and the marks of
// the hot connector, so the two stay alike.
constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t black = 0xFF000000u;
constexpr std::uint32_t hotGreen = 0xFF007F00u;

// Sets the alpha byte, so a colour stored without one, such as 0x00FF0000, still paints solid.
QColor opaque(std::uint32_t color)
{
    return QColor::fromRgb(color | 0xFF000000u);
}

std::uint32_t paletteColor(TColor entry)
{
    return TMindscapeModel::PaletteColor(entry);
}

// A negative amount shrinks the rectangle. A small one can then turn inside out, which is why the
// drawing helpers test for an empty area.
TmmRect grown(const TmmRect& r, int by)
{
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

QRect toQRect(const TmmRect& r)
{
    // Right and Bottom are exclusive here, while QRect counts its last pixel as inside: Left 10
    // and Right 30 give a width of 20 and a QRect::right() of 29. Passing the size instead of the
    // corners avoids a difference of one.
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void fill(QPainter& painter, const TmmRect& r, std::uint32_t color)
{
    if (r.Right > r.Left && r.Bottom > r.Top)
        painter.fillRect(toQRect(r), opaque(color));
}

// A one-pixel frame just inside r (right and bottom exclusive).
void frame(QPainter& painter, const TmmRect& r, std::uint32_t color)
{
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    const QColor c = opaque(color);
    // Four filled strips instead of an outline, so the result does not depend on the painter's pen
    // or brush and is exactly one pixel thick. Corners are painted twice, which does not show in
    // an opaque colour.
    painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, 1), c);
    painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Right - r.Left, 1), c);
    painter.fillRect(QRect(r.Left, r.Top, 1, r.Bottom - r.Top), c);
    painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Bottom - r.Top), c);
}

// Adds Amount to each colour byte, clamped; the top byte kept.
std::uint32_t shade(std::uint32_t color, int amount)
{
    // Works in int so that a negative amount can drop below 0 before the clamp. 0xFF0A80F0 with 30
    // becomes 0xFF289EFF: 10 gives 40, 128 gives 158, and 240 would give 270 and stops at 255.
    const auto channel = [&](int shift) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>((color >> shift) & 0xFF) + amount, 0, 255)) << shift;
    };
    return (color & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// A 3-D frame: left and top in the colour shaded by Contrast, right and
// bottom shaded the other way.
void frame3D(QPainter& painter, const TmmRect& r, std::uint32_t color, int contrast)
{
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    // A negative contrast swaps the two tones, which is how border style 5 (-30) and style 6 (30)
    // differ. Right and bottom are painted last and so own the corners they share with the light
    // sides.
    const QColor light = opaque(shade(color, contrast));
    const QColor dark = opaque(shade(color, -contrast));
    painter.fillRect(QRect(r.Left, r.Top, r.Right - r.Left, 1), light);
    painter.fillRect(QRect(r.Left, r.Top, 1, r.Bottom - r.Top), light);
    painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Right - r.Left, 1), dark);
    painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Bottom - r.Top), dark);
}

QFont fontOf(const TmmFont& font)
{
    QFont qfont(font.Name.isEmpty() ? QStringLiteral("Sans Serif") : font.Name);
    // Points are converted at a fixed 96 dots per inch, so 9 points are always 12 pixels whatever
    // the screen, and a map has the same text size on screen and in an export. The floor of 1 is
    // needed because Qt rejects a pixel size of 0.
    qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.Size * 96.0 / 72.0))));
    // Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of 3 is bold
    // italic.
    qfont.setBold(font.Style & 1);
    qfont.setItalic(font.Style & 2);
    qfont.setUnderline(font.Style & 4);
    qfont.setStrikeOut(font.Style & 8);
    return qfont;
}

// The title bar's height for a title font; the last font's height is kept,
// as the cells of one canvas mostly share their title font.
int titleHeightOf(const TmmFont& font)
{
    struct Known {
        QString name;
        int size = 0, style = -1, height = 0;
    };
    // One entry for each thread, so no lock is needed. The style starts at -1, which differs from
    // the 0 of a plain font, so the first call measures. Colour is left out of the comparison
    // because it has no effect on the height, which is never below 20.
    thread_local Known last;
    if (last.style != font.Style || last.size != font.Size || last.name != font.Name) {
        last.height = std::max(20, QFontMetrics(fontOf(font)).size(Qt::TextSingleLine, QStringLiteral("Wy")).height());
        last.name = font.Name;
        last.size = font.Size;
        last.style = font.Style;
    }
    return last.height;
}

// Word-wrapped text in area, the last line that fits cut with an ellipsis
// when more text follows.
void drawWrapped(QPainter& painter, const QString& text, const QFont& font, const QRect& area)
{
    // Lays the whole text out first, then draws line by line until the area is full. Laying out
    // ahead tells whether more lines follow, which decides if the last one needs an ellipsis.
    if (area.width() <= 0 || area.height() <= 0 || text.isEmpty())
        return;
    QString plain = text;
    // The pair CR LF is replaced before the single CR, or each such break would count twice.
    // QTextLayout starts a new line at a LineSeparator but not at a plain newline character, hence
    // the last replacement.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics metrics(font);
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    QList<QTextLine> lines;
    // createLine returns an invalid line once the text is used up, which ends the loop. A line's
    // width must be set before the next is created, as it decides where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, y));
        y += metrics.height();
        lines.append(line);
    }
    layout.endLayout();
    painter.save();
    painter.setClipRect(area);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i) {
        const QTextLine& line = lines[i];
        const int top = area.top() + i * metrics.height();
        const bool lastFitting = top + 2 * metrics.height() > area.bottom() + 1;
        if (lastFitting && i + 1 < lines.size()) {
            // Takes everything from this line to the end of the text, not just the line, so that
            // elidedText finds it too long and adds the ellipsis. The separators become blanks
            // because the result is drawn as a single line.
            const QString rest = plain.mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            painter.drawText(QRect(area.left(), top, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                             metrics.elidedText(rest, Qt::ElideRight, area.width()));
            break;
        }
        // The line already carries its own y from the layout, so the area's corner is passed and
        // not top.
        line.draw(&painter, QPointF(area.left(), area.top()));
        if (lastFitting)
            break;
    }
    painter.restore();
}

// An image of List placed at x0 in the title bar (see DrawCell step 8);
// returns its width, 0 when nothing was drawn.
int drawTitleImage(QPainter& painter, TVelmPngImageList* list, int index, int x0, const TmmRect& title)
{
    // -1 says that there is no image and is distinct from a width of 0. DrawCell moves the next
    // item to the right only for results of 0 or more.
    if (!list || index < 0 || index >= list->Count())
        return -1;
    QSize size;
    list->GetImageSize(index, size);
    const int height = title.Bottom - title.Top;
    // An image that fits is centred; a taller one is aligned to the bottom and sticks out above.
    // In a title 20 high, a 16 pixel image starts 2 below the top and a 24 pixel image 5 above it.
    const int y = size.height() > height ? title.Bottom - 1 - size.height() : title.Top + (height - size.height()) / 2;
    list->Draw(painter, x0, y, index);
    return size.width();
}

// The marker shapes of border styles 8 and 11 centred in r with size s.
QPolygon marker(const TmmRect& r, int style, int s)
{
    const int cx = (r.Left + r.Right) / 2;
    const int cy = (r.Top + r.Bottom) / 2;
    // Style 8 is a triangle pointing up, with its base s / 2 below the centre. Any other style
    // gives a diamond whose points lie s away from the centre.
    if (style == 8)
        return QPolygon({QPoint(cx - s, cy + s / 2), QPoint(cx, cy - s), QPoint(cx + s, cy + s / 2)});
    return QPolygon({QPoint(cx, cy - s), QPoint(cx + s, cy), QPoint(cx, cy + s), QPoint(cx - s, cy)});
}

int halfDiagonal(const TmmRect& r)
{
    // The radius of the circle through the rectangle's corners, so a shape of this size reaches
    // round the cell: 30 by 40 gives 25.
    const double w = r.Right - r.Left;
    const double h = r.Bottom - r.Top;
    return static_cast<int>(std::lround(std::sqrt(w * w + h * h) / 2));
}

void drawBorder(QPainter& painter, QImage& target, const TmmObjectBase& cell, const TmmRect& cellRect)
{
    // BorderWidth packs two values: the low byte is the number of lines and the next byte the
    // style. 0x0503 means three lines of style 5, and a low byte of 0 draws nothing.
    const int lines = static_cast<int>(cell.BorderWidth & 0xFF);
    const int style = static_cast<int>((cell.BorderWidth >> 8) & 0xFF);
    // Starts at the cell's edge plus its gap. In most styles each pass grows r by one, so the
    // lines nest from the inside outwards without a gap between them.
    TmmRect r = grown(cellRect, cell.BorderGap());
    const std::uint32_t color = cell.BorderColor | 0xFF000000u;
    painter.save();
    painter.setPen(opaque(color));
    for (int i = 1; i <= lines; ++i) {
        switch (style) {
        case 0:
            r = grown(r, 1);
            frame(painter, r, color);
            break;
        case 1:
        case 2:
        case 3:
        case 4: {
            r = grown(r, 1);
            // These lines are set straight into the target's pixels, past the painter. The ends
            // use - 1 because Right and Bottom are exclusive.
            const TStipplePattern pattern = BorderStipple(style, color);
            StippleLine(target, r.Left, r.Top, r.Right - 1, r.Top, pattern);
            StippleLine(target, r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, pattern);
            StippleLine(target, r.Left, r.Top, r.Left, r.Bottom - 1, pattern);
            StippleLine(target, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, pattern);
            break;
        }
        case 5:
        case 6:
            r = grown(r, 1);
            frame3D(painter, r, color, style == 5 ? -30 : 30);
            break;
        case 7: {
            // This style runs the other way, from the largest disc inwards. Each disc covers the
            // middle of the one before, and the last is filled with the body colour: with 3 lines,
            // two discs in the border colour, then one in the body colour with a border-coloured
            // outline.
            r = grown(r, -1);
            const int radius = halfDiagonal(r);
            const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            painter.setBrush(opaque(i < lines ? color : cell.BodyBackground));
            painter.drawEllipse(centre, radius, radius);
            break;
        }
        case 8:
        case 11:
            r = grown(r, 1);
            // Only the first and innermost shape is filled. The later, larger ones are hollow, as
            // a filled one would cover what was drawn before.
            painter.setBrush(i == 1 ? QBrush(opaque(cell.BodyBackground)) : QBrush(Qt::NoBrush));
            painter.drawPolygon(marker(r, style, halfDiagonal(r)));
            break;
        case 9:
            r = grown(r, 1);
            painter.setBrush(i == 1 ? QBrush(opaque(cell.BodyBackground)) : QBrush(Qt::NoBrush));
            // A pen outline runs one pixel past a QRect's width and height, so the rectangle is
            // cut by one to stay within r. The corner radius grows with each line, 2, 4, 6 and so
            // on.
            painter.drawRoundedRect(toQRect(r).adjusted(0, 0, -1, -1), 2 * i, 2 * i);
            break;
        case 10:
            r = grown(r, 1);
            painter.setBrush(i == 1 ? QBrush(opaque(cell.BodyBackground)) : QBrush(Qt::NoBrush));
            painter.drawEllipse(toQRect(r).adjusted(0, 0, -1, -1));
            break;
        default:  // 12, 13, 14 and unknown styles draw nothing
            break;
        }
    }
    painter.restore();
}

void drawGrid(const TMindscapeModel& canvas, QPainter& painter, int width, int height)
{
    const int grid = canvas.GridSize;
    // A grid of 0 would divide by zero below, and a negative one would never move the loop
    // forward.
    if (grid <= 0)
        return;
    const int snap = canvas.SnapDistance;
    const QColor major(0, 0, 0, 32);
    const QColor minor(0, 0, 0, 16);
    const auto lines = [&](int position, int extent, auto draw) {
        // The double remainder keeps the result between 0 and grid - 1 for negative positions too.
        // With a grid of 20, position 25 starts at -5 and then 15; position -5 starts at -15 and
        // then 5, which is where canvas coordinate 0 shows.
        const int first = -(((position % grid) + grid) % grid);
        for (int at = first; at < extent; at += grid) {
            draw(at, major);
            // Minor lines fill the space between two major ones. A snap distance of 0 has to be
            // skipped, because m would never advance.
            if (snap > 0)
                for (int m = at + snap; m < at + grid; m += snap)
                    draw(m, minor);
        }
    };
    lines(canvas.VertPosition, height, [&](int y, const QColor& c) {
        // The first major line can lie before the visible edge. It is still visited, because its
        // minor lines may already be in view.
        if (y >= 0)
            painter.fillRect(QRect(0, y, width, 1), c);
    });
    lines(canvas.HorzPosition, width, [&](int x, const QColor& c) {
        if (x >= 0)
            painter.fillRect(QRect(x, 0, 1, height), c);
    });
}

void drawArrow(QPainter& painter, const TmmArrowHead& head, const QColor& color)
{
    // Drawn without smoothing, in whole pixels, and outside the half-pixel shift that drawShapes
    // uses for its lines.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(color);
    painter.setBrush(color);
    QPolygon triangle;
    for (const TmmPoint& p : head.Triangle)
        triangle << QPoint(p.X, p.Y);
    painter.drawPolygon(triangle);
    painter.drawLine(head.StemFrom.X, head.StemFrom.Y, head.StemTo.X, head.StemTo.Y);
}

QPointF pointF(const TmmPoint& p)
{
    return QPointF(p.X, p.Y);
}

// The rounded polyline: straight runs with every inner corner replaced by a
// quadratic curve that meets both segments at Radius from the corner.
QPainterPath roundedPath(const TmmRoundedPath& path)
{
    QPainterPath result;
    const std::vector<TmmPoint>& points = path.Points;
    if (points.empty())
        return result;
    // Two points give a plain straight line, as the loop only visits inner corners. For (0,0),
    // (100,0), (100,50) and radius 10 the path runs to (90,0), curves around (100,0) to (100,10)
    // and goes on to (100,50).
    result.moveTo(pointF(points.front()));
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF corner = pointF(points[i]);
        const auto towards = [&](const QPointF& other) {
            const QPointF d = other - corner;
            // The distance is limited to the segment's length, so a curve does not reach past the
            // neighbouring point. Two equal points have length 0 and return the corner itself,
            // which avoids a division by zero.
            const double length = std::hypot(d.x(), d.y());
            if (length == 0)
                return corner;
            return corner + d * (std::min<double>(path.Radius, length) / length);
        };
        result.lineTo(towards(pointF(points[i - 1])));
        result.quadTo(corner, towards(pointF(points[i + 1])));
    }
    result.lineTo(pointF(points.back()));
    return result;
}

// Anti-aliased drawing puts pixel centres on whole coordinates, as the
// aliased drawing does.
void drawShapes(QPainter& painter, const TmmConnectorShape& shape, const QColor& color)
{
    // The half-pixel shift and the smoothing belong to the connector's line alone. The restore
    // below ends both before the arrows and end shapes are drawn in whole pixels.
    painter.save();
    painter.translate(0.5, 0.5);
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    const std::vector<TmmPoint>& p = shape.Line;
    switch (shape.ConnectorType) {
    case 0:
        // Each type needs an exact number of points, and a shape with any other number is left out
        // instead of being read past its end. The types below need 4, 7 and 3.
        if (p.size() == 2) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawLine(pointF(p[0]), pointF(p[1]));
        }
        break;
    case 2:
        if (p.size() == 4) {
            QPainterPath curve(pointF(p[0]));
            curve.cubicTo(pointF(p[1]), pointF(p[2]), pointF(p[3]));
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawPath(curve);
        }
        break;
    case 3:
        if (p.size() == 7) {
            // Two cubic curves joined at point 3 make one closed outline, which is filled with the
            // line colour.
            QPainterPath swoosh(pointF(p[0]));
            swoosh.cubicTo(pointF(p[1]), pointF(p[2]), pointF(p[3]));
            swoosh.cubicTo(pointF(p[4]), pointF(p[5]), pointF(p[6]));
            swoosh.closeSubpath();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setBrush(color);
            painter.drawPath(swoosh);
        }
        break;
    case 4:
        if (p.size() == 3) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setBrush(color);
            painter.drawPolygon(QPolygonF({pointF(p[0]), pointF(p[1]), pointF(p[2])}));
        }
        break;
    case 5:
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawPath(roundedPath(shape.Rounded));
        break;
    default:
        break;
    }
    painter.restore();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (shape.HasFromArrow)
        drawArrow(painter, shape.FromArrow, color);
    for (const TmmEndShape& end : shape.EndShapes) {
        painter.setPen(color);
        painter.setBrush(color);
        // Both shapes reach HalfSize to each side of the centre, so a square with 3 is 2 * 3 + 1 =
        // 7 pixels wide. Kinds other than 2 and 3 draw nothing here.
        const int h = end.HalfSize;
        if (end.Kind == 2)
            painter.drawEllipse(QPoint(end.Centre.X, end.Centre.Y), h, h);
        else if (end.Kind == 3)
            painter.fillRect(QRect(end.Centre.X - h, end.Centre.Y - h, 2 * h + 1, 2 * h + 1), color);
    }
    if (shape.HasToArrow)
        drawArrow(painter, shape.ToArrow, color);
}

// Connector moved into view coordinates.
TmmConnector inView(const TMindscapeModel& canvas, const TmmConnector& connector)
{
    // Works on a copy, so the stored canvas positions stay as they are and scrolling only changes
    // what is drawn.
    TmmConnector moved = connector;
    moved.FromPos = {connector.FromPos.X - canvas.HorzPosition, connector.FromPos.Y - canvas.VertPosition};
    moved.ToPos = {connector.ToPos.X - canvas.HorzPosition, connector.ToPos.Y - canvas.VertPosition};
    return moved;
}

bool meetsPicture(const TmmRect& r, int width, int height)
{
    // Strict comparisons, as a rectangle that only touches an edge has no pixel inside: Right is
    // exclusive, so Right = 0 is out of view.
    return r.Right > 0 && r.Bottom > 0 && r.Left < width && r.Top < height;
}

}  // namespace

TStipplePattern BorderStipple(int Style, std::uint32_t Color)
{
    // Setting the alpha keeps the coloured entries distinct from the entries of 0 in the patterns,
    // even for a black border given as 0.
    const std::uint32_t c = Color | 0xFF000000u;
    switch (Style) {
    case 1:
        return {{0, c}, 2};
    case 2:
        return {{0, 0, c, c}, 3};
    case 3:
        return {{0, 0, 0, 0, c, c, c, c}, 7};
    case 4:
        return {{0, 0, 0, c, c, 0, 0, 0, c, c, c, c}, 11};
    default:
        return {{c}, 1};
    }
}

TStipplePattern FocusedMarkStipple()
{
    return {{white, white, 0xFF7F7F7Fu, 0xFF7F7F7Fu}, 3};
}

TStipplePattern HotMarkStipple()
{
    return {{white, white, hotGreen, hotGreen}, 3};
}

void DrawConnector(const TMindscapeModel& Canvas, const TmmConnector& Connector, QImage& Target, QPainter& Painter,
                   bool Marks)
{
    // The shape is built from the shifted copy, while the colour and the identity tests below use
    // the original.
    const TmmConnector view = inView(Canvas, Connector);
    Painter.save();
    drawShapes(Painter, ConnectorShape(view), opaque(Connector.LineColor));
    Painter.restore();
    if (!Marks)
        return;
    // Hot and focused are decided by address, so the caller has to pass the connector object held
    // by the canvas and not a copy. When both apply, the hot pattern wins.
    const bool hot = Canvas.HotConnector == &Connector;
    if (!hot && Canvas.FocusedConnector != &Connector)
        return;
    const TStipplePattern pattern = hot ? HotMarkStipple() : FocusedMarkStipple();
    // The raster painter draws straight into Target's pixels, so the marks can
    // be set beside it.
    for (const int offset : {-3, 3})
        StippleLine(Target, view.FromPos.X, view.FromPos.Y + offset, view.ToPos.X, view.ToPos.Y + offset, pattern);
}

void DrawCellBackImage(QPainter& Painter, int Style, const QImage& Picture, const TmmRect& B)
{
    const int pw = Picture.width();
    const int ph = Picture.height();
    // An empty picture has to stop here: with a width or height of 0 the tiling loops of style 4
    // would never advance.
    if (pw <= 0 || ph <= 0 || B.Right <= B.Left || B.Bottom <= B.Top)
        return;
    const int bw = B.Right - B.Left;
    const int bh = B.Bottom - B.Top;
    Painter.save();
    // Styles 0 to 3 keep a margin of 3 pixels inside the body, and a larger picture is cut there.
    // The other styles may use the body up to its edge.
    if (Style >= 0 && Style <= 3)
        Painter.setClipRect(toQRect(grown(B, -3)));
    else
        Painter.setClipRect(toQRect(B));
    switch (Style) {
    case 0:
        Painter.drawImage(B.Left + 3, B.Top + 3, Picture);
        break;
    case 1:
        Painter.drawImage(B.Right - 3 - pw, B.Top + 3, Picture);
        break;
    case 2:
        Painter.drawImage(B.Left + (bw - pw) / 2, B.Top + 3, Picture);
        break;
    case 3:
        Painter.drawImage(B.Left + (bw - pw) / 2, B.Bottom - 3 - ph, Picture);
        break;
    case 4:
        // Tiles start at the body's top left corner. The last row and column may run over the edge
        // and are cut by the clip set above.
        for (int y = B.Top; y < B.Bottom; y += ph)
            for (int x = B.Left; x < B.Right; x += pw)
                Painter.drawImage(x, y, Picture);
        break;
    case 5:
        Painter.drawImage(B.Left + (bw - pw) / 2, B.Top + (bh - ph) / 2, Picture);
        break;
    case 6:
        Painter.drawImage(toQRect(B), Picture);
        break;
    default:
        break;
    }
    Painter.restore();
}

void DrawShadow(const TMindscapeModel& Canvas, TmmObjectBase& Cell, QPainter& Painter)
{
    // The blurred picture is kept with the cell and made again only when ShadowCacheValid is
    // false. Code that changes the cell's size, shadow colour or blur therefore has to clear that
    // flag; offsets and intensity are applied on each drawing and need no new picture.
    if (!Cell.ShadowCacheValid) {
        // 25 pixels on each side leave room for the blur to spread: a cell of 100 by 75 gets a
        // picture of 150 by 125 with the solid rectangle starting at (25, 25).
        const int width = std::max(0, Cell.Width) + 50;
        const int height = std::max(0, Cell.Height) + 50;
        QImage shadow(width, height, QImage::Format_ARGB32);
        shadow.fill(0u);
        // A black shadow would vanish in the masking below.
        std::uint32_t color = Cell.ShadowColor;
        if ((color & 0x00FFFFFFu) == 0)
            color = 0xFF010101u;
        for (int y = 25; y < Cell.Height + 25; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
            std::fill(line + 25, line + 25 + std::max(0, Cell.Width), color);
        }
        GaussianBlur(shadow, shadow, static_cast<float>(Cell.ShadowBlur));
        Cell.ShadowBitmap = shadow;
        Cell.ShadowCacheValid = true;
    }
    Painter.save();
    // Intensity 0 to 255 becomes the painter's opacity, 128 being about half. Values outside that
    // range are clamped.
    Painter.setOpacity(std::clamp(Cell.ShadowIntensity, 0, 255) / 255.0);
    // The 25 taken off undoes the margin, so with offsets of 0 the solid part lies exactly behind
    // the cell.
    Painter.drawImage(Cell.Left - Canvas.HorzPosition + Cell.ShadowOffsetX - 25,
                      Cell.Top - Canvas.VertPosition + Cell.ShadowOffsetY - 25, Cell.ShadowBitmap);
    Painter.restore();
}

namespace {

// A hidden editor's picture at At: a selection it holds is not shown (its
// selection colours are none while it is drawn).
void drawEditorPicture(TVelmRVE& Editor, QPainter& Painter, QPoint At)
{
    // A reference into the editor's own document, so changes here affect the live editor. The four
    // colours are therefore saved before they are cleared and put back once the picture is made.
    StyleSheet& sheet = Editor.document().style;
    const TColor kept[] = {sheet.selectionColor, sheet.inactiveSelectionColor, sheet.selectedTextColor,
                           sheet.inactiveSelectedTextColor};
    if (Editor.hasSelection())
        Editor.ClearSelectionColors();
    Painter.drawImage(At, Editor.PaintToImage());
    sheet.selectionColor = kept[0];
    sheet.inactiveSelectionColor = kept[1];
    sheet.selectedTextColor = kept[2];
    sheet.inactiveSelectedTextColor = kept[3];
}

}  // namespace

// Paints one cell from back to front, so the order of the steps is also the stacking order. It
// changes the cell as well: TitleHeight, BodyBackground, the shadow cache and the place and
// visibility of its editor are all updated here, which is why Cell is not const.
void DrawCell(TMindscapeModel& Canvas, TmmObjectBase& Cell, QImage& Target, QPainter& Painter, bool ForOutput)
{
    // 1. The title bar's height.
    Cell.TitleHeight = Cell.TitleVisible ? titleHeightOf(Cell.TitleFont) : 0;

    const int left = Cell.Left - Canvas.HorzPosition;
    const int top = Cell.Top - Canvas.VertPosition;
    const TmmRect cellRect{left, top, left + Cell.Width, top + Cell.Height};
    // Four pixels more than the cell on each side. The same margin decides in RenderTo which
    // unfilled cells need their texts, so the two tests should stay equal.
    const TmmRect outer = grown(cellRect, 4);
    // 2. Cells that do not meet the picture are skipped (every cell that
    // shows is drawn, also one wider or taller than the view).
    if (!meetsPicture(outer, Target.width(), Target.height())) {
        // The editor is a widget of its own and would stay visible at its old place after the cell
        // has scrolled out of view.
        if (Cell.MadeEditor())
            Cell.MadeEditor()->hide();
        return;
    }

    // 3. Size handles.
    const std::uint32_t highlight = paletteColor(ThemePalette.Highlight);
    if (Canvas.ShowSizeHandles && !Canvas.ReadOnly && Canvas.FocusedCell == &Cell) {
        const int midX = (outer.Left + outer.Right) / 2;
        const int midY = (outer.Top + outer.Bottom) / 2;
        // Centred on the outer rectangle, 4 pixels away from the cell, a handle of 8 by 8 covers
        // the strip from 0 to 8 pixels outside the edge and does not overlap the body. The white
        // rim sets it off from the canvas.
        const auto handle = [&](int x, int y) {
            fill(Painter, {x - 4, y - 4, x + 4, y + 4}, white);
            fill(Painter, {x - 3, y - 3, x + 3, y + 3}, highlight);
        };
        if (Canvas.CanSizeTop)
            handle(midX, outer.Top);
        if (Canvas.CanSizeBottom)
            handle(midX, outer.Bottom);
        if (Canvas.CanSizeRight)
            handle(outer.Right, midY);
        if (Canvas.CanSizeLeft)
            handle(outer.Left, midY);
    }

    // 4. A cell being dragged without full drag painting: its outline only.
    if (Cell.Moving && !Canvas.FullDragPaint) {
        // Returns at once, so shadow, border, texts and editor cost nothing while the outline
        // follows the mouse.
        frame(Painter, cellRect, black);
        return;
    }
    // 5. The hot frame.
    if (Canvas.HotCell == &Cell && Canvas.FocusedCell != &Cell) {
        // The focused cell is left out, as being hot adds no frame to it. The two frames lie 5 and
        // 6 pixels outside, beyond the margin of 4.
        frame(Painter, grown(cellRect, 5), hotGreen);
        frame(Painter, grown(cellRect, 6), white);
    }
    // 6. The shadow.
    const bool beingSized = Canvas.Sizing && Cell.Moving;
    // The shadow picture has the size of the cell, so drawing it during sizing would call for a
    // new blur at each step.
    if (Cell.ShadowVisible && !beingSized)
        DrawShadow(Canvas, Cell, Painter);
    // 7. The border.
    if (Cell.HasEditor())
        Cell.BodyBackground = TMindscapeModel::PaletteColor(Cell.EditorColor());
    // Comes after BodyBackground has taken over the editor's colour, because border styles 7 to 11
    // fill their inside with it.
    if (Cell.BorderVisible)
        drawBorder(Painter, Target, Cell, cellRect);

    // 8. The title bar with its images.
    const int footer = Cell.FooterVisible ? 20 : 0;
    const TmmRect title{cellRect.Left, cellRect.Top, cellRect.Right, cellRect.Top + Cell.TitleHeight};
    // The left edge of the next item in the title bar. An image 16 wide moves it from Left + 2 to
    // Left + 21, and whatever is left to the right goes to the title text.
    int x0 = title.Left + 2;
    if (Cell.TitleVisible) {
        fill(Painter, title, Cell.TitleBackground);
        if (Cell.ShowImage) {
            const int width = drawTitleImage(Painter, Canvas.CellImages, Cell.ImageIndex, x0, title);
            if (width >= 0)
                x0 += width + 3;
        }
        if (Cell.ShowIcon) {
            const int width = drawTitleImage(Painter, Canvas.FlagImages, Cell.IconImageIndex, x0, title);
            if (width >= 0)
                x0 += width + 3;
        }
        // Image 48 exists only when the list holds more than 48, hence the count test. It is
        // placed 18 pixels from the right edge and centred for a height of 16.
        if (Canvas.ShowConnectHandle && !Canvas.Connecting && !Canvas.ReadOnly && Canvas.HotCell == &Cell &&
            Canvas.SmallImages && Canvas.SmallImages->Count() > 48)
            Canvas.SmallImages->Draw(Painter, title.Right - 18, title.Top + (Cell.TitleHeight - 16) / 2, 48);
    }
    // 9. The body, 10. its back picture.
    const TmmRect body{cellRect.Left, cellRect.Top + Cell.TitleHeight, cellRect.Right, cellRect.Bottom - footer};
    fill(Painter, body, Cell.BodyBackground);
    // The part of the body left for plain text. It shrinks only for picture styles 0 to 3, which
    // sit at an edge; tiled, centred and stretched pictures lie behind the text. An editor does
    // not use it and takes the whole body.
    TmmRect textArea = body;
    if (Cell.ShowBackImage && !Cell.BackImage.isNull()) {
        const int pw = Cell.BackImage.width();
        const int ph = Cell.BackImage.height();
        switch (Cell.BackImageStyle) {
        case 0:
            // The picture's width plus its margin of 3: a picture 24 wide moves the text 27 to the
            // right, and the text's own margin adds 3 more.
            textArea.Left += pw + 3;
            break;
        case 1:
            textArea.Right -= pw + 3;
            break;
        case 2:
            textArea.Top += ph + 3;
            break;
        case 3:
            textArea.Bottom -= ph + 3;
            break;
        default:
            break;
        }
        DrawCellBackImage(Painter, Cell.BackImageStyle, Cell.BackImage, body);
    }
    // 11. The footer.
    if (Cell.FooterVisible)
        fill(Painter, {cellRect.Left, cellRect.Bottom - footer, cellRect.Right, cellRect.Bottom}, Cell.FooterBackground);
    // 12. The title text on one line.
    if (Cell.TitleVisible && !Cell.TitleText.isEmpty()) {
        // Begins after the images and ends 2 pixels before the edge. In a narrow cell the images
        // can use up the whole width, and the text is then left out.
        const QRect area(x0, title.Top, title.Right - 2 - x0, title.Bottom - title.Top);
        if (area.width() > 0) {
            const QFont titleFont = fontOf(Cell.TitleFont);
            Painter.save();
            Painter.setFont(titleFont);
            Painter.setPen(opaque(Cell.TitleFont.Color));
            Painter.setClipRect(area);
            QString line = Cell.TitleText;
            // Line breaks become blanks, since the title is drawn and shortened as one line.
            line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            Painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetrics(titleFont).elidedText(line, Qt::ElideRight, area.width()));
            Painter.restore();
        }
    }
    // 13. The description: the cell's editor, live over the body for the
    // focused cell on the screen, else drawn into the body; or the plain text.
    if (!Cell.DescriptionVisible) {
        if (Cell.MadeEditor())
            Cell.MadeEditor()->hide();
        return;
    }
    if (Canvas.UseCellEditors && Cell.HasEditor() && Cell.Editor()) {
        const QRect area = toQRect(body);
        // Only here does the editor appear as a live widget, which paints itself, so nothing is
        // drawn into the picture. Each of the other conditions leads to the image drawn below,
        // among them any output to a file, which could not contain a widget.
        if (Canvas.FocusedCell == &Cell && !ForOutput && !Canvas.Connecting && !beingSized && !Canvas.ReadOnly) {
            Cell.Editor()->setGeometry(area);
            Cell.Editor()->show();
            return;
        }
        // Hidden before it is moved, so the widget does not flash at the new place. The geometry
        // still has to be set, as the picture made from it should have the size of the body.
        Cell.Editor()->hide();
        Cell.Editor()->setGeometry(area);
        if (area.height() > 0)
            drawEditorPicture(*Cell.Editor(), Painter, area.topLeft());
        return;
    }
    if (!Cell.DescriptionText.isEmpty()) {
        Painter.save();
        Painter.setPen(opaque(Cell.DescriptionFont.Color));
        // The plain text avoids an edge picture through textArea and keeps 3 pixels of margin.
        // drawWrapped itself skips an area that has become empty.
        drawWrapped(Painter, Cell.DescriptionText, fontOf(Cell.DescriptionFont), toQRect(grown(textArea, -3)));
        Painter.restore();
    }
}

void RenderTo(TMindscapeModel& Canvas, QImage& Target, bool WithScrollCorner, bool ForOutput)
{
    // While UpdateCount is above 0 the target is left untouched, so a half-changed map is not
    // drawn.
    if (Canvas.UpdateCount > 0 || Target.isNull())
        return;
    const int width = Target.width();
    const int height = Target.height();
    // 2. The background, 3. the back picture, 4. the grid.
    Target.fill(opaque(Canvas.CanvasColor));
    // Opened once the background is filled and shared by all the drawing below. The stippled lines
    // write to the same image beside it, so the order of the calls decides what lies on top.
    QPainter painter(&Target);
    if (Canvas.BackDraw && !Canvas.BackImage.isNull())
        DrawBackPicture(painter, Canvas.BackImage, Canvas.BackDrawMode, Canvas.HorzPosition, Canvas.VertPosition, width,
                        height);
    if (Canvas.ShowGrid)
        drawGrid(Canvas, painter, width, height);

    // The cells made unfilled get their texts once they come into view.
    if (Canvas.FillCells) {
        // The cells are collected first and handed over in one call, after the loop over Cells has
        // ended and before anything is drawn from their texts.
        std::vector<TmmObjectBase*> unfilled;
        for (const auto& cell : Canvas.Cells) {
            if (!cell->Unfilled)
                continue;
            const int left = cell->Left - Canvas.HorzPosition;
            const int top = cell->Top - Canvas.VertPosition;
            if (meetsPicture(grown({left, top, left + cell->Width, top + cell->Height}, 4), width, height)) {
                // Cleared before FillCells is called, so a cell is asked for once and not again at
                // the next drawing.
                cell->Unfilled = false;
                unfilled.push_back(cell.get());
            }
        }
        if (!unfilled.empty())
            Canvas.FillCells(unfilled);
    }

    // 5. The connectors, under the cells.
    UpdateConnectorPoints(Canvas);
    // A connector whose target cell is no longer found is skipped. The end points have been
    // brought up to date just before, as the cells may have moved since the last drawing.
    for (const auto& cell : Canvas.Cells)
        for (const auto& connector : cell->Connectors)
            if (Canvas.FindCellByInternalId(connector->LinkToId))
                DrawConnector(Canvas, *connector, Target, painter, true);

    // 6. The cells, the focused one once more on top.
    for (const auto& cell : Canvas.Cells)
        DrawCell(Canvas, *cell, Target, painter, ForOutput);
    // The second pass lifts the focused cell above cells that come later in the list. In output it
    // is left out, so an export keeps the order of the list whatever has the focus.
    if (!ForOutput && Canvas.FocusedCell)
        DrawCell(Canvas, *Canvas.FocusedCell, Target, painter, ForOutput);
    // 7.
    Canvas.ConnectorPointsValid = true;

    // 8. The selection frame.
    const TmmRect selection = Canvas.GetSelectionRect();
    // An empty selection gives no frame. Otherwise the rectangle is moved from canvas to view
    // coordinates and outlined twice, 5 and 6 pixels outside.
    if (selection.Right > selection.Left && selection.Bottom > selection.Top) {
        const TmmRect view{selection.Left - Canvas.HorzPosition, selection.Top - Canvas.VertPosition,
                           selection.Right - Canvas.HorzPosition, selection.Bottom - Canvas.VertPosition};
        painter.save();
        painter.setPen(opaque(paletteColor(ThemePalette.Highlight)));
        painter.setBrush(Qt::NoBrush);
        for (const int by : {5, 6})
            painter.drawRoundedRect(toQRect(grown(view, by)).adjusted(0, 0, -1, -1), 3, 3);
        painter.restore();
    }
    // 9. The connector preview.
    if (Canvas.Connecting && Canvas.HotCell && Canvas.FocusedCell) {
        // A temporary connector from the focused cell to the hot one, shown while a link is being
        // made. It is not part of the canvas, so it is drawn without marks.
        const TmmConnector preview = PreviewConnector(Canvas, *Canvas.FocusedCell, *Canvas.HotCell);
        DrawConnector(Canvas, preview, Target, painter, false);
    }
    // 10. The scroll corner.
    if (WithScrollCorner && Canvas.HorzRange > 0 && Canvas.VertRange > 0)
        fill(painter,
             {Canvas.ClientWidth - TMindscapeModel::ScrollBarSize, Canvas.ClientHeight - TMindscapeModel::ScrollBarSize,
              width, height},
             paletteColor(ThemePalette.BtnFace));
}
