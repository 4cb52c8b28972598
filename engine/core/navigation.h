// The request with which the table object, the index manager and a cursor's
// record set ask for one record: where the reader stands (a record ID, or
// before the first / after the last record), which way to move, and where to
// copy the record. Every record store and every index answers it the same way.
#pragma once

#include "engine/storage/arrays.h"

#include <cstdint>
#include <vector>

namespace ruv {

// Which record a navigation request asks for.
enum TGetRecordMode : uint8_t {
    grmCurrent = 0,  // the record of the given ID itself
    grmNext = 1,
    grmPrior = 2,
};

// What a navigation request found.
enum TRUVNavigationResult : uint8_t {
    nrRecordRead = 0,
    nrBOF = 1,       // moved before the first record
    nrEOF = 2,       // moved past the last record (also: nothing to read)
    nrNotFound = 3,  // the record does not exist, or the set is not built
};

struct TRUVNavigationRequest {
    int32_t SessionID = -2;
    uint8_t Mode = grmCurrent;
    int32_t IndexID = -1;           // -1: natural order
    TRUVRecordID RecordID;          // in: the current record; out: the record found
    uint8_t* RecordBuffer = nullptr;  // at least the table's record-buffer size
    // In: the position is before the first / after the last record.
    // Out: as the read left them (a record read clears them).
    bool Bof = false;
    bool Eof = false;
    uint8_t Result = nrRecordRead;
    // The table fields the reader will look at (by table field number);
    // nullptr: every field. A store may load more; a text field it leaves
    // out is marked NULL in the buffer.
    const std::vector<bool>* LoadFields = nullptr;
};

}  // namespace ruv
