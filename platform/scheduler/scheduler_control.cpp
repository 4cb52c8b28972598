// The scheduler control (see scheduler_control.h).
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/week_days.h"

#include "foundation/controls/palette.h"
#include "platform/scheduler/scheduler_storage.h"
#include "platform/scheduler/time_zones.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Whether the span From .. To lies within the days dates are made for
// (years 1 to 9999): views of days beyond cannot be drawn or left again.
bool withinCalendarDays(TDateTime From, TDateTime To)
{
    // To is an exclusive finish, so the midnight after the last day is still accepted: an all-day
    // event on 31 December 9999 ends exactly there.
    return From >= EncodeDate(1, 1, 1) && To <= EncodeDate(9999, 12, 31) + 1;
}

// The owner's callbacks are optional, and calling an empty std::function throws
// std::bad_function_call. Notifications without arguments therefore go through this check;
// callbacks that take arguments are tested where they are called.
void call(const std::function<void()>& Callback)
{
    if (Callback)
        Callback();
}

// One editor serves all controls. As a function-local static it is constructed on first use, so it
// can be registered from a static initialiser of another file, whatever order those run in. It
// stays empty until RegisterSchedulerEventEditor fills it.
TSchedulerEventEditor& registeredEditor()
{
    static TSchedulerEventEditor editor;
    return editor;
}

// Indexed by WeekDayIndexOf, so the order must stay in step with that function: Sunday is 0.
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// DateParts counts months from 1, so callers index this table with month - 1.
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Gives captions such as "Wed 5 Mar", with the day not padded.
QString dayCaption(TDateTime Day)
{
    const DateParts parts = DecodeAnyDate(Day);
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kDayNames[WeekDayIndexOf(Day)]))
        .arg(parts.day)
        .arg(QLatin1String(kMonthNames[parts.month - 1]));
}

// Hours and minutes are padded to two digits, so the result has five characters: 9:05 becomes
// "09:05". paintEventBox counts on that length when it cuts a leading time off again with mid(5).
QString timeText(TDateTime Value)
{
    const TimeParts parts = DecodeTime(Value);
    return QStringLiteral("%1:%2").arg(parts.hour, 2, 10, QLatin1Char('0')).arg(parts.minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

// A second registration replaces the first. Registering an empty function switches the dialogs
// off: CreateEventViaDialog and EditEventViaDialog then return false.
void RegisterSchedulerEventEditor(TSchedulerEventEditor Editor)
{
    registeredEditor() = std::move(Editor);
}

bool SchedulerEventEditorRegistered()
{
    return static_cast<bool>(registeredEditor());
}

// The control starts in a valid state without a store: one shown day, and a selected cell at eight
// o'clock today. Relayout copes with a null FStorage by laying out no events.
TSchedulerControl::TSchedulerControl(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The owner's hints follow the mouse without a button held.
    viewport()->setMouseTracking(true);
    FFirstDay = Today();
    FDays = {FFirstDay};
    FOtherDate = FFirstDay;
    FMonth = FFirstDay;
    // A TDateTime counts days, with the time of day as the fraction, so 8.0 / 24 is eight o'clock.
    // Lengths in minutes are divided by kMinutesPerDay, which has to be a floating-point constant,
    // or FTimeScale / kMinutesPerDay would truncate to 0.
    FSelStart = FFirstDay + 8.0 / 24;
    FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
    FSelAnchor = FSelStart;
    // Scrolling only repaints. The layouts are kept in unscrolled coordinates, and the scroll
    // values are applied when painting and in contentPoint, so no Relayout is needed.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    makeNavigatorBar();
}

// The store may outlive the control, and its signals hold lambdas that capture this, so they must
// be removed here. If the store went first, FStorage is already null and listen does nothing.
TSchedulerControl::~TSchedulerControl()
{
    listen(false);
}

// The three ids belong to the store FStorage points to at the moment. Switch off before FStorage
// is replaced, and don't switch on twice in a row, or the first ids are overwritten and those
// subscriptions can no longer be removed.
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
    // Once FStorage is null, listen(false) has nothing to remove and the commands that test
    // FStorage refuse. The selection goes too, because its pointers are to the store's events.
    FDestroyingId = FStorage->Destroying.Add([this] {
        FStorage = nullptr;
        FSelectedEvents.clear();
    });
}

// The order matters: unsubscribe while the ids still match the old store, swap the pointer, drop
// the selection, whose events belong to the old store, then subscribe and lay out. A null Storage
// is allowed and leaves an empty view. OnEventSelectionChanged is not called for the cleared
// selection.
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
    // The layouts' pieces point to the store's events, so a change in the store means calculating
    // them anew and not just repainting.
    Relayout();
}

// Drops the control's own pointers to an event on its way out. Event is only compared here, not
// read. The owner is told only if the event was selected.
void TSchedulerControl::eventRemoving(TSchedulerEvent* Event)
{
    // A drag of an event that leaves the store ends with it.
    if (FDrag.Event == Event)
        FDrag = {};
    const auto found = std::find(FSelectedEvents.begin(), FSelectedEvents.end(), Event);
    if (found == FSelectedEvents.end())
        return;
    FSelectedEvents.erase(found);
    call(OnEventSelectionChanged);
}

// ---- The view.

void TSchedulerControl::ShowDays(TDateTime First, int Count)
{
    // The time of day in First is dropped, and a Count of zero or less still shows one day: 10.75
    // with a Count of 3 gives the days 10, 11 and 12.
    std::vector<TDateTime> days;
    for (int i = 0; i < std::max(1, Count); ++i)
        days.push_back(std::floor(First) + i);
    ShowDays(days);
}

// The other day-view functions end up here. It leaves FDays sorted, without duplicates and never
// empty, with FFirstDay and FDayCount derived from it; eventsShown and FirstSelectedDay use
// front() and back() without checking. The days need not be consecutive.
void TSchedulerControl::ShowDays(const std::vector<TDateTime>& Days)
{
    FDays.clear();
    for (TDateTime day : Days)
        FDays.push_back(std::floor(day));
    // std::unique only removes equal neighbours, so the sort has to come first: 12, 10.5, 10, 12
    // is floored and sorted to 10, 10, 12, 12 and ends as 10, 12.
    std::sort(FDays.begin(), FDays.end());
    FDays.erase(std::unique(FDays.begin(), FDays.end()), FDays.end());
    // An empty list falls back to the day of the selection.
    if (FDays.empty())
        FDays.push_back(std::floor(FSelStart));
    FMode = TSchedulerViewMode::Day;
    FFirstDay = FDays.front();
    FDayCount = static_cast<int>(FDays.size());
    // Read before FSelStart is overwritten. A timed selection outside the shown days moves to the
    // first of them at the same time: 14:00 on the 3rd becomes 14:00 on the 10th when only the
    // 10th is shown. An all-day selection has no time worth keeping and becomes the cell at 8:00.
    const TDateTime timeOfDay = FSelStart - std::floor(FSelStart);
    if (FSelAllDay || std::find(FDays.begin(), FDays.end(), std::floor(FSelStart)) == FDays.end()) {
        FSelStart = FFirstDay + (FSelAllDay ? 8.0 / 24 : timeOfDay);
        FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
        FSelAllDay = false;
        FSelAnchor = FSelStart;
    }
    // The layout is finished before the owner is called, so a callback that reads the view or its
    // laid-out events gets the new state.
    Relayout();
    call(OnViewChanged);
    call(OnSelectionChanged);
}

// The common part of the week, time grid and year views, which share FOtherDate. Callers set
// FOtherDate first, because the selection is taken from it: that one whole day, whatever was
// selected before.
void TSchedulerControl::setMode(TSchedulerViewMode Mode)
{
    FMode = Mode;
    FSelStart = std::floor(FOtherDate);
    FSelFinish = FSelStart + 1;
    FSelAllDay = true;
    FSelAnchor = FSelStart;
    // A horizontal offset left over from an earlier time grid would otherwise carry over to the
    // new date.
    horizontalScrollBar()->setValue(0);
    Relayout();
    call(OnViewChanged);
    call(OnSelectionChanged);
}

void TSchedulerControl::ShowWeek(TDateTime Date)
{
    FOtherDate = std::floor(Date);
    setMode(TSchedulerViewMode::Week);
}

void TSchedulerControl::ShowTimeGrid(TDateTime Date)
{
    FOtherDate = std::floor(Date);
    setMode(TSchedulerViewMode::TimeGrid);
}

void TSchedulerControl::ShowYear(TDateTime Date)
{
    FOtherDate = std::floor(Date);
    setMode(TSchedulerViewMode::Year);
}

