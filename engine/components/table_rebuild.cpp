// TRUVTable import, restructure and repair: the table's records are copied
// into a second table made from the wanted definitions, which then takes the
// table's place. The original is renamed aside before the copy takes its
// name and dropped only afterwards, so a failure at any step leaves a table
// with the user's records under the original name.
#include "engine/components/table.h"

#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/dataset.h"
#include "engine/components/table_copy.h"
#include "engine/core/cursor.h"
#include "engine/core/disk_table.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/table_data.h"
#include "engine/sql/kept_tables.h"
#include "engine/storage/arrays.h"
#include "base/dataset/database_error.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ruv {

namespace {

void CloseQuietly(TRUVTable& table)
{
    try {
        table.Close();
    } catch (...) {
        // The step's own failure is the one to report.
    }
}

// Closes and drops a half-made copy; its failures are not the operation's.
void DropQuietly(TRUVTable& table)
{
    CloseQuietly(table);
    try {
        table.DeleteTable(true);
    } catch (...) {
    }
}

// Copies the records in one commit on the destination's database instead of
// one per record; a failure that raises rolls the copied records back.
// destinationCursor, when given, is the new table's own engine cursor: its
// plain indexes are then built once after the records are in, inside the
// same commit, rather than key by key with every record.
void CopyRecordsInOneCommit(TDataSet& source, TRUVTable& destination, std::string& log,
                            TRUVTableOperation operation, TRUVLocalCursor* destinationCursor = nullptr)
{
    TRUVDatabase* target = destination.Database();
    const bool ownTransaction = target != nullptr && !target->InTransaction();
    if (ownTransaction)
        target->StartTransaction();
    // Only inside its own transaction: a failure then takes the records and
    // the indexes back together.
    TRUVBaseIndexManager* deferred = nullptr;
    if (ownTransaction && destinationCursor != nullptr && destinationCursor->TableData != nullptr &&
        destinationCursor->TableData->IndexManager != nullptr)
        deferred = destinationCursor->TableData->IndexManager.get();
    try {
        if (deferred != nullptr)
            deferred->DeferPlainIndexes(destinationCursor->CurrentIndexID);
        CopyTableRecords(source, destination, log, operation);
        if (deferred != nullptr) {
            deferred->BuildDeferredIndexes(destinationCursor);
            destinationCursor->GetIndexDefs();
        }
        if (ownTransaction)
            target->Commit(true);
    } catch (...) {
        if (deferred != nullptr)
            deferred->DropDeferral();
        if (ownTransaction) {
            try {
                target->Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

// A copy of an engine table into a new table of the same layout moves the
// records as they are stored, texts and BLOBs with them, and builds every
// index once afterwards, in one commit of the destination's database. What
// it cannot do the same way the record-by-record copy does: a source read
// through a filter, range, index or master, a destination of another layout
// or with constraints beyond its keys and NOT NULL. A copy that fails for
// any reason (a duplicate key the destination's unique index refuses
// among them) is rolled back, and the record-by-record copy then gives
// the outcome and messages it always gave. Result: true when the bulk
// copy ran (finished or stopped by the progress), false when the records
// are still to be copied.
bool CopyStoredRecordsInOneCommit(TDataSet& source, TRUVTable& destination, std::string& log,
                                  TRUVLocalCursor* destinationCursor, TRUVTableOperation operation)
{
    auto* sourceTable = dynamic_cast<TRUVTable*>(&source);
    TRUVDatabase* target = destination.Database();
    if (sourceTable == nullptr || !sourceTable->Active() || sourceTable->Filtered() ||
        sourceTable->MasterSource() != nullptr || target == nullptr || target->InTransaction() ||
        destinationCursor == nullptr || destinationCursor->IsIndexed())
        return false;
    auto* sourceCursor = dynamic_cast<TRUVLocalCursor*>(sourceTable->Handle());
    if (sourceCursor == nullptr || sourceCursor->IsIndexed() || sourceCursor->HasRecordFilter())
        return false;
    auto* from = dynamic_cast<TRUVDiskTableData*>(sourceCursor->TableData);
    auto* to = dynamic_cast<TRUVDiskTableData*>(destinationCursor->TableData);
    if (from == nullptr || to == nullptr || from == to || to->IndexManager == nullptr ||
        !to->CanCopyStoredRecords(*from))
        return false;
    bool abort = false;
    destination.DoProgress(operation, abort, 0);
    if (abort) {
        log += "Operation aborted";
        return true;
    }
    const int64_t total = from->GetTotalRecordCount();
    int64_t shownPercent = 0;
    const auto step = [&](int64_t copied) {
        if (total <= 0)
            return true;
        const int64_t percent = (copied + 1) * 100 / total;
        if (percent <= shownPercent)
            return true;
        shownPercent = percent;
        destination.DoProgress(operation, abort, static_cast<double>(percent));
        return !abort;
    };
    TRUVBaseIndexManager& indexes = *to->IndexManager;
    std::vector<std::pair<int32_t, int64_t>> lastAutoinc;
    target->StartTransaction();
    try {
        indexes.DeferEveryIndex(destinationCursor->CurrentIndexID);
        to->CopyStoredRecords(destinationCursor, *from, sourceCursor, step, lastAutoinc);
        indexes.BuildDeferredIndexes(destinationCursor);
        destinationCursor->GetIndexDefs();
        for (const auto& [fieldNo, value] : lastAutoinc)
            destination.SetLastAutoincValue(fieldNo, value);
        target->Commit(true);
    } catch (...) {
        indexes.DropDeferral();
        try {
            target->Rollback();
        } catch (...) {
            // The record-by-record copy that follows meets what is wrong.
        }
        return false;
    }
    if (abort)
        log += "\r\nOperation aborted";
    bool ignored = false;
    destination.DoProgress(operation, ignored, 100);
    return true;
}

// A name no table of the table's database has, drawn from prefix.
std::string FreeTableName(TRUVTable& probe, const std::string& prefix)
{
    std::string name;
    do {
        name = MakeUniqueName(prefix);
        probe.SetTableName(name);
    } while (probe.Exists());
    return name;
}

}  // namespace

std::function<void(const std::string& step)> TRUVTable::RebuildStepHook;

bool TRUVTable::ImportTable(TDataSet& source, std::string& log)
{
    const std::string entry = log;
    CheckInactive();
    IndexDefs().Clear();
    EngineIndexDefs.Clear();
    FieldDefs().Clear();
    AdvFieldDefs().Clear();
    if (auto* engineSource = dynamic_cast<TRUVDataSet*>(&source)) {
        if (!engineSource->Active())
            engineSource->FieldDefs().Update();
        engineSource->IndexDefs().Update();
        AdvFieldDefs().Assign(engineSource->AdvFieldDefs());
        CopyIndexDefs(engineSource->IndexDefs(), IndexDefs());
        ForeignKeyDefs().Assign(engineSource->ForeignKeyDefs());
    } else {
        source.FieldDefs().Update();
        for (int i = 0; i < source.FieldDefs().Count(); ++i) {
            const TFieldDef& def = source.FieldDefs()[i];
            FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required);
        }
    }
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        TFieldDef& def = FieldDefs()[i];
        if (def.DataType == ftString)
            def.DataType = ftFixedChar;
        else if (def.DataType == ftWideString)
            def.Size *= 2;
        else if (def.DataType == ftOraBlob)
            def.DataType = ftBlob;
        else if (def.DataType == ftOraClob)
            def.DataType = ftMemo;
    }
    try {
        CreateTable();
    } catch (...) {
        log += "Error importing table. Cannot create table due to error: " + CurrentExceptionMessage() +
               "\r\n";
        return false;
    }
    try {
        Open();
        if (handle_ == nullptr)
            throw ERUVException(10259, "Nil pointer occured");
        std::string copyLog;
        // An engine source is read under one shared lock for the whole copy
        // rather than one per record: no writer changes it meanwhile, and its
        // pages and counts need not be checked against the file again for
        // every record.
        auto* engineSource = dynamic_cast<TRUVDataSet*>(&source);
        if (engineSource != nullptr && !engineSource->Active())
            engineSource = nullptr;
        if (engineSource != nullptr)
            engineSource->BeginBatchUpdate();
        struct EndBatch {
            TRUVDataSet* dataSet;
            ~EndBatch()
            {
                if (dataSet == nullptr)
                    return;
                try {
                    dataSet->EndBatchUpdate();
                } catch (...) {
                    // The copy's own outcome is the one to report.
                }
            }
        } endBatch{engineSource};
        auto* destinationCursor = dynamic_cast<TRUVLocalCursor*>(handle_);
        if (!CopyStoredRecordsInOneCommit(source, *this, copyLog, destinationCursor, TRUVTableOperation::tbopImport))
            CopyRecordsInOneCommit(source, *this, copyLog, TRUVTableOperation::tbopImport, destinationCursor);
        if (!copyLog.empty())
            log += "Error importing table. Cannot copy data due to error: " + copyLog + "\r\n";
        if (temporary_)
            handle_->KeepTemporaryTable = true;
    } catch (...) {
        log += "Error importing table. Cannot copy data due to error: " + CurrentExceptionMessage() + "\r\n";
    }
    CloseQuietly(*this);
    return log == entry;
}

bool TRUVTable::RestructureTable(std::string& log) { return InternalRebuild(false, log, nullptr, nullptr); }

bool TRUVTable::Restructure()
{
    std::string log;
    return RestructureTable(log);
}

bool TRUVTable::RepairTable(bool useCursorRepair)
{
    std::string log;
    return RepairTable(log, useCursorRepair, nullptr);
}

bool TRUVTable::RepairTable(std::string& log, bool useCursorRepair, TRUVDatabase* targetDatabase,
                            TRUVForeignKeyDefs* collectedForeignKeys)
{
    if (!useCursorRepair)
        return InternalRebuild(true, log, collectedForeignKeys, targetDatabase);
    CheckInactive();
    RequireTableName();
    bool result = false;
    try {
        RunOnFreshCursor(11166, false, false, [&](TRUVCursor& cursor) {
            result = cursor.RepairTable(log, targetDatabase != nullptr ? targetDatabase->EngineSession() : nullptr);
        });
    } catch (...) {
        log += "Error - repair table '" + tableName_ + "' failed due to error: \r\n" +
               CurrentExceptionMessage() + "\r\n";
        return false;
    }
    return result;
}

bool TRUVTable::InternalRebuild(bool isRepair, std::string& log, TRUVForeignKeyDefs* collectedForeignKeys,
                                TRUVDatabase* targetDatabase)
{
    CheckInactive();
    // Tables prepared queries keep open would stand in the way.
    TRUVKeptTables::CloseAll();
    struct RestoreExclusive {
        TRUVTable& table;
        bool saved;
        ~RestoreExclusive() { table.exclusive_ = saved; }
    } restore{*this, exclusive_};
    exclusive_ = true;
    const std::string entry = log;
    const std::string op = isRepair ? "repair" : "restructure";
    const std::string name = tableName_;
    auto fail = [&](const std::string& what) {
        log += "Error - " + op + " table '" + name + "' failed. " + what + " due to error: \r\n" +
               CurrentExceptionMessage() + "\r\n";
        return false;
    };

    // Step 2: the second table.
    TRUVTable copy;
    copy.SetSessionName(targetDatabase != nullptr ? targetDatabase->SessionName() : SessionName());
    if (InMemory())
        copy.SetInMemory(true);
    if (temporary_)
        copy.SetTemporary(true);
    copy.SetDatabaseName(targetDatabase != nullptr ? targetDatabase->DatabaseName() : DatabaseName());
    copy.SetExclusive(true);
    std::string copyName = name;
    if (targetDatabase != nullptr)
        copy.SetTableName(name);
    else
        copyName = FreeTableName(copy, "TEMP_TABLE_" + name + "_");
    copy.FieldDefs().Clear();
    copy.EngineIndexDefs.Clear();

    // Step 3: its structure.
    try {
        if (isRepair) {
            Open();
            IndexDefs().Update();
            copy.AdvFieldDefs().Assign(AdvFieldDefs());
            CopyIndexDefs(IndexDefs(), copy.IndexDefs());
            if (targetDatabase != nullptr) {
                if (collectedForeignKeys != nullptr)
                    collectedForeignKeys->Assign(ForeignKeyDefs());
                copy.ForeignKeyDefs().Clear();
            } else {
                copy.ForeignKeyDefs().Assign(ForeignKeyDefs());
                copy.ForeignKeyDefs().RenameReferencedTable(name, copyName);
            }
            Close();
        } else {
            copy.AdvFieldDefs().Assign(RestructureAdvFieldDefs());
            CopyIndexDefs(RestructureIndexDefs, copy.IndexDefs());
            copy.ForeignKeyDefs().Assign(RestructureForeignKeyDefs());
            copy.ForeignKeyDefs().RenameReferencedTable(name, copyName);
        }
    } catch (...) {
        CloseQuietly(*this);
        return fail("Cannot create structure for new table");
    }

    // Steps 4-6: make and open both.
    try {
        copy.CreateTable();
    } catch (...) {
        return fail("Cannot create temporary table '" + copyName + "'");
    }
    try {
        copy.Open();
    } catch (...) {
        fail("Cannot open temporary table '" + copyName + "'");
        DropQuietly(copy);
        return false;
    }
    try {
        Open();
    } catch (...) {
        fail("Cannot open source table");
        CloseQuietly(*this);
        DropQuietly(copy);
        return false;
    }

    // Steps 7-8: the records.
    try {
        std::string copyLog;
        const TRUVTableOperation operation =
            isRepair ? TRUVTableOperation::tbopRepair : TRUVTableOperation::tbopRestructure;
        // Into another database the copy has the table's own structure: its
        // stored records can move as they are.
        if (targetDatabase == nullptr ||
            !CopyStoredRecordsInOneCommit(*this, copy, copyLog, dynamic_cast<TRUVLocalCursor*>(copy.handle_),
                                          operation))
            CopyRecordsInOneCommit(*this, copy, copyLog, operation);
        if (!copyLog.empty())
            log += "Error - " + op + " table '" + name + "' failed. Cannot copy data due to error: \r\n" + copyLog +
                   "\r\n";
    } catch (...) {
        fail("Cannot copy records to temporary table");
        CloseQuietly(*this);
        DropQuietly(copy);
        return false;
    }
    if (log != entry) {
        CloseQuietly(*this);
        DropQuietly(copy);
        return false;
    }

    // Step 10 (before step 9: adding a key opens the copy, which must be
    // closed by then).
    try {
        copy.Close();
    } catch (...) {
        fail("Cannot close temporary table");
        CloseQuietly(*this);
        DropQuietly(copy);
        return false;
    }
    CloseQuietly(*this);
    if (targetDatabase != nullptr)
        return true;

    // Step 11, with step 9 inside it: the original steps aside, the foreign
    // keys of other tables that reference it are made again against the
    // copy, the copy takes the table's name, and only then is the original
    // dropped. The keys are made after the original moved aside: any rename
    // of a table gives the keys of the tables that reference it their
    // final names, so keys made before it would already share their names
    // with the keys they replace, and a failure after that could not drop
    // the copy with them. Made after it, they keep their temporary names
    // until the copy takes the table's name, and every failure before that
    // drops the copy with them before the original gets its name back.
    const std::string savedName = name;
    std::string asideName;
    try {
        TRUVTable probe;
        probe.SetSessionName(SessionName());
        if (InMemory())
            probe.SetInMemory(true);
        if (temporary_)
            probe.SetTemporary(true);
        probe.SetDatabaseName(DatabaseName());
        asideName = FreeTableName(probe, "OLD_TABLE_" + name + "_");
        if (RebuildStepHook)
            RebuildStepHook("rename aside");
        RenameTable(asideName);
    } catch (...) {
        tableName_ = savedName;
        fail("Cannot delete table");
        DropQuietly(copy);
        return false;
    }
    // The original back under its name after the copy went with its keys.
    auto giveBack = [&] {
        try {
            copy.Close();
            copy.DeleteTable(true);
        } catch (...) {
            log += "The temporary table '" + copyName + "' could not be deleted due to error: \r\n" +
                   CurrentExceptionMessage() + "\r\n";
        }
        try {
            RenameTable(savedName);
            log += "The table '" + savedName + "' keeps its former records.\r\n";
        } catch (...) {
            tableName_ = savedName;
            log += "The former records of table '" + savedName + "' are kept in table '" + asideName + "'.\r\n";
        }
        return false;
    };
    try {
        TRUVConstraintDefs references;
        references.Assign(ConstraintDefs);
        for (int32_t i = 0; i < references.GetCount(); ++i) {
            const TRUVConstraintDef& constraint = *references.GetConstraintDef(i);
            if (constraint.Kind != ckForeignKeyAction)
                continue;
            const auto& entryDef = static_cast<const TRUVConstraintDefForeignKeyAction&>(constraint);
            const std::string referencing = entryDef.References[0].Name;
            const std::string keyName = entryDef.References[1].Name;
            if (referencing == name)
                continue;  // a reference to itself moved with the copy's own keys
            if (RebuildStepHook)
                RebuildStepHook("remake key " + keyName);
            TRUVTable other;
            other.SetSessionName(SessionName());
            if (InMemory())
                other.SetInMemory(true);
            other.SetDatabaseName(DatabaseName());
            other.SetTableName(referencing);
            other.SetExclusive(true);
            other.Open();
            const TRUVForeignKeyDef* key = other.ForeignKeyDefs().Find(keyName);
            if (key == nullptr) {
                other.Close();
                throw ERUVException::Fmt(11581, "Cannot find foreign key '%s'", keyName.c_str());
            }
            TRUVForeignKeyDef remade;
            remade.Assign(*key);
            other.Close();
            remade.Name = "RUVFKTNP_" + keyName;
            remade.ReferencedTableName = copyName;
            remade.MatchType = entryDef.MatchType;
            remade.OnDeleteAction = entryDef.DeleteAction;
            remade.OnUpdateAction = entryDef.UpdateAction;
            other.AddForeignKey(remade);
        }
    } catch (...) {
        fail("Cannot recreate foreign keys referencing this table");
        return giveBack();
    }
    try {
        if (RebuildStepHook)
            RebuildStepHook("rename copy");
        copy.RenameTable(name);
    } catch (...) {
        fail("Cannot rename temporary table '" + copyName + "'");
        return giveBack();
    }
    try {
        DeleteTable(true);
    } catch (...) {
        log += "Error - " + op + " table '" + name + "' failed. Cannot delete table due to error: \r\n" +
               CurrentExceptionMessage() + "\r\n";
        tableName_ = savedName;
        return false;
    }
    tableName_ = savedName;
    return true;
}

}  // namespace ruv
