// Grouping of a SELECT's rows.
#include "engine/sql/select_group.h"

#include "engine/base/stored_integers.h"
#include "engine/base/variant.h"
#include "engine/core/value_ops.h"
#include "engine/sql/aggregate.h"
#include "engine/sql/expression.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace ruv {

namespace {

// How two group keys compare (Compare without NULL codes and without case).
uint8_t CompareKeys(const TRUVVariant& a, const TRUVVariant& b) { return a.Compare(b, false, false, false); }

// Relies on the whole number types having neighbouring codes from Int8 to UInt32. Values of these
// types also fit the int64_t that the number lookups use as key.
bool IsWholeNumberKeyType(TRUVBaseFieldType type) { return type >= BaseType::Int8 && type <= BaseType::UInt32; }

// The aggregate nodes of a tree (aggregates do not nest).
void CollectAggregates(TRUVExprNode* node, std::vector<TRUVExprNodeAggregated*>& into)
{
    // Lets callers pass the root or child of a tree without checking that it exists.
    if (node == nullptr)
        return;
    if (auto* aggregate = dynamic_cast<TRUVExprNodeAggregated*>(node)) {
        into.push_back(aggregate);
        return;
    }
    for (TRUVExprNode* child : node->Children)
        CollectAggregates(child, into);
}

}  // namespace

// Borrows the input and the expressions, which must outlive this object. The order in which nodes_
// is filled here is the order in which SwapState lays out the saved state of each group. A single
// DISTINCT aggregate sends the whole grouping through ReadInput, which keeps every row, instead of
// ReadGroups.
TRUVGroupRows::TRUVGroupRows(TRUVRowSource& input, std::vector<TRUVGroupColumn> groupColumns,
                             std::vector<TRUVExpression*> aggregated, TRUVExpression* having, bool inputSorted)
    : input_(input),
      groupColumns_(std::move(groupColumns)),
      aggregated_(std::move(aggregated)),
      having_(having),
      inputSorted_(inputSorted)
{
    for (TRUVExpression* expression : aggregated_)
        CollectAggregates(expression->Root, nodes_);
    if (having_ != nullptr && having_->IsAggregated())
        CollectAggregates(having_->Root, nodes_);
    for (const TRUVExprNodeAggregated* node : nodes_)
        keepRows_ = keepRows_ || node->Distinct;
}

TRUVGroupRows::~TRUVGroupRows() = default;

// Has to be called before the first Next, which is the only call that looks at the shortcut. The
// count itself is fetched there, not here.
void TRUVGroupRows::SetCountAllShortcut(TRUVExprNodeAggregated* countAll, std::function<int64_t()> recordCount)
{
    countAll_ = countAll;
    recordCount_ = std::move(recordCount);
}

void TRUVGroupRows::Reset()
{
    for (TRUVExpression* expression : aggregated_)
        expression->ResetAggregate();
    if (having_ != nullptr && having_->IsAggregated())
        having_->ResetAggregate();
}

// Serves the path that keeps rows, and covers the same expressions as Reset. ReadGroups drives the
// nodes directly instead.
void TRUVGroupRows::Accumulate()
{
    for (TRUVExpression* expression : aggregated_)
        expression->AccumulateAggregate();
    if (having_ != nullptr && having_->IsAggregated())
        having_->AccumulateAggregate();
}

