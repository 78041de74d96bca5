#!/usr/bin/env bash
# Builds and runs the benchmarks, then refreshes the results table in bench/README.md.
#   bench/run.sh [mistvale_bench options]       e.g. --rounds 15 --seconds 0.25, or --no-peers
# 1. Linux: a Release build with the benchmarks (build-bench beside the sources), the plug-in (on
#    the fastest path the machine runs), its build on the SSE2 path (mistvale-sse2) and, where the
#    plug-in runs AVX-512, its build on the AVX path (mistvale-avx) timed in the same rounds, against the Dragonfly peers and, when MISTVALE_BENCH_BASELINE names a revision
#    (none by default; e.g. aabf501, the last one before the AVX path, or 3576178, the last one
#    before the engine ran in lanes), against the plug-in as that revision built it (and its SSE2
#    build, where it has one), for the per-frame and per-step costs of each path against that
#    one's in the same rounds;
#    MISTVALE_BENCH_RUNS runs (5 by default), each figure the median over them.
# 2. LV2, unless MISTVALE_BENCH_LV2=0 or lv2bench is missing: bench/lv2bench.sh times the LV2 build
#    and Debian's LV2 reverbs with lilv's own harness, round by round.
# 3. Windows, unless MISTVALE_BENCH_WINDOWS=0 or the cross compilers or wine are missing: the same
#    bench program cross-built for 32-bit and 64-bit Windows, both run under wine at the same time
#    (two processes, so that the load of the machine hits both alike) pass after pass (passes,
#    below), Mistvale's DLLs alone, on both paths.
# For a profile of one contender: bench/run.sh --list, then
#   valgrind --tool=callgrind build-bench/bench/mistvale_bench --no-peers --profile ID 2
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MISTVALE_BENCH_BUILD:-$root/build-bench}"
jobs="${JOBS:-4}"
readme="$root/bench/README.md"
work="$(mktemp -d)"
passes=5
wine_started=0
# A failed pass exits with wineserver still running on the prefix inside $work.
cleanup() {
  if [ "$wine_started" = 1 ]; then wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/setup.sh" build bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_BENCH=ON -DMISTVALE_TESTS=OFF >/dev/null
cmake --build "$build" --target mistvale_bench -j "$jobs" >/dev/null

listing=0
case " $* " in *" --list "* | *" --profile "*) listing=1 ;; esac
baseline_rev="${MISTVALE_BENCH_BASELINE:-}"
baseline_args=()
if [ "$listing" = 1 ]; then baseline_rev=""; fi
if [ -n "$baseline_rev" ]; then
  # A commit, not a branch name, as the cache key: a branch that moves is built again.
  if commit="$(git -C "$root" rev-parse --short --verify --quiet "$baseline_rev^{commit}")"; then
    baseline_rev="$commit"
    dir="$build-baseline-$baseline_rev"
    if [ ! -f "$dir/build/mistvale.so" ]; then
      rm -rf "$dir" && mkdir -p "$dir/src"
      git -C "$root" archive "$baseline_rev" | tar -x -C "$dir/src"
      cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=OFF -DMISTVALE_BENCH=ON >/dev/null
      cmake --build "$dir/build" --target mistvale -j "$jobs" >/dev/null
      # Its build on the SSE2 path, where the revision has one (none before the AVX path).
      cmake --build "$dir/build" --target mistvale_sse2 -j "$jobs" >/dev/null 2>&1 || true
    fi
    baseline_args=(--baseline "$dir/build/mistvale.so")
    if [ -f "$dir/build/mistvale-sse2.so" ]; then baseline_args+=(--baseline-sse2 "$dir/build/mistvale-sse2.so"); fi
  else
    echo "note: revision $baseline_rev is not in this clone (a shallow clone?); no baseline" >&2
    baseline_rev=""
  fi
fi

if ! ls /usr/lib/lxvst/Dragonfly*.so >/dev/null 2>&1; then
  echo "note: no Dragonfly peers in /usr/lib/lxvst (apt-get install dragonfly-reverb-vst); Mistvale only" >&2
fi
if [ "$listing" = 1 ]; then
  "$build/bench/mistvale_bench" "$@"
  exit 0
fi

# The median of the numbers on standard input; of an even count, the mean of the middle two, as
# in bench/lv2bench.sh.
median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Several runs, each a process of its own, and each figure the median over them: now and then one
# instance runs 10 to 30 % slower for a whole run (where its memory lands in the caches, it seems),
# which a second process does not repeat.
runs="${MISTVALE_BENCH_RUNS:-5}"
for run in $(seq "$runs"); do
  echo "Run $run of $runs:"
  "$build/bench/mistvale_bench" --summary "$work/linux-$run.txt" "${baseline_args[@]}" "$@"
  echo
