// Query parameters: TParam holds a name, a data type, a direction and a value;
// TParams is the list a query keeps, filled from the ":name" markers of its SQL
// text by ParseSQL. Names compare without regard to ASCII case.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dataset/field_type.h"
#include "base/dataset/variant.h"

class TComponent;
class TField;

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  TParam(const std::string& name, TFieldType dataType, TParamType paramType)
      : Name(name), DataType(dataType), ParamType(paramType) {}

  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = TParamType::ptUnknown;
  // Whether a value was given (a master's value is taken only for unbound
  // parameters).
  bool Bound = false;

  const TVariant& Value() const { return value_; }
  // Takes the value; a parameter without a data type takes the one of the
  // value's kind. Marks the parameter bound.
  void SetValue(const TVariant& value);
  bool IsNull() const { return value_.IsClear(); }
  // Null value, data type kept.
  void Clear() { value_ = TVariant::Null(); }

  // Typed access. Setters set the data type of their kind and the value;
  // readers of a null value give "", 0, 0.0 or false.
  std::string AsString() const;  // Windows-1252
  void SetAsString(const std::string& value);
  std::u16string AsWideString() const;
  void SetAsWideString(const std::u16string& value);
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value);
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  double AsCurrency() const;
  void SetAsCurrency(double value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);
  void SetAsDate(TDateTime value);
  void SetAsTime(TDateTime value);
  // BLOB bytes (data type ftBlob) and memo text (ftMemo).
  std::vector<uint8_t> AsBlob() const;
  void SetAsBlob(const std::vector<uint8_t>& value);
  void SetAsMemo(const std::string& value);

  // Data type, direction, value and bound mark of source (the name stays).
  void Assign(const TParam& source);
  // The field's data type and value.
  void AssignField(const TField& field);

 private:
  TVariant value_ = TVariant::Null();
};

// The marker scan of ParseSQL on its own: returns the text with each ":name"
// marker replaced by what replace answers for the name (the same rules as
// ParseSQL; a marker whose replacement is nothing stays as written).
std::string ReplaceSQLMarkers(const std::string& sql,
                              const std::function<std::optional<std::string>(const std::string& name)>& replace);

class TParams {
 public:
  // owner names the component in error messages (may be null).
  explicit TParams(const TComponent* owner = nullptr) : owner_(owner) {}
  TParams(const TParams&) = delete;
  TParams& operator=(const TParams&) = delete;

  int Count() const { return int(items_.size()); }
  TParam& operator[](int index) const { return *items_.at(size_t(index)); }
  TParam& CreateParam(TFieldType dataType, const std::string& name, TParamType paramType);
  void Clear() { items_.clear(); }
  // The parameter of that name, or null.
  TParam* FindParam(const std::string& name) const;
  // Raises EDatabaseError "Parameter '<name>' not found" when there is none.
  TParam& ParamByName(const std::string& name) const;
  // Replaces the list by copies of source's parameters.
  void Assign(const TParams& source);
  // For each parameter of source, the one of the same name here (if any)
  // takes its type, value and bound mark.
  void AssignValues(const TParams& source);

  // Finds the ":name" markers of an SQL text and returns the text with each
  // marker replaced by "?". A name is a run of letters, digits and
  // underscores (bytes above 127 count as letters) or a double-quoted name
  // (":\"my name\""). Markers inside quoted literals ('...', "...", `...`,
  // [...]) are text; "::" and a ":" followed by no name stay as they are.
  // With create, a parameter (ptInput, no type) is added for each name not
  // yet in the list, in order of appearance; a name used twice is one
  // parameter.
  std::string ParseSQL(const std::string& sql, bool create);

 private:

  const TComponent* owner_;
  std::vector<std::unique_ptr<TParam>> items_;
};
