#!/usr/bin/env bash
# A corpus split into 3 shards run side by side by GNU parallel, as a user splits one over
# machines, against one run of the whole: the same files with the same bytes, and the same report
# lines. Speech from espeak-ng at 16, 22.05 and 48 kHz, mono and stereo, WAV and FLAC (made with
# sox); once as a manifest with settings per line, once as a folder walked. Skipped (77) without
# parallel, espeak-ng or sox.
#   shards.sh TOOL
set -euo pipefail
tool=$(realpath "$1")
for program in parallel espeak-ng sox; do
    command -v "$program" >/dev/null || { echo "skipped: no $program"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME" "$work/corpus/16k" "$work/corpus/22k" "$work/corpus/48k"
fail() { echo "shards.sh: $*" >&2; exit 1; }

words=(mist valley evening echo river stone bell morning harbour)
printf 'input,output,preset,replace,gain\n' >"$work/corpus.csv"
for i in 0 1 2 3 4 5 6 7 8; do
    espeak-ng -w "$work/clip.wav" "Clip $i, the ${words[i]}." 2>/dev/null
    case $((i % 3)) in
    0) rate=16000 folder=16k channels=1 extension=wav ;;
    1) rate=22050 folder=22k channels=2 extension=flac ;;
    2) rate=48000 folder=48k channels=1 extension=flac ;;
    esac
    sox -q "$work/clip.wav" -r "$rate" -c "$channels" "$work/corpus/$folder/clip$i.$extension"
    preset=$([ $((i % 2)) = 0 ] && echo Room || echo)
    printf 'corpus/%s/clip%s.%s,"wet, %s/clip%s.wav",%s,%s,%s\n' "$folder" "$i" "$extension" "$folder" "$i" \
        "$preset" "$([ $((i % 4)) = 1 ] && echo 0.3)" "$([ $((i % 3)) = 2 ] && echo -3)" >>"$work/corpus.csv"
done
echo "notes" >"$work/corpus/README.txt"

compare() {  # compare WHOLE PARTS: the same files and bytes, and the same report lines
    diff -r "$work/$1" "$work/$2" || fail "the shards' files differ from one run's ($1, $2)"
    [ "$(find "$work/$1" -type f -name '*.wav' | wc -l)" = 9 ] || fail "one run made no 9 files"
    sort "$work/$1.jsonl" >"$work/whole.sorted"
    cat "$work/$2".*.jsonl | sed "s#\"output\":\"$2/#\"output\":\"$1/#" | sort >"$work/parts.sorted"
    cmp -s "$work/whole.sorted" "$work/parts.sorted" || fail "the shards' reports differ from one run's"
    [ "$(wc -l <"$work/whole.sorted")" = 9 ] || fail "the report has no 9 lines"
}

cd "$work"
settings=(--quiet --jobs 2 --channels 1 --process-rate 44100 --tail 0.3)
"$tool" "${settings[@]}" --manifest corpus.csv -o whole --report whole.jsonl
parallel -j 3 "$tool" "${settings[@]}" --manifest corpus.csv -o parts --shard {}/3 --report parts.{}.jsonl ::: 0 1 2
compare whole parts
echo "a manifest of 9 lines in 3 shards: the bytes and report of one run"

"$tool" "${settings[@]}" --type wav -o walked corpus --report walked.jsonl 2>"$work/err"
grep -q "skipped 1 file" "$work/err" || fail "the walk did not say it skipped README.txt: $(cat "$work/err")"
parallel -j 3 "$tool" "${settings[@]}" --type wav -o walked-parts corpus --shard {}/3 --report walked-parts.{}.jsonl \
    ::: 0 1 2 2>/dev/null
compare walked walked-parts
echo "a folder of 9 files in 3 shards: the bytes and report of one run"
