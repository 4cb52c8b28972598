// The calendar's look as plain rules (see calendar_drawing.h).
#include "sections/calendar/window/calendar_drawing.h"

#include "base/datetime/datetime_format.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"
#include "sections/contacts/window/contact_marks.h"
#include "sections/tasks/list/task_columns.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Packed with blue highest: blue 0, green 255, red 255.
constexpr TColor kYellow = 0x0000FFFFu;

// The data module's small images of the task pictures.
constexpr int kTaskDoneImage = 88;
constexpr int kTaskOpenImage = 92;
constexpr int kJournalImage = 190;
constexpr int kBirthdayImage = 380;

// Both 0 and clNone count as no colour and give the window's colour. Literal black is 0 as well,
// so it cannot be used as a fill here.
TColor withoutDefault(TColor Color, const TThemePalette& Palette)
{
    return Color == 0 || Color == clNone ? ResolveColor(Palette.Window) : Color;
}

}  // namespace

TColor ShadeColor(TColor Color, int Delta)
{
    // A literal colour's top byte is set aside and put back after the shift. A system colour is
    // passed on whole, because its top byte is what marks it as a reference.
    const TColor top = IsSystemColorReference(Color) ? 0 : (Color & 0xFF000000u);
    return ShiftColor(Color & (IsSystemColorReference(Color) ? 0xFFFFFFFFu : 0x00FFFFFFu), Delta) | top;
}

// ---- The clock.

int MinuteHandStep(int Minute)
{
    return std::clamp(Minute, 0, 59);
}

// At 2:50 the steps are 4 + 1 + 1 = 6, the same as at 3:00. At 11:50 they reach 24, a full turn,
// which HandEnd draws at the same place as step 0.
int HourHandStep(int Hour, int Minute)
{
    int step = 2 * (Hour % 12);
    if (Minute >= 30)
        ++step;
    if (Minute >= 46)
        ++step;
    return step;
}

QPoint HandEnd(QPoint Centre, int Step, int Steps, int Length)
{
    // Step 0 points straight up and the steps run clockwise; y is subtracted because it grows
    // downwards on screen. Step 15 of 60 has angle 0, so a hand of length 12 ends 12 pixels right
    // of the centre.
    const double angle = std::numbers::pi / 2 - 2 * std::numbers::pi * Step / Steps;
    return QPoint(Centre.x() + static_cast<int>(std::trunc(std::cos(angle) * Length)),
                  Centre.y() - static_cast<int>(std::trunc(std::sin(angle) * Length)));
}

QPoint ClockTopLeft(int ColumnLeft, int ColumnWidth, int ColumnTop)
{
    return QPoint(ColumnLeft + ColumnWidth / 2 - 19, ColumnTop + 2);
}

QString ClockTimeText(TDateTime Time)
{
    return QString::fromStdString(FormatDateTime("h:nn ampm", Time));
}

bool ClockTextFits(int ColumnBottom)
{
    return ColumnBottom > 50;
}

// ---- Events.

int TaskBarWidth(int PercentComplete, int Width)
{
    // Dividing by 100.0 keeps the fraction. In a box 100 wide, 50 percent gives 50 pixels, while 5
    // percent gives 5, too narrow to draw, and so 0.
    const int width = static_cast<int>(std::trunc(PercentComplete / 100.0 * Width));
    return width > 7 ? width : 0;
}

TColor TaskBarTop()
{
    return ShadeColor(kYellow, 48);
}

TColor TaskBarBottom()
{
    return ShadeColor(kYellow, -64);
}

