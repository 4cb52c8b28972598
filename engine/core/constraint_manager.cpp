// The constraint manager of a table; see constraint_manager.h.
#include "engine/core/constraint_manager.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/table_data.h"
#include "engine/core/value_ops.h"

#include <mutex>
#include <random>
#include <string>

namespace ruv {

namespace {

// Counted in chars of the std::string. AssignConstraintNames cuts generated names to this length;
// names that are already set are not touched.
constexpr size_t MaxConstraintNameLength = 255;

// Room kept for the random suffix of a name that is taken.
constexpr size_t SuffixRoom = 10;

// Largest int32_t. The draw stops one below it, so the suffix has at most ten digits.
constexpr int32_t NameNumberLimit = 2147483647;

// Guards the generator below, which one process shares between the managers of all tables;
// std::mt19937 is not safe for concurrent use. As a function-local static it is built on first
// use, whatever the order of static initialization.
std::mutex& NameSourceLock()
{
    static std::mutex lock;
    return lock;
}

// Call with NameSourceLock held, since drawing and seeding both change the generator's state. It
// starts from std::random_device, so names differ between runs until SeedConstraintNames restarts
// it.
std::mt19937& NameSource()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Takes NameSourceLock inside RandomConstraintNumber. The mutex is not recursive, so a caller must
// not already hold it.
std::string RandomNumberBelow(int32_t limit) { return std::to_string(RandomConstraintNumber(limit)); }

const TRUVFieldDefs& TableFields(const TRUVTableData& table) { return *table.FieldManager->FieldDefs; }

// The table's field of a constraint's field object ID: its position, or
// -1 when the table has no such field.
int32_t FieldNoOfID(const TRUVTableData& table, int32_t fieldID) { return TableFields(table).IndexOfID(fieldID); }

// Used while the text of a range violation is being built. A bound that cannot be shown as text
// becomes an empty string, so the caller still raises 30029 or 30030 instead of a conversion
// error.
std::string BoundText(const TRUVVariant& bound)
{
    try {
        return bound.GetAsString();
    } catch (const std::exception&) {
        return std::string();
    }
}

// PRIMARY KEY and UNIQUE: the columns' nulls (primary key only), then the
// duplicate test through the index.
void CheckUniqueConstraint(TRUVTableData& table, const TRUVConstraintDefUnique& constraint, int32_t sessionID,
                           const TRUVRecordID& recordID, bool isInsert, const uint8_t* oldBuffer,
                           const uint8_t* newBuffer)
{
    const bool primary = constraint.Kind == ckPrimaryKey;
    if (primary) {
        // Nulls are tested before the index is searched, so a key with a null column reports 30330
        // even when it would also be a duplicate.
        for (const TRUVConstraintColumn& column : constraint.Columns) {
            const int32_t fieldNo = FieldNoOfID(table, column.FieldID);
            if (fieldNo < 0)
                throw ERUVException::Fmt(30329, "Field #%d not found", static_cast<int>(column.FieldID));
            // A set bit at the field's position marks the value as null. The bit is found by
            // position, not by object ID, hence the lookup before it.
            if (GetBufferBit(fieldNo, newBuffer))
                throw ERUVException::Fmt(30330, "Constraint '%s' violated. Value in field '%s' cannot be null",
                                         constraint.Name.c_str(),
                                         TableFields(table).GetFieldDef(fieldNo)->Name.c_str());
        }
    }
    // For PRIMARY KEY and UNIQUE, reference 2 is the index. Its ID must have been bound by
    // ResolveConstraint before a record is checked.
    if (!table.IsDuplicateKey(sessionID, constraint.References[2].ID, recordID, isInsert, oldBuffer, newBuffer))
        return;
    if (primary)
        throw ERUVException::Fmt(30319, "Primary Key constraint '%s' violated. Duplicate found.",
                                 constraint.Name.c_str());
    throw ERUVException::Fmt(30320, "Constraint unique '%s' violated. Duplicate found.", constraint.Name.c_str());
}

void CheckNotNullConstraint(const TRUVTableData& table, const TRUVConstraintDef& constraint, const uint8_t* newBuffer)
{
    // Here reference 2 names the constrained field, not an index as it does for the unique kinds.
    const int32_t fieldNo = FieldNoOfID(table, constraint.References[2].ID);
    if (fieldNo < 0)
        throw ERUVException::Fmt(30024, "Field #%d not found", static_cast<int>(constraint.References[2].ID));
    if (GetBufferBit(fieldNo, newBuffer))
        throw ERUVException::Fmt(30026, "Constraint '%s' violated. Value in field '%s' cannot be null",
                                 constraint.Name.c_str(), TableFields(table).GetFieldDef(fieldNo)->Name.c_str());
}

// The bounds compare with the value through the engine's value comparison
// (text through the collation service), the bound on the left.
void CheckRangeConstraint(const TRUVTableData& table, const TRUVConstraintDefCheck& constraint,
                          const uint8_t* newBuffer)
{
    const int32_t fieldNo = FieldNoOfID(table, constraint.References[2].ID);
    if (fieldNo < 0)
        throw ERUVException::Fmt(30028, "Field #%d not found", static_cast<int>(constraint.References[2].ID));
    // A null has no value to compare, so it leaves before the buffer is read. Forbidding nulls is
    // left to a separate NOT NULL constraint.
    if (GetBufferBit(fieldNo, newBuffer))
        return;
    const TRUVFieldDef& field = *TableFields(table).GetFieldDef(fieldNo);
    const uint8_t* value = newBuffer + field.BufferOffset;
    // The result describes the bound relative to the value. With a minimum of 10 and a value of 7,
    // 10 against 7 gives CompareGreater and raises 30029; with a maximum of 20 and a value of 25,
    // 20 against 25 gives CompareLess and raises 30030. Equality matches neither test, so both
    // bounds are inclusive.
    auto boundCompares = [&](const TRUVVariant& bound) {
        return CompareBuffers(bound.Data, value, bound.DataType, field.BaseType, false, false, -1, false);
    };
    // A null bound means that side is open, so a constraint may carry a minimum, a maximum or
    // both.
    if (!constraint.MinValue.IsNull() && boundCompares(constraint.MinValue) == CompareGreater)
        throw ERUVException::Fmt(30029, "Constraint '%s' violated. Value in field '%s' cannot be lower then '%s'",
                                 constraint.Name.c_str(), field.Name.c_str(), BoundText(constraint.MinValue).c_str());
    if (!constraint.MaxValue.IsNull() && boundCompares(constraint.MaxValue) == CompareLess)
        throw ERUVException::Fmt(30030,
                                 "Constraint '%s' violated. Value in field '%s' cannot be greater then '%s'",
                                 constraint.Name.c_str(), field.Name.c_str(), BoundText(constraint.MaxValue).c_str());
}

}  // namespace

int32_t RandomConstraintNumber(int32_t limit)
{
    std::lock_guard guard(NameSourceLock());
    // The distribution includes both ends, hence limit - 1: a limit of 65535 yields 0 to 65534. A
    // limit of 0 would make an empty range, which the distribution does not allow.
    std::uniform_int_distribution<int32_t> draw(0, limit - 1);
    return draw(NameSource());
}

void SeedConstraintNames(uint32_t seed)
{
    // Later draws repeat only if they come in the same order; a draw for another table in between
    // shifts the numbers that follow.
    std::lock_guard guard(NameSourceLock());
    NameSource().seed(seed);
}

TRUVConstraintDefUnique* AddIndexConstraint(TRUVConstraintDefs& constraints, const TRUVIndexDef& indexDef)
{
    TRUVConstraintDefUnique* constraint = nullptr;
    // Primary is tested first, so an index flagged both primary and unique yields one PRIMARY KEY
    // and no extra UNIQUE.
    if (indexDef.Primary)
        constraint = constraints.AddPrimaryKey();
    else if (indexDef.Unique)
        constraint = constraints.AddUnique();
    else
        return nullptr;
    constraint->Name = indexDef.Name;
    constraint->References[2].Name = indexDef.Name;
    constraint->References[2].ID = indexDef.ObjectID;
    for (int32_t i = 0; i < indexDef.GetColumnCount(); ++i) {
        TRUVConstraintColumn column;
        column.FieldName = indexDef.GetColumn(i).FieldName;
        // Placeholder until ResolveConstraint looks the field up by name; the primary key's null
        // check depends on the real ID.
        column.FieldID = -1;
        constraint->Columns.push_back(column);
    }
    return constraint;
}

TRUVBaseConstraintManager::TRUVBaseConstraintManager(TRUVTableData* tableData)
    : TableData(tableData), ConstraintDefs(std::make_unique<TRUVConstraintDefs>())
{
}

TRUVBaseConstraintManager::~TRUVBaseConstraintManager() = default;

void TRUVBaseConstraintManager::LoadFromStream(TRUVStream& stream) { ConstraintDefs->LoadFromStream(stream); }

void TRUVBaseConstraintManager::SaveToStream(TRUVStream& stream) { ConstraintDefs->SaveToStream(stream); }

void TRUVBaseConstraintManager::CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys,
                                                 const TRUVRecordID& recordID, bool isInsert,
                                                 const uint8_t* oldBuffer, const uint8_t* newBuffer)
{
    for (int32_t i = 0; i < ConstraintDefs->GetCount(); ++i) {
        // The casts below rely on Kind matching the object's real class; nothing checks this at
        // run time.
        const TRUVConstraintDef& constraint = *ConstraintDefs->GetConstraintDef(i);
        switch (constraint.Kind) {
        case ckPrimaryKey:
        case ckUnique:
            CheckUniqueConstraint(*TableData, static_cast<const TRUVConstraintDefUnique&>(constraint), sessionID,
                                  recordID, isInsert, oldBuffer, newBuffer);
            break;
        case ckForeignKey:
            // The flag is tested first, so skipping also avoids the lookup itself.
            if (!skipForeignKeys &&
                TableData->IsForeignKeyViolated(cursor, static_cast<const TRUVConstraintDefForeignKey&>(constraint),
                                                newBuffer))
                throw ERUVException::Fmt(11420, "Constraint foreign key '%s' violated in table '%s'",
                                         constraint.Name.c_str(), TableData->TableName.c_str());
            break;
        case ckNotNull:
            CheckNotNullConstraint(*TableData, constraint, newBuffer);
            break;
        case ckCheck:
            CheckRangeConstraint(*TableData, static_cast<const TRUVConstraintDefCheck&>(constraint), newBuffer);
            break;
        // An action entry describes a key of another table that points here, so it puts no
        // condition on this table's new record.
        case ckForeignKeyAction:
            break;
        default:
            throw ERUVException(30036, "Not implemented yet");
        }
    }
}

