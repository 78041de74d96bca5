#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan (build-fuzz/) and runs each for a
# bounded time, starting from the seed corpus in fuzz/corpus/<target>/ (which stays unchanged).
#   fuzz.sh [SECONDS]      seconds per target (default 60, or FUZZ_SECONDS)
# Any crash, sanitizer report or failed check fails the run; the input that caused it is kept
# in build-fuzz/artifacts/. Prints the executions per target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${FUZZ_SECONDS:-60}}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: seconds must be a positive whole number, not '$seconds'" >&2; exit 2; }
jobs=${JOBS:-$(nproc)}
targets=(dispatcher chunk processing clap)

bash scripts/setup.sh build sanitizers

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMISTVALE_FUZZ=ON -DMISTVALE_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target "${targets[@]/%/_fuzzer}" >/dev/null

artifacts=$root/build-fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

summary=()
failed=()
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    log=$work/$target.log
    echo "== fuzz.sh: $target, $seconds s"
    # New inputs go to the scratch folder (the first one); the seed corpus is only read.
    if "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        summary+=("$(printf '%-12s %10s executions, no crash' "$target" "$runs")")
    else
        tail -n 40 "$log" >&2
        summary+=("$(printf '%-12s FAILED (input kept in %s)' "$target" "$artifacts")")
        failed+=("$target")
    fi
done

printf '== fuzz.sh: %s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ] || { echo "fuzz.sh: FAILED: ${failed[*]}" >&2; exit 1; }
