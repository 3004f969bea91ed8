#!/usr/bin/env bash
# Runs karvona-hostcheck's "bound" check with the offset of the plug-in's bridge record in its
# image, read from the plug-in's symbol table (ELF: relative to the load address; PE: minus the
# image base).
#   hostcheck.sh <nm> <objdump> <plug-in> <windows 0|1> <command...>
set -euo pipefail
nm=$1 objdump=$2 plugin=$3 windows=$4
shift 4
symbol=$("$nm" -C "$plugin" | awk '$2 ~ /^[bBdD]$/ && $3 == "kmap::gameBridge()::storage" { print $1 }')
if [[ -z $symbol ]]; then
    echo "hostcheck.sh: no bridge symbol in $plugin" >&2
    exit 1
fi
base=$("$objdump" -p "$plugin" | awk '$1 == "ImageBase" { print $2 }')
offset=$(printf '%x' $((0x$symbol - 0x${base:-0})))
if [[ $windows == 1 ]]; then
    plugin="Z:${plugin//\//\\}"
fi
exec "$@" bound "$plugin" "$offset"
