// TRUVTopRows: the rows of a TOP window of a result, picked as the rows
// come, so that a SELECT with TOP and ORDER BY need not store and index
// every row it reads. Rows are whole record buffers of the result table
// (their bytes are the row, so no BLOB field), ordered by the result
// index's own key comparison (TRUVBTreeKeyRef: collation, case, NULL
// first, direction).
// The index places rows of equal keys by the shape of its tree, which a
// part of the rows cannot foretell; so the pick holds only when the
// window's keys are all different and differ from every row outside it.
// Every row is kept until the end to be sure: when two keys of the window,
// or the window's last key and a row outside it, turn out equal, all rows
// are stored as before (AllRows), else only the window's (WindowRows).
// select_result.cpp stores them in the order they came and reads them
// through the index.
#pragma once

#include "engine/storage/index_keys.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruv {

class TRUVTopRows {
public:
    // Picks the first `window` rows of rowSize bytes each by keys, keeping
    // up to byteLimit bytes of rows.
    // REQUIRES: window >= 1, rowSize >= 1, keys built for the rows' layout.
    TRUVTopRows(const TRUVBTreeKeyRef& keys, int32_t rowSize, int64_t window, int64_t byteLimit);
    TRUVTopRows(const TRUVTopRows&) = delete;
    TRUVTopRows& operator=(const TRUVTopRows&) = delete;

    // Takes a copy of the row; false (nothing taken) once the rows would
    // pass the byte limit: the caller then stores AllRows and every row
    // after them itself.
    bool Offer(const uint8_t* row);
    // False once equal keys at the window's end were met: the pick cannot
    // hold, and the caller may store AllRows and the rest at once.
    bool Picking() const { return !equalKeys_; }
    // Whether the window's rows alone give the result's window (checked
    // once the rows have ended).
    bool WindowHolds();
    // The window's rows, in the order they came.
    std::vector<const uint8_t*> WindowRows() const;
    // Every row taken, in the order they came.
    std::vector<const uint8_t*> AllRows() const;

private:
    struct Kept {
        uint64_t Arrival = 0;
        std::unique_ptr<uint8_t[]> Key;
    };
    // Orders by key, then by arrival: the heap's front is the last row.
    bool Before(const Kept& a, const Kept& b) const;
    const uint8_t* RowAt(uint64_t arrival) const;

    TRUVBTreeKeyRef keys_;
    size_t rowSize_;
    size_t keySize_;
    size_t window_;
    size_t rowsPerBlock_;
    size_t rowLimit_;
    uint64_t arrivals_ = 0;
    bool equalKeys_ = false;
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<Kept> heap_;
    std::unique_ptr<uint8_t[]> scratch_;
};

}  // namespace ruv
