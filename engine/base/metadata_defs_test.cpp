// Tests of the metadata definitions: persisted streams against golden bytes
// written out field by field, read-back equality, record layouts, lookups,
// sequences, and a bounded fuzz loop over the stream readers.
#include "engine/base/metadata_defs.h"

#include "engine/base/ansi_case.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruv {
namespace {

using Bytes = std::vector<uint8_t>;

// Golden streams are spelled out with these, one persisted field at a time.
struct Golden {
    Bytes bytes;
    // Returning the object lets a whole record be written as one chain, in the order the fields
    // have in the stream. No call aligns or pads, so the bytes lie back to back.
    Golden& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    Golden& I32(int32_t v)
    {
        // Low byte first, four bytes whatever the value. The cast to unsigned keeps the shift well
        // defined for negative numbers: -3 becomes FD FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Golden& I64(int64_t v)
    {
        // Same order as I32 over eight bytes, so 65535 gives FF FF and then six zeros.
        for (int i = 0; i < 8; ++i)
            bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
        return *this;
    }
    // Adds the characters with neither a length nor a terminator. The streams use several length
    // forms, so the caller has to write the one that belongs to the field before calling this.
    Golden& Chars(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The common start of every definition.
    Golden& Object(const std::string& name, int32_t id) { return U8(uint8_t(name.size())).Chars(name).I32(id); }
};

// Works for single definitions and for lists alike, as it needs nothing but SaveToStream. The
// bytes are copied out because the stream's memory goes away with the local stream on return. The
// parameter is a non-const reference, so a temporary cannot be passed.
template <typename T>
Bytes Saved(T& item)
{
    TRUVMemoryStream stream;
    item.SaveToStream(stream);
    return Bytes(stream.Memory(), stream.Memory() + stream.GetSize());
}

// A stream holding bytes, positioned at 0.
class Source {
public:
    explicit Source(const Bytes& bytes)
    {
        // An empty vector may return a null data pointer, so the write is skipped and the stream
        // stays at size 0. Truncated and fuzzed inputs can be empty.
        if (!bytes.empty())
            stream_.Write(bytes.data(), int32_t(bytes.size()));
        // Writing leaves the position behind the last byte; without going back to 0 a reader would
        // find nothing left.
        stream_.SetPosition(0);
    }
    TRUVMemoryStream& operator*() { return stream_; }
    // True when a reader has consumed exactly what was supplied. A field that the reader skips
    // shows up here even if the values loaded before it are right.
    bool AtEnd() { return stream_.GetPosition() == stream_.GetSize(); }

private:
    TRUVMemoryStream stream_;
};

// Compares the persisted settings and the sizes derived from the type. TableFieldNo and the record
// offsets are left out: Assign does not copy the first, and the others come from CalcRecordLayout.
// The checks are non-fatal, so one run reports each differing member.
void ExpectSameField(const TRUVFieldDef& a, const TRUVFieldDef& b)
{
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.ObjectID, b.ObjectID);
    EXPECT_EQ(a.BaseType, b.BaseType);
    EXPECT_EQ(a.AdvancedType, b.AdvancedType);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.BufferDataSize, b.BufferDataSize);
    EXPECT_EQ(a.StoredDataSize, b.StoredDataSize);
    EXPECT_EQ(a.SequenceID, b.SequenceID);
    EXPECT_EQ(a.BlobCompressionAlgorithm, b.BlobCompressionAlgorithm);
    EXPECT_EQ(a.BlobCompressionMode, b.BlobCompressionMode);
    EXPECT_EQ(a.BlobBlockSize, b.BlobBlockSize);
    EXPECT_EQ(a.AutoincIncrement, b.AutoincIncrement);
    EXPECT_EQ(a.AutoincInitialValue, b.AutoincInitialValue);
    EXPECT_EQ(a.AutoincMinValue, b.AutoincMinValue);
    EXPECT_EQ(a.AutoincMaxValue, b.AutoincMaxValue);
    EXPECT_EQ(a.AutoincCycled, b.AutoincCycled);
    EXPECT_EQ(a.DefaultValue.IsNull(), b.DefaultValue.IsNull());
    // Content is read only when both values are non-null; a mismatch in nullness has already been
    // reported by the check above. The length is passed explicitly, so a terminator or an embedded
    // zero byte is compared as well.
    if (!a.DefaultValue.IsNull() && !b.DefaultValue.IsNull()) {
        EXPECT_EQ(a.DefaultValue.DataType, b.DefaultValue.DataType);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.DefaultValue.Data), a.DefaultValue.DataSize),
                  std::string(reinterpret_cast<const char*>(b.DefaultValue.Data), b.DefaultValue.DataSize));
    }
}

