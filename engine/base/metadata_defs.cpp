// Metadata definitions: copying, lookup, record layout and the stream forms.
//
// Every persisted field is transferred on its own, little-endian, with the
// native error number of that field, so a damaged metadata stream names the
// exact step that fell short. Counts and lengths read from a stream are
// checked against what the stream still holds before anything is sized by
// them, so a damaged stream cannot make the reader allocate without bound.
#include "engine/base/metadata_defs.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/stored_integers.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <stdexcept>

namespace ruv {

namespace {

// Turns the metadata objects (fields, indexes, constraints, sequences) into stream bytes and back,
// and gives lists of them copying, lookup and record offsets. An object's load and save first run
// the base part (name and ID), then their own fields in one fixed order that both sides must
// share, since the stream carries no field tags. Lists own their items; the list writes the count,
// then each item, and a derived list creates the right item class while loading. For fields, the
// format version has to be set on the list before a load or save, and offsets exist only after
// CalcRecordLayout has run.
constexpr const char* ReadFailureText =
    "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d";

// Writes no length, so the caller must have stored it first. Empty text adds no bytes, which
// matches ReadChars with length 0.
void WriteChars(TRUVStream& stream, const std::string& text, int32_t code)
{
    if (!text.empty())
        WriteBufferToStream(text.data(), static_cast<int32_t>(text.size()), stream, code);
}

// Any nonzero byte counts as true, while the writers store only 0 or 1.
bool ReadBool(TRUVStream& stream, int32_t code) { return ReadUInt8FromStream(stream, code) != 0; }

// Raises code as a short read when the stream cannot hold `wanted` more
// bytes (or wanted is negative), before the caller sizes anything by it.
void CheckAvailable(TRUVStream& stream, int64_t wanted, int32_t code)
{
    // Comparing with size - position, instead of adding wanted to position, keeps a huge wanted
    // from overflowing. For the message it is clamped to int32: 2^30 columns of 8 bytes ask for
    // 8589934592 bytes and are reported as 2147483647, with 0 bytes read.
    const int64_t position = stream.GetPosition();
    const int64_t size = stream.GetSize();
    if (wanted < 0 || wanted > size - position)
        throw ERUVException::Fmt(code, ReadFailureText, int32_t(position), int32_t(size),
                                 int32_t(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX)), 0);
}

std::string ReadChars(TRUVStream& stream, int64_t length, int32_t code)
{
    // Must come before the string is built: a negative length would turn into an enormous size_t
    // in the cast below.
    CheckAvailable(stream, length, code);
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0)
        ReadBufferFromStream(text.data(), static_cast<int32_t>(length), stream, code);
    return text;
}

// A short string has a one-byte length, so 255 characters is the most it can hold. Longer text
// raises std::out_of_range, not a native error, and is never cut.
uint8_t ShortStringLength(const std::string& text)
{
    if (text.size() > 255)
        throw std::out_of_range("Range check error: name longer than 255 characters");
    return static_cast<uint8_t>(text.size());
}

// A whole short string: its length byte, then the characters.
std::string WholeShortString(const std::string& text)
{
    // "abc" becomes four bytes: 3, a, b, c.
    return std::string(1, static_cast<char>(ShortStringLength(text))) + text;
}

// The name held in the bytes of a whole short string; a length byte that
// claims more than the bytes hold is cut to them.
std::string NameFromWholeShortString(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    // The bytes 5, a, b hold only two characters, so min(5, 2) yields "ab". The empty case is
    // handled above because size() - 1 would wrap.
    const size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[0]), bytes.size() - 1);
    return bytes.substr(1, length);
}

// Reference layout of NOT NULL and CHECK: three IDs, then three names each
// as a byte L = length + 1 and the L bytes of the whole short string.
struct ByteLengthCodes {
    int32_t ids[3];
    int32_t names[6];  // L1, name 1, L2, name 2, L3, name 3
};

// Reading and writing have separate code tables, so the error number alone tells the direction,
// the constraint kind and the step.
constexpr ByteLengthCodes NotNullRead = {{10249, 10250, 10251}, {10252, 10253, 10254, 10255, 10256, 10257}};
constexpr ByteLengthCodes NotNullWrite = {{10240, 10241, 10242}, {10243, 10244, 10245, 10246, 10247, 10248}};
constexpr ByteLengthCodes CheckRead = {{10230, 10231, 10232}, {10233, 10234, 10235, 10236, 10237, 10238}};
constexpr ByteLengthCodes CheckWrite = {{10227, 10228, 10229}, {10221, 10222, 10223, 10224, 10225, 10226}};

void WriteByteLengthReferences(TRUVStream& stream, const TRUVConstraintReference (&refs)[3],
                               const ByteLengthCodes& codes)
{
    // All three IDs go out before the first name; ReadByteLengthReferences depends on that
    // grouping.
    for (int i = 0; i < 3; ++i)
        WriteInt32ToStream(stream, refs[i].ID, codes.ids[i]);
    for (int i = 0; i < 3; ++i) {
        // Stricter than the short string's own limit: with 255 characters the whole string has 256
        // bytes, and L would wrap to 0 in its single byte. The longest name here is therefore 254.
        if (refs[i].Name.size() >= 255)
            throw std::out_of_range("Range check error: reference name too long");
        const std::string whole = WholeShortString(refs[i].Name);
        WriteUInt8ToStream(stream, static_cast<uint8_t>(whole.size()), codes.names[2 * i]);
        WriteChars(stream, whole, codes.names[2 * i + 1]);
    }
}

void ReadByteLengthReferences(TRUVStream& stream, TRUVConstraintReference (&refs)[3], const ByteLengthCodes& codes)
{
    for (int i = 0; i < 3; ++i)
        refs[i].ID = ReadInt32FromStream(stream, codes.ids[i]);
    for (int i = 0; i < 3; ++i) {
        // The byte counts the inner length byte as well, so "ID" arrives as 3, 2, I, D. An L of 0
        // reads nothing and gives an empty name.
        const uint8_t length = ReadUInt8FromStream(stream, codes.names[2 * i]);
        refs[i].Name = NameFromWholeShortString(ReadChars(stream, length, codes.names[2 * i + 1]));
    }
}

