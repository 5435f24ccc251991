#!/bin/bash
# Soak of Vestrel.exe and Quorlen.exe under Wine, each on its own virtual display.
#
#   e2e/soak.sh [--long] [DIR_WITH_EXES]        (default: build/win32, built first)
#
# Each program runs for a set time (60 s; --long: 10 minutes; SOAK_SECONDS=N: N seconds)
# while the script, in rounds, holds the arrow keys, moves the window, sizes it smaller and
# larger, maximises, minimises and restores it, all through the window's system menu so
# that Windows' own modal move and size loops run. In every round two screenshots of the
# client area must differ (the program keeps drawing). Alt+F4 must end the program with
# exit code 0. One line per round shows the progress: round, elapsed time, resident memory
# and the checks passed so far.
#
# Resident memory is sampled every 10 s into memory.csv (seconds,resident_kb). Wine runs
# as users run it, with its Direct3D command thread (CSMT) on; SOAK_CSMT=0 switches it off.
# NOTE: with CSMT on, Wine's Direct3D keeps memory for a while before it levels off:
# Vestrel grows about 25 to 30 kB/s for its first 180 s (README-soak.md has the curve).
# So the growth limit (1 MiB after the warm-up of WARMUP_SECONDS) is judged only on runs
# that go at least MEASURED_SECONDS past the warm-up, that is on the long soak; a shorter
# run is judged by a ceiling on its rate of growth after its first 20 s, which catches a
# leak of an object per cube drawn in Quorlen but not of one object a frame in Vestrel
# (the reference-count trace of run_e2e.sh catches that one).
# Logs, screenshots and the memory curves go to e2e/artifacts/soak-*.

set -u
# The header above is the usage; an argument it does not name is refused before
# anything is done.
for argument in "$@"; do
    case "$argument" in
        -h | --help)
            sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        --long) ;;
        -*)
            echo "soak.sh: unknown option '$argument' (--help shows the usage)" >&2
            exit 2
            ;;
    esac
done
if [ "$(printf '%s\n' "$@" | grep -vcx -- '--long')" -gt 1 ]; then
    echo "soak.sh: it takes at most 1 argument (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
DURATION=${SOAK_SECONDS:-60}
directory=
for argument in "$@"; do
    if [ "$argument" = --long ]; then
        DURATION=${SOAK_SECONDS:-600}
    else
        directory=$argument
    fi
done
set -- ${directory:+"$directory"}
# The default folder's programs are built here first, another folder's must be there; the
# native frame_match, which holds Vestrel's screenshots against the reference renderer, in
# any case.
# shellcheck source=e2e/build_preset.sh
source "$HERE/build_preset.sh"
[ -n "${1:-}" ] || build_preset win32
build_preset native frame_match
EXE_DIR=$(cd "${1:-$ROOT/build/win32}" 2>/dev/null && pwd) || {
    echo "soak.sh: no directory ${1:-$ROOT/build/win32}" >&2
    exit 1
}
for exe in Vestrel Quorlen; do
    if [ ! -f "$EXE_DIR/$exe.exe" ]; then
        echo "soak.sh: no $EXE_DIR/$exe.exe: build that folder's preset first (e.g. cmake --build --preset win32-clang)" >&2
        exit 1
    fi
done
ARTIFACTS=$HERE/artifacts
FRAME_MATCH=$ROOT/build/native/tests/frame_match
PICTURE="python3 $HERE/picture.py"
# shellcheck source=e2e/window_tools.sh
source "$HERE/window_tools.sh"

VESTREL_CAPTION='Vestrel'
QUORLEN_CAPTION='Quorlen (skalowanie strzałkami góra i dół)'
GROWTH_LIMIT_KB=1024
WARMUP_SECONDS=240        # measured: see README-soak.md
MEASURED_SECONDS=240      # growth is judged only on runs this much longer than the warm-up
MAX_RATE_KB_PER_S=100     # a short run's ceiling: about four times Vestrel's warm-up growth
SAMPLE_SECONDS=10
CURVE="python3 $HERE/memory_curve.py"
EXIT_TIMEOUT=3

pass() { echo "PASS $*"; echo "PASS $*" >>"$RESULTS"; }
fail() { echo "FAIL $*"; echo "FAIL $*" >>"$RESULTS"; }

resident_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null; }

