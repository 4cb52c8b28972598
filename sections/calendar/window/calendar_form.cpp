// The calendar window (see calendar_form.h).
#include "sections/calendar/window/calendar_series.h"
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/go_to_date_dialog.h"
#include "platform/scheduler/resources_dialog.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_commands.h"
#include "sections/calendar/window/calendar_task_pad.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QSplitter>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

// Builds the calendar window around a TSchedulerControl and keeps its commands and date navigator
// in step with it. The constructor ties the control's callbacks to the cxScheduler1 methods: the
// Before ones answer whether an action may go ahead, mostly from the rights() record, while others
// refresh the window after a change. View commands pass through ShowCustomDaysCalendarExecute or
// goTo, which move the scheduler and end in UpdateCalendarActions, where ticks and enabled states
// are read back from the scheduler and the rights. The data module dm supplies the user, options
// and connection and may be null, so it is tested before use.
TCalendarForm* CalendarForm = nullptr;
// When set, this is called with the Go To dialog in place of exec(), and its result counts as the
// user's acceptance. Being static, it is shared by all instances of the window.
std::function<bool(TGoToDateDialog&)> TCalendarForm::GoToDatePresenter;
std::function<bool(TResourcesDialog&)> TCalendarForm::ResourcesPresenter;

namespace {

struct TTimeBarInterval {
    const char* Caption;
    int Minutes;
};
// The minutes serve both as the menu item's data and as the value given to SetTimeScale.
// UpdateCalendarActions ticks the item whose minutes equal the scheduler's TimeScale, so a scale
// outside this table leaves the menu without a tick.
const TTimeBarInterval kTimeBarIntervals[] = {{"1 hour", 60},     {"30 minutes", 30}, {"20 minutes", 20},
                                              {"15 minutes", 15}, {"10 minutes", 10}, {"6 minutes", 6},
                                              {"5 minutes", 5}};

TCalendarData* slice()
{
    // Null without a data module and also when its calendar is not a TCalendarData, so callers
    // test the result before use.
    return dm ? dynamic_cast<TCalendarData*>(dm->Calendar()) : nullptr;
}

// The view of the scheduler as the command rules name it.
TCalendarView activeView(const TSchedulerControl& Control)
{
    switch (Control.ViewMode()) {
    case TSchedulerViewMode::Week:
        return TCalendarView::Week;
    case TSchedulerViewMode::Month:
        return TCalendarView::Month;
    case TSchedulerViewMode::TimeGrid:
        return TCalendarView::TimeGrid;
    case TSchedulerViewMode::Year:
        return TCalendarView::Year;
    case TSchedulerViewMode::Day:
        break;
    }
    // Reached from the Day mode, which can show one day or several: the count of selected days
    // goes along so that ViewOf can tell these cases apart.
    return ViewOf(false, static_cast<int>(Control.SelectedDays().size()));
}

}  // namespace

