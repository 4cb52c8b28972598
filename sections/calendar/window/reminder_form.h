// TReminderForm: the task reminder window ("Task Reminder"). The data
// module's reminder timer hands it the due task alarms (AddReminder); the
// list shows each with its subject and when it is due ("Due": the span from
// now, lower-cased, " overdue" once past; "Due" descending at first), the
// notes of the selected entry below, and the alarm sound plays once, for the
// entry selected at the window's first activation.
//
// "&Open" edits the task in the task editor, "&Locate" shows the tasks
// section on the task's folder and row, "&Dismiss" clears the task's
// reminder (Reminder False, ReminderDate 0), "&Snooze" moves it to now plus
// the "Snooze for:" length, "Snoo&ze All" and "Dismiss &All" do so for every
// entry; each write is followed by the data module's rebuild of the alarm
// list. Closing while entries remain dismisses them all ("AlarmActionOnClose"
// 1) or snoozes them all (0) unless the user dismissed or snoozed one here.
// A command that closes the window has done its work, so its close runs no
// second action. Settings in section "ReminderForm" (reminder_pane.h and the
// list's columns under "vstNoteLinks."). Frees itself when closed.
#pragma once

#include "app/datamodule/tool_windows.h"
#include "base/datetime/datetime.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/calendar/data/calendar_data.h"

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TReminderPane;

// One entry of the window.
struct TReminderEntry {
    int Kind = 1;  // 0 appointment, 1 task
    int ItemId = 0;
    QString Subject;
    QString Notes;
    QString AlarmFileName;
    TDateTime Due = 0;
};

inline constexpr const char* kReminderFormSection = "ReminderForm";

class TReminderForm : public TWinMagnetForm, public TTaskReminderSink, public TReminderWindow {
public:
    explicit TReminderForm(QWidget* Owner = nullptr);
    ~TReminderForm() override;

    // ---- TTaskReminderSink.
    void AddReminder(int Kind, int ItemId, const QString& AlarmFile, TDateTime Due, const QString& Notes,
                     const QString& Subject) override;
    void ShowReminders() override;
    // ---- TReminderWindow: entries whose rows are gone are removed.
    void DropDeletedItems() override;

    // The entries in the list's order.
    std::vector<TReminderEntry> Entries() const;
    // The selected entry, or null.
    const TReminderEntry* Selected() const;
    // Selects and focuses the first entry of Subject; False when none.
    bool SelectSubject(const QString& Subject);
    // The shown texts of a row.
    QString SubjectText(int Row) const;
    QString DueText(int Row) const;
    void SortBy(int Column, bool Ascending);

    // ---- The commands.
    void OpenSelected();
    void LocateSelected();
    void DismissSelected();
    void SnoozeSelected();
    // FromToolbar (FromButton) closes the window afterwards.
    void SnoozeAll(bool FromToolbar);
    void DismissAll(bool FromButton);
    bool UserActed() const { return FUserActed; }

    void LoadSettings();
    void SaveSettings();

    QToolBar* tbReminder = nullptr;
    QAction* actOpen = nullptr;
    QAction* actLocate = nullptr;
    QAction* actSnoozeAll = nullptr;
    QAction* actSnooze = nullptr;
    QAction* actDismiss = nullptr;
    QAction* actDismissAll = nullptr;
    QComboBox* cbSnoozeTime = nullptr;
    QTreeWidget* vstNoteLinks = nullptr;
    TReminderPane* Pane = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QTreeWidgetItem* itemOf(int ItemId) const;
    TReminderEntry* entryOf(QTreeWidgetItem* Item) const;
    void fillItem(QTreeWidgetItem* Item, const TReminderEntry& Entry);
    void refreshDueTexts();
    void selectionChanged();
    void firstActivation();
    void updateActions();
    // Writes Reminder and ReminderDate of task ItemId; False when its row is
    // gone or the write failed (told).
    bool writeReminder(int ItemId, bool Reminder, TDateTime Date);
    void removeEntry(int ItemId);
    void afterSingleCommand();
    void closeFromCommand();

    std::vector<TReminderEntry> FEntries;
    bool FSoundArmed = false;
    bool FActivated = false;
    bool FUserActed = false;
    bool FClosingFromCommand = false;
    QTimer* FDueTimer = nullptr;
};

// Registers the window's factory under "TReminderForm" and makes it the
// calendar slice's task reminder window.
void RegisterTaskReminderWindow(TCalendarData& Data);
// The window while it exists, else null.
TReminderForm* TaskReminderWindow();
// Told of every entry a window adds (not of an entry it updates); the
// scripted driver prints them. An empty function stops it.
void SetTaskReminderListener(std::function<void(const TReminderEntry& Entry, const QString& DueText)> Listener);
