// blockstream compress MODE IN OUT   writes IN as blocks at MODE (0 to 3)
// blockstream decompress IN OUT      inflates IN when it is block-compressed
// Exit status: 0 done (decompress: inflated), 10 passed through unchanged,
// 1 a file could not be read or written, 2 wrong usage.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "foundation/blockstream/blockstream.h"

namespace {

using zt::blockstream::MemoryStream;

// Replaces stream only when the whole file was read; the new one starts at position 0.
bool ReadFile(const char* path, MemoryStream& stream) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // MemoryStream counts in signed 32-bit numbers, so a larger file would get a wrong size.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  stream = MemoryStream(std::move(bytes));
  return true;
}

// A failed open leaves out in a failed state in which the write does nothing, so one test at the
// end covers both.
bool WriteFile(const char* path, const MemoryStream& stream) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(stream.bytes().data()), static_cast<std::streamsize>(stream.size()));
  return static_cast<bool>(out);
}

int Usage() {
  std::fprintf(stderr, "usage: blockstream compress MODE IN OUT | blockstream decompress IN OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  try {
    if (command == "compress" && argc == 5) {
      char* end = nullptr;
      const long mode = std::strtol(argv[2], &end, 10);
      // Rejects an argument without digits, one with trailing characters such as "3x", and values
      // that would wrap in the cast to 8 bits: 256 would become mode 0. Modes 4 to 255 pass and
      // use zlib's default level.
      if (end == argv[2] || *end != '\0' || mode < 0 || mode > 255) return Usage();
      MemoryStream source;
      MemoryStream dest;
      if (!ReadFile(argv[3], source)) {
        std::fprintf(stderr, "blockstream: cannot read %s\n", argv[3]);
        return 1;
      }
      zt::blockstream::TCompAlgo_Zip algo(0);
      algo.SetCompressionMode(static_cast<std::uint8_t>(mode));
      algo.Compress(source, dest, source.size());
      if (!WriteFile(argv[4], dest)) {
        std::fprintf(stderr, "blockstream: cannot write %s\n", argv[4]);
        return 1;
      }
      return 0;
    }
    if (command == "decompress" && argc == 4) {
      MemoryStream source;
      MemoryStream dest;
      if (!ReadFile(argv[2], source)) {
        std::fprintf(stderr, "blockstream: cannot read %s\n", argv[2]);
        return 1;
      }
      // dest is filled whether or not the input inflates, so OUT is written in both cases and only
      // the exit status differs.
      const bool inflated = zt::blockstream::DecompressIfNeeded(source, dest);
      if (!WriteFile(argv[3], dest)) {
        std::fprintf(stderr, "blockstream: cannot write %s\n", argv[3]);
        return 1;
      }
      return inflated ? 0 : 10;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "blockstream: %s\n", error.what());
    return 1;
  }
  // Reached for an unknown command or a wrong number of arguments.
  return Usage();
}
