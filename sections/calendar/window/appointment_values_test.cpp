// The appointment editor's values without a window: the seed text, the
// all-day end day, the state rule of the all-day switch, the colour rules
// (0, 536870911 and the palette's colours), the font style letters, the
// attachment lines, and posting every value into an event.
#include "sections/calendar/window/appointment_values.h"

#include "sections/calendar/data/calendar_data.h"

#include <gtest/gtest.h>

namespace {

// Without an hour and minute this gives midnight, which the all-day cases use as their day bounds.
TDateTime at(int Year, int Month, int Day, int Hour = 0, int Minute = 0)
{
    return EncodeDateTime({Year, Month, Day}, {Hour, Minute, 0, 0});
}

// Two different colours, so a mix-up of window and text would show in the checks.
const TAppointmentTheme kTheme{RGBColor(250, 250, 240), RGBColor(20, 20, 30)};

// Both colours start as "none of its own", so tests that do not deal with colours load and post
// the default.
TSchedulerEventData timed(TDateTime Start, TDateTime Finish, int State = tlsBusy)
{
    TSchedulerEventData event;
    event.Start = Start;
    event.Finish = Finish;
    event.State = State;
    event.LabelColor = kSchedulerDefaultColor;
    event.Extension.FontColor = kSchedulerDefaultColor;
    return event;
}

// The cases cover both ways a seed is taken, with empty notes or with notes that already hold it,
// and the cases where it must not be: a subject present, other notes, or no seed at all.
TEST(AppointmentValues, ASeedTextGivesTheSubjectAndTheNotes)
{
    struct Case {
        const char* name;
        QString caption, message, seed;
        QString subject, notes;
        bool seeded;
    } cases[] = {
        {"two lines", "", "", "Call the plumber\r\nAbout the leak", "Call the plumber", "About the leak\r\n", true},
        {"the control's message is the seed", "", "Line one\nLine two\nLine three", "Line one\nLine two\nLine three",
         "Line one", "Line two\r\nLine three\r\n", true},
        {"one line", "", "", "Just this", "Just this", "", true},
        {"a subject typed already", "Dentist", "", "Seed", "Dentist", "", false},
        {"notes of its own", "", "Own notes", "Seed", "", "Own notes", false},
        {"no seed", "", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        TSchedulerEventData event = timed(at(2026, 3, 3, 9), at(2026, 3, 3, 10));
        event.Caption = c.caption;
        event.Message = c.message;
        TAppointmentValues values;
        values.Load(event, QString(), c.seed, kTheme);
        EXPECT_EQ(values.Subject, c.subject) << c.name;
        EXPECT_EQ(values.Notes, c.notes) << c.name;
        EXPECT_EQ(values.NotesSeeded, c.seeded) << c.name;
    }
}

TEST(AppointmentValues, AnAllDayEventShowsItsLastDayAndPostsItsFinishUnchanged)
{
    // The finish is the exclusive midnight of 5 March, so the event covers two days, the 3rd and
    // the 4th.
    TSchedulerEventData event = timed(at(2026, 3, 3), at(2026, 3, 5), tlsFree);
    event.SetAllDay(true);
    TAppointmentValues values;
    values.Load(event, QString(), QString(), kTheme);
    EXPECT_EQ(values.StartDay, at(2026, 3, 3));
    EXPECT_EQ(values.EndDay, at(2026, 3, 4));
    // Loading and posting without an edit must give back the same times: the day taken off for
    // display is added again by Finish().
    TSchedulerEventData posted = event;
    values.Post(posted, false, false, kTheme);
    EXPECT_EQ(posted.Start, at(2026, 3, 3));
    EXPECT_EQ(posted.Finish, at(2026, 3, 5));
    EXPECT_TRUE(posted.AllDay());
    // Moving the start day keeps the two days.
    EXPECT_EQ(values.EndDayForStartDay(at(2026, 3, 10)), at(2026, 3, 11));
}

// Each case switches away from its "from" kind and checks the state afterwards. Only the old
// kind's default moves; a timed event that is already Free stays Free.
TEST(AppointmentValues, TheAllDaySwitchMovesOnlyTheDefaultState)
{
    struct Case {
        bool from;
        int state;
        int after;
    } cases[] = {
        {false, tlsBusy, tlsFree},  {false, tlsTentative, tlsTentative}, {false, tlsOutOfOffice, tlsOutOfOffice},
        {false, tlsFree, tlsFree},  {true, tlsFree, tlsBusy},             {true, tlsTentative, tlsTentative},
    };
    for (const Case& c : cases) {
        TAppointmentValues values;
        // Set directly and not through SetAllDay, so that preparing the case does not already
        // trigger the state rule.
        values.AllDay = c.from;
        values.State = c.state;
        values.SetAllDay(!c.from);
        EXPECT_EQ(values.State, c.after) << c.from << " " << c.state;
        EXPECT_EQ(values.AllDay, !c.from);
    }
}

TEST(AppointmentValues, ColoursOfTheirOwnAndThePalettes)
{
    EXPECT_EQ(AppointmentShownBackColor(0, kTheme), kTheme.Window);
    EXPECT_EQ(AppointmentShownBackColor(kSchedulerDefaultColor, kTheme), kTheme.Window);
    // The system reference counts as no colour of its own, even though this theme's window colour
    // is a different value.
    EXPECT_EQ(AppointmentShownBackColor(int(clWindow), kTheme), kTheme.Window);
    EXPECT_EQ(AppointmentShownBackColor(0x00FF00, kTheme), TColor(0x00FF00));
    EXPECT_EQ(AppointmentShownFontColor(kSchedulerDefaultColor, kTheme), kTheme.WindowText);
    EXPECT_EQ(AppointmentShownFontColor(0x0000FF, kTheme), TColor(0x0000FF));
    EXPECT_EQ(AppointmentStoredBackColor(kTheme.Window, kTheme), kSchedulerDefaultColor);
    EXPECT_EQ(AppointmentStoredBackColor(clWindow, kTheme), kSchedulerDefaultColor);
    EXPECT_EQ(AppointmentStoredBackColor(0x00FF00, kTheme), 0x00FF00);
    EXPECT_EQ(AppointmentStoredFontColor(kTheme.WindowText, kTheme), kSchedulerDefaultColor);
    // The system reference is stored as the default, although kTheme draws its text in another
    // colour.
    EXPECT_EQ(AppointmentStoredFontColor(SystemColorReference(COLOR_WINDOWTEXT), kTheme), kSchedulerDefaultColor);
    EXPECT_EQ(AppointmentStoredFontColor(0x0000FF, kTheme), 0x0000FF);
    // The palette's own reference counts as the colour it draws.
    const TAppointmentTheme system;
    // The default theme holds the reference clWindow while the shown value is the colour it
    // resolves to. The two numbers differ, so only the comparison of resolved colours can match
    // them.
    EXPECT_EQ(AppointmentStoredBackColor(ResolveColor(clWindow), system), kSchedulerDefaultColor);
}

TEST(AppointmentValues, FontStyleLettersAreReadInAnyOrderAndWrittenBUIS)
{
    EXPECT_EQ(AppointmentFontStyle("IUB"), "BUI");
    EXPECT_EQ(AppointmentFontStyle("sbi"), "BIS");
    EXPECT_EQ(AppointmentFontStyle("xU"), "U");
    TAppointmentValues values;
    // Switched on in the reverse of the written order, to show that every toggle sorts the letters
    // again.
    for (QChar letter : {u'I', u'U', u'B'})
        values.ToggleStyle(letter);
    EXPECT_EQ(values.FontStyle, "BUI");
    // The second toggle of a letter takes it out and leaves the others in order.
    values.ToggleStyle(u'U');
    EXPECT_EQ(values.FontStyle, "BI");
    values.ResetLook(kTheme);
    EXPECT_EQ(values.FontStyle, "");
    EXPECT_EQ(values.SubjectBack, kTheme.Window);
    EXPECT_EQ(values.SubjectText, kTheme.WindowText);
}

TEST(AppointmentValues, EveryValueIsPosted)
{
    TSchedulerEventData event = timed(at(2026, 3, 3, 9), at(2026, 3, 3, 10));
    // The first line has a path and a name parted by a tab, the second has no tab; the CR LF at
    // the end must not produce a third attachment.
    event.Extension.Attachments = QStringLiteral("/home/ann/agenda.odt\tAgenda\r\nno tab here\r\n");
    event.Extension.FontStyle = QStringLiteral("UIB");
    TAppointmentValues values;
    // The event has no resource of its own, so the fallback "R-Ann" is taken.
    values.Load(event, QStringLiteral("R-Ann"), QString(), kTheme);
    ASSERT_EQ(values.Attachments.size(), 2u);
    EXPECT_EQ(values.Attachments[0].Path, "/home/ann/agenda.odt");
    EXPECT_EQ(values.Attachments[0].Extra, "Agenda");
    // A line without a tab is kept wholly in Extra with an empty path. Written back it gets a
    // leading tab, as the posted text below shows.
    EXPECT_EQ(values.Attachments[1].Path, "");
    EXPECT_EQ(values.Attachments[1].Extra, "no tab here");
    EXPECT_EQ(values.ResourceID, "R-Ann");
    EXPECT_EQ(values.FontStyle, "BUI");
    values.Subject = QStringLiteral("Budget");
    values.Location = QStringLiteral("Room 4");
    values.Type = 3;
    values.Category = 5;
    values.Flag = 7;
    values.Contact = QStringLiteral("Ann Smith");
    values.AlarmFile = QStringLiteral("/usr/share/sounds/bell.wav");
    values.SubjectBack = RGBColor(255, 255, 0);
    values.SubjectText = RGBColor(200, 0, 0);
    values.State = tlsOutOfOffice;
    values.Reminder = true;
    values.ReminderMinutes = 30;
    // Times of day are fractions of a day, so 11:00 is 11/24. StartDay and EndDay stay as loaded.
    values.StartTime = 11.0 / 24;
    values.EndTime = 12.0 / 24;
    // Posts into a copy, so that event still holds the loaded times for the series check at the
    // end.
    TSchedulerEventData posted = event;
    values.Post(posted, false, false, kTheme);
    EXPECT_EQ(posted.Caption, "Budget");
    EXPECT_EQ(posted.Location, "Room 4");
    EXPECT_EQ(posted.Extension.Type, 3);
    EXPECT_EQ(posted.Extension.Category, 5);
    EXPECT_EQ(posted.Extension.Flag, 7);
    EXPECT_EQ(posted.Extension.Contact, "Ann Smith");
    EXPECT_EQ(posted.Extension.AlarmFile, "/usr/share/sounds/bell.wav");
    EXPECT_EQ(posted.Extension.ItemKind, ekAppointment);
    EXPECT_EQ(posted.Extension.FontStyle, "BUI");
    EXPECT_EQ(posted.LabelColor, int(RGBColor(255, 255, 0)));
    EXPECT_EQ(posted.Extension.FontColor, int(RGBColor(200, 0, 0)));
    EXPECT_EQ(posted.Extension.Attachments, "/home/ann/agenda.odt\tAgenda\r\n\tno tab here\r\n");
    EXPECT_EQ(posted.ResourceID, "R-Ann");
    EXPECT_EQ(posted.State, tlsOutOfOffice);
    EXPECT_TRUE(posted.Reminder());
    EXPECT_EQ(posted.Start, at(2026, 3, 3, 11));
    EXPECT_EQ(posted.Finish, at(2026, 3, 3, 12));
    // The start moved from 9:00 to 11:00, so the reminder's date is worked out anew, 30 minutes
    // before it. The tolerance is for rounding in fractions of a day.
    EXPECT_NEAR(posted.ReminderDate, at(2026, 3, 3, 10, 30), 1e-9);
    // A series' pattern keeps its times.
    TSchedulerEventData pattern = event;
    // The same edited values, now with WholeSeries on: the 11:00 and 12:00 in them must not reach
    // the event.
    values.Post(pattern, true, false, kTheme);
    EXPECT_EQ(pattern.Start, event.Start);
    EXPECT_EQ(pattern.Finish, event.Finish);
}

}  // namespace
