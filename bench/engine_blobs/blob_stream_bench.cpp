// Throughput of the compressed BLOB stream on a 10 MB value: writing it in
// block-size pieces (the way whole-stream copies feed it) and reading it back
// in 4 KB pieces and in whole blocks, at every zlib and bzip2 level. The
// stream keeps the last block it decoded, so reading in 4 KB pieces should
// cost little more than reading whole blocks (goal: at most 1.5 times).
#include "bench/quick.h"
#include "engine/base/streams.h"
#include "engine/storage/compressed_blob_stream.h"
#include "engine/storage/compression.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace ruv;

const int32_t kValueSize = ruv::bench::Sized(10 * 1024 * 1024, 256 * 1024);
constexpr int32_t kPiece = 4096;

// Text-like bytes with some noise: compresses to about a third with zlib.
const std::vector<uint8_t>& Value()
{
    static const std::vector<uint8_t> value = [] {
        std::mt19937 random(2026);
        const char* words[] = {"meeting ", "contact ", "invoice ", "Zentavo ", "note ", "\r\n", "2026-12-17 "};
        std::vector<uint8_t> bytes;
        bytes.reserve(kValueSize);
        while (bytes.size() < size_t(kValueSize)) {
            for (const char* c = words[random() % 7]; *c && bytes.size() < size_t(kValueSize); ++c)
                bytes.push_back(uint8_t(*c));
            if (random() % 4 == 0 && bytes.size() < size_t(kValueSize))
                bytes.push_back(uint8_t(random()));
        }
        return bytes;
    }();
    return value;
}

TRUVBLOBDescriptor NewDescriptor(uint8_t algorithm, uint8_t mode)
{
    TRUVBLOBDescriptor descriptor;
    descriptor.CompressionAlgorithm = algorithm;
    descriptor.CompressionMode = mode;
    descriptor.BlockSize = algorithm == kCompressionNone ? 102400 : 0;
    return descriptor;
}

TRUVBLOBDescriptor Store(TRUVStream& base, uint8_t algorithm, uint8_t mode)
{
    TRUVCompressedBLOBStream blob(base, NewDescriptor(algorithm, mode), true, false);
    const std::vector<uint8_t>& value = Value();
    for (int32_t done = 0; done < kValueSize;) {
        const int32_t n = std::min(blob.BlockSize, kValueSize - done);
        if (blob.Write(value.data() + done, n) != n)
            throw std::runtime_error("short write");
        done += n;
    }
    return blob.Descriptor();
}

// A stored value of the benchmark's algorithm (range 0) and mode (range 1),
// opened for reading.
class StoredValue {
public:
    explicit StoredValue(const benchmark::State& state)
        : descriptor_(Store(base_, uint8_t(state.range(0)), uint8_t(state.range(1)))),
          blob_(base_, descriptor_, false, false)
    {
    }
    TRUVCompressedBLOBStream& Blob() { return blob_; }

private:
    TRUVTemporaryStream base_;
    TRUVBLOBDescriptor descriptor_;
    TRUVCompressedBLOBStream blob_;
};

void BM_WriteValue(benchmark::State& state)
{
    const auto algorithm = uint8_t(state.range(0));
    const auto mode = uint8_t(state.range(1));
    double rate = 0;
    for (auto _ : state) {
        TRUVTemporaryStream base;
        const TRUVBLOBDescriptor descriptor = Store(base, algorithm, mode);
        TRUVCompressedBLOBStream blob(base, descriptor, false, false);
        rate = blob.CompressionRate();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValueSize));
    state.counters["saved_pct"] = rate;
}

void BM_Read4K(benchmark::State& state)
{
    StoredValue stored(state);
    TRUVCompressedBLOBStream& blob = stored.Blob();
    std::vector<uint8_t> piece(kPiece);
    for (auto _ : state) {
        blob.SetPosition(0);
        while (blob.Read(piece.data(), kPiece) > 0) {
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValueSize));
}

void BM_ReadWholeBlocks(benchmark::State& state)
{
    StoredValue stored(state);
    TRUVCompressedBLOBStream& blob = stored.Blob();
    std::vector<uint8_t> buffer(size_t(blob.BlockSize));
    for (auto _ : state) {
        blob.SetPosition(0);
        while (blob.Read(buffer.data(), blob.BlockSize) > 0) {
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kValueSize));
}

void Levels(benchmark::internal::Benchmark* b)
{
    b->Args({kCompressionNone, 0});
    for (int level = 0; level <= 9; ++level)
        b->Args({kCompressionZlib, level});
    for (int level = 1; level <= 9; ++level)
        b->Args({kCompressionBzip, level});
    b->ArgNames({"alg", "mode"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteValue)->Apply(Levels)->Iterations(2);
BENCHMARK(BM_Read4K)->Apply(Levels)->Iterations(2);
BENCHMARK(BM_ReadWholeBlocks)->Apply(Levels)->Iterations(2);

}  // namespace
