// Memory tables and their streams for the memory table stream's tests and
// fuzz target. MemoryTables makes a table through a local cursor of the
// "MEMORY" database, fills it, saves it and loads streams back; Feed loads
// any bytes as a stream into a new table. A reader may refuse an input with
// an engine error; anything else (a crash, another exception, a leak, a table
// left behind by a failed load, or an allocation that the input's size does
// not justify) is a fault: while an input loads, the memory manager refuses
// blocks beyond a fixed room plus a multiple of the input, and such a refusal
// aborts.
#pragma once

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/cursor.h"
#include "engine/core/engine_databases.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/core/memory_database.h"
#include "engine/core/memory_record_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ruv::testsupport {

class MemoryTables {
public:
    MemoryTables()
    {
        StartEngineDatabases();
        session.DatabaseName = "MEMORY";
        session.SetConnected(true);
    }
    ~MemoryTables()
    {
        session.SetConnected(false);
        StopEngineDatabases();
    }
    MemoryTables(const MemoryTables&) = delete;
    MemoryTables& operator=(const MemoryTables&) = delete;

    // An open cursor with its own record buffers on a new memory table.
    struct Open {
        TRUVLocalCursor cursor;
        std::vector<uint8_t> record, old;
    };
    void OpenTable(Open& open, const std::string& name, TRUVFieldDefs* fields, TRUVIndexDefs* indexes,
                   TRUVConstraintDefs* constraints)
    {
        TRUVLocalCursor& c = open.cursor;
        c.Session = &session;
        c.TableName = name;
        c.InMemory = true;
        c.Open(fields, indexes, constraints);
        c.InitFieldDefs();
        open.record.assign(size_t(c.RecordBufferSize), 0);
        open.old.assign(size_t(c.RecordBufferSize), 0);
        c.RecordBuffer = open.record.data();
        c.OldRecordBuffer = open.old.data();
    }

    // Bytes of a stream.
    static std::vector<uint8_t> Bytes(TRUVMemoryStream& stream)
    {
        std::vector<uint8_t> bytes(size_t(stream.GetSize()));
        stream.SetPosition(0);
        if (!bytes.empty())
            stream.Read(bytes.data(), int32_t(bytes.size()));
        return bytes;
    }

    // Saves the (closed) table of that name.
    std::vector<uint8_t> Save(const std::string& name, uint8_t algorithm, uint8_t mode = 0)
    {
        TRUVLocalCursor c;
        c.Session = &session;
        c.TableName = name;
        c.InMemory = true;
        TRUVMemoryStream stream;
        c.SaveToStream(stream, algorithm, 0, mode);
        return Bytes(stream);
    }

    // A table of five records (ID integer, WORD varchar(20), TEXT memo),
    // record 2 deleted and one null TEXT, saved with the algorithm; with
    // withIndex an index on WORD (its page store makes the stream some
    // hundred kilobytes before compression).
    std::vector<uint8_t> SampleStream(bool withIndex = false, uint8_t algorithm = 0)
    {
        TRUVFieldDefs fields;
        auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        };
        add("ID", AdvancedType::Integer, 0);
        add("WORD", AdvancedType::Varchar, 20);
        add("TEXT", AdvancedType::Memo, 0);
        TRUVIndexDefs indexes;
        if (withIndex) {
            TRUVIndexDef* index = indexes.AddIndexDef();
            index->Name = "BY_WORD";
            index->SetColumnCount(1);
            index->GetColumn(0).FieldName = "WORD";
        }
        TRUVConstraintDefs constraints;
        {
            Open open;
            OpenTable(open, "SAMPLE", &fields, &indexes, &constraints);
            TRUVLocalCursor& c = open.cursor;
            const char* words[] = {"delta", "alpha", "echo", "bravo", "charlie"};
            for (int32_t id = 0; id < 5; ++id) {
                c.InitRecord(c.RecordBuffer, false);
                c.SetFieldData(0, &id, c.RecordBuffer);
                c.SetFieldData(1, words[id], c.RecordBuffer);
                if (id != 3) {
                    TRUVStream* value = c.OpenBlob(true, 2, BlobModeWrite);
                    const std::string text = std::string("text of ") + words[id];
                    value->Write(text.data(), int32_t(text.size()));
                    value->Modified = 1;
                    c.CloseBlob(2);
                }
                c.PostRecord(true);
            }
            c.CurrentRecordID = TRUVRecordID{2, 0};
            c.Bof = c.Eof = false;
            c.GetRecord(grmCurrent);
            StoreInt32LE(c.RecordBuffer + c.RecordDataSize, 2);  // the record the delete takes
            StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, 0);
            c.DeleteRecord();
            c.Close();
        }
        std::vector<uint8_t> bytes = Save("SAMPLE", algorithm);
        DropTable("SAMPLE");
        return bytes;
    }

    // Loads the bytes through a cursor of that table name; the name the
    // cursor takes (the loaded table's).
    std::string Load(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        TRUVMemoryStream stream;
        stream.Write(bytes.data(), int32_t(bytes.size()));
        stream.SetPosition(0);
        TRUVLocalCursor c;
        c.Session = &session;
        c.TableName = name;
        c.InMemory = true;
        c.LoadFromStream(stream);
        return c.TableName;
    }

    // Drops a memory table of that name, if there is one.
    static void DropTable(const std::string& name)
    {
        if (TRUVTableData* table = MemoryDatabase->FindTableDataByName(name))
            table->DeleteTable(nullptr, true, false);
    }

    // Loads the input through a cursor named "LOADING"; the engine error's
    // number, 0 when it loaded (the loaded table is dropped again).
    int32_t Feed(const uint8_t* data, size_t size)
    {
        TRUVMemoryStream stream;
        if (size > 0)
            stream.Write(data, int32_t(size));
        stream.SetPosition(0);
        const size_t tablesBefore = MemoryDatabase->Tables.size();
        TRUVLocalCursor c;
        c.Session = &session;
        c.TableName = "LOADING";
        c.InMemory = true;
        const int32_t limitBefore = MemoryManager.MemoryLimit();
        const int64_t room = MemoryManager.Allocated() +
                             (TRUVMemoryRecordManager::MaxLoadSlotRatio + 8) * int64_t(size) +
                             TRUVMemoryRecordManager::MinLoadSlotBytes + (8 << 20);
        MemoryManager.SetMemoryLimit(int32_t(std::min<int64_t>(room, INT32_MAX)));
        int32_t code = 0;
        try {
            c.LoadFromStream(stream);
        } catch (const ERUVException& e) {
            code = e.NativeError();
        }
        MemoryManager.SetMemoryLimit(limitBefore);
        if (code == 30004)
            std::abort();  // the input made the reader ask for more than it can hold
        if (code != 0 && MemoryDatabase->Tables.size() != tablesBefore)
            std::abort();  // a failed load left a table behind
        if (code == 0)
            DropTable(c.TableName);
        return code;
    }

    TRUVLocalSession session;
};

}  // namespace ruv::testsupport
