#!/usr/bin/env bash
# Formats every C++ file of the tree with .clang-format; with --check, changes nothing and fails
# when a file is off the format (CI runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "format: ${#files[@]} files on .clang-format"
else
    clang-format -i "${files[@]}"
fi
