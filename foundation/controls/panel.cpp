// Painting of TvelmPanel and TvelmBevel. The panel first paints its whole area
// with its background (as the erase step would), then bevels, background inside
// them and the caption; its single border lives in the contents margins.
#include "foundation/controls/panel.h"

#include "foundation/controls/drawing.h"

#include <QFontMetrics>
#include <QPainter>

// Draws the panel and the bevel from state read at paint time: setters store a value and call
// update(), and paintEvent then works out the shades from the current colour and palette. The
// panel's border width is kept in the contents margins, so contentsRect() is where the bevels
// begin. Each bevel narrows that rectangle for the next step, and what remains receives the
// background and caption.
TvelmPanel::TvelmPanel(QWidget* parent) : QWidget(parent)
{
    setGeometry(0, 0, 100, 90);
}

void TvelmPanel::SetColor(TColor color)
{
    // An explicit colour ends following the parent. The value survives a later
    // SetParentColor(true) and returns with SetParentColor(false).
    color_ = color;
    parentColor_ = false;
    update();
}

TColor TvelmPanel::Color() const
{
    // The lookup climbs through nested panels until one has its own colour or the parent is not a
    // panel. Nothing is cached, so a changed ancestor colour is picked up at the next call.
    if (!parentColor_)
        return color_;
    // A parent panel passes its colour on; other parents offer their face colour.
    if (auto* parentPanel = dynamic_cast<const TvelmPanel*>(parentWidget()))
        return parentPanel->Color();
    if (parentWidget()) {
        const QColor c = parentWidget()->palette().color(QPalette::Window);
        return RGBColor(c.red(), c.green(), c.blue());
    }
    return ThemePalette.BtnFace;
}

void TvelmPanel::SetParentColor(bool value)
{
    parentColor_ = value;
    update();
}

void TvelmPanel::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    // Two pixels per side match the two frames drawn in paintEvent; changing one requires changing
    // the other.
    const int m = style == bsNone ? 0 : 2;
    setContentsMargins(m, m, m, m);
    update();
}

void TvelmPanel::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TvelmPanel::paintBevel(QPainter& painter, QRect& r, TBevelCut cut) const
{
    // ShiftColor resolves references and clamps, so 0x80 gives 0xC0 and 0x50, while a very light
    // colour saturates at 0xFF.
    const TColor light = ShiftColor(Color(), +64), dark = ShiftColor(Color(), -48);
    switch (cut) {
    case bvLowered: DrawFrameLines(painter, r, dark, light); break;
    case bvRaised: DrawFrameLines(painter, r, light, dark); break;
    case bvSpace: DrawFrameLines(painter, r, ThemePalette.BtnShadow, ThemePalette.BtnShadow); break;
    // Returns before the adjustment below, so an absent bevel takes no space.
    case bvNone: return;
    }
    // The full BevelWidth is removed although the line is one pixel thick. With width 2 the second
    // ring shows the background painted earlier.
    r.adjust(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
}

void TvelmPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const TColor color = Color();
    auto paintBackground = [&](const QRect& area) {
        if (BackgroundPaintStyle == 1)
            FillGradient(painter, area, color, Color2, true);
        else
            FillRectColor(painter, area, color);
    };
    // Must come first: the later fill covers just the inside of the bevels and would leave gaps in
    // wide ones.
    paintBackground(rect());
    if (borderStyle_ != bsNone) {
        QRect frame = rect();
        DrawFrameLines(painter, frame, ShiftColor(color, -48), ShiftColor(color, +32));
        // The inner ring is plain panel colour, which separates the frame from the bevel even over
        // a gradient.
        DrawFrameLines(painter, frame.adjusted(1, 1, -1, -1), color, color);
    }
    QRect r = contentsRect();
    // Both calls shrink r, so the order sets the nesting: outer first, then inner within it.
    paintBevel(painter, r, BevelOuter);
    paintBevel(painter, r, BevelInner);
    paintBackground(r);
    if (caption_.isEmpty())
        return;
    QRect textRect = r.adjusted(1, 0, 0, 0);
    const int alignFlag = Alignment == taLeftJustify ? Qt::AlignLeft
                          : Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    const QFontMetrics metrics(font());
    const int h = metrics.height();
    // QRect::bottom() is one less than this sum. With r.y() 1, height 28 and text height 15, the
    // top becomes (1 + 29 - 15) / 2 = 7.
    const int bottom = r.y() + r.height();  // exclusive
    textRect.setTop((r.top() + bottom - h) / 2);
    // setTop moves the top edge and keeps the bottom, so the height has to be set afterwards.
    textRect.setHeight(h);
    const QString text = metrics.elidedText(caption_, Qt::ElideRight, textRect.width());
    painter.setFont(font());
    if (!isEnabled()) {
        // The highlight copy, one pixel right and down, goes first so that the gray text lies over
        // it. Both are system colours, not entries of the theme table.
        painter.setPen(ToQColor(clBtnHighlight));
        painter.drawText(textRect.translated(1, 1), alignFlag | Qt::AlignVCenter, text);
        painter.setPen(ToQColor(clGrayText));
    } else {
        painter.setPen(palette().color(QPalette::WindowText));
    }
    painter.drawText(textRect, alignFlag | Qt::AlignVCenter, text);
}