void TRUVBaseConstraintManager::ResolveConstraint(TRUVConstraintDef& constraint)
{
    const TRUVFieldDefs& fields = TableFields(*TableData);
    // Columns are bound one by one. If a name is missing, the exception leaves the earlier columns
    // with their new IDs, so a failed constraint may be partly bound.
    auto resolveColumns = [&](std::vector<TRUVConstraintColumn>& columns, int32_t missingCode) {
        for (TRUVConstraintColumn& column : columns) {
            const TRUVFieldDef* field = fields.FindFieldDef(column.FieldName);
            if (field == nullptr)
                throw ERUVException::Fmt(missingCode, "Field '%s' not found", column.FieldName.c_str());
            column.FieldID = field->ObjectID;
        }
    };
    switch (constraint.Kind) {
    case ckPrimaryKey:
    case ckUnique: {
        const bool primary = constraint.Kind == ckPrimaryKey;
        auto& unique = static_cast<TRUVConstraintDefUnique&>(constraint);
        // The index must already be in the table's definitions, so create it before resolving its
        // constraint.
        const TRUVIndexDef* index = TableData->IndexManager->IndexDefs->FindIndexDef(unique.References[2].Name);
        if (index == nullptr)
            throw ERUVException::Fmt(primary ? 30325 : 30326, "Index '%s' not found",
                                     unique.References[2].Name.c_str());
        unique.References[2].ID = index->ObjectID;
        resolveColumns(unique.Columns, primary ? 30331 : 30332);
        break;
    }
    case ckForeignKey:
        resolveColumns(static_cast<TRUVConstraintDefForeignKey&>(constraint).Columns, 11419);
        break;
    case ckNotNull:
    case ckCheck: {
        const TRUVFieldDef* field = fields.FindFieldDef(constraint.References[2].Name);
        if (field == nullptr)
            throw ERUVException::Fmt(30027, "Field '%s' not found", constraint.References[2].Name.c_str());
        constraint.References[2].ID = field->ObjectID;
        break;
    }
    // The columns of an action entry are copied from the referencing table's key, so their names
    // are not looked up among this table's fields.
    case ckForeignKeyAction:
        break;
    default:
        throw ERUVException(30037, "Not implemented yet");
    }
}

