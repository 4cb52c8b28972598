// The planner window's commands beyond adding and editing events: the
// overlays of appointments and tasks with the write-back of a task moved on
// the planner, the display switches, going from an item to its section or
// from the selected days to the calendar, linking the selected event and
// printing (see planner_form.h). What the overlays hold and how a task is
// moved is planner_overlays.h's.
#include "sections/planner/planner_form.h"

#include "app/datamodule/calendar_slice.h"
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "app/sections/task_pad_host.h"
#include "data/front/velm_db.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/planner/planner_codes.h"
#include "sections/planner/planner_overlays.h"
#include "sections/tasks/window/tasks_form.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

using namespace planner_codes;

namespace {


// Makes a named action that Qt flips on a click before it emits triggered, so handlers read the
// new tick. Setting the tick from code emits toggled but not triggered, so the window can correct
// ticks without starting a command again.
QAction* switchAction(QWidget* Owner, const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setCheckable(true);
    return action;
}

// False without a data module as well as without the right. A true result therefore also tells the
// caller that dm may be used.
bool holds(int Right)
{
    return dm && dm->HasPermission(Right);
}

// Reads dm without testing it, so a caller must already know that the data module exists.
TPlannerViewer viewer()
{
    return {dm->CurrentUser.ResourceID, dm->CurrentUser.IsAdministrator};
}

}  // namespace

// Creates the overlay switches, the two go-to commands and the Overlay menu with its two submenus.
// The window owns the actions and the menus only list them, so a command keeps its state whichever
// menu shows it.
void TPlannerForm::buildOverlayActions()
{
    actOverlayAppointments = switchAction(this, "actOverlayAppointments", QStringLiteral("Show Calendar Appointments"));
    actOverlayAppAllDayOnly =
        switchAction(this, "actOverlayAppAllDayOnly", QStringLiteral("Only Show All Day Appointments"));
    actOverlayAppOrigColor =
        switchAction(this, "actOverlayAppOrigColor", QStringLiteral("Use Original Appointment Color"));
    actOverlayAppColor = switchAction(this, "actOverlayAppColor", QStringLiteral("Use Custom Color"));
    actOverlayTasks = switchAction(this, "actOverlayTasks", QStringLiteral("Show All Tasks"));
    actOverlayTaskOrigColor = switchAction(this, "actOverlayTaskOrigColor", QStringLiteral("Use Original Task Color"));
    actOverlayTaskColor = switchAction(this, "actOverlayTaskColor", QStringLiteral("Use Custom Color"));
    actGoToItem = new QAction(QStringLiteral("Go To Item"), this);
    actGoToItem->setObjectName(QStringLiteral("actGoToItem"));
    actGoToItem->setProperty("ImageIndex", 425);
    actGoToItem->setToolTip(QStringLiteral("Go to this Task or Appointment in the relevant section"));
    actGoToCalendarDate = new QAction(QStringLiteral("Go To Date In Calendar"), this);
    actGoToCalendarDate->setObjectName(QStringLiteral("actGoToCalendarDate"));
    actGoToCalendarDate->setProperty("ImageIndex", 155);
    // Both overlays start in the items' own colours. The custom colour ticks need no start value,
    // because UpdateOverlayActions derives them as the opposite of these two.
    actOverlayAppOrigColor->setChecked(true);
    actOverlayTaskOrigColor->setChecked(true);

    // The switches flip their tick themselves; the planner follows.
    for (QAction* overlay : {actOverlayAppointments, actOverlayAppAllDayOnly, actOverlayTasks})
        connect(overlay, &QAction::triggered, this, [this] { reopenCurrentNode(); });
    // The colour entries act as pairs without an action group: a click on an entry that is already
    // ticked would untick it, so their handlers set the pair right instead of relying on the flip.
    connect(actOverlayAppOrigColor, &QAction::triggered, this, [this] { UseOriginalOverlayColor(false); });
    connect(actOverlayTaskOrigColor, &QAction::triggered, this, [this] { UseOriginalOverlayColor(true); });
    connect(actOverlayAppColor, &QAction::triggered, this, [this] { ChooseOverlayColor(false); });
    connect(actOverlayTaskColor, &QAction::triggered, this, [this] { ChooseOverlayColor(true); });
    connect(actGoToItem, &QAction::triggered, this, [this] { GoToItem(); });
    connect(actGoToCalendarDate, &QAction::triggered, this, [this] { GoToCalendarDate(); });

    smOverlay = new QMenu(QStringLiteral("Overlay"), this);
    smOverlay->setObjectName(QStringLiteral("smOverlay"));
    smOverlayCalendar = smOverlay->addMenu(QStringLiteral("Calendar Events"));
    smOverlayCalendar->setObjectName(QStringLiteral("smOverlayCalendar"));
    smOverlayCalendar->addAction(actOverlayAppointments);
    smOverlayCalendar->addSeparator();
    smOverlayCalendar->addAction(actOverlayAppAllDayOnly);
    smOverlayCalendar->addAction(actOverlayAppOrigColor);
    smOverlayCalendar->addAction(actOverlayAppColor);
    smOverlayCalendar->addSeparator();
    // No handler is connected to a Cancel entry; choosing it just closes the menu.
    smOverlayCalendar->addAction(QStringLiteral("Cancel"));
    smOverlayTasks = smOverlay->addMenu(QStringLiteral("Tasks"));
    smOverlayTasks->setObjectName(QStringLiteral("smOverlayTasks"));
    smOverlayTasks->addAction(actOverlayTasks);
    smOverlayTasks->addSeparator();
    smOverlayTasks->addAction(actOverlayTaskOrigColor);
    smOverlayTasks->addAction(actOverlayTaskColor);
    smOverlayTasks->addSeparator();
    smOverlayTasks->addAction(QStringLiteral("Cancel"));
    smOverlay->addSeparator();
    smOverlay->addAction(actGoToItem);
    smOverlay->addSeparator();
    smOverlay->addAction(QStringLiteral("Cancel"));
    // The submenus refresh on their own as well as the parent, so states are current when a menu
    // opens, whatever changed since the last time.
    for (QMenu* menu : {smOverlay, smOverlayCalendar, smOverlayTasks})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdatePlannerActions(); });
}

