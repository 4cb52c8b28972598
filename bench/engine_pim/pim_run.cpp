// The whole PIM workload on one side, timed step by step, and its figures.
#include "bench/engine_pim/pim_workload.h"

#include <chrono>
#include <cstdio>

namespace ruv::bench {

namespace {

// Runs the step once and returns its wall time in seconds. The steady clock never goes backwards,
// so a system clock change cannot distort a figure. An exception from the step passes straight
// through.
template <typename Step>
double Timed(Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A step too short for the clock to measure gives 0 instead of a division by zero.
double PerSecond(double count, double seconds) { return seconds > 0 ? count / seconds : 0; }

}  // namespace

// Create comes first because the later steps need its table, and it stays outside the timed
// figures, as do Banner and Close. An exception from a step leaves before Close runs.
TPimFigures RunPimWorkload(TPimWorkload& workload, int32_t count, std::string& error)
{
    TPimFigures figures;
    workload.Create();
    figures.Banner = workload.Banner();
    figures.InsertSeconds = Timed([&] { workload.InsertAll(); });
    figures.LookupSeconds = Timed([&] { figures.BodyBytes = workload.LookupAll(); });
    figures.ListSeconds = Timed([&] { figures.RowsListed = workload.ListFolders(); });
    // Must match the ID range UpdateModified covers: integer division, so 100000 records give 1000
    // updates and 250 give 2.
    figures.Updates = count / 100;
    figures.UpdateSeconds = Timed([&] { figures.UpdatesFound = workload.UpdateModified(true); });
    workload.Close();
    error.clear();
    // Widened to 64 bits before multiplying, since 400 × count passes the int32_t range above
    // 5,368,709 records. Only the first mismatch is reported.
    if (figures.BodyBytes != int64_t(PimBodySize) * count)
        error = "body bytes read " + std::to_string(figures.BodyBytes) + ", expected " +
                std::to_string(int64_t(PimBodySize) * count);
    else if (figures.RowsListed != count)
        error = "rows listed " + std::to_string(figures.RowsListed) + ", expected " + std::to_string(count);
    else if (figures.UpdatesFound != figures.Updates)
        error = "updates found " + std::to_string(figures.UpdatesFound) + " of " + std::to_string(figures.Updates);
    return figures;
}

std::string FormatPimFigures(const TPimFigures& f, int32_t count)
{
    char text[640];
    // snprintf cuts the text at the buffer's size and still terminates it.
    std::snprintf(text, sizeof text,
                  "%s N=%d\n"
                  "insert_in_txn_s %.3f (%.0f rows/s)\n"
                  "point_lookup_s %.3f (%.0f/s) bytes=%lld\n"
                  "folder_list_sorted_s %.3f rows=%lld\n"
                  "autocommit_update_s %.3f (%lld updates, %.0f/s)\n",
                  f.Banner.c_str(), count, f.InsertSeconds, PerSecond(count, f.InsertSeconds), f.LookupSeconds,
                  PerSecond(count, f.LookupSeconds), static_cast<long long>(f.BodyBytes), f.ListSeconds,
                  static_cast<long long>(f.RowsListed), f.UpdateSeconds, static_cast<long long>(f.Updates),
                  PerSecond(double(f.Updates), f.UpdateSeconds));
    return text;
}

}  // namespace ruv::bench
