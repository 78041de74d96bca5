#!/usr/bin/env bash
# Blocks of the largest frame counts, outside the test run: the LV2 entry's run of UINT32_MAX
# frames and the VST entry's float and double processing of INT32_MAX frames (about 2^32 and
# 2^31 frames, each rendered twice: as one block and in blocks of 2^20), side by side. Fails on
# any access outside a block, on output that differs between the two, and on output that is not
# finite, beyond the saturation ceiling or subnormal. A few minutes; 1.5 GiB of memory.
#   long_run.sh [lv2|vst-float|vst-double]...   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
modes=("$@")
[ $# -gt 0 ] || modes=(lv2 vst-float vst-double)

bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=ON >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}" --target mistvale_long_run >/dev/null

pids=()
for mode in "${modes[@]}"; do
    build/tests/common/mistvale_long_run "$mode" &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || { echo "long_run.sh: FAILED" >&2; exit 1; }