// Ties each display action to an index from 0 to 4. The names and captions here must keep the
// order of the fields in displaySwitch and DisplaySwitch, and PlannerGrid must exist because the
// first ticks are read from it.
void TPlannerForm::buildDisplayActions()
{
    const char* const names[] = {"actViewEventGradients", "actViewMonthGradients", "actViewDayGradients",
                                 "actViewDayNumbers", "actViewEventShadows"};
    const char* const captions[] = {"Event Gradients", "Month Gradients", "Day Gradients", "Day Numbers",
                                    "Event Shadows"};
    for (size_t n = 0; n < DisplayActions.size(); ++n) {
        QAction* action = switchAction(this, names[n], QString::fromLatin1(captions[n]));
        action->setChecked(DisplaySwitch(int(n)));
        // The index is captured by value, as the loop variable is gone when the click comes. On is
        // the tick after the flip.
        connect(action, &QAction::triggered, this, [this, n](bool On) { SetDisplaySwitch(int(n), On); });
        DisplayActions[n] = action;
    }
}

// Hands out the control's own field, so an assignment through the result changes the control
// directly. An index out of range goes to the nearest end: -1 gives ItemGradient and 7 gives
// EventShadows.
bool& TPlannerForm::displaySwitch(int Index)
{
    bool* switches[] = {&PlannerGrid->ItemGradient, &PlannerGrid->MonthGradient, &PlannerGrid->DaysGradient,
                        &PlannerGrid->ShowDayDates, &PlannerGrid->EventShadows};
    return *switches[std::clamp(Index, 0, 4)];
}

// The reading twin of displaySwitch for const callers. It has its own list, so a switch added or
// moved in one must be added or moved in the other, with the same clamping limits.
bool TPlannerForm::DisplaySwitch(int Index) const
{
    const TYearPlanner& grid = *PlannerGrid;
    const bool values[] = {grid.ItemGradient, grid.MonthGradient, grid.DaysGradient, grid.ShowDayDates,
                           grid.EventShadows};
    return values[std::clamp(Index, 0, 4)];
}