// Four fields covering every optional part of the field stream.
void FillFields(TRUVFieldDefs& fields)
{
    TRUVFieldDef* id = fields.AddFieldDef();
    id->Name = "ID";
    id->ObjectID = 11;
    id->SetDataType(AdvancedType::AutoIncWord, 0);
    id->SequenceID = 40;
    id->AutoincIncrement = 2;
    id->AutoincInitialValue = 5;
    id->AutoincMinValue = 1;
    id->AutoincMaxValue = 65535;
    id->AutoincCycled = true;

    TRUVFieldDef* title = fields.AddFieldDef();
    title->Name = "Title";
    title->ObjectID = 12;
    title->SetDataType(AdvancedType::Varchar, 40);
    // These three differ from what a new field holds (the block size default is 102400), so a
    // reader that skipped them would be noticed.
    title->BlobCompressionAlgorithm = 1;
    title->BlobCompressionMode = 6;
    title->BlobBlockSize = 4096;
    title->DefaultValue.SetAsString("none");

    TRUVFieldDef* body = fields.AddFieldDef();
    body->Name = "Body";
    body->ObjectID = 13;
    body->SetDataType(AdvancedType::Memo, 0);
    body->BlobCompressionAlgorithm = 2;
    body->BlobCompressionMode = 9;
    body->BlobBlockSize = 65536;
    // Null but typed: the stream still carries the memo type byte, 19, before the null mark.
    body->DefaultValue.Clear(BaseType::Memo);

    TRUVFieldDef* count = fields.AddFieldDef();
    count->Name = "Count";
    count->ObjectID = 14;
    count->SetDataType(AdvancedType::Integer, 0);
    count->DefaultValue.SetAsInteger(-3);
}

// Builds the expected stream by hand instead of through SaveToStream, so a mistake shared by
// writer and reader cannot hide. The flag decides whether the varchar field carries its six bytes
// of BLOB settings; the memo field has them either way.
Bytes GoldenFields(bool varcharBlobSettings)
{
    Golden g;
    // The field count comes first, as four bytes. No format version is stored, so a reader has to
    // be told it beforehand.
    g.I32(4);
    // After name and ID come the base type byte, the advanced type byte and the declared size.
    // This field starts at byte 4, which puts the types at 11 and 12 and the size at 13 to 16; the
    // damaged-stream test relies on those positions.
    g.Object("ID", 11).U8(10).U8(18).I32(0);
    // Sequence ID, increment, initial value, minimum, maximum and the cycled byte. An autoinc
    // field has this part where the other three have a default value.
    g.I32(40).I64(2).I64(5).I64(1).I64(65535).U8(1);  // autoinc part, no default
    g.Object("Title", 12).U8(3).U8(2).I32(40);
    if (varcharBlobSettings)
        g.U8(1).U8(6).I32(4096);
    // A default value is a type byte, a null mark (0 for present, 255 for null), the data size and
    // the data. The size is 5 for 'none' because the closing zero byte counts.
    g.U8(3).U8(0).I32(5).Chars("none").U8(0);  // default value 'none'
    g.Object("Body", 13).U8(19).U8(33).I32(0);
    g.U8(2).U8(9).I32(65536);  // BLOB settings at any version
    g.U8(19).U8(255);          // null default
    g.Object("Count", 14).U8(7).U8(7).I32(0);
    g.U8(7).U8(0).I32(4).I32(-3);
    return g.bytes;
}

