// The calendar window's control box (the date navigator above the detail
// pane and its tab strip), the view options and resources menus, the
// current resource and the scheduler's selection change (see
// calendar_form.h).
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "foundation/forms/section/section_frame_parts.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/resources_dialog.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_task_pad.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// The order is the tab index used throughout: 0 and 1 show details, 2 the links, 3 the task pad.
// RecordTabsChange, setLinksCaption and the pages in PanelTabs depend on it, so a new order means
// changing them as well.
const char* const kTabCaptions[] = {"&Detail", "&Comments", "&Links", "&Tasks"};
// How many resources from the front of the list SelectResource hides and restores. Those beyond
// keep their visibility, apart from the target, which is shown wherever it stands.
constexpr int kRememberedResources = 100;

// The months between the first shown and the one holding Day.
int monthsFrom(TDateTime First, TDateTime Day)
{
    const DateParts a = DecodeDate(First);
    const DateParts b = DecodeDate(Day);
    // The day of the month plays no part. From November 2023 to February 2024 this is 12 + (2 -
    // 11) = 3; a Day in an earlier month gives a negative number.
    return (b.year - a.year) * 12 + (b.month - a.month);
}

}  // namespace

// ---- The control box.

void TCalendarForm::makeControlBox()
{
    // Built here without regard to its side; placeControlBox puts it left or right of the
    // scheduler.
    ControlBox = new QWidget(FBody);
    ControlBox->setObjectName(QStringLiteral("ControlBox"));
    auto* column = new QVBoxLayout(ControlBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    DateNavigator = new TDateNavigator(ControlBox);
    DateNavigator->setObjectName(QStringLiteral("DateNavigator"));
    DateNavigator->BoldMarkedDays = true;
    // Two months across at first ("DateNavigator.ColCount" and ".RowCount").
    DateNavigator->SetFixedGrid(2, 1);
    // Set before the two handlers below are attached, so this first date does not run them while
    // the pane is still being built.
    DateNavigator->SetDate(Today());
    DateNavigator->OnSelectionChanged = [this] { navigatorSelectionChanged(); };
    DateNavigator->OnPeriodChanged = [this] { cxScheduler1DateNavigatorPeriodChanged(); };
    column->addWidget(DateNavigator, 0, Qt::AlignHCenter);

    PanelAppsDet = new QWidget(ControlBox);
    PanelAppsDet->setObjectName(QStringLiteral("PanelAppsDet"));
    auto* pane = new QVBoxLayout(PanelAppsDet);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    PanelRecordTabs = new QWidget(PanelAppsDet);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    auto* strip = new QHBoxLayout(PanelRecordTabs);
    strip->setContentsMargins(0, 0, 0, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    // Adds the tabs in array order, which makes the array index the tab index.
    for (const char* caption : kTabCaptions)
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    // Chosen before OnChange is attached: RecordTabsChange uses the pages in PanelTabs, which do
    // not exist yet.
    RecordTabs->SetTabIndex(0);
    // The bool reference is left untouched, so the handler has no say in whether the strip moves.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { RecordTabsChange(NewTab); };
    tbRecordTabsToolbar = new QToolBar(PanelRecordTabs);
    tbRecordTabsToolbar->setObjectName(QStringLiteral("tbRecordTabsToolbar"));
    RecordTabsMenu = new QMenu(QStringLiteral("Tabs"), this);
    RecordTabsMenu->setObjectName(QStringLiteral("RecordTabsMenu"));
    // This menu and the context menu below are filled by the same method, each time they open.
    connect(RecordTabsMenu, &QMenu::aboutToShow, this, [this] { BuildRecordTabsMenu(RecordTabsMenu); });
    auto* tabsButton = new QToolButton(tbRecordTabsToolbar);
    tabsButton->setText(QStringLiteral("Tabs"));
    tabsButton->setMenu(RecordTabsMenu);
    tabsButton->setPopupMode(QToolButton::InstantPopup);
    tbRecordTabsToolbar->addWidget(tabsButton);
    pmRecordTabs = new QMenu(this);
    pmRecordTabs->setObjectName(QStringLiteral("pmRecordTabs"));
    connect(pmRecordTabs, &QMenu::aboutToShow, this, [this] { BuildRecordTabsMenu(pmRecordTabs); });
    // With this policy Qt emits customContextMenuRequested instead of handling the click itself.
    // The point is relative to the strip, hence mapToGlobal before the popup.
    RecordTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RecordTabs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pmRecordTabs->popup(RecordTabs->mapToGlobal(At)); });
    strip->addWidget(RecordTabs, 1);
    strip->addWidget(tbRecordTabsToolbar);
    pane->addWidget(PanelRecordTabs);

    auto* pages = new QWidget(PanelAppsDet);
    auto* stack = new QStackedLayout(pages);
    // The pages enter the stack in PanelTabs order, so a stack index equals a tab index.
    // RecordTabsChange finds the stack through the parent of the first page, so the pages must
    // stay direct children of this widget. Object names count from one: index 0 is PanelTab1.
    for (size_t i = 0; i < PanelTabs.size(); ++i) {
        PanelTabs[i] = new QWidget(pages);
        PanelTabs[i]->setObjectName(QStringLiteral("PanelTab%1").arg(i + 1));
        auto* layout = new QVBoxLayout(PanelTabs[i]);
        layout->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(PanelTabs[i]);
    }
    // With nothing selected the card says so and offers the command that
    // fills the calendar.
    labNoSelection = MakeEmptyPaneLine(PanelTabs[0], QStringLiteral("labNoSelection"),
                                       QStringLiteral("No appointment selected"), QStringLiteral("Add a New Appointment"),
                                       [this] { return AddNewAppointment; },
                                       [this] { UpdateCalendarActions(); },
                                       QStringLiteral("You may not add an appointment here."));
    labNoSelection->show();
    PanelTabs[0]->layout()->addWidget(labNoSelection);
    rveAppDet = new QTextBrowser(PanelTabs[0]);
    rveAppDet->setObjectName(QStringLiteral("rveAppDet"));
    // The browser must not follow a clicked link itself, which would replace the card with the
    // link's target; it still emits anchorClicked.
    rveAppDet->setOpenLinks(false);
    PanelTabs[0]->layout()->addWidget(rveAppDet);
    vstAppLinks = new TRelatedLinksList(PanelTabs[2]);
    vstAppLinks->setObjectName(QStringLiteral("vstAppLinks"));
    PanelTabs[2]->layout()->addWidget(vstAppLinks);
    if (dm)
        dm->SetUpRelatedLinksList(vstAppLinks);
    pane->addWidget(pages, 1);
    column->addWidget(PanelAppsDet, 1);
    // Taken from the size of the grid set above, so it must come after SetFixedGrid.
    // ApplyNavigatorLayout repeats it when the grid changes.
    ControlBox->setMinimumWidth(DateNavigator->sizeHint().width());
}

