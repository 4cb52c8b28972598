// The appointment editor's values and their rules (see appointment_values.h).
#include "sections/calendar/window/appointment_values.h"

#include "foundation/utils/text_utils.h"
#include "sections/calendar/data/calendar_data.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// A reference to the system's text colour, not a fixed colour. It is also the default WindowText
// of a theme, and is stored as "no colour of its own" whatever the palette's text colour is.
constexpr TColor kSystemWindowText = SystemColorReference(COLOR_WINDOWTEXT);

// Colours compare as drawn, so a chosen colour equal to the palette's
// counts as the palette's whichever form either was written in.
bool sameColor(TColor A, TColor B)
{
    return A == B || ResolveColor(A) == ResolveColor(B);
}

}  // namespace

// Copies the two colours at the moment of the call; a theme already taken does not follow a later
// change of the palette.
TAppointmentTheme TAppointmentTheme::Current()
{
    return {ThemePalette.Window, ThemePalette.WindowText};
}

TColor AppointmentShownBackColor(int Stored, const TAppointmentTheme& Theme)
{
    const auto value = TColor(Stored);
    // For the background a stored 0 also means no colour, whereas AppointmentShownFontColor passes
    // 0 through as a colour.
    if (Stored == 0 || Stored == kSchedulerDefaultColor || value == clWindow)
        return Theme.Window;
    return value;
}

TColor AppointmentShownFontColor(int Stored, const TAppointmentTheme& Theme)
{
    return Stored == kSchedulerDefaultColor ? Theme.WindowText : TColor(Stored);
}

int AppointmentStoredBackColor(TColor Shown, const TAppointmentTheme& Theme)
{
    // The clWindow reference is checked by itself because the palette's window colour may be drawn
    // differently from the system's.
    return Shown == clWindow || sameColor(Shown, Theme.Window) ? kSchedulerDefaultColor : int(Shown);
}

int AppointmentStoredFontColor(TColor Shown, const TAppointmentTheme& Theme)
{
    return Shown == kSystemWindowText || sameColor(Shown, Theme.WindowText) ? kSchedulerDefaultColor : int(Shown);
}

QString AppointmentFontStyle(const QString& Letters)
{
    // Going through flags sorts the letters, merges repeated ones and drops unknown ones: "sbi"
    // gives "BIS" and "xU" gives "U".
    return FontStyleFlagsToLetters(FontStyleLettersToFlags(Letters.toUpper()));
}

void TAppointmentValues::Load(const TSchedulerEventData& Event, const QString& FallbackResource,
                              const QString& SeedText, const TAppointmentTheme& Theme)
{
    Subject = Event.Caption;
    Location = Event.Location;
    ResourceID = Event.ResourceID.isEmpty() ? FallbackResource : Event.ResourceID;
    // Negative numbers are shown as 0, here and for the category and flag.
    Type = std::max(0, Event.Extension.Type);
    Category = std::max(0, Event.Extension.Category);
    Flag = std::max(0, Event.Extension.Flag);
    AlarmFile = Event.Extension.AlarmFile;
    Attachments = AttachmentsFromText(Event.Extension.Attachments);
    Notes = Event.Message;
    NotesSeeded = false;
    // Notes equal to the seed still count as a new event, since the seed may already have been put
    // into the message. A subject or other notes are left alone.
    if (!SeedText.isEmpty() && Subject.isEmpty() && (Notes.isEmpty() || Notes == SeedText)) {
        // CR LF is tried first, so a Windows line end is one break and not two with an empty line
        // between.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        QStringList lines = SeedText.split(lineBreak);
        Subject = lines.takeFirst();
        // Needed when the notes were the seed itself; otherwise its lines would appear twice.
        Notes.clear();
        for (const QString& line : lines)
            Notes += line + QStringLiteral("\r\n");
        NotesSeeded = true;
    }
    SubjectBack = AppointmentShownBackColor(Event.LabelColor, Theme);
    SubjectText = AppointmentShownFontColor(Event.Extension.FontColor, Theme);
    FontStyle = AppointmentFontStyle(Event.Extension.FontStyle);
    Contact = Event.Extension.Contact;
    AllDay = Event.AllDay();
    StartDay = DateOf(Event.Start);
    StartTime = TimeOf(Event.Start);
    // An all-day finish is the midnight after the last day: 3 March to 5 March shows 4 March as
    // the end day. Finish() adds the day again.
    EndDay = DateOf(AllDay ? Event.Finish - 1 : Event.Finish);
    EndTime = TimeOf(Event.Finish);
    // Brings a stored state outside the known ones to the nearest valid one.
    State = std::clamp(Event.State, int(tlsFree), int(tlsOutOfOffice));
    Reminder = Event.Reminder();
    ReminderMinutes = Event.ReminderMinutesBeforeStart;
}

