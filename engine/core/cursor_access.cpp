// What the table, index and transaction code read from a cursor; see
// cursor_access.h.
#include "engine/core/cursor_access.h"

#include "engine/core/cursor.h"
#include "engine/core/session_base.h"

#include <utility>

namespace ruv {

// Free functions that test the cursor for null before touching it: readers then answer with a
// fallback such as null, -2 or an empty name, and setters do nothing. The session questions go
// through CursorSession, so a cursor without a session answers like no cursor at all. Two scope
// classes change or save cursor state in their constructor and undo it in their destructor.
TRUVBaseSession* CursorSession(const TRUVCursor* cursor) { return cursor == nullptr ? nullptr : cursor->Session; }

int32_t CursorSessionID(const TRUVCursor* cursor)
{
    const TRUVBaseSession* session = CursorSession(cursor);
    return session == nullptr ? -2 : session->SessionID;
}

bool CursorInTransaction(const TRUVCursor* cursor)
{
    TRUVBaseSession* session = CursorSession(cursor);
    return session != nullptr && session->InTransaction();
}

const std::string& CursorTableName(const TRUVCursor* cursor)
{
    // A static, because the function returns a reference that must stay valid after the call.
    static const std::string none;
    return cursor == nullptr ? none : cursor->TableName;
}

uint8_t* CursorRecordBuffer(const TRUVCursor* cursor) { return cursor == nullptr ? nullptr : cursor->RecordBuffer; }

uint8_t* CursorOldRecordBuffer(const TRUVCursor* cursor)
{
    return cursor == nullptr ? nullptr : cursor->OldRecordBuffer;
}

TRUVRecordID CursorRecordID(const TRUVCursor* cursor)
{
    return cursor == nullptr ? TRUVRecordID{} : cursor->CurrentRecordID;
}

void SetCursorRecordID(TRUVCursor* cursor, const TRUVRecordID& recordID)
{
    if (cursor != nullptr)
        cursor->CurrentRecordID = recordID;
}

void SwapCursorRecordBuffers(TRUVCursor* cursor)
{
    if (cursor != nullptr)
        std::swap(cursor->RecordBuffer, cursor->OldRecordBuffer);
}

void SetCursorRecordLayout(TRUVCursor* cursor, int32_t firstFieldOffset, int32_t recordDataSize)
{
    if (cursor == nullptr)
        return;
    cursor->FirstFieldOffset = firstFieldOffset;
    cursor->RecordDataSize = recordDataSize;
    // Both buffer sizes derive from the data size, so they change together with it; a buffer
    // allocated earlier keeps its old length.
    cursor->RecordBufferSize = recordDataSize + RecordBufferTailSize;
    cursor->KeyBufferSize = recordDataSize + KeyBufferTailSize;
}

TRUVCursorPositionGuard::TRUVCursorPositionGuard(TRUVCursor* cursor) : cursor_(cursor)
{
    if (cursor_ != nullptr)
        saved_ = cursor_->SavePosition();
}

TRUVCursorPositionGuard::~TRUVCursorPositionGuard()
{
    if (cursor_ == nullptr)
        return;
    // Restore before free: the restore still reads the saved place.
    cursor_->RestorePosition(saved_);
    try {
        cursor_->FreePosition(saved_);
    } catch (...) {
        // Only a memory guard failure can land here; a destructor cannot
        // report it, and the position is already back in place.
    }
}

// The cursor must not be null and must outlive this object. own_ is taken in the initialiser list,
// before the body overwrites the pointer.
TRUVBorrowedRecordBuffer::TRUVBorrowedRecordBuffer(TRUVCursor* cursor, uint8_t* other)
    : cursor_(cursor), own_(cursor->RecordBuffer)
{
    cursor_->RecordBuffer = other;
}

TRUVBorrowedRecordBuffer::~TRUVBorrowedRecordBuffer() { cursor_->RecordBuffer = own_; }

}  // namespace ruv
