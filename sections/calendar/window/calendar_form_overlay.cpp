// The calendar window's task overlay and the commands on the other kinds of
// event (see calendar_form.h): the "Overlay Tasks On Calendar" menu, the
// flag-marker chooser behind "Filtered By Flag...", "Edit Task", "Locate
// Task Item", "Link Task to a Database Item", "Edit Contact", a journal
// page's link, and the "Flag" button that flags the selected appointments.
// The enabled rules are calendar_commands.h's.
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/links/item_url.h"
#include "app/links/link_schemes.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_commands.h"
#include "sections/calendar/window/flag_markers_chooser_form.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Asks the data module to load the tasks again after a change to an option that decides which
// tasks appear. Does nothing without a data module. It does not repaint, so the callers follow it
// with repaintScheduler.
void reloadTaskOverlay()
{
    if (dm)
        dm->LoadTasksIntoScheduler();
}

}  // namespace

// Needs the scheduler and both toolbars in place, since they are used here unchecked; the data
// module may still be null. It must run before updateOverlayActions and BuildOverlayTasksMenu,
// which use the actions and the menu made here without testing them.
void TCalendarForm::makeOverlayCommands()
{
    // The tick is set before the caller connects a handler, so the starting state runs no handler.
    auto toggle = [this](const char* Name, const QString& Caption, bool Checked) {
        QAction* action = makeAction(Name, Caption);
        action->setCheckable(true);
        action->setChecked(Checked);
        return action;
    };
    actOverlayTasks = toggle("actOverlayTasks", QStringLiteral("Show Tasks On Calendar"), dm && dm->Options.OverlayTasksOnCalendar);
    // The option is flipped itself instead of being read from the action's tick.
    // updateOverlayActions later sets the tick from the option, and as setChecked does not emit
    // triggered, that cannot come back here.
    connect(actOverlayTasks, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        dm->Options.OverlayTasksOnCalendar = !dm->Options.OverlayTasksOnCalendar;
        reloadTaskOverlay();
        repaintScheduler();
        UpdateCalendarActions();
    });
    actShowTasksOrigColor = toggle("actShowTasksOrigColor", QStringLiteral("Use Task's Background Color"), !Kept.ShowTasksOtherColor);
    // This action and the custom colour one work as a pair over a single field. Qt has already
    // flipped the clicked tick, so choosing the one in force would untick it; updateOverlayActions
    // derives both ticks from the field again.
    connect(actShowTasksOrigColor, &QAction::triggered, this, [this] {
        Kept.ShowTasksOtherColor = false;
        repaintScheduler();
        UpdateCalendarActions();
    });
    actShowTasksOtherColor = toggle("actShowTasksOtherColor", QStringLiteral("Use Custom Color..."), Kept.ShowTasksOtherColor);
    connect(actShowTasksOtherColor, &QAction::triggered, this, [this] {
        // The dialog works on a copy, so a cancelled dialog leaves both the kept colour and the
        // colour choice as they were.
        int32_t color = Kept.OverlayTaskColor;
        if (dm && dm->ExecuteColorDialog(color, this)) {
            Kept.OverlayTaskColor = color;
            Kept.ShowTasksOtherColor = true;
        }
        repaintScheduler();
        UpdateCalendarActions();
    });
    // Each row ties an action member to the setting it switches. Action is a pointer to the member
    // because the loop below creates the action and stores it there.
    struct TFlagToggle {
        QAction** Action;
        const char* Name;
        const char* Caption;
        bool* Value;
    } flags[] = {
        {&actShowOverlayTaskGauge, "actShowOverlayTaskGauge", "Show Percentage Complete Bar", &Kept.OverlayTaskGauge},
        {&actShowOverlayTaskIcons, "actShowOverlayTaskIcons", "Show Open/Closed Icon", &Kept.IconsOpenClosed},
        {&actShowOverlayTaskIcons_Status, "actShowOverlayTaskIcons_Status", "Show Task Status Icon", &Kept.IconsStatus},
        {&actShowOverlayTaskIcons_Priority, "actShowOverlayTaskIcons_Priority", "Show Task Priority Icon",
         &Kept.IconsPriority},
    };
    for (const TFlagToggle& flag : flags) {
        *flag.Action = toggle(flag.Name, QLatin1String(flag.Caption), *flag.Value);
        // The table is local and gone by the time a handler runs, so the lambda copies this
        // pointer, which leads into Kept, and not a reference to the row.
        bool* value = flag.Value;
        // Connected to toggled, not triggered, so a tick set from code reaches the setting as
        // well. On is the new state and needs no flipping.
        connect(*flag.Action, &QAction::toggled, this, [this, value](bool On) {
            *value = On;
            repaintScheduler();
        });
    }

    OverlayTasksMenu = new QMenu(QStringLiteral("Overlay Tasks On Calendar"), this);
    OverlayTasksMenu->setObjectName(QStringLiteral("OverlayTasksMenu"));
    // The menu is filled each time it opens, so its ticks and enabled states are those of that
    // moment.
    connect(OverlayTasksMenu, &QMenu::aboutToShow, this, [this] { BuildOverlayTasksMenu(); });

    // The commands on a task event and a contact's date.
    actOpenTaskItem = makeAction("actOpenTaskItem", QStringLiteral("Edit Task"));
    actOpenTaskItem->setToolTip(QStringLiteral("Edit Task"));
    actGoToTaskItem = makeAction("actGoToTaskItem", QStringLiteral("Locate Task Item"));
    actGoToTaskItem->setToolTip(QStringLiteral("Locate Task Item In Tasks Section"));
    actLinkTask = makeAction("actLinkTask", QStringLiteral("Link Task to a Database Item"));
    actLinkTask->setToolTip(QStringLiteral("Link Task to a Database Item"));
    actEditContact = makeAction("actEditContact", QStringLiteral("Edit Contact"));
    connect(actOpenTaskItem, &QAction::triggered, this, [this] { actOpenTaskItemExecute(); });
    connect(actGoToTaskItem, &QAction::triggered, this, [this] { actGoToTaskItemExecute(); });
    connect(actLinkTask, &QAction::triggered, this, [this] { actLinkTaskExecute(); });
    connect(actEditContact, &QAction::triggered, this, [this] { actEditContactExecute(); });

    FlagMenu = new QMenu(QStringLiteral("Flag"), this);
    FlagMenu->setObjectName(QStringLiteral("FlagMenu"));
    // Filled on opening too, from the flag list and the kept flag tag.
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { TBXSubmenuItem31Popup(); });

    // The overlay menu on the View menu and the view toolbar; the task and
    // flag commands on the appointment toolbar.
    if (QMenu* view = tbMainMenu() ? tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView")) : nullptr)
        view->addMenu(OverlayTasksMenu);
    auto* overlayButton = new QToolButton(FViewToolbar);
    overlayButton->setText(QStringLiteral("Overlay Tasks On Calendar"));
    overlayButton->setObjectName(QStringLiteral("btnOverlayTasksOnCalendar"));
    // The View menu and this button share one menu object, so a single rebuild serves both places.
    overlayButton->setMenu(OverlayTasksMenu);
    overlayButton->setPopupMode(QToolButton::InstantPopup);
    FViewToolbar->addWidget(overlayButton);
    auto* flagButton = new QToolButton(FAppToolbar);
    flagButton->setText(QStringLiteral("Flag"));
    flagButton->setToolTip(QStringLiteral("Assign or Clear Event's Flag Marker"));
    flagButton->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    flagButton->setMenu(FlagMenu);
    flagButton->setPopupMode(QToolButton::InstantPopup);
    FAppToolbar->addWidget(flagButton);
    FAppToolbar->addActions({actOpenTaskItem, actGoToTaskItem, actLinkTask, actEditContact});

    // Task events in the custom colour while it is chosen.
    cxScheduler1->OnGetEventColor = [this](const TSchedulerEvent& Event) {
        // The setting and colour are read each time the scheduler asks, so a change of either
        // needs a repaint but no new handler.
        if (Event.ItemKind() == ekTask && Kept.ShowTasksOtherColor)
            return ToQColor(static_cast<TColor>(Kept.OverlayTaskColor));
        // A default QColor is invalid: the answer for events that are not tasks, and for tasks
        // while their own colour is chosen.
        return QColor();
    };
}

