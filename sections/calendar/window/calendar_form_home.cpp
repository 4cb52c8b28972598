// What the calendar window tells the home page's task filters: the days its
// scheduler has selected and the span its date navigator shows.
#include "sections/calendar/window/calendar_form.h"

#include "platform/scheduler/date_navigator.h"

#include <cmath>

bool TCalendarForm::CalendarDays(std::vector<double>& SelectedDays, double& FirstShown, double& LastShown) const
{
    SelectedDays.clear();
    if (cxScheduler1)
        for (const TDateTime day : cxScheduler1->SelectedDays())
            SelectedDays.push_back(std::floor(day));
    FirstShown = DateNavigator ? std::floor(DateNavigator->FirstDate()) : 0;
    LastShown = DateNavigator ? std::floor(DateNavigator->LastDate()) : 0;
    return true;
}
