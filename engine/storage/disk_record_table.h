// What a disk table offers the objects that keep its records in the
// database file: its name for messages, its ID (the owner of its pages),
// the page store of its database, the first page of its page-map file, the
// test that says whether a cached page may be stale for it, the database's
// random-search retry count and its field definitions. The disk table object
// implements it; the page map (table_page_maps.h) and the disk record manager
// (engine/core/disk_record_manager.h) only read it and never own it.
#pragma once

#include "engine/storage/pages.h"

#include <cstdint>
#include <string>

namespace ruv {

class TRUVFieldDefs;

class TRUVDiskRecordTable {
public:
    virtual ~TRUVDiskRecordTable() = default;

    virtual std::string GetTableName() const = 0;
    virtual int32_t GetTableID() = 0;
    // Whether the table belongs to an open database.
    virtual bool HasDatabase() const = 0;
    // The database's page store; null when it has none.
    virtual TRUVPageManager* GetPageManager() = 0;
    // First page of the table's page-map file.
    virtual int32_t GetPageMapFilePageNo() const = 0;
    // The table's page-visibility test, handed to every GetPage.
    virtual TRUVPageStaleTest GetPageStaleTest() = 0;
    // The database option RandomSearchRetryCount (1-100, 10 by default).
    virtual int32_t GetRandomSearchRetryCount() const = 0;
    // The table's fields with their record layout computed.
    virtual const TRUVFieldDefs& GetFieldDefs() const = 0;
};

}  // namespace ruv
