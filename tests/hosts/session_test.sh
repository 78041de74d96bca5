#!/usr/bin/env bash
# The headless Ardour session test: generates the test signal, runs it through the plug-in in an
# Ardour session, and checks the export.
#   session_test.sh compare COMPARE_TOOL vst|vst3|lv2 PLUGIN [INDEX=VALUE]...   against our VST render
#   session_test.sh reopened COMPARE_TOOL vst|vst3|lv2 PLUGIN [INDEX=VALUE]...  the same, from the
#                                                        session saved and opened again
#   session_test.sh audible|identical COMPARE_TOOL vst|vst3|lv2 PLUGIN [INDEX=VALUE]...
# "audible": any plug-in made a sound with a tail; "identical": the export is the input itself.
# Exit 77 (skipped) when Ardour is not installed, except under CI.
set -euo pipefail
[ $# -ge 4 ] || { echo "usage: session_test.sh compare|reopened|audible|identical COMPARE_TOOL vst|vst3|lv2 PLUGIN [INDEX=VALUE]..." >&2; exit 2; }
check=$1 compare_tool=$2 format=$3 plugin=$4
shift 4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$compare_tool" generate "$work/input.wav"
reopen=()
[ "$check" = reopened ] && reopen=(--reopen)
bash "$here/ardour_session.sh" "${reopen[@]}" "$format" "$plugin" "$work/input.wav" "$work/export.wav" "$@"
case "$check" in
compare | reopened) "$compare_tool" compare "$work/input.wav" "$work/export.wav" "$@" ;;
audible | identical) "$compare_tool" "$check" "$work/input.wav" "$work/export.wav" ;;
*) echo "session_test.sh: unknown check $check" >&2; exit 2 ;;
esac
