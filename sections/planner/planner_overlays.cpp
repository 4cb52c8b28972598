// The planner's overlays of appointments and tasks (see planner_overlays.h).
#include "sections/planner/planner_overlays.h"

#include "app/links/link_forms.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns calendar appointments and task rows of one year into planner items, and writes a moved
// task back to its row. Both builders filter by viewer, widen times to whole days, and give each
// item a link, its record's id as Tag and a colour as Type. That Tag is what WriteTaskMove later
// uses to find the row, so it must stay the task's id. The appointments come from the scheduler
// store in memory, the tasks from a query on the database.
constexpr int kAppointmentKind = 3000;
constexpr int kOverlayType = 15;
constexpr int kWhite = 16777215;

// 23:59:59.999, the end of a day an overlay item covers whole.
TDateTime endOfDay(TDateTime Day)
{
    return DateOf(Day) + EncodeTime(23, 59, 59, 999);
}

// EmptyIsEverybodys decides for records without a resource: appointments pass true and show to
// all, tasks pass false and show to administrators only.
bool viewerSees(const TPlannerViewer& Viewer, const QString& ResourceID, bool EmptyIsEverybodys)
{
    if (Viewer.Administrator)
        return true;
    if (ResourceID.isEmpty())
        return EmptyIsEverybodys;
    return ResourceID == Viewer.ResourceID;
}

}  // namespace

int PlannerOverlayType(int Colour, const TPlannerOverlayLook& Look)
{
    if (!Look.OriginalColor)
        return Look.CustomColor;
    // 0 counts as "no colour set", so an item whose own colour is black, also 0, turns white.
    return Colour == 0 ? kWhite : Colour;
}

QString AppointmentOverlayLink(TDateTime Start, int Id, const QString& ResourceID)
{
    return QStringLiteral("calendar://") + LinkDateText(Start) + QLatin1Char('@') + QString::number(Id) +
           QLatin1Char('^') + ResourceID;
}

QString TaskOverlayLink(int FolderId, int Id)
{
    return QStringLiteral("task://%1/%2").arg(FolderId).arg(Id);
}

std::vector<TYearPlannerItem> AppointmentOverlayItems(const TSchedulerStorage& Storage, int Year,
                                                      const TPlannerViewer& Viewer, bool AllDayOnly,
                                                      const TPlannerOverlayLook& Look)
{
    std::vector<TSchedulerEvent*> events = Storage.EventsBetween(EncodeDate(Year, 1, 1), EncodeDate(Year + 1, 1, 1));
    // A stable sort keeps events with the same start in the order the store gave them.
    std::stable_sort(events.begin(), events.end(),
                     [](const TSchedulerEvent* A, const TSchedulerEvent* B) { return A->Start() < B->Start(); });
    std::vector<TYearPlannerItem> items;
    for (const TSchedulerEvent* event : events) {
        const TSchedulerEventData& data = event->Data();
        if (event->ItemKind() != kAppointmentKind || (AllDayOnly && !data.AllDay()) ||
            !viewerSees(Viewer, data.ResourceID, true))
            continue;
        TYearPlannerItem item;
        item.Start = data.Start;
        item.End = data.Finish;
        // All-day events keep their stored start and finish; only timed ones are widened to whole
        // days.
        if (!data.AllDay()) {
            item.Start = DateOf(data.Start);
            item.End = endOfDay(data.Finish);
            // Dates count in days, so 10:00 to 11:00 on one day has become 00:00 to 23:59:59.999,
            // just under 1. Such an item ends at the next midnight instead; one that reaches into
            // a second day is already longer and keeps its end.
            if (item.End - item.Start < 1)
                item.End = item.Start + 1;
        }
        item.Link = AppointmentOverlayLink(item.Start, event->ItemId(), data.ResourceID);
        item.Caption = data.Caption;
        item.Tag = event->ItemId();
        item.Type = PlannerOverlayType(data.LabelColor, Look);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<TYearPlannerItem> TaskOverlayItems(TVelmDB& Database, int Year, const TPlannerViewer& Viewer,
                                               const TPlannerOverlayLook& Look)
{
    std::vector<TYearPlannerItem> items;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText(
        "SELECT id,StartDate,DueDate,ResourceID,Subject,FolderId,BackColor FROM TaskEvents WHERE "
        " (DueDate>=:FromDate) and (DueDate<=:ToDate) ");
    query.ParamByName("FromDate").SetAsDateTime(EncodeDate(Year, 1, 1));
    // The bound takes in the whole last day: a task due on 31 December at 15:00 would be missed
    // with plain midnight.
    query.ParamByName("ToDate").SetAsDateTime(endOfDay(EncodeDate(Year, 12, 31)));
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        const TDateTime start = query.GetAsDateTime("StartDate");
        const TDateTime due = query.GetAsDateTime("DueDate");
        // The query limits the due date only, so a task with a start of 0 can reach this point and
        // is dropped here.
        if (!viewerSees(Viewer, query.GetAsWideString("ResourceID"), false) || start <= 1 || due <= 1)
            continue;
        TYearPlannerItem item;
        const int id = query.GetAsInteger("id");
        item.Link = TaskOverlayLink(query.GetAsInteger("FolderId"), id);
        item.Caption = query.GetAsWideString("Subject");
        item.Start = DateOf(start);
        item.End = endOfDay(due);
        item.Tag = id;
        item.Type = PlannerOverlayType(query.GetAsInteger("BackColor"), Look);
        items.push_back(std::move(item));
    }
    query.Close();
    return items;
}

bool WriteTaskMove(TVelmDBTable& Tasks, const TYearPlannerItem& Item, TMovedTask& Moved)
{
    // A closed table or a deleted row ends the move before anything is edited.
    if (!Tasks.GetActive() || !Tasks.Locate("id", TVariant::FromInteger(Item.Tag)))
        return false;
    const TDateTime start = Tasks.GetAsDateTime("StartDate");
    const TDateTime due = Tasks.GetAsDateTime("DueDate");
    // The whole days each end moved; the times of day stay.
    const TDateTime newStart = start + (DateOf(Item.Start) - DateOf(start));
    // Each end has its own shift, so a stretch works too: with the item's end pulled from 4 to 6
    // March, a due date of 4 March 15:00 becomes 6 March 15:00 and the start stays.
    const TDateTime newDue = due + (DateOf(Item.End) - DateOf(due));
    Tasks.Edit();
    Tasks.SetAsDateTime("StartDate", newStart);
    Tasks.SetAsDateTime("DueDate", newDue);
    Tasks.SetAsWideString("Subject", Item.Caption);
    if (!Tasks.Post())
        return false;
    // Filled only after the post went through, so a caller never sees dates that were not stored.
    Moved = {Item.Tag, Item.Caption, newStart, newDue};
    return true;
}
