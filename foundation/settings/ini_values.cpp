// Value texts of the settings files: integer, float, fixed date-time, binary,
// colour and font texts. All conversions here are locale-independent.

#include "foundation/settings/ini_values.h"

#include "base/datetime/datetime_format.h"

#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Returns the digit's value, 0 to 15, for either letter case, or -1 for any other character, so
// callers test for a negative result before using it.
int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes the digits of other scripts.
// ParseIniFloat relies on this when it narrows an accepted character to char.
bool IsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The fixed texts are read and written by the program's one date formatter
// and reader with settings of their own, whatever the user's locale.
const TFormatSettings& FixedDateSettings() {
  // Built once, on the first call, and shared by all later ones through a const reference.
  static const TFormatSettings settings = [] {
    TFormatSettings fixed;
    fixed.dateSeparator = '-';
    fixed.shortDateFormat = "dd-mm-yyyy";
    fixed.timeSeparator = ':';
    fixed.decimalSeparator = '.';
    return fixed;
  }();
  return settings;
}

// Files written under some locales hold "." between the time fields.
const TFormatSettings& DotTimeSettings() {
  static const TFormatSettings settings = [] {
    // Starts from the fixed settings, so the date fields stay the same and only the two separators
    // differ. The decimal separator moves to a comma because the dot is now taken by the time
    // fields.
    TFormatSettings dots = FixedDateSettings();
    dots.timeSeparator = '.';
    dots.decimalSeparator = ',';
    return dots;
  }();
  return settings;
}

// Leaves date untouched when the text is no date, so the caller must look at the result first.
bool ParseFixedDate(const QString& text, TDateTime& date) {
  const auto parsed = TryStrToDate(text.toStdString(), FixedDateSettings());
  if (parsed) date = *parsed;
  return parsed.has_value();
}

bool ParseFixedTime(const QString& text, TDateTime& time) {
  const std::string utf8 = text.toStdString();
  auto parsed = TryStrToTime(utf8, FixedDateSettings());
  // The colon form is tried first, and only a text that fails it gets the second reading with
  // dots, as in 14.30.00.
  if (!parsed) parsed = TryStrToTime(utf8, DotTimeSettings());
  if (parsed) time = *parsed;
  return parsed.has_value();
}

struct ColorName {
  uint32_t value;
  const char* name;
};