// Lays the events out again before painting, for changes that affect more than colour. The update
// goes to the viewport, where a scroll area draws its contents, and is merely queued, so several
// calls in a row cost one paint.
void TCalendarForm::repaintScheduler()
{
    cxScheduler1->Relayout();
    cxScheduler1->viewport()->update();
}

// Derives the states from the rights, the options and the ids of the current task and contact; it
// changes no setting. The four icon and gauge ticks are not set here, because their toggled
// handlers keep tick and setting in step.
void TCalendarForm::updateOverlayActions(const TCalendarRights& Rights)
{
    // Without a data module the overlay counts as off.
    const bool overlayOn = dm && dm->Options.OverlayTasksOnCalendar;
    const TOverlayMenuState menu = OverlayMenuState(Rights, overlayOn);
    actOverlayTasks->setEnabled(menu.ShowTasks.Enabled);
    actOverlayTasks->setChecked(overlayOn);
    for (QAction* visual : {actShowTasksOrigColor, actShowTasksOtherColor, actShowOverlayTaskGauge,
                            actShowOverlayTaskIcons, actShowOverlayTaskIcons_Status, actShowOverlayTaskIcons_Priority})
        visual->setEnabled(menu.VisualOptions.Enabled);
    // Both ticks come from one field, so exactly one is set: with ShowTasksOtherColor true, the
    // first is cleared and the second ticked.
    actShowTasksOrigColor->setChecked(!Kept.ShowTasksOtherColor);
    actShowTasksOtherColor->setChecked(Kept.ShowTasksOtherColor);
    // These commands can also be hidden, unlike the overlay options above, which are just enabled
    // or disabled.
    const auto apply = [](QAction* Action, TCommandState State) {
        Action->setEnabled(State.Enabled);
        Action->setVisible(State.Visible);
    };
    apply(actOpenTaskItem, TaskEventCommand(Rights, FOverlayTaskId));
    apply(actGoToTaskItem, TaskEventCommand(Rights, FOverlayTaskId));
    apply(actLinkTask, LinkTaskCommand(Rights, FOverlayTaskId));
    apply(actEditContact, EditContactCommand(Rights, FContactId));
}

