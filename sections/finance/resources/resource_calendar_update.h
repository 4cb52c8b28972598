// What a saved resource changes in the calendar, as a plain sequence over a
// host: the editor's save runs UpdateCalendarAfterSave, the program's host
// (resource_editor_form.cpp) reaches the data module, the calendar's store
// and the calendar window, and tests record the calls.
//
// When "Shown in Calendar" did not change, only the resource's lane follows
// the saved row (name, colours, icon, working days and times); when it did
// (a new resource counts as not shown before), the whole calendar is
// reloaded, with the resource states saved first and restored after for an
// administrator or a manager. The hourglass and the reload flag come back
// as they were even when a loader fails; the failure then goes on to the
// caller.
#pragma once

#include <QString>

struct TResourceValues;

class TResourceCalendarHost {
public:
    virtual ~TResourceCalendarHost() = default;

    // ---- The lane of one resource.
    // Gives the scheduler resource of ResourceID the name and day colour;
    // False when the calendar shows no such resource.
    virtual bool UpdateSchedulerResource(const QString& ResourceID, const QString& Name, int DayColor) = 0;
    // Copies the saved values into the calendar's record of ResourceID.
    virtual void UpdateResourceData(const QString& ResourceID, const TResourceValues& Saved) = 0;
    virtual bool CalendarWindowOpen() const = 0;
    virtual void ApplyResourceWorkTimes() = 0;
    virtual void RelayoutScheduler() = 0;
    virtual void ShowSelectedItemDetails() = 0;

    // ---- The full reload.
    // The signed-in user is an administrator or a manager.
    virtual bool ManagesResourceStates() const = 0;
    virtual void SaveSchedulerResourceStates() = 0;
    virtual void RestoreSchedulerResourceStates() = 0;
    virtual bool BusyCursor() const = 0;
    virtual void SetBusyCursor(bool Busy) = 0;
    virtual bool ReloadInProgress() const = 0;
    virtual void SetReloadInProgress(bool Reloading) = 0;
    virtual void LoadSchedulerResources() = 0;
    virtual void LoadAppointmentsIntoScheduler() = 0;
    virtual void LoadTasksIntoScheduler() = 0;
    virtual void LoadBirthdaysIntoScheduler() = 0;
    virtual void LoadJournalsIntoScheduler() = 0;
    virtual void LoadExtraItemsIntoScheduler() = 0;
    // Records now as the time of the last calendar reload.
    virtual void MarkCalendarReloaded() = 0;
};

// Step 9's lane update of an existing resource whose "Shown in Calendar"
// did not change.
void UpdateCalendarLane(TResourceCalendarHost& Host, const TResourceValues& Saved);
// Step 11's full reload after "Shown in Calendar" changed.
void ReloadCalendarAfterVisibilityChange(TResourceCalendarHost& Host);