// Same inner form as the byte-length references, but with an int32 in front. A negative or too
// large length is refused by ReadChars under bytesCode, not lengthCode.
std::string ReadWholeShortString(TRUVStream& stream, int32_t lengthCode, int32_t bytesCode)
{
    const int32_t length = ReadInt32FromStream(stream, lengthCode);
    return NameFromWholeShortString(ReadChars(stream, length, bytesCode));
}

void WriteWholeShortString(TRUVStream& stream, const std::string& text, int32_t lengthCode, int32_t bytesCode)
{
    // Built before anything is written, so a name over 255 characters throws without leaving a
    // lone length in the stream.
    const std::string whole = WholeShortString(text);
    WriteInt32ToStream(stream, static_cast<int32_t>(whole.size()), lengthCode);
    WriteChars(stream, whole, bytesCode);
}

// Plain characters after an int32 count, with no inner length byte; the form is therefore not
// interchangeable with ReadWholeShortString, and names may pass 255 characters.
std::string ReadCountedChars(TRUVStream& stream, int32_t lengthCode, int32_t charsCode)
{
    const int32_t length = ReadInt32FromStream(stream, lengthCode);
    return ReadChars(stream, length, charsCode);
}

void WriteCountedChars(TRUVStream& stream, const std::string& text, int32_t lengthCode, int32_t charsCode)
{
    WriteInt32ToStream(stream, static_cast<int32_t>(text.size()), lengthCode);
    WriteChars(stream, text, charsCode);
}

// Smallest stream sizes of one list item, for checking counts read.
constexpr int64_t MinIndexColumnBytes = 3;
// A 4-byte field ID and the 4-byte length of the name. It is a lower bound for refusing absurd
// counts, not the real size of an item.
constexpr int64_t MinUniqueColumnBytes = 8;
// Also an ID and a length of 4 bytes each; an item with an empty name takes exactly this much.
constexpr int64_t MinForeignKeyColumnBytes = 8;

// Largest declared size whose buffer bytes (2 * size + 2 for wide text) fit.
constexpr int32_t MaxDeclaredFieldSize = (INT32_MAX - 2) / 2;

}  // namespace

int64_t SequenceTypeMaximum(TRUVBaseFieldType type) { return IntegerTypeRange(type).High; }

// --- TRUVMetaObjectDef ----------------------------------------------------

TRUVMetaObjectDef::~TRUVMetaObjectDef() = default;

// Copies only what all objects share. Derived versions call it first and then copy their own
// members.
void TRUVMetaObjectDef::Assign(const TRUVMetaObjectDef& source)
{
    Name = source.Name;
    ObjectID = source.ObjectID;
}

void TRUVMetaObjectDef::LoadFromStream(TRUVStream& stream)
{
    // One byte cannot exceed 255, so the length needs no range check; ReadChars still compares it
    // with what the stream has left.
    const uint8_t length = ReadUInt8FromStream(stream, 10166);
    Name = ReadChars(stream, length, 10167);
    ObjectID = ReadInt32FromStream(stream, 10169);
}

void TRUVMetaObjectDef::SaveToStream(TRUVStream& stream)
{
    WriteUInt8ToStream(stream, ShortStringLength(Name), 10164);
    WriteChars(stream, Name, 10165);
    WriteInt32ToStream(stream, ObjectID, 10168);
}

// --- TRUVSequenceDef ------------------------------------------------------

void TRUVSequenceDef::Assign(const TRUVMetaObjectDef& source)
{
    TRUVMetaObjectDef::Assign(source);
    // The cast is unchecked: source has to be a sequence definition. The lists meet this by
    // pairing items of the same class.
    const auto& other = static_cast<const TRUVSequenceDef&>(source);
    DataType = other.DataType;
    MinValue = other.MinValue;
    MaxValue = other.MaxValue;
    CurrentValue = other.CurrentValue;
    Increment = other.Increment;
    Cycled = other.Cycled;
}

void TRUVSequenceDef::LoadFromStream(TRUVStream& stream)
{
    // The base part has to be read first, in the order SaveToStream wrote it; a field added to one
    // side must be added at the same place in the other.
    TRUVMetaObjectDef::LoadFromStream(stream);
    DataType = ReadUInt8FromStream(stream, 10212);
    MinValue = ReadInt64FromStream(stream, 10213);
    MaxValue = ReadInt64FromStream(stream, 10214);
    CurrentValue = ReadInt64FromStream(stream, 10215);
    Increment = ReadInt64FromStream(stream, 10216);
    Cycled = ReadBool(stream, 10217);
}

void TRUVSequenceDef::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteUInt8ToStream(stream, DataType, 10206);
    WriteInt64ToStream(stream, MinValue, 10207);
    WriteInt64ToStream(stream, MaxValue, 10208);
    WriteInt64ToStream(stream, CurrentValue, 10209);
    WriteInt64ToStream(stream, Increment, 10210);
    WriteUInt8ToStream(stream, Cycled ? 1 : 0, 10211);
}

// Advances the sequence and returns the new value, so CurrentValue is the last value given out and
// the first call yields CurrentValue + Increment. With CurrentValue 9, Increment 5 and MaxValue 12
// the sum 14 is too high: a cycled sequence returns MinValue, another raises 30009 and keeps
// CurrentValue at 9.
int64_t TRUVSequenceDef::NextValue()
{
    // Tested before adding: the sum may not leave int64, and a sequence
    // feeding a narrow column stops at that column's maximum instead of
    // wrapping into values the column already holds.
    const int64_t maximum = std::min(MaxValue, SequenceTypeMaximum(DataType));
    int64_t next = 0;
    // The overflow test stands first because next holds a wrapped number after an overflow and
    // could look acceptable to the comparison.
    if (__builtin_add_overflow(CurrentValue, Increment, &next) || next > maximum) {
        if (!Cycled)
            throw ERUVException::Fmt(30009, "Sequence '%s' overflow", Name.c_str());
        // Cycling restarts exactly at MinValue; the amount by which the maximum was passed is
        // dropped.
        next = MinValue;
    }
    CurrentValue = next;
    return next;
}

// --- TRUVFieldDef ---------------------------------------------------------

