#!/usr/bin/env bash
# Runs one scenario in the stand-in, then, on Windows, checks its screenshots with a checker:
#   run_checked_scenario.sh WORK IS_WINDOWS GAME PLUGIN ASSETS WORLD SCENARIO CHECKER CHECKS
#                           [-- EMULATOR...]
# CHECKER is a Python script taking the out folder and the space-separated CHECKS.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$1 is_windows=$2 game=$3 plugin=$4 assets=$5 world=$6 scenario=$7 checker=$8 checks=$9
shift 9
bash "$here/run_scenario.sh" "$work" "$is_windows" "$game" "$plugin" "$assets" \
    "$scenario" "$world" "$@"
if [[ $is_windows == 1 ]]; then
    # shellcheck disable=SC2086
    python3 "$checker" "$work/out" $checks
fi
