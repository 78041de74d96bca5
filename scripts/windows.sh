#!/usr/bin/env bash
# The Windows plug-ins: cross-compiled with Debian's mingw-w64, checked, and tested under wine.
#   windows.sh [i686|x86_64|all]     (default: all)
# i686 builds build-win32/ and x86_64 build-win64/: mistvale.dll, the VST3 bundle mistvale.vst3/,
# mistvale.clap and their tests. For each, the files' export and import tables are checked and a
# second build elsewhere must give the same bytes; then the whole test suite runs under wine in a
# throw-away prefix. "all" then puts both VST3 modules into one bundle for Windows users,
# build-windows/mistvale.vst3.
# As root, missing packages are installed with apt-get; otherwise the exact command is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
export LC_ALL=C

log() { printf '== windows.sh: %s\n' "$*"; }
fail() { printf 'windows.sh: %s\n' "$*" >&2; return 1; }

# The cross compilers and wine, plus the Linux build's cmake and GoogleTest sources.
install_packages() {
    bash "$root/scripts/setup.sh" build windows
}

# The names a DLL's export table lists, sorted, on one line.
exported_names() {
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$1" |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | paste -sd ' '
}

# Exactly VSTPluginMain and main, both at one address; imports from KERNEL32 and msvcrt only;
# no time stamp in the headers.
check_tables() {
    local triple=$1 dll=$2 table
    table=$(TZ=UTC "$triple-objdump" -p "$dll")

    local names
    names=$(exported_names "$table")
    [ "$names" = "VSTPluginMain main" ] || fail "$dll exports [$names], not VSTPluginMain and main"

    local addresses
    addresses=$(sed -n '/^Export Address Table --/,/^$/p' <<<"$table" |
        sed -n 's/.*+base\[ *[0-9]*\] \([0-9a-f]*\) Export RVA.*/\1/p' | sort | uniq -c)
    [ "$(wc -l <<<"$addresses")" -eq 1 ] && [[ "$addresses" =~ ^\ *2\  ]] ||
        fail "$dll: VSTPluginMain and main are not one function: $addresses"

    check_imports_and_stamp "$dll" "$table"
    log "$dll: exports VSTPluginMain = main, imports KERNEL32 and msvcrt only, no time stamp"
}

check_imports_and_stamp() {
    local dll=$1 table=$2 imports
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$table" | sort | paste -sd ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll" ] || fail "$dll imports $imports"

    grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970' <<<"$table" &&
        grep -q '^Time/Date stamp[[:space:]]*0$' <<<"$table" || fail "$dll carries a time stamp"
}

# The VST3 bundle holds its platform's module only, which exports exactly GetPluginFactory, by its
# plain name (no @0 of __stdcall on i686); the same imports and no time stamp.
check_vst3_bundle() {
    local triple=$1 bundle=$2 folder=$3 module table files names
    module="$bundle/Contents/$folder/mistvale.vst3"
    files=$(cd "$bundle" && find . -type f | sort | paste -sd ' ')
    [ "$files" = "./Contents/$folder/mistvale.vst3" ] || fail "$bundle holds $files"
    table=$(TZ=UTC "$triple-objdump" -p "$module")
    names=$(exported_names "$table")
    [ "$names" = "GetPluginFactory" ] || fail "$module exports [$names], not GetPluginFactory"
    check_imports_and_stamp "$module" "$table"
    log "$module: exports GetPluginFactory, imports KERNEL32 and msvcrt only, no time stamp"
}

