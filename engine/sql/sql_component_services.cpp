// The one registration slot of the component layer's services.
#include "engine/sql/sql_component_services.h"

#include "base/errors/errors.h"

#include <atomic>

namespace ruv {

namespace {

std::atomic<TRUVSQLComponentServices*> registered{nullptr};

}  // namespace

void SetSQLComponentServices(TRUVSQLComponentServices* services) { registered.store(services); }

TRUVSQLComponentServices& SQLComponentServices()
{
    TRUVSQLComponentServices* services = registered.load();
    if (services == nullptr)
        throw ERUVException(30424, "SQL component services are not registered (the engine is not started)");
    return *services;
}

}  // namespace ruv
