// The calendar window (see calendar_form.h).
#include "sections/calendar/window/calendar_series.h"
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/folders/folders.h"
#include "platform/scheduler/go_to_date_dialog.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_commands.h"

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

TCalendarForm* CalendarForm = nullptr;
std::function<bool(TGoToDateDialog&)> TCalendarForm::GoToDatePresenter;

namespace {

const char* const kCalendarSection = "Calendar";

struct TTimeBarInterval {
    const char* Caption;
    int Minutes;
};
const TTimeBarInterval kTimeBarIntervals[] = {{"1 hour", 60},     {"30 minutes", 30}, {"20 minutes", 20},
                                              {"15 minutes", 15}, {"10 minutes", 10}, {"6 minutes", 6},
                                              {"5 minutes", 5}};

TCalendarData* slice()
{
    return dm ? dynamic_cast<TCalendarData*>(dm->Calendar()) : nullptr;
}

}  // namespace

TCalendarForm::TCalendarForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    // 1. The caption (two blanks before the dash).
    setObjectName(QStringLiteral("TCalendarForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Calendar"));
    setAttribute(Qt::WA_DeleteOnClose);
    CalendarForm = this;

    auto* body = new QSplitter(Qt::Vertical, PanelBodyBack());
    body->setObjectName(QStringLiteral("CalendarBody"));
    cxScheduler1 = new TSchedulerControl(body);
    cxScheduler1->setObjectName(QStringLiteral("cxScheduler1"));
    vstAppLinks = new TRelatedLinksList(body);
    vstAppLinks->setObjectName(QStringLiteral("vstAppLinks"));
    if (dm)
        dm->SetUpRelatedLinksList(vstAppLinks);
    body->addWidget(cxScheduler1);
    body->addWidget(vstAppLinks);
    body->setStretchFactor(0, 3);
    body->setStretchFactor(1, 1);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        layout->insertWidget(1, body, 1);
        // The body's closing stretch gives way: the scheduler takes the height.
        layout->setStretch(layout->count() - 1, 0);
    }
    if (dm && dm->SchedulerDBStorage())
        cxScheduler1->SetStorage(dm->SchedulerDBStorage());
    cxScheduler1->OnBeforeEditing = [this](TSchedulerEvent& Event, bool InPlace) {
        return cxScheduler1BeforeEditing(Event, InPlace);
    };
    cxScheduler1->OnAfterEditing = [this](TSchedulerEvent* Event) { cxScheduler1AfterEditing(Event); };
    cxScheduler1->OnBeforeDeleting = [this](TSchedulerEvent& Event) { return cxScheduler1BeforeDeleting(Event); };
    cxScheduler1->OnCanDelete = [this](TSchedulerEvent& Event) { return DeletingAllowed(rights(), Event.ItemKind()); };
    cxScheduler1->OnEventSelectionChanged = [this] { cxScheduler1EventSelectionChanged(); };
    cxScheduler1->OnViewChanged = [this] { UpdateCalendarActions(); };

    // The view commands.
    Show1DayCalendar = makeAction("Show1DayCalendar", QStringLiteral("Day"));
    Show5DayCalendar = makeAction("Show5DayCalendar", QStringLiteral("Work Week"));
    ShowMonthCalendar = makeAction("ShowMonthCalendar", QStringLiteral("Month"));
    actGoToOtherDate = makeAction("actGoToOtherDate", QStringLiteral("Go To Other Date"));
    for (QAction* view : {Show1DayCalendar, Show5DayCalendar, ShowMonthCalendar})
        view->setCheckable(true);
    connect(Show1DayCalendar, &QAction::triggered, this, [this] { ShowCustomDaysCalendarExecute(0); });
    connect(Show5DayCalendar, &QAction::triggered, this, [this] { ShowCustomDaysCalendarExecute(1); });
    connect(ShowMonthCalendar, &QAction::triggered, this, [this] { ShowCustomDaysCalendarExecute(3); });
    connect(actGoToOtherDate, &QAction::triggered, this, [this] { ShowCustomDaysCalendarExecute(4); });
    actPreviousDay = makeAction("actPreviousDay", QStringLiteral("Previous Period/Day"));
    actGoToToday = makeAction("actGoToToday", QStringLiteral("Go to Today"), QKeySequence(QStringLiteral("Alt+Home")));
    actNextDay = makeAction("actNextDay", QStringLiteral("Next Period/Day"));
    actFullRefresh = makeAction("actFullRefresh", QStringLiteral("Full Refresh"), QKeySequence(Qt::Key_F5));
    connect(actGoToToday, &QAction::triggered, this, [this] {
        const int days = cxScheduler1->MonthViewActive() ? 0 : static_cast<int>(cxScheduler1->SelectedDays().size());
        const TCalendarMove move = GoToTodayMove(ViewOf(cxScheduler1->MonthViewActive(), days), Today());
        if (move.WorkWeek)
            cxScheduler1->GoToDate(move.First, TGoToDateMode::WorkWeek);
        else
            goTo(move.Month, move.First, move.DayCount);
        UpdateCalendarActions();
    });
    auto period = [this](bool Next) {
        const int days = cxScheduler1->MonthViewActive() ? 0 : static_cast<int>(cxScheduler1->SelectedDays().size());
        const TCalendarMove move = PeriodMove(ViewOf(cxScheduler1->MonthViewActive(), days), Next,
                                              cxScheduler1->FirstSelectedDay(), days, cxScheduler1->SelectionStart());
        goTo(move.Month, move.First, move.DayCount);
    };
    connect(actNextDay, &QAction::triggered, this, [period] { period(true); });
    connect(actPreviousDay, &QAction::triggered, this, [period] { period(false); });
    connect(actFullRefresh, &QAction::triggered, this, [] {
        if (TCalendarData* data = slice())
            data->RefreshCalendar();
    });

    TimeBarIntervalsMenu = new QMenu(QStringLiteral("Time Bar Intervals"), this);
    TimeBarIntervalsMenu->setObjectName(QStringLiteral("TimeBarIntervalsMenu"));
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
    FViewToolbar->addWidget(timeBar);
    FViewToolbar->addActions({Show1DayCalendar, Show5DayCalendar, ShowMonthCalendar, actGoToOtherDate, actPreviousDay,
                              actGoToToday, actNextDay});
    FAppToolbar = new QToolBar(QStringLiteral("Calendar Appointment Control"), this);
    FAppToolbar->setObjectName(QStringLiteral("tbCalendarAppControl"));
    FAppToolbar->addActions({AddNewAppointment, actAddAllDayAppointment, EditSelectedAppointment,
                             DeleteSelectedAppointment, actEditRecurrence, actFullRefresh});
    if (MainWindow()) {
        MainWindow()->addToolBar(Qt::TopToolBarArea, FViewToolbar);
        MainWindow()->addToolBar(Qt::TopToolBarArea, FAppToolbar);
    }

    // 8 to 11: the settings, the work time, today, the week settings.
    ApplyDateNavigatorOptions(dm ? dm->Options.dnStartOfWeek : 2, dm ? dm->Options.dnFirstWeekOfYear : 0,
                              dm ? dm->Options.dnShowWeekNumbers : true);
    LoadSettings();
    ApplyResourceWorkTimes();
    if (dm)
        dm->CalendarDate = Today();
    if (FSelectedDaysCount > 0 && cxScheduler1->DayViewActive())
        cxScheduler1->ShowDays(Today(), FSelectedDaysCount);
    UpdateCalendarActions();
}

