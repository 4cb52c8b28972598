// TDateFormater: cutting a format into items, writing and reading by them.
#include "engine/storage/date_formatter.h"

#include "base/errors/errors.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace ruv {

// Turns date values into text and text back into date values, both driven by one list of items.
// The constructor fills items_ by scanning the format; the const methods then walk that list in
// order and leave it unchanged, so a formatter keeps no state between calls. Writing decodes the
// value first and appends one piece per item. Reading moves a cursor through the text, collects
// date and time parts, and encodes them after the last item. The free functions at the end extract
// single calendar parts, and DayOfYear and WeekDayMondayFirst also serve the writer.
const std::array<const char*, 28> DateFormatTokens = {
    "YYYY", "YY", "YEAR", "Q",   "MONTH", "MON", "MM",  "M",  "RM", "DDD",
    "DD",   "DAY", "DY",  "DW",  "D",     "HH12", "HH24", "HH", "H12", "H24",
    "H",    "NN", "N",    "SS",  "S",     "ZZZ", "Z",   "AMPM"};

// Bounds the constructor's search for a token. It is computed from the table, so adding a longer
// word widens the search by itself.
const int MaxDateTokenLength = [] {
    size_t longest = 0;
    for (const char* token : DateFormatTokens)
        longest = std::max(longest, std::char_traits<char>::length(token));
    return int(longest);
}();

// The empty entry at 0 lets a day number from 1 to 7 index the table directly. The formatter
// itself takes its names from the format settings instead.
const std::array<const char*, 8> DateDayNames = {
    "", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const std::array<const char*, 13> DateMonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

namespace {

// Zero-based, unlike the two name tables above: the writer indexes it with month - 1 and the
// reader adds 1 to the position found.
const char* const RomanMonths[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Compares the whole candidate, not a prefix. The constructor takes -1 as the sign to retry with a
// shorter piece.
int TokenNumber(const std::string& candidate)
{
    const std::string upper = Upper(candidate);
    for (size_t i = 0; i < DateFormatTokens.size(); ++i)
        if (upper == DateFormatTokens[i])
            return int(i);
    return -1;
}

// The precision in the format sets a minimum number of digits: 7 with two digits gives "07", while
// 123 with two digits stays "123".
std::string Padded(int value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*d", digits, value);
    return text;
}

[[noreturn]] void UnknownType()
{
    throw std::runtime_error("Unknown DateFormatType");
}

// Strict conversion for the reader: the whole text must be one integer, though a leading sign is
// accepted. Both bad characters and overflow end as EConvertError.
int ToNumber(const std::string& text)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops quietly at trailing characters and skips leading blanks, so "5." and " 5" have to
    // be refused here. The empty test is needed because used and size would both be 0.
    if (text.empty() || used != text.size() || std::isspace(static_cast<unsigned char>(text[0])))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& word)
{
    // The reader's cursor may lie past the end of the text; clamping it keeps the unsigned
    // subtraction from wrapping and substr from throwing.
    if (word.empty() || text.size() - std::min(at, text.size()) < word.size())
        return false;
    return Upper(text.substr(at, word.size())) == Upper(word);
}

// The longest name of the list that stands at the cursor; its index, or -1.
template <size_t N>
int MatchName(const std::string& text, size_t at, const std::array<std::string, N>& names, size_t& length)
{
    int found = -1;
    length = 0;
    for (size_t i = 0; i < N; ++i) {
        // The strict comparison keeps the earlier name when lengths are equal, and an empty name
        // can never match.
        if (names[i].size() > length && StartsWithNoCase(text, at, names[i])) {
            found = int(i);
            length = names[i].size();
        }
    }
    return found;
}

}  // namespace

TDateFormater::TDateFormater(const std::string& format)
{
    std::string pending;
    auto flushLiteral = [&] {
        if (!pending.empty())
            items_.push_back({dftLiteral, pending});
        pending.clear();
    };
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c == '\'' || c == '"') {
            flushLiteral();
            const size_t close = format.find(c, i + 1);
            if (close == std::string::npos) {
                // With no closing quote the rest of the format is literal text; the flush after
                // the loop stores it.
                pending = format.substr(i + 1);
                break;
            }
            items_.push_back({dftLiteral, format.substr(i + 1, close - i - 1)});
            i = close + 1;
            continue;
        }
        bool matched = false;
        const size_t longest = std::min<size_t>(size_t(MaxDateTokenLength), format.size() - i);
        // Going from long to short makes HH24 win over HH, and MONTH over MON and M.
        for (size_t length = longest; length >= 1; --length) {
            const int token = TokenNumber(format.substr(i, length));
            if (token >= 0) {
                flushLiteral();
                // The table index is stored as the token type, so DateFormatTokens and
                // TDateFormatType must keep the same order.
                items_.push_back({uint8_t(token), format.substr(i, length)});
                i += length;
                matched = true;
                break;
            }
        }
        if (!matched)
            pending += format[i++];
    }
    flushLiteral();
}

