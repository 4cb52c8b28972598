// Painting of the tab strip: the whole strip is drawn into an off-screen
// buffer (background, the displayed tabs from the last to the first in their
// style or skin, the base line, the selected skin tab) and copied to the
// control, followed by the strip's close button. Lines leave out their end
// point and rectangles (l, t)-(r, b) leave out their right and bottom edge.
#include "foundation/controls/tabset/tabset.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>

namespace {

// Paints in half-open coordinates that the small helpers here share. paintEvent refreshes the
// layout, then sends the displayed slots through paintTab, which picks the colours and draws the
// skin or style before paintTabContent adds close button, image, caption and focus frame. Lower
// slots come later and so cover the start of their neighbour. Without skins paintBaseLine follows;
// with both skins the selected tab's background and content are laid on top instead. A slot counts
// displayed tabs, slot plus FFirstIndex is a position, and FTabMap turns a position into an item
// index.
constexpr TColor kWhite = RGBColor(255, 255, 255);
constexpr TColor kSilver = RGBColor(192, 192, 192);
constexpr TColor cl3DDkShadow = SystemColorReference(COLOR_3DDKSHADOW);

// A line from (x1, y1) up to but not including (x2, y2).
void Line(QPainter& p, int x1, int y1, int x2, int y2, TColor color)
{
    p.setPen(ToQColor(color));
    // Bresenham stepping: dy is kept negative so that the single value err can balance both axes.
    // From (3, 7) to (9, 2) it draws (3, 7), (4, 6), (5, 5), (6, 4), (7, 4) and (8, 3).
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    // The test comes before the drawing, so a line with equal ends draws nothing.
    while (x != x2 || y != y2) {
        p.drawPoint(x, y);
        // Taken once before err changes, so both tests judge the same error and one pass can step
        // in x and y together.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Joined lines through the points; the last point is left out.
void PolyLine(QPainter& p, std::initializer_list<QPoint> points, TColor color)
{
    const QPoint* previous = nullptr;
    for (const QPoint& point : points) {
        // A corner is left out by the segment that ends there and drawn by the one that starts
        // there. A path that returns to its first point is therefore closed without a gap.
        if (previous != nullptr)
            Line(p, previous->x(), previous->y(), point.x(), point.y(), color);
        previous = &point;
    }
}

// A rectangle (l, t)-(r, b) outlined in pen and filled inside with brush
// (brush clNone leaves the inside alone).
void Rectangle(QPainter& p, int l, int t, int r, int b, TColor pen, TColor brush)
{
    if (r - l <= 0 || b - t <= 0)
        return;
    // The fill covers the outline's pixels too, so it has to come before the outline.
    if (brush != clNone)
        p.fillRect(QRect(l, t, r - l, b - t), ToQColor(brush));
    // r - 1 and b - 1 turn the exclusive edges into the last pixels: with l = 4 and r = 16 the
    // right side stands in column 15.
    PolyLine(p, {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}}, pen);
}

// Unlike Line, drawPolygon includes its points and closes the outline itself. A pen of width 0
// stays one pixel wide under any transform, and save and restore keep pen, brush and hint away
// from the caller.
void Polygon(QPainter& p, const QPolygon& polygon, TColor pen, TColor brush)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ToQColor(pen), 0));
    p.setBrush(ToQColor(brush));
    p.drawPolygon(polygon);
    p.restore();
}

// The dotted focus frame: every other pixel along the outline, in black.
void FocusFrame(QPainter& p, int l, int t, int r, int b)
{
    if (r - l < 2 || b - t < 2)
        return;
    p.setPen(Qt::black);
    int n = 0;
    // The counter n runs on through all four sides, so the dot rhythm continues around the
    // corners. Each loop stops before its far corner, which the next loop starts with; drawing it
    // twice would shift the pattern.
    auto dot = [&](int x, int y) {
        if (n++ % 2 == 0)
            p.drawPoint(x, y);
    };
    for (int x = l; x < r - 1; ++x)
        dot(x, t);
    for (int y = t; y < b - 1; ++y)
        dot(r - 1, y);
    for (int x = r - 1; x > l; --x)
        dot(x, b - 1);
    for (int y = b - 1; y > t; --y)
        dot(l, y);
}

}  // namespace

