// Drawing of the palette look of the range bars (see bar_drawing.h).
#include "foundation/controls/scrolling/bar_drawing.h"

#include "foundation/controls/drawing.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

// Paints the flat look of the range bars and gives bars their palette colours.
// InstallPaletteRangeBars registers paintFlatBar, which works from the outside in: border,
// dithered track, end buttons, then the thumb. The exported procedures are its building blocks and
// also work alone on any painter. Colours come from the global ThemePalette, and a bar copies them
// only when it is restyled, so a palette change needs RestyleFromPalette.
QRect shrunk(const QRect& r, int by) { return r.adjusted(by, by, -by, -by); }

void line(QPainter& canvas, TColor color, int x1, int y1, int x2, int y2)
{
    canvas.setPen(QPen(ToQColor(color), 1));
    canvas.drawLine(x1, y1, x2, y2);
}

// The face gradient of a thumb, running across the bar.
void fillHandleFace(QPainter& canvas, const QRect& rect, bool horizontal)
{
    // The same test as in PaletteBarStyle: with the system face as base, the gradient uses the
    // system colours instead of the palette's shades.
    const bool system = ThemePalette.BtnFace == clBtnFace;
    const TColor from = system ? clBtnHighlight : ThemePalette.BtnHighlight;
    const TColor to = system ? clBtnFace : ThemePalette.FaceShade;
    FillGradient(canvas, rect, from, to, horizontal);
}

void paintFlatBar(QPainter& canvas, const TRangeBar& bar)
{
    const bool horizontal = bar.Kind() == sbHorizontal;
    // A copy, because DrawRectEdges shrinks it: a 100 x 17 bar leaves (1, 1, 98, 15). Intersecting
    // the parts with it later keeps them off the border.
    QRect whole = bar.rect();
    // The border around the whole bar, then the dithered track inside it.
    DrawRectEdges(canvas, whole, bar.BorderColor, edgeLeft | edgeTop | edgeRight | edgeBottom);
    DitherRect(canvas, whole, bar.Color, bar.HighLightColor);

    const TColor arrowColor = bar.isEnabled() ? ThemePalette.BtnText : ThemePalette.GrayText;
    const TRangeBarPart buttons[2] = {TRangeBarPart::ButtonLow, TRangeBarPart::ButtonHigh};
    for (int i = 0; i < 2; ++i) {
        QRect button = bar.PartRect(buttons[i]).intersected(whole);
        if (button.isEmpty())
            continue;
        // A pressed button is filled 16 steps darker and its arrow moves one pixel right and down.
        const bool pushed = bar.PressedPart() == buttons[i];
        FillRectColor(canvas, button, pushed ? ShiftColor(bar.ButtonColor, -16) : bar.ButtonColor);
        // A line between the button and the track.
        if (horizontal)
            line(canvas, bar.BorderColor, i == 0 ? button.right() : button.left(), button.top(),
                 i == 0 ? button.right() : button.left(), button.bottom());
        else
            line(canvas, bar.BorderColor, button.left(), i == 0 ? button.bottom() : button.top(), button.right(),
                 i == 0 ? button.bottom() : button.top());
        const int direction = horizontal ? (i == 0 ? 0 : 2) : (i == 0 ? 1 : 3);
        DrawArrow(canvas, pushed ? button.translated(1, 1) : button, direction, arrowColor);
    }

    // A disabled bar, or one with nothing to scroll, shows its track and buttons without a thumb.
    if (!bar.isEnabled() || bar.maximum() <= bar.minimum())
        return;
    // The intersection limits the thumb along the bar. It also trims it across, from 17 rows to 15
    // on a 17-pixel bar, which the next step undoes so that the thumb's outline covers the border.
    QRect handle = bar.PartRect(TRangeBarPart::Handle).intersected(whole);
    // The thumb spans the bar across, over the border's inner side.
    if (horizontal)
        handle.setCoords(handle.left(), bar.rect().top(), handle.right(), bar.rect().bottom());
    else
        handle.setCoords(bar.rect().left(), handle.top(), bar.rect().right(), handle.bottom());
    if (handle.isEmpty())
        return;
    if (bar.SmoothHandle)
        DrawSmoothHandle(canvas, handle, horizontal);
    else
        DrawHandle(canvas, handle, bar.HandleColor, bar.BorderColor, horizontal, true,
                   bar.PressedPart() == TRangeBarPart::Handle);
}

}  // namespace

