#!/usr/bin/env bash
# One check of the release that scripts/release.sh left in $MISTVALE_DIST, as a musician meets it:
#   release_check.sh CHECK SOURCE_DIR BUILD_DIR GOLDEN_CHECK
# CHECK is one of the names below; BUILD_DIR is the Linux test build (its presets, its install
# rules); GOLDEN_CHECK is mistvale-golden-check there. The Windows checks run the copies that
# scripts/windows.sh builds (build-win32/, build-win64/ under SOURCE_DIR, or under
# MISTVALE_WINDOWS_BUILDS) under wine, in throw-away prefixes. Nothing is installed on this
# machine: the package is unpacked with dpkg-deb -x, install.sh gets a throw-away HOME.
# Exit 77 (skipped) when MISTVALE_DIST is not set (scripts/test.sh sets it after release.sh).
set -euo pipefail
[ $# -eq 4 ] || {
    echo "usage: release_check.sh CHECK SOURCE_DIR BUILD_DIR GOLDEN_CHECK" >&2
    exit 2
}
check=$1 root=$(realpath "$2") build=$(realpath "$3") golden=$(realpath "$4")
if [ -z "${MISTVALE_DIST:-}" ]; then
    echo "MISTVALE_DIST is not set: no release to check (bash scripts/release.sh, then MISTVALE_DIST=\$PWD/dist)"
    exit 77
fi
dist=$(realpath "$MISTVALE_DIST")
export LC_ALL=C
version=$(cmake -P "$root/cmake/version.cmake")
tarball=$dist/mistvale-$version-linux-x86_64.tar.gz
zipfile=$dist/mistvale-$version-windows.zip
installer=$dist/mistvale-$version-windows-setup.exe
package=$dist/mistvale_${version}_amd64.deb
windows_builds=${MISTVALE_WINDOWS_BUILDS:-$root}
scratch=$(mktemp -d)
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
# Runs a command, printing what it printed; a failure of it fails the check.
expect_success() {
    local output status=0
    output=$("$@" 2>&1) || status=$?
    [ -z "$output" ] || echo "$output"
    [ "$status" = 0 ] || fail "$* exited with $status"
}

presets=$(cd "$build/mistvale-presets" && find . -name '*.fxp' | sed 's|^\./||' | sort)
[ -n "$presets" ] || { echo "no presets in $build/mistvale-presets" >&2; exit 2; }

# The LV2 bundle's files, within an install's LV2 folder.
lv2_bundle="mistvale.lv2/manifest.ttl mistvale.lv2/mistvale.so mistvale.lv2/mistvale.ttl mistvale.lv2/presets.ttl"

# Every golden render through the four Linux plug-ins of an install: FORMAT FOLDER for each.
golden_linux() {
    local vst=$1 vst3=$2 clap=$3 lv2=$4
    expect_success "$golden" vst2 "$vst/mistvale.so"
    expect_success "$golden" vst3 "$vst3/mistvale.vst3"
    expect_success "$golden" clap "$clap/mistvale.clap"
    expect_success "$golden" lv2 "$lv2/mistvale.lv2/mistvale.so"
}

unpack_package() {
    dpkg-deb -x "$package" "$scratch/unpacked"
    dpkg-deb -e "$package" "$scratch/control"
}

# The same text, one path a line, sorted.
sorted() { tr ' ' '\n' | sed '/^$/d' | sort; }
same_paths() {  # same_paths WHAT EXPECTED ACTUAL
    local missing extra
    missing=$(comm -23 <(sorted <<<"$2") <(sorted <<<"$3"))
    extra=$(comm -13 <(sorted <<<"$2") <(sorted <<<"$3"))
    [ -z "$missing" ] || fail "$1 lacks: $(paste -sd' ' <<<"$missing")"
    [ -z "$extra" ] || fail "$1 holds what it should not: $(paste -sd' ' <<<"$extra")"
}

