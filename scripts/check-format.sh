#!/usr/bin/env bash
# Fails when a C++ source differs from .clang-format. `--fix` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
CF=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if ((${#files[@]} == 0)); then exit 0; fi
if [ "${1:-}" = --fix ]; then
    "$CF" -i "${files[@]}"
else
    "$CF" --dry-run --Werror "${files[@]}"
fi
