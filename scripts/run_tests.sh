#!/usr/bin/env bash
# From nothing to every test: dependencies, the generated files, the one-definition check,
# build, GoogleTest (ctest), pytest, then the C++ tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the parallel simulation kernel's tests under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install_deps.sh

bash scripts/check_generated.sh
bash scripts/check_odr.sh "$root/build-odr"

bash scripts/build.sh "$root/build"
(cd build && ctest --output-on-failure -j"$(nproc)")
PYTHONPATH="$root/build/pymodule" /usr/bin/python3 -m pytest -q tests/python

bash scripts/build.sh "$root/build-asan" -DZARN_SANITIZE=ON -DZARN_PYTHON=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j"$(nproc)")

# ThreadSanitizer follows OpenMP only through LLVM's runtime and its Archer tool: clang builds
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZARN_TSAN=ON \
  -DZARN_PYTHON=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build-tsan" -j"$(nproc)" --target test_sim
(cd build-tsan && ctest --output-on-failure -R 'OmpSimKernel')