// The fill is settled first, then pictures take places from the left, and the text is shifted
// last, once the places are known. Kinds without a branch of their own get no picture except a
// flag or a resource's.
TEventLook EventLook(const TEventLookInput& Input, const TThemePalette& Palette)
{
    TEventLook look;
    const bool task = Input.Kind == 4000;
    TColor color = Input.PlatformColor;
    // A task ignores the scheduler's colour: the custom overlay colour wins when switched on, else
    // the task's own label colour.
    if (task)
        color = Input.OverlayCustomColor ? Input.OverlayColor : Input.LabelColor;
    color = withoutDefault(color, Palette);
    if (Input.Selected)
        color = ResolveColor(Palette.Highlight);
    look.Color = color;
    look.Solid = Input.Selected || !Input.Gradients;
    look.Bottom = look.Solid ? color : ShadeColor(color, -64);

    // An index below 0 draws nothing but still uses up its place, so later pictures keep their
    // positions. With the first two places taken, the third picture stands at 2 + 18 * 2 = 38.
    auto takePlace = [&look](TPictureList List, int Index, int Alpha) {
        if (Index >= 0)
            look.Pictures.push_back({List, Index, 2 + kPlaceWidth * look.Places, 2, Alpha, false});
        ++look.Places;
    };
    if (task) {
        if (Input.ShowBar)
            look.BarWidth = TaskBarWidth(Input.PercentComplete, Input.Width);
        // The limits of 10, 20 and 40 drop icons one by one as the box narrows. A box 30 wide has
        // room for the first two, but not for the priority.
        if (Input.ShowOpenClosed && Input.Width > 10)
            takePlace(TPictureList::Small, Input.Done ? kTaskDoneImage : kTaskOpenImage, 255);
        if (Input.ShowStatus && Input.Width > 20)
            takePlace(TPictureList::Small, TaskStatusIndex(Input.Status) >= 0 ? TaskStatusImage(Input.Status) : -1, 255);
        if (Input.ShowPriority && Input.Width > 40)
            takePlace(TPictureList::Small, TaskPriorityImage(Input.Priority), 96);
    } else if (Input.Kind == 6000) {
        takePlace(TPictureList::Small, kJournalImage, 255);
    } else if (Input.Kind == 2000) {
        takePlace(TPictureList::Small, kBirthdayImage, 255);
    }
    if (Input.FlagImage >= 0) {
        // An all-day event's flag follows the places; another's stands at
        // its text's left edge as moved so far.
        const int x = Input.AllDay ? kPlaceWidth * look.Places : Input.TextLeft + kPlaceWidth * look.Places;
        // With one place taken and a TextLeft of 3, x is 18 for an all-day event and 21 for
        // another.
        look.Pictures.push_back({TPictureList::Flags, Input.FlagImage, x, 2, 255, false});
        ++look.Places;
    }
    // Measured from the right edge, so it takes no place and does not move the text.
    if (Input.Ungrouped && Input.ResourceImage >= 0)
        look.Pictures.push_back({TPictureList::Users, Input.ResourceImage, 20, 2, 255, true});
    look.TextShift = kPlaceWidth * look.Places;
    if (Input.Selected)
        look.TextColor = ResolveColor(Palette.HighlightText);
    else
        look.TextColor = Input.FontColorReadable ? ResolveColor(static_cast<TColor>(Input.FontColor))
                                                 : ResolveColor(Palette.WindowText);
    return look;
}

// ---- Resource headers.

THeaderColors ResourceHeaderColors(bool Selected, bool HasRecord, TColor TitleColor, const TThemePalette& Palette)
{
    if (Selected)
        return {ResolveColor(Palette.Highlight), ResolveColor(Palette.HighlightText)};
    // The caption takes the title colour's own hue, darkened on a light fill and lightened on a
    // dark one. A lightness of exactly 89 still counts as dark.
    if (HasRecord)
        return {ResolveColor(TitleColor), ShadeColor(TitleColor, ColorLightness(TitleColor) > 89 ? -100 : 100)};
    return {ResolveColor(Palette.BtnFace), ResolveColor(Palette.WindowText)};
}

// ---- The date navigator.

TColor NavigatorMonthTint(int Month)
{
    static const TColor tints[] = {0x00FFF2F2u, 0x00F0F5EFu, 0x00F0F0FFu, 0x00ECFFFFu};
    // January to March give 0 and April gives 1. The clamp keeps a month outside 1 to 12 within
    // the four tints.
    return tints[std::clamp((Month - 1) / 3, 0, 3)];
}

