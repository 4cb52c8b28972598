// The table object's foreign keys. A key lives as a pair: the FOREIGN KEY in
// the referencing table and its action entry in the referenced one, each
// naming the other. This unit keeps the pair in step when a key is created,
// dropped, or either table is renamed or dropped; checks a record's keys;
// and runs the ON DELETE and ON UPDATE actions of a referenced record.
//
// Other tables are reached through local cursors of the caller's session,
// opened for the one step and closed again. A self-reference works on this
// table's own object through a cursor laid on it without registering, so
// that an exclusive or write-locked table can check and change itself.
// Key conditions are expressions made by the expression services
// (expression_services.h); the referencing records are those of a record
// set built from such a condition.
#include "engine/core/table_data.h"

#include "engine/base/ansi_case.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor_access.h"
#include "engine/core/database_data.h"
#include "engine/core/expression_services.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/memory_database.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/session_base.h"
#include "engine/core/value_ops.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ruv {

namespace foreignkeys {

// StripTemporaryForeignKeyName compares this with an upper-cased name, so the text has to stay in
// upper case. The length below is the number of characters cut off and has to change together with
// it.
constexpr const char* TemporaryNamePrefix = "RUVFKTNP_";
constexpr size_t TemporaryNamePrefixLength = 9;

// Both halves of a pair use their references alike: References[0] names the other table and
// References[1] the counterpart constraint in it. Loops that drop or rename can therefore treat
// the two kinds the same way once this test has passed.
bool IsForeignKeyKind(uint8_t kind) { return kind == ckForeignKey || kind == ckForeignKeyAction; }

const TRUVConstraintDefForeignKeyAction& AsKey(const TRUVConstraintDef& constraint)
{
    return static_cast<const TRUVConstraintDefForeignKeyAction&>(constraint);
}

// The records a running cascade is deleting, per thread: a cascade reached
// again through a cycle leaves them alone.
struct RecordUnderDeletion {
    const TRUVTableData* table;
    int64_t record;
};
thread_local std::vector<RecordUnderDeletion> deletionsUnderWay;

// Keeps one record marked for as long as the object lives. The destructor removes the last entry
// of the thread's list without looking at it, so marks have to end in the reverse order of their
// creation, as nested local objects do. A copy would remove an entry it never added, hence the
// deleted copy operations.
class DeletionMark {
public:
    DeletionMark(const TRUVTableData* table, int64_t record) { deletionsUnderWay.push_back({table, record}); }
    ~DeletionMark() { deletionsUnderWay.pop_back(); }
    DeletionMark(const DeletionMark&) = delete;
    DeletionMark& operator=(const DeletionMark&) = delete;
};

// A copy of an action entry in the shape the key-condition builders take.
std::unique_ptr<TRUVConstraintDefForeignKey> KeyOfEntry(const TRUVConstraintDefForeignKeyAction& entry)
{
    auto key = std::make_unique<TRUVConstraintDefForeignKey>();
    // An entry's own name belongs to the referenced table's list. The name of the FOREIGN KEY
    // itself is in References[1], and that is the one the copy carries. The references are not
    // copied, so the result serves for building conditions and not as a definition to store.
    key->Name = entry.References[1].Name;
    key->Columns = entry.Columns;
    key->DeleteAction = entry.DeleteAction;
    key->UpdateAction = entry.UpdateAction;
    key->MatchType = entry.MatchType;
    return key;
}

bool IsMemoryTable(const TRUVTableData& table) { return dynamic_cast<const TRUVMemoryTableData*>(&table) != nullptr; }

// The other table of a foreign-key step, opened through a cursor of the
// session with record buffers of its own; closed (errors ignored) when it
// goes. Its cursor's extra filter is always a key condition of this unit's
// and is freed with it.
class OtherTable {
public:
    // The name to open is the constraint's References[0], so the same constructor serves a key
    // looking for its referenced table and an action entry looking for its referencing one. The
    // missingCode argument lets the caller report which of the two was not found.
    OtherTable(TRUVTableData& self, TRUVBaseSession* session, bool exclusive, const TRUVConstraintDef& constraint,
               int32_t missingCode)
    {
        const std::string& name = constraint.References[0].Name;
        cursor.Session = session;
        cursor.TableName = name;
        cursor.ReadOnly = true;
        cursor.Exclusive = exclusive;
        // The other table is opened as the same sort of table as this one, so a key of a memory
        // table looks for its partner among the memory tables.
        cursor.InMemory = IsMemoryTable(self);
        if (AnsiSameText(name, self.TableName)) {
            cursor.OpenOnTableData(&self);
        } else {
            // Without a session no other table can be reached, so that case is reported with the
            // same error as a table that does not exist. A self-reference has already taken the
            // branch above and works without a session.
            if (session == nullptr || !session->TableExists(name))
                throw ERUVException::Fmt(missingCode,
                                         "Invalid foreign key '%s' definition in table '%s' - referenced table '%s' "
                                         "does not exist",
                                         constraint.Name.c_str(), self.TableName.c_str(), name.c_str());
            cursor.Open(nullptr, nullptr, nullptr);
            cursor.InitFieldDefs();
        }
        cursor.SetToBOF();
        // The record size is known only after the cursor has been opened, so the buffers are sized
        // here. The cursor holds plain pointers into both vectors, which must not be resized while
        // it is open.
        buffer.assign(static_cast<size_t>(cursor.RecordBufferSize), 0);
        old.assign(static_cast<size_t>(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffer.data();
        cursor.OldRecordBuffer = old.data();
    }
    ~OtherTable()
    {
        // The condition is remembered before the close and freed only after it, so the cursor
        // never holds a filter that is already gone. Exceptions from the close must not leave the
        // destructor, since that would end the program.
        TRUVExpression* condition = cursor.ExtraFilterExpression;
        try {
            cursor.Close();
        } catch (...) {
            // Closing a table opened for one step: nothing to report.
        }
        if (condition != nullptr)
            ExpressionServices().FreeExpression(condition);
    }
    OtherTable(const OtherTable&) = delete;
    OtherTable& operator=(const OtherTable&) = delete;

    TRUVTableData& Table() { return *cursor.TableData; }
    bool IsSelf(const TRUVTableData& self) const { return cursor.TableData == &self; }

    TRUVLocalCursor cursor;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> old;
};

// Other tables opened once per upper-cased name for a step that visits
// several keys.
class OtherTables {
public:
    OtherTables(TRUVTableData& self, TRUVBaseSession* session, bool exclusive)
        : self_(self), session_(session), exclusive_(exclusive)
    {
    }
    // The upper-cased key makes \"Orders\" and \"ORDERS\" share one cursor, which matters for
    // exclusive opening, where a second open of the same table could collide with the first. The
    // constraint and missingCode count only on the first request for a name. If opening throws,
    // nothing is added to the map.
    OtherTable& Get(const TRUVConstraintDef& constraint, int32_t missingCode)
    {
        const std::string key = AnsiUpperCase(constraint.References[0].Name);
        auto found = tables_.find(key);
        if (found == tables_.end())
            found = tables_
                        .emplace(key, std::make_unique<OtherTable>(self_, session_, exclusive_, constraint,
                                                                   missingCode))
                        .first;
        return *found->second;
    }
    std::map<std::string, std::unique_ptr<OtherTable>>& All() { return tables_; }
    void CloseAll() { tables_.clear(); }

private:
    TRUVTableData& self_;
    TRUVBaseSession* session_;
    bool exclusive_;
    std::map<std::string, std::unique_ptr<OtherTable>> tables_;
};

// The new expression "the referenced table's primary key equals the key's
// values in the cursor's record".
TRUVExpression* BuildReferencedKeyExpression(TRUVTableData& referenced, TRUVCursor* referencedCursor,
                                             TRUVTableData& table, TRUVCursor* cursor,
                                             const TRUVConstraintDefForeignKey& foreignKey)
{
    const TRUVIndexDef* primary = referenced.IndexManager->IndexDefs->GetPrimaryIndex();
    if (primary == nullptr)
        throw ERUVException::Fmt(11424,
                                 "Error checking constraint foreign key '%s' in table '%s' - primary key not found in "
                                 "referenced table '%s'",
                                 foreignKey.Name.c_str(), table.TableName.c_str(), referenced.TableName.c_str());
    // Only a primary key with too few columns is refused, because the condition pairs each key
    // column with a primary column. The stricter rule of equal counts is applied by
    // ValidateForeignKey when a key is created. The caller owns the returned expression and has to
    // free it.
    if (primary->GetColumnCount() < static_cast<int32_t>(foreignKey.Columns.size()))
        throw ERUVException::Fmt(11425,
                                 "Error checking constraint foreign key '%s' in table '%s' - primary key '%s' has "
                                 "invalid number of columns in referenced table '%s'",
                                 foreignKey.Name.c_str(), table.TableName.c_str(), primary->Name.c_str(),
                                 referenced.TableName.c_str());
    return ExpressionServices().BuildParentKeyCondition(referencedCursor, cursor, *primary, foreignKey);
}

// Whether the referenced cursor's table holds the record the key of the
// cursor's record names.
bool FindsReferencedRecord(TRUVTableData& referenced, TRUVCursor* referencedCursor, TRUVTableData& table,
                           TRUVCursor* cursor, const TRUVConstraintDefForeignKey& foreignKey)
{
    TRUVExpression* expression =
        BuildReferencedKeyExpression(referenced, referencedCursor, table, cursor, foreignKey);
    // A local guard frees the expression on both ways out, including when SearchRecord throws.
    struct Free {
        TRUVExpression* expression;
        ~Free() { ExpressionServices().FreeExpression(expression); }
    } free{expression};
    TRUVRecordID found;
    return referenced.SearchRecord(referencedCursor, expression, true, false, nullptr, found, true, true, nullptr);
}

// A name without the temporary prefix a restructured table's keys carry.
std::string StripTemporaryForeignKeyName(const std::string& name)
{
    // The prefix is recognised in any letter case but the rest of the name keeps its spelling:
    // \"ruvfktnp_Fk1\" becomes \"Fk1\", and a name without the prefix comes back unchanged. A name
    // made of the prefix alone would end up empty and raises 11585 instead.
    if (AnsiUpperCase(name).rfind(TemporaryNamePrefix, 0) != 0)
        return name;
    if (name.size() <= TemporaryNamePrefixLength)
        throw ERUVException::Fmt(11585, "Invalid foreign key tempoaray name = %s", name.c_str());
    return name.substr(TemporaryNamePrefixLength);
}

}  // namespace foreignkeys

using namespace foreignkeys;

// ----- the constraint list's flags -----

bool TRUVTableData::HasForeignKeys() const { return ConstraintManager && ConstraintManager->ConstraintDefs->HasForeignKeys; }

bool TRUVTableData::IsReferenced() const { return ConstraintManager && ConstraintManager->ConstraintDefs->IsReferenced; }

bool TRUVTableData::HasDeleteActions() const
{
    return ConstraintManager && ConstraintManager->ConstraintDefs->HasDeleteActions();
}

bool TRUVTableData::HasUpdateActions() const
{
    return ConstraintManager && ConstraintManager->ConstraintDefs->HasUpdateActions();
}

// ----- checking a record -----

bool TRUVTableData::GetForeignKeyNullState(const TRUVConstraintDefForeignKeyAction& foreignKey,
                                           const uint8_t* buffer, bool& mixed)
{
    // The result is true when the nulls alone satisfy the key, so that no lookup is needed. The
    // flag mixed is set only under fmFull, for a key that is partly null. Callers have to test it
    // as well, because the result is false in that case and looks like a key still to be looked
    // up.
    mixed = false;
    const uint8_t match = foreignKey.MatchType;
    if (match != fmNone && match != fmFull && match != fmPartial)
        throw ERUVException::Fmt(11421,
                                 "Error checking constraint foreign key '%s' in table '%s' - invalid match type = %d",
                                 foreignKey.Name.c_str(), TableName.c_str(), static_cast<int>(match));
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    bool anyNull = false;
    bool anyValue = false;
    for (size_t i = 0; i < foreignKey.Columns.size(); ++i) {
        const TRUVConstraintColumn& column = foreignKey.Columns[i];
        const int32_t fieldNo = fields.IndexOfID(column.FieldID);
        if (fieldNo < 0)
            throw ERUVException::Fmt(11422,
                                     "Error checking constraint foreign key '%s' in table '%s' - invalid column "
                                     "definition, column index = %d, column object id = %d",
                                     foreignKey.Name.c_str(), TableName.c_str(), static_cast<int>(i),
                                     static_cast<int>(column.FieldID));
        const bool isNull = GetBufferBit(fieldNo, buffer);
        // Take a two-column key holding (5, null). Under fmNone the second column ends the loop
        // with true. Under fmPartial the first column ends it with false, so a lookup follows.
        // Under fmFull the loop runs to its end with both flags set, which gives mixed and a false
        // result. For (null, null) all three match types return true.
        if (match == fmNone && isNull)
            return true;
        if (match == fmPartial && !isNull)
            return false;
        (isNull ? anyNull : anyValue) = true;
    }
    if (match == fmNone)
        return false;
    if (match == fmPartial)
        return true;
    mixed = anyNull && anyValue;
    return !anyValue;
}

// Compares the key's columns with the primary key's columns inside one and the same buffer, paired
// by position. In a table where ManagerID refers to the primary key EmployeeID, a record with 7 in
// both names itself. A null on either side, a missing field or a different number of columns gives
// false, which sends the caller on to the ordinary lookup.
bool TRUVTableData::NamesItself(const TRUVConstraintDefForeignKeyAction& foreignKey, const uint8_t* buffer)
{
    const TRUVIndexDef* primary = IndexManager->IndexDefs->GetPrimaryIndex();
    if (primary == nullptr || primary->GetColumnCount() != static_cast<int32_t>(foreignKey.Columns.size()))
        return false;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (size_t i = 0; i < foreignKey.Columns.size(); ++i) {
        const int32_t keyNo = fields.IndexOfID(foreignKey.Columns[i].FieldID);
        const int32_t primaryNo = fields.IndexOfName(primary->GetColumn(static_cast<int32_t>(i)).FieldName);
        if (keyNo < 0 || primaryNo < 0 || GetBufferBit(keyNo, buffer) || GetBufferBit(primaryNo, buffer))
            return false;
        const TRUVFieldDef& key = *fields.GetFieldDef(keyNo);
        const TRUVFieldDef& own = *fields.GetFieldDef(primaryNo);
        if (CompareValueBuffers(buffer + key.BufferOffset, buffer + own.BufferOffset, key.BaseType, own.BaseType, false,
                                false, -1, false) != 0)
            return false;
    }
    return true;
}

// The cheap tests come first: the null state and the self-reference are decided from the buffer
// alone, and the referenced table is opened only if neither settles the matter. A partly null key
// under fmFull is a violation whatever the referenced table holds, so mixed is tested before the
// result.
bool TRUVTableData::IsForeignKeyViolated(TRUVCursor* cursor, const TRUVConstraintDefForeignKey& foreignKey,
                                         const uint8_t* buffer)
{
    bool mixed = false;
    const bool satisfied = GetForeignKeyNullState(foreignKey, buffer, mixed);
    if (mixed)
        return true;
    if (satisfied)
        return false;
    // A record of a self-referencing table may name itself: it is there
    // once it is written.
    if (AnsiSameText(foreignKey.References[0].Name, TableName) && NamesItself(foreignKey, buffer))
        return false;
    std::unique_ptr<OtherTable> referenced;
    try {
        // Any failure to open the table, including the missing-table error 11435, is reported as
        // 11423 with the first message inside it, so the caller learns which key was being
        // checked.
        referenced = std::make_unique<OtherTable>(*this, CursorSession(cursor), false, foreignKey, 11435);
    } catch (const std::exception& e) {
        throw ERUVException::Fmt(11423,
                                 "Error checking constraint foreign key '%s' in table '%s' - cannot open referenced "
                                 "table due to error: %s",
                                 foreignKey.Name.c_str(), TableName.c_str(), e.what());
    }
    // The key's values are read from the record being checked.
    TRUVBorrowedRecordBuffer checked(cursor, const_cast<uint8_t*>(buffer));
    // The condition takes the key's values from the cursor's record, which is why the checked
    // buffer is lent to the cursor until this search has returned. The const_cast is needed
    // because the cursor's buffer pointer is not const.
    return !FindsReferencedRecord(referenced->Table(), &referenced->cursor, *this, cursor, foreignKey);
}

// Checks the definition only and reads no records. Columns correspond by position: the first key
// column goes with the first primary key column, whatever their names are. Fields are looked up by
// name, so this also works before the columns have received their field IDs.
void TRUVTableData::ValidateForeignKey(const TRUVConstraintDefForeignKey& foreignKey, TRUVTableData& referenced)
{
    const char* key = foreignKey.Name.c_str();
    const char* table = TableName.c_str();
    const char* other = referenced.TableName.c_str();
    const TRUVIndexDef* primary = referenced.IndexManager->IndexDefs->GetPrimaryIndex();
    if (primary == nullptr)
        throw ERUVException::Fmt(11442,
                                 "Invalid foreign key '%s' definition in table '%s' - referenced table '%s' has no "
                                 "primary key",
                                 key, table, other);
    if (primary->GetColumnCount() != static_cast<int32_t>(foreignKey.Columns.size()))
        throw ERUVException::Fmt(11443,
                                 "Invalid foreign key '%s' definition in table '%s' - referenced table '%s' has "
                                 "primary key that does not correspond foreign key by number of fields",
                                 key, table, other);
    for (size_t i = 0; i < foreignKey.Columns.size(); ++i) {
        const std::string& columnName = foreignKey.Columns[i].FieldName;
        const TRUVFieldDef* field = FieldManager->FieldDefs->FindFieldDef(columnName);
        if (field == nullptr)
            throw ERUVException::Fmt(11444,
                                     "Invalid foreign key '%s' definition in table '%s' - field '%s' does not exist",
                                     key, table, columnName.c_str());
        const std::string& primaryName = primary->GetColumn(static_cast<int32_t>(i)).FieldName;
        const TRUVFieldDef* primaryField = referenced.FieldManager->FieldDefs->FindFieldDef(primaryName);
        if (primaryField == nullptr)
            throw ERUVException::Fmt(11445,
                                     "Invalid foreign key '%s' definition in table '%s' - primary key field '%s' does "
                                     "not exist in referenced table '%s'",
                                     key, table, primaryName.c_str(), other);
        // The two types need not be equal, but they must have a common base type in which their
        // values can be compared, and both fields must be scalar. A result of 0 from
        // CommonBaseType means there is none.
        if (CommonBaseType(field->BaseType, primaryField->BaseType) == 0 ||
            !IsScalarAdvancedType(field->AdvancedType) || !IsScalarAdvancedType(primaryField->AdvancedType))
            throw ERUVException::Fmt(11446,
                                     "Invalid foreign key '%s' definition in table '%s' - types of foreign key field "
                                     "'%s' and primary key field '%s' of the referenced table '%s' mismatches",
                                     key, table, columnName.c_str(), primaryName.c_str(), other);
    }
}

// ----- creating keys -----

void TRUVTableData::LinkForeignKeys(TRUVCursor* cursor)
{
    TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    // Declared outside the try block on purpose: the tables have to be still open when the catch
    // block takes entries back out of their constraint lists.
    OtherTables others(*this, CursorSession(cursor), true);
    // The entries made so far, to be taken out again when a later key fails.
    std::vector<std::pair<TRUVTableData*, std::string>> made;
    try {
        // A self-reference adds its action entry to the very list being walked, so the count is
        // taken once, before the loop. The kind test below skips action entries.
        const int32_t count = constraints.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            TRUVConstraintDef* constraint = constraints.GetConstraintDef(i);
            if (constraint->Kind != ckForeignKey)
                continue;
            auto& key = static_cast<TRUVConstraintDefForeignKey&>(*constraint);
            TRUVTableData* referenced = this;
            // A key to this table works on the object directly and opens nothing. Several keys to
            // one other table share the exclusive cursor kept in others.
            if (!AnsiSameText(key.References[0].Name, TableName))
                referenced = &others.Get(key, 11435).Table();
            ValidateForeignKey(key, *referenced);
            TRUVConstraintDefForeignKeyAction* entry =
                referenced->ConstraintManager->AddForeignKeyActionEntry(key, TableName, -1);
            made.emplace_back(referenced, entry->Name);
            // This completes the pair. The entry was made from the key and names it, and now the
            // key learns the name and ID its entry was given. DropForeignKeyConstraint finds the
            // counterpart through this name.
            key.References[1].Name = entry->Name;
            key.References[1].ID = entry->ObjectID;
        }
        // The other tables are written only after every key has been validated and linked, so a
        // bad third key does not leave the entries of the first two saved. This table's own
        // metadata is not written here.
        for (auto& [name, other] : others.All())
            other->Table().FlushMetadata(CursorSessionID(cursor));
    } catch (...) {
        // Entries are looked up by name because each deletion may shift the positions of those
        // after it. A name that is no longer found is passed over, and the first error goes on to
        // the caller.
        for (auto& [table, name] : made) {
            TRUVConstraintDefs& list = *table->ConstraintManager->ConstraintDefs;
            const int32_t at = list.IndexOfName(name);
            if (at >= 0)
                list.Delete(at);
        }
        throw;
    }
}

// Reads the table from its beginning and stops at the first violating record with 11586. It works
// on a scratch buffer lent to the cursor and under a position guard, so the caller's cursor keeps
// its record and its place even when the check throws. An empty table passes.
void TRUVTableData::CheckExistingRecordsForForeignKey(TRUVCursor* cursor, TRUVCursor* referencedCursor,
                                                      const TRUVConstraintDefForeignKey& foreignKey)
{
    auto* referenced = static_cast<TRUVLocalCursor*>(referencedCursor)->TableData;
    std::vector<uint8_t> scratch(static_cast<size_t>(std::max(cursor->RecordBufferSize, GetRecordBufferSize())));
    TRUVCursorPositionGuard position(cursor);
    TRUVBorrowedRecordBuffer lent(cursor, scratch.data());
    cursor->SetToBOF();
    while (GetRecord(cursor, CursorGetNext) == nrRecordRead) {
        bool mixed = false;
        const bool satisfied = GetForeignKeyNullState(foreignKey, cursor->RecordBuffer, mixed);
        // There is no NamesItself test here as in IsForeignKeyViolated: these records are already
        // stored, so the search finds a record that refers to itself like any other.
        if (!mixed && satisfied)
            continue;
        if (mixed || !FindsReferencedRecord(*referenced, referencedCursor, *this, cursor, foreignKey))
            throw ERUVException::Fmt(11586, "Constraint foreign key '%s' violated in table '%s'",
                                     foreignKey.Name.c_str(), TableName.c_str());
    }
}

// Adds one key to a table that already exists. The steps run from checks to changes: name, column
// IDs, definition and existing records are settled first, and only then are the entry and the key
// added. The caller's definition is filled in on the way with its name, field IDs, object ID and
// counterpart.
void TRUVTableData::AddForeignKey(TRUVCursor* cursor, TRUVConstraintDef& foreignKey)
{
    std::lock_guard guard(lock_);
    if (foreignKey.Kind != ckForeignKey)
        throw ERUVException(30040, "Not implemented yet");
    auto& key = static_cast<TRUVConstraintDefForeignKey&>(foreignKey);
    if (!ConstraintManager)
        ConstraintManager = std::make_unique<TRUVBaseConstraintManager>(this);
    TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    OtherTable referenced(*this, CursorSession(cursor), true, key, 11435);
    // A key without a name gets a random one, drawn again until it is free in this table. The test
    // after it therefore can fail only for a name the caller chose.
    if (key.Name.empty()) {
        do
            key.Name = "FOREIGN_KEY_" + std::to_string(RandomConstraintNumber(2147483647));
        while (constraints.IndexOfName(key.Name) >= 0);
    }
    if (constraints.IndexOfName(key.Name) >= 0)
        throw ERUVException::Fmt(11588,
                                 "Cannot create foreign key '%s' in table '%s' - constraint with such name already "
                                 "exists",
                                 key.Name.c_str(), TableName.c_str());
    for (TRUVConstraintColumn& column : key.Columns) {
        const TRUVFieldDef* field = FieldManager->FieldDefs->FindFieldDef(column.FieldName);
        if (field == nullptr)
            throw ERUVException::Fmt(11587, "Cannot create foreign key '%s' - column '%s' does not exist in table '%s'",
                                     key.Name.c_str(), column.FieldName.c_str(), TableName.c_str());
        // The field IDs have to be in place before the existing records are checked, because
        // GetForeignKeyNullState finds its columns by ID and not by name.
        column.FieldID = field->ObjectID;
    }
    ValidateForeignKey(key, referenced.Table());
    CheckExistingRecordsForForeignKey(cursor, &referenced.cursor, key);
    key.ObjectID = NewObjectID();
    TRUVConstraintDefs& otherList = *referenced.Table().ConstraintManager->ConstraintDefs;
    TRUVConstraintDefForeignKeyAction* entry =
        referenced.Table().ConstraintManager->AddForeignKeyActionEntry(key, TableName, -1);
    key.References[1].Name = entry->Name;
    key.References[1].ID = entry->ObjectID;
    try {
        // The other table is saved with the new entry before the key joins this table's list. For
        // a self-reference both halves are in one list, and nothing is saved here.
        if (!referenced.IsSelf(*this))
            referenced.Table().FlushMetadata(CursorSessionID(cursor));
        auto* copy = constraints.AddForeignKey();
        copy->Assign(key);
    } catch (...) {
        // If saving the entry or adding the key fails, the entry is taken out of the other table's
        // list again, so no action entry stays behind without its key. In a self-reference
        // otherList is this table's own list.
        const int32_t at = otherList.IndexOfName(key.References[1].Name);
        if (at >= 0)
            otherList.Delete(at);
        throw;
    }
}

// ----- dropping keys and tables -----

void TRUVTableData::DropForeignKeyConstraint(TRUVCursor* cursor, int32_t at, bool keepCounterpart)
{
    TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    // The name is copied because the position may not survive the next step. With the key at 3 and
    // its counterpart at 1 in a self-referencing table, deleting the counterpart moves the key to
    // 2, and only the lookup by name below still finds it.
    const std::string name = constraints.GetConstraintDef(at)->Name;
    if (!keepCounterpart) {
        const TRUVConstraintDef& constraint = *constraints.GetConstraintDef(at);
        const std::string counterpart = constraint.References[1].Name;
        // The code tells which side is missing: 11435 when a key's referenced table is gone, 11487
        // when an action entry's referencing table is.
        const int32_t missingCode = constraint.Kind == ckForeignKey ? 11435 : 11487;
        OtherTable other(*this, CursorSession(cursor), true, constraint, missingCode);
        // In a self-reference both halves are in the list at hand, so the counterpart is deleted
        // directly. Otherwise the other table drops its half through its own cursor. In both cases
        // this table's half is still present until the counterpart is dealt with, so an error
        // there leaves it in the list.
        if (other.IsSelf(*this)) {
            const int32_t there = constraints.IndexOfName(counterpart);
            if (there >= 0 && there != at)
                constraints.Delete(there);
        } else {
            other.Table().DropConstraint(&other.cursor, counterpart, true, false);
        }
    }
    const int32_t left = constraints.IndexOfName(name);
    if (left >= 0)
        constraints.Delete(left);
}

// Settles the foreign keys of a table about to go. Open cursors refuse the call unless
// ignoreOpenCursors is set, and a table with keys or references is refused unless keepForeignKeys
// is set. In the latter case the counterparts in other tables are dropped here. A table without
// foreign keys returns at once.
void TRUVTableData::DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors)
{
    if (!ignoreOpenCursors && !Cursors.empty())
        throw ERUVException::Fmt(20017, "Cannot delete table '%s'. Table is open by another dataset",
                                 TableName.c_str());
    const bool involved = HasForeignKeys() || IsReferenced();
    if (!involved)
        return;
    if (!keepForeignKeys)
        throw ERUVException::Fmt(11481, "Cannot delete table '%s' - foreign key constraint(s) violated",
                                 TableName.c_str());
    TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    // Without a session the other tables cannot be opened. Their halves then stay as they are, and
    // only the flags below are cleared.
    if (session != nullptr) {
        for (int32_t i = 0; i < constraints.GetCount(); ++i) {
            const TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
            // A pair within this table goes away together with it, so only constraints that
            // involve another table need work. Each cursor is closed at the end of its turn,
            // before the next exclusive open, which may be of the same table.
            if (!IsForeignKeyKind(constraint.Kind) || AnsiSameText(constraint.References[0].Name, TableName))
                continue;
            OtherTable other(*this, session, true, constraint, constraint.Kind == ckForeignKey ? 11435 : 11487);
            other.Table().DropConstraint(&other.cursor, constraint.References[1].Name, true, false);
        }
    }
    // The constraints themselves stay in the list. Clearing the flags makes HasForeignKeys and
    // IsReferenced answer false from now on, so a second call would return early.
    constraints.HasForeignKeys = false;
    constraints.IsReferenced = false;
}

