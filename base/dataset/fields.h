// Field objects: one TField per column of a dataset (or per calculated or
// lookup value), with one kind per client field type. A field holds no value
// of its own: it reads and writes through its dataset's GetFieldData and
// SetFieldData, in the client form of its type:
//   string, fixed char   Windows-1252 text, zero-terminated (Size + 1 bytes)
//   wide string          UTF-16 text, zero-terminated ((Size + 1) x 2 bytes)
//   smallint, word       int16, uint16
//   integer, auto-inc    int32
//   large integer        int64
//   Boolean              16 bits, 0 false, anything else true (True writes -1)
//   float, currency      double
//   date                 int32 day number, 1 = 0001-01-01
//   time                 int32 milliseconds since midnight
//   date-time            double milliseconds since 0001-01-01
//   time stamp           the 16-byte TSQLTimeStamp
//   bytes                Size raw bytes; var-bytes a uint16 length, then Size bytes
// BLOB, memo and graphic values go through the dataset's CreateBlobStream.
// All multi-byte numbers are in the machine's (little-endian) order.
//
// AsString is Windows-1252 text, AsWideString UTF-16; DisplayText is UTF-16 for
// showing: floats with at most Precision (15) significant digits, dates in the
// short date format, times in the long time format, date-times as the "c"
// format of the installed format settings; a null field shows "".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/datetime/datetime.h"
#include "base/dataset/component.h"
#include "base/dataset/field_type.h"
#include "base/dataset/timestamp.h"
#include "base/dataset/variant.h"

class TDataSet;

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// A field's value as its dataset holds it in the current record, for the
// field's own readers (TDataSet::ViewFieldValue). None: the dataset has no
// such view of the field, read it through GetFieldData. Integer: the whole
// number (the field's kind narrows it as its client form would). Text: the
// Windows-1252 text at chars, ending at its first zero byte or after limit
// bytes. Valid until the dataset moves or changes.
struct TFieldValueView {
  enum class Kind : uint8_t { None, Null, Integer, Text };
  Kind kind = Kind::None;
  int64_t integer = 0;
  const char* chars = nullptr;
  size_t limit = 0;
};

// Where a field's value lies in the records its dataset shows in the browse
// state, as the dataset describes it (TDataSet::DescribeFieldSlot), so that the
// field's readers find it without asking the dataset each time. The value is
// null when (record[nullByte] & nullMask) == nullBits; otherwise it is at
// record + offset: a whole number of the kind's width and sign (little-endian;
// the field narrows it to its own kind as its client form would), or Text as
// in TFieldValueView (at most limit bytes). None: no such slot.
struct TFieldSlot {
  enum class Kind : uint8_t { None, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, Text };
  Kind kind = Kind::None;
  uint8_t nullMask = 0;
  uint8_t nullBits = 0;
  int32_t nullByte = 0;
  int32_t offset = 0;
  int32_t limit = 0;
};

class TField : public TComponent {
 public:
  using TFieldNotifyEvent = std::function<void(TField&)>;

  explicit TField(TComponent* owner = nullptr);
  // Leaves its dataset's field list.
  ~TField() override;
  std::string ClassName() const override { return "TField"; }