// Moves to another date while keeping the kind of view. In the day view the number of days is kept
// too, apart from the work week handled below.
void TSchedulerControl::GoToDate(TDateTime Date)
{
    switch (FMode) {
    case TSchedulerViewMode::Month:
        GoToDate(Date, TGoToDateMode::Month);
        return;
    case TSchedulerViewMode::Week:
        ShowWeek(Date);
        return;
    case TSchedulerViewMode::TimeGrid:
        ShowTimeGrid(Date);
        return;
    case TSchedulerViewMode::Year:
        ShowYear(Date);
        return;
    case TSchedulerViewMode::Day:
        break;
    }
    // WeekDayOf counts Sunday as 1, so 2 is Monday. Five days from a Monday are taken for a work
    // week, which moves to the Monday of the new date's week and not to five days from the date
    // itself.
    if (FDayCount == 5 && WeekDayOf(FFirstDay) == 2) {
        GoToDate(Date, TGoToDateMode::WorkWeek);
        return;
    }
    const TDateTime day = std::floor(Date);
    // The selection is moved before ShowDays is called. Its day is then among the shown ones, so
    // ShowDays leaves a timed selection where it is, with its time of day preserved.
    FSelStart = day + (FSelStart - std::floor(FSelStart));
    FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
    FSelAnchor = FSelStart;
    ShowDays(day, FDayCount);
}

// The modes that lead to the day view set the selection first and then call ShowDays, which keeps
// a timed selection lying on a shown day.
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
        // Finds the Monday in a week that may start on another day. From a Sunday (1) it is (2 - 1
        // + 7) % 7 = 1 day on, from a Monday 0, from a Saturday (7) 2. Adding 7 keeps the operand
        // from going negative, as % in C++ keeps the sign.
        const TDateTime monday = weekStart + (2 - WeekDayOf(weekStart) + 7) % 7;
        // A weekend date isn't shown, so the nearest shown day is selected. With weeks starting on
        // Monday, a Saturday is monday + 5 and becomes Friday; with weeks starting on Sunday, a
        // Sunday is monday - 1 and becomes Monday.
        FSelStart = std::clamp(day, monday, monday + 4) + 8.0 / 24;
        FSelFinish = FSelStart + FTimeScale / kMinutesPerDay;
        FSelAllDay = false;
        ShowDays(monday, 5);
        break;
    }
    case TGoToDateMode::Week:
        ShowWeek(day);
        break;
    case TGoToDateMode::Month:
        // The month view doesn't go through setMode, which takes its selection from FOtherDate.
        // FMonth may be any day of the month; its readers decode the year and month from it.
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

// The days the view stands for, which can differ from the cells on screen: the month view gives
// only its own month's 28 to 31 days, without the neighbours' days in the grid, and the time grid
// and year give just their date. The result is never empty.
std::vector<TDateTime> TSchedulerControl::SelectedDays() const
{
    std::vector<TDateTime> days;
    switch (FMode) {
    case TSchedulerViewMode::Day:
        return FDays;
    case TSchedulerViewMode::Week: {
        const TDateTime first = StartOfWeekHolding(FOtherDate, FStartOfWeek);
        for (int i = 0; i < 7; ++i)
            days.push_back(first + i);
        return days;
    }
    case TSchedulerViewMode::TimeGrid:
    case TSchedulerViewMode::Year:
        return {std::floor(FOtherDate)};
    case TSchedulerViewMode::Month:
        break;
    }
    const DateParts month = DecodeAnyDate(FMonth);
    const TDateTime first = EncodeDate(month.year, month.month, 1);
    for (int i = 0; i < DaysInMonth(month.year, month.month); ++i)
        days.push_back(first + i);
    return days;
}

TDateTime TSchedulerControl::FirstSelectedDay() const
{
    // Using front() without a check relies on SelectedDays giving at least one day in each mode.
    return SelectedDays().front();
}

// ---- Settings.

void TSchedulerControl::SetTimeScale(int Minutes)
{
    // A value that is not a valid step is ignored and the old scale stays. The ruler code divides
    // by the scale, so a zero must not get through. The current selection keeps its length.
    if (!IsTimeScaleStep(Minutes))
        return;
    FTimeScale = Minutes;
    Relayout();
}

void TSchedulerControl::SetStartOfWeek(int Value)
{
    // Numbered like WeekDayOf, 1 for Sunday to 7 for Saturday. Anything outside that range becomes
    // 2, Monday.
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
    // WorkDays is a bit mask, read by isWorkDay and passed on to the time grid.
    FWorkDays = WorkDays;
    FWorkStart = Start;
    FWorkFinish = Finish;
    Relayout();
}

bool TSchedulerControl::isWorkDay(TDateTime Day) const
{
    // Bit 0 is Sunday. Monday to Friday is 2 + 4 + 8 + 16 + 32 = 62: for a Monday, index 1, 62 & 2
    // is not zero, while for a Sunday 62 & 1 is.
    return (FWorkDays & (1 << WeekDayIndexOf(Day))) != 0;
}

// ---- Selection.

void TSchedulerControl::SetSelection(TDateTime Start, TDateTime Finish, bool AllDay)
{
    // A Finish before Start gives an empty selection at Start, not a swapped one. The anchor moves
    // along, so a later Shift+click extends from here. The view is repainted but neither scrolled
    // nor moved to another date.
    FSelStart = Start;
    FSelFinish = std::max(Start, Finish);
    FSelAllDay = AllDay;
    FSelAnchor = Start;
    viewport()->update();
    call(OnSelectionChanged);
}

void TSchedulerControl::SetSelectedResourceID(const QString& ResourceID)
{
    // Besides marking the group, this resource goes into new events through FillNewEvent, and
    // HitTest reports it for cells of an ungrouped day or month view.
    FSelResource = ResourceID;
    call(OnSelectionChanged);
}

std::vector<TSchedulerEvent*> TSchedulerControl::SelectedEvents() const
{
    // Returns a copy, so a caller can delete events while walking the list even though
    // eventRemoving shortens FSelectedEvents meanwhile. The events themselves still belong to the
    // store.
    return FSelectedEvents;
}

// Without Add the selection is replaced, so a null Event simply clears it. Adding an event already
// selected does not toggle it: it stays selected once, and the callback is still called.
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
    // Runs at each click on a cell, so the owner is told only when something was really
    // deselected.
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
    // Works in two steps: first bring the event's start day into the view, then, in the day view
    // only, scroll to its time.
    const TDateTime day = std::floor(Event->Start());
    // In the month view the neighbouring months' days in the grid count as shown too, so the view
    // does not jump to another month for them.
    const auto days = SelectedDays();
    const bool shown = MonthViewActive() ? std::abs(day - MonthLayout().FirstDate() - 21) <= 21
                                         : day >= days.front() && day <= days.back();
    if (!shown)
        GoToDate(day);
    if (DayViewActive()) {
        // GoToDate has already laid out the new days, so FDay is up to date here. The y is in
        // content coordinates and includes the fixed header, which covers the first TimeTop pixels
        // of the viewport at any scroll position; hence TimeTop on both sides below. With TimeTop
        // 60 and lines of 20, y = 500 scrolls to 420, which puts the event at 80, one line below
        // the header.
        const int y = FDay.TimeToY(Event->Start() - day);
        const QScrollBar* bar = verticalScrollBar();
        if (y < bar->value() + FDay.TimeTop() || y > bar->value() + viewport()->height() - FDay.Params().LineHeight)
            verticalScrollBar()->setValue(std::max(0, y - FDay.TimeTop() - FDay.Params().LineHeight));
    }
}

// ---- Layout.

std::vector<const TSchedulerEvent*> TSchedulerControl::eventsShown() const
{
    // Collects the events for the range of the current view, with to as the exclusive end. The
    // pointers belong to the store; without one the list is empty.
    std::vector<const TSchedulerEvent*> events;
    if (!FStorage)
        return events;
    // This is the day view's range, replaced for the other modes below. It is one span from the
    // first to the last day, so for scattered days the days between them are asked for too.
    TDateTime from = FFirstDay, to = FDays.back() + 1;
    switch (FMode) {
    case TSchedulerViewMode::Month: {
        const DateParts month = DecodeAnyDate(FMonth);
        // The month grid starts at the beginning of the week that holds the 1st, so the
        // neighbouring months' days in it get their events as well.
        from = StartOfWeekHolding(EncodeDate(month.year, month.month, 1), FStartOfWeek);
        to = from + TMonthViewLayout::kCells;
        break;
    }
    case TSchedulerViewMode::Week:
        from = StartOfWeekHolding(FOtherDate, FStartOfWeek);
        to = from + 7;
        break;
    case TSchedulerViewMode::TimeGrid:
        // The grid's own range; a year's width of months at most.
        from = TimeGridUnitStart(FMajorUnit, FOtherDate, FStartOfWeek) - 7;
        // 400 * 31 is 12,400 days. The range has to be chosen before the grid's columns are
        // calculated, so it does not depend on how many of them fit.
        to = from + 400 * 31;
        break;
    case TSchedulerViewMode::Year: {
        const int year = DecodeAnyDate(FOtherDate).year;
        from = EncodeDate(year, 1, 1);
        to = EncodeDate(year, 12, 31) + 1;
        break;
    }
    case TSchedulerViewMode::Day:
        break;
    }
    // A view shows the overlays of its range too.
    FStorage->EnsureRange(from, to, true);
    // EnsureRange has to come before this query over the same range.
    for (TSchedulerEvent* event : FStorage->EventsBetween(from, to))
        events.push_back(event);
    return events;
}