// ----- renaming tables -----

void TRUVTableData::RenameTable(TRUVCursor* cursor, const std::string& newName)
{
    if (!Cursors.empty())
        throw ERUVException::Fmt(10150, "Cannot rename table '%s'. Table is open by another dataset",
                                 TableName.c_str());
    // The references are renamed while TableName still holds the old name, because both the search
    // for matching references and the test for self-references compare against it. If another
    // table cannot be opened, the exception leaves this table under its old name.
    if (HasForeignKeys() || IsReferenced())
        RenameReferences(cursor, TableName, newName);
    TableName = newName;
}

// Goes through the other tables first and this table's own list last. The inner block closes the
// exclusive cursors before the own list is changed. References that carry the old name itself are
// self-references and are left to RenameOwnReferences.
void TRUVTableData::RenameReferences(TRUVCursor* cursor, const std::string& oldName, const std::string& newName)
{
    const TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    {
        OtherTables others(*this, CursorSession(cursor), true);
        for (int32_t i = 0; i < constraints.GetCount(); ++i) {
            const TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
            if (!IsForeignKeyKind(constraint.Kind) || AnsiSameText(constraint.References[0].Name, oldName))
                continue;
            const std::string key = AnsiUpperCase(constraint.References[0].Name);
            // One call to RenameReferencedTable corrects all the references in that table, so each
            // table is visited once. With two keys to CUSTOMERS, the first opens and corrects it,
            // and the second finds it in the map and is skipped.
            if (others.All().count(key) > 0)
                continue;
            OtherTable& other = others.Get(constraint, constraint.Kind == ckForeignKey ? 11435 : 11487);
            other.Table().RenameReferencedTable(&other.cursor, oldName, newName);
        }
    }
    RenameOwnReferences(oldName, newName);
}

