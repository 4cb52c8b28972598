// TRUVLocalBLOBStream: one BLOB value of a cursor's record buffer as a
// stream. The table object makes it (OpenBlobStream) over a compressed BLOB
// stream whose stored bytes sit in a temporary stream; the cursor keeps it
// in its list of open BLOBs until it closes the field, when a modified value
// goes back to the table object (CloseBlobStream). The client cursor wraps a
// plain temporary stream instead (PlainStream).
//
// Mode 1 is read-only: writes and size changes are refused. The stream never
// sets Modified itself; whoever changes the value does.
#pragma once

#include "engine/base/streams.h"
#include "engine/storage/compressed_blob_stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>

namespace ruv {

class TRUVCursor;

// What the component layer's BLOB stream, which wraps a local BLOB stream
// for the dataset, lets the cursor do with it. Its destructor detaches it
// from its local stream (Owner := nullptr) and closes the field through the
// dataset; ReleaseStream tells it that its local stream was closed and freed
// under it.
class TRUVBlobStreamOwner {
public:
    virtual ~TRUVBlobStreamOwner() = default;
    virtual void ReleaseStream() = 0;
};

class TRUVLocalBLOBStream final : public TRUVStream {
public:
    // Takes ownership of wrapped; when it is a compressed BLOB stream (and
    // PlainStream stays clear) also of the base stream it reads.
    TRUVLocalBLOBStream(std::unique_ptr<TRUVStream> wrapped, int32_t fieldNo, uint8_t mode, TRUVCursor* cursor);
    // A stream that keeps its compressed stream and the base stream of its
    // stored bytes inside itself, as the table objects make it: one object
    // to allocate and free per opened value. A base is chosen (MemoryBase or
    // TemporaryBase), filled, then WrapCompressed makes the stream readable.
    TRUVLocalBLOBStream(int32_t fieldNo, uint8_t mode, TRUVCursor* cursor);
    // Frees the compressed stream's base stream, then the wrapped stream.
    ~TRUVLocalBLOBStream() override;

    // 10116 in mode 1.
    void SetSize(int64_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    // 10115 in mode 1.
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    // The wrapped stream's size: the general one seeks this stream to the
    // end and back, three calls through both streams.
    int64_t GetSize() override;

    TRUVStream& Wrapped() const { return *wrapped_; }
    // The wrapped stream when it is a compressed BLOB stream, else null.
    TRUVCompressedBLOBStream* Compressed() const { return compressed_; }

    // The base kept inside: a memory stream taking over buffer (see
    // TRUVMemoryStream), or an empty temporary stream.
    TRUVMemoryStream& MemoryBase(void* buffer, int32_t size);
    TRUVTemporaryStream& TemporaryBase();
    // Opens the compressed stream kept inside over the base chosen; its
    // errors are those of the compressed stream's constructor.
    void WrapCompressed(const TRUVBLOBDescriptor& descriptor, bool isNew, bool repairMode);
    // Whether the mode writes (0 or 2).
    bool IsWriting() const { return Mode != 1; }

    uint8_t Mode;
    TRUVBlobStreamOwner* Owner = nullptr;  // the component stream wrapping this one, set by it
    int32_t FieldNo;                  // table field number
    TRUVCursor* Cursor;               // not owned
    bool PlainStream = false;

private:
    std::unique_ptr<TRUVStream> ownedWrapped_;  // a wrapped stream given to the first constructor
    TRUVStream* wrapped_ = nullptr;
    TRUVCompressedBLOBStream* compressed_ = nullptr;  // wrapped_ seen as compressed
    std::optional<TRUVMemoryStream> memoryBase_;
    std::optional<TRUVTemporaryStream> temporaryBase_;
    std::optional<TRUVCompressedBLOBStream> keptCompressed_;
};

// stream as a local BLOB stream, or null when it is none (or null). The
// class is final, so comparing the exact type answers what a dynamic_cast
// would, without its search of the class tree; a cursor asks it of each of
// its open BLOBs several times a record.
inline TRUVLocalBLOBStream* AsLocalBLOBStream(TRUVStream* stream)
{
    if (stream == nullptr || typeid(*stream) != typeid(TRUVLocalBLOBStream))
        return nullptr;
    return static_cast<TRUVLocalBLOBStream*>(stream);
}

// The compressed stream a table object's BLOB stream wraps; std::bad_cast
// when blobStream is no local BLOB stream or wraps another kind of stream.
TRUVCompressedBLOBStream& CompressedOfBlobStream(TRUVStream& blobStream);

}  // namespace ruv