// Every change of date, mode, setting, size or store has to end here. Only the current mode's
// layout is calculated; the others keep old values until their mode is entered. The navigator bar
// is placed before the viewport is measured, so that any effect it has on the viewport's size is
// already counted.
void TSchedulerControl::Relayout()
{
    placeNavigatorBar();
    const std::vector<const TSchedulerEvent*> events = eventsShown();
    const int width = viewport()->width();
    const int height = viewport()->height();
    switch (FMode) {
    case TSchedulerViewMode::Day: {
        TDayViewParams params;
        params.Days = FDays;
        params.TimeScale = FTimeScale;
        params.Width = width;
        params.WorkStart = FWorkStart;
        params.WorkFinish = FWorkFinish;
        params.WorkTimeOnly = FDayWorkTimeOnly;
        params.SecondRuler = FShowAdditionalZone;
        params.Grouping = ActiveGrouping();
        params.Resources = ShownResources();
        // An image above or below the resource's name needs a taller header than one beside it: 40
        // instead of 22.
        params.ResourceHeaderHeight = FImagePosition == TResourceImagePosition::Top || FImagePosition == TResourceImagePosition::Bottom ? 40 : 22;
        FDay.Calculate(params, events);
        break;
    }
    case TSchedulerViewMode::Week: {
        TWeekViewParams params;
        params.Date = FOtherDate;
        params.StartOfWeek = FStartOfWeek;
        params.CompressWeekends = FWeekCompress;
        params.Grouping = ActiveGrouping();
        params.Resources = ShownResources();
        params.Width = width;
        params.Height = height;
        params.ResourceHeaderHeight = 22;
        FWeekLayout.Calculate(params, events);
        break;
    }
    case TSchedulerViewMode::Month:
        relayoutMonth(events);
        break;
    case TSchedulerViewMode::TimeGrid: {
        TTimeGridParams params;
        params.Date = FOtherDate;
        params.MajorUnit = FMajorUnit;
        // selectCell uses the same 60 minutes as the length of an hour cell, so the two have to
        // change together.
        params.TimeStep = 60;
        params.StartOfWeek = FStartOfWeek;
        params.WorkDaysOnly = FGridWorkDays;
        params.WorkTimeOnly = FGridWorkTime;
        params.WorkDays = FWorkDays;
        params.WorkStart = FWorkStart;
        params.WorkFinish = FWorkFinish;
        params.Resources = ShownResources();
        params.Width = width;
        params.LineHeight = fontMetrics().height();
        // The lambda takes the metrics by value because it can be called after this function has
        // returned, if the layout keeps its parameters.
        const QFontMetrics metrics = fontMetrics();
        params.TextLines = [metrics](const TSchedulerEvent& Event, int Width) {
            // Measures the caption wrapped to the column less 4 pixels, never narrower than 8.
            // With a line height of 16, a wrapped text 48 high gives 3 lines; an empty caption
            // still gets 1.
            const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(8, Width - 4), 1000), Qt::TextWordWrap, Event.Caption());
            return std::max(1, needed.height() / std::max(1, metrics.height()));
        };
        FGridLayout.Calculate(params, events);
        break;
    }
    case TSchedulerViewMode::Year: {
        TYearViewParams params;
        params.Year = DecodeAnyDate(FOtherDate).year;
        params.StartOfWeek = FStartOfWeek;
        params.Width = width;
        params.Height = height;
        FYearLayout.Calculate(params, events);
        break;
    }
    }
    updateScrollBar();
    viewport()->update();
}

// Has three outcomes. Ungrouped, only FMonthLayout is filled. Grouped by resource, each resource
// gets a whole month of its own beside the others. Grouped by date, all share one grid whose cells
// are split. In the grouped cases index r in the vectors matches the order of ShownResources,
// which HitTest and paintMonth rely on.
void TSchedulerControl::relayoutMonth(const std::vector<const TSchedulerEvent*>& Events)
{
    // The vectors are emptied before anything else because FMonthGroups.empty() is how
    // LaidOutEvents, HitTest and paintMonth recognise the ungrouped month.
    FMonthGroups.clear();
    FMonthGroupHeaders.clear();
    FMonthGroupEvents.clear();
    TMonthViewParams params;
    params.Month = FMonth;
    params.StartOfWeek = FStartOfWeek;
    params.FirstWeekOfYear = FFirstWeekOfYear;
    params.ShowWeekNumbers = FShowWeekNumbers;
    params.Width = viewport()->width();
    params.Height = viewport()->height();
    const TSchedulerGrouping grouping = ActiveGrouping();
    const std::vector<TGroupResource> shown = ShownResources();
    if (grouping == TSchedulerGrouping::None || shown.empty()) {
        FMonthLayout.Calculate(params, Events);
        return;
    }
    // HitTest and paintMonth shift by the same 22 as a literal, so a change here must be made
    // there too.
    const int header = 22;
    const int count = static_cast<int>(shown.size());
    // The shared grid of cells below the resources' headers.
    params.Height -= header;
    // Calculated without events: in the grouped month this layout only supplies the cells, and the
    // events come from the layouts per resource.
    FMonthLayout.Calculate(params, {});
    if (grouping == TSchedulerGrouping::Resource) {
        // One month beside the other, each under its resource's header.
        const int separator = 5;
        // A viewport of 1000 with 3 resources gives (1000 - 2 * 5) / 3 = 330 per month, starting
        // at 0, 335 and 670.
        const int blockWidth = std::max(1, (viewport()->width() - (count - 1) * separator) / count);
        for (int r = 0; r < count; ++r) {
            std::vector<const TSchedulerEvent*> mine;
            for (const TSchedulerEvent* event : Events)
                if (EventInGroup(event->Data().ResourceID, shown[static_cast<size_t>(r)].ResourceID))
                    mine.push_back(event);
            TMonthViewParams block = params;
            block.Width = blockWidth;
            // The week numbers are the same for all the months, so only the leftmost one shows
            // them.
            block.ShowWeekNumbers = FShowWeekNumbers && r == 0;
            TMonthViewLayout layout;
            layout.Calculate(block, mine);
            // The pieces are moved to viewport coordinates here, while the layout stored in
            // FMonthGroups keeps its own, starting at 0, 0. Code that uses the stored layout has
            // to apply the offset itself, as HitTest and paintMonth do.
            const QPoint offset(r * (blockWidth + separator), header);
            FMonthGroupHeaders.push_back(QRect(offset.x(), 0, blockWidth, header));
            for (TLaidOutEvent piece : layout.Events()) {
                piece.Rect.translate(offset);
                FMonthGroupEvents.push_back(piece);
            }
            FMonthGroups.push_back(layout);
        }
        return;
    }
    // By date: every day's cell split into one part per resource; a bar of
    // several days becomes one piece per day in its resource's part.
    for (int r = 0; r < count; ++r) {
        std::vector<const TSchedulerEvent*> mine;
        for (const TSchedulerEvent* event : Events)
            if (EventInGroup(event->Data().ResourceID, shown[static_cast<size_t>(r)].ResourceID))
                mine.push_back(event);
        // Each resource is laid out alone on the same grid, so its events are stacked without
        // leaving room for those of other resources.
        TMonthViewLayout layout;
        layout.Calculate(params, mine);
        for (const TLaidOutEvent& piece : layout.Events())
            for (int cell = piece.FirstDay; cell <= piece.LastDay; ++cell) {
                // The horizontal place comes from the shared cell, the vertical one from the
                // piece, whose row among the resource's own events stays as calculated.
                const QRect rect = FMonthLayout.CellRect(cell);
                TLaidOutEvent part = piece;
                part.FirstDay = part.LastDay = cell;
                // Cutting a piece up would give its parts the same number. With at most seven
                // cells to a piece, seven numbers are set aside for each: piece 2 gives 14 to 20,
                // so its third day is 16, and piece 3 starts at 21.
                part.Occurrence = piece.Occurrence * 7 + (cell - piece.FirstDay);
                // Both edges are computed from the whole width, so rounding leaves no gap: a cell
                // 100 wide with 3 resources splits at 33 and 66, and the last part takes the extra
                // pixel. One pixel is then left free on either side.
                const int left = rect.left() + r * rect.width() / count;
                const int right = rect.left() + (r + 1) * rect.width() / count;
                part.Rect = QRect(left + 1, piece.Rect.top() + header, std::max(1, right - left - 2), piece.Rect.height());
                FMonthGroupEvents.push_back(part);
            }
        FMonthGroups.push_back(layout);
    }
    // When grouping by date the headers share the width of all seven columns, 350 each for 2
    // resources over 700. They name the resources in the order of the parts within each cell; they
    // do not stand above those parts.
    for (int r = 0; r < count; ++r) {
        const QRect first = FMonthLayout.CellRect(0);
        const int width = 7 * first.width();
        FMonthGroupHeaders.push_back(QRect(first.left() + r * width / count, 0, width / count, header));
    }
}

