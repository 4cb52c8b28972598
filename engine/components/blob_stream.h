// TRUVBlobStream: the stream a dataset of the engine hands out for one BLOB,
// memo or wide-memo field of its current record (TRUVDataSet::
// CreateBlobStream). It is the dataset layer's TStream, so field objects
// read and write BLOBs through it, and it wraps the engine BLOB stream that
// the dataset's cursor opens for the field: reads, writes, seeks and size
// changes go to that stream. Releasing it closes the engine stream through
// the dataset (which writes a changed value back into the record) and, when
// the value changed, tells the dataset so.
#pragma once

#include "base/dataset/streams.h"

#include <cstdint>

class TField;

namespace ruv {

class TRUVDataSet;
class TRUVLocalBLOBStream;
class TRUVStream;

class TRUVBlobStream : public TStream {
public:
    // Opens the engine stream of field (a field of a TRUVDataSet) in mode.
    // A writing mode on a read-only dataset raises 10106 "Dataset is in read
    // only mode"; outside the edit and insert states the dataset refuses
    // writing modes (10111). Write mode empties the value, which counts as a
    // change.
    TRUVBlobStream(TField* field, TBlobStreamMode mode);
    // Closes the engine stream; a changed value marks the record modified
    // and sends the field-change event. Failures of either go to the
    // application's exception handler.
    ~TRUVBlobStream() override;
    TRUVBlobStream(const TRUVBlobStream&) = delete;
    TRUVBlobStream& operator=(const TRUVBlobStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    // A write of at least one byte marks the value changed.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // Marks the value changed when the size took.
    void SetSize(int64_t size) override;

    TField* Field() const { return field_; }
    // Whether the field's engine type is WideMemo.
    bool WideMemo() const { return wideMemo_; }
    // Whether the value changed so far (the engine stream's mark while open,
    // the mark taken at the release afterwards).
    bool Modified() const;

private:
    class Link;
    friend class Link;

    // The engine stream; 10109 "Nil pointer occured" once it was closed
    // under this stream (the record was posted or cancelled).
    TRUVStream& Engine() const;
    // Takes the modified mark, detaches from the engine stream and closes it
    // through the dataset; sends the change notice when it changed.
    void Release();

    TField* field_;
    TRUVDataSet* dataSet_;
    TRUVStream* engine_ = nullptr;             // owned by the cursor
    TRUVLocalBLOBStream* localEngine_ = nullptr;  // the same when it is a local stream
    Link* link_ = nullptr;                     // the back-reference the engine stream holds
    bool modified_ = false;
    bool wideMemo_ = false;
};

}  // namespace ruv
