# Sourced by the scripts that run Windows programs: a Wine prefix and an X display of this
# checkout's own, quiet Wine output, and one persistent wine server. WINEPREFIX and DISPLAY are
# kept when they are set.
#
# Without DISPLAY a private Xvfb is started on a free display (Xvfb picks the number itself,
# -displayfd) and recorded in build/wine/display ("NUMBER PID"); later calls from this checkout
# reuse it while it lives, so every Windows program of one run (each test goes through
# scripts/wine-run) shares one display and one wine server, and a run in another checkout on the
# same machine never meets them. The Xvfb is left running for later runs; `kill` its PID (the
# second number in that file) to end it.
_kmap_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_kmap_state="$_kmap_top/build/wine"
export WINEPREFIX=${WINEPREFIX:-$_kmap_state/prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The recorded display, when its Xvfb still runs; else nothing.
_kmap_recorded_display() {
    local number pid
    [[ -f $_kmap_state/display ]] || return 0
    read -r number pid <"$_kmap_state/display" || return 0
    [[ $number =~ ^[0-9]+$ && $pid =~ ^[0-9]+$ ]] || return 0
    [[ $(cat "/proc/$pid/comm" 2>/dev/null) == Xvfb && -S /tmp/.X11-unix/X$number ]] || return 0
    # An Xvfb that has ended but is not yet reaped keeps its name (and after a kill -9 its socket).
    grep -q '^State:[[:space:]]*[^Z]' "/proc/$pid/status" 2>/dev/null || return 0
    echo ":$number"
}

# Starts an Xvfb on a free display, records it and prints the display; fails when none starts.
_kmap_start_xvfb() {
    local ready="$_kmap_state/display.new" number="" pid
    rm -f "$ready"
    # Its own session, no descriptor of the caller but the one it reports on: a test runner
    # that ends a test's process group, or waits for its output to close, never meets it.
    # Called in a command substitution, where a background job is no process group leader:
    # setsid then runs Xvfb in the same process, whose id is $!.
    setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
        3>"$ready" </dev/null >/dev/null 2>&1 9>&- &
    pid=$!
    for _ in $(seq 100); do
        read -r number <"$ready" 2>/dev/null || true
        [[ $number =~ ^[0-9]+$ ]] && break
        sleep 0.1
    done
    rm -f "$ready"
    if [[ ! $number =~ ^[0-9]+$ ]]; then
        kill "$pid" 2>/dev/null
        return 1
    fi
    echo "$number $pid" >"$_kmap_state/display"
    echo ":$number"
}

# One lock for the programs of a run that start at the same time: they all take one display,
# and the first makes the prefix while the others wait.
mkdir -p "$_kmap_state"
exec 9>"$_kmap_state/lock"
flock 9
if [[ -z ${DISPLAY:-} ]]; then
    DISPLAY=$(_kmap_recorded_display)
    if [[ -z $DISPLAY ]]; then
        DISPLAY=$(_kmap_start_xvfb) || {
            echo "wine-env.sh: Xvfb did not start" >&2
            DISPLAY=""
        }
        # A wine server left from the display before would hand programs to that display.
        if [[ -n $DISPLAY && $WINEPREFIX == "$_kmap_state/prefix" ]]; then
            wineserver -k >/dev/null 2>&1 || true
        fi
    fi
    export DISPLAY
fi
if [[ ! -f $WINEPREFIX/system.reg ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1 9>&- || true
    wineserver -w 9>&- || true
fi
flock -u 9
exec 9>&-
# One wine server for all the Windows programs of a run, kept 60 s after its last program: with
# Debian's default a server ending just as the next program starts makes that program fail at
# once. It and Wine's session processes (services, the desktop) are started here with no
# descriptor of the caller: the first program would start those holding its standard error,
# and a test runner reading that would wait until the server ends. Where a server already
# runs for this prefix, `wineserver -p60` ends at once (exit 2).
if wineserver -p60 </dev/null >/dev/null 2>&1; then
    wineboot </dev/null >/dev/null 2>&1 || true
fi
unset -f _kmap_recorded_display _kmap_start_xvfb
unset _kmap_top _kmap_state