  // The dataset the field belongs to; joining one adds the field to its
  // Fields (the dataset must be closed). Null leaves it.
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  // 1-based number of the column in the dataset's field definitions; -1 for
  // calculated and lookup fields, 0 while unbound.
  int FieldNo() const { return fieldNo_; }
  TFieldType DataType() const { return dataType_; }
  // Bytes of the client form (0 for BLOB kinds).
  virtual int DataSize() const = 0;
  int Size() const { return size_; }
  virtual void SetSize(int size) {
    size_ = size;
    slotStamp_ = 0;
  }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind) {
    fieldKind_ = kind;
    slotStamp_ = 0;
  }
  bool Calculated() const { return fieldKind_ == TFieldKind::fkCalculated; }
  bool Lookup() const { return fieldKind_ == TFieldKind::fkLookup; }
  // Offset of the field's slot in the calculated-fields area (set when bound).
  int Offset() const { return offset_; }
  const std::string& DisplayLabel() const { return displayLabel_; }
  void SetDisplayLabel(const std::string& label) { displayLabel_ = label; }
  // The display label, or the field name when there is none.
  std::string DisplayName() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }

  // Lookup fields: KeyFields of this dataset are looked up as LookupKeyFields
  // in LookupDataSet, and the value is its LookupResultField.
  std::string KeyFields;
  TDataSet* LookupDataSet = nullptr;
  std::string LookupKeyFields;
  std::string LookupResultField;

  // Called by Validate with the value about to be written (the field's
  // readers show that value during the call); throwing refuses it.
  TFieldNotifyEvent OnValidate;
  // Called after the field's value changed.
  TFieldNotifyEvent OnChange;

  bool IsNull() const;
  // Stores null.
  void Clear() { SetData(nullptr); }

  // Raw access in the client form. GetData answers whether the field has a
  // value and, with a buffer, copies DataSize bytes into it. SetData stores
  // DataSize bytes from buffer (null: stores null). Both need a dataset.
  bool GetData(void* buffer) const;
  void SetData(const void* buffer);
  // Runs OnValidate for the value in buffer (the dataset calls it before it
  // stores a value).
  void Validate(const void* buffer);
  // The dataset's view of the value (TFieldValueView); kind None while
  // OnValidate shows a value or without a dataset (GetData answers then).
  TFieldValueView ViewValue() const;

  // Typed access. A reader of a null field gives "", 0, 0.0, false or 0.0
  // (dates). Conversions that the field's kind has no meaning for raise
  // EDatabaseError "Cannot access field '<name>' as type <type>"; a text that
  // is no number or date raises EConvertError; setting "" on a field that is
  // not text stores null.
  virtual std::string AsString() const;
  virtual void SetAsString(const std::string& value);
  virtual std::u16string AsWideString() const;
  virtual void SetAsWideString(const std::u16string& value);
  virtual int32_t AsInteger() const;
  virtual void SetAsInteger(int32_t value);
  virtual int64_t AsLargeInt() const;
  virtual void SetAsLargeInt(int64_t value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual double AsCurrency() const;
  virtual void SetAsCurrency(double value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  virtual TSQLTimeStamp AsSQLTimeStamp() const;
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& value);
  virtual std::vector<uint8_t> AsBytes() const;
  virtual void SetAsBytes(const std::vector<uint8_t>& value);
  // Null for a null field; empty and null variants clear the field.
  virtual TVariant AsVariant() const;
  virtual void SetAsVariant(const TVariant& value);

  // The text shown for the value ("" when null).
  std::u16string DisplayText() const;

  // Called by the dataset when it binds its fields.
  void Bind(int fieldNo, int offset);

 protected:
  TField(TComponent* owner, TFieldType dataType, int size);
  [[noreturn]] void AccessError(const char* typeName) const;
  [[noreturn]] void RangeError(const std::string& value, const std::string& low, const std::string& high) const;
  virtual std::u16string GetDisplayText() const;
  // DataSize bytes of the value; false when null.
  bool ReadBytes(std::vector<uint8_t>& bytes) const;
  // The browse-state record that holds the field's value at slot_, or null:
  // another state, no record, no slot, or OnValidate showing a value (read
  // through ViewValue and GetData then). Takes the slot from the dataset
  // when the dataset's slot stamp moved on since it was taken.
  const uint8_t* SlotRecord() const;
  // As SlotRecord where the slot is taken already; null also when it is not
  // (a reader's general part then asks SlotRecord).
  const uint8_t* TakenSlotRecord() const;
  // The slot SlotRecord's record holds the value at.
  const TFieldSlot& Slot() const { return slot_; }
  // Whether the field is null in the record SlotRecord gave.
  bool NullAt(const uint8_t* record) const { return (record[slot_.nullByte] & slot_.nullMask) == slot_.nullBits; }

  TFieldType dataType_ = ftUnknown;
  int size_ = 0;

 private:
  friend class TDataSet;
  TDataSet* dataSet_ = nullptr;
  std::string fieldName_;
  std::string displayLabel_;
  int fieldNo_ = 0;
  int offset_ = 0;
  bool required_ = false;
  bool readOnly_ = false;
  TFieldKind fieldKind_ = TFieldKind::fkData;
  const void* validating_ = nullptr;  // the value shown while OnValidate runs
  bool hasValidating_ = false;
  // The slot in the records of the dataset and the dataset's slot stamp it
  // was taken under (0: none taken; binding, joining another dataset, a
  // change of kind and OnValidate clear it). When the dataset described no
  // slot, the stamp is kept with kNoSlotTaken added (stamps never reach it).
  static constexpr uint64_t kNoSlotTaken = uint64_t(1) << 63;
  mutable TFieldSlot slot_;
  mutable uint64_t slotStamp_ = 0;
  [[gnu::noinline]] const uint8_t* TakeSlot() const;
  [[gnu::noinline]] bool IsNullGeneral() const;
};