// Called again after each change of side or visibility. QSplitter moves a widget it already holds
// when that widget is inserted again, so repeated calls add no second pane.
void TCalendarForm::placeControlBox()
{
    // The navigator's side: the view right of it (navigator on the left) or left of it.
    FBody->insertWidget(FNavigatorLeft ? 0 : 1, ControlBox);
    // Stretch factors go by index, and the insertion may just have changed the indexes, so they
    // are looked up and set afterwards. The scheduler takes the spare width.
    FBody->setStretchFactor(FBody->indexOf(cxScheduler1), 1);
    FBody->setStretchFactor(FBody->indexOf(ControlBox), 0);
    // isHidden tells a part's own state, whereas isVisible is false whenever the parent is hidden.
    // Using isVisible here would keep a hidden box from coming back when one of its parts is shown
    // again.
    ControlBox->setVisible(!DateNavigator->isHidden() || !PanelAppsDet->isHidden());
}

void TCalendarForm::SetNavigatorOnLeft(bool Left)
{
    FNavigatorLeft = Left;
    placeControlBox();
}

// The box is placed again afterwards, because it hides as a whole once both navigator and detail
// pane are hidden.
void TCalendarForm::SetNavigatorVisible(bool Visible)
{
    DateNavigator->setVisible(Visible);
    placeControlBox();
}

void TCalendarForm::SetDetailPaneVisible(bool Visible)
{
    PanelAppsDet->setVisible(Visible);
    placeControlBox();
}

// Value holds the columns in the hundreds and the rows below: 302 is three across by two down.
// Values under 100 have no column count and are ignored.
void TCalendarForm::ApplyNavigatorLayout(int Value)
{
    if (Value < 100)
        return;
    const int columns = Value / 100;
    const int rows = Value % 100;
    const TDateNavigatorModel& model = DateNavigator->Model();
    // A count outside 1 to 5 keeps the present one. For 700 the columns come out as 7 and the rows
    // as 0, so neither changes.
    const int newColumns = columns >= 1 && columns <= 5 ? columns : model.Columns();
    const int newRows = rows >= 1 && rows <= 5 ? rows : model.Rows();
    DateNavigator->SetFixedGrid(newColumns, newRows);
    ControlBox->setMinimumWidth(DateNavigator->sizeHint().width());
    // Choosing a layout also brings a hidden navigator back.
    SetNavigatorVisible(true);
    // Another grid spans other dates, so the marks are worked out again.
    MarkNavigatorDays();
}

