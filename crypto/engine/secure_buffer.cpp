// Self-wiping buffers for key material (see secure_buffer.h).
#include "crypto/engine/secure_buffer.h"

#include <cstring>
#include <new>
#include <utility>

namespace ruv {

TSecureBuffer::TSecureBuffer(size_t size)
{
    Reset(size);
}

TSecureBuffer::TSecureBuffer(const void* data, size_t size)
{
    Reset(size);
    // With size 0 the block stays null and the copy is skipped, so cloning an empty buffer works.
    if (size != 0)
        std::memcpy(data_, data, size);
}

TSecureBuffer::~TSecureBuffer()
{
    Clear();
}

TSecureBuffer::TSecureBuffer(TSecureBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

TSecureBuffer& TSecureBuffer::operator=(TSecureBuffer&& other) noexcept
{
    // Without this check a self-move would wipe the very bytes it is meant to keep.
    if (this != &other) {
        Clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

TSecureBuffer TSecureBuffer::Clone() const
{
    return TSecureBuffer(data_, size_);
}

void TSecureBuffer::Reset(size_t size)
{
    Clear();
    if (size != 0) {
        // The size is set after the allocation, so if new throws, the buffer is left empty and
        // consistent.
        data_ = new uint8_t[size]();
        size_ = size;
    }
}

void TSecureBuffer::Clear() noexcept
{
    if (data_ != nullptr) {
        // The wipe needs the old size and must come before the delete.
        SecureZero(data_, size_);
        delete[] data_;
    }
    data_ = nullptr;
    size_ = 0;
}

TSecretText::TSecretText(std::string_view text) : bytes_(text.data(), text.size()) {}

TSecretText TSecretText::Clone() const
{
    return TSecretText(view());
}

void TSecretText::Assign(std::string_view text)
{
    // The new buffer is built before the old one is wiped, so text may view this object's own
    // bytes.
    bytes_ = TSecureBuffer(text.data(), text.size());
}

}  // namespace ruv
