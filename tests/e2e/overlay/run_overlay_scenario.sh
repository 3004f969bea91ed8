#!/usr/bin/env bash
# Runs one overlay scenario in the stand-in, then, on Windows, checks its screenshots:
#   run_overlay_scenario.sh WORK IS_WINDOWS GAME PLUGIN ASSETS WORLD SCENARIO CHECKER CHECKS
#                           [-- EMULATOR...]
# CHECKER is check_pins.py or check_panels.py; CHECKS is a space-separated list for it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1 is_windows=$2 game=$3 plugin=$4 assets=$5 world=$6 scenario=$7 checker=$8 checks=$9
shift 9
bash "$here/../run_scenario.sh" "$work" "$is_windows" "$game" "$plugin" "$assets" \
    "$scenario" "$world" "$@"
if [[ $is_windows == 1 ]]; then
    # shellcheck disable=SC2086
    python3 "$here/$checker" "$work/out" $checks
fi
