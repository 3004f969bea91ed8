#!/usr/bin/env bash
# scripts/wine-env.sh in two checkouts (copies of the script in two folders) without DISPLAY:
# the programs of one checkout that start at once all get one display, which lives and is
# kept for the next call; the other checkout gets another; a checkout whose Xvfb has ended
# gets a new one. The Wine prefix of the caller is kept (making two would take a minute).
#   wine_env_check.sh WINE_ENV_SH
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
export WINEPREFIX=${WINEPREFIX:-$(dirname "$(dirname "$script")")/build/wine/prefix}
work=$(mktemp -d /tmp/kmap-wine-env-XXXXXX)
cleanup() {
    local pid
    for pid in $(pgrep -x Xvfb); do
        [[ $(readlink "/proc/$pid/cwd" 2>/dev/null) == "$work"/* ]] && kill "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
for checkout in one two; do
    mkdir -p "$work/$checkout/scripts"
    cp "$script" "$work/$checkout/scripts/wine-env.sh"
done

# Sourced from inside the checkout, so that its Xvfb runs there (the count below).
display_of() {
    (unset DISPLAY; cd "$work/$1" && source scripts/wine-env.sh >/dev/null 2>&1; echo "$DISPLAY")
}
xvfbs_in() {
    local count=0 pid
    for pid in $(pgrep -x Xvfb); do
        [[ $(readlink "/proc/$pid/cwd" 2>/dev/null) == "$work/$1" ]] && count=$((count + 1))
    done
    echo "$count"
}
live() {
    [[ $1 =~ ^:[0-9]+$ && -S /tmp/.X11-unix/X${1#:} ]]
}
failures=0
fail() {
    echo "wine_env_check: $*" >&2
    failures=$((failures + 1))
}

for i in 1 2 3 4 5 6; do
    display_of one >"$work/at_once_$i" &
done
wait
one=$(cat "$work/at_once_1")
live "$one" || fail "checkout one got '$one', no live display"
[[ $(xvfbs_in one) == 1 ]] || fail "programs of one checkout started $(xvfbs_in one) Xvfbs"
for i in 2 3 4 5 6; do
    [[ $(cat "$work/at_once_$i") == "$one" ]] ||
        fail "programs of one checkout started at once got $one and $(cat "$work/at_once_$i")"
done
[[ $(display_of one) == "$one" ]] || fail "checkout one did not keep its display $one"
two=$(display_of two)
live "$two" || fail "checkout two got '$two', no live display"
[[ $two != "$one" ]] || fail "both checkouts got the display $one"
[[ -z ${DISPLAY:-} || ( $one != "$DISPLAY" && $two != "$DISPLAY" ) ]] ||
    fail "a checkout got the caller's display $DISPLAY"

read -r _ pid <"$work/one/build/wine/display"
kill "$pid"
for _ in $(seq 50); do
    [[ -e /proc/$pid ]] || break
    sleep 0.1
done
again=$(display_of one)
live "$again" || fail "checkout one got '$again' after its Xvfb ended, no live display"

if ((failures == 0)); then
    echo "wine_env_check: displays $one (kept, then $again after its Xvfb ended) and $two"
fi
exit $((failures > 0))
