#!/usr/bin/env bash
# Builds the program and its tests with ThreadSanitizer in build/tsan and runs the tests that start threads
# (the platform's threads, messages, waits and shutdown; the system database's concurrent users; the links).
# Usage: tools/tsan.sh [extra ctest arguments]   (TSAN_JOBS sets the build's parallel jobs)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORLA_TSAN=ON \
  -DKORLA_LINE_TABLES_ONLY=ON -DKORLA_LLD=ON -DKORLA_UNITY=ON >/dev/null
cmake --build build/tsan -j "${TSAN_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
# tools/tsan.supp lists the known reports, each with its reason.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp}"

# The suppressions must not hide a race of our own code: a small program with a plain race has to fail.
probe=build/tsan/tsan_race_probe
"${CXX:-c++}" -std=c++20 -g -O1 -fsanitize=thread -fno-omit-frame-pointer tools/tsan_race_probe.cpp -o "$probe"
if "$probe" >/dev/null 2>&1; then
    echo "tsan.sh: the race probe passed: the suppressions hide races of our own code" >&2
    exit 1
fi

cd build/tsan
ctest --output-on-failure -j "$(nproc)" "$@"
