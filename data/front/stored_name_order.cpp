// The local engine's name order (see stored_name_order.h).
#include "data/front/stored_name_order.h"

#include "engine/collation/collation.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

std::vector<std::size_t> StoredNameOrder(const std::vector<QString>& Names, const std::vector<bool>& Unnamed,
                                         const std::vector<int>& Ids)
{
    // Each name's collation key is made once; the keys compare as the
    // collation compares their texts.
    std::vector<uint8_t> keys;
    std::vector<std::size_t> starts(Names.size() + 1, 0);
    for (std::size_t i = 0; i < Names.size(); ++i) {
        starts[i] = keys.size();
        if (!Unnamed[i])
            ruv::AppendTextSortKeyW(reinterpret_cast<const char16_t*>(Names[i].utf16()), int32_t(Names[i].size()),
                                    false, keys);
    }
    starts[Names.size()] = keys.size();
    std::vector<std::size_t> order(Names.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) {
        if (Unnamed[A] != Unnamed[B])
            return bool(Unnamed[A]);
        const auto byKey = std::lexicographical_compare_three_way(
            keys.begin() + std::ptrdiff_t(starts[A]), keys.begin() + std::ptrdiff_t(starts[A + 1]),
            keys.begin() + std::ptrdiff_t(starts[B]), keys.begin() + std::ptrdiff_t(starts[B + 1]));
        if (byKey != 0)
            return byKey < 0;
        return Ids[A] < Ids[B];
    });
    return order;
}
