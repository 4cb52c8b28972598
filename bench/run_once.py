#!/usr/bin/python3
"""Runs one benchmark program once, as its test: every benchmark of it with
the shortest time Google Benchmark allows and ZT_BENCH_QUICK=1 (the programs
then work on small data), and fails when the program does not end with
status 0 or a benchmark reports an error (SkipWithError, a wrong result).

Usage: run_once.py PROGRAM
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    program = sys.argv[1]
    environment = dict(os.environ, ZT_BENCH_QUICK="1")
    with tempfile.TemporaryDirectory(prefix="zt-bench-once-") as folder:
        report = os.path.join(folder, "report.json")
        run = subprocess.run([program, "--benchmark_min_time=0.000001", "--benchmark_repetitions=1",
                              "--benchmark_out=" + report, "--benchmark_out_format=json"],
                             env=environment, cwd=folder, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout[-4000:])
            print(run.stderr[-4000:])
            print("%s ended with status %d" % (os.path.basename(program), run.returncode))
            return 1
        with open(report) as f:
            benchmarks = json.load(f).get("benchmarks", [])
    failed = [b for b in benchmarks if b.get("error_occurred")]
    for b in failed:
        print("%s: %s" % (b.get("name"), b.get("error_message")))
    print("%s: %d benchmarks, %d failed" % (os.path.basename(program), len(benchmarks), len(failed)))
    return 1 if failed or not benchmarks else 0


if __name__ == "__main__":
    sys.exit(main())
