// The task reminder window (see reminder_form.h).
#include "sections/calendar/window/reminder_form.h"

#include "app/datamodule/dm.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/sound/sound_player.h"
#include "sections/calendar/data/task_alarms.h"
#include "sections/calendar/window/reminder_pane.h"
#include "sections/finance/frame/list_layout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keeps a list of due reminders in step with a vector of entries, joined by item id, and turns the
// user's commands into writes to the task table. Entries arrive through AddReminder, are shown by
// ShowReminders, and leave through removeEntry once their task is written or gone. A command on
// one entry writes the row, drops the entry, has the data module rebuild its alarms and selects
// the next entry, or closes the window when none is left. Closing by hand may snooze or dismiss
// what remains, so commands that close the window set a flag first. Settings are read at
// construction and saved on closing.
constexpr int kItemIdRole = Qt::UserRole + 1;
// Holds the due date as a number beside the shown text, so that sorting and the periodic refresh
// work from the date and not from words such as "2 hrs".
constexpr int kDueRole = Qt::UserRole + 2;
// Positions in the data module's ImageListFolders; fillItem checks them against the list's size
// before use.
constexpr int kAppointmentPicture = 10;
constexpr int kTaskPicture = 17;
const char* const kColumnPrefix = "vstNoteLinks";

// "Subject" by case-insensitive text, "Due" by date.
class TReminderItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Due dates are compared as numbers because their texts do not sort by time: "2 hrs overdue"
    // would come before "43 mins overdue" as text, whichever is later. An item that is in no tree
    // yet is compared by subject.
    bool operator<(const QTreeWidgetItem& Other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == 1)
            return data(1, kDueRole).toDouble() < Other.data(1, kDueRole).toDouble();
        return text(0).compare(Other.text(0), Qt::CaseInsensitive) < 0;
    }
};

// The listener is shared by all windows and outlives each of them. It is handed out by reference
// so that SetTaskReminderListener can replace it, and it is empty until then, so callers test it
// before calling.
std::function<void(const TReminderEntry&, const QString&)>& entryListener()
{
    static std::function<void(const TReminderEntry&, const QString&)> listener;
    return listener;
}

// The window deletes itself on closing, and a QPointer turns null by itself at that moment, so
// nobody is left with a dangling pointer.
QPointer<TReminderForm>& globalWindow()
{
    static QPointer<TReminderForm> window;
    return window;
}

}  // namespace