void DitherRect(QPainter& Canvas, const QRect& Rect, TColor Color1, TColor Color2)
{
    if (IsRectEmptyOrInverted(Rect))
        return;
    // Equal colours need no pattern.
    if (Color1 == Color2) {
        FillRectColor(Canvas, Rect, Color1);
        return;
    }
    QImage pattern(2, 2, QImage::Format_RGB32);
    const QRgb first = ToQColor(Color1).rgb();
    const QRgb second = ToQColor(Color2).rgb();
    // The two diagonals of a 2 x 2 tile hold one colour each, so repeating the tile gives the
    // checker.
    pattern.setPixel(0, 0, first);
    pattern.setPixel(1, 1, first);
    pattern.setPixel(1, 0, second);
    pattern.setPixel(0, 1, second);
    Canvas.save();
    // The tile starts from a fixed origin and not from Rect's corner, so adjoining fills continue
    // the same pattern. On an untranslated painter Color1 lands where x + y is even.
    Canvas.setBrushOrigin(0, 0);
    Canvas.fillRect(Rect, QBrush(pattern));
    Canvas.restore();
}

void DrawRectEdges(QPainter& Canvas, QRect& Rect, TColor Color, int Edges)
{
    const QColor color = ToQColor(Color);
    // Each edge is cut off before the next is drawn, so no corner is painted twice. With all
    // edges, (1, 1, 6, 6) gets rows 1 and 6 in full, then columns 1 and 6 over rows 2 to 5 only,
    // and ends as (2, 2, 4, 4).
    if (Edges & edgeTop) {
        Canvas.fillRect(QRect(Rect.left(), Rect.top(), Rect.width(), 1), color);
        Rect.setTop(Rect.top() + 1);
    }
    if (Edges & edgeBottom) {
        Canvas.fillRect(QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), color);
        Rect.setBottom(Rect.bottom() - 1);
    }
    if (Edges & edgeLeft) {
        Canvas.fillRect(QRect(Rect.left(), Rect.top(), 1, Rect.height()), color);
        Rect.setLeft(Rect.left() + 1);
    }
    if (Edges & edgeRight) {
        Canvas.fillRect(QRect(Rect.right(), Rect.top(), 1, Rect.height()), color);
        Rect.setRight(Rect.right() - 1);
    }
}

void DrawFrame3D(QPainter& Canvas, QRect& Rect, TColor TopLeftColor, TColor BottomRightColor, bool Adjust)
{
    const QColor topLeft = ToQColor(TopLeftColor);
    const QColor bottomRight = ToQColor(BottomRightColor);
    Canvas.fillRect(QRect(Rect.left(), Rect.top(), Rect.width(), 1), topLeft);
    Canvas.fillRect(QRect(Rect.left(), Rect.top(), 1, Rect.height()), topLeft);
    // Drawn after the top and left lines, so the top right and bottom left corners take
    // BottomRightColor.
    Canvas.fillRect(QRect(Rect.right(), Rect.top(), 1, Rect.height()), bottomRight);
    Canvas.fillRect(QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), bottomRight);
    if (Adjust) {
        Rect.setTop(Rect.top() + 1);
        Rect.setLeft(Rect.left() + 1);
    }
}

