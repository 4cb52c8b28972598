// Field objects; see fields.h.
#include "base/dataset/fields.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/codepage/codepage.h"
#include "base/datetime/datetime_format.h"
#include "base/dataset/database_error.h"
#include "base/dataset/dataset.h"
#include "base/dataset/name_compare.h"
#include "base/dataset/number_text.h"

namespace {

std::u16string Utf8ToWide(const std::string& utf8) { return utf8ToUtf16(utf8); }

char DecimalSeparator() { return DefaultFormatSettings().decimalSeparator; }

// Drops spaces and tabs at both ends and leaves line breaks in place. A blank text comes back
// empty, which the setters take as a request to clear the field.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int64_t ParseIntegerText(const std::string& text) {
  if (auto value = TryParseInteger(text)) return *value;
  throw EConvertError("'" + text + "' is not a valid integer value");
}

// The configured decimal separator has the first say; the parse that takes any separator runs only
// on a text the first one refused. Raises EConvertError when both refuse.
double ParseFloatText(const std::string& text) {
  if (auto value = TryParseFloat(text, DecimalSeparator())) return *value;
  if (auto value = TryParseFloatAnySeparator(text)) return *value;
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

template <typename T>
T Load(const std::vector<uint8_t>& bytes) {
  // Starts from zero and copies no more bytes than the vector holds, so a short or empty vector
  // gives a value whose remaining bytes are zero.
  T value{};
  std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
  return value;
}

template <typename T>
T LoadValue(const uint8_t* bytes) {
  // Copied rather than read through a cast pointer, since a value within a record need not lie on
  // its type's alignment. The caller makes sure that sizeof(T) bytes can be read there.
  T value{};
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// The slot kind that reads a whole number of kind stored as the client form of
// a field of type holds it (int16 smallint, uint16 word, int64 large integer,
// int32 the rest): the client's width and sign where it is no wider than the
// stored number (the low bytes), the stored kind where the client form holds
// every value of it; None for a signed number widened to an unsigned form.
TFieldSlot::Kind ClientIntegerSlot(TFieldSlot::Kind stored, TFieldType type) {
  using Kind = TFieldSlot::Kind;
  auto width = [](Kind kind) {
    switch (kind) {
      case Kind::Int8:
      case Kind::UInt8: return 1;
      case Kind::Int16:
      case Kind::UInt16: return 2;
      case Kind::Int32:
      case Kind::UInt32: return 4;
      default: return 8;
    }
  };
  auto isSigned = [](Kind kind) { return kind == Kind::Int8 || kind == Kind::Int16 || kind == Kind::Int32 || kind == Kind::Int64; };
  // Int32 stands for the types not named below, such as ftInteger and ftAutoInc.
  Kind client = Kind::Int32;
  if (type == ftSmallint) client = Kind::Int16;
  if (type == ftWord) client = Kind::UInt16;
  if (type == ftLargeint) client = Kind::Int64;
  // Equal widths also take the client's sign: a stored UInt16 of 40000 in a smallint field is read
  // as Int16 and gives -25536. A stored Int32 in the same field gives its first two bytes, the low
  // ones on a little-endian machine.
  if (width(client) <= width(stored)) return client;
  // A stored Int8 of -1 in a word field would have to read as 65535, which neither kind gives when
  // read in place. None sends the readers to the dataset instead.
  if (isSigned(stored) && !isSigned(client)) return Kind::None;
  // A stored UInt8 in an integer field stays UInt8, so 200 reads as 200 and not as -56.
  return stored;
}

bool IsIntegerSlot(TFieldSlot::Kind kind) {
  // Relies on the integer kinds standing together in the enum from Int8 to Int64. A kind of
  // another sort put between them would be read as a number.
  return kind >= TFieldSlot::Kind::Int8 && kind <= TFieldSlot::Kind::Int64;
}

// The whole number of an integer slot's kind at bytes.
int64_t LoadSlotInteger(const uint8_t* bytes, TFieldSlot::Kind kind) {
  switch (kind) {
    case TFieldSlot::Kind::Int8: return LoadValue<int8_t>(bytes);
    case TFieldSlot::Kind::UInt8: return LoadValue<uint8_t>(bytes);
    case TFieldSlot::Kind::Int16: return LoadValue<int16_t>(bytes);
    case TFieldSlot::Kind::UInt16: return LoadValue<uint16_t>(bytes);
    case TFieldSlot::Kind::Int32: return LoadValue<int32_t>(bytes);
    case TFieldSlot::Kind::UInt32: return LoadValue<uint32_t>(bytes);
    // Reads eight bytes for whatever kind is not named above, so callers check IsIntegerSlot
    // first.
    default: return LoadValue<int64_t>(bytes);
  }
}

// The whole number of an integer slot in record, narrowed to the field's kind
// when the slot was taken.
[[gnu::always_inline]] inline int64_t SlotIntegerOf(const uint8_t* record, const TFieldSlot& slot) {
  const uint8_t* bytes = record + slot.offset;
  // The Int32 case is tested ahead of the switch, which saves the common integer field the longer
  // way.
  return slot.kind == TFieldSlot::Kind::Int32 ? LoadValue<int32_t>(bytes) : LoadSlotInteger(bytes, slot.kind);
}

// The text at chars up to its first zero byte, of at most limit bytes and at
// most size characters (the client form of a text field holds no more).
[[gnu::always_inline]] inline std::string TextOf(const char* chars, size_t limit, int size) {
  // A negative size counts as 0. With a limit of 20 and a size of 10, at most 10 bytes are looked
  // at and copied.
  limit = std::min(limit, size_t(std::max(size, 0)));
  // A text that fills its whole width has no zero byte; the limit is then its length.
  const void* zero = std::memchr(chars, 0, limit);
  return std::string(chars, zero ? size_t(static_cast<const char*>(zero) - chars) : limit);
}

// "00" to "99", for writing two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of magnitude so that they end at end; returns
// where they begin. (Reading a table of integers turns every value into
// text, so this runs two digits a step from the end, without first counting
// the digits as std::to_chars does; 32-bit steps where the value allows.)
template <typename Unsigned>
char* WriteDigitsBefore(char* end, Unsigned magnitude) {
  // 12345 writes "45", then "23", and leaves 1 for the single digit below. The caller's buffer
  // must have room before end for the whole number, as nothing here checks it.
  while (magnitude >= 100) {
    const auto pair = static_cast<unsigned>(magnitude % 100);
    magnitude /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  // One or two digits are left here. Zero skips the loop and takes the single-digit branch, so it
  // gives "0" and not an empty text.
  if (magnitude >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * magnitude, 2);
  } else {
    *--end = char('0' + magnitude);
  }
  return end;
}

// The decimal text of a whole number of at most 11 characters (its
// magnitude fits 32 bits). The string is made of the kShortText characters
// from the first one on (a copy of a known size, done inline without a call
// of memcpy, and no block of its own for a text that short) and then cut to
// the text's length; the one string returned is made in place.
std::string ShortDecimalTextOf(int64_t value, uint32_t magnitude) {
  constexpr size_t kShortText = 15;
  // The digits end at text + 16 and the zeros behind them are there to be copied. A one-digit
  // number begins at text + 15, and 15 characters from there still end within the 31 of the
  // buffer.
  char text[16 + kShortText] = {};
  char* const end = text + 16;
  char* begin = WriteDigitsBefore(end, magnitude);
  if (value < 0) *--begin = '-';
  std::string result(begin, kShortText);
  // Cuts the copied zeros off again: -42 keeps 3 of its 15 characters. The bound keeps the
  // position inside the string.
  result.erase(std::min(size_t(end - begin), kShortText));
  return result;
}

// The decimal text of a whole number, as std::to_string gives it.
std::string DecimalTextOf(int64_t value) {
  // Negated as an unsigned number, because the lowest int64 has no positive counterpart in its own
  // type. Its magnitude comes out as 9223372036854775808.
  const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  if (magnitude <= std::numeric_limits<uint32_t>::max()) return ShortDecimalTextOf(value, uint32_t(magnitude));
  // The longest text is a sign and 19 digits, 20 characters in all.
  char text[24];
  char* const end = text + sizeof text;
  char* begin = WriteDigitsBefore(end, magnitude);
  if (value < 0) *--begin = '-';
  return std::string(begin, end);
}

}  // namespace

// --- TField -----------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::TField(TComponent* owner, TFieldType dataType, int size)
    : TComponent(owner), dataType_(dataType), size_(size) {}

TField::~TField() {
  // Takes the field out of the dataset's list, which would otherwise keep a pointer to a destroyed
  // object. Remove itself deletes nothing, so there is no second destruction.
  if (dataSet_) dataSet_->Fields().Remove(this);
}

void TField::SetFieldName(const std::string& name) {
  fieldName_ = name;
  // The list remembers the results of lookups, misses included. Without this call a name that was
  // asked for in vain before would stay unfound after the field has taken it.
  if (dataSet_) dataSet_->Fields().ForgetNames();
}

void TField::SetDataSet(TDataSet* dataSet) {
  // Setting the same dataset again does nothing, and so does not ask whether the dataset is
  // inactive.
  if (dataSet == dataSet_) return;
  if (dataSet_) {
    dataSet_->CheckInactive("remove a field");
    dataSet_->Fields().Remove(this);
  }
  if (dataSet) {
    // The check stands before the change of the list, so a dataset that refuses does not get the
    // field.
    dataSet->CheckInactive("add a field");
    dataSet->Fields().Add(this);
  }
  dataSet_ = dataSet;
  // The slot described a place in the former dataset's records. Zero means that none is taken, and
  // the next read asks the new dataset for one.
  slotStamp_ = 0;
}

void TField::Bind(int fieldNo, int offset) {
  fieldNo_ = fieldNo;
  offset_ = offset;
  // A slot taken before may point at the former offset, so it has to be described again.
  slotStamp_ = 0;
}

bool TField::GetData(void* buffer) const {
  // While OnValidate runs, the field shows the proposed value and not the stored one. A null
  // validating_ stands for a proposed null. The buffer must hold DataSize bytes; a null buffer
  // only asks whether there is a value.
  if (hasValidating_) {
    if (validating_ && buffer) std::memcpy(buffer, validating_, size_t(DataSize()));
    return validating_ != nullptr;
  }
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  return dataSet_->GetFieldData(this, buffer);
}

// The typed setters of the fields other than BLOBs end here, with the value already in the client
// form that GetData gives back. BLOB fields write through a stream instead.
void TField::SetData(const void* buffer) {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  dataSet_->SetFieldData(this, buffer);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // Lets the handler read the proposed value through the field's normal accessors. The pointer
  // refers to the caller's buffer and is held for the length of this call only.
  struct Showing {
    TField& field;
    Showing(TField& f, const void* value) : field(f) {
      field.validating_ = value;
      field.hasValidating_ = true;
      field.slotStamp_ = 0;  // the readers ask GetData, which shows the value
    }
    // Runs also when OnValidate raises, so a refused value does not stay visible in the field.
    ~Showing() {
      field.validating_ = nullptr;
      field.hasValidating_ = false;
    }
  } showing(*this, buffer);
  OnValidate(*this);
}

// Inline in this file's readers (IsNull, the integer and text reads).
[[gnu::always_inline]] inline TFieldValueView TField::ViewValue() const {
  // With an empty view the readers go on to GetData, which shows the value being validated or
  // reports the absent dataset.
  if (hasValidating_ || !dataSet_) return {};
  return dataSet_->ViewFieldValue(this);
}

const uint8_t* TField::TakeSlot() const {
  // No slot is taken during validation and the stamp stays 0, so the reads keep coming this way
  // and end at GetData. The first read after validation takes a slot again.
  if (hasValidating_ || !dataSet_) return nullptr;
  TFieldSlot slot;
  // Replaces whatever a call that failed may have left in the slot.
  if (!dataSet_->DescribeFieldSlot(this, slot)) slot = TFieldSlot{};
  // Narrows once, when the slot is taken, so the reads need no look at the field's type. The
  // result can be None, which the next line treats like a slot that was never given.
  if (IsIntegerSlot(slot.kind)) slot.kind = ClientIntegerSlot(slot.kind, dataType_);
  slot_ = slot;
  const bool none = slot_.kind == TFieldSlot::Kind::None;
  // The marked stamp differs from the plain one, so TakenSlotRecord does not match it and
  // SlotRecord knows not to ask again until the dataset's stamp changes. The mark must therefore
  // be a bit that no plain stamp carries.
  slotStamp_ = none ? dataSet_->FieldSlotStamp() | kNoSlotTaken : dataSet_->FieldSlotStamp();
  return none ? nullptr : dataSet_->BrowseRecord();
}

// Inline in this file's readers, as ViewValue. A field without a slot finds
// its marked stamp, so it takes none again.
[[gnu::always_inline]] inline const uint8_t* TField::SlotRecord() const {
  const TDataSet* dataSet = dataSet_;
  if (dataSet == nullptr) return nullptr;
  const uint64_t stamp = dataSet->FieldSlotStamp();
  if (slotStamp_ != stamp) return slotStamp_ == (stamp | kNoSlotTaken) ? nullptr : TakeSlot();
  // The record is asked for at each read, because the slot holds a place within a record and not a
  // pointer to one. A null record sends the reader to its general way.
  return dataSet->BrowseRecord();
}

// Inline in this file's readers: the stamp matches only when a slot was taken
// under it, so one comparison lets the read in place go ahead. The readers
// leave everything else to a general part out of line (SlotRecord first), so
// that the read in place needs no saved registers of its own.
[[gnu::always_inline]] inline const uint8_t* TField::TakenSlotRecord() const {
  const TDataSet* dataSet = dataSet_;
  if (dataSet == nullptr || slotStamp_ != dataSet->FieldSlotStamp()) return nullptr;
  return dataSet->BrowseRecord();
}

bool TField::IsNull() const {
  if (const uint8_t* record = TakenSlotRecord()) return NullAt(record);
  return IsNullGeneral();
}

// Goes from the cheapest source to the dearest: the slot, then the dataset's view, then GetData
// without a buffer. A view of kind None means that the dataset offered none, not that the field is
// null.
bool TField::IsNullGeneral() const {
  if (const uint8_t* record = SlotRecord()) return NullAt(record);
  const TFieldValueView view = ViewValue();
  if (view.kind != TFieldValueView::Kind::None) return view.kind == TFieldValueView::Kind::Null;
  return !GetData(nullptr);
}

// Sizes the vector to DataSize and fills it with zeros even when the field is null. Callers have
// to go by the result and not by whether the vector is empty.
bool TField::ReadBytes(std::vector<uint8_t>& bytes) const {
  bytes.assign(size_t(std::max(DataSize(), 0)), 0);
  return GetData(bytes.data());
}

void TField::AccessError(const char* typeName) const {
  DatabaseError("Cannot access field '" + DisplayName() + "' as type " + typeName);
}

void TField::RangeError(const std::string& value, const std::string& low, const std::string& high) const {
  DatabaseError(value + " is not a valid value for field '" + DisplayName() + "'. The allowed range is " + low +
                " to " + high);
}

// The base accessors refuse by raising, and a field class overrides those it can convert.
// AsWideString goes through AsString and AsLargeInt through AsInteger, so a class that overrides
// the narrower one gets the other with it.
std::string TField::AsString() const { AccessError("String"); }
void TField::SetAsString(const std::string&) { AccessError("String"); }
std::u16string TField::AsWideString() const { return ansiToUtf16(AsString()); }
void TField::SetAsWideString(const std::u16string& value) { SetAsString(utf16ToAnsi(value)); }
int32_t TField::AsInteger() const { AccessError("Integer"); }
void TField::SetAsInteger(int32_t) { AccessError("Integer"); }
int64_t TField::AsLargeInt() const { return AsInteger(); }
void TField::SetAsLargeInt(int64_t value) {
  // A value that does not fit 32 bits is refused instead of cut, since SetAsInteger would not see
  // the lost part.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    AccessError("LargeInt");
  SetAsInteger(int32_t(value));
}
double TField::AsFloat() const { AccessError("Float"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
double TField::AsCurrency() const { AccessError("Currency"); }
void TField::SetAsCurrency(double) { AccessError("Currency"); }
bool TField::AsBoolean() const { AccessError("Boolean"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::AsDateTime() const { AccessError("DateTime"); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
TSQLTimeStamp TField::AsSQLTimeStamp() const { AccessError("SQLTimeStamp"); }
void TField::SetAsSQLTimeStamp(const TSQLTimeStamp&) { AccessError("SQLTimeStamp"); }
std::vector<uint8_t> TField::AsBytes() const { AccessError("Bytes"); }
void TField::SetAsBytes(const std::vector<uint8_t>&) { AccessError("Bytes"); }
TVariant TField::AsVariant() const { AccessError("Variant"); }
void TField::SetAsVariant(const TVariant&) { AccessError("Variant"); }

std::u16string TField::DisplayText() const {
  // Asked here so that the classes' GetDisplayText need not handle null. Without it a null date
  // field would show the date of 0.
  if (IsNull()) return {};
  return GetDisplayText();
}

std::u16string TField::GetDisplayText() const { return ansiToUtf16(AsString()); }

// --- TStringField -----------------------------------------------------------

TStringField::TStringField(TComponent* owner, TFieldType type) : TField(owner, type, 20) {}

std::string TStringField::AsString() const {
  // The slot's kind is checked because a field can have a slot of another kind, whose bytes are no
  // text. The null test comes before the read, as the bytes of a null value mean nothing.
  if (const uint8_t* record = TakenSlotRecord(); record && Slot().kind == TFieldSlot::Kind::Text) {
    if (NullAt(record)) return {};
    return TextOf(reinterpret_cast<const char*>(record + Slot().offset), size_t(Slot().limit), size_);
  }
  return AsStringGeneral();
}

// Repeats the slot read because SlotRecord may just have taken a slot for the first time or after
// a change. Next come the view and the copy through GetData. Null gives an empty text on each of
// these ways.
std::string TStringField::AsStringGeneral() const {
  if (const uint8_t* record = SlotRecord(); record && Slot().kind == TFieldSlot::Kind::Text) {
    if (NullAt(record)) return {};
    return TextOf(reinterpret_cast<const char*>(record + Slot().offset), size_t(Slot().limit), size_);
  }
  const TFieldValueView view = ViewValue();
  if (view.kind == TFieldValueView::Kind::Null) return {};
  if (view.kind == TFieldValueView::Kind::Text) return TextOf(view.chars, view.limit, size_);
  // Read straight into the text (one block, none for short texts).
  std::string text(size_t(std::max(DataSize(), 0)), '\0');
  if (!GetData(text.data())) return {};
  // Cuts at the first zero byte. When there is none, find gives npos and the smaller number keeps
  // the whole text.
  text.resize(std::min(text.find('\0'), text.size()));
  return text;
}

void TStringField::SetAsString(const std::string& value) {
  std::vector<uint8_t> bytes(size_t(DataSize()), 0);
  // Cuts a longer value without raising: with a size of 3, "abcde" is stored as "abc". The rest of
  // the buffer is already zero. An empty value is handed over as a zero-filled buffer and not as a
  // null.
  std::memcpy(bytes.data(), value.data(), std::min(value.size(), size_t(size_)));
  SetData(bytes.data());
}

std::u16string TStringField::AsWideString() const { return ansiToUtf16(AsString()); }
void TStringField::SetAsWideString(const std::u16string& value) { SetAsString(utf16ToAnsi(value)); }
int32_t TStringField::AsInteger() const {
  const int64_t value = AsLargeInt();
  // Text such as "3000000000" parses as a large integer but does not fit 32 bits, so it raises
  // here. Text that is no number has already raised in AsLargeInt.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + AsString() + "' is not a valid integer value");
  return int32_t(value);
}
void TStringField::SetAsInteger(int32_t value) { SetAsString(std::to_string(value)); }
int64_t TStringField::AsLargeInt() const {
  const std::string text = AsString();
  // Null and empty text both read as 0; a text of blanks goes to the parser.
  return text.empty() ? 0 : ParseIntegerText(text);
}
void TStringField::SetAsLargeInt(int64_t value) { SetAsString(std::to_string(value)); }
double TStringField::AsFloat() const {
  const std::string text = AsString();
  return text.empty() ? 0 : ParseFloatText(text);
}
void TStringField::SetAsFloat(double value) { SetAsString(FloatToText(value, DecimalSeparator())); }
bool TStringField::AsBoolean() const {
  const std::string text = AsString();
  // Looks at the first character only: "Yes" and "true" are true, "1" is false. The empty test
  // must stand first, since strchr also finds the closing zero of its string and would call an
  // empty text true.
  return !text.empty() && std::strchr("TtYy", text[0]) != nullptr;
}
void TStringField::SetAsBoolean(bool value) { SetAsString(value ? "T" : "F"); }
TDateTime TStringField::AsDateTime() const {
  const std::string text = AsString();
  // The stored text is in the ANSI code page while the date parser is given UTF-8; the setter
  // below converts the other way.
  return text.empty() ? 0 : StrToDateTime(ansiToUtf8(text));
}
void TStringField::SetAsDateTime(TDateTime value) { SetAsString(utf8ToAnsi(FormatDateTime("c", value))); }
TVariant TStringField::AsVariant() const {
  return IsNull() ? TVariant::Null() : TVariant::FromString(AsString());
}
void TStringField::SetAsVariant(const TVariant& value) {
  // Stores a null; without this line the variant's text would be stored as a value.
  if (value.IsClear()) return Clear();
  SetAsString(value.AsString());
}

// --- TWideStringField -------------------------------------------------------

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner, ftWideString) {}

std::u16string TWideStringField::AsWideString() const {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(bytes)) return {};
  std::u16string text;
  // Two bytes make one unit, low byte first: 0x41 0x00 is "A". A last odd byte is left out, and
  // the text ends at the first zero unit.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

void TWideStringField::SetAsWideString(const std::u16string& value) {
  std::vector<uint8_t> bytes(size_t(DataSize()), 0);
  // size_ counts UTF-16 units here, not bytes, so the buffer takes 2 * count bytes of text. A
  // longer value is cut.
  const size_t count = std::min(value.size(), size_t(size_));
  for (size_t i = 0; i < count; ++i) {
    bytes[2 * i] = uint8_t(value[i]);
    bytes[2 * i + 1] = uint8_t(value[i] >> 8);
  }
  SetData(bytes.data());
}

// The wide form is the stored one, so the narrow accessors convert through it, the reverse of
// TStringField. Both directions have to be overridden together: the inherited AsWideString calls
// AsString, and the two would call each other without end.
std::string TWideStringField::AsString() const { return utf16ToAnsi(AsWideString()); }
void TWideStringField::SetAsString(const std::string& value) { SetAsWideString(ansiToUtf16(value)); }
TVariant TWideStringField::AsVariant() const {
  return IsNull() ? TVariant::Null() : TVariant::FromWideString(AsWideString());
}
void TWideStringField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  SetAsWideString(value.AsWideString());
}

// --- TIntegerField ----------------------------------------------------------

TIntegerField::TIntegerField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

// The width of the client form in bytes. It has to agree with the widths that ReadValueGeneral
// loads and SetAsLargeInt stores, and may not exceed their 8-byte buffers.
int TIntegerField::DataSize() const {
  switch (dataType_) {
    case ftSmallint:
    case ftWord: return 2;
    case ftLargeint: return 8;
    default: return 4;
  }
}

// Inline in its two callers (the integer reads).
[[gnu::always_inline]] inline bool TIntegerField::ReadValue(int64_t& value) const {
  // The number in the slot needs no narrowing here, because TakeSlot has already chosen a kind
  // that fits the field's type.
  if (const uint8_t* record = TakenSlotRecord(); record && IsIntegerSlot(Slot().kind)) {
    if (NullAt(record)) return false;
    value = SlotIntegerOf(record, Slot());
    return true;
  }
  return ReadValueGeneral(value);
}

// Sets value only when it returns true, so a null leaves the caller's number as it was. Tries the
// slot, then the view, then a copy through GetData, and gives the same client form each time.
bool TIntegerField::ReadValueGeneral(int64_t& value) const {
  if (const uint8_t* record = SlotRecord(); record && IsIntegerSlot(Slot().kind)) {
    if (NullAt(record)) return false;
    value = SlotIntegerOf(record, Slot());
    return true;
  }
  const TFieldValueView view = ViewValue();
  if (view.kind == TFieldValueView::Kind::Null) return false;
  if (view.kind == TFieldValueView::Kind::Integer) {
    // Narrowed as the client form of the field's kind holds it.
    switch (dataType_) {
      case ftSmallint: value = int16_t(view.integer); break;
      // 70000 in a word field reads as 4464, which is 70000 - 65536.
      case ftWord: value = uint16_t(view.integer); break;
      case ftLargeint: value = view.integer; break;
      default: value = int32_t(view.integer); break;
    }
    return true;
  }
  // DataSize is at most 8: the value is read on the stack.
  uint8_t bytes[8] = {};
  if (!GetData(bytes)) return false;
  switch (dataType_) {
    case ftSmallint: value = LoadValue<int16_t>(bytes); break;
    case ftWord: value = LoadValue<uint16_t>(bytes); break;
    case ftLargeint: value = LoadValue<int64_t>(bytes); break;
    default: value = LoadValue<int32_t>(bytes); break;
  }
  return true;
}

int64_t TIntegerField::AsLargeInt() const {
  int64_t value = 0;
  // Null reads as 0; callers that must tell the two apart ask IsNull or AsVariant.
  return ReadValue(value) ? value : 0;
}

// 4294967297 gives 1. String and float fields differ here: they raise when the value does not fit.
int32_t TIntegerField::AsInteger() const {
  // A large integer gives its low 32 bits (readers of bit masks rely on it).
  return int32_t(uint32_t(uint64_t(AsLargeInt())));
}

void TIntegerField::SetAsLargeInt(int64_t value) {
  int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
  if (dataType_ == ftSmallint) low = -32768, high = 32767;
  if (dataType_ == ftWord) low = 0, high = 65535;
  if (dataType_ == ftLargeint) low = std::numeric_limits<int64_t>::min(), high = std::numeric_limits<int64_t>::max();
  // Checked against the field's type before the number is narrowed, so the casts below lose
  // nothing. 70000 in a word field raises with the range 0 to 65535.
  if (value < low || value > high) RangeError(std::to_string(value), std::to_string(low), std::to_string(high));
  uint8_t bytes[8] = {};
  if (dataType_ == ftSmallint || dataType_ == ftWord) {
    // One unsigned form serves both types: -1 becomes 0xFFFF, the same two bytes as a signed -1.
    const uint16_t v = uint16_t(value);
    std::memcpy(bytes, &v, 2);
  } else if (dataType_ == ftLargeint) {
    std::memcpy(bytes, &value, 8);
  } else {
    const int32_t v = int32_t(value);
    std::memcpy(bytes, &v, 4);
  }
  SetData(bytes);
}

void TIntegerField::SetAsFloat(double value) {
  // Rounds by the current rounding mode, by default to the even neighbour on a tie: 2.5 gives 2
  // and 3.5 gives 4.
  const double rounded = std::nearbyint(value);
  // The upper bound is exclusive, since 2 to the power of 63 is a double but no int64. The test is
  // written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
    RangeError(FloatToText(value), "", "");
  SetAsLargeInt(int64_t(rounded));
}

std::string TIntegerField::AsString() const {
  int64_t value = 0;
  // A null gives an empty text and a stored zero gives "0".
  return ReadValue(value) ? DecimalTextOf(value) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
  const std::string text = Trim(value);
  // A blank text makes the field null instead of going to the parser, which would raise.
  if (text.empty()) return Clear();
  SetAsLargeInt(ParseIntegerText(text));
}

std::u16string TIntegerField::GetDisplayText() const { return ansiToUtf16(AsString()); }

TVariant TIntegerField::AsVariant() const {
  if (IsNull()) return TVariant::Null();
  // The variant takes the type that matches the field's, so the receiver sees the same width and
  // sign. The casts lose nothing, as the value read already has the client form.
  switch (dataType_) {
    case ftSmallint: return TVariant::FromSmallint(int16_t(AsLargeInt()));
    case ftWord: return TVariant::FromWord(uint16_t(AsLargeInt()));
    case ftLargeint: return TVariant::FromInt64(AsLargeInt());
    default: return TVariant::FromInteger(int32_t(AsLargeInt()));
  }
}

void TIntegerField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  // Goes through the setter with the range check, so a variant too large for the field's type
  // raises.
  SetAsLargeInt(value.AsInt64());
}

// --- TFloatField ------------------------------------------------------------

TFloatField::TFloatField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

double TFloatField::AsFloat() const {
  std::vector<uint8_t> bytes;
  // Null reads as 0.0, which is why AsString and AsVariant ask IsNull first.
  return ReadBytes(bytes) ? Load<double>(bytes) : 0.0;
}

void TFloatField::SetAsFloat(double value) { SetData(&value); }

int32_t TFloatField::AsInteger() const {
  const double value = std::nearbyint(AsFloat());
  // Both bounds are inclusive because doubles hold the 32-bit limits exactly. Rounding comes
  // first, so 2147483647.4 still fits. NaN fails the negated test and raises.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) AccessError("Integer");
  return int32_t(value);
}

int64_t TFloatField::AsLargeInt() const {
  const double value = std::nearbyint(AsFloat());
  // The upper bound is exclusive here, as the largest int64 has no exact double and would round up
  // to a value that no longer fits.
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) AccessError("LargeInt");
  return int64_t(value);
}

std::string TFloatField::AsString() const {
  return IsNull() ? std::string() : FloatToText(AsFloat(), DecimalSeparator(), Precision);
}

void TFloatField::SetAsString(const std::string& value) {
  const std::string text = Trim(value);
  if (text.empty()) return Clear();
  SetAsFloat(ParseFloatText(text));
}

std::u16string TFloatField::GetDisplayText() const { return ansiToUtf16(AsString()); }

TVariant TFloatField::AsVariant() const {
  return IsNull() ? TVariant::Null() : TVariant::FromDouble(AsFloat());
}

void TFloatField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  SetAsFloat(value.AsDouble());
}

TVariant TCurrencyField::AsVariant() const {
  // Currency is read as the same double as a float field; the variant's type is what differs.
  return IsNull() ? TVariant::Null() : TVariant::FromCurrency(AsFloat());
}

// --- TBooleanField ----------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, ftBoolean, 0) {}

bool TBooleanField::AsBoolean() const {
  std::vector<uint8_t> bytes;
  // Any word other than zero is true, so a stored 1 reads the same as the 0xFFFF that the setter
  // writes. Null reads as false.
  return ReadBytes(bytes) && Load<uint16_t>(bytes) != 0;
}

void TBooleanField::SetAsBoolean(bool value) {
  const uint16_t word = value ? 0xFFFF : 0;
  SetData(&word);
}

std::string TBooleanField::AsString() const {
  if (IsNull()) return {};
  return AsBoolean() ? TrueText : FalseText;
}

void TBooleanField::SetAsString(const std::string& value) {
  const std::string text = Trim(value);
  // Has to come before the comparisons: an empty text begins every word and would be taken as
  // true.
  if (text.empty()) return Clear();
  // Accepts the beginning of a word in either case. With a TrueText of "True", the texts "t", "TR"
  // and "true" match and "trues" does not.
  auto startsText = [&](const std::string& word) { return text.size() <= word.size() && SameName(text, word.substr(0, text.size())); };
  // True is tried first, so a text that begins both words counts as true.
  if (startsText(TrueText)) return SetAsBoolean(true);
  if (startsText(FalseText)) return SetAsBoolean(false);
  DatabaseError("'" + value + "' is not a valid boolean value for field '" + DisplayName() + "'");
}

std::u16string TBooleanField::GetDisplayText() const { return ansiToUtf16(AsString()); }

TVariant TBooleanField::AsVariant() const {
  return IsNull() ? TVariant::Null() : TVariant::FromBoolean(AsBoolean());
}

void TBooleanField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  SetAsBoolean(value.AsBoolean());
}

