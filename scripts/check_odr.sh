#!/usr/bin/env bash
# Builds the shared library with link-time optimisation, where the linker sees every type of
# every translation unit at once: any one-definition-rule violation fails the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-odr}"
cmake -S "$root" -B "$dir" -DZARN_PYTHON=OFF -DZARN_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-flto=auto -Werror=odr" -DCMAKE_SHARED_LINKER_FLAGS="-flto=auto -Werror=odr" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target zarn
echo "one-definition check: libzarn links under -flto -Werror=odr"
