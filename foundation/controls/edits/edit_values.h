// The typed readings of an edit's text that the library's edits offer
// (asinteger, asfloat, asdate): whole numbers, reals in the locale's decimal
// separator and dates in the user's short date format. Plain functions, so
// the rules are tested without a window; the dates go through the program's
// one formatter and reader (base/datetime).
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

// The text as a 32-bit whole number: leading blanks, an optional sign, then
// decimal digits or "$"/"0x" and hex digits, nothing after them. Default when
// the text is anything else or out of range ("12a" gives Default).
int EditTextToInteger(const QString& Text, int Default = 0);

// The text as a real: blanks around it, an optional sign, digits with the
// default settings' decimal separator and an optional exponent ("E-3").
// Default when the text is anything else.
double EditTextToFloat(const QString& Text, double Default = 0);

// Shortest form of Value with up to 15 significant digits and the default
// settings' decimal separator; exponent form ("1E20", "1.5E-7") from 15 digits
// before the separator or below 0.00001.
QString FloatToEditText(double Value);

// The text read as a date (no time) with the default settings; Default when
// unreadable.
TDateTime EditTextToDate(const QString& Text, TDateTime Default = 0);

// The whole day of Value in the default settings' short date format.
QString DateToEditText(TDateTime Value);