TEST(FieldDefsStream, GoldenBytesAtBothFormatVersionsAndReadBack)
{
    for (const double version : {2.0, 4.1}) {
        TRUVFieldDefs fields;
        FillFields(fields);
        fields.FormatVersion = version;
        // The varchar settings enter the format between the two tested versions: 2.0 gives false
        // here and 4.1 gives true.
        const Bytes expected = GoldenFields(version >= 2.099);
        EXPECT_EQ(Saved(fields), expected) << "version " << version;

        // The reader is fed the hand-written bytes, not the writer's output, so reading is checked
        // even when the comparison above has failed.
        Source source(expected);
        TRUVFieldDefs loaded;
        // Must be set before loading. The wrong version would make the reader take the varchar
        // field's default value for BLOB settings, or the reverse, and lose its place in the
        // stream.
        loaded.FormatVersion = version;
        loaded.LoadFromStream(*source);
        EXPECT_TRUE(source.AtEnd());
        ASSERT_EQ(loaded.LoadedCount, 4);
        ASSERT_EQ(loaded.GetCount(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            if (version < 2.099 && i == 1) {
                // Without BLOB settings in the stream they keep their defaults.
                EXPECT_EQ(loaded.GetFieldDef(i)->BlobBlockSize, 102400);
                continue;
            }
            ExpectSameField(*loaded.GetFieldDef(i), *fields.GetFieldDef(i));
        }
        // The stream holds just the declared size, 40. The buffer takes 41 bytes, the characters
        // plus a terminator, while the stored part takes 6 whatever the text is, as the text is
        // kept outside the record.
        EXPECT_EQ(loaded.GetFieldDef(1)->StoredDataSize, 6) << "sizes are recomputed after loading";
        EXPECT_EQ(loaded.GetFieldDef(1)->BufferDataSize, 41);
    }
}

TEST(IndexDefsStream, TemporaryIndexesAreNotWritten)
{
    TRUVIndexDefs indexes;
    TRUVIndexDef* primary = indexes.AddIndexDef();
    primary->Name = "PK";
    primary->ObjectID = 21;
    primary->Unique = true;
    primary->Primary = true;
    primary->RootPage = 7;
    // The column count has to be set before GetColumn can be used; a position past it throws
    // std::out_of_range.
    primary->SetColumnCount(2);
    primary->GetColumn(0) = {"ID", false, false};
    primary->GetColumn(1) = {"Title", true, true};
    TRUVIndexDef* scratch = indexes.AddIndexDef();
    scratch->Name = "TEMPORARY_TABLE_INDEX_1";
    scratch->Temporary = true;
    scratch->SetColumnCount(1);
    scratch->GetColumn(0).FieldName = "Title";

    Golden g;
    // The count is 1 although the list holds two indexes. Writing 2 would send the reader looking
    // for a second index behind the end of the stream.
    g.I32(1);
    // The third and fourth values after the name and ID are the column count, 2, and the root
    // page, 7. The two bytes before them are the unique and primary flags.
    g.Object("PK", 21).U8(0).U8(1).U8(1).I32(2).I32(7);
    // A column is a length byte, the name, and one byte each for descending and case-insensitive.
    g.U8(2).Chars("ID").U8(0).U8(0);
    g.U8(5).Chars("Title").U8(1).U8(1);
    EXPECT_EQ(Saved(indexes), g.bytes);

    Source source(g.bytes);
    TRUVIndexDefs loaded;
    loaded.LoadFromStream(*source);
    ASSERT_EQ(loaded.GetCount(), 1);
    const TRUVIndexDef* back = loaded.GetIndexDef(0);
    EXPECT_EQ(back->Name, "PK");
    EXPECT_EQ(back->ObjectID, 21);
    EXPECT_TRUE(back->Unique);
    EXPECT_TRUE(back->Primary);
    EXPECT_FALSE(back->Temporary);
    EXPECT_EQ(back->RootPage, 7);
    ASSERT_EQ(back->GetColumnCount(), 2);
    EXPECT_EQ(back->GetColumn(1).FieldName, "Title");
    EXPECT_TRUE(back->GetColumn(1).Descending);
    EXPECT_TRUE(back->GetColumn(1).CaseInsensitive);

    TRUVIndexDef unnamedColumn;
    unnamedColumn.SetColumnCount(1);
    // An empty column name cannot be written. The refusal is a std::out_of_range, not the engine's
    // own exception, so a caller catching ERUVException alone would miss it.
    EXPECT_THROW(Saved(unnamedColumn), std::out_of_range);
}

TEST(ConstraintDefsStream, EveryKindGoldenAndReadBack)
{
    // The entries are added in an order that differs from their kind numbers (0, 1, 3, 4, 2, 5),
    // so the golden bytes also show that the list is written in insertion order.
    TRUVConstraintDefs constraints;
    TRUVConstraintDefPrimary* primary = constraints.AddPrimaryKey();
    primary->Name = "PK_T";
    // Slot 0 stays empty on purpose of the layout check: unused references still occupy an ID and
    // a name in the stream.
    primary->References[1] = {"T", 0};
    primary->References[2] = {"PK", 21};
    primary->Columns = {{"ID", 11}};
    TRUVConstraintDefForeignKey* foreign = constraints.AddForeignKey();
    foreign->Name = "FK_T";
    foreign->References[0] = {"Parent", 3};
    foreign->References[1] = {"FK_T", 30};
    foreign->DeleteAction = faCascade;
    foreign->UpdateAction = faNoAction;
    foreign->MatchType = fmFull;
    foreign->Columns = {{"ParentID", 15}};
    TRUVConstraintDefNotNull* notNull = constraints.AddNotNull();
    notNull->Name = "NN";
    notNull->References[1] = {"T", 0};
    notNull->References[2] = {"Title", 12};
    TRUVConstraintDefCheck* check = constraints.AddCheck();
    check->Name = "CK";
    check->References[2] = {"Count", 14};
    check->MinValue.SetAsInteger(0);
    TRUVConstraintDefUnique* unique = constraints.AddUnique();
    unique->Name = "UQ";
    unique->Columns = {{"A", 1}, {"B", 2}};
    TRUVConstraintDefForeignKeyAction* action = constraints.AddForeignKeyAction();
    action->Name = "FK_C";
    action->References[0] = {"Child", 9};
    // UpdateAction is not set and stays 0, which is a different value from faNoAction, stored as
    // 4. HasUpdateActions further down depends on this.
    action->DeleteAction = faSetNull;
    // Both flags follow from adding entries, with no separate recalculation: one from the foreign
    // key, the other from the action entry that the referenced table holds.
    EXPECT_TRUE(constraints.HasForeignKeys);
    EXPECT_TRUE(constraints.IsReferenced);

    // Whole short strings: length byte first, the count before them is
    // length + 1.
    const auto whole32 = [](Golden& g, const std::string& s) { g.I32(int32_t(s.size()) + 1).U8(uint8_t(s.size())).Chars(s); };
    // The same layout with a one-byte count, used by the not-null and check entries. "T" becomes
    // 2, 1, 'T'. As the count is length + 1, the longest name that fits has 254 characters.
    const auto whole8 = [](Golden& g, const std::string& s) { g.U8(uint8_t(s.size()) + 1).U8(uint8_t(s.size())).Chars(s); };
    Golden g;
    g.I32(6);
    // Kind byte, name and object ID, then the three reference IDs together, followed by the three
    // reference names. An object ID that was never set is written as -1 here but as 0 for the
    // not-null and check entries.
    g.U8(0).Object("PK_T", -1).I32(0).I32(0).I32(21);
    whole32(g, "");
    whole32(g, "T");
    whole32(g, "PK");
    // Column count, then for each column its field ID before its name.
    g.I32(1).I32(11);
    whole32(g, "ID");
    // Foreign keys use another layout: each name is followed directly by its ID, just two of the
    // three references are written, and the names have a four-byte length without the extra length
    // byte. "Parent" is therefore 6, not 7.
    g.U8(1).Object("FK_T", -1).I32(6).Chars("Parent").I32(3).I32(4).Chars("FK_T").I32(30);
    // Delete action (cascade, 1), update action (no action, 4) and match type (full, 1), then the
    // column count and the column itself.
    g.U8(1).U8(4).U8(1).I32(1).I32(15).I32(8).Chars("ParentID");
    g.U8(3).Object("NN", 0).I32(0).I32(0).I32(12);
    whole8(g, "");
    whole8(g, "T");
    whole8(g, "Title");
    g.U8(4).Object("CK", 0).I32(0).I32(0).I32(14);
    whole8(g, "");
    whole8(g, "");
    whole8(g, "Count");
    // Minimum and maximum follow the names in the same form as a field's default value: type, null
    // mark, size, data.
    g.U8(7).U8(0).I32(4).I32(0);  // minimum 0
    g.U8(0).U8(255);              // no maximum
    g.U8(2).Object("UQ", -1).I32(0).I32(0).I32(0);
    whole32(g, "");
    whole32(g, "");
    whole32(g, "");
    g.I32(2).I32(1);
    whole32(g, "A");
    g.I32(2);
    whole32(g, "B");
    // Same layout as a foreign key. The second reference is unused and still takes eight bytes, a
    // zero length and a zero ID.
    g.U8(5).Object("FK_C", -1).I32(5).Chars("Child").I32(9).I32(0).I32(0);
    // Delete action set null (2), update action 0, match type 0 and no columns.
    g.U8(2).U8(0).U8(0).I32(0);
    EXPECT_EQ(Saved(constraints), g.bytes);

    Source source(g.bytes);
    TRUVConstraintDefs loaded;
    loaded.LoadFromStream(*source);
    EXPECT_TRUE(source.AtEnd());
    // Fatal on a wrong count, because the loop and the casts below index the entries by position.
    ASSERT_EQ(loaded.GetCount(), 6);
    EXPECT_TRUE(loaded.HasForeignKeys);
    EXPECT_TRUE(loaded.IsReferenced);
    EXPECT_TRUE(loaded.HasDeleteActions());
    EXPECT_TRUE(loaded.HasUpdateActions()) << "the action entry's ON UPDATE is 0, not 4";
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(loaded.GetConstraintDef(i)->Kind, constraints.GetConstraintDef(i)->Kind);
        EXPECT_EQ(loaded.GetConstraintDef(i)->Name, constraints.GetConstraintDef(i)->Name);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(loaded.GetConstraintDef(i)->References[r].Name, constraints.GetConstraintDef(i)->References[r].Name);
            EXPECT_EQ(loaded.GetConstraintDef(i)->References[r].ID, constraints.GetConstraintDef(i)->References[r].ID);
        }
    }
    // The static casts do no checking at run time; they are right because entries 1, 3 and 4 were
    // added as foreign key, check and unique, and the loop above has compared the kinds.
    const auto* fk = static_cast<const TRUVConstraintDefForeignKey*>(loaded.GetConstraintDef(1));
    EXPECT_EQ(fk->DeleteAction, faCascade);
    EXPECT_EQ(fk->UpdateAction, faNoAction);
    EXPECT_EQ(fk->MatchType, fmFull);
    ASSERT_EQ(fk->Columns.size(), 1u);
    EXPECT_EQ(fk->Columns[0].FieldName, "ParentID");
    const auto* ck = static_cast<const TRUVConstraintDefCheck*>(loaded.GetConstraintDef(3));
    EXPECT_EQ(ck->MinValue.GetAsInteger(), 0);
    EXPECT_TRUE(ck->MaxValue.IsNull());
    const auto* uq = static_cast<const TRUVConstraintDefUnique*>(loaded.GetConstraintDef(4));
    ASSERT_EQ(uq->Columns.size(), 2u);
    EXPECT_EQ(uq->Columns[1].FieldName, "B");
    EXPECT_EQ(uq->Columns[1].FieldID, 2);

    // Copies by kind; removing the action entry clears the referenced flag.
    TRUVConstraintDefs copy;
    copy.Assign(constraints);
    ASSERT_EQ(copy.GetCount(), 6);
    EXPECT_EQ(copy.GetConstraintDef(0)->Kind, ckPrimaryKey);
    // Entry 5 is the action entry, the last one added.
    copy.Delete(5);
    EXPECT_FALSE(copy.IsReferenced);
    EXPECT_TRUE(copy.HasForeignKeys);
    // The remaining foreign key still has faCascade. HasDeleteActions therefore speaks of action
    // entries, that is, of what happens when this table's own rows are deleted, not of the keys it
    // declares.
    EXPECT_FALSE(copy.HasDeleteActions());
}