// ftString and ftFixedChar: Windows-1252 text of at most Size characters.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner = nullptr, TFieldType type = ftString);
  std::string ClassName() const override { return "TStringField"; }
  int DataSize() const override { return size_ + 1; }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override;
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  double AsCurrency() const override { return AsFloat(); }
  void SetAsCurrency(double value) override { SetAsFloat(value); }
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 private:
  // AsString where the field has no text slot in the browse state's record.
  [[gnu::noinline]] std::string AsStringGeneral() const;
};

// ftWideString: UTF-16 text of at most Size characters.
class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent* owner = nullptr);
  std::string ClassName() const override { return "TWideStringField"; }
  int DataSize() const override { return (size_ + 1) * 2; }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& value) override;
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 protected:
  std::u16string GetDisplayText() const override { return AsWideString(); }
};

// The whole-number kinds: ftSmallint, ftInteger, ftWord, ftAutoInc and
// ftLargeint. Writing a number outside the type's range raises
// EDatabaseError. AsInteger of a large integer gives its low 32 bits.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner = nullptr, TFieldType type = ftInteger);
  std::string ClassName() const override { return "TIntegerField"; }
  int DataSize() const override;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsLargeInt(value); }
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override;
  double AsFloat() const override { return double(AsLargeInt()); }
  void SetAsFloat(double value) override;
  double AsCurrency() const override { return AsFloat(); }
  void SetAsCurrency(double value) override { SetAsFloat(value); }
  bool AsBoolean() const override { return AsLargeInt() != 0; }
  void SetAsBoolean(bool value) override { SetAsLargeInt(value ? 1 : 0); }
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 protected:
  std::u16string GetDisplayText() const override;

 private:
  // The value in one read; false when null. The general part reads where
  // the field has no integer slot in the browse state's record.
  bool ReadValue(int64_t& value) const;
  [[gnu::noinline]] bool ReadValueGeneral(int64_t& value) const;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner = nullptr) : TIntegerField(owner, ftSmallint) {}
  std::string ClassName() const override { return "TSmallintField"; }
};
class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* owner = nullptr) : TIntegerField(owner, ftWord) {}
  std::string ClassName() const override { return "TWordField"; }
};
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner = nullptr) : TIntegerField(owner, ftAutoInc) {}
  std::string ClassName() const override { return "TAutoIncField"; }
};
class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* owner = nullptr) : TIntegerField(owner, ftLargeint) {}
  std::string ClassName() const override { return "TLargeintField"; }
};

// ftFloat and ftCurrency: a double.
class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner = nullptr, TFieldType type = ftFloat);
  std::string ClassName() const override { return "TFloatField"; }
  int DataSize() const override { return 8; }
  // Significant digits of the text forms (default 15).
  int Precision = 15;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override;
  void SetAsInteger(int32_t value) override { SetAsFloat(value); }
  int64_t AsLargeInt() const override;
  void SetAsLargeInt(int64_t value) override { SetAsFloat(double(value)); }
  double AsFloat() const override;
  void SetAsFloat(double value) override;
  double AsCurrency() const override { return AsFloat(); }
  void SetAsCurrency(double value) override { SetAsFloat(value); }
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 protected:
  std::u16string GetDisplayText() const override;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner = nullptr) : TFloatField(owner, ftCurrency) {}
  std::string ClassName() const override { return "TCurrencyField"; }
  TVariant AsVariant() const override;
};

// ftBoolean: 16 bits.
class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner = nullptr);
  std::string ClassName() const override { return "TBooleanField"; }
  int DataSize() const override { return 2; }
  // The texts of true and false ("True", "False"); reading text accepts
  // either one or any start of it, in any letter case.
  std::string TrueText = "True";
  std::string FalseText = "False";
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  int32_t AsInteger() const override { return AsBoolean() ? 1 : 0; }
  void SetAsInteger(int32_t value) override { SetAsBoolean(value != 0); }
  bool AsBoolean() const override;
  void SetAsBoolean(bool value) override;
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 protected:
  std::u16string GetDisplayText() const override;
};

// ftDateTime (double milliseconds), ftDate (int32 day number) and ftTime
// (int32 milliseconds).
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner = nullptr, TFieldType type = ftDateTime);
  std::string ClassName() const override { return "TDateTimeField"; }
  int DataSize() const override { return dataType_ == ftDateTime ? 8 : 4; }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  double AsFloat() const override { return AsDateTime(); }
  void SetAsFloat(double value) override { SetAsDateTime(value); }
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp AsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 protected:
  std::u16string GetDisplayText() const override;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner = nullptr) : TDateTimeField(owner, ftDate) {}
  std::string ClassName() const override { return "TDateField"; }
};
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner = nullptr) : TDateTimeField(owner, ftTime) {}
  std::string ClassName() const override { return "TTimeField"; }
};

