// What the year planner lays over a planner's own events: the signed-in
// user's calendar appointments of the planner's year (from the data
// module's scheduler store, series as their occurrences) and tasks due in
// that year (TaskEvents rows), as items of the planner control; and the
// write-back of a task item the user moved on the planner. Appointment
// items are never written back.
//
// The task statement takes the year's bounds as bound date-time
// parameters, so it runs alike on the local engine and on a MariaDB server
// whatever the user's date format. A moved task keeps the times of day of
// its start and due dates: both move by the whole days the item moved.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/yearplanner/yearplanner_items.h"

#include <QString>

#include <vector>

class TSchedulerStorage;
class TVelmDB;
class TVelmDBTable;

// Who looks at the overlays: an administrator sees every resource's.
struct TPlannerViewer {
    QString ResourceID;
    bool Administrator = false;
};

// How an overlay colours its items: the item's own colour, or Custom.
struct TPlannerOverlayLook {
    bool OriginalColor = true;
    int CustomColor = 0;
};

// The type value an overlay item with its own colour Colour gets: Colour
// (white for 0) or the custom colour.
int PlannerOverlayType(int Colour, const TPlannerOverlayLook& Look);

// "calendar://" + the start's day ("dd-mm-yyyy") + "@" + id + "^" + resource.
QString AppointmentOverlayLink(TDateTime Start, int Id, const QString& ResourceID);
// "task://" + folder + "/" + id.
QString TaskOverlayLink(int FolderId, int Id);
inline bool IsTaskOverlayLink(const QString& Link) { return Link.contains(QLatin1String("task://")); }
inline bool IsAppointmentOverlayLink(const QString& Link) { return Link.contains(QLatin1String("calendar://")); }

// The appointments (kind 3000) of the store that fall in Year, in order of
// their start: all-day ones only when AllDayOnly; those of another resource
// only for an administrator (an empty resource is everybody's). Timed ones
// cover their days whole, at least one.
std::vector<TYearPlannerItem> AppointmentOverlayItems(const TSchedulerStorage& Storage, int Year,
                                                      const TPlannerViewer& Viewer, bool AllDayOnly,
                                                      const TPlannerOverlayLook& Look);

// The tasks due in Year whose start and due dates are both set (above 1),
// the viewer's own (an administrator's: all, a task without a resource
// included). Each covers the day of its start to the end of its due day.
// Engine errors raise; a server's refusal reads as no rows.
std::vector<TYearPlannerItem> TaskOverlayItems(TVelmDB& Database, int Year, const TPlannerViewer& Viewer,
                                               const TPlannerOverlayLook& Look);

// What a task moved on the planner was stored with.
struct TMovedTask {
    int Id = -1;
    QString Subject;
    TDateTime StartDate = 0;
    TDateTime DueDate = 0;
};

// The task of Item's tag moved or stretched on the planner: its StartDate
// and DueDate each move by the whole days between their day and the
// item's start day (end day), keeping their times of day; Subject :=
// the caption. False, Moved untouched, when the row is gone or the write
// was refused.
bool WriteTaskMove(TVelmDBTable& Tasks, const TYearPlannerItem& Item, TMovedTask& Moved);
