#!/usr/bin/env bash
# Configures a separate Release build with the benchmarks (build-bench beside the sources),
# builds the plug-in and the benchmark program, and runs it. Arguments go to mistvale_bench,
# e.g. bench/run.sh --rounds 15 --seconds 0.25, or bench/run.sh --no-peers; for a profile of one
# contender: bench/run.sh --list, then perf record build-bench/bench/mistvale_bench --profile ID 5.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MISTVALE_BENCH_BUILD:-$root/build-bench}"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$root/scripts/setup.sh" build bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_BENCH=ON -DMISTVALE_TESTS=OFF >/dev/null
cmake --build "$build" --target mistvale_bench -j "$jobs" >/dev/null

if ! ls /usr/lib/lxvst/Dragonfly*.so >/dev/null 2>&1; then
  echo "note: no Dragonfly peers in /usr/lib/lxvst (apt-get install dragonfly-reverb-vst); Mistvale only" >&2
fi
exec "$build/bench/mistvale_bench" "$@"
