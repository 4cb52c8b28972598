// The engine's typed value. A TRUVVariant holds one value of any base type in
// the byte form the type has inside a record buffer: field values read from a
// record, expression constants and results, parameters, defaults and CHECK
// bounds. It converts between all base types through ConvertBuffer, streams
// itself. Compare and the arithmetic are defined with the value operations
// of engine/core (value_ops.cpp), so only engine/core and above call them.
//
// Stored forms: ANSI text (1, 3) and Memo (19) end in one zero byte, wide
// text (2, 4) and WideMemo (20) in a two-byte zero; numbers, dates, Boolean
// (int16 -1/0) and Currency (a double holding the amount) are little-endian
// fixed-size; BLOB, Bytes and VarBytes are raw bytes.
#pragma once

#include "engine/base/data_types.h"

#include <cstdint>
#include <string>

class TVariant;
class TField;

namespace ruv {

class TRUVStream;

// Converts a value in stored form from one base type into a new
// MemoryManager block of another base type; the caller owns the block.
// sourceSize bounds how far a text source is read (-1: up to its
// terminator). A failed step (parse, range) raises 30051, a pair without a
// conversion or an empty text result 30052, both "Cannot cast from '%s' to
// '%s'" with the SQL names of the two types.
void* ConvertBuffer(const void* source, TRUVBaseFieldType sourceType, TRUVBaseFieldType targetType, int32_t& size,
                    int32_t sourceSize = -1);
void* ConvertToNewBuffer(const void* source, TRUVBaseFieldType sourceType, TRUVBaseFieldType targetType,
                         int32_t sourceSize = -1);

// Byte of NullFlag that marks a null value.
constexpr uint8_t VariantNullFlag = 255;

class TRUVVariant {
public:
    // A null value of the given base type (0: no type yet).
    explicit TRUVVariant(TRUVBaseFieldType dataType = 0);
    virtual ~TRUVVariant();
    TRUVVariant(const TRUVVariant&) = delete;
    TRUVVariant& operator=(const TRUVVariant&) = delete;

    // Stream form: type byte, null flag byte, and for a non-null value an
    // int32 size and the data. Short transfers raise 10179-10182 (write) and
    // 10183-10186 (read). Loading clears first; the loaded value owns its data.
    virtual void LoadFromStream(TRUVStream& stream);
    virtual void SaveToStream(TRUVStream& stream) const;
    // Takes source's type, size and null flag; a non-null source's data is
    // copied (copy) or referenced (the source must outlive the reference).
    virtual void Assign(const TRUVVariant& source, bool copy);

    // Exchanges type, size, data (with its ownership) and null flag with
    // other: grouping parks a group's running aggregate this way.
    void Swap(TRUVVariant& other) noexcept;
    // Frees owned data; the value becomes null of newType.
    void Clear(TRUVBaseFieldType newType = 0);
    // Marks the value null and keeps type, size and data until the next write.
    void SetNull() { NullFlag = VariantNullFlag; }
    bool IsNull() const { return NullFlag != 0 || Data == nullptr; }
    // Raises 30016 "Value is Null" for a null value.
    void CheckNotNull() const;
    // n = 0 makes the value null; otherwise an owned block of n bytes whose
    // contents the caller fills, and the value is not null.
    void SetSize(int32_t n);
    // copy: takes a copy of size bytes; otherwise refers to buffer, which
    // must stay valid while referenced.
    void SetData(const void* buffer, int32_t size, bool copy, TRUVBaseFieldType dataType);
    // False for a null value; bufferSize -1 = no limit; a smaller buffer than
    // the data raises 20056.
    bool CopyDataTo(void* buffer, int32_t bufferSize) const;

    bool IsNumeric() const { return IsNumericBaseType(DataType); }
    bool IsText() const { return IsTextBaseType(DataType); }
    bool IsWide() const { return IsWideBaseType(DataType); }
    bool IsBLOB() const { return IsBLOBBaseType(DataType); }
    bool IsDateTime() const { return IsDateTimeBaseType(DataType); }
    // Characters before the terminator; -1 for null or non-text values.
    int32_t GetTextLength() const;

    // Writes a value given in stored form of sourceType (text types: a
    // zero-terminated text), converting it into this value's type when the
    // value already has another. A failed conversion leaves the value null
    // of its type and raises.
    void SetValue(const void* source, TRUVBaseFieldType sourceType);
    // Reads the value as targetType into target: a std::string for ANSI text,
    // BLOB and Memo targets (1, 3, 18, 19), a std::u16string for wide targets
    // (2, 4, 20), else the stored bytes of the target type. Null raises 30016.
    void GetValue(void* target, TRUVBaseFieldType targetType) const;
    // Converts in place; a null value only changes its type.
    void ConvertTo(TRUVBaseFieldType newType);
    // Like ConvertTo, but a failed conversion leaves null of the new type.
    void SetDataType(TRUVBaseFieldType newType);

