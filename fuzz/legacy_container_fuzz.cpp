// libFuzzer target: the bytes of an older container's first part file. It is
// opened read-only from disk and in memory, and every page it claims (up to
// 64) is read whole and with a short length. A refusal (ELegacyError) is
// fine; a crash, another exception, a large allocation or a leak is a fault.
#include "legacy/container/page_file_manager.h"
#include "legacy/storage/legacy_errors.h"

#include "fuzz_input_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void ReadEveryPage(const std::string& path, bool inMemory)
{
    ruv::legacy::TPageFileManager pages(path, ruv::legacy::kModeReadOnly, "", "", "", inMemory, 4096, 8, -1);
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
    const std::string& path = zt::fuzz::WriteFuzzInputFile("zt_legacy_fuzz", data, size);
    for (bool inMemory : {false, true}) {
        try {
            ReadEveryPage(path, inMemory);
        } catch (const ruv::legacy::ELegacyError&) {
        }
    }
    return 0;
}
