// Feeds damaged temporary table streams to the temporary engine's stream
// reader, for the fuzz target and its regression test. An input is a whole
// stream (field definitions, index definitions and pages, records, BLOB
// file) loaded into a new table object of "TEMP". A reader may refuse it
// with an engine error; anything else (a crash, another exception, a leak,
// or an allocation that the input's size does not justify) is a fault:
// while an input loads, the memory manager refuses blocks beyond a fixed
// room plus a few times the input, and such a refusal aborts.
#pragma once

#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/record_suite_support.h"
#include "engine/core/temporary_database.h"
#include "engine/core/temporary_record_manager.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ruv::testsupport {

class DamagedTemporaryStreams {
public:
    DamagedTemporaryStreams() { StartEngineDatabases(); }
    ~DamagedTemporaryStreams() { StopEngineDatabases(); }
    DamagedTemporaryStreams(const DamagedTemporaryStreams&) = delete;
    DamagedTemporaryStreams& operator=(const DamagedTemporaryStreams&) = delete;

    // A saved table of five records (ID integer, DATA memo), two in memory
    // and three in the overflow file, four with BLOB values.
    std::vector<uint8_t> SampleStream()
    {
        recordsuite::SuiteCursor cursor;
        cursor.TableName = "TEMPORARY_TABLE_SAMPLE";
        auto* table = static_cast<TRUVTemporaryTableData*>(TemporaryDatabase->GetTableData(&cursor));
        TRUVFieldDefs fields;
        fields.AddFieldDef()->Name = "ID";
        fields.GetFieldDef(0)->SetDataType(AdvancedType::Integer, 0);
        fields.AddFieldDef()->Name = "DATA";
        fields.GetFieldDef(1)->SetDataType(AdvancedType::Memo, 0);
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        table->CreateTable(&cursor, fields, constraints, indexes);
        table->OpenTable(&cursor);
        cursor.Attach(*table);
        table->Records().MemoryLimit = 2;
        for (int32_t id = 0; id < 5; ++id) {
            std::fill(cursor.record.begin(), cursor.record.end(), 0);
            SetBufferBit(true, 1, cursor.RecordBuffer);
            SetFieldDataToBuffer(0, *table->FieldManager->FieldDefs, &id, cursor.RecordBuffer);
            if (id != 3) {
                TRUVStream* value = table->OpenBlobStream(&cursor, true, 0, 1);
                const std::string text = "value of record " + std::to_string(id);
                value->Write(text.data(), int32_t(text.size()));
                value->Modified = 1;
                table->CloseBlobStream(&cursor, 1, value);
                delete value;
            }
            table->InsertRecord(&cursor);
        }
        TRUVMemoryStream stream;
        table->SaveToStream(stream, 0, 0, 0);
        table->CloseTable(&cursor);  // drops the table
        std::vector<uint8_t> bytes(size_t(stream.GetSize()));
        stream.SetPosition(0);
        stream.Read(bytes.data(), int32_t(bytes.size()));
        return bytes;
    }

    // Loads the input; the engine error's number, 0 when it loaded.
    int32_t Feed(const uint8_t* data, size_t size)
    {
        recordsuite::SuiteCursor cursor;
        cursor.TableName = "LOADING";
        TRUVTableData* table = TemporaryDatabase->GetTableData(&cursor);
        TRUVMemoryStream stream;
        if (size > 0)
            stream.Write(data, int32_t(size));
        stream.SetPosition(0);
        const int32_t limitBefore = MemoryManager.MemoryLimit();
        MemoryManager.SetMemoryLimit(MemoryManager.Allocated() + 8 * int32_t(size) + (4 << 20));
        int32_t code = 0;
        try {
            table->LoadFromStream(&cursor, stream);
        } catch (const ERUVException& e) {
            code = e.NativeError();
        }
        MemoryManager.SetMemoryLimit(limitBefore);
        TemporaryDatabase->FreeTableData(table);
        if (code == 30004)
            std::abort();  // the input made the reader ask for more than it can hold
        return code;
    }
};

}  // namespace ruv::testsupport