// ---- The navigator and the view.

void TCalendarForm::SyncNavigator()
{
    // Carries the scheduler's days to the navigator; navigatorSelectionChanged does the reverse.
    // FSyncing is set while either runs, so a change made by one is not sent back by the other.
    if (!DateNavigator || FSyncing)
        return;
    FSyncing = true;
    const std::vector<TDateTime> days = cxScheduler1->SelectedDays();
    if (!days.empty()) {
        const TDateTime first = DateNavigator->FirstDate();
        // Scrolls only if the first selected day lies outside the shown dates, so a navigator that
        // already shows it stays put. With March as first month, a day in June scrolls by 3, and
        // one in January by -2.
        if (days.front() < first || days.front() > DateNavigator->LastDate())
            DateNavigator->ScrollMonths(monthsFrom(DateNavigator->Model().FirstMonth(), days.front()));
        // Reaches navigatorSelectionChanged if the navigator reports the change; FSyncing then
        // makes that method skip the scheduler and go straight to its last step.
        DateNavigator->SetSelection(days);
    }
    FSyncing = false;
}

void TCalendarForm::navigatorSelectionChanged()
{
    // Skipped when the change came from SyncNavigator, since the scheduler already has those days.
    if (!FSyncing) {
        const std::vector<TDateTime> days = DateNavigator->Model().Selection();
        if (!days.empty()) {
            FSyncing = true;
            // One day keeps the other views on it; several make the day view
            // of those days (five of them are the work week).
            if (days.size() == 1 && !cxScheduler1->DayViewActive())
                cxScheduler1->GoToDate(days.front());
            else
                cxScheduler1->ShowDays(days);
            // The first of the selected days stands for the whole selection.
            if (dm)
                dm->CalendarDate = days.front();
            // Cleared before the commands are refreshed, so the guard covers just the change to
            // the scheduler.
            FSyncing = false;
            UpdateCalendarActions();
        }
    }
    // Outside the guard on purpose of order: the counter and the task pad follow a selection
    // change from either side.
    cxScheduler1DateNavigatorSelectionChanged();
}

// Rebuilds the marks from the events between the first and last date shown. Without a storage the
// old marks are just cleared.
void TCalendarForm::MarkNavigatorDays()
{
    if (!DateNavigator)
        return;
    TDateNavigatorModel& model = DateNavigator->Model();
    model.ClearMarks();
    const TDateTime from = DateNavigator->FirstDate();
    // The end is exclusive: with 31 March as the last date shown, this is 1 April.
    const TDateTime to = DateNavigator->LastDate() + 1;
    TSchedulerStorage* storage = cxScheduler1->Storage();
    // The navigator marks what the views show: the overlays too.
    if (storage)
        storage->EnsureRange(from, to, true);
    // Read after EnsureRange, so that the events for the whole span have been asked for first.
    if (storage)
        // The store gives a series' occurrences in the range too.
        for (const TSchedulerEvent* event : storage->EventsBetween(from, to)) {
            TDateTime first = 0, last = 0;
            EventDaySpan(event->Start(), event->Finish(), first, last);
            // Cuts the event to the dates shown. An event from 28 March to 3 April, in a navigator
            // ending on 31 March, marks the 28th to the 31st.
            for (TDateTime day = std::max(first, from); day <= std::min(last, to - 1); day += 1)
                model.AddMark(day);
        }
    DateNavigator->update();
}

// The marks belong to the dates shown, so they are renewed before the task pad is told of the new
// period. The pad may not exist, hence the test.
void TCalendarForm::cxScheduler1DateNavigatorPeriodChanged()
{
    ++NavigatorPeriodChanges;
    MarkNavigatorDays();
    if (TaskPadPanel)
        TaskPadPanel->DateNavigatorPeriodChanged();
}

// Called from navigatorSelectionChanged, including for changes that began in the scheduler.
void TCalendarForm::cxScheduler1DateNavigatorSelectionChanged()
{
    ++NavigatorSelectionChanges;
    if (TaskPadPanel)
        TaskPadPanel->DateNavigatorSelectionChanged();
}

// ---- The view options.

