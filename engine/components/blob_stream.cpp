// TRUVBlobStream: a field's engine BLOB stream behind the dataset layer's
// stream interface.
#include "engine/components/blob_stream.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/components/dataset.h"
#include "engine/core/local_blob_stream.h"
#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace ruv {

// The back-reference the local engine stream holds. The cursor deletes it
// when it frees its open BLOBs (a post or cancel with the stream still
// open): the stream is then released as if it were destroyed. When the
// cursor closes the engine stream under it, it only lets go of it.
class TRUVBlobStream::Link : public TRUVBlobStreamOwner {
public:
    explicit Link(TRUVBlobStream* owner) : owner_(owner) {}
    ~Link() override
    {
        // The owner is null after Detach, so deleting the link from the stream's own destructor
        // ends here.
        if (owner_ == nullptr)
            return;
        TRUVBlobStream* owner = owner_;
        // Both pointers are cut before Release runs: Release then skips Detach on a link being
        // destroyed, and the stream's destructor finds link_ null and does not delete it again.
        owner_ = nullptr;
        owner->link_ = nullptr;
        owner->Release();
    }
    void ReleaseStream() override
    {
        if (owner_ == nullptr || owner_->engine_ == nullptr)
            return;
        // The mark is saved while the engine stream can still be read. The change notice waits for
        // the later Release, which finds engine_ null, skips CloseBlob and goes by modified_.
        owner_->modified_ = owner_->engine_->Modified != 0;
        owner_->engine_ = nullptr;
        owner_->localEngine_ = nullptr;
    }
    // The stream is going away on its own.
    void Detach() { owner_ = nullptr; }

private:
    TRUVBlobStream* owner_;
};

namespace {

TRUVDataSet* EngineDataSetOf(TField* field)
{
    // A null field and a field of another dataset class both end as a null pointer here, so one
    // check covers them.
    auto* dataSet = field != nullptr ? dynamic_cast<TRUVDataSet*>(field->DataSet()) : nullptr;
    if (dataSet == nullptr)
        throw ERUVException(10106, "Nil pointer occured");
    return dataSet;
}

}  // namespace

TRUVBlobStream::TRUVBlobStream(TField* field, TBlobStreamMode mode) : field_(field), dataSet_(EngineDataSetOf(field))
{
    if (mode != TBlobStreamMode::bmRead && dataSet_->ReadOnly())
        throw ERUVException(10106, "Dataset is in read only mode");
    engine_ = dataSet_->OpenBlobHandle(dataSet_->FieldByName(field->FieldName()), mode);
    if (engine_ == nullptr)
        throw ERUVException(10106, "Nil pointer occured");
    localEngine_ = dynamic_cast<TRUVLocalBLOBStream*>(engine_);
    if (localEngine_ != nullptr) {
        link_ = new Link(this);
        localEngine_->Owner = link_;
    }
    // Clearing the mark after opening makes it count changes made through this stream alone.
    engine_->Modified = 0;
    wideMemo_ = dataSet_->IsWideMemoField(field);
    if (mode == TBlobStreamMode::bmWrite) {
        // A constructor that throws gets no destructor call, so the handler closes the engine
        // stream and frees the link itself. Release comes first because it detaches the link,
        // which makes the delete a plain free.
        try {
            SetSize(Position());
        } catch (...) {
            Release();
            delete link_;
            throw;
        }
    }
}

TRUVBlobStream::~TRUVBlobStream()
{
    Release();
    delete link_;
}

bool TRUVBlobStream::Modified() const { return engine_ != nullptr ? engine_->Modified != 0 : modified_; }

TRUVStream& TRUVBlobStream::Engine() const
{
    if (engine_ == nullptr)
        throw ERUVException(10109, "Nil pointer occured");
    return *engine_;
}

// Can run more than once: engine_ and modified_ are reset as they are used, so a second call does
// nothing. Errors go to the application handler because destructors call this, and an exception
// leaving one would end the program.
void TRUVBlobStream::Release()
{
    if (link_ != nullptr)
        link_->Detach();
    if (engine_ != nullptr) {
        // The mark is read and the back-reference cut before CloseBlob, so closing cannot reach
        // this object through the link.
        modified_ = engine_->Modified != 0;
        if (localEngine_ != nullptr)
            localEngine_->Owner = nullptr;
        engine_ = nullptr;
        localEngine_ = nullptr;
        try {
            dataSet_->CloseBlob(field_);
        } catch (...) {
            HandleApplicationException(std::current_exception());
        }
    }
    if (!modified_)
        return;
    // Once only: a later release has nothing more to tell.
    modified_ = false;
    try {
        dataSet_->BlobFieldChanged(field_);
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

int64_t TRUVBlobStream::Read(void* buffer, int64_t count)
{
    TRUVStream& engine = Engine();
    auto* at = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // The engine counts in 32 bits, so larger requests go in steps: 3000000000 bytes become
        // 2147483647 and then 852516353. A short step ends the loop, and the bytes done so far are
        // returned.
        const auto step = static_cast<int32_t>(std::min<int64_t>(count - done, INT32_MAX));
        const int32_t read = engine.Read(at + done, step);
        if (read <= 0)
            break;
        done += read;
        if (read < step)
            break;
    }
    return done;
}

int64_t TRUVBlobStream::Write(const void* buffer, int64_t count)
{
    TRUVStream& engine = Engine();
    const auto* at = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto step = static_cast<int32_t>(std::min<int64_t>(count - done, INT32_MAX));
        const int32_t written = engine.Write(at + done, step);
        if (written <= 0)
            break;
        done += written;
        if (written < step)
            break;
    }
    if (done > 0)
        engine.Modified = 1;
    return done;
}

int64_t TRUVBlobStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int engineOrigin = origin == TSeekOrigin::soBeginning ? soFromBeginning
                             : origin == TSeekOrigin::soCurrent ? soFromCurrent
                                                                : soFromEnd;
    return Engine().Seek(offset, engineOrigin);
}

int64_t TRUVBlobStream::Size() { return Engine().GetSize(); }

void TRUVBlobStream::SetSize(int64_t size)
{
    TRUVStream& engine = Engine();
    engine.SetSize(size);
    // Setting the size it already has counts as a change too, so write mode marks even an empty
    // value.
    if (engine.GetSize() == size)
        engine.Modified = 1;
}

}  // namespace ruv