// ftTimeStamp: the 16-byte TSQLTimeStamp.
class TSQLTimeStampField : public TDateTimeField {
 public:
  explicit TSQLTimeStampField(TComponent* owner = nullptr);
  std::string ClassName() const override { return "TSQLTimeStampField"; }
  int DataSize() const override { return kSQLTimeStampSize; }
  TDateTime AsDateTime() const override;
  void SetAsDateTime(TDateTime value) override;
  TSQLTimeStamp AsSQLTimeStamp() const override;
  void SetAsSQLTimeStamp(const TSQLTimeStamp& value) override;
};

// ftBytes (Size bytes) and ftVarBytes (a uint16 length, then up to Size bytes).
class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner = nullptr, TFieldType type = ftBytes);
  std::string ClassName() const override { return "TBytesField"; }
  int DataSize() const override { return dataType_ == ftVarBytes ? size_ + 2 : size_; }
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::vector<uint8_t> AsBytes() const override;
  void SetAsBytes(const std::vector<uint8_t>& value) override;
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* owner = nullptr) : TBytesField(owner, ftVarBytes) {}
  std::string ClassName() const override { return "TVarBytesField"; }
};

// The BLOB kinds (ftBlob, ftGraphic, ftMemo, ftFmtMemo, ftOraBlob, ftOraClob
// and the other binary types): the value is read and written whole through
// the dataset's BLOB stream.
class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* owner = nullptr, TFieldType type = ftBlob);
  std::string ClassName() const override { return "TBlobField"; }
  int DataSize() const override { return 0; }
  // Bytes of the value (0 when null).
  int64_t BlobSize() const;
  std::string AsString() const override;
  void SetAsString(const std::string& value) override;
  std::u16string AsWideString() const override;
  void SetAsWideString(const std::u16string& value) override;
  std::vector<uint8_t> AsBytes() const override;
  void SetAsBytes(const std::vector<uint8_t>& value) override;
  TVariant AsVariant() const override;
  void SetAsVariant(const TVariant& value) override;

 protected:
  std::u16string GetDisplayText() const override;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* owner = nullptr, TFieldType type = ftMemo) : TBlobField(owner, type) {}
  std::string ClassName() const override { return "TMemoField"; }

 protected:
  std::u16string GetDisplayText() const override { return AsWideString(); }
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* owner = nullptr) : TBlobField(owner, ftGraphic) {}
  std::string ClassName() const override { return "TGraphicField"; }
};

// A new field object of the kind that serves the type (owned by owner);
// ftUnknown and types without a field kind raise EDatabaseError.
TField* CreateFieldOfType(TFieldType type, TComponent* owner);
// The platform's name of a field type ("String", "Integer", ...).
std::string FieldTypeName(TFieldType type);

// The fields of a dataset in order. The list does not own them.
class TFields {
 public:
  explicit TFields(TDataSet* dataSet) : dataSet_(dataSet), stamp_(NewStamp()) {}
  int Count() const { return int(fields_.size()); }
  TField* operator[](int index) const { return fields_.at(size_t(index)); }
  const std::vector<TField*>& Items() const { return fields_; }
  // The field of that name (ASCII case ignored), or null.
  TField* FindField(const std::string& name) const;
  // As FindField; raises EDatabaseError "Field '<name>' not found" (preceded
  // by the dataset's name) when there is none.
  TField* FieldByName(const std::string& name) const;
  // The data field of that 1-based number, or null.
  TField* FieldByNumber(int fieldNo) const;
  int IndexOf(const TField* field) const;
  void Add(TField* field);
  void Remove(TField* field);
  void Clear() {
    fields_.clear();
    found_.clear();
    stamp_ = NewStamp();
  }
  // Drops what FindField remembers (a field of the list was renamed).
  void ForgetNames() const {
    found_.clear();
    stamp_ = NewStamp();
  }
  // A number no list of the process had before: it changes with every
  // change of the list or of a name in it, so a field found by name in a
  // list with this stamp is still the one of that name while the stamp is.
  uint64_t Stamp() const { return stamp_; }

 private:
  static uint64_t NewStamp();
  TDataSet* dataSet_;
  std::vector<TField*> fields_;
  // Where each name asked for was found (or that it was not): rows are read
  // by the same names again and again. Any change of the list or of a name
  // drops them.
  mutable std::unordered_map<std::string, size_t> found_;
  mutable uint64_t stamp_;
};