// Runs after the layouts are calculated, since the ranges come from their content sizes. Setting a
// range also pulls the current value into it, so a scroll position beyond the new end is
// corrected.
void TSchedulerControl::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    if (TimeGridActive()) {
        // The content ends where the last column does; without columns there is nothing to scroll.
        const int content = FGridLayout.Columns().empty() ? 0 : FGridLayout.Columns().back().Left + FGridLayout.Params().MinorWidth;
        across->setRange(0, std::max(0, content - viewport()->width()));
        across->setPageStep(viewport()->width());
        bar->setPageStep(viewport()->height());
        bar->setRange(0, std::max(0, FGridLayout.ContentHeight() - viewport()->height()));
        // When the bar appears it takes height from the viewport. Qt reports that as a resize,
        // which leads through resizeEvent to another Relayout with the new height.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A range of 0 to 0 also resets the value, so no horizontal offset survives into a view that
    // does not scroll sideways.
    across->setRange(0, 0);
    if (!DayViewActive()) {
        bar->setRange(0, 0);
        return;
    }
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(FDay.Params().LineHeight);
    // ContentHeight includes the fixed header, so the last scroll position puts the last time line
    // at the bottom of the viewport.
    bar->setRange(0, std::max(0, FDay.ContentHeight() - viewport()->height()));
}

// The reference is into the live layout and is good only until the next Relayout. The day view's
// timed pieces are in content coordinates, not shifted by the scroll position; those of the
// grouped month are in viewport coordinates.
const std::vector<TLaidOutEvent>& TSchedulerControl::LaidOutEvents() const
{
    switch (FMode) {
    case TSchedulerViewMode::Day:
        return FDay.Events();
    case TSchedulerViewMode::Week:
        return FWeekLayout.Events();
    case TSchedulerViewMode::TimeGrid:
        return FGridLayout.Events();
    case TSchedulerViewMode::Year:
        return FYearLayout.Events();
    case TSchedulerViewMode::Month:
        break;
    }
    return FMonthGroups.empty() ? FMonthLayout.Events() : FMonthGroupEvents;
}

QPoint TSchedulerControl::contentPoint(const QPoint& ViewportPoint) const
{
    // Turns a viewport point into the coordinates the layouts use. In the day view with TimeTop 60
    // and a scroll of 200, y = 50 lies in the header and stays 50, while y = 100 becomes 300.
    if (TimeGridActive()) {
        // The header rows and the resources' captions stay put.
        const int x = ViewportPoint.x() < FGridLayout.Params().ResourceHeaderWidth ? ViewportPoint.x()
                                                                                   : ViewportPoint.x() + horizontalScrollBar()->value();
        return QPoint(x, ViewportPoint.y() + verticalScrollBar()->value());
    }
    if (!DayViewActive())
        return ViewportPoint;
    // The header and the all-day band stay put; the time lines scroll.
    if (ViewportPoint.y() < FDay.TimeTop())
        return ViewportPoint;
    return ViewportPoint + QPoint(0, verticalScrollBar()->value());
}

