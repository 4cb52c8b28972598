// The due and age labels the contact editor shows beside the birthday and
// the anniversary, worked out against a given day so tests can choose it
// (the editor passes Today() of the program's clock).
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

struct TContactDateLabels {
    bool Visible = false;  // both labels are shown
    QString DaysDue;
    QString Age;
};

// For Date 1 or less: hidden, both texts empty. Otherwise the whole days
// from Today to Date moved into Today's year ("Due today.", "Due
// tomorrow.", "Due in N days.", "Due yesterday.", "Over by N days."), and
// the age: "Age: " + AgeText + ". " + ZodiacSign for a birthday, "Age: " +
// AnniversaryText for an anniversary.
TContactDateLabels BirthdayLabels(TDateTime Date, TDateTime Today);
TContactDateLabels AnniversaryLabels(TDateTime Date, TDateTime Today);
// The due text alone (see above); Date above 1.
QString ContactDaysDueText(TDateTime Date, TDateTime Today);
