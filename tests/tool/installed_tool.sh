#!/usr/bin/env bash
# The installed tool finds the plug-in without its build tree: a separate build is installed into
# a temporary prefix and deleted, then the tool must load the plug-in the install put beside it,
# then one in ~/.vst, then one in a folder of VST_PATH, and say plainly when there is none. Its
# man page and bash completion are installed with it, by cmake --install and by install-user
# (into a throw-away home), where man and bash-completion find them.
#   installed_tool.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "installed_tool.sh: $*" >&2; exit 1; }

mkdir -p "$work/user"
# install-user installs into the home of the configure step.
HOME=$work/user cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=OFF >/dev/null
cmake --build "$work/build" -j2 >/dev/null  # all that the install installs
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
HOME=$work/user cmake --build "$work/build" --target install-user >/dev/null
with_man=$(grep -c '^HELP2MAN:FILEPATH=/' "$work/build/CMakeCache.txt" || true)
rm -rf "$work/build"

# The man page and the completion: beside the installed tool, and in the user's folders.
for root in "$work/prefix" "$work/user/.local"; do
    [ -f "$root/share/bash-completion/completions/mistvale-render" ] || fail "no completion in $root"
    if [ "$with_man" = 1 ]; then
        [ -s "$root/share/man/man1/mistvale-render.1.gz" ] || fail "no man page in $root"
    fi
done
[ -x "$work/user/.local/bin/mistvale-render" ] || fail "install-user put no mistvale-render in ~/.local/bin"
if [ "$with_man" = 1 ] && command -v man >/dev/null; then
    # man finds the page beside ~/.local/bin on PATH, as it finds any program's.
    found=$(HOME=$work/user PATH=$work/user/.local/bin:/usr/bin:/bin MANPATH= man -w mistvale-render 2>/dev/null || true)
    [ "$found" = "$work/user/.local/share/man/man1/mistvale-render.1.gz" ] || fail "man found '$found'"
fi
if [ -f /usr/share/bash-completion/bash_completion ]; then
    # bash-completion loads the user's completion for the command by its name.
    HOME=$work/user XDG_DATA_HOME= bash -c 'source /usr/share/bash-completion/bash_completion
        __load_completion mistvale-render && complete -p mistvale-render' >/dev/null ||
        fail "bash-completion does not load the installed completion"
fi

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
