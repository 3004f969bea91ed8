#!/usr/bin/env bash
# Every test: native unit and end-to-end tests, the same under ASan+UBSan, the threaded tests
# under TSan, and the Windows build's tests under Wine on Xvfb. Installs what is missing first.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
start=$(date +%s)
scripts/deps.sh
# The sources as .clang-format wants them (scripts/format.sh formats them).
scripts/format.sh --check

jobs=$(nproc)
# The native end-to-end scenarios mostly wait on the stand-in's clock and share nothing, so the
# native tests run three per core.
native_jobs=$(( jobs * 3 ))
run_ctest() {
    local preset=$1 parallel=$2
    shift 2
    echo "== ctest ($preset) at $(( $(date +%s) - start )) s =="
    ctest --preset "$preset" -j "$parallel" "$@"
}

scripts/build.sh linux
run_ctest linux "$native_jobs"

scripts/build.sh linux-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest linux-asan "$native_jobs"

# Under TSan only the programs of the tests labelled "threads" are built and run.
cmake --preset linux-tsan -DKMAP_WERROR=$([[ ${CI:-} == true ]] && echo ON || echo OFF) >/dev/null
mapfile -t tsan_tests < <(ctest --preset linux-tsan -N -L threads 2>/dev/null |
                          sed -n 's/^ *Test *#[0-9]*: *//p')
targets=$(ninja -C build/linux-tsan -t targets all 2>/dev/null | sed 's/:.*//')
build_args=()
for test in "${tsan_tests[@]}"; do
    if grep -qx "$test" <<<"$targets"; then
        build_args+=(--target "$test")
    fi
done
# The end-to-end tests are scripts around the plug-in and the stand-in game.
for program in KarvonaNativeMap karvona-standin karvona-hostcheck karvona-nohostcheck; do
    if grep -qx "$program" <<<"$targets"; then
        build_args+=(--target "$program")
    fi
done
cmake --build build/linux-tsan -j "$jobs" "${build_args[@]}"
TSAN_OPTIONS=halt_on_error=1 run_ctest linux-tsan "$native_jobs" -L threads

scripts/build.sh windows
# This checkout's own display and Wine prefix (unless DISPLAY and WINEPREFIX are set), and the
# one wine server that all Windows tests share.
source scripts/wine-env.sh
run_ctest windows "$jobs" -LE e2e
# The end-to-end runs share one X display: their windows, focus and screenshots must not mix.
echo "== ctest (windows, end-to-end, one at a time) at $(( $(date +%s) - start )) s =="
ctest --preset windows -L e2e -j 1
wineserver -k >/dev/null 2>&1 || true

if [[ ${KMAP_SKIP_FUZZ:-} != 1 ]]; then
    echo "== fuzz at $(( $(date +%s) - start )) s =="
    scripts/build.sh fuzz
    scripts/fuzz.sh "${KMAP_FUZZ_SECONDS:-10}"
fi

echo "== all tests passed in $(( $(date +%s) - start )) s =="
