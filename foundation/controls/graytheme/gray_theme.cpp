// The gray toolbar theme's painting (see gray_theme.h). Rectangles follow
// Qt's convention (right() and bottom() are the last pixels inside).
#include "foundation/controls/graytheme/gray_theme.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/graytheme/gray_theme_rules.h"
#include "foundation/controls/graytheme/skinned_controls.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/scrolling/bar_drawing.h"
#include "foundation/themes/theme_registry.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr TColor clBlackColor = 0x000000u;
// Arrows take these two system colours, not the palette's own BtnText and MenuText; see
// arrowColor.
constexpr TColor kSystemButtonText = SystemColorReference(COLOR_BTNTEXT);
constexpr TColor kSystemMenuText = SystemColorReference(COLOR_MENUTEXT);
// The strip kept free at the right end of a menu row: text and shortcut stop before it, and the
// submenu triangle is drawn inside it.
constexpr int kMenuCheckWidth = 15;
constexpr int kDisabledImageAlpha = 48;

// Read anew at each call, so the next paint shows a changed palette without a new style object.
const TThemePalette& pal() { return ThemePalette; }
// True while the palette's face colour is still the system's own. Check boxes, radio buttons and
// skinned controls are then left to the base style.
bool systemBase() { return ThemePalette.BtnFace == clBtnFace; }
QColor qc(TColor color) { return ToQColor(color); }

void fill(QPainter& c, const QRect& r, TColor color) { c.fillRect(r, qc(color)); }

// Both ends are inclusive, hence the + 1: x1 = 3 and x2 = 5 paint three pixels. With x2 one less
// than x1 the width is zero and nothing is painted.
void hLine(QPainter& c, int x1, int x2, int y, TColor color) { c.fillRect(QRect(x1, y, x2 - x1 + 1, 1), qc(color)); }
void vLine(QPainter& c, int x, int y1, int y2, TColor color) { c.fillRect(QRect(x, y1, 1, y2 - y1 + 1), qc(color)); }

// Gradient from A at the top edge to B at the bottom edge.
void gradient(QPainter& c, const QRect& r, TColor a, TColor b) { FillGradient(c, r, a, b, true); }

// Looks at the widget itself and at two levels of parents. That reaches the line edit inside a
// combo box on a toolbar (edit, combo box, toolbar); anything nested deeper counts as outside. A
// null widget gives nullptr.
const QToolBar* toolBarOf(const QWidget* widget)
{
    for (int depth = 0; widget != nullptr && depth < 3; ++depth, widget = widget->parentWidget())
        if (const auto* bar = qobject_cast<const QToolBar*>(widget))
            return bar;
    return nullptr;
}

// A toolbar opts in through a dynamic property; an unset property reads as false, as does a widget
// outside a toolbar.
bool transparentItems(const QWidget* widget)
{
    const QToolBar* bar = toolBarOf(widget);
    return bar != nullptr && bar->property("transparentItems").toBool();
}

QAction* actionOf(const QWidget* widget)
{
    const auto* button = qobject_cast<const QToolButton*>(widget);
    return button != nullptr ? button->defaultAction() : nullptr;
}

// The item's place in a segmented group, read from its default action: 1 is the left end, 2 a
// middle piece, 3 the right end. Without an action or the property it is 0, which paintSegment
// draws as a single button.
int customPosDrawType(const QWidget* widget)
{
    const QAction* action = actionOf(widget);
    return action != nullptr ? action->property("CustomPosDrawType").toInt() : 0;
}

// paintButton compares this with 1000 only, to choose the fill of a selected button that is
// neither pushed nor hot.
int markerOf(const QWidget* widget)
{
    const QAction* action = actionOf(widget);
    return action != nullptr ? action->property("marker").toInt() : 0;
}

// Set on the widget as a dynamic property; only such push buttons and group boxes get the palette
// painting in drawPrimitive.
bool skinned(const QWidget* widget)
{
    return widget != nullptr && widget->property("velmSkinned").toBool();
}

// The state of a button to paint.
struct ButtonLook {
    // paintButton ignores pushed and selected when this is false, but it doesn't check it for hot:
    // callers must clear hot for a disabled item themselves.
    bool enabled = true;
    bool pushed = false;
    bool hot = false;
    // The checked state, which stays after the mouse button is released, unlike pushed.
    bool selected = false;
    // Reduces the painting to a flat highlight without a frame.
    bool menuBar = false;
    // The item gets a background from paintSegment even at rest; other buttons paint nothing until
    // they are hot, pushed or selected.
    bool transparent = false;
    int customPos = 0;
    int marker = 0;
    // Pixels cut from the two left corners of the frame, and below from the two right ones. They
    // count only while customPos is 0.
    int leftCut = 2;
    int rightCut = 2;
};

// The state gradient of segmented buttons.
void stateGradient(QPainter& c, const QRect& r, const ButtonLook& b)
{
    TColor top = pal().BtnHighlight, bottom = pal().FaceShade;
    // Swapping the ends puts the light at the bottom, which makes the button look pressed in.
    if (b.pushed)
        std::swap(top, bottom);
    // Runs after the swap, so a pushed button keeps its reversed gradient while hovered and only
    // gets lighter.
    if (b.hot) {
        top = ShiftColor(top, +32);
        bottom = ShiftColor(bottom, +32);
    }
    gradient(c, r, top, bottom);
}

