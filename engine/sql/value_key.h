// Equality keys of values for the hash lookups of the SQL layer (IN with a
// subquery, INTERSECT and EXCEPT): two values get the same key exactly when
// the statement should take them as equal, whatever the declared sizes and
// text kinds of the columns they come from.
#pragma once

#include "engine/base/data_types.h"

#include <string>

namespace ruv {

class TRUVVariant;

// Appends the key of a value that is not NULL, taken in the base type
// `type` (0: the value's own). A text is its characters alone, as wide text
// for 8-bit and wide columns alike (the bytes of a text value also hold the
// room of its declared size); every other value is converted to `type` and
// keyed by its bytes. Raises what the conversion raises.
void AppendValueKey(const TRUVVariant& value, TRUVBaseFieldType type, std::string& key);

}  // namespace ruv
