// An in-memory stream over a self-wiping buffer, for running a protection's
// stream operation over secret bytes in place: reading and writing share the
// buffer's fixed size, and no copy of the bytes is left in a growing string
// buffer. Internal to crypto/engine.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <istream>
#include <streambuf>

namespace ruv {

class TSecureStreamBuffer : public std::streambuf {
public:
    explicit TSecureStreamBuffer(TSecureBuffer& bytes)
        : base_(reinterpret_cast<char*>(bytes.data())), size_(static_cast<off_type>(bytes.size()))
    {
        setg(base_, base_, base_ + size_);
        setp(base_, base_ + size_);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        off_type target = offset;
        if (dir == std::ios_base::cur)
            target += (which & std::ios_base::in) ? gptr() - eback() : pptr() - pbase();
        else if (dir == std::ios_base::end)
            target += size_;
        if (target < 0 || target > size_)
            return pos_type(off_type(-1));
        if (which & std::ios_base::in)
            setg(base_, base_ + target, base_ + size_);
        if (which & std::ios_base::out) {
            setp(base_, base_ + size_);
            pbump(static_cast<int>(target));
        }
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    char* base_;
    off_type size_;
};

// The stream over bytes; bytes must outlive it and keep its size.
class TSecureStream : public std::iostream {
public:
    explicit TSecureStream(TSecureBuffer& bytes) : std::iostream(nullptr), buffer_(bytes) { rdbuf(&buffer_); }

private:
    TSecureStreamBuffer buffer_;
};

}  // namespace ruv