// --- TDateTimeField and kin -------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

TDateTime TDateTimeField::AsDateTime() const {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(bytes)) return 0;
  // The client form depends on the type: a whole number of days for ftDate, a whole number of
  // milliseconds for ftTime, and a double of milliseconds for the rest. SetAsDateTime writes the
  // same three forms, and the two must change together.
  switch (dataType_) {
    case ftDate: return TimeStampToDateTime(TTimeStamp{0, Load<int32_t>(bytes)});
    // A time has no day of its own; kDateDelta is put in as the day part so that the conversion
    // has a complete stamp.
    case ftTime: return TimeStampToDateTime(TTimeStamp{Load<int32_t>(bytes), kDateDelta});
    default: return TimeStampToDateTime(MSecsToTimeStamp(Load<double>(bytes)));
  }
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  // A date field keeps the day part and drops the time, and a time field does the reverse, so
  // reading back can give less than was set.
  if (dataType_ == ftDate) {
    SetData(&stamp.Date);
  } else if (dataType_ == ftTime) {
    SetData(&stamp.Time);
  } else {
    const double msecs = TimeStampToMSecs(stamp);
    SetData(&msecs);
  }
}

TSQLTimeStamp TDateTimeField::AsSQLTimeStamp() const {
  return IsNull() ? TSQLTimeStamp{} : DateTimeToSQLTimeStamp(AsDateTime());
}

