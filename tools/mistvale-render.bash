# bash completion for mistvale-render: its options, as its own --help lists them; the values of
# those that take a few (--type, --bits, --dither, --signal, --precision, --channels); for --preset
# the factory presets and the .fxp files of the presets folders it searches; .csv files for
# --manifest; files elsewhere.
# Installed as share/bash-completion/completions/mistvale-render.

_mistvale_render_help()
{
    "${COMP_WORDS[0]}" --help 2>/dev/null || mistvale-render --help 2>/dev/null
}

# Files whose names end in one of the extensions (any case), and folders, beginning with $1.
_mistvale_render_files()
{
    local cur=$1 name
    shift
    for name in $(compgen -f -- "$cur"); do
        if [ -d "$name" ]; then
            COMPREPLY+=("$name")
            continue
        fi
        local extension=${name##*.} wanted
        for wanted; do
            [ "${extension,,}" = "$wanted" ] && COMPREPLY+=("$name")
        done
    done
    compopt -o filenames 2>/dev/null
}

_mistvale_render()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local IFS=$'\n'
    case $prev in
    --type)
        local types
        types=$(_mistvale_render_help | sed -n 's/.*whatever its name: //p')
        IFS=' ' read -r -a types <<<"$types"
        COMPREPLY=($(compgen -W "${types[*]}" -- "$cur"))
        return
        ;;
    --bits) COMPREPLY=($(compgen -W $'8\n16\n24\n32\nfloat\ndouble' -- "$cur")); return ;;
    --dither) COMPREPLY=($(compgen -W $'none\ntpdf' -- "$cur")); return ;;
    --signal) COMPREPLY=($(compgen -W $'impulse\nnoise\nsilence\ndemo' -- "$cur")); return ;;
    --precision) COMPREPLY=($(compgen -W $'32\n64' -- "$cur")); return ;;
    --channels) COMPREPLY=($(compgen -W $'1\n2' -- "$cur")); return ;;
    --preset)
        local names folder file
        names=$("${COMP_WORDS[0]}" --list-presets 2>/dev/null | sed -n 's/^\([^ ]\+\) .*/\1/p')
        for folder in "${HOME:+$HOME/.local/share/mistvale/presets}" /usr/local/share/mistvale/presets \
            /usr/share/mistvale/presets; do
            [ -n "$folder" ] || continue
            for file in "$folder"/*.fxp; do
                [ -f "$file" ] && names+=$'\n'${file##*/}
            done
        done
        COMPREPLY=($(compgen -W "$names" -- "$cur"))
        _mistvale_render_files "$cur" fxp
        return
        ;;
    -o | --output-dir)
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    --plot)
        _mistvale_render_files "$cur" png svg pdf
        return
        ;;
    --manifest)
        _mistvale_render_files "$cur" csv
        return
        ;;
    --report | --analyze)
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    --jobs | --seconds | --rate | --block | --tail | --gain | --peak | --preset-name | --replace | --derez | \
        --filter | --wider | --dry-wet | --process-rate | --suffix | --shard)
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        local options
        options=$(_mistvale_render_help | sed -n '/^Options:/,/^$/s/^  \(-[a-z],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p')
        COMPREPLY=($(compgen -W "$options"$'\n-o\n-h' -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
    compopt -o filenames 2>/dev/null
}

complete -F _mistvale_render mistvale-render
