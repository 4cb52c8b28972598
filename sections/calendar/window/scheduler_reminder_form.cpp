// The scheduler reminder window (see scheduler_reminder_form.h).
#include "sections/calendar/window/scheduler_reminder_form.h"

#include "app/datamodule/dm.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/date_texts.h"
#include "platform/scheduler/reminder_leads.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "foundation/controls/program_resources.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/datetime/datetime_format.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/sound/sound_player.h"
#include "sections/calendar/data/task_alarms.h"
#include "sections/calendar/window/reminder_pane.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// On a list row: the StorageId of its event. Rows hold the id and not a pointer, and eventOf()
// looks the event up at each use.
constexpr int kStorageIdRole = Qt::UserRole + 1;
// On a snooze entry: whether its minutes count back from the event's start instead of forward from
// now. The minutes themselves are in Qt::UserRole, where addItem() puts its data.
constexpr int kBeforeStartRole = Qt::UserRole + 2;

// The window's two pictures: 2 a single event, 3 one of a series.
QIcon reminderPicture(bool Series)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x62, 0x62, 0x62));
    painter.setBrush(QColor(250, 210, 60));
    painter.drawEllipse(3, 2, 10, 10);
    painter.drawRect(7, 12, 2, 2);
    if (Series) {
        painter.setPen(QPen(QColor(30, 80, 200), 2));
        // Qt counts arc angles in sixteenths of a degree: the arc starts at 30 degrees and spans
        // 300, which leaves a gap of 60.
        painter.drawArc(1, 1, 14, 14, 30 * 16, 300 * 16);
    }
    return QIcon(pixmap);
}

}  // namespace