void TDateTimeField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) { SetAsDateTime(SQLTimeStampToDateTime(value)); }

std::u16string TDateTimeField::GetDisplayText() const {
  // The settings are taken once and used for both the pattern and the formatting. Null is not
  // tested here: DisplayText and AsString do that before they call.
  const TFormatSettings settings = DefaultFormatSettings();
  const TDateTime value = AsDateTime();
  switch (dataType_) {
    case ftDate: return Utf8ToWide(FormatDateTime(settings.shortDateFormat, value, settings));
    case ftTime: return Utf8ToWide(FormatDateTime(settings.longTimeFormat, value, settings));
    default: return Utf8ToWide(FormatDateTime("c", value, settings));
  }
}

std::string TDateTimeField::AsString() const { return IsNull() ? std::string() : utf16ToAnsi(GetDisplayText()); }

void TDateTimeField::SetAsString(const std::string& value) {
  const std::string text = Trim(value);
  if (text.empty()) return Clear();
  const std::string utf8 = ansiToUtf8(text);
  // The text is parsed by the field's type, matching the date, time or combined form that
  // GetDisplayText writes.
  if (dataType_ == ftDate) return SetAsDateTime(StrToDate(utf8));
  if (dataType_ == ftTime) return SetAsDateTime(StrToTime(utf8));
  SetAsDateTime(StrToDateTime(utf8));
}