// Composes the shape in a separate image that starts as a copy of what Canvas shows under Rect, so
// that the smoothed border blends with the background and the tabs painted before. Kind 2 rounds
// the top right corner, any other value the bottom right one.
void TvelmTabset::DrawTabShape(QPainter& Canvas, const QRect& Rect, TColor Fill, int Kind, TColor Border)
{
    const int w = Rect.width(), h = Rect.height();
    if (w <= 0 || h <= 0)
        return;
    QImage area(Rect.size(), QImage::Format_ARGB32_Premultiplied);
    area.fill(Qt::transparent);
    // Pixels can be read back here only when the canvas paints on a QImage, as paintEvent's buffer
    // is; the cast depends on this device check.
    if (Canvas.device() != nullptr && Canvas.device()->devType() == QInternal::Image)
        area = static_cast<const QImage*>(Canvas.device())->copy(Rect).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainterPath path;
    // A cubic whose control points both lie on its end point is a straight line from the current
    // point.
    auto straight = [&](double x, double y) { path.cubicTo(x, y, x, y, x, y); };
    if (Kind == 2) {
        path.moveTo(w - 8, 0);
        path.cubicTo(w - 4, 0, w - 1, 3, w - 1, 7);
        straight(w - 1, h - 1);
        straight(0, h - 1);
        straight(0, 0);
        straight(w - 8, 0);
    } else {
        path.moveTo(w - 1, h - 11);
        // With w = 20 and h = 60 the curve leaves the right side at (19, 49) and meets the bottom
        // at (10, 59).
        path.cubicTo(w - 1, h - 4, w - 4, h - 1, 10, h - 1);
        straight(0, h - 1);
        straight(0, 0);
        straight(w - 1, 0);
        straight(w - 1, h - 11);
    }
    path.closeSubpath();
    {
        QPainter p(&area);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.translate(0.5, 0.5);  // the outline runs through the pixels' centres
        p.setPen(QPen(ToQColor(Border), 1.0));
        p.setBrush(ToQColor(Fill));
        p.drawPath(path);
        p.resetTransform();
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor light = ToQColor(Fill), dark = ToQColor(ShiftColor(Fill, -32));
        if (Kind == 2) {
            // Shades the last seven rows, 13 to 19 when h = 20, from the fill to the shifted tone.
            // Columns 0 and w - 1 are spared to keep the side borders, while the bottom border is
            // painted over.
            const QRect band(1, h - 7, w - 2, 7);
            QLinearGradient gradient(0, band.top(), 0, band.top() + band.height() - 1);
            gradient.setColorAt(0, light);
            gradient.setColorAt(1, dark);
            p.fillRect(band, gradient);
        } else {
            // The same shading along the left side: columns 1 to 6, strongest next to the border
            // in column 0.
            const QRect band(1, 1, 6, h - 2);
            QLinearGradient gradient(band.left(), 0, band.left() + band.width() - 1, 0);
            gradient.setColorAt(0, dark);
            gradient.setColorAt(1, light);
            p.fillRect(band, gradient);
        }
    }
    Canvas.save();
    // The area already has the backdrop mixed in, so it replaces the pixels instead of being
    // blended a second time.
    Canvas.setCompositionMode(QPainter::CompositionMode_Source);
    Canvas.drawImage(Rect.topLeft(), area);
    Canvas.restore();
}

// Puts the 12 by 11 box where the tab's content begins: at the left on horizontal strips, at the
// top for pRight, at the bottom for pLeft. An unselected pTop tab at (0, 0) with margins of 2 gets
// its box at (4, 4).
QRect TvelmTabset::TabCloseBox(const QRect& R, bool Selected) const
{
    const int ls = Selected ? FLowerSelected : 0;
    const int left = FTabMargin->LeftMargin(), top = FTabMargin->TopMargin();
    int x = 0, y = 0;
    switch (FTabPosition) {
    case pTop:
    case pBottom:
        x = R.left() + left + 2;
        y = R.top() + top + ls + 2;
        break;
    case pRight:
        x = R.left() + left + 4 - ls;
        y = R.top() + top + 2;
        break;
    case pLeft:
        x = R.left() + left + ls + 2;
        // 13 is the box height of 11 plus a gap of 2. With a skin for the selected tab the box
        // moves down by FTabOverlap, the amount by which skins are drawn past the tab's rectangle.
        y = R.top() + R.height() - top - 13 + (FTabBackGroundSelected.isNull() ? 0 : FTabOverlap);
        break;
    }
    return QRect(x, y, 12, 11);
}

