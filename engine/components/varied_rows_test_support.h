// A table of every kind of stored value for the copy tests: texts, a
// compressed memo, a wide memo, BLOBs over several pages, a float, NULLs and
// the holes deletes leave, with a primary, a unique, a plain and a
// descending two-field index; and its records read whole.
#pragma once

#include "engine/components/component_defs.h"
#include "engine/components/table.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace ruv {

inline TRUVAdvFieldDef& AddDef(TRUVAdvFieldDefs& defs, const std::string& name, TRUVAdvancedFieldType type,
                               int32_t size = 0, bool required = false)
{
    TRUVAdvFieldDef& def = *defs.Add();
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    return def;
}

// The fields ID (autoincrement), NAME, CODE, NOTE, WIDE, DATA and AMOUNT and
// the indexes PK_SOURCE, BY_NAME (unique), BY_CODE and BY_CODE_AMOUNT, in
// the definitions of a table not yet created.
inline void DefineVariedTable(TRUVTable& table)
{
    TRUVAdvFieldDefs& defs = table.AdvFieldDefs();
    AddDef(defs, "ID", AdvancedType::AutoIncInteger);
    AddDef(defs, "NAME", AdvancedType::Varchar, 40);
    AddDef(defs, "CODE", AdvancedType::Char, 8);
    AddDef(defs, "NOTE", AdvancedType::Memo).BlobCompressionAlgorithm = TCompressionAlgorithm::caZLIB;
    AddDef(defs, "WIDE", AdvancedType::WideMemo);
    AddDef(defs, "DATA", AdvancedType::BLOB);
    AddDef(defs, "AMOUNT", AdvancedType::Double);
    table.IndexDefs().Add("PK_SOURCE", "ID", ixPrimary);
    table.IndexDefs().Add("BY_NAME", "NAME", ixUnique);
    table.IndexDefs().Add("BY_CODE", "CODE", 0);
    table.IndexDefs().Add("BY_CODE_AMOUNT", "CODE;AMOUNT", ixDescending);
}

// Appends 600 records "name 0" to "name 599" to the open table.
inline void AppendVariedRows(TRUVTable& table)
{
    for (int i = 0; i < 600; ++i) {
        table.Append();
        table.FieldByName("NAME")->SetAsString("name " + std::to_string(i));
        if (i % 7 != 0)
            table.FieldByName("CODE")->SetAsString("c" + std::to_string(i % 5));
        if (i % 3 == 0)
            table.FieldByName("NOTE")->SetAsString(std::string(size_t(50 + i * 13), char('a' + i % 26)));
        if (i % 4 == 1)
            table.SetWideMemoText(table.FieldByName("WIDE"), u"\u4e2d\u6587 " + std::u16string(size_t(i % 9), u'x'));
        if (i % 5 == 2) {
            std::vector<uint8_t> bytes(size_t(i % 50 == 2 ? 9000 + i : i), 0);
            for (size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = uint8_t(b * 31 + size_t(i));
            table.FieldByName("DATA")->SetAsBytes(bytes);
        }
        if (i % 6 != 0)
            table.FieldByName("AMOUNT")->SetAsFloat(i * 1.25);
        table.Post();
    }
}

// Holes in the pages: the records whose ID ends in 3 go (540 of 600 stay).
inline void DeleteEveryTenth(TRUVTable& table)
{
    for (table.First(); !table.Eof();) {
        if (table.FieldByName("ID")->AsInteger() % 10 == 3)
            table.Delete();
        else
            table.Next();
    }
}

// Every field of every record in the order of index ("" natural order),
// BLOB and wide memo bytes whole.
inline std::vector<std::string> VariedRecords(TRUVTable& table, const std::string& index)
{
    table.SetIndexName(index);
    std::vector<std::string> records;
    for (table.First(); !table.Eof(); table.Next()) {
        std::string record;
        for (TField* field : table.Fields().Items()) {
            if (field->IsNull()) {
                record += "<null>|";
            } else if (field->FieldName() == "DATA") {
                const std::vector<uint8_t> bytes = field->AsBytes();
                record += std::string(bytes.begin(), bytes.end()) + "|";
            } else if (field->FieldName() == "WIDE") {
                const std::u16string wide = table.GetWideMemoText(field);
                record += std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2) + "|";
            } else {
                record += field->AsString() + "|";
            }
        }
        records.push_back(record);
    }
    return records;
}

// The open copy reads as the open reference and source do: the same index
// names, and the 540 records alike in natural order and through every index.
inline void ExpectSameVariedRecords(TRUVTable& copy, TRUVTable& reference, TRUVTable& source)
{
    copy.IndexDefs().Update();
    ASSERT_EQ(copy.IndexDefs().Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copy.IndexDefs()[i].Name, source.IndexDefs()[i].Name);
    for (const std::string index : {"", "PK_SOURCE", "BY_NAME", "BY_CODE", "BY_CODE_AMOUNT"}) {
        const std::vector<std::string> expected = VariedRecords(reference, index);
        EXPECT_EQ(expected.size(), 540u);
        EXPECT_EQ(VariedRecords(copy, index), expected) << index;
        EXPECT_EQ(VariedRecords(source, index), expected) << index;
    }
}

// A new record of the open table takes ID 601 and a second "name 7" stays
// refused; the table is closed afterwards. The new record is looked for by
// its key: a copy that keeps the places deletes freed may put it in one.
inline void ExpectVariedTableGoesOn(TRUVTable& table)
{
    table.Append();
    table.FieldByName("NAME")->SetAsString("new");
    table.Post();
    table.SetIndexName("PK_SOURCE");
    table.Last();
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), "new");
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 601);
    table.Append();
    table.FieldByName("NAME")->SetAsString("name 7");
    EXPECT_THROW(table.Post(), std::exception);
    table.Cancel();
    table.Close();
}

}  // namespace ruv