TVariant TDateTimeField::AsVariant() const {
  return IsNull() ? TVariant::Null() : TVariant::FromDate(AsDateTime());
}

void TDateTimeField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  SetAsDateTime(value.AsDateTime());
}

TSQLTimeStampField::TSQLTimeStampField(TComponent* owner) : TDateTimeField(owner, ftTimeStamp) {}

// The SQL timestamp is the stored form here, so AsDateTime converts from it, the reverse of
// TDateTimeField. Both accessors have to stay overridden: the inherited AsSQLTimeStamp calls
// AsDateTime, which would call back.
TSQLTimeStamp TSQLTimeStampField::AsSQLTimeStamp() const {
  std::vector<uint8_t> bytes;
  return ReadBytes(bytes) ? LoadSQLTimeStamp(bytes.data()) : TSQLTimeStamp{};
}

void TSQLTimeStampField::SetAsSQLTimeStamp(const TSQLTimeStamp& value) {
  SQLTimeStampToDateTime(value);  // refuses parts out of range
  uint8_t bytes[kSQLTimeStampSize];
  StoreSQLTimeStamp(bytes, value);
  SetData(bytes);
}

TDateTime TSQLTimeStampField::AsDateTime() const {
  // Null is answered first, so the empty stamp of a null field does not go through the conversion.
  return IsNull() ? 0 : SQLTimeStampToDateTime(AsSQLTimeStamp());
}