// Serves both the click and callers from code. Ticking the action here does not come back into
// this method, since only triggered is connected.
void TPlannerForm::SetDisplaySwitch(int Index, bool On)
{
    displaySwitch(Index) = On;
    // The slot is null until buildDisplayActions has filled it; a value set earlier still reaches
    // the control, and the action takes its tick from there when it is made.
    if (QAction* action = DisplayActions[size_t(std::clamp(Index, 0, 4))])
        action->setChecked(On);
    // These switches affect only the drawing, so a repaint is enough and the planner's items are
    // not loaded again.
    PlannerGrid->update();
}

void TPlannerForm::buildLinkAndPrintActions()
{
    actLinkEventToDB = new QAction(QStringLiteral("Link Selected Event to..."), this);
    actLinkEventToDB->setObjectName(QStringLiteral("actLinkEventToDB"));
    actLinkEventToDB->setProperty("ImageIndex", 147);
    connect(actLinkEventToDB, &QAction::triggered, this, [this] { LinkEventToItem(); });
    smAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item..."), this);
    smAddOtherLinkedItem->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    pmAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item..."), this);
    pmAddOtherLinkedItem->setObjectName(QStringLiteral("pmAddOtherLinkedItem"));
    const char* const commands[] = {"actAddLinkedAppointment", "actAddLinkedContact", "actAddLinkedTask",
                                    "actAddLinkedNote",        "actAddLinkedJournal", "actAddLinkedMindscape",
                                    "actAddLinkedMail",        "actAddLinkedBookmark", "actAddLinkedResource",
                                    "actAddLinkedTransaction"};
    // Commands the data module does not have are skipped, and the popup's limit counts what was
    // really added. With all ten found, actAddLinkedTransaction is the tenth and stays out of the
    // popup; with one of the earlier ones absent it would be the ninth and go in.
    for (const char* name : commands)
        if (QAction* action = dm ? dm->Action(QString::fromLatin1(name)) : nullptr) {
            smAddOtherLinkedItem->addAction(action);
            // The popup has the first nine.
            if (pmAddOtherLinkedItem->actions().size() < 9)
                pmAddOtherLinkedItem->addAction(action);
        }
    smAddOtherLinkedItem->addSeparator();
    for (const char* name : {"actAddLinkedFile", "actAddLinkedLocalFolder"})
        if (QAction* action = dm ? dm->Action(QString::fromLatin1(name)) : nullptr)
            smAddOtherLinkedItem->addAction(action);
    // The shared commands belong to the data module, so it refreshes their states before either
    // menu opens. dm is tested at that moment, not when the menu is built.
    for (QMenu* menu : {smAddOtherLinkedItem, pmAddOtherLinkedItem})
        connect(menu, &QMenu::aboutToShow, this, [] {
            if (dm)
                dm->UpdateActions();
        });

    actPrintPreview = new QAction(QStringLiteral("Print Preview Planner"), this);
    actPrintPreview->setObjectName(QStringLiteral("actPrintPreview"));
    actPrintPreview->setProperty("ImageIndex", 77);
    actPrintPlanner = new QAction(QStringLiteral("Print Planner..."), this);
    actPrintPlanner->setObjectName(QStringLiteral("actPrintPlanner"));
    actPrintPlanner->setProperty("ImageIndex", 78);
    connect(actPrintPreview, &QAction::triggered, this, [this] { PrintPlanner(0); });
    connect(actPrintPlanner, &QAction::triggered, this, [this] { PrintPlanner(1); });
}

// Refreshes the states first and then uses the action's enabled state as the permission check, so
// a direct call obeys the same rules as a click.
void TPlannerForm::LinkEventToItem()
{
    UpdatePlannerActions();
    const int event = dm ? dm->DatabaseState.CurrentPlannerEventDBId : -1;
    // The enabled test must stay in front: UpdateOverlayActions enables the action only with a
    // data module, and the next test reads dm. Without dm the event is -1.
    if (!actLinkEventToDB->isEnabled() || dm->DatabaseState.CurrentPlannerID == -1 || event < 0)
        return;
    // The links lists are reloaded only when the chooser reports success, so a cancelled choice
    // costs no reload.
    if (dm->ChooseAndLinkItem(kPlannerEventKind, event))
        dm->RefreshAllRelatedLinks();
}

