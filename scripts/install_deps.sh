#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and is missing; the
# fuzzing library is the one of the clang that the release offers (libfuzzer-<major>-dev).
set -euo pipefail

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
updated=0

# Installs those of the given packages that are not installed yet.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ "$updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
}

install_missing g++ cmake make swig python3-dev python3-numpy python3-scipy python3-pytest python3-matplotlib \
  libgtest-dev clang libomp-dev

# Debian's clang package depends on clang-<major>, the compiler of the release (14 on Debian 12,
# 19 on Debian 13); libFuzzer comes with the same major version.
major="$(dpkg-query -W -f='${Depends}' clang | tr ',' '\n' | sed -n 's/^ *clang-\([0-9][0-9]*\).*/\1/p' | head -n 1)"
if [ -z "$major" ]; then
  echo "install_deps.sh: cannot tell the major version of Debian's clang package" >&2
  exit 1
fi
install_missing "libfuzzer-$major-dev"