// Runs on both sides of a rename: in the renamed table for its self-references, and in each
// partner table for the constraints that point to it. The first pass replaces the table name and
// leaves references to third tables alone.
void TRUVTableData::RenameOwnReferences(const std::string& oldName, const std::string& newName)
{
    if (!ConstraintManager)
        return;
    TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    const std::string oldUpper = AnsiUpperCase(oldName);
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
        if (IsForeignKeyKind(constraint.Kind) && AnsiUpperCase(constraint.References[0].Name) == oldUpper)
            constraint.References[0].Name = newName;
    }
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
        if (!IsForeignKeyKind(constraint.Kind))
            continue;
        // The temporary prefix is taken off the constraint's own name and off its counterpart's
        // name, whichever table it refers to. Both have to change together, since the two halves
        // find each other by these names.
        constraint.Name = StripTemporaryForeignKeyName(constraint.Name);
        constraint.References[1].Name = StripTemporaryForeignKeyName(constraint.References[1].Name);
    }
}

// Called by the table being renamed on each of its partners. It takes this table's own lock,
// because the caller works on a different table object.
void TRUVTableData::RenameReferencedTable(TRUVCursor*, const std::string& oldName, const std::string& newName)
{
    std::lock_guard guard(lock_);
    RenameOwnReferences(oldName, newName);
}