TEST(ConstraintDefsStream, UnknownKindAndLongNames)
{
    // A count of one followed by a kind byte just past those used above, so the reader fails
    // before it gets to a name.
    Source source(Golden().I32(1).U8(7).bytes);
    TRUVConstraintDefs constraints;
    try {
        constraints.LoadFromStream(*source);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30316);
        EXPECT_STREQ(error.what(), "Unknown Constraint Type: '7' - Native error: 30316");
    }
    TRUVConstraintDefNotNull notNull;
    // 255 characters would need a count of 256, which does not fit the one-byte count; the writer
    // throws instead of letting it wrap to 0.
    notNull.References[2].Name = std::string(255, 'x');
    EXPECT_THROW(Saved(notNull), std::out_of_range);
    notNull.References[2].Name = std::string(254, 'x');
    // Empty name 1, object ID 4, three reference IDs 12, two empty reference names of 2 bytes
    // each, and the long name with its count and length byte, 256: 277 in total. There is no kind
    // byte, as that belongs to the list.
    EXPECT_EQ(Saved(notNull).size(), size_t(1 + 4 + 12 + 2 + 2 + 256));
}

TEST(SequenceDef, StreamAndDefaults)
{
    TRUVSequenceDef sequence;
    EXPECT_EQ(sequence.ObjectID, -1);
    EXPECT_EQ(sequence.DataType, BaseType::UInt32);
    EXPECT_EQ(sequence.MaxValue, 4294967295LL);
    EXPECT_TRUE(sequence.Cycled);
    sequence.Name = "$S_Autoinc$T$ID";
    // These names and numbers are set so that they differ from the defaults; the rest of the
    // expected bytes are the default limits, increment and cycling.
    sequence.ObjectID = 40;
    sequence.CurrentValue = 9;
    const Bytes expected =
        Golden().Object("$S_Autoinc$T$ID", 40).U8(11).I64(0).I64(4294967295LL).I64(9).I64(1).U8(1).bytes;
    EXPECT_EQ(Saved(sequence), expected);
    Source source(expected);
    TRUVSequenceDef loaded;
    loaded.LoadFromStream(*source);
    EXPECT_EQ(loaded.Name, sequence.Name);
    EXPECT_EQ(loaded.CurrentValue, 9);
    EXPECT_EQ(loaded.MaxValue, 4294967295LL);

    TRUVSequenceDefs list;
    list.AddSequenceDef()->Name = "A";
    // Unlike the other lists, nothing of the items follows, so a sequence has to be saved and
    // loaded through its own stream methods.
    EXPECT_EQ(Saved(list), Golden().I32(1).bytes) << "the list writes its count only";
}

