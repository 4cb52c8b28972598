// The tasks list's day palette (see task_date_palette.h).
#include "sections/tasks/window/task_date_palette.h"

#include "foundation/controls/palette.h"
#include "base/datetime/datetime_format.h"
#include "sections/tasks/list/task_changes.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

// Shows a grid of day counts and reports the chosen one through OnChoose. cellRect turns a day
// count into pixels and CellAt turns pixels back, and painting, clicks and hints rely on the two
// agreeing. SetDates supplies the whole days from which hints and today's cell are worked out. The
// arrow keys move FKeyCell, which the mouse does not change.
TTaskDatePalette::TTaskDatePalette(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TaskDatePalette"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFixedSize(sizeHint());
}

// 7 * 24 + 2 by 4 * 18 + 2 gives 170 by 74 pixels; the extra 2 leave a one-pixel margin on each
// side.
QSize TTaskDatePalette::sizeHint() const { return QSize(kColumns * kCellWidth + 2, kRows * kCellHeight + 2); }

void TTaskDatePalette::SetDates(TDateTime Base, TDateTime Today)
{
    // Cutting off the time of day lets IsTodayCell compare with ==; a base at 18:00 would
    // otherwise never match a midnight.
    FBase = std::floor(Base);
    FToday = std::floor(Today);
    update();
}

QRect TTaskDatePalette::cellRect(int Days) const
{
    // Days starts at 1. Days 10 has index 9, so column 2 and row 1, with its corner at 49, 19.
    const int index = Days - 1;
    return QRect(1 + (index % kColumns) * kCellWidth, 1 + (index / kColumns) * kCellHeight, kCellWidth, kCellHeight);
}

int TTaskDatePalette::CellAt(const QPoint& Point) const
{
    const int column = (Point.x() - 1) / kCellWidth, row = (Point.y() - 1) / kCellHeight;
    // The point itself is tested because integer division rounds towards zero: x = 0 gives -1 / 24
    // = 0, which would pass for the first column.
    if (Point.x() < 1 || Point.y() < 1 || column >= kColumns || row >= kRows)
        return -1;
    return TaskPaletteCellDays(row, column);
}

QString TTaskDatePalette::CellHint(int Days) const
{
    return QString::fromStdString(FormatDateTime("dddddd", FBase + Days));
}

// No cell matches when today is the base day itself, lies before it or is more than 28 days after
// it.
bool TTaskDatePalette::IsTodayCell(int Days) const { return FBase + Days == FToday; }

void TTaskDatePalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int days = 1; days <= kColumns * kRows; ++days) {
        const QRect cell = cellRect(days);
        const bool today = IsTodayCell(days);
        painter.fillRect(cell, ToQColor(today ? ThemePalette.Highlight : ThemePalette.Window));
        painter.setPen(ToQColor(ThemePalette.BtnShadow));
        // The pen draws the right and bottom edges one pixel outside the rectangle, so it is
        // shrunk to stay within the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        if (hasFocus() && days == FKeyCell)
            painter.drawRect(cell.adjusted(2, 2, -3, -3));
        painter.setPen(ToQColor(today ? ThemePalette.HighlightText : ThemePalette.WindowText));
        painter.drawText(cell, Qt::AlignCenter, QStringLiteral("+%1").arg(days));
    }
}

void TTaskDatePalette::mouseReleaseEvent(QMouseEvent* Event)
{
    const int days = CellAt(Event->position().toPoint());
    if (days > 0 && OnChoose)
        OnChoose(days);
}

void TTaskDatePalette::keyPressEvent(QKeyEvent* Event)
{
    const int last = kColumns * kRows;
    switch (Event->key()) {
    case Qt::Key_Left: FKeyCell = std::max(1, FKeyCell - 1); break;
    case Qt::Key_Right: FKeyCell = std::min(last, FKeyCell + 1); break;
    // Up and Down stay put at the edge rows: 8 goes up to 1 but 7 stays, 21 goes down to 28 but 22
    // stays.
    case Qt::Key_Up: FKeyCell = FKeyCell > kColumns ? FKeyCell - kColumns : FKeyCell; break;
    case Qt::Key_Down: FKeyCell = FKeyCell + kColumns <= last ? FKeyCell + kColumns : FKeyCell; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (OnChoose)
            OnChoose(FKeyCell);
        return;
    default: QWidget::keyPressEvent(Event); return;
    }
    setToolTip(CellHint(FKeyCell));
    update();
}

bool TTaskDatePalette::event(QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const int days = CellAt(help->pos());
        if (days > 0)
            QToolTip::showText(help->globalPos(), CellHint(days), this, cellRect(days));
        else
            QToolTip::hideText();
        // The event ends here, so QWidget does not show the widget's own tool tip over the cell's
        // hint.
        return true;
    }
    return QWidget::event(Event);
}
