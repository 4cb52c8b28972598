// The PPMd coder on 10 MB of English-like text at orders 5 (16 MiB model)
// and 16 (100 MiB), beside bzip2 at level 9 on the same bytes in the same
// run. Each run reports its output as a share of the input ("ratio") and,
// for PPMd, its processor time as a multiple of bzip2's for the same
// direction ("x_bzip2"; bzip2 runs first). Processor time, not wall time,
// so that a busy machine does not skew the ratio.
#include "bench/quick.h"
#include "engine/storage/ppmd_coder.h"

#include <benchmark/benchmark.h>

#include <bzlib.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Words of the licence texts strung together by which word followed which,
// so the text reads like English without repeating one source.
const std::vector<uint8_t>& Text()
{
    static const std::vector<uint8_t> text = [] {
        std::string source;
        for (const char* name : {"GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "MPL-2.0", "Artistic"}) {
            std::ifstream file(std::string("/usr/share/common-licenses/") + name);
            source.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        std::istringstream words(source);
        std::vector<std::string> list(std::istream_iterator<std::string>(words), {});
        std::map<std::string, std::vector<std::string>> next;
        for (size_t i = 0; i + 1 < list.size(); ++i)
            next[list[i]].push_back(list[i + 1]);
        std::mt19937 random(11);
        std::vector<uint8_t> out;
        std::string word = list.empty() ? "text" : list[0];
        size_t column = 0;
        const size_t size = size_t(ruv::bench::Sized(10'000'000, 200'000));
        while (out.size() < size) {
            out.insert(out.end(), word.begin(), word.end());
            column += word.size() + 1;
            out.push_back(column > 72 ? '\n' : ' ');
            if (column > 72)
                column = 0;
            const auto& after = next[word];
            word = after.empty() ? list[random() % list.size()] : after[random() % after.size()];
        }
        out.resize(size);
        return out;
    }();
    return text;
}

std::map<std::string, double>& Times()
{
    static std::map<std::string, double> times;
    return times;
}

template <typename Body>
void Timed(benchmark::State& state, const std::string& key, Body body)
{
    double seconds = 0;
    size_t size = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        size = body();
        seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    seconds /= static_cast<double>(state.iterations());
    Times()[key] = seconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
    state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(Text().size());
}

std::vector<char> BzipPacked()
{
    std::vector<char> out(Text().size() + Text().size() / 100 + 600);
    auto length = static_cast<unsigned int>(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &length, reinterpret_cast<char*>(const_cast<uint8_t*>(Text().data())),
                             static_cast<unsigned int>(Text().size()), 9, 0, 0);
    out.resize(length);
    return out;
}

void BM_Bzip2Compress(benchmark::State& state)
{
    Timed(state, "bzip2 compress", [] { return BzipPacked().size(); });
}

void BM_Bzip2Decompress(benchmark::State& state)
{
    std::vector<char> packed = BzipPacked();
    std::vector<char> out(Text().size());
    Timed(state, "bzip2 decompress", [&] {
        auto length = static_cast<unsigned int>(out.size());
        BZ2_bzBuffToBuffDecompress(out.data(), &length, packed.data(), static_cast<unsigned int>(packed.size()), 0, 0);
        return packed.size();
    });
}

int MemoryOf(int order) { return order == 5 ? 16 : 100; }

void BM_PPMdCompress(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    std::vector<uint8_t> out;
    Timed(state, "ppmd compress", [&] {
        ruv::ppmd::Encode(Text().data(), Text().size(), order, MemoryOf(order), 2 * Text().size(), out);
        return out.size();
    });
    if (Times().count("bzip2 compress") != 0)
        state.counters["x_bzip2"] = Times()["ppmd compress"] / Times()["bzip2 compress"];
}

void BM_PPMdDecompress(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    std::vector<uint8_t> packed;
    ruv::ppmd::Encode(Text().data(), Text().size(), order, MemoryOf(order), 2 * Text().size(), packed);
    std::vector<uint8_t> out;
    Timed(state, "ppmd decompress", [&] {
        ruv::ppmd::Decode(packed.data(), packed.size(), Text().size(), out);
        return packed.size();
    });
    if (Times().count("bzip2 decompress") != 0)
        state.counters["x_bzip2"] = Times()["ppmd decompress"] / Times()["bzip2 decompress"];
}

}  // namespace

BENCHMARK(BM_Bzip2Compress)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Bzip2Decompress)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PPMdCompress)->Arg(5)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PPMdDecompress)->Arg(5)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);
