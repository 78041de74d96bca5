#!/bin/sh
# Installs the Mistvale plug-ins of this folder: for you (the default), or for every user on the
# machine (--system, as root); --uninstall takes them away again.
#   ./install.sh [--system] [--uninstall]
# For you: ~/.vst, ~/.vst3, ~/.clap, ~/.lv2, and the presets into ~/.local/share/mistvale/presets.
# For every user: /usr/local/lib/vst, /usr/local/lib/vst3, /usr/local/lib/lv2, /usr/lib/clap (CLAP
# hosts do not search /usr/local/lib/clap) and /usr/local/share/mistvale/presets. DESTDIR, if set,
# is put in front of those folders (for building a package of them; no root needed then).
# Installing again replaces what an earlier install put there. Uninstalling removes exactly the
# files this release installs, then each folder it leaves empty; anything else stays.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
system=0
uninstall=0

usage() {
    sed -n '2,10s/^# \{0,1\}//p' "$0"
}

fail() {
    echo "install.sh: $*" >&2
    exit 1
}

for option in "$@"; do
    case $option in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "install.sh: unknown option '$option' (the options are --system and --uninstall)" >&2
        exit 2
        ;;
    esac
done

if [ "$system" = 1 ]; then
    root=${DESTDIR:-}
    if [ -z "$root" ] && [ "$(id -u)" -ne 0 ]; then
        fail "--system installs for every user and needs root: sudo sh $0 $*"
    fi
    vst=$root/usr/local/lib/vst
    vst3=$root/usr/local/lib/vst3
    clap=$root/usr/lib/clap
    lv2=$root/usr/local/lib/lv2
    presets=$root/usr/local/share/mistvale/presets
    # The Debian package owns /usr/lib/clap/mistvale.clap: leave it to the package manager.
    if [ -z "$root" ] && command -v dpkg-query >/dev/null 2>&1 &&
        dpkg-query -S "$clap/mistvale.clap" >/dev/null 2>&1; then
        fail "the Debian package mistvale is installed and owns $clap/mistvale.clap; remove it first (apt remove mistvale), or keep using it"
    fi
else
    [ -n "${HOME:-}" ] || fail "HOME is not set: it names the folders to install into"
    vst=$HOME/.vst
    vst3=$HOME/.vst3
    clap=$HOME/.clap
    lv2=$HOME/.lv2
    presets=$HOME/.local/share/mistvale/presets
fi

for part in vst/mistvale.so vst3/mistvale.vst3 clap/mistvale.clap lv2/mistvale.lv2 presets; do
    [ -e "$here/$part" ] || fail "$here/$part is missing: run install.sh from the unpacked archive"
done

# A file or a bundle folder copied beside its place, then moved into it: a host scanning meanwhile
# never sees half of it.
put() {
    source=$1 folder=$2
    name=$(basename "$source")
    mkdir -p "$folder"
    rm -rf "$folder/.$name.new"
    cp -R "$source" "$folder/.$name.new"
    chmod -R u+rwX,go+rX,go-w "$folder/.$name.new"
    rm -rf "${folder:?}/$name"
    mv "$folder/.$name.new" "$folder/$name"
    echo "installed $folder/$name"
}

# A folder that is ours alone goes whole; in a shared one only our file goes. Then the folder
# itself, if that left it empty.
take() {
    path=$1
    if [ -e "$path" ]; then
        rm -rf "$path"
        echo "removed $path"
    fi
}
drop_if_empty() {
    for folder in "$@"; do
        if [ -d "$folder" ] && rmdir "$folder" 2>/dev/null; then echo "removed the empty folder $folder"; fi
    done
}

if [ "$uninstall" = 1 ]; then
    take "$vst/mistvale.so"
    take "$vst3/mistvale.vst3"
    take "$clap/mistvale.clap"
    take "$lv2/mistvale.lv2"
    for preset in "$here"/presets/*.fxp; do take "$presets/$(basename "$preset")"; done
    drop_if_empty "$presets" "$(dirname "$presets")" "$vst" "$vst3" "$clap" "$lv2"
    echo "Mistvale is uninstalled."
    exit 0
fi

put "$here/vst/mistvale.so" "$vst"
put "$here/vst3/mistvale.vst3" "$vst3"
put "$here/clap/mistvale.clap" "$clap"
put "$here/lv2/mistvale.lv2" "$lv2"
for preset in "$here"/presets/*.fxp; do put "$preset" "$presets"; done
echo "Mistvale is installed: rescan the plug-ins in your host (VST 2.4, VST3, CLAP and LV2 hosts all find it)."
if [ "$system" = 0 ]; then
    echo "To remove it: sh $0 --uninstall"
else
    echo "To remove it: sudo sh $0 --system --uninstall"
fi