// ----- referential actions -----

bool TRUVTableData::PrimaryKeyChanged(TRUVCursor* cursor, const uint8_t* oldBuffer)
{
    const TRUVIndexDef* primary = IndexManager->IndexDefs->GetPrimaryIndex();
    // Where the comparison cannot be made, for want of a primary key or of one of its fields, the
    // key counts as changed. The referencing records are then looked at rather than passed over.
    if (primary == nullptr)
        return true;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    const uint8_t* newBuffer = cursor->RecordBuffer;
    for (int32_t i = 0; i < primary->GetColumnCount(); ++i) {
        const int32_t fieldNo = fields.IndexOfName(primary->GetColumn(i).FieldName);
        if (fieldNo < 0)
            return true;
        const TRUVFieldDef& field = *fields.GetFieldDef(fieldNo);
        const bool oldNull = GetBufferBit(fieldNo, oldBuffer);
        const bool newNull = GetBufferBit(fieldNo, newBuffer);
        if (oldNull != newNull)
            return true;
        // Null on both sides counts as unchanged, and the stored bytes beneath a null are not
        // compared. Otherwise values are compared by their type and not byte by byte.
        if (oldNull)
            continue;
        if (CompareValueBuffers(oldBuffer + field.BufferOffset, newBuffer + field.BufferOffset, field.BaseType,
                                field.BaseType, false, false, -1, false) != 0)
            return true;
    }
    return false;
}