void TSQLTimeStampField::SetAsDateTime(TDateTime value) { SetAsSQLTimeStamp(DateTimeToSQLTimeStamp(value)); }

// --- TBytesField ------------------------------------------------------------

TBytesField::TBytesField(TComponent* owner, TFieldType type) : TField(owner, type, 16) {}

std::vector<uint8_t> TBytesField::AsBytes() const {
  std::vector<uint8_t> bytes;
  if (!ReadBytes(bytes)) return {};
  if (dataType_ == ftVarBytes) {
    // The first two bytes hold the length and the data follows. The length is held to size_, so a
    // larger stored number does not carry the copy past the field's data. With a length of 3,
    // bytes 2 to 4 are returned.
    const size_t length = std::min<size_t>(Load<uint16_t>(bytes), size_t(size_));
    return std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 2 + std::ptrdiff_t(length));
  }
  // A field of fixed size returns its whole width, including the zeros that SetAsBytes left after
  // a shorter value.
  return bytes;
}

void TBytesField::SetAsBytes(const std::vector<uint8_t>& value) {
  std::vector<uint8_t> bytes(size_t(DataSize()), 0);
  // A longer value is cut to the field's size without raising.
  const size_t count = std::min(value.size(), size_t(size_));
  if (dataType_ == ftVarBytes) {
    // The length goes in low byte first, as AsBytes loads it on a little-endian machine: 300 is
    // stored as 44 and 1.
    bytes[0] = uint8_t(count);
    bytes[1] = uint8_t(count >> 8);
    std::copy_n(value.begin(), count, bytes.begin() + 2);
  } else {
    std::copy_n(value.begin(), count, bytes.begin());
  }
  SetData(bytes.data());
}

