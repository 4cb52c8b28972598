// The components' own table definitions and the converters between them and
// the engine's metadata definitions (engine/base/metadata_defs.h).
//
// A table is described on the component side by the dataset layer's
// TFieldDefs and TIndexDefs, by TRUVAdvFieldDefs (engine types, defaults,
// value ranges, autoincrement and BLOB settings) and by TRUVForeignKeyDefs.
// Creating, restructuring and opening tables go through the converters here;
// every definition is copied, never shared between the two sides. Primary
// and unique indexes become constraints through the core's one rule,
// AddIndexConstraint (engine/core/constraint_manager.h).
#pragma once

#include "engine/base/data_types.h"
#include "engine/components/param_editors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFieldDefs;
class TIndexDefs;

namespace ruv {

class TRUVConstraintDefs;
class TRUVFieldDefs;
class TRUVIndexDef;
class TRUVIndexDefs;
class TRUVVariant;

class TRUVAdvFieldDef {
public:
    TRUVAdvFieldDef();
    ~TRUVAdvFieldDef();
    TRUVAdvFieldDef(const TRUVAdvFieldDef&) = delete;
    TRUVAdvFieldDef& operator=(const TRUVAdvFieldDef&) = delete;

    // Copies every field; the three values are copied as values.
    void Assign(const TRUVAdvFieldDef& source);

