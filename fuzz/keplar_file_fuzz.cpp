// libFuzzer target: damaged Keplar password files fed to the reader (seeds
// in fuzz/corpus/keplar_file, made with the default key text and a password
// whose scrambled form is kScrambled). A crash, a leak, a read outside the
// input or a walk that never ends is a fault; so is more entry text than
// the file holds.
#include "sections/vault/passwords/keplar/keplar_file.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char kKeyText[] = "Velm Keplar 2003";
constexpr std::uint8_t kScrambled[] = {0xa1, 0xb2, 0xc3, 0xd4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    keplar::TKeplarFileReader reader(data, size);
    if (reader.Open() != keplar::TKeplarRefusal::None)
        return 0;
    reader.PasswordMatches(kScrambled, sizeof kScrambled);
    if (reader.StartDeciphering(kKeyText) != keplar::TKeplarRefusal::None)
        return 0;
    size_t folders = 0, entries = 0, text = 0;
    keplar::TKeplarFolder folder;
    keplar::TKeplarEntry entry;
    while (reader.NextFolder(folder) == keplar::TKeplarStep::Read) {
        ++folders;
        while (reader.NextEntry(entry) == keplar::TKeplarStep::Read) {
            ++entries;
            text += entry.Notes.size() + entry.Comments.size();
        }
    }
    if (folders * keplar::kFolderRecordSize > size || entries * keplar::kEntryRecordSize + text > size)
        __builtin_trap();
    return 0;
}
