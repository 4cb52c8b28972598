// The parser's description of one select-list item, GROUP BY column or join
// column, and the plain list of them. The SELECT statement and the operator
// tree consume these; expression nodes read them to resolve references to a
// select-list alias.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

class TRUVExpression;

struct TRUVSelectListItem {
    std::string TableName;  // qualifying table name or alias; empty when unqualified
    bool AllFields = false;  // the item is "*" (of one table, or of all when TableName is empty)
    std::string FieldName;  // as written
    bool IsExpression = false;
    TRUVExpression* Expression = nullptr;  // owned by the statement
    std::string Alias;  // the AS name; empty when none
};

class TRUVFields {
public:
    void Add(const TRUVSelectListItem& item) { Items.push_back(item); }
    int32_t Count() const { return static_cast<int32_t>(Items.size()); }

    std::vector<TRUVSelectListItem> Items;
};

}  // namespace ruv
