#!/usr/bin/env bash
# The export-table step of the plug-in's link refuses a DLL that exports a function and strips
# the empty table of one that exports nothing.
#   pe_drop_exports_check.sh <compiler> <objcopy> <objdump> <script> <scratch folder>
set -euo pipefail
cc=$1 objcopy=$2 objdump=$3 script=$4 scratch=$5
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
printf '__declspec(dllexport) int exported(void) { return 1; }\n' >exports.c
printf 'int hidden(void) { return 1; }\n' >plain.c
"$cc" -shared -o exports.dll exports.c
"$cc" -shared -Wl,--exclude-all-symbols -o plain.dll plain.c
status=0
if python3 "$script" "$objcopy" exports.dll 2>err.txt; then
    echo "FAIL: a DLL exporting a function was accepted"
    status=1
elif ! grep -q "exports 1 functions" err.txt; then
    echo "FAIL: unexpected message: $(cat err.txt)"
    status=1
fi
if ! python3 "$script" "$objcopy" plain.dll; then
    echo "FAIL: a DLL exporting nothing was refused"
    status=1
# (objdump's output is taken whole first: with pipefail, grep -q leaving early would fail the
# pipeline whenever objdump was still writing.)
elif ! grep -qE "^Entry 0 0+ 0+ Export Directory" <<<"$("$objdump" -p plain.dll)"; then
    echo "FAIL: the export directory of plain.dll was not cleared"
    status=1
fi
[[ $status == 0 ]] && echo "pe_drop_exports: ok"
exit $status