// The order matters near the end: the widgets are built and connected first, then the stored
// settings are laid over the defaults, and last the actions are set for a list that is still
// empty.
TReminderForm::TReminderForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("TReminderForm"));
    setWindowTitle(QStringLiteral("Task Reminder"));
    // With this attribute Qt posts the deletion instead of doing it inside close(), so a command
    // that closes the window can still return through its own methods.
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own on the taskbar, over every window with "AlarmOnTop".
    if (dm && dm->Options.AlarmOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(589, 318);
    // Wide enough for the whole toolbar; at the least it folds into its menu.
    resize(780, 360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tbReminder = new QToolBar(this);
    tbReminder->setObjectName(QStringLiteral("tbReminder"));
    tbReminder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actOpen = MakeReminderAction(this, "actOpen", "&Open", "Open selected item details", 0);
    actLocate = MakeReminderAction(this, "actLocate", "&Locate", "Go to section and locate item", 1);
    actSnoozeAll = MakeReminderAction(this, "actSnoozeAll", "Snoo&ze All", "Snooze All Reminders", 2);
    actSnooze = MakeReminderAction(this, "actSnooze", "&Snooze", "Snooze selected reminder", 3);
    actDismiss = MakeReminderAction(this, "actDismiss", "&Dismiss", "Remove and Dismiss selected reminder", 4);
    actDismissAll = MakeReminderAction(this, "actDismissAll", "Dismiss &All", "Remove and Dismiss All Reminders", 5);
    tbReminder->addAction(actOpen);
    tbReminder->addAction(actLocate);
    tbReminder->addSeparator();
    tbReminder->addAction(actSnoozeAll);
    tbReminder->addAction(actSnooze);
    tbReminder->addWidget(new QLabel(QStringLiteral(" Snooze for: "), tbReminder));
    cbSnoozeTime = new QComboBox(tbReminder);
    cbSnoozeTime->setObjectName(QStringLiteral("cbSnoozeTime"));
    // The commands pass the row's index, not its stored minutes, to TaskSnoozeMinutes, so the rows
    // must stay in the order of TaskSnoozeLengths.
    for (const TSnoozeChoice& length : TaskSnoozeLengths())
        cbSnoozeTime->addItem(length.Caption, length.Minutes);
    cbSnoozeTime->setCurrentIndex(0);
    tbReminder->addWidget(cbSnoozeTime);
    tbReminder->addSeparator();
    tbReminder->addAction(actDismiss);
    tbReminder->addAction(actDismissAll);
    column->addWidget(tbReminder);

    vstNoteLinks = new QTreeWidget;
    vstNoteLinks->setObjectName(QStringLiteral("vstNoteLinks"));
    vstNoteLinks->setColumnCount(2);
    vstNoteLinks->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Due")});
    vstNoteLinks->setRootIsDecorated(false);
    vstNoteLinks->setSelectionMode(QAbstractItemView::SingleSelection);
    vstNoteLinks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstNoteLinks->header()->resizeSection(0, 380);
    // From here on Qt moves a row by itself when data in the sort column changes, so a row number
    // is no lasting key; the code finds rows by item id instead.
    vstNoteLinks->setSortingEnabled(true);
    vstNoteLinks->sortByColumn(1, Qt::DescendingOrder);
    QPalette palette = vstNoteLinks->palette();
    palette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vstNoteLinks->setPalette(palette);
    Pane = new TReminderPane(vstNoteLinks, this);
    column->addWidget(Pane, 1);

    connect(actOpen, &QAction::triggered, this, [this] { OpenSelected(); });
    connect(actLocate, &QAction::triggered, this, [this] { LocateSelected(); });
    connect(actSnoozeAll, &QAction::triggered, this, [this] { SnoozeAll(true); });
    connect(actSnooze, &QAction::triggered, this, [this] { SnoozeSelected(); });
    connect(actDismiss, &QAction::triggered, this, [this] { DismissSelected(); });
    connect(actDismissAll, &QAction::triggered, this, [this] { DismissAll(true); });
    connect(vstNoteLinks, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    // Enter and a double click (the list's activation) open the entry.
    connect(vstNoteLinks, &QTreeWidget::itemActivated, this, [this] { OpenSelected(); });
    FDueTimer = new QTimer(this);
    // The "Due" texts are spans from the current time and go stale while the window stays open, so
    // they are recomputed every 30 seconds.
    FDueTimer->setInterval(30000);
    connect(FDueTimer, &QTimer::timeout, this, [this] { refreshDueTexts(); });
    FDueTimer->start();
    // Needs the combo box, the list and the pane, as it sets values in all three.
    LoadSettings();
    updateActions();
}

TReminderForm::~TReminderForm() = default;

// ---- Entries.

QTreeWidgetItem* TReminderForm::itemOf(int ItemId) const
{
    // A plain search by id, since sorting may have moved the row since it was added.
    for (int i = 0; i < vstNoteLinks->topLevelItemCount(); ++i)
        if (vstNoteLinks->topLevelItem(i)->data(0, kItemIdRole).toInt() == ItemId)
            return vstNoteLinks->topLevelItem(i);
    return nullptr;
}

// The pointer leads into FEntries and is good only until that vector grows or loses an element.
// Callers that remove the entry afterwards copy its id first.
TReminderEntry* TReminderForm::entryOf(QTreeWidgetItem* Item) const
{
    if (!Item)
        return nullptr;
    const int id = Item->data(0, kItemIdRole).toInt();
    for (const TReminderEntry& entry : FEntries)
        if (entry.ItemId == id)
            return const_cast<TReminderEntry*>(&entry);
    return nullptr;
}

// Used for new rows and for updates alike. Setting the due date under kDueRole also lets the
// sorted list move the row to its new place.
void TReminderForm::fillItem(QTreeWidgetItem* Item, const TReminderEntry& Entry)
{
    Item->setText(0, Entry.Subject);
    Item->setData(0, kItemIdRole, Entry.ItemId);
    Item->setText(1, ReminderDueText(Entry.Due, Now()));
    Item->setData(1, kDueRole, Entry.Due);
    if (dm && dm->ImageListFolders) {
        const int picture = Entry.Kind == 0 ? kAppointmentPicture : kTaskPicture;
        // With a shorter picture list the row simply goes without an icon.
        if (picture < dm->ImageListFolders->Count())
            Item->setIcon(0, dm->ImageListFolders->Icon(picture));
    }
}

// Adds or updates by ItemId, so an alarm handed over again after a rebuild changes its row in
// place and does not appear twice.
void TReminderForm::AddReminder(int Kind, int ItemId, const QString& AlarmFile, TDateTime Due, const QString& Notes,
                                const QString& Subject)
{
    TReminderEntry entry{Kind, ItemId, Subject, Notes, AlarmFile, Due};
    QTreeWidgetItem* item = itemOf(ItemId);
    // A row found here has its entry in FEntries too, because both are added here and removed
    // together in removeEntry; that is why the result of entryOf is used without a null check.
    if (item) {
        *entryOf(item) = entry;
    } else {
        FEntries.push_back(entry);
        item = new TReminderItem(vstNoteLinks);
        // The listener below is given the row's "Due" text, so the row has to be filled before it
        // is called.
        fillItem(item, entry);
        if (entryListener())
            entryListener()(entry, item->text(1));
    }
    fillItem(item, entry);
    // The selection itself does not change when the selected entry is updated, so no signal would
    // come; the call brings the new notes into the pane.
    if (item->isSelected())
        selectionChanged();
    // The first entry turns on the two commands that work on the whole list.
    updateActions();
}

// Serves a hidden, a minimized and an already visible window. The first showing leads on to
// showEvent, which sorts the list and selects the first row.
void TReminderForm::ShowReminders()
{
    refreshDueTexts();
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TReminderForm::refreshDueTexts()
{
    // One time for all rows, so that entries due together show the same span.
    const TDateTime now = Now();
    for (int i = 0; i < vstNoteLinks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = vstNoteLinks->topLevelItem(i);
        // Changes the text only. The sort key under kDueRole stays the same, so no row moves while
        // the loop counts through them.
        item->setText(1, ReminderDueText(item->data(1, kDueRole).toDouble(), now));
    }
}

// Walks the rows and not FEntries, whose order is that of arrival, to give the entries as the user
// sees them.
std::vector<TReminderEntry> TReminderForm::Entries() const
{
    std::vector<TReminderEntry> entries;
    for (int i = 0; i < vstNoteLinks->topLevelItemCount(); ++i)
        if (const TReminderEntry* entry = entryOf(vstNoteLinks->topLevelItem(i)))
            entries.push_back(*entry);
    return entries;
}

// Null when nothing is selected. The pointer has the short life described at entryOf.
const TReminderEntry* TReminderForm::Selected() const
{
    const QList<QTreeWidgetItem*> selected = vstNoteLinks->selectedItems();
    return selected.isEmpty() ? nullptr : entryOf(selected.front());
}

// The match is exact, including case, and takes the first row in the present sort order. Selecting
// it shows its notes through selectionChanged.
bool TReminderForm::SelectSubject(const QString& Subject)
{
    for (int i = 0; i < vstNoteLinks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = vstNoteLinks->topLevelItem(i);
        if (item->text(0) == Subject) {
            vstNoteLinks->clearSelection();
            item->setSelected(true);
            vstNoteLinks->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// An out-of-range Row gives an empty string, as topLevelItem returns null for it.
QString TReminderForm::SubjectText(int Row) const
{
    QTreeWidgetItem* item = vstNoteLinks->topLevelItem(Row);
    return item ? item->text(0) : QString();
}

QString TReminderForm::DueText(int Row) const
{
    QTreeWidgetItem* item = vstNoteLinks->topLevelItem(Row);
    return item ? item->text(1) : QString();
}

// Also moves the header's sort indicator, from which showEvent and SaveSettings read the order
// back.
void TReminderForm::SortBy(int Column, bool Ascending)
{
    vstNoteLinks->sortByColumn(Column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Row and entry go together to keep the list and FEntries matched. An id that is not there does no
// harm: deleting null is allowed and the erase removes nothing.
void TReminderForm::removeEntry(int ItemId)
{
    delete itemOf(ItemId);
    FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(),
                                  [ItemId](const TReminderEntry& Entry) { return Entry.ItemId == ItemId; }),
                   FEntries.end());
    updateActions();
}

void TReminderForm::DropDeletedItems()
{
    // While the database is closed a failed search would say nothing about whether a row exists,
    // so no entry is dropped.
    if (!dm || !dm->Connected() || !dm->DayViewEvents || !dm->DayViewEvents->GetActive())
        return;
    // The ids are collected first because removeEntry erases from FEntries, which would break the
    // loop running over it.
    std::vector<int> gone;
    for (const TReminderEntry& entry : FEntries) {
        if (entry.ItemId <= 0)
            continue;
        TVelmDBTable* table = entry.Kind == 0 ? dm->DayViewEvents.get() : dm->TaskEvents.get();
        // An entry goes only when its table is open and has no row of that id; if its table is
        // closed, it stays.
        if (table && table->GetActive() && !table->Locate("id", TVariant::FromInteger(entry.ItemId)))
            gone.push_back(entry.ItemId);
    }
    for (int id : gone)
        removeEntry(id);
}

// ---- Showing and selecting.

void TReminderForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // Puts the rows in the order the header shows before the first one is selected below.
    vstNoteLinks->sortItems(vstNoteLinks->sortColumn(), vstNoteLinks->header()->sortIndicatorOrder());
    // A window that does not fit on the screen comes back to its corner.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        if (frameGeometry().right() > area.width() || frameGeometry().bottom() > area.height())
            move(10, 10);
    }
    // Showing and activating can come in either order, so both call this, and FActivated lets the
    // first one through.
    firstActivation();
}

bool TReminderForm::event(QEvent* Event)
{
    if (Event->type() == QEvent::WindowActivate)
        firstActivation();
    return TWinMagnetForm::event(Event);
}

// Runs once in a window's life. It is used up even when the list is empty, and then no row is
// selected and the sound is not armed.
void TReminderForm::firstActivation()
{
    if (FActivated)
        return;
    FActivated = true;
    if (vstNoteLinks->topLevelItemCount() == 0)
        return;
    // Armed before the selection is made, because selecting the row is what calls
    // selectionChanged, which plays the sound. Clearing the selection first makes sure that this
    // counts as a change.
    FSoundArmed = true;
    vstNoteLinks->clearSelection();
    QTreeWidgetItem* first = vstNoteLinks->topLevelItem(0);
    vstNoteLinks->setCurrentItem(first);
    first->setSelected(true);
    vstNoteLinks->setFocus();
}

// Reached by the list's signal and directly from AddReminder. Without a selected entry no new
// notes are loaded.
void TReminderForm::selectionChanged()
{
    const TReminderEntry* entry = Selected();
    ApplyRichViewTheme(*Pane->Notes);
    if (entry) {
        ShowReminderNotes(*Pane->Notes, entry->Notes);
        // The sound stays armed past entries without an alarm file, and the first selected entry
        // that has one plays it and disarms it for good.
        if (FSoundArmed && !entry->AlarmFileName.isEmpty()) {
            PlaySoundFile(entry->AlarmFileName);
            FSoundArmed = false;
        }
    }
    Pane->Notes->update();
    updateActions();
}

void TReminderForm::updateActions()
{
    const TReminderEntry* entry = Selected();
    // Commands on a single entry need a positive id, since they look up a row by it; the two for
    // the whole list need just one entry of either kind.
    const bool one = entry && entry->ItemId > 0;
    actOpen->setEnabled(one);
    actLocate->setEnabled(one);
    actSnooze->setEnabled(one);
    actDismiss->setEnabled(one);
    actSnoozeAll->setEnabled(!FEntries.empty());
    actDismissAll->setEnabled(!FEntries.empty());
}

void TReminderForm::keyPressEvent(QKeyEvent* Event)
{
    // Escape closes the window as its close button does (the close rule runs).
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TWinMagnetForm::keyPressEvent(Event);
}

// ---- The commands.

namespace {

// Both event tables must be open, even for a command that touches tasks alone.
bool databaseReady()
{
    return dm && dm->Connected() && dm->DayViewEvents && dm->DayViewEvents->GetActive() && dm->TaskEvents
           && dm->TaskEvents->GetActive();
}

}  // namespace

// Works on tasks (Kind 1) and does nothing for an appointment or a task whose row is gone.
void TReminderForm::OpenSelected()
{
    const TReminderEntry* entry = Selected();
    if (!entry || entry->ItemId <= 0 || !databaseReady() || entry->Kind != 1)
        return;
    if (!dm->TaskEvents->Locate("id", TVariant::FromInteger(entry->ItemId)))
        return;
    // The current task is set before the actions are refreshed, so the edit action is tested and
    // triggered with this task as the current one.
    dm->DatabaseState.CurrentTaskID = entry->ItemId;
    dm->UpdateActions();
    if (QAction* edit = dm->Action(QStringLiteral("actEditTask")); edit && edit->isEnabled())
        edit->trigger();
}

void TReminderForm::LocateSelected()
{
    const TReminderEntry* entry = Selected();
    if (!entry || entry->ItemId <= 0 || !databaseReady() || entry->Kind != 1)
        return;
    // A copy, so that nothing below depends on an element of FEntries while another section is
    // being opened.
    const int id = entry->ItemId;
    if (!dm->TaskEvents->Locate("id", TVariant::FromInteger(id)))
        return;
    // Read while the table still stands on the located row. A task without a folder (0 or less)
    // has no place to go to, and the section is not switched.
    const int folder = dm->TaskEvents->GetAsInteger("FolderId");
    if (folder <= 0)
        return;
    dm->ShowSection(3);
    TSectionWindow* tasks = dm ? AsSectionWindow(dm->SectionWindow(3)) : nullptr;
    if (!tasks)
        return;
    dm->DatabaseState.CurrentTaskID = id;
    // The row is looked for only after its folder was loaded and selected, as the list shows that
    // folder's tasks.
    if (TNavigatorTree* tree = tasks->NavigatorTree(); tree && dm->LoadAndSelectNodeById(tree, folder))
        if (QAbstractItemView* list = tasks->ItemList())
            dm->LocateTaskNode(list, id);
}

// Also returns False, without a message, when the database is not ready. Callers that need to know
// whether the task still exists look it up again themselves.
bool TReminderForm::writeReminder(int ItemId, bool Reminder, TDateTime Date)
{
    if (!databaseReady())
        return false;
    TVelmDBTable& tasks = *dm->TaskEvents;
    try {
        // Cleared so that a text found after a failed Post belongs to this write and not to an
        // earlier one.
        dm->Zentv->LastError.clear();
        if (!tasks.Locate("id", TVariant::FromInteger(ItemId)))
            return false;
        tasks.Edit();
        tasks.SetAsBoolean("Reminder", Reminder);
        tasks.SetAsDateTime("ReminderDate", Date);
        if (!tasks.Post())
            throw std::runtime_error(dm->Zentv->LastError.empty() ? "The database did not store the change."
                                                                  : dm->Zentv->LastError);
    } catch (const std::exception& error) {
        // Drops the half-made edit, so the table is not left in edit mode when the next command
        // moves to another row.
        tasks.Cancel();
        DynaMessOK(mkError, QStringLiteral("The reminder of this task could not be changed:\n")
                                + QString::fromLocal8Bit(error.what()));
        return false;
    }
    return true;
}

// Called once the entry has left the list. The alarms are rebuilt from the table first, so they
// reflect the date just written.
void TReminderForm::afterSingleCommand()
{
    if (dm)
        dm->LoadTaskReminders();
    // Selecting the first row lets the user work down the list by pressing the same button again.
    if (vstNoteLinks->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = vstNoteLinks->topLevelItem(0);
        vstNoteLinks->clearSelection();
        vstNoteLinks->setCurrentItem(first);
        first->setSelected(true);
        vstNoteLinks->setFocus();
        return;
    }
    SaveSettings();
    closeFromCommand();
}

// The flag must be set before close(), which runs closeEvent at once; otherwise the closing rule
// could snooze or dismiss a second time.
void TReminderForm::closeFromCommand()
{
    FClosingFromCommand = true;
    close();
}

void TReminderForm::DismissSelected()
{
    const TReminderEntry* entry = Selected();
    if (!entry || entry->ItemId <= 0)
        return;
    // Set before the write, so even a failed attempt counts as the user having acted, and closing
    // will not snooze the rest.
    FUserActed = true;
    const int id = entry->ItemId;
    const bool written = writeReminder(id, false, 0);
    // A task that is gone has nothing left to remind of.
    if (!written && databaseReady() && dm->TaskEvents->Locate("id", TVariant::FromInteger(id)))
        return;
    removeEntry(id);
    afterSingleCommand();
}

void TReminderForm::SnoozeSelected()
{
    // For example, "1 week" chosen on 2 March at 9:30 gives 9 March at 9:30.
    const TDateTime until = SnoozeTime(Now(), TaskSnoozeMinutes(cbSnoozeTime->currentIndex()));
    const TReminderEntry* entry = Selected();
    if (!entry || entry->ItemId <= 0)
        return;
    FUserActed = true;
    const int id = entry->ItemId;
    const bool written = writeReminder(id, true, until);
    if (!written && databaseReady() && dm->TaskEvents->Locate("id", TVariant::FromInteger(id)))
        return;
    removeEntry(id);
    afterSingleCommand();
}

// Does not set FUserActed, unlike DismissAll. The entries stay in the list, since both callers
// close the window afterwards.
void TReminderForm::SnoozeAll(bool FromToolbar)
{
    const TDateTime until = SnoozeTime(Now(), TaskSnoozeMinutes(cbSnoozeTime->currentIndex()));
    // Walks a copy, so a change to FEntries during the writes, which may stop to show an error
    // message, cannot disturb the loop.
    for (const TReminderEntry& entry : std::vector<TReminderEntry>(FEntries))
        if (entry.Kind == 1 && entry.ItemId > 0)
            writeReminder(entry.ItemId, true, until);
    // One rebuild after all the writes instead of one for each task.
    if (dm)
        dm->LoadTaskReminders();
    SaveSettings();
    if (FromToolbar)
        closeFromCommand();
}

// FromButton is False when closeEvent calls, as the window is closing already and must not be
// closed again.
void TReminderForm::DismissAll(bool FromButton)
{
    FUserActed = true;
    for (const TReminderEntry& entry : std::vector<TReminderEntry>(FEntries))
        if (entry.Kind == 1 && entry.ItemId > 0)
            writeReminder(entry.ItemId, false, 0);
    if (dm)
        dm->LoadTaskReminders();
    SaveSettings();
    if (FromButton)
        closeFromCommand();
}

void TReminderForm::closeEvent(QCloseEvent* Event)
{
    // Setting 1 dismisses the rest even if the user acted before; setting 0 snoozes only if not;
    // any other value leaves the tasks as they are. With three entries, one dismissed and setting
    // 0, the other two keep their reminder dates.
    if (!FClosingFromCommand && !FEntries.empty()) {
        const int action = dm ? dm->Options.AlarmActionOnClose : 0;
        if (action == 1)
            DismissAll(false);
        else if (action == 0 && !FUserActed)
            SnoozeAll(false);
    }
    SaveSettings();
    TWinMagnetForm::closeEvent(Event);
}

// ---- Settings.

void TReminderForm::LoadSettings()
{
    WithReminderSettings(kReminderFormSection, false, [this](TvelmRegistry& Registry) {
        TReminderWindowSettings settings;
        settings.Read(Registry);
        settings.Apply(*this, *Pane);
        // A stored index outside the list is ignored and the first length stays chosen.
        if (settings.SnoozeIndex && *settings.SnoozeIndex >= 0 && *settings.SnoozeIndex < cbSnoozeTime->count())
            cbSnoozeTime->setCurrentIndex(*settings.SnoozeIndex);
        // Starts from the present columns with sort column 1 and direction 1 (descending), so the
        // constructor's order serves as the default for what is read next.
        TListLayout layout = CaptureListLayout(*vstNoteLinks, 1, 1);
        ReadListLayout(Registry, QLatin1String(kColumnPrefix), layout);
        ApplyListLayout(*vstNoteLinks, layout);
        if (layout.SortColumn >= 0 && layout.SortColumn < 2)
            SortBy(layout.SortColumn, layout.SortDirection == 0);
    });
}

void TReminderForm::SaveSettings()
{
    WithReminderSettings(kReminderFormSection, true, [this](TvelmRegistry& Registry) {
        TReminderWindowSettings::Capture(*this, *Pane, cbSnoozeTime->currentIndex()).Write(Registry);
        // Uses the same coding as LoadSettings: 0 ascending, 1 descending.
        const int direction = vstNoteLinks->header()->sortIndicatorOrder() == Qt::AscendingOrder ? 0 : 1;
        WriteListLayout(Registry, QLatin1String(kColumnPrefix),
                        CaptureListLayout(*vstNoteLinks, vstNoteLinks->sortColumn(), direction));
    });
}

// ---- Registration.

void RegisterTaskReminderWindow(TCalendarData& Data)
{
    RegisterToolWindow(QStringLiteral("TReminderForm"), [] {
        auto* window = new TReminderForm;
        // Noted as the factory runs, so that the free functions below can reach the window without
        // the data module.
        globalWindow() = window;
        return window;
    });
    Data.TaskReminderWindow = []() -> TTaskReminderSink* {
        if (!dm)
            return nullptr;
        // The cast gives null if the tool window kept under this name is of another type.
        return dynamic_cast<TReminderForm*>(dm->EnsureToolWindow(QStringLiteral("TReminderForm")));
    };
    // close() comes first so that the closing rule and the saving of the settings run while the
    // window is whole. The posted deletion has not happened yet, so the explicit delete is valid
    // and frees the window at once.
    Data.CloseTaskReminderWindow = [] {
        if (TReminderForm* window = globalWindow().data()) {
            window->close();
            delete window;
        }
    };
}

TReminderForm* TaskReminderWindow()
{
    return globalWindow().data();
}

void SetTaskReminderListener(std::function<void(const TReminderEntry& Entry, const QString& DueText)> Listener)
{
    // Replaces any earlier listener; there is room for one.
    entryListener() = std::move(Listener);
}