void TRUVFieldDef::Assign(const TRUVMetaObjectDef& source)
{
    TRUVMetaObjectDef::Assign(source);
    // source must be a field definition. FormatVersion is not among the copied members;
    // TRUVFieldDefs sets it on each field just before loading or saving it.
    const auto& other = static_cast<const TRUVFieldDef&>(source);
    BaseType = other.BaseType;
    AdvancedType = other.AdvancedType;
    Size = other.Size;
    StoredDataSize = other.StoredDataSize;
    BufferDataSize = other.BufferDataSize;
    // Sizes and offsets are copied as they are, not recalculated, so they still describe the
    // source's layout. If the target list differs in its fields, CalcRecordLayout has to run on
    // it.
    StoredOffset = other.StoredOffset;
    BufferOffset = other.BufferOffset;
    SequenceID = other.SequenceID;
    DefaultValue.Assign(other.DefaultValue, true);
    BlobCompressionAlgorithm = other.BlobCompressionAlgorithm;
    BlobCompressionMode = other.BlobCompressionMode;
    BlobBlockSize = other.BlobBlockSize;
    AutoincIncrement = other.AutoincIncrement;
    AutoincInitialValue = other.AutoincInitialValue;
    AutoincMinValue = other.AutoincMinValue;
    AutoincMaxValue = other.AutoincMaxValue;
    AutoincCycled = other.AutoincCycled;
}

void TRUVFieldDef::SetDataType(TRUVAdvancedFieldType advancedType, int32_t size)
{
    // The type is resolved before any member changes, so an unsupported one raises 30007 and
    // leaves the field as it was. Only the sizes are refreshed afterwards; offsets of this and
    // later fields stay old until CalcRecordLayout.
    const TRUVBaseFieldType base = AdvancedTypeToBaseType(advancedType);
    if (base == 0)
        throw ERUVException::Fmt(30007, "Unsuported data type '%s'", AdvancedTypeToSQLName(advancedType).c_str());
    AdvancedType = advancedType;
    BaseType = base;
    Size = size;
    CalcDataSizes();
}

void TRUVFieldDef::CalcDataSizes()
{
    // The record buffer and the stored record can give a field different widths. BLOB and
    // variable-length string types take 6 bytes in the stored record whatever Size says, and a
    // BLOB's buffer part is fixed too; other types have the same width in both. BaseType and Size
    // must be set before this runs.
    BufferDataSize = IsBLOBBaseType(BaseType) ? BlobBufferPlaceSize : GetBaseTypeDataSize(BaseType, Size);
    StoredDataSize = (IsBLOBBaseType(BaseType) || IsVarStringBaseType(BaseType)) ? 6 : BufferDataSize;
}

// Load and save both ask this, so the settings are present or absent on both sides alike. The
// answer for variable-length strings depends on FormatVersion: a wrong version makes the reader
// take the following fields from the wrong bytes.
bool TRUVFieldDef::HasBlobSettingsInStream() const
{
    return IsBLOBBaseType(BaseType) ||
           (IsVarStringBaseType(BaseType) && FormatVersion >= VarStringBlobSettingsVersion);
}

void TRUVFieldDef::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::LoadFromStream(stream);
    BaseType = ReadUInt8FromStream(stream, 10187);
    AdvancedType = ReadUInt8FromStream(stream, 10188);
    // The largest size accepted is 1073741822; its wide text needs 2 * size + 2 = 2147483646
    // bytes, which still fits an int32.
    Size = ReadInt32FromStream(stream, 10189);
    // A size whose record-buffer bytes would not fit an int32 can only come
    // from damaged metadata.
    if (Size < 0 || Size > MaxDeclaredFieldSize)
        throw ERUVException::Fmt(10189, "Invalid field size %d", Size);
    // Runs for both branches below, since an autoincrement field has no default value in the
    // stream that could replace an older one.
    DefaultValue.Clear(BaseType);
    if (HasBlobSettingsInStream()) {
        BlobCompressionAlgorithm = ReadUInt8FromStream(stream, 10192);
        BlobCompressionMode = ReadUInt8FromStream(stream, 10193);
        BlobBlockSize = ReadInt32FromStream(stream, 10194);
    }
    // The stream holds either the autoincrement settings or a default value, never both.
    // AdvancedType, read above, decides which, so it must be known by now.
    if (IsAutoIncAdvancedType(AdvancedType)) {
        SequenceID = ReadInt32FromStream(stream, 10195);
        AutoincIncrement = ReadInt64FromStream(stream, 10690);
        AutoincInitialValue = ReadInt64FromStream(stream, 10691);
        AutoincMinValue = ReadInt64FromStream(stream, 10692);
        AutoincMaxValue = ReadInt64FromStream(stream, 10693);
        AutoincCycled = ReadBool(stream, 10694);
    } else {
        DefaultValue.LoadFromStream(stream);
    }
    // The data sizes are not stored; they follow from BaseType and Size and are derived again
    // after each load.
    CalcDataSizes();
}

void TRUVFieldDef::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteUInt8ToStream(stream, BaseType, 10170);
    WriteUInt8ToStream(stream, AdvancedType, 10171);
    WriteInt32ToStream(stream, Size, 10172);
    if (HasBlobSettingsInStream()) {
        WriteUInt8ToStream(stream, BlobCompressionAlgorithm, 10175);
        WriteUInt8ToStream(stream, BlobCompressionMode, 10176);
        WriteInt32ToStream(stream, BlobBlockSize, 10177);
    }
    // Must make the same choice as LoadFromStream: the autoincrement block here takes 4 + 4 * 8 +
    // 1 = 37 bytes, and the reader has no other way to tell it from a default value.
    if (IsAutoIncAdvancedType(AdvancedType)) {
        WriteInt32ToStream(stream, SequenceID, 10178);
        WriteInt64ToStream(stream, AutoincIncrement, 10685);
        WriteInt64ToStream(stream, AutoincInitialValue, 10686);
        WriteInt64ToStream(stream, AutoincMinValue, 10687);
        WriteInt64ToStream(stream, AutoincMaxValue, 10688);
        WriteUInt8ToStream(stream, AutoincCycled ? 1 : 0, 10689);
    } else {
        DefaultValue.SaveToStream(stream);
    }
}

// --- TRUVIndexDef ---------------------------------------------------------

void TRUVIndexDef::SetColumnCount(int32_t count)
{
    if (count < 0)
        throw std::out_of_range("Range check error: negative column count");
    // Growth goes through make_unique because resize alone would add null pointers, which
    // GetColumn could not refer to. The resize below then only cuts the list when count is
    // smaller; the columns that remain keep their contents.
    while (GetColumnCount() < count)
        columns_.push_back(std::make_unique<TRUVIndexColumn>());
    columns_.resize(static_cast<size_t>(count));
}

