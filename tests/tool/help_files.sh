#!/usr/bin/env bash
# The man page written from the tool's help and the bash completion, as a user meets them: man
# shows every option the help lists, the exit statuses and the examples; the completion offers
# the options, the values of those that take a few, the factory presets and the .fxp files of
# the presets folders, and the plot's picture files.
#   help_files.sh TOOL MAN_PAGE COMPLETION    (MAN_PAGE "" when the build has no help2man)
set -euo pipefail
tool=$1 page=$2 completion=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "help_files.sh: $*" >&2; exit 1; }
options=$("$tool" --help | sed -n '/^Options:/,/^$/s/^  \(-[a-z],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p')
[ "$(wc -l <<<"$options")" -gt 20 ] || fail "read no options from --help"

if [ -n "$page" ]; then
    [ -s "$page" ] || fail "no man page $page"
    if command -v man >/dev/null; then
        # Overstrikes off, blanks squeezed (man justifies its lines).
        text=$(MANWIDTH=100 man -l "$page" 2>/dev/null | sed 's/.\x08//g' | tr -s " \t" "  ")
    else
        text=$(sed 's/\\-/-/g' "$page")
    fi
    for option in $options; do
        grep -q -- "$option" <<<"$text" || fail "the man page lacks $option"
    done
    for words in "mistvale-render - render audio through the Mistvale reverb plug-in" EXAMPLES "Exit status:" \
        "130" "mistvale-render --list-presets"; do
        grep -q -- "$words" <<<"$text" || fail "the man page lacks '$words'"
    done
    echo "man page: ${#text} characters, every option"
else
    echo "man page: left out by the build (no help2man)"
fi

# The completion, in a shell of its own with a throw-away home that holds one saved preset.
export HOME=$work/home
mkdir -p "$HOME/.local/share/mistvale/presets" "$work/here"
"$tool" --replace 0.7 --save-preset "$HOME/.local/share/mistvale/presets/Mine.fxp"
cd "$work/here"
touch ir.png ir.txt ir.svg list.csv
# shellcheck source=/dev/null
source "$completion"
complete -p mistvale-render >/dev/null || fail "the completion registers nothing for mistvale-render"
offered() {
    COMP_WORDS=("$tool" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _mistvale_render
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {  # expect "WORDS..." OFFERED
    [ "$2" = "$1 " ] || fail "offered '$2' where '$1' was expected"
}
expect "--precision --preset --preset-name" "$(offered --pre)"
expect "flac" "$(offered --type fl)"
expect "16 24 32 8 double float" "$(offered --bits '')"
expect "none tpdf" "$(offered --dither '')"
expect "demo impulse noise silence" "$(offered --signal '')"
expect "Hall" "$(offered --preset Ha)"
expect "Mine.fxp" "$(offered --preset Mi)"
expect "ir.png ir.svg" "$(offered --plot ir)"
expect "ir.png ir.svg ir.txt" "$(offered ir)"
expect "1 2" "$(offered --channels '')"
expect "list.csv" "$(offered --manifest '')"
all=$(offered -)
for option in $options; do
    [[ " $all" == *" $option "* ]] || fail "the completion lacks $option"
done
echo "completion: every option, values, presets and files"
