// What this library hands to the engine layers below it when the engine
// starts: engine/core tests filter expressions on record buffers through a
// function it cannot link to itself (it stands below engine/sql), so the
// engine's start-up calls RegisterSqlServices once before the first cursor
// with a filter is read.
#pragma once

namespace ruv {

// Registers the expression test of the table objects: bind the expression to
// the record buffer, then TRUVExpression::IsTrue (NULL counts as false).
// Calling it again changes nothing.
void RegisterSqlServices();

}  // namespace ruv