TColor NavigatorNumberColor(TColor Background)
{
    const TColor back = ResolveColor(Background);
    // On a white background red becomes 0.95 * 255 + 0.05 * 50 = 244.75, rounded to 245, and green
    // and blue become 242, so the number is only faintly visible.
    auto mix = [](int Back, int Ink) { return std::min(255, static_cast<int>(std::lround(0.95 * Back + 0.05 * Ink))); };
    return RGBColor(mix(RedOf(back), 50), mix(GreenOf(back), 0), mix(BlueOf(back), 0));
}

TColor NavigatorBoldDayOuter()
{
    return ShadeColor(kYellow, -64);
}

TColor NavigatorBoldDayInner(bool Selected, const TThemePalette& Palette)
{
    return Selected ? ResolveColor(Palette.Highlight) : ShadeColor(kYellow, 64);
}

// ---- Texts.

QString TypeCategoryJoin(const QString& TypeName, const QString& CategoryName)
{
    if (!TypeName.isEmpty() && !CategoryName.isEmpty())
        return TypeName + QStringLiteral(" / ") + CategoryName;
    // When both names are empty this returns the empty CategoryName, which callers take as no
    // join.
    return TypeName.isEmpty() ? CategoryName : TypeName;
}

QString EventTextWithTypes(const QString& Caption, const QString& TypeName, const QString& CategoryName)
{
    const QString join = TypeCategoryJoin(TypeName, CategoryName);
    return join.isEmpty() ? Caption : Caption + QStringLiteral(" [") + join + QLatin1Char(']');
}

// ---- Work time.

bool IsResourceWorkTime(const TWorkWeek& Week, TDateTime Time)
{
    // DayOfWeek: 1 Sunday .. 7 Saturday; the week's arrays start on Monday.
    const size_t day = static_cast<size_t>((DayOfWeek(Time) + 5) % 7);
    // Here Monday, 2, has become 0 and Sunday, 1, has become 6.
    if (!Week.IsWorkDay[day])
        return false;
    // Whole seconds, so a slot start equal to a bound counts as equal.
    auto seconds = [](double TimeOfDay) { return std::lround((TimeOfDay - std::floor(TimeOfDay)) * 86400.0); };
    const long at = seconds(Time);
    const long begins = seconds(Week.DayBegins[day]);
    long ends = seconds(Week.DayEnds[day]);
    // Dropping the whole days turns an end of 1.0 into 0, which would leave no work time at all.
    // An end stored as 0 is not changed.
    if (ends == 0 && Week.DayEnds[day] >= 1.0 - 1e-9)
        ends = 86400;  // a day that ends at midnight
    // The end is exclusive: with hours from 9:00 to 17:00, the slot starting at 17:00 is no longer
    // work time.
    return begins <= at && at < ends;
}

// ---- The balloon.

QString BalloonKey(TDateTime Start)
{
    return DateTimeToLongText(Start);
}

QString BalloonTitle(bool Task, const QString& Caption, const QString& Join)
{
    QString title = Task ? QStringLiteral("Task: ") + Caption : Caption;
    if (!Join.isEmpty())
        title += QStringLiteral(" [") + Join + QLatin1Char(']');
    return title;
}

QString BalloonNotes(const QString& Notes)
{
    // This limit counts the raw text, markup included, while the 400 below counts what is left
    // after conversion. Wrapping comes last, so its line breaks are not counted.
    QString text = Notes.left(4024);
    if (text.startsWith(QLatin1String("<?xml")))
        text = HtmlToPlainText(text);
    if (text.size() > 400)
        text = text.left(400) + QStringLiteral(".....");
    text.replace(QLatin1String("&amp;"), QLatin1String("and"));
    return WrapBalloonText(text, 90);
}

QString BalloonBody(const QString& Key, const QString& Notes)
{
    return Key + QStringLiteral("\n\n") + Notes;
}
