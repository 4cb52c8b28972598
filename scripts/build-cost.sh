#!/usr/bin/env bash
# What a clean build costs: CPU-seconds and lines of C++ compiled.
#
#   scripts/build-cost.sh [BUILD_DIR]          figures of the build in BUILD_DIR (default build)
#   scripts/build-cost.sh --clean [BUILD_DIR [CMAKE_OPTIONS...]]
#                                              first a clean build there (default build-cost),
#                                              without ccache, JOBS=N jobs (default nproc),
#                                              e.g. --clean build-cost -DZT_UNITY_BUILD=OFF
#
# The CPU-seconds are the sum of the build steps' times in .ninja_log (the
# latest run of each step), which is what the steps cost on an otherwise idle
# machine; compiles answered by ccache count almost nothing, so measure with
# --clean. --clean also prints the user+system time the build's processes
# used, which stays right on a busy machine. Lines are those of the compiled
# .cpp files (also those a unity batch compiles) and of the headers in their
# folders.
set -euo pipefail
cd "$(dirname "$0")/.."

clean=0
if [[ "${1:-}" == "--clean" ]]; then
    clean=1
    shift
fi
build="${1:-$([[ $clean == 1 ]] && echo build-cost || echo build)}"
shift || true

if [[ $clean == 1 ]]; then
    rm -rf "$build"
    export CCACHE_DISABLE=1
    cmake -S . -B "$build" -G Ninja "$@" >/dev/null
    python3 - "$build" "${JOBS:-$(nproc)}" <<'EOF'
import resource, subprocess, sys
subprocess.run(["cmake", "--build", sys.argv[1], "-j", sys.argv[2]], check=True, stdout=subprocess.DEVNULL)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1] + "/.build-cpu-seconds", "w") as f:
    f.write(f"{usage.ru_utime + usage.ru_stime:.1f}\n")
EOF
fi

if [[ ! -f "$build/.ninja_log" || ! -f "$build/compile_commands.json" ]]; then
    echo "no finished build in $build (configure and build it first)" >&2
    exit 1
fi

python3 - "$build" <<'EOF'
import json, os, sys
build = sys.argv[1]

steps = {}
with open(os.path.join(build, ".ninja_log")) as log:
    for line in log:
        if line.startswith("#"):
            continue
        parts = line.rstrip("\n").split("\t")
        if len(parts) >= 4:
            steps[parts[3]] = (int(parts[1]) - int(parts[0])) / 1000.0

sources = {}
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    output = entry.get("output")
    if output is None:
        words = entry["command"].split()
        output = words[words.index("-o") + 1] if "-o" in words else ""
    sources[output] = os.path.normpath(os.path.join(entry["directory"], entry["file"]))

top = os.path.realpath(".")
with open(os.path.join(build, "CMakeCache.txt")) as cache:
    for line in cache:
        if line.startswith("CMAKE_HOME_DIRECTORY:"):
            top = os.path.realpath(line.split("=", 1)[1].strip())
outside = os.path.realpath(build) + os.sep
def inside(path):
    real = os.path.realpath(path)
    return real.startswith(top + os.sep) and not real.startswith(outside)

# A unity batch (CMAKE_UNITY_BUILD) is a generated file in the build folder
# that #includes the sources it compiles.
def members(path):
    if not os.path.basename(path).startswith("unity_") or not os.path.exists(path):
        return [path]
    with open(path) as batch:
        return [line.split('"')[1] for line in batch if line.startswith("#include \"")]

compiled = {member for out, path in sources.items() if out in steps
            for member in members(path) if inside(member)}
files = set(compiled)
for folder in {os.path.dirname(p) for p in compiled}:
    files.update(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith((".h", ".hpp")))

def count(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)

lines = sum(count(p) for p in files)
seconds = sum(steps.values())
compile_seconds = sum(d for out, d in steps.items() if out in sources)
tests = sum(d for out, d in steps.items() if out.endswith("_test.cpp.o") or "_tests.dir/Unity/" in out)
print(f"build steps: {len(steps)}, of them compiles: {sum(1 for o in steps if o in sources)}")
print(f"step time: {seconds:.0f} s (compiling {compile_seconds:.0f} s, of that tests {tests:.0f} s)")
print(f"lines of C++: {lines} in {len(files)} files")
print(f"step seconds per 1,000 lines: {seconds / max(lines, 1) * 1000:.1f}")
measured = os.path.join(build, ".build-cpu-seconds")
if os.path.exists(measured) and os.path.getmtime(measured) >= os.path.getmtime(os.path.join(build, ".ninja_log")):
    cpu = float(open(measured).read())
    print(f"CPU time of the clean build (user+system): {cpu:.0f} s, "
          f"{cpu / max(lines, 1) * 1000:.1f} CPU-seconds per 1,000 lines")
EOF