# A Linux plug-in file needs no library but libc, libm, libstdc++ and libgcc_s (no search path),
# no symbol version past GLIBC_2.17, GLIBCXX_3.4.21, CXXABI_1.3.9 and GCC_4.8.0 (what the GCC 5
# runtime and glibc 2.17 give), and exports exactly its entry points.
check_elf() {
    local file=$1 name=$2 entries=$3 dynamic
    dynamic=$(readelf -dW "$file")
    local library
    for library in $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic"); do
        case $library in
            libc.so.6 | libm.so.6 | libstdc++.so.6 | libgcc_s.so.1) ;;
            *) fail "$name needs $library" ;;
        esac
    done
    grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic" && fail "$name carries a library search path"
    grep -q '(TEXTREL)' <<<"$dynamic" && fail "$name has relocations in its code"
    local owner version limit needed=()
    while read -r owner version; do
        case $owner:$version in
            libc.so.6:GLIBC_* | libm.so.6:GLIBC_*) limit=GLIBC_2.17 ;;
            libstdc++.so.6:GLIBCXX_*) limit=GLIBCXX_3.4.21 ;;
            libstdc++.so.6:CXXABI_*) limit=CXXABI_1.3.9 ;;
            libgcc_s.so.1:GCC_*) limit=GCC_4.8.0 ;;
            *)
                fail "$name needs $version of $owner"
                continue
                ;;
        esac
        [ "$(printf '%s\n%s\n' "$version" "$limit" | sort -V | tail -n 1)" = "$limit" ] ||
            fail "$name needs $version of $owner, past $limit"
        needed+=("$version")
    done < <(readelf -VW "$file" | sed -n '/^Version needs section/,/^$/p' |
        awk '/File:/ { for (i = 1; i <= NF; ++i) if ($i == "File:") owner = $(i + 1) }
             /Name:/ { for (i = 1; i <= NF; ++i) if ($i == "Name:") print owner, $(i + 1) }')
    local exported
    exported=$(readelf --dyn-syms -W "$file" |
        awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" { sub(/@.*/, "", $8); print $8 }' |
        sort | paste -sd' ')
    [ "$exported" = "$(sorted <<<"$entries" | paste -sd' ')" ] || fail "$name exports [$exported], not [$entries]"
    echo "$name: needs $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | paste -sd' '); versions $(printf '%s\n' "${needed[@]}" | sort -uV | paste -sd' '); exports $exported"
}

# A Windows plug-in file imports only from KERNEL32 and msvcrt (parts of Windows), exports its
# entry points alone, is of the kind of its folder and carries no time stamp.
check_pe() {
    local file=$1 name=$2 kind=$3 entries=$4 table imports exported
    table=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$file")
    grep -q "file format $kind" <<<"$table" || fail "$name is not a $kind file"
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$table" | sort | paste -sd' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll" ] || fail "$name imports $imports"
    exported=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | paste -sd' ')
    [ "$exported" = "$(sorted <<<"$entries" | paste -sd' ')" ] || fail "$name exports [$exported], not [$entries]"
    grep -q '^Time/Date stamp[[:space:]]*0$' <<<"$table" || fail "$name carries a time stamp"
    echo "$name: $kind, imports $imports, exports $exported"
}

