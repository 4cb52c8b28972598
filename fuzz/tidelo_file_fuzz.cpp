// libFuzzer target: damaged Tidelo bookmark files fed to the reader (seeds
// in fuzz/corpus/tidelo_file, written by the tests' struct script). A
// crash, a leak, a read outside the input or a walk that never ends is a
// fault; so is more entry text or picture than the file holds.
#include "sections/vault/bookmarks/imports/tidelo_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tidelo::TTideloFileReader reader(data, size);
    if (!reader.Open())
        return 0;
    const std::uint8_t typed[] = {0x41, 0x42};
    reader.PasswordMatches(typed, sizeof typed);
    size_t folders = 0, entries = 0, bytes = 0;
    tidelo::TTideloFolder folder;
    tidelo::TTideloEntry entry;
    while (reader.NextFolder(folder) == tidelo::TTideloStep::Read) {
        ++folders;
        while (reader.NextEntry(entry) == tidelo::TTideloStep::Read) {
            ++entries;
            bytes += entry.Comments.size() + entry.Thumbnail.size();
        }
    }
    if (folders * (tidelo::kFolderRecordSize + 4) > size ||
        entries * tidelo::kBookmarkRecordSize + bytes > size)
        __builtin_trap();
    return 0;
}
