// TCalendarData: the data module's calendar slice. It owns the scheduler
// store (SchedulerDBStorage) for the data module's lifetime, fills it from
// the database (the resource loader, then the appointments of DayViewEvents;
// the task, birthday and journal overlays only remove their kinds until
// their own issue) and writes every change of an appointment back through
// the store's notifications. Reminders come from the store's own check,
// which the data module's reminder timer runs; the alert rule decides which
// the signed-in user sees.
//
// A write the database refuses (an engine error, a lost server connection)
// is told through the common message dialog and the appointments are loaded
// again, so the calendar shows what the database holds. Main thread only.
#pragma once

#include "app/datamodule/calendar_slice.h"
#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/calendar/data/task_alarms.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class QWidget;
class Tdm;
class TSchedulerStorage;
class TVelmDBQuery;
class TVelmDBTable;
struct TCalendarViewer;

// The most appointments a load shows.
inline constexpr int kAppointmentLoadCap = 499999;
// The status text of a load that stopped at the cap.
inline constexpr const char* kAppointmentCapMessage = "Only the first 499,999 appointments are shown.";

// The event kinds (the Links item kinds).
enum : int { ekContact = 2000, ekAppointment = 3000, ekTask = 4000, ekJournal = 6000 };

// The task reminder window as the reminder timer sees it (TReminderForm).
class TTaskReminderSink {
public:
    virtual ~TTaskReminderSink() = default;
    // Updates the entry of ItemId or adds one.
    virtual void AddReminder(int Kind, int ItemId, const QString& AlarmFile, TDateTime Due, const QString& Notes,
                             const QString& Subject) = 0;
    // Shows the window and brings it forward.
    virtual void ShowReminders() = 0;
};

// The status texts of the automatic refresh, in the order they show.
inline constexpr const char* kAutoCheckingCalendar = "Auto Checking Calendar...";
inline constexpr const char* kAutoCheckingAppointments = "Auto Checking Calendar Appointments...";
inline constexpr const char* kAutoCheckingTasks = "Auto Checking Calendar Tasks...";
inline constexpr const char* kAutoCheckingContacts = "Auto Checking Calendar Contacts...";
inline constexpr const char* kAutoCheckingJournals = "Auto Checking Calendar Journals...";

// The rights the calendar asks for (permission numbers).
enum : int {
    prCalendar = 1,
    prContacts = 2,
    prTasks = 3,
    prJournals = 5,
    prAddRelatedLinks = 23,
    prAddResources = 25,
    prEditResources = 26,
    prEditTasks = 29,
    prDeleteTasks = 30,
    prAddAppointments = 31,
    prEditAppointments = 32,
    prDeleteAppointments = 33,
    prEditContacts = 35,
    prEditJournal = 44,
};

// Whether a date carries a time of day (a millisecond or more past midnight).
bool HasTimeOfDay(TDateTime Value);
// The event values of the task row Query stands on: the task overlay's
// rule (the finish the due date with its time, or the day after a whole
// due day, or the day after its start for a task without a due date;
// all-day when neither date has a time; a BackColor of 0 the window colour).
void TaskEventValues(const TVelmDBQuery& Query, TSchedulerEventData& Data);
// The event values of the DayViewEvents row Query stands on, as the
// appointment loader reads them.
void AppointmentEventValues(const TVelmDBQuery& Query, TSchedulerEventData& Data);

// The same for a walk over many rows: the columns are found once, when the
// reader is made on the open query, and Read gives the values of the row the
// query stands on.
class TAppointmentReader {
public:
    explicit TAppointmentReader(const TVelmDBQuery& Query);
    ~TAppointmentReader();
    TAppointmentReader(const TAppointmentReader&) = delete;
    TAppointmentReader& operator=(const TAppointmentReader&) = delete;
    void Read(TSchedulerEventData& Data) const;

private:
    struct TColumns;
    const TVelmDBQuery& FQuery;
    std::unique_ptr<TColumns> FColumns;
};

class TCalendarData : public TCalendarSlice {
public:
    explicit TCalendarData(Tdm& Module);
    ~TCalendarData() override;

