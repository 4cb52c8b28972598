// The text forms in which the data front writes dates and binary values into
// MySQL statements and reads dates back from the server's text.
#pragma once

#include <string>
#include <string_view>

#include "base/datetime/datetime.h"

class TvelmDBField;

// "yyyy-mm-dd hh:nn:ss" (four-digit year, 24-hour clock), whatever the locale.
std::string FormatMySQLDateTime(TDateTime value);

// The server's date-time text back as a TDateTime: "yyyy-mm-dd" gives the
// date, "hh:nn:ss" the time of day, "yyyy-mm-dd hh:nn:ss" both; a date whose
// year, month or day is 0 (or invalid), a time that is invalid and a text of
// fewer than 8 characters give nothing (0). Parts that are no numbers read as 0.
TDateTime ParseMySQLDateTime(std::string_view text);

// "0x" and two upper-case hexadecimal digits per byte when the field holds a
// value; the empty binary literal X'' when not (in every SQL mode).
std::string FormatMySQLBlobLiteral(const TvelmDBField& field);