TEST(SequenceDef, NextValueStopsAtTheColumnsOwnMaximum)
{
    struct Case {
        TRUVBaseFieldType type;
        int64_t columnMaximum;
    };
    const Case cases[] = {{BaseType::UInt8, 255},          {BaseType::UInt16, 65535},
                          {BaseType::Int8, 127},           {BaseType::Int16, 32767},
                          {BaseType::Int32, 2147483647},   {BaseType::UInt32, 4294967295LL},
                          {BaseType::Int64, INT64_MAX}};
    for (const Case& c : cases) {
        TRUVSequenceDef sequence;
        sequence.Name = "S";
        sequence.DataType = c.type;
        sequence.MaxValue = INT64_MAX;  // an autoinc field's default maximum
        sequence.Cycled = false;
        // One below the limit: the first step must still succeed and land exactly on the limit,
        // and the next must fail. For UInt8 that is 254, then 255, then the overflow error,
        // although MaxValue would allow far more.
        sequence.CurrentValue = c.columnMaximum - 1;
        EXPECT_EQ(sequence.NextValue(), c.columnMaximum) << int(c.type);
        try {
            sequence.NextValue();
            FAIL() << int(c.type);
        } catch (const ERUVException& error) {
            EXPECT_STREQ(error.what(), "Sequence 'S' overflow - Native error: 30009");
        }
        EXPECT_EQ(sequence.CurrentValue, c.columnMaximum) << "a refused step keeps the current value";

        sequence.Cycled = true;
        // A minimum of 1 shows that the wrap goes to MinValue and not simply to zero, which a
        // plain integer overflow would give for the unsigned types.
        sequence.MinValue = 1;
        EXPECT_EQ(sequence.NextValue(), 1) << int(c.type);
    }

    TRUVSequenceDef huge;
    huge.DataType = BaseType::Int64;
    huge.MaxValue = INT64_MAX;
    huge.Increment = 10;
    // Adding 10 to a value 5 below the maximum cannot be computed in int64 at all, so the limit
    // has to be tested before the addition, not on its result.
    huge.CurrentValue = INT64_MAX - 5;
    huge.Cycled = false;
    EXPECT_THROW(huge.NextValue(), ERUVException) << "the sum would leave int64";

    TRUVSequenceDef plain;  // 4294967295 with increment 1
    plain.CurrentValue = 4294967295LL;
    EXPECT_EQ(plain.NextValue(), 0);
    // The wrapped step has stored 0 as the current value, so the limit must be set again before
    // the refusal can be tried.
    plain.CurrentValue = 4294967295LL;
    plain.Cycled = false;
    EXPECT_THROW(plain.NextValue(), ERUVException);
}

