#!/usr/bin/env bash
# Installs what is missing, checks the sources' format (tools/check-format.sh; KORLA_FORMAT_CHECK=warn only warns),
# builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; then builds the
# ThreadSanitizer build and runs the tests again under it (tools/tsan.sh);
# then builds the fuzz targets and runs each for a short time (FUZZ_SECONDS, default 20; FUZZ_SECONDS=0 skips
# them). A crash found fails the run. Each stage's time is printed when it ends.
set -euo pipefail
cd "$(dirname "$0")"

stage_start=$SECONDS
stage_done() {
  echo "test.sh: stage '$1' took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

tools/install-deps.sh
stage_done "install"

# The sources as .clang-format says (KORLA_FORMAT_CHECK=warn only lists the files that differ).
tools/check-format.sh
stage_done "format check"

# Line tables only (file:line in the reports), lld and unity batches: see the top CMakeLists.txt.
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORLA_SANITIZE=ON \
  -DKORLA_LINE_TABLES_ONLY=ON -DKORLA_LLD=ON -DKORLA_UNITY=ON >/dev/null
cmake --build build/debug
stage_done "debug build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd build/debug && ctest --output-on-failure -j "$(nproc)")
stage_done "debug tests"

tools/tsan.sh
stage_done "thread sanitizer build and tests"

if [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  FUZZ_JOBS="${FUZZ_JOBS:-$(nproc)}" tools/fuzz.sh "${FUZZ_SECONDS:-20}"
  stage_done "fuzz build and runs"
fi
echo "test.sh: all stages took $SECONDS s"
