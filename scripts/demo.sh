#!/usr/bin/env bash
# Set-up and the main job: build Mistvale, install it where Linux hosts look (~/.vst, ~/.lv2), show what a
# host sees of it, then render a demo into one folder (build/demo, or MISTVALE_DEMO_DIR):
#   dry.wav  the tool's own demo signal: percussive hits over a swept tone
#   wet.wav  that signal through Mistvale at its default settings, with the full tail
#   ir.wav   the impulse response at the default settings, and ir.png its plot
# and print the impulse response's decay table.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target mistvale mistvale_clap mistvale-render install-user

installed="$HOME/.vst/mistvale.so"
echo "Installed $installed"
echo "Installed $HOME/.clap/mistvale.clap (CLAP hosts also search /usr/lib/clap and CLAP_PATH)"
tool=build/mistvale-render
"$tool" --plugin "$installed" --info

out=${MISTVALE_DEMO_DIR:-build/demo}
mkdir -p "$out"
out=$(cd "$out" && pwd)
"$tool" --bypass --signal demo --seconds 4 "$out/dry.wav"
"$tool" --plugin "$installed" --quiet "$out/dry.wav" "$out/wet.wav"
echo
"$tool" --plugin "$installed" --quiet --impulse --plot "$out/ir.png" "$out/ir.wav"
echo
echo "Demo in $out: dry.wav, wet.wav, ir.wav, ir.png"