// Reads the input once and keeps one saved row and one aggregate state per group. The state of the
// group numbered shown_ lives in the nodes themselves; the others wait in groupCounts_ and
// groupValues_.
void TRUVGroupRows::ReadGroups()
{
    const size_t columns = groupColumns_.size();
    for (size_t k = 0; k < columns; ++k)
        probe_.emplace_back();
    general_ = columns > 1;
    // Orders groups by their keys, with ProbeGroup standing for the key of the current row, so a
    // lookup needs no copy of it. With two columns the keys of group 3 are groupKeys_[6] and
    // groupKeys_[7].
    keyLess_ = [this, columns](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < columns; ++k) {
            const TRUVVariant& left = a == ProbeGroup ? probe_[k] : groupKeys_[a * columns + k];
            const TRUVVariant& right = b == ProbeGroup ? probe_[k] : groupKeys_[b * columns + k];
            const uint8_t code = CompareKeys(left, right);
            if (code != CompareEqual)
                return code == CompareLess;
        }
        return false;
    };
    // The set must get its comparator before the first FindGroup, which searches and fills it.
    generalGroups_ = decltype(generalGroups_)(keyLess_);
    input_.ForEachRow([&] {
        rowsRead_ += input_.RowWeight();
        // The key is read where the row's buffer holds it; FindGroup copies
        // it only for a new group.
        for (size_t k = 0; k < columns; ++k)
            input_.ReadField(groupColumns_[k].Table, groupColumns_[k].FieldNo, probe_[k]);
        bool isNew = false;
        const uint32_t group = FindGroup(isNew);
        // Rows that stay in one group cost no exchange. For keys A, A, B, A the state of A is put
        // away at B and fetched again at the last row.
        if (group != shown_) {
            if (shown_ != NoGroup)
                SwapState(shown_);
            // A new group has nothing saved to fetch, so the nodes are cleared instead; they may
            // still hold leftovers from the exchange above.
            if (isNew)
                for (TRUVExprNodeAggregated* node : nodes_)
                    node->ResetAggregate();
            else
                SwapState(group);
            shown_ = group;
        }
        // A row standing for several (a run of equal index keys) comes
        // only where every aggregate is COUNT(*).
        const int64_t weight = input_.RowWeight();
        for (TRUVExprNodeAggregated* node : nodes_) {
            if (weight == 1) {
                node->AccumulateAggregate();
            } else {
                if (!node->IsCountAll() || node->Distinct)
                    throw std::logic_error("a weighed row for an aggregate other than COUNT(*)");
                node->Count += static_cast<int32_t>(weight);
            }
        }
        // Overwrites the group's saved row each time, so the last row read is the one shown for
        // it, as on the path that keeps rows.
        input_.SaveRow(groupRows_[group]);
        return true;
    });
    // Puts the last group's state away too, so that Next finds the state of each group in its
    // storage.
    if (shown_ != NoGroup)
        SwapState(shown_);
    shown_ = NoGroup;
    const auto groupCount = static_cast<uint32_t>(groupRows_.size());
    if (inputSorted_ || columns == 0) {
        for (uint32_t group = 0; group < groupCount; ++group)
            groupOrder_.push_back(group);
    } else if (general_) {
        // The set already runs in key order.
        groupOrder_.assign(generalGroups_.begin(), generalGroups_.end());
    } else {
        // Each number occurs once, so sorting the pairs sorts by number alone. NULL has its own
        // group outside this map and goes first, as Compare orders it.
        std::vector<std::pair<int64_t, uint32_t>> numbers(wholeGroups_.begin(), wholeGroups_.end());
        std::sort(numbers.begin(), numbers.end());
        if (nullGroup_ != NoGroup)
            groupOrder_.push_back(nullGroup_);
        for (const auto& entry : numbers)
            groupOrder_.push_back(entry.second);
    }
}

// Returns the number of the group whose key is in probe_, adding the group if there is none.
// Numbers are given in order of first appearance and stay the same when the lookup changes.
uint32_t TRUVGroupRows::FindGroup(bool& isNew)
{
    isNew = false;
    const auto next = static_cast<uint32_t>(groupRows_.size());
    if (groupColumns_.empty()) {
        if (next > 0)
            return 0;
    } else if (!general_) {
        const TRUVVariant& key = probe_[0];
        if (!key.IsNull()) {
            // The first key that is not NULL fixes the type. A later key of another type, say
            // Int16 after Int32, or one that is no whole number moves the grouping to comparison
            // by Compare.
            if (!IsWholeNumberKeyType(key.DataType) || (wholeType_ != 0 && key.DataType != wholeType_))
                UseGeneralLookup();
            else
                wholeType_ = key.DataType;
        }
    }
    if (!groupColumns_.empty() && !general_) {
        const TRUVVariant& key = probe_[0];
        if (key.IsNull()) {
            if (nullGroup_ != NoGroup)
                return nullGroup_;
            nullGroup_ = next;
        } else {
            // Enters the key with the next number in the same step as the search. If it was there
            // already, the number stored earlier is returned; otherwise the group is set up below.
            const auto [entry, made] = wholeGroups_.try_emplace(LoadStoredInteger(key.Data, wholeType_), next);
            if (!made)
                return entry->second;
        }
    } else if (general_) {
        // Rows of one group often come together: try the last one first.
        if (shown_ != NoGroup && ProbeIsKeyOf(shown_))
            return shown_;
        const auto entry = generalGroups_.find(ProbeGroup);
        if (entry != generalGroups_.end())
            return *entry;
    }
    // The keys have to be stored before the insert below, because the set's comparator reads them
    // through the new group's number.
    for (const TRUVVariant& key : probe_)
        groupKeys_.emplace_back().Assign(key, true);
    if (general_)
        generalGroups_.insert(next);
    groupRows_.emplace_back();
    groupCounts_.resize(groupCounts_.size() + nodes_.size(), 0);
    // Two values for each aggregate node, its Value at 2 * n and its Sum at 2 * n + 1. As a
    // separate array they stay in place when the vector grows.
    groupValues_.push_back(std::make_unique<TRUVVariant[]>(2 * nodes_.size()));
    isNew = true;
    return next;
}