// The background of an item on a toolbar with transparent items, drawn as a
// single button or a piece of a segmented group.
void paintSegment(QPainter& c, const QRect& r, const ButtonLook& b)
{
    // Clip, antialiasing, pen and brush all change below; the matching restore at the end covers
    // every case of the switch.
    c.save();
    // Needed for the end pieces, whose shape is wider than the item: without the clip they would
    // paint over the neighbouring button.
    c.setClipRect(r);
    switch (b.customPos) {
    case 1:
    case 3: {
        // Only the outer corners are rounded: the shape runs 7 pixels past
        // the item on its inner side.
        const QRectF shape = b.customPos == 1 ? QRectF(r.x(), r.y(), r.width() + 7, r.height())
                                              : QRectF(r.x() - 7, r.y(), r.width() + 7, r.height());
        // The 7 extra pixels exceed the corner radius of 6, so the rounding on the inner side
        // falls wholly outside the clip. For an item at x = 10, 30 wide, piece 1 spans 10 to 47
        // and its right corners begin at 41, past the item's end at 40.
        c.setRenderHint(QPainter::Antialiasing, true);
        c.setPen(Qt::NoPen);
        c.setBrush(qc(pal().FaceShade));
        c.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        // The second shape is one pixel shorter than the first, which leaves a line of FaceShade
        // along the bottom as a lower rim.
        c.setBrush(qc(pal().BtnHighlight));
        c.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -1.5), 6, 6);
        QPainterPath inside;
        inside.addRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -2.5), 5, 5);
        // A nested save, so that the restore after the gradient removes the rounded clip but keeps
        // the clip to the item.
        c.save();
        // The path is as wide as the extended shape. Intersecting keeps the item's own clip in
        // force; replacing it would let the gradient run into the next item.
        c.setClipPath(inside, Qt::IntersectClip);
        stateGradient(c, shape.toAlignedRect().adjusted(1, 1, -1, -2), b);
        c.restore();
        // Draws the lower rim again in the row above the outline, after the gradient.
        hLine(c, r.left() + 2, r.right() - 2, r.bottom() - 1, pal().FaceShade);
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(qc(pal().BtnShadow), 1));
        // The outline comes last, over the edges of the fills. The half-pixel inset puts a pen one
        // pixel wide on pixel centres, so its straight sides stay sharp under antialiasing.
        c.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        break;
    }
    case 2:
        // A middle piece touches neighbours on both sides, so it has square corners and no rim.
        stateGradient(c, r.adjusted(1, 1, -1, -1), b);
        DrawCutFrame(c, r, 0, 0, pal().BtnShadow);
        break;
    default: {
        // Three nested layers: the outline on the outer pixel, a bevel rim on the next, the
        // gradient inside. A 20 by 20 item has a gradient of 16 by 16.
        const QRect edge = r.adjusted(1, 1, -1, -1);
        // The bevel turns over together with the gradient: light falls on the top and left at
        // rest, on the bottom and right when pushed.
        const TColor light = b.pushed ? pal().FaceShade : pal().BtnHighlight;
        const TColor dark = b.pushed ? pal().BtnHighlight : pal().FaceShade;
        hLine(c, edge.left(), edge.right(), edge.top(), light);
        vLine(c, edge.left(), edge.top(), edge.bottom(), light);
        hLine(c, edge.left(), edge.right(), edge.bottom(), dark);
        vLine(c, edge.right(), edge.top(), edge.bottom(), dark);
        stateGradient(c, edge.adjusted(1, 1, -1, -1), b);
        c.setRenderHint(QPainter::Antialiasing, true);
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(qc(pal().BtnShadow), 1));
        c.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        break;
    }
    }
    c.restore();
}

// Paints in two steps: the background of a transparent item, then the state on top of it. A
// transparent item that is only hovered stops after the first step, while a pushed or selected one
// also gets the fill and frame below.
void paintButton(QPainter& c, const QRect& r, const ButtonLook& b)
{
    if (b.transparent)
        paintSegment(c, r, b);
    if (b.menuBar) {
        // Hot alone is enough here, without a test of enabled.
        if (((b.pushed || b.selected) && b.enabled) || b.hot)
            fill(c, r, pal().Highlight);
        return;
    }
    const QRect inner = r.adjusted(1, 1, -1, -1);
    // A disabled button that is pushed or selected goes to the else branch, and as its callers
    // leave hot false, no state is painted for it.
    if ((b.pushed || b.selected) && b.enabled) {
        // Three looks in order of precedence: dithered while pushed or hovered, a gradient for
        // marker 1000, otherwise the flat InfoBk colour. A checked button therefore changes its
        // fill when the mouse enters.
        if (b.pushed || b.hot)
            DitherRect(c, inner, pal().BtnHighlight, BlendColors(pal().BtnHighlight, pal().BtnFace, 128));
        else if (b.marker == 1000)
            gradient(c, inner, ShiftColor(pal().BtnFace, +32), pal().BtnFace);
        else
            fill(c, inner, pal().InfoBk);
    } else {
        // The hover of a transparent item is already in its segment gradient, so a second fill
        // would cover it.
        if (!b.hot || b.transparent)
            return;
        DitherRect(c, inner, pal().BtnFace, BlendColors(pal().BtnHighlight, pal().BtnFace, 192));
    }
    // Pieces of a group meet edge to edge, so their state frame is square; cut corners would leave
    // gaps between neighbours.
    if (b.customPos != 0)
        DrawCutFrame(c, r, 0, 0, pal().DkShadow3D);
    else
        DrawCutFrame(c, r, b.leftCut, b.rightCut, pal().DkShadow3D);
}

// A filled triangle 5 wide and 3 high pointing down, centred in R.
void dropDownArrow(QPainter& c, const QRect& r, bool shifted, TColor color)
{
    // The rows are 5, 3 and 1 pixels wide. In a rectangle 14 wide starting at 0, x is 9 / 2 = 4,
    // so they cover columns 4 to 8, 5 to 7 and 6. Odd remainders leave the extra pixel on the
    // right and below.
    const int x = r.left() + (r.width() - 5) / 2 + (shifted ? 1 : 0);
    const int y = r.top() + (r.height() - 3) / 2 + (shifted ? 1 : 0);
    for (int row = 0; row < 3; ++row)
        hLine(c, x + row, x + 4 - row, y + row, color);
}

// A filled triangle pointing up (Up) or down, HalfWidth pixels to each side.
void verticalTriangle(QPainter& c, const QRect& r, bool up, int halfWidth, TColor color)
{
    const int cx = r.left() + r.width() / 2;
    const int top = r.top() + (r.height() - halfWidth) / 2;
    // HalfWidth is also the number of rows. With 3, a triangle pointing up has rows 1, 3 and 5
    // pixels wide, and one pointing down has them in reverse.
    for (int row = 0; row < halfWidth; ++row) {
        const int half = up ? row : halfWidth - 1 - row;
        hLine(c, cx - half, cx + half, top + row, color);
    }
}

