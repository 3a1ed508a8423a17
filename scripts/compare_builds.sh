#!/usr/bin/env bash
# Compares this tree's library with a commit's on the benchmark's road cases, end to end, one
# thread: builds bench/road_case here (build-bench/), the commit's library in a worktree of a
# temporary folder of its own, then runs bench/compare_builds.py on the two.
# Usage: scripts/compare_builds.sh COMMIT [arguments of bench/compare_builds.py, e.g. --pairs 9]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:?usage: scripts/compare_builds.sh COMMIT [--pairs N] [--cases ...]}"
shift
before="$(mktemp -d)"
trap 'git -C "$root" worktree remove --force "$before/tree" >/dev/null 2>&1 || true; rm -rf "$before"' EXIT

cmake -S "$root" -B "$root/build-bench" -DPython3_EXECUTABLE=/usr/bin/python3 -DZARN_BENCH=ON >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)" --target road_case
git -C "$root" worktree add --detach "$before/tree" "$commit" >/dev/null
cmake -S "$before/tree" -B "$before/build" -DZARN_PYTHON=OFF -DZARN_TESTS=OFF >/dev/null
cmake --build "$before/build" -j"$(nproc)" --target zarn
/usr/bin/python3 "$root/bench/compare_builds.py" "$root/build-bench" "$before/build" "$@"
