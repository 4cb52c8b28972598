// TVariant; see variant.h.
#include "base/dataset/variant.h"

#include <cmath>
#include <limits>

#include "base/codepage/codepage.h"
#include "base/datetime/datetime_format.h"
#include "base/dataset/number_text.h"

namespace {

// True for the codes whose value sits in integer_ and reads as itself. Booleans also use integer_
// but are left out, because they convert to numbers differently, so callers test for them
// separately.
bool IsIntegerCode(uint16_t type) {
  switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

// Currency counts as a float here because it is kept in real_ as a rounded double. Dates share
// real_ but are not included, which is why callers add varDate where they want it.
bool IsFloatCode(uint16_t type) {
  return type == varSingle || type == varDouble || type == varCurrency;
}

// Changes only A to Z, so other bytes of an ANSI string pass through whatever the locale.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

}  // namespace

TVariant TVariant::Null() {
  TVariant v;
  v.type_ = varNull;
  return v;
}

// Does not check that the value fits the code; the parameter types of the public factories ensure
// that. Widening to int64 keeps a LongWord of 4294967295 positive.
TVariant TVariant::IntegerValue(uint16_t code, int64_t value) {
  TVariant v;
  v.type_ = code;
  v.integer_ = value;
  return v;
}

TVariant TVariant::FromSmallint(int16_t value) { return IntegerValue(varSmallint, value); }
TVariant TVariant::FromInteger(int32_t value) { return IntegerValue(varInteger, value); }
TVariant TVariant::FromShortInt(int8_t value) { return IntegerValue(varShortInt, value); }
TVariant TVariant::FromByte(uint8_t value) { return IntegerValue(varByte, value); }
TVariant TVariant::FromWord(uint16_t value) { return IntegerValue(varWord, value); }
TVariant TVariant::FromLongWord(uint32_t value) { return IntegerValue(varLongWord, value); }
TVariant TVariant::FromInt64(int64_t value) { return IntegerValue(varInt64, value); }

TVariant TVariant::FromBoolean(bool value) {
  TVariant v;
  v.type_ = varBoolean;
  // Held as 1, though numeric reads of a true value give -1.
  v.integer_ = value ? 1 : 0;
  return v;
}

TVariant TVariant::FromSingle(float value) {
  TVariant v;
  v.type_ = varSingle;
  v.real_ = value;
  return v;
}

TVariant TVariant::FromDouble(double value) {
  TVariant v;
  v.type_ = varDouble;
  v.real_ = value;
  return v;
}

TVariant TVariant::FromCurrency(double value) {
  TVariant v;
  v.type_ = varCurrency;
  // Keeps four decimals, with halves rounded away from zero: 1.23456 becomes 12346 / 10000 =
  // 1.2346. AsCurrency rounds the same way, so a stored currency and a converted one agree.
  v.real_ = std::round(value * 10000.0) / 10000.0;
  return v;
}

TVariant TVariant::FromDate(TDateTime value) {
  TVariant v;
  v.type_ = varDate;
  v.real_ = value;
  return v;
}

TVariant TVariant::FromWideString(std::u16string value) {
  TVariant v;
  v.type_ = varOleStr;
  v.wide_ = std::move(value);
  return v;
}

TVariant TVariant::FromString(std::string ansi) {
  TVariant v;
  v.type_ = varString;
  v.ansi_ = std::move(ansi);
  return v;
}

// Stored as wide text, so characters outside the ANSI code page survive until an ANSI read is
// asked for.
TVariant TVariant::FromUtf8(std::string_view utf8) { return FromWideString(utf8ToUtf16(utf8)); }

TVariant TVariant::FromBytes(std::vector<uint8_t> bytes) {
  TVariant v;
  v.type_ = varByteArray;
  v.bytes_ = std::move(bytes);
  return v;
}

TVariant TVariant::FromArray(std::vector<TVariant> items) {
  TVariant v;
  v.type_ = varVariantArray;
  v.items_ = std::move(items);
  return v;
}

bool TVariant::IsNumeric() const { return IsIntegerCode(type_) || IsFloatCode(type_); }

std::string TVariant::TypeName(uint16_t varType) {
  switch (varType) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varString: return "String";
    default:
      // Splits the array flag from the element code. The recursive call has the flag cleared, so
      // it goes one level deep at most; a bare flag with no element code falls through to Unknown.
      if ((varType & varArray) != 0 && (varType & ~varArray) != 0 && (varType & ~varArray) < varArray)
        return "Array of " + TypeName(uint16_t(varType & ~varArray));
      return "Unknown (" + std::to_string(varType) + ")";
  }
}

// Always throws, which is why functions ending in this call need no return after it.
void TVariant::CannotConvert(uint16_t target) const {
  throw EVariantError("Could not convert variant of type (" + TypeName(type_) + ") into type (" +
                      TypeName(target) + ")");
}

// Shared by the numeric, currency and date reads; target serves only to name the wanted type in
// the error. Empty counts as 0, while Null, byte arrays, variant arrays and unparsable text throw.
double TVariant::NumberValue(uint16_t target) const {
  if (type_ == varEmpty) return 0;
  if (IsIntegerCode(type_)) return double(integer_);
  if (type_ == varBoolean) return integer_ != 0 ? -1.0 : 0.0;
  if (IsFloatCode(type_) || type_ == varDate) return real_;
  if (IsText()) {
    if (auto value = TryParseFloatAnySeparator(AsString())) return *value;
  }
  CannotConvert(target);
}