// The order of the steps matters. The scheduler comes first, as the callbacks are set on it, and
// the view and appointment actions exist before the toolbars take them. The work time and week
// settings follow LoadSettings, so they have the last word over what it sets; only then is the day
// view placed on today. The closing UpdateCalendarActions needs the actions made above it.
TCalendarForm::TCalendarForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    // 1. The caption (two blanks before the dash).
    setObjectName(QStringLiteral("TCalendarForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Calendar"));
    // Closing destroys the window, so the destructor is the place where CalendarForm is cleared
    // and the storage listener removed.
    setAttribute(Qt::WA_DeleteOnClose);
    CalendarForm = this;

    // The view beside the control box (the date navigator above the detail pane).
    FBody = new QSplitter(Qt::Horizontal, PanelBodyBack());
    FBody->setObjectName(QStringLiteral("CalendarBody"));
    cxScheduler1 = new TSchedulerControl(FBody);
    cxScheduler1->setObjectName(QStringLiteral("cxScheduler1"));
    makeControlBox();
    makeDetailsPane();
    makeTaskPad();
    makeDetailsMenu();
    FBody->addWidget(cxScheduler1);
    FBody->addWidget(ControlBox);
    // Extra width goes to the scheduler while the control box keeps its own, and the user cannot
    // drag the splitter until the scheduler is gone, as pane 0 is not collapsible.
    FBody->setStretchFactor(0, 1);
    FBody->setStretchFactor(1, 0);
    FBody->setCollapsible(0, false);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        layout->insertWidget(1, FBody, 1);
        // The body's closing stretch gives way: the scheduler takes the height.
        layout->setStretch(layout->count() - 1, 0);
    }
    // Without a data module or its storage nothing is set here, which is why later code tests
    // Storage() for null.
    if (dm && dm->SchedulerDBStorage())
        cxScheduler1->SetStorage(dm->SchedulerDBStorage());
    cxScheduler1->OnBeforeEditing = [this](TSchedulerEvent& Event, bool InPlace) {
        return cxScheduler1BeforeEditing(Event, InPlace);
    };
    cxScheduler1->OnAfterEditing = [this](TSchedulerEvent* Event) { cxScheduler1AfterEditing(Event); };
    cxScheduler1->OnBeforeDeleting = [this](TSchedulerEvent& Event) { return cxScheduler1BeforeDeleting(Event); };
    cxScheduler1->OnBeforeDragEvent = [this](TSchedulerEvent& Event) { return cxScheduler1BeforeDragEvent(Event); };
    cxScheduler1->OnDropEvent = [this](TSchedulerEvent& Event, TDateTime NewStart, const QString& ResourceID) {
        return cxScheduler1DropEvent(Event, NewStart, ResourceID);
    };
    cxScheduler1->OnBeforeSizingEvent = [this](TSchedulerEvent& Event) { return cxScheduler1BeforeSizingEvent(Event); };
    cxScheduler1->OnAfterSizingEvent = [this](TSchedulerEvent*) {
        ShowSelectedItemDetails();
        UpdateCalendarActions();
    };
    cxScheduler1->OnCanDelete = [this](TSchedulerEvent& Event) { return DeletingAllowed(rights(), Event.ItemKind()); };
    cxScheduler1->OnEventSelectionChanged = [this] { cxScheduler1EventSelectionChanged(); };
    cxScheduler1->OnViewChanged = [this] {
        UpdateCalendarActions();
        SyncNavigator();
    };
    cxScheduler1->OnSelectionChanged = [this] { cxScheduler1SelectionChanged(); };
    cxScheduler1->OnResourceSelected = [this] { cxScheduler1SelectionChanged(); };
    // The fixed settings: the flat look, no built-in menus or hints (the
    // window's own pop-up menu comes later), no in-place editing (the
    // control has none), 3 resources per page.
    cxScheduler1->setFrameShape(QFrame::NoFrame);
    cxScheduler1->setContextMenuPolicy(Qt::NoContextMenu);
    cxScheduler1->SetResourcesPerPage(3);
    cxScheduler1->OnGetResourceImage = [](const TGroupResource& Resource) -> QPixmap {
        // An index outside the list, such as -1 or Count() itself, gives an empty pixmap, as does
        // a missing list.
        if (!dm || !dm->ImageListUsers || Resource.ImageIndex < 0 || Resource.ImageIndex >= dm->ImageListUsers->Count())
            return {};
        try {
            return dm->ImageListUsers->Icon(Resource.ImageIndex).pixmap(16, 16);
        } catch (const std::exception&) {
            // A picture that cannot be decoded leaves the header without one.
            return {};
        }
    };

    // The view commands.
    Show1DayCalendar = makeAction("Show1DayCalendar", QStringLiteral("Day"));
    Show5DayCalendar = makeAction("Show5DayCalendar", QStringLiteral("Work Week"));
    ShowWeekCalendar = makeAction("ShowWeekCalendar", QStringLiteral("Week"));
    ShowMonthCalendar = makeAction("ShowMonthCalendar", QStringLiteral("Month"));
    actGoToOtherDate = makeAction("actGoToOtherDate", QStringLiteral("Go To Other Date"));
    ShowTimeGridCalendar = makeAction("ShowTimeGridCalendar", QStringLiteral("Time Grid"));
    ShowYearCalendar = makeAction("ShowYearCalendar", QStringLiteral("Year"));
    // The running number is the command's mode: Day 0, Work Week 1, Week 2, Month 3, Go To Other
    // Date 4, Time Grid 5, Year 6. ShowCustomDaysCalendarExecute switches on these and ViewMode
    // answers in the same numbers, so a change in the order of this list would send commands to
    // the wrong view.
    int tag = 0;
    for (QAction* view : {Show1DayCalendar, Show5DayCalendar, ShowWeekCalendar, ShowMonthCalendar, actGoToOtherDate,
                          ShowTimeGridCalendar, ShowYearCalendar}) {
        const int mode = tag++;
        // Go To Other Date opens a dialog and is no view of its own, so it carries no tick.
        view->setCheckable(view != actGoToOtherDate);
        view->setData(mode);
        connect(view, &QAction::triggered, this, [this, mode] { ShowCustomDaysCalendarExecute(mode); });
    }
    actPreviousDay = makeAction("actPreviousDay", QStringLiteral("Previous Period/Day"));
    actGoToToday = makeAction("actGoToToday", QStringLiteral("Go to Today"), QKeySequence(QStringLiteral("Alt+Home")));
    actNextDay = makeAction("actNextDay", QStringLiteral("Next Period/Day"));
    actFullRefresh = makeAction("actFullRefresh", QStringLiteral("Full Refresh"), QKeySequence(Qt::Key_F5));
    connect(actGoToToday, &QAction::triggered, this, [this] { goTo(GoToTodayMove(activeView(*cxScheduler1), Today())); });
    // The slots below hold copies of this lambda, since the local is gone once the constructor
    // returns. The view, the day count and the selection are read when the command runs, not here.
    auto period = [this](bool Next) {
        const int days = static_cast<int>(cxScheduler1->SelectedDays().size());
        goTo(PeriodMove(activeView(*cxScheduler1), Next, cxScheduler1->FirstSelectedDay(), days,
                        cxScheduler1->SelectionStart()));
    };
    connect(actNextDay, &QAction::triggered, this, [period] { period(true); });
    connect(actPreviousDay, &QAction::triggered, this, [period] { period(false); });
    connect(actFullRefresh, &QAction::triggered, this, [] {
        if (TCalendarData* data = slice())
            data->RefreshCalendar();
    });

    TimeBarIntervalsMenu = new QMenu(QStringLiteral("Time Bar Intervals"), this);
    TimeBarIntervalsMenu->setObjectName(QStringLiteral("TimeBarIntervalsMenu"));
    // A new QActionGroup is exclusive, so ticking one interval unticks the one before it.
    FTimeScales = new QActionGroup(this);
    for (const TTimeBarInterval& interval : kTimeBarIntervals) {
        QAction* item = TimeBarIntervalsMenu->addAction(QLatin1String(interval.Caption));
        item->setCheckable(true);
        item->setData(interval.Minutes);
        item->setObjectName(QStringLiteral("TimeBar%1").arg(interval.Minutes));
        FTimeScales->addAction(item);
        const int minutes = interval.Minutes;
        connect(item, &QAction::triggered, this, [this, minutes] { setTimeScale(minutes); });
    }

    // The appointment commands.
    AddNewAppointment = makeAction("AddNewAppointment", QStringLiteral("Add a New Appointment"),
                                   QKeySequence(QStringLiteral("Ctrl+N")));
    actAddAllDayAppointment = makeAction("actAddAllDayAppointment", QStringLiteral("Add an All Day Appointment"));
    EditSelectedAppointment = makeAction("EditSelectedAppointment", QStringLiteral("Edit Selected Appointment"));
    DeleteSelectedAppointment = makeAction("DeleteSelectedAppointment", QStringLiteral("Delete Selected Appointment"));
    actEditRecurrence = makeAction("actEditRecurrence", QStringLiteral("Set Recurrence"));
    connect(actEditRecurrence, &QAction::triggered, this, [this] {
        TSchedulerStorage* storage = cxScheduler1->Storage();
        if (!dm || !dm->Connected() || !storage)
            return;
        const auto events = cxScheduler1->SelectedEvents();
        // The && chain makes front() wait for the test for an empty selection, and an event the
        // storage does not hold never reaches SetEventRecurrence. Both cases count as unchanged,
        // just like a false from that call, and lead to the repaint below.
        const bool changed = !events.empty() && storage->Holds(events.front())
                             && SetEventRecurrence(*storage, *events.front(), this);
        if (!changed) {
            cxScheduler1->Relayout();
            cxScheduler1->viewport()->update();
        }
        UpdateCalendarActions();
    });
    connect(AddNewAppointment, &QAction::triggered, this, [this] {
        if (dm && dm->Connected())
            cxScheduler1->CreateEventViaDialog(false);
    });
    connect(actAddAllDayAppointment, &QAction::triggered, this, [this] {
        if (dm && dm->Connected())
            cxScheduler1->CreateEventViaDialog(true);
    });
    connect(EditSelectedAppointment, &QAction::triggered, this, [this] {
        const auto events = cxScheduler1->SelectedEvents();
        // Exactly one event has to be selected; with none front() would be invalid, and with two
        // or more nothing opens.
        if (dm && dm->Connected() && events.size() == 1)
            cxScheduler1->EditEventViaDialog(events.front());
    });
    connect(DeleteSelectedAppointment, &QAction::triggered, this, [this] {
        if (dm && dm->Connected())
            cxScheduler1->DeleteSelectedEvent();
    });

    // The toolbars, in the top dock.
    FViewToolbar = new QToolBar(QStringLiteral("Calendar View Control"), this);
    FViewToolbar->setObjectName(QStringLiteral("tbCalendarViewControl"));
    auto* timeBar = new QToolButton(FViewToolbar);
    timeBar->setText(QStringLiteral("Time Bar Intervals"));
    timeBar->setMenu(TimeBarIntervalsMenu);
    timeBar->setPopupMode(QToolButton::InstantPopup);
    makeViewOptions();
    auto* resourcesButton = new QToolButton(FViewToolbar);
    resourcesButton->setText(QStringLiteral("Show Calendar Resources"));
    resourcesButton->setObjectName(QStringLiteral("btnShowCalendarResources"));
    resourcesButton->setMenu(ShowCalendarResourcesMenu);
    resourcesButton->setPopupMode(QToolButton::InstantPopup);
    FViewToolbar->addWidget(resourcesButton);
    auto* optionsButton = new QToolButton(FViewToolbar);
    optionsButton->setText(QStringLiteral("Calendar View Options"));
    optionsButton->setObjectName(QStringLiteral("btnCalendarViewOptions"));
    optionsButton->setMenu(CalendarViewOptionsMenu);
    optionsButton->setPopupMode(QToolButton::InstantPopup);
    FViewToolbar->addWidget(optionsButton);
    FViewToolbar->addWidget(timeBar);
    FViewToolbar->addActions({Show1DayCalendar, Show5DayCalendar, ShowWeekCalendar, ShowMonthCalendar,
                              ShowTimeGridCalendar, ShowYearCalendar, actGoToOtherDate, actPreviousDay, actGoToToday,
                              actNextDay});
    FAppToolbar = new QToolBar(QStringLiteral("Calendar Appointment Control"), this);
    FAppToolbar->setObjectName(QStringLiteral("tbCalendarAppControl"));
    FAppToolbar->addActions({AddNewAppointment, actAddAllDayAppointment, EditSelectedAppointment,
                             DeleteSelectedAppointment, actEditRecurrence, actFullRefresh});
    // The calendar's docks and toolbars carry Tag 1: its toolbars go to any
    // of its four docks (the task pad keeps its own, Tag 0).
    for (QToolBar* bar : {FViewToolbar, FAppToolbar}) {
        bar->setProperty("Tag", 1);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
    }
    if (MainWindow()) {
        MainWindow()->addToolBar(Qt::TopToolBarArea, FViewToolbar);
        MainWindow()->addToolBar(Qt::TopToolBarArea, FAppToolbar);
    }

    // 8 to 12: the signed-in user's resource, the settings, the work time,
    // today and the selected days, the week settings, the resource navigator.
    FSelectedResourceID = dm ? dm->CurrentUser.ResourceID : QString();
    LoadSettings();
    makeOverlayCommands();
    makeDrawing();
    makeEditCommands();
    makeExchangeCommands();
    makeDayViewMenu();
    ApplyResourceWorkTimes();
    if (dm)
        dm->CalendarDate = Today();
    // The global week settings win over the window's own "StartOfTheWeek".
    ApplyDateNavigatorOptions(dm ? dm->Options.dnStartOfWeek : 2, dm ? dm->Options.dnFirstWeekOfYear : 0,
                              dm ? dm->Options.dnShowWeekNumbers : true);
    // A positive FSelectedDaysCount takes precedence: a count of 3 asks for three days from today.
    // Otherwise a day view that holds five days is taken as a work week and moved to today's.
    // Week, month, time grid and year views are not moved here.
    if (FSelectedDaysCount > 0 && cxScheduler1->DayViewActive())
        cxScheduler1->ShowDays(Today(), FSelectedDaysCount);
    else if (cxScheduler1->DayViewActive() && cxScheduler1->SelectedDays().size() == 5)
        cxScheduler1->GoToDate(Today(), TGoToDateMode::WorkWeek);
    SyncNavigator();
    if (FSelectedDaysCount == 0)
        DateNavigator->SetSelection({});
    // A user who is neither administrator nor manager gets no resource navigator, and neither does
    // a window without a data module.
    const bool keeper = dm && (dm->CurrentUser.IsAdministrator || dm->CurrentUser.IsManager);
    cxScheduler1->SetResourceNavigatorVisibility(keeper ? TResourceNavigatorVisibility::Auto
                                                        : TResourceNavigatorVisibility::Never);
    // The id is kept for the destructor: the listener captures this window, while the storage
    // belongs to the data module and can outlast it.
    if (TSchedulerStorage* storage = cxScheduler1->Storage())
        FStorageChangedId = storage->Changed.Add([this] { MarkNavigatorDays(); });
    MarkNavigatorDays();
    UpdateCalendarActions();
    // 13. The task pad (it fills while its tab shows).
    FillTaskPad();
}

