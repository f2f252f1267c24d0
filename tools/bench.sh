#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and runs them. Each figure is measured beside its bare baseline in
# the same run; the run ends with one line per figure: the figure, the baseline and their ratio (with the goal).
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=Load.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORLA_BENCH=ON -DKORLA_TESTS=OFF >/dev/null
cmake --build build/bench --target korla_bench -j "${KORLA_BUILD_JOBS:-4}"

build/bench/bench/korla_bench "$@"