// A right-pointing filled triangle with the given half-height, its tip at X.
void rightTriangle(QPainter& c, int tipX, int centreY, int halfHeight, TColor color)
{
    // The tip at tipX, widening to the left: the arrow points the way a
    // submenu opens in a left-to-right layout.
    for (int column = 0; column <= halfHeight; ++column)
        vLine(c, tipX - column, centreY - column, centreY + column, color);
}

TColor arrowColor(bool enabled, bool toolbarStyle)
{
    // A disabled arrow follows the palette's GrayText, while enabled arrows use the system
    // colours.
    if (!enabled)
        return pal().GrayText;
    return toolbarStyle ? kSystemButtonText : kSystemMenuText;
}

// One grip or size-grip dot: four dark and three light shades.
void gripDot(QPainter& c, int x, int y, TColor dark, TColor light)
{
    const TColor face = pal().BtnFace;
    // The offsets lie in a 3 by 3 cell: the dark shades fill its upper left 2 by 2 block and the
    // light ones run along the lower right. The top right and bottom left pixels are left alone,
    // so the background shows there. All shades start from the face colour, so the dots fit any
    // palette.
    const struct {
        int dx, dy;
        TColor color;
    } pixels[7] = {{0, 0, BlendColors(face, dark, 64)},   {1, 0, BlendColors(face, dark, 48)},
                   {0, 1, BlendColors(face, dark, 32)},   {1, 1, BlendColors(face, dark, 16)},
                   {2, 1, BlendColors(face, light, 128)}, {1, 2, BlendColors(face, light, 96)},
                   {2, 2, BlendColors(face, light, 72)}};
    for (const auto& p : pixels)
        fill(c, QRect(x + p.dx, y + p.dy, 1, 1), p.color);
}

// A one-pixel sunken edge: BtnShadow top and left, BtnHighlight bottom and right.
void sunkenEdge(QPainter& c, const QRect& r)
{
    hLine(c, r.left(), r.right(), r.top(), pal().BtnShadow);
    vLine(c, r.left(), r.top(), r.bottom(), pal().BtnShadow);
    // Drawn after the dark lines, so the light colour wins the two shared corners, top right and
    // bottom left.
    hLine(c, r.left(), r.right(), r.bottom(), pal().BtnHighlight);
    vLine(c, r.right(), r.top(), r.bottom(), pal().BtnHighlight);
}

// The sunken edge with a BtnFace ring inside it, filled with Inside when given.
void sunkenFrame(QPainter& c, const QRect& r, const QBrush& inside = Qt::NoBrush)
{
    sunkenEdge(c, r);
    c.save();
    c.setPen(qc(pal().BtnFace));
    c.setBrush(inside);
    // A one-pixel outline of drawRect covers one pixel more than the rectangle's width and height,
    // hence -2 on the far sides. In a frame 20 wide the ring runs over pixels 1 to 18, directly
    // inside the edge.
    c.drawRect(r.adjusted(1, 1, -2, -2));
    c.restore();
}

// An icon drawn as the theme draws images: moved one pixel when pushed or
// selected, at alpha 48 when disabled.
void paintIcon(QPainter& c, const QIcon& icon, const QRect& r, const QSize& size, bool enabled, bool shifted,
               bool on)
{
    if (icon.isNull())
        return;
    // The icon is asked for in Normal mode even when disabled, so that the only dimming is the
    // alpha applied below and not a second one from the icon's own disabled look.
    const QPixmap pixmap = icon.pixmap(size, QIcon::Normal, on ? QIcon::On : QIcon::Off);
    QImage image = pixmap.toImage();
    if (!enabled)
        image = WithMasterAlpha(image, kDisabledImageAlpha);
    // The image is measured in device pixels but placed in logical ones: at a ratio of 2, an image
    // of 32 pixels counts as 16. Using the real size also centres an icon that has no picture as
    // large as requested.
    const QSize logical = image.size() / image.devicePixelRatio();
    QPoint at(r.left() + (r.width() - logical.width()) / 2, r.top() + (r.height() - logical.height()) / 2);
    if (shifted)
        at += QPoint(1, 1);
    c.drawImage(at, image);
}

// Qt puts a menu item's shortcut after a tab in its text. Returns the part before the first tab
// and stores the rest in shortcut; without a tab, shortcut is left as it was, so callers should
// pass an empty string.
QString menuText(const QString& text, QString* shortcut)
{
    const int tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return text;
    if (shortcut != nullptr)
        *shortcut = text.mid(tab + 1);
    return text.left(tab);
}

bool inToolBar(const QWidget* widget) { return toolBarOf(widget) != nullptr; }

// The bound line on the sides of a toolbar in a main window's toolbar area.
void boundLines(QPainter& c, const QToolBar* bar, const QRect& r)
{
    // A bar whose parent isn't a main window gets no lines, nor does a floating one.
    const auto* window = qobject_cast<const QMainWindow*>(bar->parentWidget());
    if (window == nullptr || bar->isFloating())
        return;
    // The lines run along the bar's long sides: top and bottom when horizontal, left and right
    // when vertical.
    if (bar->orientation() == Qt::Horizontal) {
        hLine(c, r.left(), r.right(), r.top(), pal().BtnShadow);
        hLine(c, r.left(), r.right(), r.bottom(), pal().BtnHighlight);
    } else {
        vLine(c, r.left(), r.top(), r.bottom(), pal().BtnShadow);
        vLine(c, r.right(), r.top(), r.bottom(), pal().BtnHighlight);
    }
}

