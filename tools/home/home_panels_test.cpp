// The dashboard's panels without a window: the date ranges of every filter
// kind, the date lines of appointments, the tasks panel's filters and due
// words, the appointments of the calendar's store, and the last-added mail
// with its pictures, over the fixture database of home_fixture.h.
#include "tools/home/home_ranges.h"
#include "tools/home/home_test_support.h"

#include "foundation/utils/date_texts.h"
#include "foundation/utils/locale_dates.h"
#include "platform/scheduler/scheduler_event.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using home::TCalendarDays;
using home::TRangeUse;
using home_fixture::kToday;

// Checks the home panels at two levels. The range, date-line and due-word tests feed tables of
// cases to plain functions, with no database. The HomeDashboardTest cases change options on
// module->DatabaseState, sign in as the boss or Ann, and rebuild a card through panel(), since a
// card already built does not follow later changes. They then compare its title and its lines by
// Kind, 0 plain, 1 link and 2 date, using lineTexts for whole lists and lineWith for one line.
// Dates are counted from kToday, so the fixture's rows and the expected ranges must stay in step.
TDateTime day(int Month, int Day) { return EncodeDate(2031, Month, Day); }

// Runs each kind through HomeDateRange with the calendar state that matters to it. Kinds 0 to 2
// appear for both uses, because only they treat appointments and tasks differently.
TEST(HomeDateRange, EveryKindForAFixedToday)
{
    TCalendarDays closed;
    TCalendarDays open;
    // The selected days, 3 to 5 March, and the shown days, 24 February to 6 April, differ from
    // today and from the whole of March. A result therefore tells which source the range was taken
    // from.
    open.Open = true;
    open.HasSelection = true;
    open.FirstSelected = day(3, 3);
    open.LastSelected = day(3, 5);
    open.FirstShown = day(2, 24);
    open.LastShown = day(4, 6);
    // The selected dates stay filled in and only the flag is cleared, so kind 1 must go by
    // HasSelection and not by the dates.
    TCalendarDays openNone = open;
    openNone.HasSelection = false;
    struct Case {
        int kind;
        TRangeUse use;
        const TCalendarDays* calendar;
        bool limited, nothing;
        TDateTime first, last;
    };
    const TDateTime t = kToday;  // Friday 14 March 2031
    // Zeros in the last two columns are placeholders for rows that are unlimited or hold nothing;
    // the loop does not compare them. In the first row the range starts at day number 1, which
    // leaves the past open, and ends with the current month.
    const Case cases[] = {
        {0, TRangeUse::Appointments, &closed, true, false, 1, day(3, 31)},
        {0, TRangeUse::Tasks, &closed, false, false, 0, 0},
        {1, TRangeUse::Appointments, &open, true, false, t, t},
        {1, TRangeUse::Tasks, &closed, true, false, t, t},
        {1, TRangeUse::Tasks, &open, true, false, day(3, 3), day(3, 5)},
        {1, TRangeUse::Tasks, &openNone, true, true, 0, 0},
        {2, TRangeUse::Appointments, &open, true, false, t, t},
        {2, TRangeUse::Tasks, &closed, true, false, day(3, 1), day(3, 31)},
        {2, TRangeUse::Tasks, &open, true, false, day(2, 24), day(4, 6)},
        {3, TRangeUse::Tasks, &closed, true, false, day(3, 1), day(3, 31)},
        {4, TRangeUse::Tasks, &closed, true, false, day(3, 10), day(3, 16)},
        {5, TRangeUse::Appointments, &closed, true, false, t, t},
        {6, TRangeUse::Appointments, &closed, true, false, t - 1, t},
        {7, TRangeUse::Appointments, &closed, true, false, t, t + 1},
        {8, TRangeUse::Appointments, &closed, true, false, t - 1, t + 1},
        {9, TRangeUse::Tasks, &closed, true, false, t, t + 7},
        {10, TRangeUse::Tasks, &closed, true, false, t, t + 14},
        {11, TRangeUse::Tasks, &closed, true, false, t, t + 21},
        {12, TRangeUse::Tasks, &closed, true, false, t - 1, t + 7},
        {13, TRangeUse::Tasks, &closed, true, false, t - 1, t + 14},
        {14, TRangeUse::Tasks, &closed, true, false, t - 1, t + 21},
        {15, TRangeUse::Appointments, &closed, true, false, t - 7, t + 7},
        {16, TRangeUse::Appointments, &closed, true, false, t - 14, t + 14},
        {17, TRangeUse::Appointments, &closed, true, false, t - 21, t + 21},
        {18, TRangeUse::Appointments, &closed, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        // The added 0.4 is 09:36 in the morning. The expected bounds are whole days, so the
        // function has to drop the time before it counts.
        const home::TDateRange range = home::HomeDateRange(c.kind, c.use, t + 0.4, *c.calendar, 1);
        EXPECT_EQ(range.Limited, c.limited) << c.kind;
        EXPECT_EQ(range.Nothing, c.nothing) << c.kind;
        // First and LastDay mean something only for a limited range that can hold days.
        if (c.limited && !c.nothing) {
            EXPECT_EQ(range.First, c.first) << c.kind;
            EXPECT_EQ(range.LastDay, c.last) << c.kind;
            EXPECT_EQ(range.End(), c.last + 1) << c.kind;  // to the end of the last day
        }
    }
    // The week by the locale's first day: Sunday.
    const home::TDateRange sunday = home::HomeDateRange(4, TRangeUse::Tasks, t, closed, 7);
    // 14 March is a Friday, weekday 5. With the week starting on day 7, (5 - 7 + 7) % 7 goes back
    // 5 days to Sunday 9 March, and six more days end the week on the 15th.
    EXPECT_EQ(sunday.First, day(3, 9));
    EXPECT_EQ(sunday.LastDay, day(3, 15));
}

// Covers the choice between a day word and a written date, for whole-day events and for timed ones
// that end on the same or another day.
TEST(HomeDateLines, AllDayAndTimedEvents)
{
    // Expected texts go through the program's own formatter, so the cases hold whatever date and
    // time formats are in force.
    const auto text = [](const char* Format, TDateTime Value) {
        return FormatDateTimeText(QString::fromLatin1(Format), Value);
    };
    // A whole-day event here finishes at the start of the following day: t to t + 1 is one day,
    // today, and must not read as reaching into tomorrow.
    const auto event = [](TDateTime Start, TDateTime Finish, bool AllDay) {
        TSchedulerEventData data;
        data.Start = Start;
        data.Finish = Finish;
        data.SetAllDay(AllDay);
        return data;
    };
    const TDateTime t = kToday;
    const TDateTime ten = EncodeTime(10, 0, 0, 0), eleven = EncodeTime(11, 0, 0, 0);
    struct Case {
        TSchedulerEventData data;
        QString expected;
    };
    // A timed event within one day names that day once, at the end. One that starts today and ends
    // tomorrow dates only its finish, and one that starts on a further day and ends on another
    // dates both ends.
    const Case cases[] = {
        {event(t, t + 1, true), "All Day Today"},
        {event(t + 1, t + 2, true), "All Day Tomorrow"},
        {event(t - 1, t, true), "All Day Yesterday"},
        {event(t + 5, t + 6, true), "All Day " + text("dddddd", t + 5)},
        {event(t + ten, t + eleven, false), text("t", t + ten) + " to " + text("t", t + eleven) + " Today"},
        {event(t + ten, t + 1 + eleven, false), text("t", t + ten) + " to " + text("t, dddddd", t + 1 + eleven)},
        {event(t + 1 + ten, t + 1 + eleven, false), text("t", t + 1 + ten) + " to " + text("t", t + 1 + eleven) + " Tomorrow"},
        {event(t - 1 + ten, t - 1 + eleven, false), text("t", t - 1 + ten) + " to " + text("t", t - 1 + eleven) + " Yesterday"},
        {event(t + 4 + ten, t + 4 + eleven, false), text("t", t + 4 + ten) + " to " + text("t, dddddd", t + 4 + eleven)},
        {event(t + 4 + ten, t + 5 + eleven, false), text("t ddddd", t + 4 + ten) + " to " + text("t, dddddd", t + 5 + eleven)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(home::AppointmentDateLine(c.data, t).toStdString(), c.expected.toStdString());
}

// The number is the due day minus today, so negative values are overdue. Capitals changes only the
// words for today, tomorrow and yesterday; the forms with a day count are the same in both panels.
TEST(HomeDueWords, TasksAndFlaggedForms)
{
    const std::tuple<int, const char*, const char*> cases[] = {
        {0, " Due Today.", " Due today."},        {1, " Due Tomorrow.", " Due tomorrow."},
        {3, " Due in 3 days.", " Due in 3 days."}, {-1, " Due Yesterday.", " Due yesterday."},
        {-4, " Overdue by 4 days.", " Overdue by 4 days."},
    };
    for (const auto& [days, tasks, flagged] : cases) {
        EXPECT_EQ(home::DueDayText(days, true), QString::fromLatin1(tasks));
        EXPECT_EQ(home::DueDayText(days, false), QString::fromLatin1(flagged));
    }
    EXPECT_EQ(home::CountPrefix(0), "No ");
    EXPECT_EQ(home::CountPrefix(1), "1 ");
    EXPECT_EQ(home::CountPrefix(12), "12 ");
}

// Texts of the lines of one Kind, or of every line when Kind is negative, in card order.
// Comparisons with a whole list therefore check the order too.
QStringList lineTexts(const home::THomeCard& Card, int Kind = -1)
{
    QStringList texts;
    for (const home::THomeLine& line : Card.Lines)
        if (Kind < 0 || line.Kind == Kind)
            texts << line.Text;
    return texts;
}

// First line whose text begins with Start, or null. The pointer leads into Card.Lines, so it must
// not be used after the card is reassigned or destroyed.
const home::THomeLine* lineWith(const home::THomeCard& Card, const QString& Start)
{
    for (const home::THomeLine& line : Card.Lines)
        if (line.Text.startsWith(Start))
            return &line;
    return nullptr;
}

TEST_F(HomeDashboardTest, TheTasksPanelByDueDateDoneStateAndTheCalendar)
{
    // A reference to the live options: each change below takes effect at the next panel() call,
    // and stays valid across signIn, which keeps the same module.
    TTaskFilterProps& filter = module->DatabaseState.Home_TaskFilterProps;
    // Kind 0 sets no condition for tasks, which leaves the due date as the only date filter in
    // play.
    filter.StartDate = 0;
    filter.DueDate = 6;  // today and yesterday
    home::THomeCard card = panel('b');
    EXPECT_EQ(card.Title, "3 Tasks Due");  // Ann's task too: the boss is an administrator
    const QString yesterday = FormatDateTimeText(QStringLiteral("dddddd"), kToday - 1);
    const home::THomeLine* overdue = lineWith(card, yesterday);
    // Stops the test before the null pointer is read, and prints the card's lines to show what was
    // built instead.
    ASSERT_NE(overdue, nullptr) << lineTexts(card).join('\n').toStdString();
    EXPECT_EQ(overdue->Text, yesterday + " Due Yesterday.");
    EXPECT_TRUE(overdue->Red);
    const home::THomeLine* due = lineWith(card, FormatDateTimeText(QStringLiteral("dddddd"), kToday));
    ASSERT_NE(due, nullptr);
    EXPECT_TRUE(due->Text.endsWith(" Due Today."));
    EXPECT_FALSE(due->Red);
    EXPECT_EQ(lineTexts(card, 0), QStringList{"Due Today and Yesterday"});  // the filter's grey line
    EXPECT_TRUE(lineTexts(card, 1).contains("Pay invoice"));
    // The last line of the card has no rule below it.
    EXPECT_EQ(card.Lines.back().Rule, false);

    // Done and undone with both states; a done task overdue shows only its date.
    filter.DueDate = 15;
    // Kind 15 spans 7 to 21 March, wide enough to take in the done task due on the 11th.
    filter.StatusOpen = true;
    filter.StatusClosed = true;
    card = panel('b');
    EXPECT_TRUE(lineTexts(card, 1).contains("Old done")) << lineTexts(card).join('\n').toStdString();
    EXPECT_TRUE(lineTexts(card, 1).contains("Pay invoice"));
    const home::THomeLine* done = lineWith(card, FormatDateTimeText(QStringLiteral("dddddd"), kToday - 3));
    ASSERT_NE(done, nullptr);
    // Whole-text equality proves that no overdue words follow the date, which a check of the start
    // alone would miss.
    EXPECT_EQ(done->Text, FormatDateTimeText(QStringLiteral("dddddd"), kToday - 3));
    EXPECT_FALSE(done->Red);
    // StatusClosed is still on, so only the done task remains.
    filter.StatusOpen = false;
    EXPECT_EQ(lineTexts(panel('b'), 1), QStringList{"Old done"});

    // "Matches Current Calendar Date" with the calendar open and no day selected.
    filter.StatusOpen = true;
    filter.DueDate = 1;
    // A context of the test's own, because panel() makes a new one at each call and would lose the
    // calendar state set here.
    home::THomeContext context = THomeForm::DashboardContext(*module);
    context.Calendar.Open = true;
    context.Calendar.HasSelection = false;
    card = home::BuildHomePanel(*home::HomePanelKindOf(QLatin1Char('b')), context);
    // Items counts tasks, not lines: it is 0 although the card still holds the line saying there
    // are none.
    EXPECT_EQ(card.Items, 0);
    EXPECT_EQ(lineTexts(card).last(), "There are no tasks due.");
    // Closed, it is today.
    context.Calendar.Open = false;
    // The range falls back to 14 March alone. The boss sees two tasks due that day, one fewer than
    // with yesterday included.
    EXPECT_EQ(home::BuildHomePanel(*home::HomePanelKindOf(QLatin1Char('b')), context).Items, 2);

    // A user sees only her own tasks.
    signIn("ann");
    // Kind 5 is today whatever the calendar shows, so the single task left comes from the change
    // of user and not from the dates.
    filter.DueDate = 5;
    EXPECT_EQ(lineTexts(panel('b'), 1), QStringList{"Ann's task"});
}

TEST_F(HomeDashboardTest, TheAppointmentsOfTheCalendarsStore)
{
    TAppointmentFilterProps& filter = module->DatabaseState.Home_AppointmentFilterProps;
    // Kind 5 keeps the range to today, from its start up to the start of 15 March.
    filter.StartDate = 5;
    // The one that ended exactly at the day's start is not among them.
    home::THomeCard card = panel('a');
    EXPECT_EQ(card.Title, "2 Appointments Due ");
    EXPECT_EQ(lineTexts(card, 1), (QStringList{"Team meeting (Room 1)", "Ann's dentist"}))
        << lineTexts(card).join('\n').toStdString();
    const home::THomeLine* meeting = lineWith(card, "Team meeting");
    ASSERT_NE(meeting, nullptr);
    // The link carries the day as day-month-year and ends with the owner's resource ID after a
    // caret. What stands between the two is left unchecked.
    EXPECT_TRUE(meeting->Link.startsWith("calendarfd://14-03-2031@")) << meeting->Link.toStdString();
    EXPECT_TRUE(meeting->Link.endsWith("^R-Boss"));
    EXPECT_EQ(lineTexts(card, 0).first(), "Today");
    // The duration by DueText.
    EXPECT_TRUE(lineTexts(card, 2).first().endsWith(" Today (" + DueText(false, kToday + 10.0 / 24, kToday + 11.0 / 24) + ")"))
        << lineTexts(card, 2).first().toStdString();

    // Seven days either side: the late call and tomorrow's conference too.
    filter.StartDate = 15;
    card = panel('a');
    EXPECT_EQ(lineTexts(card, 1), (QStringList{"Late call", "Team meeting (Room 1)", "Ann's dentist", "Conference"}));
    filter.StartDate = 7;
    card = panel('a');
    // Kind 7 covers today and tomorrow. The conference's line is accepted with or without a
    // duration.
    EXPECT_TRUE(lineTexts(card, 2).contains("All Day Tomorrow (1 day)") || lineTexts(card, 2).contains("All Day Tomorrow"))
        << lineTexts(card).join('\n').toStdString();

    // Ann sees her own only; with no appointments the empty line.
    signIn("ann");
    filter.StartDate = 5;
    EXPECT_EQ(lineTexts(panel('a'), 1), QStringList{"Ann's dentist"});
    // Ann's one appointment today drops out once busy ones are not wanted, which leaves the panel
    // empty without touching the rows.
    filter.StatusBusy = false;
    card = panel('a');
    EXPECT_EQ(card.Title, "No Appointments Due ");
    EXPECT_EQ(lineTexts(card).last(), "There are no appointments due.");
}

TEST_F(HomeDashboardTest, TheLastAddedMailOutsideSpamAndOfTheLastNinetyDays)
{
    // Above the five messages expected, so the count cuts nothing off and a missing message must
    // have been left out by the panel's conditions.
    module->DatabaseState.NumOfLastItemsOnHomePage = 20;
    const home::THomeCard card = panel('o');
    EXPECT_EQ(card.Title, "5 Last Added Mailer Messages");
    QStringList subjects;
    // A message gives two link lines, its subject and its sender. Senders are skipped here to
    // leave one entry per message.
    for (const QString& text : lineTexts(card, 1))
        if (!text.startsWith("Sam "))
            subjects << text;
    EXPECT_EQ(subjects, (QStringList{"Hello there", "Read note", "Newsletter", "Feed item", "Answered"}));
    // The pictures by type and read state, on the date lines in order.
    QList<int> pictures;
    for (const home::THomeLine& line : card.Lines)
        if (line.Kind == 2) {
            EXPECT_EQ(line.Pictures, home::TLinePictures::Small);
            pictures << line.Picture;
        }
    // Same order as the subjects above: "Hello there" has 248, "Read note" 249, "Newsletter" 247,
    // "Feed item" 81 and "Answered" 250.
    EXPECT_EQ(pictures, (QList<int>{248, 249, 247, 81, 250}));
    // The second line: the sender, a link with its picture.
    const home::THomeLine* sender = lineWith(card, "Sam <sam@example.org>");
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender->Picture, 181);
    EXPECT_EQ(lineWith(card, "Hello there")->Link.left(10), "emailer://");
}

}  // namespace

namespace {

TEST_F(HomeDashboardTest, FlaggedTasksAndTheRecentSingleNoteDocuments)
{
    // Flagged tasks: the due date with the flagged panel's words, a done one its date alone.
    home::THomeCard card = panel('n');
    EXPECT_EQ(card.Title, "2 Flagged Tasks");
    const QString tomorrow = FormatDateTimeText(QStringLiteral("dddddd"), kToday + 1);
    EXPECT_TRUE(lineTexts(card, 2).contains(tomorrow + " Due tomorrow.")) << lineTexts(card).join('\n').toStdString();
    // contains on a list matches whole entries, so finding the bare date shows that the done task
    // has no due words.
    EXPECT_TRUE(lineTexts(card, 2).contains(FormatDateTimeText(QStringLiteral("dddddd"), kToday - 3)));
    const home::THomeLine* call = lineWith(card, "Flagged call");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Pictures, home::TLinePictures::FlagMarkers);  // the flag's own icon
    // The index depends on the flag-marker list, so only its presence is checked; -1 would mean no
    // picture.
    EXPECT_GE(call->Picture, 0);

    // The recent documents up to the count, then the line that makes one.
    module->Options.MRUZtNotes.Add(QStringLiteral("/data/notes/Older.ztn"));
    // Added last and expected first: with a count of 1 the older document is the one dropped.
    module->Options.MRUZtNotes.Add(QStringLiteral("/data/notes/Newest.ztn"));
    module->DatabaseState.NumOfLastItemsOnHomePage = 1;
    card = panel('u');
    EXPECT_EQ(card.Title, "1 Recent ZtNote Documents");
    // Two lines under a title that says 1, because the line that creates a note is not counted as
    // a document.
    ASSERT_EQ(card.Lines.size(), 2u);
    EXPECT_EQ(card.Lines[0].Text, "Newest");
    // The text drops folder and extension, while the link keeps the full path and adds a closing
    // dot.
    EXPECT_EQ(card.Lines[0].Link, "ztnoterecd:///data/notes/Newest.ztn.");
    EXPECT_EQ(card.Lines[1].Text, "- Create A New ZtNote -");
    EXPECT_EQ(card.Lines[1].Link, "ztsys://createztnote");
}

TEST_F(HomeDashboardTest, TheOwnersNameBeforeAppointmentsAndTasks)
{
    module->DatabaseState.ShowAppointmentsUserNameOnHomePage = true;
    module->DatabaseState.ShowTasksUserNameOnHomePage = true;
    // Without a start condition, the report's start date cannot keep it out of the tasks panel.
    module->DatabaseState.Home_TaskFilterProps.StartDate = 0;
    TSchedulerStorage* storage = module->SchedulerDBStorage();
    ASSERT_NE(storage, nullptr);
    // Without this resource a missing "Boss: " prefix below would point at the panel, when the
    // cause lay in the sign-in.
    ASSERT_GE(storage->Resources().IndexOf("R-Boss"), 0) << "the sign-in loads the users as calendar resources";
    EXPECT_TRUE(lineTexts(panel('a'), 1).contains("Boss: Team meeting (Room 1)"))
        << lineTexts(panel('a')).join('\n').toStdString();
    EXPECT_TRUE(lineTexts(panel('b'), 1).contains("Boss: Write report"));
}

}  // namespace
