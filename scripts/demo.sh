#!/usr/bin/env bash
# The main job: builds everything and runs the plug-in inside the stand-in host and game,
# printing the plug-in's log; the log and any other output go to out/demo/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
scripts/deps.sh
scripts/build.sh linux
out="$top/out/demo"
mkdir -p "$out"
if [[ -x build/linux/standin/karvona-standin ]]; then
    build/linux/standin/karvona-standin --plugin build/linux/libKarvonaNativeMap.so \
        --out "$out" "$@" | tee "$out/native.log"
else
    echo "demo.sh: the stand-in game is not built yet" >&2
fi