// Gives back the id that the dialog leaves in the local variable. It starts at 0, so 0 comes back
// when there is no connection and also when the dialog writes nothing, and a caller can take it as
// no appointment to link.
int TCalendarForm::CreateLinkedAppointment(const QString& FirstText)
{
    int id = 0;
    if (dm && dm->Connected())
        cxScheduler1->CreateEventViaDialog(false, FirstText, &id);
    return id;
}

TCalendarForm::~TCalendarForm()
{
    // The task pad watches the scheduler's events; it must not see the ones
    // this window's going sends once its own parts are gone.
    if (TaskPadPanel)
        TaskPadPanel->DetachForm();
    if (TSchedulerStorage* storage = cxScheduler1->Storage())
        storage->Changed.Remove(FStorageChangedId);
    // A later calendar window puts itself into CalendarForm in its constructor; the test keeps the
    // going of an older one from wiping out that pointer.
    if (CalendarForm == this)
        CalendarForm = nullptr;
}

QAction* TCalendarForm::makeAction(const char* Name, const QString& Caption, const QKeySequence& Key)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QLatin1String(Name));
    if (!Key.isEmpty()) {
        action->setShortcut(Key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // Qt finds an action's shortcut through the widgets the action was added to. Without this line
    // Ctrl+N, F5 and Alt+Home would hang on the toolbars that also carry these actions.
    addAction(action);
    return action;
}

void TCalendarForm::UpdateLook()
{
    // The theme goes first, as the face colour below is read from the palette afterwards.
    ApplyTheme();
    // The record tabs' panel: the face colour 32 darker on each channel.
    const QColor face = palette().color(QPalette::Button);
    // The clamp keeps dark faces in range: a channel of 240 becomes 208, while one of 20 becomes 0
    // and not -12, which would make the whole colour invalid.
    const QColor darker(std::max(0, face.red() - 32), std::max(0, face.green() - 32), std::max(0, face.blue() - 32));
    QPalette tabs = PanelRecordTabs->palette();
    tabs.setColor(QPalette::Window, darker);
    PanelRecordTabs->setPalette(tabs);
    // A plain child widget does not paint its Window colour by itself; this makes the colour just
    // set visible.
    PanelRecordTabs->setAutoFillBackground(true);
}

void TCalendarForm::FirstShow()
{
    UpdateLook();
    // The resource noted in the constructor is selected here, before the details and the commands
    // are refreshed, so that both refreshes follow the new selection.
    SelectResource(FSelectedResourceID);
    cxScheduler1SelectionChanged();
    UpdateCalendarActions();
}

// Built anew on each call, so a lost connection or a changed permission tells at the next question
// or refresh. Without a data module the record goes back with its default values.
TCalendarRights TCalendarForm::rights() const
{
    TCalendarRights rights;
    if (!dm)
        return rights;
    rights.Connected = dm->Connected();
    rights.FoldersOpen = dm->Folders && dm->Folders->GetActive();
    rights.Add = dm->HasPermission(prAddAppointments);
    rights.Edit = dm->HasPermission(prEditAppointments);
    rights.Delete = dm->HasPermission(prDeleteAppointments);
    rights.Tasks = dm->HasPermission(prTasks);
    rights.EditTasks = dm->HasPermission(prEditTasks);
    rights.DeleteTasks = dm->HasPermission(prDeleteTasks);
    rights.EditContacts = dm->HasPermission(prEditContacts);
    rights.Journal = dm->HasPermission(prJournals);
    rights.EditJournal = dm->HasPermission(prEditJournal);
    rights.AddLinks = dm->HasPermission(prAddRelatedLinks);
    return rights;
}

void TCalendarForm::UpdateCalendarActions()
{
    const TCalendarRights current = rights();
    const int selected = static_cast<int>(cxScheduler1->SelectedEvents().size());
    // Without a data module -1 goes to the rules as the appointment id.
    const int appointment = dm ? dm->CurrentAppointmentID : -1;
    const auto apply = [](QAction* Action, TCommandState State) {
        Action->setEnabled(State.Enabled);
        Action->setVisible(State.Visible);
    };
    apply(AddNewAppointment, AddAppointmentCommand(current));
    apply(actAddAllDayAppointment, AddAppointmentCommand(current));
    apply(EditSelectedAppointment, EditAppointmentCommand(current, appointment, selected));
    apply(DeleteSelectedAppointment, DeleteAppointmentCommand(current, appointment, selected));
    // Setting a recurrence alters an existing appointment, so it goes by the same rule as editing.
    apply(actEditRecurrence, EditAppointmentCommand(current, appointment, selected));
    const int days = static_cast<int>(cxScheduler1->SelectedDays().size());
    // The day count separates the two commands that share the day view. A day view of three days
    // ticks neither of them.
    Show1DayCalendar->setChecked(cxScheduler1->DayViewActive() && days == 1);
    Show5DayCalendar->setChecked(cxScheduler1->DayViewActive() && days == 5);
    ShowWeekCalendar->setChecked(cxScheduler1->WeekViewActive());
    ShowMonthCalendar->setChecked(cxScheduler1->MonthViewActive());
    ShowTimeGridCalendar->setChecked(cxScheduler1->TimeGridActive());
    ShowYearCalendar->setChecked(cxScheduler1->YearViewActive());
    for (QAction* item : FTimeScales->actions())
        item->setChecked(item->data().toInt() == cxScheduler1->TimeScale());
    // The three later groups of commands are passed over while their action is still null, so a
    // call that comes before they are made still refreshes the rest.
    if (actOverlayTasks)
        updateOverlayActions(current);
    if (actCutAppointment)
        UpdateEditCommands();
    if (actAddUser)
        updateExchangeActions(current);
}

// Answers in the numbers the view commands carry as their mode. 4 does not occur, as Go To Other
// Date is no view, and a day view of one day or of three gives 0; just a count of five makes it 1.
int TCalendarForm::ViewMode() const
{
    // A later match wins.
    int mode = 0;
    if (cxScheduler1->DayViewActive() && cxScheduler1->SelectedDays().size() == 5)
        mode = 1;
    if (cxScheduler1->WeekViewActive())
        mode = 2;
    if (cxScheduler1->MonthViewActive())
        mode = 3;
    if (cxScheduler1->TimeGridActive())
        mode = 5;
    if (cxScheduler1->YearViewActive())
        mode = 6;
    return mode;
}

void TCalendarForm::goTo(const TCalendarMove& Move)
{
    // The move rules can answer that there is nowhere to go; the scheduler then stays as it is and
    // just the commands are refreshed.
    if (Move.None) {
        UpdateCalendarActions();
        return;
    }
    switch (Move.Other) {
    case TCalendarView::Week:
        cxScheduler1->ShowWeek(Move.First);
        break;
    case TCalendarView::TimeGrid:
        cxScheduler1->ShowTimeGrid(Move.First);
        break;
    case TCalendarView::Year:
        cxScheduler1->ShowYear(Move.First);
        break;
    default:
        // Day and month moves both land here, told apart by flags. Month is asked before WorkWeek
        // and wins if both are set, and DayCount matters when neither is.
        if (Move.Month)
            cxScheduler1->GoToDate(Move.First, TGoToDateMode::Month);
        else if (Move.WorkWeek)
            cxScheduler1->GoToDate(Move.First, TGoToDateMode::WorkWeek);
        else
            cxScheduler1->ShowDays(Move.First, Move.DayCount);
    }
    UpdateCalendarActions();
}

void TCalendarForm::ShowCustomDaysCalendarExecute(int Mode)
{
    // The first selected day is the fallback. A selection start above 1.0 replaces it, cut to its
    // whole day, so 46000.4 gives 46000; at or below 1.0 the start counts as not set.
    TDateTime date = cxScheduler1->FirstSelectedDay();
    if (cxScheduler1->SelectionStart() > 1.0)
        date = std::floor(cxScheduler1->SelectionStart());
    // Noted before the mode is looked at, so it also changes when the Go To dialog is cancelled.
    if (dm)
        dm->CalendarDate = date;
    switch (Mode) {
    case 0:
        cxScheduler1->GoToDate(date, TGoToDateMode::OneDay);
        break;
    case 1:
        cxScheduler1->GoToDate(date, TGoToDateMode::WorkWeek);
        break;
    case 2:
        cxScheduler1->GoToDate(date, TGoToDateMode::Week);
        break;
    case 3:
        cxScheduler1->GoToDate(date, TGoToDateMode::Month);
        break;
    case 5:
        cxScheduler1->ShowTimeGrid(date);
        break;
    case 6:
        cxScheduler1->ShowYear(date);
        break;
    case 4: {
        // Preselects the dialog's mode from the present view. Time grid and year have no entry of
        // their own here and are judged by the number of selected days, like the day view.
        const TGoToDateMode current = cxScheduler1->MonthViewActive()                ? TGoToDateMode::Month
                                      : cxScheduler1->WeekViewActive()               ? TGoToDateMode::Week
                                      : cxScheduler1->SelectedDays().size() == 5 ? TGoToDateMode::WorkWeek
                                                                                  : TGoToDateMode::OneDay;
        TGoToDateDialog dialog(date, current, this);
        const bool accepted = GoToDatePresenter ? GoToDatePresenter(dialog) : dialog.exec() == QDialog::Accepted;
        if (accepted)
            cxScheduler1->GoToDate(dialog.Date(), dialog.Mode());
        break;
    }
    default:
        break;
    }
    // A click toggles a checkable action by itself, so choosing Week while the week view shows
    // would take its tick away. Reading the ticks back from the scheduler restores it, and also
    // settles them after a cancelled dialog.
    UpdateCalendarActions();
}

void TCalendarForm::setTimeScale(int Minutes)
{
    cxScheduler1->SetTimeScale(Minutes);
    UpdateCalendarActions();
}

// ---- The scheduler's questions.

bool TCalendarForm::cxScheduler1BeforeEditing(TSchedulerEvent& Event, bool InPlace)
{
    HideEventBalloon();
    // Nothing opens, whatever its kind, unless the events table is there and active.
    if (!dm || !dm->DayViewEvents || !dm->DayViewEvents->GetActive())
        return false;
    // The other kinds open where they are kept, never in the appointment editor.
    switch (EditingAnswer(rights(), Event.ItemId(), Event.ItemKind(), InPlace)) {
    case TEditAnswer::Edit:
        // Marks an edit in progress in the calendar data. cxScheduler1AfterEditing takes the mark
        // away, so the two have to stay a pair.
        if (TCalendarData* data = slice())
            data->EventEditing = true;
        return true;
    case TEditAnswer::OpenJournal:
        OpenJournalPage(Event.ItemId());
        return false;
    case TEditAnswer::OpenTask:
        // The command takes no argument and works on the task noted here, so the id has to be set
        // first.
        FOverlayTaskId = Event.ItemId();
        actOpenTaskItemExecute();
        return false;
    case TEditAnswer::EditContact:
        FContactId = Event.ItemId();
        // The refresh has to come between noting the contact and testing the action: isEnabled()
        // would otherwise still give the state from before this contact was chosen.
        UpdateCalendarActions();
        if (actEditContact->isEnabled())
            actEditContactExecute();
        return false;
    case TEditAnswer::Refuse:
        break;
    }
    return false;
}

bool TCalendarForm::cxScheduler1BeforeDragEvent(TSchedulerEvent& Event)
{
    HideEventBalloon();
    // Carries the user's answer over to cxScheduler1DropEvent. It is cleared before the rights are
    // tested, so a refused drag leaves no answer from an earlier one behind.
    FDragSeries = false;
    if (!DraggingAllowed(rights(), Event.ItemKind()))
        return false;
    // An appointment of a series: this occurrence or the whole series.
    TSchedulerStorage* storage = cxScheduler1->Storage();
    // Without a storage there is no series to look up, so the question is skipped and the drag
    // goes on for the single event.
    const TSeriesChoice choice = storage ? AskOccurrenceOrSeries(*storage, Event) : TSeriesChoice::Occurrence;
    FDragSeries = choice == TSeriesChoice::Series;
    return choice != TSeriesChoice::Cancel;
}

bool TCalendarForm::cxScheduler1DropEvent(TSchedulerEvent& Event, TDateTime NewStart, const QString& ResourceID)
{
    TSchedulerStorage* storage = cxScheduler1->Storage();
    TSchedulerEvent* pattern = FDragSeries && storage ? SeriesPatternOf(*storage, Event) : nullptr;
    // Cleared before the first return, so the answer holds for one drop. The pattern found above
    // is what tells the rest of the method that the series was meant.
    FDragSeries = false;
    if (!pattern)
        return false;
    // The series keeps its days (its recurrence gives them); its time of
    // day and its resource follow the drop.
    const TDateTime shift = (NewStart - std::floor(NewStart)) - (Event.Start() - std::floor(Event.Start()));
    TSchedulerEventData values = pattern->Data();
    // The shift is a difference between times of day, with the dates left out. An occurrence at
    // 9:00 (0.375) dropped at 15:00 (0.625) three days on gives 0.25, so the series moves six
    // hours later and stays on its days. Start and Finish get the same shift, which keeps the
    // duration.
    values.Start += shift;
    values.Finish += shift;
    // A drop that names no resource leaves the series with the one it has.
    if (!ResourceID.isEmpty())
        values.ResourceID = ResourceID;
    // The store settles the series' reminder for its new times.
    storage->ModifyEvent(pattern, values);
    return true;
}

bool TCalendarForm::cxScheduler1BeforeSizingEvent(TSchedulerEvent& /*Event*/)
{
    return SizingAllowed(rights());
}

void TCalendarForm::cxScheduler1AfterEditing(TSchedulerEvent* /*Event*/)
{
    // Runs whatever the outcome of the edit was, as the event is not looked at.
    if (TCalendarData* data = slice())
        data->EventEditing = false;
    UpdateCalendarActions();
}

bool TCalendarForm::cxScheduler1BeforeDeleting(TSchedulerEvent& Event)
{
    HideEventBalloon();
    if (!dm || !dm->Folders || !dm->Folders->GetActive())
        return false;
    if (!DeletingAllowed(rights(), Event.ItemKind()))
        return false;
    TSchedulerStorage* storage = cxScheduler1->Storage();
    const TSeriesChoice choice = storage ? AskOccurrenceOrSeries(*storage, Event) : TSeriesChoice::Occurrence;
    // Cancelling the series question ends the matter before a confirmation is shown.
    if (choice == TSeriesChoice::Cancel)
        return false;
    // A task has its own wording and is settled here: the answer 6 lets the deletion go on,
    // anything else stops it. The choice between occurrence and series plays no further part for
    // it.
    if (Event.ItemKind() == ekTask)
        return DynaMessCustom2(mkWarning,
                               QStringLiteral("Are you sure you want to delete the selected Task?. This will completely "
                                              "erase and delete the task."),
                               {}, QStringLiteral("&Delete Task"), QStringLiteral("&Cancel"))
               == 6;
    if (DynaMessCustom2(mkWarning, QStringLiteral("Are you sure you want to delete the selected Appointment?."), {},
                        QStringLiteral("&Delete Appointment"), QStringLiteral("&Cancel"))
        != 6)
        return false;
    // Series can come only from AskOccurrenceOrSeries, which is called just when there is a
    // storage, so the pointer needs no second test here.
    if (choice == TSeriesChoice::Series) {
        // The series goes with every row of it; the occurrence asked about with it.
        if (TSchedulerEvent* pattern = SeriesPatternOf(*storage, Event))
            storage->DeleteEvent(pattern);
        // False although the user agreed: the deletion was carried out here through the pattern,
        // and the scheduler must not go on to delete the occurrence itself. Event may be gone by
        // now and is not used again.
        return false;
    }
    return true;
}

void TCalendarForm::ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers)
{
    // The scheduler and the navigator get the same three values. If one were left out, their weeks
    // would begin on different days or carry different numbers.
    cxScheduler1->SetStartOfWeek(StartOfWeek);
    cxScheduler1->SetFirstWeekOfYear(FirstWeekOfYear);
    cxScheduler1->SetShowWeekNumbers(ShowWeekNumbers);
    DateNavigator->SetStartOfWeek(StartOfWeek);
    DateNavigator->SetFirstWeekOfYear(FirstWeekOfYear);
    DateNavigator->SetShowWeekNumbers(ShowWeekNumbers);
}

