// What the record-operation tests of every engine share: the suite's table
// definitions and a cursor with record buffers of its own. Test code only.
#pragma once

#include "engine/core/cursor.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/stub_cursor.h"
#include "engine/core/table_data.h"

#include <vector>

namespace ruv::recordsuite {

// ID integer (a serial the suite gives), VAL integer (may be null), index
// "BY_VAL" on VAL.
struct SuiteDefinitions {
    SuiteDefinitions()
    {
        TRUVFieldDef* id = fields.AddFieldDef();
        id->Name = "ID";
        id->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* value = fields.AddFieldDef();
        value->Name = "VAL";
        value->SetDataType(AdvancedType::Integer, 0);
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = "BY_VAL";
        index->SetColumnCount(1);
        index->GetColumn(0).FieldName = "VAL";
    }
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
};

// A cursor with record and old-record buffers of its own.
class SuiteCursor : public fakes::StubCursor {
public:
    // Takes the table's layout and makes the buffers.
    void Attach(TRUVTableData& table)
    {
        table.GetRecordLayout(this);
        record.assign(static_cast<size_t>(RecordBufferSize), 0);
        old.assign(static_cast<size_t>(RecordBufferSize), 0);
        RecordBuffer = record.data();
        OldRecordBuffer = old.data();
    }
    std::vector<uint8_t> record;
    std::vector<uint8_t> old;
};

}  // namespace ruv::recordsuite