void TRUVIndexDef::Assign(const TRUVMetaObjectDef& source)
{
    TRUVMetaObjectDef::Assign(source);
    const auto& other = static_cast<const TRUVIndexDef&>(source);
    IndexKind = other.IndexKind;
    Unique = other.Unique;
    Primary = other.Primary;
    RootPage = other.RootPage;
    Temporary = other.Temporary;
    // Brings the target to the same number of columns first, so each GetColumn(i) below exists.
    // The columns are copied by value, and the two definitions share none of them.
    SetColumnCount(other.GetColumnCount());
    for (int32_t i = 0; i < other.GetColumnCount(); ++i)
        GetColumn(i) = other.GetColumn(i);
}

void TRUVIndexDef::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::LoadFromStream(stream);
    IndexKind = ReadUInt8FromStream(stream, 10349);
    Unique = ReadBool(stream, 10350);
    Primary = ReadBool(stream, 10351);
    const int32_t count = ReadInt32FromStream(stream, 10352);
    // The product is taken in 64 bits: a count of 1000000000 asks for 3000000000 bytes, which an
    // int32 could not hold. A negative count gives a negative product and is refused as well, so
    // SetColumnCount sees only plausible counts.
    CheckAvailable(stream, int64_t(count) * MinIndexColumnBytes, 10352);
    SetColumnCount(count);
    RootPage = ReadInt32FromStream(stream, 10353);
    // Not part of the stream. TRUVIndexDefs::SaveToStream leaves temporary indexes out, so
    // whatever is loaded is a persistent one.
    Temporary = false;
    for (int32_t i = 0; i < count; ++i) {
        TRUVIndexColumn& column = GetColumn(i);
        const uint8_t length = ReadUInt8FromStream(stream, 10358);
        column.FieldName = ReadChars(stream, length, 10359);
        column.Descending = ReadBool(stream, 10360);
        column.CaseInsensitive = ReadBool(stream, 10361);
    }
}

void TRUVIndexDef::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteUInt8ToStream(stream, IndexKind, 10344);
    WriteUInt8ToStream(stream, Unique ? 1 : 0, 10345);
    WriteUInt8ToStream(stream, Primary ? 1 : 0, 10346);
    WriteInt32ToStream(stream, GetColumnCount(), 10347);
    WriteInt32ToStream(stream, RootPage, 10348);
    // The name check sits inside the loop, so when it throws, the header and the earlier columns
    // are already in the stream.
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        const TRUVIndexColumn& column = GetColumn(i);
        if (column.FieldName.empty() || column.FieldName.size() > 255)
            throw std::out_of_range("Range check error: index column name");
        WriteUInt8ToStream(stream, static_cast<uint8_t>(column.FieldName.size()), 10354);
        WriteChars(stream, column.FieldName, 10355);
        WriteUInt8ToStream(stream, column.Descending ? 1 : 0, 10356);
        WriteUInt8ToStream(stream, column.CaseInsensitive ? 1 : 0, 10357);
    }
}

// --- constraints ----------------------------------------------------------

void TRUVConstraintDef::Assign(const TRUVMetaObjectDef& source)
{
    TRUVMetaObjectDef::Assign(source);
    // Kind is not copied: the target was created for its kind, as TRUVConstraintDefs::Assign does
    // through AddByKind.
    const auto& other = static_cast<const TRUVConstraintDef&>(source);
    for (int i = 0; i < 3; ++i)
        References[i] = other.References[i];
}

void TRUVConstraintDefNotNull::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::LoadFromStream(stream);
    // Fills all three references: first their IDs, then their names, with the error numbers of
    // this constraint kind.
    ReadByteLengthReferences(stream, References, NotNullRead);
}

void TRUVConstraintDefNotNull::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteByteLengthReferences(stream, References, NotNullWrite);
}

void TRUVConstraintDefCheck::Assign(const TRUVMetaObjectDef& source)
{
    TRUVConstraintDef::Assign(source);
    const auto& other = static_cast<const TRUVConstraintDefCheck&>(source);
    // The two limits are copied after the references, and they also follow them in the stream, the
    // minimum first.
    MinValue.Assign(other.MinValue, true);
    MaxValue.Assign(other.MaxValue, true);
}

void TRUVConstraintDefCheck::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::LoadFromStream(stream);
    ReadByteLengthReferences(stream, References, CheckRead);
    // The values carry their own stream form, so the maximum starts wherever the minimum's reader
    // stopped; swapping the two calls would exchange the limits without any error.
    MinValue.LoadFromStream(stream);
    MaxValue.LoadFromStream(stream);
}

void TRUVConstraintDefCheck::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteByteLengthReferences(stream, References, CheckWrite);
    MinValue.SaveToStream(stream);
    MaxValue.SaveToStream(stream);
}

void TRUVConstraintDefUnique::Assign(const TRUVMetaObjectDef& source)
{
    TRUVConstraintDef::Assign(source);
    // Copies the whole column vector, replacing what the target held.
    Columns = static_cast<const TRUVConstraintDefUnique&>(source).Columns;
}

void TRUVConstraintDefUnique::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::LoadFromStream(stream);
    // This kind uses its own layout: three IDs, then three names with int32 lengths, then the
    // columns. It cannot be read with ReadByteLengthReferences, which expects one-byte lengths.
    References[0].ID = ReadInt32FromStream(stream, 30303);
    References[1].ID = ReadInt32FromStream(stream, 30304);
    References[2].ID = ReadInt32FromStream(stream, 30317);
    References[0].Name = ReadWholeShortString(stream, 30305, 30306);
    References[1].Name = ReadWholeShortString(stream, 30307, 30308);
    References[2].Name = ReadWholeShortString(stream, 30321, 30322);
    const int32_t count = ReadInt32FromStream(stream, 30309);
    CheckAvailable(stream, int64_t(count) * MinUniqueColumnBytes, 30309);
    // assign drops the columns of an earlier load, so reading into a used object does not append
    // to them. The count was checked against the stream just above, before it sizes the vector.
    Columns.assign(static_cast<size_t>(count), TRUVConstraintColumn{});
    for (TRUVConstraintColumn& column : Columns) {
        column.FieldID = ReadInt32FromStream(stream, 30310);
        column.FieldName = ReadWholeShortString(stream, 30311, 30312);
    }
}

