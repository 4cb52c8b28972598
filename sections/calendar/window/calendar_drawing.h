// The calendar's own look as plain rules, apart from any painting: the
// clock of the time ruler (its hands and text), what an event's box gets
// (its colours, the task bar, the pictures and their places, the text's
// shift), the resource headers' colours, the date navigator's tints, the
// text shown on an event, each resource's work time and the event
// balloon's texts. calendar_form_drawing.cpp paints by them; tests ask
// them with tables. Colours are the palette's packed $00BBGGRR values.
#pragma once

#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"

#include <QPoint>
#include <QString>

#include <array>
#include <vector>

// C with Delta added to each of red, green and blue, clamped to 0..255; a
// system colour is resolved first, the top byte of a literal one is kept.
TColor ShadeColor(TColor Color, int Delta);

// ---- The clock of the time ruler's top cell.
inline constexpr int kClockSize = 36;
inline constexpr int kMinuteHandLength = 12;
inline constexpr int kHourHandLength = 9;
// The minute hand's step of 60 and the hour hand's of 24: two steps an
// hour, one more from the half hour, one more again from minute 46.
int MinuteHandStep(int Minute);
int HourHandStep(int Hour, int Minute);
// Where a hand of Length pixels at Step of Steps ends, from Centre:
// (x + trunc(cos a * Length), y - trunc(sin a * Length)), a = pi/2 - 2 pi Step / Steps.
QPoint HandEnd(QPoint Centre, int Step, int Steps, int Length);
// The clock's square in a ruler column: 19 pixels left of its middle, 2
// below its top.
QPoint ClockTopLeft(int ColumnLeft, int ColumnWidth, int ColumnTop);
// The time written below the clock ("h:nn ampm"), and whether the column
// is high enough for it (its bottom more than 50 pixels below the top).
QString ClockTimeText(TDateTime Time);
bool ClockTextFits(int ColumnBottom);

// ---- An event's box.
// The pictures' lists: the data module's small images, flag markers, users.
enum class TPictureList { Small, Flags, Users };
struct TEventPicture {
    TPictureList List = TPictureList::Small;
    int Index = -1;
    int X = 0;  // from the box's left edge
    int Y = 2;  // from its top
    int Alpha = 255;
    // From the right edge instead (the resource's picture).
    bool FromRight = false;
    bool operator==(const TEventPicture&) const = default;
};
// What the box is painted with.
struct TEventLookInput {
    int Kind = 3000;             // ItemKind (an unreadable one counts as 3000)
    TColor PlatformColor = 0;    // the colour the scheduler chose (the label colour)
    TColor LabelColor = 0;       // the event's own label colour
    bool Selected = false;
    bool Gradients = true;       // "Event Gradients"
    bool OverlayCustomColor = false;  // "Use Custom Color..." (tasks)
    TColor OverlayColor = 0;
    // Tasks.
    bool ShowBar = false;        // "Show Percentage Complete Bar"
    bool ShowOpenClosed = false; // "Show Open/Closed Icon"
    bool ShowStatus = false;     // "Show Task Status Icon"
    bool ShowPriority = false;   // "Show Task Priority Icon"
    int PercentComplete = 0;
    bool Done = false;
    QString Status;
    QString Priority;
    // Every kind.
    int FlagImage = -1;          // the flag's picture; below 0 none
    bool AllDay = false;
    int ResourceImage = -1;      // drawn in the ungrouped views only
    bool Ungrouped = false;      // the day, week or month view grouped by none
    int Width = 0;               // the box's width
    int TextLeft = 3;            // the text area's left edge, from the box's
    TColor FontColor = 0;        // the event's font colour
    bool FontColorReadable = true;
};
struct TEventLook {
    TColor Color = 0;            // the fill, given back to the scheduler
    TColor Bottom = 0;           // the gradient's bottom (= Color when solid)
    bool Solid = false;
    int BarWidth = 0;            // 0: no bar
    std::vector<TEventPicture> Pictures;
    int Places = 0;              // the places taken (18 pixels each)
    int TextShift = 0;           // how far the text area moves right
    TColor TextColor = 0;
};
inline constexpr int kPlaceWidth = 18;
inline constexpr int kBarHeight = 4;
TEventLook EventLook(const TEventLookInput& Input, const TThemePalette& Palette);
// The percentage bar's width in a box Width wide (0 when 7 pixels or less).
int TaskBarWidth(int PercentComplete, int Width);
// The bar's gradient.
TColor TaskBarTop();
TColor TaskBarBottom();

// ---- A resource header: its fill and the caption's colour.
struct THeaderColors {
    TColor Fill = 0;
    TColor Text = 0;
    bool operator==(const THeaderColors&) const = default;
};
// HasRecord: the resource has its record (TitleColor is its colour).
THeaderColors ResourceHeaderColors(bool Selected, bool HasRecord, TColor TitleColor, const TThemePalette& Palette);

// ---- The date navigator (light palettes only).
// A month's area tint by its quarter, and the colour its large number is
// written in over Background.
TColor NavigatorMonthTint(int Month);
TColor NavigatorNumberColor(TColor Background);
// A day carrying events: its square's outer fill and the fill inset by one.
TColor NavigatorBoldDayOuter();
TColor NavigatorBoldDayInner(bool Selected, const TThemePalette& Palette);

// ---- Texts.
// An appointment's or task's text with its type and category: caption +
// " [" + the names present joined by " / " + "]", or the caption alone.
QString TypeCategoryJoin(const QString& TypeName, const QString& CategoryName);
QString EventTextWithTypes(const QString& Caption, const QString& TypeName, const QString& CategoryName);

// ---- Work time: one resource's week, Monday first.
struct TWorkWeek {
    std::array<bool, 7> IsWorkDay{};
    std::array<double, 7> DayBegins{};
    std::array<double, 7> DayEnds{};
};
// Whether the slot starting at Time is work time: its weekday a work day and
// DayBegins <= time of day < DayEnds.
bool IsResourceWorkTime(const TWorkWeek& Week, TDateTime Time);

// ---- The event balloon.
// The key: the event's start as long text (empty when not above 1.0).
QString BalloonKey(TDateTime Start);
// The title: "Task: " + caption for tasks, the caption for appointments,
// then " [join]" when the type and category join is not empty.
QString BalloonTitle(bool Task, const QString& Caption, const QString& Join);
// The notes as shown: at most 4024 characters read, plain text for
// "<?xml", cut to 400 and "....." when longer, "&amp;" as "and", wrapped
// at 90 columns by the balloons' shared wrapping (text_utils.h).
QString BalloonNotes(const QString& Notes);
// The body: the key, two line breaks, the notes.
QString BalloonBody(const QString& Key, const QString& Notes);
