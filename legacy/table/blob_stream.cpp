// TvelmBlobStream over the dataset's cached stream of a BLOB field.
#include "legacy/table/blob_stream.h"

#include "legacy/storage/legacy_errors.h"

namespace ruv::legacy {

// The read-only check runs before the cached stream is fetched. When it throws, the destructor
// does not run, so the dataset gets no CloseBlob call for a refused stream.
TvelmBlobStream::TvelmBlobStream(TBlobStreamOwner& owner, TField* field, TBlobStreamMode mode)
    : owner_(owner), field_(field), mode_(mode)
{
    if (mode != TBlobStreamMode::bmRead && owner.BlobOwnerReadOnly())
        throw ELegacyError("Error in TvelmBlobStream.Create - Dataset is read only!");
    cached_ = owner.CachedBlobStream(field);
    if (cached_ != nullptr && mode == TBlobStreamMode::bmWrite) {
        cached_->Seek(0, ::TSeekOrigin::soBeginning);
        // Truncate also sets modified_, so a bmWrite stream that is closed without a single Write
        // still reports the field as changed.
        Truncate();
    }
}

TvelmBlobStream::~TvelmBlobStream()
{
    try {
        // The change is reported before the BLOB is closed, and only when something was written or
        // cut.
        if (cached_ != nullptr && modified_)
            owner_.BlobFieldChanged(field_);
        owner_.CloseBlob(field_);
    } catch (...) {
        // A destructor passes nothing on.
    }
}

int64_t TvelmBlobStream::Read(void* buffer, int64_t count)
{
    return cached_ != nullptr ? cached_->Read(buffer, count) : 0;
}

int64_t TvelmBlobStream::Write(const void* buffer, int64_t count)
{
    if (mode_ == TBlobStreamMode::bmRead)
        throw ELegacyError("Error in TvelmBlobStream.Write - blob stream is read only!");
    if (cached_ == nullptr)
        return 0;
    // Set ahead of the write, so a write that fails partway still counts as a change.
    modified_ = true;
    return cached_->Write(buffer, count);
}

int64_t TvelmBlobStream::Seek(int64_t offset, ::TSeekOrigin origin)
{
    return cached_ != nullptr ? cached_->Seek(offset, origin) : 0;
}

int64_t TvelmBlobStream::Size() { return cached_ != nullptr ? cached_->Size() : 0; }

void TvelmBlobStream::SetSize(int64_t size)
{
    // The null test comes first here: without an active record a bmRead stream ignores the call,
    // whereas Write raises.
    if (cached_ == nullptr)
        return;
    if (mode_ == TBlobStreamMode::bmRead)
        throw ELegacyError("Error in TvelmBlobStream.Write - blob stream is read only!");
    cached_->SetSize(size);
    modified_ = true;
}

void TvelmBlobStream::Truncate()
{
    if (cached_ == nullptr)
        return;
    cached_->SetSize(cached_->Position());
    modified_ = true;
}

}  // namespace ruv::legacy
