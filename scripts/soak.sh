#!/usr/bin/env bash
# The soak, outside the test run: an hour of audio per setting and path through the built
# plug-in, rendered as fast as the machine allows (a few minutes in all). Fails on any
# non-finite, out-of-bounds or subnormal output sample, or on memory that grows.
#   soak.sh [MINUTES]      minutes of audio per setting and path (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
[[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "soak.sh: minutes must be a number, not '$minutes'" >&2; exit 2; }

bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=ON >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}" --target mistvale_soak >/dev/null
build/tests/vst2/mistvale_soak "$minutes"
