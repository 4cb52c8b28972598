// Query parameters; see params.h.
#include "base/dataset/params.h"

#include "base/dataset/component.h"
#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"
#include "base/dataset/name_compare.h"

namespace {

// Holds typed parameter values and turns ":name" markers into "?" placeholders. ParseSQL gives
// ReplaceSQLMarkers a callback that adds an untyped ptInput parameter for each new name; values
// come later through the setters, AssignField or AssignValues. The typed setters set DataType
// before they call SetValue, which infers a type through this table only while DataType is
// ftUnknown. The typed readers test IsNull first, so value_ is not converted when it is null.
TFieldType TypeOfVariant(uint16_t varType) {
  switch (varType) {
    case varSmallint: case varShortInt: case varByte: return ftSmallint;
    case varInteger: return ftInteger;
    case varWord: return ftWord;
    // Unsigned 32-bit values from 2147483648 up would not fit a signed 32-bit type, hence the
    // wider one.
    case varLongWord: case varInt64: return ftLargeint;
    case varSingle: case varDouble: return ftFloat;
    case varCurrency: return ftCurrency;
    case varDate: return ftDateTime;
    case varOleStr: return ftWideString;
    case varBoolean: return ftBoolean;
    case varString: return ftString;
    case varByteArray: return ftBlob;
    default: return ftUnknown;
  }
}

bool IsNameByte(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the last test below;
  // UTF-8 letters would then end a name early.
  const unsigned char b = static_cast<unsigned char>(c);
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' || b >= 0x80;
}

}  // namespace

void TParam::SetValue(const TVariant& value) {
  // A type once set stays, whatever the kind of later values: an ftString parameter given an
  // integer remains ftString. A kind missing from the table leaves ftUnknown, so the next value
  // may still decide.
  if (DataType == ftUnknown) DataType = TypeOfVariant(value.VarType());
  value_ = value;
  // Set for a null value too; a null given on purpose counts as bound.
  Bound = true;
}

std::string TParam::AsString() const { return IsNull() ? std::string() : value_.AsString(); }
void TParam::SetAsString(const std::string& value) {
  DataType = ftString;
  SetValue(TVariant::FromString(value));
}
std::u16string TParam::AsWideString() const { return IsNull() ? std::u16string() : value_.AsWideString(); }
void TParam::SetAsWideString(const std::u16string& value) {
  DataType = ftWideString;
  SetValue(TVariant::FromWideString(value));
}
int32_t TParam::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
void TParam::SetAsInteger(int32_t value) {
  DataType = ftInteger;
  SetValue(TVariant::FromInteger(value));
}
int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
void TParam::SetAsLargeInt(int64_t value) {
  DataType = ftLargeint;
  SetValue(TVariant::FromInt64(value));
}
double TParam::AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }
void TParam::SetAsFloat(double value) {
  DataType = ftFloat;
  SetValue(TVariant::FromDouble(value));
}
double TParam::AsCurrency() const { return IsNull() ? 0.0 : value_.AsCurrency(); }
void TParam::SetAsCurrency(double value) {
  DataType = ftCurrency;
  SetValue(TVariant::FromCurrency(value));
}
bool TParam::AsBoolean() const { return !IsNull() && value_.AsBoolean(); }
void TParam::SetAsBoolean(bool value) {
  DataType = ftBoolean;
  SetValue(TVariant::FromBoolean(value));
}
TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : value_.AsDateTime(); }
void TParam::SetAsDateTime(TDateTime value) {
  DataType = ftDateTime;
  SetValue(TVariant::FromDate(value));
}
void TParam::SetAsDate(TDateTime value) {
  // Date, time and date-time values all go through FromDate, so DataType alone tells them apart
  // and has to be set before SetValue.
  DataType = ftDate;
  SetValue(TVariant::FromDate(value));
}
void TParam::SetAsTime(TDateTime value) {
  DataType = ftTime;
  SetValue(TVariant::FromDate(value));
}
std::vector<uint8_t> TParam::AsBlob() const { return IsNull() ? std::vector<uint8_t>() : value_.AsBytes(); }
void TParam::SetAsBlob(const std::vector<uint8_t>& value) {
  DataType = ftBlob;
  SetValue(TVariant::FromBytes(value));
}
void TParam::SetAsMemo(const std::string& value) {
  DataType = ftMemo;
  SetValue(TVariant::FromString(value));
}