int TCalendarForm::CreateLinkedAppointment(const QString& FirstText)
{
    int id = 0;
    if (dm && dm->Connected())
        cxScheduler1->CreateEventViaDialog(false, FirstText, &id);
    return id;
}

TCalendarForm::~TCalendarForm()
{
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
    addAction(action);
    return action;
}

void TCalendarForm::UpdateLook()
{
    ApplyTheme();
}

void TCalendarForm::FirstShow()
{
    UpdateLook();
    UpdateCalendarActions();
}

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
    return rights;
}

void TCalendarForm::UpdateCalendarActions()
{
    const TCalendarRights current = rights();
    const int selected = static_cast<int>(cxScheduler1->SelectedEvents().size());
    const int appointment = dm ? dm->CurrentAppointmentID : -1;
    const auto apply = [](QAction* Action, TCommandState State) {
        Action->setEnabled(State.Enabled);
        Action->setVisible(State.Visible);
    };
    apply(AddNewAppointment, AddAppointmentCommand(current));
    apply(actAddAllDayAppointment, AddAppointmentCommand(current));
    apply(EditSelectedAppointment, EditAppointmentCommand(current, appointment, selected));
    apply(DeleteSelectedAppointment, DeleteAppointmentCommand(current, appointment, selected));
    apply(actEditRecurrence, EditAppointmentCommand(current, appointment, selected));
    const int days = static_cast<int>(cxScheduler1->SelectedDays().size());
    Show1DayCalendar->setChecked(cxScheduler1->DayViewActive() && days == 1);
    Show5DayCalendar->setChecked(cxScheduler1->DayViewActive() && days == 5);
    ShowMonthCalendar->setChecked(cxScheduler1->MonthViewActive());
    for (QAction* item : FTimeScales->actions())
        item->setChecked(item->data().toInt() == cxScheduler1->TimeScale());
}

