// FormatDateTime and the date readers. The formatter walks the format once,
// expanding the named formats of the settings in place; the readers scan the
// text left to right the way the original program's users are used to.

#include "base/datetime/datetime_format.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Turns date values into text by format codes and reads typed dates and times back. Formatter
// decodes the value once and then appends to one output string as it meets each code, calling
// itself for the formats held in the settings. Scanner keeps a position in the text, and scanDate
// and scanTime move it on through small reads; the TryStrTo functions accept a result only when
// the whole text is used up. The default settings are an immutable shared object behind a mutex,
// so a call works on one snapshot while another thread replaces them.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// True when text at pos starts with word, ignoring ASCII case.
bool startsWithNoCase(std::string_view text, size_t pos, std::string_view word) {
  // An empty word never matches. Otherwise an empty AM text in the settings would make amPmBase
  // read any time as AM. The subtraction is unsigned, so pos must not exceed the size of the text.
  if (word.empty() || text.size() - pos < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (upper(text[pos + i]) != upper(word[i])) return false;
  return true;
}

// Good for one run: the output and the am/pm flag are never reset. It keeps a reference to the
// settings, which must outlive it.
class Formatter {
 public:
  Formatter(TDateTime value, const TFormatSettings& settings) : settings_(settings) {
    DecodeDateTime(value, date_, time_);
    // Values that cannot be decoded leave the weekday at 0, and day names are then left out.
    if (date_.year != 0) dayOfWeek_ = DayOfWeek(value);
  }

  std::string run(std::string_view format) {
    // An empty format means "C", the short date followed by the time if there is one.
    append(format.empty() ? std::string_view("C") : format);
    return out_;
  }

 private:
  void append(std::string_view format) {
    // The caller's format runs at depth 1 and a format from the settings at depth 2; anything
    // deeper adds nothing. This ends the recursion when a settings format contains a code that
    // names itself, such as "c" inside the short date format.
    if (depth_ >= 2) return;
    ++depth_;
    char lastToken = ' ';
    size_t pos = 0;
    while (pos < format.size()) {
      const char starter = format[pos++];
      char token = upper(starter);
      if (isLetter(token)) {
        // "m" directly after an hour code means minutes, so "hh:mm" works like "hh:nn". Separators
        // do not change lastToken, so the colon between them does not matter.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Runs count the same character as written, so "Dd" is two codes.
      const auto runLength = [&] {
        size_t count = 1;
        while (pos < format.size() && format[pos] == starter) ++pos, ++count;
        return count;
      };
      switch (token) {
        case 'Y': {
          const size_t count = runLength();
          // One or two letters give the year within its century, 2008 as "08"; three or more give
          // four digits.
          number(count <= 2 ? date_.year % 100 : date_.year, count <= 2 ? 2 : 4);
          break;
        }
        case 'M': {
          const size_t count = runLength();
          if (count <= 2) {
            // The run length serves as the minimum number of digits: February is "2" for "m" and
            // "02" for "mm".
            number(date_.month, static_cast<int>(count));
          } else if (date_.month >= 1) {
            // The month is 0 when the value could not be decoded; the test above keeps the index
            // from becoming -1.
            out_ += count == 3 ? settings_.shortMonthNames[date_.month - 1] : settings_.longMonthNames[date_.month - 1];
          }
          break;
        }
        case 'D': {
          const size_t count = runLength();
          if (count <= 2) {
            number(date_.day, static_cast<int>(count));
          } else if (count <= 4) {
            if (dayOfWeek_ >= 1)
              out_ += count == 3 ? settings_.shortDayNames[dayOfWeek_ - 1] : settings_.longDayNames[dayOfWeek_ - 1];
          } else {
            // Five letters stand for the short date format, six or more for the long one.
            append(count == 5 ? settings_.shortDateFormat : settings_.longDateFormat);
          }
          break;
        }
        case 'H': {
          const size_t count = runLength();
          int hour = time_.hour;
          // Locales such as Korean put the am/pm text before the hour.
          const bool amPmBefore = amPmSinceLastHour_;
          // An am/pm text already written is used up by this hour, so a later hour code is judged
          // afresh.
          amPmSinceLastHour_ = false;
          // On the 12-hour clock hour 0 shows as 12 and 13 as 1, while 12 stays 12.
          if (amPmBefore || twelveHourClockAhead(format, pos)) {
            if (hour == 0)
              hour = 12;
            else if (hour > 12)
              hour -= 12;
          }
          number(hour, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case 'N': {
          const size_t count = runLength();
          number(time_.minute, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case 'S': {
          const size_t count = runLength();
          number(time_.second, count > 2 ? 2 : static_cast<int>(count));
          break;
        }
        case 'Z': {
          const size_t count = runLength();
          number(time_.msec, count > 3 ? 3 : static_cast<int>(count));
          break;
        }
        case 'T': {
          const size_t count = runLength();
          // One letter stands for the short time format, more for the long one.
          append(count == 1 ? settings_.shortTimeFormat : settings_.longTimeFormat);
          break;
        }
        case 'C': {
          // The count is ignored, but the run must be consumed, or "cc" would write the date
          // twice.
          runLength();
          append(settings_.shortDateFormat);
          // Exactly midnight shows the date alone. Milliseconds do not count, so half a second
          // past midnight also shows no time.
          if (time_.hour != 0 || time_.minute != 0 || time_.second != 0) {
            out_ += ' ';
            append(settings_.longTimeFormat);
          }
          break;
        }
        case 'A':
          // pos is already past the letter, and amPm expects the position of the letter itself.
          pos = amPm(format, pos - 1);
          break;
        case '/':
          // A zero character in the settings stands for no separator.
          if (settings_.dateSeparator != '\0') out_ += settings_.dateSeparator;
          break;
        case ':':
          if (settings_.timeSeparator != '\0') out_ += settings_.timeSeparator;
          break;
        case '\'':
        case '"': {
          // Only the same quote character closes the text, so the other kind may appear inside it.
          // Without a closing quote the rest of the format is copied.
          const size_t end = format.find(starter, pos);
          const size_t stop = end == std::string_view::npos ? format.size() : end;
          out_ += format.substr(pos, stop - pos);
          pos = end == std::string_view::npos ? stop : stop + 1;
          break;
        }
        default:
          out_ += starter;
      }
    }
    --depth_;
  }

  // Whether an hour code at pos is on the 12-hour clock: the first "a"
  // outside quotes before the next hour code decides.
  static bool twelveHourClockAhead(std::string_view format, size_t pos) {
    bool quoted = false;
    for (; pos < format.size(); ++pos) {
      const char c = format[pos];
      if ((c == 'a' || c == 'A') && !quoted)
        return startsWithNoCase(format, pos, "AM/PM") || startsWithNoCase(format, pos, "A/P") ||
               startsWithNoCase(format, pos, "AMPM");
      if (c == 'h' || c == 'H') return false;
      if (c == '\'' || c == '"') quoted = !quoted;
    }
    return false;
  }

  // Handles an "a" at pos; returns the position after what it used.
  size_t amPm(std::string_view format, size_t pos) {
    const bool afternoon = time_.hour >= 12;
    if (startsWithNoCase(format, pos, "AM/PM")) {
      // Copied from the format itself, which keeps its case: "AM/PM" gives "PM" and "am/pm" gives
      // "pm".
      out_ += format.substr(afternoon ? pos + 3 : pos, 2);
      amPmSinceLastHour_ = true;
      return pos + 5;
    }
    if (startsWithNoCase(format, pos, "A/P")) {
      out_ += format[afternoon ? pos + 2 : pos];
      amPmSinceLastHour_ = true;
      return pos + 3;
    }
    if (startsWithNoCase(format, pos, "AMPM")) {
      // This form alone takes its text from the settings.
      out_ += afternoon ? settings_.timePMString : settings_.timeAMString;
      amPmSinceLastHour_ = true;
      return pos + 4;
    }
    // An "a" that starts none of the forms is ordinary text.
    out_ += format[pos];
    return pos + 1;
  }

  void number(int value, int digits) {
    char buffer[16];
    // The precision is a minimum: shorter numbers get leading zeros and longer ones are not cut.
    std::snprintf(buffer, sizeof buffer, "%.*d", digits, value);
    out_ += buffer;
  }

  const TFormatSettings& settings_;
  DateParts date_;
  TimeParts time_;
  int dayOfWeek_ = 0;
  int depth_ = 0;
  bool amPmSinceLastHour_ = false;
  std::string out_;
};

std::mutex& defaultSettingsMutex() {
  // A function-local static is built on first use, so code running during static initialisation
  // can already format dates.
  static std::mutex mutex;
  return mutex;
}

// The slot may be read or replaced only while defaultSettingsMutex is held.
std::shared_ptr<const TFormatSettings>& defaultSettingsSlot() {
  static std::shared_ptr<const TFormatSettings> slot = std::make_shared<const TFormatSettings>();
  return slot;
}

// Copies the pointer, not the settings, under the lock. The caller then works unlocked, and the
// object lives until its last holder lets go, even if the defaults are replaced meanwhile.
std::shared_ptr<const TFormatSettings> currentSettings() {
  std::lock_guard lock(defaultSettingsMutex());
  return defaultSettingsSlot();
}

// Left-to-right reader over the text.
class Scanner {
 public:
  // Holds a view and a reference, so both the text and the settings must outlive the scanner.
  Scanner(std::string_view text, const TFormatSettings& settings) : text_(text), settings_(settings) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  size_t position() const { return pos_; }
  void rewind(size_t pos) { pos_ = pos; }

  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  // A run of digits (at most four); digits tells how many were read.
  bool number(int& value, int& digits) {
    skipBlanks();
    const size_t start = pos_;
    value = 0;
    // The limit is on the value: "20081" reads as 2008 and leaves the "1" for the next read. The
    // result can thus never pass 9999 or overflow.
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && value < 1000)
      value = value * 10 + (text_[pos_++] - '0');
    digits = static_cast<int>(pos_ - start);
    return digits > 0;
  }

  bool character(char c) {
    // Blanks before the character are skipped even when it then fails to match.
    skipBlanks();
    if (pos_ < text_.size() && upper(text_[pos_]) == upper(c)) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool word(std::string_view w) {
    skipBlanks();
    if (!startsWithNoCase(text_, pos_, w)) return false;
    pos_ += w.size();
    return true;
  }

  // 0 for an AM text, 12 for a PM text, -1 for neither.
  int amPmBase() {
    // The settings' own texts are tried before the English ones, which work under any settings.
    if (word(settings_.timeAMString) || word("AM")) return 0;
    if (word(settings_.timePMString) || word("PM")) return 12;
    return -1;
  }

 private:
  std::string_view text_;
  const TFormatSettings& settings_;
  size_t pos_ = 0;
};

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// The first d, m or y in the format decides: "yyyy-mm-dd" reads as year, month, day. A format with
// none of them counts as month first.
DateOrder dateOrderOf(const std::string& shortDateFormat) {
  for (char c : shortDateFormat) {
    switch (upper(c)) {
      case 'D':
        return DateOrder::DayMonthYear;
      case 'Y':
        return DateOrder::YearMonthDay;
      case 'M':
        return DateOrder::MonthDayYear;
      default:
        break;
    }
  }
  return DateOrder::MonthDayYear;
}

bool scanDate(Scanner& scanner, const TFormatSettings& settings, TDateTime& date) {
  int first, second, third;
  int firstDigits, secondDigits, thirdDigits;
  if (!scanner.number(first, firstDigits) || !scanner.character(settings.dateSeparator) ||
      !scanner.number(second, secondDigits))
    return false;
  const DateOrder order = dateOrderOf(settings.shortDateFormat);
  // Goes through the program's clock, so a test clock also fixes the century and the year filled
  // in below.
  const int currentYear = DecodeDate(Today()).year;
  int year, month, day;
  if (scanner.character(settings.dateSeparator)) {
    if (!scanner.number(third, thirdDigits)) return false;
    int yearDigits;
    switch (order) {
      case DateOrder::MonthDayYear:
        year = third, yearDigits = thirdDigits, month = first, day = second;
        break;
      case DateOrder::DayMonthYear:
        year = third, yearDigits = thirdDigits, month = second, day = first;
        break;
      default:
        year = first, yearDigits = firstDigits, month = second, day = third;
        break;
    }
    // The digits typed decide, not the value: "08" is completed with a century, "0008" stays year
    // 8.
    if (yearDigits <= 2) {
      const int window = settings.twoDigitYearCenturyWindow;
      const int centuryBase = currentYear - window;
      // Puts the year into the hundred years from centuryBase on. With a current year of 2024 and
      // a window of 50 the base is 1974: "80" becomes 1980, while "08" gives 1908, which is below
      // the base, and moves to 2008. A window of 0 simply takes the current century.
      year += centuryBase / 100 * 100;
      if (window > 0 && year < centuryBase) year += 100;
    }
  } else {
    // With two parts the year is the current one, and a year-first order reads them as month and
    // day.
    year = currentYear;
    if (order == DateOrder::DayMonthYear)
      day = first, month = second;
    else
      month = first, day = second;
  }
  // A closing separator is optional, as in "1.2." where the separator is a dot, so the result is
  // ignored.
  scanner.character(settings.dateSeparator);
  scanner.skipBlanks();
  return TryEncodeDate(year, month, day, date);
}

bool scanTime(Scanner& scanner, const TFormatSettings& settings, TDateTime& time) {
  // The am/pm text may stand before or after the time; the later try is made only if none was
  // found here.
  int base = scanner.amPmBase();
  int hour, minute = 0, second = 0, msec = 0, digits;
  if (!scanner.number(hour, digits)) return false;
  if (scanner.character(settings.timeSeparator)) {
    if (!scanner.number(minute, digits)) return false;
    if (scanner.character(settings.timeSeparator)) {
      if (!scanner.number(second, digits)) return false;
      if (scanner.character(settings.decimalSeparator) && !scanner.number(msec, digits)) return false;
    }
  }
  if (base < 0) base = scanner.amPmBase();
  if (base >= 0) {
    // With an am/pm text the hour must be 1 to 12. Turning 12 into 0 before the base is added
    // makes 12 AM hour 0 and 12 PM hour 12.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += base;
  }
  scanner.skipBlanks();
  // The ranges are checked here: "24:00" scans well but is refused.
  return TryEncodeTime(hour, minute, second, msec, time);
}

// Being noreturn, it lets the StrTo functions end without a return statement.
[[noreturn]] void notValid(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

}  // namespace

TFormatSettings DefaultFormatSettings() { return *currentSettings(); }

void SetDefaultFormatSettings(const TFormatSettings& settings) {
  // The copy is made before the lock is taken, so readers wait only for the exchange of a pointer.
  auto fresh = std::make_shared<const TFormatSettings>(settings);
  std::lock_guard lock(defaultSettingsMutex());
  defaultSettingsSlot() = std::move(fresh);
}

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  return Formatter(value, settings).run(format);
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  // The local pointer keeps this snapshot alive until the formatting is done.
  const auto settings = currentSettings();
  return FormatDateTime(format, value, *settings);
}

std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings) {
  Scanner scanner(text, settings);
  TDateTime date;
  // Text left over after the date makes the whole input invalid.
  if (!scanDate(scanner, settings, date) || !scanner.atEnd()) return std::nullopt;
  return date;
}

std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings) {
  Scanner scanner(text, settings);
  TDateTime time;
  if (!scanTime(scanner, settings, time) || !scanner.atEnd()) return std::nullopt;
  return time;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings) {
  Scanner scanner(text, settings);
  TDateTime date;
  TDateTime time = 0;
  // A date may stand alone or be followed by a time. If that does not use up the text, all of it
  // is tried again as a time, which then counts as a time on day 0.
  if (!scanDate(scanner, settings, date) || !(scanner.atEnd() || scanTime(scanner, settings, time)) ||
      !scanner.atEnd())
    return TryStrToTime(text, settings);
  // Before day 0 the time is subtracted, as in EncodeDateTime.
  return date >= 0 ? date + time : date - time;
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  if (auto value = TryStrToDate(text, settings)) return *value;
  notValid(text, "date");
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  if (auto value = TryStrToTime(text, settings)) return *value;
  notValid(text, "time");
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  if (auto value = TryStrToDateTime(text, settings)) return *value;
  notValid(text, "date and time");
}

// The temporary pointer lives until the end of the full expression, so the settings outlast the
// call they are passed to.
TDateTime StrToDate(std::string_view text) { return StrToDate(text, *currentSettings()); }
TDateTime StrToTime(std::string_view text) { return StrToTime(text, *currentSettings()); }
TDateTime StrToDateTime(std::string_view text) { return StrToDateTime(text, *currentSettings()); }
