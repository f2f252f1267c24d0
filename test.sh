#!/usr/bin/env bash
# Installs what is missing, builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test; then builds the ThreadSanitizer build and runs the tests again under it (tools/tsan.sh);
# then builds the fuzz targets and runs each for a short time (FUZZ_SECONDS, default 20; FUZZ_SECONDS=0 skips
# them). A crash found fails the run.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORLA_SANITIZE=ON >/dev/null
cmake --build build/debug

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd build/debug && ctest --output-on-failure -j "$(nproc)")

tools/tsan.sh

if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  FUZZ_JOBS="${FUZZ_JOBS:-$(nproc)}" tools/fuzz.sh "${FUZZ_SECONDS:-20}"
fi
