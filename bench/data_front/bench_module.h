// A data module on a fresh copy of the installation template for a
// benchmark, signed in as the administrator, in a private folder; its tables
// are closed and the database disconnected when it goes.
#pragma once

#include "app/datamodule/dm.h"
#include "bench/engine_support/engine_bench.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"

#include <cstdlib>
#include <memory>

namespace ruv::bench {

struct TBenchModule {
    BenchFolder folder;
    std::unique_ptr<Tdm> module;
    // False when the template does not open.
    bool Open()
    {
        setenv("ZENTAVO_HOME", folder.File("home").c_str(), 1);
        const std::string file = folder.File("office.zt3");
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        module->Zentv->UseLocalEngine("Zentv");
        module->Zentv->SetDatabaseFileName(file);
        module->Zentv->SetConnected(true);
        if (!module->OpenTables())
            return false;
        module->CurrentUser.IsAdministrator = true;
        module->CurrentUser.Status = 1;
        module->UserSignedIn = true;
        return true;
    }
    ~TBenchModule()
    {
        if (!module)
            return;
        for (TVelmDBTable* table : module->ZentvTables())
            table->SetActive(false);
        module->Zentv->SetConnected(false);
    }
};

}  // namespace ruv::bench
