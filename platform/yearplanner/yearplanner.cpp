// The year planner control (see yearplanner.h).
#include "platform/yearplanner/yearplanner.h"

#include "foundation/dialogs/dyna_mess.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A copy of Base sized in pixels instead of points, because the layout's rows, lanes and headings
// are measured in pixels too.
QFont pixelFont(const QFont& Base, int Pixels, bool Bold = false)
{
    QFont font(Base);
    font.setPixelSize(Pixels);
    font.setBold(Bold);
    return font;
}

}  // namespace

TYearPlanner::TYearPlanner(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("PlannerGrid"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(200, 120);
    for (auto& type : EventTypes)
        type = TYearPlannerEventType{};
    // Calculates the layout once at construction, so that painting and hit testing have one before
    // the first resize event.
    Relayout();
}

TYearPlanner::~TYearPlanner()
{
    // The source's callbacks capture this control, so they are unhooked before it goes. A source
    // that is still set must be alive at this point, as they are cleared through it.
    SetItemSource(nullptr);
}

// Moves the control from one source to another, or to none with null. The old source is unhooked
// first so that it no longer drives this control. The selection and the drag hold bare pointers to
// its items, so both are forgotten before the new layout is made.
void TYearPlanner::SetItemSource(TYearPlannerItemSource* Source)
{
    if (FSource) {
        FSource->OnChanged = nullptr;
        FSource->OnRemoving = nullptr;
    }
    FSource = Source;
    FSelected.clear();
    FDragItem = nullptr;
    if (FSource) {
        FSource->OnChanged = [this] { Relayout(); };
        // Item is the one being removed, or null for all of them. Its pointer must leave the
        // selection and the drag here, or later painting and gestures would use it. The size
        // comparison keeps OnSelectionChange quiet when no selected item was affected.
        FSource->OnRemoving = [this](TYearPlannerItem* Item) {
            const auto before = FSelected.size();
            if (!Item)
                FSelected.clear();
            else
                FSelected.erase(std::remove(FSelected.begin(), FSelected.end(), Item), FSelected.end());
            if (FDragItem == Item || !Item)
                FDragItem = nullptr, FDrag = TDrag::None;
            if (FSelected.size() != before)
                selectionChanged();
        };
    }
    Relayout();
}

bool TYearPlanner::SetYear(int Year)
{
    // The range is checked before anything changes, so a refused year leaves the shown one in
    // place and the caller gets false after the message.
    if (Year < kMinYear || Year > kMaxYear) {
        DynaMessOK(mkError, QStringLiteral("Invalid year value"));
        return false;
    }
    FYear = Year;
    Relayout();
    return true;
}

void TYearPlanner::SetMonths(int FirstMonth, int MonthCount)
{
    // The first month is clamped before the count because the count's upper bound depends on it:
    // from October (10) at most 13 - 10 = 3 months fit. Unclamped, a first month of 14 would give
    // std::clamp an upper bound below its lower one, which it does not allow.
    FFirstMonth = std::clamp(FirstMonth, 1, 12);
    FMonthCount = std::clamp(MonthCount, 1, 13 - FFirstMonth);
    Relayout();
}

void TYearPlanner::SetStartOfWeek(int Day)
{
    FStartOfWeek = Day;
    Relayout();
}

void TYearPlanner::SetReadOnly(bool ReadOnly)
{
    if (ReadOnly == FReadOnly)
        return;
    FReadOnly = ReadOnly;
    // Half-typed text is dropped, as a read-only control accepts no further keys to finish or
    // cancel it.
    FTyped.clear();
    update();
}

// The items' dates for the layout, one span per item in the source's order, so that a bar's Item
// number is also an index into the source. While an item is dragged its span is shifted here only;
// the item itself keeps its dates until the button is released.
std::vector<TYearPlannerSpan> TYearPlanner::spans() const
{
    std::vector<TYearPlannerSpan> result;
    if (!FSource)
        return result;
    for (int i = 0; i < FSource->Count(); ++i) {
        const TYearPlannerItem* item = FSource->Item(i);
        TYearPlannerSpan span{item->Start, item->End};
        if (FDrag == TDrag::Item && item == FDragItem && FDragDays != 0) {
            if (FDragPart == TYearPlannerPart::Body) {
                span.Start += FDragDays;
                span.End += FDragDays;
            } else if (FDragPart == TYearPlannerPart::StartEnd) {
                // The start may not pass the last day. End is exclusive, so a tiny amount is taken
                // off before rounding down: with Start 10 and End 13 the last day is 12, and a
                // drag of +5 gives min(15, 12) = 12.
                span.Start = std::min(span.Start + FDragDays, std::floor(span.End - 1e-9));
            } else {
                // The end may not come before the day after the start: with Start 10.5 and End 13,
                // a drag of -5 gives max(8, 11) = 11, which leaves the first day covered.
                span.End = std::max(span.End + FDragDays, std::floor(span.Start) + 1);
            }
        }
        result.push_back(span);
    }
    return result;
}

// The size is passed in instead of read from the widget, so that Relayout and RenderPage share the
// same settings for different areas.
TYearPlannerParams TYearPlanner::params(const QSize& Size) const
{
    TYearPlannerParams result;
    result.Year = FYear;
    result.FirstMonth = FFirstMonth;
    result.MonthCount = FMonthCount;
    result.Width = Size.width();
    result.Height = Size.height();
    result.StartOfWeek = FStartOfWeek;
    return result;
}

// Must follow every change of the year, months, week start, size, items or drag offset: painting
// and hit testing both read FLayout and do not recalculate it. The repaint is only scheduled, not
// done here.
void TYearPlanner::Relayout()
{
    FLayout.Calculate(params(size()), spans());
    update();
}

// A Type from 0 to kTypeCount - 1 picks a pair of colours from EventTypes. Any other value is
// itself the background colour, drawn with the theme's text colour, except kPlannerNoColour, which
// gives white.
void TYearPlanner::ItemColors(const TYearPlannerItem& Item, QColor& Back, QColor& Font) const
{
    if (Item.Type >= 0 && Item.Type < kTypeCount) {
        Back = ToQColor(EventTypes[size_t(Item.Type)].BackColor);
        Font = ToQColor(EventTypes[size_t(Item.Type)].FontColor);
        return;
    }
    Font = ToQColor(ThemePalette.WindowText);
    // Only the low 24 bits of Type are taken as the colour.
    Back = Item.Type == kPlannerNoColour ? QColor(Qt::white) : ToQColor(TColor(Item.Type) & 0x00FFFFFFu);
}

// ---- Selection

void TYearPlanner::selectionChanged()
{
    update();
    if (OnSelectionChange)
        OnSelectionChange();
}

// Selects days from First up to the exclusive End; a negative First or an empty range clears the
// span. Selected items are left as they are, but text being typed is dropped because it belonged
// to the old span.
void TYearPlanner::SelectSpan(TDateTime First, TDateTime End)
{
    FTyped.clear();
    if (First < 0 || End <= First) {
        FSpanFirst = FSpanLast = -1;
    } else {
        // The span is kept as whole days with an inclusive last one: First 10.25 and End 12 give
        // 10 to 11, while End 12.5 also takes in day 12.
        FSpanFirst = std::floor(First);
        FSpanLast = std::max(FSpanFirst, std::ceil(End) - 1);
    }
    selectionChanged();
}

// Without Add the item replaces the selection, and a null Item then just empties it. An item is
// never entered twice here. The selected days stay, and the change is reported even when the
// result is the same as before.
void TYearPlanner::SelectItem(TYearPlannerItem* Item, bool Add)
{
    if (!Add)
        FSelected.clear();
    if (Item && std::find(FSelected.begin(), FSelected.end(), Item) == FSelected.end())
        FSelected.push_back(Item);
    selectionChanged();
}

void TYearPlanner::ClearSelection()
{
    FSelected.clear();
    FSpanFirst = FSpanLast = -1;
    FTyped.clear();
    selectionChanged();
}

// ---- Gestures

bool TYearPlanner::applyDrag(TYearPlannerItem* Item, TYearPlannerPart Part, int Days, bool Report)
{
    // The one place where gestures and MoveItem or StretchItem change an item's dates. It answers
    // false when nothing was changed, and then it has neither reported nor laid out anew. An item
    // the source does not hold is refused before its dates are touched.
    if (FReadOnly || !Item || !FSource || FSource->IndexOf(Item) < 0 || Days == 0)
        return false;
    TYearPlannerSave kind = TYearPlannerSave::Moved;
    if (Part == TYearPlannerPart::Body) {
        // Both ends move by the same whole days, so the length and the times of day stay.
        Item->Start += Days;
        Item->End += Days;
    } else {
        TDateTime first = 0, last = 0;
        TYearPlannerLayout::ItemDays({Item->Start, Item->End}, first, last);
        kind = TYearPlannerSave::Resized;
        if (Part == TYearPlannerPart::StartEnd) {
            // The first day stays on or before the last.
            const TDateTime start = std::min(first + Days, last);
            // Clamping can use up the whole movement, as when a one-day item is shortened. That
            // counts as no change, so no save is reported.
            if (start == first)
                return false;
            // Adds back the part of the day: with Start 10.5, first 10, last 12 and Days 5, start
            // is clamped to 12 and the item starts at 12.5.
            Item->Start = start + (Item->Start - first);
        } else {
            const TDateTime lastDay = std::max(last + Days, first);
            if (lastDay == last)
                return false;
            Item->End = Item->End + (lastDay - last);
            // Keeping the end's time of day can put it before the start on a single day. With
            // Start 10.75 and End 12.25, Days -2 gives an End of 10.25, so the end becomes 11, the
            // close of the first day.
            if (Item->End <= Item->Start)
                Item->End = first + 1;
        }
    }
    // The save is reported with the new dates already in the item, and the layout comes after it
    // so that it also takes in whatever the handler changed.
    if (Report)
        FSource->ReportSave(*Item, kind);
    Relayout();
    return true;
}

bool TYearPlanner::MoveItem(TYearPlannerItem* Item, int Days)
{
    return applyDrag(Item, TYearPlannerPart::Body, Days, true);
}

bool TYearPlanner::StretchItem(TYearPlannerItem* Item, bool StartEnd, int Days)
{
    return applyDrag(Item, StartEnd ? TYearPlannerPart::StartEnd : TYearPlannerPart::FinishEnd, Days, true);
}

TYearPlannerItem* TYearPlanner::TypeNewItem(const QString& Text)
{
    // Typing makes an item only from a selected span with no item selected beside it;
    // keyPressEvent asks for the same before it collects text.
    if (FReadOnly || !FSource || FSpanFirst < 0 || !FSelected.empty() || Text.isEmpty())
        return nullptr;
    TYearPlannerItem item;
    item.Link = NewItemLink;
    item.Caption = Text;
    item.Start = FSpanFirst;
    // FSpanLast is the last selected day itself while End is exclusive: days 10 to 12 give an End
    // of 13.
    item.End = FSpanLast + 1;
    item.Type = 0;
    item.Tag = -1;
    // Text can be a reference to FTyped, as it is when keyPressEvent calls, so the caption has to
    // be copied before this line empties it.
    FTyped.clear();
    TYearPlannerItem* added = FSource->Add(item);
    FSource->ReportSave(*added, TYearPlannerSave::Created);
    // The report may have removed it again.
    if (FSource->IndexOf(added) < 0)
        return nullptr;
    // The selection passes from the days to the new item. With no span left, further keys don't
    // start another item on the same days.
    FSpanFirst = FSpanLast = -1;
    FSelected.assign(1, added);
    selectionChanged();
    return added;
}

// Finds a day for a point even when it lies outside the grid or on a cell with no day, so that a
// drag can go on past the edges. Day may therefore fall outside the row's month. Answers false
// only when there are no rows or the layout lacks the 1st of that month.
bool TYearPlanner::dayNear(const QPoint& Point, TDateTime& Day) const
{
    if (FLayout.RowCount() == 0)
        return false;
    int row = -1;
    // Takes the first row that ends below the point, so points above the grid get the first row
    // and points under it the last. QRect's bottom() is the last pixel inside, hence the + 1.
    for (int r = 0; r < FLayout.RowCount(); ++r)
        if (Point.y() < FLayout.RowRect(r).bottom() + 1 || r == FLayout.RowCount() - 1) {
            row = r;
            break;
        }
    const int column = std::clamp((Point.x() - TYearPlannerLayout::kMonthNameWidth) / FLayout.ColumnWidth(), 0,
                                  TYearPlannerLayout::kColumns - 1);
    // The 1st's column of the row counts the days on either side of the month.
    int firstRow = 0, firstColumn = 0;
    const TDateTime first = EncodeDate(FYear, FLayout.RowMonth(row), 1);
    if (!FLayout.CellOfDay(first, firstRow, firstColumn))
        return false;
    // With the 1st in column 3, a point in column 0 gives the day three days before the 1st.
    Day = first + (column - firstColumn);
    return true;
}

// ---- Mouse and keys

void TYearPlanner::mousePressEvent(QMouseEvent* Event)
{
    setFocus(Qt::MouseFocusReason);
    if (Event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(Event);
        return;
    }
    const QPoint at = Event->position().toPoint();
    const bool add = Event->modifiers() & Qt::ControlModifier;
    // Any left press ends typing and an earlier drag, even one in the year strip, which does
    // nothing more until the button is released.
    FTyped.clear();
    FDrag = TDrag::None;
    if (at.y() <= TYearPlannerLayout::kYearStripHeight)
        return;
    TYearPlannerPart part = TYearPlannerPart::None;
    // The layout is a snapshot, so the bar's item number is checked against the source's present
    // count before it is used.
    if (const TYearPlannerBar* bar = FLayout.BarAt(at, part); bar && FSource && bar->Item < FSource->Count()) {
        TYearPlannerItem* item = FSource->Item(bar->Item);
        FSpanFirst = FSpanLast = -1;
        const bool selected = std::find(FSelected.begin(), FSelected.end(), item) != FSelected.end();
        // Ctrl toggles the item in the selection. A plain press selects it alone, unless it
        // already is the only one.
        if (add && selected)
            FSelected.erase(std::remove(FSelected.begin(), FSelected.end(), item), FSelected.end());
        else if (add)
            FSelected.push_back(item);
        else if (!selected || FSelected.size() > 1)
            FSelected.assign(1, item);
        // Only a plain press starts a drag, measured from the day under the pointer. It starts in
        // a read-only control too, but there mouseMoveEvent shows no movement and applyDrag
        // refuses the change.
        if (!add && dayNear(at, FDragFrom)) {
            FDrag = TDrag::Item;
            FDragItem = item;
            FDragPart = part;
            FDragDays = 0;
        }
        selectionChanged();
        return;
    }
    if (!add)
        FSelected.clear();
    TDateTime day = -1, next = -1;
    FLayout.DaysAt(at, day, next);
    if (day >= 0) {
        // The anchor stays on the pressed day while the pointer moves, so the span can grow in
        // either direction from it.
        FSpanAnchor = FSpanFirst = FSpanLast = day;
        FDrag = TDrag::Span;
    } else {
        FSpanFirst = FSpanLast = -1;
    }
    selectionChanged();
}

void TYearPlanner::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint at = Event->position().toPoint();
    if (FDrag == TDrag::Span) {
        TDateTime day = -1, next = -1;
        FLayout.DaysAt(at, day, next);
        // Moving over a place without a day keeps the last span, and moving within the same day
        // reports nothing.
        if (day >= 0 && (std::min(day, FSpanAnchor) != FSpanFirst || std::max(day, FSpanAnchor) != FSpanLast)) {
            FSpanFirst = std::min(day, FSpanAnchor);
            FSpanLast = std::max(day, FSpanAnchor);
            selectionChanged();
        }
    } else if (FDrag == TDrag::Item && !FReadOnly) {
        TDateTime day = 0;
        // The offset is counted from the pressed day, not from the last move, so going back to
        // that day returns it to 0. The new layout shows the shift through spans().
        if (dayNear(at, day) && int(day - FDragFrom) != FDragDays) {
            FDragDays = int(day - FDragFrom);
            Relayout();
        }
    }
}

