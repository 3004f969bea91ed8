# Sourced by the scripts that run Windows programs: a private Wine prefix, quiet Wine output,
# and an X display (a private Xvfb is started once and left running for later calls).
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/karvona-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [[ -z ${DISPLAY:-} ]]; then
    export DISPLAY=:87
    if ! pgrep -f "Xvfb :87" >/dev/null 2>&1; then
        rm -f /tmp/.X11-unix/X87 /tmp/.X87-lock
        (Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &)
        for _ in $(seq 50); do
            [[ -e /tmp/.X11-unix/X87 ]] && break
            sleep 0.1
        done
    fi
fi
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
fi
