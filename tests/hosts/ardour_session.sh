#!/usr/bin/env bash
# Runs a stereo 32-bit float WAV file (no other input is taken) through a plug-in inside a real
# Ardour session, headless: Ardour's Lua session interpreter on its Dummy backend creates a
# session in a temporary folder, puts the file on a stereo audio track with the plug-in on it,
# exports the session as a 32-bit float WAV file of the same length and quits.
#   bash ardour_session.sh [--reopen] vst PLUGIN.so INPUT.wav OUTPUT.wav [INDEX=VALUE]...
#   bash ardour_session.sh [--reopen] vst3 BUNDLE.vst3 INPUT.wav OUTPUT.wav [INDEX=VALUE]...
#   bash ardour_session.sh [--reopen] lv2 URI INPUT.wav OUTPUT.wav [INDEX=VALUE]...    (found through LV2_PATH)
# INDEX=VALUE sets the plug-in's control INDEX (from 0) through Ardour's Lua API. With --reopen
# the saved session is opened again by a second interpreter, and the output is its export: the
# plug-in as Ardour restores it from the session. Ardour keeps its configuration and caches in a
# temporary home. Exit 77 (skipped) when Ardour is not installed, except under CI, where that is a
# failure; on any other failure, the end of Ardour's log.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/ardour_tools.sh"

usage() {
    echo "usage: ardour_session.sh [--reopen] vst PLUGIN.so|vst3 BUNDLE.vst3|lv2 URI INPUT.wav OUTPUT.wav [INDEX=VALUE]..." >&2
    exit 2
}
die() {
    echo "ardour_session.sh: $1" >&2
    exit 1
}
# show_log TITLE FILE: Ardour prints a great deal; the end is what tells.
show_log() {
    echo "ardour_session.sh: $1; the end of its log:" >&2
    tail -n 40 "$2" >&2
}

reopen=0
if [ "${1:-}" = --reopen ]; then
    reopen=1
    shift
fi
[ $# -ge 4 ] || usage
format=$1 plugin=$2 input=$3 output=$4
shift 4
case "$format" in vst | vst3 | lv2) ;; *) usage ;; esac
for setting in "$@"; do
    [[ "$setting" =~ ^[0-9]+=[-+0-9.eE]+$ ]] || die "a setting is INDEX=VALUE: $setting"
done
[ -f "$input" ] || die "no input file $input"
[ -d "$(dirname "$output")" ] || die "no folder for $output"

lua=$(ardour_lua)
[ -n "$lua" ] || ardour_missing "no ardour*-lua"
session_script="$here/session.lua"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ardour_private_home "$work/home"
mkdir "$work/export"

case "$format" in
vst)
    [ -f "$plugin" ] || die "no plug-in file $plugin"
    scanner=$(ardour_vst_scanner)
    [ -n "$scanner" ] || ardour_missing "no ardour-vst-scanner"
    # Ardour lists only the VST files its scanner has cached, from the folders it searches.
    mkdir "$work/vst"
    cp "$plugin" "$work/vst/"
    # Ardour trusts a cache entry only when it is newer than the plug-in file, in whole seconds.
    touch -d "@$(($(date +%s) - 60))" "$work/vst/$(basename "$plugin")"
    export LXVST_PATH="$work/vst"
    LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        timeout 60 "$scanner" -v -f "$work/vst/$(basename "$plugin")" >"$work/scan.log" 2>&1 || true
    name=$(cat "$work"/home/.cache/ardour*/vst/*.v2i 2>/dev/null | grep -o '<VST2Info[^>]*>' |
        grep -o ' name="[^"]*"' | head -n 1 | cut -d'"' -f2 || true)
    [ -n "$name" ] || { show_log "Ardour's scanner did not take $plugin" "$work/scan.log"; exit 1; }
    id=$name
    ;;
vst3)
    [ -d "$plugin" ] || die "no VST3 bundle $plugin"
    scanner=$(ardour_vst3_scanner)
    [ -n "$scanner" ] || ardour_missing "no ardour-vst3-scanner"
    # Ardour lists only the bundles its scanner has cached, from the folders it searches: ~/.vst3
    # among them. Its cache must be newer than the module, in whole seconds.
    bundle="$HOME/.vst3/$(basename "$plugin")"
    mkdir -p "$HOME/.vst3"
    cp -r "$plugin" "$bundle"
    find "$bundle" -exec touch -d "@$(($(date +%s) - 60))" {} +
    LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        timeout 60 "$scanner" -v -f "$bundle" >"$work/scan.log" 2>&1 || true
    name=$(cat "$work"/home/.cache/ardour*/vst/*.v3i 2>/dev/null | grep -o '<VST3Info[^>]*>' |
        grep -o ' name="[^"]*"' | head -n 1 | cut -d'"' -f2 || true)
    [ -n "$name" ] || { show_log "Ardour's VST3 scanner did not take $plugin" "$work/scan.log"; exit 1; }
    id=$name
    ;;
lv2)
    id=$plugin
    ;;
esac

# run_session WHAT LOG EXPORTED SCRIPT ARG...: the interpreter on SCRIPT, which must export
# EXPORTED; prints the controls it reports.
run_session() {
    local what=$1 log=$2 status=0
    exported=$3
    shift 3
    timeout 120 "$lua" "$@" >"$log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ] || [ ! -s "$exported" ]; then
        [ "$status" -eq 124 ] && echo "ardour_session.sh: Ardour did not finish within 120 s" >&2
        show_log "$what failed (exit status $status)" "$log"
        exit 1
    fi
    grep -E '^control ' "$log" || true
}

run_session "the Ardour session" "$work/session.log" "$work/export/export.wav" \
    "$session_script" "$format" "$id" "$(realpath "$input")" "$work/session" "$work/export" "$@"
if [ "$reopen" = 1 ]; then
    mkdir "$work/reopened"
    run_session "the reopened Ardour session" "$work/reopen.log" "$work/reopened/export.wav" \
        "$here/reopen.lua" "$work/session" "$work/reopened"
fi
cp "$exported" "$output.partial"
mv -f "$output.partial" "$output"