void TYearPlanner::mouseReleaseEvent(QMouseEvent* Event)
{
    const QPoint at = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        if (FDrag == TDrag::Item) {
            TDateTime day = 0;
            // The release position is counted again, as it may differ from that of the last move;
            // without a day there, the last offset stands.
            if (dayNear(at, day))
                FDragDays = int(day - FDragFrom);
            const int days = FDragDays;
            TYearPlannerItem* item = FDragItem;
            const TYearPlannerPart part = FDragPart;
            // The drag is cleared before applyDrag changes the item. Otherwise the layout made
            // there would have spans() add the offset a second time, on top of the dates already
            // moved.
            FDrag = TDrag::None;
            FDragDays = 0;
            FDragItem = nullptr;
            // A refused or empty change leaves the dragged layout on display, so it is calculated
            // again from the item's real dates.
            if (!applyDrag(item, part, days, true))
                Relayout();
        }
        FDrag = TDrag::None;
        if (at.y() <= TYearPlannerLayout::kYearStripHeight) {
            if (TYearPlannerLayout::PreviousYearRect().contains(at))
                PriorYear();
            else if (TYearPlannerLayout::NextYearRect().contains(at))
                NextYear();
        }
    }
    // Called for every button and after the drag is settled, so the handler sees the final dates
    // and year.
    if (OnMouseUp)
        OnMouseUp(Event->button(), Event->modifiers(), at.x(), at.y());
}

