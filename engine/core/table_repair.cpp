// TRUVLocalCursor::RepairTable: every record of a damaged disk table that can
// still be read is copied into a new table with the same definitions, which
// then takes the table's place. The copy reads forwards from the first
// record and, when a read fails, backwards from the last one up to the
// failure, so one bad record costs only itself. The original is renamed
// aside before the copy takes its name and dropped only afterwards.
#include "engine/core/local_cursor.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/core/session_base.h"
#include "engine/storage/arrays.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

std::function<void(const std::string& step)> TRUVLocalCursor::RepairStepHook;

namespace {

bool IsForeignKeyKind(uint8_t kind) { return kind == ckForeignKey || kind == ckForeignKeyAction; }

// The running last value of one autoincrement field.
struct AutoincLast {
    int32_t fieldNo;
    bool descending;
    int64_t value = 0;
};

}  // namespace

void TRUVLocalCursor::RunRepairStep(const std::string& step)
{
    if (RepairStepHook)
        RepairStepHook(step);
}

bool TRUVLocalCursor::RepairTable(std::string& log, TRUVBaseSession* destination)
{
    if (InMemory || Temporary)
        return true;
    if (!Exclusive)
        throw ERUVException::Fmt(11165, "Error - table '%s' is not opened in exclusive mode", TableName.c_str());
    try {
        Open(nullptr, nullptr, nullptr);
        InitFieldDefs();
    } catch (...) {
        return false;
    }
    TRUVBaseSession* target = destination != nullptr ? destination : Session;
    const bool sameDatabase = target == Session;
    bool hasForeignKeys = false;
    for (int32_t i = 0; i < ConstraintDefs.GetCount(); ++i)
        hasForeignKeys = hasForeignKeys || IsForeignKeyKind(ConstraintDefs.GetConstraintDef(i)->Kind);
    // In place, a table in foreign keys cannot be dropped and replaced; the
    // table component's repair through a table copy keeps them.
    if (sameDatabase && hasForeignKeys) {
        log += "Error - repair table failed. Table '" + TableName +
               "' takes part in foreign keys; repair it through a table copy\r\n";
        Close();
        return false;
    }

    auto copy = std::make_unique<TRUVLocalCursor>();
    copy->InMemory = false;
    copy->Temporary = false;
    copy->Exclusive = true;
    copy->Session = target;
    do
        copy->TableName = MakeUniqueName(TableName + "_REPAIRED_");
    while (target->TableExists(copy->TableName));
    try {
        RunRepairStep("create");
        TRUVFieldDefs fields;
        fields.Assign(TableFieldDefs);
        TRUVIndexDefs indexes;
        indexes.Assign(GetIndexDefs());
        TRUVConstraintDefs constraints;
        // Foreign keys name tables the target may not hold yet.
        for (int32_t i = 0; i < ConstraintDefs.GetCount(); ++i) {
            const TRUVConstraintDef& constraint = *ConstraintDefs.GetConstraintDef(i);
            if (!IsForeignKeyKind(constraint.Kind))
                constraints.AddByKind(constraint.Kind)->Assign(constraint);
        }
        copy->CreateTable(fields, indexes, constraints);
        copy->Open(nullptr, nullptr, nullptr);
        copy->InitFieldDefs();
    } catch (...) {
        log += "Error - repair table failed. Cannot create new table: " + copy->TableName + "\r\n";
        try {
            copy->Close();
        } catch (...) {
        }
        Close();
        return false;
    }

    CopyRecordsForRepair(*copy, log);

    // The copy takes the table's place.
    const std::string name = TableName;
    const std::string copyName = copy->TableName;
    copy->Close();
    Close();
    if (!sameDatabase) {
        copy->RenameTable(name);
        if (hasForeignKeys) {
            log += "Error - repair table '" + name + "': its foreign keys were not copied\r\n";
            return false;
        }
        return true;
    }
    std::string asideName;
    do
        asideName = MakeUniqueName(name + "_DAMAGED_");
    while (Session->TableExists(asideName));
    RunRepairStep("rename aside");
    RenameTable(asideName);
    try {
        RunRepairStep("rename copy");
        copy->RenameTable(name);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        RenameTable(name);
        try {
            copy->DeleteTable(false);
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    DeleteTable(false);
    TableName = name;
    return true;
}

namespace {

// The records a repair copies in one commit: few commits for any table,
// while the pages one batch changes stay within what a transaction spills.
constexpr size_t kRepairBatchRecords = 4096;

}  // namespace

void TRUVLocalCursor::CopyRecordsForRepair(TRUVLocalCursor& target, std::string& log)
{
    RepairMode = true;
    std::vector<AutoincLast> lasts;
    for (int32_t i = 0; i < FieldDefs.GetCount(); ++i) {
        const TRUVFieldDef& field = *FieldDefs.GetFieldDef(i);
        if (IsAutoIncAdvancedType(field.AdvancedType) && !field.AutoincCycled)
            lasts.push_back({i, field.AutoincIncrement < 0});
    }
    bool hasBlobs = false;
    for (int32_t i = 0; i < FieldDefs.GetCount(); ++i)
        hasBlobs = hasBlobs || IsBLOBBaseType(FieldDefs.GetFieldDef(i)->BaseType);
    bool firstRecord = true;
    int64_t copied = 0;

    uint8_t* const savedSource = RecordBuffer;
    uint8_t* const savedTarget = target.RecordBuffer;
    RecordBuffer = AllocRecordBuffer();
    target.RecordBuffer = target.AllocRecordBuffer();

    auto copyOne = [&] {
        std::memcpy(target.RecordBuffer, RecordBuffer, static_cast<size_t>(RecordBufferSize));
        target.BeginInsert();
        try {
            if (hasBlobs) {
                for (int32_t i = 0; i < FieldDefs.GetCount(); ++i) {
                    if (!IsBLOBBaseType(FieldDefs.GetFieldDef(i)->BaseType))
                        continue;
                    TRUVStream* written = target.OpenBlob(true, i, BlobModeWrite);
                    try {
                        TRUVStream* read = OpenBlob(false, i, BlobModeRead);
                        written->LoadFromStream(*read);
                    } catch (...) {
                        // What cannot be read is stored empty, and said so.
                        log += "Error during table repairing. Cannot read BLOB field '" +
                               FieldDefs.GetFieldDef(i)->Name + "' of a record, table: " + TableName +
                               "; the field was copied empty\r\n" + ExceptionMessage(std::current_exception()) + "\r\n";
                        written->SetSize(0);
                    }
                    written->Modified = 1;
                    CloseBlob(i);
                    target.CloseBlob(i);
                }
            }
            target.PostRecord(true);
            if (target.ErrorCode == 0) {
                ++copied;
                for (AutoincLast& last : lasts) {
                    TRUVVariant value;
                    GetFieldValue(value, last.fieldNo, true, false);
                    if (value.IsNull())
                        continue;
                    const int64_t v = value.GetAsLargeInt();
                    if (firstRecord || (last.descending ? v < last.value : v > last.value))
                        last.value = v;
                }
                firstRecord = false;
            }
            if (hasBlobs)
                FreeBlobs(false);
        } catch (...) {
            log += "Error during table repairing. Cannot insert recird, table:" + TableName + "\r\n" +
                   ExceptionMessage(std::current_exception()) + "\r\n";
            try {
                FreeBlobs(false);
                target.FreeBlobs(false);
            } catch (...) {
            }
        }
    };

    // The copies go in batches of one commit each, not one commit per
    // record, so that a repair writes the file about once. A record that
    // fails inside a batch makes the batch's pages unusable: the batch is
    // rolled back and copied again a record at a time, so the failure
    // stays that record's alone and is logged once.
    TRUVBaseSession* const session = target.Session;
    bool canBatch = session != nullptr && !session->InTransaction();
    bool inBatch = false;
    std::vector<TRUVRecordID> batch;
    struct BatchStart {
        int64_t copied = 0;
        bool firstRecord = true;
        std::vector<AutoincLast> lasts;
        size_t logSize = 0;
    } start;
    auto beginBatch = [&] {
        if (!canBatch || inBatch)
            return;
        try {
            session->StartTransaction();
        } catch (...) {
            // A target that takes no transaction (memory, temporary) gets
            // the record commits.
            canBatch = false;
            return;
        }
        inBatch = true;
        batch.clear();
        start = {copied, firstRecord, lasts, log.size()};
    };
    auto copyBatchAlone = [&] {
        copied = start.copied;
        firstRecord = start.firstRecord;
        lasts = start.lasts;
        log.resize(start.logSize);
        const TRUVRecordID resumeAt = CurrentRecordID;
        for (const TRUVRecordID& id : batch) {
            CurrentRecordID = id;
            if (GetRecord(CursorGetCurrent) == CursorRecordOK)
                copyOne();
        }
        CurrentRecordID = resumeAt;
        batch.clear();
    };
    auto rollBackBatch = [&] {
        inBatch = false;
        try {
            session->Rollback();
        } catch (...) {
        }
    };
    auto commitBatch = [&] {
        if (!inBatch)
            return;
        inBatch = false;
        try {
            session->Commit(true);
            batch.clear();
        } catch (...) {
            try {
                session->Rollback();
            } catch (...) {
            }
            copyBatchAlone();
        }
    };
    auto copyCurrent = [&] {
        beginBatch();
        if (!inBatch) {
            copyOne();
            return;
        }
        batch.push_back(CurrentRecordID);
        const size_t logged = log.size();
        target.ErrorCode = 0;
        copyOne();
        if (log.size() != logged || target.ErrorCode != 0) {
            rollBackBatch();
            copyBatchAlone();
        } else if (batch.size() >= kRepairBatchRecords) {
            commitBatch();
        }
    };

    auto finish = [&] {
        RepairMode = false;
        if (copied > 0)
            for (const AutoincLast& last : lasts)
                target.SetLastAutoincValue(last.fieldNo, last.value);
        FreeRecordBuffer(RecordBuffer);
        target.FreeRecordBuffer(target.RecordBuffer);
        RecordBuffer = savedSource;
        target.RecordBuffer = savedTarget;
    };

    auto unreadable = [&](int32_t code) {
        return ERUVException::Fmt(code,
                                  "Error during table repairing. Cannot get record, PageNo = %d, PageItemNo = %d, "
                                  "talbeName = %s",
                                  static_cast<int>(CurrentRecordID.PageNo),
                                  static_cast<int>(CurrentRecordID.PageItemNo), TableName.c_str());
    };

    try {
        SetToBOF();
        try {
            for (;;) {
                const uint8_t answer = GetRecord(CursorGetNext);
                if (answer == CursorRecordEOF)
                    break;
                if (answer == CursorRecordError)
                    throw unreadable(11167);
                if (answer == CursorRecordOK)
                    copyCurrent();
            }
        } catch (...) {
            const std::string forwardFailure = ExceptionMessage(std::current_exception());
            log += "Error during table repairing. Cannot get records from first, table: " + TableName + "\r\n" +
                   forwardFailure + "\r\n";
            const TRUVRecordID failedAt = CurrentRecordID;
            const bool failedAtBof = Bof;
            try {
                SetToEOF();
                for (;;) {
                    const uint8_t answer = GetRecord(CursorGetPrior);
                    if (answer == CursorRecordBOF)
                        break;
                    if (!failedAtBof && CurrentRecordID.PageNo == failedAt.PageNo &&
                        CurrentRecordID.PageItemNo == failedAt.PageItemNo)
                        break;
                    if (answer == CursorRecordError)
                        throw unreadable(11168);
                    if (answer == CursorRecordOK)
                        copyCurrent();
                }
            } catch (...) {
                // The same failure reached from the other side is the damage
                // already logged: the pass ends there.
                const std::string backwardFailure = ExceptionMessage(std::current_exception());
                if (backwardFailure != forwardFailure)
                    log += "Error during table repairing. Cannot get records from last, table: " + TableName +
                           "\r\n" + backwardFailure + "\r\n";
            }
        }
        commitBatch();
    } catch (...) {
        if (inBatch)
            rollBackBatch();
        finish();
        throw;
    }
    finish();
}

}  // namespace ruv
