// The typed value's exchange with the dataset layer: its variant and its
// fields (see variant.h).
#include "engine/base/variant.h"

#include "base/errors/errors.h"
#include "base/dataset/fields.h"
#include "base/dataset/variant.h"

#include <vector>

namespace ruv {

namespace {

// A number written into a date-typed value is a day count (TDateTime), the
// form GetAsVariant hands dates out in, so dates survive the round trip.
bool WriteAsDateTime(TRUVVariant& target, double value)
{
    // The return value tells the caller whether the write is done. On false the target is
    // untouched, and the caller must go on to its ordinary typed setter.
    switch (target.DataType) {
    case BaseType::Date: target.SetAsDate(value); return true;
    case BaseType::Time: target.SetAsTime(value); return true;
    case BaseType::DateTime: target.SetAsDateTime(value); return true;
    default: return false;
    }
}

}  // namespace

// Two target-dependent cases are tested before the switch, because there the type already held by
// this value decides how the input is read. Everything after them depends on the variant's code
// alone and leaves conversion into an existing type to the typed setters.
void TRUVVariant::SetAsVariant(const ::TVariant& value)
{
    const uint16_t code = value.VarType();
    // The code test comes first, so integers and texts never take this path. With a DateTime
    // target, 1.5 is read as one and a half days after the TDateTime origin; with an Int32 target
    // the helper returns false and the switch converts the number.
    if ((code == varSingle || code == varDouble || code == varCurrency) && WriteAsDateTime(*this, value.AsDouble()))
        return;
    if (code == varString && DataType == BaseType::Blob) {
        // BLOB bytes travel as an ANSI string; zero bytes are data here.
        const std::string bytes = value.AsString();
        // An empty string leaves the BLOB null, since a size of 0 stands for null.
        if (bytes.empty())
            SetSize(0);
        else
            SetData(bytes.data(), int32_t(bytes.size()), true, BaseType::Blob);
        return;
    }
    switch (code) {
    // Only the flag changes, so a typed value stays typed and the next write still converts into
    // that type.
    case varNull: SetNull(); return;
    case varSmallint: SetAsSmallInt(int16_t(value.AsInteger())); return;
    case varInteger: SetAsInteger(value.AsInteger()); return;
    case varSingle: SetAsSingle(float(value.AsDouble())); return;
    case varDouble: SetAsDouble(value.AsDouble()); return;
    case varCurrency: SetAsCurrency(value.AsDouble()); return;
    case varDate: SetAsDateTime(value.AsDateTime()); return;
    case varOleStr: SetAsWideString(value.AsWideString()); return;
    case varBoolean: SetAsBoolean(value.AsBoolean()); return;
    case varShortInt: SetAsShortInt(int8_t(value.AsInteger())); return;
    case varByte: SetAsByte(uint8_t(value.AsInteger())); return;
    case varWord: SetAsWord(uint16_t(value.AsInteger())); return;
    // Read through 64 bits because the upper half of the unsigned range, such as 3000000000, does
    // not fit a signed 32-bit integer.
    case varLongWord: SetAsCardinal(uint32_t(value.AsInt64())); return;
    case varInt64: SetAsLargeInt(value.AsInt64()); return;
    case varByteArray: {
        const std::vector<uint8_t> bytes = value.AsBytes();
        // Unlike the setters above, this replaces the value's type instead of converting into it.
        // An empty array leaves a null value of type Bytes, and the loop then never touches Data.
        SetSize(int32_t(bytes.size()));
        DataType = BaseType::Bytes;
        for (size_t i = 0; i < bytes.size(); ++i)
            Data[i] = bytes[i];
        return;
    }
    default:
        // ANSI strings have no case label of their own: varString and the 31 codes after it all
        // arrive here, except varString into a BLOB, which was handled above.
        if (code >= varString && code <= varString + 31) {
            SetAsString(value.AsString());
            return;
        }
        throw ERUVException(30113, "Unsupported Variant Type " + std::to_string(code));
    }
}

::TVariant TRUVVariant::GetAsVariant() const
{
    switch (DataType) {
    case BaseType::FixedAnsi:
    case BaseType::VarAnsi: return ::TVariant::FromString(GetAsString());
    case BaseType::FixedWide:
    case BaseType::VarWide: return ::TVariant::FromWideString(GetAsWideString());
    case BaseType::Int8: return ::TVariant::FromShortInt(GetAsShortInt());
    case BaseType::Int16: return ::TVariant::FromSmallint(GetAsSmallInt());
    case BaseType::Int32: return ::TVariant::FromInteger(GetAsInteger());
    case BaseType::Int64: return ::TVariant::FromInt64(GetAsLargeInt());
    case BaseType::UInt8: return ::TVariant::FromByte(GetAsByte());
    case BaseType::UInt16: return ::TVariant::FromWord(GetAsWord());
    case BaseType::UInt32: return ::TVariant::FromLongWord(GetAsCardinal());
    case BaseType::Single:
    case BaseType::Double:
    case BaseType::Extended: return ::TVariant::FromDouble(GetAsDouble());
    case BaseType::Date: return ::TVariant::FromDouble(GetAsDate());
    case BaseType::Time: return ::TVariant::FromDouble(GetAsTime());
    case BaseType::DateTime: return ::TVariant::FromDate(GetAsDateTime());
    case BaseType::Blob:
        // Data is read directly below, so null must be ruled out here; the typed getters do that
        // check themselves. The explicit length keeps zero bytes: the three bytes 65, 0, 66 give a
        // string of length 3.
        CheckNotNull();
        return ::TVariant::FromString(std::string(reinterpret_cast<const char*>(Data), size_t(DataSize)));
    case BaseType::Boolean: return ::TVariant::FromBoolean(GetAsBoolean());
    case BaseType::Currency: return ::TVariant::FromDouble(GetAsCurrency());
    case BaseType::Bytes:
        if (IsNull())
            return ::TVariant();
        return ::TVariant::FromBytes(std::vector<uint8_t>(Data, Data + DataSize));
    default:
        if (IsNull())
            return ::TVariant::Null();
        throw ERUVException(30114, "Unsupported Variant Type " + BaseTypeToSQLName(DataType));
    }
}

void TRUVVariant::AssignToField(::TField& field) const
{
    // Besides clearing the field, this guarantees that Data is not null for the cases below that
    // build vectors straight from it.
    if (IsNull()) {
        field.Clear();
        return;
    }
    switch (field.DataType()) {
    case ftDate: field.SetAsDateTime(GetAsDate()); return;
    case ftTime: field.SetAsDateTime(GetAsTime()); return;
    case ftDateTime:
    case ftTimeStamp: field.SetAsDateTime(GetAsDateTime()); return;
    // No conversion takes place: the field gets the stored form whatever the value's type, so an
    // ANSI text "abc" arrives as four bytes, its terminator included.
    case ftBytes:
    case ftVarBytes: field.SetAsBytes(std::vector<uint8_t>(Data, Data + DataSize)); return;
    case ftBlob:
    case ftGraphic:  // through the dataset's BLOB stream in write mode
        field.SetAsBytes(std::vector<uint8_t>(Data, Data + DataSize));
        return;
    case ftMemo:
    case ftFmtMemo:
        // DataSize counts the terminator, so an empty ANSI text has size 1 and clears the field,
        // while "a" has size 2 and is written.
        if (DataSize > 1)
            field.SetAsString(GetAsString());
        else
            field.Clear();
        return;
    case ftLargeint: field.SetAsLargeInt(GetAsLargeInt()); return;
    // The variant follows the value's type, not the field's. A Memo, WideMemo or VarBytes value
    // that gets this far therefore raises 30114.
    default: field.SetAsVariant(GetAsVariant()); return;
    }
}

// A missing value is an error here, whereas a value that is present but null clears the field.
void AssignToField(const TRUVVariant* value, ::TField& field)
{
    if (!value)
        throw ERUVException(30359, "Value is Null");
    value->AssignToField(field);
}

}  // namespace ruv
