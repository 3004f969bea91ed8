#!/usr/bin/env bash
# Frames per second of the overlay under Wine while the map pans in the stand-in, for the CPU
# renderer and the Direct2D one of the layered presentation, in the same run:
#   bench/wine/pan_fps.sh [WIDTH HEIGHT [ZOOM [SECONDS]]]
# Needs the windows build (scripts/build.sh windows) and DISPLAY/WINEPREFIX set as for the
# Windows tests (source scripts/wine-env.sh). Prints one line per renderer.
# PAN_RENDERERS picks them: "0 1" (default) both, "0" the CPU renderer alone, "1" Direct2D alone.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
width=${1:-1280} height=${2:-720} zoom=${3:-0.7} seconds=${4:-4}
build=$top/build/windows
game=$build/standin/game/karvona-standin.exe
plugin=$build/KarvonaNativeMap.dll
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for direct2d in ${PAN_RENDERERS:-0 1}; do
    scenario=$work/pan_$direct2d.scenario
    cat >"$scenario" <<SCENARIO
set limit 120
set resolution $width $height
set ini layered_direct2d $direct2d
at 0.1 expect_log "KarvonaNativeMap overlay ready (" within 30
at 2.0 open_map
zoom $zoom
center -2600 -1200
screenshot pan-start
log_frames
pan 1200 0 over $seconds
log_frames
screenshot pan-end
quit
SCENARIO
    out=$("$top/tests/e2e/run_scenario.sh" "$work/run_$direct2d" 1 "$game" "$plugin" \
        "$top/assets/KarvonaMap" "$scenario" -- wine 2>&1) || { echo "$out"; exit 1; }
    frames=$(grep -o '[0-9]* overlay frames shown at [0-9.]*' <<<"$out" | awk '{print $1, $6}')
    pins=$(grep -o 'ON ([0-9]*)' "$work/run_$direct2d"/KarvonaMap/*.log 2>/dev/null | head -1 || true)
    read -r f0 t0 f1 t1 <<<"$(echo $frames)"
    name=$([[ $direct2d == 1 ]] && echo direct2d || echo cpu)
    awk -v n="$name" -v f0="$f0" -v f1="$f1" -v t0="$t0" -v t1="$t1" -v w="$width" -v h="$height" \
        'BEGIN { printf "%s %dx%d: %d frames in %.2f s: %.1f fps\n", n, w, h, f1 - f0, t1 - t0, (f1 - f0) / (t1 - t0) }'
    cp "$work/run_$direct2d/out/pan-start.png" "/tmp/pan_fps_${name}_${width}x${height}.png" 2>/dev/null || true
done
