// The two-arrow scroller (see scroller.h). Coordinates of the arrow lines
// follow the drawing rules of the library: a line from the first point up to
// but not including the second.
#include "foundation/controls/tabset/scroller.h"

#include "foundation/controls/drawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Draws two arrows from fixed pixel tables and turns clicks on them into steps of a bounded
// position. A press picks the arrow and starts tracking, moves switch the pressed state as the
// pointer leaves and re-enters that arrow, and the release steps through SetPosition, which clamps
// and raises OnClick. The looks are worked out from the position, the bounds and the tracking
// flags at each paint, so a change to any of these needs only an update(). Both orientations share
// this logic and differ in their tables and in the axis that is split.
struct Segment {
    int x1, y1, x2, y2;
};

// One arrow box: its box, outline, filling, the filled pixel, and the pressed
// frame's white and black polylines (three points each).
struct ArrowShape {
    QRect box;
    Segment outline[3];
    Segment filling[2];
    QPoint pixel;
    QPoint white[3];
    QPoint black[3];
};

// The third outline line supplies the tip: from (8, 10) it draws down to (4, 6) and stops before
// (3, 5), while the second line stops before (4, 6).
const ArrowShape kHorizontalBack{QRect(0, 0, 12, 13),
                                 {{8, 2, 8, 10}, {8, 2, 4, 6}, {8, 10, 3, 5}},
                                 {{7, 4, 7, 9}, {6, 5, 6, 8}},
                                 {5, 6},
                                 {{11, 0}, {11, 12}, {0, 12}},
                                 {{1, 11}, {1, 0}, {11, 0}}};
const ArrowShape kHorizontalForward{QRect(12, 0, 12, 13),
                                    {{16, 2, 16, 10}, {16, 2, 20, 6}, {16, 10, 21, 5}},
                                    {{17, 4, 17, 9}, {18, 5, 18, 8}},
                                    {19, 6},
                                    {{22, 0}, {22, 12}, {11, 12}},
                                    {{12, 11}, {12, 0}, {22, 0}}};
// The vertical tables are the horizontal ones with x and y swapped, so a change to one shape
// belongs in its partner too.
const ArrowShape kVerticalBack{QRect(0, 0, 13, 12),
                               {{2, 8, 10, 8}, {2, 8, 6, 4}, {10, 8, 5, 3}},
                               {{4, 7, 9, 7}, {5, 6, 8, 6}},
                               {6, 5},
                               {{0, 11}, {12, 11}, {12, 0}},
                               {{11, 1}, {0, 1}, {0, 11}}};
const ArrowShape kVerticalForward{QRect(0, 12, 13, 12),
                                  {{2, 16, 10, 16}, {2, 16, 6, 20}, {10, 16, 5, 21}},
                                  {{4, 17, 9, 17}, {5, 18, 8, 18}},
                                  {6, 19},
                                  {{0, 22}, {12, 22}, {12, 11}},
                                  {{11, 12}, {0, 12}, {0, 22}}};

// The pixels of a line from (x1, y1) up to but not including (x2, y2)
// (Bresenham, as the platform's line drawing).
void drawLineExcludingEnd(QPainter& painter, int x1, int y1, int x2, int y2)
{
    // With dy kept negative, one error term serves both axes. From (8, 2) to (4, 6) the error
    // starts at 4 - 4 = 0, both tests pass in each round, and the points are (8, 2), (7, 3), (6,
    // 4), (5, 5). Equal end points draw nothing.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
        painter.drawPoint(x, y);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// The middle point is drawn as the start of the second line; the last point stays undrawn.
void drawPolyline(QPainter& painter, const QPoint (&points)[3])
{
    drawLineExcludingEnd(painter, points[0].x(), points[0].y(), points[1].x(), points[1].y());
    drawLineExcludingEnd(painter, points[1].x(), points[1].y(), points[2].x(), points[2].y());
}

}  // namespace

TScroller::TScroller(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    forceSize();
}

// The strict test here and the one in SetMax keep FMin <= FMax, which std::clamp in SetPosition
// requires. To raise both bounds, set Max first. The position itself is not adjusted here.
void TScroller::SetMin(int Value)
{
    if (Value < FMax) {
        FMin = Value;
        update();
    }
}

void TScroller::SetMax(int Value)
{
    if (Value >= FMin) {
        FMax = Value;
        update();
    }
}

void TScroller::SetPosition(int Value)
{
    // The unclamped value is compared, so writing 50 at position 10 of 0..10 still repaints and
    // raises OnClick.
    if (Value == FPosition)
        return;
    FPosition = std::clamp(Value, FMin, FMax);
    update();
    if (OnClick)
        OnClick(this);
}

