#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan (build-fuzz/) and runs each for a
# bounded time, starting from the seed corpus in fuzz/corpus/<target>/ (which stays unchanged).
#   fuzz.sh [--coverage] [SECONDS [TARGET...]]
#     SECONDS     per target (default 60, or FUZZ_SECONDS)
#     TARGET...   only these (default: every target fuzz/CMakeLists.txt builds)
#     --coverage  then runs each target's seeds and every input its run added through a build
#                 instrumented for llvm-cov (build-fuzz-coverage/), and reports the line coverage
#                 of the code under formats/, dsp/ and tools/ that the target links (per file in
#                 build-fuzz-coverage/<target>.txt)
# The targets run side by side, JOBS at a time. Any crash, sanitizer report or failed check fails
# the run; the input that caused it is kept in build-fuzz/artifacts/. Prints the executions per
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
coverage=0
if [ "${1:-}" = --coverage ]; then
    coverage=1
    shift
fi
seconds=${1:-${FUZZ_SECONDS:-60}}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: seconds must be a positive whole number, not '$seconds'" >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))
jobs=${JOBS:-$(nproc)}

groups=(build sanitizers)
[ "$coverage" = 1 ] && groups+=(coverage)
bash scripts/setup.sh "${groups[@]}"

# Configures and builds every fuzz target in the folder $1, with the cmake options that follow.
build() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMISTVALE_FUZZ=ON -DMISTVALE_TESTS=OFF "$@" >/dev/null
    cmake --build "$folder" -j"$jobs" --target fuzzers >/dev/null
}
build build-fuzz
mapfile -t built <build-fuzz/fuzz/targets.txt
targets=("$@")
[ $# -gt 0 ] || targets=("${built[@]}")
for target in "${targets[@]}"; do
    [[ " ${built[*]} " == *" $target "* ]] || { echo "fuzz.sh: no target '$target' (built: ${built[*]})" >&2; exit 2; }
done

artifacts=$root/build-fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# New inputs go to the scratch folder (the first one); the seed corpus is only read. The outcome
# goes to $work/<target>.result: the executions, or nothing for a failure.
fuzz() {
    local target=$1
    mkdir -p "$work/$target"
    if "build-fuzz/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
        "$work/$target" "fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
        sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log" >"$work/$target.result"
    else
        : >"$work/$target.result"
    fi
}

echo "== fuzz.sh: ${targets[*]}, $seconds s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    fuzz "$target" &
    if ((++running >= jobs)); then
        wait -n
        ((running--))
    fi
done
wait

# Line coverage over what each target's corpus reaches, as llvm-cov reports it for our own
# folders: "covered of lines (percent)".
declare -A lines
if [ "$coverage" = 1 ]; then
    build build-fuzz-coverage -DMISTVALE_FUZZ_COVERAGE=ON
    for target in "${targets[@]}"; do
        [ -s "$work/$target.result" ] || continue
        binary=build-fuzz-coverage/fuzz/${target}_fuzzer
        LLVM_PROFILE_FILE="$work/$target.profraw" "$binary" -runs=0 "$work/$target" "fuzz/corpus/$target" \
            >"$work/$target.replay.log" 2>&1
        llvm-profdata-14 merge -sparse "$work/$target.profraw" -o "$work/$target.profdata"
        llvm-cov-14 report "$binary" -instr-profile="$work/$target.profdata" \
            "$root/formats" "$root/dsp" "$root/tools" >"build-fuzz-coverage/$target.txt"
        lines[$target]=$(awk '$1 == "TOTAL" { printf "%d of %d lines (%s)", $8 - $9, $8, $10 }' \
            "build-fuzz-coverage/$target.txt")
    done
fi

failed=()
for target in "${targets[@]}"; do
    runs=$(cat "$work/$target.result")
    if [ -n "$runs" ]; then
        line=$(printf '%-12s %10s executions, no crash' "$target" "$runs")
        [ -n "${lines[$target]:-}" ] && line+=", covering ${lines[$target]}"
        echo "== fuzz.sh: $line"
    else
        tail -n 40 "$work/$target.log" >&2
        printf '== fuzz.sh: %-12s FAILED (input kept in %s)\n' "$target" "$artifacts"
        failed+=("$target")
    fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz.sh: FAILED: ${failed[*]}" >&2; exit 1; }
