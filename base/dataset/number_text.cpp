// Numbers as text and back; see number_text.h.
#include "base/dataset/number_text.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Writes doubles as text and reads integers and doubles back, refusing input it can't use in full.
// Both directions work on a "." form: the writers end in WithSeparator, which puts the caller's
// separator in, and TryParseFloat turns that separator into "." before it parses. The parsers
// strip spaces (not tabs) with Trimmed and then require that from_chars stops at the very end, so
// "12x" gives nothing rather than 12.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string WithSeparator(std::string text, char separator) {
  for (char& c : text)
    if (c == '.') c = separator;
  return text;
}

}  // namespace

std::string FloatToText(double value, char separator, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  // A precision outside 1..17 is clamped, so 0 acts as 1 and 20 as 17.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                    precision < 1 ? 1 : (precision > 17 ? 17 : precision));
  std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    // to_chars writes a sign and at least two exponent digits. "1e+20" loses its plus and becomes
    // "1E20"; "1.5e-07" becomes "1.5E-7".
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent[0] == '-';
    exponent.erase(0, 1);
    // The min keeps the last digit when all of them are zeros.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    text = text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
  }
  return WithSeparator(text, separator);
}

std::string CurrencyToText(double value, char separator) {
  if (!std::isfinite(value)) return FloatToText(value, separator);
  // The largest double has 309 digits before the point, so the fixed form with four decimals fits.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  std::string text(buffer, result.ptr);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // "12.5000" is already "12.5" here; "100.0000" has become "100." and loses the point, which kept
  // the zeros of the whole part from being trimmed.
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A tiny negative amount such as -0.00001 rounds to "-0.0000" and would otherwise show a sign on
  // zero.
  if (text == "-0") text = "0";
  return WithSeparator(text, separator);
}

std::optional<int64_t> TryParseInteger(std::string_view raw) {
  const std::string_view text = Trimmed(raw);
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '$') {
    base = 16;
    ++pos;
  } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
    base = 16;
    pos += 2;
  }
  // Refuses a sign or prefix with nothing after it ("-", "$", "0x") and a second sign ("--5").
  if (pos >= text.size() || text[pos] == '-' || text[pos] == '+') return std::nullopt;
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data() + pos, end, magnitude, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (negative) {
    if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1) return std::nullopt;
    // 2^63 does not fit int64_t, so 1 is taken off before the cast and again after negating:
    // 9223372036854775808 gives -9223372036854775807 - 1.
    return magnitude == 0 ? 0 : -int64_t(magnitude - 1) - 1;
  }
  // Hexadecimal is read as a magnitude, not a bit pattern: "$FFFFFFFFFFFFFFFF" gives nothing, not
  // -1.
  if (magnitude > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return int64_t(magnitude);
}

std::optional<double> TryParseFloat(std::string_view raw, char separator) {
  std::string text(Trimmed(raw));
  // from_chars accepts no leading plus.
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  for (char& c : text) {
    // With "," as separator a "." is refused, so "1.234,5" is not read as a number with a
    // thousands mark. Refusing letters other than e and E keeps "inf" and "nan" from from_chars.
    if (c == separator)
      c = '.';
    else if (c == '.' ||
             !(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Catches "1e", where parsing stops before the "e", a second point as in "1.2.3", and values out
  // of range such as "1e400".
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> TryParseFloatAnySeparator(std::string_view text) {
  if (auto value = TryParseFloat(text, '.')) return value;
  return TryParseFloat(text, ',');
}