# Exactly the data symbol clap_entry, in a section that holds no code; imports and time stamp as
# the VST DLL's.
check_clap_tables() {
    local triple=$1 clap=$2 table names
    table=$(TZ=UTC "$triple-objdump" -p "$clap")
    names=$(exported_names "$table")
    [ "$names" = clap_entry ] || fail "$clap exports [$names], not clap_entry alone"

    local rva base address holder="" idx name size vma rest
    rva=$(sed -n '/^Export Address Table --/,/^$/p' <<<"$table" |
        sed -n 's/.*+base\[ *[0-9]*\] \([0-9a-f]*\) Export RVA.*/\1/p')
    base=$(sed -n 's/^ImageBase[[:space:]]*//p' <<<"$table")
    address=$((16#$rva + 16#$base))
    while read -r idx name size vma rest; do
        [[ "$idx" =~ ^[0-9]+$ ]] || continue
        if ((address >= 16#$vma && address < 16#$vma + 16#$size)); then holder=$name; fi
    done < <("$triple-objdump" -h "$clap")
    [ -n "$holder" ] || fail "$clap: clap_entry lies in no section"
    "$triple-objdump" -h "$clap" | grep -A1 -F " $holder " | tail -n 1 | grep -qv CODE ||
        fail "$clap: clap_entry lies in $holder, a code section: it must be the data record"

    check_imports_and_stamp "$clap" "$table"
    log "$clap: exports the data clap_entry (in $holder), imports KERNEL32 and msvcrt only, no time stamp"
}

# The plug-in files alone (paths relative to the build folder), built again in another directory,
# must come out byte for byte the same.
check_reproducible() {
    local toolchain=$1 dir=$2 again file
    shift 2
    again=$(mktemp -d)
    cmake -S "$root" -B "$again" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DMISTVALE_TESTS=OFF >"$again/configure.log" 2>&1 &&
        cmake --build "$again" -j"$jobs" --target mistvale mistvale_vst3 mistvale_clap >"$again/build.log" 2>&1 ||
        { cat "$again"/*.log >&2; rm -rf "$again"; fail "the second build failed"; }
    for file in "$@"; do
        if ! cmp -s "$dir/$file" "$again/$file"; then
            rm -rf "$again"
            fail "$dir/$file is not reproducible: a second build differs"
        fi
        log "$dir/$file: a second build is byte-identical"
    done
    rm -rf "$again"
}

# The test suite under wine, in a prefix of its own that goes away afterwards. The wineserver and
# wine's helper processes are started here, before CTest, with their output to a log: started
# from a test they would keep CTest's pipes open. A crash fails at once (no debugger).
run_tests() {
    local dir=$1
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d"
    trap 'wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true;
          rm -rf "$WINEPREFIX"' EXIT
    trap 'exit 130' INT TERM
    wineserver -p </dev/null >"$dir/wine.log" 2>&1
    wineboot -i </dev/null >>"$dir/wine.log" 2>&1 || { cat "$dir/wine.log" >&2; fail "wineboot failed"; }
    (cd "$dir" && ctest --output-on-failure --no-tests=error --timeout 600 -j"$jobs")
}

build_target() {
    local arch=$1 dir triple folder
    case $arch in
        i686) dir=build-win32 folder=x86-win ;;
        x86_64) dir=build-win64 folder=x86_64-win ;;
    esac
    triple=$arch-w64-mingw32
    local toolchain=$root/cmake/toolchain-$triple.cmake
    local start=$SECONDS

    log "$arch: configuring $dir"
    cmake -S "$root" -B "$root/$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DMISTVALE_TESTS=ON
    log "$arch: building"
    cmake --build "$root/$dir" -j"$jobs"
    local built=$SECONDS

    check_tables "$triple" "$root/$dir/mistvale.dll"
    check_vst3_bundle "$triple" "$root/$dir/mistvale.vst3" "$folder"
    check_clap_tables "$triple" "$root/$dir/mistvale.clap"
    check_reproducible "$toolchain" "$root/$dir" mistvale.dll "mistvale.vst3/Contents/$folder/mistvale.vst3" \
        mistvale.clap
    local checked=$SECONDS

    log "$arch: testing under wine"
    run_tests "$root/$dir"
    log "$arch: passed (build $((built - start)) s, checks $((checked - built)) s," \
        "tests $((SECONDS - checked)) s)"
}

case "${1:-all}" in
    i686 | x86_64)
        install_packages
        build_target "$1"
        ;;
    all)
        install_packages
        # Each target in a process of its own, with its own wine prefix; a failure of one still
        # lets the other run.
        failed=()
        for arch in i686 x86_64; do
            bash "$root/scripts/windows.sh" "$arch" || failed+=("$arch")
        done
        [ ${#failed[@]} -eq 0 ] || { echo "windows.sh: FAILED: ${failed[*]}" >&2; exit 1; }
        # One VST3 bundle for both kinds of Windows host: each loads the module of its own kind.
        rm -rf "$root/build-windows/mistvale.vst3"
        mkdir -p "$root/build-windows/mistvale.vst3/Contents"
        cp -r "$root/build-win32/mistvale.vst3/Contents/x86-win" "$root/build-win64/mistvale.vst3/Contents/x86_64-win" \
            "$root/build-windows/mistvale.vst3/Contents/"
        log "i686 and x86_64 passed; both VST3 modules in build-windows/mistvale.vst3"
        ;;
    *)
        echo "usage: $0 [i686|x86_64|all]" >&2
        exit 2
        ;;
esac
