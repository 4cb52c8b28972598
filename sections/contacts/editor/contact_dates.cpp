// The contact editor's date labels (see contact_dates.h).
#include "sections/contacts/editor/contact_dates.h"

#include "foundation/utils/date_texts.h"

#include <cmath>

using namespace Qt::StringLiterals;

// Builds the due and age labels from a date moved into today's year, never the next one: 1 January
// seen on 5 January gives -4, so "Over by 4 days."
QString ContactDaysDueText(TDateTime Date, TDateTime Today)
{
    // Both sides are cut to whole days before subtracting, so a time of day cannot shift the
    // count.
    const int64_t days =
        int64_t(std::trunc(SetDateYear(DecodeDate(Today).year, Date))) - int64_t(std::trunc(Today));
    if (days == 0)
        return u"Due today."_s;
    if (days == 1)
        return u"Due tomorrow."_s;
    if (days >= 2)
        return u"Due in %1 days."_s.arg(days);
    if (days == -1)
        return u"Due yesterday."_s;
    return u"Over by %1 days."_s.arg(-days);
}

TContactDateLabels BirthdayLabels(TDateTime Date, TDateTime Today)
{
    if (Date <= 1)
        return {};
    return {true, ContactDaysDueText(Date, Today), u"Age: "_s + AgeText(Date) + u". "_s + ZodiacSign(Date)};
}

TContactDateLabels AnniversaryLabels(TDateTime Date, TDateTime Today)
{
    if (Date <= 1)
        return {};
    return {true, ContactDaysDueText(Date, Today), u"Age: "_s + AnniversaryText(Date)};
}
