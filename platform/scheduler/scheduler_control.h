// TSchedulerControl: the widget that shows a scheduler store in the day view
// (any selected days side by side), the week, month, time grid or year
// view, painting what their layouts computed. The day, week and month views
// group their days by resource, by date or not at all; the groups are a
// page of the visible resources, which the resource navigator bar below
// the view turns. It keeps the selection (a
// span of time cells, or events: a click selects, Ctrl adds an event), the
// selected days, the selected resource and the go-to-date moves. Keys: the
// arrows move the time selection, Enter edits the selected event, Delete
// deletes it; a double click edits an event, or makes a new one over the
// selected span on empty cells. An event dragged with the mouse moves (to
// the time cell, or by whole days in the views of days) and one dragged by
// its top or bottom edge in the day view is resized, each after the
// owner's before-drag or before-sizing question.
//
// The control has no editor of its own: it hands an event to the editor
// registered with RegisterSchedulerEventEditor, after asking its owner's
// before-editing question (OnBeforeEditing), and tells OnAfterEditing once
// the editor closed. Deleting asks OnBeforeDeleting first. Main thread only.
#pragma once

#include "platform/scheduler/day_view_layout.h"
#include "platform/scheduler/month_view_layout.h"
#include "platform/scheduler/resource_grouping.h"
#include "platform/scheduler/scheduler_drawing.h"
#include "platform/scheduler/time_grid_layout.h"
#include "platform/scheduler/week_view_layout.h"
#include "platform/scheduler/year_view_layout.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

class QToolButton;
class TSchedulerControl;
class TSchedulerEvent;
class TSchedulerStorage;

// What the registered editor is given: an event of the store, or a new one
// (NewEvent, filled with the selection's values) that the editor posts to
// the store when it saves (Posted then holds it). An editor asked to edit a
// whole series puts the series' pattern into Event.
struct TSchedulerEditRequest {
    TSchedulerControl* Control = nullptr;
    TSchedulerStorage* Storage = nullptr;
    TSchedulerEvent* Event = nullptr;
    std::unique_ptr<TSchedulerEvent> NewEvent;
    TSchedulerEvent* Posted = nullptr;
    bool AllowDelete = true;
    bool IsNew() const { return NewEvent != nullptr || Event == nullptr; }
};
enum class TSchedulerEditResult { Cancelled, Saved, Deleted };
using TSchedulerEventEditor = std::function<TSchedulerEditResult(TSchedulerEditRequest& Request)>;
// The program's event editor (the appointment editor); an empty one removes it.
void RegisterSchedulerEventEditor(TSchedulerEventEditor Editor);
bool SchedulerEventEditorRegistered();

enum class TSchedulerViewMode { Day, Week, Month, TimeGrid, Year };
// The "go to date" modes.
enum class TGoToDateMode { OneDay, WorkWeek, Month, Week };
// Where a resource header puts the resource's picture
// ("ResourceHeaders.ImagePosition").
enum class TResourceImagePosition { Left = 0, Top = 1, Right = 2, Bottom = 3 };

class TSchedulerControl : public QAbstractScrollArea {
public:
    explicit TSchedulerControl(QWidget* Parent = nullptr);
    ~TSchedulerControl() override;

    void SetStorage(TSchedulerStorage* Storage);
    TSchedulerStorage* Storage() const { return FStorage; }

