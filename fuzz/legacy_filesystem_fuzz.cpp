// libFuzzer target: the bytes of an older container with its file system.
// It is opened read-only; the free space, the directory and the page maps
// are loaded, and every live user file is opened and read (up to 1 MiB). A
// refusal (ELegacyError) is fine; a crash, another exception, a large
// allocation, a hang or a leak is a fault.
#include "legacy/container/single_file_system.h"
#include "legacy/storage/legacy_errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The input goes to a file in a private folder, removed when the process
// ends.
std::string folder;

void RemoveFolder() { std::filesystem::remove_all(folder); }

const std::string& FuzzFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/zt_legacy_fs_fuzzXXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit(RemoveFolder);
        return pattern + "/input.zt2";
    }();
    return path;
}

void ReadEveryFile()
{
    ruv::legacy::TVSingleFileSystem container(FuzzFile(), ruv::legacy::kModeReadOnly, {});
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
    {
        std::ofstream file(FuzzFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        ReadEveryFile();
    } catch (const ruv::legacy::ELegacyError&) {
    }
    return 0;
}