done
cat "$work"/linux-*.txt | awk '{print $1}' | sort -u | while read -r key; do
  echo "$key $(cat "$work"/linux-*.txt | awk -v k="$key" '$1 == k {print $2}' | median)"
done >"$work/linux.txt"

lv2=0
if [ "${MISTVALE_BENCH_LV2:-1}" != 0 ] && command -v lv2bench >/dev/null; then
  lv2=1
  echo
  bash "$root/bench/lv2bench.sh" | tee "$work/lv2.txt"
fi

windows=0
if [ "${MISTVALE_BENCH_WINDOWS:-1}" != 0 ] && command -v wine >/dev/null &&
  command -v i686-w64-mingw32-g++ >/dev/null && command -v x86_64-w64-mingw32-g++ >/dev/null; then
  windows=1
  for arch in i686 x86_64; do
    dir="$build-win-$arch"
    cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DMISTVALE_BENCH=ON -DMISTVALE_TESTS=OFF >/dev/null
    cmake --build "$dir" --target mistvale_bench -j "$jobs" >/dev/null
  done
  export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d"
  wine_started=1
  wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
  echo
  # Each pass runs both programs at the same time; the ratio is taken pass by pass.
  echo "Windows DLLs under wine, 32-bit and 64-bit at the same time, $passes passes:"
  for pass in $(seq "$passes"); do
    for arch in i686 x86_64; do
      wine "$build-win-$arch/bench/mistvale_bench.exe" --no-peers --rounds 11 --seconds 0.5 \
        --summary "Z:$work/$arch-$pass.txt" </dev/null >"$work/$arch.log" 2>&1 &
    done
    wait
    for arch in i686 x86_64; do
      [ -s "$work/$arch-$pass.txt" ] ||
        { tr -d '\r' <"$work/$arch.log" >&2; echo "run.sh: the $arch bench failed" >&2; exit 1; }
    done
    printf '  pass %d: float %s us (32-bit), %s us (64-bit) per 512 frames; SSE2 path %s us, %s us\n' "$pass" \
      "$(awk '$1 == "float_us_per_block" {print $2}' "$work/i686-$pass.txt")" \
      "$(awk '$1 == "float_us_per_block" {print $2}' "$work/x86_64-$pass.txt")" \
      "$(awk '$1 == "sse2_float_us_per_block" {print $2}' "$work/i686-$pass.txt")" \
      "$(awk '$1 == "sse2_float_us_per_block" {print $2}' "$work/x86_64-$pass.txt")"
  done
  wineserver -k >/dev/null 2>&1 || true
  # Each figure's median over the passes, as a summary of its own.
  for arch in i686 x86_64; do
    for key in float_us_per_block sse2_float_us_per_block ratio:plugin-double/plugin-float plugin_on_avx; do
      echo "$key $(cat "$work/$arch"-*.txt | awk -v k="$key" '$1 == k {print $2}' | median)"
    done >"$work/$arch.txt"
  done
  # The 32-bit / 64-bit ratio of each path, pass by pass.
  for key in float_us_per_block sse2_float_us_per_block; do
    for pass in $(seq "$passes"); do
      paste "$work/i686-$pass.txt" "$work/x86_64-$pass.txt" | awk -v k="$key" '$1 == k {print $2 / $4}'
    done | median >"$work/win-ratio-$key.txt"
  done
fi

