#!/usr/bin/env bash
# A processor without AVX must never meet an AVX instruction on the SSE2 path: in each built
# plug-in file, every instruction of AVX (or later: VEX or EVEX encoded, or on a 256- or 512-bit
# register) lies inside a function of the AVX unit (namespace avx), and that unit has some.
#   avx_confinement.sh OBJDUMP FILE...
set -euo pipefail
objdump=$1
shift
failed=0
for file in "$@"; do
    # Per function (by symbol): how many such instructions it holds.
    counts=$("$objdump" -d -C --no-show-raw-insn "$file" | awk '
        /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
        /^ *[0-9a-f]+:\t/ {
            text = $0; sub(/^ *[0-9a-f]+:\t/, "", text)
            split(text, word, /[ \t]+/)
            if ((word[1] ~ /^v/ && word[1] !~ /^(verr|verw|vm)/) || text ~ /%[yz]mm[0-9]/) count[name]++
        }
        END { for (name in count) print count[name] "\t" name }')
    outside=$(awk -F'\t' '$2 !~ /^avx::/' <<<"$counts")
    inside=$(awk -F'\t' '$2 ~ /^avx::/ {n += $1} END {print n + 0}' <<<"$counts")
    if [ -n "$outside" ]; then
        echo "$file: AVX instructions outside the AVX unit, per function:"
        echo "$outside"
        failed=1
    elif [ "$inside" -eq 0 ]; then
        echo "$file: no AVX instruction in the AVX unit (is it in the file, with its symbols?)"
        failed=1
    else
        echo "$file: $inside AVX instructions, all in the AVX unit"
    fi
done
exit "$failed"