void TCalendarForm::makeViewOptions()
{
    // The tick is set before a handler is connected, so the starting states are not sent to the
    // scheduler from here.
    auto toggle = [this](const char* Name, const QString& Caption, bool Checked) {
        QAction* action = makeAction(Name, Caption);
        action->setCheckable(true);
        action->setChecked(Checked);
        return action;
    };
    actWorkTimeOnly = toggle("actWorkTimeOnly", QStringLiteral("Work Time Only"), false);
    // One tick drives both the day view and the time grid, whichever of them is active.
    connect(actWorkTimeOnly, &QAction::toggled, this, [this](bool On) {
        cxScheduler1->SetDayWorkTimeOnly(On);
        cxScheduler1->SetTimeGridWorkTimeOnly(On);
    });
    actAlwaysShowEventTime = toggle("actAlwaysShowEventTime", QStringLiteral("Always Show Event Time"), false);
    connect(actAlwaysShowEventTime, &QAction::toggled, this, [this](bool On) {
        if (cxScheduler1->DayViewActive())
            cxScheduler1->SetAlwaysShowEventTime(On);
    });
    actEventGradients = toggle("actEventGradients", QStringLiteral("Event Gradients"), true);
    actShowAppTypeOnEvent = toggle("actShowAppTypeOnEvent", QStringLiteral("Show Type and Category on Event"), true);
    // These two store nothing in their handlers; the tick itself is the state, and a change just
    // asks for a repaint.
    for (QAction* repaint : {actEventGradients, actShowAppTypeOnEvent})
        connect(repaint, &QAction::toggled, this, [this] { cxScheduler1->viewport()->update(); });
    actLockCalendarView = toggle("actLockCalendarView", QStringLiteral("Lock Calendar View"), false);
    actLockCalendarView->setVisible(false);
    // Kept for its tick alone: the times are written as text.
    actShowTimeAsClock = toggle("actShowTimeAsClock", QStringLiteral("Show Time As Clock Icons"), false);
    actOrganizeUsers = makeAction("actOrganizeUsers", QStringLiteral("Show/Hide Resources"));
    connect(actOrganizeUsers, &QAction::triggered, this, [this] {
        TSchedulerStorage* storage = cxScheduler1->Storage();
        if (!storage)
            return;
        TResourcesDialog dialog(storage->Resources(), this);
        // A ResourcesPresenter, when set, takes the place of running the dialog, and its result
        // decides whether the choice was accepted.
        const bool accepted = ResourcesPresenter ? ResourcesPresenter(dialog) : dialog.exec() == QDialog::Accepted;
        // Apply is called here just for the presenter's path, where exec has not run.
        if (accepted && ResourcesPresenter)
            dialog.Apply();
        cxScheduler1->Relayout();
    });

    CalendarViewOptionsMenu = new QMenu(QStringLiteral("Calendar View Options"), this);
    CalendarViewOptionsMenu->setObjectName(QStringLiteral("CalendarViewOptionsMenu"));
    // Both menus are filled on opening, because their entries depend on the current view and on
    // the present resources.
    connect(CalendarViewOptionsMenu, &QMenu::aboutToShow, this, [this] { BuildViewOptionsMenu(); });
    ShowCalendarResourcesMenu = new QMenu(QStringLiteral("Show Calendar Resources"), this);
    ShowCalendarResourcesMenu->setObjectName(QStringLiteral("ShowCalendarResourcesMenu"));
    connect(ShowCalendarResourcesMenu, &QMenu::aboutToShow, this, [this] { BuildResourcesMenu(); });
}