# The table: one row per figure, from the summaries.
value() { awk -v k="$2" '$1 == k {printf "%.3g", $2}' "$1"; }
cpu="$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)"
{
  echo "Run $(date -u '+%Y-%m-%d %H:%M UTC') on ${cpu:-an unknown CPU} ($(nproc) cores, shared), $(c++ --version | head -1);"
  echo "48 kHz, 512-frame blocks, stereo noise at 0.5, default parameters unless named. Ratios are medians"
  echo "of per-round ratios, both sides timed moments apart; each figure is the median of $runs runs."
  echo
  l="$work/linux.txt"
  on512="$(awk '$1 == "plugin_on_avx512" {print $2}' "$l")"
  if [ "$on512" = 1 ]; then
    path="AVX-512 path"
    plate_aim="at least 3.3 (3.5) on the AVX-512 path"
  elif [ "$(awk '$1 == "plugin_on_avx" {print $2}' "$l")" = 1 ]; then
    path="AVX path (this machine runs no AVX-512)"
    plate_aim="at least 3.1 on the AVX path"
  else
    path="SSE2 path (this machine runs no AVX)"
    plate_aim=""
  fi
  echo "The plug-in ran its $path; the rows marked \"SSE2 path\" are its build on the SSE2 path"
  echo "(mistvale-sse2), those marked \"AVX path\" its build on the AVX path (mistvale-avx, where the"
  echo "plug-in runs AVX-512), timed in the same rounds."
  echo
  echo "| Figure | Value | Aim |"
  echo "|---|---|---|"
  awk -v aim="$plate_aim" '$1 ~ /^peer:/ { name = substr($1, 6); gsub("_", " ", name);
       printf "| %s / Mistvale float, time per block | %.3g | %s |\n", name, $2,
              (name == "Dragonfly Plate Reverb") ? aim : "" }' "$l"
  awk '$1 ~ /^peer_avx:/ { name = substr($1, 10); gsub("_", " ", name);
       printf "| AVX path: %s / Mistvale float, time per block | %.3g | %s |\n", name, $2,
              (name == "Dragonfly Plate Reverb") ? "at least 3.1" : "" }' "$l"
  awk '$1 ~ /^peer_sse2:/ { name = substr($1, 11); gsub("_", " ", name);
       printf "| SSE2 path: %s / Mistvale float, time per block | %.3g | %s |\n", name, $2,
              (name == "Dragonfly Plate Reverb") ? "at least 1.8 (2.0)" : "" }' "$l"
  # A row only where the run has its figure.
  row() { local v; v=$(value "$l" "$2"); [ -z "$v" ] || echo "| $1 | $v | $3 |"; }
  row "Dragonfly Plate Reverb / Mistvale float, 16 instances in turn" ratio:plate-instances-16/instances-16 ""
  row "AVX path: Dragonfly Plate Reverb / Mistvale float, 16 instances in turn" \
    ratio:plate-instances-16/avx-instances-16 "at least 2.9"
  row "16 instances in turn / one instance, per block" ratio:instances-16/plugin-float ""
  row "Dragonfly Plate Reverb / Mistvale float, 32-frame blocks" ratio:plate-block-32/block-32 ""
  row "AVX-512 path / AVX path, float, time per block" ratio:plugin-float/avx-float "at most 0.92"
  row "16 instances in turn, AVX-512 path / AVX path" ratio:instances-16/avx-instances-16 ""
  echo "| SSE2 path / plug-in, float, time per block | $(value "$l" ratio:sse2-float/plugin-float) | |"
  echo "| double / float, plug-in | $(value "$l" ratio:plugin-double/plugin-float) | at most 1 |"
  echo "| SSE2 path: double / float | $(value "$l" ratio:sse2-double/sse2-float) | at most 1 |"
  echo "| VST3 / VST 2.4 plug-in, float, time per block | $(value "$l" ratio:vst3-float/plugin-float) | at most 1.05 |"
  echo "| VST3 / VST 2.4 plug-in, double, time per block | $(value "$l" ratio:vst3-double/plugin-double) | at most 1.05 |"
  echo "| CLAP / VST 2.4, float, time per block | $(value "$l" ratio:clap-float/plugin-float) | at most 1.05 |"
  echo "| CLAP / VST 2.4, double, time per block | $(value "$l" ratio:clap-double/plugin-double) | at most 1.05 |"
  echo "| silence / noise, float | $(value "$l" ratio:silence-float/plugin-float) | at most 1.1 |"
  echo "| silence / noise, double | $(value "$l" ratio:silence-double/plugin-double) | at most 1.1 |"
  echo "| SSE2 path: silence / noise, float | $(value "$l" ratio:sse2-silence-float/sse2-float) | at most 1.1 |"
  echo "| SSE2 path: silence / noise, double | $(value "$l" ratio:sse2-silence-double/sse2-double) | at most 1.1 |"
  echo "| worst block / median block, float | $(value "$l" worst_over_median_float) | at most 1.5 |"
  echo "| worst block / median block, double | $(value "$l" worst_over_median_double) | at most 1.5 |"
  echo "| SSE2 path: worst block / median block, float | $(value "$l" sse2_worst_over_median_float) | at most 1.5 |"
  echo "| SSE2 path: worst block / median block, double | $(value "$l" sse2_worst_over_median_double) | at most 1.5 |"
  echo "| Replace 1 / Replace 0.5 | $(value "$l" ratio:replace-1/plugin-float) | |"
  echo "| 96 kHz / 48 kHz, per frame (a step every 3rd frame, not 2nd) | $(value "$l" ratio:rate-96k/plugin-float) | |"
  echo "| 32-frame / 512-frame blocks, per frame | $(value "$l" ratio:block-32/plugin-float) | at most 1.04 |"
  row "AVX path: 32-frame / 512-frame blocks, per frame" ratio:avx-block-32/avx-float "at most 1.04"
  echo "| 4096-frame / 512-frame blocks, per frame | $(value "$l" ratio:block-4096/plugin-float) | |"
  echo "| Mistvale float, us per 512 frames | $(value "$l" float_us_per_block) | |"
  echo "| SSE2 path: Mistvale float, us per 512 frames | $(value "$l" sse2_float_us_per_block) | |"
  echo "| per-frame work, ns per frame (fit over Derez) | $(value "$l" ns_per_frame) | |"
  echo "| SSE2 path: per-frame work, ns per frame (fit over Derez) | $(value "$l" sse2_ns_per_frame) | |"
  echo "| network step with tail shaping, ns per step (fit over Derez) | $(value "$l" ns_per_step) | |"
  echo "| SSE2 path: network step with tail shaping, ns per step (fit over Derez) | $(value "$l" sse2_ns_per_step) | |"
  echo "| network steps with tail shaping alone, AVX, ns per step | $(value "$l" network_avx_ns_per_step) | |"
  echo "| network steps with tail shaping alone, SSE2, ns per step | $(value "$l" network_ns_per_step) | |"
  if [ -n "$baseline_rev" ]; then
    echo "| this build / revision $baseline_rev, float, time per block | $(value "$l" baseline_block_ratio) | |"
    echo "| this build / revision $baseline_rev, per-frame work ($(value "$l" baseline_ns_per_frame) ns per frame there) | $(value "$l" baseline_frame_ratio) | |"
    echo "| this build / revision $baseline_rev, network step ($(value "$l" baseline_ns_per_step) ns per step there) | $(value "$l" baseline_step_ratio) | |"
    echo "| SSE2 path: this build / revision $baseline_rev, float, time per block | $(value "$l" baseline_sse2_block_ratio) | at most 1.02 of aabf501 |"
    row "SSE2 path: this build / revision $baseline_rev's SSE2 build, float, time per block" \
      ratio:sse2-float/baseline-sse2-float "at most 1.02"
    echo "| SSE2 path: this build / revision $baseline_rev, per-frame work | $(value "$l" baseline_sse2_frame_ratio) | |"
    echo "| SSE2 path: this build / revision $baseline_rev, network step | $(value "$l" baseline_sse2_step_ratio) | |"
  fi
  echo "| instance state, bytes | $(awk '$1 == "state_bytes" {print $2}' "$l") | |"
  if [ "$windows" = 1 ]; then
    echo "| Windows under wine: 32-bit DLL, float, us per 512 frames | $(value "$work/i686.txt" float_us_per_block) | |"
    echo "| Windows under wine: 64-bit DLL, float, us per 512 frames | $(value "$work/x86_64.txt" float_us_per_block) | |"
    echo "| Windows under wine: 32-bit / 64-bit DLL, float (median of $passes passes) | $(awk '{printf "%.3g", $1}' "$work/win-ratio-float_us_per_block.txt") | at most 1.5 |"
    echo "| Windows under wine, SSE2 path: 32-bit DLL, float, us per 512 frames | $(value "$work/i686.txt" sse2_float_us_per_block) | |"
    echo "| Windows under wine, SSE2 path: 64-bit DLL, float, us per 512 frames | $(value "$work/x86_64.txt" sse2_float_us_per_block) | |"
    echo "| Windows under wine, SSE2 path: 32-bit / 64-bit DLL, float (median of $passes passes) | $(awk '{printf "%.3g", $1}' "$work/win-ratio-sse2_float_us_per_block.txt") | at most 1.5 |"
    echo "| Windows under wine: 32-bit DLL, double / float | $(value "$work/i686.txt" ratio:plugin-double/plugin-float) | |"
  fi
  if [ "$lv2" = 1 ]; then
    echo
    echo "The LV2 build beside Debian's LV2 reverbs, timed by lv2bench (bench/lv2bench.sh):"
    echo
    echo '```'
    cat "$work/lv2.txt"
    echo '```'
  fi
} >"$work/table.md"

# Between the markers of bench/README.md; the rest of the file stays as it is.
begin='<!-- results: written by bench/run.sh -->'
end='<!-- end of results -->'
if [ -f "$readme" ] && grep -qF "$begin" "$readme" && grep -qF "$end" "$readme"; then
  awk -v begin="$begin" -v end="$end" -v table="$work/table.md" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip' "$readme" >"$work/README.md"
  mv "$work/README.md" "$readme"
  echo
  echo "bench/README.md: results table refreshed"
else
  echo "run.sh: $readme has no results markers; the table:" >&2
  cat "$work/table.md"
fi
