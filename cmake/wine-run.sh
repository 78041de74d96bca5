#!/usr/bin/env bash
# CTest's emulator for the Windows test programs: runs one under wine and passes its exit status
# on. Wine's console writes CRLF line ends, which GoogleTest's test discovery (and any text a
# test compares) does not expect, so \r is dropped from standard output; stderr follows it once
# the program has ended. Text only: a test that writes binary data writes it to a file, not to
# standard output.
set -o pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
# A crash ends the program at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d}"
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
    wine "$@" >"$output" 2>"$errors"
    status=$?
    # Now and then, on a loaded machine, wine fails to start a program at all (its message comes
    # on either stream). The program never ran, so starting it again changes nothing it would
    # have done.
    if [ "$status" -ne 0 ] && grep -q 'Application could not be started' "$output" "$errors"; then
        echo "wine-run.sh: wine did not start $1 (attempt $attempt of 3)" >&2
        [ "$attempt" -lt 3 ] && sleep 1
        continue
    fi
    break
done
tr -d '\r' <"$output"
cat "$errors" >&2
exit "$status"