// Answers the question by filtering the referencing cursor to the records that name this key and
// counting them. The filter and the record set stay on the cursor afterwards, and
// ApplyReferentialActions relies on both when it deletes or updates, so this call has to come
// first.
bool TRUVTableData::HasNoReferencingRecords(TRUVCursor* referencingCursor, TRUVCursor* cursor, bool useOldValues,
                                            const TRUVConstraintDefForeignKeyAction& entry)
{
    const std::string& key = entry.References[1].Name;
    const std::string& referencing = entry.References[0].Name;
    const TRUVIndexDef* primary = IndexManager->IndexDefs->GetPrimaryIndex();
    if (primary == nullptr)
        throw ERUVException::Fmt(11457,
                                 "Error checking constraint foreign key '%s' in table '%s' - primary key not found in "
                                 "referenced table '%s'",
                                 key.c_str(), referencing.c_str(), TableName.c_str());
    if (primary->GetColumnCount() < static_cast<int32_t>(entry.Columns.size()))
        throw ERUVException::Fmt(11458,
                                 "Error checking constraint foreign key '%s' in table '%s' - primary key '%s' has "
                                 "invalid number of columns in referenced table '%s'",
                                 key.c_str(), referencing.c_str(), primary->Name.c_str(), TableName.c_str());
    TRUVExpression* condition = nullptr;
    {
        std::unique_ptr<TRUVBorrowedRecordBuffer> old;
        // For an update the cursor's record already holds the new key, while the referencing
        // records still carry the old one, so the old buffer is lent while the condition is built.
        // For a delete the caller has already lent the stored record.
        if (useOldValues)
            old = std::make_unique<TRUVBorrowedRecordBuffer>(cursor, cursor->OldRecordBuffer);
        condition = ExpressionServices().BuildChildKeyCondition(referencingCursor, cursor, *primary, *KeyOfEntry(entry));
    }
    // The referencing cursor (an OtherTable's) owns its extra filter.
    auto& other = *static_cast<TRUVLocalCursor*>(referencingCursor);
    // The old filter is detached before it is freed, so the cursor does not point to a freed
    // expression. The new one is handed over to the cursor and freed by the destructor of
    // OtherTable.
    if (TRUVExpression* previous = other.ExtraFilterExpression) {
        other.ExtraFilterExpression = nullptr;
        ExpressionServices().FreeExpression(previous);
    }
    other.ExtraFilterExpression = condition;
    other.SetExpressionFilter(condition);
    // Counting through the cursor rebuilds its record set under the read
    // rules of the table's engine (a shared disk table reads its committed
    // state first).
    other.InvalidateRecordSet();
    other.GetRecordCount();
    const TRUVRecordBitmap* set = other.RecordBitmap;
    // A missing or unready record set counts as no referencing records, so after a false result
    // the caller can use the cursor's RecordBitmap without testing it.
    return set == nullptr || !HasReadyRecordSet(&other) || set->GetRecordCount() == 0;
}