void TRUVConstraintDefUnique::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteInt32ToStream(stream, References[0].ID, 30313);
    WriteInt32ToStream(stream, References[1].ID, 30314);
    WriteInt32ToStream(stream, References[2].ID, 30318);
    WriteWholeShortString(stream, References[0].Name, 30315, 30316);
    WriteWholeShortString(stream, References[1].Name, 30317, 30318);
    WriteWholeShortString(stream, References[2].Name, 30323, 30324);
    // The count has to precede the columns, as the reader sizes its vector by it before it reads
    // the first one.
    WriteInt32ToStream(stream, static_cast<int32_t>(Columns.size()), 30319);
    for (const TRUVConstraintColumn& column : Columns) {
        WriteInt32ToStream(stream, column.FieldID, 30320);
        WriteWholeShortString(stream, column.FieldName, 30321, 30322);
    }
}

void TRUVConstraintDefForeignKeyAction::Assign(const TRUVMetaObjectDef& source)
{
    TRUVConstraintDef::Assign(source);
    // source must be of this same class; the unchecked cast relies on the list having matched the
    // kinds.
    const auto& other = static_cast<const TRUVConstraintDefForeignKeyAction&>(source);
    Columns = other.Columns;
    DeleteAction = other.DeleteAction;
    UpdateAction = other.UpdateAction;
    MatchType = other.MatchType;
}

void TRUVConstraintDefForeignKeyAction::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::LoadFromStream(stream);
    // Here each name comes before its ID, and only the first two references are in the stream;
    // References[2] is neither read nor written by this form.
    References[0].Name = ReadCountedChars(stream, 11398, 11399);
    References[0].ID = ReadInt32FromStream(stream, 11400);
    References[1].Name = ReadCountedChars(stream, 11439, 11440);
    References[1].ID = ReadInt32FromStream(stream, 11441);
    // The order in the stream is the order of these calls, not that of the error numbers:
    // MatchType comes last of the three although its number is the lowest. SaveToStream keeps the
    // same order.
    DeleteAction = ReadUInt8FromStream(stream, 11402);
    UpdateAction = ReadUInt8FromStream(stream, 11403);
    MatchType = ReadUInt8FromStream(stream, 11401);
    const int32_t count = ReadInt32FromStream(stream, 11404);
    CheckAvailable(stream, int64_t(count) * MinForeignKeyColumnBytes, 11404);
    Columns.assign(static_cast<size_t>(count), TRUVConstraintColumn{});
    for (TRUVConstraintColumn& column : Columns) {
        column.FieldID = ReadInt32FromStream(stream, 11405);
        column.FieldName = ReadCountedChars(stream, 11406, 11407);
    }
}

void TRUVConstraintDefForeignKeyAction::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDef::SaveToStream(stream);
    WriteCountedChars(stream, References[0].Name, 11408, 11409);
    WriteInt32ToStream(stream, References[0].ID, 11410);
    WriteCountedChars(stream, References[1].Name, 11436, 11437);
    WriteInt32ToStream(stream, References[1].ID, 11438);
    WriteUInt8ToStream(stream, DeleteAction, 11412);
    WriteUInt8ToStream(stream, UpdateAction, 11413);
    WriteUInt8ToStream(stream, MatchType, 11411);
    WriteInt32ToStream(stream, static_cast<int32_t>(Columns.size()), 11414);
    // Each column is written as ID, then counted name, at least the 8 bytes on which the reader's
    // check of the count is based.
    for (const TRUVConstraintColumn& column : Columns) {
        WriteInt32ToStream(stream, column.FieldID, 11415);
        WriteCountedChars(stream, column.FieldName, 11416, 11417);
    }
}

// --- TRUVMetaObjectDefs ---------------------------------------------------

TRUVMetaObjectDefs::~TRUVMetaObjectDefs() = default;

// Takes ownership: the list deletes def later, so the caller must pass a heap object that nothing
// else owns.
void TRUVMetaObjectDefs::Add(TRUVMetaObjectDef* def) { items_.emplace_back(def); }

// Assign calls this to get a new item of the right class appended to the list. The base class does
// not know which one to create, so a derived list that uses the base Assign has to override it.
TRUVMetaObjectDef* TRUVMetaObjectDefs::InternalAddCreated()
{
    throw ERUVException::Fmt(30339, "The method '%s' not overrided in class '%s'", "InternalAddCreated",
                             ClassName());
}

// Empties the list and reads only the item count; the derived class then creates and loads
// LoadedCount items. Nothing is sized by the number, since items are added one at a time, and a
// negative one just leaves the list empty.
void TRUVMetaObjectDefs::LoadFromStream(TRUVStream& stream)
{
    Clear();
    LoadedCount = ReadInt32FromStream(stream, 10159);
}

void TRUVMetaObjectDefs::SaveToStream(TRUVStream& stream) { WriteInt32ToStream(stream, GetCount(), 10158); }

namespace {

// The first item whose name (without regard to case, as AnsiSameText
// compares) an earlier item already has, or the count when none has: found
// through the names in order rather than by a look at every earlier item.
int32_t FirstRepeatedName(const TRUVMetaObjectDefs& defs)
{
    // Built once, on the first call, and then shared; each comparison is a table lookup per
    // character, which matters because sorting compares names many times.
    static const std::array<unsigned char, 256> upperOf = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = AnsiUpperChar(static_cast<unsigned char>(c));
        return table;
    }();
    const int32_t count = defs.GetCount();
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Gives -1, 0 or 1. When one name is the beginning of the other, the shorter sorts first, so 0
    // means equal length and equal characters apart from case.
    const auto compare = [&](const std::string& a, const std::string& b) {
        const size_t common = std::min(a.size(), b.size());
        for (size_t i = 0; i < common; ++i) {
            const unsigned char x = upperOf[static_cast<unsigned char>(a[i])];
            const unsigned char y = upperOf[static_cast<unsigned char>(b[i])];
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    };
    // Equal names are ordered by position, so in each run of equal names the first entry is the
    // earliest item and the rest are repeats.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int c = compare(defs.GetItem(a)->Name, defs.GetItem(b)->Name);
        return c != 0 ? c < 0 : a < b;
    });
    // Each entry equal to its neighbour before it is a repeat, and the smallest position wins. For
    // A, b, B, a the sorted order is 0, 3, 1, 2; the repeats are 3 and 2, so the result is 2, the
    // same item a front-to-back search would reach first.
    int32_t first = count;
    for (size_t i = 1; i < order.size(); ++i)
        if (compare(defs.GetItem(order[i - 1])->Name, defs.GetItem(order[i])->Name) == 0)
            first = std::min(first, order[i]);
    return first;
}

}  // namespace