void TvelmTabset::DrawTabCloseButton(QPainter& Canvas, const QRect& TabRect, bool Selected, TCloseLook Look) const
{
    const QRect box = TabCloseBox(TabRect, Selected);
    const int x = box.left(), y = box.top();
    // Normal and hot swap grey and black between frame and cross; pressed is the one look with a
    // silver fill.
    const TColor fill = Look == clkPressed ? kSilver : kWhite;
    const TColor frame = Look == clkNormal ? clGray : clBlack;
    const TColor cross = Look == clkHot ? clGray : clBlack;
    Rectangle(Canvas, x, y, x + 12, y + 11, frame, fill);
    Line(Canvas, x + 3, y + 7, x + 9, y + 2, cross);
    Line(Canvas, x + 4, y + 7, x + 8, y + 2, cross);
    Line(Canvas, x + 3, y + 3, x + 9, y + 8, cross);
    Line(Canvas, x + 4, y + 3, x + 8, y + 8, cross);
}

// Not const, because it stores Pressed in FSetCloseDown. paintEvent passes that same flag in, so a
// repaint leaves the state as it was.
void TvelmTabset::DrawSetCloseButton(QPainter& Canvas, bool Enabled, bool Pressed)
{
    const int w = width(), h = height();
    int l = 0, b = 0;
    if (horizontal()) {
        Canvas.fillRect(QRect(w - 15, 3, 13, 13), ToQColor(FBackgroundColor));
        l = w - 14;
        b = 15;
        if (Pressed) {
            // Black on the left and top with white below and on the right makes the button look
            // sunken. The white path starts one row lower, so the bottom left pixel is white.
            PolyLine(Canvas, {{w - 15, 14}, {w - 15, 3}, {w - 3, 3}}, clBlack);
            PolyLine(Canvas, {{w - 15, 15}, {w - 3, 15}, {w - 3, 3}}, kWhite);
        }
    } else {
        Canvas.fillRect(QRect(3, h - 13, 13, 13), ToQColor(FBackgroundColor));
        l = 4;
        b = h - 1;
        if (Pressed) {
            PolyLine(Canvas, {{3, h - 2}, {3, h - 13}, {15, h - 13}}, clBlack);
            PolyLine(Canvas, {{3, h - 1}, {15, h - 1}, {15, h - 13}}, kWhite);
        }
    }
    const TColor cross = cl3DDkShadow;
    // Two parallel lines for each diagonal, with a free diagonal between them, give the thin
    // cross.
    Line(Canvas, l + 2, b - 4, l + 8, b - 10, cross);
    Line(Canvas, l + 3, b - 3, l + 9, b - 9, cross);
    Line(Canvas, l + 2, b - 8, l + 8, b - 2, cross);
    Line(Canvas, l + 3, b - 9, l + 9, b - 3, cross);
    if (Enabled || Pressed) {
        // These lines run through the free diagonals, (l + 2, b - 3) being the first such pixel,
        // and make the cross solid.
        Line(Canvas, l + 2, b - 3, l + 9, b - 10, cross);
        Line(Canvas, l + 2, b - 9, l + 9, b - 2, cross);
    }
    FSetCloseDown = Pressed;
}