# In the background: one sample every SAMPLE_SECONDS while the program runs.
sample_memory() {  # sample_memory STARTED
    local next=0 kb
    echo "seconds,resident_kb" >"$SHOTS/memory.csv"
    while kb=$(resident_kb) && [ -n "$kb" ]; do
        echo "$(since "$1"),$kb" >>"$SHOTS/memory.csv"
        next=$((next + SAMPLE_SECONDS))
        sleep "$(calc -v a="$1" -v n="$next" -v t="$(now)" 'BEGIN { d = a + n - t; printf "%.3f", (d > 0 ? d : 0) }')"
    done
}

# One line per round on the terminal (the session's own output goes to its log).
progress() { echo "$PROGRAM: $*" >&3; }

# Keys with a pause after each, so that Wine's menu and move loops see every one.
keys() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep "${KEY_PAUSE:-0.06}"
    done
}

# The system menu by keyboard: its items are Restore, Move, Size, Minimise, Maximise,
# (separator), Close; it opens on the first. Arrows keep the texts out of it (they
# follow the locale). The menu is a window of its own: the keys wait until it is open,
# and the next step until it has closed.
system_menu() {  # system_menu DOWNS: opens the menu and picks the item DOWNS below the first
    local downs=$1 shown
    xdotool windowfocus "$WINDOW"
    sleep 0.15
    shown=$(visible_ids)
    xdotool key alt+space
    await "the system menu opens" menu_opened "$shown" || return
    while [ "$downs" -gt 0 ]; do
        keys Down
        downs=$((downs - 1))
    done
    keys Return
    await "the system menu closes" menu_closed
}
visible_ids() { xdotool search --onlyvisible --name '' 2>/dev/null | sort; }
menu_opened() {  # menu_opened IDS: sets MENU to a visible window not among IDS
    MENU=$(comm -13 <(echo "$1") <(visible_ids) | head -n 1)
    [ -n "$MENU" ]
}
menu_closed() { ! visible_ids | grep -qx "$MENU"; }

# NOTE: on two busy cores, keys sent at fixed pauses lost one of the ten steps of the first
# sizing in about half the runs (the window ended 8 pixels wide of its size, and the
# restored window 8 pixels off its first size): Wine's sizing loop had not yet taken the
# key before. So each key waits for its effect: the edge-picking arrow until the loop
# has put the pointer on that edge, each step until the window has the size it asks for.
# Wine sizes the window itself at every step (full drag), so the size can be read.
STEP_TIMEOUT=5  # seconds a key's effect may take; a step is one WM_SIZING, WM_SIZE and paint

await() {  # await WHAT COMMAND...: until COMMAND succeeds; fails after STEP_TIMEOUT s
    local what=$1 deadline
    shift
    deadline=$(deadline_in "$STEP_TIMEOUT")
    until "$@"; do
        if ! before "$deadline"; then
            fail "$what: not within $STEP_TIMEOUT s (window at $(window_rect "$WINDOW"))"
            return 1
        fi
        sleep 0.02
    done
}
rect_is() { [ "$(window_rect "$WINDOW")" = "$1" ]; }
pointer() { xdotool getmouselocation | awk '{ print $1, $2 }'; }
pointer_moved() { [ "$(pointer)" != "$1" ]; }
maximised() { local r; IFS=, read -r -a r <<<"$(window_rect "$WINDOW")"; [ "${r[2]}" -ge 1024 ]; }
minimised() { local r; IFS=, read -r -a r <<<"$(window_rect "$WINDOW")"; [ "${r[3]}" -lt 100 ]; }

# steps WHAT KEY COUNT DX DY DW DH: COUNT presses of KEY in a move or size loop, each one
# awaited until the window's rectangle has moved by DX,DY and grown by DW,DH.
steps() {
    local what=$1 key=$2 count=$3 n x y w h
    IFS=, read -r x y w h <<<"$(window_rect "$WINDOW")"
    for n in $(seq "$count"); do
        x=$((x + $4)) y=$((y + $5)) w=$((w + $6)) h=$((h + $7))
        xdotool key "$key"
        await "$what: step $n of $count ($key) to $x,$y,$w,$h" rect_is "$x,$y,$w,$h" || return
    done
}

move_window() {  # move_window H V: the keyboard move loop, four steps of eight pixels right or left, three down or up
    local dx=8 dy=8
    [ "$1" = Left ] && dx=-8
    [ "$2" = Up ] && dy=-8
    system_menu 1
    steps "moving" "$1" 4 "$dx" 0 0 0 && steps "moving" "$2" 3 0 "$dy" 0 0
    keys Return
}

