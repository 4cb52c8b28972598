// One column value of the MySQL side of the data front: the bytes the server
// sent (UTF-8 text on the utf8mb4 connection, raw bytes for binary columns),
// kept with one extra zero byte after them, the column's name and type code,
// and a changed mark that every setter sets (Post writes only changed fields).
//
// Type codes are the dataset field-type numbers: 0 unknown, 1 string,
// 3 integer, 5 Boolean, 6 float, 11 date-time, 15 BLOB, 24 wide string.
// 8-bit text (AsString) is Windows-1252 and converted to and from the
// connection's UTF-8 here; wide text is QString and travels as UTF-8.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "base/datetime/datetime.h"

class TvelmDBField {
 public:
  TvelmDBField() = default;
  virtual ~TvelmDBField() = default;

  const std::string& FieldName() const { return name_; }
  void SetFieldName(const std::string& name) { name_ = name; }
  uint8_t FieldType() const { return type_; }
  void SetFieldType(uint8_t type) { type_ = type; }
  bool Changed() const { return changed_; }
  void SetChanged(bool value) { changed_ = value; }

  // Replaces the value by length bytes at data (null data: no value).
  void SetValue(const void* data, int32_t length);
  bool HasValue() const { return hasValue_; }
  int32_t Length() const { return hasValue_ ? int32_t(value_.size()) - 1 : 0; }
  // The value bytes (without the extra zero); empty without value.
  std::vector<uint8_t> Bytes() const;
  // The value's text up to its first zero byte (UTF-8 as the server sent it).
  std::string Text() const;

  // Readers. Boolean: no value, an empty text and a text whose integer value
  // is 0 ("0", "00") read False, any other text True. Numbers and dates: 0
  // when there is no value or the text is no number or date.
  virtual bool GetAsBoolean() const;
  virtual TDateTime GetAsDateTime() const;
  virtual double GetAsFloat() const;
  virtual int32_t GetAsInteger() const;
  // The low 32 bits of the text's integer value (0 when it is none), so an
  // unsigned column's values above 2^31 - 1 read whole.
  uint32_t GetAsLongWord() const;
  virtual std::string GetAsString() const;  // Windows-1252
  virtual QString GetAsWideString() const;

  // Setters store the text form, mark the field changed and give a field
  // without type (0) the type of their kind: Boolean "1"/"0" (5), date-time
  // (11), float with "." and 15 significant digits (6), integer (3; a Boolean
  // field stores "1"/"0", a date-time field the day count as a date), string
  // (1), wide string (24).
  void SetAsBoolean(bool value);
  void SetAsDateTime(TDateTime value);
  void SetAsFloat(double value);
  void SetAsInteger(int32_t value);
  // As SetAsInteger, but the decimal text of the unsigned value, which an
  // unsigned column takes as it stands.
  void SetAsLongWord(uint32_t value);
  void SetAsString(const std::string& value);  // Windows-1252
  void SetAsWideString(const QString& value);

 private:
  void SetText(const std::string& utf8, uint8_t typeWhenUnset);

  std::vector<uint8_t> value_;  // the bytes and one extra zero; empty without value
  bool hasValue_ = false;
  std::string name_;
  uint8_t type_ = 0;
  bool changed_ = false;
};

// The integer value of a text as the data front reads numbers (decimal,
// blanks around it allowed); nothing when it is no integer.
std::optional<int64_t> ReadMySQLInteger(std::string_view text);
