#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from the root .clang-format, naming each file.
# Skips (exit 77) outside a git checkout or without clang-format, so a source tarball still tests.
set -uo pipefail
root="$1"
command -v clang-format >/dev/null || { echo "clang-format not installed"; exit 77; }
git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
cd "$root"
unformatted=$(git ls-files -z -- '*.c' '*.cpp' '*.h' |
  xargs -0 -r -P "$(nproc)" -n 40 clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$unformatted" ]; then
  echo "Files that differ from .clang-format (run clang-format -i on them):"
  echo "$unformatted"
  exit 1
fi
