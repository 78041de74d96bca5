#!/usr/bin/env bash
# Times the LV2 build of Mistvale and Debian's LV2 reverbs with lilv's own harness, lv2bench,
# round by round in one run (so all contenders share the machine's state), and prints each one's
# median time per frame and its ratio to Mistvale's.
#   bench/lv2bench.sh [--rounds N] [--frames N]     (default: 9 rounds of 480000 frames, 10 s at 48 kHz)
# Peers: Ardour's a-reverb (ardour-lv2-plugins), Calf Reverb (calf-plugins), mda Ambience (mda-lv2);
# a peer that is not installed is left out with a note.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MISTVALE_BENCH_BUILD:-$root/build-bench}"
rounds=9
frames=480000
block=512

while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds="${2:?--rounds needs a number}"; shift 2 ;;
    --frames) frames="${2:?--frames needs a number}"; shift 2 ;;
    -h | --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "lv2bench.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    esac
done
for value in "$rounds" "$frames"; do
    [[ "$value" =~ ^[1-9][0-9]*$ ]] || { echo "lv2bench.sh: not a positive whole number: $value" >&2; exit 2; }
done
command -v lv2bench >/dev/null || { echo "lv2bench.sh: lv2bench not found (apt-get install lilv-utils)" >&2; exit 1; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=OFF >/dev/null
cmake --build "$build" --target mistvale_lv2_bundle -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
[ -f "$build/mistvale.lv2/manifest.ttl" ] || { echo "lv2bench.sh: no LV2 bundle was built (is lv2-dev installed?)" >&2; exit 1; }

# Mistvale from the build folder alone, so an installed copy cannot stand in for it; the peers
# from the system folders.
system_path="/usr/lib/lv2:/usr/local/lib/lv2"
for folder in /usr/lib/ardour*/LV2; do [ -d "$folder" ] && system_path="$system_path:$folder"; done
names=("Mistvale (LV2)" "Ardour a-reverb" "Calf Reverb" "mda Ambience")
uris=("urn:quillforge:mistvale" "urn:ardour:a-reverb" "http://calf.sourceforge.net/plugins/Reverb"
    "http://drobilla.net/plugins/mda/Ambience")
paths=("$build" "$system_path" "$system_path" "$system_path")

# Seconds for one lv2bench run of contender $1, or nothing if it cannot be hosted.
seconds_for() {
    LV2_PATH="${paths[$1]}" lv2bench -b "$block" -n "$frames" "${uris[$1]}" 2>/dev/null |
        awk -v uri="${uris[$1]}" '$2 == uri { print $1 }' || true
}

declare -a times
hosted=()
for i in "${!uris[@]}"; do
    first="$(seconds_for "$i")"
    if [ -z "$first" ]; then
        [ "$i" -eq 0 ] && { echo "lv2bench.sh: lv2bench could not run Mistvale" >&2; exit 1; }
        echo "note: ${names[$i]} (${uris[$i]}) not hostable here; left out" >&2
        continue
    fi
    hosted+=("$i")
done
for ((round = 1; round <= rounds; ++round)); do
    for i in "${hosted[@]}"; do
        t="$(seconds_for "$i")"
        [ -n "$t" ] || { echo "lv2bench.sh: ${names[$i]} failed in round $round" >&2; exit 1; }
        times[i]="${times[i]:-} $t"
    done
done

median_ns_per_frame() {
    tr ' ' '\n' <<<"$1" | grep . | sort -g | awk -v frames="$frames" '
        { v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m * 1e9 / frames }'
}

echo "lv2bench -b $block, $frames frames at 48 kHz, median of $rounds rounds"
printf '%-18s %10s %12s\n' "plugin" "ns/frame" "x Mistvale"
reference="$(median_ns_per_frame "${times[0]}")"
for i in "${hosted[@]}"; do
    ns="$(median_ns_per_frame "${times[$i]}")"
    printf '%-18s %10s %12s\n' "${names[$i]}" "$ns" "$(awk -v a="$ns" -v b="$reference" 'BEGIN { printf "%.2f", a / b }')"
done