void TCalendarForm::BuildOverlayTasksMenu()
{
    // Comes first so that the shared actions added below show their current states.
    UpdateCalendarActions();
    QMenu* menu = OverlayTasksMenu;
    // QMenu::clear deletes the actions the menu itself owns, such as the text entries made below,
    // so no pointer to those may be kept between openings.
    menu->clear();
    menu->addAction(actOverlayTasks);
    menu->addSection(QStringLiteral("Visual Options"));
    menu->addActions({actShowTasksOrigColor, actShowTasksOtherColor, actShowOverlayTaskGauge, actShowOverlayTaskIcons,
                      actShowOverlayTaskIcons_Status, actShowOverlayTaskIcons_Priority});
    menu->addSection(QStringLiteral("Type of Tasks"));
    QAction* filtered = menu->addAction(QStringLiteral("Filtered By Flag..."));
    filtered->setObjectName(QStringLiteral("SpTBXItem119"));
    connect(filtered, &QAction::triggered, this, [this] { SpTBXItem119Click(); });
    // Without a data module the tick falls on 2, "Only Open Tasks".
    const int current = dm ? dm->Options.OverlayTasksOnCalendarType : 2;
    for (const auto& [caption, value] : {std::pair{"Only Open Tasks", 2}, std::pair{"Either Open or Closed Tasks", 1}}) {
        QAction* type = menu->addAction(QLatin1String(caption));
        type->setCheckable(true);
        type->setChecked(current == value);
        // A plain copy, because a lambda cannot capture a structured binding by name before C++20.
        const int chosen = value;
        connect(type, &QAction::triggered, this, [this, chosen] { TaskOverlayTypesClick(chosen); });
    }
    menu->addSeparator();
    // Has no handler: picking it just closes the menu.
    menu->addAction(QStringLiteral("Cancel"));
}

// Value is 2 for open tasks or 1 for open and closed ones, as the menu passes it. No tick is
// updated here, since the menu reads the option again when it next opens.
void TCalendarForm::TaskOverlayTypesClick(int Value)
{
    if (!dm)
        return;
    dm->Options.OverlayTasksOnCalendarType = Value;
    reloadTaskOverlay();
    repaintScheduler();
}

void TCalendarForm::SpTBXItem119Click()
{
    if (!dm || !dm->Connected() || !dm->SignedIn())
        return;
    TFlagMarkersChooserForm chooser(this);
    // The flags are loaded before the chooser runs, so they are there when it opens.
    chooser.LoadFlags();
    if (!chooser.Run())
        return;
    // With the overlay off nothing is loaded here; switching it on reloads the tasks through the
    // handler of actOverlayTasks.
    if (dm->Options.OverlayTasksOnCalendar)
        reloadTaskOverlay();
    repaintScheduler();
}

// ---- The commands on a task event and a contact's date.

void TCalendarForm::actOpenTaskItemExecute()
{
    // An id of -1 means that no task is current.
    if (!dm || !dm->Connected() || FOverlayTaskId < 0 || !dm->SignedIn())
        return;
    dm->EditItem(Tdm::TEditCommand::Task, FOverlayTaskId);
}

