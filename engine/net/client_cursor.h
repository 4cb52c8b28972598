// TRUVClientCursor: a cursor on a table of a database on a server. Each
// operation travels as a command of the client session to a cursor that
// lives on the server (ServerCursorID); the record buffers, keys, record IDs
// and BOF/EOF flags go with the commands, so the state here mirrors the
// server's. BLOB values are fetched whole into temporary streams when
// opened, and the modified ones go back with the next post.
//
// A failed exchange never passes for a result: every request raises the
// error that lost it (a delete keeps it on the cursor as result code -3 and
// its text), except Close, which ends quietly once the link is gone so that
// a dataset can close.
#pragma once

#include "engine/core/cursor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

class TRUVClientSession;
class TRUVLocalBLOBStream;

// Cursor request codes.
enum : uint8_t {
    rqCreateTable = 16,
    rqDeleteTable = 17,
    rqEmptyTable = 18,
    rqRenameTable = 19,
    rqRenameField = 20,
    rqOpenCursor = 21,
    rqCloseCursor = 22,
    rqInitRecord = 23,
    rqAddIndex = 24,
    rqDeleteIndex = 25,
    rqDeleteAllIndexes = 26,
    rqGetRecordCount = 27,
    rqGetRecord = 28,
    rqSetRecNo = 29,
    rqGetRecNo = 30,
    rqBeginEdit = 31,
    rqCancelRecord = 32,
    rqPostRecord = 33,
    rqDeleteRecord = 34,
    rqSetFilter = 35,
    rqClearFilter = 36,
    rqLocate = 37,
    rqSeekKey = 38,
    rqClearKeyRange = 39,
    rqSetKeyRange = 40,
    rqOpenBlob = 41,
    rqRecordExists = 43,
};

class TRUVClientCursor : public TRUVCursor {
public:
    TRUVClientCursor() = default;
    // Closes (quietly).
    ~TRUVClientCursor() override;

    int32_t ServerCursorID = -1;
    std::vector<TRUVLocalBLOBStream*> PendingBlobs;