// Finds what lies under a point and, where it can, whose resource it is. The mouse handlers and
// finishDrag depend on it, so its geometry has to match the painting exactly.
THitInfo TSchedulerControl::HitTest(const QPoint& ViewportPoint) const
{
    THitInfo hit;
    switch (FMode) {
    case TSchedulerViewMode::Day:
        hit = FDay.HitTest(contentPoint(ViewportPoint));
        // An ungrouped view has no resource under the point, so the selected one is reported for
        // empty cells. An event's hit is left as the layout gave it.
        if (!FDay.Grouped() && hit.Part != THitPart::None && !hit.OnEvent())
            hit.ResourceID = FSelResource;
        return hit;
    case TSchedulerViewMode::Week:
        return FWeekLayout.HitTest(ViewportPoint);
    case TSchedulerViewMode::TimeGrid:
        return FGridLayout.HitTest(contentPoint(ViewportPoint));
    case TSchedulerViewMode::Year:
        return FYearLayout.HitTest(ViewportPoint);
    case TSchedulerViewMode::Month:
        break;
    }
    if (FMonthGroups.empty()) {
        hit = FMonthLayout.HitTest(ViewportPoint);
        if (hit.Part != THitPart::None && !hit.OnEvent())
            hit.ResourceID = FSelResource;
        return hit;
    }
    const std::vector<TGroupResource> shown = ShownResources();
    // The headers lie outside the grid and are tested first. The index is checked against both
    // lists because ShownResources is asked anew here.
    for (size_t g = 0; g < FMonthGroupHeaders.size() && g < shown.size(); ++g)
        if (FMonthGroupHeaders[g].contains(ViewportPoint)) {
            hit.Part = THitPart::Header;
            hit.ResourceID = shown[g].ResourceID;
            return hit;
        }
    // The layouts know nothing of the row of headers, so the point is moved up by its height.
    hit = FMonthLayout.HitTest(ViewportPoint - QPoint(0, 22));
    if (ActiveGrouping() == TSchedulerGrouping::Resource) {
        for (size_t g = 0; g < FMonthGroupHeaders.size() && g < shown.size(); ++g) {
            const QRect& header = FMonthGroupHeaders[g];
            if (ViewportPoint.x() < header.left() || ViewportPoint.x() > header.right())
                continue;
            // Each resource's month has its own coordinates, so the point is shifted by the left
            // edge of its header as well.
            hit = FMonthGroups[g].HitTest(ViewportPoint - QPoint(header.left(), 22));
            hit.ResourceID = shown[g].ResourceID;
        }
    } else if (hit.Part != THitPart::None) {
        for (int i = 0; i < TMonthViewLayout::kCells; ++i) {
            const QRect cell = FMonthLayout.CellRect(i).translated(0, 22);
            if (!cell.contains(ViewportPoint))
                continue;
            // Picks the resource's part of a cell in the grid by date: 70 pixels into a cell of
            // 100 with 3 resources is 70 * 3 / 100 = 2, the third. The max avoids dividing by zero
            // in a cell without width.
            const int part = std::clamp((ViewportPoint.x() - cell.left()) * static_cast<int>(shown.size()) / std::max(1, cell.width()),
                                        0, static_cast<int>(shown.size()) - 1);
            hit.ResourceID = shown[static_cast<size_t>(part)].ResourceID;
        }
    }
    // paintMonth draws these pieces front to back, so the last one that contains the point is the
    // one seen on top. The search runs backwards for that reason. A hit is reported as the body,
    // so events in a grouped month have no edges to size by.
    for (auto it = FMonthGroupEvents.rbegin(); it != FMonthGroupEvents.rend(); ++it)
        if (it->Rect.contains(ViewportPoint)) {
            hit.Event = it->Event;
            hit.StorageId = it->StorageId;
            hit.Occurrence = it->Occurrence;
            hit.Part = THitPart::EventBody;
            break;
        }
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
    // Fills a new event from the selection and the selected resource. There are three cases: an
    // all-day event over the selected days, a timed event when whole days are selected, and
    // otherwise the selected times as they stand.
    TSchedulerEventData& data = Event.NewData();
    TDateTime start = FSelStart;
    TDateTime finish = FSelFinish;
    if (AllDay) {
        start = std::floor(FSelStart);
        // The finish is rounded up to a midnight. A selection on day 5 from 10:00 to 11:00 gives 5
        // to 6. Whole days 5 to 7 stay at 7 even if rounding left the finish a hair above, which a
        // bare ceil would turn into 8. An empty selection still gets one day.
        finish = std::max(start + 1, std::ceil(FSelFinish - 1e-9));
    } else if (FSelAllDay) {
        // Whole days are selected but a timed event is wanted, so there is no time to take over:
        // it gets 8:00 to 8:30 on the first day.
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
    // Set first, so each early return below leaves 0, the value for "nothing saved".
    if (PostedItemId)
        *PostedItemId = 0;
    if (!FStorage || !registeredEditor())
        return false;
    // The editor gets a prepared event that is filled but not yet posted, and reports through
    // request.Posted what it put into the store. Posted stays null if nothing was.
    TSchedulerEditRequest request;
    request.Control = this;
    request.Storage = FStorage;
    request.NewEvent = FStorage->CreateEvent();
    FillNewEvent(*request.NewEvent, AllDay);
    if (!Message.isEmpty())
        request.NewEvent->NewData().Message = Message;
    // The owner can refuse before the dialog opens. OnAfterEditing is then not called.
    if (OnBeforeEditing && !OnBeforeEditing(*request.NewEvent, false))
        return false;
    request.AllowDelete = false;
    const TSchedulerEditResult result = registeredEditor()(request);
    // A store whose write failed may have reloaded: only an event it still
    // holds counts, read before anything else can change it.
    if (request.Posted && !FStorage->Holds(request.Posted))
        request.Posted = nullptr;
    // An item id below zero is reported as 0, like an event that was not saved.
    if (PostedItemId && request.Posted && result == TSchedulerEditResult::Saved)
        *PostedItemId = std::max(0, request.Posted->ItemId());
    // The posted event is selected whatever the result says, since it is in the store by now.
    if (request.Posted)
        SelectEvent(request.Posted);
    if (OnAfterEditing)
        OnAfterEditing(request.Posted);
    return result == TSchedulerEditResult::Saved && request.Posted;
}

bool TSchedulerControl::EditEventViaDialog(TSchedulerEvent* Event)
{
    // Holds is asked before anything reads Event, as the caller's pointer may be to an event that
    // has left the store.
    if (!FStorage || !registeredEditor() || !FStorage->Holds(Event))
        return false;
    if (OnBeforeEditing && !OnBeforeEditing(*Event, false))
        return false;
    TSchedulerEditRequest request;
    request.Control = this;
    request.Storage = FStorage;
    request.Event = Event;
    // Without a callback, deleting is allowed.
    request.AllowDelete = !OnCanDelete || OnCanDelete(*Event);
    // The editor only reports that the event is to be deleted; the deletion is done here, on
    // request.Event and not on Event.
    const TSchedulerEditResult result = registeredEditor()(request);
    // The editor may have gone over to the event's series.
    if (result == TSchedulerEditResult::Deleted && FStorage->Holds(request.Event))
        FStorage->DeleteEvent(request.Event);
    // The event may be gone by now, through the deletion above or a reload, and the owner then
    // gets null and not a stale pointer.
    if (OnAfterEditing)
        OnAfterEditing(FStorage->Holds(Event) ? Event : nullptr);
    // Deleted counts as success too: only a cancelled dialog gives false.
    return result != TSchedulerEditResult::Cancelled;
}

bool TSchedulerControl::DeleteSelectedEvent()
{
    if (!FStorage || FSelectedEvents.empty())
        return false;
    // Deletes one event, the one selected first, even if several are selected. The selection isn't
    // touched here: eventRemoving takes the event out when the store announces it.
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
    // Cells stand for whole days in the month, week and year views and in a time grid with units
    // coarser than hours, and also in the day view's all-day band. Elsewhere they stand for a
    // time.
    const bool hourGrid = TimeGridActive() && FGridLayout.MinorUnit() == TTimeGridUnit::Hour;
    const bool allDay = (!DayViewActive() && !hourGrid) || Hit.Part == THitPart::AllDayCell;
    const TDateTime cellStart = allDay ? Hit.Day : Hit.Time;
    const TDateTime cellFinish = allDay ? Hit.Day + 1 : Hit.Time + (hourGrid ? 60 : FTimeScale) / kMinutesPerDay;
    if (Extend && allDay == FSelAllDay) {
        // FSelAnchor is the start of the cell where the selection began, and that cell has to stay
        // selected when extending backwards. With 30 minute cells, an anchor at 10:00 and the
        // mouse at 9:00, the finish is the later of 10:30 and 9:30, so 9:00 to 10:30 is selected.
        // The anchor itself stays put, so the direction can change again.
        const TDateTime anchorFinish = allDay ? std::floor(FSelAnchor) + 1 : FSelAnchor + FTimeScale / kMinutesPerDay;
        FSelStart = std::min(FSelAnchor, cellStart);
        FSelFinish = std::max(anchorFinish, cellFinish);
    } else {
        // Also reached when extending from the all-day band to the time lines or back: the two
        // kinds can't be joined, so a new selection starts.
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
    // A click in a group makes its resource the selected one.
    if (!hit.ResourceID.isEmpty() && hit.ResourceID != FSelResource && ActiveGrouping() != TSchedulerGrouping::None) {
        // Set before the event or cell is selected, so that the callbacks from those steps already
        // see the new resource.
        FSelResource = hit.ResourceID;
        call(OnResourceSelected);
    }
    // A press starts afresh, whatever the last one left behind.
    FDrag = {};
    if (hit.OnEvent()) {
        auto* event = const_cast<TSchedulerEvent*>(hit.Event);
        SelectEvent(event, Event->modifiers().testFlag(Qt::ControlModifier));
        // Asked after SelectEvent, whose callback may have changed the store. The drag is only
        // prepared here; mouseMoveEvent makes it active once the mouse has moved far enough.
        if (Event->button() == Qt::LeftButton && FStorage && FStorage->Holds(event)) {
            FDrag.Event = event;
            FDrag.Part = hit.Part;
            // The day that was grabbed, not the event's first. finishDrag moves by the difference:
            // an event from the 5th to the 7th, grabbed on the 6th and dropped on the 8th, then
            // starts on the 7th.
            FDrag.Day = hit.Day;
            FDrag.Origin = Event->position().toPoint();
        }
        return;
    }
    if (hit.Part == THitPart::Cell || hit.Part == THitPart::AllDayCell) {
        // Has to come before the cell is selected: mouseMoveEvent extends the cells only while no
        // event is selected.
        ClearEventSelection();
        selectCell(hit, Event->modifiers().testFlag(Qt::ShiftModifier));
    } else {
        viewport()->update();
    }
}

void TSchedulerControl::mouseMoveEvent(QMouseEvent* Event)
{
    // Called before the drag logic, and also without a button held, since the viewport tracks the
    // mouse.
    if (OnMouseMove)
        OnMouseMove(Event->position().toPoint(), Event->buttons());
    if (FDrag.Event && (Event->buttons() & Qt::LeftButton) && !FDrag.Active
        && (Event->position().toPoint() - FDrag.Origin).manhattanLength() >= QApplication::startDragDistance()) {
        // The owner decides once, when the drag begins.
        const bool sizing = FDrag.Part == THitPart::EventTop || FDrag.Part == THitPart::EventBottom;
        // Moving and sizing have separate callbacks; without one the drag is allowed.
        const auto& ask = sizing ? OnBeforeSizingEvent : OnBeforeDragEvent;
        if (FStorage && FStorage->Holds(FDrag.Event) && (!ask || ask(*FDrag.Event))) {
            FDrag.Active = true;
            viewport()->setCursor(sizing ? Qt::SizeVerCursor : Qt::SizeAllCursor);
        } else {
            // Forgetting the drag after a refusal keeps the owner from being asked again at each
            // further move. A new press is needed to try again.
            FDrag = {};
        }
        return;
    }
    // While an event is selected, a drag belongs to it and must not stretch the cell selection.
    if (!(Event->buttons() & Qt::LeftButton) || !FSelectedEvents.empty())
        return;
    const THitInfo hit = HitTest(Event->position().toPoint());
    if (hit.Part == THitPart::Cell || hit.Part == THitPart::AllDayCell)
        selectCell(hit, true);
}

void TSchedulerControl::mouseReleaseEvent(QMouseEvent* Event)
{
    // Copied so that FDrag can be reset at once: a press and release without enough movement in
    // between ends here as a plain click.
    const TEventDrag drag = FDrag;
    FDrag = {};
    if (!drag.Active)
        return;
    viewport()->unsetCursor();
    // finishDrag reads the drag from FDrag, so it is put back for the call and cleared afterwards.
    FDrag = drag;
    finishDrag(HitTest(Event->position().toPoint()));
    FDrag = {};
}

void TSchedulerControl::finishDrag(const THitInfo& Target)
{
    // Carries out the drop, either sizing or moving. Dropping outside the grid or on a header
    // leaves the event as it was.
    TSchedulerEvent* event = FDrag.Event;
    if (!FStorage || !FStorage->Holds(event) || Target.Part == THitPart::None || Target.Part == THitPart::Header)
        return;
    const TSchedulerEventData& data = event->Data();
    const TDateTime cell = (FTimeScale > 0 ? FTimeScale : 30) / kMinutesPerDay;
    const bool timedTarget = Target.Part == THitPart::Cell && DayViewActive();
    // Sizing needs a time to size to, so it works only on the time cells of the day view. A top
    // edge takes the start of the target cell, a bottom edge its end: dropped on the 10:30 cell at
    // a scale of 30, the event ends at 11:00.
    if (FDrag.Part == THitPart::EventTop || FDrag.Part == THitPart::EventBottom) {
        if (!timedTarget)
            return;
        TDateTime start = data.Start, finish = data.Finish;
        if (FDrag.Part == THitPart::EventTop)
            start = Target.Time;
        else
            finish = Target.Time + cell;
        // An edge dragged past the opposite one is refused and not swapped with it.
        if (finish <= start)
            return;
        // The owner was asked when the drag began.
        TSchedulerEventData values = data;
        values.Start = start;
        values.Finish = finish;
        // ReminderDateForStart works on the values it is called on, so Start must already be the
        // new one.
        if (data.Reminder())
            values.ReminderDate = values.ReminderDateForStart();
        // The store may have replaced or dropped the event while writing, so it is looked up again
        // before being handed out.
        if (FStorage->ModifyEvent(event, values) && OnAfterSizingEvent)
            OnAfterSizingEvent(FStorage->Holds(event) ? event : nullptr);
        return;
    }
    // A timed event dropped on a time cell starts there; otherwise it moves
    // by the days between where it was grabbed and where it was dropped.
    TDateTime start = data.Start + (Target.Day - FDrag.Day);
    if (timedTarget && !data.AllDay())
        start = Target.Time;
    // An empty resource tells moveEvent to leave the event's own as it is.
    const QString resource = ActiveGrouping() != TSchedulerGrouping::None ? Target.ResourceID : QString();
    moveEvent(event, start, resource);
}

bool TSchedulerControl::moveEvent(TSchedulerEvent* Event, TDateTime NewStart, const QString& ResourceID)
{
    const TSchedulerEventData& data = Event->Data();
    // 1e-9 of a day is less than a tenth of a millisecond, so this only evens out rounding. A drop
    // back on the same place and resource changes nothing and doesn't bother the owner.
    if (std::abs(NewStart - data.Start) < 1e-9 && (ResourceID.isEmpty() || ResourceID == data.ResourceID))
        return false;
    // The length is kept, so the new finish has to fit into the calendar as well as the start.
    if (!withinCalendarDays(NewStart, NewStart + (data.Finish - data.Start)))
        return false;
    // True means the owner has dealt with the drop itself. The store is not written then, but the
    // move counts as done.
    if (OnDropEvent && OnDropEvent(*Event, NewStart, ResourceID))
        return true;
    // Changes are made on a copy and handed over as a whole: data refers to the event's own
    // values, which stay as they are until ModifyEvent.
    TSchedulerEventData values = data;
    values.Finish = NewStart + (data.Finish - data.Start);
    values.Start = NewStart;
    if (data.Reminder())
        values.ReminderDate = values.ReminderDateForStart();
    if (!ResourceID.isEmpty())
        values.ResourceID = ResourceID;
    return FStorage->ModifyEvent(Event, values);
}

bool TSchedulerControl::DragEventTo(TSchedulerEvent* Event, TDateTime NewStart, const QString& ResourceID)
{
    // The same move without a mouse. OnBeforeDragEvent is asked here because moveEvent doesn't;
    // for a real drag, mouseMoveEvent has asked already.
    if (!FStorage || !FStorage->Holds(Event))
        return false;
    if (OnBeforeDragEvent && !OnBeforeDragEvent(*Event))
        return false;
    return moveEvent(Event, NewStart, ResourceID);
}

bool TSchedulerControl::SizeEventTo(TSchedulerEvent* Event, TDateTime NewStart, TDateTime NewFinish)
{
    // Both ends are given here, unlike in a mouse drag. An empty or reversed span and one outside
    // the calendar are refused before the owner is asked.
    if (!FStorage || !FStorage->Holds(Event) || NewFinish <= NewStart || !withinCalendarDays(NewStart, NewFinish))
        return false;
    if (OnBeforeSizingEvent && !OnBeforeSizingEvent(*Event))
        return false;
    TSchedulerEventData values = Event->Data();
    values.Start = NewStart;
    values.Finish = NewFinish;
    if (values.Reminder())
        values.ReminderDate = values.ReminderDateForStart();
    const bool changed = FStorage->ModifyEvent(Event, values);
    if (changed && OnAfterSizingEvent)
        OnAfterSizingEvent(FStorage->Holds(Event) ? Event : nullptr);
    return changed;
}

void TSchedulerControl::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // Otherwise a prepared drag could become active behind the dialog.
    FDrag = {};
    const THitInfo hit = HitTest(Event->position().toPoint());
    if (hit.OnEvent()) {
        // The layouts hold const pointers, while editing needs a changeable event.
        // EditEventViaDialog checks with the store before using it.
        EditEventViaDialog(const_cast<TSchedulerEvent*>(hit.Event));
        return;
    }
    // The first click of the pair has already selected the cell, and the new event is filled from
    // that selection. Only the day view's all-day band gives an all-day event; a whole day in
    // another view gives a timed one at 8:00.
    if (hit.Part == THitPart::Cell || hit.Part == THitPart::AllDayCell)
        CreateEventViaDialog(FSelAllDay && DayViewActive());
}

void TSchedulerControl::moveSelection(int Key)
{
    // Up and Down move by one cell: a time step, a whole day for an all-day selection, or a week
    // in the month view, where the cell above is 7 days earlier. Left and Right move by a day in
    // all views.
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
    // A longer selection shrinks to a single cell when it is moved.
    const TDateTime length = FSelAllDay ? 1.0 : step;
    // At the ends of the calendar the key does nothing, and the event selection stays too.
    if (!withinCalendarDays(start, start + length))
        return;
    ClearEventSelection();
    SetSelection(start, start + length, FSelAllDay);
    const auto days = SelectedDays();
    // Moving off the shown days shifts them by one: with the 10th to 12th shown, going right from
    // the 12th shows the 11th to 13th. The selection has moved already, so ShowDays finds a timed
    // one on a shown day and keeps it.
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
        // With several events selected, only the one selected first is edited.
        if (!FSelectedEvents.empty())
            EditEventViaDialog(FSelectedEvents.front());
        return;
    case Qt::Key_Delete:
        DeleteSelectedEvent();
        return;
    default:
        // The base class still handles keys such as Page Up and Page Down, which scroll.
        QAbstractScrollArea::keyPressEvent(Event);
    }
}

