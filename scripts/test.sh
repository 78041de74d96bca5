#!/usr/bin/env bash
# Set-up and every test: the Linux build (the benchmarks compiled too, not run) and its tests
# (real host scanners and valgrind among them), the format check, the Linux tests again under
# ASan and UBSan, the thread test under TSan, each fuzz target for a bounded time (FUZZ_SECONDS,
# default 30), the Windows DLLs' tests under wine, the third-party plug-in validators on the Linux
# and both Windows builds (where the validators' folder is there; see scripts/validators.sh), then
# the release: built by release.sh and checked as a musician meets it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh build hosts sanitizers windows release
jobs=${JOBS:-$(nproc)}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMISTVALE_TESTS=ON -DMISTVALE_BENCH=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Any sanitizer report stops the test that raised it, and fails it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMISTVALE_TESTS=ON -DMISTVALE_SANITIZE=address,undefined
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMISTVALE_TESTS=ON -DMISTVALE_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target mistvale_concurrency_tests mistvale_vst3_concurrency_tests \
    mistvale_clap_concurrency_tests
(cd build-tsan && ctest --output-on-failure --no-tests=error -R '^Concurrency\.')

JOBS=$jobs bash scripts/fuzz.sh "${FUZZ_SECONDS:-30}"

bash scripts/windows.sh all

bash scripts/validators.sh build build-win32 build-win64

# The release in dist/, unpacked, installed and loaded on Linux and under wine (with the Windows
# builds' checkers), and built once more in a clone elsewhere to the same bytes.
JOBS=$jobs bash scripts/release.sh
dist=$PWD/dist
(cd build && MISTVALE_DIST=$dist JOBS=$jobs ctest --output-on-failure --no-tests=error -L release -j"$jobs")