# Wine in a prefix of its own (win64 or win32), its server and helpers started with their output
# to a log, so that nothing of wine holds this test's output open; killed at the end.
start_wine() {
    export WINEPREFIX=$scratch/wine-$1 WINEARCH=$1 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
    cleanup() {
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        rm -rf "$scratch"
    }
    wineboot -i </dev/null >"$scratch/wine.log" 2>&1 || {
        cat "$scratch/wine.log"
        echo "wineboot failed" >&2
        exit 1
    }
    wineserver -w
    drive=$WINEPREFIX/drive_c
    remember_drive
}
# The drive's files and folders, as they are before an install.
drive_paths() { (cd "$drive" && find . -mindepth 1 | sort); }
remember_drive() { drive_paths >"$scratch/before"; }
wine_quietly() { wine "$@" </dev/null >>"$scratch/wine.log" 2>&1; }
# A program of ours under wine: its output as lines, its exit status.
wine_program() { bash "$root/cmake/wine-run.sh" "$@"; }
windows_checker() {
    local checker=$windows_builds/build-win$1/tests/release/mistvale-golden-check.exe
    [ -f "$checker" ] || { echo "no $checker: run bash scripts/windows.sh first" >&2; exit 1; }
    echo "$checker"
}
uninstall_entry() {  # uninstall_entry 32|64: the entry in that view of the registry, or nothing
    local entry
    entry=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mistvale' "/reg:$1" </dev/null 2>&1 |
        tr -d '\r') || return 0
    grep -q '^HKEY_LOCAL_MACHINE' <<<"$entry" && echo "$entry"
    return 0
}
# Every value the uninstall entry must show in Windows' list of installed programs.
check_entry() {
    local entry=$1 value
    for value in "DisplayName    REG_SZ    Mistvale" "DisplayVersion    REG_SZ    $version" \
        "Publisher    REG_SZ    quillforge" 'UninstallString    REG_SZ    "C:\Program Files\Mistvale\uninstall.exe"' \
        'QuietUninstallString    REG_SZ    "C:\Program Files\Mistvale\uninstall.exe" /S'; do
        grep -qF "    $value" <<<"$entry" || fail "the uninstall entry lacks: $value"
    done
}
# The uninstaller runs a copy of itself from the temporary folder: done when wine is.
uninstall_silently() {
    wine_quietly 'C:\Program Files\Mistvale\uninstall.exe' /S || fail "the silent uninstaller failed"
    wineserver -w
}
# After the uninstaller: the files and folders of the fresh prefix (every one of them still
# there), those named (a user's, that the uninstaller keeps), and the uninstaller's running copy
# in a folder of its own, which Windows deletes at the next restart as the uninstaller asked (a
# restart of the prefix shows it); and nothing of Mistvale in the registry.
check_nothing_left() {  # check_nothing_left [PATH...], each as ./PATH under drive_c
    local kept
    kept=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    compare_drive "the uninstaller" "$kept" '^\./users/[^/]*/Temp/~nsu[^/]*\.tmp\(/Un\.exe\)\?$'
    [ -z "$(cd "$drive" && find . -iname '*mistvale*')" ] || fail "the uninstaller left $(cd "$drive" && find . -iname '*mistvale*' | paste -sd' ')"
    grep -i 'mistvale\|quillforge' "$WINEPREFIX"/*.reg && fail "the registry still names Mistvale"
    wine_quietly wineboot -r || fail "the restart failed"
    wineserver -w
    compare_drive "after a restart the uninstaller" "$kept" '^$'
    return 0
}
# Wine compiles a system .inf file into a .pnf cache when it first reads it, at any time: those
# are wine's own, not the installer's.
compare_drive() {  # compare_drive WHO KEPT IGNORED: the drive as remembered, and the paths KEPT
    local gone left lost
    gone=$(comm -23 "$scratch/before" <(drive_paths))
    left=$(comm -13 <(sort -u "$scratch/before" - <<<"$2") <(drive_paths) |
        grep -v -e "$3" -e '^\./windows/inf/[^/]*\.pnf$' || true)
    lost=$(comm -23 <(sed '/^$/d' <<<"$2") <(drive_paths))
    [ -z "$gone" ] || fail "$1 removed what was there before: $(paste -sd' ' <<<"$gone")"
    [ -z "$left" ] || fail "$1 left: $(paste -sd' ' <<<"$left")"
    [ -z "$lost" ] || fail "$1 removed a user's file or its folder: $(paste -sd' ' <<<"$lost")"
}
# The Windows files as the zip holds them, to compare what the installer put in place with.
unzip_windows() {
    unzip -q "$zipfile" -d "$scratch/zip"
    zipped=$scratch/zip/mistvale-$version-windows
}
# The installed file at PATH (under drive_c) is the zip's ZIPPED.
same_as_zipped() {
    if [ ! -f "$drive/$1" ]; then
        fail "the installer put no C:/$1"
    elif ! cmp -s "$drive/$1" "$zipped/$2"; then
        fail "C:/$1 is not the zip's $2"
    fi
}

case $check in
sums)
    # SHA256SUMS names the four files and only them, and each sum holds.
    listed=$(awk '{ print $2 }' "$dist/SHA256SUMS")
    same_paths SHA256SUMS "$(basename "$tarball") $(basename "$zipfile") $(basename "$installer") $(basename "$package")" "$listed"
    same_paths dist/ "$listed SHA256SUMS" "$(ls "$dist")"
    (cd "$dist" && sha256sum --strict -c SHA256SUMS) || fail "a sum in SHA256SUMS does not hold"
    ;;
self_contained)
    # Each shipped plug-in file, as the package and the archives hold it (not mistvale-render,
    # whose dependencies the package names).
    unpack_package
    tar -xzf "$tarball" -C "$scratch"
    linux=$scratch/mistvale-$version-linux-x86_64
    for tree in "$scratch/unpacked/usr/lib/vst" "$linux/vst"; do check_elf "$tree/mistvale.so" "${tree#"$scratch"/}/mistvale.so" "VSTPluginMain main"; done
    for tree in "$scratch/unpacked/usr/lib/vst3" "$linux/vst3"; do
        check_elf "$tree/mistvale.vst3/Contents/x86_64-linux/mistvale.so" "${tree#"$scratch"/}/mistvale.vst3" "GetPluginFactory ModuleEntry ModuleExit"
    done
    for tree in "$scratch/unpacked/usr/lib/clap" "$linux/clap"; do check_elf "$tree/mistvale.clap" "${tree#"$scratch"/}/mistvale.clap" clap_entry; done
    for tree in "$scratch/unpacked/usr/lib/lv2" "$linux/lv2"; do
        check_elf "$tree/mistvale.lv2/mistvale.so" "${tree#"$scratch"/}/mistvale.lv2" lv2_descriptor
    done
    unzip_windows
    for bits in 64 32; do
        if [ $bits = 64 ]; then kind=pei-x86-64 module=x86_64-win; else kind=pei-i386 module=x86-win; fi
        check_pe "$zipped/$bits-bit/mistvale.dll" "$bits-bit/mistvale.dll" $kind "VSTPluginMain main"
        check_pe "$zipped/$bits-bit/mistvale.clap" "$bits-bit/mistvale.clap" $kind clap_entry
        check_pe "$zipped/mistvale.vst3/Contents/$module/mistvale.vst3" "mistvale.vst3 ($module)" $kind GetPluginFactory
    done
    ;;
linux_archive)
    # Its contents; install.sh into a throw-away HOME, every installed file rendering the golden
    # renders; an install over it; --uninstall leaving nothing but what was there; the same
    # for every user, under DESTDIR.
    folder=mistvale-$version-linux-x86_64
    expected="$folder/ $folder/INSTALL.txt $folder/LICENSE $folder/install.sh $folder/vst/ $folder/vst/mistvale.so
        $folder/vst3/ $folder/vst3/mistvale.vst3/ $folder/vst3/mistvale.vst3/Contents/
        $folder/vst3/mistvale.vst3/Contents/x86_64-linux/ $folder/vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so
        $folder/clap/ $folder/clap/mistvale.clap $folder/lv2/ $folder/lv2/mistvale.lv2/ $(sed "s|[^ ]*|$folder/lv2/&|g" <<<"$lv2_bundle")
        $folder/presets/ $(sed "s|^|$folder/presets/|" <<<"$presets")"
    same_paths "the archive" "$expected" "$(tar -tzf "$tarball")"
    grep -q "^-rwxr-xr-x 0/0 .* $folder/install.sh$" <<<"$(tar -tvzf "$tarball")" || fail "install.sh is not an executable of root's"
    tar -xzf "$tarball" -C "$scratch"
    here=$scratch/$folder
    cmp -s "$here/LICENSE" "$root/LICENSE" || fail "the archive's LICENSE is not the project's"

    home=$scratch/home
    mkdir -p "$home/.vst"
    echo "another plug-in" >"$home/.vst/another.so"
    output=$(HOME=$home sh "$here/install.sh") || fail "install.sh failed: $output"
    echo "$output"
    installed="$home/.vst/mistvale.so $home/.vst3/mistvale.vst3 $home/.clap/mistvale.clap $home/.lv2/mistvale.lv2"
    for path in $installed; do grep -qx "installed $path" <<<"$output" || fail "install.sh did not say it installed $path"; done
    same_paths "the installed files" ".vst/another.so .vst/mistvale.so .vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so
        .clap/mistvale.clap $(sed 's|[^ ]*|.lv2/&|g' <<<"$lv2_bundle") $(sed 's|^|.local/share/mistvale/presets/|' <<<"$presets")" \
        "$(cd "$home" && find . -type f | sed 's|^\./||')"
    cmp -s "$home/.vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so" \
        "$here/vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so" || fail "the installed VST3 module is not the archive's"
    golden_linux "$home/.vst" "$home/.vst3" "$home/.clap" "$home/.lv2"

    HOME=$home sh "$here/install.sh" >/dev/null || fail "installing over an install failed"
    [ -z "$(cd "$home" && find . -name '.*.new')" ] || fail "installing again left partial copies"
    expect_success "$golden" vst2 "$home/.vst/mistvale.so"

    output=$(HOME=$home sh "$here/install.sh" --uninstall) || fail "install.sh --uninstall failed: $output"
    echo "$output"
    same_paths "what --uninstall left" ".vst .vst/another.so .local .local/share" \
        "$(cd "$home" && find . -mindepth 1 | sed 's|^\./||')"

    # For every user, into DESTDIR (as a package build would): the system's folders, the CLAP
    # in /usr/lib/clap.
    system=$scratch/system
    DESTDIR=$system sh "$here/install.sh" --system >/dev/null || fail "install.sh --system failed"
    same_paths "the files installed for every user" "usr/local/lib/vst/mistvale.so
        usr/local/lib/vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so usr/lib/clap/mistvale.clap
        $(sed 's|[^ ]*|usr/local/lib/lv2/&|g' <<<"$lv2_bundle") $(sed 's|^|usr/local/share/mistvale/presets/|' <<<"$presets")" \
        "$(cd "$system" && find . -type f | sed 's|^\./||')"
    golden_linux "$system/usr/local/lib/vst" "$system/usr/local/lib/vst3" "$system/usr/lib/clap" "$system/usr/local/lib/lv2"
    DESTDIR=$system sh "$here/install.sh" --system --uninstall >/dev/null || fail "install.sh --system --uninstall failed"
    [ -z "$(cd "$system" && find . -type f)" ] || fail "--system --uninstall left $(cd "$system" && find . -type f | paste -sd' ')"

    status=0
    HOME=$home sh "$here/install.sh" --everywhere >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || fail "an unknown option gave exit status $status, not 2"
    ;;
deb_contents)
    # Every file at its path: what `cmake --install` installs into /usr, the documents, and
    # nothing else; the control fields; the sums; the changelog; the tool
    # finding the package's own plug-in.
    unpack_package
    unpacked=$scratch/unpacked
    cmake --install "$build" --prefix "$scratch/cmake-install/usr" >"$scratch/install.log" 2>&1 ||
        { cat "$scratch/install.log"; fail "cmake --install of the test build failed"; }
    expected="usr/lib/vst/mistvale.so usr/lib/vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so
        usr/lib/clap/mistvale.clap $(sed 's|[^ ]*|usr/lib/lv2/&|g' <<<"$lv2_bundle") usr/bin/mistvale-render
        $(sed 's|^|usr/share/mistvale/presets/|' <<<"$presets")
        $(cd "$scratch/cmake-install" && find . -type f | sed 's|^\./||')
        usr/share/doc/mistvale/copyright usr/share/doc/mistvale/changelog.gz"
    same_paths "the package" "$(sorted <<<"$expected" | uniq)" "$(cd "$unpacked" && find . -type f | sed 's|^\./||')"

    control=$scratch/control/control
    cat "$control"
    for field in "Package: mistvale" "Version: $version" "Architecture: amd64" "Section: sound"; do
        grep -qx "$field" "$control" || fail "the control file lacks '$field'"
    done
    grep -q '^Maintainer: .*<.*@.*>$' "$control" || fail "the control file names no maintainer with an address"
    grep -q '^Depends: .*libsndfile1' "$control" || fail "Depends names no libsndfile"
    grep -q '^Installed-Size: [0-9][0-9]*$' "$control" || fail "no Installed-Size"
    (cd "$unpacked" && md5sum --quiet -c "$scratch/control/md5sums") || fail "a sum in md5sums does not hold"
    [ "$(wc -l <"$scratch/control/md5sums")" = "$(cd "$unpacked" && find . -type f | wc -l)" ] ||
        fail "md5sums does not list every file"

    zcat "$unpacked/usr/share/doc/mistvale/changelog.gz" >"$scratch/changelog"
    [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
        fail "the changelog's latest entry is not $version"
    copyright=$unpacked/usr/share/doc/mistvale/copyright
    grep -q '^Copyright: 2026-2027 quillforge$' "$copyright" || fail "the copyright file names not quillforge's copyright"
    grep -q '^License: Expat$' "$copyright" || fail "the copyright file has no MIT (Expat) licence"
    grep -qF "$(sed -n 5p "$root/LICENSE")" "$copyright" || fail "the copyright file does not carry LICENSE"
    grep -q 'CLI11' "$copyright" || fail "the copyright file does not name CLI11, compiled into mistvale-render"

    tool=$unpacked/usr/bin/mistvale-render
    [ "$("$tool" --version)" = "mistvale-render $version" ] || fail "mistvale-render --version is not $version"
    info=$(HOME=$scratch "$tool" --info) || fail "mistvale-render --info failed"
    grep -qx "file      $unpacked/usr/lib/vst/mistvale.so" <<<"$info" || fail "mistvale-render did not take the package's plug-in: $info"
    ;;
deb_renders)
    unpack_package
    golden_linux "$scratch/unpacked/usr/lib/vst" "$scratch/unpacked/usr/lib/vst3" "$scratch/unpacked/usr/lib/clap" \
        "$scratch/unpacked/usr/lib/lv2"
    ;;
deb_scanner_ardour_vst2 | deb_scanner_ardour_vst3 | deb_scanner_qtractor_clap)
    # Real hosts' scanners, pointed at the unpacked /usr/lib folders.
    unpack_package
    case $check in
        deb_scanner_ardour_vst2) set -- ardour "$scratch/unpacked/usr/lib/vst/mistvale.so" ;;
        deb_scanner_ardour_vst3) set -- ardour-vst3 "$scratch/unpacked/usr/lib/vst3/mistvale.vst3" ;;
        deb_scanner_qtractor_clap) set -- qtractor-clap "$scratch/unpacked/usr/lib/clap/mistvale.clap" ;;
    esac
    status=0
    bash "$root/tests/hosts/host_scanner.sh" "$@" || status=$?
    [ "$status" = 77 ] && exit 77
    [ "$status" = 0 ] || fail "the scanner did not find the package's plug-in"
    ;;
deb_lv2info)
    unpack_package
    output=$(LV2_PATH=$scratch/unpacked/usr/lib/lv2 lv2info urn:quillforge:mistvale 2>&1) ||
        fail "lv2info found no urn:quillforge:mistvale in the package's /usr/lib/lv2"
    echo "$output"
    grep -q "Bundle:.*$scratch/unpacked/usr/lib/lv2/mistvale.lv2/" <<<"$output" || fail "lv2info did not read the package's bundle"
    grep -qE '^[[:space:]]*Name:[[:space:]]*Mistvale$' <<<"$output" || fail "lv2info shows no name Mistvale"
    [ "$(grep -c '^[[:space:]]*Port [0-9]*:' <<<"$output")" = 9 ] || fail "lv2info shows not nine ports"
    ;;
deb_lintian)
    # Debian's package checker: no error; its warnings and notes are shown. The maintainer's
    # address (a placeholder in the reserved .invalid domain, until there is a public one) is one
    # lintian reads as valid, in the control file and in the changelog, and nothing but its
    # classification names it.
    status=0
    output=$(lintian --fail-on error --display-level '>=classification' "$package" 2>&1) || status=$?
    grep -v 'running with root privileges' <<<"$output" | grep -v '^C: ' || true
    [ "$status" = 0 ] || fail "lintian reports an error"
    maintainer=$(sed -n 's/^Maintainer: //p' "$root/packaging/debian/control")
    grep -qxF "C: mistvale: mail-contact Maintainer $maintainer" <<<"$output" ||
        fail "lintian does not read the maintainer $maintainer as a valid address"
    address=${maintainer#*<}
    objections=$(grep -v '^C: ' <<<"$output" | grep -F -e "${address%>}" -e Maintainer || true)
    [ -z "$objections" ] || fail "lintian objects to the maintainer: $objections"
    ;;
windows_zip)
    # Its contents: both kinds of each plug-in, the one VST3 bundle with both modules, the
    # presets, the texts with Windows' line ends, the licence and the runtime's notices.
    folder=mistvale-$version-windows
    expected="$folder/ $folder/32-bit/ $folder/32-bit/mistvale.dll $folder/32-bit/mistvale.clap
        $folder/64-bit/ $folder/64-bit/mistvale.dll $folder/64-bit/mistvale.clap
        $folder/mistvale.vst3/ $folder/mistvale.vst3/Contents/ $folder/mistvale.vst3/Contents/x86-win/
        $folder/mistvale.vst3/Contents/x86-win/mistvale.vst3 $folder/mistvale.vst3/Contents/x86_64-win/
        $folder/mistvale.vst3/Contents/x86_64-win/mistvale.vst3 $folder/presets/
        $(sed "s|^|$folder/presets/|" <<<"$presets") $folder/LICENSE.txt $folder/README.txt $folder/THIRD-PARTY-NOTICES.txt"
    same_paths "the zip" "$expected" "$(unzip -Z1 "$zipfile")"
    unzip_windows
    for preset in $presets; do
        cmp -s "$zipped/presets/$preset" "$build/mistvale-presets/$preset" || fail "the zip's $preset is not the one the build writes"
    done
    cmp -s <(tr -d '\r' <"$zipped/LICENSE.txt") "$root/LICENSE" || fail "LICENSE.txt is not LICENSE"
    for text in LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt; do
        [ "$(grep -c $'\r$' "$zipped/$text")" = "$(wc -l <"$zipped/$text")" ] || fail "$text has lines without Windows' line end"
    done
    grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$zipped/THIRD-PARTY-NOTICES.txt" || fail "no GCC runtime notice"
    grep -q 'mingw-w64' "$zipped/THIRD-PARTY-NOTICES.txt" || fail "no mingw-w64 notice"
    ;;
installer)
    # Silently under wine on 64-bit Windows: the default install (the 64-bit plug-ins in their
    # usual folders), then an update over it with every component and folders of its own
    # choosing, then a refused one, then the silent uninstall.
    checker64=$(windows_checker 64)
    checker32=$(windows_checker 32)
    unzip_windows
    start_wine win64
    wine_quietly "$installer" /S || fail "the silent install failed"
    same_as_zipped "Program Files/Common Files/VST3/mistvale.vst3/Contents/x86_64-win/mistvale.vst3" \
        mistvale.vst3/Contents/x86_64-win/mistvale.vst3
    same_as_zipped "Program Files/Common Files/CLAP/mistvale.clap" 64-bit/mistvale.clap
    same_as_zipped "Program Files/VSTPlugins/mistvale.dll" 64-bit/mistvale.dll
    for preset in $presets; do same_as_zipped "Program Files/VSTPlugins/Mistvale presets/$preset" "presets/$preset"; done
    for text in LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt; do same_as_zipped "Program Files/Mistvale/$text" "$text"; done
    [ -z "$(cd "$drive" && find "Program Files (x86)" -iname '*mistvale*')" ] ||
        fail "the default install put 32-bit files in place: $(cd "$drive" && find "Program Files (x86)" -iname '*mistvale*')"
    expect_success wine_program "$checker64" vst2 'C:\Program Files\VSTPlugins\mistvale.dll'
    expect_success wine_program "$checker64" vst3 'C:\Program Files\Common Files\VST3\mistvale.vst3'
    expect_success wine_program "$checker64" clap 'C:\Program Files\Common Files\CLAP\mistvale.clap'
    entry=$(uninstall_entry 64)
    echo "$entry"
    check_entry "$entry"
    [ -z "$(uninstall_entry 32)" ] || fail "the uninstall entry is in the registry's 32-bit view"

    # The update: every component, the VST 2.4 plug-ins into folders given on the command line.
    wine_quietly "$installer" /S /COMPONENTS=vst3-64,clap-64,vst2-64,vst3-32,clap-32,vst2-32 '/VST2DIR32=C:\VST32' '/D=C:\VST64' ||
        fail "the silent update with every component failed"
    [ ! -e "$drive/Program Files/VSTPlugins" ] || fail "the update left the earlier VST 2.4 folder: $(ls "$drive/Program Files/VSTPlugins")"
    same_as_zipped "VST64/mistvale.dll" 64-bit/mistvale.dll
    same_as_zipped "VST32/mistvale.dll" 32-bit/mistvale.dll
    same_as_zipped "Program Files (x86)/Common Files/VST3/mistvale.vst3/Contents/x86-win/mistvale.vst3" \
        mistvale.vst3/Contents/x86-win/mistvale.vst3
    same_as_zipped "Program Files (x86)/Common Files/CLAP/mistvale.clap" 32-bit/mistvale.clap
    for preset in $presets; do same_as_zipped "VST32/Mistvale presets/$preset" "presets/$preset"; done
    expect_success wine_program "$checker64" vst2 'C:\VST64\mistvale.dll'
    expect_success wine_program "$checker64" vst3 'C:\Program Files\Common Files\VST3\mistvale.vst3'
    expect_success wine_program "$checker32" vst2 'C:\VST32\mistvale.dll'
    expect_success wine_program "$checker32" vst3 'C:\Program Files (x86)\Common Files\VST3\mistvale.vst3'
    expect_success wine_program "$checker32" clap 'C:\Program Files (x86)\Common Files\CLAP\mistvale.clap'
    check_entry "$(uninstall_entry 64)"

    # A component it does not know: refused with status 2, nothing touched.
    status=0
    wine_quietly "$installer" /S /COMPONENTS=vst3-64,vst4 || status=$?
    [ "$status" = 2 ] || fail "an unknown component gave exit status $status, not 2"
    [ -f "$drive/VST32/mistvale.dll" ] || fail "a refused install removed what was installed"

    uninstall_silently
    check_nothing_left
    ;;
installer_folders)
    # Silently under wine, the VST 2.4 plug-ins into folders several levels deep that are not
    # there yet, one tree of them in a folder that is (and is empty): the uninstaller removes every
    # folder the install made and no other. Then the same with a user's files in folders the
    # install made, and an update over it: the folder that still holds one at the uninstall is
    # kept, with the file and the folders above it; the one whose file the user deleted after the
    # update is removed, the update having kept it on the record.
    unzip_windows
    start_wine win64
    mkdir "$drive/Studio"
    remember_drive
    deep=('/COMPONENTS=vst2-64,vst2-32' '/VST2DIR32=C:\Rack\Plug-ins\VST32' '/D=C:\Studio\Plug-ins\64-bit\VST')
    installed_deep() {
        same_as_zipped "Studio/Plug-ins/64-bit/VST/mistvale.dll" 64-bit/mistvale.dll
        same_as_zipped "Rack/Plug-ins/VST32/mistvale.dll" 32-bit/mistvale.dll
        for preset in $presets; do same_as_zipped "Rack/Plug-ins/VST32/Mistvale presets/$preset" "presets/$preset"; done
    }
    wine_quietly "$installer" /S "${deep[@]}" || fail "the silent install into deep folders failed"
    installed_deep
    uninstall_silently
    check_nothing_left

    wine_quietly "$installer" /S "${deep[@]}" || fail "the silent install into deep folders failed"
    echo "another plug-in" >"$drive/Rack/Plug-ins/VST32/another.dll"
    echo "a user's notes" >"$drive/Studio/Plug-ins/notes.txt"
    wine_quietly "$installer" /S || fail "the silent update over the install into deep folders failed"
    installed_deep
    rm "$drive/Studio/Plug-ins/notes.txt"
    uninstall_silently
    check_nothing_left ./Rack ./Rack/Plug-ins ./Rack/Plug-ins/VST32 ./Rack/Plug-ins/VST32/another.dll
    [ "$(cat "$drive/Rack/Plug-ins/VST32/another.dll" 2>/dev/null)" = "another plug-in" ] ||
        fail "the uninstaller changed a user's file"
    ;;
installer_32bit_windows)
    # On 32-bit Windows no 64-bit component is offered: asked for every one, it installs the
    # 32-bit plug-ins alone, into the system's only Program Files.
    checker32=$(windows_checker 32)
    unzip_windows
    start_wine win32
    wine_quietly "$installer" /S /COMPONENTS=vst3-64,clap-64,vst2-64,vst3-32,clap-32,vst2-32 ||
        fail "the silent install on 32-bit Windows failed"
    same_as_zipped "Program Files/Common Files/VST3/mistvale.vst3/Contents/x86-win/mistvale.vst3" \
        mistvale.vst3/Contents/x86-win/mistvale.vst3
    same_as_zipped "Program Files/Common Files/CLAP/mistvale.clap" 32-bit/mistvale.clap
    same_as_zipped "Program Files/VSTPlugins/mistvale.dll" 32-bit/mistvale.dll
    [ ! -e "$drive/Program Files/Common Files/VST3/mistvale.vst3/Contents/x86_64-win" ] || fail "a 64-bit VST3 module was installed"
    expect_success wine_program "$checker32" vst2 'C:\Program Files\VSTPlugins\mistvale.dll'
    expect_success wine_program "$checker32" vst3 'C:\Program Files\Common Files\VST3\mistvale.vst3'
    expect_success wine_program "$checker32" clap 'C:\Program Files\Common Files\CLAP\mistvale.clap'
    check_entry "$(uninstall_entry 32)"
    uninstall_silently
    check_nothing_left
    ;;
reproducible)
    # release.sh once more, in a clone of this commit in a folder of another name and depth:
    # every file the same to the byte.
    if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
        fail "$root has uncommitted changes: a clone builds the commit, not them (commit, then run again)"
    else
        clone=$scratch/another/folder/mistvale-again
        git clone --quiet --no-hardlinks "$root" "$clone"
        if (cd "$clone" && bash scripts/release.sh) >"$scratch/release.log" 2>&1; then
            tail -n 6 "$scratch/release.log"
            for file in "$tarball" "$zipfile" "$installer" "$package" "$dist/SHA256SUMS"; do
                if cmp -s "$file" "$clone/dist/$(basename "$file")"; then
                    echo "$(basename "$file"): the same bytes from $clone"
                else
                    fail "$(basename "$file") differs when built in $clone"
                fi
            done
        else
            cat "$scratch/release.log"
            fail "release.sh failed in $clone"
        fi
    fi
    ;;
*)
    echo "release_check.sh: no check '$check'" >&2
    exit 2
    ;;
esac
[ "$failed" = 0 ] && echo "release $check: OK"
exit "$failed"