TEST(RecordLayout, OffsetsAndNullBitmapForFieldSets)
{
    struct FieldSpec {
        TRUVAdvancedFieldType type;
        int32_t size;
    };
    struct Case {
        const char* label;
        std::vector<FieldSpec> fields;
        // Expected size of the null bitmap in bytes. It lies at the start of the record, so it is
        // also the offset of the first field.
        int32_t bitmap;
        std::vector<int32_t> bufferOffsets;
        std::vector<int32_t> storedOffsets;
        // Measured with the buffer sizes, not the stored ones: 34 in the second case, where the
        // stored layout has moved the last field forward to 11.
        int32_t recordDataSize;
        bool blobOrVarString, autoinc;
    };
    using A = TRUVAdvancedFieldType;
    // In the second case the bitmap takes byte 0, the autoinc bytes 1 to 4, and the varchar starts
    // at 5. In the buffer it takes 21 bytes, so the date-time is at 26; stored it takes 6, so the
    // date-time is at 11. In the third case the wide text of 3 takes (3 + 1) * 2 = 8 bytes,
    // putting the next field at 9.
    const Case cases[] = {
        {"one integer", {{AdvancedType::Integer, 0}}, 1, {1}, {1}, 5, false, false},
        {"autoinc, varchar, date-time",
         {{AdvancedType::AutoInc, 0}, {AdvancedType::Varchar, 20}, {AdvancedType::DateTime, 0}},
         1, {1, 5, 26}, {1, 5, 11}, 34, true, true},
        {"wide text, extended, boolean, memo",
         {{AdvancedType::WideChar, 3}, {AdvancedType::Extended, 0}, {AdvancedType::Boolean, 0},
          {AdvancedType::WideMemo, 0}},
         1, {1, 9, 19, 21}, {1, 9, 19, 21}, 21 + BlobBufferPlaceSize, true, false},
        {"nine bytes fields",
         {{A(9), 0}, {A(9), 0}, {A(9), 0}, {A(9), 0}, {A(9), 0}, {A(9), 0}, {A(9), 0}, {A(9), 0},
          {AdvancedType::Bytes, 16}},
         2, {2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 26, false, false},
    };
    for (const Case& c : cases) {
        TRUVFieldDefs fields;
        for (const FieldSpec& field : c.fields)
            fields.AddFieldDef()->SetDataType(field.type, field.size);
        // Offsets, record size and the flags checked below are results of this call, so it has to
        // come after the last field has its type.
        fields.CalcRecordLayout();
        // One bit per field, rounded up to whole bytes: four fields need 1 byte, nine need 2,
        // which moves each field of the last case one byte further.
        EXPECT_EQ(fields.GetNullBitmapSize(), c.bitmap) << c.label;
        for (int32_t i = 0; i < fields.GetCount(); ++i) {
            EXPECT_EQ(fields.GetFieldDef(i)->BufferOffset, c.bufferOffsets[size_t(i)]) << c.label << " field " << i;
            EXPECT_EQ(fields.GetFieldDef(i)->StoredOffset, c.storedOffsets[size_t(i)]) << c.label << " field " << i;
        }
        EXPECT_EQ(fields.GetRecordDataSize(), c.recordDataSize) << c.label;
        EXPECT_EQ(fields.HasBlobOrVarStringFields, c.blobOrVarString) << c.label;
        EXPECT_EQ(fields.HasAutoincFields, c.autoinc) << c.label;
        EXPECT_FALSE(fields.HasDefaultValues);
    }
    TRUVFieldDefs withDefault;
    withDefault.AddFieldDef()->SetDataType(AdvancedType::Integer, 0);
    withDefault.GetFieldDef(0)->DefaultValue.SetAsInteger(1);
    withDefault.CalcRecordLayout();
    EXPECT_TRUE(withDefault.HasDefaultValues);

    TRUVFieldDef unknown;
    // An unknown type number is refused when it is set, before any size or offset could be derived
    // from it.
    EXPECT_THROW(unknown.SetDataType(36, 0), ERUVException);
}

TEST(DefinitionLists, LookupCopyAndMove)
{
    TRUVFieldDefs fields;
    FillFields(fields);
    // Name lookups ignore case and give the position, or -1 when nothing matches; FindFieldDef
    // gives the item itself.
    EXPECT_EQ(fields.IndexOfName("title"), 1);
    EXPECT_EQ(fields.FindFieldDef("BODY"), fields.GetFieldDef(2));
    EXPECT_EQ(fields.IndexOfName("Missing"), -1);
    EXPECT_EQ(fields.IndexOfID(14), 3);
    EXPECT_EQ(fields.FindByID(99), nullptr);
    EXPECT_TRUE(AnsiSameText("\xe9t\xe9", "\xc9T\xc9")) << "Windows-1252 letters fold as well";

    // A non-zero number, so that the 0 found in the copy proves that Assign leaves this member
    // alone.
    fields.GetFieldDef(1)->TableFieldNo = 5;
    TRUVFieldDefs copy;
    copy.Assign(fields);
    ASSERT_EQ(copy.GetCount(), 4);
    ExpectSameField(*copy.GetFieldDef(1), *fields.GetFieldDef(1));
    EXPECT_EQ(copy.GetFieldDef(1)->TableFieldNo, 0) << "not copied";
    // Different addresses mean that the copy has its own buffer. A shared one would be released
    // twice, or change along with the source.
    EXPECT_NE(copy.GetFieldDef(1)->DefaultValue.Data, fields.GetFieldDef(1)->DefaultValue.Data) << "copied as a value";

    copy.Move(3, 0);
    EXPECT_EQ(copy.GetFieldDef(0)->Name, "Count");
    copy.Delete(0);
    EXPECT_EQ(copy.GetCount(), 3);

    // Clashes with "ID" at position 0 because names are compared without case. The error quotes
    // the later spelling, "id".
    fields.GetFieldDef(3)->Name = "id";
    try {
        copy.Assign(fields);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Duplicate field name id - Native error: 10424");
    }
    EXPECT_EQ(copy.GetCount(), 3) << "items before the duplicate stay";

    TRUVConstraintDefs constraints;
    try {
        // The list base class leaves this method to derived lists; a list of mixed kinds has no
        // single item type to create, so here the call ends in an error.
        constraints.InternalAddCreated();
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(),
                     "The method 'InternalAddCreated' not overrided in class 'TRUVConstraintDefs' - Native error: 30339");
    }
}

