#include "engine/storage/mapped_file_start.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>

namespace ruv {

bool OnLocalFileSystem(int descriptor)
{
    struct statfs info {};
    if (::fstatfs(descriptor, &info) != 0)
        return false;
    // The disk and memory file systems a database is kept on; every other
    // (network, FUSE, unknown) is read through the system call.
    constexpr int64_t local[] = {
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // XFS
        0x9123683E,  // Btrfs
        0xF2F52010,  // F2FS
        0x01021994,  // tmpfs
        0x2FC12FC1,  // ZFS
        0x794C7630,  // overlayfs
    };
    const auto type = int64_t(uint32_t(info.f_type));
    for (const int64_t known : local)
        if (type == known)
            return true;
    return false;
}

bool TRUVMappedFileStart::Map(int descriptor, int64_t end)
{
    Unmap();
    if (descriptor < 0 || end <= 0 || !OnLocalFileSystem(descriptor))
        return false;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || int64_t(info.st_size) < end)
        return false;
    void* mapped = ::mmap(nullptr, size_t(end), PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED)
        return false;
    base_ = static_cast<const uint8_t*>(mapped);
    length_ = end;
    descriptor_ = descriptor;
    return true;
}

void TRUVMappedFileStart::Unmap() noexcept
{
    if (base_ != nullptr)
        ::munmap(const_cast<uint8_t*>(base_), size_t(length_));
    base_ = nullptr;
    length_ = 0;
    descriptor_ = -1;
}

}  // namespace ruv