std::string TVariant::AsString() const {
  switch (type_) {
    case varEmpty: return {};
    case varString: return ansi_;
    case varOleStr: return utf16ToAnsi(wide_);
    case varBoolean: return integer_ != 0 ? "True" : "False";
    case varSingle: return FloatToText(double(float(real_)));
    case varDouble: return FloatToText(real_);
    case varCurrency: return CurrencyToText(real_);
    // The formatter's UTF-8 is converted because callers treat every result of this method as ANSI
    // text.
    case varDate: return utf8ToAnsi(FormatDateTime("c", real_));
    case varByteArray: return std::string(bytes_.begin(), bytes_.end());
    default:
      // Null and variant arrays also arrive here and throw; only Empty reads as an empty string.
      if (IsIntegerCode(type_)) return std::to_string(integer_);
      CannotConvert(varString);
  }
}

std::u16string TVariant::AsWideString() const {
  if (type_ == varOleStr) return wide_;
  // Rejected before AsString is called, since that would accept a byte array, and for the others
  // would name varString as the target in the error.
  if (type_ == varByteArray || IsArray() || type_ == varNull) CannotConvert(varOleStr);
  return ansiToUtf16(AsString());
}

std::string TVariant::AsUtf8() const {
  // Goes straight from UTF-16, as a detour through AsString would lose characters the ANSI code
  // page lacks.
  if (type_ == varOleStr) return utf16ToUtf8(wide_);
  return ansiToUtf8(AsString());
}

int64_t TVariant::AsInt64() const {
  if (IsIntegerCode(type_)) return integer_;
  if (type_ == varBoolean) return integer_ != 0 ? -1 : 0;
  if (type_ == varEmpty) return 0;
  // Whole numbers are tried first because a double is exact only up to 2^53: 9007199254740993
  // would come back as 9007199254740992. Other text falls through to the float parse and is
  // rounded.
  if (IsText()) {
    if (auto value = TryParseInteger(AsString())) return *value;
  }
  const double value = NumberValue(varInt64);
  const double rounded = std::nearbyint(value);  // half to even under the default rounding mode
  // The upper bound is exclusive because 2^63 itself does not fit. Written as a negated test so
  // that NaN, which fails both comparisons, is refused too.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) CannotConvert(varInt64);
  return int64_t(rounded);
}

int32_t TVariant::AsInteger() const {
  int64_t value = 0;
  try {
    value = AsInt64();
  } catch (const EVariantError&) {
    // Thrown anew so that the message names Integer, the type the caller asked for, and not Int64.
    CannotConvert(varInteger);
  }
  // Checked before narrowing: a LongWord of 4294967295 raises an error instead of turning into -1.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    CannotConvert(varInteger);
  return int32_t(value);
}

double TVariant::AsDouble() const { return NumberValue(varDouble); }

double TVariant::AsCurrency() const { return std::round(NumberValue(varCurrency) * 10000.0) / 10000.0; }

bool TVariant::AsBoolean() const {
  if (type_ == varBoolean || IsIntegerCode(type_)) return integer_ != 0;
  if (type_ == varEmpty) return false;
  if (IsFloatCode(type_) || type_ == varDate) return real_ != 0;
  if (IsText()) {
    // The words are matched in any letter case before a number is tried, so "TRUE" and "2" are
    // true and "0" is false; other text throws.
    const std::string text = LowerAscii(AsString());
    if (text == "true") return true;
    if (text == "false") return false;
    if (auto value = TryParseFloatAnySeparator(text)) return *value != 0;
  }
  CannotConvert(varBoolean);
}

TDateTime TVariant::AsDateTime() const {
  if (IsText()) {
    // Text must parse as a date; there is no fallback to reading it as a day number. Non-text
    // values do go through NumberValue, so an integer 2 is day 2 and Empty is day 0.
    if (auto value = TryStrToDateTime(AsUtf8(), DefaultFormatSettings())) return *value;
    CannotConvert(varDate);
  }
  return NumberValue(varDate);
}

std::vector<uint8_t> TVariant::AsBytes() const {
  if (type_ == varByteArray) return bytes_;
  // The ANSI bytes are copied unconverted. Wide text is refused, as it has no single byte form to
  // choose.
  if (type_ == varString) return std::vector<uint8_t>(ansi_.begin(), ansi_.end());
  CannotConvert(varByteArray);
}

std::vector<TVariant> TVariant::Items() const {
  if (type_ == varVariantArray) return items_;
  // Anything but a variant array, even Null or Empty, becomes a list of one, so callers can loop
  // without testing the type.
  return {*this};
}

bool TVariant::operator==(const TVariant& other) const {
  // No conversion takes place: an Integer 1 differs from an Int64 1, and ANSI text from the same
  // wide text.
  if (type_ != other.type_) return false;
  if (IsIntegerCode(type_) || type_ == varBoolean) return integer_ == other.integer_;
  if (IsFloatCode(type_) || type_ == varDate) return real_ == other.real_;
  switch (type_) {
    case varString: return ansi_ == other.ansi_;
    case varOleStr: return wide_ == other.wide_;
    case varByteArray: return bytes_ == other.bytes_;
    case varVariantArray: return items_ == other.items_;
    // Empty and Null carry no value, so equal types are enough; two Nulls compare equal here.
    default: return true;
  }
}
