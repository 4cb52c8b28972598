// The month calendar widget (see date_navigator.h).
#include "platform/scheduler/date_navigator.h"

#include "foundation/controls/palette.h"
#include "base/datetime/datetime_format.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace {

// Both values serve twice: as the month count given to ScrollMonths and as the sign that turns the
// arrow's tip in paintMonth. They have to stay -1 and 1.
constexpr int kArrowBack = -1;
constexpr int kArrowForward = 1;

QColor colourOf(TColor Color)
{
    return ToQColor(Color);
}

}  // namespace

TDateNavigator::TDateNavigator(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("TDateNavigator"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Qt no longer erases the background before painting, so paintEvent has to go on filling the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    measure();
}

// Derives every cell size from the font. With "00" 14 pixels wide and a font height of 16, a day
// is 22 x 18, the caption 22 high, the weekday row 18 high and the week number column 20 wide.
void TDateNavigator::measure()
{
    const QFontMetrics metrics(font());
    TDateNavigatorMetrics sizes;
    sizes.DayWidth = metrics.horizontalAdvance(QStringLiteral("00")) + 8;
    sizes.DayHeight = metrics.height() + 2;
    sizes.CaptionHeight = metrics.height() + 6;
    sizes.WeekDayHeight = metrics.height() + 2;
    sizes.WeekNumberWidth = metrics.horizontalAdvance(QStringLiteral("00")) + 6;
    sizes.Gap = 6;
    FModel.SetMetrics(sizes);
}

QSize TDateNavigator::sizeHint() const
{
    if (FFixedGrid)
        return FModel.GridSize();
    // The hint is one month with a gap on each side, not the grid now shown; otherwise the hint
    // would grow along with the widget.
    const QSize month = FModel.MonthSize();
    const int gap = FModel.Metrics().Gap;
    return QSize(month.width() + 2 * gap, month.height() + 2 * gap);
}

// Once the grid is fixed, fit() leaves it alone. Columns come first here but rows come first in
// the model's SetGrid, so the arguments change places below.
void TDateNavigator::SetFixedGrid(int Columns, int Rows)
{
    const TDateTime first = FModel.FirstMonth();
    const int count = FModel.MonthCount();
    FFixedGrid = true;
    FModel.SetGrid(std::max(1, Rows), std::max(1, Columns));
    updateGeometry();
    periodMaybeChanged(first, count);
    update();
}

QSize TDateNavigator::minimumSizeHint() const
{
    return sizeHint();
}

// Refits the months to the widget's size. The first month stays, so a larger widget gains months
// at the end; the old period is read before FitGrid so that the comparison can tell.
void TDateNavigator::fit()
{
    if (FFixedGrid)
        return;
    const TDateTime first = FModel.FirstMonth();
    const int count = FModel.MonthCount();
    FModel.FitGrid(size());
    periodMaybeChanged(first, count);
}

void TDateNavigator::LayoutChanged()
{
    // Measuring comes first because fit() divides the widget's size by the month size these
    // metrics give.
    measure();
    // A widget not shown yet has no size of its own: its grid stays as set
    // until the first resize.
    if (isVisible())
        fit();
    updateGeometry();
    update();
}

void TDateNavigator::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    fit();
}

void TDateNavigator::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // A new font makes the measured cell sizes stale.
    if (Event->type() == QEvent::FontChange)
        LayoutChanged();
}

// Before is the selection copied ahead of the model change. The repaint is unconditional, since
// the current date or the shown months may differ even when the selection does not; the owner is
// told only of a real difference.
void TDateNavigator::selectionMaybeChanged(const std::vector<TDateTime>& Before)
{
    update();
    if (FModel.Selection() != Before && OnSelectionChanged)
        OnSelectionChanged();
}

// The arguments are the period read before the model change. Either a new first month or a new
// count is a change of period.
void TDateNavigator::periodMaybeChanged(TDateTime FirstMonthBefore, int CountBefore)
{
    if (FModel.FirstMonth() == FirstMonthBefore && FModel.MonthCount() == CountBefore)
        return;
    update();
    if (OnPeriodChanged)
        OnPeriodChanged();
}

// The model is fully updated before either callback runs, so a handler of OnPeriodChanged already
// reads the new date and selection. The period is announced before the selection.
void TDateNavigator::SetDate(TDateTime Day)
{
    const std::vector<TDateTime> before = FModel.Selection();
    const TDateTime first = FModel.FirstMonth();
    const int count = FModel.MonthCount();
    FModel.SetDate(Day);
    periodMaybeChanged(first, count);
    selectionMaybeChanged(before);
}