void paintCheckIndicator(QPainter& c, const QStyleOption& option)
{
    const QRect r = option.rect;
    const bool enabled = option.state & QStyle::State_Enabled;
    // The partly checked state of a three-state box; it shows the same mark as a checked one, with
    // a paler outline.
    const bool mixed = option.state & QStyle::State_NoChange;
    sunkenFrame(c, r, qc(enabled ? pal().Window : pal().BtnFace));
    const QRect ring = r.adjusted(1, 1, -1, -1);
    if (!(option.state & (QStyle::State_On | QStyle::State_NoChange)))
        return;
    // Disabled is tested first, so a disabled box looks the same whether it is checked or partly
    // checked.
    const TColor outline = !enabled ? pal().BtnFace : mixed ? pal().BtnShadow : pal().BtnText;
    // A box of 13 by 13 leaves a ring of 11 by 11 and a mark area of 7 by 7.
    const QRectF box = QRectF(ring).adjusted(2, 2, -2, -2);
    const qreal w = box.width(), h = box.height();
    // The outline of a thick tick as fractions of that area: the first three points go down to the
    // elbow and up to the right along the upper edge, the last three come back along the lower
    // edge. The mark thus scales with the indicator's size.
    const QPointF mark[6] = {
        {box.left(), box.top() + h * 0.45},          {box.left() + w * 0.38, box.top() + h * 0.8},
        {box.left() + w, box.top() + h * 0.05},      {box.left() + w, box.top() + h * 0.3},
        {box.left() + w * 0.38, box.top() + h * 1.0}, {box.left(), box.top() + h * 0.7},
    };
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    c.setPen(QPen(qc(outline), 1));
    c.setBrush(qc(pal().BtnShadow));
    c.drawPolygon(mark, 6);
    c.restore();
}

void paintRadioIndicator(QPainter& c, const QStyleOption& option)
{
    const QRectF r = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = option.state & QStyle::State_Enabled;
    c.save();
    c.setRenderHint(QPainter::Antialiasing, true);
    c.setPen(QPen(qc(pal().BtnShadow), 1));
    c.setBrush(Qt::NoBrush);
    c.drawEllipse(r);
    // A second circle one pixel further in: its BtnFace outline separates the outer ring from the
    // field, as the inner ring does in sunkenFrame.
    c.setPen(QPen(qc(pal().BtnFace), 1));
    c.setBrush(qc(enabled ? pal().Window : pal().BtnFace));
    c.drawEllipse(r.adjusted(1, 1, -1, -1));
    if (option.state & QStyle::State_On) {
        const TColor outline = !enabled ? pal().BtnFace : pal().BtnText;
        c.setPen(QPen(qc(outline), 1));
        c.setBrush(qc(pal().BtnShadow));
        // Taking 30 percent from each side leaves a dot of 40 percent. A 13-pixel indicator gives
        // a circle 12 wide, an inset of 3.6 and a dot 4.8 wide.
        const qreal inset = r.width() * 0.3;
        c.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
    }
    c.restore();
}

}  // namespace

// Draws a one-pixel frame whose corners are cut diagonally, with separate cuts for the left and
// right pairs. A cut of 0 gives square corners, 1 leaves out just the corner pixel, and 2 shortens
// each line by two pixels and joins them with one pixel at (1, 1) from the corner. Pen, brush and
// clip aren't touched, so callers need no save.
void DrawCutFrame(QPainter& Canvas, const QRect& Rect, int LeftCut, int RightCut, TColor Color)
{
    const int l = Rect.left(), t = Rect.top(), r = Rect.right(), b = Rect.bottom();
    hLine(Canvas, l + LeftCut, r - RightCut, t, Color);
    hLine(Canvas, l + LeftCut, r - RightCut, b, Color);
    vLine(Canvas, l, t + LeftCut, b - LeftCut, Color);
    vLine(Canvas, r, t + RightCut, b - RightCut, Color);
    // The diagonal cuts join the lines.
    for (int i = 1; i < LeftCut; ++i) {
        fill(Canvas, QRect(l + i, t + LeftCut - i, 1, 1), Color);
        fill(Canvas, QRect(l + i, b - LeftCut + i, 1, 1), Color);
    }
    for (int i = 1; i < RightCut; ++i) {
        fill(Canvas, QRect(r - i, t + RightCut - i, 1, 1), Color);
        fill(Canvas, QRect(r - i, b - RightCut + i, 1, 1), Color);
    }
}

// Fusion is the base style: whatever the overrides below don't handle is passed on to it. The
// proxy owns the base style object.
TTBXVelmGrayTheme::TTBXVelmGrayTheme() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QString::fromLatin1(kVelmGrayThemeName));
    // Sets the colours at construction, so they are ready even before the style is applied to an
    // application.
    SetupColors();
}

void TTBXVelmGrayTheme::SetupColors()
{
    SoftShadowColor = GraySoftShadowColor();
    SetUpGrayThemeColors();
}

// Qt calls this when the style becomes the application's, so colours set by another theme in the
// meantime are replaced before the base style does its own polishing.
void TTBXVelmGrayTheme::polish(QApplication* application)
{
    SetupColors();
    QProxyStyle::polish(application);
}

void TTBXVelmGrayTheme::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // The toolbar is looked up at polish time, so an edit gets these margins only if it is already
    // inside the bar by then.
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && inToolBar(edit))
        edit->setTextMargins(2, 1, 2, 1);
    // With this attribute Qt repaints the widget when the mouse enters or leaves it; without it
    // the hover look could appear late or remain after the mouse has gone.
    if (qobject_cast<QToolButton*>(widget) != nullptr || qobject_cast<QMenuBar*>(widget) != nullptr)
        widget->setAttribute(Qt::WA_Hover, true);
}

int TTBXVelmGrayTheme::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuButtonIndicator:
        return 12;  // the arrow part of split buttons
    case PM_ToolBarFrameWidth:
        return GrayViewBorderSize(TGrayViewKind::Toolbar, false, false);
    case PM_MenuPanelWidth:
        return GrayViewBorderSize(TGrayViewKind::PopupMenu, false, false);
    case PM_MenuBarPanelWidth:
        return GrayViewBorderSize(TGrayViewKind::MenuBar, false, false);
    case PM_DefaultFrameWidth:
        // Equals the thickness of sunkenFrame, an edge of one pixel and a ring of one pixel.
        // Changing one without the other would put the text over the frame or leave a gap.
        if (inToolBar(widget))
            return 2;  // the edit frame of edit items
        break;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// The geometry of combo and spin boxes on toolbars. Qt uses these rectangles to place the edit and