// Moves the task table to the current task's row, then opens a link built from that row. The table
// stays on the row afterwards.
void TCalendarForm::actGoToTaskItemExecute()
{
    if (!dm || !dm->TaskEvents || !dm->TaskEvents->GetActive() || FOverlayTaskId <= 0)
        return;
    TVelmDBTable& tasks = *dm->TaskEvents;
    // Cleared first, so that any text found after a failed Locate belongs to this search and not
    // to an earlier one. An empty text then means the row was simply not found.
    dm->Zentv->LastError.clear();
    if (!tasks.Locate("id", TVariant::FromInteger(FOverlayTaskId))) {
        DynaMessOK(mkError, !dm->Zentv->LastError.empty()
                                ? QString::fromStdString(dm->Zentv->LastError)
                                : QStringLiteral("Unable to locate this Task record because it no longer exists in the database."));
        return;
    }
    // Both values are read from the table's current row, so this has to follow the successful
    // Locate.
    TItemUrlValues values;
    values.id = tasks.GetAsInteger("id");
    values.folder = tasks.GetAsInteger("FolderId");
    dm->OpenLink(FillItemUrlTemplate(QStringLiteral("task://~Folder~/~id~"), values), true, TLinkSource::Program);
}

void TCalendarForm::actLinkTaskExecute()
{
    if (!dm || !dm->Folders || !dm->Folders->GetActive() || FOverlayTaskId < 0)
        return;
    // The links are refreshed only when the chooser reports success.
    if (dm->ChooseAndLinkItem(ekTask, FOverlayTaskId))
        dm->RefreshAllRelatedLinks();
}

void TCalendarForm::actEditContactExecute()
{
    if (!dm || !dm->Connected() || FContactId < 0 || !dm->SignedIn())
        return;
    dm->EditItem(Tdm::TEditCommand::Contact, FContactId);
}

void TCalendarForm::OpenJournalPage(int FolderId)
{
    if (!dm || !dm->Folders || !dm->Folders->GetActive())
        return;
    // Puts the table on the folder's row, from which the creation date is read below as the
    // journal date of the link. A folder that is not found ends the command without a message.
    if (!dm->Folders->Locate("id", TVariant::FromInteger(FolderId)))
        return;
    TItemUrlValues values;
    values.id = FolderId;
    values.journalDate = dm->Folders->GetAsDateTime("CreationDate");
    dm->OpenLink(FillItemUrlTemplate(QStringLiteral("journal://~JournalDate~@~id~"), values), true,
                 TLinkSource::Program);
}

// ---- The "Flag" button.

void TCalendarForm::TBXSubmenuItem31Popup()
{
    FillFlagMarkerMenu(FlagMenu, true, Kept.FlagTag, [this](int FlagId) { ChangeAppFlagMarker(FlagId); });
}

// Writes FlagId into the selected events whose kind the rights allow to be flagged, and passes
// over the others without a message.
void TCalendarForm::ChangeAppFlagMarker(int FlagId)
{
    TSchedulerStorage* storage = cxScheduler1->Storage();
    if (!dm || !storage || !dm->DayViewEvents || !dm->DayViewEvents->GetActive())
        return;
    // A list of its own, so the loop is not disturbed if the changes alter the scheduler's
    // selection. The events it points to can still go away, which the loop checks.
    const std::vector<TSchedulerEvent*> selected = cxScheduler1->SelectedEvents();
    if (selected.empty())
        return;
    // Taken once, so the whole batch is judged by the same rights.
    const TCalendarRights current = rights();
    {
        storage->BeginUpdate();
        // Ends the update when the block is left, by an exception as well. The inner block closes
        // before repaintScheduler, so the layout is made after the batch is complete.
        struct TEnd {
            TSchedulerStorage& Storage;
            ~TEnd() { Storage.EndUpdate(); }
        } end{*storage};
        // From the last to the first; an occurrence changes as that occurrence alone.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            TSchedulerEvent* event = *it;
            // Holds must be asked first: an earlier change in this loop may have removed the
            // event, and then its kind may not be read.
            if (!storage->Holds(event) || !FlagChangeAllowed(current, event->ItemKind()))
                continue;
            // The whole record is copied and one field replaced, so the other values are written
            // back as they were.
            TSchedulerEventData values = event->Data();
            values.Extension.Flag = FlagId;
            storage->ModifyEvent(event, values);
        }
    }
    repaintScheduler();
}
