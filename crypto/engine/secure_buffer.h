// Buffers for secret bytes (keys, key schedules, passwords, digests of
// passwords). Their contents are overwritten before the memory is given back,
// and they cannot be copied by accident: a copy has to be asked for with
// Clone(). Everything in crypto/engine that holds key material keeps it here.
#pragma once

#include "crypto/cores/wipe.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruv {

// Overwrites size bytes at data with zeros in a way the compiler keeps. The
// engine's names for the one wipe routine of crypto/cores (wipe.h).
inline void SecureZero(void* data, size_t size) noexcept
{
    cores::wipeBytes(data, size, 0);
}

// Overwrites size bytes at data with value, kept like SecureZero.
inline void SecureFill(void* data, size_t size, uint8_t value) noexcept
{
    cores::wipeBytes(data, size, value);
}

// A fixed-size heap block of bytes, zero-filled at creation and wiped when it
// is resized, moved from or destroyed. Move-only.
class TSecureBuffer {
public:
    TSecureBuffer() = default;
    explicit TSecureBuffer(size_t size);
    TSecureBuffer(const void* data, size_t size);
    ~TSecureBuffer();

    TSecureBuffer(const TSecureBuffer&) = delete;
    TSecureBuffer& operator=(const TSecureBuffer&) = delete;
    TSecureBuffer(TSecureBuffer&& other) noexcept;
    TSecureBuffer& operator=(TSecureBuffer&& other) noexcept;

    // A separate copy of the bytes; the only way to duplicate a secret.
    TSecureBuffer Clone() const;

    // Wipes the old contents and makes a zero-filled block of size bytes.
    void Reset(size_t size);
    // Wipes and frees the block; size() becomes 0.
    void Clear() noexcept;

    uint8_t* data() noexcept { return data_; }
    const uint8_t* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    uint8_t& operator[](size_t i) noexcept { return data_[i]; }
    uint8_t operator[](size_t i) const noexcept { return data_[i]; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// A password or key text (8-bit engine text). Wiped with zero bytes when it is
// replaced or destroyed. Move-only; Clone() makes an explicit copy.
class TSecretText {
public:
    TSecretText() = default;
    explicit TSecretText(std::string_view text);
    TSecretText(const TSecretText&) = delete;
    TSecretText& operator=(const TSecretText&) = delete;
    TSecretText(TSecretText&&) noexcept = default;
    TSecretText& operator=(TSecretText&&) noexcept = default;

    TSecretText Clone() const;
    void Assign(std::string_view text);
    void Clear() noexcept { bytes_.Clear(); }

    std::string_view view() const noexcept
    {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }
    const uint8_t* data() const noexcept { return bytes_.data(); }
    size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }

private:
    TSecureBuffer bytes_;
};

}  // namespace ruv
