// libFuzzer target: a MiniBar definition file as found on disk, read with both
// name tables, written back, and read again. Any bytes are a valid definition,
// so nothing may throw; the definition never holds more buttons than the file
// has bytes, and reading what was written never gives more buttons (a name can
// lose itself to the marker removal, so fewer is possible).
#include "foundation/minibardef/minibar_definition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (minibar::TNameTable table : {minibar::TNameTable::Designer, minibar::TNameTable::MiniBar}) {
    const minibar::TMiniBarDefinition once = minibar::ParseMiniBarDefinition(bytes, table);
    if (once.Buttons.size() > size || once.Bar.Width < 8 || once.Bar.Height < 8) std::abort();
    const minibar::TMiniBarDefinition twice =
        minibar::ParseMiniBarDefinition(minibar::WriteMiniBarDefinition(once), table);
    if (twice.Buttons.size() > once.Buttons.size()) std::abort();
  }
  return 0;
}
