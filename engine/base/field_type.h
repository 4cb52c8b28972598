// The data-set field kinds, which the engine's type table maps to and from its
// own type numbers. They are the dataset layer's TFieldType (the platform's
// numbering, fixed: ftBCD is 8, ftTimeStamp 36), named here inside the
// engine's namespace as well.
#pragma once

#include "base/dataset/field_type.h"

namespace ruv {

using ::TFieldType;
using enum ::TFieldType;

}  // namespace ruv