TvelmBevel::TvelmBevel(QWidget* parent) : QWidget(parent)
{
    resize(50, 50);
}

void TvelmBevel::SetStyle(TBevelStyle style)
{
    if (style == style_)
        return;
    style_ = style;
    update();
}

void TvelmBevel::SetShape(TBevelShape shape)
{
    if (shape == shape_)
        return;
    shape_ = shape;
    update();
}

void TvelmBevel::paintEvent(QPaintEvent*)
{
    // A spacer takes up room but draws nothing.
    if (shape_ == bsSpacer)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const TColor shadow = ThemePalette.BtnShadow, highlight = ThemePalette.BtnHighlight;
    const QColor c1 = ToQColor(style_ == bsLowered ? shadow : highlight);
    const QColor c2 = ToQColor(style_ == bsLowered ? highlight : shadow);
    const int w = width(), h = height();
    // A 3D rectangle: top and left in the first colour, bottom and right in the second.
    auto frame3D = [&](int l, int t, int r, int b, const QColor& topLeft, const QColor& bottomRight) {
        // Coordinates are inclusive. The first colour stops one pixel short, leaving the top-right
        // and bottom-left corners to the second: in a 20 by 10 box the top line covers x 0 to 18.
        painter.setPen(topLeft);
        painter.drawLine(l, t, r - 1, t);
        painter.drawLine(l, t, l, b - 1);
        painter.setPen(bottomRight);
        painter.drawLine(r, t, r, b);
        painter.drawLine(l, b, r, b);
    };
    switch (shape_) {
    case bsBox: frame3D(0, 0, w - 1, h - 1, c1, c2); break;
    case bsFrame:
        // The offset rectangle is drawn first, so the first colour wins where the two outlines
        // cross.
        frame3D(1, 1, w - 1, h - 1, c2, c2);
        frame3D(0, 0, w - 2, h - 2, c1, c1);
        break;
    case bsTopLine:
        painter.setPen(c1); painter.drawLine(0, 0, w - 1, 0);
        painter.setPen(c2); painter.drawLine(0, 1, w - 1, 1);
        break;
    case bsBottomLine:
        // Lines at the far edge count back from the size: with height 10 they fill rows 8 and 9,
        // first colour above the second.
        painter.setPen(c1); painter.drawLine(0, h - 2, w - 1, h - 2);
        painter.setPen(c2); painter.drawLine(0, h - 1, w - 1, h - 1);
        break;
    case bsLeftLine:
        painter.setPen(c1); painter.drawLine(0, 0, 0, h - 1);
        painter.setPen(c2); painter.drawLine(1, 0, 1, h - 1);
        break;
    case bsRightLine:
        painter.setPen(c1); painter.drawLine(w - 2, 0, w - 2, h - 1);
        painter.setPen(c2); painter.drawLine(w - 1, 0, w - 1, h - 1);
        break;
    case bsSpacer: break;
    }
}
