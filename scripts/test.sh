#!/usr/bin/env bash
# Set-up and every test: the Linux build and its tests (real host scanners and valgrind among
# them), the format check, then the Windows DLLs' tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build hosts sanitizers windows
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

bash scripts/windows.sh all
