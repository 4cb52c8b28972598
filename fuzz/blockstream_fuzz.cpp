// libFuzzer target: any bytes handed to the block stream reader as a note
// body. DecompressIfNeeded must never throw and, when it does not inflate,
// must give the input back unchanged; Decompress may only refuse with its own
// two errors. A crash, a leak or a read past a buffer is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/blockstream/blockstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::blockstream;
  if (size > (1u << 22)) return 0;
  const std::vector<std::uint8_t> input(data, data + size);
  {
    MemoryStream source(input);
    MemoryStream dest;
    if (!DecompressIfNeeded(source, dest) && dest.bytes() != input) std::abort();
  }
  {
    MemoryStream source(input);
    MemoryStream dest;
    try {
      TCompAlgo_Zip(0).Decompress(source, dest, source.size());
    } catch (const CannotUncompress&) {
    } catch (const StreamReadError&) {
    }
  }
  return 0;
}