TEST(DefinitionLists, ACopyStopsAtTheFirstNameAnEarlierItemHas)
{
    // Each list, against the answer of a look at every earlier item: the
    // copy holds the items before the first repeat and names it, or holds
    // them all.
    const std::vector<std::vector<std::string>> lists = {
        {"a", "b", "c"},
        {"a", "b", "A"},
        {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11"},
        {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "F3", "f11"},
        // The later pair repeats first: "y" at 6 before "x" at 9.
        {"x", "y", "p", "q", "r", "s", "Y", "t", "u", "X", "v", "w"},
        {"\xe9t\xe9", "one", "two", "three", "four", "five", "six", "seven", "eight", "\xc9T\xc9"},
        {"ab", "abc", "a", "abcd", "b", "ba", "bab", "c", "cab", "abc "},
        {"", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", ""},
        {"same", "same", "same", "same", "same", "same", "same", "same", "same", "same"},
    };
    for (const std::vector<std::string>& names : lists) {
        TRUVFieldDefs source;
        for (const std::string& name : names)
            source.AddFieldDef()->Name = name;
        // The list's size stands for "no repeat found". The outer loop runs only while the value
        // is unchanged, so the inner break ends the whole search at the first repeat. For a, b, A
        // the result is 2: two items copied and "A" named in the error.
        size_t expected = names.size();
        for (size_t i = 0; i < names.size() && expected == names.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (AnsiSameText(names[i], names[j])) {
                    expected = i;
                    break;
                }
        TRUVFieldDefs copy;
        std::string refused;
        try {
            copy.Assign(source);
        } catch (const ERUVException& error) {
            refused = error.what();
        }
        const std::string what = names.empty() ? std::string() : names.front() + " ...";
        // Fatal, because the loop below reads that many items from the copy.
        ASSERT_EQ(copy.GetCount(), int32_t(expected)) << what;
        for (size_t i = 0; i < expected; ++i)
            EXPECT_EQ(copy.GetFieldDef(int32_t(i))->Name, names[i]) << what;
        // The message must carry the name as the repeating item spells it, or stay empty when the
        // whole list was copied.
        EXPECT_EQ(refused, expected == names.size()
                               ? std::string()
                               : "Duplicate field name " + names[expected] + " - Native error: 10424")
            << what;
    }
}

TEST(IndexDefs, FindIndexByFields)
{
    TRUVIndexDefs indexes;
    TRUVIndexDef* first = indexes.AddIndexDef();
    first->ObjectID = 1;
    first->SetColumnCount(1);
    first->GetColumn(0) = {"B", false, false};
    TRUVIndexDef* second = indexes.AddIndexDef();
    second->ObjectID = 2;
    second->SetColumnCount(2);
    second->GetColumn(0) = {"A", false, false};
    second->GetColumn(1) = {"B", true, true};
    using List = std::vector<std::string>;
    const List none;
    // The result is an object ID, not a position: the index at position 0 has ID 1. With several
    // candidates the first in the list wins.
    EXPECT_EQ(indexes.FindIndexByFields(&none, &none, &none), 1) << "every index qualifies";
    const List a = {"a"};
    const List asc = {"ASC"};
    const List desc = {"DESC"};
    const List caseSensitive = {"CASE"};
    // One requested column matches an index of two, so the request has to agree with the leading
    // columns only. Index 1 is out because it starts with B.
    EXPECT_EQ(indexes.FindIndexByFields(&a, &asc, &caseSensitive), 2);
    EXPECT_EQ(indexes.FindIndexByFields(&a, &desc, &caseSensitive), -1);
    const List ab = {"A", "B"};
    // An empty direction accepts ascending and descending alike; here B is descending in the index
    // and still matches.
    const List anyTwo = {"", ""};
    const List noCase = {"CASE", "NO_CASE"};
    EXPECT_EQ(indexes.FindIndexByFields(&ab, &anyTwo, &noCase), 2);
    const List caseBoth = {"CASE", "CASE"};
    EXPECT_EQ(indexes.FindIndexByFields(&ab, &anyTwo, &caseBoth), -1);
    EXPECT_EQ(indexes.GetPrimaryIndex(), nullptr);
    second->Primary = true;
    EXPECT_EQ(indexes.GetPrimaryIndex(), second);

    // Turns a call into its error number, with 0 for a call that raised nothing. The arguments are
    // field names, directions and case settings, in that order.
    const auto codeOf = [&](const List* f, const List* d, const List* c) {
        try {
            indexes.FindIndexByFields(f, d, c);
        } catch (const ERUVException& error) {
            return error.NativeError();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(nullptr, &a, &a), 10389);
    EXPECT_EQ(codeOf(&a, nullptr, &a), 10390);
    EXPECT_EQ(codeOf(&a, &a, nullptr), 10391);
    // The directions and case settings are paired with the names by position, so a list of another
    // length is refused, with a separate number for each of the two.
    EXPECT_EQ(codeOf(&a, &ab, &a), 10276);
    EXPECT_EQ(codeOf(&a, &a, &ab), 10277);
    EXPECT_THROW(first->GetColumn(1), std::out_of_range);
}

TEST(DefinitionStreams, ShortStreamsRaiseTheFieldsOwnNumber)
{
    const Bytes full = GoldenFields(true);
    // Cut inside the count, the first name, the base type, the autoinc part
    // and the second field's default value.
    const std::vector<std::pair<size_t, int32_t>> cuts = {{2, 10159},   {4, 10166},   {6, 10167},  {10, 10169},
                                                          {11, 10187},  {12, 10188},  {20, 10195}, {28, 10690},
                                                          {70, 10192},  {73, 10194},  {80, 10185}, {84, 10186}};
    for (const auto& [length, code] : cuts) {
        // Keeps the first length bytes. With 20, three of the four sequence ID bytes at 17 to 20
        // are left and 10195 is raised; with 28, the increment at 21 to 28 lacks its last byte and
        // 10690 is raised.
        Source source(Bytes(full.begin(), full.begin() + long(length)));
        TRUVFieldDefs fields;
        fields.FormatVersion = 4.1;
        try {
            fields.LoadFromStream(*source);
            FAIL() << length;
        } catch (const ERUVException& error) {
            EXPECT_EQ(error.NativeError(), code) << "cut at " << length;
        }
    }
    // A declared size no record buffer could hold is damaged metadata.
    Bytes badSize = full;
    // Bytes 13 to 16 hold the first field's declared size, low byte first. FF 00 00 7F reads as
    // 0x7F0000FF, the 2130706687 named in the message.
    badSize[13] = 0xFF;
    badSize[16] = 0x7F;
    Source source(badSize);
    TRUVFieldDefs fields;
    try {
        fields.LoadFromStream(*source);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Invalid field size 2130706687 - Native error: 10189");
    }
}

// Random bytes into every definition-stream reader: only engine errors, no
// crash, and no block bigger than the input could justify.
TEST(DefinitionStreams, FuzzedStreamsFailCleanly)
{
    // A fixed seed repeats the same sequence of inputs on each run; how far it gets depends on the
    // machine's speed, since the loop is limited by time.
    std::mt19937 random(20261217);
    const Bytes seeds[] = {GoldenFields(true), Golden().I32(1).Object("PK", 1).U8(0).U8(1).U8(0).I32(1).I32(3).U8(1).Chars("A").U8(0).U8(0).bytes};
    const auto start = std::chrono::steady_clock::now();
    int32_t runs = 0;
    // The peak may already have been raised by earlier tests, so the check in the loop looks at
    // the growth from here.
    int32_t peakBefore = MemoryManager.Peak();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
        Bytes input;
        // About a third of the inputs are pure noise, which tends to fail early. The others start
        // from a valid stream, so that damage reaches the later fields too.
        const int mode = int(random() % 3);
        if (mode == 0) {
            input.resize(random() % 96);
            for (uint8_t& b : input)
                b = uint8_t(random());
        } else {
            input = seeds[random() % 2];
            // One to four bytes are overwritten before the cut. After it the input may be empty,
            // and the remainder by its size would then divide by zero.
            for (int flips = 1 + int(random() % 4); flips > 0; --flips)
                input[random() % input.size()] = uint8_t(random());
            input.resize(random() % (input.size() + 1));
        }
        // The same bytes go to the four readers, each with a fresh stream, as a failed read leaves
        // the position anywhere.
        for (int reader = 0; reader < 4; ++reader) {
            Source source(input);
            try {
                switch (reader) {
                case 0: {
                    TRUVFieldDefs fields;
                    fields.FormatVersion = (random() & 1) ? 4.1 : 2.0;
                    fields.LoadFromStream(*source);
                    // Fields that did load may still hold odd types and sizes, so the layout
                    // calculation is run on them as well.
                    fields.CalcRecordLayout();
                    break;
                }
                case 1: {
                    TRUVIndexDefs indexes;
                    indexes.LoadFromStream(*source);
                    break;
                }
                case 2: {
                    TRUVConstraintDefs constraints;
                    constraints.LoadFromStream(*source);
                    break;
                }
                default: {
                    TRUVSequenceDef sequence;
                    sequence.LoadFromStream(*source);
                    break;
                }
                }
            } catch (const ERUVException&) {
                // the expected way to refuse damaged metadata
            }
            ++runs;
        }
        // A damaged count or length can claim up to two billion items or bytes. The inputs are a
        // few hundred bytes at most, so growth beyond 1 MiB would mean that such a number was used
        // for an allocation before it was checked.
        EXPECT_LE(MemoryManager.Peak() - peakBefore, 1 << 20) << "no allocation beyond the input's size";
    }
    // Four runs are counted per input, so at least 251 inputs are needed; fewer would mean that
    // the readers had become too slow for the loop to test much.
    EXPECT_GT(runs, 1000);
}

}  // namespace
}  // namespace ruv
