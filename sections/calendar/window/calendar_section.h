// The calendar section's start-up: the program calls InstallCalendarSection
// once, right after it made the data module. It makes the module's calendar
// slice, registers the calendar window for section code 1 and the
// appointment editor with the scheduler control, and shows the scheduler
// reminder window whenever a reminder becomes due.
#pragma once

#include <QString>

#include <functional>

class Tdm;
class TSchedulerReminderForm;

// SetStatusText shows a text in the MiniBar's status line.
void InstallCalendarSection(Tdm& Module, std::function<void(const QString& Text)> SetStatusText);
// The scheduler reminder window while it exists, else null.
TSchedulerReminderForm* SchedulerReminderWindow();
// The window, made when it does not exist yet; null without the slice.
TSchedulerReminderForm* ShowSchedulerReminderWindow();
