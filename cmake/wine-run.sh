#!/usr/bin/env bash
# CTest's emulator for the Windows test programs: runs one under wine and passes its exit status
# on. Wine's console writes CRLF line ends, which GoogleTest's test discovery (and any text a
# test compares) does not expect, so \r is dropped from standard output; stderr passes unchanged.
# Text only: a test that writes binary data writes it to a file, not to standard output.
set -o pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
# A crash ends the program at once instead of waiting in the debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d}"
wine "$@" | tr -d '\r'
