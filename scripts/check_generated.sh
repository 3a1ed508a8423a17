#!/usr/bin/env bash
# Regenerates every generated file from tools/ into a temporary folder and fails on any
# difference from the committed file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cd "$root"

python3 tools/gen_messages.py --out "$tmp" >/dev/null
python3 tools/gen_normal_table.py >"$tmp/core/normal_table.inc"
python3 tools/gen_stored_picture.py >"$tmp/core/stored_picture_data.inc"

status=0
for f in core/error_table.inc core/warning_table.inc core/zarn_warning_texts.h core/error_codes.hpp \
         core/normal_table.inc core/stored_picture_data.inc; do
  if ! cmp -s "$tmp/$f" "$f"; then
    echo "generated file out of date: $f (run its generator in tools/)" >&2
    diff -u "$f" "$tmp/$f" | head -20 >&2 || true
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "generated files: all up to date"
exit "$status"
