#!/usr/bin/env bash
# The release, built from this checkout into dist/:
#   mistvale-VERSION-linux-x86_64.tar.gz  the Linux plug-ins (VST 2.4, VST3, CLAP, LV2), the presets
#                                         and install.sh
#   mistvale-VERSION-windows.zip          the Windows plug-ins, 64-bit and 32-bit, and the presets
#   mistvale-VERSION-windows-setup.exe    the same as an installer
#   mistvale_VERSION_amd64.deb            the Linux plug-ins and mistvale-render, as a Debian package
#   SHA256SUMS
# VERSION is the one product/identity.h names. Every file comes out the same to the byte from
# any clone of the same commit: the commit's time is the time of everything in them
# (SOURCE_DATE_EPOCH), and no path of this machine gets into any of them. The builds (Linux, and
# Windows cross-compiled) go to build-release/; the tests are not built or run here
# (scripts/test.sh checks these files). As root, missing packages are installed with apt-get;
# otherwise the exact command is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
export LC_ALL=C TZ=UTC
umask 022

log() { printf '== release.sh: %s\n' "$*"; }
fail() {
    printf 'release.sh: %s\n' "$*" >&2
    exit 1
}

bash "$root/scripts/setup.sh" build windows release

version=$(cmake -P "$root/cmake/version.cmake")
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    fail "$root is no git checkout: a release takes its time from its commit"
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    log "warning: uncommitted changes; these files are not what the commit builds"
fi
work=$root/build-release
stage=$work/stage
dist=$work/dist  # moved to dist/ once complete: a failed run leaves the last release as it was
start=$SECONDS

maintainer=$(sed -n 's/^Maintainer: //p' "$root/packaging/debian/control")
linux_name=mistvale-$version-linux-x86_64
windows_name=mistvale-$version-windows
tarball=$linux_name.tar.gz
zipfile=$windows_name.zip
installer=mistvale-$version-windows-setup.exe
package=mistvale_${version}_amd64.deb

# Every build of a release: no tests, and no path of this machine in what it makes.
configure() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_RELEASE=ON -DMISTVALE_TESTS=OFF \
        -DMISTVALE_BENCH=OFF "$@" >"$dir.configure.log" 2>&1 || {
        cat "$dir.configure.log" >&2
        fail "configuring $dir failed"
    }
}

build() {
    local dir=$1
    shift
    cmake --build "$dir" -j"$jobs" "$@" >"$dir.build.log" 2>&1 || {
        tail -n 60 "$dir.build.log" >&2
        fail "building $dir failed (the whole log: $dir.build.log)"
    }
}