// Mode 0 is checked against the preview action and any other value against the print action. An
// enabled action implies the print right and so a data module, which is why dm is used without a
// test.
void TPlannerForm::PrintPlanner(int Mode)
{
    UpdatePlannerActions();
    QAction* command = Mode == 0 ? actPrintPreview : actPrintPlanner;
    if (command->isEnabled())
        dm->PrintYearPlanner(PlannerGrid, Mode);
}

// Sets the states of the overlay, go-to, print and link actions from the rights, the shown planner
// and the selection. The commands call it before they test isEnabled, so a rule changed here
// changes what they accept.
void TPlannerForm::UpdateOverlayActions()
{
    // The window may ask for states before its actions are built. Only the first overlay action is
    // tested, so the print and link actions must also exist once that one does.
    if (!actOverlayAppointments)
        return;
    const bool shown = PlannerShown();
    const bool calendar = holds(kCalendarRight), tasks = holds(kTasksRight);
    for (QAction* action : {actOverlayAppointments, actOverlayAppAllDayOnly, actOverlayAppOrigColor, actOverlayAppColor})
        action->setEnabled(shown && calendar);
    for (QAction* action : {actOverlayTasks, actOverlayTaskOrigColor, actOverlayTaskColor})
        action->setEnabled(shown && tasks);
    // The original colour tick is the one that counts; the custom tick is always rewritten as its
    // opposite. This also undoes the flip that a click on a custom colour entry has just made.
    actOverlayAppColor->setChecked(!actOverlayAppOrigColor->isChecked());
    actOverlayTaskColor->setChecked(!actOverlayTaskOrigColor->isChecked());
    // Going to an item needs exactly one selected item; with none or several, first is null and
    // the command disappears.
    const TYearPlannerItem* first = PlannerGrid->SelectedCount() == 1 ? PlannerGrid->SelectedItem(0) : nullptr;
    // The planner's own events do not carry an overlay link, so the command shows only for items
    // that came from addOverlays.
    const bool goes = shown && first && (tasks || calendar) &&
                      (IsTaskOverlayLink(first->Link) || IsAppointmentOverlayLink(first->Link));
    actGoToItem->setEnabled(goes);
    actGoToItem->setVisible(goes);
    actGoToCalendarDate->setEnabled(shown && calendar);
    const bool print = holds(kPrintRight);
    for (QAction* action : {actPrintPreview, actPrintPlanner}) {
        action->setVisible(print);
        action->setEnabled(shown && print);
    }
    const bool edit = mayEditPlanner();
    actLinkEventToDB->setVisible(edit);
    // A current event id of -1 stands for no event, which leaves the command visible but grey for
    // a user who may edit.
    actLinkEventToDB->setEnabled(shown && edit && dm && dm->DatabaseState.CurrentPlannerEventDBId != -1);
}

// Shows the focused node again through the data module, the same way as a selection in the tree,
// so the overlays are rebuilt from the ticks. With no focused node only the action states change.
void TPlannerForm::reopenCurrentNode()
{
    UpdateOverlayActions();
    if (dm && vstPlannersTree->FocusedNode())
        dm->ActivateNavigatorNode(vstPlannersTree, vstPlannersTree->FocusedNode());
}

// Ticks the entry outright, because a click on it while ticked has just cleared it. The custom
// entry loses its tick in the update that reopenCurrentNode starts with.
void TPlannerForm::UseOriginalOverlayColor(bool Tasks)
{
    (Tasks ? actOverlayTaskOrigColor : actOverlayAppOrigColor)->setChecked(true);
    reopenCurrentNode();
}

void TPlannerForm::ChooseOverlayColor(bool Tasks)
{
    int& colour = Tasks ? OverlayTaskColor : OverlayAppColor;
    QAction* original = Tasks ? actOverlayTaskOrigColor : actOverlayAppOrigColor;
    // The dialog works on a copy, so the stored colour is untouched until the user confirms.
    int32_t chosen = colour;
    if (!dm || !dm->ExecuteColorDialog(chosen, this)) {
        // Cancel: the ticks stay as they were and nothing is rebuilt.
        UpdateOverlayActions();
        return;
    }
    colour = chosen;
    // Cleared before the reopening, since addOverlays reads this tick to decide between the items'
    // colours and the chosen one, and the custom tick is derived from it.
    original->setChecked(false);
    reopenCurrentNode();
}

