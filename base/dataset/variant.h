// TVariant, the small tagged value of the dataset layer: what field values,
// parameter values and the key values of Locate and Lookup travel as. It knows
// the type codes the engine's typed value exchanges with it (0 empty, 1 null,
// 2 smallint, 3 integer, 4 single, 5 double, 6 currency, 7 date, 8 wide
// string, 11 Boolean, 16 shortint, 17 byte, 18 word, 19 longword, 20 int64,
// 256 ANSI string, 8209 array of bytes) and arrays of values (8204).
//
// ANSI text is Windows-1252 bytes (std::string), wide text UTF-16
// (std::u16string); they convert into each other through foundation/codepage.
// Numbers become text with "." as decimal point; text is read as a number with
// "." or ",". Dates are TDateTime day counts and become text in the program's
// "c" date format. A conversion that cannot be made raises EVariantError
// naming both types; a null value converts to nothing (callers test IsNull).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/datetime/datetime.h"

// The type codes.
enum TVarType : uint16_t {
  varEmpty = 0,
  varNull = 1,
  varSmallint = 2,
  varInteger = 3,
  varSingle = 4,
  varDouble = 5,
  varCurrency = 6,
  varDate = 7,
  varOleStr = 8,
  varBoolean = 11,
  varVariant = 12,
  varShortInt = 16,
  varByte = 17,
  varWord = 18,
  varLongWord = 19,
  varInt64 = 20,
  varString = 256,
  varArray = 0x2000,
  varByteArray = varArray | varByte,        // 8209
  varVariantArray = varArray | varVariant,  // 8204
};

// A conversion between two variant types that cannot be made.
class EVariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TVariant {
 public:
  // An empty value (type 0).
  TVariant() = default;

  static TVariant Null();
  static TVariant FromSmallint(int16_t value);
  static TVariant FromInteger(int32_t value);
  static TVariant FromSingle(float value);
  static TVariant FromDouble(double value);
  static TVariant FromCurrency(double value);
  static TVariant FromDate(TDateTime value);
  static TVariant FromWideString(std::u16string value);
  static TVariant FromBoolean(bool value);
  static TVariant FromShortInt(int8_t value);
  static TVariant FromByte(uint8_t value);
  static TVariant FromWord(uint16_t value);
  static TVariant FromLongWord(uint32_t value);
  static TVariant FromInt64(int64_t value);
  static TVariant FromString(std::string ansi);  // Windows-1252 bytes
  static TVariant FromUtf8(std::string_view utf8);  // kept as wide text
  static TVariant FromBytes(std::vector<uint8_t> bytes);
  static TVariant FromArray(std::vector<TVariant> items);

  uint16_t VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  // Empty or null: no value at all.
  bool IsClear() const { return type_ == varEmpty || type_ == varNull; }
  bool IsArray() const { return (type_ & varArray) != 0; }
  bool IsText() const { return type_ == varString || type_ == varOleStr; }
  bool IsNumeric() const;  // the integer, float and currency codes

  // Conversions. An empty value reads as "", 0, 0.0 and false; a null value,
  // an array (except bytes to text), a text that is no number, date or
  // Boolean, or a number outside the target's range raise EVariantError.
  // Floats become integers rounded half to even; True reads as -1 in integer
  // form, and text reads as True for "true" (any case) or a non-zero number.
  std::string AsString() const;  // Windows-1252
  std::u16string AsWideString() const;
  std::string AsUtf8() const;
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  double AsDouble() const;
  double AsCurrency() const;  // rounded to four decimals
  bool AsBoolean() const;
  TDateTime AsDateTime() const;

  // The bytes of a byte array (an ANSI string gives its bytes); other types
  // raise EVariantError.
  std::vector<uint8_t> AsBytes() const;
  // The items of a value array; a value that is no array is its one item.
  std::vector<TVariant> Items() const;

  // Same type code and same content (arrays item by item; floats by value).
  bool operator==(const TVariant& other) const;

  // The name of a type code for messages ("Integer", "String", "Array of
  // Byte", ...; "Unknown (n)" for codes this layer does not know).
  static std::string TypeName(uint16_t varType);

 private:
  static TVariant IntegerValue(uint16_t code, int64_t value);
  [[noreturn]] void CannotConvert(uint16_t target) const;
  double NumberValue(uint16_t target) const;  // any numeric, date or Boolean value as a double

  uint16_t type_ = varEmpty;
  int64_t integer_ = 0;  // integer codes and Boolean
  double real_ = 0;      // single, double, currency, date
  std::string ansi_;
  std::u16string wide_;
  std::vector<uint8_t> bytes_;
  std::vector<TVariant> items_;
};