// Works out one new value per key column and writes them to the referencing records. Nothing here
// narrows those records down, so the cursor must already carry the filter set by
// HasNoReferencingRecords. The lists of names and values run in parallel, with one entry for each
// column of the key.
void TRUVTableData::UpdateReferencingRecords(TRUVCursor* referencingCursor, TRUVCursor* cursor, uint8_t action,
                                             const TRUVConstraintDefForeignKeyAction& entry)
{
    auto& other = *static_cast<TRUVLocalCursor*>(referencingCursor);
    const std::string& key = entry.References[1].Name;
    const std::string& referencing = entry.References[0].Name;
    const TRUVIndexDef* primary = IndexManager->IndexDefs->GetPrimaryIndex();
    if (action == faCascade && primary == nullptr)
        throw ERUVException::Fmt(11460,
                                 "Error checking constraint foreign key '%s' in table '%s' - primary key not found in "
                                 "referenced table '%s'",
                                 key.c_str(), referencing.c_str(), TableName.c_str());
    std::vector<std::string> names;
    std::vector<std::unique_ptr<TRUVVariant>> values;
    for (size_t i = 0; i < entry.Columns.size(); ++i) {
        const std::string& columnName = entry.Columns[i].FieldName;
        const TRUVFieldDef* field = other.TableFieldDefs.FindFieldDef(columnName);
        if (field == nullptr)
            throw ERUVException::Fmt(11458, "Invalid foreign key '%s' definition in table '%s' - field '%s' does not exist",
                                     key.c_str(), referencing.c_str(), columnName.c_str());
        names.push_back(field->Name);
        auto value = std::make_unique<TRUVVariant>(field->BaseType);
        switch (action) {
        // The value was created with a type only and is left as it is, which stands for null. A
        // field without a default ends up the same way under faSetDefault.
        case faSetNull:
            break;
        case faSetDefault:
            if (!field->DefaultValue.IsNull())
                value->Assign(field->DefaultValue, true);
            break;
        case faCascade: {
            const std::string& primaryName = primary->GetColumn(static_cast<int32_t>(i)).FieldName;
            const int32_t fieldNo = cursor->TableFieldDefs.IndexOfName(primaryName);
            if (fieldNo < 0)
                throw ERUVException::Fmt(11461,
                                         "Invalid foreign key '%s' definition in table '%s' - field '%s' does not exist",
                                         key.c_str(), TableName.c_str(), primaryName.c_str());
            // The cursor's record holds the new key during an update. When a primary key goes from
            // 5 to 9, the records filtered by 5 receive 9. Columns are paired by position, so key
            // column i takes the value of primary key column i.
            cursor->GetFieldValue(*value, fieldNo, true, true);
            break;
        }
        default:
            throw ERUVException::Fmt(11462,
                                     "Error - invalid foreign key action (%d) in table '%s' referencing foreign key "
                                     "'%s' in table '%s'",
                                     static_cast<int>(action), TableName.c_str(), key.c_str(), referencing.c_str());
        }
        values.push_back(std::move(value));
    }
    std::vector<TRUVVariant*> pointers;
    for (auto& value : values)
        pointers.push_back(value.get());
    // The values vector still owns the variants. The plain pointers are good only until this
    // function returns.
    other.UpdateAllRecords(names, pointers, action == faCascade);
}

