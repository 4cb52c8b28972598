// Test code only: constant nodes in one line each, and a small cursor over
// one record buffer for the field-reference nodes.
#pragma once

#include "engine/core/cursor.h"
#include "engine/core/stub_cursor.h"
#include "engine/sql/expr_node.h"

#include <cstring>
#include <string>

namespace ruv::sqltest {

inline TRUVExprNodeConst* NullConst(TRUVBaseFieldType type = BaseType::Int32)
{
    auto* node = new TRUVExprNodeConst();
    node->Value.Clear(type);
    return node;
}

inline TRUVExprNodeConst* IntConst(int32_t value)
{
    auto* node = new TRUVExprNodeConst();
    node->Value.Clear(BaseType::Int32);
    node->Value.SetAsInteger(value);
    return node;
}

inline TRUVExprNodeConst* DoubleConst(double value)
{
    auto* node = new TRUVExprNodeConst();
    node->Value.Clear(BaseType::Double);
    node->Value.SetAsDouble(value);
    return node;
}

// ANSI (Windows-1252) text.
inline TRUVExprNodeConst* TextConst(const std::string& value)
{
    auto* node = new TRUVExprNodeConst();
    SetAnsiText(node->Value, BaseType::VarAnsi, value);
    return node;
}

inline TRUVExprNodeConst* WideConst(const std::u16string& value)
{
    auto* node = new TRUVExprNodeConst();
    SetWideText(node->Value, BaseType::VarWide, value);
    return node;
}

inline TRUVExprNodeConst* BoolConst(bool value)
{
    auto* node = new TRUVExprNodeConst();
    SetBooleanValue(node->Value, value);
    return node;
}

inline TRUVExprNodeConst* DateTimeConst(double value, TRUVBaseFieldType type = BaseType::DateTime)
{
    auto* node = new TRUVExprNodeConst();
    node->Value.Clear(type);
    node->Value.SetAsDateTime(value);
    return node;
}

// A cursor over a table People: 0 ID Integer, 1 Name Varchar(10),
// 2 Wide WideVarchar(8), 3 Born Date, 4 Score Double, 5 Notes Memo,
// 6 Nick Char(4). Its record buffer starts with every field null.
class PeopleCursor : public fakes::StubCursor {
public:
    PeopleCursor()
    {
        TableName = "People";
        AddField("ID", AdvancedType::Integer, 0);
        AddField("Name", AdvancedType::Varchar, 10);
        AddField("Wide", AdvancedType::WideVarchar, 8);
        AddField("Born", AdvancedType::Date, 0);
        AddField("Score", AdvancedType::Double, 0);
        AddField("Notes", AdvancedType::Memo, 0);
        AddField("Nick", AdvancedType::Char, 4);
        TableFieldDefs.CalcRecordLayout();
        for (int32_t i = 0; i < TableFieldDefs.GetCount(); ++i) {
            TRUVFieldDef* copy = FieldDefs.AddFieldDef();
            copy->Assign(*TableFieldDefs.GetFieldDef(i));
            copy->TableFieldNo = i;
        }
        RecordDataSize = TableFieldDefs.GetRecordDataSize();
        FirstFieldOffset = TableFieldDefs.GetNullBitmapSize();
        RecordBufferSize = RecordDataSize + RecordBufferTailSize;
        KeyBufferSize = RecordDataSize + KeyBufferTailSize;
        RecordBuffer = AllocRecordBuffer();
        InitRecord(RecordBuffer, false);
    }
    ~PeopleCursor() override { FreeRecordBuffer(RecordBuffer); }

    void InitRecord(uint8_t* buffer, bool) override { std::memset(buffer, 0xFF, size_t(FirstFieldOffset)); }

    // Writes value (null: a null field) into the current record buffer.
    void Set(const std::string& field, TRUVExprNode* constant)
    {
        SetFieldValue(constant->GetValue(), TableFieldDefs.IndexOfName(field), RecordBuffer, true);
        delete constant;
    }

private:
    void AddField(const std::string& name, TRUVAdvancedFieldType type, int32_t size)
    {
        TRUVFieldDef* field = TableFieldDefs.AddFieldDef();
        field->Name = name;
        field->SetDataType(type, size);
    }
};

}  // namespace ruv::sqltest
