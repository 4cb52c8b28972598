// What the scheduler control hands its owner when the owner paints a part of
// a view itself (the custom-draw questions of scheduler_control.h): an
// event's box, a resource header, the time ruler's top cell and its hour
// cells. Each record carries the part's rectangle in the painter's
// coordinates and the values the control would paint with; the owner may
// change the values the control still uses and says, by its flags, what it
// painted, so the control does not paint that part again.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class TSchedulerEvent;
struct TGroupResource;

// One event's box (every view).
struct TSchedulerEventDraw {
    const TSchedulerEvent* Event = nullptr;
    QRect Rect;           // the whole box
    QRect TextRect;       // where the control writes the event's text
    bool Selected = false;
    bool InAllDayBand = false;
    // The fill the control chose (label colour, or the owner's colour); the
    // owner gives back the colour it filled with.
    QColor Color;
    // The event's display text (the caption as OnGetEventDisplayText gave
    // it, without times or place).
    QString Text;
    QFont Font;
    QColor TextColor;
    // The owner filled the box: the control paints only the frame and the text.
    bool BackgroundDone = false;
    // The owner painted the text too: the control paints only the frame.
    bool Done = false;
};

// One resource's header (the views grouped by resource or by date).
struct TSchedulerResourceHeaderDraw {
    QRect Rect;
    const TGroupResource* Resource = nullptr;
    bool Selected = false;  // the control's selected resource
    QColor TextColor;       // the caption's colour; the owner may change it
    // The owner filled and framed the header: the control writes the
    // caption and the picture on it.
    bool BackgroundDone = false;
};

// The day view's time ruler: its top cell (above the first time line, the
// height of the header rows and the all-day band) and its hour cells.
struct TSchedulerRulerTopDraw {
    QRect Current;  // the current zone's column
    QRect Other;    // the additional zone's column; empty while it is hidden
    // The minutes the additional zone stands from the current one.
    int OtherOffsetMinutes = 0;
};
struct TSchedulerRulerHourDraw {
    QRect Rect;          // the hour's lines of the current zone's column
    int Hour = 0;        // 0 .. 23
    int LinesPerHour = 1;
    QString HourText;    // the control's text for the hour ("08:00")
    QFont Font;          // the ruler's font
    QFont LargeFont;     // the hour's digits when the hour has several lines
    QFont SmallFont;     // the minutes
};
