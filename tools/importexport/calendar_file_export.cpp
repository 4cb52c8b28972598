// The wizard's calendar-file export (see calendar_file_export.h).
#include "tools/importexport/calendar_file_export.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/ical/ical_appointment_export.h"
#include "sections/calendar/ical/ical_event_writer.h"

#include <QFileInfo>

#include <set>

namespace {

// Turns the chosen rows of the appointments or tasks table into the bytes of one calendar file.
// Both builders walk their table once, keep the rows picked by a set made from Ids, set Count from
// the records collected and let Format pick the writer. Appointments pass through a scheduler
// storage, so that a series and the rows under it reach AppointmentsForExport together; tasks are
// copied field by field.
QString memoText(const TVelmDBQuery& Query, const char* Name)
{
    try {
        return Query.GetWideMemo(Name);
    } catch (const std::exception&) {
        // A column that GetWideMemo refuses with an exception is read as a plain string instead;
        // an exception from this second read goes on to the caller.
        return Query.GetAsWideString(Name);
    }
}

}  // namespace

TCalendarFileFormat CalendarFileFormatOf(const QString& FileName)
{
    // suffix() is the text after the last dot, so "plan.old.VCS" gives vCalendar, while "plan.ics"
    // and a name without a dot give iCalendar.
    return QFileInfo(FileName).suffix().compare(QLatin1String("vcs"), Qt::CaseInsensitive) == 0
               ? TCalendarFileFormat::VCalendar
               : TCalendarFileFormat::ICalendar;
}

QByteArray AppointmentsCalendarFile(TVelmDB& Database, const std::vector<int>& Ids, int& Count,
                                    TCalendarFileFormat Format, QStringList* WithoutRecurrence)
{
    // The set drops duplicate ids. With no ids no row is kept, yet the writer still runs, on an
    // empty list.
    const std::set<int> chosen(Ids.begin(), Ids.end());
    // One pass over the table: the chosen rows, and the rows under the
    // chosen series.
    TSchedulerStorage storage;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT * FROM DayViewEvents");
    query.Open();
    storage.BeginUpdate();
    const TAppointmentReader reader(query);
    for (query.First(); !query.GetEof(); query.Next()) {
        const int id = query.GetAsInteger("id");
        // With 7 chosen, row 12 under ParentID 7 is kept through its parent. A zero or negative
        // ParentID names no parent, so such a row counts by its own id alone.
        const int parent = query.GetAsInteger("ParentID");
        if (!chosen.count(id) && !(parent > 0 && chosen.count(parent)))
            continue;
        std::unique_ptr<TSchedulerEvent> event = storage.CreateEvent();
        reader.Read(event->NewData());
        storage.PostEvent(std::move(event));
    }
    // The storage is read after the update has ended, once the posted rows are all in.
    storage.EndUpdate();
    const std::vector<TICalExportEvent> events = AppointmentsForExport(storage, {});
    // Counts what AppointmentsForExport returned, not the rows posted above.
    Count = static_cast<int>(events.size());
    // An iCalendar file leaves WithoutRecurrence untouched.
    return Format == TCalendarFileFormat::VCalendar ? WriteVCalendar(events, {}, WithoutRecurrence)
                                                    : WriteICalendar(events, {});
}

QByteArray TasksCalendarFile(TVelmDB& Database, const std::vector<int>& Ids, int& Count,
                             TCalendarFileFormat Format)
{
    const std::set<int> chosen(Ids.begin(), Ids.end());
    std::vector<TICalExportTask> tasks;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT * FROM TaskEvents");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        if (!chosen.count(query.GetAsInteger("id")))
            continue;
        TICalExportTask task;
        // Built from the row's id, so a task exported twice carries the same Uid both times.
        task.Uid = QStringLiteral("zentavo-task-%1").arg(query.GetAsInteger("id"));
        task.Subject = query.GetAsWideString("Subject");
        task.Notes = memoText(query, "Notes");
        task.Start = query.GetAsDateTime("StartDate");
        task.Due = query.GetAsDateTime("DueDate");
        task.Completed = query.GetAsDateTime("CompletedDate");
        task.Status = query.GetAsWideString("Status");
        task.Priority = query.GetAsWideString("Priority");
        task.PercentComplete = query.GetAsInteger("PercentComplete");
        task.Done = query.GetAsBoolean("Done");
        tasks.push_back(task);
    }
    Count = static_cast<int>(tasks.size());
    return Format == TCalendarFileFormat::VCalendar ? WriteVCalendar({}, tasks) : WriteICalendar({}, tasks);
}
