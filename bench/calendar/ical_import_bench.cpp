// An iCalendar file of 5,000 events (one in ten a weekly series) imported
// into the calendar beside SQLite inserting the same rows.
//
// Import: the file read (ReadICalendar), then every event posted into the
// calendar's store in one transaction, the store's insert handler writing
// each DayViewEvents row as the calendar window's import does. Anchor: the
// same rows' values (subject, times, the 40-byte series record, a GUID,
// the resource, the option bits, the times made) inserted into SQLite by one
// prepared statement in one transaction, into a table with the same
// indexes as the calendar's DayViewEvents (its primary key and the ten on
// EventID, ResourceID, FolderId, StartDate, DueDate, CreatedOn, flag1,
// ReminderDate and the actual start and finish).
//
// The counter "ratio" is the import's time / the anchor's time.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/ical/ical_appointment_import.h"
#include "sections/calendar/ical/ical_event_reader.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <string>

namespace ruv {
namespace {

const int kEvents = bench::Sized(5000, 500);

QByteArray calendarFile()
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
    for (int i = 0; i < kEvents; ++i) {
        const int day = 1 + i / 8, hour = 8 + i % 8;
        const QByteArray date = QByteArray::number(20270000 + (1 + (day / 28) % 12) * 100 + 1 + day % 28);
        text += "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(i) + "\r\nSUMMARY:Appointment " +
                QByteArray::number(i) + "\r\nDTSTART:" + date + "T" + QByteArray::number(hour).rightJustified(2, '0') +
                "0000\r\nDTEND:" + date + "T" + QByteArray::number(hour).rightJustified(2, '0') + "3000\r\n";
        if (i % 10 == 0)
            text += "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
        text += "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ImportICalendarFile(benchmark::State& state)
{
    bench::TBenchModule base;
    if (!base.Open()) {
        state.SkipWithError("the template did not open");
        return;
    }
    TCalendarData& data = InstallCalendarData(*base.module);
    bench::TSQLiteAnchor anchor{"DELETE", "FULL"};
    anchor.Exec("CREATE TABLE DayViewEvents (id INTEGER PRIMARY KEY, EventID TEXT, ResourceID TEXT, StartDate REAL, "
                "EndDate REAL, ReminderDate REAL, CreatedOn REAL, Subject TEXT, Location TEXT, Notes TEXT, "
                "RecurrenceInfo BLOB, EventType INTEGER, Options INTEGER, State INTEGER, AlarmLeadIndex INTEGER, "
                "ParentID INTEGER, RecurrenceIdNum INTEGER, LastModificationTime REAL, FolderId INTEGER, "
                "DueDate REAL, flag1 INTEGER, ActualStart REAL, ActualFinish REAL)");
    // The indexes the calendar's table keeps, so both sides keep the same.
    for (const char* index : {"EventID", "ResourceID", "FolderId", "StartDate", "DueDate", "CreatedOn", "flag1",
                              "ReminderDate", "ActualStart", "ActualFinish"})
        anchor.Exec(std::string("CREATE INDEX By") + index + " ON DayViewEvents(" + index + ")");
    const QByteArray file = calendarFile();
    size_t imported = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      const TICalReadResult read = ReadICalendar(file);
                                      base.module->StartTransaction();
                                      const TICalImportSummary summary =
                                          ImportICalEvents(data.Storage(), read.Events, QStringLiteral("R-Ann"));
                                      base.module->CommitTransaction();
                                      imported = static_cast<size_t>(summary.Imported);
                                  },
                              .yardstick =
                                  [&] {
                                      const TICalReadResult read = ReadICalendar(file);
                                      anchor.Exec("BEGIN");
                                      sqlite3_stmt* insert = anchor.Prepare(
                                          "INSERT INTO DayViewEvents (EventID, ResourceID, StartDate, EndDate, "
                                          "ReminderDate, CreatedOn, Subject, Location, Notes, RecurrenceInfo, "
                                          "EventType, Options, State, AlarmLeadIndex, ParentID, RecurrenceIdNum, "
                                          "LastModificationTime) VALUES (?1, 'R-Ann', ?2, ?3, 0, ?4, ?5, '', '', ?6, "
                                          "?7, 2, 0, 0, 0, 0, ?4)");
                                      for (const TICalEvent& event : read.Events) {
                                          const QByteArray guid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
                                          const QByteArray subject = event.Subject.toUtf8();
                                          const QByteArray record = event.Recurrence.Encode();
                                          sqlite3_bind_text(insert, 1, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
                                          sqlite3_bind_double(insert, 2, event.Start);
                                          sqlite3_bind_double(insert, 3, event.Finish);
                                          sqlite3_bind_double(insert, 4, Now());
                                          sqlite3_bind_text(insert, 5, subject.constData(), int(subject.size()),
                                                            SQLITE_TRANSIENT);
                                          sqlite3_bind_blob(insert, 6, record.constData(), int(record.size()),
                                                            SQLITE_TRANSIENT);
                                          sqlite3_bind_int(insert, 7, event.Recurring ? 1 : 0);
                                          sqlite3_step(insert);
                                          sqlite3_reset(insert);
                                      }
                                      sqlite3_finalize(insert);
                                      anchor.Exec("COMMIT");
                                  }});
    if (imported != static_cast<size_t>(kEvents))
        state.SkipWithError("the import did not take every event");
    state.counters["events"] = kEvents;
}
BENCHMARK(BM_ImportICalendarFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Sized(3, 1));

}  // namespace
}  // namespace ruv