    std::string Name;
    TRUVAdvancedFieldType DataType = 0;
    bool Required = false;
    int32_t Size = 0;
    // Owned values, null when not set.
    std::unique_ptr<TRUVVariant> DefaultValue;
    std::unique_ptr<TRUVVariant> MinValue;
    std::unique_ptr<TRUVVariant> MaxValue;
    int64_t AutoincIncrement = 1;
    int64_t AutoincInitialValue = 0;
    int64_t AutoincMinValue = 0;
    int64_t AutoincMaxValue = INT64_MAX;
    bool AutoincCycled = false;
    TCompressionAlgorithm BlobCompressionAlgorithm = TCompressionAlgorithm::caNone;
    uint8_t BlobCompressionMode = 0;
    int32_t BlobBlockSize = 102400;
};

// An owning list of TRUVAdvFieldDef in field order.
class TRUVAdvFieldDefs {
public:
    TRUVAdvFieldDefs() = default;
    TRUVAdvFieldDefs(const TRUVAdvFieldDefs&) = delete;
    TRUVAdvFieldDefs& operator=(const TRUVAdvFieldDefs&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // An index outside the list raises std::out_of_range.
    TRUVAdvFieldDef* GetItem(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
    // A new definition with the defaults, appended.
    TRUVAdvFieldDef* Add();
    // Frees and removes the first definition of that name (compared without
    // regard to case); none raises 30349 "Field '%s' not found".
    void Delete(const std::string& name);
    // The first definition of that name, or nullptr.
    TRUVAdvFieldDef* Find(const std::string& name) const;
    // True when a definition is a variable string (Varchar, WideVarchar).
    bool HasVariableStrings() const;
    void Clear() { items_.clear(); }
    // Clears, then copies source item by item.
    void Assign(const TRUVAdvFieldDefs& source);

private:
    std::vector<std::unique_ptr<TRUVAdvFieldDef>> items_;
};

// Match types 0 none, 1 FULL, 2 PARTIAL; actions 0 none, 1 CASCADE, 2 SET
// NULL, 3 SET DEFAULT, 4 NO ACTION (the engine's fm*/fa* codes).
class TRUVForeignKeyDef {
public:
    void Assign(const TRUVForeignKeyDef& source) { *this = source; }

    std::string Name;
    uint8_t MatchType = 0;
    uint8_t OnDeleteAction = 0;
    uint8_t OnUpdateAction = 0;
    std::string ReferencedTableName;
    std::string Columns;  // referencing column names separated by ";" (or ",")
};

class TRUVForeignKeyDefs {
public:
    TRUVForeignKeyDefs() = default;
    TRUVForeignKeyDefs(const TRUVForeignKeyDefs&) = delete;
    TRUVForeignKeyDefs& operator=(const TRUVForeignKeyDefs&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // nullptr for a position outside the list.
    TRUVForeignKeyDef* GetItem(int32_t index) const;
    TRUVForeignKeyDef* Add();
    // Names compared upper-cased; -1 / nullptr when absent.
    int32_t IndexOf(const std::string& name) const;
    TRUVForeignKeyDef* Find(const std::string& name) const;
    void Clear() { items_.clear(); }
    void Assign(const TRUVForeignKeyDefs& source);
    // Every definition whose referenced table is oldName (upper-cased
    // comparison) takes newName.
    void RenameReferencedTable(const std::string& oldName, const std::string& newName);

private:
    std::vector<std::unique_ptr<TRUVForeignKeyDef>> items_;
};

// Replaces every "," by ";", splits at ";" and trims each part; two adjacent
// separators give an empty name, an empty text no names.
std::vector<std::string> SplitColumnList(const std::string& text);
// Whether fieldDefs holds the name (upper-cased comparison).
bool FieldDefsContain(const TFieldDefs& fieldDefs, const std::string& name);
// The compression maps of the definitions: numbers outside 0-3 give 0 /
// caNone instead of raising.
uint8_t CompressionToEngineNumber(TCompressionAlgorithm value);
TCompressionAlgorithm CompressionFromEngineNumber(uint8_t value);

// Engine field definitions from the dataset's: cleared, then per field its
// name (cut to 255 characters) and SetDataType of FieldTypeToAdvancedType
// (30289 for a type without one) and the size.
void FieldDefsToEngineFieldDefs(const TFieldDefs& fieldDefs, TRUVFieldDefs& engineDefs);
void AdvFieldDefsToFieldDefs(const TRUVAdvFieldDefs& advDefs, TFieldDefs& fieldDefs);
void FieldDefsToAdvFieldDefs(const TFieldDefs& fieldDefs, TRUVAdvFieldDefs& advDefs);
// Engine fields and constraints from the advanced definitions: a required
// field adds a NOT NULL, a field with a minimum or maximum a CHECK, and
// (after all fields) each primary or unique index of indexDefs its
// constraint. noConstraints leaves the constraint list empty.
void AdvFieldDefsToEngineDefs(const TRUVAdvFieldDefs& advDefs, TRUVFieldDefs& engineDefs,
                              const TRUVIndexDefs& indexDefs, bool noConstraints, TRUVConstraintDefs& constraints);
// Advanced definitions of visibleFields (a cursor's fields) with required
// flags and value ranges from the constraints, whose fields are found in
// tableFields by object ID: a missing field raises 30032 (NOT NULL) or
// 30031 (CHECK) "Field #%d not found"; a constraint kind other than 0-5
// raises 30039 "Not implemented yet".
void EngineDefsToAdvFieldDefs(const TRUVFieldDefs& visibleFields, const TRUVFieldDefs& tableFields,
                              const TRUVConstraintDefs& constraints, TRUVAdvFieldDefs& advDefs);
// Dataset field definitions of engine fields; NOT NULL constraints (found by
// the field's object ID) make their field required.
void EngineDefsToFieldDefs(const TRUVFieldDefs& engineDefs, const TRUVConstraintDefs& constraints,
                           TFieldDefs& fieldDefs);
// Fills def from a dataset-style index description. Raises 20048 "Invalid
// index name '%s'" for an empty name, 20049 for an empty field list and
// 20050 "Cannot find index field '%s'" for a field in neither fieldDefs nor
// advDefs (either may be null).
void BuildEngineIndexDef(TRUVIndexDef& def, const std::string& name, const std::string& fields,
                         const TRUVAdvFieldDefs* advDefs, const TFieldDefs* fieldDefs, const std::string& caseInsFields,
                         const std::string& descFields, uint8_t options);
void IndexDefsToEngineIndexDefs(const TIndexDefs& indexDefs, const TRUVAdvFieldDefs* advDefs,
                                const TFieldDefs* fieldDefs, TRUVIndexDefs& engineDefs);
void EngineIndexDefsToIndexDefs(const TRUVIndexDefs& engineDefs, TIndexDefs& indexDefs);
// Clears target, then copies every index definition of source.
void CopyIndexDefs(const TIndexDefs& source, TIndexDefs& target);
// One FOREIGN KEY constraint per definition; no column raises 11418.
void ForeignKeyDefsToConstraints(const TRUVForeignKeyDefs& foreignKeys, TRUVConstraintDefs& constraints);
void ConstraintsToForeignKeyDefs(const TRUVConstraintDefs& constraints, TRUVForeignKeyDefs& foreignKeys);

}  // namespace ruv