// Replaces the selected days only: the current date, the range anchor and the shown months stay,
// so days out of view can be selected.
void TDateNavigator::SetSelection(const std::vector<TDateTime>& Days)
{
    const std::vector<TDateTime> before = FModel.Selection();
    FModel.SetSelection(Days);
    selectionMaybeChanged(before);
}

// Selection and current date stay as they are. At the ends of the model's year range the first
// month may not move, and then no notice is sent.
void TDateNavigator::ScrollMonths(int Count)
{
    const TDateTime first = FModel.FirstMonth();
    const int count = FModel.MonthCount();
    FModel.Scroll(Count);
    periodMaybeChanged(first, count);
}

void TDateNavigator::SetStartOfWeek(int Value)
{
    FModel.SetStartOfWeek(Value);
    // Cell sizes do not depend on the first weekday, so a repaint is enough here.
    update();
}

void TDateNavigator::SetFirstWeekOfYear(int Value)
{
    FModel.SetFirstWeekOfYear(Value);
    update();
}

void TDateNavigator::SetShowWeekNumbers(bool Value)
{
    FModel.SetShowWeekNumbers(Value);
    // The week number column changes the width of a month, so fewer or more columns may fit now.
    LayoutChanged();
}

// ---- Painting

QRect TDateNavigator::arrowRect(int Index, int Direction) const
{
    const QRect caption = FModel.CaptionRect(Index);
    const int side = caption.height();
    // QRect::right() is the last pixel inside, hence the + 1: a caption over pixels 6 to 159 with
    // side 22 gives a box from 138 to 159.
    return Direction == kArrowBack ? QRect(caption.left(), caption.top(), side, side)
                                   : QRect(caption.right() - side + 1, caption.top(), side, side);
}

// The forward arrow sits on the last month of the top row, not on the last month shown: in 3
// columns by 2 rows that is index 2. paintMonth draws by the same rule, so change both together.
// Direction is left untouched on a miss.
bool TDateNavigator::arrowAt(const QPoint& Point, int& Direction) const
{
    if (arrowRect(0, kArrowBack).contains(Point)) {
        Direction = kArrowBack;
        return true;
    }
    if (arrowRect(FModel.Columns() - 1, kArrowForward).contains(Point)) {
        Direction = kArrowForward;
        return true;
    }
    return false;
}