bool TCalendarForm::RelatedLinksItem(int& ItemIdType, int& ItemId) const
{
    // An appointment as the link source gives false and leaves both output arguments untouched, so
    // the caller must not read them then.
    if (FLinkKind == ekAppointment)
        return false;
    ItemIdType = FLinkKind;
    ItemId = FLinkId;
    return true;
}

// ---- Work time and links.

void TCalendarForm::ApplyResourceWorkTimes()
{
    // Noon to 13:00 is the seed that the resources widen. Working days of 9:00 to 17:00 and 8:00
    // to 16:00 give 8:00 to 17:00 for the whole calendar. As the start can only move earlier, a
    // day of 14:00 to 18:00 alone still gives 12:00 to 18:00, and with no working day at all the
    // seed remains.
    TDateTime start = 12.0 / 24;
    TDateTime finish = 13.0 / 24;
    // One bit for each weekday: Monday, day 0 of the record, sets bit 1 (value 2), and Sunday, day
    // 6, sets bit 0 (value 1). Monday to Friday makes 62. A day counts as soon as one resource
    // works on it.
    int workDays = 0;
    if (dm)
        for (const Tdm::TdvResData& resource : dm->CalendarResources)
            for (int day = 0; day < 7; ++day) {
                if (!resource.IsWorkDay[static_cast<size_t>(day)])
                    continue;
                // Monday first in the record; Sunday is bit 0 of the scheduler's.
                workDays |= 1 << ((day + 1) % 7);
                start = std::min(start, resource.DayBegins[static_cast<size_t>(day)]);
                finish = std::max(finish, resource.DayEnds[static_cast<size_t>(day)]);
            }
    cxScheduler1->SetWorkTime(workDays, start, finish);
}