namespace foreignkeys {

// Whether setting the referencing records to their defaults would leave
// them naming the record that is going away: every default is a value and
// equals the referenced record's old key.
bool DefaultsNameRecord(TRUVTableData& table, TRUVLocalCursor& referencing, const uint8_t* oldRecord,
                        const TRUVConstraintDefForeignKeyAction& entry)
{
    // If the default is 0 and the record with key 0 is being deleted, SET DEFAULT would leave the
    // referencing records pointing at the deleted record, so the caller refuses. One null default,
    // or one column that differs from the old key, is enough to return false, and the action goes
    // ahead.
    const TRUVIndexDef* primary = table.IndexManager->IndexDefs->GetPrimaryIndex();
    if (primary == nullptr || primary->GetColumnCount() < static_cast<int32_t>(entry.Columns.size()))
        return false;
    const TRUVFieldDefs& fields = *table.FieldManager->FieldDefs;
    for (size_t i = 0; i < entry.Columns.size(); ++i) {
        const TRUVFieldDef* child = referencing.TableFieldDefs.FindFieldDef(entry.Columns[i].FieldName);
        if (child == nullptr || child->DefaultValue.IsNull())
            return false;
        const int32_t fieldNo = fields.IndexOfName(primary->GetColumn(static_cast<int32_t>(i)).FieldName);
        if (fieldNo < 0 || GetBufferBit(fieldNo, oldRecord))
            return false;
        const TRUVFieldDef& parent = *fields.GetFieldDef(fieldNo);
        if (CompareValueBuffers(child->DefaultValue.Data, oldRecord + parent.BufferOffset,
                                child->DefaultValue.DataType, parent.BaseType, false, false, -1, false) != 0)
            return false;
    }
    return true;
}

}  // namespace foreignkeys

