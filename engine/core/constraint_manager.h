// TRUVBaseConstraintManager: the constraints of one table (PRIMARY KEY,
// FOREIGN KEY, UNIQUE, NOT NULL, CHECK, and the action entries a referenced
// table keeps for the foreign keys that point at it; the work between
// tables is the table object's, foreign_keys.cpp). The table object owns it; it binds the
// constraints to the table's fields and indexes by object ID, names the
// unnamed ones and checks a record against all of them before the table
// changes anything. It takes no lock of its own: the table object calls
// CheckConstraints under the lock its write then uses (table_data.h).
//
// AddIndexConstraint is the one rule that turns a unique or primary index
// into its constraint; the component layer's definition converters call it
// too.
#pragma once

#include "engine/storage/arrays.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruv {

class TRUVConstraintDef;
class TRUVConstraintDefs;
class TRUVConstraintDefForeignKeyAction;
class TRUVConstraintDefUnique;
class TRUVCursor;
class TRUVIndexDef;
class TRUVStream;
class TRUVTableData;

// Appends to constraints the constraint an index carries: a PRIMARY KEY for
// a primary index, else a UNIQUE for a unique one, named after the index,
// its reference 3 the index (name and object ID), its columns the index's
// column names (field IDs unresolved). A plain index adds nothing: nullptr.
TRUVConstraintDefUnique* AddIndexConstraint(TRUVConstraintDefs& constraints, const TRUVIndexDef& indexDef);

// The one source of the random parts of constraint names
// ("FOREIGN_KEY_<n>", "<key>_Action_<n>", suffixes of taken names): a
// number below limit (limit > 0).
int32_t RandomConstraintNumber(int32_t limit);
// Restarts the source with a seed, so that a test sees the same names on
// every run.
void SeedConstraintNames(uint32_t seed);

class TRUVBaseConstraintManager {
public:
    // tableData: the owning table (not owned). An empty constraint list.
    explicit TRUVBaseConstraintManager(TRUVTableData* tableData);
    ~TRUVBaseConstraintManager();
    TRUVBaseConstraintManager(const TRUVBaseConstraintManager&) = delete;
    TRUVBaseConstraintManager& operator=(const TRUVBaseConstraintManager&) = delete;

    // The constraint list's own stream form (metadata_defs.h).
    void LoadFromStream(TRUVStream& stream);
    void SaveToStream(TRUVStream& stream);

    // Checks newBuffer against every constraint in list order; the first
    // violation raises and nothing is changed. PRIMARY KEY: 30329 for a
    // column whose field is gone, 30330 for a null column, 30319 for a
    // duplicate key. UNIQUE: 30320 for a duplicate (null columns collide
    // as the index compares them). NOT NULL: 30024 / 30026. CHECK: 30028,
    // 30029 below the minimum, 30030 above the maximum; a null passes.
    // FOREIGN KEY, unless skipForeignKeys: 11420 when the record references
    // nothing (TRUVTableData::IsForeignKeyViolated). Other kinds: 30036. For an update,
    // oldBuffer is the record as stored, recordID the record.
    void CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys, const TRUVRecordID& recordID,
                          bool isInsert, const uint8_t* oldBuffer, const uint8_t* newBuffer);
    // Binds the constraint's names to the object IDs of the table's fields
    // and indexes (names compared without regard to case): PRIMARY KEY
    // 30325 index / 30331 field missing, UNIQUE 30326 / 30332, FOREIGN KEY
    // 11419, NOT NULL and CHECK 30027; a kind above 5 raises 30037.
    void ResolveConstraint(TRUVConstraintDef& constraint);
    void ResolveAllConstraints();
    // Names every unnamed constraint: "$C_NotNull$table$field",
    // "$C_Check$table$field", "FOREIGN_KEY_<random>"; a name that is taken
    // gets a random suffix. An unnamed PRIMARY KEY or UNIQUE raises 30038.
    void AssignConstraintNames();
    // A primary or unique index adds its constraint (AddIndexConstraint)
    // with a new object ID, resolved; other indexes add nothing.
    void AddUniqueConstraintForIndex(const TRUVIndexDef& indexDef);
    // Deletes the first PRIMARY KEY or UNIQUE constraint of that index.
    void DropUniqueConstraintForIndex(int32_t indexID);
    // On the referenced table: appends the action entry of foreignKey,
    // named "<key>_Action" (or "<key>_Action_<n>" while that is taken),
    // with a new object ID, the referencing table's name and value, the
    // key's name, object ID, columns, actions and match type.
    TRUVConstraintDefForeignKeyAction* AddForeignKeyActionEntry(const TRUVConstraintDefForeignKeyAction& foreignKey,
                                                                const std::string& referencingTableName,
                                                                int32_t value);

    TRUVTableData* TableData;
    std::unique_ptr<TRUVConstraintDefs> ConstraintDefs;
};

}  // namespace ruv