size_window() {  # size_window EDGE STEP: picks an edge with one arrow, then ten steps of eight pixels
    local edge=$1 step=$2 from dw=0 dh=0
    system_menu 2
    from=$(pointer)
    xdotool key "$edge"
    if await "sizing: the pointer on the $edge edge after picking it" pointer_moved "$from"; then
        case "$edge $step" in
            "Right Left") dw=-8 ;;
            "Right Right") dw=8 ;;
            "Down Up") dh=-8 ;;
            "Down Down") dh=8 ;;
        esac
        steps "sizing from the $edge edge" "$step" 10 0 0 "$dw" "$dh"
    fi
    keys Return
}

hold_key() {  # hold_key KEY SECONDS
    xdotool windowfocus "$WINDOW"
    sleep 0.1
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}

# Two screenshots of the client area half a second apart must differ, and the second must
# show the scene: the reference renderer's frame (queued, matched after the session) at the
# ticks and the distance Wine's relay trace gives. At any size but the creation's the
# buffers (BUFFERS, that size) are stretched to the client area by the presentation, whose
# filter is the implementation's: the frame is drawn at the buffers' size with the client
# area's aspect and the screenshot judged through the bound any filter stays inside
# (tests/reference_renderer/stretched_comparison.h).
check_drawing() {  # check_drawing NAME
    local client
    client=$(client_rect "$WINDOW")
    CLIENT=$client
    xwd -root -silent >"$SHOTS/a.xwd"
    sleep 0.5
    screenshot b
    if $PICTURE differ "$SHOTS/a.xwd" "$SHOTS/b.xwd" "$client" >/dev/null 2>&1; then
        DRAWN=$((DRAWN + 1))
    else
        fail "$1: the client area $client did not change in 0.5 s"
        $PICTURE save "$SHOTS/b.xwd" "$client" "$SHOTS/$1-still.png" 2>/dev/null
    fi
    cp "$SHOTS/b.xwd" "$SHOTS/${1// /-}.xwd"
    frame "${1// /-}" "$1"
    rm -f "$SHOTS/${1// /-}.xwd"
}

# One round of everything a user does to a window, about seventeen seconds. Every move
# and size is undone within the round, so that each round goes through the same states
# and the window never reaches the screen's edge (where keyboard sizing stops short).
round() {  # round N
    if [ "$PROGRAM" = Quorlen ]; then
        hold_key Down 0.6
        hold_key Up 0.8
    else
        hold_key Up 0.3
        hold_key Down 0.3
    fi
    move_window Right Down
    size_window Right Left
    size_window Down Up
    echo "round $1: moved and smaller: window $(window_rect "$WINDOW"), client $(client_rect "$WINDOW")"
    check_drawing "round $1 smaller"
    size_window Right Right
    size_window Down Down
    move_window Left Up
    system_menu 4  # maximise
    await "maximising" maximised
    echo "round $1: maximised: window $(window_rect "$WINDOW")"
    check_drawing "round $1 maximised"
    system_menu 0  # restore
    await "restoring from maximised" rect_is "$START_RECT"
    check_drawing "round $1 restored from maximised"
    system_menu 3  # minimise
    await "minimising" minimised
    echo "round $1: minimised: window $(window_rect "$WINDOW")"
    system_menu 0  # restore
    await "restoring from minimised" rect_is "$START_RECT"
    echo "round $1: restored: window $(window_rect "$WINDOW")"
    [ "$(window_rect "$WINDOW")" = "$START_RECT" ] ||
        fail "round $1: the restored window is at $(window_rect "$WINDOW"), not at $START_RECT"
    check_drawing "round $1 restored"
}

