// Metadata definitions of a table: its fields and its indexes. Only the
// parts that the storage layer reads are declared so far (the field layout
// that index keys are cut from, and an index's columns); the streams,
// defaults, constraints and sequences of these definitions belong here too
// and join them when the table layer is built.
#pragma once

#include "engine/storage/data_types.h"
#include "engine/storage/errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

// Engine names (tables, fields, indexes) compare without regard to case.
inline bool SameEngineName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

class TRUVMetaObjectDef {
public:
    virtual ~TRUVMetaObjectDef() = default;
    std::string Name;
    int32_t ObjectID = -1;
};

class TRUVFieldDef : public TRUVMetaObjectDef {
public:
    TRUVBaseFieldType BaseType = 0;
    TRUVAdvancedFieldType AdvancedType = 0;
    int32_t Size = 0;            // declared size (characters or bytes)
    int32_t StoredDataSize = 0;  // bytes in the stored record
    int32_t BufferDataSize = 0;  // bytes in a record buffer
    int32_t StoredOffset = 0;
    int32_t BufferOffset = 0;

    // Stores the advanced type, derives the base type and the sizes.
    // A type without a base type raises 30007.
    void SetDataType(TRUVAdvancedFieldType advancedType, int32_t size)
    {
        const TRUVBaseFieldType base = AdvancedTypeToBaseType(advancedType);
        if (base == 0)
            throw ERUVException::Fmt(30007, "Unsuported data type '%s'", AdvancedTypeToSQLName(advancedType).c_str());
        AdvancedType = advancedType;
        BaseType = base;
        Size = size;
        CalcDataSizes();
    }
    void CalcDataSizes()
    {
        BufferDataSize = GetBaseTypeDataSize(BaseType, Size);
        StoredDataSize = (IsBLOBBaseType(BaseType) || IsVarStringBaseType(BaseType)) ? 6 : BufferDataSize;
    }
};

// The fields of a table in table order; a field's position is its number
// and its bit in a record's null bitmap.
class TRUVFieldDefs {
public:
    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    TRUVFieldDef* GetFieldDef(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
    TRUVFieldDef* AddFieldDef()
    {
        items_.push_back(std::make_unique<TRUVFieldDef>());
        return items_.back().get();
    }
    // Position of the first field named so (case ignored), or -1.
    int32_t IndexOfName(const std::string& name) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (SameEngineName(items_[i]->Name, name))
                return static_cast<int32_t>(i);
        return -1;
    }
    TRUVFieldDef* FindFieldDef(const std::string& name) const
    {
        const int32_t index = IndexOfName(name);
        return index < 0 ? nullptr : GetFieldDef(index);
    }
    // Record layout: the null bitmap (one bit a field) first, then every
    // field at the running buffer and stored offsets.
    void CalcRecordLayout()
    {
        const int32_t bitmapSize = (GetCount() + 7) / 8;
        int32_t bufferOffset = bitmapSize;
        int32_t storedOffset = bitmapSize;
        for (const std::unique_ptr<TRUVFieldDef>& field : items_) {
            field->BufferOffset = bufferOffset;
            field->StoredOffset = storedOffset;
            bufferOffset += field->BufferDataSize;
            storedOffset += field->StoredDataSize;
        }
    }

private:
    std::vector<std::unique_ptr<TRUVFieldDef>> items_;
};

class TRUVIndexColumn {
public:
    std::string FieldName;
    bool Descending = false;
    bool CaseInsensitive = false;
};

class TRUVIndexDef : public TRUVMetaObjectDef {
public:
    TRUVIndexDef() { ObjectID = 0; }

    uint8_t IndexKind = 0;
    bool Unique = false;
    bool Primary = false;
    int32_t RootPage = -1;  // -1 while the index has no tree
    bool Temporary = false;

    int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    // An index outside the columns raises std::out_of_range.
    TRUVIndexColumn& GetColumn(int32_t index) { return *columns_.at(static_cast<size_t>(index)); }
    const TRUVIndexColumn& GetColumn(int32_t index) const { return *columns_.at(static_cast<size_t>(index)); }
    void SetColumnCount(int32_t count)
    {
        while (GetColumnCount() < count)
            columns_.push_back(std::make_unique<TRUVIndexColumn>());
        columns_.resize(static_cast<size_t>(count));
    }

private:
    std::vector<std::unique_ptr<TRUVIndexColumn>> columns_;
};

}  // namespace ruv