// The colour constants that settings files name, with their packed values.
constexpr std::array<ColorName, 52> kColorNames = {{
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"},
    {0x008080, "clOlive"}, {0x800000, "clNavy"}, {0x800080, "clPurple"},
    {0x808000, "clTeal"}, {0x808080, "clGray"}, {0xC0C0C0, "clSilver"},
    {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"},
    {0xFFFFFF, "clWhite"}, {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {0xFF00000A, "clActiveBorder"}, {0xFF000002, "clActiveCaption"},
    {0xFF00000C, "clAppWorkSpace"}, {0xFF000001, "clBackground"},
    {0xFF00000F, "clBtnFace"}, {0xFF000014, "clBtnHighlight"},
    {0xFF000010, "clBtnShadow"}, {0xFF000012, "clBtnText"},
    {0xFF000009, "clCaptionText"}, {kColorDefault, "clDefault"},
    {0xFF00001B, "clGradientActiveCaption"}, {0xFF00001C, "clGradientInactiveCaption"},
    {0xFF000011, "clGrayText"}, {0xFF00000D, "clHighlight"},
    {0xFF00000E, "clHighlightText"}, {0xFF00001A, "clHotLight"},
    {0xFF00000B, "clInactiveBorder"}, {0xFF000003, "clInactiveCaption"},
    {0xFF000013, "clInactiveCaptionText"}, {0xFF000018, "clInfoBk"},
    {0xFF000017, "clInfoText"}, {0xFF000004, "clMenu"},
    {0xFF00001E, "clMenuBar"}, {0xFF00001D, "clMenuHighlight"},
    {0xFF000007, "clMenuText"}, {kColorNone, "clNone"},
    {0xFF000000, "clScrollBar"}, {0xFF000015, "cl3DDkShadow"},
    {0xFF000016, "cl3DLight"}, {0xFF000005, "clWindow"},
    {0xFF000006, "clWindowFrame"}, {kColorWindowText, "clWindowText"},
}};

// The position of a name is its bit number in the font style: fsBold is 1, fsItalic 2, fsUnderline
// 4 and fsStrikeOut 8. FontToString and StringToFont both depend on this order, so reordering the
// names would change the meaning of stored fonts.
constexpr std::array<const char*, 4> kStyleNames = {"fsBold", "fsItalic", "fsUnderline",
                                                     "fsStrikeOut"};

}  // namespace

// --- integers ---------------------------------------------------------------

bool ParseIniInteger(const QString& text, int32_t& value) {
  // Reads leading blanks, an optional sign, an optional hex prefix ($, 0x or 0X) and then digits
  // up to the very end. Trailing blanks or other leftovers make it fail, and value is written only
  // on success.
  qsizetype pos = 0;
  const qsizetype size = text.size();
  while (pos < size && (text[pos] == u' ' || text[pos] == u'\t')) ++pos;
  bool negative = false;
  if (pos < size && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }
  bool hex = false;
  if (pos < size && text[pos] == u'$') {
    hex = true;
    pos += 1;
  } else if (pos + 1 < size && text[pos] == u'0' && (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
    hex = true;
    pos += 2;
  }
  // Catches empty text as well as a sign or prefix with nothing after it, such as "-" or "$". A
  // lone "0" is not taken for a prefix and gets past this test.
  if (pos >= size) return false;
  uint64_t magnitude = 0;
  for (; pos < size; ++pos) {
    const int digit = hex ? HexDigit(text[pos]) : (IsDigit(text[pos]) ? text[pos].unicode() - u'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checking after each digit keeps the magnitude within 32 bits, so the next multiplication by
    // 16 cannot overflow the 64-bit variable, however long the text is.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    // Hexadecimal text spans the whole 32-bit pattern.
    const auto bits = static_cast<uint32_t>(magnitude);
    // $FFFFFFFF gives -1, and so does -$1, because negation is done on the unsigned pattern, where
    // it wraps around without undefined behaviour.
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  // Decimal text must fit the signed range, which reaches one further below zero: -2147483648 is
  // accepted, 2147483648 is refused.
  if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
  return true;
}

QString HexIntegerText(int32_t value) {
  // The cast to unsigned makes a negative number print as its bit pattern: 255 becomes $000000FF
  // and -1 becomes $FFFFFFFF. ParseIniInteger reads both back to the same value.
  return u'$' + QString::number(static_cast<uint32_t>(value), 16).toUpper().rightJustified(8, u'0');
}

// --- floats -----------------------------------------------------------------

QString FloatToIniText(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Also catches negative zero, which would otherwise come out as "-0".
  if (value == 0) return QStringLiteral("0");
  // 15 significant digits, correctly rounded: "d.dddddddddddddde[+-]x".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, 14);
  const std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  const bool negative = text[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // atoi accepts the sign and leading zeros that to_chars writes, so "+03" gives 3.
  const int exponent = std::atoi(text.c_str() + e + 1);
  // The number of digits before the decimal point. It is zero or negative for values below 0.1,
  // where it counts the zeros needed after the point.
  const int integerDigits = exponent + 1;

  std::string out = negative ? "-" : "";
  // Very large and very small values take the exponent form: 1e15 would need 16 integer digits and
  // becomes 1E15, and 0.000012 has integerDigits -4 and becomes 1.2E-5.
  if (integerDigits > 15 || integerDigits < -3) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    out += 'E' + std::to_string(exponent);
  } else if (integerDigits <= 0) {
    // For 0.00012 the digits are "12" and integerDigits is -3, so three zeros go in between and
    // the text is 0.00012.
    out += "0." + std::string(static_cast<size_t>(-integerDigits), '0') + digits;
  } else {
    // Puts back the trailing zeros stripped above where they belong to the integer part: 1500 has
    // the digits "15" and integerDigits 4, so it is padded to "1500". For 1234.5 nothing is padded
    // and the fifth digit follows the point.
    if (digits.size() < static_cast<size_t>(integerDigits)) digits.append(static_cast<size_t>(integerDigits) - digits.size(), '0');
    out += digits.substr(0, static_cast<size_t>(integerDigits));
    if (digits.size() > static_cast<size_t>(integerDigits)) out += '.' + digits.substr(static_cast<size_t>(integerDigits));
  }
  return QString::fromLatin1(out);
}

// Checks the grammar by hand before converting, so texts that from_chars alone would take, such as
// "inf", are refused. On failure value keeps what it had.
bool ParseIniFloat(const QString& text, double& value) {
  // sign? digits [("." | ",") digits] [("e" | "E") sign? digits] with at least
  // one mantissa digit, copied to ASCII with "." for from_chars.
  const QStringView s = QStringView(text).trimmed();
  std::string ascii;
  qsizetype pos = 0;
  const auto copySign = [&] {
    if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) ascii += static_cast<char>(s[pos++].unicode());
  };
  const auto copyDigits = [&] {
    int count = 0;
    for (; pos < s.size() && IsDigit(s[pos]); ++pos, ++count) ascii += static_cast<char>(s[pos].unicode());
    return count;
  };
  copySign();
  int mantissaDigits = copyDigits();
  // Only one separator is taken, and either kind is stored as a dot: "1,5" reads as 1.5, while
  // "1.234,5" stops at the comma and is refused. Digits may be absent on one side, as in ".5" or
  // "5.".
  if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
    ascii += '.';
    ++pos;
    mantissaDigits += copyDigits();
  }
  if (mantissaDigits == 0) return false;
  if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E')) {
    ascii += 'e';
    ++pos;
    copySign();
    if (copyDigits() == 0) return false;
  }
  if (pos != s.size()) return false;
  // from_chars takes no "+" before the number.
  const char* first = ascii.data() + (ascii.front() == '+' ? 1 : 0);
  const char* last = ascii.data() + ascii.size();
  double parsed = 0;
  const auto result = std::from_chars(first, last, parsed);
  // A number beyond the range of double, such as 1E999, passes the grammar and is refused here.
  if (result.ec != std::errc() || result.ptr != last) return false;
  value = parsed;
  return true;
}

// --- fixed date-time --------------------------------------------------------

QString FormatFixedDateTime(TDateTime value) {
  // Outside 01-01-0001 .. 31-12-9999 there is no such text; write day 0.
  if (DecodeDate(value).year == 0) value = 0;
  // The date fills ten characters, then come a blank and eight characters of time, which is the
  // layout StrToFixedDateTimeDef cuts apart.
  return QString::fromStdString(FormatDateTime("dd-mm-yyyy hh:nn:ss", value, FixedDateSettings()));
}

TDateTime StrToFixedDateDef(const QString& text, TDateTime defaultValue) {
  TDateTime date;
  return ParseFixedDate(text, date) ? date : defaultValue;
}

TDateTime StrToFixedTimeDef(const QString& text, TDateTime defaultValue) {
  TDateTime time;
  return ParseFixedTime(text, time) ? time : defaultValue;
}

TDateTime StrToFixedDateTimeDef(const QString& text, TDateTime defaultValue) {
  const qsizetype blank = text.indexOf(u' ');
  TDateTime date;
  // A text without a blank, or with an unreadable date, gives the default as a whole.
  if (blank < 0 || !ParseFixedDate(text.left(10), date)) return defaultValue;
  // An unreadable time counts as midnight, so the date is still kept. With a date of -2 and 06:00,
  // which is 0.25, the result is -2.25.
  const TDateTime time = StrToFixedTimeDef(text.mid(blank + 1, 8), 0);
  // Before day 0 the time counts away from zero, like the date.
  return date < 0 ? date - time : date + time;
}

// --- binary -----------------------------------------------------------------

QString BinaryToHexText(const QByteArray& bytes) {
  // Two digits for each byte, so the length is even, as HexTextToBinary requires.
  return QString::fromLatin1(bytes.toHex().toUpper());
}

bool HexTextToBinary(const QString& text, QByteArray& bytes) {
  if (text.size() % 2 != 0) return false;
  // Decodes into a local array, so bytes stays unchanged if a bad digit turns up half-way. Empty
  // text succeeds and gives an empty array.
  QByteArray result;
  result.reserve(text.size() / 2);
  for (qsizetype i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    result.append(static_cast<char>(high * 16 + low));
  }
  bytes = result;
  return true;
}

// --- colours ----------------------------------------------------------------

QString ColorToString(uint32_t color) {
  for (const ColorName& entry : kColorNames) {
    if (entry.value == color) return QString::fromLatin1(entry.name);
  }
  // Colours without a name are written as eight hex digits, which StringToColor reads through
  // ParseIniInteger.
  return HexIntegerText(static_cast<int32_t>(color));
}

// Names are tried before numbers and ignore case, but surrounding blanks are not trimmed here.
// $80000005 ends up as 0xFF000005, the value of clWindow; color is left alone when the text is
// neither a name nor a number.
bool StringToColor(const QString& text, uint32_t& color) {
  for (const ColorName& entry : kColorNames) {
    if (text.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) {
      color = entry.value;
      return true;
    }
  }
  int32_t value;
  if (!ParseIniInteger(text, value)) return false;
  color = static_cast<uint32_t>(value);
  // A system colour may be written in either reference form ($800000nn or
  // $FF0000nn); both name the same colour.
  if ((color & 0xFFFFFF00u) == 0x80000000u) color = 0xFF000000u | (color & 0xFFu);
  return true;
}

// --- fonts ------------------------------------------------------------------

QString FontToString(const TFontDescription& font) {
  QStringList styles;
  for (size_t bit = 0; bit < kStyleNames.size(); ++bit) {
    // A Style of 5 is written as [fsBold,fsUnderline], and a Style of 0 as [].
    if (font.Style & (1u << bit)) styles.append(QString::fromLatin1(kStyleNames[bit]));
  }
  return QStringLiteral("%1,%2,[%3],%4,%5,%6")
      .arg(font.Name)
      .arg(font.Size)
      .arg(styles.join(u','))
      .arg(ColorToString(font.Color))
      .arg(font.Pitch)
      .arg(font.Charset);
}

TFontDescription StringToFont(const QString& text, const TFontDescription& font) {
  // Starts as a copy of the given font, so a field that is missing or unreadable keeps that font's
  // value. An early return keeps the fields read so far: "Arial,10" changes the name only, since
  // no separator ends the size.
  TFontDescription result = font;
  const QStringView s(text);
  // Each field but the last ends at a separator; without it parsing stops.
  qsizetype comma = s.indexOf(u',');
  if (comma < 0) return result;
  result.Name = s.left(comma).trimmed().toString();
  QStringView rest = s.mid(comma + 1);

  comma = rest.indexOf(u',');
  if (comma < 0) return result;
  int32_t number;
  if (ParseIniInteger(rest.left(comma).toString(), number)) result.Size = number;
  rest = rest.mid(comma + 1);

  // The style list holds commas of its own, so its end is found by the bracket rather than by the
  // next comma.
  const qsizetype close = rest.indexOf(u']');
  if (close < 0) return result;
  const QStringView style = rest.left(close + 1);
  if (style.size() >= 2 && style.front() == u'[') {
    // "[]" is the empty set; names that are no style names are ignored.
    uint8_t bits = 0;
    // Drops both brackets before splitting; "[fsBold, fsStrikeOut]" gives 1 + 8 = 9.
    for (QStringView name : style.mid(1, style.size() - 2).split(u',')) {
      for (size_t bit = 0; bit < kStyleNames.size(); ++bit) {
        if (name.trimmed().compare(QLatin1StringView(kStyleNames[bit]), Qt::CaseInsensitive) == 0) {
          bits |= static_cast<uint8_t>(1u << bit);
        }
      }
    }
    result.Style = bits;
  }
  rest = rest.mid(close + 1);
  if (!rest.startsWith(u',')) return result;
  rest = rest.mid(1);

  comma = rest.indexOf(u',');
  if (comma < 0) return result;
  uint32_t color;
  if (StringToColor(rest.left(comma).trimmed().toString(), color)) result.Color = color;
  rest = rest.mid(comma + 1);

  comma = rest.indexOf(u',');
  if (comma < 0) return result;
  // The order of the tests matters: number is set by this call only when parsing succeeds, so the
  // range is checked after that. A value outside 0 to 2 leaves the pitch as it was.
  if (ParseIniInteger(rest.left(comma).toString(), number) && number >= 0 && number <= 2) {
    result.Pitch = number;
  }
  rest = rest.mid(comma + 1);

  // The last field takes all the remaining text, so anything extra after the number makes parsing
  // fail and the character set stays that of the given font.
  if (ParseIniInteger(rest.trimmed().toString(), number) && number >= 0 && number <= 255) {
    result.Charset = number;
  }
  return result;
}
