#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset for N seconds each (default 60).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shopt -s nullglob
targets=("$top"/build/fuzz/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then
    echo "fuzz.sh: no fuzz targets built"
    exit 0
fi
for target in "${targets[@]}"; do
    [[ -x $target && ! -d $target ]] || continue
    name=$(basename "$target")
    corpus="$top/build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [[ -d $top/fuzz/seeds/$name ]] && seeds+=("$top/fuzz/seeds/$name")
    echo "== fuzz $name for ${seconds}s =="
    "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 |
        tail -n 3
    [[ ${PIPESTATUS[0]} -eq 0 ]] || { echo "fuzz.sh: $name failed"; exit 1; }
done