void TDateNavigator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colourOf(ThemePalette.Window));
    for (int index = 0; index < FModel.MonthCount(); ++index)
        paintMonth(painter, index);
    if (hasFocus()) {
        painter.setPen(QPen(colourOf(ThemePalette.Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to stay within the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TDateNavigator::paintMonth(QPainter& Painter, int Index)
{
    const TDateTime month = FModel.MonthStart(Index);
    const DateParts parts = DecodeDate(month);
    const TFormatSettings settings = DefaultFormatSettings();

    // The caption with the month's name, and the arrows at the ends.
    const QRect caption = FModel.CaptionRect(Index);
    Painter.fillRect(caption, colourOf(ThemePalette.BtnFace));
    Painter.setPen(colourOf(ThemePalette.BtnText));
    // Months count from 1 and the name table from 0, so January reads entry 0.
    Painter.drawText(caption, Qt::AlignCenter,
                     QStringLiteral("%1 %2")
                         .arg(QString::fromStdString(settings.longMonthNames[size_t(parts.month - 1)]))
                         .arg(parts.year));
    // Smoothing is for the slanted arrow sides only; it is switched off again below so that the
    // straight lines stay sharp.
    Painter.setRenderHint(QPainter::Antialiasing, true);
    Painter.setBrush(colourOf(ThemePalette.BtnText));
    Painter.setPen(Qt::NoPen);
    auto arrow = [&Painter](const QRect& Box, int Direction) {
        const QPoint centre = Box.center();
        // The arrow reaches a quarter of the box height from its centre, at least 3 pixels: 5 for
        // a box of 22.
        const int size = std::max(3, Box.height() / 4);
        QPolygon shape;
        // The tip points the way the months move.
        shape << QPoint(centre.x() + Direction * size, centre.y()) << QPoint(centre.x() - Direction * size, centre.y() - size)
              << QPoint(centre.x() - Direction * size, centre.y() + size);
        Painter.drawPolygon(shape);
    };
    if (Index == 0)
        arrow(arrowRect(Index, kArrowBack), kArrowBack);
    if (Index == FModel.Columns() - 1)
        arrow(arrowRect(Index, kArrowForward), kArrowForward);
    Painter.setRenderHint(QPainter::Antialiasing, false);

    // The weekday letters under a line.
    Painter.setPen(colourOf(ThemePalette.WindowText));
    for (int column = 0; column < 7; ++column) {
        const int weekDay = FModel.WeekDayOfColumn(column);
        // Weekday numbers start at 1 here too, and only the first letter of the short name is
        // drawn.
        const QString name = QString::fromStdString(settings.shortDayNames[size_t(weekDay - 1)]).left(1);
        Painter.drawText(FModel.WeekDayRect(Index, column), Qt::AlignCenter, name);
    }
    const QRect content = FModel.ContentRect(Index);
    Painter.setPen(colourOf(ThemePalette.BtnShadow));
    Painter.drawLine(content.left(), content.top() - 1, content.right(), content.top() - 1);

    // The week numbers.
    if (FModel.ShowWeekNumbers()) {
        Painter.setPen(colourOf(ThemePalette.GrayText));
        for (int row = 0; row < TDateNavigatorModel::kWeeks; ++row) {
            const QRect box = FModel.WeekNumberRect(Index, row);
            // Only rows that hold a day this month shows.
            const TDateTime first = FModel.GridStart(Index) + row * 7;
            // A February of 28 days that begins on the first weekday fills four rows. The two
            // below get no number unless it is the last month, which also shows the days that
            // follow.
            bool shown = false;
            for (int d = 0; d < 7 && !shown; ++d)
                shown = FModel.ShowsDay(Index, first + d);
            if (shown)
                Painter.drawText(box, Qt::AlignCenter, QString::number(FModel.WeekNumber(Index, row)));
        }
        Painter.drawLine(content.left() - 1, content.top(), content.left() - 1, content.bottom());
    }

    // The days area: the owner's background, or the window colour.
    TDateNavigatorContentDraw draw;
    draw.Canvas = &Painter;
    draw.Rect = content;
    draw.MonthIndex = Index;
    draw.Month = month;
    // Whatever pen, brush or font the owner sets is undone before the days are drawn. The call
    // comes before the day loop so that the numbers land on top of the owner's background.
    Painter.save();
    if (OnCustomDrawContent)
        OnCustomDrawContent(draw);
    Painter.restore();
    for (int cell = 0; cell < TDateNavigatorModel::kWeeks * 7; ++cell)
        paintDay(Painter, Index, cell);
}

// Draws one cell in layers: the owner's callback, the selection fill, the number, then today's
// frame. Cells that the model does not show in this month stay blank.
void TDateNavigator::paintDay(QPainter& Painter, int Index, int Cell)
{
    const TDateTime day = FModel.GridStart(Index) + Cell;
    if (!FModel.ShowsDay(Index, day))
        return;
    const QRect box = FModel.DayRect(Index, Cell);
    TDateNavigatorDayDraw draw;
    draw.Canvas = &Painter;
    draw.Rect = box;
    draw.Day = day;
    draw.Selected = FModel.IsSelected(day);
    const TDateTime start = FModel.MonthStart(Index);
    // Comparing month numbers without the year is enough, because a grid of six weeks cannot reach
    // the same month of another year.
    draw.InMonth = DecodeDate(day).month == DecodeDate(start).month;
    Painter.save();
    // The owner gets draw by reference and the code below reads it back, so a changed Selected or
    // InMonth also changes the colours.
    if (OnCustomDrawDayNumber)
        OnCustomDrawDayNumber(draw);
    Painter.restore();
    // Done skips today's frame as well, while BackgroundDone suppresses only the selection fill.
    if (draw.Done)
        return;
    if (!draw.BackgroundDone && draw.Selected)
        Painter.fillRect(box, colourOf(ThemePalette.Highlight));
    QColor text = colourOf(ThemePalette.WindowText);
    if (!draw.InMonth)
        text = colourOf(ThemePalette.GrayText);
    // Tested last so that a selected day outside the month gets the selection's text colour
    // instead of grey, which could be hard to read on the fill.
    if (draw.Selected)
        text = colourOf(ThemePalette.HighlightText);
    Painter.setPen(text);
    const QFont plain = Painter.font();
    if (BoldMarkedDays && FModel.IsMarked(day)) {
        QFont bold = plain;
        bold.setBold(true);
        Painter.setFont(bold);
    }
    Painter.drawText(box, Qt::AlignCenter, QString::number(DecodeDate(day).day));
    // The painter is shared by all cells; without this the days after a marked one would be bold
    // too.
    Painter.setFont(plain);
    // Days are whole numbers, so the exact comparison holds.
    if (day == std::floor(Today())) {
        Painter.setPen(QColor(0xC0, 0x00, 0x00));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
}

// ---- The mouse and the keys

void TDateNavigator::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(Event);
    setFocus(Qt::MouseFocusReason);
    const QPoint at = Event->position().toPoint();
    int direction = 0;
    if (arrowAt(at, direction)) {
        ScrollMonths(direction);
        return;
    }
    // A press on a caption, a weekday letter or a blank cell changes no selection and starts no
    // drag.
    const std::optional<TDateTime> day = FModel.HitTest(at);
    if (!day)
        return;
    // Copied before the model changes, because mouseReleaseEvent compares against it to decide on
    // the notice.
    FSelectionAtPress = FModel.Selection();
    const Qt::KeyboardModifiers keys = Event->modifiers();
    if (keys & Qt::ShiftModifier) {
        // AddRange rebuilds the selection from the model's base selection, so
        // KeepSelectionForRange has to run before Select. Neither range mode moves the anchor, so
        // the range runs from the day clicked earlier.
        if (keys & Qt::ControlModifier) {
            FModel.KeepSelectionForRange();
            FModel.Select(*day, TDateSelectMode::AddRange);
        } else {
            FModel.Select(*day, TDateSelectMode::Range);
        }
    } else if (keys & Qt::ControlModifier) {
        FModel.KeepSelectionForRange();
        FModel.Select(*day, TDateSelectMode::Toggle);
    } else {
        FModel.KeepSelectionForRange();
        FModel.Select(*day, TDateSelectMode::Replace);
    }
    FDragging = true;
    // Remembering the pressed day keeps small movements inside its cell from counting as a drag.
    FLastDragDay = day;
    update();
}

void TDateNavigator::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FDragging || !(Event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(Event);
    const std::optional<TDateTime> day = FModel.HitTest(Event->position().toPoint());
    // Off the days the last range stays, and movement within one cell does no work.
    if (!day || day == FLastDragDay)
        return;
    FLastDragDay = day;
    // A drag selects the days from the one pressed; with Ctrl, beside what
    // was selected before the press.
    const bool adding = Event->modifiers() & Qt::ControlModifier;
    // Each move rebuilds the range from the anchor, so dragging back shrinks it: pressed on 10,
    // dragged to 13 and back to 12, it holds 10 to 12.
    FModel.Select(*day, adding ? TDateSelectMode::AddRange : TDateSelectMode::Range);
    update();
}

void TDateNavigator::mouseReleaseEvent(QMouseEvent* Event)
{
    if (!FDragging)
        return QWidget::mouseReleaseEvent(Event);
    // The gesture is closed before the owner's callback runs, so a handler finds no drag in
    // progress.
    FDragging = false;
    FLastDragDay.reset();
    // One notice for the whole gesture.
    selectionMaybeChanged(FSelectionAtPress);
}

void TDateNavigator::keyPressEvent(QKeyEvent* Event)
{
    int step = 0;
    switch (Event->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -7; break;
    case Qt::Key_Down: step = 7; break;
    // The page keys scroll the shown months only; the current date and the selection do not move.
    case Qt::Key_PageUp: ScrollMonths(-1); return;
    case Qt::Key_PageDown: ScrollMonths(1); return;
    case Qt::Key_Home: SetDate(Today()); return;
    default: return QWidget::keyPressEvent(Event);
    }
    const TDateTime day = FModel.Date() + step;
    if (Event->modifiers() & Qt::ShiftModifier) {
        const std::vector<TDateTime> before = FModel.Selection();
        const TDateTime first = FModel.FirstMonth();
        const int count = FModel.MonthCount();
        // The anchor stays while the current date moves, so repeated presses extend one range:
        // from 10, Shift+Down twice selects 10 to 24. Without Shift, SetDate starts again with a
        // single day.
        FModel.ExtendTo(day);
        periodMaybeChanged(first, count);
        selectionMaybeChanged(before);
        return;
    }
    SetDate(day);
}

// ---- Dragging onto the widget

void TDateNavigator::dragEnterEvent(QDragEnterEvent* Event)
{
    // Without an OnDragOver handler every drag is refused.
    if (OnDragOver && OnDragOver(Event->source(), Event->position().toPoint()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TDateNavigator::dragMoveEvent(QDragMoveEvent* Event)
{
    // Asked again on each move, since the answer may depend on the day under the pointer.
    if (OnDragOver && OnDragOver(Event->source(), Event->position().toPoint()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TDateNavigator::dropEvent(QDropEvent* Event)
{
    // The owner is asked once more at the drop point, so OnDragDrop runs only for a place it has
    // just agreed to, and only when both handlers are set.
    if (!OnDragDrop || !OnDragOver || !OnDragOver(Event->source(), Event->position().toPoint())) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    OnDragDrop(Event->source(), Event->position().toPoint());
}
