// One MySQL column value; see velm_db_field.h.
#include "data/front/velm_db_field.h"

#include <algorithm>
#include <cstring>

#include "data/front/mysql_text.h"
#include "base/codepage/codepage.h"
#include "base/dataset/field_type.h"
#include "base/dataset/number_text.h"

// Holds a column value as text bytes and converts it anew on each read. The typed setters build
// UTF-8 text and pass it through SetText to SetValue; the typed readers parse Text() and fall back
// to 0 or False. hasValue_ separates NULL from an empty value, and value_ has its closing zero
// byte only while it is true.
std::optional<int64_t> ReadMySQLInteger(std::string_view text) {
  if (text.find_first_of("$xX") != std::string_view::npos) return std::nullopt;  // decimal only
  return TryParseInteger(text);
}

void TvelmDBField::SetValue(const void* data, int32_t length) {
  value_.clear();
  hasValue_ = data != nullptr;
  if (!hasValue_) return;
  // The zero fill supplies the closing byte: "abc" takes 4 bytes and Length() gives 3. An empty or
  // negative length still leaves one byte, so the field has a value.
  value_.assign(size_t(std::max(length, 0)) + 1, 0);
  if (length > 0) std::memcpy(value_.data(), data, size_t(length));
}

std::vector<uint8_t> TvelmDBField::Bytes() const {
  if (!hasValue_) return {};
  return std::vector<uint8_t>(value_.begin(), value_.end() - 1);
}

std::string TvelmDBField::Text() const {
  if (!hasValue_) return {};
  // Stops at the first zero byte, and the extra one ends the read at the latest. Binary values
  // with zeros inside need Bytes().
  return std::string(reinterpret_cast<const char*>(value_.data()));
}

bool TvelmDBField::GetAsBoolean() const {
  if (!hasValue_) return false;
  const std::string text = Text();
  if (text.empty()) return false;
  const std::optional<int64_t> number = ReadMySQLInteger(text);
  // Text that is no integer, such as "abc", counts as True.
  return !(number && *number == 0);
}

TDateTime TvelmDBField::GetAsDateTime() const { return hasValue_ ? ParseMySQLDateTime(Text()) : 0; }

double TvelmDBField::GetAsFloat() const {
  if (!hasValue_) return 0;
  return TryParseFloat(Text(), '.').value_or(0.0);
}

int32_t TvelmDBField::GetAsInteger() const {
  if (!hasValue_) return 0;
  const std::optional<int64_t> number = ReadMySQLInteger(Text());
  // Out of range reads as 0, not wrapped: "3000000000" gives 0 here but 3000000000 from
  // GetAsLongWord.
  if (!number || *number < INT32_MIN || *number > INT32_MAX) return 0;
  return int32_t(*number);
}

uint32_t TvelmDBField::GetAsLongWord() const {
  if (!hasValue_) return 0;
  return uint32_t(ReadMySQLInteger(Text()).value_or(0));
}

std::string TvelmDBField::GetAsString() const { return utf8ToAnsi(Text()); }

QString TvelmDBField::GetAsWideString() const { return QString::fromStdString(Text()); }

void TvelmDBField::SetText(const std::string& utf8, uint8_t typeWhenUnset) {
  // A type already set is kept, whichever setter is called.
  if (type_ == ftUnknown) type_ = typeWhenUnset;
  SetValue(utf8.data(), int32_t(utf8.size()));
  changed_ = true;
}

void TvelmDBField::SetAsBoolean(bool value) { SetText(value ? "1" : "0", ftBoolean); }

void TvelmDBField::SetAsDateTime(TDateTime value) { SetText(FormatMySQLDateTime(value), ftDateTime); }

void TvelmDBField::SetAsFloat(double value) { SetText(FloatToText(value, '.'), ftFloat); }

void TvelmDBField::SetAsInteger(int32_t value) {
  // Set before the tests below, which choose the text form by type.
  if (type_ == ftUnknown) type_ = ftInteger;
  if (type_ == ftBoolean)
    SetText(value != 0 ? "1" : "0", ftInteger);
  else if (type_ == ftDateTime)
    SetText(FormatMySQLDateTime(value), ftInteger);
  else
    SetText(std::to_string(value), ftInteger);
}

void TvelmDBField::SetAsLongWord(uint32_t value) {
  // Other types skip SetAsInteger because its signed argument would turn 4000000000 into
  // -294967296.
  if (type_ == ftBoolean || type_ == ftDateTime)
    SetAsInteger(int32_t(value));
  else
    SetText(std::to_string(value), ftInteger);
}

void TvelmDBField::SetAsString(const std::string& value) { SetText(ansiToUtf8(value), ftString); }

void TvelmDBField::SetAsWideString(const QString& value) { SetText(value.toStdString(), ftWideString); }