void TScroller::SetArrowColor(TColor Value)
{
    if (Value != FArrowColor) {
        FArrowColor = Value;
        update();
    }
}

void TScroller::SetColor(TColor Value)
{
    FColor = Value;
    update();
}

void TScroller::SetScrollPosition(TScrollPosition Value)
{
    if (Value == FScrollPosition)
        return;
    FScrollPosition = Value;
    if (Value == spVertical) {
        FButtonsWidth = 16;
        FButtonsHeight = 32;
    } else {
        FButtonsWidth = 24;
        FButtonsHeight = 13;
    }
    forceSize();
    update();
}

// The vertical height is stored as 32 so that half of it is 16, but the widget is one pixel
// shorter, 31.
void TScroller::forceSize()
{
    const QSize size = FScrollPosition == spHorizontal ? QSize(FButtonsWidth, FButtonsHeight)
                                                       : QSize(FButtonsWidth, FButtonsHeight - 1);
    setFixedSize(size);
}

void TScroller::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    forceSize();  // the fixed size wins over any other request
}

// With Min equal to Max and the position on them, both directions are closed and both arrows look
// disabled.
bool TScroller::canMove(bool forward) const
{
    return forward ? FPosition < FMax : FMin < FPosition;
}

TScroller::Look TScroller::BackLook() const
{
    if (!canMove(false))
        return Look::Disabled;
    return FTracking && FPressed && !FForward ? Look::Pressed : Look::Enabled;
}

TScroller::Look TScroller::ForwardLook() const
{
    if (!canMove(true))
        return Look::Disabled;
    return FTracking && FPressed && FForward ? Look::Pressed : Look::Enabled;
}

QRect TScroller::arrowArea(bool forward) const
{
    if (FScrollPosition == spHorizontal) {
        const int half = FButtonsWidth / 2;
        return QRect(forward ? half : 0, 0, half, height());
    }
    const int half = FButtonsHeight / 2;
    return QRect(0, forward ? half : 0, width(), half);
}

void TScroller::paintArrow(QPainter& painter, bool forward, Look look) const
{
    const bool horizontal = FScrollPosition == spHorizontal;
    const ArrowShape& shape = horizontal ? (forward ? kHorizontalForward : kHorizontalBack)
                                         : (forward ? kVerticalForward : kVerticalBack);
    // The layers build up from here: box, outline, then filling for a usable arrow, then the frame
    // for a pressed one. A disabled arrow stops after its outline.
    painter.fillRect(shape.box, ToQColor(FColor));
    painter.setPen(ToQColor(FArrowColor));
    for (const Segment& s : shape.outline)
        drawLineExcludingEnd(painter, s.x1, s.y1, s.x2, s.y2);
    if (look == Look::Disabled)
        return;
    for (const Segment& s : shape.filling)
        drawLineExcludingEnd(painter, s.x1, s.y1, s.x2, s.y2);
    painter.drawPoint(shape.pixel);
    if (look != Look::Pressed)
        return;
    painter.setPen(Qt::white);
    drawPolyline(painter, shape.white);
    painter.setPen(Qt::black);
    drawPolyline(painter, shape.black);
}

void TScroller::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(FColor));
    paintArrow(painter, false, BackLook());
    paintArrow(painter, true, ForwardLook());
}

void TScroller::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const bool forward = FScrollPosition == spHorizontal ? at.x() >= FButtonsWidth / 2 : at.y() >= FButtonsHeight / 2;
    if (!canMove(forward))
        return;
    // The direction is fixed at the press; later moves and the release refer to this arrow even
    // when the pointer is over the other one.
    FForward = forward;
    FTracking = true;
    FPressed = true;
    update();
    if (isVisible())
        grabMouse();
}

// Qt sends a double click in place of the second press, so without this the second of two quick
// clicks would not step.
void TScroller::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TScroller::mouseMoveEvent(QMouseEvent* event)
{
    if (!FTracking)
        return;
    const bool inside = arrowArea(FForward).contains(event->position().toPoint());
    if (inside != FPressed) {
        FPressed = inside;
        update();
    }
}

void TScroller::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !FTracking)
        return;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    // Grab and flags are cleared before SetPosition, because OnClick runs the owner's code.
    // FPressed is already false if the pointer last moved outside the arrow, and then nothing
    // steps. A step past a bound is clamped: 9 + 5 with Max 10 gives 10.
    FTracking = false;
    if (FPressed) {
        FPressed = false;
        update();
        SetPosition(FForward ? FPosition + Change : FPosition - Change);
    }
}
