#!/usr/bin/env bash
# Set-up and the main job: build Mistvale, install it where Linux hosts look (~/.vst), show what a
# host sees of it, and render its response to an impulse into build/mistvale-impulse.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target mistvale mistvale-render install-user

installed="$HOME/.vst/mistvale.so"
echo "Installed $installed"
build/mistvale-render --plugin "$installed" --info
build/mistvale-render --plugin "$installed" --signal impulse --seconds 6 --set 0=0.8 --set 3=0.3 \
    build/mistvale-impulse.wav
