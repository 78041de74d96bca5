#!/usr/bin/env bash
# Set-up and the main job: build Mistvale, install it where Linux hosts look (~/.vst, ~/.vst3,
# ~/.lv2, the factory presets into ~/.local/share/mistvale/presets) and mistvale-render where a
# shell finds it (~/.local/bin as a user, /usr/local/bin as root), show what a host sees of it,
# then render a demo into one folder (build/demo, or MISTVALE_DEMO_DIR):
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
echo "Installed $installed, the LV2 bundle in $HOME/.lv2 and the factory presets in $HOME/.local/share/mistvale/presets"
echo "Installed the VST3 bundle $HOME/.vst3/mistvale.vst3 (Contents/$(uname -m)-linux/mistvale.so)"
echo "Installed $HOME/.clap/mistvale.clap (CLAP hosts also search /usr/lib/clap and CLAP_PATH)"

if [ "$(id -u)" -eq 0 ]; then bin=/usr/local/bin; else bin="$HOME/.local/bin"; fi
mkdir -p "$bin"
install -m 755 build/mistvale-render "$bin/mistvale-render"
echo "Installed mistvale-render into $bin"
case ":$PATH:" in
*":$bin:"*) ;;
*)
    echo "$bin is not on your PATH yet. Debian's login profile adds ~/.local/bin once it exists, at your"
    echo "next login; until then, in this shell (or in ~/.bashrc for good):"
    echo "    export PATH=\"$bin:\$PATH\""
    ;;
esac
tool="$bin/mistvale-render"
echo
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
echo "Next: cd $out && mistvale-render --list-presets (the README's Rendering section has more)"