void TYearPlanner::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // The base class is not called: its version passes the event to mousePressEvent, which would
    // change the selection and start a drag again.
    if (Event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

void TYearPlanner::keyPressEvent(QKeyEvent* Event)
{
    // Keys are taken as text only when they could become an item; otherwise they go to the base
    // class, so that a parent may use them.
    const bool typing = !FReadOnly && FSource && FSpanFirst >= 0 && FSelected.empty();
    if (!typing) {
        QWidget::keyPressEvent(Event);
        return;
    }
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with nothing typed is still consumed here and creates nothing.
        if (!FTyped.isEmpty())
            TypeNewItem(FTyped);
        return;
    case Qt::Key_Escape:
        FTyped.clear();
        update();
        return;
    case Qt::Key_Backspace:
        FTyped.chop(1);
        update();
        return;
    default:
        break;
    }
    const QString text = Event->text();
    // Control characters, such as those from Tab or Ctrl with a letter, are not printable and go
    // on to the base class.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        FTyped += text;
        update();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TYearPlanner::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Relayout();
}

// ---- Painting

void TYearPlanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(Colors.Outside));
    paintGrid(painter, FLayout, true);
    paintItems(painter, FLayout, true);
}

// Draws the planner at another size, such as a printed page. It uses a layout of its own, so
// FLayout and with it hit testing on the widget stay as they are. The arrows, the selection and
// text being typed are left out.
void TYearPlanner::RenderPage(QPainter& Painter, const QSize& Size) const
{
    TYearPlannerLayout layout;
    layout.Calculate(params(Size), spans());
    Painter.save();
    Painter.fillRect(QRect(QPoint(0, 0), Size), Qt::white);
    paintGrid(Painter, layout, false);
    paintItems(Painter, layout, false);
    Painter.restore();
}

