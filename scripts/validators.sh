#!/usr/bin/env bash
# The third-party validators that plug-in developers trust, on the built plug-ins:
#   validators.sh BUILD_DIR [WIN32_BUILD_DIR WIN64_BUILD_DIR]
# Linux (BUILD_DIR): Steinberg's VST3 validator; pluginval at strictness 10 on the VST3, the LV2
# and (its VST 2.4 build) the VST 2.4 plug-in; clap-validator's tests and 30 s of its fuzzer
# (CLAP_FUZZ_SECONDS); lv2lint (no failure, and no warning but the two the project cannot mend:
# it publishes no mail address and no homepage) and the LV2 Turtle check. With the Windows build
# folders, under wine, each target in a throw-away prefix: Steinberg's validator and clap-info on
# the 32-bit and the 64-bit files, and pluginval (Win64 only) on the 64-bit VST3 and DLL.
# The validators are in $MISTVALE_VALIDATORS, else in the folder the build's CMake variable
# MISTVALE_VALIDATORS names, else in ../shared/validators beside the checkout; where there are
# none (a user's clone), one line says so and nothing is run.
# The checks run side by side; each prints one verdict line, its log in BUILD_DIR/validator-logs/.
# The exit status is 1 if any check fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

[ $# -eq 1 ] || [ $# -eq 3 ] || { echo "usage: validators.sh BUILD_DIR [WIN32_BUILD_DIR WIN64_BUILD_DIR]" >&2; exit 2; }
tools=${MISTVALE_VALIDATORS:-}
[ -n "$tools" ] || [ ! -f "$1/validators-folder.txt" ] || tools=$(head -n 1 "$1/validators-folder.txt")
tools=${tools:-$root/../shared/validators}
if [ ! -d "$tools" ]; then
    echo "== validators.sh: no validators in $tools (MISTVALE_VALIDATORS names their folder): skipped"
    exit 0
fi
tools=$(cd "$tools" && pwd)
folder() { (cd "$1" 2>/dev/null && pwd) || { echo "validators.sh: no build folder $1" >&2; return 2; }; }
linux=$(folder "$1") || exit 2
win32="" win64=""
if [ $# -eq 3 ]; then
    win32=$(folder "$2") || exit 2
    win64=$(folder "$3") || exit 2
fi
bash scripts/setup.sh validators || exit 1

logs=$linux/validator-logs
rm -rf "$logs"
mkdir -p "$logs"
work=$(mktemp -d)
# Every wine prefix lives under $work; its wineserver is stopped before the folder goes.
cleanup() {
    local prefix
    for prefix in "$work"/prefix-*; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# No clap-validator.toml of anyone's may switch its tests off: it reads one from the folder it
# runs in or above, so it runs in $work, and CLAP_VALIDATOR_CONFIG names an empty one.
printf "[test]\n" >"$work/clap-validator.toml"
export CLAP_VALIDATOR_CONFIG=$work/clap-validator.toml NO_COLOR=1
cd "$work" || exit 1

# check KEY NAME LOG COMMAND...: runs the command, its output into LOG, its verdict into a file
# named after KEY, which orders the verdicts at the end.
check() {
    local key=$1 name=$2 log=$3 status
    shift 3
    "$@" >"$logs/$log" 2>&1
    status=$?
    if [ "$status" -eq 0 ]; then
        echo "PASS  $name" >"$work/verdict-$key"
    else
        echo "FAIL  $name (exit $status, log $logs/$log)" >"$work/verdict-$key"
    fi
}

# lv2lint on a copy of the bundle in a folder of its own (lilv reports every other entry of
# LV2_PATH), which must name the plug-in: a URI it cannot find prints nothing and fails alike.
lv2lint_passes() {
    local lv2=$work/lv2 status
    mkdir -p "$lv2" && cp -r "$linux/mistvale.lv2" "$lv2/" || return 1
    LV2_PATH=$lv2 "$tools/lv2lint/lv2lint" -Ewarn -t 'Plugin Author Email' -t 'Plugin Author Homepage' \
        urn:quillforge:mistvale >"$work/lv2lint.txt" 2>&1
    status=$?
    cat "$work/lv2lint.txt"
    grep -q '^<urn:quillforge:mistvale>' "$work/lv2lint.txt" || { echo "lv2lint found no plug-in"; return 1; }
    return $status
}

# clap-info's report of a CLAP file: one plug-in, ours, with the stereo ports, the six parameters,
# a state of 28 bytes, no latency and preset loading.
clap_info_report_passes() {
    jq -e '.plugin_count == 1 and (.plugins[0].descriptor.id == "quillforge.mistvale")
        and (.plugins[0].extensions["clap.audio-ports"] | .implemented and ."input-port-count" == 1
             and ."output-port-count" == 1 and .["input-ports"][0]."channel-count" == 2
             and .["output-ports"][0]."channel-count" == 2)
        and (.plugins[0].extensions["clap.params"] | .implemented and ."param-count" == 6)
        and (.plugins[0].extensions["clap.state"] | .implemented and ."bytes-written" == 28)
        and (.plugins[0].extensions["clap.latency"] | .implemented and .latency == 0)
        and .plugins[0].extensions["clap.preset-load/2"].implemented' "$1" >/dev/null
}

# Under wine: paths as wine sees them, no debugger on a crash.
windows_path() { echo "Z:${1//\//\\}"; }
in_wine() {
    local prefix=$1
    shift
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d" "$@"
}

# A wine prefix of its own, settled before any program runs in it (a program started earlier
# times out, pluginval at its scan).
new_prefix() {
    local prefix=$work/prefix-$1
    mkdir -p "$prefix" &&
        WINEPREFIX=$prefix WINEARCH=win64 wineboot -i >"$logs/wineboot-$1.txt" 2>&1 &&
        WINEPREFIX=$prefix wineserver -w >>"$logs/wineboot-$1.txt" 2>&1 && echo "$prefix"
}

vst3_validator_in_wine() {
    local prefix=$1 exe=$2 bundle=$3
    in_wine "$prefix" wine "$exe" "$(windows_path "$bundle")" | tr -d '\r'
}

clap_info_in_wine() {
    local prefix=$1 exe=$2 file=$3 report=$1/clap-info.json
    in_wine "$prefix" wine "$exe" -f "$(windows_path "$file")" >"$report" || return 1
    tr -d '\r' <"$report"
    clap_info_report_passes "$report"
}

# pluginval opens windows: the prefix's wine server must first end (a server and desktop started
# without the X display, or with an earlier one gone, leave its scan waiting until it times out).
pluginval_in_wine() {
    local prefix=$1 file=$2
    WINEPREFIX=$prefix wineserver -w
    in_wine "$prefix" xvfb-run -a wine "$tools/pluginval-win/pluginval-win64.exe" --strictness-level 10 \
        --skip-gui-tests --validate "$(windows_path "$file")" | tr -d '\r'
}

# One Windows target's checks in one prefix, one after the other; KEY orders their verdicts.
windows_checks() {
    local arch=$1 build=$2 key=$3 prefix
    if ! prefix=$(new_prefix "$arch"); then
        echo "FAIL  a wine prefix for $arch (log $logs/wineboot-$arch.txt)" >"$work/verdict-${key}0"
        return
    fi
    check "${key}1" "Steinberg's VST3 validator, $arch" "vst3-validator-$arch.txt" \
        vst3_validator_in_wine "$prefix" "$tools/vst3-validator/$arch/validator.exe" "$build/mistvale.vst3"
    check "${key}2" "clap-info, $arch" "clap-info-$arch.txt" \
        clap_info_in_wine "$prefix" "$tools/clap-info/$arch/clap-info.exe" "$build/mistvale.clap"
    [ "$arch" = win64 ] || return
    check "${key}3" "pluginval strictness 10, VST3, $arch" "pluginval-vst3-$arch.txt" \
        pluginval_in_wine "$prefix" "$build/mistvale.vst3"
    check "${key}4" "pluginval strictness 10, VST 2.4, $arch" "pluginval-vst2-$arch.txt" \
        pluginval_in_wine "$prefix" "$build/mistvale.dll"
}

start=$SECONDS
fuzz_seconds=${CLAP_FUZZ_SECONDS:-30}
echo "== validators.sh: the validators of $tools on $linux${win32:+, $win32 and $win64}"
# The fuzzer and the Windows checks take the longest: they start first, side by side.
check 16 "clap-validator fuzz, $fuzz_seconds s" clap-validator-fuzz.txt \
    "$tools/clap-validator/clap-validator" -v quiet fuzz -d "${fuzz_seconds}s" -j 2 "$linux/mistvale.clap" &
if [ -n "$win32" ]; then
    windows_checks win32 "$win32" 2 &
    windows_checks win64 "$win64" 3 &
fi
check 11 "Steinberg's VST3 validator, Linux" vst3-validator.txt \
    "$tools/vst3-validator/linux/validator" "$linux/mistvale.vst3"
for format in VST3 LV2 "VST 2.4"; do
    case $format in
        VST3) key=12 program=pluginval file=mistvale.vst3 ;;
        LV2) key=13 program=pluginval file=mistvale.lv2 ;;
        *) key=14 program=pluginval-vst2 file=mistvale.so ;;
    esac
    check $key "pluginval strictness 10, $format" "$program-${file#mistvale.}.txt" \
        "$tools/pluginval/$program" --strictness-level 10 --skip-gui-tests --validate "$linux/$file"
done
check 15 "clap-validator validate" clap-validator.txt \
    "$tools/clap-validator/clap-validator" -v quiet validate "$linux/mistvale.clap"
check 17 "lv2lint" lv2lint.txt lv2lint_passes
check 18 "LV2 Turtle check (sord_validate)" lv2-validate.txt \
    "$tools/lv2-validate/lv2-validate" "$linux/mistvale.lv2"
wait

failed=0
for verdict in "$work"/verdict-*; do
    line=$(cat "$verdict")
    echo "== validators.sh: $line"
    [[ "$line" == PASS* ]] || failed=1
done
echo "== validators.sh: $((SECONDS - start)) s"
exit $failed
