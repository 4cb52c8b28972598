/*
 * Checks the converters that carry table definitions between the component side (advanced fields,
 * index definitions, foreign keys, dataset fields) and the engine side (fields, indexes,
 * constraints). The smaller tests pin separators, error numbers and edge cases on hand-made
 * definitions. The last test builds one table in engine form, sends it to the component side and
 * back, and compares the two engine forms field by field and column by column. Error numbers are
 * read through EngineErrorOf, where 0 stands for no exception. Each test builds its own lists, but
 * the edge-case test reuses its objects from block to block, so the order of its blocks matters.
 */
#include "engine/components/component_defs.h"

#include "base/errors/errors.h"
#include "engine/components/component_test_support.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "base/dataset/definitions.h"

#include <gtest/gtest.h>

#include <functional>

namespace ruv {
namespace {

// Comma and semicolon separate alike, and blanks around a name are dropped. Empty text gives no
// names at all, while an empty place between two separators is kept: "A;;B" yields three names,
// the middle one empty.
TEST(ComponentDefs, SplitColumnListReplacesCommasAndTrims)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"ID, NAME;CODE", {"ID", "NAME", "CODE"}},
        {"A", {"A"}},
        {"", {}},
        {"A;;B", {"A", "", "B"}},
        {" A , B ", {"A", "B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitColumnList(c.text), c.names) << c.text;
}

TEST(ComponentDefs, ConverterEdgeCases)
{
    // A foreign key without columns.
    TRUVForeignKeyDefs keys;
    TRUVForeignKeyDef* key = keys.Add();
    key->Name = "FK1";
    key->ReferencedTableName = "PARENT";
    TRUVConstraintDefs constraints;
    // A key without columns is refused with 11418. The same key converts below once Columns is
    // set, and the list then holds exactly one constraint, so nothing of the refused attempt
    // remains.
    EXPECT_EQ(EngineErrorOf([&] { ForeignKeyDefsToConstraints(keys, constraints); }), 11418);
    key->Columns = "A, B";
    ForeignKeyDefsToConstraints(keys, constraints);
    ASSERT_EQ(constraints.GetCount(), 1);
    auto* fk = static_cast<TRUVConstraintDefForeignKey*>(constraints.GetConstraintDef(0));
    // In a foreign key constraint, slot 0 of References carries the name of the referenced table.
    EXPECT_EQ(fk->References[0].Name, "PARENT");
    ASSERT_EQ(fk->Columns.size(), 2u);
    EXPECT_EQ(fk->Columns[1].FieldName, "B");
    // The key knows its columns only by name, so the field id stays at -1 after the conversion.
    EXPECT_EQ(fk->Columns[1].FieldID, -1);

    // Required with a maximum: one NOT NULL and one CHECK naming the field.
    TRUVAdvFieldDefs adv;
    TRUVAdvFieldDef* a = adv.Add();
    a->Name = "A";
    a->DataType = AdvancedType::Integer;
    a->Required = true;
    a->MaxValue->SetAsInteger(10);
    TRUVAdvFieldDef* b = adv.Add();
    b->Name = "B";
    b->DataType = AdvancedType::Varchar;
    b->Size = 20;
    TRUVFieldDefs fields;
    TRUVIndexDefs noIndexes;
    // The constraint list still holds the foreign key from the block above. The counts and kinds
    // checked next show that the converter replaces the old content and does not append to it.
    AdvFieldDefsToEngineDefs(adv, fields, noIndexes, false, constraints);
    ASSERT_EQ(constraints.GetCount(), 2);
    EXPECT_EQ(constraints.GetConstraintDef(0)->Kind, ckNotNull);
    // NOT NULL and CHECK constraints name their field in slot 2 of References; the later tests
    // rely on the same slot.
    EXPECT_EQ(constraints.GetConstraintDef(0)->References[2].Name, "A");
    EXPECT_EQ(constraints.GetConstraintDef(1)->Kind, ckCheck);
    EXPECT_EQ(constraints.GetConstraintDef(1)->References[2].Name, "A");
    // Only MaxValue was set on the field, so the missing minimum has to arrive as null and not as
    // a zero limit.
    EXPECT_TRUE(static_cast<TRUVConstraintDefCheck*>(constraints.GetConstraintDef(1))->MinValue.IsNull());
    EXPECT_EQ(static_cast<TRUVConstraintDefCheck*>(constraints.GetConstraintDef(1))->MaxValue.GetAsInteger(), 10);
    // The same definitions with the fourth argument true give no constraints, and the two from the
    // previous call are gone as well.
    AdvFieldDefsToEngineDefs(adv, fields, noIndexes, true, constraints);
    EXPECT_EQ(constraints.GetCount(), 0);
    // B, the Varchar, is what makes this true; deleting it further down turns the answer to false.
    EXPECT_TRUE(adv.HasVariableStrings());

    // [ixPrimary, ixDescending] on "A;B": two descending primary columns.
    TRUVIndexDef index;
    BuildEngineIndexDef(index, "PK", "A;B", &adv, nullptr, "", "", ixPrimary | ixDescending);
    EXPECT_TRUE(index.Primary);
    // A primary index is not marked unique as well, so code that looks for unique keys has to test
    // both flags.
    EXPECT_FALSE(index.Unique);
    ASSERT_EQ(index.GetColumnCount(), 2);
    EXPECT_TRUE(index.GetColumn(0).Descending && index.GetColumn(1).Descending);
    EXPECT_EQ(index.GetColumn(1).FieldName, "B");

    // Index errors, membership lists compared without case.
    struct IndexCase {
        const char* name;
        const char* fields;
        // Each row has a single defect: no name, no columns, or a column C that the field list
        // lacks. The last row has none, since "a" finds field A without regard to case, and
        // expects 0.
        int error;
    } indexCases[] = {{"", "A", 20048}, {"I", "", 20049}, {"I", "A;C", 20050}, {"I", "a", 0}};
    for (const auto& c : indexCases)
        EXPECT_EQ(EngineErrorOf([&] { BuildEngineIndexDef(index, c.name, c.fields, &adv, nullptr, "", "", 0); }),
                  c.error)
            << c.name << " " << c.fields;
    // Of the two lists before the options, the first names the case-insensitive columns and the
    // second the descending ones. So "b" marks column 1 and "a" marks column 0.
    BuildEngineIndexDef(index, "I", "A;B", &adv, nullptr, "b", "a", 0);
    EXPECT_TRUE(index.GetColumn(0).Descending);
    EXPECT_FALSE(index.GetColumn(0).CaseInsensitive);
    EXPECT_FALSE(index.GetColumn(1).Descending);
    EXPECT_TRUE(index.GetColumn(1).CaseInsensitive);

    // Deleting a missing advanced definition; lists keep their rules.
    EXPECT_EQ(EngineErrorOf([&] { adv.Delete("Z"); }), 30349);
    // The name is matched without case, so this removes B and leaves only the Integer field.
    adv.Delete("b");
    EXPECT_EQ(adv.GetCount(), 1);
    EXPECT_FALSE(adv.HasVariableStrings());
    // A position past the end of the foreign key list answers null and does not raise.
    EXPECT_EQ(keys.GetItem(5), nullptr);
    EXPECT_EQ(keys.IndexOf("fk1"), 0);
    keys.RenameReferencedTable("parent", "MOTHER");
    EXPECT_EQ(keys.GetItem(0)->ReferencedTableName, "MOTHER");

    // The compression maps never raise.
    EXPECT_EQ(CompressionFromEngineNumber(9), TCompressionAlgorithm::caNone);
    // Engine numbers and algorithms pair up in both directions, 2 with caBZIP and caPPM with 3; an
    // unknown number such as 9 falls back to caNone.
    EXPECT_EQ(CompressionFromEngineNumber(2), TCompressionAlgorithm::caBZIP);
    EXPECT_EQ(CompressionToEngineNumber(TCompressionAlgorithm::caPPM), 3);
}

// The only field has object id 7 while both constraints point at id 8, so the lookup must fail.
// The number tells which kind of constraint was at fault: 30032 for NOT NULL, 30031 for CHECK.
TEST(ComponentDefs, ConstraintsOfUnknownFieldsOrKinds)
{
    TRUVFieldDefs table;
    TRUVFieldDef* f = table.AddFieldDef();
    f->Name = "A";
    f->ObjectID = 7;
    f->SetDataType(AdvancedType::Integer, 0);
    TRUVAdvFieldDefs adv;
    TRUVConstraintDefs constraints;
    constraints.AddNotNull()->References[2].ID = 8;
    EXPECT_EQ(EngineErrorOf([&] { EngineDefsToAdvFieldDefs(table, table, constraints, adv); }), 30032);
    // The NOT NULL has to go first, so that the CHECK is the only constraint left that can raise.
    constraints.Clear();
    constraints.AddCheck()->References[2].ID = 8;
    EXPECT_EQ(EngineErrorOf([&] { EngineDefsToAdvFieldDefs(table, table, constraints, adv); }), 30031);
}

// A table's definitions go to the component side and back and come out equal
// field by field.
TEST(ComponentDefs, EngineToComponentToEngineRoundTrip)
{
    TRUVFieldDefs fields;
    struct Column {
        const char* name;
        TRUVAdvancedFieldType type;
        int32_t size;
    } columns[] = {{"ID", AdvancedType::AutoIncInteger, 0}, {"NAME", AdvancedType::WideVarchar, 40},
                   {"CODE", AdvancedType::Char, 8},          {"AMOUNT", AdvancedType::Currency, 0},
                   {"NOTE", AdvancedType::WideMemo, 0},      {"WHEN", AdvancedType::TimeStamp, 0}};
    // Object ids run from 1 to 6 and table field numbers from 0 to 5. Constraints refer to the
    // object id, so id 2 is NAME, the field at position 1.
    int32_t id = 1;
    for (const auto& c : columns) {
        TRUVFieldDef* def = fields.AddFieldDef();
        def->Name = c.name;
        def->ObjectID = id;
        def->TableFieldNo = id - 1;
        ++id;
        def->SetDataType(c.type, c.size);
    }
    // The settings go to columns of fitting type: position 0 is the autoincrement ID, 2 is the
    // Char CODE and 4 is the memo NOTE.
    fields.GetFieldDef(0)->AutoincIncrement = -2;
    fields.GetFieldDef(0)->AutoincInitialValue = 100;
    fields.GetFieldDef(0)->AutoincCycled = true;
    fields.GetFieldDef(2)->DefaultValue.SetAsString("XY");
    fields.GetFieldDef(4)->BlobCompressionAlgorithm = 1;
    fields.GetFieldDef(4)->BlobCompressionMode = 6;
    fields.GetFieldDef(4)->BlobBlockSize = 4096;

    TRUVIndexDefs indexes;
    TRUVIndexDef* primary = indexes.AddIndexDef();
    primary->Name = "PK_ID";
    primary->Primary = true;
    primary->SetColumnCount(1);
    primary->GetColumn(0).FieldName = "ID";
    TRUVIndexDef* byName = indexes.AddIndexDef();
    byName->Name = "BY_NAME";
    byName->Unique = true;
    byName->SetColumnCount(2);
    byName->GetColumn(0).FieldName = "NAME";
    byName->GetColumn(0).CaseInsensitive = true;
    // The two columns carry different flags, so a converter that swapped the flags or applied one
    // to the whole index would be noticed.
    byName->GetColumn(1).FieldName = "CODE";
    byName->GetColumn(1).Descending = true;

    TRUVConstraintDefs constraints;
    // Id 2 is NAME and, below, id 4 is AMOUNT. The CHECK gets a minimum only, so its maximum must
    // come back null.
    constraints.AddNotNull()->References[2].ID = 2;
    TRUVConstraintDefCheck* check = constraints.AddCheck();
    check->References[2].ID = 4;
    check->MinValue.SetAsDouble(0.5);

    TRUVAdvFieldDefs adv;
    EngineDefsToAdvFieldDefs(fields, fields, constraints, adv);
    TIndexDefs indexDefs;
    EngineIndexDefsToIndexDefs(indexes, indexDefs);
    ASSERT_EQ(indexDefs.Count(), 2);
    // On the component side an index is plain text: the columns joined by semicolons, with the
    // flagged ones repeated in lists of their own.
    EXPECT_EQ(indexDefs[1].Fields, "NAME;CODE");
    EXPECT_EQ(indexDefs[1].DescFields, "CODE");
    EXPECT_EQ(indexDefs[1].CaseInsFields, "NAME");

    TRUVIndexDefs indexesBack;
    // This step needs adv already filled, and the next one needs indexesBack filled, because
    // primary and unique indexes also produce constraints there.
    IndexDefsToEngineIndexDefs(indexDefs, &adv, nullptr, indexesBack);
    TRUVFieldDefs fieldsBack;
    TRUVConstraintDefs constraintsBack;
    AdvFieldDefsToEngineDefs(adv, fieldsBack, indexesBack, false, constraintsBack);

    ASSERT_EQ(fieldsBack.GetCount(), fields.GetCount());
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& a = *fields.GetFieldDef(i);
        const TRUVFieldDef& b = *fieldsBack.GetFieldDef(i);
        SCOPED_TRACE(a.Name);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.AdvancedType, b.AdvancedType);
        EXPECT_EQ(a.BaseType, b.BaseType);
        EXPECT_EQ(a.Size, b.Size);
        EXPECT_EQ(a.BufferDataSize, b.BufferDataSize);
        EXPECT_EQ(a.StoredDataSize, b.StoredDataSize);
        EXPECT_EQ(a.AutoincIncrement, b.AutoincIncrement);
        EXPECT_EQ(a.AutoincInitialValue, b.AutoincInitialValue);
        EXPECT_EQ(a.AutoincMinValue, b.AutoincMinValue);
        EXPECT_EQ(a.AutoincMaxValue, b.AutoincMaxValue);
        EXPECT_EQ(a.AutoincCycled, b.AutoincCycled);
        EXPECT_EQ(a.DefaultValue.IsNull(), b.DefaultValue.IsNull());
        // Null defaults are compared by IsNull alone; the text is read only when there is a value.
        if (!a.DefaultValue.IsNull()) {
            EXPECT_EQ(a.DefaultValue.GetAsString(), b.DefaultValue.GetAsString());
        }
        EXPECT_EQ(a.BlobCompressionAlgorithm, b.BlobCompressionAlgorithm);
        EXPECT_EQ(a.BlobCompressionMode, b.BlobCompressionMode);
        EXPECT_EQ(a.BlobBlockSize, b.BlobBlockSize);
    }
    ASSERT_EQ(indexesBack.GetCount(), indexes.GetCount());
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const TRUVIndexDef& a = *indexes.GetIndexDef(i);
        const TRUVIndexDef& b = *indexesBack.GetIndexDef(i);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.Primary, b.Primary);
        EXPECT_EQ(a.Unique, b.Unique);
        ASSERT_EQ(a.GetColumnCount(), b.GetColumnCount());
        for (int32_t c = 0; c < a.GetColumnCount(); ++c) {
            EXPECT_EQ(a.GetColumn(c).FieldName, b.GetColumn(c).FieldName);
            EXPECT_EQ(a.GetColumn(c).Descending, b.GetColumn(c).Descending);
            EXPECT_EQ(a.GetColumn(c).CaseInsensitive, b.GetColumn(c).CaseInsensitive);
        }
    }
    // NOT NULL (NAME), CHECK (AMOUNT), then the primary and unique constraints.
    ASSERT_EQ(constraintsBack.GetCount(), 4);
    EXPECT_EQ(constraintsBack.GetConstraintDef(0)->Kind, ckNotNull);
    EXPECT_EQ(constraintsBack.GetConstraintDef(0)->References[2].Name, "NAME");
    auto* checkBack = static_cast<TRUVConstraintDefCheck*>(constraintsBack.GetConstraintDef(1));
    EXPECT_EQ(checkBack->References[2].Name, "AMOUNT");
    EXPECT_DOUBLE_EQ(checkBack->MinValue.GetAsDouble(), 0.5);
    EXPECT_TRUE(checkBack->MaxValue.IsNull());
    // These two were not in the original list: they come from the indexes PK_ID and BY_NAME. For
    // the unique one, slot 2 holds the index name and not a field name.
    EXPECT_EQ(constraintsBack.GetConstraintDef(2)->Kind, ckPrimaryKey);
    EXPECT_EQ(constraintsBack.GetConstraintDef(3)->Kind, ckUnique);
    EXPECT_EQ(constraintsBack.GetConstraintDef(3)->References[2].Name, "BY_NAME");

    // The dataset's own field definitions: NOT NULL makes NAME required.
    TFieldDefs datasetFields;
    EngineDefsToFieldDefs(fields, constraints, datasetFields);
    ASSERT_EQ(datasetFields.Count(), 6);
    EXPECT_TRUE(datasetFields[1].Required);
    EXPECT_FALSE(datasetFields[0].Required);
    EXPECT_EQ(datasetFields[1].DataType, ftWideString);
    TRUVAdvFieldDefs viaDataset;
    // Required must also survive the detour through the dataset's field definitions, where no
    // constraint list is passed along.
    FieldDefsToAdvFieldDefs(datasetFields, viaDataset);
    EXPECT_TRUE(viaDataset.GetItem(1)->Required);
    EXPECT_TRUE(FieldDefsContain(datasetFields, "name"));
    // Names match without case but only as a whole; a mere beginning such as "nam" does not count.
    EXPECT_FALSE(FieldDefsContain(datasetFields, "nam"));

    // Foreign keys survive the way through the constraints.
    TRUVForeignKeyDefs keys;
    TRUVForeignKeyDef* key = keys.Add();
    key->Name = "FK";
    key->ReferencedTableName = "P";
    key->MatchType = fmFull;
    key->OnDeleteAction = faCascade;
    key->OnUpdateAction = faSetNull;
    // Written with a comma on purpose: the list is split into columns on the way in and joined
    // with a semicolon on the way back.
    key->Columns = "ID,CODE";
    TRUVConstraintDefs fkConstraints;
    ForeignKeyDefsToConstraints(keys, fkConstraints);
    TRUVForeignKeyDefs keysBack;
    ConstraintsToForeignKeyDefs(fkConstraints, keysBack);
    ASSERT_EQ(keysBack.GetCount(), 1);
    EXPECT_EQ(keysBack.GetItem(0)->Columns, "ID;CODE");
    EXPECT_EQ(keysBack.GetItem(0)->MatchType, fmFull);
    EXPECT_EQ(keysBack.GetItem(0)->OnDeleteAction, faCascade);
    EXPECT_EQ(keysBack.GetItem(0)->OnUpdateAction, faSetNull);
}

}  // namespace
}  // namespace ruv
