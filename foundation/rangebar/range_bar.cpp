// The range bar (see range_bar.h). The desktop's scroll bar logic does the
// work (auto-repeat of the arrow buttons, paging on the track, dragging the
// thumb); this class maps Range and Window onto it and tells user moves apart
// from moves made by code.
#include "foundation/rangebar/range_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// Maps an extent and its visible window onto QScrollBar's maximum and page step, and tells the
// owner of a value change only when no setter here is causing it. Setters raise settingFromCode_
// around the base calls, and valueMoved, run by valueChanged during those calls, stays silent
// while it is above zero. The mouse handlers turn a point into a part through PartRect, remember
// it for the painter and leave the moving to the base class. The painter pointer is one for all
// bars and is used only in the rbsMac style.
TRangeBarPainter flatPainter = nullptr;

}  // namespace

void SetFlatRangeBarPainter(TRangeBarPainter Painter)
{
    flatPainter = Painter;
}

TRangeBar::TRangeBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    ++settingFromCode_;
    setRange(0, 0);
    setPageStep(0);
    setSingleStep(1);
    --settingFromCode_;
    // Without tracking, move events come only while a button is down, and hotPart_ would not
    // follow a bare pointer.
    setMouseTracking(true);
    connect(this, &QAbstractSlider::valueChanged, this, [this] { valueMoved(); });
}

void TRangeBar::SetKind(TScrollBarKind Kind)
{
    setOrientation(Kind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
}

TScrollBarKind TRangeBar::Kind() const
{
    return orientation() == Qt::Horizontal ? sbHorizontal : sbVertical;
}

void TRangeBar::SetRange(int Range)
{
    range_ = std::max(0, Range);
    applyRange();
}

void TRangeBar::SetWindow(int Window)
{
    window_ = std::max(0, Window);
    applyRange();
}

void TRangeBar::applyRange()
{
    ++settingFromCode_;
    setPageStep(window_);
    // Range 100 with Window 25 gives positions 0..75; a window as large as the range leaves only
    // 0. Lowering the maximum can pull the value down and emit valueChanged, so the counter must
    // still be raised here.
    setRange(0, std::max(0, range_ - window_));
    --settingFromCode_;
}

void TRangeBar::SetIncrement(int Increment)
{
    setSingleStep(std::max(1, Increment));
}

void TRangeBar::SetPosition(int Position)
{
    ++settingFromCode_;
    setValue(Position);
    --settingFromCode_;
}

void TRangeBar::SetStyle(TRangeBarStyle Style)
{
    if (style_ == Style)
        return;
    style_ = Style;
    update();
}

void TRangeBar::valueMoved()
{
    if (settingFromCode_ == 0 && OnUserChange)
        OnUserChange(*this);
}

QRect TRangeBar::PartRect(TRangeBarPart Part) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    QStyle::SubControl control = QStyle::SC_None;
    switch (Part) {
    case TRangeBarPart::ButtonLow: control = QStyle::SC_ScrollBarSubLine; break;
    case TRangeBarPart::ButtonHigh: control = QStyle::SC_ScrollBarAddLine; break;
    case TRangeBarPart::Track: control = QStyle::SC_ScrollBarGroove; break;
    case TRangeBarPart::Handle: control = QStyle::SC_ScrollBarSlider; break;
    case TRangeBarPart::None: return {};
    }
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
}

TRangeBarPart TRangeBar::partAt(const QPoint& point) const
{
    // The thumb lies on the track, so it is tested first; with the track in front, points on the
    // thumb would count as track.
    for (const TRangeBarPart part :
         {TRangeBarPart::Handle, TRangeBarPart::ButtonLow, TRangeBarPart::ButtonHigh, TRangeBarPart::Track})
        if (PartRect(part).contains(point))
            return part;
    return TRangeBarPart::None;
}

void TRangeBar::paintEvent(QPaintEvent* event)
{
    if (style_ != rbsMac || flatPainter == nullptr) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    flatPainter(painter, *this);
}

void TRangeBar::mousePressEvent(QMouseEvent* event)
{
    // Found before the base class acts on the press, because paging can move the thumb and change
    // what lies under the point.
    pressedPart_ = partAt(event->position().toPoint());
    QScrollBar::mousePressEvent(event);
    update();
}

void TRangeBar::mouseReleaseEvent(QMouseEvent* event)
{
    pressedPart_ = TRangeBarPart::None;
    QScrollBar::mouseReleaseEvent(event);
    update();
}

void TRangeBar::mouseMoveEvent(QMouseEvent* event)
{
    const TRangeBarPart hot = partAt(event->position().toPoint());
    // Repaints only when the pointer crosses into another part, not on every move.
    if (hot != hotPart_) {
        hotPart_ = hot;
        update();
    }
    QScrollBar::mouseMoveEvent(event);
}

void TRangeBar::leaveEvent(QEvent* event)
{
    hotPart_ = TRangeBarPart::None;
    update();
    QScrollBar::leaveEvent(event);
}