void TRUVMetaObjectDefs::Assign(const TRUVMetaObjectDefs& source)
{
    // The old items go first, so source must be a different list; its count is taken only after
    // this.
    Clear();
    const int32_t count = source.GetCount();
    // Up to eight items, each name is looked up among those already copied; longer lists are
    // checked once by sorting. In the short case repeated equals count, so i never reaches it.
    const int32_t repeated = count > 8 ? FirstRepeatedName(source) : count;
    for (int32_t i = 0; i < count; ++i) {
        const TRUVMetaObjectDef* item = source.GetItem(i);
        // Raised at the first repeated name. The items before it have already been copied and stay
        // in the list.
        if (i == repeated || (count <= 8 && IndexOfName(item->Name) >= 0))
            throw ERUVException::Fmt(10424, "Duplicate field name %s", item->Name.c_str());
        // The new item is in the list, and owned by it, before it is filled in.
        InternalAddCreated()->Assign(*item);
    }
}

void TRUVMetaObjectDefs::Delete(int32_t index)
{
    // Valid positions are 0 to count - 1. Erasing destroys the item, so pointers to it obtained
    // earlier end here, and later items move down by one.
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("List index out of bounds");
    items_.erase(items_.begin() + index);
}

void TRUVMetaObjectDefs::Insert(int32_t index, TRUVMetaObjectDef* def)
{
    // Ownership is taken before the check, so def is deleted even when the index is refused; the
    // caller must not use it after an exception. An index equal to the count appends.
    std::unique_ptr<TRUVMetaObjectDef> owned(def);
    if (index < 0 || index > GetCount())
        throw std::out_of_range("List index out of bounds");
    items_.insert(items_.begin() + index, std::move(owned));
}

void TRUVMetaObjectDefs::Move(int32_t currentIndex, int32_t newIndex)
{
    if (currentIndex < 0 || currentIndex >= GetCount() || newIndex < 0 || newIndex >= GetCount())
        throw std::out_of_range("List index out of bounds");
    // newIndex is the position the item has at the end, after its removal has closed the gap.
    // Moving 0 to 2 in A, B, C, D first leaves B, C, D and then gives B, C, A, D. The item object
    // itself stays where it is in memory, so pointers to it remain valid.
    std::unique_ptr<TRUVMetaObjectDef> item = std::move(items_[size_t(currentIndex)]);
    items_.erase(items_.begin() + currentIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

void TRUVMetaObjectDefs::Clear()
{
    // First to last, as deleting item 0 until none is left did, without
    // moving the rest down at each step.
    for (auto& item : items_)
        item.reset();
    items_.clear();
}

void TRUVMetaObjectDefs::SetItem(int32_t index, TRUVMetaObjectDef* def)
{
    // As in Insert, def is owned before at() can throw. A negative index becomes a huge size_t and
    // is refused too. The item previously at this position is deleted.
    std::unique_ptr<TRUVMetaObjectDef> owned(def);
    items_.at(static_cast<size_t>(index)) = std::move(owned);
}

int32_t TRUVMetaObjectDefs::IndexOfName(const std::string& name) const
{
    // Returns the first match, ignoring case, or -1. It is a linear search, which is why Assign
    // avoids it for longer lists.
    for (size_t i = 0; i < items_.size(); ++i)
        if (AnsiSameText(items_[i]->Name, name))
            return static_cast<int32_t>(i);
    return -1;
}

TRUVMetaObjectDef* TRUVMetaObjectDefs::FindByName(const std::string& name) const
{
    // Absence is reported as nullptr, not as an error. The pointer still belongs to the list and
    // lasts only as long as the item does.
    const int32_t index = IndexOfName(name);
    return index < 0 ? nullptr : GetItem(index);
}

int32_t TRUVMetaObjectDefs::IndexOfID(int32_t id) const
{
    // Nothing in the list enforces distinct IDs; when several items share one, the first is found.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->ObjectID == id)
            return static_cast<int32_t>(i);
    return -1;
}

TRUVMetaObjectDef* TRUVMetaObjectDefs::FindByID(int32_t id) const
{
    const int32_t index = IndexOfID(id);
    return index < 0 ? nullptr : GetItem(index);
}

// --- TRUVFieldDefs --------------------------------------------------------

TRUVMetaObjectDef* TRUVFieldDefs::InternalAddCreated()
{
    auto* def = new TRUVFieldDef;
    Add(def);
    return def;
}

void TRUVFieldDefs::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDefs::LoadFromStream(stream);
    for (int32_t i = 0; i < LoadedCount; ++i) {
        // The version is handed down before the field loads, because it decides whether blob
        // settings are expected in the stream. Offsets are not set here: CheckLoadedSizes should
        // pass first, then CalcRecordLayout can add the sizes up in int32.
        TRUVFieldDef* field = AddFieldDef();
        field->FormatVersion = FormatVersion;
        field->LoadFromStream(stream);
    }
}

void TRUVFieldDefs::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDefs::SaveToStream(stream);
    for (int32_t i = 0; i < GetCount(); ++i) {
        // Overwrites the version each field was loaded with, so the whole list is saved in the one
        // format this list names.
        GetFieldDef(i)->FormatVersion = FormatVersion;
        GetFieldDef(i)->SaveToStream(stream);
    }
}

