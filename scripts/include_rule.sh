#!/usr/bin/env bash
# Dependencies point one way, and this holds them there: every #include "..." of the product's
# folders is checked against what its folder may use, and each one that breaks the rule is named.
#   dsp/                 dsp/
#   product/             dsp/ product/
#   files/               files/
#   formats/common/      dsp/ product/ formats/common/
#   formats/FORMAT/      dsp/ product/ formats/common/ formats/FORMAT/ (no other format)
#   host/                dsp/ product/ host/ and the formats' interface declarations
#   tools/               dsp/ product/ files/ host/ tools/ and the interface declarations
#   presets/             dsp/ product/ files/ host/ tools/render/preset_file.h
# The build's own programs beside a format (formats/lv2/describe_bundle.cpp) may also use files/.
# Tests, benchmarks and fuzzers may use anything; nothing of the product uses them.
#   include_rule.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# What host/ and tools/ may include of a format: its binary interface, nothing of its plug-in.
interfaces="formats/vst2/aeffect.h formats/vst3/vst3_interfaces.h formats/vst3/vst3_structs.h
formats/vst3/vst3_types.h formats/clap/clap_abi.h formats/clap/clap_extensions.h formats/clap/clap_presets.h"

allowed() {  # FILE INCLUDED
    local file=$1 included=$2
    case "$included" in dsp/* | product/*) [[ "$file" != dsp/* || "$included" == dsp/* ]] && return 0 ;; esac
    case "$file" in
    dsp/* | product/*) return 1 ;;
    files/*) [[ "$included" == files/* ]] ;;
    formats/common/*) [[ "$included" == formats/common/* ]] ;;
    formats/lv2/describe_bundle.cpp) [[ "$included" == formats/lv2/* || "$included" == formats/common/* ||
        "$included" == files/* ]] ;;
    formats/*)
        local format=${file#formats/}
        format=${format%%/*}
        [[ "$included" == formats/common/* || "$included" == "formats/$format/"* ]] ;;
    host/*) [[ "$included" == host/* ]] || grep -qxF "$included" <<<"${interfaces// /$'\n'}" ;;
    tools/*) [[ "$included" == host/* || "$included" == files/* || "$included" == tools/* ]] ||
        grep -qxF "$included" <<<"${interfaces// /$'\n'}" ;;
    presets/*) [[ "$included" == host/* || "$included" == files/* || "$included" == tools/render/preset_file.h ]] ;;
    *) return 0 ;;
    esac
}

broken=0
checked=0
while IFS= read -r file; do
    while IFS= read -r included; do
        checked=$((checked + 1))
        if ! allowed "$file" "$included"; then
            echo "include_rule: $file includes $included, which its folder may not use" >&2
            broken=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find dsp product files formats host tools presets -name '*.h' -o -name '*.cpp' | sort)
if [ "$broken" = 0 ]; then echo "include_rule: $checked includes, each one its folder may use"; fi
exit "$broken"
