#!/usr/bin/env bash
# The main job: builds everything and plays a scripted play-through of the real plug-in inside
# the stand-in host and game (standin/game/demo.scenario): under Wine with the Windows DLL
# where Wine is present, natively otherwise. The plug-in's log, its progress file and the
# screenshots go to out/demo/. Extra arguments go to karvona-standin.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
scripts/deps.sh
out="$top/out/demo"
rm -rf "$out"
mkdir -p "$out/game"

if command -v wine >/dev/null 2>&1 && command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
    scripts/build.sh windows
    windows=1
    game=build/windows/standin/game/karvona-standin.exe
    plugin=build/windows/KarvonaNativeMap.dll
    run=("$top/scripts/wine-run")
else
    scripts/build.sh linux
    windows=0
    game=build/linux/standin/game/karvona-standin
    plugin=build/linux/libKarvonaNativeMap.so
    run=()
fi
# The plug-in with a fresh copy of its folder beside it, as a player installs it.
cp "$plugin" "$out/game/"
cp -r assets/KarvonaMap "$out/game/KarvonaMap"

path_arg() {
    if [[ $windows == 1 ]]; then
        local p="$1"
        echo "Z:${p//\//\\}"
    else
        echo "$1"
    fi
}
status=0
"${run[@]}" "$top/$game" --plugin "$(path_arg "$out/game/$(basename "$plugin")")" \
    --out "$(path_arg "$out")" --scenario "$(path_arg "$top/standin/game/demo.scenario")" \
    --world "$(path_arg "$top/standin/data/world.txt")" "$@" | tee "$out/standin.log" ||
    status=$?
for file in progress.json sync_state.txt learned_items.txt; do
    [[ -f $out/game/KarvonaMap/$file ]] && cp "$out/game/KarvonaMap/$file" "$out/"
done
if [[ -f $out/plugin.log ]]; then
    echo "== the plug-in's log (out/demo/plugin.log) =="
    cat "$out/plugin.log"
fi
echo "demo.sh: screenshots, the log and the plug-in's files are in out/demo/"
exit "$status"
