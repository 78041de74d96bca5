#!/usr/bin/env bash
# The installed tool finds the plug-in without its build tree: a separate build is installed into
# a temporary prefix and deleted, then the tool must load the plug-in the install put beside it,
# then one in ~/.vst, then one in a folder of VST_PATH, and say plainly when there is none.
#   installed_tool.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed_tool.sh: $*" >&2; exit 1; }

cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=OFF >/dev/null
cmake --build "$work/build" -j2 >/dev/null  # all that the install installs
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
rm -rf "$work/build"

tool=$work/prefix/bin/mistvale-render
plugin=$work/prefix/lib/vst/mistvale.so
[ -x "$tool" ] || fail "no $tool"
[ -f "$plugin" ] || fail "no $plugin"
mkdir -p "$work/home"
loaded() { HOME=$work/home VST_PATH=${1:-} "$tool" --info | sed -n 's/^file      //p'; }

[ "$(loaded)" = "$plugin" ] || fail "loaded $(loaded), not the installed $plugin"
HOME=$work/home "$tool" --impulse --tail 0.5 "$work/ir.wav" >/dev/null
[ -s "$work/ir.wav" ] || fail "the installed tool rendered nothing"

mkdir -p "$work/home/.vst" "$work/elsewhere"
mv "$plugin" "$work/home/.vst/"
[ "$(loaded)" = "$work/home/.vst/mistvale.so" ] || fail "loaded $(loaded), not the one in ~/.vst"

# The system folders come before VST_PATH: only where they hold no Mistvale can it be seen.
if [ ! -e /usr/local/lib/vst/mistvale.so ] && [ ! -e /usr/lib/vst/mistvale.so ]; then
    mv "$work/home/.vst/mistvale.so" "$work/elsewhere/"
    [ "$(loaded "$work/none:$work/elsewhere")" = "$work/elsewhere/mistvale.so" ] ||
        fail "loaded $(loaded "$work/none:$work/elsewhere"), not the one in VST_PATH"
    if message=$(HOME=$work/home VST_PATH= "$tool" --info 2>&1); then
        fail "--info succeeded without any plug-in"
    fi
    [[ $message == "mistvale-render: found no mistvale.so (looked in "* ]] || fail "unclear message: $message"
fi
echo "installed tool: ok"
