# The one place that says how the Windows programs run here: the i686 product under 32-bit
# Wine in a WoW64 prefix (the program sees 64-bit Windows as most users have it), with Wine's
# code pages 1251 and 866, on an X display of its own with a window manager. Sourced by
# ./test, ./run and the end-to-end scripts; what one of them set up, the others it starts reuse
# (WINE_SHARED=1 in the environment), so a run makes its prefix and its display once.
#   wine_env PREFIX      exports WINE, WINESERVER, WINEPREFIX=PREFIX and the variables below
#   wine_prefix [fresh]  makes the prefix when it is missing (or anew with "fresh")
#   wine_display         starts Xvfb on a free display with openbox on it and exports DISPLAY
#   wine_stop            ends this shell's wineserver, openbox and Xvfb (only those it started)
#   wine_session PREFIX  the shared set-up when there is one, else all of the above anew in
#                        PREFIX; wine_stop then ends what it started
# Needs the package set wine of scripts/packages.sh.

WINE=/usr/lib/wine/wine            # the 32-bit loader: setup.exe is PE32
WINESERVER=/usr/lib/wine/wineserver
# No Gecko or Mono installers, and no menu entries or file types of the prefix given to the
# desktop of whoever runs this (winemenubuilder).
WINE_OVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE_STARTED_DISPLAY=""
WINE_STARTED_WM=""
WINE_OWNER=""                      # 1 in the shell that made the session

wine_env() {
    export WINE WINESERVER WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
    # LANG alone is not enough where LC_ALL is set: both make the ANSI code page 1251.
    export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
    export WINEDLLOVERRIDES=$WINE_OVERRIDES
}

wine_prefix() {
    [ "${1:-}" = fresh ] && { "$WINESERVER" -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"; }
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i >/dev/null 2>&1
    "$WINESERVER" -w
    [ -d "$WINEPREFIX/drive_c/windows/syswow64" ] || {
        echo "wine: $WINEPREFIX is not a WoW64 prefix (is wine64 installed beside wine32?)" >&2
        return 1
    }
}

# Xvfb picks the display itself (-displayfd), so parallel runs never meet on one; openbox
# manages the windows: without a window manager Wine waits 2 s for every window it hides and
# gives no window the keyboard focus.
wine_display() {
    local fifo i n=""
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    WINE_STARTED_DISPLAY=$!
    read -r -t 20 n <"$fifo"
    rm -f "$fifo"
    [ -n "$n" ] || { echo "wine: Xvfb did not start" >&2; return 1; }
    export DISPLAY=:$n
    openbox --sm-disable >/dev/null 2>&1 &
    WINE_STARTED_WM=$!
    for ((i = 0; i < 300; i++)); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "wine: openbox did not start on $DISPLAY" >&2
    return 1
}

wine_stop() {
    [ "$WINE_OWNER" = 1 ] || return 0
    "$WINESERVER" -k >/dev/null 2>&1
    local pid
    for pid in $WINE_STARTED_WM $WINE_STARTED_DISPLAY; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    WINE_STARTED_WM="" WINE_STARTED_DISPLAY=""
}

wine_session() {
    [ "${WINE_SHARED:-}" = 1 ] && [ -n "${DISPLAY:-}" ] && [ -n "${WINEPREFIX:-}" ] && return 0
    wine_env "$1"
    WINE_OWNER=1
    wine_prefix && wine_display || { wine_stop; return 1; }
    export WINE_SHARED=1
}