// Reads the current state at each opening, so captions and ticks need no upkeep while the menu is
// closed.
void TCalendarForm::BuildViewOptionsMenu()
{
    QMenu* menu = CalendarViewOptionsMenu;
    menu->clear();
    // An entry made here is checkable only if it starts ticked, so plain commands have no tick
    // box. Callers whose entry can be unticked call setCheckable(true) on the result.
    auto item = [menu](const QString& Caption, bool Checked, std::function<void()> Run) {
        QAction* action = menu->addAction(Caption);
        action->setCheckable(Checked);
        action->setChecked(Checked);
        QObject::connect(action, &QAction::triggered, menu, [Run] { Run(); });
        return action;
    };
    // Caption and handler use the same value taken on opening: a shown navigator gives "Hide
    // Calendars", which passes false.
    const bool navigatorShown = !DateNavigator->isHidden();
    item(navigatorShown ? QStringLiteral("Hide Calendars") : QStringLiteral("Show Calendars"), false,
         [this, navigatorShown] { SetNavigatorVisible(!navigatorShown); });
    const bool paneShown = !PanelAppsDet->isHidden();
    item(paneShown ? QStringLiteral("Hide Information Panel") : QStringLiteral("Show Information Panel"), false,
         [this, paneShown] { SetDetailPaneVisible(!paneShown); });
    item(QStringLiteral("Show Calendar on Right"), !FNavigatorLeft, [this] { SetNavigatorOnLeft(false); });
    item(QStringLiteral("Show Calendar on Left"), FNavigatorLeft, [this] { SetNavigatorOnLeft(true); });
    menu->addSeparator();

    const TSchedulerViewMode view = cxScheduler1->ViewMode();
    // Adds the three grouping entries and a separator; called for the day, week and month views.
    auto groupings = [&] {
        const TSchedulerGrouping current = cxScheduler1->Grouping(view);
        const std::pair<const char*, TSchedulerGrouping> kinds[] = {{"Group By Resource", TSchedulerGrouping::Resource},
                                                                    {"Group By Date", TSchedulerGrouping::Date},
                                                                    {"Group By None", TSchedulerGrouping::None}};
        for (const auto& [caption, kind] : kinds) {
            QAction* action = item(QLatin1String(caption), current == kind, [this, view, kind = kind] {
                // The entry belongs to the view the menu was built for. If another view has become
                // current by then, the choice is dropped.
                if (cxScheduler1->ViewMode() == view)
                    cxScheduler1->SetGrouping(view, kind);
            });
            action->setCheckable(true);
        }
        menu->addSeparator();
    };
    switch (view) {
    case TSchedulerViewMode::Day:
        groupings();
        menu->addAction(actShowAppTypeOnEvent);
        menu->addAction(actAlwaysShowEventTime);
        menu->addAction(actWorkTimeOnly);
        break;
    case TSchedulerViewMode::Week:
        groupings();
        menu->addAction(actShowAppTypeOnEvent);
        break;
    case TSchedulerViewMode::Month:
        groupings();
        menu->addAction(actShowAppTypeOnEvent);
        menu->addSeparator();
        menu->addAction(actShowTimeAsClock);
        break;
    // The braces are needed: without them the jump to the next case would pass the initialisation
    // of these locals, which C++ does not allow.
    case TSchedulerViewMode::TimeGrid: {
        QAction* days = item(QStringLiteral("Work Days Only"), cxScheduler1->TimeGridWorkDaysOnly(), [this] {
            // Flips the state found at the click, not the one seen when the menu was built.
            if (cxScheduler1->TimeGridActive())
                cxScheduler1->SetTimeGridWorkDaysOnly(!cxScheduler1->TimeGridWorkDaysOnly());
        });
        days->setCheckable(true);
        QAction* time = item(QStringLiteral("Work Time Only"), cxScheduler1->TimeGridWorkTimeOnly(), [this] {
            if (cxScheduler1->TimeGridActive())
                cxScheduler1->SetTimeGridWorkTimeOnly(!cxScheduler1->TimeGridWorkTimeOnly());
        });
        time->setCheckable(true);
        QMenu* units = menu->addMenu(QStringLiteral("Major Units"));
        // The numbers are the integer values of the unit type, while the entries are listed by
        // caption: Day is 1 and comes before Hour, which is 0. The tick compares by these numbers,
        // and TimeGridUnitFromInt turns the chosen one back into a unit.
        const std::pair<const char*, int> kinds[] = {{"Day", 1}, {"Hour", 0}, {"Month", 3}, {"Quarter", 4}, {"Week", 2}, {"Year", 5}};
        for (const auto& [caption, value] : kinds) {
            QAction* unit = units->addAction(QLatin1String(caption));
            unit->setCheckable(true);
            unit->setChecked(static_cast<int>(cxScheduler1->TimeGridMajorUnit()) == value);
            connect(unit, &QAction::triggered, this, [this, value = value] {
                if (cxScheduler1->TimeGridActive())
                    cxScheduler1->SetTimeGridMajorUnit(TimeGridUnitFromInt(value));
            });
        }
        break;
    }
    // The year view has no entries of its own; the header and layout entries below are added all
    // the same.
    case TSchedulerViewMode::Year:
        break;
    }

    QMenu* header = menu->addMenu(QStringLiteral("Resource Header"));
    const std::pair<const char*, TResourceImagePosition> places[] = {
        {"Icon on Top of Caption", TResourceImagePosition::Top},
        {"Icon on Left of Caption", TResourceImagePosition::Left},
        {"Icon on Right of Caption", TResourceImagePosition::Right},
        {"Icon on Bottom of Caption", TResourceImagePosition::Bottom}};
    for (const auto& [caption, place] : places) {
        QAction* action = header->addAction(QLatin1String(caption));
        action->setCheckable(true);
        action->setChecked(cxScheduler1->ResourceImagePosition() == place);
        // The place is copied under its own name because a structured binding cannot be captured
        // directly before C++20.
        connect(action, &QAction::triggered, this, [this, place = place] { cxScheduler1->SetResourceImagePosition(place); });
    }
    QAction* rotate = header->addAction(QStringLiteral("Rotate Captions when needed"));
    rotate->setCheckable(true);
    rotate->setChecked(cxScheduler1->RotateResourceCaptions());
    connect(rotate, &QAction::triggered, this, [this] { cxScheduler1->SetRotateResourceCaptions(!cxScheduler1->RotateResourceCaptions()); });
    menu->addSeparator();

    const TDateNavigatorModel& model = DateNavigator->Model();
    for (int rows = 1; rows <= 4; ++rows) {
        for (int columns = 1; columns <= 4; ++columns) {
            // The same packing that ApplyNavigatorLayout takes apart: three across by two down is
            // 302, from which it gets 302 / 100 = 3 and 302 % 100 = 2.
            const int value = 100 * columns + rows;
            QAction* layout = menu->addAction(QStringLiteral("%1 across by %2 down").arg(columns).arg(rows));
            layout->setCheckable(true);
            layout->setChecked(model.Columns() == columns && model.Rows() == rows);
            layout->setData(value);
            connect(layout, &QAction::triggered, this, [this, value] { ApplyNavigatorLayout(value); });
        }
        menu->addSeparator();
    }
    // The loop has just ended with a separator; by default QMenu shows neighbouring separators as
    // one.
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cancel"));
}

