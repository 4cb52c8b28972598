// Dates and binary values in MySQL statements; see mysql_text.h.
#include "data/front/mysql_text.h"

#include "data/front/velm_db_field.h"
#include "base/datetime/datetime_format.h"

namespace {

// A part of the text read as a decimal number, 0 when it is none.
int Part(std::string_view text, size_t start, size_t length) {
  if (start + length > text.size()) return 0;
  return int(ReadMySQLInteger(text.substr(start, length)).value_or(0));
}

}  // namespace

std::string FormatMySQLDateTime(TDateTime value) {
  TFormatSettings settings;  // fixed separators whatever the user's locale
  settings.dateSeparator = '-';
  settings.timeSeparator = ':';
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", value, settings);
}

TDateTime ParseMySQLDateTime(std::string_view text) {
  TDateTime result = 0;
  if (text.size() >= 10) {
    const int year = Part(text, 0, 4), month = Part(text, 5, 2), day = Part(text, 8, 2);
    if (year != 0 && month != 0 && day != 0) {
      TDateTime date = 0;
      if (TryEncodeDate(year, month, day, date)) result = date;
    }
    text = text.size() > 11 ? text.substr(11, 8) : std::string_view();
  }
  if (text.size() > 7) {
    TDateTime time = 0;
    if (TryEncodeTime(Part(text, 0, 2), Part(text, 3, 2), Part(text, 6, 2), 0, time))
      result = result >= 0 ? result + time : result - time;
  }
  return result;
}

std::string FormatMySQLBlobLiteral(const TvelmDBField& field) {
  // X'' rather than "": a server in ANSI_QUOTES mode reads "" as a name.
  if (!field.HasValue() || field.Length() == 0) return "X''";
  static const char digits[] = "0123456789ABCDEF";
  std::string literal = "0x";
  for (uint8_t byte : field.Bytes()) {
    literal += digits[byte >> 4];
    literal += digits[byte & 15];
  }
  return literal;
}
