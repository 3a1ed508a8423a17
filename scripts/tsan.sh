#!/usr/bin/env bash
# The tests of the parallel simulation kernels, level simulators, pyramid driver and
# cross-section core under ThreadSanitizer, in the given folder (default build-tsan/).
# ThreadSanitizer follows OpenMP only through LLVM's runtime and its Archer tool: clang builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-tsan}"
cmake -S "$root" -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZARN_TSAN=ON \
  -DZARN_PYTHON=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target test_sim test_xsim test_pyramid test_pyramid_alloc_failure test_entry
# Each suite named must select a test: one renamed away fails the phase instead of dropping out.
suites=(OmpSimKernel OmpTransform 'TransformKernel\.' OmpScanTeam OmpSingleLevel OmpCondLevel OmpAllLevels
  AllLevelsAllocationFailure XSimCore.OpenMp XSimCore.PyramidSections XSimEntry OmpPyramidDriver
  OmpSimEntry.OutputRecordOfALargeGrid)
cd "$dir"
for s in "${suites[@]}"; do
  listed="$(ctest -N -R "$s")"
  if ! grep -q '^ *Test *#' <<<"$listed"; then
    echo "tsan.sh: no test matches $s" >&2
    exit 1
  fi
done
ctest --output-on-failure --no-tests=error -R "$(IFS='|'; echo "${suites[*]}")"
