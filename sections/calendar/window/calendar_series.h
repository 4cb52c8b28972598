// The calendar's questions about one appointment of a series: opening or
// deleting an occurrence (or an occurrence changed alone) asks whether that
// occurrence or the whole series is meant, and "Set Recurrence" runs the
// recurrence dialog on the selected appointment.
#pragma once

#include <QString>

class QWidget;
class TSchedulerEvent;
class TSchedulerStorage;

inline constexpr const char* kOccurrenceQuestion = "This is one appointment of a series.";

enum class TSeriesChoice { Occurrence, Series, Cancel };

// The pattern Event belongs to (an occurrence's, or the one a changed
// occurrence names as its parent); null for any other event.
TSchedulerEvent* SeriesPatternOf(TSchedulerStorage& Storage, TSchedulerEvent& Event);
// "&This Occurrence", "The &Series" or "&Cancel" for an event of a series;
// Occurrence without a question for any other.
TSeriesChoice AskOccurrenceOrSeries(TSchedulerStorage& Storage, TSchedulerEvent& Event);
// "Set Recurrence" on Event (an occurrence stands for its series): the
// dialog; accepted, the event becomes a pattern (or, after "Remove
// Recurrence", plain) and is posted. False when nothing was changed.
bool SetEventRecurrence(TSchedulerStorage& Storage, TSchedulerEvent& Event, QWidget* Owner);