    // --- table operations ---
    void CreateTable(TRUVFieldDefs& fieldDefs, TRUVIndexDefs& indexDefs, TRUVConstraintDefs& constraintDefs) override;
    void DeleteTable(bool keepForeignKeys) override;
    void EmptyTable() override;
    void RenameTable(const std::string& newName) override;
    void RenameField(const std::string& oldName, const std::string& newName) override;
    bool RepairTable(std::string& log, TRUVBaseSession* destination) override;
    void AddForeignKey(TRUVConstraintDefForeignKey& foreignKey) override;
    void DropConstraint(const std::string& name, bool keepCounterpart, bool force) override;
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                      uint8_t compressionMode) override;
    std::string GetTableSQL(uint32_t options, TRUVStream* stream) override;
    void InitFieldDefs() override;
    void Open(TRUVFieldDefs* fieldDefs, TRUVIndexDefs* indexDefs, TRUVConstraintDefs* constraintDefs) override;
    void Close() override;
    void InitRecord(uint8_t* buffer, bool fillDefaults) override;
    void AddIndex(TRUVIndexDef& indexDef) override;
    void DeleteIndex(const std::string& name) override;
    void DeleteAllIndexes() override;
    bool FindIndexOfFields(const std::vector<std::string>& fieldNames, const std::vector<std::string>& directions,
                           const std::vector<std::string>& cases, std::string& indexName) override;
    void UnsupportedOperation(int32_t first, int32_t second) override;

    // --- records ---
    bool RecordExists() override;
    int64_t GetRecordCount() override;
    // Applies OnFilterRecord to each record the server sends, asking again
    // in the same direction for a refused one (the next for the current).
    uint8_t GetRecord(uint8_t mode) override;
    void SetRecNo(int64_t recNo) override;
    // -1 at BOF or EOF, without traffic.
    int64_t GetRecNo() override;
    void BeginInsert() override {}
    void BeginEdit() override;
    void CancelRecord(bool isInsert) override;
    void PostRecord(bool insert) override;
    void DeleteRecord() override;
    void DeleteAllRecords() override;
    void UpdateAllRecords(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                          bool cascade) override;
    void InvalidateRecordSet() override {}
    void UnsupportedOperation2(int32_t first, int32_t second) override;
    void SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& newNames) override;
    void SetFilter(const std::string& filterText, bool caseInsensitive, bool noPartialCompare) override;
    void ClearFilter() override;
    bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                uint32_t options) override;
    bool SeekKey(uint8_t conditionType) override;
    void ClearCursorKeyRange() override;
    void SetCursorKeyRange(uint8_t* startKey, uint8_t* endKey, int32_t startFieldCount, int32_t endFieldCount,
                           bool startExclusive, bool endExclusive) override;
    void SetExpressionFilter(TRUVExpression* expression) override;
    TRUVStream* OpenBlob(bool newRecord, int32_t fieldNo, uint8_t mode) override;
    void CloseBlob(int32_t fieldNo) override;
    void FreeBlobs(bool writeModesOnly) override;
    int64_t GetLastAutoincValue(int32_t fieldNo) override;
    void SetLastAutoincValue(int32_t fieldNo, int64_t value) override;
    void BeginBatchUpdate() override;
    void EndBatchUpdate() override;
    bool LockTableShared(int32_t errorCode) override;
    bool UnlockTableShared(int32_t errorCode) override;
    bool LockTableIRW(int32_t errorCode) override;
    bool UnlockTableIRW(int32_t errorCode) override;
    bool LockTableRW(int32_t errorCode) override;
    bool UnlockTableRW(int32_t errorCode) override;
    bool TryLockTableShared() override;
    bool TryUnlockTableShared() override;
    bool TryLockTableIRW() override;
    bool TryUnlockTableIRW() override;
    bool TryLockTableRW() override;
    bool TryUnlockTableRW() override;

    // The open reply: the server cursor id, the four definition lists, the
    // byte (and int32) after them. Definitions that claim more entries than
    // their bytes hold, or a record layout beyond the engine's limit, are
    // refused.
    void ReadOpenReply();
    // A live query result's table field numbers, one int32 per visible
    // field, the rest of the reply. A count other than the visible fields'
    // or a number outside the table fields refuses the reply (11186) before
    // any number is used.
    void ReadFieldNumbers();
    // Record and key buffers travel whole (RecordBufferSize bytes).
    void WriteRecordBuffer(const uint8_t* buffer, int32_t errorCode);
    void ReadRecordBuffer(uint8_t* buffer, int32_t errorCode);
    // A key buffer (KeyBufferSize bytes) in the record buffer's size.
    void WriteKeyBuffer(const uint8_t* buffer, int32_t errorCode);

    // The link is gone: Close sends nothing.
    bool NotConnected = false;

private:
    TRUVClientSession& Client() const;
    // Header and the server cursor id.
    void BeginCursorRequest(uint8_t code, int32_t idError);
    // The structure requests: the header and the table name; then the
    // exchange with the request's own errors and the reply's check.
    void BeginTableRequest(uint8_t code, int32_t lengthError, int32_t bytesError);
    void FinishTableRequest(int32_t sendError, int32_t receiveError);
    // Send and receive; raises the error that made either fail.
    void Exchange();
    // The same with the structural operations' own errors.
    void Exchange(int32_t sendError, int32_t receiveError);
    void EmptyReply();
    void WriteRecordID(const TRUVRecordID& id, int32_t errorCode);
    TRUVRecordID ReadRecordID(int32_t errorCode);
    void WriteBool(bool value, int32_t errorCode);
    bool ReadBool(int32_t errorCode);
    TRUVRecordID BufferRecordID() const;
    uint8_t AskRecord(uint8_t mode);
    void SendPendingBlobs();
    void FreePending();
};

}  // namespace ruv
