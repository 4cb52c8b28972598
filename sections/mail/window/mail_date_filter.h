// The date filter of the message list: the tabs "ALL" to "120 days", their
// labels and menu captions, and the first and last moment each tab keeps
// for a given day. The list loader binds the two moments as date-time
// parameters of its statement (mail_rows.h), so the result never depends on
// how the user's locale writes a date. Plain functions; no window needed.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

namespace mail {

// Tabs 0 "ALL" .. 7 "120 days".
constexpr int kDateFilterCount = 8;

// The tab's caption ("ALL", "Today", ... "120 days"); empty out of range.
QString DateFilterTabCaption(int Index);
// The information panel's label ("All Messages", "Today's Messages", ...).
QString DateFilterLabel(int Index);
// The item of "Filter Messages by" ("All Messages - Not Filtered",
// "Show Today's Messages", ...).
QString DateFilterMenuCaption(int Index);

struct TDateBounds {
    TDateTime From = 0;  // the first day's 00:00:00.000
    TDateTime To = 0;    // the last day's 23:59:59.999
};

// The bounds of tab Index on the day of Today (its time is ignored); weeks
// begin on Monday. False for "ALL" and for indexes out of range.
bool MailDateBounds(int Index, TDateTime Today, TDateBounds& Bounds);

}  // namespace mail
