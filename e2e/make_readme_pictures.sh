#!/bin/bash
# Makes docs/vestrel.png and docs/quorlen.png: screenshots of the running programs,
# window frame and caption included, taken under Wine on a virtual display.
#
#   e2e/make_readme_pictures.sh [DIR_WITH_EXES]    (default: build/win32)

set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
EXE_DIR=${1:-$ROOT/build/win32}
# Seconds after the window appears, a moment into the animation.
SETTLE=2

# shellcheck source=e2e/window_tools.sh
source "$HERE/window_tools.sh"

# picture PROGRAM CAPTION OUT.png, in a subshell with its own display and prefix.
picture() (
    local program=$1 caption=$2 out=$3 window
    # shellcheck source=e2e/wine_env.sh
    source "$HERE/wine_env.sh"
    wine_env_start || exit 1
    wine "$EXE_DIR/$program.exe" 2>/dev/null &
    PID=$!
    window=$(wait_for_new_window "$caption" "") || {
        echo "no window \"$caption\"" >&2
        exit 1
    }
    sleep "$SETTLE"
    xwd -root -silent >"$WINE_ENV_RUN_DIR/shot.xwd"
    python3 "$HERE/picture.py" save "$WINE_ENV_RUN_DIR/shot.xwd" "$(window_rect "$window")" "$out" || exit 1
    xdotool windowfocus "$window"
    sleep 0.1
    xdotool key alt+F4
    wait "$PID"
    echo "$out: $(stat -c %s "$out") bytes"
)

mkdir -p "$ROOT/docs"
picture Vestrel 'Vestrel' "$ROOT/docs/vestrel.png" &
first=$!
picture Quorlen 'Quorlen (skalowanie strzałkami góra i dół)' "$ROOT/docs/quorlen.png"
second=$?
wait "$first" && [ "$second" -eq 0 ]