soak() {
    local started end rounds=0 kb sampler output
    started=$(now)
    LAUNCHED=$started
    if ! start_with_window; then
        fail "no visible window named \"$CAPTION\" within $WINDOW_TIMEOUT s"
        sed 's/^/  wine: /' "$SHOTS/wine.log" | tail -n 20
        return
    fi
    pass "window visible $(since "$started") s after start"
    if output=$(python3 "$HERE/motion_trace.py" timer "$SHOTS/wine.log" 2>&1); then
        pass "the frame timer and the paints, by Wine's relay trace: $output"
    else
        fail "the frame timer and the paints, by Wine's relay trace: $output"
    fi
    sample_memory "$started" &
    sampler=$!
    sleep 1
    START_RECT=$(window_rect "$WINDOW")
    BUFFERS=$(client_rect "$WINDOW" | awk -F, '{ print $3 "x" $4 }')
    end=$(deadline_in "$DURATION")
    DRAWN=0
    while before "$end" && kill -0 "$PID" 2>/dev/null; do
        rounds=$((rounds + 1))
        round "$rounds"
        kb=$(resident_kb)
        [ -n "$kb" ] || break
        progress "round $rounds at $(since "$started") s: resident $kb kB;" \
            "$DRAWN of $((rounds * 4)) screenshot pairs drawn, $(grep -c '^FAIL' "$RESULTS") failures"
    done
    if ! kill -0 "$PID" 2>/dev/null; then
        fail "the program ended by itself after $(since "$started") s"
        wait "$PID"
        return
    fi
    $PICTURE save "$SHOTS/b.xwd" "$(client_rect "$WINDOW")" "$SHOTS/last.png" 2>/dev/null
    rm -f "$SHOTS"/*.xwd
    if [ "$DRAWN" -eq $((rounds * 4)) ]; then
        pass "kept drawing: $DRAWN of $DRAWN screenshot pairs differ over $rounds rounds"
    fi
    if output=$($CURVE judge "$SHOTS/memory.csv" --warmup "$WARMUP_SECONDS" --measured "$MEASURED_SECONDS" \
        --limit-kb "$GROWTH_LIMIT_KB" --max-rate "$MAX_RATE_KB_PER_S" 2>&1); then
        pass "resident memory: $output"
    else
        fail "resident memory: $output"
    fi
    close_and_check_exit "$WINDOW"
    kill "$sampler" 2>/dev/null
    wait "$sampler" 2>/dev/null
    progress "done after $(since "$started") s: $(grep -c '^PASS' "$RESULTS") passed, $(grep -c '^FAIL' "$RESULTS") failed"
}

# run_soak PROGRAM CAPTION: one program in a subshell with its own display and prefix.
run_soak() (
    PROGRAM=$1 CAPTION=$2
    EXE=$EXE_DIR/$PROGRAM.exe
    SHOTS=$ARTIFACTS/soak-$PROGRAM
    exec 3>&1
    open_session_folder
    local thread=on
    [ "${SOAK_CSMT:-1}" = 0 ] && thread=off
    echo "== $PROGRAM, soak of $DURATION s, Direct3D command thread $thread"
    progress "soak of $DURATION s, Direct3D command thread $thread"
    start_session_environment || exit
    start_motion_trace || { fail "cannot set Wine's relay trace up (RelayInclude)"; exit; }
    if [ "$thread" = off ] &&
        ! wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1; then
        fail "cannot switch Wine's Direct3D command thread off"
        exit
    fi
    soak
    check_shared_files
    if [ -s "$SHOTS/frames" ]; then
        progress "holding $(grep -c . "$SHOTS/frames") screenshots against the reference renderer's frames"
        match_frames "$SHOTS"
    fi
)

main() {
    local started pids=()
    started=$(now)
    mkdir -p "$ARTIFACTS"
    prepare_sessions
    run_soak Vestrel "$VESTREL_CAPTION" &
    pids+=($!)
    run_soak Quorlen "$QUORLEN_CAPTION" &
    pids+=($!)
    wait "${pids[@]}"
    collect_sessions "$ARTIFACTS/soak-Vestrel" "$ARTIFACTS/soak-Quorlen"
    # Vestrel black, Quorlen red; a session that never started has no curve.
    if [ -f "$ARTIFACTS/soak-Vestrel/memory.csv" ] && [ -f "$ARTIFACTS/soak-Quorlen/memory.csv" ] &&
        $CURVE plot "$ARTIFACTS/soak-memory.png" "$WARMUP_SECONDS" \
        "$ARTIFACTS/soak-Vestrel/memory.csv" "$ARTIFACTS/soak-Quorlen/memory.csv" >"$ARTIFACTS/soak-memory.txt"; then
        echo "memory curves (Vestrel black, Quorlen red): $ARTIFACTS/soak-memory.png, $(cat "$ARTIFACTS/soak-memory.txt")"
    fi
    echo "artifacts in $ARTIFACTS/soak-*; the soak took $(since "$started") s"
    echo "soak: $PASSED passed, $FAILED failed"
    [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]
}

main
