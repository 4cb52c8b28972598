// libFuzzer target: damaged bookmark HTML files fed to the converter into
// the tab-indented list (seeds in fuzz/corpus/bookmark_html, browsers'
// exports). A crash, a leak or a read outside the input is a fault; so is a
// list that does not read back, or reads back with more lines than the file.
#include "sections/vault/bookmarks/imports/browser_bookmarks.h"
#include "sections/vault/bookmarks/imports/tabbed_list.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> list = ConvertNetscapeBookmarkText(file);
    if (!list)
        return 0;
    const std::vector<TTabbedLine> lines = ReadTabbedList(*list);
    // One line for the list's own folder, at most one per line of the file.
    if (lines.empty() || lines.size() > DecodeTextLines(file).size())
        __builtin_trap();
    return 0;
}