TSchedulerReminderForm::TSchedulerReminderForm(TSchedulerStorage& Storage, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window), FStorage(Storage), FRefresh(new QTimer(this))
{
    setObjectName(QStringLiteral("TSchedulerReminderForm"));
    setWindowTitle(QStringLiteral("Reminders"));
    // Changing a window flag hides a widget that is already visible, so this is done here, before
    // the window is first shown.
    if (dm && dm->Options.AlarmOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (const QIcon bell = ProgramPngIcon(QStringLiteral("REMINDERBELL")); !bell.isNull())
        setWindowIcon(bell);
    resize(520, 360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(2);
    tbReminder = new QToolBar(this);
    tbReminder->setObjectName(QStringLiteral("tbReminder"));
    tbReminder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOpen = MakeReminderAction(this, "actOpen", "&Open", "Open selected item details", 0);
    actSnooze = MakeReminderAction(this, "actSnooze", "&Snooze", "Snooze selected reminders", 3);
    actDismiss = MakeReminderAction(this, "actDismiss", "&Dismiss", "Remove and Dismiss selected reminders", 4);
    actDismissAll = MakeReminderAction(this, "actDismissAll", "Dismiss &All", "Remove and Dismiss All Reminders", 5);
    tbReminder->addAction(actOpen);
    tbReminder->addSeparator();
    tbReminder->addAction(actSnooze);
    cbSnoozeTime = new QComboBox(tbReminder);
    cbSnoozeTime->setObjectName(QStringLiteral("cbSnoozeTime"));
    tbReminder->addWidget(cbSnoozeTime);
    tbReminder->addSeparator();
    tbReminder->addAction(actDismiss);
    tbReminder->addAction(actDismissAll);
    column->addWidget(tbReminder);
    // The hidden snooze-lead menu keeps its choice with the settings.
    pmSnoozeLeads = new QMenu(this);
    pmSnoozeLeads->setObjectName(QStringLiteral("pmSnoozeLeads"));
    auto* leads = new QActionGroup(pmSnoozeLeads);
    // The position of an action in this menu is the number stored as "SnoozeTime.index".
    // Reordering the lengths would therefore change what a saved setting selects.
    for (const TSnoozeChoice& length : TaskSnoozeLengths()) {
        QAction* lead = pmSnoozeLeads->addAction(length.Caption);
        lead->setCheckable(true);
        leads->addAction(lead);
    }
    // Needs at least one snooze length, as front() on an empty list is undefined. The action group
    // is exclusive, so checking another lead later clears this one.
    pmSnoozeLeads->actions().front()->setChecked(true);

    lbEventCaption = new QLabel(this);
    lbEventCaption->setObjectName(QStringLiteral("lbEventCaption"));
    QFont bold = lbEventCaption->font();
    bold.setBold(true);
    lbEventCaption->setFont(bold);
    lbEventCaption->setContentsMargins(6, 2, 6, 0);
    lbEventStart = new QLabel(this);
    lbEventStart->setObjectName(QStringLiteral("lbEventStart"));
    lbEventStart->setContentsMargins(6, 0, 6, 2);
    column->addWidget(lbEventCaption);
    column->addWidget(lbEventStart);

    // Created without a parent because the pane adopts it a few lines below.
    lvItems = new QTreeWidget;
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setColumnCount(2);
    lvItems->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Due in")});
    lvItems->setRootIsDecorated(false);
    lvItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->header()->resizeSection(0, 320);
    Pane = new TReminderPane(lvItems, this);
    column->addWidget(Pane, 1);
    // The platform's own buttons stay for the keyboard and are not shown.
    btnOpen = new QPushButton(QStringLiteral("&Open"), this);
    btnSnooze = new QPushButton(QStringLiteral("&Snooze"), this);
    btnDismiss = new QPushButton(QStringLiteral("&Dismiss"), this);
    btnDismissAll = new QPushButton(QStringLiteral("Dismiss &All"), this);
    // updateButtons() works out the enabled state on these hidden buttons and copies it to the
    // toolbar actions, so they are needed even though they are not seen.
    for (QPushButton* button : {btnOpen, btnSnooze, btnDismiss, btnDismissAll})
        button->hide();
    // The numbers are those ExecuteCommand() switches on: 0 dismiss all, 1 open, 2 dismiss, 3
    // snooze. Each action and its hidden button must pass the same one.
    connect(actOpen, &QAction::triggered, this, [this] { ExecuteCommand(1); });
    connect(actSnooze, &QAction::triggered, this, [this] { ExecuteCommand(3); });
    connect(actDismiss, &QAction::triggered, this, [this] { ExecuteCommand(2); });
    connect(actDismissAll, &QAction::triggered, this, [this] { ExecuteCommand(0); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { ExecuteCommand(1); });
    connect(btnSnooze, &QPushButton::clicked, this, [this] { ExecuteCommand(3); });
    connect(btnDismiss, &QPushButton::clicked, this, [this] { ExecuteCommand(2); });
    connect(btnDismissAll, &QPushButton::clicked, this, [this] { ExecuteCommand(0); });
    connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this] { Open(); });
    // The returned id is kept because the destructor needs it to take the callback out again.
    FPendingId = FStorage.Reminders().PendingChanged.Add([this] { Rebuild(); });
    // Once the storage announces its end, FStorage must not be touched. The flag makes Rebuild()
    // return at once and the destructor skip its removals.
    FDestroyingId = FStorage.Destroying.Add([this] { FStorageGone = true; });
    // Every 30 seconds the list is built anew, so that the "Due in" texts move on even when no
    // reminder changes.
    FRefresh->setInterval(30000);
    connect(FRefresh, &QTimer::timeout, this, [this] { Rebuild(); });
    FRefresh->start();
    // Fills the box while the list is still empty. Rebuild() refills it only if the selection
    // differs from the one last shown, so without this call the box could stay empty when nothing
    // is pending.
    FillSnoozeTimes();
    LoadSettings();
    Rebuild();
}

TSchedulerReminderForm::~TSchedulerReminderForm()
{
    // Both callbacks capture this, so they have to be removed while the storage lives; after that
    // there is nothing left to remove them from.
    if (!FStorageGone) {
        FStorage.Reminders().PendingChanged.Remove(FPendingId);
        FStorage.Destroying.Remove(FDestroyingId);
    }
}

QString TSchedulerReminderForm::DueInText(double Start, double Now)
{
    return ReminderDueText(Start, Now);
}

// Replaces all rows with the pending reminders and carries the selection over by StorageId. It
// runs when the pending list changes, on the timer and at the end of the constructor.
void TSchedulerReminderForm::Rebuild()
{
    if (FStorageGone)
        return;
    // Ids are collected before clear(), which deletes the row items and the selection with them.
    std::vector<int> selected;
    for (TSchedulerEvent* event : SelectedEvents())
        selected.push_back(event->StorageId());
    // The selection is told once, when the list stands again.
    const QSignalBlocker quiet(lvItems);
    lvItems->clear();
    const double now = Now();
    for (TSchedulerEvent* event : FStorage.Reminders().Pending()) {
        auto* item = new QTreeWidgetItem(lvItems, {event->Caption(), DueInText(event->Start(), now)});
        item->setIcon(0, reminderPicture(event->Data().InSeries()));
        item->setData(0, kStorageIdRole, event->StorageId());
        if (std::find(selected.begin(), selected.end(), event->StorageId()) != selected.end())
            item->setSelected(true);
    }
    // Happens on the first fill and when the selected reminders have gone. With rows 7, 9 and 12
    // and only 9 selected, dismissing 9 leaves no match, so 12 is selected.
    if (lvItems->selectedItems().isEmpty() && lvItems->topLevelItemCount() > 0) {
        QTreeWidgetItem* last = lvItems->topLevelItem(lvItems->topLevelItemCount() - 1);
        last->setSelected(true);
        lvItems->setCurrentItem(last);
    }
    // Called by hand because the blocked list sends no signal for the changes above.
    selectionChanged();
}

TSchedulerEvent* TSchedulerReminderForm::eventOf(int StorageId) const
{
    // A series' entry stands for the occurrence it reminds of.
    for (TSchedulerEvent* event : FStorage.Reminders().Pending())
        if (event->StorageId() == StorageId)
            return event;
    // Reached when a row's event is no longer pending but the list has not been rebuilt yet. The
    // result can be null, which SelectedEvents() filters out and Entries() passes on.
    return FStorage.FindEvent(StorageId);
}

std::vector<TSchedulerReminderForm::TEntry> TSchedulerReminderForm::Entries() const
{
    std::vector<TEntry> entries;
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvItems->topLevelItem(i);
        entries.push_back({item->text(0), item->text(1), eventOf(item->data(0, kStorageIdRole).toInt())});
    }
    return entries;
}

