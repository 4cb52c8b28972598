/*
 * Binds a column name to the local engine's field once, so later reads go through that pointer;
 * when no field was found, reads fall back to the query's lookup by name.
 */
#include "data/front/query_columns.h"

#include "base/dataset/fields.h"
#include "data/front/velm_db_query.h"
#include "engine/components/query.h"

#include <utility>

TQueryColumn::TQueryColumn(const TVelmDBQuery& Query, std::string Name) : query_(Query), name_(std::move(Name))
{
    if (ruv::TRUVQuery* local = query_.Local())
        field_ = local->Fields().FindField(name_);
    exists_ = field_ != nullptr || query_.FieldExists(name_);
}

bool TQueryColumn::IsNull() const
{
    if (field_)
        return field_->IsNull();
    return !query_.Column(name_).has_value();
}

int32_t TQueryColumn::AsInteger() const { return field_ ? field_->AsInteger() : query_.GetAsInteger(name_); }

uint32_t TQueryColumn::AsLongWord() const
{
    // The 64-bit read keeps values above 2147483647, such as 4000000000, intact before the
    // narrowing to 32 unsigned bits.
    return field_ ? uint32_t(field_->AsLargeInt()) : query_.GetAsLongWord(name_);
}

double TQueryColumn::AsFloat() const { return field_ ? field_->AsFloat() : query_.GetAsFloat(name_); }

bool TQueryColumn::AsBoolean() const { return field_ ? field_->AsBoolean() : query_.GetAsBoolean(name_); }

TDateTime TQueryColumn::AsDateTime() const { return field_ ? field_->AsDateTime() : query_.GetAsDateTime(name_); }

QString TQueryColumn::AsWideString() const
{
    if (!field_)
        return query_.GetAsWideString(name_);
    if (field_->IsNull())
        return {};
    // A non-null field_ was found through Local(), so that pointer can be dereferenced here.
    return TVelmDBQuery::WideText(*query_.Local(), *field_);
}
