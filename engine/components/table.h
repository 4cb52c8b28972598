// TRUVTable: the dataset over one named table of a database. This unit
// holds the opening path: the table's properties, making and opening its
// cursor (the local cursor of engine/core for a local database), choosing
// its index by name or field list, and its field and index definitions,
// read from an open cursor or, for a closed table, from a cursor opened for
// the call. Keys, ranges, master-detail links and structure operations
// build on it.
#pragma once

#include "engine/components/dataset.h"

#include <cstdint>
#include <string>

namespace ruv {

class TRUVTable : public TRUVDataSet {
public:
    explicit TRUVTable(TComponent* owner = nullptr);
    ~TRUVTable() override;
    std::string ClassName() const override { return "TRUVTable"; }

    const std::string& TableName() const { return tableName_; }
    // Closed only when it changes (case-sensitive).
    void SetTableName(const std::string& value);
    bool Temporary() const { return temporary_; }
    // Closed only; True also sets DatabaseName "TEMP".
    void SetTemporary(bool value);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool value);
    int32_t MemoryTableAllocBy = 0;  // 0: the engine's default growth step

    // The index the table is ordered by; each reads empty when the order
    // was chosen the other way.
    std::string IndexName() const { return indexSpecIsFieldList_ ? std::string() : indexSpec_; }
    std::string IndexFieldNames() const { return indexSpecIsFieldList_ ? indexSpec_ : std::string(); }
    void SetIndexName(const std::string& value) { SelectIndex(value, false); }
    void SetIndexFieldNames(const std::string& value) { SelectIndex(value, !value.empty()); }

    // Whether the table is in its database; False when the database cannot
    // be opened.
    bool Exists();
    // "Missing TableName property" for an empty TableName.
    void RequireTableName();
    // A new cursor open on the table (10915 without a bound database).
    TRUVCursor* OpenTableCursor();
    // The index name that text stands for: text itself, or the name of the
    // index serving the field list (the index list raises when none does).
    std::string ResolveIndexName(const std::string& text, bool isFieldList);

    int64_t GetLastAutoincValue(int32_t fieldIndex);
    int64_t GetLastAutoincValue(const std::string& fieldName);
    void SetLastAutoincValue(int32_t fieldIndex, int64_t value);

    TRUVCursor* MakeEngineCursor() override;
    void InitFieldDefs() override;
    void UpdateIndexDefs() override;
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0) override;
    void DefChanged() override { StoreDefs = true; }

private:
    void SelectIndex(const std::string& value, bool isFieldList);
    // Reads the table's field definitions through cursor into this dataset.
    void ReadFieldDefsFrom(TRUVCursor& cursor);

    std::string tableName_;
    bool exclusive_ = false;
    bool temporary_ = false;
    std::string indexSpec_;
    bool indexSpecIsFieldList_ = false;
};

}  // namespace ruv
