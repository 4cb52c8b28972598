// The few things the table, index and transaction code read from or write
// into a cursor, gathered in one place so that those classes depend on the
// cursor's shape only here. A null cursor stands for the engine's own work
// (the system session, -2).
#pragma once

#include "engine/storage/arrays.h"

#include <cstdint>
#include <string>

namespace ruv {

class TRUVBaseSession;
class TRUVCursor;
struct TRUVSavedPosition;

TRUVBaseSession* CursorSession(const TRUVCursor* cursor);
// -2 without cursor or session.
int32_t CursorSessionID(const TRUVCursor* cursor);
bool CursorInTransaction(const TRUVCursor* cursor);
const std::string& CursorTableName(const TRUVCursor* cursor);
uint8_t* CursorRecordBuffer(const TRUVCursor* cursor);
// The record as it was before the edit under way.
uint8_t* CursorOldRecordBuffer(const TRUVCursor* cursor);
TRUVRecordID CursorRecordID(const TRUVCursor* cursor);
void SetCursorRecordID(TRUVCursor* cursor, const TRUVRecordID& recordID);
// Exchanges the record buffer and the old-record buffer.
void SwapCursorRecordBuffers(TRUVCursor* cursor);
// Stores the table's layout in the cursor: the offset of the first field
// (the null bitmap's size) and the record data size.
void SetCursorRecordLayout(TRUVCursor* cursor, int32_t firstFieldOffset, int32_t recordDataSize);

// Keeps a cursor's position while a table operation runs and puts it back
// afterwards, also when the operation fails.
class TRUVCursorPositionGuard {
public:
    explicit TRUVCursorPositionGuard(TRUVCursor* cursor);
    ~TRUVCursorPositionGuard();
    TRUVCursorPositionGuard(const TRUVCursorPositionGuard&) = delete;
    TRUVCursorPositionGuard& operator=(const TRUVCursorPositionGuard&) = delete;

private:
    TRUVCursor* cursor_;
    TRUVSavedPosition* saved_ = nullptr;
};

// Points a cursor's record buffer at another buffer while in scope.
class TRUVBorrowedRecordBuffer {
public:
    TRUVBorrowedRecordBuffer(TRUVCursor* cursor, uint8_t* other);
    ~TRUVBorrowedRecordBuffer();
    TRUVBorrowedRecordBuffer(const TRUVBorrowedRecordBuffer&) = delete;
    TRUVBorrowedRecordBuffer& operator=(const TRUVBorrowedRecordBuffer&) = delete;

private:
    TRUVCursor* cursor_;
    uint8_t* own_;
};

}  // namespace ruv
