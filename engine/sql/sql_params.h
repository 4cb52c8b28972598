// Query parameters: the named values a query's ":name" references are bound
// to. The query component fills the list; the lexer copies a parameter's
// value into every token that names it. The list's stream form is also what
// a client sends to a server with a command:
//   int32 count, then per parameter: int32 name length n, n name bytes
//   (Windows-1252), the value in its TRUVVariant stream form.
// All integers are little-endian.
#pragma once

#include "engine/base/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVStream;

// Whether two names are equal with ASCII letters compared without case.
bool SameNameAscii(const std::string& a, const std::string& b);

class TRUVSQLParam : public TRUVVariant {
public:
    TRUVSQLParam() = default;

    // Name length, name, value. A length that is negative or passes the
    // bytes left in the stream raises 11190 / 11191 before anything is
    // allocated; short reads raise 11190 (length), 11191 (name) and the
    // value's own numbers.
    void LoadFromStream(TRUVStream& stream) override;
    // Short writes raise 11192 (length), 11193 (name) and the value's own
    // numbers. Characters of the name outside Windows-1252 are written as "?".
    void SaveToStream(TRUVStream& stream) const override;
    // Copies the value as TRUVVariant::Assign does; from another parameter
    // also its name.
    void Assign(const TRUVVariant& source, bool copy) override;

    std::string Name;  // as the program spells it (UTF-8)
};

class TRUVSQLParams {
public:
    TRUVSQLParams() = default;
    TRUVSQLParams(const TRUVSQLParams&) = delete;
    TRUVSQLParams& operator=(const TRUVSQLParams&) = delete;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // REQUIRES: 0 <= index < Count().
    TRUVSQLParam* Items(int32_t index) const { return items_[static_cast<size_t>(index)].get(); }
    // A new parameter with no data type and a null value, appended; owned by
    // the list.
    TRUVSQLParam* AddParam();
    void Clear();
    // The first parameter whose name equals name when both are upper-cased
    // (ASCII letters); nullptr when none.
    TRUVSQLParam* FindParam(const std::string& name) const;
    // Count (11189 on a short write), then every parameter.
    void SaveToStream(TRUVStream& stream) const;

private:
    std::vector<std::unique_ptr<TRUVSQLParam>> items_;
};

}  // namespace ruv