std::string TDateFormater::DateTimeToStr(TDateTimeValue value) const
{
    DateParts date;
    TimeParts time;
    DecodeDateTime(value, date, time);
    const TFormatSettings settings = DefaultFormatSettings();
    // Midnight and noon both give 0, so half past noon is written as 00:30 PM with HH12:NN AMPM.
    // The reader turns 00 PM back into 12.
    const int hour12 = time.hour % 12;
    // A value outside 0001-9999 decodes as zero parts; it names no month or day.
    const size_t monthIndex = date.month >= 1 ? size_t(date.month - 1) : 0;
    // DayOfWeek counts from 1 for Sunday, while the settings' names start at 0.
    const size_t dayIndex = date.month >= 1 ? size_t(DayOfWeek(value) - 1) : 0;
    const std::string none;
    auto named = [&](const std::string& name) -> const std::string& { return date.month >= 1 ? name : none; };
    std::string out;
    for (const TDateFormatToken& item : items_) {
        switch (item.Token) {
        case dftYYYY:
        case dftYEAR: out += Padded(date.year, 4); break;
        case dftYY: out += Padded(date.year % 100, 2); break;
        // Integer division groups the months in threes: May gives (5 - 1) / 3 + 1 = 2.
        case dftQ: out += std::to_string((date.month - 1) / 3 + 1); break;
        case dftMONTH: out += named(settings.longMonthNames[monthIndex]); break;
        case dftMON: out += named(settings.shortMonthNames[monthIndex]); break;
        case dftMM: out += Padded(date.month, 2); break;
        case dftM: out += std::to_string(date.month); break;
        case dftRM: out += date.month >= 1 ? RomanMonths[monthIndex] : ""; break;
        case dftDDD: out += std::to_string(DayOfYear(value)); break;
        case dftDD: out += Padded(date.day, 2); break;
        case dftDAY: out += named(settings.longDayNames[dayIndex]); break;
        case dftDY: out += named(settings.shortDayNames[dayIndex]); break;
        case dftDW: out += std::to_string(WeekDayMondayFirst(value)); break;
        case dftD: out += std::to_string(date.day); break;
        case dftHH12:
        case dftHH: out += Padded(hour12, 2); break;
        case dftHH24: out += Padded(time.hour, 2); break;
        case dftH12:
        case dftH: out += std::to_string(hour12); break;
        case dftH24: out += std::to_string(time.hour); break;
        case dftNN: out += Padded(time.minute, 2); break;
        case dftN: out += std::to_string(time.minute); break;
        case dftSS: out += Padded(time.second, 2); break;
        case dftS: out += std::to_string(time.second); break;
        case dftZZZ: out += Padded(time.msec, 3); break;
        case dftZ: out += std::to_string(time.msec); break;
        case dftAMPM: out += time.hour >= 12 ? "PM" : "AM"; break;
        case dftLiteral: out += item.Text; break;
        default: UnknownType();
        }
    }
    return out;
}

