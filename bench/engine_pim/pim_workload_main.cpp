// pim_workload [N] [FILE] [--exclusive] [--aes] [--sqlite] [--session-pages=P]:
// the PIM workload on the engine (or, with --sqlite, on SQLite in a private
// temporary folder) and its five lines of figures; P is how many changed
// pages the engine's transaction keeps in memory (0: all). Exits 1 when a
// count is not what it must be.
#include "bench/engine_pim/pim_workload.h"

#include "base/errors/errors.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    ruv::bench::TPimOptions options;
    bool sqlite = false;
    int positional = 0;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--exclusive") {
            options.Exclusive = true;
        } else if (argument == "--aes") {
            options.Encrypted = true;
        } else if (argument == "--sqlite") {
            sqlite = true;
        } else if (argument.rfind("--session-pages=", 0) == 0) {
            options.SessionPages = std::atoi(argument.c_str() + 16);
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "usage: pim_workload [N] [FILE] [--exclusive] [--aes] [--sqlite] [--session-pages=P]\n");
            return 2;
        } else if (positional++ == 0) {
            options.Count = std::atoi(argument.c_str());
            if (options.Count < 100) {
                std::fprintf(stderr, "pim_workload: N must be at least 100\n");
                return 2;
            }
        } else {
            options.FileName = argument;
        }
    }
    try {
        std::unique_ptr<ruv::bench::TPimWorkload> workload;
        if (sqlite) {
#ifdef ZT_WITH_SQLITE_ANCHOR
            workload = ruv::bench::MakeSQLitePimWorkload(options);
#else
            std::fprintf(stderr, "pim_workload: built without SQLite\n");
            return 2;
#endif
        } else {
            workload = ruv::bench::MakeEnginePimWorkload(options);
        }
        std::string error;
        const ruv::bench::TPimFigures figures = ruv::bench::RunPimWorkload(*workload, options.Count, error);
        std::fputs(ruv::bench::FormatPimFigures(figures, options.Count).c_str(), stdout);
        if (!error.empty()) {
            std::fprintf(stderr, "pim_workload: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pim_workload: %s\n", e.what());
        return 1;
    }
    return 0;
}
