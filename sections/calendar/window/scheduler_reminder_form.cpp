// The scheduler reminder window (see scheduler_reminder_form.h).
#include "sections/calendar/window/scheduler_reminder_form.h"

#include "app/datamodule/dm.h"
#include "foundation/datetime/datetime.h"
#include "foundation/utils/date_texts.h"
#include "platform/scheduler/reminder_leads.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QComboBox>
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

constexpr int kStorageIdRole = Qt::UserRole + 1;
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
    if (dm && dm->Options.AlarmOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(520, 300);
    auto* column = new QVBoxLayout(this);
    lvItems = new QTreeWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setColumnCount(2);
    lvItems->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Due in")});
    lvItems->setRootIsDecorated(false);
    lvItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->header()->resizeSection(0, 320);
    column->addWidget(lvItems, 1);
    auto* buttons = new QHBoxLayout;
    btnOpen = new QPushButton(QStringLiteral("&Open"), this);
    btnSnooze = new QPushButton(QStringLiteral("&Snooze"), this);
    cbSnoozeTime = new QComboBox(this);
    cbSnoozeTime->setObjectName(QStringLiteral("cbSnoozeTime"));
    for (const TSnoozeLength& length : SchedulerSnoozeLengths())
        cbSnoozeTime->addItem(length.Caption, length.Minutes);
    cbSnoozeTime->setCurrentIndex(0);
    btnDismiss = new QPushButton(QStringLiteral("&Dismiss"), this);
    btnDismissAll = new QPushButton(QStringLiteral("Dismiss &All"), this);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnSnooze);
    buttons->addWidget(cbSnoozeTime);
    buttons->addStretch();
    buttons->addWidget(btnDismiss);
    buttons->addWidget(btnDismissAll);
    column->addLayout(buttons);
    connect(btnOpen, &QPushButton::clicked, this, [this] { Open(); });
    connect(btnSnooze, &QPushButton::clicked, this, [this] { Snooze(); });
    connect(btnDismiss, &QPushButton::clicked, this, [this] { Dismiss(); });
    connect(btnDismissAll, &QPushButton::clicked, this, [this] { DismissAll(); });
    connect(lvItems, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateButtons();
        fillSnoozeTimes();
    });
    connect(lvItems, &QTreeWidget::itemDoubleClicked, this, [this] { Open(); });
    FPendingId = FStorage.Reminders().PendingChanged.Add([this] { Rebuild(); });
    FDestroyingId = FStorage.Destroying.Add([this] { FStorageGone = true; });
    FRefresh->setInterval(30000);
    connect(FRefresh, &QTimer::timeout, this, [this] { Rebuild(); });
    FRefresh->start();
    Rebuild();
}

TSchedulerReminderForm::~TSchedulerReminderForm()
{
    if (!FStorageGone) {
        FStorage.Reminders().PendingChanged.Remove(FPendingId);
        FStorage.Destroying.Remove(FDestroyingId);
    }
}

QString TSchedulerReminderForm::DueInText(double Start, double Now)
{
    QString text = DueText(false, Now, Start).toLower();
    if (Start < Now)
        text += QStringLiteral(" overdue");
    return text;
}

void TSchedulerReminderForm::Rebuild()
{
    if (FStorageGone)
        return;
    std::vector<int> selected;
    for (TSchedulerEvent* event : SelectedEvents())
        selected.push_back(event->StorageId());
    lvItems->clear();
    const double now = Now();
    for (TSchedulerEvent* event : FStorage.Reminders().Pending()) {
        auto* item = new QTreeWidgetItem(lvItems, {event->Caption(), DueInText(event->Start(), now)});
        item->setIcon(0, reminderPicture(event->Data().InSeries()));
        item->setData(0, kStorageIdRole, event->StorageId());
        if (std::find(selected.begin(), selected.end(), event->StorageId()) != selected.end())
            item->setSelected(true);
    }
    if (lvItems->selectedItems().isEmpty() && lvItems->topLevelItemCount() > 0) {
        QTreeWidgetItem* last = lvItems->topLevelItem(lvItems->topLevelItemCount() - 1);
        last->setSelected(true);
        lvItems->setCurrentItem(last);
    }
    updateButtons();
}

