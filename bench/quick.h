// The quick run of a benchmark program: ZT_BENCH_QUICK=1 (set by the test
// that runs every program once, bench/run_once.py) asks for its benchmarks
// on small data, so that a whole run checks that each one works and
// reports no error in a few seconds. Its figures mean nothing.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace ruv::bench {

// Whether this run is the quick one.
inline bool QuickRun()
{
    static const bool quick = [] {
        const char* text = std::getenv("ZT_BENCH_QUICK");
        return text != nullptr && *text != '\0' && *text != '0';
    }();
    return quick;
}

// measured in a measuring run, quick in the quick one.
inline int32_t Sized(int32_t measured, int32_t quick) { return QuickRun() ? quick : measured; }

}  // namespace ruv::bench
