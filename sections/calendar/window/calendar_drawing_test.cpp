// The calendar's look as tables: the clock's hands, the task bar and
// pictures, the colours of events and resource headers, the navigator's
// tints, the event texts, each resource's work time and the balloon's text.
#include "sections/calendar/window/calendar_drawing.h"

#include "foundation/utils/text_utils.h"
#include "sections/contacts/window/contact_marks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the calendar's drawing rules as plain functions, without opening a window: numbers,
// colours or small structs go in, and steps, points, colours, picture lists or strings come back.
// The look tests fill a TEventLookInput, pass it to EventLook with a palette and compare the
// returned TEventLook. Several tests keep one input and change it step by step, so a later
// expectation also depends on fields set earlier in that test. The palette comes from
// lightPalette, which briefly changes the global ThemePalette to derive it from a fixed base
// colour.
TThemePalette lightPalette()
{
    // A derived palette holds literal colours only, so the copy stands alone
    // and the program's table goes back to its start.
    SetThemeBaseColor(RGBColor(0xD4, 0xD0, 0xC8));
    // The copy has to be taken between the two calls. A reference would show the table as it is
    // after the reset, not the one derived from the base colour.
    const TThemePalette palette = ThemePalette;
    ResetThemePalette();
    return palette;
}

TEST(CalendarClock, TheHourHandTakesTwoStepsAnHourAndMoreFromTheHalfAndMinute46)
{
    // Each hour counts two steps on a dial of 24, with one more from minute 30 and another from
    // minute 46. So 10:45 gives 20 + 1 = 21 and 10:46 gives 20 + 2 = 22. Hours wrap at twelve, yet
    // 23:59 gives 22 + 2 = 24 and is not folded back to 0.
    struct Case {
        int Hour, Minute, Step;
    } cases[] = {{10, 50, 22}, {10, 30, 21}, {10, 29, 20}, {10, 45, 21}, {10, 46, 22}, {0, 0, 0}, {12, 0, 0}, {23, 59, 24}};  // 24 of 24: on the twelve
    for (const Case& c : cases)
        EXPECT_EQ(HourHandStep(c.Hour, c.Minute), c.Step) << c.Hour << ":" << c.Minute;
    EXPECT_EQ(MinuteHandStep(50), 50);
}

