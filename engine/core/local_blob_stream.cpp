// A BLOB value of a cursor's record as a stream; see local_blob_stream.h.
#include "engine/core/local_blob_stream.h"

#include "engine/storage/compressed_blob_stream.h"
#include "engine/base/errors.h"

namespace ruv {

TRUVLocalBLOBStream::TRUVLocalBLOBStream(std::unique_ptr<TRUVStream> wrapped, int32_t fieldNo, uint8_t mode,
                                         TRUVCursor* cursor)
    : Mode(mode), FieldNo(fieldNo), Cursor(cursor), wrapped_(std::move(wrapped))
{
    compressed_ = dynamic_cast<TRUVCompressedBLOBStream*>(wrapped_.get());
}

TRUVLocalBLOBStream::TRUVLocalBLOBStream(std::unique_ptr<TRUVCompressedBLOBStream> wrapped, int32_t fieldNo,
                                         uint8_t mode, TRUVCursor* cursor)
    : Mode(mode), FieldNo(fieldNo), Cursor(cursor), compressed_(wrapped.get())
{
    wrapped_ = std::move(wrapped);
}

TRUVLocalBLOBStream::~TRUVLocalBLOBStream()
{
    // The compressed stream does not own the temporary stream holding its
    // stored bytes; this stream does, and frees it first.
    if (!PlainStream && compressed_ != nullptr)
        delete &compressed_->BaseStream();
    wrapped_.reset();
}

void TRUVLocalBLOBStream::SetSize(int64_t newSize)
{
    if (Mode == 1)
        throw ERUVException(10116, "Cannot write to read only stream");
    wrapped_->SetSize(newSize);
}

int32_t TRUVLocalBLOBStream::Read(void* buffer, int32_t count) { return wrapped_->Read(buffer, count); }

int32_t TRUVLocalBLOBStream::Write(const void* buffer, int32_t count)
{
    if (Mode == 1)
        throw ERUVException(10115, "Cannot write to read only stream");
    return wrapped_->Write(buffer, count);
}

int64_t TRUVLocalBLOBStream::Seek(int64_t offset, int origin) { return wrapped_->Seek(offset, origin); }

int64_t TRUVLocalBLOBStream::GetSize() { return wrapped_->GetSize(); }

TRUVCompressedBLOBStream& CompressedOfBlobStream(TRUVStream& blobStream)
{
    TRUVLocalBLOBStream* local = AsLocalBLOBStream(&blobStream);
    if (local == nullptr || local->Compressed() == nullptr)
        throw std::bad_cast();
    return *local->Compressed();
}

}  // namespace ruv
