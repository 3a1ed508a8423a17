#!/usr/bin/env bash
# From nothing to every test: dependencies, the generated files, the include layers, the
# one-definition check, build, GoogleTest (ctest), pytest, then the C++ tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Python tables of bad arguments and of
# mistakes under both, and the tests of the parallel simulation kernel, the parallel level
# simulators, the cross-section core and the scan of the per-candidate transform they share
# under ThreadSanitizer.
# Every phase runs even when an earlier one failed; the result of each is printed at the end,
# and the script exits non-zero when any failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

results=()
failed=0

# Runs one phase in a shell of its own that stops at its first failing command, and records
# its result, duration and, for a phase that runs tests, how many its runner counted.
phase() {
  local name="$1" start rc log count
  shift
  echo "=== $name"
  start=$(date +%s)
  log="$(mktemp)"
  bash -euo pipefail -c "$1" 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  count="$(tested_count "$log")"
  rm -f "$log"
  local took=$(($(date +%s) - start))
  if [ "$rc" -eq 0 ]; then
    results+=("passed  $name (${count}${took}s)")
  else
    results+=("FAILED  $name (rc $rc, ${count}${took}s)")
    failed=1
  fi
}

# The tests a phase's runners counted, from their closing lines: ctest's "out of N" and
# pytest's "N passed, N failed, N skipped, N deselected"; empty for a phase that runs no test runner.
tested_count() {
  sed -n -e 's/^.*tests failed out of \([0-9][0-9]*\)$/ctest \1 tests, /p' \
    -e 's/^=* *\(\([0-9][0-9]* \(passed\|failed\|skipped\|deselected\|errors\?\|warnings\?\|xfailed\|xpassed\)\(, \)\?\)\{1,\}\) in [0-9.]*s.*$/pytest \1, /p' \
    "$1" | tr -d '\n'
}

export root

phase "dependencies" 'bash scripts/install_deps.sh'
phase "generated files" 'bash scripts/check_generated.sh'
phase "include layers" 'python3 tools/check_layers.py'
phase "one-definition link" 'bash scripts/check_odr.sh "$root/build-odr"'

phase "build" 'bash scripts/build.sh "$root/build"'
phase "ctest" 'cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)"'
phase "pytest" 'PYTHONPATH="$root/build/pymodule" /usr/bin/python3 -m pytest -q tests/python'

phase "ctest under ASan and UBSan" '
bash scripts/build.sh "$root/build-asan" -DZARN_SANITIZE=ON -DZARN_PYTHON=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --no-tests=error -j"$(nproc)"'

# The Python tables of bad arguments, of a new user's mistakes, of counts above their arrays, of
# unvalidated entries, of the module's blocks, of the array, flag and name helpers (arrays in the
# other byte order or unaligned among them) and a short run of the one-field probe again, with
# the library and the module under the address and undefined-behaviour checkers, an
# undefined-behaviour report failing its case. Every case releases what it makes (a damaged input
# by its Free, which stops at the end of each array's block, the damage undone first where it hid
# a block; a probe case whose call is that Free ends without the check), so all run with leak
# detection, the interpreter's and NumPy's own blocks suppressed (tests/python/lsan.supp, which
# reads each stack as the allocator and its caller).
phase "pytest under ASan and UBSan" '
cmake -S "$root" -B "$root/build-asan-py" -DPython3_EXECUTABLE=/usr/bin/python3 -DZARN_SANITIZE=ON \
  -DZARN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-asan-py" -j"$(nproc)" --target tovrik
LD_PRELOAD="$(gcc -print-file-name=libasan.so)" ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$root/tests/python/lsan.supp:malloc_context_size=2" \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  PYTHONPATH="$root/build-asan-py/pymodule" /usr/bin/python3 -m pytest -q tests/python/test_bad_arguments.py \
  tests/python/test_mistakes_module.py tests/python/test_mistakes_counts.py tests/python/test_mistakes_unvalidated.py \
  tests/python/test_module_record_holders.py tests/python/test_module_counts_checked.py \
  tests/python/test_mistakes_probe.py tests/python/test_module_blocks.py tests/python/test_refusal_fields.py \
  tests/python/test_module_helpers.py tests/python/test_module_input_helpers.py tests/python/test_array_lengths.py'

phase "ThreadSanitizer" 'bash scripts/tsan.sh "$root/build-tsan"'

echo
echo "=== results"
printf '%s\n' "${results[@]}"
if [ "$failed" -ne 0 ]; then
  echo "run_tests.sh: some phases failed"
  exit 1
fi
echo "run_tests.sh: every phase passed"