    // ---- The view.
    TSchedulerViewMode ViewMode() const { return FMode; }
    bool DayViewActive() const { return FMode == TSchedulerViewMode::Day; }
    bool WeekViewActive() const { return FMode == TSchedulerViewMode::Week; }
    bool MonthViewActive() const { return FMode == TSchedulerViewMode::Month; }
    bool TimeGridActive() const { return FMode == TSchedulerViewMode::TimeGrid; }
    bool YearViewActive() const { return FMode == TSchedulerViewMode::Year; }
    // The day view on Count days from First (the selected days).
    void ShowDays(TDateTime First, int Count);
    // The day view on these days (any, in any order; at least one).
    void ShowDays(const std::vector<TDateTime>& Days);
    // The week view of the week holding Date.
    void ShowWeek(TDateTime Date);
    // The time grid from Date, the year view of Date's year.
    void ShowTimeGrid(TDateTime Date);
    void ShowYear(TDateTime Date);
    // The view on Date, keeping the view and its day count (a work week
    // stays a work week).
    void GoToDate(TDateTime Date);
    void GoToDate(TDateTime Date, TGoToDateMode Mode);
    // The days the view shows as selected: the day view's days; the week
    // view's seven; the month view's days of its month; the time grid's and
    // the year view's one day it stands on.
    std::vector<TDateTime> SelectedDays() const;
    TDateTime FirstSelectedDay() const;
    // The month the month view shows (its first day).
    TDateTime ShownMonth() const { return FMonth; }

    // ---- Grouping and resources.
    // The grouping of the day, week or month view (the others have none);
    // Default stands for the view's own: by resource in the day and month
    // views, by date in the week view.
    TSchedulerGrouping Grouping(TSchedulerViewMode View) const;
    TSchedulerGrouping StoredGrouping(TSchedulerViewMode View) const;
    void SetGrouping(TSchedulerViewMode View, TSchedulerGrouping Kind);
    // The grouping the active view shows now (None without resources).
    TSchedulerGrouping ActiveGrouping() const;
    // The visible resources of the store, in its order, and the page of them
    // the views group by.
    std::vector<TGroupResource> VisibleResources() const;
    std::vector<TGroupResource> ShownResources() const;
    TResourceNavigatorModel& ResourceNavigator() { return FNavigator; }
    const TResourceNavigatorModel& ResourceNavigator() const { return FNavigator; }
    // Resources side by side ("ResourcesPerPage").
    int ResourcesPerPage() const { return FNavigator.PerPage(); }
    void SetResourcesPerPage(int Count);
    void SetResourceNavigatorVisibility(TResourceNavigatorVisibility Mode);
    // Whether the navigator bar shows now.
    bool ResourceNavigatorShown() const;
    // A navigator button pressed (the bar's buttons call it).
    void ResourceNavigatorClick(TResourceNavigatorButton Button);
    QToolButton* ResourceNavigatorButton(TResourceNavigatorButton Button) const;
    TResourceImagePosition ResourceImagePosition() const { return FImagePosition; }
    void SetResourceImagePosition(TResourceImagePosition Position);
    bool RotateResourceCaptions() const { return FRotateCaptions; }
    void SetRotateResourceCaptions(bool Value);
    // The picture of a resource header (the owner's image list).
    std::function<QPixmap(const TGroupResource& Resource)> OnGetResourceImage;
    // The fill of an event box when the owner gives one (an invalid colour:
    // the event's label colour).
    std::function<QColor(const TSchedulerEvent& Event)> OnGetEventColor;

    // ---- View settings.
    bool WeekCompressWeekends() const { return FWeekCompress; }
    void SetWeekCompressWeekends(bool Value);
    bool MonthCompressWeekends() const { return FMonthCompress; }
    void SetMonthCompressWeekends(bool Value) { FMonthCompress = Value; }
    // The day view and the time grid show the work time only.
    bool DayWorkTimeOnly() const { return FDayWorkTimeOnly; }
    void SetDayWorkTimeOnly(bool Value);
    bool AlwaysShowEventTime() const { return FAlwaysShowTime; }
    void SetAlwaysShowEventTime(bool Value);
    TTimeGridUnit TimeGridMajorUnit() const { return FMajorUnit; }
    void SetTimeGridMajorUnit(TTimeGridUnit Unit);
    bool TimeGridWorkDaysOnly() const { return FGridWorkDays; }
    void SetTimeGridWorkDaysOnly(bool Value);
    bool TimeGridWorkTimeOnly() const { return FGridWorkTime; }
    void SetTimeGridWorkTimeOnly(bool Value);
    // The day view's second time ruler: the additional time zone's index
    // ("AdditionalTimeZone") and whether it shows.
    int AdditionalTimeZone() const { return FAdditionalZone; }
    bool ShowAdditionalTimeZone() const { return FShowAdditionalZone; }
    void SetAdditionalTimeZone(int Index, bool Show);
    // The minutes the second ruler stands from the local times today.
    int AdditionalTimeZoneOffset() const;

