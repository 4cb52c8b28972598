// TAppointmentValues: what the appointment editor shows of one event, kept
// apart from its window so the loading and posting rules are tested without
// a screen. The editor (calendar_event_editor.h) fills its controls from a
// loaded record and builds one from its controls to post; the rules that
// tie values together while the user types (the all-day state, the end
// following the start day, the subject's look) are here too.
//
// Colours: a stored label or font colour of 536870911 means the event has
// no colour of its own; the subject then shows the palette's window and
// text colours, and a subject showing those colours is stored as 536870911.
#pragma once

#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/tasks/editor/task_record.h"

#include <QString>

#include <vector>

// The palette colours the subject's look is read and stored against.
struct TAppointmentTheme {
    TColor Window = clWindow;
    TColor WindowText = SystemColorReference(COLOR_WINDOWTEXT);
    // The palette of the running program.
    static TAppointmentTheme Current();
};

class TAppointmentValues {
public:
    QString Subject;
    QString Location;
    QString Contact;
    QString ResourceID;
    int Type = 0;
    int Category = 0;
    int Flag = 0;
    int State = tlsBusy;
    // The times as the editor shows them: whole days and times of day; the
    // end day of an all-day event is the last day it covers (finish - 1).
    TDateTime StartDay = 0, StartTime = 0;
    TDateTime EndDay = 0, EndTime = 0;
    bool AllDay = false;
    bool Reminder = false;
    int ReminderMinutes = 15;
    QString AlarmFile;
    std::vector<TTaskAttachment> Attachments;
    // The notes as stored (rich-text XML, plain text accepted) or, after a
    // seed text was taken, its lines after the first, each ended by CR LF.
    QString Notes;
    // The notes came from the seed text: posted although nobody typed.
    bool NotesSeeded = false;
    TColor SubjectBack = 0;
    TColor SubjectText = 0;
    // The letters B, U, I, S of the subject's style, in that order.
    QString FontStyle;

    // The loading steps. The resource is the event's, else Fallback. A new
    // event (empty subject and notes, or notes that are just SeedText) with
    // a seed text takes its first line as the subject and every further
    // line, followed by CR LF, as its notes.
    void Load(const TSchedulerEventData& Event, const QString& FallbackResource, const QString& SeedText,
              const TAppointmentTheme& Theme);
    // The posting steps into Event, which holds the values as loaded: the
    // times unless WholeSeries (a series' pattern keeps its own), the
    // reminder date moved with a new start or lead (or for a new event), an
    // untouched one kept as it is (a snoozed reminder stays snoozed).
    void Post(TSchedulerEventData& Event, bool WholeSeries, bool IsNew, const TAppointmentTheme& Theme) const;

    // The start and the (exclusive) finish the shown times give.
    TDateTime Start() const;
    TDateTime Finish() const;
    // The end day after the start day moved to Day, the event keeping its
    // length in whole days.
    TDateTime EndDayForStartDay(TDateTime Day) const;
    // "All day event" switched to On: a state that is the default of the
    // old kind (timed Busy, all-day Free) becomes the new kind's default.
    void SetAllDay(bool On);
    // Bold, italic, underline or strike-through switched.
    void ToggleStyle(QChar Letter);
    // "Reset Font Style and Color".
    void ResetLook(const TAppointmentTheme& Theme);
};

// The stored colour rules of the subject (see above).
TColor AppointmentShownBackColor(int Stored, const TAppointmentTheme& Theme);
TColor AppointmentShownFontColor(int Stored, const TAppointmentTheme& Theme);
int AppointmentStoredBackColor(TColor Shown, const TAppointmentTheme& Theme);
int AppointmentStoredFontColor(TColor Shown, const TAppointmentTheme& Theme);
// Any letters of B, I, U, S in any order, written in the order B, U, I, S.
QString AppointmentFontStyle(const QString& Letters);