bool TRUVGroupRows::ProbeIsKeyOf(uint32_t group) const
{
    const size_t columns = groupColumns_.size();
    for (size_t k = 0; k < columns; ++k)
        if (CompareKeys(probe_[k], groupKeys_[group * columns + k]) != CompareEqual)
            return false;
    return true;
}

// Moves the groups found so far into the ordered set without renumbering them. This works because
// FindGroup stores the key of every new group, also while the number lookup is in use.
void TRUVGroupRows::UseGeneralLookup()
{
    general_ = true;
    if (nullGroup_ != NoGroup)
        generalGroups_.insert(nullGroup_);
    for (const auto& entry : wholeGroups_)
        generalGroups_.insert(entry.second);
    wholeGroups_.clear();
}

namespace {

// TRUVVariant::Swap, here where a grouping calls it for every node at every
// change of group: a call into another unit for each cost more than the work.
inline void ExchangeValues(TRUVVariant& a, TRUVVariant& b) noexcept
{
    // Exchanges the data pointer together with IsReference, so the bytes are not copied and the
    // mark stays with the pointer it describes. A field left out here would stay behind with the
    // wrong group.
    std::swap(a.DataType, b.DataType);
    std::swap(a.DataSize, b.DataSize);
    std::swap(a.Data, b.Data);
    std::swap(a.IsReference, b.IsReference);
    std::swap(a.NullFlag, b.NullFlag);
}

}  // namespace

// Exchanges the nodes' state with the group's storage and is its own inverse: one call brings a
// group in, a second one puts it away. Callers must put the shown group away before bringing in
// another.
void TRUVGroupRows::SwapState(uint32_t group)
{
    const size_t count = nodes_.size();
    int32_t* counts = groupCounts_.data() + group * count;
    TRUVVariant* values = groupValues_[group].get();
    for (size_t n = 0; n < count; ++n) {
        TRUVExprNodeAggregated& node = *nodes_[n];
        std::swap(node.Count, counts[n]);
        ExchangeValues(node.Value, values[2 * n]);
        ExchangeValues(node.Sum, values[2 * n + 1]);
    }
}

// Keeps all rows so that Next can feed them to the aggregates group by group. The rows lie end to
// end in rowBytes_, and rowStarts_ has one entry more than there are rows: rows of 5 and 7 bytes
// give 0, 5, 12.
void TRUVGroupRows::ReadInput()
{
    TRUVVariant value;
    while (input_.Next()) {
        ++rowsRead_;
        for (const TRUVGroupColumn& column : groupColumns_) {
            input_.ReadField(column.Table, column.FieldNo, value);
            keys_.emplace_back();
            // Copied because the next row is read into the same value.
            keys_.back().Assign(value, true);
        }
        input_.SaveRow(row_);
        rowBytes_ += row_;
        rowStarts_.push_back(rowBytes_.size());
    }
    const size_t rowCount = rowStarts_.size() - 1;
    order_.resize(rowCount);
    // Sorted input already brings equal keys together, and without columns all rows form one
    // group, so reading order will do.
    if (inputSorted_ || groupColumns_.empty()) {
        for (size_t i = 0; i < order_.size(); ++i)
            order_[i] = static_cast<uint32_t>(i);
        return;
    }
    const size_t columns = groupColumns_.size();
    auto keyLess = [&](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < columns; ++k) {
            const uint8_t code = CompareKeys(keys_[a * columns + k], keys_[b * columns + k]);
            if (code == CompareLess)
                return true;
            if (code == CompareGreater)
                return false;
        }
        return false;
    };
    // The order a stable sort by key gives (equal keys in reading order),
    // with each row's key compared only with the distinct keys met before
    // it: a grouping has far fewer groups than rows. The first row of each
    // key stands for its group. Groups are numbered as met.
    std::vector<uint32_t> groupOfRow(rowCount);
    std::vector<uint32_t> groupsInKeyOrder;
    // A key met for the first time gets the map's size as its group number. Walking the map
    // afterwards lists these numbers in key order.
    const auto groupBy = [&](auto& groupOfKey, const auto& keyOf) {
        for (size_t i = 0; i < rowCount; ++i)
            groupOfRow[i] = groupOfKey.try_emplace(keyOf(i), static_cast<uint32_t>(groupOfKey.size())).first->second;
        for (const auto& entry : groupOfKey)
            groupsInKeyOrder.push_back(entry.second);
    };
    if (const TRUVBaseFieldType type = WholeNumberKeyType(); type != 0) {
        // One column of whole numbers of one type: the numbers themselves,
        // NULL first and all NULLs one key, as Compare orders them.
        std::map<std::pair<bool, int64_t>, uint32_t> groupOfKey;
        groupBy(groupOfKey, [&](size_t i) {
            const TRUVVariant& key = keys_[i];
            // The false flag puts NULL before any number, and the fixed 0 makes all NULLs one key.
            return std::pair<bool, int64_t>{!key.IsNull(), key.IsNull() ? 0 : LoadStoredInteger(key.Data, type)};
        });
    } else {
        // The map holds row numbers and compares the keys of those rows, so no key is copied.
        std::map<uint32_t, uint32_t, decltype(keyLess)> groupOfKey(keyLess);
        groupBy(groupOfKey, [](size_t i) { return static_cast<uint32_t>(i); });
    }
    // Where each group's rows begin in order_, the groups in key order.
    std::vector<size_t> next(groupsInKeyOrder.size(), 0);
    std::vector<size_t> sizes(groupsInKeyOrder.size(), 0);
    for (uint32_t group : groupOfRow)
        ++sizes[group];
    // For keys 7, 3, 7 the groups are 0 and 1 and their key order is 1, 0. Group 1 then starts at
    // place 0 and group 0 at place 1, and order_ becomes 1, 0, 2.
    size_t place = 0;
    for (uint32_t group : groupsInKeyOrder) {
        next[group] = place;
        place += sizes[group];
    }
    for (size_t i = 0; i < rowCount; ++i)
        order_[next[groupOfRow[i]]++] = static_cast<uint32_t>(i);
}