namespace {

// Colour, shaded towards a darker tone over its lower half when Shaded (the
// upper half keeps the colour itself, so the fill still reads as it).
void fillShaded(QPainter& Painter, const QRect& Rect, const QColor& Colour, bool Shaded)
{
    if (!Shaded || Rect.height() < 4) {
        Painter.fillRect(Rect, Colour);
        return;
    }
    QLinearGradient gradient(Rect.topLeft(), Rect.bottomLeft());
    gradient.setColorAt(0, Colour);
    // Repeating the colour at 0.45 holds it unchanged up to there; in a bar 20 pixels high about
    // the top 9 stay plain.
    gradient.setColorAt(0.45, Colour);
    gradient.setColorAt(1, Colour.darker(118));
    Painter.fillRect(Rect, gradient);
}

}  // namespace

void TYearPlanner::paintGrid(QPainter& Painter, const TYearPlannerLayout& Layout, bool Interactive) const
{
    const QColor text = ToQColor(ThemePalette.WindowText);
    const QColor border = ToQColor(Colors.MonthBorder);
    const int gridRight = TYearPlannerLayout::kMonthNameWidth + TYearPlannerLayout::kColumns * Layout.ColumnWidth();

    // The year strip: the two arrows and the year.
    Painter.setPen(text);
    Painter.setFont(pixelFont(font(), 10, true));
    if (Interactive) {
        Painter.drawText(TYearPlannerLayout::PreviousYearRect(), Qt::AlignCenter, QStringLiteral("\u25C0"));
        Painter.drawText(TYearPlannerLayout::NextYearRect(), Qt::AlignCenter, QStringLiteral("\u25B6"));
    }
    Painter.drawText(QRect(TYearPlannerLayout::kMonthNameWidth + 4, 0, 80, TYearPlannerLayout::kYearStripHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::number(FYear));

    // The day headings: weekday letters over the columns.
    const QRect headings(TYearPlannerLayout::kMonthNameWidth, TYearPlannerLayout::kYearStripHeight,
                         gridRight - TYearPlannerLayout::kMonthNameWidth,
                         TYearPlannerLayout::kHeadingBottom - TYearPlannerLayout::kYearStripHeight);
    Painter.fillRect(headings, ToQColor(Colors.DayHeadings));
    Painter.setFont(pixelFont(font(), 7));
    const QLocale locale(QLocale::English);
    for (int c = 0; c < TYearPlannerLayout::kColumns; ++c) {
        const int weekday = Layout.ColumnWeekday(c);  // 1 Sunday
        // QLocale counts from 1 Monday to 7 Sunday while the layout has 1 for Sunday, so 1 becomes
        // 7, 2 becomes 1 and 7 becomes 6.
        const QString letter = locale.dayName(weekday == 1 ? 7 : weekday - 1, QLocale::NarrowFormat);
        Painter.drawText(QRect(Layout.ColumnX(c), headings.top() - 1, Layout.ColumnWidth(), headings.height() + 2),
                         Qt::AlignCenter, letter);
    }

    const QFont monthFont = pixelFont(font(), 10, true);
    // Day numbers as large as two digits fit in a column, none where even
    // the smallest would run into the next day.
    QFont dayFont = pixelFont(font(), 8);
    bool dayNumbers = false;
    // Tries 8, 7 and 6 pixels and stops at the first size where "30" is narrower than a column. If
    // none fits, dayNumbers stays false and the cells are drawn without numbers.
    for (int pixels = 8; pixels >= 6 && !dayNumbers; --pixels) {
        dayFont = pixelFont(font(), pixels);
        dayNumbers = QFontMetrics(dayFont).horizontalAdvance(QStringLiteral("30")) < Layout.ColumnWidth();
    }
    for (int r = 0; r < Layout.RowCount(); ++r) {
        const int month = Layout.RowMonth(r);
        const QRect name = Layout.MonthNameRect(r);
        fillShaded(Painter, name, ToQColor(Colors.MonthHeadings), MonthGradient);
        Painter.setPen(text);
        Painter.setFont(monthFont);
        Painter.drawText(name.adjusted(3, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         locale.monthName(month, QLocale::ShortFormat));
        const QColor monthFill = ToQColor(month % 2 == 0 ? Colors.EvenMonth : Colors.OddMonth);
        Painter.setFont(dayFont);
        for (int c = 0; c < TYearPlannerLayout::kColumns; ++c) {
            const QRect cell = Layout.CellRect(r, c);
            const TDateTime day = Layout.CellDay(r, c);
            if (day < 0) {
                Painter.fillRect(cell, ToQColor(Colors.Background));
                continue;
            }
            const int weekday = DayOfWeek(day);
            const bool weekend = weekday == 1 || weekday == 7;
            fillShaded(Painter, cell, weekend ? ToQColor(Colors.WeekEnd) : monthFill, DaysGradient);
            if (Interactive && day >= FSpanFirst && day <= FSpanLast && FSpanFirst >= 0) {
                QColor highlight = ToQColor(ThemePalette.Highlight);
                // Partly transparent, so the month or weekend colour still shows through the
                // selected days.
                highlight.setAlpha(110);
                Painter.fillRect(cell, highlight);
            }
            Painter.setPen(border.lighter(130));
            Painter.drawLine(cell.topRight(), cell.bottomRight());
            if (!dayNumbers || !ShowDayDates)
                continue;
            Painter.setPen(weekend ? ToQColor(Colors.WeekEndFont) : text);
            Painter.drawText(cell.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             QString::number(DecodeDate(day).day));
        }
        Painter.setPen(border);
        // Drawn after the cells so that their fills don't cover it. A one-pixel outline reaches
        // one pixel past the given width and height, hence the -1.
        Painter.drawRect(Layout.RowRect(r).adjusted(0, 0, -1, -1));
    }
}

void TYearPlanner::paintItems(QPainter& Painter, const TYearPlannerLayout& Layout, bool Interactive) const
{
    if (!FSource)
        return;
    Painter.setFont(pixelFont(font(), 9));
    const QColor highlight = ToQColor(ThemePalette.Highlight);
    for (const TYearPlannerBar& bar : Layout.Bars()) {
        if (bar.Item >= FSource->Count())
            continue;
        const TYearPlannerItem* item = FSource->Item(bar.Item);
        QColor back, fore;
        ItemColors(*item, back, fore);
        // Leaves a pixel free on each side, so bars that meet end to end stay apart.
        const QRect r = bar.Rect.adjusted(1, 0, -1, 0);
        // The shadow goes first, as the bar must cover all of it but the offset edge.
        if (EventShadows)
            Painter.fillRect(r.translated(2, 2).adjusted(0, 0, 0, -1), QColor(0, 0, 0, 70));
        fillShaded(Painter, r, back, ItemGradient);
        // A selected item gets a second frame inside the first, on the widget only.
        const bool selected =
            Interactive && std::find(FSelected.begin(), FSelected.end(), item) != FSelected.end();
        Painter.setPen(selected ? highlight : back.darker(140));
        Painter.drawRect(r.adjusted(0, 0, -1, -1));
        if (selected)
            Painter.drawRect(r.adjusted(1, 1, -2, -2));
        Painter.setPen(fore);
        const QRect textRect = r.adjusted(3, 0, -2, 0);
        Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         Painter.fontMetrics().elidedText(item->Caption, Qt::ElideRight, textRect.width()));
    }
    // The text being typed on the selected span, with a caret.
    if (Interactive && !FTyped.isEmpty() && FSpanFirst >= 0) {
        int row = 0, column = 0;
        // The selected days can lie outside the months on display, as SetMonths keeps the span;
        // then no box is drawn.
        if (Layout.CellOfDay(FSpanFirst, row, column)) {
            const QRect cell = Layout.CellRect(row, column);
            const int width = int(FSpanLast - FSpanFirst + 1) * Layout.ColumnWidth();
            // The box is at least 60 pixels wide, so that text typed on a single narrow day has
            // room.
            const QRect box(cell.left(), cell.top() + TYearPlannerLayout::kDayNumberHeight, std::max(width, 60),
                            TYearPlannerLayout::kLaneHeight);
            Painter.fillRect(box, Qt::white);
            Painter.setPen(highlight);
            Painter.drawRect(box.adjusted(0, 0, -1, -1));
            Painter.setPen(Qt::black);
            Painter.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, FTyped + QLatin1Char('|'));
        }
    }
}