int TCalendarForm::ViewMode() const
{
    int mode = 0;
    if (cxScheduler1->DayViewActive() && cxScheduler1->SelectedDays().size() == 5)
        mode = 1;
    if (cxScheduler1->MonthViewActive())
        mode = 3;
    return mode;
}

void TCalendarForm::goTo(bool Month, TDateTime First, int DayCount)
{
    if (Month)
        cxScheduler1->GoToDate(First, TGoToDateMode::Month);
    else
        cxScheduler1->ShowDays(First, DayCount);
    UpdateCalendarActions();
}

void TCalendarForm::ShowCustomDaysCalendarExecute(int Mode)
{
    TDateTime date = cxScheduler1->FirstSelectedDay();
    if (cxScheduler1->SelectionStart() > 1.0)
        date = std::floor(cxScheduler1->SelectionStart());
    if (dm)
        dm->CalendarDate = date;
    switch (Mode) {
    case 0:
        cxScheduler1->GoToDate(date, TGoToDateMode::OneDay);
        break;
    case 1:
        cxScheduler1->GoToDate(date, TGoToDateMode::WorkWeek);
        break;
    case 3:
        cxScheduler1->GoToDate(date, TGoToDateMode::Month);
        break;
    case 4: {
        const TGoToDateMode current = cxScheduler1->MonthViewActive() ? TGoToDateMode::Month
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
    UpdateCalendarActions();
}

void TCalendarForm::setTimeScale(int Minutes)
{
    cxScheduler1->SetTimeScale(Minutes);
    UpdateCalendarActions();
}

// ---- The scheduler's questions.

bool TCalendarForm::cxScheduler1BeforeEditing(TSchedulerEvent& Event, bool /*InPlace*/)
{
    if (!dm || !dm->DayViewEvents || !dm->DayViewEvents->GetActive())
        return false;
    if (!EditingAllowed(rights(), Event.ItemId(), Event.ItemKind()))
        return false;
    if (TCalendarData* data = slice())
        data->EventEditing = true;
    return true;
}

void TCalendarForm::cxScheduler1AfterEditing(TSchedulerEvent* /*Event*/)
{
    if (TCalendarData* data = slice())
        data->EventEditing = false;
    UpdateCalendarActions();
}

bool TCalendarForm::cxScheduler1BeforeDeleting(TSchedulerEvent& Event)
{
    if (!dm || !dm->Folders || !dm->Folders->GetActive())
        return false;
    if (!DeletingAllowed(rights(), Event.ItemKind()))
        return false;
    TSchedulerStorage* storage = cxScheduler1->Storage();
    const TSeriesChoice choice = storage ? AskOccurrenceOrSeries(*storage, Event) : TSeriesChoice::Occurrence;
    if (choice == TSeriesChoice::Cancel)
        return false;
    if (DynaMessCustom2(mkWarning, QStringLiteral("Are you sure you want to delete the selected Appointment?."), {},
                        QStringLiteral("&Delete Appointment"), QStringLiteral("&Cancel"))
        != 6)
        return false;
    if (choice == TSeriesChoice::Series) {
        // The series goes with every row of it; the occurrence asked about with it.
        if (TSchedulerEvent* pattern = SeriesPatternOf(*storage, Event))
            storage->DeleteEvent(pattern);
        return false;
    }
    return true;
}

void TCalendarForm::cxScheduler1EventSelectionChanged()
{
    if (dm) {
        const auto events = cxScheduler1->SelectedEvents();
        dm->CurrentAppointmentID =
            !events.empty() && events.front()->ItemKind() == ekAppointment ? events.front()->ItemId() : -1;
        FLinkKind = events.empty() ? ekAppointment : events.front()->ItemKind();
        FLinkId = events.empty() ? -1 : events.front()->ItemId();
        dm->ShowRelatedLinks(vstAppLinks, FLinkId, FLinkKind);
    }
    UpdateCalendarActions();
}

void TCalendarForm::ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers)
{
    cxScheduler1->SetStartOfWeek(StartOfWeek);
    cxScheduler1->SetFirstWeekOfYear(FirstWeekOfYear);
    cxScheduler1->SetShowWeekNumbers(ShowWeekNumbers);
}

bool TCalendarForm::RelatedLinksItem(int& ItemIdType, int& ItemId) const
{
    if (FLinkKind == ekAppointment)
        return false;
    ItemIdType = FLinkKind;
    ItemId = FLinkId;
    return true;
}

// ---- Work time and links.

void TCalendarForm::ApplyResourceWorkTimes()
{
    TDateTime start = 12.0 / 24;
    TDateTime finish = 13.0 / 24;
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

void TCalendarForm::LocateItem(TDateTime Date, int ItemId, int ItemKind)
{
    cxScheduler1->GoToDate(Date);
    cxScheduler1->ClearEventSelection();
    for (const TLaidOutEvent& piece : cxScheduler1->LaidOutEvents()) {
        if (piece.Event->ItemId() != ItemId || piece.Event->ItemKind() != ItemKind)
            continue;
        auto* event = const_cast<TSchedulerEvent*>(piece.Event);
        cxScheduler1->SelectEvent(event);
        cxScheduler1->MakeEventVisible(event);
        break;
    }
    UpdateCalendarActions();
}

// ---- Settings and closing.

void TCalendarForm::LoadSettings()
{
    int mode = 0;
    TvelmRegistry registry(MainSettingsFile());
    if (registry.OpenKey(QLatin1String(kCalendarSection), false) && registry.KeyExists(QLatin1String(kCalendarSection))) {
        const bool bordered = isWindow();
        if (bordered && registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized")))
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (bordered && registry.ValueExists(QStringLiteral("Width")))
            setGeometry(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")),
                        registry.ReadInteger(QStringLiteral("Width")), registry.ReadInteger(QStringLiteral("Height")));
        if (registry.ValueExists(QStringLiteral("TimeBarIntervals")))
            cxScheduler1->SetTimeScale(registry.ReadInteger(QStringLiteral("TimeBarIntervals")));
        if (registry.ValueExists(QStringLiteral("SelectedDays.Count")))
            FSelectedDaysCount = std::max(0, registry.ReadInteger(QStringLiteral("SelectedDays.Count")));
        if (registry.ValueExists(QStringLiteral("CalendarViewMode")))
            mode = registry.ReadInteger(QStringLiteral("CalendarViewMode"));
    }
    if (mode == 0 || mode == 1 || mode == 3)
        ShowCustomDaysCalendarExecute(mode);
}

void TCalendarForm::SaveSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QLatin1String(kCalendarSection), true))
            return;
        if (isWindow()) {
            registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
            if (windowState() == Qt::WindowNoState) {
                registry.WriteInteger(QStringLiteral("Top"), y());
                registry.WriteInteger(QStringLiteral("Left"), x());
                registry.WriteInteger(QStringLiteral("Width"), width());
                registry.WriteInteger(QStringLiteral("Height"), height());
            }
        }
        registry.WriteInteger(QStringLiteral("SelectedDays.Count"),
                              cxScheduler1->DayViewActive() ? static_cast<int>(cxScheduler1->SelectedDays().size()) : 0);
        registry.WriteInteger(QStringLiteral("TimeBarIntervals"), cxScheduler1->TimeScale());
        registry.WriteInteger(QStringLiteral("CalendarViewMode"), ViewMode());
    } catch (const std::exception& error) {
        // A close is never refused for its settings.
        qWarning("The calendar's settings were not saved: %s", error.what());
    }
}

bool TCalendarForm::FormCloseQuery()
{
    SaveSettings();
    return true;
}

void TCalendarForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}
