# Sourced by the scripts that run Windows programs: a private Wine prefix, quiet Wine output,
# an X display (a private Xvfb is started once and left running for later calls) and one
# persistent wine server. WINEPREFIX and DISPLAY are kept when they are set.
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
# One wine server for all the Windows programs of a run, kept 60 s after its last program: with
# Debian's default a server ending just as the next program starts makes that program fail at
# once. It and Wine's session processes (services, the desktop) are started here with no
# descriptor of the caller: the first program would start those holding its standard error,
# and a test runner reading that would wait until the server ends. Where a server already
# runs for this prefix, `wineserver -p60` ends at once (exit 2).
if wineserver -p60 </dev/null >/dev/null 2>&1; then
    wineboot </dev/null >/dev/null 2>&1 || true
fi