void TCalendarForm::BuildResourcesMenu()
{
    QMenu* menu = ShowCalendarResourcesMenu;
    menu->clear();
    // Brings the three user commands up to date before they are shown.
    UpdateCalendarActions();
    menu->addActions({actAddUser, actEditSelectedUser, actDeleteSelectedUser});
    menu->addSeparator();
    QAction* organize = menu->addAction(QStringLiteral("Organize View of Resources..."));
    // Triggers the existing command, so this longer caption leads to the same dialog code.
    connect(organize, &QAction::triggered, actOrganizeUsers, &QAction::trigger);
    menu->addSeparator();
    if (TSchedulerStorage* storage = cxScheduler1->Storage()) {
        const TSchedulerResources& resources = storage->Resources();
        for (int i = 0; i < resources.Count(); ++i) {
            const TSchedulerResource& resource = resources.Item(i);
            QAction* action = menu->addAction(resource.Name);
            // Null without a data module, so the test of data below also covers the uses of dm
            // after it.
            const Tdm::TdvResData* data = dm ? dm->FindResourceData(resource.ResourceID) : nullptr;
            // The stored index may be negative or past the end of the image list; the entry then
            // has no picture.
            if (data && dm->ImageListUsers && data->ImageIndex >= 0 && data->ImageIndex < dm->ImageListUsers->Count()) {
                try {
                    action->setIcon(dm->ImageListUsers->Icon(data->ImageIndex));
                } catch (const std::exception&) {
                    // No picture for an image that cannot be decoded.
                }
            }
            // The current resource is the bold, default entry.
            if (resource.ResourceID == cxScheduler1->SelectedResourceID()) {
                QFont bold = action->font();
                bold.setBold(true);
                action->setFont(bold);
                menu->setDefaultAction(action);
            }
            // The id is copied, since the reference into the resource list may no longer hold when
            // the entry is clicked. For the same reason the handler fetches the storage again and
            // looks the position up by id.
            const QString id = resource.ResourceID;
            connect(action, &QAction::triggered, this, [this, id] {
                TSchedulerStorage* current = cxScheduler1->Storage();
                if (!current)
                    return;
                const int index = current->Resources().IndexOf(id);
                if (index >= 0)
                    current->Resources().SetVisible(index, true);
                // The order matters: the resource is made visible, then selected, and the last
                // call reads the selected id to fill the pane. That call returns early while
                // events are selected.
                SelectResource(id);
                cxScheduler1->SetSelectedResourceID(id);
                cxScheduler1SelectionChanged();
            });
        }
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Cancel"));
}

// ---- The current resource.

void TCalendarForm::SelectResource(const QString& ResourceID)
{
    // Kept as given, even when empty; an empty id then falls back to the current user's resource
    // as target. With no target or no storage, nothing more happens.
    FSelectedResourceID = ResourceID;
    const QString target = ResourceID.isEmpty() && dm ? dm->CurrentUser.ResourceID : ResourceID;
    TSchedulerStorage* storage = cxScheduler1->Storage();
    if (target.isEmpty() || !storage)
        return;
    TSchedulerResources& resources = storage->Resources();
    // Limits the loops to resources that exist when there are fewer than kRememberedResources.
    const int remembered = std::min(kRememberedResources, resources.Count());
    std::vector<bool> visible(static_cast<size_t>(remembered));
    // The visibility changes below are made as one batch, ended by EndUpdate before the visible
    // resources are read.
    resources.BeginUpdate();
    // Remembers and hides, after which the target is shown and the others restored. With A
    // visible, B hidden, C visible and B as target, the result is all three visible.
    for (int i = 0; i < remembered; ++i) {
        visible[static_cast<size_t>(i)] = resources.Item(i).Visible;
        resources.SetVisible(i, false);
    }
    for (int i = 0; i < resources.Count(); ++i)
        if (resources.Item(i).ResourceID == target)
            resources.SetVisible(i, true);
    // The target is left out, or its earlier hidden state would come back.
    for (int i = 0; i < remembered; ++i)
        if (resources.Item(i).ResourceID != target)
            resources.SetVisible(i, visible[static_cast<size_t>(i)]);
    resources.EndUpdate();
    // The page moves to the target when it lies outside it.
    const std::vector<TGroupResource> shown = cxScheduler1->VisibleResources();
    for (int i = 0; i < static_cast<int>(shown.size()); ++i)
        if (shown[static_cast<size_t>(i)].ResourceID == target) {
            TResourceNavigatorModel& navigator = cxScheduler1->ResourceNavigator();
            // The count is brought up to date before the page is examined, since the target may
            // just have become visible.
            navigator.SetCount(static_cast<int>(shown.size()));
            // With First 0 and PerPage 3 the page covers 0 to 2: a target at 2 leaves it alone, a
            // target at 4 asks for a page starting at 4.
            if (i < navigator.First() || i >= navigator.First() + navigator.PerPage())
                navigator.SetFirst(i);
            break;
        }
    cxScheduler1->Relayout();
}

// Names the first tab after the selected kind and refreshes the link count. It reads FSelectedKind
// and the ids, so callers set those beforehand; other kinds keep the plain caption.
void TCalendarForm::setTabCaptions()
{
    QString first = QLatin1String(kTabCaptions[0]);
    switch (FSelectedKind) {
    // The mnemonic letters here and for a task avoid C and T, which the Comments and Tasks tabs
    // use.
    case ckBirthday: first = QStringLiteral("C&ontact"); break;
    case ckAppointment: first = QStringLiteral("&Appointment"); break;
    case ckTask: first = QStringLiteral("Tas&k"); break;
    case ckJournal: first = QStringLiteral("&Journal"); break;
    case ckResource: first = QStringLiteral("&Resource"); break;
    default: break;
    }
    RecordTabs->TabItems()->Items(0)->SetCaption(first);
    // A resource is counted by its own id, other kinds by the link id and kind.
    if (FSelectedKind == ckResource)
        setLinksCaption(FResourceId, ckResource);
    else
        setLinksCaption(FLinkId, FLinkKind);
}

void TCalendarForm::setLinksCaption(int Id, int Kind)
{
    // An id of 0 or below, or no data module, counts as no links. Three links give "&Links (3)";
    // none gives the plain caption.
    const int links = dm && Id > 0 ? dm->CountLinks(Id, Kind) : 0;
    RecordTabs->TabItems()->Items(2)->SetCaption(links > 0 ? QStringLiteral("&Links (%1)").arg(links)
                                                           : QLatin1String(kTabCaptions[2]));
}

// Deals with a selection that holds no event: either a resource or nothing at all. The balloon is
// hidden in each case, before any return.
void TCalendarForm::cxScheduler1SelectionChanged()
{
    HideEventBalloon();
    if (!cxScheduler1->SelectedEvents().empty())
        return;
    const QString resourceId = cxScheduler1->SelectedResourceID();
    if (resourceId.isEmpty()) {
        // The value -1 stands for nothing selected, in the kinds as well as the ids.
        FDetailKind = FSelectedKind = FResourceId = FJournalId = FContactId = FOverlayTaskId = -1;
        FCommentsItemId = FCommentsItemKind = -1;
        if (dm) {
            dm->DatabaseState.CurrentResourceID.clear();
            dm->CurrentAppointmentID = -1;
        }
        setTabCaptions();
        clearDetailViews();
        if (dm)
            dm->ShowRelatedLinks(vstAppLinks, -1, ckResource);
        if (TaskPadPanel)
            TaskPadPanel->ClearTaskPad();
        UpdateCalendarActions();
        return;
    }
    // The pane already shows this resource, so it is not filled again. The kind is tested too,
    // because the pane may have shown something else since the resource id was stored.
    if (dm && FDetailKind == ckResource && resourceId == dm->DatabaseState.CurrentResourceID)
        return;
    const Tdm::TdvResData* data = dm ? dm->FindResourceData(resourceId) : nullptr;
    // A resource without data gets -1 but still counts as a selected resource.
    FResourceId = data ? data->id : -1;
    FSelectedKind = FDetailKind = ckResource;
    if (dm)
        dm->DatabaseState.CurrentResourceID = resourceId;
    // Fills just the tab in front; RecordTabsChange fills another one when it is turned to.
    switch (RecordTabsTag) {
    case 0:
    case 1:
        ShowResourceDetails(FResourceId);
        break;
    case 2:
        FLinkKind = ckResource;
        FLinkId = FResourceId;
        if (dm)
            dm->ShowRelatedLinks(vstAppLinks, FResourceId, ckResource);
        break;
    case 3:
        FillTaskPad();
        break;
    default:
        break;
    }
    // Comes after the kind and resource id are set, as the captions are made from them.
    setTabCaptions();
    // No task or appointment is current any more. Both are reset before the commands are
    // refreshed, because the task commands depend on this id.
    FOverlayTaskId = -1;
    if (dm)
        dm->CurrentAppointmentID = -1;
    // The resource and link commands follow the new current resource.
    UpdateCalendarActions();
}

// ---- The detail pane's tabs.

void TCalendarForm::RecordTabsChange(int NewTab)
{
    // Refuses an index without a page, such as -1.
    if (NewTab < 0 || NewTab >= static_cast<int>(PanelTabs.size()))
        return;
    // Entered from the strip or from a menu, either of which can find the strip still on its old
    // tab. SetTabIndex then calls this method again through OnChange; FInTabChange makes that
    // inner call skip this block, which would otherwise repeat without end.
    if (!FInTabChange && RecordTabs->TabIndex() != NewTab) {
        // The strip asks this step again (its change event) before it moves.
        FInTabChange = true;
        RecordTabs->SetTabIndex(NewTab);
        FInTabChange = false;
    }
    // Recorded before the page is filled; the selection change and the tabs menu read it to learn
    // which tab is in front.
    RecordTabsTag = NewTab;
    // Qt stacks override cursors, so each one set needs one restore. The local object does that
    // however the method is left, which also keeps the inner call balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The stack has no member of its own and is reached through the parent of the first page, as
    // makeControlBox built it.
    if (auto* stack = qobject_cast<QStackedLayout*>(PanelTabs[0]->parentWidget()->layout()))
        stack->setCurrentIndex(NewTab);
    switch (NewTab) {
    // Detail and comments are filled by the same call, chosen by the selected kind. With nothing
    // selected no branch matches and the views stay as they are.
    case 0:
    case 1:
        if (FSelectedKind == ckResource)
            ShowResourceDetails(FResourceId);
        else if (FSelectedKind == ckAppointment)
            ShowAppointmentDetails(FAppointmentCardFile, dm ? dm->CurrentAppointmentID : -1);
        else if (FSelectedKind == ckTask)
            ShowTaskDetails(FOverlayTaskId);
        else if (FSelectedKind == ckBirthday)
            ShowContactDetails(FContactId);
        else if (FSelectedKind == ckJournal)
            ShowJournalDetails(FJournalId);
        break;
    case 2:
        if (dm) {
            const int id = FSelectedKind == ckResource ? FResourceId : FLinkId;
            dm->ShowRelatedLinks(vstAppLinks, id, FSelectedKind == ckResource ? ckResource : FLinkKind);
        }
        break;
    case 3:
        FillTaskPad();
        break;
    default:
        break;
    }
}

// Serves both the button's menu and the context menu. The captions are read from the strip, so
// they include the changed first caption and the link count.
void TCalendarForm::BuildRecordTabsMenu(QMenu* Menu)
{
    Menu->clear();
    for (int tab = 0; tab < RecordTabs->TabItems()->Count(); ++tab) {
        QAction* action = Menu->addAction(RecordTabs->TabItems()->Items(tab)->Caption());
        // Qt shows the default action in bold, which marks the tab in front.
        if (tab == RecordTabsTag)
            Menu->setDefaultAction(action);
        connect(action, &QAction::triggered, this, [this, tab] { RecordTabsChange(tab); });
    }
    Menu->addSeparator();
}