TSchedulerEvent* TSchedulerReminderForm::eventOf(int StorageId) const
{
    // A series' entry stands for the occurrence it reminds of.
    for (TSchedulerEvent* event : FStorage.Reminders().Pending())
        if (event->StorageId() == StorageId)
            return event;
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

std::vector<TSchedulerEvent*> TSchedulerReminderForm::SelectedEvents() const
{
    std::vector<TSchedulerEvent*> events;
    for (QTreeWidgetItem* item : lvItems->selectedItems())
        if (TSchedulerEvent* event = eventOf(item->data(0, kStorageIdRole).toInt()))
            events.push_back(event);
    return events;
}

void TSchedulerReminderForm::fillSnoozeTimes()
{
    const QString chosen = cbSnoozeTime->currentText();
    const QSignalBlocker quiet(cbSnoozeTime);
    cbSnoozeTime->clear();
    const std::vector<TSchedulerEvent*> events = SelectedEvents();
    if (events.size() == 1) {
        const int minutes = static_cast<int>(std::floor((events.front()->Start() - Now()) * kMinutesPerDay));
        for (int before : {15, 10, 5, 0}) {
            if (minutes <= before)
                continue;
            cbSnoozeTime->addItem(before == 0 ? QStringLiteral("0 hours before start")
                                              : QStringLiteral("%1 minutes before start").arg(before),
                                  before);
            cbSnoozeTime->setItemData(cbSnoozeTime->count() - 1, true, kBeforeStartRole);
        }
    }
    for (const TSnoozeLength& length : SchedulerSnoozeLengths())
        cbSnoozeTime->addItem(length.Caption, length.Minutes);
    const int kept = cbSnoozeTime->findText(chosen);
    cbSnoozeTime->setCurrentIndex(kept >= 0 ? kept : cbSnoozeTime->findText(SchedulerSnoozeLengths().front().Caption));
}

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
    btnOpen->setEnabled(selected == 1);
    btnSnooze->setEnabled(selected > 0);
    btnDismiss->setEnabled(selected > 0);
    btnDismissAll->setEnabled(lvItems->topLevelItemCount() > 0);
}

void TSchedulerReminderForm::Open()
{
    const std::vector<TSchedulerEvent*> events = SelectedEvents();
    if (events.size() == 1)
        FStorage.Reminders().OpenEvent(*events.front());
}

void TSchedulerReminderForm::Snooze()
{
    const int minutes = cbSnoozeTime->currentIndex() >= 0 ? cbSnoozeTime->currentData().toInt() : 5;
    const std::vector<TSchedulerEvent*> selected = SelectedEvents();
    if (selected.size() == 1 && cbSnoozeTime->currentData(kBeforeStartRole).toBool()) {
        // For a series the pattern's reminder, and its dismiss date the day before.
        FStorage.Reminders().SnoozeBeforeStart(*selected.front(), minutes);
        return;
    }
    const double now = Now();
    std::vector<int> ids;
    for (TSchedulerEvent* event : SelectedEvents())
        ids.push_back(event->StorageId());
    FStorage.BeginUpdate();
    for (int id : ids)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            FStorage.Reminders().Snooze(*event, minutes, now);
    FStorage.EndUpdate();
}

void TSchedulerReminderForm::Dismiss()
{
    std::vector<int> ids;
    for (TSchedulerEvent* event : SelectedEvents())
        ids.push_back(event->StorageId());
    for (int id : ids)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            FStorage.Reminders().Dismiss(*event);
}

void TSchedulerReminderForm::DismissAll()
{
    std::vector<int> ids;
    for (TSchedulerEvent* event : FStorage.Reminders().Pending())
        ids.push_back(event->StorageId());
    for (int id : ids)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            FStorage.Reminders().Dismiss(*event);
}

void TSchedulerReminderForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (Event->key() == Qt::Key_Delete) {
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