// Rows whose event cannot be found are left out, so the result can be shorter than the list's own
// selection.
std::vector<TSchedulerEvent*> TSchedulerReminderForm::SelectedEvents() const
{
    std::vector<TSchedulerEvent*> events;
    for (QTreeWidgetItem* item : lvItems->selectedItems())
        if (TSchedulerEvent* event = eventOf(item->data(0, kStorageIdRole).toInt()))
            events.push_back(event);
    return events;
}

// Offers the snooze times that suit the selection, judged by the number of events and the minutes
// until the latest of them starts. For two events due in 10 and 45 minutes the 45 counts. With
// nothing selected both figures are 0.
void TSchedulerReminderForm::FillSnoozeTimes()
{
    const std::vector<TSchedulerEvent*> events = SelectedEvents();
    double latest = 0;
    for (TSchedulerEvent* event : events)
        latest = std::max(latest, event->Start());
    const int minutes = events.empty() ? 0 : WholeMinutesBetween(Now(), latest);
    const TSchedulerSnoozeChoices choices = SchedulerSnoozeChoices(static_cast<int>(events.size()), minutes);
    const QSignalBlocker quiet(cbSnoozeTime);
    cbSnoozeTime->clear();
    for (const TSnoozeChoice& choice : choices.Entries) {
        cbSnoozeTime->addItem(choice.Caption, choice.Minutes);
        cbSnoozeTime->setItemData(cbSnoozeTime->count() - 1, choice.BeforeStart, kBeforeStartRole);
    }
    cbSnoozeTime->setCurrentIndex(choices.Chosen);
}

