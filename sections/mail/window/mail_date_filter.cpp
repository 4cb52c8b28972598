/*
 * Turns a date filter tab's index into its texts and into the first and last moment it covers. The
 * texts come from two fixed tables behind one range check, and the bounds are worked out from the
 * day passed in, without reading the clock.
 */
#include "sections/mail/window/mail_date_filter.h"

#include <cmath>

namespace mail {

namespace {

const char* const kTabs[kDateFilterCount] = {"ALL",        "Today",   "Yesterday", "This Week",
                                             "This Month", "60 days", "90 days",   "120 days"};
const char* const kLabels[kDateFilterCount] = {
    "All Messages",          "Today's Messages",      "Yesterday's Messages",  "This Week's Messages",
    "This Month's Messages", "Last 60 days Messages", "Last 90 days Messages", "Last 120 days Messages"};

bool inRange(int Index) { return Index >= 0 && Index < kDateFilterCount; }

}  // namespace

QString DateFilterTabCaption(int Index) { return inRange(Index) ? QString::fromLatin1(kTabs[Index]) : QString(); }

QString DateFilterLabel(int Index) { return inRange(Index) ? QString::fromLatin1(kLabels[Index]) : QString(); }

QString DateFilterMenuCaption(int Index)
{
    if (!inRange(Index))
        return {};
    if (Index == 0)
        return QStringLiteral("All Messages - Not Filtered");
    return QStringLiteral("Show ") + DateFilterLabel(Index);
}

bool MailDateBounds(int Index, TDateTime Today, TDateBounds& Bounds)
{
    // Tab 0 is refused like an index out of range, and Bounds is then left as the caller had it.
    if (Index < 1 || Index >= kDateFilterCount)
        return false;
    const TDateTime day = DateOf(Today);
    const TDateTime endOfDay = EncodeTime(23, 59, 59, 999);
    TDateTime first = day, last = day;
    switch (Index) {
    case 1:
        break;
    case 2:
        first = last = day - 1;
        break;
    case 3: {
        // DayOfWeek: 1 Sunday .. 7 Saturday; days since Monday.
        const int sinceMonday = (DayOfWeek(day) + 5) % 7;
        // Sunday is 1, so (1 + 5) % 7 = 6 days back; Monday gives 0 and Wednesday 2.
        first = day - sinceMonday;
        // The week and month tabs end on their last day, which may lie after Today.
        last = first + 6;
        break;
    }
    case 4: {
        const DateParts parts = DecodeDate(day);
        first = EncodeDate(parts.year, parts.month, 1);
        last = EncodeDate(parts.year, parts.month, DaysInMonth(parts.year, parts.month));
        break;
    }
    case 5:
        // Today counts too, so this spans 61 calendar days.
        first = day - 60;
        break;
    case 6:
        first = day - 90;
        break;
    default:
        first = day - 120;
        break;
    }
    Bounds.From = first;
    Bounds.To = last + endOfDay;
    return true;
}

}  // namespace mail
