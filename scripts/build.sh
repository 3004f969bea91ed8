#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh linux|linux-asan|linux-tsan|windows|fuzz
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${1:-linux}
shift || true
werror=OFF
[[ ${CI:-} == true || ${KMAP_WERROR:-} == ON ]] && werror=ON
cmake --preset "$preset" -S "$top" -DKMAP_WERROR=$werror "$@" >/dev/null
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