// Appends the ticked overlays to the planner's item source. It removes nothing, so the source must
// be free of earlier overlay items or they would appear twice. The control must already be on its
// year, and dm must exist.
void TPlannerForm::addOverlays()
{
    const TPlannerViewer who = viewer();
    const int year = PlannerGrid->Year();
    // The right is tested again although the action is disabled without it, because a disabled
    // action keeps its tick.
    if (actOverlayAppointments->isChecked() && holds(kCalendarRight) && dm->Calendar()) {
        const TPlannerOverlayLook look{actOverlayAppOrigColor->isChecked(), OverlayAppColor};
        for (const TYearPlannerItem& item : AppointmentOverlayItems(dm->Calendar()->Storage(), year, who,
                                                                    actOverlayAppAllDayOnly->isChecked(), look))
            SPPlannerSource1.Add(item);
    }
    if (actOverlayTasks->isChecked() && holds(kTasksRight)) {
        const TPlannerOverlayLook look{actOverlayTaskOrigColor->isChecked(), OverlayTaskColor};
        for (const TYearPlannerItem& item : TaskOverlayItems(*dm->Zentv, year, who, look))
            SPPlannerSource1.Add(item);
    }
}

// Stores an overlay task's new dates after it was moved on the planner, then passes the stored
// values to the open windows that list tasks. An exception from the write is turned into an error
// text, so it does not escape into the control's save report.
void TPlannerForm::saveTaskMove(const TYearPlannerItem& Item)
{
    TMovedTask moved;
    QString error;
    try {
        if (!dm->TaskEvents || !WriteTaskMove(*dm->TaskEvents, Item, moved))
            error = QString::fromStdString(dm->Zentv->LastError);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // A negative id means nothing was written. The error text then separates the two cases: empty
    // for a missing task, filled for a write that failed.
    if (moved.Id < 0) {
        // A task that is gone is skipped quietly; a refused write is told
        // and the planner shows what is stored again.
        if (!error.isEmpty()) {
            DynaMessOK(mkError, QStringLiteral("The task could not be saved.\n\n") + error);
            reopenLater();
        }
        return;
    }
    // The other windows get the stored dates, times of day included.
    if (auto* pad = dynamic_cast<TTaskPadHost*>(dm->SectionWindow(1)))
        pad->UpdateTaskPadItem(moved.Id, moved.Subject, moved.StartDate, moved.DueDate);
    // The casts give null when the section has no window or one of another type, so only windows
    // that exist are updated.
    if (auto* tasks = dynamic_cast<TTasksForm*>(dm->SectionWindow(3))) {
        tasks->UpdateTaskListItem(moved.Id, moved.Subject, moved.StartDate, moved.DueDate);
        if (tasks->ItemList())
            tasks->ItemList()->viewport()->update();
    }
}

// The action is enabled only for a single selected overlay item. The link is held as a copy, so it
// does not depend on the item while the link dispatcher changes sections.
void TPlannerForm::GoToItem()
{
    UpdateOverlayActions();
    if (!actGoToItem->isEnabled() || PlannerGrid->SelectedCount() == 0)
        return;
    const QString link = PlannerGrid->SelectedItem(0)->Link;
    if (IsTaskOverlayLink(link) || IsAppointmentOverlayLink(link))
        dm->OpenLink(link, true);
}

void TPlannerForm::GoToCalendarDate()
{
    UpdateOverlayActions();
    if (!actGoToCalendarDate->isEnabled() || dm->DatabaseState.CurrentPlannerID == -1)
        return;
    const TDateTime start = PlannerGrid->SelectionStart(), end = PlannerGrid->SelectionEnd();
    // A negative bound or an empty span gives no day to go to. A selection from 45000 to 45001 is
    // one day and leads to 45000; from 45000 to 45000 nothing happens.
    if (start < 0 || end < 0 || start >= end)
        return;
    // The section is shown before its window is looked up, so that a window made by showing it is
    // found. Without one the date step is skipped.
    dm->ShowSection(1);
    if (TSectionWindow* calendar = AsSectionWindow(dm->SectionWindow(1)))
        calendar->MoveSchedulerToDate(start);
}
