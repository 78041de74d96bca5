#!/usr/bin/env bash
# A processor without AVX must never meet an AVX instruction on the SSE2 path, nor one without
# AVX-512 an AVX-512 instruction on the AVX path: in each built plug-in file, every instruction of
# AVX or later (VEX or EVEX encoded, or on a 256- or 512-bit register) lies inside a function of
# the AVX units (namespace mistvale::dsp::avx) or of the AVX-512 units (mistvale::dsp::avx512),
# every instruction of AVX-512 (EVEX encoded, on a 512-bit or an opmask register, or on one of the
# vector registers 16 to 31) inside one of the AVX-512 units, and each kind of unit has some.
#   avx_confinement.sh OBJDUMP FILE...
set -euo pipefail
objdump=$1
shift
failed=0
for file in "$@"; do
    # Per function (by symbol): how many such instructions of each kind it holds, "wide" (AVX or
    # later) and "evex" (AVX-512). The raw bytes tell EVEX: its prefix 0x62 after any legacy
    # prefixes, which in 32-bit code is BOUND unless the next byte's two top bits are set.
    counts=$("$objdump" -d -C --insn-width=15 "$file" | awk '
        /file format .*(x86-64|x86_64)/ { bits64 = 1 }
        # MinGW keeps the constructor and destructor lists (tables of pointers, not code) in .text.
        /^[0-9a-f]+ <.*>:$/ {
            name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name)
            pointers = name ~ /^(_?__[CD]TOR_LIST__|\.[cd]tors)/
            next
        }
        pointers { next }
        /^ *[0-9a-f]+:\t/ {
            n = split($0, field, "\t")
            if (n < 3) next
            text = field[3]
            split(field[2], byte, " ")
            b = 1
            while (byte[b] ~ /^(66|67|f2|f3|2e|36|3e|26|64|65|f0)$/) b++
            evex = byte[b] == "62" && (bits64 || byte[b + 1] ~ /^[c-f][0-9a-f]$/)
            split(text, word, /[ \t]+/)
            if (evex || text ~ /%zmm|%k[0-7]|%[xy]mm(1[6-9]|2[0-9]|3[01])/) evexCount[name]++
            if (evex || (word[1] ~ /^v/ && word[1] !~ /^(verr|verw|vm)/) || text ~ /%[yz]mm[0-9]|%k[0-7]/) wide[name]++
        }
        END { for (name in wide) print wide[name] "\t" evexCount[name] + 0 "\t" name }')
    outside=$(awk -F'\t' '$3 !~ /^mistvale::dsp::avx(512)?::/' <<<"$counts")
    evexOutside=$(awk -F'\t' '$2 > 0 && $3 !~ /^mistvale::dsp::avx512::/' <<<"$counts")
    avxCount=$(awk -F'\t' '$3 ~ /^mistvale::dsp::avx::/ {n += $1} END {print n + 0}' <<<"$counts")
    avx512Count=$(awk -F'\t' '$3 ~ /^mistvale::dsp::avx512::/ {n += $2} END {print n + 0}' <<<"$counts")
    if [ -n "$outside" ]; then
        echo "$file: AVX instructions outside the AVX and AVX-512 units, per function (AVX, of them AVX-512):"
        echo "$outside"
        failed=1
    elif [ -n "$evexOutside" ]; then
        echo "$file: AVX-512 instructions outside the AVX-512 units, per function (AVX, of them AVX-512):"
        echo "$evexOutside"
        failed=1
    elif [ "$avxCount" -eq 0 ] || [ "$avx512Count" -eq 0 ]; then
        echo "$file: $avxCount AVX instructions in the AVX units, $avx512Count AVX-512 ones in the AVX-512 units" \
            "(are both in the file, with their symbols?)"
        failed=1
    else
        echo "$file: $avxCount AVX instructions, all in the AVX units; $avx512Count AVX-512 ones, all in the AVX-512 units"
    fi
done
exit "$failed"
