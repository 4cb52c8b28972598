#!/usr/bin/env bash
# Runs every libFuzzer program of a ZT_FUZZ build (make fuzz).
#   scripts/fuzz.sh BUILD_DIR SECONDS
# SECONDS > 0: each target fuzzes that long, starting from its seeds; new
# inputs go to BUILD_DIR/fuzz/corpus/NAME, never into the source tree.
# SECONDS = 0: each target runs over its seeds once (regression pass).
# Stops at the first crash, leak, input slower than 10 s (hang) or single
# allocation above 512 MB (or 2 GB resident); the reproducer is left in
# BUILD_DIR/fuzz/artifacts/NAME/.
set -euo pipefail
build="$1"
seconds="$2"
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=0)
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

while read -r name corpus; do
    [[ -z "$name" ]] && continue
    program="$build/fuzz/${name}_fuzz"
    artifacts="$build/fuzz/artifacts/$name"
    mkdir -p "$artifacts"
    if [[ "$seconds" == 0 ]]; then
        echo "== $name: seeds of $corpus"
        mapfile -t seeds < <(find "$corpus" -type f | sort)
        "$program" "${limits[@]}" -artifact_prefix="$artifacts/" "${seeds[@]}"
    else
        echo "== $name: $seconds s"
        work="$build/fuzz/corpus/$name"
        mkdir -p "$work"
        "$program" "${limits[@]}" -artifact_prefix="$artifacts/" -max_total_time="$seconds" "$work" "$corpus"
    fi
done < "$build/fuzz/targets.txt"
echo "fuzzing passed"
