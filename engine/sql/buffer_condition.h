// A condition tested straight on the bytes of the record buffer it is bound
// to, for the scans of the record search: the expression tree gives each
// record's answer through its nodes' values, this form reads the fields'
// bytes and flags itself. It is made only for the shapes whose answer is the
// tree's in every case:
//   field LIKE / NOT LIKE constant: an 8-bit text field (not a BLOB) and a
//     non-null 8-bit text constant the LIKE node prepares, with the node's
//     case rule; the field's text is read up to its first zero byte, as the
//     tree reads it, when its last byte is zero (otherwise the tree answers);
//   field IS NULL / IS NOT NULL on a field other than a BLOB;
//   NOT, AND and OR over these, in three-valued logic.
#pragma once

#include "engine/core/expression_services.h"

#include <cstdint>
#include <memory>

namespace ruv {

class TRUVExpression;

// nullptr when some node of the expression (or the empty expression) has no
// direct form, or a field reference is bound elsewhere than buffer. The test
// holds pointers to the tree's nodes: it lives no longer than the tree in
// its present shape.
std::unique_ptr<TRUVRecordTest> MakeBufferCondition(TRUVExpression& expression, const uint8_t* buffer);

}  // namespace ruv