void TRUVBaseConstraintManager::ResolveAllConstraints()
{
    // Stops at the first constraint that fails; those before it stay bound.
    for (int32_t i = 0; i < ConstraintDefs->GetCount(); ++i)
        ResolveConstraint(*ConstraintDefs->GetConstraintDef(i));
}

void TRUVBaseConstraintManager::AssignConstraintNames()
{
    for (int32_t i = 0; i < ConstraintDefs->GetCount(); ++i) {
        TRUVConstraintDef& constraint = *ConstraintDefs->GetConstraintDef(i);
        if (!constraint.Name.empty())
            continue;
        std::string base;
        switch (constraint.Kind) {
        case ckForeignKey:
        case ckForeignKeyAction:
            base = "FOREIGN_KEY_" + RandomNumberBelow(NameNumberLimit);
            break;
        case ckNotNull:
            // For table Orders and field Total this gives "$C_NotNull$Orders$Total". A second
            // unnamed NOT NULL on the same field gets the same base and is told apart by the
            // suffix below.
            base = "$C_NotNull$" + TableData->TableName + "$" + constraint.References[2].Name;
            break;
        case ckCheck:
            base = "$C_Check$" + TableData->TableName + "$" + constraint.References[2].Name;
            break;
        // Constraints made from an index take the index's name, so the unique kinds have no
        // generated form.
        default:
            throw ERUVException(30038, "Not implemented yet");
        }
        std::string name = base.substr(0, MaxConstraintNameLength);
        // Each try starts again from base, so suffixes do not pile up. A 300-character base is
        // first cut to 255; if that is taken, 245 characters plus at most five digits are tried,
        // which stays within the limit.
        while (ConstraintDefs->IndexOfName(name) >= 0)
            name = base.substr(0, MaxConstraintNameLength - SuffixRoom) + RandomNumberBelow(65535);
        // Stored before the next pass, so later constraints in the list see this name as taken.
        constraint.Name = name;
    }
}

