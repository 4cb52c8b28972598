// The bridge between the user's locale (QLocale) and the program's one date
// formatter: the locale's names, separators and formats as TFormatSettings,
// installed once at start-up, and the QString form of FormatDateTime.
#pragma once

#include <QString>

#include "base/datetime/datetime_format.h"

class QLocale;

// The locale's day and month names, AM/PM texts, separators and short and
// long date and time formats, written in the format codes of FormatDateTime.
TFormatSettings FormatSettingsFromLocale(const QLocale& locale);

// Makes the system locale's settings the default of FormatDateTime.
void InstallLocaleFormatSettings();

// FormatDateTime with the default settings, as a QString.
QString FormatDateTimeText(const QString& format, TDateTime value);

// Whether a date format names the day of the week itself ("ddd" or "dddd"
// outside quoted text), as many locales' long dates do.
bool DateFormatNamesDay(const QString& format);

// The format of a date shown with its day of the week: the short day name
// before the long ("ddd dddddd") or short ("ddd ddddd") date, or the date
// alone when the default settings' format already names the day, so the day
// is never written twice.
QString DateWithDayFormat(bool LongDate);

// The user's short date form for date fields (a Qt display format): the
// system locale's short date format, its year always in four digits so an
// edited date never lands in another century.
QString ShortDateFieldFormat();
