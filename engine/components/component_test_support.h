// Small helpers shared by the component tests.
#pragma once

#include "engine/base/errors.h"

#include <functional>

namespace ruv {

// The native error number of the ERUVException the action raises, 0 when it
// raises none.
inline int EngineErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ERUVException& e) {
        return e.NativeError();
    }
    return 0;
}

}  // namespace ruv