    // ---- TCalendarSlice.
    TSchedulerStorage& Storage() override { return *FStorage; }
    // Rebuilds the store's resources and the data module's TdvResData list
    // from the visible Resources rows the user may see (calendar_rules.h),
    // then lets the calendar window recompute its work time.
    void LoadSchedulerResources() override;
    // Empties the store, then loads DayViewEvents (at most AppointmentCap
    // rows), then runs the reminders' check once. The rows come by range:
    // one read of every row's times and reminder (the row keys), then whole
    // rows of the series (patterns and their changed and deleted
    // occurrences), of the reminders due by tomorrow, and of the ranges the
    // store had loaded. Other ranges come when a reader asks the store for
    // them (TSchedulerStorage::OnLoadRange), every row on EnsureAllLoaded.
    // A store that held every row reads every row whole again, without the
    // keys (nothing is left to find by them). Returns at once while a
    // loader runs or without a connected database. A query that cannot be
    // opened runs the data module's "Repair Database..." action, or shows
    // the error while that action does not exist.
    void LoadAppointmentsIntoScheduler() override;
    // The overlays: each replaces the events of its kind and needs its
    // section's right. The tasks come by range as the appointments do (read
    // when a view asks for its range; those of the ranges loaded at once). Tasks: the signed-in user's own (every user's for an
    // administrator), open ones only for type 2, those without a due date
    // only with "OverlayTasksWithNoDueDate", those of the chosen flag
    // markers only while the flag filter is on. Birthdays and anniversaries
    // of contacts on their days of this year (anniversaries also need
    // "OverlayAnnivsOnCalendar"), a birthday of today and an anniversary of
    // today or later with its reminder. Journal pages dated within the last
    // 365 days. A query that fails is told and leaves its kind empty.
    void LoadTasksIntoScheduler() override;
    void LoadBirthdaysIntoScheduler() override;
    void LoadJournalsIntoScheduler() override;
    // A hook after the four loaders; nothing to add yet.
    void LoadExtraItemsIntoScheduler() override {}
    // The store's resource states in the data module's section of
    // "DatabaseStates.ini" (resource_states.h); nothing when Name or the
    // section name is empty.
    void SaveSchedulerResourceStates(const QString& Name) override;
    void RestoreSchedulerResourceStates(const QString& Name) override;
    // The refresh sequence: nothing while one runs; for an administrator or
    // a manager the resource states saved first; resources, then the
    // appointment, task, birthday and journal loaders and the extra items;
    // then the states restored (administrators and managers again).
    void RefreshCalendar() override;
    // One tick: nothing unless DayViewEvents, TaskEvents, Folders and
    // Contacts are open, a user is signed in and "DoNotDisturb" is off; then
    // in this order the chimes (TChimeClock), the automatic refresh (the
    // calendar right, "Auto Refresh Calendar" on, no refresh and no edit
    // running, more than "AutoRefreshCalendarMins" whole minutes since the
    // last: the loaders with their status texts, resources and their states
    // left alone), the due task alarms handed to the task reminder window
    // (the tasks right), and last the store's reminders checked against Now().
    void ReminderTimerTimer() override;
    // Rebuilds the task alarm list from TaskEvents: the rows whose
    // ReminderDate lies from midnight 60 days back to Now + 1 day, in that
    // order, of the signed-in user (an administrator: every user's). Nothing
    // while it runs already, without a connected database, DayViewEvents
    // open and the tasks right.
    void LoadTaskReminders();
    void DatabaseClosed() override;

    // ---- The store's notifications (Tdm.SchedulerDBStorageEvent...).
    void SchedulerDBStorageEventInserted(TSchedulerEvent& Event) override;
    void SchedulerDBStorageEventModified(TSchedulerEvent& Event) override;
    void SchedulerDBStorageEventDeleted(TSchedulerEvent& Event) override;
    // The alert rule: suppressed unless AppointmentReminderShownTo holds.
    void SchedulerReminderAlert(TSchedulerEvent& Event, bool& Handled) override;
    // "Open" in the reminder window: an appointment through OpenAppointment,
    // a contact's date in the contact editor (with "Edit Contacts").
    void SchedulerReminderOpenEvent(TSchedulerEvent& Event) override;
    // The picture of a store resource: its TdvResData's, 1 without a record.
    int ResourceImageIndex(const QString& ResourceID) const;

    // ---- State.
    bool SchedulerLoading = false;
    TDateTime LastCalendarRefresh = 0;
    bool CalendarRefreshing = false;
    bool EventEditing = false;
    int AppointmentCap = kAppointmentLoadCap;

