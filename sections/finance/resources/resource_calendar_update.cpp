// The calendar's refresh after a resource is saved (see
// resource_calendar_update.h).
#include "sections/finance/resources/resource_calendar_update.h"

#include "sections/finance/resources/resource_editor_values.h"

// Turns one saved resource into ordered calls on the host, either for its single lane or for a
// reload of the whole calendar. All state lives in the host; the lane path stops at the first step
// that does not apply.
void UpdateCalendarLane(TResourceCalendarHost& Host, const TResourceValues& Saved)
{
    if (Saved.ResourceID.isEmpty() || !Saved.Visible)
        return;
    if (!Host.UpdateSchedulerResource(Saved.ResourceID, Saved.Caption, Saved.DayColor))
        return;
    Host.UpdateResourceData(Saved.ResourceID, Saved);
    // The record above is updated even with the window closed; only the drawing steps need it
    // open.
    if (!Host.CalendarWindowOpen())
        return;
    Host.ApplyResourceWorkTimes();
    Host.RelayoutScheduler();
    Host.ShowSelectedItemDetails();
}

void ReloadCalendarAfterVisibilityChange(TResourceCalendarHost& Host)
{
    // Asked once, so that the save and the restore stay a pair.
    const bool manages = Host.ManagesResourceStates();
    if (manages)
        Host.SaveSchedulerResourceStates();
    {
        // Whatever a loader throws, the cursor and the flag are put back.
        struct TRestore {
            TResourceCalendarHost& host;
            // Both old values are read as restore is built, before the setters below change them.
            bool busy = host.BusyCursor();
            bool reloading = host.ReloadInProgress();
            ~TRestore()
            {
                host.SetBusyCursor(busy);
                host.SetReloadInProgress(reloading);
            }
        } restore{Host};
        Host.SetBusyCursor(true);
        Host.SetReloadInProgress(true);
        Host.LoadSchedulerResources();
        Host.LoadAppointmentsIntoScheduler();
        Host.LoadTasksIntoScheduler();
        Host.LoadBirthdaysIntoScheduler();
        Host.LoadJournalsIntoScheduler();
        Host.LoadExtraItemsIntoScheduler();
        Host.MarkCalendarReloaded();
    }
    if (manages)
        Host.RestoreSchedulerResourceStates();
}