void TRUVFieldDefs::CalcRecordLayout()
{
    static std::atomic<uint64_t> lastLayoutStamp{0};
    // Each calculation in the process takes a new stamp, starting at 1, so two layouts can be told
    // apart by number. Relaxed order is enough, since only the uniqueness of the number matters.
    LayoutStamp = lastLayoutStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    HasBlobOrVarStringFields = HasAutoincFields = HasDefaultValues = false;
    // Both layouts begin after the null bitmap and then advance separately. With a 1-byte bitmap
    // and fields of 4 and 22 buffer bytes, stored as 4 and 6, the second field starts at 5 in
    // both; a third would start at 27 in the buffer and at 11 in the stored record.
    int32_t bufferOffset = GetNullBitmapSize();
    int32_t storedOffset = bufferOffset;
    for (int32_t i = 0; i < GetCount(); ++i) {
        TRUVFieldDef* field = GetFieldDef(i);
        if (IsBLOBBaseType(field->BaseType) || IsVarStringBaseType(field->BaseType))
            HasBlobOrVarStringFields = true;
        if (IsAutoIncAdvancedType(field->AdvancedType))
            HasAutoincFields = true;
        if (!field->DefaultValue.IsNull())
            HasDefaultValues = true;
        field->BufferOffset = bufferOffset;
        field->StoredOffset = storedOffset;
        bufferOffset += field->BufferDataSize;
        storedOffset += field->StoredDataSize;
    }
}

void TRUVFieldDefs::CheckLoadedSizes() const
{
    // Run on loaded metadata before CalcRecordLayout, whose int32 sums rely on the bound proved
    // here. The total is kept in 64 bits.
    int64_t size = GetNullBitmapSize();
    for (int32_t i = 0; i < GetCount(); ++i) {
        const TRUVFieldDef& field = *GetFieldDef(i);
        if (field.BufferDataSize <= 0 || field.BufferDataSize > INT32_MAX / 4 ||
            field.StoredDataSize < 0 || field.StoredDataSize > INT32_MAX / 4)
            throw ERUVException::Fmt(10131, "Invalid record size = %d", static_cast<int>(field.BufferDataSize));
        // Adding the larger of the two widths bounds both layouts with one sum. Two fields of
        // 300000000 bytes each pass the single-field limit of 536870911, but their sum of
        // 600000000 is refused at the second.
        size += std::max(field.BufferDataSize, field.StoredDataSize);
        if (size > INT32_MAX / 4)
            throw ERUVException::Fmt(10131, "Invalid record size = %d", static_cast<int>(INT32_MAX / 4));
    }
}

int32_t TRUVFieldDefs::GetRecordDataSize() const
{
    // Read from the last field's offset, so it is correct only after CalcRecordLayout. Without
    // fields, the record is just the null bitmap.
    if (GetCount() == 0)
        return GetNullBitmapSize();
    const TRUVFieldDef* last = GetFieldDef(GetCount() - 1);
    return last->BufferOffset + last->BufferDataSize;
}

// --- TRUVIndexDefs --------------------------------------------------------

TRUVMetaObjectDef* TRUVIndexDefs::InternalAddCreated()
{
    // Lets the inherited Assign create index definitions; the list owns the new object and the
    // caller only borrows the pointer.
    auto* def = new TRUVIndexDef;
    Add(def);
    return def;
}

void TRUVIndexDefs::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDefs::LoadFromStream(stream);
    for (int32_t i = 0; i < LoadedCount; ++i)
        AddIndexDef()->LoadFromStream(stream);
}

void TRUVIndexDefs::SaveToStream(TRUVStream& stream)
{
    // The base SaveToStream would write the full count. Temporary indexes are skipped below, so
    // they must be left out of the number too, or a reader would expect items that are not there.
    int32_t stored = 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!GetIndexDef(i)->Temporary)
            ++stored;
    WriteInt32ToStream(stream, stored, 10343);
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!GetIndexDef(i)->Temporary)
            GetIndexDef(i)->SaveToStream(stream);
}

TRUVIndexDef* TRUVIndexDefs::GetPrimaryIndex() const
{
    // Takes the first index marked as primary; a table without one gives nullptr, which callers
    // have to expect.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetIndexDef(i)->Primary)
            return GetIndexDef(i);
    return nullptr;
}

int32_t TRUVIndexDefs::FindIndexByFields(const std::vector<std::string>* fieldNames,
                                         const std::vector<std::string>* directions,
                                         const std::vector<std::string>* cases) const
{
    // The three lists run in parallel, one entry per wanted column. Null lists and unequal lengths
    // are refused up front, because the loop below indexes all of them by the position in
    // fieldNames.
    if (fieldNames == nullptr)
        throw ERUVException(10389, "Nil pointer occured");
    if (directions == nullptr)
        throw ERUVException(10390, "Nil pointer occured");
    if (cases == nullptr)
        throw ERUVException(10391, "Nil pointer occured");
    if (directions->size() != fieldNames->size())
        throw ERUVException::Fmt(10276, "Error - different lists length. L1 = %d, L2 = %d",
                                 int32_t(fieldNames->size()), int32_t(directions->size()));
    if (cases->size() != fieldNames->size())
        throw ERUVException::Fmt(10277, "Error - different lists length. L1 = %d, L2 = %d",
                                 int32_t(fieldNames->size()), int32_t(cases->size()));
    // Looks for an index whose leading columns match the request in order; extra columns after
    // them do not matter. An index on A, B serves a search for A, but not one for B. The first
    // match wins, and the result is its ObjectID, not its position; -1 means none. With no field
    // names at all, the first index matches.
    for (int32_t i = 0; i < GetCount(); ++i) {
        const TRUVIndexDef* index = GetIndexDef(i);
        if (index->GetColumnCount() < int32_t(fieldNames->size()))
            continue;
        bool qualifies = true;
        for (size_t c = 0; c < fieldNames->size() && qualifies; ++c) {
            const TRUVIndexColumn& column = index->GetColumn(int32_t(c));
            const std::string direction = AnsiUpperCase((*directions)[c]);
            const std::string caseRule = AnsiUpperCase((*cases)[c]);
            // Only ASC, DESC, CASE and NO_CASE, in any letter case, rule a column out. Any other
            // word places no demand on that property.
            qualifies = AnsiSameText(column.FieldName, (*fieldNames)[c]) &&
                        !(direction == "ASC" && column.Descending) && !(direction == "DESC" && !column.Descending) &&
                        !(caseRule == "CASE" && column.CaseInsensitive) &&
                        !(caseRule == "NO_CASE" && !column.CaseInsensitive);
        }
        if (qualifies)
            return index->ObjectID;
    }
    return -1;
}

// --- TRUVConstraintDefs ---------------------------------------------------