// Each item consumes its share of the text and sets a part; when two items set the same part, such
// as Q and MM, the later one wins. Parts no item sets stay 0.
TDateTimeValue TDateFormater::StrToDateTime(const std::string& text) const
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // Applied only after the loop, because AMPM may stand before the hour in the format.
    enum { NoMeridiem, Morning, Afternoon } meridiem = NoMeridiem;
    size_t cursor = 0;
    std::optional<TFormatSettings> settings;
    // Loads the settings at the first name token and keeps them for the rest of the call, so
    // purely numeric formats never fetch them.
    auto names = [&]() -> const TFormatSettings& {
        if (!settings)
            settings = DefaultFormatSettings();
        return *settings;
    };
    auto fixed = [&](size_t width) {
        const std::string piece = cursor < text.size() ? text.substr(cursor, width) : std::string();
        // Advances by the full width even when the text is shorter, so the cursor can pass the
        // end; the readers therefore test it before touching the text.
        cursor += width;
        return piece;
    };
    // The character at the cursor whatever it is, then digits, up to width.
    auto digits = [&](size_t width) {
        // Under DD, "5.2024" yields 5 because the dot stops the reading, but "512" yields 51, so
        // unpadded numbers need a separator. At the end of the text the piece is empty and
        // ToNumber throws.
        std::string piece;
        if (cursor < text.size())
            piece += text[cursor++];
        while (piece.size() < width && cursor < text.size() && std::isdigit(static_cast<unsigned char>(text[cursor])))
            piece += text[cursor++];
        return ToNumber(piece);
    };

    for (const TDateFormatToken& item : items_) {
        switch (item.Token) {
        case dftYYYY:
        case dftYEAR: year = ToNumber(fixed(4)); break;
        case dftYY: {
            const int value = ToNumber(fixed(2));
            // Two-digit years cover 1930 to 2029: 29 becomes 2029 and 30 becomes 1930.
            year = value < 30 ? value + 2000 : value + 1900;
            break;
        }
        // A quarter stands for its first month: 3 gives (3 - 1) * 3 + 1 = 7, July.
        case dftQ: month = (ToNumber(fixed(1)) - 1) * 3 + 1; break;
        case dftMM:
        case dftM: month = digits(2); break;
        case dftDD:
        case dftD: day = digits(2); break;
        case dftHH12:
        case dftHH24:
        case dftHH:
        case dftH12:
        case dftH24:
        case dftH: hour = digits(2); break;
        case dftNN:
        case dftN: minute = digits(2); break;
        case dftSS:
        case dftS: second = digits(2); break;
        case dftZZZ:
        case dftZ: msec = digits(3); break;
        case dftRM: {
            std::string roman;
            if (cursor < text.size())
                roman += text[cursor++];
            // Four characters suffice for the longest numeral, VIII. The '\0' test is needed
            // because strchr also finds the terminator of "IVX". The lookup below is
            // case-sensitive, so "iv" is refused.
            while (roman.size() < 4 && cursor < text.size() && std::strchr("IVX", text[cursor]) != nullptr &&
                   text[cursor] != '\0')
                roman += text[cursor++];
            const auto* found = std::find(std::begin(RomanMonths), std::end(RomanMonths), roman);
            if (found == std::end(RomanMonths))
                throw EConvertError("'" + roman + "' is not a valid Roman month");
            month = int(found - std::begin(RomanMonths)) + 1;
            break;
        }
        case dftMONTH:
        case dftMON: {
            // Names differ in length ("May", "September"): match the name that
            // stands in the text and move past it, not past the token's width.
            size_t length = 0;
            const int found = item.Token == dftMONTH ? MatchName(text, cursor, names().longMonthNames, length)
                                                     : MatchName(text, cursor, names().shortMonthNames, length);
            if (found >= 0) {
                month = found + 1;
                cursor += length;
            } else {
                // An unrecognised name raises no error: the month keeps its earlier value and the
                // token's own width is skipped.
                cursor += item.Text.size();
            }
            break;
        }
        case dftDAY:
        case dftDY: {
            size_t length = 0;
            const int found = item.Token == dftDAY ? MatchName(text, cursor, names().longDayNames, length)
                                                   : MatchName(text, cursor, names().shortDayNames, length);
            // The weekday name only moves the cursor; it is neither stored nor checked against the
            // date.
            cursor += found >= 0 ? length : item.Text.size();
            break;
        }
        case dftDDD:
        case dftDW: {
            // Written as 1-366 and 1-7 without padding, so their width is not
            // the token's: skip the digits that are there.
            const size_t width = item.Token == dftDDD ? 3 : 1;
            size_t taken = 0;
            while (taken < width && cursor < text.size() &&
                   std::isdigit(static_cast<unsigned char>(text[cursor]))) {
                ++cursor;
                ++taken;
            }
            // Without a digit here, the token's written width is skipped instead. Neither DDD nor
            // DW affects the result.
            if (taken == 0)
                cursor += item.Text.size();
            break;
        }
        // Literals are skipped by length and not compared, so YYYY-MM-DD also reads 2024/05/06.
        case dftLiteral: cursor += item.Text.size(); break;
        case dftAMPM: {
            const std::string word = fixed(2);
            const std::string upper = Upper(word);
            if (upper == "PM")
                meridiem = Afternoon;
            else if (upper == "AM")
                meridiem = Morning;
            else
                throw ERUVException::Fmt(30129, "AM/PM word expected, but '%s' found", word.c_str());
            break;
        }
        default: UnknownType();
        }
    }
    // 12-hour readings: 12 AM is midnight and 12 PM is noon; 00 PM is noon too.
    if (meridiem == Afternoon && hour < 12)
        hour += 12;
    else if (meridiem == Morning && hour == 12)
        hour = 0;

    DateParts date;
    // The date counts only when year, month and day are all present. Otherwise day zero of the
    // scale is used, so 06:00 read by HH24:NN gives 0.25, and MM.YYYY alone also falls back to it.
    if (year != 0 && month != 0 && day != 0)
        date = DateParts{year, month, day};
    else
        date = DateParts{1899, 12, 30};
    // Part ranges are not checked in this method; the encoding has to reject something like 31
    // February.
    return EncodeDateTime(date, TimeParts{hour, minute, second, msec});
}

