#!/usr/bin/env bash
# Checks that the plug-in registers no destructor to run at a thread's exit. A thread-local
# object with a destructor does (through __cxa_thread_atexit), and the C++ runtime then holds
# the library loaded until that thread ends: the host's unload takes no effect and the
# plug-in's threads go on calling the host. The Windows DLL links the runtime in (its own symbol
# table shows it); the native library takes it from libstdc++ (an undefined dynamic symbol).
#   thread_exit_check.sh <nm> <plug-in library>
set -euo pipefail
nm=$1 library=$2
if [[ $library == *.dll ]]; then
    symbols=$("$nm" "$library")
else
    symbols=$("$nm" -D "$library")
fi
found=$(grep -E '(^| )_*cxa_thread_atexit(_impl)?(@.*)?$' <<<"$symbols" || true)
if [[ -n $found ]]; then
    echo "FAIL: $library registers thread-exit destructors (a thread_local object with a destructor):"
    echo "$found"
    grep -E '__emutls_v\._ZZN4kmap|_ZTHN4kmap|_ZTWN4kmap' <<<"$symbols" | sed 's/^/    /' || true
    exit 1
fi
echo "thread_exit_check: ok"
