// The scheduler control (see scheduler_control.h).
#include "platform/scheduler/scheduler_control.h"

#include "foundation/controls/palette.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

void call(const std::function<void()>& Callback)
{
    if (Callback)
        Callback();
}

TSchedulerEventEditor& registeredEditor()
{
    static TSchedulerEventEditor editor;
    return editor;
}

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString dayCaption(TDateTime Day)
{
    const DateParts parts = DecodeDate(Day);
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kDayNames[DayOfWeek(Day) - 1]))
        .arg(parts.day)
        .arg(QLatin1String(kMonthNames[parts.month - 1]));
}

QString timeText(TDateTime Value)
{
    const TimeParts parts = DecodeTime(Value);
    return QStringLiteral("%1:%2").arg(parts.hour, 2, 10, QLatin1Char('0')).arg(parts.minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

void RegisterSchedulerEventEditor(TSchedulerEventEditor Editor)
{
    registeredEditor() = std::move(Editor);
}

bool SchedulerEventEditorRegistered()
{
    return static_cast<bool>(registeredEditor());
}

TSchedulerControl::TSchedulerControl(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(false);
    FFirstDay = Today();
    FMonth = FFirstDay;
    FSelStart = FFirstDay + 8.0 / 24;
    FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
    FSelAnchor = FSelStart;
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

TSchedulerControl::~TSchedulerControl()
{
    listen(false);
}

void TSchedulerControl::listen(bool On)
{
    if (!FStorage)
        return;
    if (!On) {
        FStorage->Changed.Remove(FChangedId);
        FStorage->EventRemoving.Remove(FRemovingId);
        FStorage->Destroying.Remove(FDestroyingId);
        return;
    }
    FChangedId = FStorage->Changed.Add([this] { storageChanged(); });
    FRemovingId = FStorage->EventRemoving.Add([this](TSchedulerEvent* Event) { eventRemoving(Event); });
    FDestroyingId = FStorage->Destroying.Add([this] {
        FStorage = nullptr;
        FSelectedEvents.clear();
    });
}

void TSchedulerControl::SetStorage(TSchedulerStorage* Storage)
{
    listen(false);
    FStorage = Storage;
    FSelectedEvents.clear();
    listen(true);
    Relayout();
}

void TSchedulerControl::storageChanged()
{
    Relayout();
}

void TSchedulerControl::eventRemoving(TSchedulerEvent* Event)
{
    const auto found = std::find(FSelectedEvents.begin(), FSelectedEvents.end(), Event);
    if (found == FSelectedEvents.end())
        return;
    FSelectedEvents.erase(found);
    call(OnEventSelectionChanged);
}

// ---- The view.

void TSchedulerControl::ShowDays(TDateTime First, int Count)
{
    FMode = TSchedulerViewMode::Day;
    FFirstDay = std::floor(First);
    FDayCount = std::max(1, Count);
    const TDateTime timeOfDay = FSelStart - std::floor(FSelStart);
    if (FSelAllDay || FSelStart < FFirstDay || FSelStart >= FFirstDay + FDayCount) {
        FSelStart = FFirstDay + (FSelAllDay ? 8.0 / 24 : timeOfDay);
        FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
        FSelAllDay = false;
        FSelAnchor = FSelStart;
    }
    Relayout();
    call(OnViewChanged);
    call(OnSelectionChanged);
}

void TSchedulerControl::GoToDate(TDateTime Date)
{
    if (MonthViewActive()) {
        GoToDate(Date, TGoToDateMode::Month);
        return;
    }
    if (FDayCount == 5 && DayOfWeek(FFirstDay) == 2) {
        GoToDate(Date, TGoToDateMode::WorkWeek);
        return;
    }
    const TDateTime day = std::floor(Date);
    FSelStart = day + (FSelStart - std::floor(FSelStart));
    FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
    FSelAnchor = FSelStart;
    ShowDays(day, FDayCount);
}

void TSchedulerControl::GoToDate(TDateTime Date, TGoToDateMode Mode)
{
    const TDateTime day = std::floor(Date);
    switch (Mode) {
    case TGoToDateMode::OneDay:
        FSelStart = day + 8.0 / 24;
        FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
        FSelAllDay = false;
        ShowDays(day, 1);
        break;
    case TGoToDateMode::WorkWeek: {
        const TDateTime weekStart = StartOfWeekHolding(day, FStartOfWeek);
        const TDateTime monday = weekStart + (2 - DayOfWeek(weekStart) + 7) % 7;
        FSelStart = std::clamp(day, monday, monday + 4) + 8.0 / 24;
        FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
        FSelAllDay = false;
        ShowDays(monday, 5);
        break;
    }
    case TGoToDateMode::Month:
        FMode = TSchedulerViewMode::Month;
        FMonth = day;
        FSelStart = day;
        FSelFinish = day + 1;
        FSelAllDay = true;
        FSelAnchor = day;
        Relayout();
        call(OnViewChanged);
        call(OnSelectionChanged);
        break;
    }
}

std::vector<TDateTime> TSchedulerControl::SelectedDays() const
{
    std::vector<TDateTime> days;
    if (DayViewActive()) {
        for (int i = 0; i < FDayCount; ++i)
            days.push_back(FFirstDay + i);
        return days;
    }
    const DateParts month = DecodeDate(FMonth);
    const TDateTime first = EncodeDate(month.year, month.month, 1);
    for (int i = 0; i < DaysInMonth(month.year, month.month); ++i)
        days.push_back(first + i);
    return days;
}

TDateTime TSchedulerControl::FirstSelectedDay() const
{
    return SelectedDays().front();
}

// ---- Settings.

void TSchedulerControl::SetTimeScale(int Minutes)
{
    if (!IsTimeScaleStep(Minutes))
        return;
    FTimeScale = Minutes;
    Relayout();
}

void TSchedulerControl::SetStartOfWeek(int Value)
{
    FStartOfWeek = Value >= 1 && Value <= 7 ? Value : 2;
    Relayout();
}

void TSchedulerControl::SetFirstWeekOfYear(int Value)
{
    FFirstWeekOfYear = Value;
    Relayout();
}

void TSchedulerControl::SetShowWeekNumbers(bool Value)
{
    FShowWeekNumbers = Value;
    Relayout();
}

void TSchedulerControl::SetWorkTime(int WorkDays, TDateTime Start, TDateTime Finish)
{
    FWorkDays = WorkDays;
    FWorkStart = Start;
    FWorkFinish = Finish;
    Relayout();
}

bool TSchedulerControl::isWorkDay(TDateTime Day) const
{
    return (FWorkDays & (1 << (DayOfWeek(Day) - 1))) != 0;
}

// ---- Selection.

void TSchedulerControl::SetSelection(TDateTime Start, TDateTime Finish, bool AllDay)
{
    FSelStart = Start;
    FSelFinish = std::max(Start, Finish);
    FSelAllDay = AllDay;
    FSelAnchor = Start;
    viewport()->update();
    call(OnSelectionChanged);
}

void TSchedulerControl::SetSelectedResourceID(const QString& ResourceID)
{
    FSelResource = ResourceID;
    call(OnSelectionChanged);
}

std::vector<TSchedulerEvent*> TSchedulerControl::SelectedEvents() const
{
    return FSelectedEvents;
}

void TSchedulerControl::SelectEvent(TSchedulerEvent* Event, bool Add)
{
    if (!Add)
        FSelectedEvents.clear();
    if (Event && std::find(FSelectedEvents.begin(), FSelectedEvents.end(), Event) == FSelectedEvents.end())
        FSelectedEvents.push_back(Event);
    viewport()->update();
    call(OnEventSelectionChanged);
}

void TSchedulerControl::ClearEventSelection()
{
    if (FSelectedEvents.empty())
        return;
    FSelectedEvents.clear();
    viewport()->update();
    call(OnEventSelectionChanged);
}

void TSchedulerControl::MakeEventVisible(TSchedulerEvent* Event)
{
    if (!Event)
        return;
    const TDateTime day = std::floor(Event->Start());
    const auto days = SelectedDays();
    const bool shown = MonthViewActive() ? std::abs(day - MonthLayout().FirstDate() - 21) <= 21
                                         : day >= days.front() && day <= days.back();
    if (!shown)
        GoToDate(day);
    if (DayViewActive()) {
        const int y = FDay.TimeToY(Event->Start() - day);
        const QScrollBar* bar = verticalScrollBar();
        if (y < bar->value() + FDay.TimeTop() || y > bar->value() + viewport()->height() - FDay.Params().LineHeight)
            verticalScrollBar()->setValue(std::max(0, y - FDay.TimeTop() - FDay.Params().LineHeight));
    }
}

// ---- Layout.

std::vector<const TSchedulerEvent*> TSchedulerControl::eventsShown() const
{
    std::vector<const TSchedulerEvent*> events;
    if (!FStorage)
        return events;
    TDateTime from = FFirstDay, to = FFirstDay + FDayCount;
    if (MonthViewActive()) {
        const DateParts month = DecodeDate(FMonth);
        from = StartOfWeekHolding(EncodeDate(month.year, month.month, 1), FStartOfWeek);
        to = from + TMonthViewLayout::kCells;
    }
    for (TSchedulerEvent* event : FStorage->EventsBetween(from, to))
        events.push_back(event);
    return events;
}

void TSchedulerControl::Relayout()
{
    if (DayViewActive()) {
        TDayViewParams params;
        params.FirstDay = FFirstDay;
        params.DayCount = FDayCount;
        params.TimeScale = FTimeScale;
        params.Width = viewport()->width();
        params.WorkStart = FWorkStart;
        params.WorkFinish = FWorkFinish;
        FDay.Calculate(params, eventsShown());
    } else {
        TMonthViewParams params;
        params.Month = FMonth;
        params.StartOfWeek = FStartOfWeek;
        params.FirstWeekOfYear = FFirstWeekOfYear;
        params.ShowWeekNumbers = FShowWeekNumbers;
        params.Width = viewport()->width();
        params.Height = viewport()->height();
        FMonthLayout.Calculate(params, eventsShown());
    }
    updateScrollBar();
    viewport()->update();
}

void TSchedulerControl::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    if (MonthViewActive()) {
        bar->setRange(0, 0);
        return;
    }
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(FDay.Params().LineHeight);
    bar->setRange(0, std::max(0, FDay.ContentHeight() - viewport()->height()));
}

const std::vector<TLaidOutEvent>& TSchedulerControl::LaidOutEvents() const
{
    return DayViewActive() ? FDay.Events() : FMonthLayout.Events();
}

QPoint TSchedulerControl::contentPoint(const QPoint& ViewportPoint) const
{
    if (MonthViewActive())
        return ViewportPoint;
    // The header and the all-day band stay put; the time lines scroll.
    if (ViewportPoint.y() < FDay.TimeTop())
        return ViewportPoint;
    return ViewportPoint + QPoint(0, verticalScrollBar()->value());
}

THitInfo TSchedulerControl::HitTest(const QPoint& ViewportPoint) const
{
    THitInfo hit = DayViewActive() ? FDay.HitTest(contentPoint(ViewportPoint)) : FMonthLayout.HitTest(ViewportPoint);
    if (hit.Part != THitPart::None && !hit.OnEvent())
        hit.ResourceID = FSelResource;
    return hit;
}

void TSchedulerControl::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    Relayout();
}

// ---- Commands.

void TSchedulerControl::FillNewEvent(TSchedulerEvent& Event, bool AllDay) const
{
    TSchedulerEventData& data = Event.NewData();
    TDateTime start = FSelStart;
    TDateTime finish = FSelFinish;
    if (AllDay) {
        start = std::floor(FSelStart);
        finish = std::max(start + 1, std::ceil(FSelFinish - 1e-9));
    } else if (FSelAllDay) {
        start = std::floor(FSelStart) + 8.0 / 24;
        finish = start + 30 / kMinutesPerDay;
    }
    data.Start = start;
    data.Finish = finish;
    data.SetAllDay(AllDay);
    data.SetEnabled(true);
    data.ResourceID = FSelResource;
    data.State = AllDay ? tlsFree : tlsBusy;
    data.SetReminder(true);
    data.SetReminderMinutesBeforeStart(15);
}

bool TSchedulerControl::CreateEventViaDialog(bool AllDay) { return CreateEventViaDialog(AllDay, QString(), nullptr); }

bool TSchedulerControl::CreateEventViaDialog(bool AllDay, const QString& Message, int* PostedItemId)
{
    if (PostedItemId)
        *PostedItemId = 0;
    if (!FStorage || !registeredEditor())
        return false;
    TSchedulerEditRequest request;
    request.Control = this;
    request.Storage = FStorage;
    request.NewEvent = FStorage->CreateEvent();
    FillNewEvent(*request.NewEvent, AllDay);
    if (!Message.isEmpty())
        request.NewEvent->NewData().Message = Message;
    if (OnBeforeEditing && !OnBeforeEditing(*request.NewEvent, false))
        return false;
    request.AllowDelete = false;
    const TSchedulerEditResult result = registeredEditor()(request);
    // A store whose write failed may have reloaded: only an event it still
    // holds counts, read before anything else can change it.
    if (request.Posted && !FStorage->Holds(request.Posted))
        request.Posted = nullptr;
    if (PostedItemId && request.Posted && result == TSchedulerEditResult::Saved)
        *PostedItemId = std::max(0, request.Posted->ItemId());
    if (request.Posted)
        SelectEvent(request.Posted);
    if (OnAfterEditing)
        OnAfterEditing(request.Posted);
    return result == TSchedulerEditResult::Saved && request.Posted;
}

bool TSchedulerControl::EditEventViaDialog(TSchedulerEvent* Event)
{
    if (!FStorage || !registeredEditor() || !FStorage->Holds(Event))
        return false;
    if (OnBeforeEditing && !OnBeforeEditing(*Event, false))
        return false;
    TSchedulerEditRequest request;
    request.Control = this;
    request.Storage = FStorage;
    request.Event = Event;
    request.AllowDelete = !OnCanDelete || OnCanDelete(*Event);
    const TSchedulerEditResult result = registeredEditor()(request);
    // The editor may have gone over to the event's series.
    if (result == TSchedulerEditResult::Deleted && FStorage->Holds(request.Event))
        FStorage->DeleteEvent(request.Event);
    if (OnAfterEditing)
        OnAfterEditing(FStorage->Holds(Event) ? Event : nullptr);
    return result != TSchedulerEditResult::Cancelled;
}

bool TSchedulerControl::DeleteSelectedEvent()
{
    if (!FStorage || FSelectedEvents.empty())
        return false;
    TSchedulerEvent* event = FSelectedEvents.front();
    if (!FStorage->Holds(event))
        return false;
    if (OnBeforeDeleting && !OnBeforeDeleting(*event))
        return false;
    return FStorage->DeleteEvent(event);
}

// ---- Mouse and keys.

void TSchedulerControl::selectCell(const THitInfo& Hit, bool Extend)
{
    const bool allDay = MonthViewActive() || Hit.Part == THitPart::AllDayCell;
    const TDateTime cellStart = Hit.Time;
    const TDateTime cellFinish = allDay ? Hit.Day + 1 : Hit.Time + FTimeScale / kMinutesPerDay;
    if (Extend && allDay == FSelAllDay) {
        const TDateTime anchorFinish = allDay ? std::floor(FSelAnchor) + 1 : FSelAnchor + FTimeScale / kMinutesPerDay;
        FSelStart = std::min(FSelAnchor, cellStart);
        FSelFinish = std::max(anchorFinish, cellFinish);
    } else {
        FSelStart = cellStart;
        FSelFinish = cellFinish;
        FSelAnchor = cellStart;
        FSelAllDay = allDay;
    }
    viewport()->update();
    call(OnSelectionChanged);
}

void TSchedulerControl::mousePressEvent(QMouseEvent* Event)
{
    setFocus();
    const THitInfo hit = HitTest(Event->position().toPoint());
    if (hit.OnEvent()) {
        SelectEvent(const_cast<TSchedulerEvent*>(hit.Event), Event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    if (hit.Part == THitPart::Cell || hit.Part == THitPart::AllDayCell) {
        ClearEventSelection();
        selectCell(hit, Event->modifiers().testFlag(Qt::ShiftModifier));
    }
}

void TSchedulerControl::mouseMoveEvent(QMouseEvent* Event)
{
    if (!(Event->buttons() & Qt::LeftButton) || !FSelectedEvents.empty())
        return;
    const THitInfo hit = HitTest(Event->position().toPoint());
    if (hit.Part == THitPart::Cell || hit.Part == THitPart::AllDayCell)
        selectCell(hit, true);
}

void TSchedulerControl::mouseDoubleClickEvent(QMouseEvent* Event)
{
    const THitInfo hit = HitTest(Event->position().toPoint());
    if (hit.OnEvent()) {
        EditEventViaDialog(const_cast<TSchedulerEvent*>(hit.Event));
        return;
    }
    if (hit.Part == THitPart::Cell || hit.Part == THitPart::AllDayCell)
        CreateEventViaDialog(FSelAllDay && DayViewActive());
}

void TSchedulerControl::moveSelection(int Key)
{
    const TDateTime step = FSelAllDay ? 1.0 : FTimeScale / kMinutesPerDay;
    TDateTime start = FSelStart;
    switch (Key) {
    case Qt::Key_Up:
        start -= MonthViewActive() ? 7 : step;
        break;
    case Qt::Key_Down:
        start += MonthViewActive() ? 7 : step;
        break;
    case Qt::Key_Left:
        start -= 1;
        break;
    case Qt::Key_Right:
        start += 1;
        break;
    default:
        return;
    }
    const TDateTime length = FSelAllDay ? 1.0 : step;
    ClearEventSelection();
    SetSelection(start, start + length, FSelAllDay);
    const auto days = SelectedDays();
    if (DayViewActive() && (std::floor(start) < days.front() || std::floor(start) > days.back()))
        ShowDays(FFirstDay + (std::floor(start) < days.front() ? -1 : 1), FDayCount);
}

void TSchedulerControl::keyPressEvent(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        moveSelection(Event->key());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!FSelectedEvents.empty())
            EditEventViaDialog(FSelectedEvents.front());
        return;
    case Qt::Key_Delete:
        DeleteSelectedEvent();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
    }
}

// ---- Painting.

QColor TSchedulerControl::eventColor(const TSchedulerEvent& Event) const
{
    const int label = Event.Data().LabelColor;
    if (label == 0 || label == kSchedulerDefaultColor)
        return palette().color(QPalette::Base);
    return ToQColor(static_cast<TColor>(label));
}

void TSchedulerControl::paintEventBox(QPainter& Painter, const TLaidOutEvent& Piece, const QRect& Rect)
{
    const bool selected = std::find(FSelectedEvents.begin(), FSelectedEvents.end(), Piece.Event) != FSelectedEvents.end();
    Painter.fillRect(Rect, eventColor(*Piece.Event));
    Painter.setPen(QPen(selected ? palette().color(QPalette::Highlight) : QColor(0x62, 0x62, 0x62), selected ? 2 : 1));
    Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    Painter.setPen(palette().color(QPalette::Text));
    QString text = Piece.Event->Caption();
    if (!Piece.InAllDayBand && !Piece.Event->Data().AllDay())
        text = timeText(Piece.Event->Start()) + QLatin1Char(' ') + text;
    if (!Piece.Event->Data().Location.isEmpty())
        text += QStringLiteral(" (%1)").arg(Piece.Event->Data().Location);
    Painter.drawText(Rect.adjusted(3, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void TSchedulerControl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (DayViewActive())
        paintDay(painter);
    else
        paintMonth(painter);
}

void TSchedulerControl::paintDay(QPainter& Painter)
{
    const TDayViewParams& params = FDay.Params();
    const QColor grid = palette().color(QPalette::Mid);
    const QColor face = palette().color(QPalette::Button);
    const QColor work = palette().color(QPalette::Base);
    const QColor free = face.lighter(108);
    const QColor selection = palette().color(QPalette::Highlight);
    const int scroll = verticalScrollBar()->value();
    const int top = FDay.TimeTop();

    // The time lines, scrolled, below the fixed header and band.
    Painter.save();
    Painter.setClipRect(QRect(0, top, viewport()->width(), viewport()->height() - top));
    Painter.translate(0, -scroll);
    for (int day = 0; day < params.DayCount; ++day) {
        const bool workDay = isWorkDay(FDay.Day(day));
        for (int line = 0; line < FDay.LineCount(); ++line) {
            const QRect cell = FDay.CellRect(day, line);
            Painter.fillRect(cell, workDay && FDay.IsWorkLine(line) ? work : free);
            const TDateTime cellStart = FDay.Day(day) + line * params.TimeScale / kMinutesPerDay;
            if (!FSelAllDay && cellStart >= FSelStart - 1e-9 && cellStart < FSelFinish - 1e-9)
                Painter.fillRect(cell, selection.lighter(160));
            Painter.setPen(grid);
            Painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            Painter.drawLine(cell.topLeft(), cell.bottomLeft());
        }
    }
    Painter.fillRect(QRect(0, top, params.RulerWidth, FDay.ContentHeight() - top), face);
    Painter.setPen(palette().color(QPalette::ButtonText));
    for (int line = 0; line < FDay.LineCount(); ++line) {
        const int minutes = line * params.TimeScale;
        if (minutes % 60 != 0 && params.TimeScale < 30)
            continue;
        const QRect label(0, top + line * params.LineHeight, params.RulerWidth - 4, params.LineHeight);
        Painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, timeText(minutes / kMinutesPerDay));
    }
    for (const TLaidOutEvent& piece : FDay.Events())
        if (!piece.InAllDayBand)
            paintEventBox(Painter, piece, piece.Rect);
    Painter.restore();

    // The header and the all-day band.
    Painter.fillRect(QRect(0, 0, viewport()->width(), top), face);
    for (int day = 0; day < params.DayCount; ++day) {
        const QRect header = FDay.HeaderRect(day);
        Painter.setPen(palette().color(QPalette::ButtonText));
        Painter.drawText(header, Qt::AlignCenter, dayCaption(FDay.Day(day)));
        Painter.setPen(grid);
        Painter.drawRect(header.adjusted(0, 0, -1, -1));
        const QRect band = FDay.AllDayCellRect(day);
        const bool bandSelected = FSelAllDay && FDay.Day(day) >= std::floor(FSelStart) && FDay.Day(day) < FSelFinish - 1e-9;
        Painter.fillRect(band, bandSelected ? selection.lighter(160) : work);
        Painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    for (const TLaidOutEvent& piece : FDay.Events())
        if (piece.InAllDayBand)
            paintEventBox(Painter, piece, piece.Rect);
}

void TSchedulerControl::paintMonth(QPainter& Painter)
{
    const TMonthViewParams& params = FMonthLayout.Params();
    const QColor grid = palette().color(QPalette::Mid);
    const QColor face = palette().color(QPalette::Button);
    const QColor selection = palette().color(QPalette::Highlight);
    const DateParts shown = DecodeDate(FMonth);
    Painter.fillRect(QRect(0, 0, viewport()->width(), params.HeaderHeight), face);
    for (int column = 0; column < 7; ++column) {
        const QRect cell = FMonthLayout.CellRect(column);
        Painter.setPen(palette().color(QPalette::ButtonText));
        Painter.drawText(QRect(cell.left(), 0, cell.width(), params.HeaderHeight), Qt::AlignCenter,
                         QLatin1String(kDayNames[DayOfWeek(FMonthLayout.Day(column)) - 1]));
    }
    for (int index = 0; index < TMonthViewLayout::kCells; ++index) {
        const QRect cell = FMonthLayout.CellRect(index);
        const TDateTime day = FMonthLayout.Day(index);
        const DateParts parts = DecodeDate(day);
        QColor back = parts.month == shown.month ? palette().color(QPalette::Base) : face.lighter(108);
        if (FSelAllDay && day >= std::floor(FSelStart) && day < FSelFinish - 1e-9)
            back = selection.lighter(160);
        Painter.fillRect(cell, back);
        Painter.setPen(grid);
        Painter.drawRect(cell.adjusted(0, 0, -1, -1));
        Painter.setPen(palette().color(QPalette::Text));
        const QString caption = parts.day == 1 ? QStringLiteral("%1 %2").arg(QLatin1String(kMonthNames[parts.month - 1])).arg(parts.day)
                                               : QString::number(parts.day);
        Painter.drawText(QRect(cell.left() + 2, cell.top(), cell.width() - 4, params.LineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, caption);
        if (FMonthLayout.HasMore(index)) {
            const QRect more = FMonthLayout.MoreRect(index);
            const QPoint points[3] = {more.topLeft(), more.topRight(), QPoint(more.center().x(), more.bottom())};
            Painter.setBrush(palette().color(QPalette::Text));
            Painter.drawPolygon(points, 3);
            Painter.setBrush(Qt::NoBrush);
        }
    }
    if (params.ShowWeekNumbers)
        for (int row = 0; row < TMonthViewLayout::kRows; ++row) {
            const QRect rect = FMonthLayout.WeekNumberRect(row);
            Painter.fillRect(rect, face);
            Painter.setPen(palette().color(QPalette::ButtonText));
            Painter.drawText(rect, Qt::AlignCenter, QString::number(FMonthLayout.WeekNumber(row)));
        }
    for (const TLaidOutEvent& piece : FMonthLayout.Events())
        paintEventBox(Painter, piece, piece.Rect);
}
