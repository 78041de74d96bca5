#!/usr/bin/env bash
# Installs what the project needs from Debian's packages.
#   setup.sh [build] [hosts] [sanitizers] [coverage] [windows] [bench] [release] [validators]
#            (default: build)
# As root, missing packages are installed with apt-get; otherwise the exact command is printed.
set -euo pipefail

declare -A groups=(
    [build]="cmake g++ make libgtest-dev googletest valgrind clang-format libsndfile1-dev libcli11-dev libfftw3-dev libsoxr-dev nlohmann-json3-dev libcsv-dev gnuplot-nox help2man libpng-dev pkgconf lv2-dev liblilv-dev"
    [hosts]="ardour qtractor lilv-utils sordi sox espeak-ng parallel python3 bash-completion man-db"
    [sanitizers]="clang libclang-rt-14-dev"
    [coverage]="llvm-14"
    [windows]="g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64"
    [bench]="dragonfly-reverb-vst lilv-utils ardour-lv2-plugins calf-plugins mda-lv2"
    [release]="git nsis dpkg-dev lintian zip unzip xz-utils"
    # What the plug-in validators need at run time (scripts/validators.sh): pluginval's and
    # lv2lint's libraries, an X server for pluginval's Windows build under wine, jq for clap-info.
    [validators]="libasound2 libfontconfig1 libfreetype6 libelf1 libx11-6 xvfb xauth jq"
)

wanted=()
needs_i386=0
for group in "${@:-build}"; do
    [ -n "${groups[$group]+set}" ] || { echo "setup.sh: unknown group '$group'" >&2; exit 2; }
    [ "$group" = windows ] && needs_i386=1
    for package in ${groups[$group]}; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            wanted+=("$package")
        fi
    done
done
[ ${#wanted[@]} -eq 0 ] && exit 0

command="apt-get install -y --no-install-recommends ${wanted[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run as root:" >&2
    [ "$needs_i386" = 1 ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && $command" >&2
    exit 1
fi
if [ "$needs_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
$command