    // Set by the program: the MiniBar's status text, the calendar window's
    // work-time step, and opening an appointment from a reminder (the
    // calendar window's part).
    std::function<void(const QString& Text)> SetStatusText;
    std::function<void()> ApplyResourceWorkTimes;
    std::function<void(TSchedulerEvent& Event)> OpenAppointment;
    // The calendar window, whose status bar shows a long load (null: none).
    std::function<QWidget*()> LoadingWindow;
    // The task reminder window, made when it does not exist yet (null while
    // none can be made).
    std::function<TTaskReminderSink*()> TaskReminderWindow;
    // Closes that window while the database is still open (its entries
    // belong to this database); set with TaskReminderWindow.
    std::function<void()> CloseTaskReminderWindow;

    // The pending task alarms and the chimes' memory.
    TTaskAlarms TaskAlarms;
    TChimeClock Chimes;

    // The signed-in user as the rules see it.
    TCalendarViewer Viewer() const;

    // The rows read so far of each kind (for tests and the driver).
    int LoadedAppointmentRows() const { return static_cast<int>(FLoadedAppointments.size()); }
    int LoadedTaskRows() const { return static_cast<int>(FLoadedTasks.size()); }

private:
    // A row's times: its id, the span it shows, its reminder (NaN: none).
    struct TRowKey {
        int Id = 0;
        TDateTime Start = 0;
        TDateTime Finish = 0;
        TDateTime Reminder = 0;
    };
    void loadRange(TDateTime From, TDateTime To, bool Overlays);
    bool readAppointmentKeys(std::vector<int>& Always);
    // The failure of a sign-in's first read: the repair action, or the
    // message while it does not exist.
    void signInReadFailed(const QString& Failure);
    // Set while a sign-in reads every row whole (its failure is the key
    // read's); FSignInFailed tells the caller the read failed.
    bool FSignInRead = false;
    bool FSignInFailed = false;
    // Reads the rows of Ids not in Loaded, a run of ids a statement (Sql
    // with the run's WHERE added), each open statement handed to Post
    // (False: no more).
    void readRowsById(std::vector<int> Ids, const std::unordered_set<int>& Loaded, const std::string& Sql,
                      const QString& What,
                      const std::function<bool(TVelmDBQuery&, const std::unordered_set<int>&)>& Post);
    void loadAppointmentRows(std::vector<int> Ids);
    void loadAllAppointments();
    QString readTaskKeys();
    void loadTaskRows(std::vector<int> Ids);
    void loadDueReminders(TDateTime Until);
    bool postAppointmentsOf(TVelmDBQuery& Query, const std::unordered_set<int>* Wanted);
    void postTasksOf(TVelmDBQuery& Query, const std::unordered_set<int>& Wanted);
    void loadFailed(const QString& What, const QString& Failure);
    std::vector<TRowKey> FAppointmentKeys;
    std::vector<TRowKey> FTaskKeys;
    bool FTaskKeysRead = false;
    bool FTasksWanted = false;
    bool FCapped = false;
    std::unordered_set<int> FLoadedAppointments;
    std::unordered_set<int> FLoadedTasks;
    // The reminders loaded are those due up to this moment.
    TDateTime FRemindersTo = 0;

    void removeKind(int Kind);
    bool openOverlay(TVelmDBQuery& Query, const QString& What);
    void writeAppointment(TVelmDBTable& Table, const TSchedulerEventData& Data, bool NewRow = false) const;
    void writeFailed(const QString& Message);
    // The full-text change mark of DayViewEvents: at once outside an update
    // bracket of the store, once at its end inside one.
    void markFullTextChange();
    void flushFullTextMark();
    bool tablesReady() const;
    void playChimes();
    void autoRefresh();
    void showTaskAlarms();
    QString resourceStateSection() const;

    Tdm& FModule;
    std::unique_ptr<TSchedulerStorage> FStorage;
    bool FReloadingAfterFailure = false;
    bool FFullTextMarkPending = false;
};

// Makes the calendar slice for Module, sets it there and wires the store's
// notifications and reminders to it; the slice Module now owns.
TCalendarData& InstallCalendarData(Tdm& Module);
// The slice of the data module, or null.
TCalendarData* CalendarData();

// The question before a change of a series' record or times drops the rows
// of its changed and deleted occurrences ("&Change Recurrence" or "&Cancel");
// True to go on.
inline constexpr const char* kSeriesChangeQuestion =
    "Changing the recurrence removes the changed and deleted occurrences of this series.";
bool ConfirmSeriesChange();
