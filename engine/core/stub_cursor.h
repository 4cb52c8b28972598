// A cursor for tests whose every operation of the concrete cursors does
// nothing: reads find no record, locks are granted, nothing is stored. Tests
// derive from it and override only the operations they exercise, and use
// the base's fields, buffers and field access as they are. Test code only.
#pragma once

#include "engine/core/cursor.h"

#include <string>
#include <vector>

namespace ruv::fakes {

// Implements the cursor operations as empty bodies or fixed answers, so that a test can make a
// cursor without a storage engine behind it. No method here keeps state: what a setter or a Begin
// call is given is dropped, and the matching getter still returns its constant. A derived cursor
// overrides what its test observes and inherits the rest.
class StubCursor : public TRUVCursor {
public:
    // The definitions are neither stored nor changed, so a record layout has to come from
    // elsewhere, as when SuiteCursor takes it from a table object.
    void CreateTable(TRUVFieldDefs&, TRUVIndexDefs&, TRUVConstraintDefs&) override {}
    void DeleteTable(bool) override {}
    void EmptyTable() override {}
    void RenameTable(const std::string&) override {}
    // The string argument is left untouched.
    bool RepairTable(std::string&, TRUVBaseSession*) override { return false; }
    void AddForeignKey(TRUVConstraintDefForeignKey&) override {}
    void DropConstraint(const std::string&, bool, bool) override {}
    void LoadFromStream(TRUVStream&) override {}
    void SaveToStream(TRUVStream&, uint8_t, int32_t, uint8_t) override {}
    std::string GetTableSQL(uint32_t, TRUVStream*) override { return {}; }
    void InitFieldDefs() override {}
    void Open(TRUVFieldDefs*, TRUVIndexDefs*, TRUVConstraintDefs*) override {}
    void Close() override {}
    // Leaves the buffer's bytes as the test set them; nothing is zeroed or defaulted.
    void InitRecord(uint8_t*, bool) override {}
    void AddIndex(TRUVIndexDef&) override {}
    void DeleteIndex(const std::string&) override {}
    void DeleteAllIndexes() override {}
    bool FindIndexOfFields(const std::vector<std::string>&, const std::vector<std::string>&,
                           const std::vector<std::string>&, std::string&) override
    {
        // The output name is not written, so the result is the one thing a caller can go by.
        return false;
    }
    void UnsupportedOperation(int32_t, int32_t) override {}
    bool RecordExists() override { return false; }
    int64_t GetRecordCount() override { return 0; }
    // Ignores its argument, so a loop that reads until CursorRecordEOF ends on its first call.
    uint8_t GetRecord(uint8_t) override { return CursorRecordEOF; }
    void SetRecNo(int64_t) override {}
    // Stays -1 even after SetRecNo, which drops its argument.
    int64_t GetRecNo() override { return -1; }
    void BeginInsert() override {}
    void BeginEdit() override {}
    void CancelRecord(bool) override {}
    void PostRecord(bool) override {}
    void DeleteRecord() override {}
    void DeleteAllRecords() override {}
    void UpdateAllRecords(const std::vector<std::string>&, const std::vector<TRUVVariant*>&, bool) override {}
    void InvalidateRecordSet() override {}
    void UnsupportedOperation2(int32_t, int32_t) override {}
    void SetProjection(const std::vector<std::string>&, const std::vector<std::string>&) override {}
    void SetFilter(const std::string&, bool, bool) override {}
    void ClearFilter() override {}
    bool Locate(const std::vector<std::string>&, const std::vector<TRUVVariant*>&, uint32_t) override { return false; }
    bool SeekKey(uint8_t) override { return false; }
    void ClearCursorKeyRange() override {}
    void SetCursorKeyRange(uint8_t*, uint8_t*, int32_t, int32_t, bool, bool) override {}
    void SetExpressionFilter(TRUVExpression*) override {}
    // No stream is made, so a test that reads or writes BLOB data must override this.
    TRUVStream* OpenBlob(bool, int32_t, uint8_t) override { return nullptr; }
    void CloseBlob(int32_t) override {}
    void FreeBlobs(bool) override {}
    // Stays 0 whatever SetLastAutoincValue was given.
    int64_t GetLastAutoincValue(int32_t) override { return 0; }
    void SetLastAutoincValue(int32_t, int64_t) override {}
    void BeginBatchUpdate() override {}
    void EndBatchUpdate() override {}
    // The lock calls keep no count: an unlock succeeds without a lock before it, so a test of
    // balanced locking has to count in its own overrides.
    bool LockTableShared(int32_t) override { return true; }
    bool UnlockTableShared(int32_t) override { return true; }
    bool LockTableIRW(int32_t) override { return true; }
    bool UnlockTableIRW(int32_t) override { return true; }
    bool LockTableRW(int32_t) override { return true; }
    bool UnlockTableRW(int32_t) override { return true; }
    // The Try forms do not fail either; a test of a refused lock must override them.
    bool TryLockTableShared() override { return true; }
    bool TryUnlockTableShared() override { return true; }
    bool TryLockTableIRW() override { return true; }
    bool TryUnlockTableIRW() override { return true; }
    bool TryLockTableRW() override { return true; }
    bool TryUnlockTableRW() override { return true; }
};

}  // namespace ruv::fakes
