// The one date formatter and date reader of the program, compatible with the
// format strings of the original Delphi program (stored report layouts,
// settings and users' own formats use them).
//
// Format codes (letters in any case; a run of the same letter is one code):
//   d dd          day, without / with leading zero
//   ddd dddd      short / long day name of the settings
//   ddddd dddddd  the short / long date format of the settings
//   m mm          month (minute when it directly follows an hour code,
//                 only non-letters in between)
//   mmm mmmm      short / long month name
//   yy yyyy       two-digit / four-digit year (one or two y: two digits)
//   h hh          hour; on the 12-hour clock when an am/pm code follows
//                 before the next hour code, or when one came before it
//                 with no hour code between (as in Korean "ampm h:nn")
//   n nn  s ss    minute, second
//   z zzz         milliseconds, without / with leading zeros
//   t tt          the short / long time format of the settings
//   c             short date format, then blank and long time format unless
//                 the time is midnight (also used for an empty format)
//   am/pm a/p     "am" or "pm" / "a" or "p", in the letter case written
//   ampm          the settings' AM or PM text
//   /  :          the settings' date / time separator
//   "..." '...'   literal text
// Any other character is copied. A named format (ddddd, dddddd, t, tt, c)
// used inside a named format is expanded once more and no deeper.
//
// Texts are UTF-8. Plain standard C++ so that the database engine can use it;
// the program fills the settings from the user's locale at start-up
// (foundation/utils/locale_dates.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/datetime/datetime.h"

// What the locale contributes to formatting and reading dates. The defaults
// are the English (United States) conventions.
struct TFormatSettings {
  char dateSeparator = '/';
  char timeSeparator = ':';
  char decimalSeparator = '.';
  std::string shortDateFormat = "m/d/yyyy";
  std::string longDateFormat = "dddd, mmmm d, yyyy";
  std::string shortTimeFormat = "h:nn AMPM";
  std::string longTimeFormat = "h:nn:ss AMPM";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  std::array<std::string, 12> shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames = {"January", "February", "March",     "April",
                                                "May",     "June",     "July",      "August",
                                                "September", "October", "November", "December"};
  // Index 0 is Sunday.
  std::array<std::string, 7> shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
  // Two-digit years are read within this many years before the current year
  // and the rest of a century after it; 0 reads them in the current century.
  int twoDigitYearCenturyWindow = 50;
};

// The settings used by the overloads without a settings argument. The
// program installs the user's locale once at start-up; until then they are
// the defaults above. Safe to call from any thread.
TFormatSettings DefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings& settings);

// The value as text by the format codes above.
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

// Reading dates and times as the user types them.
//
// A date is two or three numbers separated by the date separator, in the
// order (day, month, year) that the short date format names them; two numbers
// are day and month of the current year. A year of one or two digits is
// placed by twoDigitYearCenturyWindow. A time is hours, optionally minutes,
// seconds and milliseconds (after the decimal separator), separated by the time
// separator, with an optional AM/PM text (the settings' or "AM"/"PM", any
// case) before or after. A date-time is a date followed by an optional time;
// text that is no date is tried as a time alone. Blanks around the parts are
// allowed; anything left over makes the text unreadable.
std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings);
std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings);
std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings);

// Throwing forms: EConvertError "'<text>' is not a valid date" (time,
// date and time) when the text cannot be read.
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDate(std::string_view text);
TDateTime StrToTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text);