void TParam::Assign(const TParam& source) {
  DataType = source.DataType;
  ParamType = source.ParamType;
  // Copied directly rather than through SetValue, which would mark the parameter bound even when
  // source is not.
  value_ = source.value_;
  Bound = source.Bound;
}

void TParam::AssignField(const TField& field) {
  DataType = field.DataType();
  value_ = field.AsVariant();
  // Bound whatever the field holds, null included. The direction is left as it was.
  Bound = true;
}

TParam& TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
  // Each parameter has its own allocation, so references returned earlier stay valid when the
  // vector grows. Names are not checked for duplicates; FindParam returns the first match.
  items_.push_back(std::make_unique<TParam>(name, dataType, paramType));
  return *items_.back();
}

TParam* TParams::FindParam(const std::string& name) const {
  for (const auto& param : items_)
    if (SameName(param->Name, name)) return param.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const {
  TParam* param = FindParam(name);
  if (!param) DatabaseError("Parameter '" + name + "' not found", owner_);
  return *param;
}

void TParams::Assign(const TParams& source) {
  // Clearing the list would destroy the source itself.
  if (&source == this) return;
  items_.clear();
  for (const auto& param : source.items_) {
    TParam& copy = CreateParam(param->DataType, param->Name, param->ParamType);
    copy.Assign(*param);
  }
}

void TParams::AssignValues(const TParams& source) {
  // The pointer test skips a parameter that would be copied onto itself, as when source is this
  // list. When source repeats a name, the last one wins.
  for (const auto& param : source.items_)
    if (TParam* mine = FindParam(param->Name); mine && mine != param.get()) mine->Assign(*param);
}

std::string ReplaceSQLMarkers(const std::string& sql,
                              const std::function<std::optional<std::string>(const std::string& name)>& replace) {
  std::string result;
  result.reserve(sql.size());
  size_t i = 0;
  // Appends the replacement, or the marker's own text from i up to end, and moves i behind it. The
  // replacement is not scanned again, so a ":" in it starts no marker.
  auto marker = [&](const std::string& name, size_t end) {
    const std::optional<std::string> text = replace(name);
    result += text ? *text : sql.substr(i, end - i);
    i = end;
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      size_t end = sql.find(close, i + 1);
      // An unclosed literal runs to the end of the text. A doubled quote needs no case of its own:
      // 'it''s :no' is read as two adjacent literals.
      end = end == std::string::npos ? sql.size() : end + 1;
      result.append(sql, i, end - i);
      i = end;
      continue;
    }
    if (c != ':') {
      result += c;
      ++i;
      continue;
    }
    // Both colons are consumed together; otherwise the second one in "c::d" would start a marker
    // named d.
    if (i + 1 < sql.size() && sql[i + 1] == ':') {
      result += "::";
      i += 2;
      continue;
    }
    if (i + 1 < sql.size() && sql[i + 1] == '"') {
      const size_t end = sql.find('"', i + 2);
      // An empty or unclosed quoted name falls through: the ":" is copied below and the quote then
      // opens an ordinary literal.
      if (end != std::string::npos && end > i + 2) {
        marker(sql.substr(i + 2, end - i - 2), end + 1);
        continue;
      }
    }
    size_t end = i + 1;
    while (end < sql.size() && IsNameByte(sql[end])) ++end;
    // No name byte follows, as in "a : b". Digits are name bytes, so an unquoted 12:30 does yield
    // a marker named 30.
    if (end == i + 1) {
      result += ':';
      ++i;
      continue;
    }
    marker(sql.substr(i + 1, end - i - 1), end);
  }
  return result;
}

std::string TParams::ParseSQL(const std::string& sql, bool create) {
  return ReplaceSQLMarkers(sql, [&](const std::string& name) -> std::optional<std::string> {
    if (create && !FindParam(name)) CreateParam(ftUnknown, name, TParamType::ptInput);
    // Each occurrence gets its own "?", so ":id OR parent=:ID" gives two placeholders for one
    // parameter, and placeholder positions need not match list indexes.
    return std::string("?");
  });
}