TEST(CalendarClock, AHandEndsWhereTheFormulaPutsIt)
{
    // The end points as Python's math module computes the formula:
    // (18 + trunc(cos(a) * length), 18 - trunc(sin(a) * length)), a = pi/2 - 2 pi p / n.
    const QPoint centre(18, 18);
    // Offsets are cut toward zero, not rounded. Step 22 of 24 is an angle of 120 degrees: cos
    // gives -4.5, cut to -4, so x is 14; sin gives 7.79, cut to 7, so y is 11. Rounding would move
    // the expected points by a pixel.
    struct Case {
        int Step, Steps, Length;
        QPoint End;
    } cases[] = {
        {22, 24, 9, QPoint(14, 11)},   // 10:50, on the eleven
        {21, 24, 9, QPoint(12, 12)},   // 10:30
        {20, 24, 9, QPoint(11, 14)},   // 10:29, on the ten
        {0, 60, 12, QPoint(18, 6)},    // minute 0: straight up
        {15, 60, 12, QPoint(30, 18)},  // minute 15: right
        {30, 60, 12, QPoint(18, 30)},  // minute 30: down
        {50, 60, 12, QPoint(8, 12)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandEnd(centre, c.Step, c.Steps, c.Length), c.End) << c.Step << " of " << c.Steps;
}

TEST(CalendarClock, TheClockStandsLeftOfTheMiddleAndItsTextNeedsRoom)
{
    // The arguments are left edge, width and top. For a width of 52 the middle is 26, and 26 - 19
    // = 7; starting at 52 with top 10 the corner becomes 52 + 7 = 59 and 10 + 2 = 12.
    EXPECT_EQ(ClockTopLeft(0, 52, 0), QPoint(7, 2));
    EXPECT_EQ(ClockTopLeft(52, 52, 10), QPoint(59, 12));
    EXPECT_FALSE(ClockTextFits(40));
    // 50 and 51 pin the limit from both sides: the text needs more than 50.
    EXPECT_FALSE(ClockTextFits(50));
    EXPECT_TRUE(ClockTextFits(51));
    EXPECT_EQ(ClockTimeText(EncodeDate(2026, 12, 24) + EncodeTime(10, 5, 0, 0)), "10:05 AM");
    EXPECT_EQ(ClockTimeText(EncodeDate(2026, 12, 24) + EncodeTime(15, 30, 0, 0)), "3:30 PM");
}

TEST(CalendarEventLook, TheTaskBarShowsOnlyWhenWiderThanSevenPixels)
{
    // The width is cut to whole pixels before it is compared with seven. 20 % of 39 is 7.8, cut to
    // 7, so no bar shows; 20 % of 40 is 8 and does.
    struct Case {
        int Percent, Width, Bar;
    } cases[] = {{5, 100, 0}, {7, 100, 0}, {8, 100, 8}, {50, 100, 50}, {100, 60, 60}, {0, 100, 0}, {20, 39, 0}, {20, 40, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(TaskBarWidth(c.Percent, c.Width), c.Bar) << c.Percent << "% of " << c.Width;
    const TThemePalette palette = lightPalette();
    TEventLookInput task;
    task.Kind = 4000;
    task.ShowBar = true;
    task.Width = 100;
    // 8 % of 100 is just wide enough for a bar, so the 0 expected further down can come only from
    // ShowBar.
    task.PercentComplete = 8;
    EXPECT_EQ(EventLook(task, palette).BarWidth, 8);
    task.ShowBar = false;
    EXPECT_EQ(EventLook(task, palette).BarWidth, 0);
    EXPECT_EQ(TaskBarTop(), RGBColor(255, 255, 48));
    EXPECT_EQ(TaskBarBottom(), RGBColor(191, 191, 0));
}

TEST(CalendarEventLook, ATaskCellShowsAsManyPicturesAsItsWidthAllows)
{
    const TThemePalette palette = lightPalette();
    TEventLookInput task;
    task.Kind = 4000;
    task.ShowOpenClosed = task.ShowStatus = task.ShowPriority = true;
    task.Status = QStringLiteral("In Progress");
    task.Priority = QStringLiteral("Urgent");
    // Places start at x = 2 and lie 18 apart: 2, 20, 38. A place that does not fit is dropped from
    // the right, and the text moves by 18 for each place kept, so a width of 30 gives two pictures
    // and a shift of 36.
    struct Case {
        int Width;
        std::vector<TEventPicture> Pictures;
    } cases[] = {
        {10, {}},
        {15, {{TPictureList::Small, 92, 2, 2, 255}}},
        {30, {{TPictureList::Small, 92, 2, 2, 255}, {TPictureList::Small, 91, 20, 2, 255}}},
        {50, {{TPictureList::Small, 92, 2, 2, 255}, {TPictureList::Small, 91, 20, 2, 255}, {TPictureList::Small, 488, 38, 2, 96}}},
    };
    for (const Case& c : cases) {
        task.Width = c.Width;
        const TEventLook look = EventLook(task, palette);
        EXPECT_EQ(look.Pictures, c.Pictures) << c.Width;
        EXPECT_EQ(look.TextShift, 18 * static_cast<int>(c.Pictures.size())) << c.Width;
    }
    // A place without a picture ("Normal" priority) still moves the text.
    task.Width = 50;
    task.Priority = QStringLiteral("Normal");
    // Done replaces picture 92 with 88 in the first place. The shift stays 3 * 18 = 54 although
    // only two pictures are listed.
    task.Done = true;
    const TEventLook look = EventLook(task, palette);
    ASSERT_EQ(look.Pictures.size(), 2u);
    EXPECT_EQ(look.Pictures[0].Index, 88);
    EXPECT_EQ(look.TextShift, 54);
}

TEST(CalendarEventLook, JournalsBirthdaysFlagsAndResourcePicturesTakeTheirPlaces)
{
    const TThemePalette palette = lightPalette();
    TEventLookInput event;
    event.Width = 120;
    event.Kind = 6000;
    EXPECT_EQ(EventLook(event, palette).Pictures, (std::vector<TEventPicture>{{TPictureList::Small, 190, 2, 2, 255}}));
    event.Kind = 2000;
    event.FlagImage = 4;
    event.AllDay = true;
    // The all-day flag follows the places; a timed one stands at its text.
    EXPECT_EQ(EventLook(event, palette).Pictures,
              (std::vector<TEventPicture>{{TPictureList::Small, 380, 2, 2, 255}, {TPictureList::Flags, 4, 18, 2, 255}}));
    // For a timed event the flag's x includes TextLeft: 18 + 3 = 21, where the all-day flag stood
    // at 18.
    event.AllDay = false;
    event.TextLeft = 3;
    event.Ungrouped = true;
    event.ResourceImage = 7;
    const TEventLook timed = EventLook(event, palette);
    EXPECT_EQ(timed.Pictures, (std::vector<TEventPicture>{{TPictureList::Small, 380, 2, 2, 255},
                                                          {TPictureList::Flags, 4, 21, 2, 255},
                                                          {TPictureList::Users, 7, 20, 2, 255, true}}));
    // Two places of 18, although three pictures are listed.
    EXPECT_EQ(timed.TextShift, 36);
    // ResourceImage is still 7, so it is Ungrouped alone that lets the resource's picture appear.
    event.Ungrouped = false;
    EXPECT_EQ(EventLook(event, palette).Pictures.size(), 2u);
}

TEST(CalendarEventLook, ColoursFollowTheKindTheSelectionAndTheGradientSetting)
{
    const TThemePalette palette = lightPalette();
    const TColor window = ResolveColor(palette.Window);
    const TColor selection = ResolveColor(palette.Highlight);
    const TColor teal = RGBColor(0x40, 0x90, 0x90);
    const TColor custom = RGBColor(0xE9, 0xE6, 0xA9);
    // The rows show which rule wins. Label 0 and clNone both fall back to the window colour; a
    // selected event takes the highlight colour at both ends even with gradients on; the custom
    // overlay colour replaces the label's on a task. Otherwise the bottom is the fill darkened by
    // 64 per channel and held at zero: teal 40 90 90 becomes 00 50 50.
    struct Case {
        int Kind;
        TColor Label;
        bool Custom, Selected, Gradients;
        TColor Fill, Bottom;
    } cases[] = {
        {3000, 0, false, false, true, window, ShadeColor(window, -64)},
        {3000, clNone, false, false, true, window, ShadeColor(window, -64)},
        {3000, teal, false, false, true, teal, RGBColor(0, 0x50, 0x50)},
        {3000, teal, false, false, false, teal, teal},
        {3000, teal, false, true, true, selection, selection},
        {4000, teal, true, false, true, custom, ShadeColor(custom, -64)},
        {4000, teal, false, false, true, teal, RGBColor(0, 0x50, 0x50)},
    };
    for (const Case& c : cases) {
        TEventLookInput input;
        input.Kind = c.Kind;
        // Both colour fields get the same value, so this table does not tell which of them a kind
        // reads.
        input.PlatformColor = input.LabelColor = c.Label;
        input.OverlayCustomColor = c.Custom;
        input.OverlayColor = custom;
        input.Selected = c.Selected;
        input.Gradients = c.Gradients;
        input.Width = 80;
        const TEventLook look = EventLook(input, palette);
        EXPECT_EQ(look.Color, c.Fill) << c.Kind << " " << c.Label;
        EXPECT_EQ(look.Bottom, c.Bottom) << c.Kind << " " << c.Label;
    }
    TEventLookInput text;
    text.FontColor = static_cast<int>(RGBColor(0x80, 0, 0));
    EXPECT_EQ(EventLook(text, palette).TextColor, RGBColor(0x80, 0, 0));
    text.FontColorReadable = false;
    EXPECT_EQ(EventLook(text, palette).TextColor, ResolveColor(palette.WindowText));
    // FontColorReadable is still false here, so this shows the selection winning over the fallback
    // to the window's text colour, not over a readable font colour.
    text.Selected = true;
    EXPECT_EQ(EventLook(text, palette).TextColor, ResolveColor(palette.HighlightText));
}

TEST(CalendarResourceHeader, TheCaptionIsShadedByTheTitleColoursLightness)
{
    const TThemePalette palette = lightPalette();
    const TColor white = RGBColor(255, 255, 255);
    const TColor navy = RGBColor(0, 0, 0x80);
    // The caption is the title colour moved by 100 per channel, away from its own lightness: white
    // 255 goes down to 155, navy 00 00 80 goes up to 100, 100, 228. The two lightness checks below
    // hold the direction even if the amount changes.
    EXPECT_EQ(ResourceHeaderColors(false, true, white, palette), (THeaderColors{white, RGBColor(155, 155, 155)}));
    EXPECT_EQ(ResourceHeaderColors(false, true, navy, palette), (THeaderColors{navy, RGBColor(100, 100, 228)}));
    EXPECT_LT(ColorLightness(ResourceHeaderColors(false, true, white, palette).Text), ColorLightness(white));
    EXPECT_GT(ColorLightness(ResourceHeaderColors(false, true, navy, palette).Text), ColorLightness(navy));
    // Selection puts the title colour aside, and so does a false second argument below, which
    // gives the button face.
    EXPECT_EQ(ResourceHeaderColors(true, true, navy, palette),
              (THeaderColors{ResolveColor(palette.Highlight), ResolveColor(palette.HighlightText)}));
    EXPECT_EQ(ResourceHeaderColors(false, false, navy, palette),
              (THeaderColors{ResolveColor(palette.BtnFace), ResolveColor(palette.WindowText)}));
}

// The number's colour is 95 % of the tint plus 5 % of a colour with red 50 and no green or blue.
// For the first quarter red is 229.9 + 2.5, rounded to 232; green is 230 and blue 242.
TEST(CalendarNavigatorLook, MonthsAreTintedByQuarterAndTheirNumberIsNinetyFivePercentOfIt)
{
    // These literals hold blue, green, red from the high byte down, so 00F0F0FF is a light red.
    // Integer division picks the quarter: March gives 2 / 3 = 0, April 3 / 3 = 1.
    const TColor tints[] = {0x00FFF2F2u, 0x00F0F5EFu, 0x00F0F0FFu, 0x00ECFFFFu};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(NavigatorMonthTint(month), tints[(month - 1) / 3]) << month;
    // $00FFF2F2: red F2, green F2, blue FF.
    EXPECT_EQ(NavigatorNumberColor(0x00FFF2F2u),
              RGBColor(std::lround(0.95 * 0xF2 + 0.05 * 50), std::lround(0.95 * 0xF2), std::lround(0.95 * 0xFF)));
    const TThemePalette palette = lightPalette();
    EXPECT_EQ(NavigatorBoldDayOuter(), RGBColor(191, 191, 0));
    EXPECT_EQ(NavigatorBoldDayInner(false, palette), RGBColor(255, 255, 64));
    EXPECT_EQ(NavigatorBoldDayInner(true, palette), ResolveColor(palette.Highlight));
}

TEST(CalendarEventText, TypeAndCategoryFollowTheCaption)
{
    // The slash appears only between two given parts, and the brackets go when both are empty.
    EXPECT_EQ(EventTextWithTypes("Review", "Meeting", "Work"), "Review [Meeting / Work]");
    EXPECT_EQ(EventTextWithTypes("Review", "Meeting", ""), "Review [Meeting]");
    EXPECT_EQ(EventTextWithTypes("Review", "", "Work"), "Review [Work]");
    EXPECT_EQ(EventTextWithTypes("Review", "", ""), "Review");
}

TEST(CalendarWorkTime, ASlotIsWorkTimeFromDayBeginsUpToDayEnds)
{
    TWorkWeek week;
    week.IsWorkDay[0] = true;  // Monday 09:00 .. 17:00
    week.DayBegins[0] = 9.0 / 24;
    week.DayEnds[0] = 17.0 / 24;
    // Sunday gets Monday's hours, so only IsWorkDay can make its slots false.
    week.IsWorkDay[6] = false;  // Sunday
    week.DayBegins[6] = 9.0 / 24;
    week.DayEnds[6] = 17.0 / 24;
    const TDateTime monday = EncodeDate(2026, 12, 21);
    const TDateTime sunday = EncodeDate(2026, 12, 27);
    // DayOfWeek counts from Sunday as 1, while the week's arrays start with Monday at 0. Monday's
    // 2 must therefore land on index 0 and Sunday's 1 on index 6.
    ASSERT_EQ(DayOfWeek(monday), 2);
    // The start belongs to the work time and the end does not: 9:00 is in, 16:59 is in, 17:00 is
    // out.
    struct Case {
        TDateTime Day;
        int Hour, Minute;
        bool Work;
    } cases[] = {{monday, 8, 59, false}, {monday, 9, 0, true},  {monday, 16, 59, true}, {monday, 17, 0, false},
                 {monday, 0, 0, false},  {monday, 12, 30, true}, {sunday, 8, 0, false}, {sunday, 9, 0, false},
                 {sunday, 12, 0, false}, {sunday, 16, 59, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsResourceWorkTime(week, c.Day + EncodeTime(c.Hour, c.Minute, 0, 0)), c.Work)
            << (c.Day == monday ? "Monday " : "Sunday ") << c.Hour << ":" << c.Minute;
}

TEST(CalendarBalloon, NotesAreCutWrappedAndAmpersandsSpelledOut)
{
    const QString thousand = QString(QLatin1Char('x')).repeated(1000);
    const QString shown = BalloonNotes(thousand);
    EXPECT_EQ(shown, QString(QLatin1Char('x')).repeated(400) + ".....");
    EXPECT_EQ(BalloonNotes(QStringLiteral("Fish &amp; chips")), "Fish and chips");
    EXPECT_EQ(BalloonNotes(QStringLiteral("<?xml version=\"1.0\"?><rvxml><p>Bring the <b>slides</b></p></rvxml>")),
              "Bring the slides");
    // 95 words of one letter: every line at most 90 characters, broken after blanks.
    QStringList words;
    for (int i = 0; i < 95; ++i)
        words << QStringLiteral("w");
    const QString wrapped = WrapBalloonText(words.join(QLatin1Char(' ')), 90);
    const QStringList lines = wrapped.split(QStringLiteral("\r\n"));
    // The text has 95 letters and 94 blanks, 189 characters, which cannot fit in two lines of 90.
    ASSERT_GE(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), 90);
    // Taking the breaks out must give the text back exactly, so the blank before a break stays at
    // its line's end.
    EXPECT_EQ(QString(wrapped).remove(QStringLiteral("\r\n")), words.join(QLatin1Char(' ')));
    // Quotes do not hold a passage together; a line without a break stays whole.
    EXPECT_EQ(WrapBalloonText(QStringLiteral("\"a b\""), 4), "\"a \r\nb\"");
    // The width is thus no hard limit: a word longer than it makes a longer line.
    EXPECT_EQ(WrapBalloonText(QString(QLatin1Char('y')).repeated(100), 90), QString(QLatin1Char('y')).repeated(100));
}

TEST(CalendarBalloon, TheTitleCarriesTheKindAndTheTypesAndTheKeyTheStart)
{
    EXPECT_EQ(BalloonTitle(false, "Review", ""), "Review");
    EXPECT_EQ(BalloonTitle(true, "Report", "Work / Urgent"), "Task: Report [Work / Urgent]");
    // The window test expects an empty BalloonItemKey once the balloon is hidden, so the start of
    // a real event must give a key that is not empty.
    EXPECT_TRUE(BalloonKey(1.0).isEmpty());
    EXPECT_FALSE(BalloonKey(EncodeDate(2026, 12, 24)).isEmpty());
    // Adding 0.5 is noon of the same day: the key has to tell times apart, not just dates.
    EXPECT_NE(BalloonKey(EncodeDate(2026, 12, 24)), BalloonKey(EncodeDate(2026, 12, 24) + 0.5));
    EXPECT_EQ(BalloonBody("Key", "Notes"), "Key\n\nNotes");
}

}  // namespace
