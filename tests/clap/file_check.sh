#!/usr/bin/env bash
# Checks of the built mistvale.clap as a file, as hosts and installers meet it.
#   file_check.sh exports BUILD_DIR    the one export is the data symbol clap_entry
#   file_check.sh install BUILD_DIR    a system install puts it into <prefix>/lib/clap, the same file
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: file_check.sh exports|install BUILD_DIR" >&2; exit 2; }
build=$2
clap="$build/mistvale.clap"
[ -f "$clap" ] || { echo "no $clap" >&2; exit 1; }

case "$1" in
exports)
    # D: an initialised data symbol (a function would show T); nothing else visible.
    exported="$(nm -D --defined-only "$clap" | awk '{print $2, $3}')"
    [ "$exported" = "R clap_entry" ] || [ "$exported" = "D clap_entry" ] ||
        { echo "exported: $exported" >&2; exit 1; }
    ;;
install)
    prefix="$(mktemp -d)"
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >/dev/null
    installed="$prefix/lib/clap/mistvale.clap"
    [ -f "$installed" ] || { echo "no $installed" >&2; exit 1; }
    [ "$(nm -D --defined-only "$installed" | awk '{print $3}')" = clap_entry ] ||
        { echo "$installed does not export clap_entry" >&2; exit 1; }
    ;;
*)
    echo "usage: file_check.sh exports|install BUILD_DIR" >&2
    exit 2
    ;;
esac
echo "mistvale.clap: $1 OK"
