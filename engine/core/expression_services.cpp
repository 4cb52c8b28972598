// The registry of the expression services; see expression_services.h.
#include "engine/core/expression_services.h"

#include "base/errors/errors.h"

#include <atomic>

namespace ruv {

namespace {

// Atomic, so threads can look the services up while another registers or removes them; null means
// none.
std::atomic<TRUVExpressionServices*> registered{nullptr};

}  // namespace

void SetExpressionServices(TRUVExpressionServices* services) { registered.store(services); }

bool HasExpressionServices() { return registered.load() != nullptr; }

TRUVExpressionServices& ExpressionServices()
{
    // Loaded once, so the null test and the returned reference use the same pointer even if
    // another thread changes the registration in between.
    TRUVExpressionServices* services = registered.load();
    if (services == nullptr)
        throw ERUVException(30040, "Not implemented yet");
    return *services;
}

}  // namespace ruv