void TCalendarForm::MoveSchedulerToDate(double Date)
{
    // The time of day is cut off, so 46000.75 goes to day 46000.
    cxScheduler1->GoToDate(std::floor(Date));
    UpdateCalendarActions();
}

void TCalendarForm::ClearEventSelection()
{
    cxScheduler1->ClearEventSelection();
}

std::vector<TCalendarEventRef> TCalendarForm::ShownEvents() const
{
    std::vector<TCalendarEventRef> shown;
    // The index is the place in the scheduler's present layout, and ShowEvent uses it to find the
    // event again. A reference is therefore good just as long as that layout stands.
    int index = 0;
    for (const TLaidOutEvent& piece : cxScheduler1->LaidOutEvents()) {
        TCalendarEventRef ref;
        ref.Index = index++;
        ref.Id = piece.Event->ItemId();
        ref.Kind = piece.Event->ItemKind();
        ref.Start = piece.Event->Start();
        shown.push_back(ref);
    }
    return shown;
}

void TCalendarForm::ShowEvent(const TCalendarEventRef& Event)
{
    const auto& pieces = cxScheduler1->LaidOutEvents();
    // An index outside the present layout is ignored without a change to the selection.
    if (Event.Index < 0 || Event.Index >= static_cast<int>(pieces.size()))
        return;
    auto* event = const_cast<TSchedulerEvent*>(pieces[static_cast<size_t>(Event.Index)].Event);
    // Its resource comes into view and becomes the selected one.
    const QString resource = event->Data().ResourceID;
    if (!resource.isEmpty()) {
        SelectResource(resource);
        cxScheduler1->SetSelectedResourceID(resource);
    }
    cxScheduler1->SelectEvent(event);
    cxScheduler1->MakeEventVisible(event);
    cxScheduler1SelectionChanged();
    UpdateCalendarActions();
}

