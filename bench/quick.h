// The quick run of a benchmark program: ZT_BENCH_QUICK=1 (set by the test
// that runs every program once, bench/run_once.py) asks for its benchmarks
// on small data, so that a whole run checks that each one works and
// reports no error in a few seconds. Its figures mean nothing.
//
// ZT_BENCH_FULL=1 asks the programs whose whole run would otherwise take
// minutes for their full sizes (100,000 rows); without it they measure on
// sizes that let a whole run end within a minute.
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

// Whether this run asks for the full sizes.
inline bool FullRun()
{
    static const bool full = [] {
        const char* text = std::getenv("ZT_BENCH_FULL");
        return text != nullptr && *text != '\0' && *text != '0';
    }();
    return full;
}

// measured in a measuring run, quick in the quick one.
inline int32_t Sized(int32_t measured, int32_t quick) { return QuickRun() ? quick : measured; }

// full when the full sizes are asked for, else as Sized(measured, quick).
inline int32_t Sized(int32_t full, int32_t measured, int32_t quick)
{
    return QuickRun() ? quick : FullRun() ? full : measured;
}

}  // namespace ruv::bench