std::string TBytesField::AsString() const {
  const std::vector<uint8_t> bytes = AsBytes();
  // The bytes are taken over one for one, without code page conversion; zero bytes stay in the
  // text and do not end it.
  return std::string(bytes.begin(), bytes.end());
}

void TBytesField::SetAsString(const std::string& value) { SetAsBytes(std::vector<uint8_t>(value.begin(), value.end())); }

TVariant TBytesField::AsVariant() const { return IsNull() ? TVariant::Null() : TVariant::FromBytes(AsBytes()); }

void TBytesField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  SetAsBytes(value.AsBytes());
}

// --- TBlobField -------------------------------------------------------------

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

std::vector<uint8_t> TBlobField::AsBytes() const {
  if (!DataSet()) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  // BLOB values do not pass through GetData; each read opens a stream of its own and takes the
  // whole content. The const_cast is there because the dataset takes a non-const field for reading
  // and writing alike. Without a stream the value is empty.
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), TBlobStreamMode::bmRead);
  return stream ? stream->ReadAll() : std::vector<uint8_t>();
}

void TBlobField::SetAsBytes(const std::vector<uint8_t>& value) {
  if (!DataSet()) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, TBlobStreamMode::bmWrite);
  if (stream) stream->WriteAll(value);
}

// Reads the whole value to count its bytes, so it costs as much as AsBytes. Code that needs both
// should read once and take the size of the result.
int64_t TBlobField::BlobSize() const { return int64_t(AsBytes().size()); }

