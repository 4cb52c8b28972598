// Equality keys of values for the SQL layer's hash lookups.
#include "engine/sql/value_key.h"

#include "engine/base/variant.h"

#include <cstdint>

namespace ruv {

// Appends a tag, a 4-byte length and the value's bytes, so the keys of several columns can follow
// one another in one string: the lengths keep ("a", "bc") apart from ("ab", "c").
void AppendValueKey(const TRUVVariant& source, TRUVBaseFieldType type, std::string& key)
{
    if (type != 0 ? IsTextBaseType(type) : source.IsText()) {
        key += 'T';
        const std::u16string text = source.GetAsWideString();
        const auto length = static_cast<uint32_t>(text.size());
        key.append(reinterpret_cast<const char*>(&length), sizeof length);
        for (const char16_t c : text) {
            key += static_cast<char>(c & 0xFF);
            key += static_cast<char>(c >> 8);
        }
        return;
    }
    // ConvertTo changes its variant in place and source is const, so the conversion works on a
    // copy.
    TRUVVariant value;
    value.Assign(source, true);
    if (type != 0 && value.DataType != type)
        value.ConvertTo(type);
    key += static_cast<char>(value.DataType);
    // A value without data gets length 0 and no bytes.
    const auto size = static_cast<uint32_t>(value.Data != nullptr ? value.DataSize : 0);
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    if (value.Data != nullptr)
        key.append(reinterpret_cast<const char*>(value.Data), size);
}

}  // namespace ruv
