// TVelmSplitter: shrink-button geometry, the collapse/restore state, a plain
// drag that resizes the neighbour, and the painting of the button and grip.
#include "foundation/controls/splitter.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/palette.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The alignment is kept as a dynamic property, so a plain QWidget can carry one and Neighbour()
// can match it without a common base class.
const char* const alignProperty = "velmAlign";
}

void SetControlAlign(QWidget* control, TAlign align)
{
    if (control)
        control->setProperty(alignProperty, static_cast<int>(align));
}

TAlign ControlAlign(const QWidget* control)
{
    if (!control)
        return alNone;
    const QVariant v = control->property(alignProperty);
    // A widget that was never given an alignment counts as alNone, as does a null pointer.
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

// The button takes the last fifth of the splitter's length, less a margin at its end.
QRect ShrinkButtonRectFor(TAlign align, int clientWidth, int clientHeight)
{
    if (align == alLeft || align == alRight) {
        const int l = static_cast<int>(clientHeight * 0.2);
        // Both corner points belong to the rectangle, hence the extra -1. A splitter of 3 by 100
        // has l = 20 and a button from (1, 80) to (1, 97), one pixel wide and 18 high.
        return QRect(QPoint(1, clientHeight - l), QPoint(clientWidth - 1 - 1, clientHeight - 2 - 1));
    }
    if (align == alTop || align == alBottom) {
        const int l = static_cast<int>(clientWidth * 0.2);
        return QRect(QPoint(clientWidth - l, 1), QPoint(clientWidth - 2 - 1, clientHeight - 1 - 1));
    }
    return QRect();
}

// paintEvent draws 0 as left and 2 as up, with 1 and 3 as their opposites. The arrow points
// towards the neighbour while it is open and away from it once it is shrunken.
int ArrowDirectionFor(TAlign align, bool shrunken)
{
    switch (align) {
    case alTop: return shrunken ? 3 : 2;
    case alBottom: return shrunken ? 2 : 3;
    case alLeft: return shrunken ? 1 : 0;
    case alRight: return shrunken ? 0 : 1;
    default: return 0;
    }
}

TVelmSplitter::TVelmSplitter(QWidget* parent) : QWidget(parent)
{
    SetControlAlign(this, alLeft);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over the shrink button.
    setMouseTracking(true);
    resize(3, 100);
    setCursor(Qt::SplitHCursor);
}

void TVelmSplitter::SetAlign(TAlign align)
{
    // Stored first, because the cursor choice below depends on the new alignment.
    SetControlAlign(this, align);
    setCursor(vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
    update();
}

bool TVelmSplitter::vertical() const { return Align() == alLeft || Align() == alRight; }

QWidget* TVelmSplitter::Neighbour() const
{
    if (!parentWidget())
        return nullptr;
    // Takes the first sibling in child order that has the same alignment, and skips the splitter
    // because it carries that alignment itself. The search runs anew on each call, so no pointer
    // to a deleted neighbour is kept.
    for (QObject* child : parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != this && ControlAlign(w) == Align())
            return w;
    }
    return nullptr;
}

QRect TVelmSplitter::ShrinkButtonRect() const { return ShrinkButtonRectFor(Align(), width(), height()); }

QRect TVelmSplitter::HitArea() const { return ShrinkButtonRect().adjusted(-2, -2, 2, 2); }

int TVelmSplitter::ArrowDirection() const { return ArrowDirectionFor(Align(), shrunken_); }

int TVelmSplitter::neighbourSize(const QWidget* n) const { return vertical() ? n->width() : n->height(); }

void TVelmSplitter::setNeighbourSize(QWidget* n, int size) const
{
    const QRect g = n->geometry();
    // A right or bottom neighbour keeps its far edge where it is.
    switch (Align()) {
    case alLeft: n->setGeometry(g.x(), g.y(), size, g.height()); break;
    // A neighbour at x = 300 with width 100, set to 60, moves to x = 340, so its right edge stays
    // at 400.
    case alRight: n->setGeometry(g.x() + g.width() - size, g.y(), size, g.height()); break;
    case alBottom: n->setGeometry(g.x(), g.y() + g.height() - size, g.width(), size); break;
    default: n->setGeometry(g.x(), g.y(), g.width(), size); break;
    }
}

// Has to follow each resize of the neighbour to close the gap. With the right neighbour at x =
// 340, a splitter 3 pixels wide goes to x = 337.
void TVelmSplitter::placeAgainstNeighbour()
{
    QWidget* n = Neighbour();
    if (!n)
        return;
    switch (Align()) {
    case alRight: move(n->x() - width(), y()); break;
    case alLeft: move(n->x() + n->width(), y()); break;
    case alBottom: move(x(), n->y() - height()); break;
    case alTop: move(x(), n->y() + n->height()); break;
    default: break;
    }
}

void TVelmSplitter::SetShrunken(bool value)
{
    // Setting the state it already has must do nothing: shrinking twice would otherwise store the
    // shrunken size as the size to restore.
    if (value == shrunken_)
        return;
    shrunken_ = value;
    update();
    if (QWidget* n = Neighbour()) {
        if (value) {
            // Read before the neighbour is resized, since this is the only record of its open
            // size.
            restoreSize_ = neighbourSize(n);
            setNeighbourSize(n, shrunkenSize_);
        } else {
            setNeighbourSize(n, restoreSize_);
        }
        placeAgainstNeighbour();
    }
    // Runs last, so the handler sees the final layout. It is called even when no neighbour was
    // found, as the state has changed all the same.
    if (OnMoved)
        OnMoved();
}

void TVelmSplitter::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (HitArea().contains(p)) {
        SetShrunken(!shrunken_);
        return;
    }
    // A shrunken neighbour cannot be dragged open; the button brings it back.
    if (shrunken_)
        return;
    QWidget* n = Neighbour();
    if (!n)
        return;
    // The size at the press is the base for each later move, and stopSizing compares with it to
    // see whether anything changed.
    sizeAtMouseDown_ = neighbourSize(n);
    dragging_ = event->button() == Qt::LeftButton;
    // Global coordinates, because the splitter moves along with the drag and a position relative
    // to it would shift under the mouse.
    dragStart_ = vertical() ? event->globalPosition().toPoint().x() : event->globalPosition().toPoint().y();
}

void TVelmSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_) {
        if (QWidget* n = Neighbour()) {
            const int now = vertical() ? event->globalPosition().toPoint().x() : event->globalPosition().toPoint().y();
            // Moving towards the neighbour's far side makes it smaller for right and bottom splitters.
            const int delta = (Align() == alRight || Align() == alBottom) ? dragStart_ - now : now - dragStart_;
            // Works from the whole distance since the press, so rounding or clamping does not add
            // up. From size 200, a move of 30 to the right gives 230 for alLeft and 170 for
            // alRight, and never less than MinSize.
            setNeighbourSize(n, std::max(MinSize, sizeAtMouseDown_ + delta));
            placeAgainstNeighbour();
        }
        return;
    }
    if (HitArea().contains(event->position().toPoint())) {
        // Saves the cursor only on entering the button; on further moves the current shape is
        // already the arrow, which would overwrite the saved one.
        if (cursor().shape() != Qt::ArrowCursor) {
            savedCursor_ = cursor().shape();
            cursorSaved_ = true;
            setCursor(Qt::ArrowCursor);
        }
    } else if (!shrunken_ && cursorSaved_) {
        // Not reached while shrunken: the arrow then stays over the whole splitter, as there is
        // nothing to drag.
        setCursor(savedCursor_);
    }
}

void TVelmSplitter::mouseReleaseEvent(QMouseEvent*)
{
    if (dragging_) {
        // Cleared before stopSizing, so an OnMoved handler already finds the drag ended.
        dragging_ = false;
        stopSizing();
    }
    placeAgainstNeighbour();
}

void TVelmSplitter::stopSizing()
{
    QWidget* n = Neighbour();
    // A press and release without a change of size leaves the state alone, yet OnMoved is called
    // in both cases.
    if (n && neighbourSize(n) != sizeAtMouseDown_) {
        shrunken_ = false;
        update();
    }
    if (OnMoved)
        OnMoved();
}

void TVelmSplitter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FillRectColor(painter, rect(), ThemePalette.BtnFace);
    if (!ShrinkButton)
        return;
    // Grown by one pixel each way, so on a splitter 3 pixels wide the painted button fills the
    // full width.
    const QRect b = ShrinkButtonRect().adjusted(-1, -1, 1, 1);
    if (b.isEmpty())
        return;
    const bool horizontal = !vertical();
    FillGradient(painter, b, ThemePalette.BtnHighlight, ThemePalette.FaceShade, horizontal);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(ToQColor(ThemePalette.BtnShadow));
    painter.setBrush(ToQColor(ThemePalette.BtnShadow));
    // Here right and bottom lie one past the last pixel, unlike QRect::right() and
    // QRect::bottom().
    const int left = b.x(), top = b.y(), right = b.x() + b.width(), bottom = b.y() + b.height();
    auto dot = [&](int x, int y, TColor c) {
        painter.setPen(ToQColor(c));
        painter.drawPoint(x, y);
    };
    if (horizontal) {
        const int m = top + (bottom - top) / 2;
        const bool up = ArrowDirection() == 2;
        // y1 is the base of each arrow and y2 its tip, so swapping the two turns the arrow round.
        const int y1 = up ? m + 1 : m - 1, y2 = up ? m - 1 : m + 1;
        const QPoint leftArrow[3] = {{left + 4, y1}, {left + 6, y2}, {left + 8, y1}};
        const QPoint rightArrow[3] = {{right - 4, y1}, {right - 6, y2}, {right - 8, y1}};
        painter.drawPolygon(leftArrow, 3);
        painter.drawPolygon(rightArrow, 3);
        // The 30 keeps 15 pixels free at each end for the arrows. The second test is needed
        // because integer division rounds towards zero: a length of 28 gives -2 / 3 = 0, and one
        // dot would still be drawn.
        for (int i = 0; i <= (right - left - 30) / 3 && right - left - 30 >= 0; ++i) {
            const int x = left + 15 + 3 * i;
            dot(x, m - 1, ThemePalette.BtnHighlight);
            dot(x, m, ThemePalette.BtnShadow);
            dot(x, m + 1, ThemePalette.DkShadow3D);
        }
    } else {
        const int m = left + (right - left) / 2 - 1;
        const bool leftDir = ArrowDirection() == 0;
        const int x1 = leftDir ? m + 1 : m - 1, x2 = leftDir ? m - 1 : m + 1;
        const QPoint topArrow[3] = {{x1, top + 4}, {x2, top + 6}, {x1, top + 8}};
        const QPoint bottomArrow[3] = {{x1, bottom - 4}, {x2, bottom - 6}, {x1, bottom - 8}};
        painter.drawPolygon(topArrow, 3);
        painter.drawPolygon(bottomArrow, 3);
        // A splitter 200 pixels high has a painted button of 40, so d runs from 0 to 5 and six
        // pairs of dots appear. At a height of 100 the button is only 20 long and gets none.
        for (int d = 0; d <= (bottom - top - 30) / 2 && bottom - top - 30 >= 0; ++d) {
            const int y = top + 15 + 2 * d;
            dot(m - 1, y, ThemePalette.BtnShadow);
            dot(m, y, ThemePalette.DkShadow3D);
        }
    }
}
