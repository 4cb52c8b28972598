// libFuzzer target: the bytes of an older container with its file system.
// It is opened read-only; the free space, the directory and the page maps
// are loaded, and every live user file is opened and read (up to 1 MiB). A
// refusal (ELegacyError) is fine; a crash, another exception, a large
// allocation, a hang or a leak is a fault.
#include "legacy/container/single_file_system.h"
#include "legacy/storage/legacy_errors.h"

#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void ReadEveryFile(const std::string& path)
{
    ruv::legacy::TVSingleFileSystem container(path, ruv::legacy::kModeReadOnly, {});
    container.OnPassword = [](const std::string&, std::string&, bool& cancel) { cancel = true; };
    const ruv::legacy::TDIRManager& directory = container.Directory();
    std::vector<char> buffer(1 << 20);
    for (int32_t n = 0; n < directory.ItemCount() && n < 64; ++n) {
        const ruv::legacy::TDIRItem& item = directory.Item(n);
        const std::string path = directory.PathOf(n, '\\');
        if (item.Deleted || item.IsDirectory || path.empty())
            continue;
        const int32_t handle = container.FileOpen(path, ruv::legacy::kModeReadOnly);
        if (handle < 0)
            continue;
        container.FileRead(handle, buffer.data(), static_cast<int64_t>(buffer.size()));
        container.FileClose(handle);
    }
    ruv::legacy::TVSFSSearchRec rec;
    for (int code = container.FindFirst("*", 63, rec); code == 0; code = container.FindNext(rec)) {
    }
    container.FindClose(rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = zt::fuzz::WriteFuzzInputFile("zt_legacy_fs_fuzz", data, size);
    try {
        ReadEveryFile(path);
    } catch (const ruv::legacy::ELegacyError&) {
    }
    return 0;
}