// Returns the one whole number type shared by the keys that are not NULL, or 0 if there are
// several columns, mixed types, another type or nothing but NULLs. On 0 ReadInput falls back to
// Compare.
TRUVBaseFieldType TRUVGroupRows::WholeNumberKeyType() const
{
    if (groupColumns_.size() != 1)
        return 0;
    TRUVBaseFieldType type = 0;
    for (const TRUVVariant& key : keys_) {
        if (key.IsNull())
            continue;
        if (key.DataType < BaseType::Int8 || key.DataType > BaseType::UInt32 || (type != 0 && key.DataType != type))
            return 0;
        type = key.DataType;
    }
    return type;
}

// Takes row numbers as stored in order_, not positions within it.
bool TRUVGroupRows::SameKey(size_t a, size_t b) const
{
    const size_t columns = groupColumns_.size();
    for (size_t k = 0; k < columns; ++k)
        if (CompareKeys(keys_[a * columns + k], keys_[b * columns + k]) != CompareEqual)
            return false;
    return true;
}

// The first call reads the whole input; each call then shows one group that passes HAVING. The
// aggregate results stay in the nodes, so they have to be read before the next call.
bool TRUVGroupRows::Next()
{
    if (done_)
        return false;
    if (!started_) {
        started_ = true;
        if (countAll_ != nullptr) {
            // SELECT COUNT(*): the input's record count, no row read.
            done_ = true;
            // Has to come before the count is set, since it clears the aggregates.
            Reset();
            countAll_->Count = static_cast<int32_t>(recordCount_());
            input_.SetNullRow();
            return true;
        }
        if (keepRows_)
            ReadInput();
        else
            ReadGroups();
        if (keepRows_ ? order_.empty() : groupOrder_.empty()) {
            // No input: no group with GROUP BY columns, else one row of the
            // aggregates' empty values.
            done_ = true;
            if (!groupColumns_.empty())
                return false;
            Reset();
            input_.SetNullRow();
            return having_ == nullptr || having_->IsTrue();
        }
    }
    if (!keepRows_) {
        while (position_ < groupOrder_.size()) {
            const uint32_t group = groupOrder_[position_++];
            // Puts the previous group's state away first, also when HAVING rejected that group.
            if (shown_ != NoGroup)
                SwapState(shown_);
            SwapState(group);
            shown_ = group;
            // HAVING may use plain fields as well as aggregates, so the row is restored before it
            // is tested.
            input_.RestoreRow(groupRows_[group]);
            if (having_ == nullptr || having_->IsTrue())
                return true;
        }
        done_ = true;
        return false;
    }
    while (position_ < order_.size()) {
        const size_t first = order_[position_];
        Reset();
        // A group is a run of equal keys in order_, each compared with the run's first row. Input
        // declared sorted must therefore really bring equal keys together, or a group would come
        // out in pieces.
        while (position_ < order_.size() && SameKey(first, order_[position_])) {
            const size_t row = order_[position_];
            row_.assign(rowBytes_, rowStarts_[row], rowStarts_[row + 1] - rowStarts_[row]);
            input_.RestoreRow(row_);
            Accumulate();
            ++position_;
        }
        if (having_ == nullptr || having_->IsTrue())
            return true;
    }
    done_ = true;
    return false;
}

// Reads from the row that Next restored, which is the last row of the current group, or from the
// NULL row if there was no input.
void TRUVGroupRows::ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value)
{
    input_.ReadField(table, fieldNo, value);
}

}  // namespace ruv
