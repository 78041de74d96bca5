#!/usr/bin/env bash
# The batch benchmark: 200 short speech clips (espeak-ng, 22.05 kHz mono, as a data set's clips
# are) rendered by mistvale-render into a folder with --jobs 1 and with --jobs 4, three times each
# in turn; it prints the cores it had, the median times, the ratio, and checks that both give the
# same bytes. Then --process-rate: the same clips at 16 kHz (sox) rendered on one job at their own
# rate and with --process-rate 48000, three times each in turn, in times real time (the seconds
# of audio written over the seconds taken).
#   bench/batch_render.sh [TOOL]    (default: build/mistvale-render)
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(realpath "${1:-build/mistvale-render}")
[ -x "$tool" ] || { echo "batch_render.sh: no $tool (build it first)" >&2; exit 1; }
command -v espeak-ng >/dev/null || { echo "batch_render.sh: needs espeak-ng (bash scripts/setup.sh hosts)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

words=(mist valley evening echo river stone bell morning harbour lantern window meadow)
mkdir -p "$work/clips"
for i in $(seq -w 1 200); do
    n=$((10#$i))
    espeak-ng -w "$work/clips/clip$i.wav" \
        "Clip $n. The ${words[n % 12]} and the ${words[(n * 7) % 12]} are quiet tonight." 2>/dev/null
done
seconds=$(soxi -D "$work"/clips/*.wav 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}' || echo "?")

run() {  # run JOBS: prints the wall time in seconds
    rm -rf "$work/out$1" && mkdir -p "$work/out$1"
    local start end
    start=$(date +%s.%N)
    "$tool" --quiet --jobs "$1" -o "$work/out$1" "$work"/clips/*.wav
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

one=() four=()
for round in 1 2 3; do
    one+=("$(run 1)")
    four+=("$(run 4)")
done
diff -r "$work/out1" "$work/out4" >/dev/null || { echo "batch_render.sh: --jobs 1 and --jobs 4 gave other bytes" >&2; exit 1; }

t1=$(median "${one[@]}") t4=$(median "${four[@]}")

mkdir -p "$work/clips16k"
# A little below full scale: resampled speech can pass it, which the tool would say of every clip.
for clip in "$work"/clips/*.wav; do sox -q -v 0.8 "$clip" -r 16000 "$work/clips16k/${clip##*/}"; done
run16() {  # run16 [OPTIONS]: renders the 16 kHz clips on one job; prints the wall time in seconds
    rm -rf "$work/out16" && mkdir -p "$work/out16"
    local start end
    start=$(date +%s.%N)
    "$tool" --quiet --jobs 1 "$@" -o "$work/out16" "$work"/clips16k/*.wav
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}
written() { soxi -D "$work"/out16/*.wav | awk '{s += $1} END {printf "%.1f", s}'; }
own=() resampled=()
for round in 1 2 3; do
    own+=("$(run16)")
    own_seconds=$(written)
    resampled+=("$(run16 --process-rate 48000)")
    resampled_seconds=$(written)
done
to=$(median "${own[@]}") tr=$(median "${resampled[@]}")
printf 'cores            %s\n' "$(nproc)"
printf 'clips            200 (%s s of speech, 22.05 kHz mono), default settings, automatic tails\n' "$seconds"
printf 'jobs 1           %.2f s (median of %s)\n' "$t1" "${one[*]}"
printf 'jobs 4           %.2f s (median of %s)\n' "$t4" "${four[*]}"
printf 'speed-up         %sx (same bytes)\n' "$(awk -v a="$t1" -v b="$t4" 'BEGIN {printf "%.2f", a / b}')"
printf '16 kHz, own rate %.2f s for %s s written: %sx real time (median of %s)\n' "$to" "$own_seconds" \
    "$(awk -v a="$own_seconds" -v b="$to" 'BEGIN {printf "%.0f", a / b}')" "${own[*]}"
printf '16 kHz, --process-rate 48000  %.2f s for %s s written: %sx real time (median of %s)\n' "$tr" "$resampled_seconds" \
    "$(awk -v a="$resampled_seconds" -v b="$tr" 'BEGIN {printf "%.0f", a / b}')" "${resampled[*]}"