void DrawHandle(QPainter& Canvas, const QRect& Rect, TColor HandleColor, TColor ShadowColor, bool Horizontal,
                bool ShowGrip, bool Pushed)
{
    // These two shades serve both the 3D frame and the grip lines.
    const TColor hi = ShiftColor(HandleColor, +24);
    const TColor lo = ShiftColor(HandleColor, -24);
    // The layers nest one pixel apart: outline on Rect, frame one pixel in, face two pixels in. A
    // thumb 17 pixels across has a face of 13.
    QRect frame = shrunk(Rect, 1);
    if (Pushed)
        DrawFrame3D(Canvas, frame, lo, HandleColor, false);
    else
        DrawFrame3D(Canvas, frame, hi, BlendColors(ShadowColor, HandleColor, 96), false);
    // Across the bar: a vertical gradient on a horizontal bar.
    fillHandleFace(Canvas, shrunk(frame, 1), Horizontal);
    // DrawRectEdges changes its rectangle, and Rect is still needed for the grip.
    QRect outline = Rect;
    DrawRectEdges(Canvas, outline, ShadowColor, edgeLeft | edgeTop | edgeRight | edgeBottom);

    if (!ShowGrip)
        return;
    // The grip depends on the length along the bar: 20 pixels give four lines, 9 give two, and
    // below 8 there is none.
    const int length = Horizontal ? Rect.width() : Rect.height();
    const int count = length >= 11 ? 4 : 2;
    if (length < 2 * count + 4)
        return;  // no room for a grip
    QPoint centre = Rect.center();
    if (Pushed)
        centre += QPoint(1, 1);
    // Centres the grip. Each line is a light and a dark pixel, three apart: four lines start at
    // -5, -2, 1 and 4 and cover -5 to 5; two start at -2 and 1 and cover -2 to 2.
    const int start = count == 4 ? -5 : -2;
    for (int i = 0; i < count; ++i) {
        const int along = start + i * 3;
        if (Horizontal) {
            const int x = centre.x() + along;
            line(Canvas, hi, x, Rect.top() + 3, x, Rect.bottom() - 3);
            line(Canvas, lo, x + 1, Rect.top() + 3, x + 1, Rect.bottom() - 3);
        } else {
            const int y = centre.y() + along;
            line(Canvas, hi, Rect.left() + 3, y, Rect.right() - 3, y);
            line(Canvas, lo, Rect.left() + 3, y + 1, Rect.right() - 3, y + 1);
        }
    }
}

void DrawSmoothHandle(QPainter& Canvas, const QRect& Rect, bool Horizontal)
{
    if (IsRectEmptyOrInverted(Rect))
        return;
    // The saved state keeps antialiasing and the pen from reaching the gradient drawn after the
    // restore.
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.setBrush(Qt::NoBrush);
    const TColor outlines[3] = {ThemePalette.FaceShade, ThemePalette.BtnHighlight, ThemePalette.DkShadow3D};
    for (int i = 0; i < 3; ++i) {
        // The half pixel puts the one-pixel pen on pixel centres, so the lines stay sharp; each
        // turn moves one pixel further in.
        const QRectF r = QRectF(Rect).adjusted(0.5 + i, 0.5 + i, -0.5 - i, -0.5 - i);
        if (r.width() <= 0 || r.height() <= 0)
            break;
        Canvas.setPen(QPen(ToQColor(outlines[i]), 1));
        // Half the shorter side rounds the ends fully: a 36 x 17 thumb has a first outline of 35 x
        // 16 with radius 8.
        const qreal radius = std::min(r.width(), r.height()) / 2;
        Canvas.drawRoundedRect(r, radius, radius);
    }
    Canvas.restore();
    FillGradient(Canvas, Rect.adjusted(2, 2, -1, -1), ThemePalette.BtnHighlight,
                 ThemePalette.FaceShade, Horizontal);
}

void ApplyPaletteColouring(TRangeBar& Bar)
{
    Bar.BorderColor = ThemePalette.BtnShadow;
    Bar.ButtonColor = ThemePalette.BtnFace;
    Bar.Color = ThemePalette.BtnFace;
    Bar.HandleColor = ThemePalette.BtnFace;
    Bar.ShadowColor = ThemePalette.BtnFace;
    Bar.HighLightColor = ThemePalette.BtnHighlight;
    // The colours are plain assignments, so the repaint is requested once, after the last of them.
    Bar.update();
}

TRangeBarStyle PaletteBarStyle()
{
    return ThemePalette.BtnFace == clBtnFace ? rbsDefault : rbsMac;
}

void RestyleFromPalette(TRangeBar& Bar)
{
    Bar.SetStyle(PaletteBarStyle());
    ApplyPaletteColouring(Bar);
}

void InstallPaletteRangeBars()
{
    SetFlatRangeBarPainter(&paintFlatBar);
}
