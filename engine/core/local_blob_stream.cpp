// A BLOB value of a cursor's record as a stream; see local_blob_stream.h.
#include "engine/core/local_blob_stream.h"

#include "engine/storage/compressed_blob_stream.h"
#include "base/errors/errors.h"

namespace ruv {

TRUVLocalBLOBStream::TRUVLocalBLOBStream(std::unique_ptr<TRUVStream> wrapped, int32_t fieldNo, uint8_t mode,
                                         TRUVCursor* cursor)
    : Mode(mode), FieldNo(fieldNo), Cursor(cursor), ownedWrapped_(std::move(wrapped))
{
    wrapped_ = ownedWrapped_.get();
    compressed_ = dynamic_cast<TRUVCompressedBLOBStream*>(wrapped_);
}

TRUVLocalBLOBStream::TRUVLocalBLOBStream(int32_t fieldNo, uint8_t mode, TRUVCursor* cursor)
    : Mode(mode), FieldNo(fieldNo), Cursor(cursor)
{
}

TRUVLocalBLOBStream::~TRUVLocalBLOBStream()
{
    // A compressed stream given from outside does not own the temporary
    // stream holding its stored bytes; this stream does, and frees it first.
    // Streams kept inside go by themselves, the compressed one first.
    if (!PlainStream && ownedWrapped_ && compressed_ != nullptr)
        delete &compressed_->BaseStream();
    ownedWrapped_.reset();
    keptCompressed_.reset();
}

TRUVMemoryStream& TRUVLocalBLOBStream::MemoryBase(void* buffer, int32_t size)
{
    return memoryBase_.emplace(buffer, size);
}

TRUVTemporaryStream& TRUVLocalBLOBStream::TemporaryBase()
{
    return temporaryBase_.emplace();
}

void TRUVLocalBLOBStream::WrapCompressed(const TRUVBLOBDescriptor& descriptor, bool isNew, bool repairMode)
{
    TRUVStream& base = memoryBase_ ? static_cast<TRUVStream&>(*memoryBase_) : *temporaryBase_;
    compressed_ = &keptCompressed_.emplace(base, descriptor, isNew, repairMode);
    wrapped_ = compressed_;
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