std::string TBlobField::AsString() const {
  const std::vector<uint8_t> bytes = AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

void TBlobField::SetAsString(const std::string& value) { SetAsBytes(std::vector<uint8_t>(value.begin(), value.end())); }

std::u16string TBlobField::AsWideString() const { return ansiToUtf16(AsString()); }
void TBlobField::SetAsWideString(const std::u16string& value) { SetAsString(utf16ToAnsi(value)); }

std::u16string TBlobField::GetDisplayText() const {
  // Shows the type in place of the content, without opening a stream: a field of type ftBlob gives
  // "(Blob)".
  return u"(" + ansiToUtf16(FieldTypeName(dataType_)) + u")";
}

TVariant TBlobField::AsVariant() const { return IsNull() ? TVariant::Null() : TVariant::FromString(AsString()); }

void TBlobField::SetAsVariant(const TVariant& value) {
  if (value.IsClear()) return Clear();
  // Bytes are stored as they are. This test has to precede the last line, which stores other
  // variants as their text.
  if (value.VarType() == varByteArray) return SetAsBytes(value.AsBytes());
  SetAsString(value.AsString());
}

// --- making fields ----------------------------------------------------------

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
  // Where one class serves several types the type is passed on, because it decides later behaviour
  // such as the display text. The result is a plain pointer: without an owner the caller must
  // delete it.
  switch (type) {
    case ftString:
    case ftFixedChar: return new TStringField(owner, type);
    case ftWideString: return new TWideStringField(owner);
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftTimeStamp: return new TSQLTimeStampField(owner);
    case ftBytes: return new TBytesField(owner);
    case ftVarBytes: return new TVarBytesField(owner);
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob: return new TMemoField(owner, type);
    case ftGraphic: return new TGraphicField(owner);
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob: return new TBlobField(owner, type);
    // Types such as ftBCD, ftCursor, ftGuid and ftUnknown have no class here and raise, so a
    // caller that gets a result has a usable field.
    default: DatabaseError("Field type " + FieldTypeName(type) + " has no field kind");
  }
}

