#!/usr/bin/env bash
# Checks of the built VST3 bundle as files on disk.
#   bundle_check.sh layout BUILD_DIR    the bundle holds this platform's module only, which exports
#                                       GetPluginFactory, ModuleEntry and ModuleExit and nothing else
#   bundle_check.sh install BUILD_DIR   the system install puts the same bundle under lib/vst3
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bundle_check.sh layout|install BUILD_DIR" >&2; exit 2; }
build=$2
bundle="$build/mistvale.vst3"
module="Contents/$(uname -m)-linux/mistvale.so"

case "$1" in
layout)
    files="$(cd "$bundle" && find . -type f | sort | paste -sd ' ')"
    [ "$files" = "./$module" ] || { echo "the bundle holds: $files" >&2; exit 1; }
    exported="$(nm -D --defined-only "$bundle/$module" | awk '{print $3}' | sort | paste -sd ' ')"
    [ "$exported" = "GetPluginFactory ModuleEntry ModuleExit" ] || { echo "exported: $exported" >&2; exit 1; }
    ;;
install)
    prefix="$(mktemp -d)"
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >/dev/null
    cmp "$bundle/$module" "$prefix/lib/vst3/mistvale.vst3/$module" || exit 1
    extra="$(cd "$prefix/lib/vst3/mistvale.vst3" && find . -type f ! -path "./$module")"
    [ -z "$extra" ] || { echo "the installed bundle also holds: $extra" >&2; exit 1; }
    ;;
*)
    echo "usage: bundle_check.sh layout|install BUILD_DIR" >&2
    exit 2
    ;;
esac