TRUVConstraintDef* TRUVConstraintDefs::AddByKind(uint8_t kind)
{
    // Goes through the separate Add methods, not straight to Append, so that the flags for foreign
    // keys and references are kept up to date while loading and copying too.
    switch (kind) {
    case ckPrimaryKey:
        return AddPrimaryKey();
    case ckForeignKey:
        return AddForeignKey();
    case ckUnique:
        return AddUnique();
    case ckNotNull:
        return AddNotNull();
    case ckCheck:
        return AddCheck();
    case ckForeignKeyAction:
        return AddForeignKeyAction();
    default:
        throw ERUVException(30035, "Not implemented yet");
    }
}

namespace {

// The list becomes the owner; the typed pointer is returned only so that the caller can fill in
// the object.
template <typename T>
T* Append(TRUVMetaObjectDefs& list)
{
    T* def = new T;
    list.Add(def);
    return def;
}

}  // namespace

TRUVConstraintDefPrimary* TRUVConstraintDefs::AddPrimaryKey() { return Append<TRUVConstraintDefPrimary>(*this); }

// Raises the flag along with the item. A foreign key added through the plain Add would leave
// HasForeignKeys unset.
TRUVConstraintDefForeignKey* TRUVConstraintDefs::AddForeignKey()
{
    HasForeignKeys = true;
    return Append<TRUVConstraintDefForeignKey>(*this);
}

TRUVConstraintDefUnique* TRUVConstraintDefs::AddUnique() { return Append<TRUVConstraintDefUnique>(*this); }

TRUVConstraintDefNotNull* TRUVConstraintDefs::AddNotNull() { return Append<TRUVConstraintDefNotNull>(*this); }

TRUVConstraintDefCheck* TRUVConstraintDefs::AddCheck() { return Append<TRUVConstraintDefCheck>(*this); }

// IsReferenced has to be set here, since HasDeleteActions and HasUpdateActions return false at
// once without it.
TRUVConstraintDefForeignKeyAction* TRUVConstraintDefs::AddForeignKeyAction()
{
    IsReferenced = true;
    return Append<TRUVConstraintDefForeignKeyAction>(*this);
}

void TRUVConstraintDefs::LoadFromStream(TRUVStream& stream)
{
    TRUVMetaObjectDefs::LoadFromStream(stream);
    // Reset before the loop because AddByKind raises the flags again as the items arrive.
    HasForeignKeys = IsReferenced = false;
    for (int32_t i = 0; i < LoadedCount; ++i) {
        // The kind byte stands in front of each item, outside the item's own form, as the class to
        // create must be known before its LoadFromStream can run. The test below relies on
        // ckForeignKeyAction being the highest kind.
        const uint8_t kind = ReadUInt8FromStream(stream, 10220);
        if (kind > ckForeignKeyAction)
            throw ERUVException::Fmt(30316, "Unknown Constraint Type: '%d'", int32_t(kind));
        AddByKind(kind)->LoadFromStream(stream);
    }
}

void TRUVConstraintDefs::SaveToStream(TRUVStream& stream)
{
    TRUVMetaObjectDefs::SaveToStream(stream);
    for (int32_t i = 0; i < GetCount(); ++i) {
        // The list writes the kind, not the constraint, matching the loader, which reads it before
        // the object exists.
        WriteUInt8ToStream(stream, GetConstraintDef(i)->Kind, 10219);
        GetConstraintDef(i)->SaveToStream(stream);
    }
}

void TRUVConstraintDefs::Assign(const TRUVMetaObjectDefs& source)
{
    // Replaces the base version: items differ in class, so each copy is created from the Kind of
    // its source, and names are not checked for repeats. source must hold constraints, as the cast
    // is unchecked, and be another list, as this one is emptied first.
    Clear();
    for (int32_t i = 0; i < source.GetCount(); ++i) {
        const auto* item = static_cast<const TRUVConstraintDef*>(source.GetItem(i));
        AddByKind(item->Kind)->Assign(*item);
    }
}

void TRUVConstraintDefs::Delete(int32_t index)
{
    TRUVMetaObjectDefs::Delete(index);
    // The removed item may or may not have been the last of its kind, so both flags are worked out
    // again from the items that remain.
    HasForeignKeys = IsReferenced = false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        HasForeignKeys = HasForeignKeys || GetConstraintDef(i)->Kind == ckForeignKey;
        IsReferenced = IsReferenced || GetConstraintDef(i)->Kind == ckForeignKeyAction;
    }
}

void TRUVConstraintDefs::Clear()
{
    TRUVMetaObjectDefs::Clear();
    // With no items left, neither flag can hold; leaving them set would make an empty list claim
    // foreign keys or references.
    HasForeignKeys = IsReferenced = false;
}

bool TRUVConstraintDefs::HasDeleteActions() const
{
    // Quick way out for the common case of no foreign key action in the list; the flag only saves
    // the search, and the answer still depends on each action.
    if (!IsReferenced)
        return false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const TRUVConstraintDef* def = GetConstraintDef(i);
        // Kind is tested before the cast, since only this class has a DeleteAction member. One
        // action other than faNoAction is enough.
        if (def->Kind == ckForeignKeyAction &&
            static_cast<const TRUVConstraintDefForeignKeyAction*>(def)->DeleteAction != faNoAction)
            return true;
    }
    return false;
}

bool TRUVConstraintDefs::HasUpdateActions() const
{
    // Works like HasDeleteActions but looks at UpdateAction; the two can differ for the same
    // constraint.
    if (!IsReferenced)
        return false;
    for (int32_t i = 0; i < GetCount(); ++i) {
        const TRUVConstraintDef* def = GetConstraintDef(i);
        if (def->Kind == ckForeignKeyAction &&
            static_cast<const TRUVConstraintDefForeignKeyAction*>(def)->UpdateAction != faNoAction)
            return true;
    }
    return false;
}

// --- TRUVSequenceDefs -----------------------------------------------------

TRUVMetaObjectDef* TRUVSequenceDefs::InternalAddCreated()
{
    // Gives the inherited Assign sequence objects to fill, which makes the unchecked cast in
    // TRUVSequenceDef::Assign hold when the source list holds sequences as well.
    auto* def = new TRUVSequenceDef;
    Add(def);
    return def;
}

}  // namespace ruv