// Adds a fixed width per item without formatting anything: DD.MM.YYYY gives 2 + 1 + 2 + 1 + 4 =
// 10. RM counts 4 for VIII.
int32_t TDateFormater::GetMaxLength() const
{
    int32_t length = 0;
    for (const TDateFormatToken& item : items_) {
        switch (item.Token) {
        case dftYYYY:
        case dftYEAR:
        case dftRM: length += 4; break;
        case dftQ: length += 1; break;
        case dftMONTH: length += 9; break;
        case dftDAY: length += 12; break;
        case dftMON:
        case dftDDD:
        case dftDY:
        case dftZZZ:
        case dftZ: length += 3; break;
        case dftLiteral: length += int32_t(item.Text.size()); break;
        default:
            // dftLiteral is the last enumerator, so anything above it is no token. The types left
            // over count 2, including unpadded ones such as M, which can write 12.
            if (item.Token > dftLiteral)
                UnknownType();
            length += 2;
        }
    }
    return length;
}

int YearOfDate(TDateTimeValue value)
{
    return DecodeDate(value).year;
}

// The time of day is dropped along with the month and day.
TDateTimeValue FirstDayOfYear(TDateTimeValue value)
{
    return EncodeDate(YearOfDate(value), 1, 1);
}

int DayOfYear(TDateTimeValue value)
{
    // From the decoded date, so that a time rounding up to the next day
    // counts in that day, as every other token does.
    const DateParts date = DecodeDate(value);
    if (date.month == 0)
        return 0;
    // Both ends are encoded without a time, so the difference is whole days; adding 1 makes 1
    // January day 1 and 1 February day 32.
    return int(EncodeDate(date.year, date.month, date.day) - EncodeDate(date.year, 1, 1)) + 1;
}

int MonthOfDate(TDateTimeValue value)
{
    return DecodeDate(value).month;
}

int HourOfTime(TDateTimeValue value)
{
    return DecodeTime(value).hour;
}

int WeekDayMondayFirst(TDateTimeValue value)
{
    const int sundayFirst = DayOfWeek(value);
    // Rotates the week: Sunday 1 gives 6 % 7 + 1 = 7 and Monday 2 gives 7 % 7 + 1 = 1. Zero must
    // bypass the formula, which would turn it into 6, a Saturday.
    return sundayFirst == 0 ? 0 : (sundayFirst + 5) % 7 + 1;
}

int WeekDaySundayFirst(TDateTimeValue value)
{
    return DayOfWeek(value);
}

}  // namespace ruv