// ---- Painting.

QColor TSchedulerControl::eventColor(const TSchedulerEvent& Event) const
{
    // The owner's colour comes first; by returning an invalid one it leaves the choice to the
    // label.
    if (OnGetEventColor)
        if (const QColor color = OnGetEventColor(Event); color.isValid())
            return color;
    const int label = Event.Data().LabelColor;
    // 0 counts as "no label" here, so it is never converted to a colour.
    if (label == 0 || label == kSchedulerDefaultColor)
        return palette().color(QPalette::Base);
    return ToQColor(static_cast<TColor>(label));
}

void TSchedulerControl::paintEventBox(QPainter& Painter, const TLaidOutEvent& Piece, const QRect& Rect)
{
    // The owner is given a filled-in draw record, may change its text, font and colours or paint
    // by itself, and whatever it did not mark as done is then painted from that same record.
    const bool selected = std::find(FSelectedEvents.begin(), FSelectedEvents.end(), Piece.Event) != FSelectedEvents.end();
    TSchedulerEventDraw draw;
    draw.Event = Piece.Event;
    draw.Rect = Rect;
    draw.TextRect = Rect.adjusted(3, 1, -2, -1);
    draw.Selected = selected;
    draw.InAllDayBand = Piece.InAllDayBand;
    draw.Color = eventColor(*Piece.Event);
    draw.Text = EventDisplayText(*Piece.Event);
    draw.Font = Painter.font();
    draw.TextColor = palette().color(QPalette::Text);
    if (OnCustomDrawEvent) {
        // Save and restore keep the owner's pen, font and clip from leaking into the rest. The
        // clip is intersected and not replaced, so that an event scrolled partly under the day
        // view's header stays cut off there.
        Painter.save();
        Painter.setClipRect(Rect, Qt::IntersectClip);
        OnCustomDrawEvent(Painter, draw);
        Painter.restore();
    }
    if (!draw.BackgroundDone && !draw.Done)
        Painter.fillRect(Rect, draw.Color);
    // The frame is drawn even when the owner reports Done, so a selected event can still be told
    // apart.
    Painter.setPen(QPen(selected ? palette().color(QPalette::Highlight) : QColor(0x62, 0x62, 0x62), selected ? 2 : 1));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    if (draw.Done)
        return;
    Painter.save();
    Painter.setFont(draw.Font);
    Painter.setPen(draw.TextColor);
    QString text = draw.Text;
    // Puts the start time in front, "09:00 Meeting". When the day view shows times as well, mid(5)
    // below drops those five characters and sets the span instead: "09:00 - 09:30 Meeting".
    if (!Piece.InAllDayBand && !Piece.Event->Data().AllDay())
        text = timeText(Piece.Event->Start()) + QLatin1Char(' ') + text;
    // The day view writes the times only on demand ("Always Show Event Time")
    // beside the ruler's; the time grid gives its detail line both.
    if (DayViewActive() && !Piece.InAllDayBand && FAlwaysShowTime)
        text = timeText(Piece.Event->Start()) + QStringLiteral(" - ") + timeText(Piece.Event->Finish()) + text.mid(5);
    // The line break also sends the text to the wrapped branch below, even in a low box.
    if (TimeGridActive())
        text += QLatin1Char('\n') + timeText(Piece.Event->Start()) + QStringLiteral(" - ") + timeText(Piece.Event->Finish());
    if (!Piece.Event->Data().Location.isEmpty())
        text += QStringLiteral(" (%1)").arg(Piece.Event->Data().Location);
    // The owner may have changed TextRect; intersecting it keeps the text inside the frame.
    const QRect inner = draw.TextRect.intersected(Rect.adjusted(1, 1, -1, -1));
    // A box of one line shows as much of the line as fits.
    if (inner.height() < 2 * Painter.fontMetrics().height() && !text.contains(QLatin1Char('\n')))
        Painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, Painter.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    else
        Painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    Painter.restore();
}

