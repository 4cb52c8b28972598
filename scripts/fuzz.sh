#!/usr/bin/env bash
# Runs every libFuzzer program of a ZT_FUZZ build (make fuzz).
#   [FUZZ_JOBS=N] scripts/fuzz.sh BUILD_DIR SECONDS
# SECONDS > 0: each target fuzzes that long, starting from its seeds; new
# inputs go to BUILD_DIR/fuzz/corpus/NAME, never into the source tree.
# SECONDS = 0: each target runs over its seeds once (regression pass).
# FUZZ_JOBS targets run at a time (default 1), each one process; a target's
# output goes to BUILD_DIR/fuzz/logs/NAME.log and is shown when it fails.
# Fails on a crash, leak, input slower than 10 s (hang) or single allocation
# above 512 MB (or 2 GB resident); the reproducer is left in
# BUILD_DIR/fuzz/artifacts/NAME/. No new target starts after a failure.
set -euo pipefail
build="$1"
seconds="$2"
jobs="${FUZZ_JOBS:-1}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "FUZZ_JOBS must be a positive number" >&2; exit 2; }
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=0)
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/fuzz/logs"

# One target, its output in its log; the exit status is the fuzzer's.
run_target() {
    local name="$1" corpus="$2"
    local program="$build/fuzz/${name}_fuzz"
    local artifacts="$build/fuzz/artifacts/$name"
    mkdir -p "$artifacts"
    if [[ "$seconds" == 0 ]]; then
        local seeds
        mapfile -t seeds < <(find "$corpus" -type f | sort)
        "$program" "${limits[@]}" -artifact_prefix="$artifacts/" "${seeds[@]}"
    else
        local work="$build/fuzz/corpus/$name"
        mkdir -p "$work"
        "$program" "${limits[@]}" -artifact_prefix="$artifacts/" -max_total_time="$seconds" "$work" "$corpus"
    fi
}

declare -A running=()  # pid -> target name
failed=""

# Waits for one running target; reports it and remembers a failure.
reap_one() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    local name="${running[$pid]}"
    unset "running[$pid]"
    if [[ $status == 0 ]]; then
        echo "== $name: passed"
    else
        echo "== $name: FAILED (exit $status), log $build/fuzz/logs/$name.log"
        tail -n 60 "$build/fuzz/logs/$name.log"
        failed="$failed $name"
    fi
}

while read -r name corpus; do
    [[ -z "$name" ]] && continue
    [[ -n "$failed" ]] && break
    while (( ${#running[@]} >= jobs )); do reap_one; done
    [[ -n "$failed" ]] && break
    if [[ "$seconds" == 0 ]]; then
        echo "== $name: seeds of $corpus"
    else
        echo "== $name: $seconds s"
    fi
    run_target "$name" "$corpus" > "$build/fuzz/logs/$name.log" 2>&1 &
    running[$!]="$name"
done < "$build/fuzz/targets.txt"
while (( ${#running[@]} > 0 )); do reap_one; done

if [[ -n "$failed" ]]; then
    echo "fuzzing failed:$failed"
    exit 1
fi
echo "fuzzing passed"
