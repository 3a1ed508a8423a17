#!/usr/bin/env bash
# Builds the reader fuzz targets (clang, AddressSanitizer, UBSan) in build-fuzz and runs each
# for the given number of seconds (default 20), one process each, memory capped at 2 GB.
# Usage: scripts/fuzz.sh [seconds per target] [target name ...]
# New inputs go to build-fuzz/corpus/<target> (the committed seeds stay as they are); a
# crash, leak, timeout or out-of-memory stops the run with its input in build-fuzz/artifacts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-20}"
shift || true
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S . -B "$build" -DZARN_FUZZ=ON -DZARN_TESTS=OFF -DZARN_PYTHON=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    name="$(basename "$src" .cpp)"
    targets+=("${name#fuzz_}")
  done
fi

mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  log="$build/fuzz_$t.log"
  echo "fuzzing $t for ${seconds}s"
  # Runs from inside the build folder: the targets that open named files make a sandbox of their own.
  if ! OMP_NUM_THREADS=1 ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -dict="$root/fuzz/zarn.dict" \
    -artifact_prefix="$build/artifacts/$t-" "$corpus" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "FAILED: $t (see $log)"
    tail -n 40 "$log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov: " "$log" | tail -n 2 | sed "s/^/  $t: /" || true
done
exit $status
