// Block-compressing and inflating 64 MB of text at each mode, beside zlib's
// own one-shot compress2 and uncompress of the same 64 KiB blocks in the same
// run; the ratio of the two is the cost of the stream layer.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/quick.h"
#include "foundation/blockstream/blockstream.h"

namespace {

using zt::blockstream::MemoryStream;
using zt::blockstream::TCompAlgo_Zip;

// Both sizes are whole multiples of kBlock: 64 << 20 is 1024 blocks and 1 << 20 is 16. The
// compress2 loop relies on this, as it passes kBlock for every block without shortening the last
// one.
const std::size_t kSize = std::size_t(ruv::bench::Sized(64 << 20, 1 << 20));
constexpr std::size_t kBlock = 65536;

// Built on the first call and then shared. The fixed seed gives the same bytes in every run, so
// timings and compressed sizes stay comparable. The modulus must stay equal to the number of
// words.
const std::vector<std::uint8_t>& Text() {
  static const std::vector<std::uint8_t> text = [] {
    static const char* const words[] = {"note ",  "body ", "paragraph ", "the ",   "of ",   "{\\b bold} ",
                                        "and ",   "calendar ", "\\par\r\n", "meeting ", "contact ", "42 "};
    std::mt19937 random(1);
    std::vector<std::uint8_t> out;
    // The last word may run past kSize by up to 9 bytes (the longest words have 10), so 16 spare
    // bytes avoid a reallocation; the resize below cuts the excess.
    out.reserve(kSize + 16);
    while (out.size() < kSize) {
      const char* word = words[random() % 12];
      out.insert(out.end(), word, word + std::strlen(word));
    }
    out.resize(kSize);
    return out;
  }();
  return text;
}

// The zlib level set against each stream mode; -1 is zlib's own default. The index is not checked,
// so modes must stay within 0 to 3.
int Level(int mode) {
  static const int levels[] = {9, -1, 5, 1};
  return levels[mode];
}

// Compresses the text once per mode and keeps the result, an empty entry meaning not built yet.
// Both inflating benchmarks call it before their timed loops, so they read identical bytes and
// compression is not timed.
const std::vector<std::uint8_t>& Compressed(int mode) {
  static std::vector<std::uint8_t> streams[4];
  if (streams[mode].empty()) {
    MemoryStream source(Text());
    MemoryStream dest;
    TCompAlgo_Zip algo(0);
    algo.SetCompressionMode(static_cast<std::uint8_t>(mode));
    algo.Compress(source, dest, source.size());
    streams[mode] = dest.bytes();
  }
  return streams[mode];
}

void BM_StreamCompress(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  MemoryStream source(Text());
  for (auto _ : state) {
    MemoryStream dest;
    TCompAlgo_Zip algo(0);
    algo.SetCompressionMode(static_cast<std::uint8_t>(mode));
    algo.Compress(source, dest, source.size());
    benchmark::DoNotOptimize(dest.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ZlibCompressBlocks(benchmark::State& state) {
  const int level = Level(static_cast<int>(state.range(0)));
  const std::vector<std::uint8_t>& text = Text();
  // compressBound gives the worst case for one block, so incompressible input fits too.
  std::vector<std::uint8_t> out(compressBound(kBlock));
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += kBlock) {
      // In and out: the buffer's capacity going in, the compressed length coming back, hence set
      // anew for each block.
      uLongf size = out.size();
      compress2(out.data(), &size, text.data() + pos, kBlock, level);
      total += size;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_StreamDecompress(benchmark::State& state) {
  MemoryStream source(Compressed(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    MemoryStream dest;
    TCompAlgo_Zip(0).Decompress(source, dest, source.size());
    benchmark::DoNotOptimize(dest.size());
  }
  // Counts the inflated bytes, not the compressed input, so throughput is comparable across modes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

void BM_ZlibUncompressBlocks(benchmark::State& state) {
  const std::vector<std::uint8_t>& stream = Compressed(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(kBlock);
  for (auto _ : state) {
    std::size_t total = 0;
    // Each block follows a signed 4-byte length: 500 means 500 bytes of zlib data, -65536 means
    // 65536 bytes stored as they are. The length is copied out with memcpy because it can fall on
    // an unaligned address.
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
      std::int32_t length;
      std::memcpy(&length, stream.data() + pos, 4);
      pos += 4;
      if (length >= 0) {
        uLongf size = out.size();
        uncompress(out.data(), &size, stream.data() + pos, static_cast<uLong>(length));
        total += size;
        pos += static_cast<std::size_t>(length);
      } else {
        // A stored block needs no inflating, so it is counted and stepped over.
        total += static_cast<std::size_t>(-length);
        pos += static_cast<std::size_t>(-length);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSize));
}

// The range 0 to 3 is what the arrays in Level and Compressed can hold.
BENCHMARK(BM_StreamCompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompressBlocks)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamDecompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressBlocks)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
