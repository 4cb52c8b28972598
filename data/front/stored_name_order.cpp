// The local engine's name order (see stored_name_order.h).
#include "data/front/stored_name_order.h"

#include "engine/collation/collation.h"

#include <algorithm>
#include <cstdint>

namespace {

// A named row for the sort: the eight key bytes after the prefix every
// key shares (big-endian, zeros past the key's end), and its row. Keys
// whose eight bytes differ compare as those bytes do, whatever follows;
// only equal ones compare their whole keys.
struct TKeyedRow {
    uint64_t Head;
    std::size_t Row;
};

}  // namespace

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
    const auto keyOf = [&](std::size_t Row) { return keys.begin() + std::ptrdiff_t(starts[Row]); };
    const auto lengthOf = [&](std::size_t Row) { return starts[Row + 1] - starts[Row]; };

    // Unnamed rows first, by id.
    std::vector<std::size_t> order;
    order.reserve(Names.size());
    std::vector<TKeyedRow> named;
    named.reserve(Names.size());
    for (std::size_t i = 0; i < Names.size(); ++i)
        if (Unnamed[i])
            order.push_back(i);
        else
            named.push_back({0, i});
    std::sort(order.begin(), order.end(), [&](std::size_t A, std::size_t B) { return Ids[A] < Ids[B]; });
    if (named.empty())
        return order;

    // The bytes every named key starts with (a common "Re: ", say) decide
    // nothing: the heads are taken after them.
    std::size_t shared = lengthOf(named.front().Row);
    const auto first = keyOf(named.front().Row);
    for (const TKeyedRow& row : named) {
        const std::size_t length = std::min(shared, lengthOf(row.Row));
        shared = std::size_t(std::mismatch(first, first + std::ptrdiff_t(length), keyOf(row.Row)).first - first);
    }
    for (TKeyedRow& row : named) {
        const std::size_t length = lengthOf(row.Row);
        const auto key = keyOf(row.Row);
        uint64_t head = 0;
        for (std::size_t b = 0; b < 8; ++b)
            head = (head << 8) | (shared + b < length ? key[std::ptrdiff_t(shared + b)] : 0u);
        row.Head = head;
    }
    std::sort(named.begin(), named.end(), [&](const TKeyedRow& A, const TKeyedRow& B) {
        if (A.Head != B.Head)
            return A.Head < B.Head;
        const auto byKey = std::lexicographical_compare_three_way(
            keyOf(A.Row) + std::ptrdiff_t(shared), keyOf(A.Row) + std::ptrdiff_t(lengthOf(A.Row)),
            keyOf(B.Row) + std::ptrdiff_t(shared), keyOf(B.Row) + std::ptrdiff_t(lengthOf(B.Row)));
        if (byKey != 0)
            return byKey < 0;
        return Ids[A.Row] < Ids[B.Row];
    });
    for (const TKeyedRow& row : named)
        order.push_back(row.Row);
    return order;
}