    // ---- Settings.
    int TimeScale() const { return FTimeScale; }
    void SetTimeScale(int Minutes);  // one of the seven steps; others ignored
    int StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(int Value);  // 1 Sunday .. 7 Saturday
    void SetFirstWeekOfYear(int Value);
    void SetShowWeekNumbers(bool Value);
    // Work days (bit 0 Sunday .. bit 6 Saturday) and hours of the day view.
    void SetWorkTime(int WorkDays, TDateTime Start, TDateTime Finish);
    int WorkDays() const { return FWorkDays; }
    TDateTime WorkStart() const { return FWorkStart; }
    TDateTime WorkFinish() const { return FWorkFinish; }

    // ---- Selection.
    TDateTime SelectionStart() const { return FSelStart; }
    TDateTime SelectionFinish() const { return FSelFinish; }
    // The selection covers whole days (the all-day band or month cells).
    bool SelectionAllDay() const { return FSelAllDay; }
    void SetSelection(TDateTime Start, TDateTime Finish, bool AllDay);
    QString SelectedResourceID() const { return FSelResource; }
    void SetSelectedResourceID(const QString& ResourceID);
    std::vector<TSchedulerEvent*> SelectedEvents() const;
    void SelectEvent(TSchedulerEvent* Event, bool Add = false);
    void ClearEventSelection();
    // Goes to the event's day when it is not shown and scrolls it into view.
    void MakeEventVisible(TSchedulerEvent* Event);

    // ---- What the view laid out, in content coordinates (the day view's
    // rectangles before scrolling).
    const TDayViewLayout& DayLayout() const { return FDay; }
    const TMonthViewLayout& MonthLayout() const { return FMonthLayout; }
    const TWeekViewLayout& WeekLayout() const { return FWeekLayout; }
    const TTimeGridLayout& TimeGridLayout() const { return FGridLayout; }
    const TYearViewLayout& YearLayout() const { return FYearLayout; }
    const std::vector<TLaidOutEvent>& LaidOutEvents() const;
    THitInfo HitTest(const QPoint& ViewportPoint) const;
    // Lays out again now (views normally do it when the store changes).
    void Relayout();

    // ---- Commands.
    // A new event over the selection through the registered editor, after
    // the before-editing question; True when one was saved.
    bool CreateEventViaDialog(bool AllDay);
    // The same with Message as the new event's text (when not empty); when
    // the editor stored the event, PostedItemId receives its item id as the
    // store's owner gave it (0 when none was stored or it has gone since).
    bool CreateEventViaDialog(bool AllDay, const QString& Message, int* PostedItemId);
    // The editor on Event (a posted one), after the question; True when it
    // was saved or deleted.
    bool EditEventViaDialog(TSchedulerEvent* Event);
    // Deletes the first selected event after the before-deleting question.
    bool DeleteSelectedEvent();
    // The values a new event gets from the selection: the span (a whole-day
    // selection gives 08:00 to 08:30 of its first day for a timed event, the
    // selected days for an all-day one), the selected resource, Busy
    // (timed) or Free (all-day), the reminder on 15 minutes before.
    void FillNewEvent(TSchedulerEvent& Event, bool AllDay) const;

    // ---- Moving and resizing (a drag with the mouse ends in these).
    // Moves Event to start at NewStart, its length kept, into ResourceID
    // when that is not empty, after OnBeforeDragEvent agreed; True when the
    // store took the change (its modify notification writes it).
    bool DragEventTo(TSchedulerEvent* Event, TDateTime NewStart, const QString& ResourceID = {});
    // Gives Event the span [NewStart, NewFinish) after OnBeforeSizingEvent
    // agreed, then runs OnAfterSizingEvent; an empty or reversed span is
    // refused.
    bool SizeEventTo(TSchedulerEvent* Event, TDateTime NewStart, TDateTime NewFinish);