void TRUVBaseConstraintManager::AddUniqueConstraintForIndex(const TRUVIndexDef& indexDef)
{
    TRUVConstraintDefUnique* constraint = AddIndexConstraint(*ConstraintDefs, indexDef);
    if (constraint == nullptr)
        return;
    try {
        constraint->ObjectID = TableData->NewObjectID();
        constraint->References[1].Name = TableData->TableName;
        ResolveConstraint(*constraint);
    } catch (...) {
        // The new constraint was appended last, so removing the last entry restores the list when
        // the ID or the binding fails. The pointer is invalid from here on.
        ConstraintDefs->Delete(ConstraintDefs->GetCount() - 1);
        throw;
    }
}

void TRUVBaseConstraintManager::DropUniqueConstraintForIndex(int32_t indexID)
{
    for (int32_t i = 0; i < ConstraintDefs->GetCount(); ++i) {
        const TRUVConstraintDef& constraint = *ConstraintDefs->GetConstraintDef(i);
        // The kind is tested as well as the ID because for NOT NULL and CHECK the same slot holds
        // a field's ID. An ID that matches nothing leaves the list as it was.
        if ((constraint.Kind == ckPrimaryKey || constraint.Kind == ckUnique) && constraint.References[2].ID == indexID) {
            ConstraintDefs->Delete(i);
            // Leaves at once: the reference is to the deleted entry, and the list has become
            // shorter.
            return;
        }
    }
}

TRUVConstraintDefForeignKeyAction*
TRUVBaseConstraintManager::AddForeignKeyActionEntry(const TRUVConstraintDefForeignKeyAction& foreignKey,
                                                    const std::string& referencingTableName, int32_t value)
{
    std::string name = foreignKey.Name + "_Action";
    // The name is settled before the entry is appended, so the search covers just the existing
    // constraints.
    while (ConstraintDefs->IndexOfName(name) >= 0)
        name = foreignKey.Name + "_Action_" + RandomNumberBelow(NameNumberLimit);
    TRUVConstraintDefForeignKeyAction* entry = ConstraintDefs->AddForeignKeyAction();
    entry->Name = name;
    entry->ObjectID = TableData->NewObjectID();
    // In an action entry, reference 0 is the referencing table and reference 1 the foreign key
    // itself, whereas AddUniqueConstraintForIndex puts the constraint's own table in reference 1.
    entry->References[0].Name = referencingTableName;
    entry->References[0].ID = value;
    entry->References[1].Name = foreignKey.Name;
    entry->References[1].ID = foreignKey.ObjectID;
    entry->Columns = foreignKey.Columns;
    entry->DeleteAction = foreignKey.DeleteAction;
    entry->UpdateAction = foreignKey.UpdateAction;
    entry->MatchType = foreignKey.MatchType;
    return entry;
}

}  // namespace ruv