void TSchedulerControl::paintEvent(QPaintEvent*)
{
    // Paints the whole viewport from what the last Relayout calculated, whichever part Qt asked
    // for.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    switch (FMode) {
    case TSchedulerViewMode::Day:
        paintDay(painter);
        break;
    case TSchedulerViewMode::Week:
        paintWeek(painter);
        break;
    case TSchedulerViewMode::Month:
        paintMonth(painter);
        break;
    case TSchedulerViewMode::TimeGrid:
        paintTimeGrid(painter);
        break;
    case TSchedulerViewMode::Year:
        paintYear(painter);
        break;
    }
}

void TSchedulerControl::paintDay(QPainter& Painter)
{
    const TDayViewParams& params = FDay.Params();
    const QColor grid = palette().color(QPalette::Mid);
    const QColor face = palette().color(QPalette::Button);
    const QColor work = palette().color(QPalette::Base);
    const QColor free = face.lighter(108);
    const QColor selection = palette().color(QPalette::Highlight);
    // The order of painting makes up the layers: the scrolled part first, with cells, rulers and
    // timed events, then the fixed header and all-day band over it.
    const int scroll = verticalScrollBar()->value();
    const int top = FDay.TimeTop();
    const int columns = FDay.ColumnCount();
    const bool selectedGroup = FDay.Grouped();

    // The time lines, scrolled, below the fixed header and band.
    Painter.save();
    // Set before the translation, so the clip is in viewport coordinates and does not scroll
    // along. It keeps events and lines out of the header.
    Painter.setClipRect(QRect(0, top, viewport()->width(), viewport()->height() - top));
    Painter.translate(0, -scroll);
    for (int column = 0; column < columns; ++column) {
        const QString resource = FDay.ColumnResourceID(column);
        // In a grouped view the selection shows only in the columns of the selected resource.
        const bool inSelection = !selectedGroup || resource == FSelResource;
        for (int line = 0; line < FDay.LineCount(); ++line) {
            const QRect cell = FDay.CellRect(column, line);
            const TDateTime cellStart = FDay.Day(column) + FDay.LineMinutes(line) / kMinutesPerDay;
            Painter.fillRect(cell, IsWorkTime(resource, cellStart) ? work : free);
            // The times are sums of fractions of a day and may be off by a rounding error, hence
            // the tolerance. The finish is exclusive: 8:00 to 9:00 at a scale of 30 colours the
            // cells of 8:00 and 8:30, not 9:00.
            if (inSelection && !FSelAllDay && cellStart >= FSelStart - 1e-9 && cellStart < FSelFinish - 1e-9)
                Painter.fillRect(cell, selection.lighter(160));
            Painter.setPen(grid);
            Painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            Painter.drawLine(cell.topLeft(), cell.bottomLeft());
        }
    }
    // The rulers: the local times, and left of them the other zone's.
    Painter.fillRect(QRect(0, top, FDay.RulerTotalWidth(), FDay.ContentHeight() - top), face);
    Painter.setPen(palette().color(QPalette::ButtonText));
    const std::vector<QString> local = TimeRulerTexts(params.TimeScale, 0);
    const std::vector<QString> other = TimeRulerTexts(params.TimeScale, AdditionalTimeZoneOffset());
    // The second ruler takes the left place and pushes the local one to the right by its width.
    const int localLeft = params.SecondRuler ? params.RulerWidth : 0;
    // The owner may paint the hour cells while the ruler stands alone.
    std::vector<bool> ownerPainted(static_cast<size_t>(FDay.LineCount()), false);
    if (OnCustomDrawTimeRulerHour && !params.SecondRuler) {
        // Two lines to the hour at a scale of 30, and at least one where a line is an hour or
        // longer.
        const int perHour = std::max(1, 60 / params.TimeScale);
        const std::vector<QString> hours = TimeRulerTexts(60, 0);
        TSchedulerRulerHourDraw draw;
        draw.LinesPerHour = perHour;
        draw.Font = Painter.font();
        draw.LargeFont = Painter.font();
        draw.LargeFont.setPointSizeF(draw.Font.pointSizeF() * 1.6);
        draw.SmallFont = Painter.font();
        draw.SmallFont.setPointSizeF(std::max(5.0, draw.Font.pointSizeF() - 1));
        for (int line = 0; line < FDay.LineCount();) {
            // Gathers the lines of one hour, so the owner is called once for each hour shown.
            const int hour = FDay.LineMinutes(line) / 60;
            int last = line;
            while (last + 1 < FDay.LineCount() && FDay.LineMinutes(last + 1) / 60 == hour)
                ++last;
            // The hour's whole cell, also where only its later lines are shown.
            const int firstOfHour = line - (FDay.LineMinutes(line) % 60) / params.TimeScale;
            // firstOfHour may lie above the first line. If the shown lines start at 8:30 at a
            // scale of 30, it is 0 - 30 / 30 = -1, so the rectangle begins one line higher and the
            // clip hides that part.
            draw.Rect = QRect(localLeft, top + firstOfHour * params.LineHeight, params.RulerWidth, perHour * params.LineHeight);
            draw.Hour = hour;
            draw.HourText = static_cast<size_t>(hour) < hours.size() ? hours[static_cast<size_t>(hour)] : QString();
            Painter.save();
            // False leaves the hour to the standard labels below.
            const bool painted = OnCustomDrawTimeRulerHour(Painter, draw);
            Painter.restore();
            for (int l = line; l <= last && painted; ++l)
                ownerPainted[static_cast<size_t>(l)] = true;
            line = last + 1;
        }
    }
    for (int line = 0; line < FDay.LineCount(); ++line) {
        // The texts are indexed by time and not by line, because the lines need not start at
        // midnight: a first line at 8:00 with a scale of 30 takes text 480 / 30 = 16.
        const size_t index = static_cast<size_t>(FDay.LineMinutes(line) / params.TimeScale);
        const int y = top + line * params.LineHeight;
        if (ownerPainted[static_cast<size_t>(line)])
            continue;
        if (index < local.size())
            Painter.drawText(QRect(localLeft, y, params.RulerWidth - 4, params.LineHeight), Qt::AlignRight | Qt::AlignVCenter,
                             local[index]);
        if (params.SecondRuler && index < other.size())
            Painter.drawText(QRect(0, y, params.RulerWidth - 4, params.LineHeight), Qt::AlignRight | Qt::AlignVCenter,
                             other[index]);
    }
    if (params.SecondRuler) {
        Painter.setPen(grid);
        Painter.drawLine(params.RulerWidth - 1, top, params.RulerWidth - 1, FDay.ContentHeight());
    }
    for (const TLaidOutEvent& piece : FDay.Events())
        if (!piece.InAllDayBand)
            paintEventBox(Painter, piece, piece.Rect);
    // Ends both the clip and the scroll offset; everything from here on is in viewport
    // coordinates.
    Painter.restore();

    // The header rows, the rulers' captions and the all-day band.
    Painter.fillRect(QRect(0, 0, viewport()->width(), top), face);
    Painter.setPen(palette().color(QPalette::ButtonText));
    bool rulerTopDone = false;
    if (OnCustomDrawTimeRulerTop) {
        TSchedulerRulerTopDraw draw;
        draw.Current = QRect(localLeft, 0, params.RulerWidth, top);
        if (params.SecondRuler)
            draw.Other = QRect(0, 0, params.RulerWidth, top);
        draw.OtherOffsetMinutes = AdditionalTimeZoneOffset();
        Painter.save();
        // True only suppresses the two captions below. The background is painted already, and the
        // rest of the header follows in any case.
        rulerTopDone = OnCustomDrawTimeRulerTop(Painter, draw);
        Painter.restore();
        Painter.setPen(palette().color(QPalette::ButtonText));
    }
    if (params.SecondRuler && !rulerTopDone) {
        Painter.drawText(QRect(0, 0, params.RulerWidth, FDay.HeaderBlockHeight()), Qt::AlignCenter, QStringLiteral("GMT"));
        Painter.drawText(QRect(params.RulerWidth, 0, params.RulerWidth, FDay.HeaderBlockHeight()), Qt::AlignCenter,
                         QStringLiteral("Local"));
    }
    // The upper row names the groups and the row below it the columns: grouped by resource these
    // are resources over days, grouped by date days over resources.
    const bool byResource = params.Grouping == TSchedulerGrouping::Resource;
    for (int group = 0; group < FDay.GroupCount(); ++group) {
        const QRect rect = FDay.GroupHeaderRect(group);
        if (byResource)
            paintResourceHeader(Painter, rect, params.Resources[static_cast<size_t>(group)]);
        else {
            Painter.setPen(palette().color(QPalette::ButtonText));
            Painter.drawText(rect, Qt::AlignCenter, dayCaption(FDay.Days()[static_cast<size_t>(group)]));
            Painter.setPen(grid);
            Painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    for (int column = 0; column < columns; ++column) {
        const QRect header = FDay.HeaderRect(column);
        if (params.Grouping == TSchedulerGrouping::Date) {
            paintResourceHeader(Painter, header, params.Resources[static_cast<size_t>(FDay.ColumnResource(column))]);
        } else {
            Painter.setPen(palette().color(QPalette::ButtonText));
            Painter.drawText(header, Qt::AlignCenter, dayCaption(FDay.Day(column)));
            Painter.setPen(grid);
            Painter.drawRect(header.adjusted(0, 0, -1, -1));
        }
        const QRect band = FDay.AllDayCellRect(column);
        const bool inSelection = !selectedGroup || FDay.ColumnResourceID(column) == FSelResource;
        // Compares whole days, with the finish exclusive: a selection from day 5 to 6 marks only
        // day 5.
        const bool bandSelected = inSelection && FSelAllDay && FDay.Day(column) >= std::floor(FSelStart) && FDay.Day(column) < FSelFinish - 1e-9;
        Painter.fillRect(band, bandSelected ? selection.lighter(160) : work);
        Painter.setPen(grid);
        Painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    // The band's events come last, or the cell backgrounds just painted would cover them.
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
    const DateParts shown = DecodeAnyDate(FMonth);
    const std::vector<TGroupResource> resources = ShownResources();
    if (!FMonthGroups.empty()) {
        // The resources' headers above the shared grid (by date) or above
        // each resource's own month (by resource).
        for (size_t g = 0; g < FMonthGroupHeaders.size() && g < resources.size(); ++g)
            paintResourceHeader(Painter, FMonthGroupHeaders[g], resources[g]);
        // From here on the origin is below the resources' headers, matching the coordinates of the
        // month layouts.
        Painter.translate(0, 22);
    }
    const bool byResource = !FMonthGroups.empty() && ActiveGrouping() == TSchedulerGrouping::Resource;
    // Grouped by resource, each resource's month is painted in turn; in the other cases there is a
    // single grid.
    const int blocks = byResource ? static_cast<int>(FMonthGroups.size()) : 1;
    for (int block = 0; block < blocks; ++block) {
    const TMonthViewLayout& layout = byResource ? FMonthGroups[static_cast<size_t>(block)] : FMonthLayout;
    Painter.save();
    // Each resource's layout starts at 0, so it is moved to the left edge of its header. The save
    // and restore around the block undo this for the next one.
    if (byResource)
        Painter.translate(FMonthGroupHeaders[static_cast<size_t>(block)].left(), 0);
    const bool inSelection = FMonthGroups.empty() || !byResource || resources[static_cast<size_t>(block)].ResourceID == FSelResource;
    Painter.fillRect(QRect(0, 0, layout.Params().Width, params.HeaderHeight), face);
    for (int column = 0; column < 7; ++column) {
        const QRect cell = layout.CellRect(column);
        Painter.setPen(palette().color(QPalette::ButtonText));
        Painter.drawText(QRect(cell.left(), 0, cell.width(), params.HeaderHeight), Qt::AlignCenter,
                         QLatin1String(kDayNames[WeekDayIndexOf(layout.Day(column))]));
    }
    for (int index = 0; index < TMonthViewLayout::kCells; ++index) {
        const QRect cell = layout.CellRect(index);
        const TDateTime day = layout.Day(index);
        const DateParts parts = DecodeAnyDate(day);
        // Days of the neighbouring months get a darker or lighter shade than the month itself; a
        // selected day overrides both.
        QColor back = parts.month == shown.month ? palette().color(QPalette::Base) : face.lighter(108);
        if (inSelection && FSelAllDay && day >= std::floor(FSelStart) && day < FSelFinish - 1e-9)
            back = selection.lighter(160);
        Painter.fillRect(cell, back);
        Painter.setPen(grid);
        Painter.drawRect(cell.adjusted(0, 0, -1, -1));
        Painter.setPen(palette().color(QPalette::Text));
        // The first of a month carries its name, "Mar 1", so that the change of month shows within
        // the grid.
        const QString caption = parts.day == 1 ? QStringLiteral("%1 %2").arg(QLatin1String(kMonthNames[parts.month - 1])).arg(parts.day)
                                               : QString::number(parts.day);
        Painter.drawText(QRect(cell.left() + 2, cell.top(), cell.width() - 4, params.LineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, caption);
        // A small triangle pointing down marks a day whose events did not all fit.
        if (layout.HasMore(index)) {
            const QRect more = layout.MoreRect(index);
            const QPoint points[3] = {more.topLeft(), more.topRight(), QPoint(more.center().x(), more.bottom())};
            Painter.setBrush(palette().color(QPalette::Text));
            Painter.drawPolygon(points, 3);
            Painter.setBrush(Qt::NoBrush);
        }
    }
    // Asks the block's own parameters, as only the first of the months side by side has week
    // numbers.
    if (layout.Params().ShowWeekNumbers)
        for (int row = 0; row < TMonthViewLayout::kRows; ++row) {
            const QRect rect = layout.WeekNumberRect(row);
            Painter.fillRect(rect, face);
            Painter.setPen(palette().color(QPalette::ButtonText));
            Painter.drawText(rect, Qt::AlignCenter, QString::number(layout.WeekNumber(row)));
        }
    // Ungrouped pieces are in the same coordinates as the grid. Grouped ones follow after the
    // loop, once the shift is undone.
    if (FMonthGroups.empty())
        for (const TLaidOutEvent& piece : FMonthLayout.Events())
            paintEventBox(Painter, piece, piece.Rect);
    Painter.restore();
    }
    if (!FMonthGroups.empty()) {
        // The pieces' rectangles are the viewport's already.
        Painter.translate(0, -22);
        for (const TLaidOutEvent& piece : FMonthGroupEvents)
            paintEventBox(Painter, piece, piece.Rect);
    }
}
