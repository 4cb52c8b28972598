// libFuzzer target: the bytes of an older container's first part file. It is
// opened read-only from disk and in memory, and every page it claims (up to
// 64) is read whole and with a short length. A refusal (ELegacyError) is
// fine; a crash, another exception, a large allocation or a leak is a fault.
#include "legacy/container/page_file_manager.h"
#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The input goes to a file in a private folder, removed when the process
// ends.
std::string folder;

void RemoveFolder() { std::filesystem::remove_all(folder); }

const std::string& FuzzFile()
{
    static const std::string path = [] {
        std::string pattern = "/tmp/zt_legacy_fuzzXXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit(RemoveFolder);
        return pattern + "/input.zt2";
    }();
    return path;
}

void ReadEveryPage(bool inMemory)
{
    ruv::legacy::TPageFileManager pages(FuzzFile(), ruv::legacy::kModeReadOnly, "", "", "", inMemory, 4096, 8, -1);
    const int32_t count = std::min(pages.Header().PageCount(), 64);
    if (count <= 1)
        return;
    ruv::legacy::TPageHeader header;
    pages.NewPageBuffer(header);
    for (int64_t pageNo = 1; pageNo < count; ++pageNo) {
        pages.ReadPage(header, pageNo);
        pages.ReadPage(header, pageNo, 100);
        pages.ReadPage(header, pageNo, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file(FuzzFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (bool inMemory : {false, true}) {
        try {
            ReadEveryPage(inMemory);
        } catch (const ruv::legacy::ELegacyError&) {
        }
    }
    return 0;
}