// Narrows the content box (cl, ct)-(cr, cb) step by step: close button, margins and image each
// take their part, and the caption gets the rest, so the order matters. Space is taken from the
// left on horizontal strips, from the top for pRight and from the bottom for pLeft. R stays
// unchanged because the focus frame is measured from the whole tab.
void TvelmTabset::paintTabContent(QPainter& Canvas, const QRect& R, const TTabCollectionItem* Tab, bool Selected,
                                  int FocusRightInset)
{
    int cl = R.left(), ct = R.top(), cr = R.left() + R.width(), cb = R.top() + R.height();
    if (FCloseButtonAt == cbTabs && Tab->ShowClose()) {
        // The normal look is drawn first and painted over when needed. Only the selected tab
        // reacts to the flags, and pressed wins over hot.
        DrawTabCloseButton(Canvas, R, Selected, clkNormal);
        if (Selected && FCloseDown)
            DrawTabCloseButton(Canvas, R, Selected, clkPressed);
        else if (Selected && FCloseHot)
            DrawTabCloseButton(Canvas, R, Selected, clkHot);
        // 17 is the box width of 12 plus 5, and 16 is its height of 11 plus 5.
        if (horizontal())
            cl += 17;
        else if (FTabPosition == pRight)
            ct += 16;
        else
            cb -= 16;
    }
    // The selected tab's content is shifted by FLowerSelected: down on horizontal strips, left for
    // pRight and right for pLeft. TabCloseBox applies the same shift.
    const int ls = Selected ? FLowerSelected : 0;
    const int leftMargin = FTabMargin->LeftMargin(), topMargin = FTabMargin->TopMargin();
    switch (FTabPosition) {
    case pTop:
    case pBottom:
        cl += leftMargin;
        ct += topMargin + ls;
        break;
    case pRight:
        cl += leftMargin + 2 - ls;
        ct += topMargin;
        break;
    case pLeft:
        cl += leftMargin + ls;
        cb -= topMargin;
        break;
    }
    // A negative index means no image. A 16 pixel wide image moves the caption of a horizontal tab
    // 20 pixels on; for pLeft the image stands on cb and the caption continues above it.
    if (FImages != nullptr && Tab->ImageIndex() >= 0) {
        const int iw = FImages->Width, ih = FImages->Height;
        if (horizontal()) {
            DrawPngImageAlpha(FImages, Tab->ImageIndex(), Canvas, cl, ct, 255);
            cl += iw + 4;
        } else if (FTabPosition == pRight) {
            DrawPngImageAlpha(FImages, Tab->ImageIndex(), Canvas, cl, ct, 255);
            ct += ih + 4;
        } else {
            DrawPngImageAlpha(FImages, Tab->ImageIndex(), Canvas, cl, cb - ih, 255);
            cb -= ih + 4;
        }
    }
    // Pen, clip and rotation set for the caption must be undone before the focus frame, which is
    // drawn in plain strip coordinates.
    Canvas.save();
    Canvas.setPen(ToQColor(Tab->TextColor()));
    QString caption = Tab->Caption();
    if (horizontal()) {
        const QRect c(cl, ct, std::max(0, cr - cl), std::max(0, cb - ct));
        Canvas.setClipRect(c);
        Canvas.drawText(c, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    } else {
        // Judged before the ampersands go: "W" stays upright, while "&W" counts two characters and
        // is turned although one letter remains. A caption of ampersands alone, such as "&&", ends
        // up empty and draws nothing.
        const bool rotated = caption.size() >= 2;
        if (rotated)
            caption.remove(QLatin1Char('&'));
        const double angle = FTabPosition == pRight ? 90.0 : -90.0;
        if (caption.size() == 1) {
            if (rotated) {
                Canvas.translate(FTabPosition == pRight ? cl + 3 + Canvas.fontMetrics().height() : cl + 3,
                                 FTabPosition == pRight ? ct : cb);
                Canvas.rotate(angle);
                Canvas.drawText(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, caption);
            } else {
                Canvas.drawText(QRect(cl + 3, ct, std::max(0, cr - cl - 3), std::max(0, cb - ct)),
                                Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
            }
        } else if (!caption.isEmpty()) {
            const int textHeight = Canvas.fontMetrics().boundingRect(QStringLiteral("T")).height();
            // Turned by 90 degrees the text runs down and its height extends to the left, so the
            // origin lies one letter height right of cl. Turned by -90 it runs up and extends to
            // the right, so the origin is (cl, cb).
            if (FTabPosition == pRight)
                Canvas.translate(cl + textHeight, ct);
            else
                Canvas.translate(cl, cb);
            Canvas.rotate(angle);
            // Measured in turned coordinates; the generous size keeps the rectangle itself from
            // cutting the caption.
            Canvas.drawText(QRect(0, 0, 4000, 1000), Qt::AlignLeft | Qt::AlignTop, caption);
        }
    }
    Canvas.restore();
    if (ShowFocus && Selected)
        FocusFrame(Canvas, R.left() + 5, R.top() + 3, R.left() + R.width() - FocusRightInset,
                   R.top() + R.height() - 3);
}

// Paints one displayed tab with its content. The strip's selected colours go before the hover
// colours, and these before the tab's own.
void TvelmTabset::paintTab(QPainter& Canvas, int Slot, bool SkinnedSelected)
{
    // FTabIndex and FHoverIndex are compared with this position, so they count in the order of
    // FTabMap and not in that of FTabItems.
    const int position = FFirstIndex + Slot;
    const TTabCollectionItem* tab = FTabItems->Items(FTabMap[position]);
    const QRect R = TabRect(Slot);
    const int L = R.left(), T = R.top(), Rr = L + R.width(), B = T + R.height();
    const bool selected = position == FTabIndex;
    const bool last = Slot == FVisibleTabs - 1;
    const bool nextSelected = position + 1 == FTabIndex;
    const bool hovered = !selected && position == FHoverIndex && (TabHoverColor != clNone || TabHoverColorTo != clNone);
    TColor fill = tab->TabColor(), end = tab->TabColorTo();
    TGradientDirection direction = tab->TabGradientDirection();
    if (selected) {
        fill = FSelectedColor;
        end = FSelectedColorTo;
    } else if (hovered) {
        fill = TabHoverColor;
        end = TabHoverColorTo;
        direction = tab->HoverGradientDirection();
    }
    Canvas.setFont(font());
    if (!FTabBackGround.isNull()) {
        // A selected tab with a skin of its own gets no background here: paintEvent draws that
        // skin after all tabs and then paints the content again on top.
        if (!(selected && SkinnedSelected)) {
            if (horizontal())
                DrawBitmapStretchedHorizontally(FTabBackGround, Canvas, L, R.width() + FTabOverlap, T);
            else
                DrawBitmapStretchedVertically(FTabBackGround, Canvas, L, R.height() + FTabOverlap, T);
        }
        paintTabContent(Canvas, R, tab, selected, 5);
        return;
    }
    const TColor pen = FTabBorderColor;
    // tsRightRoundedEdge fills its whole rectangle first, so the fill shows outside the rounded
    // corner. tsSingleSlant skips this and lets the backdrop show there.
    if (FTabStyle != tsSingleSlant) {
        int fb = B;
        // For pTop the unselected tabs have their border line in row B, so the selected tab's fill
        // reaches one row further to meet the page.
        if (FTabStyle == tsDotNet && selected && horizontal())
            ++fb;
        if (fill != clNone) {
            if (end == clNone) {
                Canvas.fillRect(QRect(L, T, Rr - L, fb - T), ToQColor(fill));
            } else {
                const bool across = direction == gdHorizontal;
                const QRect area = across ? QRect(L, T, Rr - L - 1, fb - T) : QRect(L, T, Rr - L, fb - T - 1);
                Canvas.save();
                // The clip holds the 16 bands inside the tab, as the area handed over is one pixel
                // short in the gradient's direction.
                Canvas.setClipRect(QRect(L, T, Rr - L, fb - T));
                DrawGradientBands(Canvas, fill, end, across, area, 16);
                Canvas.restore();
            }
        }
    }
    switch (FTabStyle) {
    case tsClassic:
        Rectangle(Canvas, L, T, Rr, B, pen, clNone);
        break;
    case tsDotNet: {
        // The last tab has its far side in its final column, the others one column earlier: with
        // Rr = 50 that is 49 or 48.
        const int farEdge = last ? Rr - 1 : Rr - 2;
        const int farSide = last ? B : B - 2;
        auto separator = [&](bool columns) {
            // The frame of the selected tab already marks this boundary.
            if (nextSelected)
                return;
            if (columns) {
                Line(Canvas, Rr - 2, B - 3, Rr - 2, T + 2, FSelectedColor);
                Line(Canvas, Rr - 3, B - 3, Rr - 3, T + 2, FSelectedColor);
            } else {
                Line(Canvas, Rr - 3, B - 2, L + 2, B - 2, FSelectedColor);
                Line(Canvas, Rr - 3, B - 3, L + 2, B - 3, FSelectedColor);
            }
        };
        switch (FTabPosition) {
        case pTop:
            if (selected) {
                // The frame stays open towards the page. It ends at B + 1 because the end point is
                // left out, so the far side still reaches row B.
                PolyLine(Canvas, {{L, B}, {L, T}, {farEdge, T}, {farEdge, B + 1}}, pen);
            } else {
                Line(Canvas, L, B, Rr, B, pen);
                separator(true);
            }
            break;
        case pBottom:
            if (selected) {
                PolyLine(Canvas, {{L, T}, {L, B}, {farEdge, B}, {farEdge, T - 1}}, pen);
            } else {
                Line(Canvas, L, T, Rr, T, pen);
                separator(true);
            }
            break;
        case pRight:
            if (selected) {
                PolyLine(Canvas, {{L, T}, {Rr, T}, {Rr, farSide}, {L, farSide}}, pen);
            } else {
                Line(Canvas, L, T, L, B, pen);
                separator(false);
            }
            break;
        case pLeft:
            if (selected) {
                PolyLine(Canvas, {{Rr, T}, {L, T}, {L, farSide}, {Rr, farSide}}, pen);
            } else {
                Line(Canvas, Rr, T, Rr, B, pen);
                separator(false);
            }
            break;
        }
        break;
    }
    case tsSingleSlant:
    case tsRightRoundedEdge: {
        // These two styles take the strip's colours for the shape; the tab's own TabColor is not
        // used for it.
        TColor brush = FUnselectedColor;
        if (selected)
            brush = FSelectedColor;
        else if (hovered && TabHoverColor != clNone)
            brush = TabHoverColor;
        int l = L, t = T, r = Rr, b = B;
        // Unselected tabs are set back by FLowerSelected on horizontal strips and made wider by it
        // on vertical ones. Every shape extends FTabOverlap along the strip, over the start of the
        // next tab, which has been painted already.
        if (horizontal()) {
            t = selected ? T : T + FLowerSelected;
            r = Rr + FTabOverlap;
        } else {
            t = T + 1;
            r = selected ? Rr : Rr + FLowerSelected;
            b = B + FTabOverlap;
        }
        switch (FTabPosition) {
        case pTop:
            DrawTabShape(Canvas, QRect(l, t, r - l, b - t), brush, 2, pen);
            break;
        case pRight:
            DrawTabShape(Canvas, QRect(l, t, r - l, b - t), brush, 1, pen);
            break;
        case pBottom: {
            // The slant is as wide as the tab is high, 45 degrees: with b - t = 20 it runs from
            // (r, t) to (r - 20, b).
            const int d = b - t;
            Polygon(Canvas, QPolygon({{l, t}, {l, b - 2}, {l + 2, b}, {r - d, b}, {r, t}}), pen, brush);
            Polygon(Canvas, QPolygon({{l + 1, t}, {l + 1, b - 1}, {l + 3, b - 1}, {r - d - 1, b - 1}, {r - 2, t}}),
                    ShiftColor(FUnselectedColor, 32), brush);
            break;
        }
        case pLeft:
            // Here the slant is at the lower end and rises by the tab's width, from (r, b) to (l,
            // b - (r - l)).
            Polygon(Canvas, QPolygon({{r, b}, {r, t}, {l, t}, {l, t + 2}, {l, b - (r - l)}, {r, b}}), pen, brush);
            break;
        }
        break;
    }
    }
    paintTabContent(Canvas, R, tab, selected, 5);
}

void TvelmTabset::paintBaseLine(QPainter& Canvas)
{
    if (FVisibleTabs <= 0 || FLayout.isEmpty())
        return;
    const int along = length();
    if (FTabStyle == tsDotNet) {
        // The tabs of this style draw their own piece of the line, so only the stretches before
        // the first and after the last one remain. With tabs from 4 to 154 on a strip of 400 these
        // are 0 to 3 and 154 to 399.
        const QRect first = TabRect(0), lastRect = TabRect(static_cast<int>(FLayout.size()) - 1);
        const bool firstSelected = FFirstIndex == FTabIndex;
        auto both = [&](auto draw) {
            if (horizontal()) {
                draw(0, first.left());
                draw(lastRect.left() + lastRect.width(), along);
            } else {
                draw(0, first.top());
                draw(lastRect.top() + lastRect.height(), along);
            }
        };
        switch (FTabPosition) {
        case pTop: {
            const int y = FTabExtent + (firstSelected ? 1 : 0);
            both([&](int a, int b) { Line(Canvas, a, y, b, y, FTabBorderColor); });
            break;
        }
        case pBottom:
            both([&](int a, int b) { Line(Canvas, a, 0, b, 0, FTabBorderColor); });
            break;
        case pLeft:
            both([&](int a, int b) { Line(Canvas, FTabExtent, a, FTabExtent, b, FTabBorderColor); });
            break;
        case pRight:
            both([&](int a, int b) { Line(Canvas, 0, a, 0, b, FTabBorderColor); });
            break;
        }
        return;
    }
    // The other styles get one line over the full length, drawn across the finished tabs. For
    // pRight only tsClassic has it.
    switch (FTabPosition) {
    case pTop:
        Line(Canvas, 0, FTabExtent - 1, along, FTabExtent - 1, FTabBorderColor);
        break;
    case pBottom:
        Line(Canvas, 0, 0, along, 0, FTabBorderColor);
        break;
    case pLeft:
        Line(Canvas, FTabExtent - 1, 0, FTabExtent - 1, along, FTabBorderColor);
        break;
    case pRight:
        if (FTabStyle == tsClassic)
            Line(Canvas, 0, 0, 0, along, FTabBorderColor);
        break;
    }
}

void TvelmTabset::paintEvent(QPaintEvent*)
{
    // The buffer is at least FTabExtent + 5 deep even if the control is smaller; copying it to the
    // control cuts off the excess.
    const int across = std::max((horizontal() ? height() : width()), FTabExtent + 5);
    const QSize size = horizontal() ? QSize(width(), across) : QSize(across, height());
    if (size.isEmpty())
        return;
    // FLayout and TabRect are read from here on, so the layout has to be current first.
    UpdateLayout();
    QImage buffer(size, QImage::Format_ARGB32_Premultiplied);
    {
        // The inner block ends this painter before the buffer is drawn onto the control.
        QPainter canvas(&buffer);
        canvas.fillRect(buffer.rect(), ToQColor(FBackgroundColor));
        const bool skinnedSelected = !FTabBackGround.isNull() && !FTabBackGroundSelected.isNull();
        // Stays -1 when the selected tab is not among the displayed ones, and then no selected
        // skin is drawn.
        int selectedSlot = -1;
        for (int slot = static_cast<int>(FLayout.size()) - 1; slot >= 0; --slot) {
            if (FFirstIndex + slot == FTabIndex)
                selectedSlot = slot;
            paintTab(canvas, slot, skinnedSelected);
        }
        if (FTabBackGround.isNull() && FTabBackGroundSelected.isNull())
            paintBaseLine(canvas);
        if (skinnedSelected && selectedSlot >= 0) {
            QRect r = TabRect(selectedSlot);
            // Only the background is moved by this pixel. The content below uses the unmoved
            // rectangle, since paintTabContent adds its own shift.
            if (FLowerSelected > 0) {
                switch (FTabPosition) {
                case pTop:
                case pBottom:
                    r.translate(0, 1);
                    break;
                case pLeft:
                    r.translate(1, 0);
                    break;
                case pRight:
                    r.translate(-1, 0);
                    break;
                }
            }
            canvas.setFont(font());
            if (horizontal())
                DrawBitmapStretchedHorizontally(FTabBackGroundSelected, canvas, r.left(), r.width() + FTabOverlap,
                                                r.top());
            else
                DrawBitmapStretchedVertically(FTabBackGroundSelected, canvas, r.left(), r.height() + FTabOverlap,
                                              r.top());
            paintTabContent(canvas, TabRect(selectedSlot), FTabItems->Items(FTabMap[FTabIndex]), true, 7);
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, buffer);
    // Drawn straight onto the control after the copy, so it lies over any tab that reaches beneath
    // it.
    if (FCloseButtonAt == cbTabSet) {
        const TTabCollectionItem* selected = SelectedTab();
        DrawSetCloseButton(painter, selected != nullptr && selected->ShowClose(), FSetCloseDown);
    }
}