# Files 0644 (0755 for those named), folders 0755, and every time the commit's.
settle() {
    local folder=$1
    shift
    find "$folder" -type d -exec chmod 0755 {} +
    find "$folder" -type f -exec chmod 0644 {} +
    local executable
    for executable in "$@"; do chmod 0755 "$folder/$executable"; done
    find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Windows' own line ends, for the texts in the Windows files.
crlf() { sed 's/\r*$/\r/'; }

mkdir -p "$work"
rm -rf "$stage" "$dist"
mkdir -p "$stage" "$dist"

log "Linux build"
configure "$work/linux" -DCMAKE_INSTALL_PREFIX=/usr
build "$work/linux"
for made in mistvale-render mistvale.lv2/mistvale.so mistvale-presets/Hall.fxp; do
    [ -e "$work/linux/$made" ] || fail "the Linux build made no $made (a dependency missing? see $work/linux.configure.log)"
done

for arch in i686 x86_64; do
    log "Windows build, $arch"
    configure "$work/windows-$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch-w64-mingw32.cmake"
    build "$work/windows-$arch" --target mistvale mistvale_vst3 mistvale_clap
done

# The Debian package's tree: what `cmake --install` puts in /usr (the man page and the shell
# completion too, where the tool's build makes them), the copyright and the changelog.
log "Debian package"
package_work=$stage/deb
tree=$package_work/debian/mistvale
DESTDIR=$tree cmake --install "$work/linux" >"$work/linux.install.log" 2>&1 || {
    cat "$work/linux.install.log" >&2
    fail "installing the Linux build failed"
}
for path in usr/lib/vst/mistvale.so usr/lib/vst3/mistvale.vst3/Contents/x86_64-linux/mistvale.so \
    usr/lib/clap/mistvale.clap usr/lib/lv2/mistvale.lv2/mistvale.so usr/bin/mistvale-render \
    usr/share/mistvale/presets/Hall.fxp; do
    [ -f "$tree/$path" ] || fail "cmake --install put no $path"
done
docs=$tree/usr/share/doc/mistvale
mkdir -p "$docs"
{
    sed -n '1,/^@LICENSE@$/p' "$root/packaging/debian/copyright" | sed '$d'
    sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /'
    sed -n '/^@LICENSE@$/,$p' "$root/packaging/debian/copyright" | sed '1d'
} >"$docs/copyright"

# The Debian changelog, from CHANGELOG.md: each "## VERSION (DATE)" and its list, each item
# wrapped to Debian's width.
debian_changelog() {
    local line version="" date="" item="" first=1
    item_out() {
        [ -n "$item" ] || return 0
        fold -s -w 74 <<<"$item" | sed 's/ *$//' | sed '1s/^/  * /; 2,$s/^/    /'
        item=""
    }
    entry_out() {
        item_out
        printf '\n -- %s  %s\n' "$maintainer" "$(date -u -R -d "$date")"
    }
    while IFS= read -r line; do
        if [[ $line =~ ^##\ ([0-9]+\.[0-9]+\.[0-9]+)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]]; then
            [ -z "$version" ] || {
                entry_out
                echo
            }
            version=${BASH_REMATCH[1]} date=${BASH_REMATCH[2]}
            [ "$first" = 0 ] || [ "$version" = "$1" ] ||
                fail "CHANGELOG.md begins with $version, not with this version, $1"
            first=0
            printf 'mistvale (%s) unstable; urgency=medium\n\n' "$version"
        elif [ -n "$version" ] && [[ $line == "- "* ]]; then
            item_out
            item=${line#- }
        elif [ -n "$version" ] && [[ $line == "  "* ]]; then
            item="$item ${line#  }"
        fi
    done <"$root/CHANGELOG.md"
    [ -n "$version" ] || fail "CHANGELOG.md has no entry"
    entry_out
}
debian_changelog "$version" | gzip -9n >"$docs/changelog.gz"

mkdir -p "$tree/DEBIAN"
# Depends from what the binaries link (dpkg-shlibdeps reads debian/control for the package's name).
printf 'Source: mistvale\n\nPackage: mistvale\nArchitecture: amd64\n' >"$package_work/debian/control"
mapfile -t elf_files < <(cd "$tree" && find usr -type f \( -name '*.so' -o -name '*.clap' -o -path 'usr/bin/*' \) | sort)
depends=$(cd "$package_work" && dpkg-shlibdeps -O "${elf_files[@]/#/-edebian/mistvale/}" 2>"$work/shlibdeps.log" |
    sed -n 's/^shlibs:Depends=//p') || {
    cat "$work/shlibdeps.log" >&2
    fail "dpkg-shlibdeps failed"
}
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependency"
rm "$package_work/debian/control"
# Installed-Size as dpkg counts it: a KiB per started KiB of each file, one per folder.
installed_size=$(cd "$tree" && find usr -printf '%y %s\n' | awk '$1 == "f" { n += int(($2 + 1023) / 1024) } $1 != "f" { n += 1 } END { print n }')
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    "$root/packaging/debian/control" >"$tree/DEBIAN/control"
(cd "$tree" && find usr -type f | sort | xargs md5sum) >"$tree/DEBIAN/md5sums"
settle "$tree" usr/bin/mistvale-render
dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$tree" "$dist/$package" >/dev/null  # one thread: the same bytes on any machine

# The Linux archive: the package's plug-in files, as they are, in a folder per format.
log "Linux archive"
linux=$stage/linux/$linux_name
mkdir -p "$linux"/{vst,vst3,clap,lv2}
cp "$tree/usr/lib/vst/mistvale.so" "$linux/vst/"
cp -R "$tree/usr/lib/vst3/mistvale.vst3" "$linux/vst3/"
cp "$tree/usr/lib/clap/mistvale.clap" "$linux/clap/"
cp -R "$tree/usr/lib/lv2/mistvale.lv2" "$linux/lv2/"
cp -R "$tree/usr/share/mistvale/presets" "$linux/presets"
cp "$root/LICENSE" "$root/packaging/linux/install.sh" "$linux/"
sed "s/@VERSION@/$version/g" "$root/packaging/linux/INSTALL.txt" >"$linux/INSTALL.txt"
settle "$stage/linux" "$linux_name/install.sh"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" --format=gnu \
    -C "$stage/linux" -cf - "$linux_name" | gzip -9n >"$dist/$tarball"

# The Windows files: both kinds of each plug-in, one VST3 bundle with both modules, the presets
# the Linux build wrote (a cross build cannot run what it builds), the licence and the notices of
# the runtime libraries linked into each file.
log "Windows zip"
windows=$stage/windows/$windows_name
mkdir -p "$windows"/{32-bit,64-bit,presets} "$windows/mistvale.vst3/Contents"/{x86-win,x86_64-win}
for arch in i686 x86_64; do
    case $arch in
        i686) bits=32-bit module=x86-win ;;
        x86_64) bits=64-bit module=x86_64-win ;;
    esac
    built=$work/windows-$arch
    cp "$built/mistvale.dll" "$built/mistvale.clap" "$windows/$bits/"
    cp "$built/mistvale.vst3/Contents/$module/mistvale.vst3" "$windows/mistvale.vst3/Contents/$module/"
done
cp "$tree"/usr/share/mistvale/presets/*.fxp "$windows/presets/"
crlf <"$root/LICENSE" >"$windows/LICENSE.txt"
sed "s/@VERSION@/$version/g" "$root/packaging/windows/README.txt" | crlf >"$windows/README.txt"
exception=$(sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/copyleft requirements of the license of GCC\.$/p' \
    /usr/share/doc/gcc-mingw-w64-base/copyright)
[ -n "$exception" ] || fail "no GCC Runtime Library Exception in /usr/share/doc/gcc-mingw-w64-base/copyright"
{
    cat "$root/packaging/windows/notices.txt"
    printf '%s\n\n\n' "$exception"
    printf 'The mingw-w64 runtime\n---------------------\n\n'
    printf 'Its licences, as the Debian package mingw-w64-x86-64-dev that the files were built with gives them:\n\n'
    cat /usr/share/doc/mingw-w64-x86-64-dev/copyright
} | crlf >"$windows/THIRD-PARTY-NOTICES.txt"
settle "$stage/windows"
(cd "$stage/windows" && find "$windows_name" | sort | zip -X -9 -q -@ "$dist/$zipfile")

log "Windows installer"
{
    echo "; The factory presets' files, for the installer's PresetFiles ACTION FOLDER."
    echo '!macro PresetFiles ACTION FOLDER'
    for preset in "$windows"/presets/*.fxp; do
        printf '  !insertmacro ${ACTION} "${FOLDER}" "%s"\n' "$(basename "$preset")"
    done
    echo '!macroend'
} >"$stage/presets.nsh"
size=$(du -sk --apparent-size "$windows" | cut -f1)
makensis -V2 -DVERSION="$version" -DFILES="$windows" -DPRESET_LIST="$stage/presets.nsh" -DSIZE="$size" \
    -DOUTFILE="$dist/$installer" "$root/packaging/windows/mistvale.nsi" >"$work/makensis.log" 2>&1 || {
    cat "$work/makensis.log" >&2
    fail "makensis failed"
}

# No path of this machine in anything shipped.
for folder in "$root" "$work"; do
    if grep -rlF "$folder" "$stage/linux" "$stage/windows" "$tree/usr" >"$work/paths.log"; then
        cat "$work/paths.log" >&2
        fail "these files name $folder"
    fi
done

(cd "$dist" && sha256sum "$tarball" "$zipfile" "$installer" "$package" >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*
rm -rf "$root/dist"
mv "$dist" "$root/dist"
log "dist/ in $((SECONDS - start)) s:"
(cd "$root/dist" && ls -l --time-style=+ "$tarball" "$zipfile" "$installer" "$package" SHA256SUMS | awk '{ print "   ", $5, $NF }')