// Brings the buttons, snooze times and details in line with the selection. The buttons come first,
// so they are updated even when the selection is the same and the method returns early. That
// return matters on every timed rebuild: going on would reset the chosen snooze time and play the
// event's sound again.
void TSchedulerReminderForm::selectionChanged()
{
    updateButtons();
    std::vector<int> selection;
    for (TSchedulerEvent* event : SelectedEvents())
        selection.push_back(event->StorageId());
    // The 30-second rebuild keeps the selection: the user's choice stays.
    if (selection == FShownSelection)
        return;
    // Stored before the two calls below, so that this selection counts as shown from here on.
    FShownSelection = selection;
    FillSnoozeTimes();
    ShowSelectedReminder();
}

void TSchedulerReminderForm::ShowSelectedReminder()
{
    const std::vector<TSchedulerEvent*> events = SelectedEvents();
    ApplyRichViewTheme(*Pane->Notes);
    if (events.size() != 1) {
        lbEventCaption->clear();
        lbEventStart->setText(QStringLiteral("%1 reminders are selected").arg(events.size()));
        return;
    }
    TSchedulerEvent* event = events.front();
    // Cuts the caption to the window's width less 16 pixels, so 504 at a width of 520, and never
    // to less than 40. It is worked out when the selection changes, not on resizing.
    lbEventCaption->setText(lbEventCaption->fontMetrics().elidedText(event->Caption(), Qt::ElideRight,
                                                                      std::max(40, width() - 16)));
    lbEventStart->setText(QStringLiteral("Start time: %1")
                              .arg(QString::fromStdString(FormatDateTime("dddddd t", event->Start()))));
    ShowReminderNotes(*Pane->Notes, event->Data().Message);
    // Played only for a single selected event. As selectionChanged() comes here only for a new
    // selection, the timed rebuild does not repeat it.
    if (!event->Data().Extension.AlarmFile.isEmpty())
        PlaySoundFile(event->Data().Extension.AlarmFile);
}

// The position of the checked lead, in the form SaveSettings() stores and LoadSettings() checks; 0
// when none is checked.
int TSchedulerReminderForm::SnoozeLeadIndex() const
{
    const QList<QAction*> leads = pmSnoozeLeads->actions();
    for (int i = 0; i < leads.size(); ++i)
        if (leads[i]->isChecked())
            return i;
    return 0;
}

// With a null Event, or one that has no row, the list is left with nothing selected.
void TSchedulerReminderForm::SelectEvent(TSchedulerEvent* Event)
{
    lvItems->clearSelection();
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvItems->topLevelItem(i);
        if (Event && item->data(0, kStorageIdRole).toInt() == Event->StorageId()) {
            item->setSelected(true);
            lvItems->setCurrentItem(item);
        }
    }
}

void TSchedulerReminderForm::updateButtons()
{
    const int selected = static_cast<int>(lvItems->selectedItems().size());
    // Opening takes exactly one event, while snooze and dismiss take one or more. Dismiss all
    // depends on the number of rows and not on the selection.
    btnOpen->setEnabled(selected == 1);
    btnSnooze->setEnabled(selected > 0);
    btnDismiss->setEnabled(selected > 0);
    btnDismissAll->setEnabled(lvItems->topLevelItemCount() > 0);
    actOpen->setEnabled(btnOpen->isEnabled());
    actSnooze->setEnabled(btnSnooze->isEnabled());
    actDismiss->setEnabled(btnDismiss->isEnabled());
    actDismissAll->setEnabled(btnDismissAll->isEnabled());
}

void TSchedulerReminderForm::ExecuteCommand(int Command)
{
    switch (Command) {
    case 0: DismissAll(); break;
    case 1: Open(); break;
    case 2: Dismiss(); break;
    case 3:
    // Commands 3 and 4 do the same; a number outside 0 to 4 is ignored.
    case 4: Snooze(); break;
    default: break;
    }
}

void TSchedulerReminderForm::Open()
{
    const std::vector<TSchedulerEvent*> events = SelectedEvents();
    // Tested again here because a double click calls Open() directly, past the enabled state of
    // the button and action.
    if (events.size() == 1)
        FStorage.Reminders().OpenEvent(*events.front());
}

