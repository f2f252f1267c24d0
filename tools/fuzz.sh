#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build/fuzz and runs each for a while, several at a time.
#   tools/fuzz.sh [seconds per target, default 20] [target ...]
# FUZZ_JOBS sets how many targets run at once (default 4). Seeds come from tests/fuzz/corpus/<target>; what a run
# finds is kept in build/fuzz/corpus/<target>, crashing inputs in build/fuzz/artifacts/<target>/. Prints one line
# per target (runs, coverage, corpus size, result) and fails when any target found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
shift || true
jobs="${FUZZ_JOBS:-4}"
build=build/fuzz

tools/install-deps.sh
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORLA_FUZZ=ON -DKORLA_LINE_TABLES_ONLY=ON \
  -DKORLA_LLD=ON -DKORLA_UNITY=ON >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets <"$build/fuzz-targets.txt"
fi
# Only the targets that run are built (not the seed generator make_corpus: cmake --build build/fuzz builds it).
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# The targets write their files into a folder of their own below TMPDIR: on tmpfs (/dev/shm) the syncs of the
# project's file writers cost nothing, which makes the file readers' targets many times faster.
mkdir -p "$build/logs" "$build/tmp"
tmp_root="${FUZZ_TMPDIR:-/dev/shm}"
if [ ! -d "$tmp_root" ] || [ ! -w "$tmp_root" ]; then tmp_root="$PWD/$build/tmp"; fi
TMPDIR=$(mktemp -d "$tmp_root/korla-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local target="$1" seconds="$2" build="$3"
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  if "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" >"$build/logs/$target.log" 2>&1; then
    echo ok >"$build/logs/$target.result"
  else
    echo "FAILED" >"$build/logs/$target.result"
  fi
}
export -f run_one

rm -f "$build"/logs/*.result
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build"

failed=0
printf '%-18s %12s %8s %8s %8s  %s\n' target runs cov ft corpus result
for target in "${targets[@]}"; do
  log="$build/logs/$target.log"
  result=$(cat "$build/logs/$target.result" 2>/dev/null || echo "not run")
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]* corp: [0-9]*' | tail -1)
  cov=$(echo "$last" | awk '{print $2}')
  ft=$(echo "$last" | awk '{print $4}')
  corp=$(echo "$last" | awk '{print $6}')
  printf '%-18s %12s %8s %8s %8s  %s\n' "$target" "${runs:--}" "${cov:--}" "${ft:--}" "${corp:--}" "$result"
  if [ "$result" != ok ]; then
    failed=1
    grep -E 'ERROR|SUMMARY|fuzz property failed|runtime error' "$log" | head -5 | sed 's/^/    /'
    echo "    log: $log; input: $(ls "$build/artifacts/$target/" 2>/dev/null | head -1)"
  fi
done
exit $failed
