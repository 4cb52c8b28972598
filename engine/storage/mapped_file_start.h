// A read-only shared mapping of the first bytes of an open database file.
// The header of a shared database is read at every table lock (to see
// whether another process committed); through the mapping that read is a
// copy from memory instead of a system call. The mapping shares the
// system's cache of the file, so it shows every write of this and every
// other process at once, as a read of the file does.
//
// It is made only for a file on a local file system (a network file system
// may keep a mapped page apart from what a locked read would fetch) and
// only when the file is long enough already. The engine never makes an
// open database file shorter than its header; a file cut short by another
// program under the mapping would end the process (SIGBUS), as it ends any
// program that maps files.
#pragma once

#include <cstdint>

namespace ruv {

class TRUVMappedFileStart {
public:
    TRUVMappedFileStart() = default;
    ~TRUVMappedFileStart() { Unmap(); }
    TRUVMappedFileStart(const TRUVMappedFileStart&) = delete;
    TRUVMappedFileStart& operator=(const TRUVMappedFileStart&) = delete;

    // Maps the bytes [0, end) of the open file descriptor; false (and
    // nothing mapped) when the file is on a file system not known to be
    // local, shorter than end, or the system refuses.
    bool Map(int descriptor, int64_t end);
    void Unmap() noexcept;
    // The descriptor mapped, or -1.
    int Descriptor() const { return descriptor_; }
    // The mapped bytes at offset, or nullptr when they are not all mapped.
    const uint8_t* At(int64_t offset, int64_t count) const
    {
        if (base_ == nullptr || offset < 0 || count < 0 || offset + count > length_)
            return nullptr;
        return base_ + offset;
    }

private:
    const uint8_t* base_ = nullptr;
    int64_t length_ = 0;
    int descriptor_ = -1;
};

// Whether the file of the descriptor lies on a local file system, where a
// shared mapping and reads of the file see the same bytes.
bool OnLocalFileSystem(int descriptor);

}  // namespace ruv
