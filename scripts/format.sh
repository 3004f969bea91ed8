#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format, or with --check lists the files
# that differ and fails (the test command runs the check).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --check ]]; then
    clang-format --dry-run -Werror "${files[@]}"
    echo "format: ${#files[@]} files as .clang-format wants them"
else
    clang-format -i "${files[@]}"
fi
