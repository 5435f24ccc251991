#!/bin/bash
# Makes docs/vestrel.gif and docs/quorlen.gif: animations of the running programs, window
# frame and caption included, made of consecutive screenshots taken under Wine on a virtual
# display and played back at the pace they were taken. Vestrel's shows one whole turn;
# Quorlen's shows Down bringing the grid closer, Up moving it away, and Down again.
#
#   e2e/make_readme_pictures.sh [DIR_WITH_EXES]    (default: build/win32)
#
# Each animation must stay within MAX_BYTES (1 MB); the script fails when one does not.
# Every frame has a 256-colour palette of its own, lightly dithered so that the faces'
# gradients do not show bands.

set -u
# The header above is the usage; an argument it does not name is refused before
# anything is done.
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"
refuse_unknown_options make_readme_pictures.sh "$@"
if [ $# -gt 1 ]; then
    echo "make_readme_pictures.sh: it takes at most 1 argument (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
EXE_DIR=${1:-$ROOT/build/win32}
SETTLE=1.5          # seconds after the window appears: the first frames are drawn
# Seconds between two screenshots (each takes some 40 ms more): Quorlen's grid turns
# slowly, and fewer of its busy frames keep its animation within MAX_BYTES.
VESTREL_FRAME_GAP=0.04
QUORLEN_FRAME_GAP=0.13
VESTREL_SECONDS=2.4 # one whole turn: 2.5 radians per unit of a clock of 1/64 per 15 ms
MAX_BYTES=1000000
# Floyd-Steinberg error diffusion, in per cent, strongest first: the noise of full diffusion
# does not compress within MAX_BYTES; the first amount whose animation fits is kept (0:
# no dithering, the bands back).
DITHER_AMOUNTS=(35 25 15 0)

# shellcheck source=e2e/window_tools.sh
source "$HERE/window_tools.sh"

# Screenshots into $FRAMES, one every FRAME_GAP seconds, until the file $FRAMES/stop
# appears; each one's time in times.
capture() {
    local n=0
    while [ ! -e "$FRAMES/stop" ]; do
        n=$((n + 1))
        now >>"$FRAMES/times"
        xwd -root -silent >"$FRAMES/$(printf '%04d' "$n").xwd"
        sleep "$FRAME_GAP"
    done
}

hold_key() {  # hold_key KEY SECONDS
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

vestrel_moves() { sleep "$VESTREL_SECONDS"; }

# From 25 units: Down to 14 (11 paints), Up to 86 (72 paints), Down back to about 25
# (61 paints), with pauses between; each paint is 15 ms.
quorlen_moves() {
    sleep 0.6
    hold_key Down 0.4
    sleep 0.6
    hold_key Up 1.3
    sleep 0.6
    hold_key Down 0.85
    sleep 0.3
}

# The frames as one GIF: each frame shown until the next screenshot's time.
assemble() {  # assemble RECT OUT.gif
    local rect=$1 out=$2 arguments=() times=() i delay
    mapfile -t times <"$FRAMES/times"
    for i in "${!times[@]}"; do
        local shot
        shot=$FRAMES/$(printf '%04d' $((i + 1)))
        [ -f "$shot.xwd" ] || break
        python3 "$HERE/picture.py" save "$shot.xwd" "$rect" "$shot.png" || return 1
        rm -f "$shot.xwd"
        if [ $((i + 1)) -lt ${#times[@]} ]; then
            delay=$(calc -v a="${times[i]}" -v b="${times[i + 1]}" 'BEGIN { printf "%d", (b - a) * 100 + 0.5 }')
        else
            delay=10
        fi
        arguments+=(-delay "$delay" "$shot.png")
    done
    # -colors quantizes each frame by itself; then frame differences only.
    local amount
    for amount in "${DITHER_AMOUNTS[@]}"; do
        convert "${arguments[@]}" -loop 0 -dither FloydSteinberg -define dither:diffusion-amount="$amount%" \
            -colors 256 -layers Optimize "$out" || return 1
        [ "$(stat -c %s "$out")" -le "$MAX_BYTES" ] && break
    done
    echo "$out: $((${#arguments[@]} / 3)) frames, $(stat -c %s "$out") bytes, dithering $amount %"
}

# animation PROGRAM CAPTION OUT.gif, in a subshell with its own display and prefix.
animation() (
    local program=$1 caption=$2 out=$3 window rect capturer
    # shellcheck source=e2e/wine_env.sh
    source "$HERE/wine_env.sh"
    wine_env_start || exit 1
    FRAMES=$WINE_ENV_RUN_DIR/frames
    mkdir -p "$FRAMES"
    wine "$EXE_DIR/$program.exe" 2>/dev/null &
    PID=$!
    window=$(wait_for_new_window "$caption" "") || {
        echo "no window \"$caption\"" >&2
        exit 1
    }
    rect=$(window_rect "$window")
    xdotool windowfocus "$window"
    sleep "$SETTLE"
    case "$program" in
    Vestrel) FRAME_GAP=$VESTREL_FRAME_GAP ;;
    Quorlen) FRAME_GAP=$QUORLEN_FRAME_GAP ;;
    esac
    capture &
    capturer=$!
    "${program,,}_moves"
    touch "$FRAMES/stop"
    wait "$capturer"
    xdotool windowfocus "$window"
    sleep 0.1
    xdotool key alt+F4
    wait "$PID"
    assemble "$rect" "$out" || exit 1
    if [ "$(stat -c %s "$out")" -gt "$MAX_BYTES" ]; then
        echo "$out: $(stat -c %s "$out") bytes, more than $MAX_BYTES" >&2
        exit 1
    fi
)

mkdir -p "$ROOT/docs"
animation Vestrel 'Vestrel' "$ROOT/docs/vestrel.gif" &
first=$!
animation Quorlen 'Quorlen (skalowanie strzałkami góra i dół)' "$ROOT/docs/quorlen.gif"
second=$?
wait "$first" && [ "$second" -eq 0 ]
