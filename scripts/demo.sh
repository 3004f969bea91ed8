#!/usr/bin/env bash
# The main job: builds everything and plays a scripted play-through of the real plug-in inside
# the stand-in host and game (tests/e2e/demo/play_through.scenario): under Wine with the Windows
# DLL where Wine is expected (the Wine packages are installed, or scripts/deps.sh installs them:
# root on Debian), natively and headless otherwise. The first and the last line say which.
# Where Wine is expected but cannot run, the demo fails and says why. The numbered screenshots,
# the plug-in's log, its settings and progress files and out/demo/index.html (the screenshots in
# order with their captions) go to out/demo/. Extra arguments go to karvona-standin.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
if installed wine64 || installed wine || { [[ $(id -u) -eq 0 && -f /etc/debian_version ]]; }; then
    windows=1
    build="the Windows build (KarvonaNativeMap.dll) under Wine, PNG screenshots"
else
    windows=0
    build="the native build (libKarvonaNativeMap.so), headless: text screenshots"
fi
echo "demo.sh: $build"
trap 'status=$?; echo "demo.sh: $build: $( ((status == 0)) && echo passed || echo "failed (exit $status)")"' EXIT

scripts/deps.sh
out="$top/out/demo"
rm -rf "$out"
mkdir -p "$out/game"

cannot_run() {
    echo "demo.sh: Wine is expected here but cannot run: $*" >&2
    exit 1
}
if [[ $windows == 1 ]]; then
    for tool in wine wineserver wineboot x86_64-w64-mingw32-g++ import; do
        command -v "$tool" >/dev/null 2>&1 || cannot_run "no $tool command (scripts/deps.sh installs it)"
    done
    [[ -n ${DISPLAY:-} ]] || command -v Xvfb >/dev/null 2>&1 ||
        cannot_run "no X display (DISPLAY is not set and there is no Xvfb)"
    scripts/build.sh windows
    game=build/windows/standin/game/karvona-standin.exe
    plugin=build/windows/KarvonaNativeMap.dll
    run=("$top/scripts/wine-run")
    source scripts/wine-env.sh || cannot_run "scripts/wine-env.sh failed"
    [[ -f $WINEPREFIX/system.reg ]] || cannot_run "wineboot could not make the prefix $WINEPREFIX"
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 ||
        cannot_run "wine cmd.exe fails in the prefix $WINEPREFIX on display $DISPLAY"
else
    scripts/build.sh linux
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
scenario="$top/tests/e2e/demo/play_through.scenario"
status=0
"${run[@]}" "$top/$game" --plugin "$(path_arg "$out/game/$(basename "$plugin")")" \
    --out "$(path_arg "$out")" --scenario "$(path_arg "$scenario")" \
    --world "$(path_arg "$top/standin/data/world.txt")" "$@" | tee "$out/standin.log" ||
    status=$?
for file in KarvonaNativeMap.ini progress.json sync_state.txt learned_items.txt; do
    [[ -f $out/game/KarvonaMap/$file ]] && cp "$out/game/KarvonaMap/$file" "$out/"
done
if [[ -f $out/plugin.log ]]; then
    echo "== the plug-in's log (out/demo/plugin.log) =="
    cat "$out/plugin.log"
fi
python3 scripts/demo_index.py "$scenario" "$out"
echo "demo.sh: screenshots, the log and the plug-in's files are in out/demo/; open out/demo/index.html"
exit "$status"