    // ---- The owner's answers.
    std::function<bool(TSchedulerEvent& Event)> OnBeforeDragEvent;
    // A dragged event dropped (after OnBeforeDragEvent agreed): the owner
    // may move it itself (an occurrence's whole series, say) and answers
    // True when it did; otherwise the control moves the event.
    std::function<bool(TSchedulerEvent& Event, TDateTime NewStart, const QString& ResourceID)> OnDropEvent;
    std::function<bool(TSchedulerEvent& Event)> OnBeforeSizingEvent;
    std::function<void(TSchedulerEvent* Event)> OnAfterSizingEvent;
    std::function<bool(TSchedulerEvent& Event, bool InPlace)> OnBeforeEditing;
    std::function<void(TSchedulerEvent* Event)> OnAfterEditing;
    std::function<bool(TSchedulerEvent& Event)> OnBeforeDeleting;
    // Whether the editor may offer "Delete" for an event.
    std::function<bool(TSchedulerEvent& Event)> OnCanDelete;

    // ---- The owner's painting (scheduler_drawing.h), in every view: an
    // event's box, a resource header, the day view's time ruler (its top
    // cell, and its hour cells while the additional time zone is hidden).
    // The ruler's handlers answer True when they painted the part.
    std::function<void(QPainter& Painter, TSchedulerEventDraw& Draw)> OnCustomDrawEvent;
    std::function<void(QPainter& Painter, TSchedulerResourceHeaderDraw& Draw)> OnCustomDrawResourceHeader;
    std::function<bool(QPainter& Painter, const TSchedulerRulerTopDraw& Draw)> OnCustomDrawTimeRulerTop;
    std::function<bool(QPainter& Painter, const TSchedulerRulerHourDraw& Draw)> OnCustomDrawTimeRulerHour;
    // The text an event shows (Text: its caption); the caption when unset.
    std::function<QString(const TSchedulerEvent& Event, const QString& Text)> OnGetEventDisplayText;
    QString EventDisplayText(const TSchedulerEvent& Event) const;
    // Whether the time slot starting at Time counts as work time for a
    // resource (empty: no resource). The owner answers True when it set
    // WorkTime; otherwise the control's own work days and hours decide.
    std::function<bool(const QString& ResourceID, TDateTime Time, bool& WorkTime)> OnIsWorkTime;
    bool IsWorkTime(const QString& ResourceID, TDateTime Time) const;
    // The mouse moved over the view (with or without a button held), and
    // it left the view.
    std::function<void(const QPoint& ViewportPoint, Qt::MouseButtons Buttons)> OnMouseMove;
    std::function<void()> OnMouseLeave;

    // ---- The clipboard (scheduler_clipboard.h: JSON under a MIME type of
    // our own).
    // Puts Events on the clipboard; False (the clipboard untouched) for none.
    bool CopyEvents(const std::vector<TSchedulerEvent*>& Events);
    // Copies Events, then deletes them from the store (its delete
    // notification writes it); False when nothing was copied.
    bool CutEvents(const std::vector<TSchedulerEvent*>& Events);
    // The clipboard holds events of our type.
    static bool CanPaste();
    // Posts the clipboard's events as new ones: the first on the selection's
    // start (an all-day selection keeps its time of day) and the selected
    // resource, the others as far from it as they were from the first; each
    // without item id or event id, so the store's owner stores it anew. The
    // owner may change or refuse each (OnPasteEvent). The posted events.
    std::vector<TSchedulerEvent*> PasteEvents();
    std::function<bool(TSchedulerEventData& Values)> OnPasteEvent;

