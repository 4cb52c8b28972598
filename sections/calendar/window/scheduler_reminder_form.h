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
//
// The toolbar runs the window's commands: "&Open" (1), "&Snooze" (3),
// "&Dismiss" (2), "Dismiss &All" (0); command 4 snoozes too. With one
// reminder selected the labels above the notes show its caption and start
// ("Start time: ..."), the notes pane its message, and its alarm file
// plays; with none or several, how many are selected. Placement, the notes
// pane and the hidden snooze-lead menu's choice ("SnoozeTime.index") are
// kept in section "CalReminderForm" and written when the window closes.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class TReminderPane;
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
    // The window's numbered commands (above).
    void ExecuteCommand(int Command);
    // The labels and notes for the selection, and its alarm file played.
    void ShowSelectedReminder();
    // The snooze choices for the selection (task_alarms.h), rebuilt when
    // the selection changes.
    void FillSnoozeTimes();
    void LoadSettings();
    void SaveSettings();
    // The due-in text of an event's start seen at Now.
    static QString DueInText(double Start, double Now);

    QTreeWidget* lvItems = nullptr;
    QComboBox* cbSnoozeTime = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSnooze = nullptr;
    QPushButton* btnDismiss = nullptr;
    QPushButton* btnDismissAll = nullptr;
    QToolBar* tbReminder = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSnooze = nullptr;
    QAction* actDismiss = nullptr;
    QAction* actDismissAll = nullptr;
    QLabel* lbEventCaption = nullptr;
    QLabel* lbEventStart = nullptr;
    TReminderPane* Pane = nullptr;
    // The hidden snooze-lead menu: the task reminder window's 17 lengths.
    QMenu* pmSnoozeLeads = nullptr;
    int SnoozeLeadIndex() const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void updateButtons();
    void selectionChanged();
    TSchedulerEvent* eventOf(int StorageId) const;
    TSchedulerStorage& FStorage;
    QTimer* FRefresh;
    int FPendingId = 0;
    int FDestroyingId = 0;
    bool FStorageGone = false;
    std::vector<int> FShownSelection;
};

inline constexpr const char* kCalReminderFormSection = "CalReminderForm";
