#!/usr/bin/env bash
# fuzz/run.sh SECONDS [TARGET...]: builds the fuzz targets with clang and runs each (all of them
# when none is named) side by side for SECONDS, each on its own corpus, seeded from the
# generated game data. A finding stops its target; its input is copied to
# fuzz/regressions/TARGET/, where the ordinary test suite replays it on every run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings scores shapes palette picture png replay)
build="$here/build-fuzz"
CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DVORNA_FUZZ=ON -DVORNA_WITH_SDL=OFF > /dev/null
cmake --build "$build" > /dev/null

out="$build/fuzz-runs"
mkdir -p "$out"
"$build/fuzz/vorna-fuzz-seeds" "$build/game" "$out/seeds"
# A small quarantine keeps the sanitizer's own memory inside the 64 MB each run may use.
export ASAN_OPTIONS=quarantine_size_mb=4:malloc_context_size=10:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$out/corpus/$target" "$out/findings/$target"
    "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=64 \
        -max_len=70000 -print_final_stats=1 -artifact_prefix="$out/findings/$target/" \
        "$out/corpus/$target" "$out/seeds/$target" > "$out/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if ! wait "${pids[$i]}"; then
        status=1
    fi
    for finding in "$out/findings/$target"/*; do
        [ -e "$finding" ] || continue
        mkdir -p "$here/fuzz/regressions/$target"
        cp -n "$finding" "$here/fuzz/regressions/$target/"
        echo "$target: finding $(basename "$finding") kept in fuzz/regressions/$target/"
    done
    stats=$(grep -aE '^stat::(number_of_executed_units|peak_rss_mb)' "$out/$target.log" |
        sed 's/stat:://' | tr '\n' ' ')
    cov=$(grep -aoE 'cov: [0-9]+ ft: [0-9]+' "$out/$target.log" | tail -1 || true)
    echo "$target: $stats$cov"
done
exit $status
