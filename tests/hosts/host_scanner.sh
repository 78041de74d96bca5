#!/usr/bin/env bash
# Loads the built plug-in in a real third-party host's headless scanner and checks what it found.
#   host_scanner.sh ardour|qtractor PLUGIN.so
#   host_scanner.sh ardour-vst3 BUNDLE.vst3
#   host_scanner.sh qtractor-clap PLUGIN.clap
# Exit 77 (skipped) when the scanner is not installed, except under CI, where that is a failure.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: host_scanner.sh ardour|qtractor PLUGIN.so | ardour-vst3 BUNDLE.vst3 | qtractor-clap PLUGIN.clap" >&2; exit 2; }
host=$1
plugin=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/ardour_tools.sh"

expect() {  # expect TEXT PATTERN DESCRIPTION
    if ! grep -qE -- "$2" <<<"$1"; then
        echo "FAIL: $3 (no match for $2)"
        failed=1
    fi
}
failed=0

# Qtractor's scanner on the plug-in, with the hint for its format (VST, CLAP): prints what the
# scanner printed and sets `line` to the scanner's line for the plug-in.
qtractor_scan() {
    local scanner output
    scanner=$(ls /usr/lib/*/qtractor/qtractor_plugin_scan 2>/dev/null | head -n 1 || true)
    [ -n "$scanner" ] || host_missing "qtractor scanner not installed (apt-get install --no-install-recommends qtractor)"
    output=$(echo "$1:$plugin" | QT_QPA_PLATFORM=offscreen timeout 120 "$scanner" 2>&1 || true)
    echo "$output"
    line=$(grep -F "|$plugin|" <<<"$output" | head -n 1 || true)
}

# Ardour's scanner (SCANNER names it: ardour_vst_scanner, ardour_vst3_scanner) on the plug-in, in a
# private home: prints what the scanner printed and sets `output` to it. Its exit status is 0 even
# when it fails: judge it by what it prints and caches in "$home". Its libraries live beside it.
ardour_scan() {  # ardour_scan SCANNER
    local scanner
    scanner=$("$1")
    [ -n "$scanner" ] || ardour_missing "no ${1//_/-}"
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    output=$(ardour_private_home "$home"
        LD_LIBRARY_PATH="$(dirname "$scanner")" timeout 120 "$scanner" -v -f "$plugin" 2>&1 || true)
    echo "$output"
}

case "$host" in
ardour)
    ardour_scan ardour_vst_scanner
    expect "$output" "Found Plugin:.*Mistvale" "scanner found the plug-in"
    cache=$(cat "$home"/.cache/ardour*/vst/*.v2i 2>/dev/null || true)
    echo "$cache"
    info=$(grep -o '<VST2Info[^>]*>' <<<"$cache" || true)
    expect "$info" 'name="Mistvale"' "name"
    expect "$info" 'creator="quillforge"' "creator"
    expect "$info" 'category="Effect"' "category"
    expect "$info" 'n_inputs="2"' "two inputs"
    expect "$info" 'n_outputs="2"' "two outputs"
    expect "$info" 'has_editor="0"' "no editor"
    expect "$info" 'can_process_replace="1"' "process replacing"
    ;;
ardour-vst3)
    ardour_scan ardour_vst3_scanner
    # A module that fails to load (a Windows one in a Linux bundle, say) is an [ERROR] line.
    expect "$output" "Found Plugin: Mistvale" "scanner found the plug-in"
    if grep -qiE '^\[ERROR\]' <<<"$output"; then echo "FAIL: the scanner reported an error"; failed=1; fi
    cache=$(cat "$home"/.cache/ardour*/vst/*.v3i 2>/dev/null || true)
    echo "$cache"
    [ "$(grep -c '<VST3Info' <<<"$cache")" = 1 ] || { echo "FAIL: not exactly one VST3Info"; failed=1; }
    info=$(grep -o '<VST3Info[^>]*>' <<<"$cache" || true)
    expect "$info" 'uid="1BEA63D0BC097213744691ED69A3C2EE"' "class ID"
    expect "$info" 'name="Mistvale"' "name"
    expect "$info" 'vendor="quillforge"' "vendor"
    expect "$info" 'category="Fx\|Reverb"' "subcategories"
    expect "$info" 'version="1.0.0"' "version"
    expect "$info" 'n_inputs="2"' "two inputs"
    expect "$info" 'n_outputs="2"' "two outputs"
    expect "$info" 'n_aux_inputs="0" n_aux_outputs="0" n_midi_inputs="0" n_midi_outputs="0"' "no other buses"
    ;;
qtractor)
    qtractor_scan VST
    # Type|name|audio in:out|MIDI in:out|parameters in:out|flags|file|index|id
    IFS='|' read -r type name audio midi params flags _file _index id <<<"$line"
    [ "${type:-}" = VST ] || { echo "FAIL: no VST line"; failed=1; }
    [ "${name:-}" = Mistvale ] || { echo "FAIL: name '${name:-}'"; failed=1; }
    [ "${audio:-}" = 2:2 ] || { echo "FAIL: audio '${audio:-}'"; failed=1; }
    [ "${midi:-}" = 0:0 ] || { echo "FAIL: MIDI '${midi:-}'"; failed=1; }
    [ "${params%%:*}" = 5 ] || { echo "FAIL: parameters '${params:-}'"; failed=1; }
    expect ",${flags:-}," ",EXT," "chunk flag"
    if grep -q ",GUI," <<<",${flags:-},"; then echo "FAIL: GUI flag"; failed=1; fi
    [ "${id:-}" = 0x6d73616c ] || { echo "FAIL: id '${id:-}'"; failed=1; }
    ;;
qtractor-clap)
    qtractor_scan CLAP
    # Type|name|audio in:out|note in:out|parameters in:out|flags|file|index|hash (new each run)
    IFS='|' read -r type name audio notes params flags _file index _hash <<<"$line"
    [ "${type:-}" = CLAP ] || { echo "FAIL: no CLAP line"; failed=1; }
    [ "${name:-}" = Mistvale ] || { echo "FAIL: name '${name:-}'"; failed=1; }
    [ "${audio:-}" = 2:2 ] || { echo "FAIL: audio '${audio:-}'"; failed=1; }
    [ "${notes:-}" = 0:0 ] || { echo "FAIL: note ports '${notes:-}'"; failed=1; }
    [ "${params:-}" = 6:0 ] || { echo "FAIL: parameters '${params:-}' (five and the bypass)"; failed=1; }
    expect ",${flags:-}," ",EXT," "state flag"
    expect ",${flags:-}," ",RT," "real-time flag"
    if grep -q ",GUI," <<<",${flags:-},"; then echo "FAIL: GUI flag"; failed=1; fi
    [ "${index:-}" = 0 ] || { echo "FAIL: index '${index:-}'"; failed=1; }
    ;;
*)
    echo "usage: host_scanner.sh ardour|qtractor PLUGIN.so | ardour-vst3 BUNDLE.vst3 | qtractor-clap PLUGIN.clap" >&2
    exit 2
    ;;
esac
[ "$failed" = 0 ] && echo "$host scanner: OK"
exit "$failed"
