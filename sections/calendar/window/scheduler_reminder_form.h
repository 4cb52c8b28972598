// TSchedulerReminderForm: the window of due appointment reminders. It lists
// the store's pending reminders ("Subject", "Due in": the span from now to
// the event's start, lower-cased, " overdue" once the start has passed),
// rebuilt when the list changes and every 30 seconds, the selection kept.
// "&Open" (one selected), "&Snooze" by the chosen length (default
// "5 minutes"), "&Dismiss" (the selection) and "Dismiss &All" act through
// the store's reminders, which post the change so it is written at once.
// With one reminder selected the lengths start with the "... before start"
// choices its start still allows. An entry of a series (picture 3) stands
// for the occurrence it reminds of.
// Escape closes, Delete dismisses, a double click opens. A top-level window
// with its own taskbar entry, on top while "AlarmOnTop" is on.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <vector>

class QComboBox;
class QPushButton;
class QTimer;
class QTreeWidget;
class TSchedulerEvent;
class TSchedulerStorage;

class TSchedulerReminderForm : public TWinMagnetForm {
public:
    explicit TSchedulerReminderForm(TSchedulerStorage& Storage, QWidget* Owner = nullptr);
    ~TSchedulerReminderForm() override;

    // Rebuilds the list from the pending reminders, keeping the selection
    // (else the last entry is selected).
    void Rebuild();
    // The entries as the list shows them: subject and due-in text.
    struct TEntry {
        QString Subject;
        QString DueIn;
        TSchedulerEvent* Event;
    };
    std::vector<TEntry> Entries() const;
    std::vector<TSchedulerEvent*> SelectedEvents() const;
    void SelectEvent(TSchedulerEvent* Event);

    void Open();
    void Snooze();
    void Dismiss();
    void DismissAll();
    // The due-in text of an event's start seen at Now.
    static QString DueInText(double Start, double Now);

    QTreeWidget* lvItems = nullptr;
    QComboBox* cbSnoozeTime = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSnooze = nullptr;
    QPushButton* btnDismiss = nullptr;
    QPushButton* btnDismissAll = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void updateButtons();
    void fillSnoozeTimes();
    TSchedulerEvent* eventOf(int StorageId) const;
    TSchedulerStorage& FStorage;
    QTimer* FRefresh;
    int FPendingId = 0;
    int FDestroyingId = 0;
    bool FStorageGone = false;
};
