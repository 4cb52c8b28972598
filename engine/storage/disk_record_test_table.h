// A small disk table for the tests of the page map and the disk record
// manager (and their fuzz target): a database file with one table's
// page-map file, the table's fields, and the table object those two read.
// Header-only so that nothing of it is compiled into the engine.
#pragma once

#include "engine/base/data_types.h"
#include "engine/base/metadata_defs.h"
#include "engine/storage/blob_place.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/disk_record_table.h"
#include "engine/storage/system_files.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruv::testsupport {

class TestDiskTable : public TRUVDiskRecordTable {
public:
    std::string GetTableName() const override { return Name; }
    int32_t GetTableID() override { return TableID; }
    bool HasDatabase() const override { return Database; }
    TRUVPageManager* GetPageManager() override { return Manager; }
    int32_t GetPageMapFilePageNo() const override { return MapFilePageNo; }
    TRUVPageStaleTest GetPageStaleTest() override { return nullptr; }
    int32_t GetRandomSearchRetryCount() const override { return RetryCount; }
    const TRUVFieldDefs& GetFieldDefs() const override { return Fields; }

    // Appends a field; BLOB fields get the record buffer's 10-byte place.
    TRUVFieldDef& AddField(const std::string& name, TRUVAdvancedFieldType type, int32_t size = 0,
                           uint8_t compression = 0, uint8_t mode = 0)
    {
        TRUVFieldDef* field = Fields.AddFieldDef();
        field->Name = name;
        field->SetDataType(type, size);
        if (IsBLOBBaseType(field->BaseType))
            field->BufferDataSize = BlobPlaceSize;
        field->BlobCompressionAlgorithm = compression;
        field->BlobCompressionMode = mode;
        Fields.CalcRecordLayout();
        return *field;
    }
    int32_t DiskRecordSize() const
    {
        const TRUVFieldDef* last = Fields.GetFieldDef(Fields.GetCount() - 1);
        return last->StoredOffset + last->StoredDataSize;
    }
    int32_t RecordBufferSize() const { return Fields.GetRecordDataSize(); }

    std::string Name = "Records";
    int32_t TableID = 7;
    bool Database = true;
    TRUVPageManager* Manager = nullptr;
    int32_t MapFilePageNo = -1;
    int32_t RetryCount = 10;
    TRUVFieldDefs Fields;
};

// Creates a database file with an empty page-map file for the table and
// leaves it open in manager; the table's map file page is set.
inline void CreateTableDatabase(TRUVDiskPageManager& manager, TestDiskTable& table, const std::string& fileName,
                                uint16_t pageSize = 4096)
{
    manager.CreateDatabaseFile(fileName, pageSize, 8);
    TRUVTablePFSMapFile mapFile(&manager, nullptr);
    table.MapFilePageNo = mapFile.CreateFile(table.TableID);
    manager.ApplyChanges(SystemSessionID);
    table.Manager = &manager;
}

}  // namespace ruv::testsupport
