#!/usr/bin/env bash
# Every example of the README's Rendering section, run as written: in a copy of the folder the
# demo renders into (with its dry.wav), with the built tool on PATH as the demo installs it and
# the factory presets where the install puts them. The pipes through sox run without a word from
# sox (it warns on headers it finds wanting).
#   readme_examples.sh SOURCE_DIR TOOL PRESET_DIR
set -euo pipefail
source_dir=$1 tool=$(realpath "$2") presets=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home/.local/share/mistvale" "$work/build/demo"
ln -s "$tool" "$work/bin/mistvale-render"
cp -r "$presets" "$work/home/.local/share/mistvale/presets"
export HOME=$work/home PATH=$work/bin:$PATH
mistvale-render --bypass --signal demo --seconds 4 "$work/build/demo/dry.wav"

# The first sh block after the heading.
examples=$(awk '/^## Rendering/{on=1} on && /^```sh/{inside=1; next} inside && /^```/{exit} inside' "$source_dir/README.md")
[ -n "$examples" ] || { echo "no examples found in README.md" >&2; exit 1; }
cd "$work"
count=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    if [[ $line == *sox* ]] && ! command -v sox >/dev/null; then echo "skipped (no sox): $line"; continue; fi
    if [[ $line == parallel\ * ]] && ! command -v parallel >/dev/null; then echo "skipped (no parallel): $line"; continue; fi
    echo "+ $line"
    bash -o pipefail -ec "$line" >"$work/out" 2>"$work/err" || {
        echo "README example failed: $line" >&2
        cat "$work/err" >&2
        exit 1
    }
    if [[ $line == *sox* ]] && grep -q '^sox ' "$work/err"; then
        echo "README example: sox had something to say: $line" >&2
        cat "$work/err" >&2
        exit 1
    fi
    count=$((count + 1))
    # Each run from where the last left: the examples begin with a cd.
    if [[ $line == cd\ * ]]; then cd "${line#cd }"; fi
done <<<"$examples"
[ -s build/demo/hall.wav ] || [ -s hall.wav ] || { echo "the examples rendered no hall.wav" >&2; exit 1; }
# The batches made what they say, and the shards what one run makes.
[ -s corpus-wet/spk1/speech-16k-wet.wav ] || { echo "the folder example rendered no corpus-wet/spk1/speech-16k-wet.wav" >&2; exit 1; }
[ "$(wc -l <listed/report.jsonl)" = 2 ] || { echo "the manifest example's report has no 2 lines" >&2; exit 1; }
if command -v parallel >/dev/null; then
    diff -r -x '*.jsonl' listed sharded || { echo "the shards made other files than one run" >&2; exit 1; }
fi
echo "$count README examples ran"
