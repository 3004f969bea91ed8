#!/usr/bin/env bash
# Runs pins_pan.scenario in the stand-in, then, on Windows, checks its screenshots:
#   run_pins_pan.sh WORK IS_WINDOWS GAME PLUGIN ASSETS WORLD [-- EMULATOR...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1 is_windows=$2 game=$3 plugin=$4 assets=$5 world=$6
shift 6
bash "$here/../run_scenario.sh" "$work" "$is_windows" "$game" "$plugin" "$assets" \
    "$here/pins_pan.scenario" "$world" "$@"
if [[ $is_windows == 1 ]]; then
    python3 "$here/check_pins.py" "$work/out"
fi
