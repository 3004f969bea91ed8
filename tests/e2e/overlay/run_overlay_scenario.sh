#!/usr/bin/env bash
# Runs one overlay scenario in the stand-in, then, on Windows, checks its screenshots:
#   run_overlay_scenario.sh WORK IS_WINDOWS GAME PLUGIN ASSETS WORLD SCENARIO CHECKS [-- EMULATOR...]
# CHECKS is a space-separated list for check_pins.py.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1 is_windows=$2 game=$3 plugin=$4 assets=$5 world=$6 scenario=$7 checks=$8
shift 8
bash "$here/../run_scenario.sh" "$work" "$is_windows" "$game" "$plugin" "$assets" \
    "$scenario" "$world" "$@"
if [[ $is_windows == 1 ]]; then
    # shellcheck disable=SC2086
    python3 "$here/check_pins.py" "$work/out" $checks
fi
