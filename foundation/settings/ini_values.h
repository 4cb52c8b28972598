// The value texts of the settings files: integers (decimal and hexadecimal),
// floats, the fixed date-time text "dd-mm-yyyy hh:nn:ss", binary data as
// hexadecimal text, colours by name and fonts as one comma-separated line.
//
// These are free functions so that code which keeps such texts elsewhere (the
// reports window, the database states) writes exactly what TFastIniFile writes.
// Whatever the locale, numbers are written with "." and times with ":"; the
// readers also take "," in numbers and "." in times, which is what files written
// under other locales hold.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "base/datetime/datetime.h"

// --- integers ---------------------------------------------------------------

// Parses decimal text, "$" followed by hexadecimal digits or "0x"/"0X" followed
// by hexadecimal digits, with an optional sign and leading blanks. Hexadecimal
// text may use all 32 bits ("$FFFFFFFF" is -1). Returns false (value untouched)
// for anything else, including an empty text and values out of range.
bool ParseIniInteger(const QString& text, int32_t& value);

// "$" and eight upper-case hexadecimal digits of the 32-bit pattern.
QString HexIntegerText(int32_t value);

// --- floats -----------------------------------------------------------------

// The shortest general form with at most 15 significant digits and "." as the
// decimal separator: "0.5", "1234.25", "1E20", "1.5E-7", "0".
QString FloatToIniText(double value);

// Parses a float with "." or "," as the decimal separator and an optional
// exponent; blanks around it are allowed. Returns false (value untouched) for an
// empty or unparsable text.
bool ParseIniFloat(const QString& text, double& value);

// --- fixed date-time --------------------------------------------------------
//
// Written and read by FormatDateTime and TryStrToDate/TryStrToTime
// (base/datetime) with fixed settings, so these texts follow the same
// rules as every other date text of the program.

// "dd-mm-yyyy hh:nn:ss" of value (to the whole millisecond, then the seconds
// cut). A value outside 01-01-0001 .. 31-12-9999 is written as day 0.
QString FormatFixedDateTime(TDateTime value);

// A date "dd-mm-yyyy" (day, month, year, separator "-"), whatever the locale;
// defaultValue when the text is no such date. As with every date the user
// types, a missing year is the current one and a two-digit year lies within
// the 50 years before the current year and the 49 after it.
TDateTime StrToFixedDateDef(const QString& text, TDateTime defaultValue);

// A time "hh[:nn[:ss]]" with ":" or "." between the fields; defaultValue when
// the text is no such time.
TDateTime StrToFixedTimeDef(const QString& text, TDateTime defaultValue);

// The text written by FormatFixedDateTime. The text must contain a blank; the
// date comes from its first 10 characters and the time from the 8 characters
// after the first blank. defaultValue when the date part does not parse; an
// unparsable time part counts as 00:00:00.
TDateTime StrToFixedDateTimeDef(const QString& text, TDateTime defaultValue);

// --- binary -----------------------------------------------------------------

// Two upper-case hexadecimal digits per byte.
QString BinaryToHexText(const QByteArray& bytes);

// The bytes of a text of hexadecimal digit pairs (either case). Returns false
// (bytes untouched) when the length is odd or a character is no hex digit.
bool HexTextToBinary(const QString& text, QByteArray& bytes);

// --- colours ----------------------------------------------------------------

// Colours are 32-bit values in the packed form of the stored settings: an RGB
// value (low byte red) or a system colour reference (high byte 0xFF, low byte
// the system colour index), or one of the two special values below.
constexpr uint32_t kColorNone = 0x1FFFFFFF;     // "clNone"
constexpr uint32_t kColorDefault = 0x20000000;  // "clDefault"
constexpr uint32_t kColorWindowText = 0xFF000008;  // "clWindowText"

// The colour constant name ("clBtnFace", "clRed", ...) when the value has one,
// else "$" and eight upper-case hexadecimal digits.
QString ColorToString(uint32_t color);

// A colour constant name (any case), or an integer text as ParseIniInteger takes
// it. A system colour written as $800000nn reads as $FF0000nn. Returns false
// (color untouched) for anything else.
bool StringToColor(const QString& text, uint32_t& color);

// --- fonts ------------------------------------------------------------------

// Style bits of TFontDescription::Style.
enum TFontStyle : uint8_t {
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
};

// A font as the settings keep it; windows turn it into a QFont.
struct TFontDescription {
  QString Name = QStringLiteral("MS Shell Dlg 2");
  int Size = 8;                       // points
  uint8_t Style = 0;                  // TFontStyle bits
  uint32_t Color = kColorWindowText;  // see ColorToString
  int Pitch = 0;                      // 0 default, 1 variable, 2 fixed
  int Charset = 1;                    // character set number (1 default)

  bool operator==(const TFontDescription&) const = default;
};

// "name,size,[fsBold,fsItalic],colour,pitch,charset", for example
// "Tahoma,8,[fsBold],clWindowText,0,1".
QString FontToString(const TFontDescription& font);

// Applies such a text to font field by field and returns the result. A field
// that does not parse keeps the font's value; a missing separator ends the
// parsing, the fields read so far staying applied.
TFontDescription StringToFont(const QString& text, const TFontDescription& font);