void TSchedulerReminderForm::Snooze()
{
    // Five minutes apply when the box has no current entry.
    const int minutes = cbSnoozeTime->currentIndex() >= 0 ? cbSnoozeTime->currentData().toInt() : 5;
    const std::vector<TSchedulerEvent*> selected = SelectedEvents();
    // An entry that counts back from the start is handled for one event only, and the event passed
    // is the one SelectedEvents() found, which for a series is the pending occurrence.
    if (selected.size() == 1 && cbSnoozeTime->currentData(kBeforeStartRole).toBool()) {
        // For a series the pattern's reminder, and its dismiss date the day before.
        FStorage.Reminders().SnoozeBeforeStart(*selected.front(), minutes);
        return;
    }
    const double now = Now();
    // Ids are gathered first because snoozing can change the pending list and so rebuild the rows.
    // Each event is then looked up afresh, and one that has gone meanwhile is skipped.
    std::vector<int> ids;
    for (TSchedulerEvent* event : SelectedEvents())
        ids.push_back(event->StorageId());
    // Groups the snoozes into one storage update. BeginUpdate() and EndUpdate() must stay paired,
    // so no return may be put between them. All events are snoozed from the same now.
    FStorage.BeginUpdate();
    for (int id : ids)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            FStorage.Reminders().Snooze(*event, minutes, now);
    FStorage.EndUpdate();
}

void TSchedulerReminderForm::Dismiss()
{
    // A dismissal can set off PendingChanged, and Rebuild() then replaces the rows and the
    // selection in the middle of the work. The ids taken here stay usable, and FindEvent() passes
    // over events that no longer exist.
    std::vector<int> ids;
    for (TSchedulerEvent* event : SelectedEvents())
        ids.push_back(event->StorageId());
    for (int id : ids)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            FStorage.Reminders().Dismiss(*event);
}

void TSchedulerReminderForm::DismissAll()
{
    // Takes the ids from the storage's pending list and not from the rows, so reminders that are
    // not listed yet are included. The copy also keeps the loop below apart from a list that
    // dismissing can change.
    std::vector<int> ids;
    for (TSchedulerEvent* event : FStorage.Reminders().Pending())
        ids.push_back(event->StorageId());
    for (int id : ids)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            FStorage.Reminders().Dismiss(*event);
}

void TSchedulerReminderForm::closeEvent(QCloseEvent* Event)
{
    // This is where the layout is saved. Escape gets here too, since keyPressEvent() calls
    // close().
    SaveSettings();
    TWinMagnetForm::closeEvent(Event);
}

void TSchedulerReminderForm::LoadSettings()
{
    // Without a stored section the lambda is not run, and the size and first lead set in the
    // constructor stay.
    WithReminderSettings(kCalReminderFormSection, false, [this](TvelmRegistry& Registry) {
        TReminderWindowSettings settings;
        settings.Read(Registry);
        settings.Apply(*this, *Pane);
        const QList<QAction*> leads = pmSnoozeLeads->actions();
        // The stored index may not fit the menu: with 10 leads, -1 or 10 is ignored and the first
        // lead stays checked.
        if (settings.SnoozeIndex && *settings.SnoozeIndex >= 0 && *settings.SnoozeIndex < leads.size())
            leads[*settings.SnoozeIndex]->setChecked(true);
    });
}

void TSchedulerReminderForm::SaveSettings()
{
    WithReminderSettings(kCalReminderFormSection, true, [this](TvelmRegistry& Registry) {
        TReminderWindowSettings::Capture(*this, *Pane, SnoozeLeadIndex()).Write(Registry);
    });
}

void TSchedulerReminderForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (Event->key() == Qt::Key_Delete) {
        // With nothing selected, the first press of Delete only selects the last row, and a second
        // press dismisses it. On an empty list Dismiss() finds no ids and does nothing.
        if (lvItems->selectedItems().isEmpty() && lvItems->topLevelItemCount() > 0) {
            QTreeWidgetItem* last = lvItems->topLevelItem(lvItems->topLevelItemCount() - 1);
            last->setSelected(true);
            lvItems->setCurrentItem(last);
            return;
        }
        Dismiss();
        return;
    }
    TWinMagnetForm::keyPressEvent(Event);
}