std::string FieldTypeName(TFieldType type) {
  // Indexed by the number of the type, from 0 for ftUnknown to 37 for ftFMTBcd. A type added to
  // the enum needs its name at the same position.
  static const char* const names[] = {
      "Unknown",  "String",    "SmallInt", "Integer",   "Word",       "Boolean",    "Float",    "Currency",
      "BCD",      "Date",      "Time",     "DateTime",  "Bytes",      "VarBytes",   "AutoInc",  "Blob",
      "Memo",     "Graphic",   "FmtMemo",  "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",  "FixedChar",
      "WideString", "LargeInt", "ADT",     "Array",     "Reference",  "DataSet",    "OraBlob",  "OraClob",
      "Variant",  "Interface", "IDispatch", "Guid",     "TimeStamp",  "FMTBcd"};
  return size_t(type) < std::size(names) ? names[type] : "Unknown";
}

// --- TFields ----------------------------------------------------------------

TField* TFields::FindField(const std::string& name) const {
  constexpr size_t none = size_t(-1);  // asked before and not there
  const auto hint = found_.find(name);
  if (hint != found_.end()) {
    // A remembered miss is answered without a look at the fields. That holds only because Add,
    // Remove and SetFieldName make the list forget its lookups.
    if (hint->second == none) return nullptr;
    // A remembered position is checked again before use, and a stale one falls through to the
    // search below.
    if (hint->second < fields_.size() && SameName(fields_[hint->second]->FieldName(), name))
      return fields_[hint->second];
  }
  // Keeps the memory bounded when callers ask for ever new names. Dropping the whole map costs no
  // more than searching again.
  if (found_.size() > 256) found_.clear();
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameName(fields_[i]->FieldName(), name)) {
      // The search stops at the first match, so of two fields with the same name the earlier one
      // is found.
      found_[name] = i;
      return fields_[i];
    }
  found_[name] = none;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* field = FindField(name);
  if (!field) DatabaseError("Field '" + name + "' not found", dataSet_);
  return field;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  for (TField* field : fields_)
    if (field->FieldNo() == fieldNo && field->FieldKind() == TFieldKind::fkData) return field;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  const auto found = std::find(fields_.begin(), fields_.end(), field);
  return found == fields_.end() ? -1 : int(found - fields_.begin());
}

uint64_t TFields::NewStamp() {
  static std::atomic<uint64_t> last{0};
  // One counter serves the whole process, so two lists do not get the same stamp. It starts at 1,
  // which leaves 0 for "no slot taken". Relaxed order is enough, as the number has only to be
  // unique and guards no other data.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TFields::Add(TField* field) {
  // Adding a field that is already in the list keeps its one entry and its place.
  if (IndexOf(field) < 0) fields_.push_back(field);
  // A remembered miss may be the very name of the new field.
  found_.clear();
  stamp_ = NewStamp();
}

void TFields::Remove(TField* field) {
  // Takes the pointer out without deleting the field, and does nothing to the order of the rest. A
  // field that is not in the list is no error.
  fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
  // The fields after the removed one have moved up, so remembered positions no longer fit.
  found_.clear();
  stamp_ = NewStamp();
}
