#!/usr/bin/env bash
# One check of the built LV2 bundle with Debian's own tools:
#   bundle_check.sh validate|list|bench|exports|install BUILD_DIR
#   bundle_check.sh describe BUILD_DIR TURTLE_GENERATOR
# Exit 77 (skipped) when the tool it needs is not installed.
set -euo pipefail

check="$1"
build="$2"
bundle="$build/mistvale.lv2"
uri="urn:quillforge:mistvale"

need() {
    command -v "$1" >/dev/null || { echo "skipped: $1 not found (apt-get install $2)"; exit 77; }
}

# lv2ls with only the given folder on the path must list the plug-in.
lists_plugin() {
    local listed
    listed="$(LV2_PATH="$1" lv2ls 2>/dev/null)"
    grep -qx "$uri" <<<"$listed" || { echo "lv2ls with LV2_PATH=$1 does not list $uri: $listed" >&2; exit 1; }
}

case "$check" in
validate)
    # The bundle's Turtle against the schemas and vocabulary bundles (core.lv2 and the rest) that lv2-dev ships.
    need sord_validate sordi
    mapfile -t schemas < <(dpkg -L lv2-dev 2>/dev/null | grep '^/usr/lib/lv2/.*\.ttl$' || true)
    [ ${#schemas[@]} -gt 0 ] || { echo "skipped: no schemas from lv2-dev in /usr/lib/lv2"; exit 77; }
    status=0
    report="$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)" || status=$?
    echo "$report"
    [ "$status" -eq 0 ] && grep -q '^Found 0 errors' <<<"$report" || exit 1
    if grep -qi -E '^(error|warning)' <<<"$report"; then exit 1; fi
    ;;
list)
    need lv2ls lilv-utils
    lists_plugin "$build"
    ;;
bench)
    # A short run of the third-party timing harness: it must load, run and report the plug-in.
    need lv2bench lilv-utils
    report="$(LV2_PATH="$build" lv2bench -b 512 -n 48000 "$uri" 2>/dev/null)"
    echo "$report"
    grep -q -E "^[0-9.]+ $uri\$" <<<"$report" || exit 1
    ;;
exports)
    # The binary's one entry point; everything else hidden.
    exported="$(nm -D --defined-only "$bundle/mistvale.so" | awk '{print $3}')"
    [ "$exported" = lv2_descriptor ] || { echo "exported: $exported" >&2; exit 1; }
    ;;
install)
    # The system install into a fresh prefix: the complete bundle under lib/lv2, found there.
    need lv2ls lilv-utils
    prefix="$(mktemp -d)"
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >/dev/null
    installed="$prefix/lib/lv2/mistvale.lv2"
    for file in "$bundle"/*.ttl; do
        cmp "$file" "$installed/${file##*/}" || { echo "installed bundle: ${file##*/} differs" >&2; exit 1; }
    done
    [ -f "$installed/mistvale.so" ] || { echo "installed bundle lacks mistvale.so" >&2; exit 1; }
    lists_plugin "$prefix/lib/lv2"
    ;;
describe)
    # Arguments the generator cannot describe a bundle from: one line on stderr, a failing
    # status, and no file left behind.
    generator="$3"
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    refuses() {
        if "$generator" "$@" 2>"$out/stderr"; then echo "accepted: $*" >&2; exit 1; fi
        [ "$(wc -l <"$out/stderr")" -eq 1 ] || { echo "not one line for: $*" >&2; cat "$out/stderr" >&2; exit 1; }
    }
    refuses
    refuses "$out/bundle"
    refuses "$out/bundle" ""
    refuses "$out/bundle" "sub/mistvale.so"
    refuses "$out/bundle" "mistvale.so" extra
    refuses "/proc/mistvale.lv2" "mistvale.so"
    [ ! -e "$out/bundle" ] || { echo "a refused run left $out/bundle" >&2; exit 1; }
    ;;
*)
    echo "bundle_check.sh: unknown check '$check'" >&2
    exit 2
    ;;
esac
