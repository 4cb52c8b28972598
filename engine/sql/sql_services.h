// What this library hands to the engine layers below it when the engine
// starts: engine/core parses filter texts, builds Locate and foreign-key
// conditions, tests filters on record buffers and turns comparisons into
// index scan conditions through its abstract expression services
// (engine/core/expression_services.h), which it cannot link to itself (it
// stands below engine/sql). The engine's start-up calls RegisterSqlServices
// once before the first cursor with a filter is read.
#pragma once

namespace ruv {

class TRUVExpressionServices;

// Registers this library's expression services with engine/core. Calling it
// again changes nothing.
void RegisterSqlServices();

// The services RegisterSqlServices registers (one object for the process).
TRUVExpressionServices& SqlExpressionServices();

}  // namespace ruv