// to find the part under the mouse, so they must agree with what drawComplexControl paints. Parts
// not named here, and controls outside toolbars, keep the base style's geometry.
QRect TTBXVelmGrayTheme::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl subControl, const QWidget* widget) const
{
    if ((control == CC_ComboBox || control == CC_SpinBox) && inToolBar(widget)) {
        const QRect r = option->rect;
        // The last 14 pixels of the control. As right() is itself the last pixel, 1 is added back:
        // a control 100 wide at 0 has its button at 86 to 99.
        const QRect button(r.right() - 14 + 1, r.top(), 14, r.height());
        // Ends where the button begins: of 100 pixels, 4 go to the frame and 12 more to the
        // button, since the button's 14 already contain the 2 of the right frame. That leaves 84,
        // pixels 2 to 85.
        const QRect field(r.left() + 2, r.top() + 2, r.width() - 4 - (14 - 2), r.height() - 4);
        if (control == CC_ComboBox) {
            if (subControl == SC_ComboBoxArrow)
                return button;
            if (subControl == SC_ComboBoxEditField)
                return field;
            if (subControl == SC_ComboBoxFrame)
                return r;
        } else {
            if (subControl == SC_SpinBoxUp)
                return QRect(button.left(), r.top(), 14, r.height() / 2);
            // The lower half takes the remainder of an odd height, so no row is left without a
            // button: 21 splits into 10 and 11.
            if (subControl == SC_SpinBoxDown)
                return QRect(button.left(), r.top() + r.height() / 2, 14, r.height() - r.height() / 2);
            if (subControl == SC_SpinBoxEditField)
                return field;
            if (subControl == SC_SpinBoxFrame)
                return r;
        }
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

// Each case either paints completely and returns or breaks to the base style at the end. A case
// that did both would have the base style paint over the theme.
void TTBXVelmGrayTheme::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const
{
    QPainter& c = *painter;
    const QRect r = option->rect;
    switch (element) {
    case PE_PanelMenuBar:
        // The same colours as the empty area and the items of the bar in drawControl; change all
        // three together, or the items stand out from the bar.
        gradient(c, r, BlendColors(pal().Menu, pal().BtnShadow, 64), pal().Menu);
        return;
    case PE_PanelToolBar:
        return;  // CE_ToolBar paints the toolbar
    case PE_PanelMenu:
        fill(c, r, pal().BtnFace);
        return;
    case PE_FrameMenu:
        c.save();
        c.setPen(qc(BlendColors(pal().BtnShadow, clBlackColor, 127)));
        c.setBrush(Qt::NoBrush);
        // One pixel less on the far sides, because the outline of drawRect would otherwise fall
        // outside the panel and be clipped away.
        c.drawRect(r.adjusted(0, 0, -1, -1));
        c.restore();
        return;
    case PE_IndicatorToolBarHandle: {
        // Two staggered lines of dots, 3 pixels apart, a dot every 8 pixels.
        const bool horizontal = option->state & State_Horizontal;
        const int length = horizontal ? r.height() : r.width();
        // The second line starts 4 pixels later, half of the step of 8, which staggers the dots.
        // The end test keeps each 3-pixel dot inside with a pixel to spare: for a length of 24 the
        // lines have dots at 2, 10, 18 and at 6, 14.
        for (int line = 0; line < 2; ++line)
            for (int along = 2 + line * 4; along + 3 <= length - 1; along += 8) {
                const int x = horizontal ? r.left() + 1 + line * 3 : r.left() + along;
                const int y = horizontal ? r.top() + along : r.top() + 1 + line * 3;
                gripDot(c, x, y, ShiftColor(pal().BtnFace, -48), ShiftColor(pal().BtnFace, +32));
            }
        return;
    }
    case PE_IndicatorToolBarSeparator:
        if (!(option->state & State_Enabled) && widget != nullptr && !widget->isEnabled())
            return;
        // The state gives the direction of the bar, so a horizontal one gets an upright separator.
        // The dark and light lines side by side look like a groove.
        if (option->state & State_Horizontal) {
            const int x = r.left() + r.width() / 2;
            vLine(c, x, r.top() + 1, r.bottom() - 1, pal().BtnShadow);
            vLine(c, x + 1, r.top() + 1, r.bottom() - 1, pal().BtnHighlight);
        } else {
            const int y = r.top() + r.height() / 2;
            hLine(c, r.left() + 1, r.right() - 1, y, pal().BtnShadow);
            hLine(c, r.left() + 1, r.right() - 1, y + 1, pal().BtnHighlight);
        }
        return;
    case PE_PanelStatusBar:
        gradient(c, r, pal().BtnFace, pal().BtnHighlight);
        // The two lines go over the top rows of the gradient, so the gradient must be painted
        // first.
        hLine(c, r.left(), r.right(), r.top(), pal().BtnShadow);
        hLine(c, r.left(), r.right(), r.top() + 1, pal().BtnHighlight);
        return;
    case PE_FrameStatusBarItem:
        vLine(c, r.right(), r.top() + 4, r.bottom() - 3, pal().BtnShadow);
        // The light line lies one pixel past the item, so it is skipped when the item ends at the
        // widget's edge. Without a widget the limit becomes right() + 2, which makes the test
        // true.
        if (r.right() + 1 < (widget != nullptr ? widget->width() : r.right() + 2))
            vLine(c, r.right() + 1, r.top() + 4, r.bottom() - 3, pal().BtnHighlight);
        return;
    case PE_PanelLineEdit:
        if (inToolBar(widget)) {
            sunkenFrame(c, r);
            // A disabled edit keeps the toolbar's background inside its frame, because sunkenFrame
            // without a brush leaves the interior alone.
            if (option->state & State_Enabled)
                fill(c, r.adjusted(2, 2, -2, -2), pal().Window);
            return;
        }
        break;
    case PE_FrameLineEdit:
        if (inToolBar(widget))
            return;  // drawn with the panel
        break;
    case PE_IndicatorArrowDown:
        if (inToolBar(widget) || qobject_cast<const QMenu*>(widget) != nullptr) {
            dropDownArrow(c, r, option->state & (State_Sunken | State_On), arrowColor(option->state & State_Enabled, true));
            return;
        }
        break;
    case PE_IndicatorCheckBox:
        // With the system's colours the base style draws the box; the theme steps in only when the
        // palette has a face colour of its own. The radio button, command button and group box
        // cases follow the same rule.
        if (!systemBase()) {
            paintCheckIndicator(c, *option);
            return;
        }
        break;
    case PE_IndicatorRadioButton:
        if (!systemBase()) {
            paintRadioIndicator(c, *option);
            return;
        }
        break;
    case PE_PanelButtonCommand:
        if (skinned(widget) && !systemBase()) {
            DrawPaletteButton(&c, r, option->state & State_MouseOver, option->state & (State_Sunken | State_On));
            return;
        }
        break;
    case PE_FrameGroupBox:
        if (skinned(widget) && !systemBase()) {
            DrawFrameLines(c, r, pal().BtnShadow, pal().BtnHighlight);
            // The second frame lies one pixel inside the first with its two colours exchanged, so
            // the pair looks like an engraved groove.
            DrawFrameLines(c, r.adjusted(1, 1, -1, -1), pal().BtnHighlight, pal().BtnShadow);
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// As in drawPrimitive, a case that has painted returns, and one that breaks falls through to the
// base style. The local copies of rect and enabled come from the option, not from the widget,
// since a menu paints many items with one widget.
void TTBXVelmGrayTheme::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    QPainter& c = *painter;
    const QRect r = option->rect;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case CE_MenuBarEmptyArea:
        gradient(c, r, BlendColors(pal().Menu, pal().BtnShadow, 64), pal().Menu);
        return;
    case CE_MenuBarItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The cast gives null for an option of another type; the item is then left to the base
        // style.
        if (item == nullptr)
            break;
        const bool hovered = option->state & (State_Selected | State_Sunken);
        gradient(c, r, BlendColors(pal().Menu, pal().BtnShadow, 64), pal().Menu);
        ButtonLook look;
        look.menuBar = true;
        look.enabled = enabled;
        // Sunken marks the item whose menu is open or being pressed, Selected the one under the
        // mouse or keyboard cursor. Either paints the highlight through paintButton, but only when
        // the item is enabled.
        look.pushed = option->state & State_Sunken;
        look.hot = enabled && (option->state & State_Selected);
        paintButton(c, r, look);
        TGrayItemState state;
        state.View = TGrayViewKind::MenuBar;
        state.ToolbarStyle = false;
        state.Enabled = enabled;
        state.Hover = hovered ? TGrayHover::Mouse : TGrayHover::None;
        // The program, not the window: a section window loses the focus to
        // the MiniBar while the program is still the one in use.
        state.ApplicationActive = widget != nullptr ? QGuiApplication::applicationState() == Qt::ApplicationActive
                                                    : bool(option->state & State_Active);
        // The text goes on after the highlight, in the colour chosen for the same hover state;
        // otherwise it could be unreadable on the highlight.
        c.save();
        c.setPen(qc(GrayItemTextColor(state)));
        c.setFont(item->font);
        c.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, item->text);
        c.restore();
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item == nullptr)
            break;
        // The whole row is filled first, since the highlight below may leave out the icon column.
        fill(c, r, SharedThemeColors.PopupColor);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            if (enabled) {
                const int y = r.top() + r.height() / 2;
                // Steps of 2 make a dotted line that stays 3 pixels clear of both ends.
                for (int x = r.left() + 3; x <= r.right() - 3; x += 2)
                    fill(c, QRect(x, y, 1, 1), pal().BtnShadow);
            }
            return;
        }
        const bool selected = option->state & State_Selected;
        const bool hot = selected;  // enabled with any hover, or disabled with keyboard hover
        const bool checked = item->checked;
        // At least 16 pixels for the icon plus 6 of space. The widest icon of the whole menu
        // counts, so the text of all rows starts at the same place.
        const int column = std::max(item->maxIconWidth, 16) + 6;
        const bool hasColumn = !item->icon.isNull() || item->checkType != QStyleOptionMenuItem::NotCheckable;
        QRect highlight = r;
        // The highlight starts 2 pixels after the column, so the icon's own button frame stands
        // apart from it. With 16-pixel icons the column is 22 wide, the highlight starts at 24 and
        // the text at 28.
        if (hasColumn)
            highlight.setLeft(r.left() + column + 2);
        if (hot)
            fill(c, highlight, pal().Highlight);
        const QRect columnRect(r.left(), r.top(), column, r.height());
        // Enabled rows only: the icon cell is drawn as a small button, hot under the cursor and
        // selected when checked.
        if (hasColumn && (hot || checked) && enabled) {
            ButtonLook look;
            look.enabled = enabled;
            look.hot = hot;
            look.selected = checked;
            look.leftCut = look.rightCut = 1;
            paintButton(c, columnRect.adjusted(1, 0, -1, 0), look);
        }
        // An icon takes the place of the tick, so a checked item with an icon shows its state by
        // the button around the icon and by the icon's On picture.
        if (!item->icon.isNull()) {
            paintIcon(c, item->icon, columnRect, QSize(16, 16), enabled, false, checked);
        } else if (checked) {
            QStyleOption mark(*option);
            // Six pixels to each side of the centre pixel make the 13 by 13 square.
            mark.rect = QRect(columnRect.center() - QPoint(6, 6), QSize(13, 13));
            mark.state = (option->state & State_Enabled) | State_On;
            c.save();
            c.setPen(qc(GrayItemTextColor({TGrayViewKind::PopupMenu, false, enabled,
                                           hot ? (enabled ? TGrayHover::Mouse : TGrayHover::Keyboard) : TGrayHover::None,
                                           true})));
            c.drawText(mark.rect, Qt::AlignCenter, QString(QChar(0x2713)));
            c.restore();
        }
        TGrayItemState state;
        state.View = TGrayViewKind::PopupMenu;
        state.ToolbarStyle = false;
        state.Enabled = enabled;
        // A disabled row under the cursor is passed on as keyboard hover, so GrayItemTextColor can
        // tell it from an enabled one.
        state.Hover = hot ? (enabled ? TGrayHover::Mouse : TGrayHover::Keyboard) : TGrayHover::None;
        const TColor textColor = GrayItemTextColor(state);
        QString shortcut;
        const QString text = menuText(item->text, &shortcut);
        // The column and its gap come off the left, the free strip off the right: a row 200 wide
        // with a column of 22 gives text from 28, 157 wide, which ends 15 before the edge.
        const QRect textRect = QRect(r.left() + column + 6, r.top(), r.width() - column - 6 - kMenuCheckWidth, r.height());
        c.save();
        c.setFont(item->font);
        c.setPen(qc(textColor));
        c.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextSingleLine, text);
        // The shortcut shares the text's rectangle, aligned to its right end less 4 pixels.
        // Nothing here keeps a long text from running into it, so the menu's width has to allow
        // for both.
        if (!shortcut.isEmpty())
            c.drawText(textRect.adjusted(0, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
        c.restore();
        if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
            // Four cases: the soft shadow for a disabled row, BtnShadow for a disabled one under
            // the cursor, and MenuText or HighlightText for an enabled one.
            TColor triangle = SoftShadowColor;
            if (enabled)
                triangle = hot ? pal().HighlightText : pal().MenuText;
            else if (hot)
                triangle = pal().BtnShadow;
            // The tip lies 15 / 3 = 5 pixels from the right edge; a half-height of 3 makes the
            // triangle 4 columns wide and 7 pixels high at its base.
            rightTriangle(c, r.right() - kMenuCheckWidth / 3, r.top() + r.height() / 2, 3, triangle);
        }
        return;
    }
    case CE_MenuScroller: {
        const bool hot = option->state & State_MouseOver;
        if (hot)
            DitherRect(c, r, pal().BtnFace, pal().BtnHighlight);
        else
            fill(c, r, pal().BtnFace);
        DrawCutFrame(c, r, 1, 1, BlendColors(pal().Window, pal().BtnShadow, 64));
        // Three quarters of half the shorter side, but at least 1: a scroller of 120 by 10 gives 5
        // * 3 / 4 = 3 rows. The cap of the height less 2 in the next line keeps the triangle off
        // the frame.
        const int half = std::max(1, std::min(r.width() / 2, r.height() / 2) * 3 / 4);
        verticalTriangle(c, r, !(option->state & State_DownArrow), std::min(half, r.height() - 2), kSystemButtonText);
        return;
    }
    case CE_ToolBar: {
        const QToolBar* bar = qobject_cast<const QToolBar*>(widget);
        // A bar with transparent items gets a flat face, because its buttons bring their own
        // gradients; other bars carry the gradient themselves.
        if (bar != nullptr && bar->property("transparentItems").toBool())
            fill(c, r, pal().BtnFace);
        else
            gradient(c, r, ShiftColor(pal().BtnFace, +16), ShiftColor(pal().BtnFace, -16));
        // After the background, which would otherwise cover the lines.
        if (bar != nullptr)
            boundLines(c, bar, r);
        return;
    }
    case CE_SizeGrip: {
        // Six dots in a triangle, rows 4, 8 and 12 pixels above the bottom edge.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column <= row; ++column)
                gripDot(c, r.right() - 4 - column * 4, r.bottom() - 4 - (2 - row) * 4 - 2, pal().BtnShadow,
                        pal().BtnHighlight);
        return;
    }
    case CE_ToolButtonLabel: {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        // Tool buttons outside a toolbar keep the base style's label.
        if (tool == nullptr || !inToolBar(widget))
            break;
        const bool shifted = option->state & (State_Sunken | State_On);
        TGrayItemState state;
        state.Enabled = enabled;
        state.Hover = option->state & State_MouseOver ? TGrayHover::Mouse : TGrayHover::None;
        const TColor textColor = GrayItemTextColor(state);
        // Both start as the full rectangle and each button style narrows them. An empty QRect is
        // invalid and switches its part off in the tests below.
        QRect iconRect = r, textRect = r;
        switch (tool->toolButtonStyle) {
        case Qt::ToolButtonTextOnly:
            iconRect = QRect();
            break;
        case Qt::ToolButtonTextBesideIcon:
            // The icon gets its own width plus 4 pixels and the text takes all the rest; the style
            // with text under the icon does the same with heights.
            iconRect.setWidth(tool->iconSize.width() + 4);
            textRect.setLeft(iconRect.right() + 1);
            break;
        case Qt::ToolButtonTextUnderIcon:
            iconRect.setHeight(tool->iconSize.height() + 4);
            textRect.setTop(iconRect.bottom() + 1);
            break;
        default:
            textRect = QRect();
            break;
        }
        if (iconRect.isValid())
            paintIcon(c, tool->icon, iconRect, tool->iconSize, enabled, shifted, option->state & State_On);
        if (textRect.isValid()) {
            c.save();
            c.setPen(qc(textColor));
            c.setFont(tool->font);
            // The text moves by the same pixel as the icon, so the label shifts as a whole when
            // the button is pushed or checked.
            c.drawText(shifted ? textRect.translated(1, 1) : textRect,
                       Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, tool->text);
            c.restore();
        }
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TTBXVelmGrayTheme::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    QPainter& c = *painter;
    const bool enabled = option->state & State_Enabled;
    if (control == CC_ToolButton && inToolBar(widget)) {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (tool == nullptr)
            return QProxyStyle::drawComplexControl(control, option, painter, widget);
        ButtonLook look;
        look.enabled = enabled;
        // Hover is dropped for a disabled button here, because paintButton relies on its caller
        // for that.
        look.hot = enabled && (option->state & State_MouseOver);
        look.selected = option->state & State_On;
        look.transparent = transparentItems(widget);
        look.customPos = customPosDrawType(widget);
        look.marker = markerOf(widget);
        const bool sunken = option->state & State_Sunken;
        const QRect button = subControlRect(control, option, SC_ToolButton, widget);
        if (tool->features & QStyleOptionToolButton::MenuButtonPopup) {
            const QRect arrow = subControlRect(control, option, SC_ToolButtonMenu, widget);
            // A split button is painted as two buttons. Both share hover and enabled, but only the
            // half named in activeSubControls looks pushed.
            ButtonLook part = look;
            part.pushed = sunken && (tool->activeSubControls & SC_ToolButton);
            // The corners where the halves meet are cut by 1, the outer ones by 2, so the two
            // still read as one button.
            part.rightCut = 1;
            paintButton(c, button, part);
            part.pushed = sunken && (tool->activeSubControls & SC_ToolButtonMenu);
            part.leftCut = 1;
            part.rightCut = 2;
            // A checked state shows on the main half only.
            part.selected = false;
            // One pixel wider to the left, so the arrow half overlaps the main half's edge instead
            // of drawing a second line beside it. It is painted second and wins there.
            const QRect arrowPart = arrow.adjusted(-1, 0, 0, 0);
            paintButton(c, arrowPart, part);
            dropDownArrow(c, arrowPart, part.pushed, arrowColor(enabled, true));
        } else {
            look.pushed = sunken;
            paintButton(c, tool->rect, look);
            // A button that opens a menu without a separate half gets a small arrow in its corner:
            // 5 by 3 inside this 7 by 5 rectangle, so it covers right() - 7 to right() - 3.
            if (tool->features & QStyleOptionToolButton::HasMenu)
                dropDownArrow(c, QRect(tool->rect.right() - 8, tool->rect.bottom() - 6, 7, 5), sunken,
                              arrowColor(enabled, true));
        }
        // The name Qt gives the extension button of a toolbar too narrow for its items. It has no
        // label of its own, so the branch returns before one is drawn.
        if (widget != nullptr && widget->objectName() == QLatin1String("qt_toolbar_ext_button")) {
            // The chevron: a double arrow in WindowText.
            const bool horizontal = !(tool->state & State_Horizontal) ? false : true;
            const QRect r = tool->rect;
            for (int arrowIndex = 0; arrowIndex < 2; ++arrowIndex)
                for (int i = 0; i < 3; ++i) {
                    if (horizontal || r.width() <= r.height()) {
                        // Each arrow is three upright lines of 5, 3 and 1 pixels and points right;
                        // the second starts 4 pixels after the first.
                        const int x = r.left() + 2 + arrowIndex * 4 + i;
                        vLine(c, x, r.top() + 4 + i, r.top() + 4 + 4 - i, pal().WindowText);
                    } else {
                        const int y = r.top() + 2 + arrowIndex * 4 + i;
                        hLine(c, r.right() - 9 + i, r.right() - 9 + 4 - i, y, pal().WindowText);
                    }
                }
            return;
        }
        QStyleOptionToolButton label = *tool;
        // The rectangle of the main half, so the label of a split button is centred beside the
        // arrow and not under it. The 2 pixels keep it clear of the frame.
        label.rect = button.adjusted(2, 2, -2, -2);
        drawControl(CE_ToolButtonLabel, &label, painter, widget);
        return;
    }
    if ((control == CC_ComboBox || control == CC_SpinBox) && inToolBar(widget)) {
        const QRect r = option->rect;
        sunkenFrame(c, r);
        if (enabled)
            fill(c, r.adjusted(2, 2, -2 - (14 - 2), -2), pal().Window);
        const bool hot = option->state & State_MouseOver;
        if (control == CC_ComboBox) {
            // Inside the control's frame: for a control 100 wide the 14-pixel button at 86 to 99
            // shrinks to 87 to 97.
            const QRect area = subControlRect(control, option, SC_ComboBoxArrow, widget).adjusted(1, 2, -2, -2);
            const bool pressed = option->state & State_Sunken;
            sunkenEdge(c, area);
            TColor top = pressed ? pal().FaceShade : pal().BtnHighlight;
            TColor bottom = pressed ? pal().BtnHighlight : pal().FaceShade;
            // A pressed button isn't lightened, unlike in stateGradient.
            if (hot && !pressed) {
                top = ShiftColor(top, +32);
                bottom = ShiftColor(bottom, +32);
            }
            gradient(c, area.adjusted(1, 1, -1, -1), top, bottom);
            dropDownArrow(c, area, pressed, arrowColor(enabled, true));
        } else {
            // Two pixels narrower than the combo box's button: 89 to 97 in a control 100 wide.
            const QRect area = QRect(r.right() - 14 + 1, r.top(), 14, r.height()).adjusted(3, 2, -2, -2);
            const QRect up(area.left(), area.top(), area.width(), area.height() / 2);
            // Starts right below the upper half and takes the rest of the height: 17 rows split
            // into 8 and 9.
            const QRect down(area.left(), up.bottom() + 1, area.width(), area.height() - up.height());
            const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
            // Sunken alone doesn't tell which half is held, so the active part is tested too.
            // Without a spin box option neither half shows as pressed.
            const bool upPressed = spin != nullptr && (spin->activeSubControls & SC_SpinBoxUp) && (option->state & State_Sunken);
            const bool downPressed = spin != nullptr && (spin->activeSubControls & SC_SpinBoxDown) && (option->state & State_Sunken);
            if (enabled) {
                gradient(c, up, pal().BtnHighlight, pal().FaceShade);
                gradient(c, down, pal().BtnHighlight, pal().FaceShade);
            }
            const TColor color = enabled ? kSystemButtonText : pal().BtnShadow;
            // Only the triangle of the held half moves; the gradients stay as they are.
            verticalTriangle(c, upPressed ? up.translated(1, 1) : up, true, 3, color);
            verticalTriangle(c, downPressed ? down.translated(1, 1) : down, false, 3, color);
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void InstallVelmGrayTheme()
{
    // Registering is skipped when the name is already known. The factory makes a new style object
    // at each call and hands it to its caller.
    if (!IsThemeRegistered(QString::fromLatin1(kVelmGrayThemeName)))
        RegisterTheme(QString::fromLatin1(kVelmGrayThemeName), [] { return new TTBXVelmGrayTheme; });
    AddThemePaletteListener([] {
        // The order matters: the shared colours are set first, so that the skinned controls and
        // then the windows are drawn with the new ones.
        SetUpGrayThemeColors();
        RefreshSkinnedControls();
        RepaintAllWindows();
    });
}