    // The time selection, the event selection and the view changed.
    std::function<void()> OnSelectionChanged;
    std::function<void()> OnEventSelectionChanged;
    std::function<void()> OnViewChanged;
    // A click in a group made its resource the selected one.
    std::function<void()> OnResourceSelected;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    void storageChanged();
    void eventRemoving(TSchedulerEvent* Event);
    std::vector<const TSchedulerEvent*> eventsShown() const;
    QPoint contentPoint(const QPoint& ViewportPoint) const;
    void paintDay(QPainter& Painter);
    void paintMonth(QPainter& Painter);
    void paintWeek(QPainter& Painter);
    void paintTimeGrid(QPainter& Painter);
    void paintYear(QPainter& Painter);
    void paintResourceHeader(QPainter& Painter, const QRect& Rect, const TGroupResource& Resource);
    void makeNavigatorBar();
    void placeNavigatorBar();
    void setMode(TSchedulerViewMode Mode);
    void relayoutMonth(const std::vector<const TSchedulerEvent*>& Events);
    void paintEventBox(QPainter& Painter, const TLaidOutEvent& Piece, const QRect& Rect);
    QColor eventColor(const TSchedulerEvent& Event) const;
    bool isWorkDay(TDateTime Day) const;
    void selectCell(const THitInfo& Hit, bool Extend);
    void moveSelection(int Key);
    void updateScrollBar();

    void listen(bool On);
    TSchedulerStorage* FStorage = nullptr;
    int FChangedId = 0;
    int FRemovingId = 0;
    int FDestroyingId = 0;
    TSchedulerViewMode FMode = TSchedulerViewMode::Day;
    TDateTime FFirstDay = 0;
    int FDayCount = 1;
    std::vector<TDateTime> FDays;  // the day view's days, in date order
    TDateTime FOtherDate = 0;      // the week's, time grid's or year's day
    TDateTime FMonth = 0;
    int FTimeScale = 30;
    int FStartOfWeek = 2;
    int FFirstWeekOfYear = 0;
    bool FShowWeekNumbers = true;
    int FWorkDays = 0x3E;  // Monday .. Friday
    TDateTime FWorkStart = 8.0 / 24;
    TDateTime FWorkFinish = 17.0 / 24;
    TDateTime FSelStart = 0;
    TDateTime FSelFinish = 0;
    TDateTime FSelAnchor = 0;
    bool FSelAllDay = false;
    QString FSelResource;
    std::vector<TSchedulerEvent*> FSelectedEvents;
    // The event pressed on, until the button is released: where it was
    // grabbed (its part and day) and whether the drag has begun.
    struct TEventDrag {
        TSchedulerEvent* Event = nullptr;
        THitPart Part = THitPart::None;
        TDateTime Day = 0;
        QPoint Origin;
        bool Active = false;
    } FDrag;
    void finishDrag(const THitInfo& Target);
    bool moveEvent(TSchedulerEvent* Event, TDateTime NewStart, const QString& ResourceID);
    TDayViewLayout FDay;
    TMonthViewLayout FMonthLayout;
    // The month view grouped: one month's layout per group (by resource) or
    // per resource within each day (by date, one layout per resource laid
    // over the cells' parts).
    std::vector<TMonthViewLayout> FMonthGroups;
    std::vector<QRect> FMonthGroupHeaders;
    TWeekViewLayout FWeekLayout;
    TTimeGridLayout FGridLayout;
    TYearViewLayout FYearLayout;
    std::vector<TLaidOutEvent> FMonthGroupEvents;
    TSchedulerGrouping FDayGrouping = TSchedulerGrouping::Resource;
    TSchedulerGrouping FWeekGrouping = TSchedulerGrouping::Date;
    TSchedulerGrouping FMonthGrouping = TSchedulerGrouping::Resource;
    TResourceNavigatorModel FNavigator;
    QWidget* FNavigatorBar = nullptr;
    std::vector<QToolButton*> FNavigatorButtons;
    TResourceImagePosition FImagePosition = TResourceImagePosition::Top;
    bool FRotateCaptions = false;
    bool FWeekCompress = false;
    bool FMonthCompress = false;
    bool FDayWorkTimeOnly = false;
    bool FAlwaysShowTime = false;
    TTimeGridUnit FMajorUnit = TTimeGridUnit::Week;
    bool FGridWorkDays = false;
    bool FGridWorkTime = false;
    int FAdditionalZone = 30;
    bool FShowAdditionalZone = false;
    std::vector<TLaidOutEvent> FNoEvents;
};
