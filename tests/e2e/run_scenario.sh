#!/usr/bin/env bash
# Runs one scenario in the stand-in game with a fresh copy of the plug-in folder:
#   run_scenario.sh WORK_DIR IS_WINDOWS GAME PLUGIN ASSETS SCENARIO [WORLD] [-- EMULATOR...]
# WORK_DIR is emptied and receives the plug-in, its KarvonaMap folder and the out folder, so
# a scenario never writes into the repository.
set -euo pipefail
work=$1 is_windows=$2 game=$3 plugin=$4 assets=$5 scenario=$6
shift 6
world=""
if [[ $# -gt 0 && $1 != "--" ]]; then
    world=$1
    shift
fi
[[ $# -gt 0 && $1 == "--" ]] && shift
emulator=("$@")

rm -rf "$work"
mkdir -p "$work/out"
cp "$plugin" "$work/"
if [[ -d $assets ]]; then
    cp -r "$assets" "$work/KarvonaMap"
else
    mkdir -p "$work/KarvonaMap"
fi
plugin_copy="$work/$(basename "$plugin")"

winpath() {
    # Wine maps the Unix root to drive Z:.
    local p
    p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    echo "Z:${p//\//\\}"
}

args=()
if [[ $is_windows == 1 ]]; then
    args=(--plugin "$(winpath "$plugin_copy")" --out "$(winpath "$work/out")"
          --scenario "$(winpath "$scenario")")
    [[ -n $world && -f $world ]] && args+=(--world "$(winpath "$world")")
else
    args=(--plugin "$plugin_copy" --out "$work/out" --scenario "$scenario")
    [[ -n $world && -f $world ]] && args+=(--world "$world")
fi
cd "$work"
# A crash must end the run, not wait in Wine's debugger.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winedbg.exe=d"
exec "${emulator[@]}" "$game" "${args[@]}"
