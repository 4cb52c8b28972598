// The stream a dataset of the older engine hands out for one BLOB field of
// its active record (TvelmBlobStream). It works on the dataset's cached
// stream of that field; the dataset is reached through a small interface
// that the older engine's dataset implements.
#pragma once

#include "base/dataset/streams.h"

#include <cstdint>

class TField;

namespace ruv::legacy {

// What TvelmBlobStream needs of its dataset.
class TBlobStreamOwner {
public:
    virtual ~TBlobStreamOwner() = default;
    virtual bool BlobOwnerReadOnly() const = 0;
    // The cached stream of the field in the active record; null when the
    // dataset has no active record.
    virtual TStream* CachedBlobStream(TField* field) = 0;
    // Marks the field modified and sends the field-change data event.
    virtual void BlobFieldChanged(TField* field) = 0;
    // Ends the access to the field's BLOB.
    virtual void CloseBlob(TField* field) = 0;
};

class TvelmBlobStream : public TStream {
public:
    // A mode other than bmRead on a read-only dataset raises ELegacyError
    // "Error in TvelmBlobStream.Create - Dataset is read only!". With an
    // active record the stream is opened on the cached stream; in bmWrite
    // that starts empty.
    TvelmBlobStream(TBlobStreamOwner& owner, TField* field, TBlobStreamMode mode);
    // When the stream was written: the field is marked modified (with its
    // data event); the dataset is always asked to close the BLOB.
    ~TvelmBlobStream() override;
    TvelmBlobStream(const TvelmBlobStream&) = delete;
    TvelmBlobStream& operator=(const TvelmBlobStream&) = delete;

    // 0 when not opened.
    int64_t Read(void* buffer, int64_t count) override;
    // Raises "Error in TvelmBlobStream.Write - blob stream is read only!" in
    // bmRead; 0 when not opened.
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, ::TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t size) override;
    // Cuts the cached stream at its position.
    void Truncate();

    bool Opened() const { return cached_ != nullptr; }
    bool Modified() const { return modified_; }

private:
    TBlobStreamOwner& owner_;
    TField* field_;
    TBlobStreamMode mode_;
    TStream* cached_ = nullptr;
    bool modified_ = false;
};

}  // namespace ruv::legacy
