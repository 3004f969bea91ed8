#!/usr/bin/env bash
# Checks the Windows plug-in image: no export table, and imports from Windows system DLLs only
# (no MinGW runtime DLL such as libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll, and
# never the host: the host is reached by name at run time).
#   pe_check.sh <objdump> <KarvonaNativeMap.dll>
set -euo pipefail
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll")
status=0
if grep -q "There is an export table" <<<"$dump"; then
    echo "FAIL: $dll has an export table"
    status=1
fi
if ! grep -qE "^Entry 0 0+ 0+ Export Directory" <<<"$dump"; then
    echo "FAIL: the export directory entry of $dll is not empty"
    status=1
fi
imports=$(awk '/DLL Name:/ { print $3 }' <<<"$dump")
echo "imports: $(tr '\n' ' ' <<<"$imports")"
while read -r name; do
    lower=${name,,}
    if [[ $lower == lib*.dll || $lower == vicehook.dll || $lower == *gcc* || $lower == *stdc++* ]]; then
        echo "FAIL: $dll imports $name"
        status=1
    fi
done <<<"$imports"
[[ $status == 0 ]] && echo "pe_check: ok"
exit $status