TDateTime TAppointmentValues::Start() const
{
    return AllDay ? StartDay : StartDay + StartTime;
}

TDateTime TAppointmentValues::Finish() const
{
    return AllDay ? EndDay + 1 : EndDay + EndTime;
}

void TAppointmentValues::Post(TSchedulerEventData& Event, bool WholeSeries, bool IsNew,
                              const TAppointmentTheme& Theme) const
{
    // Event is overwritten field by field below, including the reminder's lead, so the comparisons
    // at the end need this copy of the loaded values.
    const TSchedulerEventData loaded = Event;
    Event.Caption = Subject;
    Event.Location = Location;
    Event.Extension.Flag = Flag;
    if (!WholeSeries) {
        Event.Finish = Finish();
        Event.SetAllDay(AllDay);
    }
    Event.State = State;
    Event.LabelColor = AppointmentStoredBackColor(SubjectBack, Theme);
    Event.Extension.Type = Type;
    Event.Extension.Category = Category;
    Event.Extension.Contact = Contact;
    Event.Extension.ItemKind = ekAppointment;
    Event.Extension.FontColor = AppointmentStoredFontColor(SubjectText, Theme);
    Event.Extension.FontStyle = AppointmentFontStyle(FontStyle);
    Event.Extension.AlarmFile = AlarmFile;
    Event.Extension.Attachments = AttachmentsToText(Attachments);
    Event.Message = Notes;
    Event.ResourceID = ResourceID;
    Event.SetReminder(Reminder);
    Event.ReminderMinutesBeforeStart = ReminderMinutes;
    // Kept for the end because SetStart works out the reminder's date from the lead, which must
    // already be the new one. With a start moved to 11:00 and a lead of 30 minutes the reminder
    // falls at 10:30.
    const TDateTime start = WholeSeries ? loaded.Start : Start();
    if (IsNew || start != loaded.Start || ReminderMinutes != loaded.ReminderMinutesBeforeStart)
        Event.SetStart(start);
    else
        Event.Start = start;
}

TDateTime TAppointmentValues::EndDayForStartDay(TDateTime Day) const
{
    // Rounding keeps the distance a whole number of days: an event on 3 and 4 March moved to 10
    // March ends on 11 March.
    return Day + std::round(EndDay - StartDay);
}

void TAppointmentValues::SetAllDay(bool On)
{
    if (On == AllDay)
        return;
    // Reads the old AllDay, so it has to run before the assignment below. Swapped, a timed Busy
    // event would be compared with Free and stay Busy.
    if (State == (AllDay ? tlsFree : tlsBusy))
        State = On ? tlsFree : tlsBusy;
    AllDay = On;
}

void TAppointmentValues::ToggleStyle(QChar Letter)
{
    const QChar letter = Letter.toUpper();
    // An added letter goes at the end and is then sorted into place, so "I" followed by "B" gives
    // "BI".
    FontStyle = AppointmentFontStyle(FontStyle.contains(letter) ? QString(FontStyle).remove(letter) : FontStyle + letter);
}

void TAppointmentValues::ResetLook(const TAppointmentTheme& Theme)
{
    FontStyle.clear();
    // Takes the palette's actual colours, which Post then recognises and stores as the default
    // value.
    SubjectText = Theme.WindowText;
    SubjectBack = Theme.Window;
}