void TCalendarForm::LocateItem(TDateTime Date, int ItemId, int ItemKind)
{
    // The move has to come first, as the loop below searches just the events laid out for the
    // dates on show. The old selection is cleared before the search, so an item that is not found
    // leaves nothing selected.
    cxScheduler1->GoToDate(Date);
    cxScheduler1->ClearEventSelection();
    for (const TLaidOutEvent& piece : cxScheduler1->LaidOutEvents()) {
        // Id and kind must both agree, since an appointment and a task, for example, may carry the
        // same number.
        if (piece.Event->ItemId() != ItemId || piece.Event->ItemKind() != ItemKind)
            continue;
        auto* event = const_cast<TSchedulerEvent*>(piece.Event);
        cxScheduler1->SelectEvent(event);
        cxScheduler1->MakeEventVisible(event);
        // The first matching piece is enough, and the scheduler may lay its events out anew after
        // the selection, so the loop does not go on.
        break;
    }
    UpdateCalendarActions();
}

// ---- Closing.

bool TCalendarForm::FormCloseQuery()
{
    // The settings are saved while the window and its scheduler are still whole; the close that
    // follows destroys them.
    SaveSettings();
    return true;
}

void TCalendarForm::closeEvent(QCloseEvent* Event)
{
    // Accepting lets Qt close the window and, with WA_DeleteOnClose set, delete it; ignoring would
    // keep it open.
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}