// Runs before the record itself is deleted or updated, while its stored form can still be read.
// For each action entry it opens the referencing table, looks for records naming the old key, and
// then refuses, deletes or rewrites them. A cascade may come back to this function through the
// other table, to any depth.
void TRUVTableData::ApplyReferentialActions(TRUVCursor* cursor, bool isUpdate)
{
    if (!(isUpdate ? HasUpdateActions() : HasDeleteActions()))
        return;
    const int32_t sessionID = CursorSessionID(cursor);
    // The record as stored is the old one: the cursor's copies may predate
    // another cursor's change.
    std::vector<uint8_t> stored(static_cast<size_t>(std::max(cursor->RecordBufferSize, GetRecordBufferSize())));
    if (!ReadStoredRecord(sessionID, cursor->CurrentRecordID, stored.data()))
        return;  // gone: the delete or update itself reports it
    // The order of these locals matters. They are destroyed in reverse, so the mark goes first,
    // then the cursor gets its own buffers back, and the stored record they pointed to is freed
    // last. This holds for early returns and exceptions too.
    std::unique_ptr<TRUVBorrowedRecordBuffer> lentRecord;
    uint8_t* const ownOld = cursor->OldRecordBuffer;
    struct PutBackOld {
        TRUVCursor* cursor;
        uint8_t* own;
        ~PutBackOld() { cursor->OldRecordBuffer = own; }
    } putBackOld{cursor, ownOld};
    std::unique_ptr<DeletionMark> mark;
    if (isUpdate) {
        // An update that leaves the primary key as it was cannot affect a referencing record, so
        // no other table is opened. The old key is taken from the stored record, and the cursor's
        // record buffer keeps the new values for a cascade to read.
        if (!PrimaryKeyChanged(cursor, stored.data()))
            return;
        cursor->OldRecordBuffer = stored.data();
    } else {
        // A delete has no new values, so the stored record stands in as the cursor's current
        // record. The mark is set before any cascade starts, so that a cycle leading back here
        // finds it.
        lentRecord = std::make_unique<TRUVBorrowedRecordBuffer>(cursor, stored.data());
        mark = std::make_unique<DeletionMark>(this, RecordIDToInt64(cursor->CurrentRecordID));
    }
    const uint8_t* oldRecord = stored.data();

    // Copies: the actions may reach this table's list again through a cycle.
    std::vector<std::unique_ptr<TRUVConstraintDefForeignKeyAction>> entries;
    const TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        const TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
        if (constraint.Kind != ckForeignKeyAction)
            continue;
        auto copy = std::make_unique<TRUVConstraintDefForeignKeyAction>();
        copy->Assign(constraint);
        entries.push_back(std::move(copy));
    }
    for (const auto& entryCopy : entries) {
        const TRUVConstraintDefForeignKeyAction& entry = *entryCopy;
        const uint8_t action = isUpdate ? entry.UpdateAction : entry.DeleteAction;
        // An entry with faNoAction is skipped without looking for referencing records. With faNone
        // the lookup is made, and any record found refuses the change.
        if (action == faNoAction)
            continue;
        OtherTable referencing(*this, CursorSession(cursor), false, entry, 11487);
        // For an update the last but one argument makes the lookup use the old key. If nothing
        // refers to it, the entry needs no action, and even a refusing one lets the change pass.
        if (HasNoReferencingRecords(&referencing.cursor, cursor, isUpdate, entry))
            continue;
        const std::string& key = entry.References[1].Name;
        const std::string& referencingName = entry.References[0].Name;
        const bool refuse = action == faNone || (action == faSetDefault &&
                                                 DefaultsNameRecord(*this, referencing.cursor, oldRecord, entry));
        if (refuse) {
            if (isUpdate)
                throw ERUVException::Fmt(11454,
                                         "Cannot update record(s) in table '%s' - constraint foreign key '%s' in table "
                                         "'%s' violated",
                                         TableName.c_str(), key.c_str(), referencingName.c_str());
            throw ERUVException::Fmt(11455,
                                     "Cannot delete record(s) in table '%s' - constraint foreign key '%s' in table "
                                     "'%s' violated",
                                     TableName.c_str(), key.c_str(), referencingName.c_str());
        }
        switch (action) {
        case faCascade:
            if (!isUpdate) {
                TRUVTableData& other = referencing.Table();
                TRUVRecordBitmap& set = *referencing.cursor.RecordBitmap;
                // Records that a cascade on this thread is already deleting are taken out of the
                // set. If employee 7 has 7 as manager, deleting it finds record 7 among its own
                // referencing records. Without this step the cascade would start on that record
                // again and not end. Marks of other tables are skipped, since their record numbers
                // mean nothing here.
                for (const RecordUnderDeletion& deleting : deletionsUnderWay) {
                    if (deleting.table != &other)
                        continue;
                    const TRUVRecordID recordID = other.Int64ToRecordID(deleting.record);
                    if (set.TestRecord(recordID))
                        set.RemoveRecord(recordID);
                }
                // The set may be empty once the marked records are gone, and then there is nothing
                // left to delete. Otherwise DeleteAllRecords gets the cursor with the reduced set.
                if (set.GetRecordCount() > 0)
                    other.DeleteAllRecords(&referencing.cursor);
                break;
            }
            UpdateReferencingRecords(&referencing.cursor, cursor, action, entry);
            break;
        case faSetNull:
        case faSetDefault:
            UpdateReferencingRecords(&referencing.cursor, cursor, action, entry);
            break;
        // Reached only when referencing records exist, so an unknown action code in an entry goes
        // unreported as long as nothing refers to the record.
        default:
            throw ERUVException::Fmt(11456,
                                     "Error - invalid foreign key action (%d) in table '%s' referencing foreign key "
                                     "'%s' in table '%s'",
                                     static_cast<int>(action), TableName.c_str(), key.c_str(),
                                     referencingName.c_str());
        }
    }
}

}  // namespace ruv
