// The ICU root collator as the text order sets it up, shared by the service
// (collation.cpp) and the tables of its quick comparison (quick_order.cpp).
// Internal to this folder: the rest of the engine sees only collation.h.
#pragma once

#include <unicode/ucol.h>

#include <memory>

namespace ruv {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

// Opens ICU's root collation at `strength` with punctuation and symbols not
// ignorable. Throws std::runtime_error when ICU cannot open it.
CollatorPtr OpenRootCollator(UColAttributeValue strength);

}  // namespace ruv
