#!/usr/bin/env bash
# The main job: builds everything and plays a scripted play-through of the real plug-in inside
# the stand-in host and game (tests/e2e/demo/play_through.scenario): under Wine with the Windows
# DLL where Wine is expected (the Wine packages are installed, or scripts/deps.sh installs them:
# root on Debian), natively and headless otherwise. The first and the last line say which.
# Where Wine is expected but cannot run, the demo fails and says why. The numbered screenshots,
# the plug-in's log, its settings and progress files and out/demo/index.html (the screenshots in
# order with their captions) go to out/demo/. It prints a short account of the play-through (what
# was shown, where the files are); the build's output, the stand-in's steps and the plug-in's
# whole log stay in out/demo/ (build.log, standin.log, plugin.log) and are printed only where
# they tell why the demo failed. Extra arguments go to karvona-standin.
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

# The build's output goes to build.log, shown only when the build fails.
build_quietly() {
    echo "demo.sh: building $1 (out/demo/build.log)"
    if ! scripts/build.sh "$1" >>"$out/build.log" 2>&1; then
        tail -n 40 "$out/build.log" >&2
        echo "demo.sh: the build failed (the whole output: out/demo/build.log)" >&2
        exit 1
    fi
}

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
    build_quietly windows
    game=build/windows/standin/game/karvona-standin.exe
    plugin=build/windows/KarvonaNativeMap.dll
    run=("$top/scripts/wine-run")
    source scripts/wine-env.sh || cannot_run "scripts/wine-env.sh failed"
    [[ -f $WINEPREFIX/system.reg ]] || cannot_run "wineboot could not make the prefix $WINEPREFIX"
    wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 ||
        cannot_run "wine cmd.exe fails in the prefix $WINEPREFIX on display $DISPLAY"
else
    build_quietly linux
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
if [[ $windows == 1 ]]; then
    echo "demo.sh: playing ${scenario#"$top/"} on display $DISPLAY, Wine prefix $WINEPREFIX"
else
    echo "demo.sh: playing ${scenario#"$top/"}"
fi
status=0
"${run[@]}" "$top/$game" --plugin "$(path_arg "$out/game/$(basename "$plugin")")" \
    --out "$(path_arg "$out")" --scenario "$(path_arg "$scenario")" \
    --world "$(path_arg "$top/standin/data/world.txt")" "$@" >"$out/standin.log" 2>&1 ||
    status=$?
for file in KarvonaNativeMap.ini progress.json sync_state.txt learned_items.txt; do
    [[ -f $out/game/KarvonaMap/$file ]] && cp "$out/game/KarvonaMap/$file" "$out/"
done
if ((status != 0)); then
    echo "== the stand-in's steps (out/demo/standin.log) ==" >&2
    cat "$out/standin.log" >&2
    if [[ -f $out/plugin.log ]]; then
        echo "== the end of the plug-in's log (out/demo/plugin.log) ==" >&2
        tail -n 30 "$out/plugin.log" >&2
    fi
fi
python3 scripts/demo_index.py "$scenario" "$out"
echo "demo.sh: open out/demo/index.html for the screenshots with their captions"
exit "$status"