    // Typed access; a getter converts from the value's type and raises 30016
    // when the value is null.
    int8_t GetAsShortInt() const;
    void SetAsShortInt(int8_t value);
    int16_t GetAsSmallInt() const;
    void SetAsSmallInt(int16_t value);
    int32_t GetAsInteger() const;
    void SetAsInteger(int32_t value);
    int64_t GetAsLargeInt() const;
    void SetAsLargeInt(int64_t value);
    uint8_t GetAsByte() const;
    void SetAsByte(uint8_t value);
    uint16_t GetAsWord() const;
    void SetAsWord(uint16_t value);
    uint32_t GetAsCardinal() const;
    void SetAsCardinal(uint32_t value);
    std::string GetAsString() const;  // ANSI (Windows-1252)
    void SetAsString(const std::string& value);
    std::u16string GetAsWideString() const;
    void SetAsWideString(const std::u16string& value);
    float GetAsSingle() const;
    void SetAsSingle(float value);
    double GetAsDouble() const;
    void SetAsDouble(double value);
    double GetAsExtended() const;  // the nearest double of the 80-bit value
    void SetAsExtended(double value);
    int32_t GetAsStoredDate() const;
    void SetAsStoredDate(int32_t value);
    double GetAsDate() const;  // TDateTime
    void SetAsDate(double value);
    int32_t GetAsStoredTime() const;
    void SetAsStoredTime(int32_t value);
    double GetAsTime() const;
    void SetAsTime(double value);
    TRUVStoredDateTime GetAsStoredDateTime() const;
    void SetAsStoredDateTime(const TRUVStoredDateTime& value);
    double GetAsDateTime() const;
    void SetAsDateTime(double value);
    bool GetAsBoolean() const;
    void SetAsBoolean(bool value);
    double GetAsCurrency() const;
    void SetAsCurrency(double value);

    // Exchange with the dataset layer's value. SetAsVariant calls the typed
    // setter of the value's type code (so a typed value converts it into its
    // own type): 1 makes the value null, 8209 (bytes) makes it Bytes; code 0
    // and codes without a setter raise 30113 "Unsupported Variant Type %s"
    // with the code. Into a Date, Time or DateTime value a single, double or
    // currency is read as a TDateTime; into a BLOB value an ANSI string is
    // taken byte for byte (zero bytes included). GetAsVariant gives the variant of the value's type:
    // integers of their width, floats, Date and Time as a double day count,
    // DateTime as a date, BLOB as an ANSI string of all its bytes, Bytes as a
    // byte array (empty when null); a null value of those types raises 30016;
    // Memo, WideMemo, VarBytes and type 0 give null when null, else raise
    // 30114 "Unsupported Variant Type %s" with the SQL type name.
    void SetAsVariant(const ::TVariant& value);
    ::TVariant GetAsVariant() const;
    // Writes the value into a dataset field (the dataset must be in a writing
    // state): null clears it; date, time, date-time and time-stamp fields
    // take the value as a TDateTime, bytes fields the raw data, BLOB and
    // graphic fields all DataSize bytes through the dataset's BLOB stream in
    // write mode, memo fields the text (cleared when DataSize <= 1), large
    // integers AsLargeInt, every other field GetAsVariant.
    void AssignToField(::TField& field) const;

    // Comparison codes: 0 equal, 1 left less, 2 left greater, 3 only the left
    // null, 4 only the right null, 5 both null; without nullCodes 3, 4, 5 are
    // reported as 1, 2, 0. partial compares texts over the shorter length.
    uint8_t Compare(const TRUVVariant& other, bool nullCodes, bool caseInsensitive, bool partial) const;
    uint8_t CompareBLOBWithText(const TRUVVariant& other, bool blobOnLeft, bool partial, bool caseInsensitive) const;

    // this := this op other in the common type of both (CommonBaseType).
    // A null on either side gives null. Texts concatenate under Add; other
    // non-numbers raise 30124 / 30126 / 30127. Divide reports platform
    // faults (division by zero, range) as 30128.
    void Add(const TRUVVariant& other);
    void Multiply(const TRUVVariant& other);
    void Divide(const TRUVVariant& other);
    // this := -this (Boolean: not this); unsigned types become the signed
    // type of the same width; non-numbers raise 30123.
    void Negate();

    TRUVBaseFieldType DataType = 0;
    int32_t DataSize = 0;
    uint8_t* Data = nullptr;  // MemoryManager block, or someone else's bytes when IsReference
    bool IsReference = false;
    uint8_t NullFlag = VariantNullFlag;

private:
    void ReleaseData();
    void InstallOwned(void* block, int32_t size);
};

// value->AssignToField(field); a missing value raises 30359 "Value is Null".
void AssignToField(const TRUVVariant* value, ::TField& field);

}  // namespace ruv
